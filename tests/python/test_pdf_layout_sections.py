"""Short columns of running text through `markdown_from_bytes`: read column
by column, and a page cut by a figure across its width is read section by
section, the columns above the figure before those below it."""

import _tarnwick as t

import pdfgen as g


def test_short_columns_above_and_below_a_figure():
    # Two columns of 6 lines, a blank 150 high across the page (a figure),
    # then two columns of 5 lines. Line k of column c in section s reads
    # "and s<s>c<c>l<k> goes on here".
    ops = []
    for s, (top, lines) in enumerate(((740, 6), (540, 5))):
        for c in range(2):
            for k in range(lines):
                text = "and s%dc%dl%d goes on here" % (s, c, k)
                ops.append(b"BT /F1 9 Tf %d %d Td (%s) Tj ET" % (40 + 250 * c, top - 10 * k, text.encode()))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)]))
    marks = ["s%dc%dl%d" % (s, c, k) for s, lines in ((0, 6), (1, 5)) for c in range(2) for k in range(lines)]
    places = [md.find(m) for m in marks]
    assert -1 not in places, md
    assert places == sorted(places), md
