"""PDF tables through the public functions: a page that holds only a table
keeps its rows in its own IR page, also when the table goes on from the page
before without repeating its header."""

import json
import os
import subprocess
import sys

import pytest

import pdfgen as g


def ruled_table(rows, top=700, width=150, hairlines=False):
    """Content of a page holding one ruled table: rows of 20, 25, 30, ... high,
    columns of `width` from x 100, a text item in every cell. With
    `hairlines`, each rule is a path half a unit thick, filled."""
    cols = len(rows[0])
    left = 100
    right = left + width * cols
    edges = [top]
    out = []
    y = top
    for r, row in enumerate(rows):
        height = 20 + 5 * r
        for c, text in enumerate(row):
            out.append(b"BT /F1 10 Tf %d %d Td (%s) Tj ET" % (left + 5 + width * c, y - height + 6,
                                                             text.encode()))
        y -= height
        edges.append(y)
    def rule(x1, y1, x2, y2):
        if not hairlines:
            return b"%d %d m %d %d l S" % (x1, y1, x2, y2)
        dx, dy = (0.5, 0) if x1 == x2 else (0, 0.5)
        return b"%g %g m %g %g l %g %g l %g %g l f*" % (x1, y1, x2, y2, x2 + dx, y2 + dy, x1 + dx, y1 + dy)

    for e in edges:
        out.append(rule(left, e, right, e))
    for c in range(cols + 1):
        x = left + width * c
        out.append(rule(x, edges[-1], x, edges[0]))
    return b"\n".join(out)


def test_table_pages_keep_their_rows(t):
    doc = g.pages([
        g.TEXT,
        ruled_table([["Name", "Qty"], ["Apple", "3"], ["Pear", "5"]]),
        ruled_table([["Plum", "7"], ["Fig", "9"], ["Kiwi", "11"]]),
    ])
    pages = json.loads(t.extract_ir_json(doc))["pdf"]["pages"]
    assert [p["number"] for p in pages] == [1, 2, 3]
    assert "|Apple|3|" in pages[1]["markdown"] and "|Pear|5|" in pages[1]["markdown"]
    for row in ("|Plum|7|", "|Fig|9|", "|Kiwi|11|"):
        assert row in pages[2]["markdown"], pages


def test_table_ruled_with_filled_hairlines_is_a_table(t):
    # Rules filled as paths half a unit thick rule the grid as stroked lines
    # do, also for a table of two columns of phrases that its alignment alone
    # does not make a table.
    rows = [["Compound", "Pathway involved"],
            ["Tryptophan", "Aminoacyl-tRNA biosynthesis; glucosinolate cycle"],
            ["Pipecolate", "Lysine degradation; of secondary metabolites"],
            ["Arginine", "Arginine and proline metabolism in the leaves"],
            ["Histidine", "Aminoacyl-tRNA biosynthesis; histidine cycle"]]
    md = t.markdown_from_bytes(g.pages([ruled_table(rows, width=250, hairlines=True)]))
    for row in rows[1:]:
        assert "|%s|%s|" % tuple(row) in md, md


def test_boxed_table_on_a_turned_landscape_page_is_one_table(t):
    # A landscape page drawn a quarter turn round (/Rotate 90 and a turning
    # matrix): its cell boxes keep their sides and frame the table as on an
    # upright page, a table of two columns of phrases included.
    rows = [["Compound", "Pathway involved"],
            ["Tryptophan", "Aminoacyl-tRNA biosynthesis; glucosinolate cycle"],
            ["Pipecolate", "Lysine degradation; of secondary metabolites"],
            ["Arginine", "Arginine and proline metabolism in the leaves"],
            ["Histidine", "Aminoacyl-tRNA biosynthesis; histidine cycle"]]
    out = []
    y = 500
    for row in rows:
        x = 80
        for w, text in zip((150, 300), row):
            out.append(b"%d %d %d 20 re S BT /F1 10 Tf %d %d Td (%s) Tj ET"
                       % (x, y - 6, w, x + 5, y, text.encode()))
            x += w
        y -= 20
    content = b"q 0 1 -1 0 612 0 cm\n" + b"\n".join(out) + b"\nQ"
    objs = g.catalog_and_pages(1, 4)
    objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 "
                b"/Resources %s /Contents 5 0 R >>" % g.F1)
    objs.append(g.stream(content))
    md = t.markdown_from_bytes(g.pdf(objs))
    assert md.count("|---|---|") == 1, md
    for row in rows[1:]:
        assert "|%s|%s|" % tuple(row) in md, md


