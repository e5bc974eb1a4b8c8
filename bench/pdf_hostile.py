"""Time and memory of inspect_pdf_json on hostile PDFs: 4 MB of `x) Tj `,
of `1Tf<` and of `<41` + `> Tj `, a W array of [0 65535 500] x 100,000, a
chain of 20,000 nested forms, a 250 KB Flate stream that inflates to
256 MiB, a /Kids loop, a page tree 100,000 levels deep, and 100 pages that
share one content stream of 100,000 shows or one list of 100,000 links. Each document
runs in its own interpreter, so the peak resident size shown is that call's
(the interpreter and the document itself included) and the stderr bytes
are that call's alone.

Usage: python bench/pdf_hostile.py  (module importable, e.g. PYTHONPATH=build/bindings)
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests", "python")

CHILD = r"""
import resource, sys, time
sys.path.insert(0, sys.argv[2])
import _tarnwick as t, pdfgen as g, test_pdf
name = sys.argv[1]
if name == "lt_gt":
    doc = g.pages([b"<41" + b"> Tj " * 500000])
elif name == "deep_tree":
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>"]
    objs += [b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % (3 + i) for i in range(100000)]
    doc = g.pdf(objs + [b"<< /Type /Page >>"])
elif name.startswith("shared_"):
    doc = test_pdf.shared_page_docs()[name]
else:
    doc = test_pdf.hostile_docs()[name]
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
t0 = time.perf_counter()
try:
    verdict = t.inspect_pdf_json(doc).split('"classification":"')[1].split('"')[0]
except ValueError as e:
    verdict = "error: %s" % e
seconds = time.perf_counter() - t0
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print("%d\t%.3f\t%d\t%d\t%s" % (len(doc), seconds, before // 1024, peak // 1024, verdict))
"""

NAMES = ["x_tj", "tf", "lt_gt", "big_w", "forms", "bomb", "kids_loop", "deep_tree", "shared_text",
         "shared_links"]


def main():
    env = dict(os.environ)
    print("%-12s %8s %9s %14s %10s  %s" % ("document", "size", "time", "peak RSS", "stderr", "result"))
    for name in NAMES:
        p = subprocess.run([sys.executable, "-c", CHILD, name, TESTS], capture_output=True, env=env,
                           timeout=600)
        if p.returncode != 0:
            print("%-12s failed: %s" % (name, p.stderr.decode(errors="replace").strip()[-200:]))
            continue
        size, seconds, before, peak, verdict = p.stdout.decode().strip().split("\t", 4)
        print("%-12s %6.2f MB %7.3f s %5s->%4s MB %7d B  %s" % (
            name, int(size) / 1e6, float(seconds), before, peak, len(p.stderr), verdict))


if __name__ == "__main__":
    main()
