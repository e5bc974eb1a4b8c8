"""Text set at a tilt (a watermark drawn across the page) through the
public functions: it shares no line with the text its baseline crosses and
no cell with a table's text."""

import pdfgen as g
from test_pdf_tables import ruled_table

# A 45-degree text matrix placed at x, y.
TILT = b"0.7071 0.7071 -0.7071 0.7071 %d %d Tm"


def test_tilted_text_is_a_line_of_its_own(t):
    content = (b"BT /F1 10 Tf 72 190 Td (Shipboard services need the itinerary.) Tj ET\n"
               b"BT /F1 26 Tf " + TILT % (114, 192) + b" (DO NOT SEND THIS PAGE) Tj ET")
    md = t.markdown_from_bytes(g.pages([content]), format="pdf")
    lines = [line for line in md.splitlines() if line.strip()]
    assert any(line.endswith("Shipboard services need the itinerary.") for line in lines), md
    assert any(line.endswith("DO NOT SEND THIS PAGE") for line in lines), md


def test_tilted_text_across_a_table_is_no_cell_text(t):
    table = ruled_table([["Name", "Qty"], ["Apple", "3"], ["Pear", "5"], ["Plum", "7"]])
    content = table + b"\nBT /F1 26 Tf " + TILT % (120, 612) + b" (DO NOT SEND) Tj ET"
    md = t.markdown_from_bytes(g.pages([content]), format="pdf")
    for row in ("|Apple|3|", "|Pear|5|", "|Plum|7|"):
        assert row in md, md
    assert md.count("DO NOT SEND") == 1, md
    assert not any("DO NOT" in line and "|" in line for line in md.splitlines()), md
