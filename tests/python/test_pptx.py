"""PPTX to IR JSON, DoclingDocument JSON and Markdown."""

import json

import pytest

from fixtures import NS_A, NS_P, NS_REL, ap, pkg, rels, sld, sp

NS = f'xmlns:p="{NS_P}" xmlns:a="{NS_A}" xmlns:r="{NS_REL}"'


def deck(ids, pres_rels, parts):
    """A package whose presentation lists sldId elements with the given r:ids (None: no id)."""
    lst = "".join(f'<p:sldId id="{256 + i}"' + (f' r:id="{r}"' if r else "") + "/>" for i, r in enumerate(ids))
    return pkg({
        "ppt/presentation.xml": f"<p:presentation {NS}><p:sldIdLst>{lst}</p:sldIdLst></p:presentation>",
        "ppt/_rels/presentation.xml.rels": rels(*pres_rels),
        **parts,
    })


P = deck(
    ["rId1", None, "rId2"],
    [("rId1", "slide", "slides/slide1.xml", None), ("rId2", "slide", "/ppt/slides/slide2.xml", None),
     ("rId7", "commentAuthors", "commentAuthors.xml", None)],
    {
        "ppt/slides/slide1.xml": sld(
            sp(ap("Intro"), ph="title"),
            sp("<a:p><a:r><a:t>Hello </a:t></a:r><a:br/><a:r><a:t>World</a:t></a:r></a:p>")),
        "ppt/slides/_rels/slide1.xml.rels": rels(
            ("rId3", "comments", "../comments/comment1.xml", None),
            ("rId4", "notesSlide", "../notesSlides/notesSlide1.xml", None)),
        "ppt/comments/comment1.xml": f'<p:cmLst {NS}><p:cm authorId="0" idx="1"><p:text>x|y</p:text></p:cm>'
                                     f'<p:cm authorId="3" idx="2"><p:text> hi </p:text></p:cm><p:cm/></p:cmLst>',
        "ppt/commentAuthors.xml": f'<p:cmAuthorLst {NS}><p:cmAuthor id="0" name="A|B"/></p:cmAuthorLst>',
        "ppt/notesSlides/notesSlide1.xml": sld(sp(ap("Note A")), root="notes"),
        "ppt/slides/slide2.xml": sld(sp(ap("Only"))),
    })


def one_slide(slide_xml, slide_rels=None):
    parts = {"ppt/slides/slide1.xml": slide_xml}
    if slide_rels:
        parts["ppt/slides/_rels/slide1.xml.rels"] = slide_rels
    return deck(["rId1"], [("rId1", "slide", "slides/slide1.xml", None)], parts)


def test_deck_to_ir(t):
    doc = json.loads(t.extract_ir_json(P))
    assert doc["kind"] == "Pptx"
    s1, s3 = doc["slides"]
    assert [s1["number"], s3["number"]] == [1, 3]
    assert s1["title"] == "Intro"
    assert s1["blocks"] == [
        {"Paragraph": {"inlines": [{"Text": "Intro"}]}},
        {"Paragraph": {"inlines": [{"Text": "Hello "}, {"Text": "\n"}, {"Text": "World"}]}},
    ]
    assert s1["notes"] == [{"inlines": [{"Text": "Note A"}]}]
    assert s1["comments"] == [
        {"id": "c1", "author": "A|B", "text": "x|y"},
        {"id": "c2", "author": "3", "text": "hi"},
        {"id": "c3", "author": "", "text": ""},
    ]
    assert (s3["title"], s3["notes"], s3["comments"]) == ("Only", None, [])


def test_deck_to_markdown(t):
    assert t.markdown_from_bytes(P, include_frontmatter=False) == (
        "## Slide 1 - Intro\n\nHello \nWorld\n### Notes\nNote A\n\n### Comments\n"
        "[^c1|A\\|B]: x\\|y\n[^c2|3]: hi\n[^c3]: \n\n## Slide 3 - Only\n\n")


def test_deck_to_docling(t):
    doc = json.loads(t.docling_from_bytes(P))
    assert doc["name"] == "presentation"
    assert [g["name"] for g in doc["groups"] if g["name"].startswith("Slide")] == ["Slide 1 - Intro", "Slide 3 - Only"]
    assert [(x["label"], x["text"]) for x in doc["texts"][:4]] == [
        ("title", "Intro"), ("paragraph", "Intro"), ("paragraph", "Hello \nWorld"), ("text", "Note A")]


