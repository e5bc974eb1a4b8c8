"""PDF text decoding through the public functions, on real documents whose
fonts show the fault: subset fonts, TeX Type3 fonts, math letters beyond the
first plane, ligatures of built-in encodings and form-field values."""

import os
import re

import pytest

import pdfgen as g
from fixtures import find_corpus

CORPUS = find_corpus("pdf")
needs_corpus = pytest.mark.skipif(not CORPUS, reason="shared corpus not present")

# What a reader never sees: U+FFFD, C0/C1 controls other than tab, line feed
# and carriage return, and private-use code points.
UNREADABLE = re.compile("[\ufffd\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\ue000-\uf8ff]")


def corpus_markdown(t, name):
    with open(os.path.join(CORPUS, "pdf", name), "rb") as f:
        return t.markdown_from_bytes(f.read(), format="pdf")


@needs_corpus
@pytest.mark.parametrize("name,present,absent", [
    # A subset font's ToUnicode maps capital-letter codes to lower-case letters.
    ("docling__multi_page.pdf", ["revolutionized", "exist", "Laboratories"], ["revolutioniDed"]),
    # A math italic i beyond the first plane, given by a ToUnicode range.
    ("pymupdf__2201.00069.pdf", ["\U0001d456-band"], ["8-band"]),
    # TeX bitmap fonts name their glyphs a44, a97, ... after their codes.
    # Their codes 27-31 are ligatures when the font follows the Cork layout.
    ("pdfjs__issue918.pdf", ["Ideology as ritual", "Václav Havel", "greengrocer", "signifier",
                             "suffice", "\u201cexcusatory"], ["\u2701", "signier"]),
    # The fi ligature sits at code 12 of a TeX font's built-in encoding.
    ("pdfsamples__multicolumn.pdf", ["two columns filled"], ["columns lled"]),
    # WinAnsi beneath a Differences array that names only the fi ligature: code
    # 0x96 is an en dash.
    ("tika__testPDF_childAttachments.pdf", ["\u2013 The final release"], []),
])
def test_corpus_words(t, name, present, absent):
    md = corpus_markdown(t, name)
    for word in present:
        assert word in md, word
    for word in absent:
        assert word not in md, word
    assert not UNREADABLE.search(md)


# A TeX text font used in its program's own encoding: the fi and fl
# ligatures at codes 12 and 13.
TEX_PROGRAM = (b"%!PS-AdobeFont-1.0: CMR10\n/FontName /CMR10 def\n/Encoding 256 array\n"
               b"0 1 255 {1 index exch /.notdef put} for\ndup 12 /fi put\ndup 13 /fl put\n"
               + b"".join(b"dup %d /%s put\n" % (ord(c), c.encode()) for c in "adefghilnotwx")
               + b"readonly def\ncurrentfile eexec\n")


@pytest.mark.parametrize("shown", [
    b"(\\014lled with \\015owing text) Tj",
    # Written as raw bytes: a line end inside a string is a code like any other.
    b"(\x0clled with \x0dowing text) Tj",
    b"[(\x0clled with ) -20 (\x0d) (owing text)] TJ",
])
def test_ligatures_of_a_type1_programs_own_encoding(t, shown):
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FontDescriptor 5 0 R "
            b"/FirstChar 0 /LastChar 127 /Widths [%s] >>" % b" ".join([b"500"] * 128))
    extra = [font, b"<< /Type /FontDescriptor /FontName /CMR10 /FontFile 6 0 R /Flags 4 >>",
             g.stream(TEX_PROGRAM, b" /Length1 %d /Length2 0 /Length3 0" % len(TEX_PROGRAM))]
    pdf = g.pages([b"BT /F1 12 Tf 72 700 Td " + shown + b" ET"], res=b"<< /Font << /F1 4 0 R >> >>",
                  extra=extra)
    assert t.markdown_from_bytes(pdf, format="pdf").split("## Page: 1")[1].strip() == \
        "filled with flowing text"


