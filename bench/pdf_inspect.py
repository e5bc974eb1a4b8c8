"""Throughput of inspect_pdf_json: every PDF of a folder of real documents
(its pdf/ and broken/ subfolders), and generated text documents of 500 and
10,000 pages (fixed seed). Prints the machine, the interpreter and the commit
with the figures; when pypdf is installed, its per-page text extraction of the
same documents is timed alongside for comparison, and the ratio is shown.

Usage: python bench/pdf_inspect.py [documents_dir]  (module importable, e.g. PYTHONPATH=build/bindings)
"""

import glob
import os
import platform
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

import _tarnwick as t  # noqa: E402
import pdfgen as g  # noqa: E402
from fixtures import find_shared  # noqa: E402

try:
    import pypdf  # noqa: F401
    import io
except ImportError:
    pypdf = None


def best_of(fn, runs):
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def words(rng, n):
    alphabet = "abcdefghijklmnopqrstuvwxyz"
    return " ".join("".join(rng.choice(alphabet) for _ in range(rng.randint(2, 9))) for _ in range(n))


def text_document(n_pages, seed=1):
    rng = random.Random(seed)
    contents = []
    for _ in range(n_pages):
        lines = b" ".join(b"0 -14 Td (%s) Tj" % words(rng, 10).encode() for _ in range(40))
        contents.append(b"BT /F1 11 Tf 72 760 Td " + lines + b" ET")
    return g.pages(contents)


def pypdf_time(data, runs):
    if pypdf is None:
        return None

    def run():
        reader = pypdf.PdfReader(io.BytesIO(data))
        for page in reader.pages:
            page.extract_text()
    try:
        return best_of(run, runs)
    except Exception:
        return None


def report(name, data, runs):
    try:
        result = t.inspect_pdf_json(data)
        verdict = result.split('"classification":"')[1].split('"')[0]
        pages = int(result.split('"page_count":')[1].split(",")[0])
    except ValueError as e:
        verdict, pages = "error: %s" % e, 0
    seconds = best_of(lambda: _safe(data), runs)
    other = pypdf_time(data, 1) if pages <= 100 else None
    ratio = "" if other is None else "  pypdf x%.0f" % (other / seconds if seconds else 0)
    per_page = (seconds / pages * 1e6) if pages else 0
    print("%-58s %6d KB %5d p %9.2f ms %8.1f us/page  %s%s" % (
        name[:58], len(data) // 1024, pages, seconds * 1e3, per_page, verdict, ratio))
    return seconds


def _safe(data):
    try:
        t.inspect_pdf_json(data)
    except ValueError:
        pass


def main():
    # Default: the nearest shared corpus above the checkout.
    corpus = sys.argv[1] if len(sys.argv) > 1 else (find_shared("corpus")
                                                    or os.path.join(HERE, "..", "..", "shared", "corpus"))
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=HERE, capture_output=True,
                            text=True).stdout.strip()
    print("machine: %s, %s, %d cpus" % (platform.platform(), platform.processor() or platform.machine(),
                                        os.cpu_count() or 0))
    print("python: %s; module: %s; commit: %s" % (platform.python_version(), t.__file__, commit or "?"))
    print("pypdf: %s" % ("present" if pypdf else "not installed (no comparison)"))
    print()
    files = sorted(glob.glob(os.path.join(corpus, "pdf", "*.pdf"))) + sorted(
        glob.glob(os.path.join(corpus, "broken", "*.pdf")))
    total = 0.0
    times = []
    for f in files:
        with open(f, "rb") as fh:
            data = fh.read()
        s = report(os.path.basename(f), data, 5)
        total += s
        times.append(s)
    if times:
        times.sort()
        print("\ncorpus: %d files, total %.1f ms, median %.2f ms, max %.2f ms per document\n" % (
            len(times), total * 1e3, times[len(times) // 2] * 1e3, times[-1] * 1e3))
    for n in (500, 10000):
        data = text_document(n)
        report("generated text, %d pages" % n, data, 3)


if __name__ == "__main__":
    main()
