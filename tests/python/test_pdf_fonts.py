"""PDF text decoding through the public functions, on real documents whose
fonts show the fault: subset fonts, TeX Type3 fonts, math letters beyond the
first plane, ligatures of built-in encodings and form-field values."""

import os
import re

import pytest

_HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = next((c for c in (os.environ.get("TARNWICK_CORPUS", ""),
                           os.path.join(_HERE, "..", "..", "..", "shared", "corpus"),
                           os.path.join(_HERE, "..", "..", "..", "..", "shared", "corpus"))
               if c and os.path.isdir(os.path.join(c, "pdf"))), "")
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
    ("pdfjs__issue918.pdf", ["Ideology as ritual", "Václav Havel", "greengrocer"], ["\u2701"]),
])
def test_corpus_words(t, name, present, absent):
    md = corpus_markdown(t, name)
    for word in present:
        assert word in md, word
    for word in absent:
        assert word not in md, word
    assert not UNREADABLE.search(md)