def form_pdf(fields, content=b"BT /F1 12 Tf 72 720 Td (Application) Tj ET", roots=None):
    """One page of text and an AcroForm whose fields are objects 4, 5, ...;
    `roots`: the indices of the top-level ones (all by default)."""
    objs = g.catalog_and_pages(1, 4 + len(fields))
    objs[0] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] >> >>" % b" ".join(
        b"%d 0 R" % (4 + i) for i in (range(len(fields)) if roots is None else roots))
    objs += fields
    objs += g.page_objects([content], g.F1, 4 + len(fields))
    return g.pdf(objs)


def test_form_field_values_are_text_strings(t):
    utf16 = lambda s: b"<FEFF" + s.encode("utf-16-be").hex().upper().encode() + b">"
    md = t.markdown_from_bytes(form_pdf([
        b"<< /FT /Tx /T %s /V %s /Rect [72 600 300 620] >>" % (utf16("Nom"), utf16("Zoë")),
        b"<< /FT /Tx /T (Quote) /V (\\215Hi\\216 \\240) /Rect [72 560 300 580] >>",
        b"<< /FT /Ch /T (Pick) /V [%s (B)] /Rect [72 520 300 540] >>" % utf16("A\u00e9"),
        b"<< /FT /Tx /T (Empty) /V <FEFF> /Rect [72 480 300 500] >>",
    ]), format="pdf")
    assert "Nom: Zoë" in md
    assert "Quote: \u201cHi\u201d \u20ac" in md
    assert "Pick: A\u00e9, B" in md
    assert "Empty" not in md
    assert not UNREADABLE.search(md)


def test_form_field_values_read_where_their_boxes_stand(t):
    # A box beside its label follows the label; a box on a row of its own
    # follows the line above it; the page's text after both stays after.
    content = (b"BT /F1 12 Tf 72 700 Td (Name) Tj 0 -100 Td (Comments below) Tj "
               b"0 -200 Td (Closing paragraph) Tj ET")
    md = t.markdown_from_bytes(form_pdf([
        b"<< /FT /Tx /T (Who) /V (Alice) /Rect [120 696 300 712] >>",
        b"<< /FT /Tx /T (Note) /V (Fine) /Rect [72 560 300 580] >>",
    ], content), format="pdf")
    order = [md.index(s) for s in
             ("Name", "Alice", "Comments below", "Fine", "Closing paragraph")]
    assert order == sorted(order), md
    assert "Name Who: Alice" in md


def test_form_field_above_all_text_reads_first(t):
    # A box above every line of the page (a form number in the top margin)
    # reads before the page's text, not after it.
    content = b"BT /F1 12 Tf 72 700 Td (Application) Tj 0 -20 Td (Second line) Tj ET"
    md = t.markdown_from_bytes(form_pdf([
        b"<< /FT /Tx /T (FormNo) /V (F-1234) /Rect [400 740 500 756] >>",
    ], content), format="pdf")
    body = md.split("## Page: 1", 1)[1]
    assert body.index("F-1234") < body.index("Application") < body.index("Second line"), md


@pytest.mark.parametrize("label,field,shown", [
    (b"First Name", b"/T (First Name)", "First Name First Name: Alice"),
    # The full name: the parent's partial name, a full stop and the field's.
    (b"School Name:", b"/T (School_Name[0]) /Parent 5 0 R", "School Name: top[0].School_Name[0]: Alice"),
    pytest.param(b"x" * 5000 + b" Phone", b"/T (Phone)", "x" * 5000 + " Phone Phone: Alice", id="long"),
    (b"Room 1", b"/T (_1)", "Room 1 _1: Alice"),
    # A field without a name on its path: the value alone.
    (b"Name", b"", "Name Alice"),
])
def test_form_field_shows_its_full_name_and_value_beside_its_label(t, label, field, shown):
    content = b"BT /F1 12 Tf 72 700 Td (%s) Tj ET" % label
    md = t.markdown_from_bytes(form_pdf([
        b"<< /FT /Tx %s /V (Alice) /Rect [200 696 400 712] >>" % field,
        b"<< /T (top[0]) /Kids [4 0 R] >>",
    ], content, roots=[1] if b"/Parent" in field else [0]), format="pdf")
    assert md.strip().splitlines()[-1] == shown, md


