"""Superscript marks, sidebar captions and paragraphs after list items through
`markdown_from_bytes`, on small pages placed by hand. Every line is shown in
a font whose glyphs are half an em wide (spaces a quarter), so the place
where each run ends is known."""

import _tarnwick as t

import pdfgen as g

HALF_EM = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
           b"/Widths [250" + b" 500" * 94 + b"] >>")
RES = b"<< /Font << /F1 3 0 R /F2 4 0 R >> >>"


def show(x, y, size, text):
    return b"BT /F2 %g Tf %g %g Td (%s) Tj ET" % (size, x, y, text.encode())


def width(text, size):
    return sum(0.25 if c == " " else 0.5 for c in text) * size


def markdown(ops):
    return t.markdown_from_bytes(g.pages([b"\n".join(ops)], res=RES, extra=[HALF_EM]))


def test_raised_marks_stay_where_they_stand():
    # 12-point text with 9.6-point marks raised 4.75: one shown right after
    # its word, one shown before the text it ends (as some writers order
    # them), two side by side after a word.
    ops = [show(72, 700, 12, "The project was created to view documents in a")]
    x = 72 + width("browser.", 12)
    ops += [show(72, 686, 12, "browser."), show(x, 690.75, 9.6, "[9]"),
            show(x + width("[9]", 9.6) + 3, 686, 12, "Its implementation is fast and")]
    end = 72 + width("it renders in the browser.", 12)
    ops += [show(end, 676.75, 9.6, "[10]"), show(72, 672, 12, "it renders in the browser.")]
    x = 72 + width("Firefox", 12)
    ops += [show(72, 658, 12, "Firefox"), show(x, 662.75, 9.6, "[11]"),
            show(x + width("[11]", 9.6), 662.75, 9.6, "[12]"),
            show(x + width("[11][12]", 9.6) + 3, 658, 12, "uses it too.")]
    md = markdown(ops)
    assert ("The project was created to view documents in a browser.[9] Its implementation is fast "
            "and it renders in the browser.[10]") in md, md
    assert "Firefox[11][12] uses it too." in md, md
    assert "<center>" not in md, md


def test_sidebar_caption_is_read_after_the_column_beside_it():
    # Twenty lines of running text from x 50 to 232 and a sparse sidebar: a
    # title at 420 and a caption of two lines set out from the text at 265,
    # running on past 420, at the heights of the column's lines 8 and 9.
    ops = []
    for r in range(20):
        ops.append(show(50, 700 - 12 * r, 10, "line %02d of the running text goes on here" % r))
    ops.append(show(420, 700, 10, "Sidebar"))
    ops.append(show(265, 604, 10, "A caption of the figure in the box beside it"))
    ops.append(show(268, 592, 10, "set beside the running text in a sidebar"))
    md = markdown(ops)
    assert "running text A caption" not in md and "running text set beside" not in md, md
    places = [md.find(s) for s in ("line 08", "line 09", "line 19", "A caption of the figure",
                                   "set beside the running text")]
    assert -1 not in places and places == sorted(places), md


def test_paragraph_below_a_list_item_is_not_part_of_it():
    # A two-line list item, 10 apart, then 15 lower an indented first line
    # of a paragraph that goes on at the margin.
    ops = [show(60, 700, 10, "- One item whose text goes on"),
           show(70, 690, 10, "over a second line."),
           show(70, 675, 10, "If all the loops are stable, then"),
           show(54, 665, 10, "nesting creates no duplication at all.")]
    md = markdown(ops)
    assert "over a second line.\n\nIf all the loops" in md, md