@pytest.mark.parametrize("content, fmt, message", [
    (deck(["rId9"], [], {}), None, "Missing required part: presentation rel for rId9"),
    (pkg({}), "pptx", "Missing required part: ppt/presentation.xml"),
    (deck(["rId1"], [("rId1", "slide", "slides/slide9.xml", None)], {}), None,
     "Missing required part: ppt/slides/slide9.xml"),
    (one_slide(sld(sp(ap("x"))), rels(("rId2", "notesSlide", "../notesSlides/n1.xml", None))), None,
     "Missing required part: ppt/notesSlides/n1.xml"),
])
def test_missing_parts(t, content, fmt, message):
    with pytest.raises(ValueError) as e:
        t.extract_ir_json(content, fmt)
    assert str(e.value) == message


def test_links(t):
    run = '<a:p><a:r><a:rPr><a:hlinkClick r:id="{}"/></a:rPr><a:t>go</a:t></a:r></a:p>'
    link_rels = rels(("rId3", "hyperlink", "https://x.test/", "External"))
    doc = json.loads(t.extract_ir_json(one_slide(sld(sp(run.format("rId3"))), link_rels)))
    assert doc["slides"][0]["blocks"][0]["Paragraph"]["inlines"] == [
        {"Link": {"display": "go", "target": "https://x.test/", "rel_id": "rId3"}}]
    doc = json.loads(t.extract_ir_json(one_slide(sld(sp(run.format("rId8"))), link_rels)))
    assert doc["slides"][0]["blocks"][0]["Paragraph"]["inlines"] == [{"Text": "go"}]


def test_tables_titles_and_escaping(t):
    cell = "<a:tc><a:txBody>{}</a:txBody></a:tc>"
    table = ("<p:graphicFrame><a:graphic><a:graphicData><a:tbl>"
             f"<a:tr>{cell.format(ap('a'))}{cell.format(ap('b'))}</a:tr>"
             f"<a:tr>{cell.format(ap('c'))}{cell.format(ap(' '))}{cell.format(ap('e'))}</a:tr>"
             "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>")
    slide = json.loads(t.extract_ir_json(one_slide(sld(table))))["slides"][0]
    assert slide["title"] is None
    tbl = slide["blocks"][0]["Table"]
    empty = {"content": [{"inlines": [{"Text": ""}]}]}
    assert tbl["headers"] == ["Col1", "Col2", "Col3"]
    assert tbl["rows"][0][2] == empty and tbl["rows"][1][1] == empty

    md = t.markdown_from_bytes(one_slide(sld(sp(ap("A|B"), ph="title"))), include_frontmatter=False)
    assert md.startswith("## Slide 1 - A\\|B\n")
    # A title with a line break keeps its heading on one line.
    two_lines = '<a:p><a:r><a:t>Line 1</a:t></a:r><a:br/><a:r><a:t>Line 2</a:t></a:r></a:p>'
    md = t.markdown_from_bytes(one_slide(sld(sp(two_lines, ph="title"))), include_frontmatter=False)
    assert md == "## Slide 1 - Line 1 Line 2\n\n"

    with pytest.raises(ValueError, match="^XML parse error: "):
        t.extract_ir_json(one_slide(sld(sp(ap("&nbsp;")))))


def test_attribute_values_are_unescaped(t):
    content = deck(["rId1"], [("rId1", "slide", "slides/slide1.xml", None),
                              ("rId7", "commentAuthors", "commentAuthors.xml", None)], {
        "ppt/slides/slide1.xml": sld(sp(ap("x"))),
        "ppt/slides/_rels/slide1.xml.rels": rels(("rId3", "comments", "../comments/c.xml", None)),
        "ppt/comments/c.xml": f'<p:cmLst {NS}><p:cm authorId="0"><p:text>t</p:text></p:cm></p:cmLst>',
        "ppt/commentAuthors.xml": f'<p:cmAuthorLst {NS}><p:cmAuthor id="0" name="A&amp;B"/></p:cmAuthorLst>',
    })
    assert json.loads(t.extract_ir_json(content))["slides"][0]["comments"][0]["author"] == "A&B"


def test_shared_slide_is_read_for_each_entry_within_the_package_limit(t):
    # Nine entries naming one 32 MiB slide: each read counts toward the 256 MiB total.
    big = sld(sp(ap("x")), "<!--" + " " * (32 << 20) + "-->")
    content = deck(["rId1"] * 9, [("rId1", "slide", "slides/slide1.xml", None)], {"ppt/slides/slide1.xml": big})
    with pytest.raises(ValueError, match=r"^XML parse error: Package exceeds maximum uncompressed size \("):
        t.extract_ir_json(content)


def test_truncated_and_garbage_input(t):
    for n in range(0, len(P), max(1, len(P) // 97)):
        try:
            t.extract_ir_json(P[:n], "pptx")
        except ValueError:
            pass
    with pytest.raises(ValueError, match="^ZIP error: "):
        t.markdown_from_bytes(b"garbage" * 10, format="pptx")

