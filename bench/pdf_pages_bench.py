"""Per-page cost of the PDF calls.

corpus: for every PDF of the shared corpus (pdf/ and broken/), the time of
markdown_from_bytes per page beside poppler's pdftotext (the whole process,
best of the runs) on the same file, and their ratio; files above 5x are
marked.
fonts: inspect_pdf_fonts_json against markdown_from_bytes per page on a
generated text document of 20,000 pages (fixed seed), and their ratio.
widths: markdown_from_bytes per page on 1,000 pages that all use one composite
font with a 20,000-entry W array, beside a one-entry array and pdftotext.

Usage: python bench/pdf_pages_bench.py [corpus|fonts|widths|all] [corpus_dir]
(module importable, e.g. PYTHONPATH=build/bindings). Prints the machine, the
module and the commit with the figures.
"""

import glob
import os
import platform
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

import _tarnwick as t  # noqa: E402
import pdfgen as g  # noqa: E402
from fixtures import find_shared  # noqa: E402
from pdf_inspect import best_of  # noqa: E402


def quietly(fn, data):
    def run():
        try:
            fn(data)
        except ValueError:
            pass
    return run


def page_count(data):
    try:
        r = t.inspect_pdf_json(data)
        return int(r.split('"page_count":')[1].split(",")[0].split("}")[0])
    except ValueError:
        return 0


def corpus(folder, runs=5):
    pdftotext = shutil.which("pdftotext")
    files = sorted(glob.glob(os.path.join(folder, "pdf", "*.pdf"))) + sorted(
        glob.glob(os.path.join(folder, "broken", "*.pdf")))
    print("%-56s %5s %10s %10s %7s" % ("file", "pages", "ms/page", "pdftotext", "ratio"))
    over = 0
    for f in files:
        with open(f, "rb") as fh:
            data = fh.read()
        pages = page_count(data) or 1
        ours = best_of(quietly(t.markdown_from_bytes, data), runs) / pages
        theirs = None
        if pdftotext:
            theirs = best_of(lambda: subprocess.run([pdftotext, "-q", f, "-"], stdout=subprocess.DEVNULL,
                                                    stderr=subprocess.DEVNULL), runs) / pages
        ratio = ours / theirs if theirs else 0.0
        mark = "  <-- over 5x" if ratio > 5 else ""
        over += ratio > 5
        print("%-56s %5d %10.3f %10.3f %7.2f%s" % (os.path.basename(f)[:56], pages, ours * 1e3,
                                                   (theirs or 0) * 1e3, ratio, mark))
    print("\nfiles over 5x pdftotext per page: %d of %d\n" % (over, len(files)))


def text_document(n_pages, seed=1):
    rng = random.Random(seed)
    alphabet = "abcdefghijklmnopqrstuvwxyz"

    def words(n):
        return " ".join("".join(rng.choice(alphabet) for _ in range(rng.randint(2, 9))) for _ in range(n))
    contents = []
    for _ in range(n_pages):
        lines = b" ".join(b"0 -14 Td (%s) Tj" % words(10).encode() for _ in range(40))
        contents.append(b"BT /F1 11 Tf 72 760 Td " + lines + b" ET")
    return g.pages(contents)


def fonts(n_pages=20000, runs=3):
    data = text_document(n_pages)
    md = best_of(quietly(t.markdown_from_bytes, data), runs) / n_pages
    report = best_of(quietly(t.inspect_pdf_fonts_json, data), runs) / n_pages
    print("generated text, %d pages, %d KB" % (n_pages, len(data) // 1024))
    print("  markdown_from_bytes     %8.1f us/page" % (md * 1e6))
    print("  inspect_pdf_fonts_json  %8.1f us/page" % (report * 1e6))
    print("  fonts report / Markdown %8.2f\n" % (report / md))


def wide_font_document(n_pages, n_widths):
    w = b" ".join(b"%d [500]" % i for i in range(n_widths))
    content = (b"BT /F2 12 Tf 72 720 Td <00410042004300440045> Tj ET "
               b"BT /F1 12 Tf 72 700 Td (Hello world page) Tj ET")
    extra = [b"<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
             b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /CIDSystemInfo << /Registry (Adobe) "
             b"/Ordering (Identity) /Supplement 0 >> /W [%s] /DW 1000 >>" % w]
    return g.pages([content] * n_pages, res=b"<< /Font << /F1 3 0 R /F2 4 0 R >> >>", extra=extra)


def widths(n_pages=1000, runs=3):
    pdftotext = shutil.which("pdftotext")
    print("1,000 pages sharing one composite font, by length of its W array:")
    for n in (1, 20000):
        data = wide_font_document(n_pages, n)
        ours = best_of(quietly(t.markdown_from_bytes, data), runs) / n_pages
        line = "  W of %5d entries: markdown_from_bytes %8.1f us/page" % (n, ours * 1e6)
        if pdftotext:
            path = "/tmp/tarnwick_wide_font.pdf"
            with open(path, "wb") as fh:
                fh.write(data)
            theirs = best_of(lambda: subprocess.run([pdftotext, "-q", path, "-"], stdout=subprocess.DEVNULL,
                                                    stderr=subprocess.DEVNULL), 1) / n_pages
            line += ", pdftotext %8.1f us/page" % (theirs * 1e6)
            os.unlink(path)
        print(line)
    print()


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "all"
    folder = sys.argv[2] if len(sys.argv) > 2 else (find_shared("corpus")
                                                    or os.path.join(HERE, "..", "..", "shared", "corpus"))
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=HERE, capture_output=True,
                            text=True).stdout.strip()
    print("machine: %s, %d cpus; python %s" % (platform.platform(), os.cpu_count() or 0,
                                              platform.python_version()))
    print("module: %s; commit: %s\n" % (t.__file__, commit or "?"))
    if what in ("corpus", "all"):
        corpus(folder)
    if what in ("fonts", "all"):
        fonts()
    if what in ("widths", "all"):
        widths()


if __name__ == "__main__":
    main()
