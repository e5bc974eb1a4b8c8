"""Paragraphs of running text on small written PDFs: lines join into one
paragraph as they read, a word broken at a line's end is whole again, and
a subscript stays in its place in the sentence."""

import re

import _tarnwick
import pdfgen as g


# Helvetica with widths (every glyph half an em, a space a quarter), so that
# the ends of lines are known.
MEASURED = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 255 "
            b"/Widths [250" + b" 500" * 223 + b"] >>")


def body(content, measured=False):
    """The Markdown of a one-page PDF of `content`, page heading removed."""
    data = (g.pages([content], res=b"<< /Font << /F1 4 0 R >> >>", extra=[MEASURED]) if measured
            else g.pages([content], res=g.F1_UNMEASURED, extra=[g.UNMEASURED]))
    md = _tarnwick.markdown_from_bytes(data)
    return md.split("## Page: 1\n\n", 1)[1].strip()


def lines(*texts, size=10, lead=12):
    """One text object setting `texts` one under another from (72, 700)."""
    shows = (b") Tj 0 -%g Td (" % lead).join(texts)
    return b"BT /F1 %d Tf 72 700 Td (%s) Tj ET" % (size, shows)


def test_line_end_hyphens():
    cases = [
        # Between two lower-case letters the hyphen only broke the word.
        ((b"The committee made several appoint-", b"ments during that year."),
         "The committee made several appointments during that year."),
        # Any other hyphen stays, and the word goes on with no space.
        ((b"The committee elected Jean-", b"Paul as its chair at once."),
         "The committee elected Jean-Paul as its chair at once."),
        ((b"The committee met in the years 1990-", b"2000 and never after that."),
         "The committee met in the years 1990-2000 and never after that."),
        ((b"The committee was a model for the pre-", b"1990 era of the council."),
         "The committee was a model for the pre-1990 era of the council."),
        # A dash set apart from its word is no broken word.
        ((b"The committee met in the years 1990 -", b"2000 and never after that."),
         "The committee met in the years 1990 - 2000 and never after that."),
    ]
    for texts, expected in cases:
        assert body(lines(*texts)) == expected, texts


def test_hyphen_broken_word_in_a_list_item():
    md = body(lines(b"- The committee made several appoint-", b"  ments during the year"))
    assert md == "- The committee made several appointments during the year"


def test_subscript_stays_in_its_sentence():
    content = (b"BT /F1 10 Tf 72 700 Td (Emissions of CO) Tj ET BT /F1 7 Tf 152 696.8 Td (2) Tj ET "
               b"BT /F1 10 Tf 156 700 Td ( rose sharply in the year) Tj ET "
               b"BT /F1 10 Tf 72 686 Td (after the plants opened again.) Tj ET")
    md = body(content)
    assert "\n" not in md, md
    assert re.fullmatch(r"Emissions of CO ?2 rose sharply in the year after the plants opened again\.",
                        md), md


def test_room_taken_by_marks_parts_no_paragraph():
    # Lines 13.75 apart; as a browser sets them, a line with a subscript
    # pushes the next line down and a line with a superscript is pushed down
    # itself, each by about the mark's offset. A paragraph gap stays one.
    def at(x, y, text, size=10):
        return b"BT /F1 %d Tf %g %g Td (%s) Tj ET " % (size, x, y, text)
    content = (at(72, 700, b"The first line of a paragraph that runs along the page")
               + at(72, 686.25, b"and the second line names the gas NO")
               + at(262, 683.75, b"x", 7) + at(266, 686.25, b" in its text")
               + at(72, 668, b"and the third line is pushed down by the mark above")
               + at(72, 649.95, b"10") + at(84, 654.45, b"3", 7)
               + at(89, 649.95, b" tons rose on the fourth line as the third went on")
               + at(72, 636.2, b"and the fifth line closes the paragraph at last.")
               + at(72, 611.5, b"A second paragraph opens below a wider gap and")
               + at(72, 597.75, b"goes on for a line or two as the first one did")
               + at(72, 584, b"before it closes too."))
    paragraphs = body(content).split("\n\n")
    assert len(paragraphs) == 2, paragraphs
    assert re.fullmatch(r"The first line .* NO ?x in its text and the third .* 10 ?3 tons rose .* at last\.",
                        paragraphs[0]), paragraphs[0]


def test_line_ending_in_a_number_goes_on():
    md = body(lines(b"The first line of a paragraph that runs along the page",
                    b"and the second line ends in the year 2012",
                    b"and a line below it that continues the sentence"))
    assert md == ("The first line of a paragraph that runs along the page and the second line "
                  "ends in the year 2012 and a line below it that continues the sentence")


def test_dash_led_lines_are_items_unless_the_paragraph_runs_on():
    en = b"\xb1"  # the en dash of the standard encoding
    items = body(lines(b"The committee listed two tasks for the year.", en + b" Clear diets decade mineral",
                       en + b" Decades of station specific animal"))
    assert items.endswith("\n- Clear diets decade mineral\n- Decades of station specific animal"), items
    prose = body(lines(b"The committee made several appointments during that year, with a few",
                       en + b" as it seems " + en + b" rather hasty ones among them."), measured=True)
    assert "\n" not in prose and "few \u2013 as it seems" in prose, prose
