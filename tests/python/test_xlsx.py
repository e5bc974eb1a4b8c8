"""XLSX workbooks: sheet names, the outline of extract_ir_json and
docling_from_bytes, the tables IR and the Markdown conversion."""

import json
from pathlib import Path

import pytest

import _tarnwick as t
from fixtures import CORE_PROPS, NS_REL, NS_X, docx, find_shared, p, pkg, rels, xlsx

CORPUS = Path(find_shared("corpus") or "/work/shared/corpus")

SS = {"xl/sharedStrings.xml": f'<sst xmlns="{NS_X}"><si><t>x</t></si></sst>'}
ST = {
    "xl/styles.xml": f'<styleSheet xmlns="{NS_X}"><numFmts><numFmt numFmtId="164" '
    'formatCode="0.0#;[Red]-0.0#"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/>'
    '<xf numFmtId="10"/><xf numFmtId="4"/><xf numFmtId="164"/></cellXfs></styleSheet>'
}
X1_ROWS = (
    '<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
    '<row r="2"><c r="B2" t="inlineStr"><is><t>y</t></is></c></row>'
)
X1 = xlsx([("Data", X1_ROWS)], SS)
FM = ("<!-- tarnwick: kind=xlsx profile=compact first_row_as_header=true formulas=true "
      "headers_footers=true properties=false -->\n\n")


def cell(text):
    return {"content": [{"inlines": [{"Text": text}]}]}


def tables(content, **kw):
    return json.loads(t.extract_tables_ir_json(content, **kw))


def texts(row):
    return [c["content"][0]["inlines"][0]["Text"] for c in row]


def test_tables_ir_of_two_cells_exactly():
    assert t.extract_tables_ir_json(X1) == (
        '{"kind":"Xlsx","properties":null,"sheets":[{"name":"Data","tables":[{"caption":'
        '"Table 1 (rows 1\u20132, cols A\u2013B)","headers":["Col1","Col2"],"rows":[['
        '{"content":[{"inlines":[{"Text":"x"}]}]},{"content":[{"inlines":[{"Text":""}]}]}],['
        '{"content":[{"inlines":[{"Text":""}]}]},{"content":[{"inlines":[{"Text":"y"}]}]}]],'
        '"synthetic_headers":true}],"formulas":[],"hyperlinks":[]}],"slides":[],"sections":[]}'
    )
    assert t.extract_tables_ir_json(X1, streaming_rows=True) == t.extract_tables_ir_json(X1)


STYLED_ROW = (
    '<row r="1"><c r="A1" s="1"><v>45000</v></c><c r="B1" s="2"><v>0.1234</v></c>'
    '<c r="C1" s="3"><v>-1234567.891</v></c><c r="D1" s="0"><v> 12 </v></c>'
    '<c r="E1" s="4"><v>1.5</v></c><c r="F1" t="b"><v>1</v></c>'
    '<c r="G1" t="e"><v>#N/A</v></c><c r="H1" t="s"><v>7</v></c></row>'
)


@pytest.mark.parametrize("style_aware, want", [
    (True, ["2023-03-15", "12.34%", "-1,234,567.89", " 12 ", "1.50", "true", "#N/A", "7"]),
    # Dates keep their date text without style-aware values too.
    (False, ["2023-03-15", "0.1234", "-1234567.891", " 12 ", "1.5", "true", "#N/A", "7"]),
])
def test_cell_text_by_type_and_style(style_aware, want):
    doc = tables(xlsx([("S", STYLED_ROW)], {**SS, **ST}), style_aware_values=style_aware)
    assert texts(doc["sheets"][0]["tables"][0]["rows"][0]) == want


