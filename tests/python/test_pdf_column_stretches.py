"""Columns that the page as a whole does not show: a stretch of a page set
in columns of running text is read column by column, while rows of short
cells stay rows; a footer row cut by the gutter is read after the columns."""

import _tarnwick as t

import pdfgen as g


def line(x, y, text, size=9):
    return b"BT /F1 %d Tf %d %d Td (%s) Tj ET" % (size, x, y, text.encode())


def places(md, marks):
    found = [md.find(m) for m in marks]
    assert -1 not in found, md
    return found


def test_short_columns_between_a_page_head_and_a_footer_row():
    # Fewer than twenty items: a page head, two columns of two lines, and a
    # footer row whose pieces run across the gutter.
    ops = [line(120, 750, "Journal of Things / Volume 3 / Proposed Rules", 10)]
    texts = (("first of the left", "second of the left here"), ("first of the right", "end of it."))
    for c, x in enumerate((50, 230)):
        for k, text in enumerate(texts[c]):
            ops.append(line(x, 300 - 10 * k, "%s col%dl%d" % (text, c, k)))
    for k, x in enumerate(range(30, 480, 60)):
        ops.append(line(x, 20, "Frm 000%d" % k, 6))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)], res=g.F1_UNMEASURED, extra=[g.UNMEASURED]))
    found = places(md, ["col0l0", "col0l1", "col1l0", "col1l1", "Frm 0007"])
    assert found == sorted(found), md


def test_columns_below_a_block_that_spans_the_gutter():
    # Eight lines of a block set in the middle of the page, across the gutter
    # of the text below it, a blank of 25, then two columns of twelve lines of
    # running text.
    ops = [line(150, 720 - 10 * k, "quoted q%d words that run across the middle here" % k)
           for k in range(8)]
    for c, x in enumerate((50, 320)):
        for k in range(12):
            ops.append(line(x, 625 - 10 * k, "and the text of col%dl%02d runs on here" % (c, k)))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)]))
    marks = ["q%d" % k for k in range(8)] + ["col%dl%02d" % (c, k) for c in range(2) for k in range(12)]
    found = places(md, marks)
    assert found == sorted(found), md


def test_ragged_columns_of_a_stretch_stay_rows():
    # Two blocks of five rows, each row a short label beside a ragged value,
    # under a page-wide line of text: rows, not columns.
    ops = [line(50, 720, "A line of text that runs right across the page from one side to the other end")]
    labels = ("Name of it", "Address of the place here", "Kind", "Phone numbers", "Notes to keep")
    values = ("Jo Smith and more", "12 Main St", "a big sort of kind", "555", "none at all here")
    for k in range(5):
        ops.append(line(50, 660 - 10 * k, "%s r%d" % (labels[k], k)))
        ops.append(line(300, 660 - 10 * k, "%s v%d" % (values[k], k)))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)]))
    found = places(md, [m for k in range(5) for m in ("r%d" % k, "v%d" % k)])
    assert found == sorted(found), md


def test_footer_row_across_the_column_feet_comes_after_the_columns():
    # Two columns of twenty lines of running text, 12 apart; 28 below the
    # last of them (more than twice the line pitch, less than the gap that
    # cuts a column), in the bottom margin, a footer of two rows, each cut by
    # the gutter into a left and a right piece.
    ops = []
    for c, x in enumerate((50, 320)):
        for k in range(20):
            ops.append(line(x, 350 - 12 * k, "and the text of col%dl%02d runs on here" % (c, k)))
    rows = (("12 Some Street, Town", "Serial 31-9735045"), ("Tel. 555-0100", "ISSN 2005-744X"))
    for k, (left, right) in enumerate(rows):
        ops.append(line(50, 94 - 12 * k, left))
        ops.append(line(420, 94 - 12 * k, right))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)]))
    marks = ["col%dl%02d" % (c, k) for c in range(2) for k in range(20)]
    found = places(md, marks + ["Some Street", "Tel. 555", "Serial 31", "ISSN 2005"])
    assert found[:40] == sorted(found[:40]), md
    # After the columns, each column's piece of the footer as a block: the
    # address over its telephone number, then the serial number over the ISSN.
    assert found[39:] == sorted(found[39:]), md


def test_runs_merged_across_a_narrow_gutter_go_back_to_their_columns():
    # Three columns of thirty lines in a font 4.5 wide a character at size 9,
    # 180 apart; a line ends with a space, 9 before the next column's text.
    # Lines 5, 12 and 20 of the first two columns are a character longer and
    # end 4.5 before it: the run merge joins them to the next column's line.
    widths = b" ".join([b"500"] * 95)
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
            b"/Widths [" + widths + b"] >>")
    ops = []
    for c in range(3):
        for k in range(30):
            text = "and the text of c%dl%02d runs on and on. " % (c, k)
            if c < 2 and k in (5, 12, 20):
                text = "and the text of c%dl%02d runs on and onn. " % (c, k)
            ops.append(line(40 + 180 * c, 700 - 11 * k, text))
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)], res=b"<< /Font << /F1 4 0 R >> >>", extra=[font]))
    marks = ["c%dl%02d" % (c, k) for c in range(3) for k in range(30)]
    found = places(md, marks)
    assert found == sorted(found), md
