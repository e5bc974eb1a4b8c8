"""DOCX road: the reader through extract_ir_json, docling_from_bytes and
markdown_from_bytes, with every render setting and the reader's errors."""

import io
import json
import os
import zipfile
from pathlib import Path

import pytest

from fixtures import CORE_PROPS, NS_REL, NS_W, docx, find_shared, p, pkg, rels

FM = (
    "<!-- tarnwick: kind=docx profile=compact first_row_as_header=true formulas=true "
    "headers_footers=true properties=false -->\n\n"
)
HYPERLINK = "hyperlink"
NO_FM = {"include_frontmatter": False}


def body_of(t, data, **kw):
    doc = json.loads(t.extract_ir_json(data, **kw))
    return doc["sections"][0]["blocks"]


def para(*inlines):
    return {"Paragraph": {"inlines": list(inlines)}}


def cell(*texts):
    return {"content": [{"inlines": [{"Text": s}] if s is not None else []} for s in texts]}


def hdr(root, body):
    return f'<w:{root} xmlns:w="{NS_W}" xmlns:r="{NS_REL}">{body}</w:{root}>'


def zip_of(parts):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    return buf.getvalue()


# ---- IR JSON and DoclingDocument ----


def test_hello_ir_json_and_docling_exact(t):
    d = docx(p("Hello"))
    assert t.extract_ir_json(d) == (
        '{"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[{"name":"body",'
        '"blocks":[{"Paragraph":{"inlines":[{"Text":"Hello"}]}}],"comments":[]}]}'
    )
    assert t.extract_ir_json(d, format=" .DOCX ") == t.extract_ir_json(d)
    assert t.docling_from_bytes(d) == (
        '{"schema_name":"DoclingDocument","version":"1.9.0","name":"document","furniture":{"self_ref":'
        '"#/furniture","children":[],"content_layer":"furniture","name":"_root_","label":"unspecified"},'
        '"body":{"self_ref":"#/body","children":[{"$ref":"#/texts/0"}],"content_layer":"body","name":'
        '"_root_","label":"unspecified"},"groups":[],"texts":[{"self_ref":"#/texts/0","parent":{"$ref":'
        '"#/body"},"children":[],"content_layer":"body","label":"paragraph","prov":[],"orig":"Hello",'
        '"text":"Hello"}],"pictures":[],"tables":[],"key_value_items":[],"pages":{}}'
    )


LINK_RELS = {
    "word/_rels/document.xml.rels": rels(
        ("rId5", HYPERLINK, "https://x.test/", "External"), ("rId6", HYPERLINK, "https://y.test/", None)
    )
}


@pytest.mark.parametrize(
    "body, blocks",
    [
        (
            '<w:p><w:r><w:t xml:space="preserve">Hello </w:t></w:r><w:r><w:br/><w:t>world</w:t></w:r></w:p><w:p/>',
            [para({"Text": "Hello \nworld"})],
        ),
        (
            '<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink r:id="rId5"><w:r><w:t>b</w:t></w:r></w:hyperlink>'
            "<w:r><w:t>c</w:t></w:r></w:p>",
            [para({"Text": "a"}, {"Link": {"display": "b", "target": "https://x.test/", "rel_id": "rId5"}}, {"Text": "c"})],
        ),
        (
            '<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink r:id="rId6"><w:r><w:t>b</w:t></w:r></w:hyperlink>'
            "<w:r><w:t>c</w:t></w:r></w:p>",
            [para({"Text": "a"}, {"Text": "bc"})],
        ),
        (
            '<w:p><w:fldSimple w:instr=" HYPERLINK &quot;https://z.test/&quot; "><w:r><w:t>z</w:t></w:r></w:fldSimple></w:p>',
            [para({"Link": {"display": "z", "target": "https://z.test/", "rel_id": None}})],
        ),
        (
            f"<w:tbl><w:tr><w:tc>{p('a')}</w:tc><w:tc>{p('b')}</w:tc></w:tr>"
            f"<w:tr><w:tc><w:p/></w:tc><w:tc/><w:tc>{p('e')}</w:tc></w:tr></w:tbl>",
            [
                {
                    "Table": {
                        "caption": None,
                        "headers": ["Col1", "Col2", "Col3"],
                        "rows": [[cell("a"), cell("b"), cell("")], [cell(None), cell(""), cell("e")]],
                        "synthetic_headers": True,
                    }
                }
            ],
        ),
        (
            "<w:tbl/>",
            [{"Table": {"caption": None, "headers": ["Col1"], "rows": [[cell("")]], "synthetic_headers": True}}],
        ),
    ],
    ids=["runs-and-breaks", "external-link", "internal-link-is-text", "simple-field", "table-padding", "empty-table"],
)
def test_body_ir(t, body, blocks):
    assert body_of(t, docx(body, LINK_RELS)) == blocks