@pytest.mark.parametrize("code, value, want", [
    ("0.00E+00", "1.5e-7", "1.50E-07"),
    ('#,##0.00 [$\u20ac-407]', "1234.5", "1,234.50 \u20ac"),
    ('"\u00a3"#,##0', "99", "\u00a399"),
    ("d-mmm", "45000", "2023-03-15"),
    ("mmm-yy", "45000", "2023-03-15"),
    ("mm:ss", "0.010416666666666666", "15:00"),
    ("[h]:mm:ss", "1.5", "36:00:00"),
    ("yyyy-mm-dd", "1", "1900-01-01"),
    ("yyyy-mm-dd", "60", "1900-02-29"),
    ("0." + "0" * 200, "0.5", "0." + "5" + "0" * 29),
])
def test_style_aware_shows_what_the_workbook_shows(code, value, want):
    styles = {"xl/styles.xml": f'<styleSheet xmlns="{NS_X}"><numFmts><numFmt numFmtId="200" '
              f'formatCode="{code.replace(chr(34), "&quot;")}"/></numFmts><cellXfs><xf/><xf numFmtId="200"/></cellXfs></styleSheet>'}
    doc = tables(xlsx([("S", f'<c r="A1" s="1"><v>{value}</v></c>')], styles), style_aware_values=True)
    assert texts(doc["sheets"][0]["tables"][0]["rows"][0]) == [want]


def test_date1904_and_shared_string_forms():
    doc = tables(xlsx([("S", '<c r="A1" s="1"><v>0</v></c>')], ST, '<workbookPr date1904="TRUE"/>'),
                 style_aware_values=True)
    assert texts(doc["sheets"][0]["tables"][0]["rows"][0]) == ["1904-01-01"]
    sst = {"xl/sharedStrings.xml": f'<sst xmlns="{NS_X}"><si><r><t>a</t></r><r><t>b</t></r></si>'
           '<si><t>  a </t></si><si><t>\u6771</t><rPh sb="0" eb="1"><t>\u30c8\u30a6</t></rPh></si></sst>'}
    rows = '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
    doc = tables(xlsx([("S", rows)], sst))
    assert texts(doc["sheets"][0]["tables"][0]["rows"][0]) == ["ab", "  a ", "\u6771"]


def test_formulas():
    rows = '<row r="4"><c r="A4"><f>SUM(A1:A3)</f><v>6</v></c><c r="AB4"><f> ==1 </f><v/></c></row>'
    doc = tables(xlsx([("F", rows)]))
    sheet = doc["sheets"][0]
    assert sheet["formulas"] == [{"cell_ref": "A4", "formula": "SUM(A1:A3)"},
                                 {"cell_ref": "AB4", "formula": "=1"}]
    assert sheet["tables"][0]["caption"] == "Table 1 (rows 1\u20131, cols A\u2013AB)"


@pytest.mark.parametrize("cells, shape", [
    ('<c r="A1"><v>1</v></c><c r="C3"><v>2</v></c>', (3, 3)),
    ('<c r="A1"><v>1</v></c><c r="XFD1048576"><v>2</v></c>', (2, 2)),
    ('<c r="A1"><v>1</v></c><c r="A2000001"><v>2</v></c>', (2, 1)),
    ("", (1, 1)),
])
def test_grid_shapes(cells, shape):
    table = tables(xlsx([("G", cells)]))["sheets"][0]["tables"][0]
    rows = table["rows"]
    assert (len(rows), len(rows[0])) == shape
    assert all(len(r) == shape[1] for r in rows)
    if cells:
        assert texts(rows[0])[0] == "1" and texts(rows[-1])[-1] == "2"


def test_diagonal_sheet_is_refused_not_squared():
    refs = []
    for i in range(1, 20001):
        n, col = i, ""
        while n:
            n, r = divmod(n - 1, 26)
            col = chr(65 + r) + col
        refs.append(f'<c r="{col}{i * 50}"/>')
    with pytest.raises(ValueError, match=r"^XML parse error: Sheet grid exceeds maximum size"):
        t.extract_tables_ir_json(xlsx([("D", "".join(refs))]))


def test_errors():
    with pytest.raises(ValueError) as e:
        t.extract_tables_ir_json(docx(p("x")))
    assert str(e.value) == "Missing required part: xl/workbook.xml"
    bad_rel = pkg({
        "xl/workbook.xml": f'<workbook xmlns="{NS_X}" xmlns:r="{NS_REL}"><sheets>'
                           '<sheet name="S" sheetId="1" r:id="rId9"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": rels(),
    })
    with pytest.raises(ValueError) as e:
        t.extract_tables_ir_json(bad_rel)
    assert str(e.value) == "XML parse error: Missing target for rId9"
    with pytest.raises(ValueError, match=r"^ZIP error: "):
        t.extract_tables_ir_json(b"junk")
    with pytest.raises(ValueError, match=r"^XML parse error: "):
        t.extract_tables_ir_json(xlsx([("S", "")], {"xl/sharedStrings.xml": "<sst><si><t>&nbsp;</t></si></sst>"}))
    with pytest.raises(TypeError) as e:
        t.extract_tables_ir_json(X1, style_aware_values=None)
    assert str(e.value) == "argument 'style_aware_values': 'NoneType' object cannot be cast as 'bool'"
    with pytest.raises(TypeError):
        t.extract_tables_ir_json(bytearray(X1))


