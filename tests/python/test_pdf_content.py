"""Page content as the converter reads it: strings whose "%" is text, inline-image data, and
pages whose content is split over several streams."""

import pdfgen as g


def two_stream_page(first, second):
    objs = g.catalog_and_pages(1, 4) + [
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents [5 0 R 6 0 R] >>"
        % g.F1,
        g.stream(first), g.stream(second)]
    return g.pdf(objs)


def test_percent_in_an_escaped_string_is_text(t):
    doc = g.pages([b"BT /F1 12 Tf 72 700 Td (1\\) Sales grew 5% this year) Tj ET\n"
                   b"BT /F1 12 Tf 72 680 Td (Costs fell) Tj ET\n"
                   b"q BI /W 2 /H 1 /BPC 8 /CS /G ID %( EI Q\n"
                   b"BT /F1 12 Tf 72 660 Td (Margins held) Tj ET"])
    md = t.markdown_from_bytes(doc)
    for line in ("1) Sales grew 5% this year", "Costs fell", "Margins held"):
        assert line in md


def test_streams_of_a_page_do_not_fuse(t):
    md = t.markdown_from_bytes(two_stream_page(b"BT /F1 12 Tf 72 700 Td (First stream) Tj",
                                               b"ET BT /F1 12 Tf 72 680 Td (Second stream) Tj ET"))
    assert "First stream" in md and "Second stream" in md
