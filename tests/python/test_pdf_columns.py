"""Pages set in columns through `markdown_from_bytes`: the text comes out
column by column, and columns of prose never become a table."""

import _tarnwick as t

import pdfgen as g


def column_page(columns, lines, top=740, leading=10, size=9, step=190):
    """One page of `columns` columns of short prose, `lines` lines each; line
    k of column c reads "and c<c>l<k> goes on here" (the first one starts a
    sentence)."""
    ops = []
    for c in range(columns):
        x = 40 + step * c
        for k in range(lines):
            text = "and c%dl%02d goes on here" % (c, k)
            if k == 0:
                text = "The" + text[3:]
            ops.append(b"BT /F1 %d Tf %d %d Td (%s) Tj ET" % (size, x, top - leading * k, text.encode()))
    return g.pages([b"\n".join(ops)])


def test_columns_of_prose_read_column_by_column():
    for columns, step in ((3, 190), (4, 135)):
        md = t.markdown_from_bytes(column_page(columns, 45, step=step))
        assert "|" not in md, columns
        marks = ["c%dl%02d" % (c, k) for c in range(columns) for k in range(45)]
        places = [md.find(m) for m in marks]
        assert -1 not in places, columns
        assert places == sorted(places), columns