@pytest.mark.parametrize("content", [b"", b"PK\x03\x04garbage", X1[: len(X1) // 2], X1[:-30]])
def test_empty_truncated_and_garbage_input_fail_cleanly(content):
    for call in (t.extract_tables_ir_json, t.extract_sheet_names,
                 lambda c: t.markdown_from_bytes(c, format="xlsx")):
        with pytest.raises(ValueError, match=r"^(ZIP|IO) error: "):
            call(content)


def test_properties_and_missing_sheet_part():
    doc = tables(X1, include_document_properties=True)
    assert doc["properties"] == {"core": {}, "app": {}, "custom": {}}
    with_core = xlsx([("S", "")], {"docProps/core.xml": CORE_PROPS.format("<dc:title> Budget </dc:title>")})
    assert tables(with_core, include_document_properties=True)["properties"]["core"] == {"dc:title": "Budget"}
    parts = {"xl/workbook.xml": f'<workbook xmlns="{NS_X}" xmlns:r="{NS_REL}"><sheets>'
             '<sheet name="Gone" sheetId="1" r:id="rId1"/></sheets></workbook>',
             "xl/_rels/workbook.xml.rels": rels(("rId1", "worksheet", "worksheets/none.xml", None))}
    table = tables(pkg(parts))["sheets"][0]["tables"][0]
    assert table["caption"] == "Table 1 (rows 1\u20131, cols A\u2013A)"
    assert table["rows"] == [[cell("")]]


def test_sheet_names():
    names = xlsx([("Data", ""), ("A&amp;B", ""), ("Hidden", "")])
    assert t.extract_sheet_names(names) == ["Data", "A&B", "Hidden"]
    cut = pkg({"xl/workbook.xml": '<workbook><sheets><sheet name="One"/><sheet name="Two"/><sheet na'})
    assert t.extract_sheet_names(cut) == ["One", "Two"]
    assert t.extract_sheet_names(docx(p("x"))) == []
    with pytest.raises(ValueError, match=r"^ZIP error: "):
        t.extract_sheet_names(b"junk")
    with pytest.raises(TypeError) as e:
        t.extract_sheet_names(bytearray())
    assert str(e.value) == "argument 'content': 'bytearray' object cannot be cast as 'bytes'"


def test_prefixed_workbook_converts():
    wb = (f'<x:workbook xmlns:x="{NS_X}" xmlns:rel="{NS_REL}"><x:sheets>'
          '<x:sheet name="P" sheetId="1" rel:id="rId1"/></x:sheets></x:workbook>')
    content = pkg({
        "xl/workbook.xml": wb,
        "xl/_rels/workbook.xml.rels": rels(("rId1", "worksheet", "worksheets/sheet1.xml", None)),
        "xl/worksheets/sheet1.xml": f'<x:worksheet xmlns:x="{NS_X}"><x:sheetData><x:row r="1">'
                                    '<x:c r="A1" t="inlineStr"><x:is><x:t>v</x:t></x:is></x:c>'
                                    '</x:row></x:sheetData></x:worksheet>',
    })
    assert t.extract_sheet_names(content) == ["P"]
    doc = tables(content)
    assert [s["name"] for s in doc["sheets"]] == ["P"]
    assert texts(doc["sheets"][0]["tables"][0]["rows"][0]) == ["v"]
    assert "| v |" in t.markdown_from_bytes(content)


def test_outline_of_ir_json_and_docling():
    one = xlsx([("Data", X1_ROWS)], SS)
    assert t.extract_ir_json(one) == (
        '{"kind":"Xlsx","properties":null,"sheets":[{"name":"Data","tables":[],"formulas":[],'
        '"hyperlinks":[]}],"slides":[],"sections":[]}'
    )
    docling = json.loads(t.docling_from_bytes(one))
    assert docling["name"] == "spreadsheet"
    assert [g["name"] for g in docling["groups"]] == ["Data"]
    assert t.extract_ir_json(docx(p("x")), format="xlsx") == (
        '{"kind":"Xlsx","properties":null,"sheets":[],"slides":[],"sections":[]}'
    )


def test_markdown_of_two_cells():
    table = "## Sheet: Data\n\n### Table 1 (rows 1\u20132, cols A\u2013B)\n"
    assert t.markdown_from_bytes(X1) == FM + table + "| x |  |\n| --- | --- |\n|  | y |\n\n"
    assert t.markdown_from_bytes(X1, include_frontmatter=False, use_first_row_as_header=False) == (
        table + "| Col1 | Col2 |\n| --- | --- |\n| x |  |\n|  | y |\n\n"
    )


def test_markdown_formulas_and_profiles():
    rows = '<row r="4"><c r="A4"><f>SUM(A1:A3)</f><v>6</v></c><c r="B4"><f>B1*2</f><v/></c></row>'
    content = xlsx([("F", rows)])
    head = "## Sheet: F\n\n### Table 1 (rows 1\u20131, cols A\u2013"
    assert t.markdown_from_bytes(content, include_frontmatter=False) == (
        head + "A)\n| 6 |\n| --- |\n\nA4=`=SUM(A1:A3)`\nB4=`=B1*2`\n\n"
    )
    assert t.markdown_from_bytes(content, include_frontmatter=False, markdown_style="human") == (
        head + "B)\n| 6 |  |\n| --- | --- |\n\n### Formulas\n[^f1]: A4 = `=SUM(A1:A3)`\n"
        "[^f2]: B4 = `=B1*2`\n\n"
    )
    assert "=`" not in t.markdown_from_bytes(content, include_formulas=False)


def test_markdown_keeps_dates_and_rows_whole():
    rows = ('<c r="A1" s="1"><v>45000</v></c><c r="B1" t="inlineStr"><is><t>a|b\nc</t></is></c>')
    md = t.markdown_from_bytes(xlsx([("S", rows)], ST), include_frontmatter=False)
    assert "| 2023-03-15 | a\\|b<br>c |\n" in md
    # Line breaks in the sheet heading and the formula lines become spaces.
    md = t.markdown_from_bytes(xlsx([("a&#10;b", '<c r="A1"><f>1+&#10;2</f><v>3</v></c>')]),
                               include_frontmatter=False)
    assert md.startswith("## Sheet: a b\n\n") and md.endswith("A1=`=1+ 2`\n\n")


def test_markdown_errors_and_properties():
    with pytest.raises(ValueError) as e:
        t.markdown_from_bytes(docx(p("x")), format="xlsx")
    assert str(e.value) == "Missing required part: xl/workbook.xml"
    with_core = xlsx([], {"docProps/core.xml": CORE_PROPS.format("<dc:title> Budget </dc:title>")})
    md = t.markdown_from_bytes(with_core, include_document_properties=True)
    assert md.endswith("properties=true -->\n\nproperties: dc:title=Budget\n\n")
    assert t.markdown_from_bytes(xlsx([]), include_document_properties=True).endswith("properties=true -->\n\n")


def corpus_files(folder, suffixes):
    base = CORPUS / folder
    if not base.is_dir():
        return []
    return sorted(f for f in base.iterdir() if f.suffix in suffixes and ".expected" not in f.name)


@pytest.mark.parametrize("path", corpus_files("xlsx", {".xlsx", ".xlsm"}), ids=lambda f: f.name)
def test_corpus_workbooks_convert(path):
    content = path.read_bytes()
    for call in (
        lambda: t.markdown_from_bytes(content),
        lambda: t.markdown_from_bytes(content, markdown_style="human"),
        lambda: t.extract_tables_ir_json(content, style_aware_values=True, include_document_properties=True),
        lambda: t.extract_tables_ir_json(content),
        lambda: t.extract_sheet_names(content),
        lambda: t.extract_ir_json(content),
    ):
        try:
            call()
        except ValueError:
            pass  # a clear error is fine; a crash is not
    names = t.extract_sheet_names(content)
    assert len(json.loads(t.extract_ir_json(content))["sheets"]) == len(names)