@pytest.mark.parametrize("field,shown", [
    # The option beside a radio button, which its value names.
    (b"/FT /Btn /T (Sex) /V /Male /Rect [200 696 210 706]", "Born Male Female"),
    # A flattened value printed in its box: written once.
    (b"/FT /Tx /T (Sex) /V (Male) /Rect [205 696 250 710]", "Born Male Female"),
    (b"/FT /Tx /V (Male) /Rect [205 696 250 710]", "Born Male Female"),
    # A value the page does not print at the box is written.
    (b"/FT /Btn /T (Sex) /V /Female /Rect [200 696 210 706]", "Born Sex: Female Male Female"),
])
def test_form_field_value_printed_at_its_box_is_not_repeated(t, field, shown):
    content = b"BT /F1 12 Tf 72 700 Td (Born) Tj 140 0 Td (Male) Tj 50 0 Td (Female) Tj ET"
    md = t.markdown_from_bytes(form_pdf([b"<< %s >>" % field], content), format="pdf")
    assert md.strip().splitlines()[-1] == shown, md


@needs_corpus
@pytest.mark.parametrize("name,present", [
    ("pdfsamples__libreoffice-form.pdf", ["First Name First Name: Alice Last Name"]),
    ("pdfjs__prefilled_f1040.pdf",
     ["Firm\u2019s address \u25b6 topmostSubform[0].Page2[0].p2-t124[0]: foobar Phone no."]),
    # Values beside their labels: on a page read in rows, a box whose
    # bottom edge lies a few points below the label's baseline still
    # reads on the label's line.
    ("tika__testPDF_XFA_govdocs1_258578.pdf",
     ["School Name: topmostSubform[0].Page1[0].School_Name[0]: my_school\n",
      "Program Requested: topmostSubform[0].Page1[0].DropDownList1[0]: 2: Young Abraham"]),
    ("pymupdf__cms-etc-filled.pdf", ["(mm/dd/yyyy)* Male Female",
                                     "Services The provider or supplier is unable to file a "
                                     "claim for the Medicare Covered Services The provider or supplier is "
                                     "not enrolled"]),
])
def test_corpus_form_fields(t, name, present):
    md = corpus_markdown(t, name)
    for word in present:
        assert word in md, word
    assert not UNREADABLE.search(md)


# An embedded CMap with one-byte ASCII beside two-byte codes (GB1 CIDs).
EMBEDDED_CMAP = (b"begincmap\n2 begincodespacerange\n<00> <80>\n<8140> <FEFE>\nendcodespacerange\n"
                 b"2 begincidrange\n<20> <7E> 1\n<D6D0> <D6D0> 4559\nendcidrange\nendcmap")


def cjk_pdf(encoding, ordering, shows, direct=""):
    """A Type0 font with a predefined (a name) or embedded (object 6) CMap
    and no ToUnicode, one show per line. `direct`: "font" writes the font
    dictionary in the resources, "both" its descendant too."""
    content = b"BT /F1 12 Tf 72 720 Td " + b" ".join(b"%s Tj 0 -20 Td" % s for s in shows) + b" ET"
    descendant = (b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X /CIDSystemInfo "
                  b"<< /Registry (Adobe) /Ordering (%s) /Supplement 2 >> /DW 1000 >>" % ordering)
    font = (b"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding %s /DescendantFonts [%s] >>"
            % (b"6 0 R" if encoding == b"embedded" else b"/" + encoding,
               descendant if direct == "both" else b"5 0 R"))
    extra = [font, descendant, g.stream(EMBEDDED_CMAP, b" /Type /CMap", flate=True)]
    res = b"<< /Font << /F1 %s >> >>" % (font if direct else b"4 0 R")
    return g.pages([content], res=res, extra=extra)


