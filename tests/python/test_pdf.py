"""PDF input through the public functions: refusal texts, loading, the
classification and its confidence, the IR and Markdown of a PDF, hostile
input and a smoke run over the shared corpus."""

import io
import json
import os
import subprocess
import sys
import zipfile

import pytest

import pdfgen as g
from fixtures import find_corpus

FRONT_MATTER = ("<!-- tarnwick: kind=pdf profile=compact first_row_as_header=true formulas=true "
                "headers_footers=true properties=false -->\n\n")
ZIP_TEXT = "Not a PDF: file appears to be a ZIP archive (possibly an Office document)"
CORPUS = find_corpus("pdf")


def err(fn, *args, **kwargs):
    with pytest.raises(ValueError) as e:
        fn(*args, **kwargs)
    return str(e.value)


def diag(cls, conf, pages, ocr):
    return json.dumps({"classification": cls, "confidence": conf, "page_count": pages,
                       "pages_needing_ocr": ocr, "has_encoding_issues": False}, separators=(",", ":"))


def a_zip():
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("word/document.xml", "<w:document/>")
    return buf.getvalue()


PLAIN = "Not a PDF: file appears to be plain text"
XML = "Not a PDF: file appears to be XML"


@pytest.mark.parametrize("data,text", [
    (b"", "Not a PDF: file is empty"),
    (b"%PDF", PLAIN),
    (b" " * 1100 + b"%PDF-1.4", PLAIN),
    (b"\xef\xbb\xbf<!DOCTYPE html><p>x", "Not a PDF: file appears to be HTML"),
    (b"<HTML>", "Not a PDF: file appears to be HTML"),
    (b"<svg/>", XML),
    (b"<!DOCTYPE svg>", XML),
    (b"<", XML),
    (b"<% x %>", PLAIN),
    (b'{"a":1}', "Not a PDF: file appears to be JSON"),
    (b"[1]", "Not a PDF: file appears to be JSON"),
    (b"\x89PNG\r\n\x1a\n" + b"\0" * 8, "Not a PDF: file appears to be a PNG image"),
    (b"\xef\xbb\xbf\x89PNG\r\n\x1a\n" + b"\0" * 8, "Not a PDF: file is not a PDF"),
    (b"\xff\xd8\xff\xe0" + b"\0" * 16, "Not a PDF: file appears to be a JPEG image"),
    (b"\x01" * 128 + b"a" * 384, "Not a PDF: file is not a PDF"),
    (b"\x01" * 127 + b"a" * 385, PLAIN),
    (b"%PDF-", "Invalid PDF structure"),
    (b"%PDF-1.4\n" + b"x" * 200, "Invalid PDF structure"),
])
def test_refusal_texts(t, data, text):
    assert err(t.inspect_pdf_json, data) == text


def test_zip_refused_by_every_pdf_entry(t):
    z = a_zip()
    assert err(t.inspect_pdf_json, z) == ZIP_TEXT
    assert err(t.markdown_from_bytes, z, format="pdf") == ZIP_TEXT
    assert err(t.extract_ir_json, z, format="pdf") == ZIP_TEXT
    assert err(t.docling_from_bytes, z, format=".PDF") == ZIP_TEXT
    assert err(t.markdown_from_bytes_batch, [g.SCAN1, z], format="pdf", workers=1) == ZIP_TEXT


@pytest.mark.parametrize("prefix,ok", [(b"\xef\xbb\xbf\r\n \t", True), (b" " * 1019, True), (b" " * 1020, False)])
def test_header_window(t, prefix, ok):
    if ok:
        assert json.loads(t.inspect_pdf_json(prefix + g.SCAN1))["page_count"] == 1
    else:
        assert err(t.inspect_pdf_json, prefix + g.SCAN1) == PLAIN


def test_encryption(t):
    assert err(t.inspect_pdf_json, g.encrypted_text_page(b"secret")) == "PDF is encrypted"
    assert err(t.extract_ir_json, g.encrypted_text_page(b"secret")) == "PDF is encrypted"
    assert t.inspect_pdf_json(g.encrypted_text_page(b"")) == diag("TextBased", 1.0, 1, [])


