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


def two_column_prose(foot, head):
    """Two columns of 20 lines of running text (x 50 and 320, 9 points, 11
    apart); the left column ends with `foot`, the right one starts with `head`."""
    ops = []
    for c, x in enumerate((50, 320)):
        for k in range(20):
            text = "words of c%dl%02d that run on to the edge" % (c, k)
            if c == 0 and k == 0:
                text = "Most" + text[5:]
            if c == 0 and k == 19:
                text = foot
            if c == 1 and k == 0:
                text = head
            ops.append(b"BT /F1 9 Tf %d %d Td (%s) Tj ET" % (x, 700 - 11 * k, text.encode()))
    return g.pages([b"\n".join(ops)])


def test_paragraph_runs_on_from_column_foot_to_next_column_head():
    # A sentence left open at the foot of the left column goes on at the head
    # of the right one: one paragraph. A closed sentence, or a capital at the
    # head, starts a new one.
    for foot, head, joined in (
        ("and the type of the wing that is the", "most common of them all goes on", True),
        ("and the type of the wing that is the end.", "most common of them all goes on", False),
        ("and the type of the wing that is the", "Most common of them all goes on", False),
    ):
        md = t.markdown_from_bytes(two_column_prose(foot, head))
        assert (foot + " " + head in md) == joined, md
        assert (foot + "\n\n" + head in md) != joined, md


def test_captions_under_two_figures_side_by_side_stay_two():
    # Two columns of running text; below them a figure in each column, its
    # labels and its caption, the two captions on baselines 2 apart.
    ops = []
    for c, x in enumerate((50, 320)):
        for k in range(20):
            ops.append(b"BT /F1 9 Tf %d %d Td (words of c%dl%02d that run on to the edge) Tj ET"
                       % (x, 700 - 11 * k, c, k))
    for x, y, text in ((60, 380, "Flexloc nut"), (330, 395, "Keyway"), (330, 386, "Tightened nut"),
                       (50, 300, "Figure 7-26. Self-locking nuts."),
                       (320, 302, "Figure 7-27. Stainless steel self-locking nut.")):
        ops.append(b"BT /F1 8 Tf %d %d Td (%s) Tj ET" % (x, y, text.encode()))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)]))
    left = md.find("Figure 7-26. Self-locking nuts.")
    right = md.find("Figure 7-27.")
    assert 0 <= left < right, md
    assert "nuts. Figure 7-27" not in md and "nuts.* *Figure" not in md, md
