"""Superscript marks, sidebar captions, sidebars of phrases, headings beside a
table, paragraphs after list items and a title's numbers in display type
through `markdown_from_bytes`, on small pages placed by hand. Every line is
shown in a font whose glyphs are half an em wide (spaces a quarter; a bold
face with the same widths), so the place where each run ends is known."""

import pytest

import _tarnwick as t

import pdfgen as g

HALF_EM = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
           b"/Widths [250" + b" 500" * 94 + b"] >>")
HALF_EM_BOLD = HALF_EM.replace(b"/Helvetica", b"/Helvetica-Bold")
RES = b"<< /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >>"


def show(x, y, size, text, font=b"F2"):
    return b"BT /%s %g Tf %g %g Td (%s) Tj ET" % (font, size, x, y, text.encode())


def bold(x, y, size, text):
    return show(x, y, size, text, b"F3")


def width(text, size):
    return sum(0.25 if c == " " else 0.5 for c in text) * size


def markdown(ops):
    return t.markdown_from_bytes(g.pages([b"\n".join(ops)], res=RES, extra=[HALF_EM, HALF_EM_BOLD]))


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


@pytest.mark.parametrize("ops,line", [
    # A superscript (6 beside 10, raised 2.5) and a note's number in small
    # type touching its word join it; the text after a mark keeps its gap.
    ([show(72, 700, 10, "E = mc"), show(72 + width("E = mc", 10), 702.5, 6, "2"),
      show(72 + width("E = mc", 10) + 5.5, 700, 10, "holds")], "E = mc2 holds"),
    ([show(72, 700, 10, "word"), show(72 + width("word", 10), 703, 6, "12")], "word12"),
    # A subscript 2.9 below, right of its text, and the text after it.
    ([show(72, 700, 10, "Ab"), show(82, 697.1, 7, "cd"), show(89, 700, 10, "ef")], "Abcdef"),
    # A mark set apart after a figure stays apart.
    ([show(72, 700, 10, "1,250"), show(72 + width("1,250", 10) + 1.5, 703, 6, "12")], "1,250 12"),
    # Letter spacing is no word gap, also when it holds across text objects.
    ([b"BT /F2 10 Tf 2 Tc 72 700 Td (abc) Tj (defghi) Tj ET"], "abcdefghi"),
    ([b"BT /F2 10 Tf 2 Tc 72 700 Td (abc) Tj ET BT 93 700 Td (defghi) Tj ET"], "abcdefghi"),
    # A colon then a figure 2 apart at size 10: a word gap.
    ([show(72, 700, 10, "Total:"), show(72 + width("Total:", 10) + 2, 700, 10, "42")], "Total: 42"),
])
def test_marks_and_spacing_make_words_as_read(ops, line):
    assert markdown(ops).strip().splitlines()[-1] == line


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


def test_sidebar_of_bold_phrases_is_read_after_the_text_beside_it():
    # A title across the page, then left of a column of running text a
    # sidebar of three bold 12-point phrases, each wrapped at a pitch of 14
    # with wider gaps between them, at a pitch of their own; a footer far
    # below. The phrases are read as a column of their own, and none of
    # them is a heading: they head no text.
    ops = [bold(27, 700, 24, "Row and Column Access Control")]
    for r in range(12):
        ops.append(show(170, 542.2 - 12 * r, 10, "line %02d of the running text" % r))
    for y, text in ((541.3, "Implement roles and"), (527.3, "separation of duties"),
                    (499.3, "Leverage row"), (485.3, "permissions on the"), (471.2, "database"),
                    (443.3, "Protect columns by"), (429.2, "defining column"), (415.3, "masks")):
        ops.append(bold(27, y, 12, text))
    ops.append(show(171, 154, 9, "REDP-5110-00"))
    ops.sort(key=lambda op: -float(op.split()[4]))  # top down, as a page gives them
    md = markdown(ops)
    text = " ".join(line.strip("*# ") for line in md.splitlines() if line.strip())
    assert "line 00 of the running text line 01" in text, md
    assert "line 10 of the running text line 11 of the running text" in text, md
    for phrase in ("Implement roles and separation of duties", "Protect columns by"):
        assert phrase.split()[0] in md and "# " + phrase.split()[0] not in md, md
    places = [md.find(s) for s in ("Implement roles", "Leverage row", "masks")]
    assert -1 not in places and places == sorted(places), md