def test_page_tree(t):
    nested = g.pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                    b"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
                    b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
                    b"<< /Type /Page /Parent 3 0 R >>", b"<< /Type /Page /Parent 3 0 R >>",
                    b"<< /Type /Page /Parent 2 0 R >>"])
    assert json.loads(t.inspect_pdf_json(nested))["page_count"] == 3
    loop = g.pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                  b"<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  b"<< /Type /Page /Parent 2 0 R >>"])
    assert json.loads(t.inspect_pdf_json(loop))["page_count"] == 1


@pytest.mark.parametrize("doc,expected", [
    (g.SCAN1, diag("Scanned", 0.95, 1, [1])),
    (g.EMPTY, diag("Scanned", 0.9, 0, [])),
    (g.IMGBASED, diag("ImageBased", 0.8, 1, [1])),
    (g.MIXED2, diag("Mixed", 0.65, 2, [2])),
    (g.text_and_scans(100, {1, 15, 29, 43, 57, 71, 85, 100}), diag("Scanned", 0.95, 100, list(range(1, 101)))),
    (g.text_and_scans(100, {1, 14, 29, 43, 57, 71, 85, 100}),
     diag("Mixed", 0.5375, 100, [1, 14, 29, 43, 57, 71, 85, 100])),
    (g.vector(4), diag("ImageBased", 0.8, 1, [1])),
    (g.vector(5), diag("TextBased", 1.0, 1, [1])),  # its Markdown is too short
    (g.TYPE3, diag("TextBased", 0.5, 1, [1])),
    (g.TYPE0, diag("TextBased", 1.0, 1, [1])),
    (g.TYPE0_T1, diag("TextBased", 1.0, 1, [])),
])
def test_classification(t, doc, expected):
    assert t.inspect_pdf_json(doc) == expected


def test_confidence_is_32_bit_step_by_step(t):
    # (1 - 1/8) * 0.3 + 0.5 rounded at each step; doubles or a fused multiply-add give 0.7625.
    assert t.inspect_pdf_json(g.MIXED8) == (
        '{"classification":"Mixed","confidence":0.76250005,"page_count":8,'
        '"pages_needing_ocr":[8],"has_encoding_issues":false}')
    core = json.loads(t.extract_ir_json(g.MIXED8))["properties"]["core"]
    assert core["confidence"] == "0.7625"


def test_inspect_arguments(t):
    assert json.loads(t.inspect_pdf_json(content=g.SCAN1))["page_count"] == 1
    with pytest.raises(TypeError) as e:
        t.inspect_pdf_json(g.SCAN1, 1)
    assert str(e.value) == "inspect_pdf_json() takes 1 positional arguments but 2 were given"
    with pytest.raises(TypeError):
        t.inspect_pdf_json("not bytes")


def fonts_doc():
    """Page 1 and 3 use one font under two subset prefixes, page 2 Helvetica and a Type 3 font."""
    fonts = [b"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Arial-BoldMT >>",
             b"<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Arial-BoldMT >>",
             b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
             b"/CharProcs << >> /Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 "
             b"/Widths [500] >>"]
    contents = [b"BT /A 12 Tf 72 720 Td (Hello there) Tj ET", g.TEXT,
                b"BT /B 12 Tf 72 720 Td (World) Tj ET"]
    res = [b"<< /Font << /A 4 0 R >> >>", b"<< /Font << /F1 3 0 R /T1 6 0 R >> >>",
           b"<< /Font << /B 5 0 R >> >>"]
    return g.pages(contents, res=res, extra=fonts)


