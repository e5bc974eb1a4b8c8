"""create_document_from_markdown: Markdown in the system's dialect to new
DOCX, XLSX and PPTX packages, checked part by part and read back."""

import io
import os
import shutil
import subprocess
import zipfile
import xml.etree.ElementTree as ET

import pytest

NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_X = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
REL = NS_R + "/"


def unzip(data):
    z = zipfile.ZipFile(io.BytesIO(data))
    return {i.filename: z.read(i).decode() for i in z.infolist()}


def err(f, *a):
    with pytest.raises(ValueError) as info:
        f(*a)
    assert type(info.value) is ValueError
    return str(info.value)


def body(parts):
    doc = parts["word/document.xml"]
    return doc[doc.index("<w:body>") + 8:doc.index("<w:sectPr/>")]


def run(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


@pytest.fixture
def C(t):
    """create_document_from_markdown, checking that every part it writes parses as XML."""
    def create(markdown, fmt):
        data = t.create_document_from_markdown(markdown, fmt)
        for text in unzip(data).values():
            ET.fromstring(text.encode())
        return data
    return create


# ---- DOCX ----

def test_docx_minimal_package_exactly(t, C):
    data = C("## Section: body\n\nHello\n", "docx")
    z = zipfile.ZipFile(io.BytesIO(data))
    assert [i.filename for i in z.infolist()] == ["word/document.xml", "[Content_Types].xml", "_rels/.rels"]
    for info in z.infolist():
        assert info.date_time == (1980, 1, 1, 0, 0, 0)
        assert info.compress_type == zipfile.ZIP_DEFLATED
        assert info.external_attr >> 16 == 0o100644
    p = unzip(data)
    assert p["word/document.xml"] == (
        f'{DECL}<w:document xmlns:w="{NS_W}" xmlns:r="{NS_R}"><w:body>{run("Hello")}'
        "<w:sectPr/></w:body></w:document>")
    ct = p["[Content_Types].xml"]
    assert len(ct[:ct.index(">", ct.index("<Types")) + 1]) == 132
    assert ct.endswith(
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument'
        '.wordprocessingml.document.main+xml"/></Types>')
    assert C("## Section: body\n\nHello\n", "docx") == data
    assert t.detect_format(data) == ".docx"
    assert t.detect_format(C("## Sheet: S\n", "xlsx")) == ".xlsx"
    assert t.detect_format(C("## Slide 1\n", "pptx")) == ".pptx"


def test_docx_links_comments_separator_and_section_choice(C):
    md = ('<!-- tarnwick: kind=docx profile=compact -->\n\n## Section: intro\n\nx\n\n## Section: body\n\n'
          'See [a](https://e.com/?q=1&r=2) and [b](https://f.org)\n\n---\n\n### Comments\n'
          '[^1|Ann "A"]: Nice & <ok>\n')
    data = C(md, "docx")
    assert list(unzip(data)) == ["word/document.xml", "word/comments.xml", "word/_rels/document.xml.rels",
                                 "[Content_Types].xml", "_rels/.rels"]
    p = unzip(data)
    b = body(p)
    separator = ('<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="auto"/>'
                 '</w:pBdr></w:pPr></w:p>')
    assert len(separator) == 105
    assert b.startswith('<w:commentRangeStart w:id="1"/><w:p>')
    assert run("x") not in b
    assert separator in b
    assert b.endswith('<w:commentRangeEnd w:id="1"/><w:p><w:r><w:commentReference w:id="1"/></w:r></w:p>')
    rels = ET.fromstring(p["word/_rels/document.xml.rels"])
    assert [(r.get("Id"), r.get("Type").rsplit("/", 1)[1], r.get("Target"), r.get("TargetMode"))
            for r in rels] == [("rId1", "hyperlink", "https://e.com/?q=1&r=2", "External"),
                               ("rId2", "hyperlink", "https://f.org", "External"),
                               ("rId3", "comments", "comments.xml", None)]
    assert 'Target="https://e.com/?q=1&amp;r=2"' in p["word/_rels/document.xml.rels"]
    assert p["word/comments.xml"] == (
        f'{DECL}<w:comments xmlns:w="{NS_W}"><w:comment w:id="1" w:author="Ann &quot;A&quot;"><w:p><w:r>'
        '<w:t xml:space="preserve">Nice &amp; &lt;ok&gt;</w:t></w:r></w:p></w:comment></w:comments>')


def test_docx_table_caption_grid_header_and_padding(C):
    md = ("<!-- tarnwick: kind=docx first_row_as_header=false -->\n## Section: body\n\n### Sales\n"
          "| A | B |\n|---|---|\n| x |\n| p | q | r |\n")
    opening = '<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>'
    assert len(opening) == 88

    def cell(text):
        return f'<w:tc>{run(text)}</w:tc>'

    def bold(text):
        return f'<w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">{text}</w:t></w:r></w:p></w:tc>'

    assert body(unzip(C(md, "docx"))) == (
        '<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr><w:r><w:t xml:space="preserve">Sales</w:t></w:r></w:p>'
        + opening + "<w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>"
        + "<w:tr>" + bold("A") + bold("B") + "</w:tr>"
        + "<w:tr>" + cell("x") + "<w:tc><w:p/></w:tc></w:tr>"
        + "<w:tr>" + cell("p") + cell("q") + cell("r") + "</w:tr></w:tbl>")


@pytest.mark.parametrize("md, fmt, message", [
    ("", "docx", "failed to parse markdown: cannot determine document kind from markdown content"),
    ("### A\n## Notes\n", "docx", "failed to parse markdown: cannot determine document kind from markdown content"),
    ("", "odt", "failed to parse markdown: cannot determine document kind from markdown content"),
    ("## Section: a\n", "csv", "format must be one of: docx, xlsx, pptx (got csv)"),
    ("## Section: a\n", "pdf", "format must be one of: docx, xlsx, pptx (got pdf)"),
    ("## Section: a\n", "", "format must be one of: docx, xlsx, pptx (got )"),
])
def test_errors(C, md, fmt, message):
    assert err(C, md, fmt) == message


@pytest.mark.parametrize("args, message", [
    ((b"x", "docx"), "argument 'markdown': 'bytes' object cannot be cast as 'str'"),
    (("## Section: a\n", None), "argument 'format': 'NoneType' object cannot be cast as 'str'"),
    (("## Section: a\n",), "create_document_from_markdown() missing 1 required positional argument: 'format'"),
])
def test_argument_types(t, args, message):
    with pytest.raises(TypeError) as info:
        t.create_document_from_markdown(*args)
    assert str(info.value) == message


@pytest.mark.parametrize("fmt, main_part", [
    (" .DOCX ", "word/document.xml"), ("Docx", "word/document.xml"),
    (".pptx", "ppt/presentation.xml"), ("XLSX", "xl/workbook.xml"),
])
def test_format_names(C, fmt, main_part):
    assert main_part in unzip(C("## Section: a\n", fmt))


def test_parser_details_through_the_writer(C):
    # An upper-case kind value does not count: the heading makes it a DOCX document.
    assert body(unzip(C("<!-- tarnwick: kind=XLSX -->\n## Section: a\n\nHi\n", "docx"))) == run("Hi")
    md = "## Section: body\n\nA [l](u)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"
    assert C(md.replace("\n", "\r\n"), "docx") == C(md, "docx")
    # Markdown of another kind: empty document, presentation or workbook.
    assert body(unzip(C("## Sheet: S\n| a |\n", "docx"))) == "<w:p/>"
    assert "<p:sldIdLst></p:sldIdLst>" in unzip(C("## Sheet: S\n| a |\n", "pptx"))["ppt/presentation.xml"]


# ---- XLSX ----

def test_xlsx_data_sheet_exactly(C):
    md = "## Sheet: Data\n\n| Name | Qty |\n| --- | --- |\n| Apple | 3 |\n| Pear | 007 |\nB2=`=1+2`\n"
    p = unzip(C(md, "xlsx"))
    assert list(p) == ["xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml",
                       "xl/_rels/workbook.xml.rels", "[Content_Types].xml", "_rels/.rels"]
    assert p["xl/worksheets/sheet1.xml"] == (
        f'{DECL}<worksheet xmlns="{NS_X}"><sheetData>'
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
        '<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><f>1+2</f><v>3</v></c></row>'
        '<row r="3"><c r="A3" t="s"><v>3</v></c><c r="B3" t="s"><v>4</v></c></row>'
        "</sheetData></worksheet>")
    assert p["xl/sharedStrings.xml"] == (
        f'{DECL}<sst xmlns="{NS_X}" count="5" uniqueCount="5">'
        + "".join(f"<si><t>{s}</t></si>" for s in ["Name", "Qty", "Apple", "Pear", "007"]) + "</sst>")
    assert p["xl/workbook.xml"] == (
        f'{DECL}<workbook xmlns="{NS_X}" xmlns:r="{NS_R}"><sheets>'
        '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>')
    rels = ET.fromstring(p["xl/_rels/workbook.xml.rels"])
    assert [(r.get("Id"), r.get("Type"), r.get("Target")) for r in rels] == [
        ("rId1", REL + "worksheet", "worksheets/sheet1.xml"),
        ("rId2", REL + "sharedStrings", "sharedStrings.xml")]


def test_xlsx_number_test_and_shared_texts(C):
    values = ["12", "-3.5", "1e3", "0", "0.5", "+007", "007", "-01", "00", "nan", "inf", "-Infinity", "1e999"]
    md = "## Sheet: S\n" + "".join(f"| {v} |\n" for v in values)
    p = unzip(C(md, "xlsx"))
    sheet = p["xl/worksheets/sheet1.xml"]
    for r, v in enumerate(values[:6], 1):
        assert f'<c r="A{r}"><v>{v}</v></c>' in sheet
    strings = ET.fromstring(p["xl/sharedStrings.xml"])
    assert [si[0].text for si in strings] == values[6:]

    ten = unzip(C("## Sheet: S\n" + "| same |\n" * 10, "xlsx"))
    assert ten["xl/sharedStrings.xml"].count("<si>") == 1
    assert ten["xl/worksheets/sheet1.xml"].count('t="s"><v>0</v>') == 10


def test_xlsx_layout(C):
    row27 = unzip(C("## Sheet: S\n|" + " x |" * 27 + "\n", "xlsx"))["xl/worksheets/sheet1.xml"]
    assert row27.endswith('<c r="AA1" t="s"><v>0</v></c></row></sheetData></worksheet>')
    empty = unzip(C("## Sheet: S\n| a | |\nB1=`=A1`\n", "xlsx"))["xl/worksheets/sheet1.xml"]
    assert '<c r="B1" t="str"><f>A1</f><v></v></c>' in empty


# ---- PPTX ----

PPTX_MD = "## Slide 1 - Intro\n\nIntro\n\nBody [l](https://x.org)\n\n### Notes\nSay hi\n"


def test_pptx_entries_fixed_parts_and_shapes(C):
    data = C(PPTX_MD, "pptx")
    z = zipfile.ZipFile(io.BytesIO(data))
    assert [i.filename for i in z.infolist()] == [
        "ppt/slideMasters/slideMaster1.xml", "ppt/slideLayouts/slideLayout1.xml",
        "ppt/slideMasters/_rels/slideMaster1.xml.rels", "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
        "ppt/slides/slide1.xml", "ppt/notesSlides/notesSlide1.xml", "ppt/slides/_rels/slide1.xml.rels",
        "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", "[Content_Types].xml", "_rels/.rels"]
    assert len(z.read("ppt/slideMasters/slideMaster1.xml")) == 789
    assert len(z.read("ppt/slideLayouts/slideLayout1.xml")) == 432
    p = unzip(data)
    slide = p["ppt/slides/slide1.xml"]
    assert 'name="Title 2"' in slide and "<a:t>Intro</a:t>" in slide
    assert slide.count("Intro") == 1  # the paragraph repeating the title is skipped
    assert 'name="Content 3"' in slide and '<a:hlinkClick r:id="rId2"/>' in slide
    rels = ET.fromstring(p["ppt/slides/_rels/slide1.xml.rels"])
    assert [(r.get("Id"), r.get("Type").rsplit("/", 1)[1], r.get("TargetMode")) for r in rels] == [
        ("rId1", "slideLayout", None), ("rId3", "notesSlide", None), ("rId2", "hyperlink", "External")]
    assert '<p:sldId id="256" r:id="rId2"/>' in p["ppt/presentation.xml"]
    assert "<a:t>Say hi</a:t>" in p["ppt/notesSlides/notesSlide1.xml"]


def test_pptx_slide_ids_notes_tables_and_titles(C):
    p = unzip(C("## Slide 1\na\n## Slide 2\nb\n### Notes\n## Slide 3 - A \\| B\n", "pptx"))
    assert ('<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId3"/>'
            '<p:sldId id="258" r:id="rId4"/></p:sldIdLst>') in p["ppt/presentation.xml"]
    assert not any(n.startswith("ppt/notesSlides/") for n in p)
    assert "<a:t>A | B</a:t>" in p["ppt/slides/slide3.xml"]
    table = unzip(C("<!-- tarnwick: kind=pptx first_row_as_header=false -->\n## Slide 1\n"
                    "| Name | Qty |\n|---|---|\n| Apple | 3 |\n", "pptx"))["ppt/slides/slide1.xml"]
    assert ('<a:p><a:r><a:rPr lang="en-US" b="1"/><a:t>Name | Qty</a:t></a:r></a:p>'
            '<a:p><a:r><a:rPr lang="en-US"/><a:t>Apple | 3</a:t></a:r></a:p>') in table


# ---- every format ----

WELL_FORMED_CASES = [
    '## Section: body\n\nA\x0cB & <c> \x01 "q"\n\n| \x0b | [x\x02](http://a/\x03) |\n### Comments\n[^c\x04|A\x05]: t\x06\n',
    '## Sheet: \x01[a]*?/\\:\n\n| A\x0cB & <c> | \x1f | \uffff |\nA1=`=1&"\x02"`\n',
    '## Slide 1 - T\x0c<&>\n\nA\x0cB & <c>\n| \x01 | x |\n### Notes\nn\x02 [l](http://a/\x03)\n',
    '<!-- tarnwick: kind=docx first_row_as_header=false -->\n## Section: body\n\n### Notes\n',
    "## Section: body\n" + "|\n" * 5 + "[(\n<http://\n\x00\n",
]


@pytest.mark.parametrize("md", WELL_FORMED_CASES)
@pytest.mark.parametrize("fmt", ["docx", "xlsx", "pptx"])
def test_every_part_is_well_formed(C, md, fmt):
    C(md, fmt)  # the fixture parses every part
    tables = [e for e in ET.fromstring(unzip(C(md, "docx"))["word/document.xml"].encode()).iter(f"{{{NS_W}}}tbl")]
    for tbl in tables:
        assert tbl.find(f"{{{NS_W}}}tr") is not None and tbl.find(f"{{{NS_W}}}tblGrid") is not None


def test_comment_ids_that_are_not_numbers_are_renumbered(C):
    p = unzip(C("## Section: body\nx\n### Comments\n[^c1|A]: one\n[^note]: two\n", "docx"))
    doc = ET.fromstring(p["word/document.xml"].encode())
    ids = [e.get(f"{{{NS_W}}}id") for e in doc.iter() if e.get(f"{{{NS_W}}}id") is not None]
    assert ids == ["0", "1", "0", "1", "0", "1"]
    comments = ET.fromstring(p["word/comments.xml"].encode())
    assert [c.get(f"{{{NS_W}}}id") for c in comments] == ["0", "1"]


def test_sheet_names_valid_and_unique(C):
    md = "## Sheet: Data\n## Sheet: data\n## Sheet: \n## Sheet: a[1]:b\n## Sheet: " + "x" * 40 + "\n"
    wb = ET.fromstring(unzip(C(md, "xlsx"))["xl/workbook.xml"].encode())
    assert [s.get("name") for s in wb.iter(f"{{{NS_X}}}sheet")] == [
        "Data", "data (2)", "Sheet3", "a_1__b", "x" * 31]
    empty = ET.fromstring(unzip(C("## Section: s\n", "xlsx"))["xl/workbook.xml"].encode())
    assert [s.get("name") for s in empty.iter(f"{{{NS_X}}}sheet")] == ["Sheet1"]


@pytest.mark.parametrize("md", [
    "", "###\n### a\n", "## Section: s\n" + "y" * 10_000_000, "## Section: s\n" + "|\n" * 1000,
    "## Section: s\n[[[[(((( ](\n", "## Section: s\r\rx\r", "## Slide 1\n\x00\x01\x02\n### Notes\n###\n",
])
def test_bad_input_gives_error_or_package(C, md):
    for fmt in ("docx", "xlsx", "pptx"):
        try:
            C(md, fmt)
        except ValueError as e:
            assert str(e).startswith("failed to parse markdown: ")


# ---- round trips through the readers ----

def read_back(t, data):
    try:
        return t.markdown_from_bytes(data)
    except ValueError as e:
        if str(e).startswith("not implemented"):
            pytest.skip(str(e))
        raise


def test_round_trip_docx(t, C):
    md = ('## Section: body\n\nSee [a](https://e.com/?q=1&r=2) and [b](https://f.org)\n\n---\n\n'
          '| p | [l](http://l) |\n| 1<br>2 | |\n\n### Comments\n[^c1|Ann "A"]: Nice & <ok>\n[^c2]: second\n')
    out = read_back(t, C(md, "docx"))
    assert "See [a](https://e.com/?q=1&r=2) and [b](https://f.org)\n" in out
    assert "| p | [l](http://l) |\n| --- | --- |\n| 1<br>2 |  |\n" in out
    assert '[^c1|Ann "A"]: Nice & <ok>\n[^c2]: second\n' in out


def test_round_trip_xlsx(t, C):
    md = "## Sheet: Data\n\n| Name | Qty |\n| --- | --- |\n| Apple | 3 |\n| Pear | 007 |\nB2=`=1+2`\n"
    x = C(md, "xlsx")
    assert t.extract_sheet_names(x) == ["Data"]
    out = read_back(t, x)
    assert "| Apple | 3 |" in out and "| Pear | 007 |" in out and "B2=`=1+2`" in out
    import json
    ir = json.loads(t.extract_tables_ir_json(x))
    rows = ir["sheets"][0]["tables"][0]["rows"]
    assert [[c["content"][0]["inlines"][0]["Text"] for c in r] for r in rows] == [
        ["Name", "Qty"], ["Apple", "3"], ["Pear", "007"]]
    assert ir["sheets"][0]["formulas"] == [{"cell_ref": "B2", "formula": "1+2"}]


def test_round_trip_pptx(t, C):
    out = read_back(t, C(PPTX_MD, "pptx"))
    assert "## Slide 1 - Intro" in out
    assert "Body [l](https://x.org)" in out
    assert "Say hi" in out


# ---- created decks in an office program ----

def words_of(text):
    return [w for w in "".join(c if c.isalnum() else " " for c in text).split()]


def office_pdf(path, tmp_path):
    """The PDF that LibreOffice makes of `path`; the test is skipped, with
    LibreOffice's own words, when it makes none (an install without the
    program for that kind of document, say)."""
    env = dict(os.environ, HOME=str(tmp_path))
    try:
        run = subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", str(tmp_path), str(path)],
                             capture_output=True, text=True, timeout=180, env=env)
    except subprocess.TimeoutExpired:
        pytest.skip("LibreOffice did not finish within 180 s")
    pdf = tmp_path / (path.stem + ".pdf")
    if run.returncode != 0 or not pdf.is_file():
        said = " ".join((run.stderr + " " + run.stdout).split()) or "nothing"
        pytest.skip(f"LibreOffice wrote no PDF of {path.name} (exit {run.returncode}): {said}")
    return pdf


