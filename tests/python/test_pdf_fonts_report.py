"""The fonts report counts the text items of the run's own first extraction
and reads the page fonts from the document it loaded, repaired or not."""

import json

import pdfgen as g

INVISIBLE = (b"BT 3 Tr /F1 12 Tf 72 720 Td (Hidden words here) Tj 0 -14 Td (More hidden words) Tj "
             b"0 -14 Td (And the last hidden line) Tj ET")


def fonts(t, doc):
    return json.loads(t.inspect_pdf_fonts_json(doc))["fonts"]


def test_counts_come_from_the_extraction_without_invisible_text(t):
    # The Markdown run falls back to invisible text when the visible text is
    # empty; the counts still describe visible text only.
    doc = g.pages([INVISIBLE])
    assert "Hidden words here" in t.markdown_from_bytes(doc)
    assert fonts(t, doc) == [{"font_name": "Helvetica", "raw_font_names": ["Helvetica"],
                              "resource_names": ["F1"], "pages": [1], "text_item_count": 0}]


def test_repaired_structure_names_give_the_same_report(t):
    def tagged(s_value):
        return g.pdf([b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
                      b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                      b"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>",
                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      b"/Contents 6 0 R >>",
                      b"<< /Type /StructTreeRoot /K << /S " + s_value + b" /Pg 4 0 R /K 0 >> >>",
                      g.stream(b"/P << /MCID 0 >> BDC " + g.TEXT + b" EMC")])
    repaired, plain = tagged(b"P"), tagged(b"/P")
    assert fonts(t, repaired) == fonts(t, plain)
    assert fonts(t, plain) == [{"font_name": "Helvetica", "raw_font_names": ["ABCDEF+Helvetica"],
                                "resource_names": ["F1"], "pages": [1], "text_item_count": 3}]