def test_comments_anchored_once_with_trimmed_author(t):
    comments = (
        f'<w:comments xmlns:w="{NS_W}"><w:comment w:id="7" w:author="  Ann ">{p("A")}{p("B")}</w:comment>'
        f'<w:comment w:author="x">{p("lost")}</w:comment></w:comments>'
    )
    body = (
        '<w:p><w:commentRangeStart w:id="7"/><w:r><w:t>x</w:t></w:r><w:r><w:commentReference w:id="7"/></w:r>'
        '<w:r><w:commentReference w:id="99"/></w:r></w:p>'
    )
    doc = json.loads(t.extract_ir_json(docx(body, {"word/comments.xml": comments})))
    assert doc["sections"] == [
        {"name": "body", "blocks": [para({"Text": "x[^c7]"})], "comments": [{"id": "c7", "author": "Ann", "text": "A\nB"}]}
    ]


def test_section_order_headers_footers_notes(t):
    parts = {f"word/{n}.xml": hdr("hdr", p("H")) for n in ("header1", "header2", "header10")}
    parts["word/footer1.xml"] = hdr("ftr", p("F"))
    parts["word/_rels/header1.xml.rels"] = rels()
    parts["word/footnotes.xml"] = hdr("footnotes", f'<w:footnote w:id="1">{p("N")}</w:footnote>')
    parts["word/endnotes.xml"] = hdr("endnotes", "")
    doc = json.loads(t.extract_ir_json(docx(p("B"), parts)))
    assert [s["name"] for s in doc["sections"]] == [
        "body", "header1", "header10", "header2", "footer1", "footnotes", "endnotes",
    ]
    assert doc["sections"][-1] == {"name": "endnotes", "blocks": [], "comments": []}


def test_properties_from_core_app_and_custom(t):
    custom = (
        '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" '
        'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">'
        '<property name="Client" pid="2"><vt:lpwstr> ACME </vt:lpwstr></property>'
        '<property pid="3"><vt:lpwstr>nameless</vt:lpwstr></property></Properties>'
    )
    extra = {
        "docProps/core.xml": CORE_PROPS.format("<dc:title> My Title </dc:title><dc:creator>Me</dc:creator>"),
        "docProps/custom.xml": custom,
    }
    doc = json.loads(t.extract_ir_json(docx(p("x"), extra)))
    assert doc["properties"] == {"core": {"title": "My Title", "creator": "Me"}, "app": {}, "custom": {"Client": "ACME"}}
    assert json.loads(t.extract_ir_json(docx(p("x"))))["properties"] is None


# ---- Markdown ----


def test_markdown_hello_exact(t):
    assert t.markdown_from_bytes(docx(p("Hello"))) == FM + "## Section: body\n\nHello\n"
    assert t.markdown_from_bytes(docx(p("Hello")), format="docx", force_extract=True) == FM + "## Section: body\n\nHello\n"


