"""PDF Markdown blocks on real pages and on a small written PDF: listings
set in a monospace face are fenced whatever the font's resource name, a
checkbox glyph neither makes a heading nor hides a list item, a page's
right column is not a block quote, and headings come from the page's shapes
(italic leads, titles over two sizes, numbered sections) but not from figure
labels, listing lines or record fields."""

import os
import re

import pytest

import _tarnwick
import pdfgen as g
from fixtures import find_corpus

CORPUS = find_corpus("pdf")


def corpus_markdown(name):
    path = os.path.join(CORPUS or "", "pdf", name)
    if not os.path.isfile(path):
        pytest.skip("shared corpus not present")
    with open(path, "rb") as f:
        return _tarnwick.markdown_from_bytes(f.read())


def page(md, n):
    """The Markdown of page n (between its page line and the next)."""
    parts = re.split(r"^## Page: (\d+)$", md, flags=re.M)
    pages = {int(parts[i]): parts[i + 1] for i in range(1, len(parts) - 1, 2)}
    return pages[n]


def fenced(md):
    return re.findall(r"^```\n(.*?)^```$", md, flags=re.M | re.S)


def test_monospace_base_font_is_fenced_whatever_its_resource_name():
    content = (b"BT /F1 11 Tf 72 720 Td (A listing follows this sentence of prose text.) Tj ET "
               b"BT /F2 11 Tf 72 690 Td (int total = 0;) Tj 0 -13 Td (for (i = 0; i < n; i++)) Tj "
               b"0 -13 Td (  total += a[i];) Tj ET "
               b"BT /F1 11 Tf 72 630 Td (And prose goes on after the listing.) Tj ET")
    courier = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"
    data = g.pages([content], res=b"<< /Font << /F1 3 0 R /F2 4 0 R >> >>", extra=[courier])
    md = _tarnwick.markdown_from_bytes(data)
    blocks = fenced(md)
    assert len(blocks) == 1, md
    assert "int total = 0;" in blocks[0] and "total += a[i];" in blocks[0]
    assert "\n\nAnd prose goes on after the listing." in md


def test_tracemonkey_listings_fenced_and_right_column_plain():
    md = corpus_markdown("pdfjs__tracemonkey.pdf")
    code = "\n".join(fenced(md))
    for line in ("v0 := ld state[748]", "mov edx, ebx(748)", "if (!primes[i])"):
        assert line in code
    # A code word inside a prose line leaves the line prose.
    assert "if statement on line 2 is taken" not in code
    # Page 4's right column is running text, not a quotation.
    assert not re.search(r"^> .*activation", page(md, 4), flags=re.M)
    assert "A trace records all its intermediate values" in page(md, 4)


def test_checkbox_options_are_list_items_not_headings():
    md = corpus_markdown("docling__table_mislabeled_as_picture.pdf")
    assert not re.search(r"^#+ .*(Yes, at the|They work in parallel)", md, flags=re.M), md
    items = re.findall(r"^- .*$", md, flags=re.M)
    assert any("They work in parallel to State funded" in i for i in items), md
    assert any("Not applicable, there is no institutional legal aid provider" in i for i in items)


@pytest.mark.parametrize("name, headings, not_headings", [
    # Italic run-in headings on lines of their own.
    ("docling__amt_handbook_sample.pdf",
     ["Stainless Steel Self-Locking Nut", "Elastic Stop Nut"], []),
    # A title stepping down from 33 to 30 points stays one heading; figure
    # labels over small callouts and command lines of a monospaced face
    # without a telling name are no headings.
    ("docling__redp5110_sampled.pdf",
     ["Row and Column Access Control Support in IBM DB2 for i"],
     ["CREATE PERMISSION", "ON <table name>", "CHGFCNUSG", "VERIFY_GROUP_FOR_USER (",
      "permissions on the", "Back cover", "Redpaper", "For more information"]),
    # Section numbers of two levels above isolated titles.
    ("docling__2305.03393v1-pg9.pdf",
     ["5.1 Hyper Parameter Optimization", "5.2 Quantitative Results"], []),
    # A bold field among the fields of a record.
    ("markitdown__SPARSE-2024-INV-1234_borderless_table.pdf", [], ["Report Date"]),
])
def test_headings_on_real_pages(name, headings, not_headings):
    md = corpus_markdown(name)
    found = [h.strip() for h in re.findall(r"^#+ (.*)$", md, flags=re.M)
             if not h.startswith("Page: ")]
    for h in headings:
        assert h in found, found
    for h in not_headings:
        assert not any(f.startswith(h) for f in found), found