def test_heading_beside_a_table_is_read_in_its_own_column():
    # Running text in a left column, a gap of 40 above a section heading and
    # the text below it; in the right column a caption, a table of shaded
    # cells that runs down past the gap, and notes under it. The table
    # stands beside the gap, so the gap parts nothing across the page: the
    # heading and its text follow the text above them, before the table.
    ops = [show(400, 712 - 12 * r, 10, "caption %d of the picture" % r) for r in range(3)]
    y = 700
    for r in range(12):
        ops.append(show(35, y, 10, "upper text line %02d of the page goes on and on here" % r))
        y -= 14
    ops.append(bold(35, y - 40, 14, "Behavior"))
    for r in range(6):
        ops.append(show(35, y - 60 - 14 * r, 10, "lower text line %02d of the page goes on" % r))
    rows = [("Author", "Andreas Gal"), ("Developer", "Mozilla"), ("Release", "2011"),
            ("Stable", "4.0.379"), ("Written in", "JavaScript"), ("Platform", "Web"),
            ("Size", "3.94 MB"), ("Type", "PDF viewer"), ("License", "Apache")]
    edges = [670 - 28 * i for i in range(len(rows) + 1)]
    for (key, value), e in zip(rows, edges):
        ops.append(show(405, e - 18, 10, key))
        ops.append(show(480, e - 18, 10, value))
        ops.append(b"0.9 g 400 %d 75 27 re f 0.95 g 476 %d 94 27 re f 0 g" % (e - 28, e - 28))
    for r in range(3):
        ops.append(show(400, edges[-1] - 20 - 12 * r, 10, "note %d under the table" % r))
    md = markdown(ops)
    assert "|Developer|Mozilla|" in md, md
    places = [md.find(s) for s in ("upper text line 11", "Behavior", "lower text line 00",
                                   "|Developer|")]
    assert -1 not in places and places == sorted(places), md


def test_title_numbers_in_display_type_stay_and_page_numbers_go():
    # A form's title band in the top margin: "Form" beside its number in 24
    # points and the year in 20 points, over rows of 8-point text; the page's
    # number in 8 points at its foot.
    ops = [show(44, 736, 7, "Form"), bold(62, 739, 24, "1040"),
           bold(120, 736, 12, "Individual Income Tax Return"), bold(302, 736, 20, "2010")]
    for r in range(30):
        ops.append(show(72, 700 - 12 * r, 8, "row %02d of the form with its words" % r))
    ops.append(show(300, 40, 8, "7"))
    md = markdown(ops)
    assert "1040" in md and "2010" in md, md
    assert md.index("Form") < md.index("1040") < md.index("Individual") < md.index("2010"), md
    assert "\n7\n" not in md and not md.rstrip().endswith("7"), md


@pytest.mark.parametrize("lines_beside", [2, 3])
def test_drop_cap_begins_the_word_of_its_first_line(lines_beside):
    # A capital set over two or three lines, its baseline on the last of
    # them, the lines beside it starting just after it.
    size = 12 * lines_beside + 2
    text = ["ver the past ten years the river has changed its course",
            "three times, and each time the town has moved with it,",
            "so that the old market now stands in a field of reeds",
            "and the new one on what was the riverbed before the flood."]
    ops = [show(72, 700 - 12 * (lines_beside - 1), size, "O")]
    for i, line in enumerate(text):
        ops.append(show(72 + (width("O", size) + 4 if i < lines_beside else 0), 700 - 12 * i, 10, line))
    md = markdown(ops)
    assert "Over the past ten years the river has changed its course three times," in md, md
    assert md.count("O") == 1, md


@pytest.mark.parametrize("frame", [b"390 620 170 92 re S", b"390 620 m 560 620 l 560 712 l 390 712 l h S",
                                   b"390 620 m 560 620 l S 560 620 m 560 712 l S "
                                   b"560 712 m 390 712 l S 390 712 m 390 620 l S"])
def test_boxed_note_beside_the_body_is_one_block_and_a_dotted_rule_no_text(frame):
    # A correspondence box beside the first lines of a letter, framed by a
    # rectangle or by four stroked lines; under the letter a rule of dots.
    body = ["Dear Ms Smith, thank you for your letter of the fifth",
            "of May about the works on the bridge. We have looked",
            "into the matter and can tell you that the repairs will",
            "start in June and take about six weeks to finish. The",
            "road will stay open to cars in one lane at all times,",
            "and the footpath will be closed for two weeks only.",
            "We are sorry for the trouble this will cause and thank",
            "you for your patience while the work goes on there."]
    ops = [show(50, 700 - 14 * i, 10, line) for i, line in enumerate(body)]
    box = ["Please reply to:", "Roads Department", "County Hall", "Main Street", "Our ref: RD/22/118"]
    ops += [show(400, 686 - 14 * i, 9, line) for i, line in enumerate(box)]
    ops += [frame, show(50, 560, 10, "." * 60), show(50, 540, 10, "Yours sincerely, the Roads Department.")]
    md = markdown(ops)
    assert " ".join(body) in md, md
    assert "Please reply to: Roads Department County Hall Main Street" in md, md
    assert ".." not in md, md