def test_markdown_properties_styles(t):
    d = docx(p("Hello"), {"docProps/core.xml": CORE_PROPS.format("<dc:title>My Title</dc:title><dc:creator>Me</dc:creator>")})
    kw = {"include_frontmatter": False, "include_document_properties": True}
    assert t.markdown_from_bytes(d, **kw) == "properties: creator=Me; title=My Title\n\n## Section: body\n\nHello\n"
    assert t.markdown_from_bytes(d, markdown_style=" Human\t", **kw) == (
        "### Document Properties\n- creator: Me\n- title: My Title\n\n---\n\n## Section: body\n\nHello\n"
    )
    assert t.markdown_from_bytes(d, markdown_style="LLM-Compact").startswith(
        "<!-- tarnwick: kind=docx profile=compact "
    )
    assert t.markdown_from_bytes(d, markdown_style=None) == t.markdown_from_bytes(d)


def test_markdown_tables_and_escaping(t):
    table = docx(
        f"<w:tbl><w:tr><w:tc>{p('a')}</w:tc><w:tc>{p('b')}</w:tc></w:tr>"
        f"<w:tr><w:tc><w:p/></w:tc><w:tc/><w:tc>{p('e')}</w:tc></w:tr></w:tbl>"
    )
    assert t.markdown_from_bytes(table, **NO_FM) == "## Section: body\n\n| a | b |  |\n| --- | --- | --- |\n|  |  | e |\n\n"
    assert t.markdown_from_bytes(table, use_first_row_as_header=False, **NO_FM) == (
        "## Section: body\n\n| Col1 | Col2 | Col3 |\n| --- | --- | --- |\n| a | b |  |\n|  |  | e |\n\n"
    )
    escaped = t.markdown_from_bytes(docx(f"<w:tbl><w:tr><w:tc>{p('a')}{p('b|c')}</w:tc></w:tr></w:tbl>{p('a|b')}"), **NO_FM)
    assert "| a<br>b\\|c |" in escaped
    assert escaped.endswith("\na|b\n")


def test_markdown_links_comments_headers(t):
    body = (
        '<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink r:id="rId5"><w:r><w:t>b</w:t></w:r></w:hyperlink>'
        "<w:r><w:t>c</w:t></w:r></w:p>"
    )
    assert t.markdown_from_bytes(docx(body, LINK_RELS), **NO_FM) == "## Section: body\n\na[b](https://x.test/)c\n"
    comments = f'<w:comments xmlns:w="{NS_W}"><w:comment w:id="7" w:author="Ann">{p("Fix this")}</w:comment></w:comments>'
    anchored = '<w:p><w:r><w:t>x</w:t></w:r><w:r><w:commentReference w:id="7"/></w:r></w:p>'
    assert t.markdown_from_bytes(docx(anchored, {"word/comments.xml": comments}), **NO_FM) == (
        "## Section: body\n\nx[^c7]\n### Comments\n[^c7|Ann]: Fix this\n\n"
    )
    hf = docx(p("Hello"), {"word/header1.xml": hdr("hdr", p("H"))})
    assert t.markdown_from_bytes(hf, **NO_FM) == "## Section: body\n\nHello\n\n## Section: header1\n\nH\n"
    assert t.markdown_from_bytes(hf, include_headers_footers=False, **NO_FM) == "## Section: body\n\nHello\n"


def test_line_break_in_cell_keeps_the_row_whole(t):
    md = t.markdown_from_bytes(docx("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"), **NO_FM)
    assert "| a<br>b |" in md


# ---- sound behaviour where the plain state machine loses or duplicates text ----


def test_nested_table_keeps_outer_table(t):
    body = (
        f"<w:tbl><w:tr><w:tc>{p('o1')}</w:tc><w:tc>{p('o2')}"
        f"<w:tbl><w:tr><w:tc>{p('i1')}</w:tc><w:tc>{p('i2')}</w:tc></w:tr></w:tbl>{p('o3')}</w:tc></w:tr>"
        f"<w:tr><w:tc>{p('o4')}</w:tc></w:tr></w:tbl>"
    )
    assert t.markdown_from_bytes(docx(body), use_first_row_as_header=False, **NO_FM) == (
        "## Section: body\n\n| Col1 | Col2 |\n| --- | --- |\n| o1 | o2<br>i1<br>i2<br>o3 |\n| o4 |  |\n\n"
    )


