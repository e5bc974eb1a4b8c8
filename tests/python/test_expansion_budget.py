"""Text that a document expands to by naming one long value many times is
bounded per call: a workbook whose cells all name one long shared string, a
presentation whose runs all link one long target or whose comments all name
one long author end the call with a limit error instead of exhausting
memory."""

import pytest

import _tarnwick as t
from fixtures import NS_A, NS_P, NS_REL, NS_X, pkg, pptx, rels, sld, sp, xlsx

LIMIT = 268435456
MIB = "x" * (1 << 20)
SST = {"xl/sharedStrings.xml": f'<sst xmlns="{NS_X}"><si><t>{MIB}</t></si></sst>'}


def fan_out(cells, first_row=1):
    """Rows of one cell each naming shared string 0."""
    return "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>'
                   for r in range(first_row, first_row + cells))


CALLS = [
    ("markdown", lambda d: t.markdown_from_bytes(d)),
    ("tables", lambda d: t.extract_tables_ir_json(d)),
    ("tables styled", lambda d: t.extract_tables_ir_json(d, style_aware_values=True)),
]


@pytest.mark.parametrize("name,call", CALLS, ids=[c[0] for c in CALLS])
def test_one_string_in_many_cells_raises_the_budget_error(name, call):
    # 12,000 cells x 1 MiB would be 12 GiB of text from a workbook of a few kB.
    book = xlsx([("S", fan_out(12_000))], SST)
    assert len(book) < 100_000
    with pytest.raises(ValueError, match=f"cell text exceeds maximum size \\(more than {LIMIT} bytes\\)"):
        call(book)


def test_budget_is_shared_by_all_sheets():
    # Each sheet alone stays under the budget; together they pass it.
    book = xlsx([("A", fan_out(200)), ("B", fan_out(200))], SST)
    with pytest.raises(ValueError, match="cell text exceeds maximum size"):
        t.extract_tables_ir_json(book)


def test_a_string_named_a_few_times_converts():
    book = xlsx([("S", fan_out(3))], SST)
    assert t.markdown_from_bytes(book).count(MIB) == 3


NS = f'xmlns:p="{NS_P}" xmlns:a="{NS_A}" xmlns:r="{NS_REL}"'
LINK_RUN = '<a:r><a:rPr><a:hlinkClick r:id="rId9"/></a:rPr><a:t>x</a:t></a:r>'


def linked_deck(runs_per_slide, slides=1):
    """Slides whose runs all link one 1 MiB target."""
    rel = {f"ppt/slides/_rels/slide{i + 1}.xml.rels": rels(("rId9", "hyperlink", "http://h/" + MIB, "External"))
           for i in range(slides)}
    slide = sld(sp("<a:p>" + LINK_RUN * runs_per_slide + "</a:p>"))
    return pptx([slide] * slides, rel)


def commented_deck(comments):
    """One slide with comments all naming one author of a 1 MiB name."""
    cms = "".join(f'<p:cm authorId="0" idx="{i}"><p:text>c</p:text></p:cm>' for i in range(comments))
    return pkg({
        "ppt/presentation.xml": f'<p:presentation {NS}><p:sldIdLst><p:sldId id="256" r:id="rId1"/>'
                                "</p:sldIdLst></p:presentation>",
        "ppt/_rels/presentation.xml.rels": rels(("rId1", "slide", "slides/slide1.xml", None),
                                                ("rId7", "commentAuthors", "commentAuthors.xml", None)),
        "ppt/slides/slide1.xml": sld(sp("<a:p><a:r><a:t>s</a:t></a:r></a:p>")),
        "ppt/slides/_rels/slide1.xml.rels": rels(("rId3", "comments", "../comments/comment1.xml", None)),
        "ppt/comments/comment1.xml": f"<p:cmLst {NS}>{cms}</p:cmLst>",
        "ppt/commentAuthors.xml": f'<p:cmAuthorLst {NS}><p:cmAuthor id="0" name="{MIB}"/></p:cmAuthorLst>',
    })


@pytest.mark.parametrize("deck", [linked_deck(12_000), linked_deck(200, slides=2), commented_deck(12_000)],
                         ids=["links", "links over two slides", "comment authors"])
@pytest.mark.parametrize("call", [t.markdown_from_bytes, t.extract_ir_json], ids=["markdown", "ir"])
def test_one_target_or_author_named_many_times_raises_the_budget_error(deck, call):
    with pytest.raises(ValueError, match=f"copied into the document exceed {LIMIT} bytes"):
        call(deck)


def test_a_target_linked_a_few_times_converts():
    assert t.markdown_from_bytes(linked_deck(3)).count(MIB) == 3
