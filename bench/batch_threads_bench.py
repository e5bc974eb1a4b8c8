"""Markdown batches of large PDFs on many threads against one: 24 copies
each of three long corpus PDFs through markdown_from_bytes_batch with
workers=8 and workers=1, as the ratio time(1) / time(8) per file and over
all three (goal >= 4.5 on an idle machine of 8 processors). The load average
is printed beside the figures: on a busy machine the ratio says little.
Prints the machine, the compiler and the commit.

  PYTHONPATH=build/bindings .venv/bin/python bench/batch_threads_bench.py [--copies N] [--runs N]
"""

import argparse
import os
import platform
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

import _tarnwick as t  # noqa: E402
from fixtures import find_shared  # noqa: E402
from pdf_inspect import best_of  # noqa: E402

CORPUS = find_shared("corpus/pdf") or os.path.join(HERE, "..", "..", "shared", "corpus", "pdf")
FILES = ["tika__testPDF_childAttachments.pdf", "pdfjs__freeculture.pdf", "pdfplumber__chelsea_pdta.pdf"]
GOAL = 4.5


def sh(*cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, cwd=HERE).stdout.strip()
    except OSError:
        return ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--copies", type=int, default=24)
    ap.add_argument("--runs", type=int, default=1, help="best of this many runs per figure")
    ap.add_argument("--workers", type=int, default=8)
    args = ap.parse_args()
    print("machine: %s, %s, %d cpus" % (platform.platform(), platform.machine(), os.cpu_count() or 0))
    print("compiler: %s" % ((sh("c++", "--version").splitlines() or ["?"])[0]))
    print("python: %s; module: %s; commit: %s" % (platform.python_version(), t.__file__,
                                                  sh("git", "rev-parse", "--short", "HEAD") or "?"))
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    print("\n%-40s %10s %10s %7s" % ("%d copies of" % args.copies, "workers=1", "workers=%d" % args.workers,
                                      "ratio"))
    total1 = total_n = 0.0
    for name in FILES:
        path = os.path.join(CORPUS, name)
        if not os.path.exists(path):
            print("%-40s missing" % name)
            continue
        with open(path, "rb") as f:
            docs = [f.read()] * args.copies
        one = t.markdown_from_bytes_batch(docs[:2], workers=1)
        assert t.markdown_from_bytes_batch(docs[:2], workers=2) == one, name + ": threads change the text"
        s1 = best_of(lambda: t.markdown_from_bytes_batch(docs, workers=1), args.runs)
        sn = best_of(lambda: t.markdown_from_bytes_batch(docs, workers=args.workers), args.runs)
        total1 += s1
        total_n += sn
        print("%-40s %9.2fs %9.2fs %7.2f" % (name[:40], s1, sn, s1 / sn))
    if total_n:
        print("%-40s %9.2fs %9.2fs %7.2f  (goal >= %.1f on an idle machine)" % ("all", total1, total_n,
                                                                             total1 / total_n, GOAL))
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    sys.exit(main())