def test_fonts_report(t):
    doc = fonts_doc()
    report = json.loads(t.inspect_pdf_fonts_json(doc))
    assert list(report) == ["diagnostics", "fonts"]
    assert report["diagnostics"] == json.loads(t.inspect_pdf_json(doc))
    assert report["fonts"] == [
        {"font_name": "Helvetica", "raw_font_names": ["Helvetica"], "resource_names": ["F1"],
         "pages": [2], "text_item_count": 3},
        {"font_name": "Arial-BoldMT", "raw_font_names": ["ABCDEF+Arial-BoldMT", "GHIJKL+Arial-BoldMT"],
         "resource_names": ["A", "B"], "pages": [1, 3], "text_item_count": 2},
        {"font_name": "T1", "raw_font_names": ["T1"], "resource_names": ["T1"], "pages": [2],
         "text_item_count": 0},
    ]
    raw = t.inspect_pdf_fonts_json(content=doc)
    assert raw.startswith('{"diagnostics":{"classification":') and '"fonts":[{"font_name":"Helvetica"' in raw


def test_fonts_report_without_text(t):
    scan = json.loads(t.inspect_pdf_fonts_json(g.SCAN1))
    assert scan["diagnostics"]["classification"] == "Scanned"
    assert scan["fonts"] == [{"font_name": "Helvetica", "raw_font_names": ["Helvetica"],
                              "resource_names": ["F1"], "pages": [1], "text_item_count": 0}]
    assert json.loads(t.inspect_pdf_fonts_json(g.EMPTY))["fonts"] == []


def test_fonts_report_errors(t):
    assert err(t.inspect_pdf_fonts_json, b"") == "Not a PDF: file is empty"
    assert err(t.inspect_pdf_fonts_json, a_zip()).startswith("Not a PDF: ")


def test_ir_of_scanned_page(t):
    raw = t.extract_ir_json(g.SCAN1)
    assert raw.endswith("}}}")
    ir = json.loads(raw)
    assert ir["kind"] == "Pdf"
    assert ir["properties"] == {
        "core": {"classification": "Scanned", "confidence": "0.9500", "page_count": "1",
                 "pages_needing_ocr": "1", "has_encoding_issues": "false"},
        "app": {}, "custom": {}}
    assert ir["sheets"] == [] and ir["slides"] == [] and ir["sections"] == []
    assert ir["pdf"]["pages"] == []
    assert ir["pdf"]["diagnostics"] == json.loads(t.inspect_pdf_json(g.SCAN1))
    assert json.loads(t.extract_ir_json(g.text_and_scans(3, {1, 2, 3})))["properties"]["core"][
        "pages_needing_ocr"] == "1,2,3"
    assert json.loads(t.extract_ir_json(g.EMPTY))["properties"]["core"]["pages_needing_ocr"] == ""


def test_markdown_and_docling_of_scanned_page(t):
    assert t.markdown_from_bytes(g.SCAN1) == FRONT_MATTER
    assert t.markdown_from_bytes(g.SCAN1, force_extract=True) == FRONT_MATTER
    # The mixed document's text page is extracted; its scanned page has no text.
    mixed = (FRONT_MATTER + "## Page: 1\n\nThe quick brown fox jumps over the lazy dog Pack my box "
             "with five dozen liquor jugs How vexingly quick daft zebras jump\n\n")
    assert t.markdown_from_bytes_batch([g.SCAN1, g.MIXED2], workers=2) == [FRONT_MATTER, mixed]
    doc = json.loads(t.docling_from_bytes(g.SCAN1))
    assert doc["name"] == "document"
    assert doc.get("pages", {}) == {}


@pytest.mark.parametrize("title,expected", [
    (b"(Caf\xe9)", "Caf\u00e9"),                   # PDFDocEncoding, not UTF-8
    (b"(\x93\x80\x84)", "\ufb01\u2022\u2014"),      # PDFDoc ligature, bullet, em dash
    (b"<FEFF00410042>", "AB"),
    (b"<FEFF004100>", "A"),
    (b"<FEFF>", ""),
    (b"<FEFFD83DDE00DC00>", "\U0001F600\ufffd"),
    (b"<EFBBBF43C3A9>", "C\u00e9"),                 # the UTF-8 marker
])
def test_title(t, title, expected):
    assert json.loads(t.extract_ir_json(g.titled(title)))["properties"]["core"]["title"] == expected