def pdf_pages_text(pdf):
    """Each page's text by poppler's pdftotext; skipped when it cannot read the file."""
    run = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True)
    if run.returncode != 0:
        pytest.skip(f"pdftotext could not read {pdf.name}: {run.stderr.strip()}")
    return run.stdout.split("\f")


@pytest.mark.skipif(not shutil.which("soffice") or not shutil.which("pdftotext"),
                    reason="needs LibreOffice (soffice) and poppler's pdftotext")
def test_pptx_every_word_on_its_slide_in_libreoffice(t, tmp_path):
    # A short slide, a long body that must shrink, and a long title: rendered
    # to PDF, each page shows every word of its slide (none falls off the edge).
    long_body = "\n".join(f"Point {i}: a body line long enough to wrap on the slide once it is shown"
                          for i in range(1, 31))
    md = ("## Slide 1 - Short\nalpha beta gamma\n"
          f"## Slide 2 - Long body\n{long_body}\n"
          "## Slide 3 - A title that goes on and on across the width of the slide and wraps twice over\n"
          "last words here\n")
    deck = tmp_path / "deck.pptx"
    deck.write_bytes(t.create_document_from_markdown(md, "pptx"))
    pages = pdf_pages_text(office_pdf(deck, tmp_path))
    slides = md.split("## Slide ")[1:]
    for n, slide in enumerate(slides):
        title, _, body = slide.partition("\n")
        expected = words_of(title.split(" - ", 1)[1] + " " + body)
        shown = set(words_of(pages[n]))
        missing = [w for w in expected if w not in shown]
        assert not missing, f"slide {n + 1} lost {missing[:10]}"