@pytest.mark.parametrize("encoding,ordering,shows,text", [
    (b"GBK-EUC-H", b"GB1", [b"<D6D0CEC4>"], "中文"),
    (b"UniJIS-UCS2-H", b"Japan1", [b"<30423044>"], "あい"),
    # One-byte ASCII beside two-byte codes.
    (b"90ms-RKSJ-H", b"Japan1", [b"<41 82A0 42>"], "AあB"),
    (b"GBK-EUC-H", b"GB1", [b"(Hi) Tj <D6D0>"], "Hi中"),
    (b"embedded", b"GB1", [b"<41D6D042>"], "A中B"),
])
@pytest.mark.parametrize("direct", ["", "font", "both"])
def test_predefined_cmaps_without_tounicode(t, encoding, ordering, shows, text, direct):
    md = t.markdown_from_bytes(cjk_pdf(encoding, ordering, shows, direct), format="pdf")
    assert text in md
    assert not UNREADABLE.search(md)


def test_mixed_length_cmap_advances_each_code_by_its_width(t):
    """Under a CMap of one- and two-byte codes each code advances by its own
    CID's width: four one-byte letters are not measured as two two-byte codes
    of the default width, which left a gap before the word set after them."""
    content = (b"BT /F1 12 Tf 1 0 0 1 72 720 Tm <41424344> Tj 1 0 0 1 96 720 Tm <45464748> Tj "
               b"<82A0> Tj ET")
    descendant = (b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X /CIDSystemInfo "
                  b"<< /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 250 "
                  b"/W [1 95 500 231 325 500] >>")
    font = b"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /90ms-RKSJ-H /DescendantFonts [5 0 R] >>"
    pdf = g.pages([content], res=b"<< /Font << /F1 4 0 R >> >>", extra=[font, descendant])
    assert "ABCDEFGHあ" in t.markdown_from_bytes(pdf, format="pdf")


@pytest.mark.parametrize("descendant,shows,text", [
    # The collection's map: Japan1 CIDs 34 and 35 are A and B.
    (b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>", b"<00220023>",
     "AB"),
    # No collection map, but W lists code points: each code is its character.
    (b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
     b"/W [20013 [1000] 25991 [1000]]", b"<4E2D6587>", "中文"),
])
def test_identity_font_written_out_in_full(t, descendant, shows, text):
    """An Identity-H font and its descendant written in the resources, with
    no program and no ToUnicode, still decode through what they carry."""
    font = (b"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts "
            b"[<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X %s "
            b"/FontDescriptor << /Type /FontDescriptor /FontName /X /Flags 4 >> >>] >>" % descendant)
    content = b"BT /F1 12 Tf 72 720 Td %s Tj ET" % shows
    md = t.markdown_from_bytes(g.pages([content], res=b"<< /Font << /F1 %s >> >>" % font),
                               format="pdf")
    assert text in md
    assert not UNREADABLE.search(md)


def test_tab_in_the_text_layer_stays_as_white_space(t):
    # Code 9 of a font whose encoding names no glyph for it: a tab, the space
    # between two words in a line and in the cells of a ruled table; no tab
    # reaches the Markdown.
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 9 /LastChar 126 "
            b"/Widths [250" + b" 0" * 22 + b" 250" + b" 500" * 94 + b"] >>")
    ops = [b"BT /F2 10 Tf 72 740 Td (Before\\tthe table) Tj ET"]
    rows = [["Item", "Code", "Price"], ["Apple\\tred", "A1", "1.00"], ["Pear", "P\\t2", "2.00"],
            ["Plum", "P3", "3.00"]]
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            ops.append(b"BT /F2 10 Tf %d %d Td (%s) Tj ET" % (80 + 150 * c, 700 - 20 * r, cell.encode()))
    ops += [b"72 %d m 522 %d l S" % (715 - 20 * r, 715 - 20 * r) for r in range(5)]
    ops += [b"%d 635 m %d 715 l S" % (72 + 150 * c, 72 + 150 * c) for c in range(4)]
    md = t.markdown_from_bytes(g.pages([b"\n".join(ops)], res=b"<< /Font << /F2 4 0 R >> >>",
                                       extra=[font]), format="pdf")
    assert "Before the table" in md and "\t" not in md, md
    assert "|Apple red|A1|1.00|" in md and "|Pear|P 2|2.00|" in md, md