def test_title_absent(t):
    assert "title" not in json.loads(t.extract_ir_json(g.titled(b"(X)", direct=True)))["properties"]["core"]
    ref = g.pages([g.TEXT], extra=[b"<< /Title 5 0 R >>", b"(X)"], trailer=b"/Info 4 0 R ")
    assert "title" not in json.loads(t.extract_ir_json(ref))["properties"]["core"]


def run_isolated(code, *args):
    """Runs `code` in a fresh interpreter with this module; returns (stdout, stderr)."""
    import _tarnwick
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [os.path.dirname(_tarnwick.__file__), os.path.dirname(os.path.abspath(__file__))]))
    p = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, env=env, timeout=300)
    assert p.returncode == 0, p.stderr.decode(errors="replace")
    return p.stdout.decode(), p.stderr.decode(errors="replace")


def test_random_bytes_after_header_quiet(t):
    out, errs = run_isolated(
        "import os, _tarnwick as t\n"
        "try:\n    print(t.inspect_pdf_json(b'%PDF-1.4\\n' + os.urandom(2 << 20)))\n"
        "except ValueError as e:\n    print('ERR', e)\n")
    assert errs == ""
    line = out.strip()
    assert line.startswith("{") or line in ("ERR Invalid PDF structure", "ERR PDF is encrypted") \
        or line.startswith(("ERR PDF parsing error: ", "ERR IO error: "))


def hostile_docs():
    x_tj = g.pages([b"x) Tj " * ((4 << 20) // 6)])
    tf = g.pages([b"1Tf<" * (1 << 20)])
    # A font name of 1 MB under 100,000 saved graphics states.
    long_tf = g.pages([b"BT /" + b"F" * (1 << 20) + b" 12 Tf " + b"q " * 100000 + b"(x) Tj ET"])
    w = b"[" + b"0 65535 500 " * 100000 + b"]"
    big_w = g.pages([g._HEX], res=b"<< /Font << /C0 4 0 R >> >>",
                    extra=[g._T0[0], b"<< /Type /Font /Subtype /CIDFontType2 /W %s >>" % w])
    depth = 20000
    forms = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             b"<< /Type /Page /Parent 2 0 R /Resources << /XObject << /X 4 0 R >> >> /Contents 4 0 R >>"]
    for i in range(depth):
        res = b"/Resources << /XObject << /X %d 0 R >> >> " % (5 + i) if i + 1 < depth else b""
        forms.append(b"<< /Type /XObject /Subtype /Form %s/Length 5 >>\nstream\n(z)Tj\nendstream" % res)
    import zlib
    co = zlib.compressobj(9)
    bomb = b"".join(co.compress(b"\0" * (1 << 20)) for _ in range(256)) + co.flush()
    bomb_doc = g.pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                      g.stream(bomb, b" /Filter /FlateDecode")])
    kids_loop = g.pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [2 0 R] /Count 1 >>"])
    return {"x_tj": x_tj, "tf": tf, "long_tf": long_tf, "big_w": big_w, "forms": g.pdf(forms), "bomb": bomb_doc,
            "kids_loop": kids_loop}


def test_hostile_content_finishes(t):
    docs = hostile_docs()
    assert json.loads(t.inspect_pdf_json(docs["x_tj"]))["classification"] == "TextBased"
    assert json.loads(t.inspect_pdf_json(docs["tf"]))["page_count"] == 1
    assert json.loads(t.inspect_pdf_json(docs["long_tf"]))["page_count"] == 1
    # Too little Markdown for its page: the page is listed for OCR.
    assert json.loads(t.inspect_pdf_json(docs["big_w"]))["pages_needing_ocr"] == [1]
    assert json.loads(t.inspect_pdf_json(docs["forms"]))["classification"] == "TextBased"
    assert json.loads(t.inspect_pdf_json(docs["bomb"]))["page_count"] == 1
    assert json.loads(t.inspect_pdf_json(docs["kids_loop"]))["page_count"] == 0



