"""Exact cases of where a paragraph goes on, how letter spacing and a
next-line move without a leading place the text, and where lowered text
opens a line, each a whole page between ordinary lines. F1 is Helvetica
with every glyph half an em wide (the space too), so each run's end is
known; the pages of the spacing and line cases open with a filler line in
Courier, which is read as code and fenced."""

import pytest

import _tarnwick
import pdfgen as g

HALF_EM = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
           b"/Widths [" + b" ".join([b"500"] * 95) + b"] >>")
COURIER = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"
RES = b"<< /Font << /F1 4 0 R /F2 5 0 R >> >>"
FILLER = b"BT /F2 12 Tf 72 760 Td (filler line) Tj ET\n"


def body(content):
    """The Markdown of a one-page PDF of `content`, page heading removed."""
    md = _tarnwick.markdown_from_bytes(g.pages([content], res=RES, extra=[HALF_EM, COURIER]))
    return md.split("## Page: 1\n\n", 1)[1].strip()


def show(x, y, size, text):
    return b"BT /F1 %g Tf %g %g Td (%s) Tj ET\n" % (size, x, y, text.encode())


def between_lines(*middle):
    """A middle line (its pieces shown at baseline 600) between two lines of a paragraph."""
    return (show(72, 614, 10, "Paragraph line above the text") + b"".join(middle)
            + show(72, 586, 10, "paragraph line below the text"))


@pytest.mark.parametrize("content,expected", [
    # A shorter line that the next line carries on in lower case does not
    # end its paragraph, whatever figure or mark it stops on.
    (show(72, 614, 10, "The first line of a paragraph that runs along the page")
     + show(72, 600, 10, "and the second line ends in the year 2012")
     + show(72, 586, 10, "and a line below it that continues the sentence"),
     "The first line of a paragraph that runs along the page and the second line ends in the "
     "year 2012 and a line below it that continues the sentence"),
    # A label and a larger figure after it: two words.
    (between_lines(show(72, 600, 10, "Total:"), show(103, 600, 12.5, "42")),
     "Paragraph line above the text Total: 42 paragraph line below the text"),
    # An exponent raised after a symbol of two letters belongs to it.
    (between_lines(show(72, 600, 10, "E = mc"), show(111, 602.5, 6, "2")),
     "Paragraph line above the text E = mc2 paragraph line below the text"),
    (between_lines(show(72, 600, 10, "1,"), show(86, 600, 12.5, "000")),
     "Paragraph line above the text 1, 000 paragraph line below the text"),
], ids=["year", "label and figure", "exponent", "figure broken at its comma"])
def test_paragraph_goes_on_after_a_line_ending_in_a_figure_or_mark(content, expected):
    assert body(content) == expected


FENCED = "```\nfiller line\n```\n\n"


@pytest.mark.parametrize("content,expected", [
    # Letter spacing set back to none inside a word, and the text after it.
    (b"BT /F1 12 Tf 72 700 Td 2 Tc (abc) Tj 0 Tc (def) Tj ET BT /F1 12 Tf 115 700 Td (ghi) Tj ET",
     "abcdefghi"),
    # The spacing holds from one text object to the next.
    (b"BT /F1 12 Tf 2 Tc 72 720 Td (x) Tj ET BT 72 700 Td (abc) Tj ET "
     b"BT /F1 12 Tf 0 Tc 97 700 Td (def) Tj ET",
     "x abcdef"),
    # A next-line move with no leading set, after text on the line: 1.2 x the
    # size down, where the text after it goes on.
    (b"BT /F1 10 Tf 72 700 Td (aaa) Tj T* (bbb) Tj ET BT /F1 10 Tf 88 688 Td (ccc) Tj ET",
     "aaa bbbccc"),
    # A subscript 2.9 or 3.0 below its text, right after it, stays in its line.
    (show(72, 700, 10, "Ab") + show(82.5, 697.1, 6, "cd") + show(89.5, 700, 10, "ef"), "Abcdef"),
    (show(72, 700, 10, "Ab") + show(82.5, 697.0, 6, "cd") + show(89.5, 700, 10, "ef"), "Abcdef"),
], ids=["spacing set back", "spacing kept across text objects", "next line", "subscript 2.9",
        "subscript 3.0"])
def test_words_and_lines_under_a_code_line(content, expected):
    assert body(FILLER + content) == FENCED + expected