def test_text_box_keeps_rest_of_paragraph_and_alternate_content_read_once(t):
    box = f"<w:txbxContent>{p('Y')}</w:txbxContent>"
    body = (
        f"<w:p><w:r><w:t>X</w:t></w:r><w:r><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"wps\">"
        f"<w:drawing>{box}</w:drawing></mc:Choice><mc:Fallback><w:pict>{box}</w:pict></mc:Fallback>"
        "</mc:AlternateContent></w:r><w:r><w:t>Z</w:t></w:r></w:p>"
    )
    assert t.markdown_from_bytes(docx(body), **NO_FM) == "## Section: body\n\nXZ\nY\n"


def test_tab_stops_add_no_tabs(t):
    body = (
        '<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/><w:tab w:val="left" w:pos="1440"/></w:tabs></w:pPr>'
        "<w:r><w:t>A</w:t><w:tab/><w:t>B</w:t></w:r></w:p>"
    )
    assert body_of(t, docx(body)) == [para({"Text": "A\tB"})]


def test_complex_field_hyperlink(t):
    def fld(kind):
        return f'<w:r><w:fldChar w:fldCharType="{kind}"/></w:r>'

    body = (
        "<w:p>" + fld("begin") + '<w:r><w:instrText xml:space="preserve"> HYPERLINK "https://c.test/" </w:instrText></w:r>'
        + fld("separate") + "<w:r><w:t>here</w:t></w:r>" + fld("end")
        # A HYPERLINK instruction without a result must not reach the next field.
        + fld("begin") + '<w:r><w:instrText>HYPERLINK "https://stale.test/"</w:instrText></w:r>' + fld("end")
        + fld("begin") + "<w:r><w:instrText> PAGE </w:instrText></w:r>" + fld("separate") + "<w:r><w:t>3</w:t></w:r>"
        + fld("end") + "</w:p>"
    )
    assert body_of(t, docx(body)) == [
        para({"Link": {"display": "here", "target": "https://c.test/", "rel_id": None}}, {"Text": "3"})
    ]


def test_hostile_table_shape_fails_bounded(t):
    wide = "<w:tr>" + "<w:tc/>" * 100_000 + "</w:tr>"
    body = "<w:tbl>" + wide + "<w:tr><w:tc/></w:tr>" * 100_000 + "</w:tbl>"
    with pytest.raises(ValueError) as e:
        t.markdown_from_bytes(docx(body))
    assert str(e.value).startswith("XML parse error: tables too large: ")


# ---- settings errors ----


@pytest.mark.parametrize(
    "kw, exc, msg",
    [
        ({"markdown_style": ""}, ValueError, "markdown_style must be one of: compact, human"),
        ({"markdown_style": "   "}, ValueError, "markdown_style must be one of: compact, human"),
        ({"markdown_style": "humane"}, ValueError, "markdown_style must be one of: compact, human"),
        ({"markdown_style": 1}, TypeError, "'int' object cannot be cast as 'str'"),
        ({"include_frontmatter": None}, TypeError, "'NoneType' object cannot be cast as 'bool'"),
        ({"include_formulas": 1, "markdown_style": "x"}, TypeError, "'int' object cannot be cast as 'bool'"),
        ({"format": "txt", "include_formulas": 1}, TypeError, "'int' object cannot be cast as 'bool'"),
        ({"format": "txt"}, ValueError, "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"),
    ],
)
def test_settings_errors(t, kw, exc, msg):
    with pytest.raises(exc) as e:
        t.markdown_from_bytes(docx(p("x")), **kw)
    assert type(e.value) is exc
    assert str(e.value) == msg