def shared_page_docs():
    """100 pages that share one content stream of 100,000 shows, or one list of 100,000 links:
    10^7 items from a file of 2 MB."""
    return {"shared_text": g.shared_pages(100, b"BT /F1 12 Tf 72 720 Td " + b"(ab) Tj " * 100000 + b"ET"),
            "shared_links": g.shared_pages(100, b"BT /F1 12 Tf 72 720 Td (Links) Tj ET", n_links=100000)}


def test_pages_sharing_content_stop_at_the_document_budget(t):
    # Extraction stops once the document's budget is spent: the pages before keep their text,
    # the page it ran out on and every later one are listed for OCR, and nothing is printed.
    out, errs = run_isolated(
        "import json, _tarnwick as t, test_pdf\n"
        "for name, doc in test_pdf.shared_page_docs().items():\n"
        "    ocr = json.loads(t.inspect_pdf_json(doc))['pages_needing_ocr']\n"
        "    md = t.markdown_from_bytes(doc)\n"
        "    ir = json.loads(t.extract_ir_json(doc))['pdf']\n"
        "    print(json.dumps([ocr, md.count('ab') + md.count('Links'),\n"
        "                      ir['diagnostics']['pages_needing_ocr'] == ocr]))\n")
    assert errs == ""
    for line in out.splitlines():
        ocr, texts, same = json.loads(line)
        assert 1 < ocr[0] and ocr == list(range(ocr[0], 101))
        assert texts > 0 and same


def test_contents_naming_one_stream_many_times_stay_bounded(t):
    # 3,000 references to one 1 MB stream would join to 3 GB of page content; under a 2 GiB
    # address-space limit the page gives nothing and the rest of the document converts.
    out, errs = run_isolated(
        "import resource\n"
        "resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))\n"
        "import json, _tarnwick as t, pdfgen as g\n"
        "doc = g.repeated_contents(3000, 1 << 20)\n"
        "print(json.loads(t.inspect_pdf_json(doc))['page_count'])\n"
        "md = t.markdown_from_bytes(doc)\n"
        "print('quick brown fox' in md, 'Filler' in md)\n")
    assert errs == ""
    assert out.split() == ["2", "True", "False"]


CORPUS_SCRIPT = """
import glob, json, os, sys, _tarnwick as t
root = sys.argv[1]
files = sorted(glob.glob(os.path.join(root, 'pdf', '*.pdf'))) + sorted(glob.glob(os.path.join(root, 'broken', '*.pdf')))
out = {}
for f in files:
    data = open(f, 'rb').read()
    try:
        out[os.path.basename(f)] = json.loads(t.inspect_pdf_json(data))['classification']
    except ValueError as e:
        out[os.path.basename(f)] = 'ERR ' + str(e)
    t.extract_ir_json(data) if not out[os.path.basename(f)].startswith('ERR') else None
print(json.dumps(out))
"""

SCANNED = ["docling__ocr_test.pdf", "markitdown__MEDRPT-2024-PAT-3847_medical_report_scan.pdf",
           "markitdown__pdf_scanned_meeting_minutes.pdf", "ocrmypdf__c02-22.pdf", "ocrmypdf__ccitt.pdf",
           "ocrmypdf__multipage.pdf", "ocrmypdf__skew.pdf", "tika__testOCR.pdf"]
BORN_DIGITAL = ["camelot__foo.pdf", "docling__multi_page.pdf", "docling__redp5110_sampled.pdf",
                "pdfjs__tracemonkey.pdf", "pdfminer__dmca.pdf", "pdfplumber__federal-register-2020-17221.pdf",
                "tabula__spanning_cells.pdf", "pymupdf__test_3842.pdf"]


@pytest.mark.skipif(not CORPUS, reason="shared corpus not present")
def test_corpus_smoke():
    out, errs = run_isolated(CORPUS_SCRIPT, CORPUS)
    assert errs == ""
    results = json.loads(out)
    assert len(results) >= 40
    for name, verdict in results.items():
        assert verdict in ("TextBased", "Scanned", "ImageBased", "Mixed") or verdict in (
            "ERR PDF is encrypted", "ERR Not a PDF: file is empty"), (name, verdict)
    for name in SCANNED:
        assert results[name] in ("Scanned", "Mixed"), name
    for name in BORN_DIGITAL:
        assert results[name] == "TextBased", name