def test_diagram_of_stroked_boxes_is_no_table(t):
    # A figure: a frame, three boxes in it and labels beside and inside
    # them. Neither its rules nor its labels' alignment make a table.
    def box(l, b, r, top):
        return b"%d %d m %d %d l %d %d l %d %d l h S" % (l, top, r, top, r, b, l, b)
    out = [box(70, 300, 500, 510), box(210, 445, 300, 485), box(380, 380, 470, 455),
           box(210, 343, 305, 380)]
    for x, y, text in [(95, 495, "Item 1"), (95, 470, "Item 2"), (95, 445, "Item 3"),
                       (95, 420, "Item 4"), (95, 370, "Item 5"), (95, 345, "Item 6"),
                       (230, 470, "Domain"), (250, 455, "1"), (400, 425, "General"),
                       (400, 410, "Concept"), (230, 365, "Domain"), (250, 352, "2")]:
        out.append(b"BT /F1 10 Tf %d %d Td (%s) Tj ET" % (x, y, text.encode()))
    md = t.markdown_from_bytes(g.pages([b"\n".join(out)]))
    assert "|---" not in md, md
    assert "General" in md and "Item 6" in md


BOLD = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"
INVOICE_ROWS = [("Invoice number", "INV-2024-001"), ("Date", "12 March 2024"),
                ("Customer", "Acme Ltd"), ("Due date", "11 April 2024"),
                ("Total due", "1,250.00 EUR")]


def key_value_page(label_font, suffix):
    """An invoice: a title, labels at x 72 beside their values at x 250 in
    body size, then a paragraph."""
    out = [b"BT /F2 20 Tf 72 720 Td (Invoice) Tj ET"]
    y = 680
    for label, value in INVOICE_ROWS:
        out.append(b"BT /%s 11 Tf 72 %d Td (%s%s) Tj ET BT /F1 11 Tf 250 %d Td (%s) Tj ET"
                   % (label_font, y, label.encode(), suffix, y, value.encode()))
        y -= 16
    for line in (b"Thank you for your order. Payment is due within thirty days of the invoice",
                 b"date, by bank transfer to the account shown below, quoting the invoice number."):
        y -= 14
        out.append(b"BT /F1 11 Tf 72 %d Td (%s) Tj ET" % (y - 20, line))
    return g.pages([b"\n".join(out)], res=b"<< /Font << /F1 3 0 R /F2 4 0 R >> >>", extra=[BOLD])


def test_key_value_block_reads_as_label_value_rows(t):
    # Plain or bold labels, with or without a colon: one row per label and
    # its value, no label a heading, and the paragraph under it stays prose.
    for font, suffix in [(b"F1", b""), (b"F2", b""), (b"F2", b":"), (b"F1", b":")]:
        md = t.markdown_from_bytes(key_value_page(font, suffix))
        assert "# Invoice" in md
        for label, value in INVOICE_ROWS:
            assert f"|{label}{suffix.decode()}|{value}|" in md, (font, suffix, md)
            assert f"# {label}" not in md
        assert "thirty days of the invoice date, by bank transfer" in md



@pytest.mark.parametrize("build, word, words, seconds", [
    # 20,000 one-cell rows and a row of 40,000 cells would make a grid of
    # 800 million cells: the table is skipped before its cells are read, and
    # its words stay in the running text.
    ("tagged_wide_table(20000, 40000)", "w", 20000, 15),
    # A million cells on page 1 of 20,000 pages: each page reads only its own
    # rows, not every cell of the document again (that took half a minute).
    ("tagged_table_over_pages(20000)", "r", 60, 10),
], ids=["wide", "many-pages"])
def test_hostile_tagged_table_converts_in_bounded_time_and_memory(build, word, words, seconds):
    import _tarnwick

    code = ("import re, resource, time\n"
            "resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))\n"
            "import _tarnwick as t, pdfgen as g\n"
            f"doc = g.{build}\n"
            "start = time.monotonic()\n"
            "md = t.markdown_from_bytes(doc)\n"
            f"print(time.monotonic() - start, len(set(re.findall('{word}[0-9]+', md))))\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [os.path.dirname(_tarnwick.__file__), os.path.dirname(os.path.abspath(__file__))]))
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, timeout=120)
    assert p.returncode == 0, p.stderr
    took, kept = p.stdout.split()
    assert int(kept) == words and float(took) < seconds, p.stdout