def test_misspelt_setting_is_ignored(t):
    assert t.markdown_from_bytes(docx(p("x")), include_frontmater=False).startswith("<!-- tarnwick:")


# ---- errors and bad input ----


def zip_error_of(t, data):
    with pytest.raises(ValueError) as e:
        t.markdown_from_bytes(data, format="docx")
    return str(e.value)


def test_xml_errors(t):
    bad_comments = f'<w:comments xmlns:w="{NS_W}"><w:comment w:id="1"><w:p></w:comment></w:comments>'
    for data in (docx(p("fine"), {"word/comments.xml": bad_comments}), docx(p("&nbsp;"))):
        for fn in (t.markdown_from_bytes, t.extract_ir_json, t.docling_from_bytes):
            with pytest.raises(ValueError, match=r"^XML parse error: "):
                fn(data)


def test_missing_rels_and_absent_parts_are_no_error(t):
    assert json.loads(t.extract_ir_json(pkg({}), format="docx"))["sections"] == []
    assert t.markdown_from_bytes(pkg({}), format="docx", **NO_FM) == ""
    # A hyperlink whose relationship part is missing is plain text.
    body = '<w:p><w:hyperlink r:id="rId1"><w:r><w:t>t</w:t></w:r></w:hyperlink></w:p>'
    assert body_of(t, docx(body)) == [para({"Text": "t"})]


def test_junk_and_truncated_packages(t):
    assert zip_error_of(t, b"junk").startswith("ZIP error: ")
    assert zip_error_of(t, b"").startswith("ZIP error: ")
    good = docx(p("Hello") + "<w:tbl><w:tr><w:tc>" + p("c") + "</w:tc></w:tr></w:tbl>")
    for n in range(0, len(good), 7):
        try:
            t.markdown_from_bytes(good[:n], format="docx")
        except ValueError:
            pass


def test_part_size_limit_exact(t):
    doc = f'<w:document xmlns:w="{NS_W}"><w:body>'
    padded = doc + " " * (67_108_865 - len(doc) - len("</w:body></w:document>")) + "</w:body></w:document>"
    assert len(padded) == 67_108_865
    with pytest.raises(ValueError) as e:
        t.extract_ir_json(pkg({"word/document.xml": padded}))
    assert str(e.value) == (
        "XML parse error: Part 'word/document.xml' exceeds maximum uncompressed size (67108865 bytes > 67108864 bytes)"
    )


def test_package_size_limit_exact(t):
    def part(root):
        head, tail = f'<w:{root} xmlns:w="{NS_W}">', f"</w:{root}>"
        return head + " " * (62_914_560 - len(head) - len(tail)) + tail

    parts = {"word/document.xml": part("document")}
    parts.update({f"word/header{i}.xml": part("hdr") for i in range(1, 5)})
    with pytest.raises(ValueError) as e:
        t.markdown_from_bytes(pkg(parts))
    assert str(e.value) == "XML parse error: Package exceeds maximum uncompressed size (314572800 bytes > 268435456 bytes)"


# ---- real documents ----

CORPUS = Path(find_shared("corpus/docx") or "/nonexistent")


@pytest.mark.skipif(not CORPUS.is_dir(), reason="shared corpus not present")
def test_corpus_smoke(t, capfd):
    files = sorted(f for f in CORPUS.iterdir() if f.suffix == ".docx")
    assert files
    for f in files:
        data = f.read_bytes()
        try:
            md = t.markdown_from_bytes(data)
            ir = json.loads(t.extract_ir_json(data))
            json.loads(t.docling_from_bytes(data))
        except ValueError as e:
            # Only a damaged file may fail, and then with a reader error text.
            assert str(e).startswith(("ZIP error: ", "IO error: ", "XML parse error: ")), f.name
            continue
        assert md.startswith("<!-- tarnwick: kind=docx"), f.name
        assert ir["kind"] == "Docx", f.name
    out, err = capfd.readouterr()
    assert out == "" and err == ""