def report_page():
    """A heading, a sentence, a whitespace-aligned table and a two-item list on one page."""
    rows = [("Region", "Q1", "Q2", "Q3"), ("North", "120", "135", "150"), ("South", "98", "102", "110"),
            ("East", "77", "81", "90"), ("West", "64", "70", "72"), ("Central", "55", "58", "61")]
    c = b"BT /F1 18 Tf 72 740 Td (Quarterly Sales Report) Tj ET\n"
    c += b"BT /F1 11 Tf 72 700 Td (The table below lists the sales of each region.) Tj ET\n"
    for r, row in enumerate(rows):
        for i, cell in enumerate(row):
            c += b"BT /F1 11 Tf %d %d Td (%s) Tj ET\n" % (72 + i * 110, 660 - 18 * r, cell.encode())
    c += b"BT /F1 11 Tf 72 520 Td (- first point of the list) Tj 0 -14 Td (- second point) Tj ET\n"
    return g.pages([c])


def test_markdown_of_a_text_page(t):
    md = t.markdown_from_bytes(report_page())
    body = md.split("## Page: 1\n\n", 1)[1]
    assert body == ("# Quarterly Sales Report\n\n"
                    "The table below lists the sales of each region.\n\n"
                    "|Region|Q1|Q2|Q3|\n|---|---|---|---|\n|North|120|135|150|\n|South|98|102|110|\n"
                    "|East|77|81|90|\n|West|64|70|72|\n|Central|55|58|61|\n\n"
                    "- first point of the list\n- second point\n\n")
    ir = json.loads(t.extract_ir_json(report_page()))
    assert [p["number"] for p in ir["pdf"]["pages"]] == [1]
    assert ir["pdf"]["pages"][0]["markdown"].startswith("# Quarterly Sales Report\n")


def test_text_that_looks_like_a_page_marker_stays_text(t):
    doc = g.pages([b"BT /F1 12 Tf 72 720 Td (<!-- Page 7 -->) Tj ET", g.TEXT])
    pages = json.loads(t.extract_ir_json(doc))["pdf"]["pages"]
    assert [p["number"] for p in pages] == [1, 2]
    assert pages[0]["markdown"] == "<!-- Page 7 -->"


def test_every_prefix_converts_quietly(t):
    out, errs = run_isolated(
        "import sys, _tarnwick as t, test_pdf\n"
        "doc = test_pdf.report_page()\n"
        "for n in range(len(doc) + 1):\n"
        "    for f in (t.markdown_from_bytes, t.inspect_pdf_fonts_json):\n"
        "        try:\n            f(doc[:n])\n"
        "        except ValueError:\n            pass\n"
        "print('ok')\n")
    assert errs == ""
    assert out.strip() == "ok"


@pytest.mark.parametrize("names,pages", [
    (b"/A /B /C /D /E", [{"number": 1, "markdown": "ABCDEEDCBAABCDE"}]),
    (b"/section /currency /brokenbar /dieresis /degree", []),  # Latin-1 symbols: the page's text goes
])
def test_garbled_page_loses_its_text(t, names, pages):
    font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
            b"/CharProcs << >> /Encoding << /Differences [65 " + names + b"] >> /FirstChar 65 "
            b"/LastChar 69 /Widths [500 500 500 500 500] >>")
    doc = g.pages([b"BT /T1 12 Tf (ABCDE) Tj (EDCBA) Tj (ABCDE) Tj ET"],
                  res=b"<< /Font << /T1 4 0 R >> >>", extra=[font])
    ir = json.loads(t.extract_ir_json(doc))
    assert ir["pdf"]["diagnostics"]["pages_needing_ocr"] == [1]
    assert ir["pdf"]["pages"] == pages
