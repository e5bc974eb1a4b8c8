"""PDF tables through the public functions: a page that holds only a table
keeps its rows in its own IR page, also when the table goes on from the page
before without repeating its header."""

import json

import pdfgen as g


def ruled_table(rows, top=700):
    """Content of a page holding one ruled table: rows of 20, 25, 30, ... high,
    columns of 150 from x 100, a text item in every cell."""
    cols = len(rows[0])
    left, width = 100, 150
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
    for e in edges:
        out.append(b"%d %d m %d %d l S" % (left, e, right, e))
    for c in range(cols + 1):
        x = left + width * c
        out.append(b"%d %d m %d %d l S" % (x, edges[-1], x, edges[0]))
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
