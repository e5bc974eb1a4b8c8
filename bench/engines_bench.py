"""Long documents in little memory, and PDF speed beside the plain-text
engines, in one run.

memory: peak RSS growth (peak less the RSS just before the call, each call in
a fresh process) of markdown_from_bytes on generated text PDFs of 100, 500 and
2,000 pages (fixed seed) beside pypdfium2 and pymupdf extracting their text,
checked against 1.5 x the leaner engine's growth + the result's size, with
the growth per page; and of extract_csv_tables_ir_json on 10,000,000 records
"a,b" ended by LF, CRLF and CR, checked against 2.5 x result + 200 MB.
speed: every PDF of the corpus, markdown_from_bytes beside pypdfium2 and
pymupdf extracting the text (best of --runs each, in this process), as the
ratio pypdfium2 time / ours (above 1: we are faster): per-file median, whole
corpus total, the slowest file, and the 500-page document.

The comparison engines are for this benchmark only; install them beside the
module, e.g. `pip install pypdfium2 pymupdf` into a venv of its own, and run
  PYTHONPATH=build/bindings <venv>/bin/python bench/engines_bench.py [memory|speed|all] [--corpus DIR]
Prints the machine, the compiler and the commit with the figures.
"""

import argparse
import glob
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

import _tarnwick as t  # noqa: E402
from fixtures import find_shared  # noqa: E402
from pdf_inspect import best_of, text_document  # noqa: E402

# The nearest shared corpus above the checkout, so the bench runs from any
# checkout or worktree beside it.
CORPUS = find_shared("corpus") or os.path.join(HERE, "..", "..", "shared", "corpus")
MB = 1e6

# Extraction of each engine, as a user of it would write it; the child
# process below and the speed runs share these texts.
ENGINES = r'''
def run_tarnwick(data):
    import _tarnwick
    return _tarnwick.markdown_from_bytes(data)

def run_pypdfium2(data):
    import pypdfium2
    pdf = pypdfium2.PdfDocument(data)
    out = []
    for i in range(len(pdf)):
        page = pdf[i]
        text = page.get_textpage()
        out.append(text.get_text_range())
        text.close()
        page.close()
    pdf.close()
    return "".join(out)

def run_pymupdf(data):
    import pymupdf
    doc = pymupdf.open(stream=data, filetype="pdf")
    out = "".join(page.get_text() for page in doc)
    doc.close()
    return out

def run_csv(data):
    import _tarnwick
    return _tarnwick.extract_csv_tables_ir_json(data)
'''
exec(ENGINES)

# One call in a fresh process: prints growth (KiB), result length (UTF-8 bytes), seconds.
CHILD = ENGINES + r'''
import sys, time
def status_kib(key):
    for line in open("/proc/self/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1])
path, engine = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
fn = globals()["run_" + engine]
__import__({"tarnwick": "_tarnwick", "csv": "_tarnwick"}.get(engine, engine))
base = status_kib("VmRSS")
t0 = time.perf_counter()
out = fn(data)
dt = time.perf_counter() - t0
peak = status_kib("VmHWM")
print(peak - base, len(out.encode("utf-8", "surrogatepass")), dt)
'''


def available(module):
    try:
        __import__(module)
        return True
    except ImportError:
        return False


def fresh(path, engine):
    r = subprocess.run([sys.executable, "-c", CHILD, path, engine], capture_output=True, text=True)
    if r.returncode != 0:
        return None, (r.stderr.strip().splitlines() or ["failed"])[-1]
    growth, size, dt = r.stdout.split()
    return (int(growth) * 1024, int(size), float(dt)), None


def memory(tmp, peers):
    print("memory: peak RSS growth per call, each in a fresh process (MB)")
    print("  %-28s %9s %9s %9s %9s %9s  %s" % ("input", "tarnwick", "pypdfium2", "pymupdf", "result",
                                              "KB/page", "bound 1.5 x leaner + result"))
    for pages in (100, 500, 2000):
        path = os.path.join(tmp, "text_%d.pdf" % pages)
        with open(path, "wb") as f:
            f.write(text_document(pages))
        got = {}
        for engine in ["tarnwick"] + peers:
            got[engine], err = fresh(path, engine)
            if err:
                print("  %s on %d pages failed: %s" % (engine, pages, err))
        ours = got.get("tarnwick")
        others = [got[p][0] for p in peers if got.get(p)]
        cell = lambda e: "%9.1f" % (got[e][0] / MB) if got.get(e) else "%9s" % "-"
        verdict = ""
        if ours and others:
            bound = 1.5 * min(others) + ours[1]
            verdict = "%.1f MB: %s" % (bound / MB, "within" if ours[0] <= bound else "OVER")
        print("  %-28s %s %s %s %9.2f %9.1f  %s" % (
            "text PDF, %d pages" % pages, cell("tarnwick"), cell("pypdfium2") if "pypdfium2" in peers else "%9s" % "-",
            cell("pymupdf") if "pymupdf" in peers else "%9s" % "-", (ours[1] / MB) if ours else 0,
            (ours[0] / pages / 1e3) if ours else 0, verdict))
    print("\n  %-28s %9s %9s %9s  %s" % ("CSV tables IR", "growth", "result", "seconds", "bound 2.5 x result + 200 MB"))
    for name, end in (("LF", b"\n"), ("CRLF", b"\r\n"), ("CR", b"\r")):
        path = os.path.join(tmp, "records.csv")
        with open(path, "wb") as f:
            f.write((b"a,b" + end) * 10_000_000)
        r, err = fresh(path, "csv")
        if err:
            print("  %-28s failed: %s" % ("10 M records a,b " + name, err))
            continue
        growth, size, dt = r
        bound = 2.5 * size + 200 * MB
        print("  %-28s %9.1f %9.1f %9.2f  %.1f MB: %s" % ("10 M records a,b " + name, growth / MB, size / MB, dt,
                                                         bound / MB, "within" if growth <= bound else "OVER"))
    print()


def quietly(fn):
    def run(data):
        try:
            fn(data)
        except Exception:  # a broken file counts as the time it took to fail
            pass
    return run


def speed(runs, peers, corpus=CORPUS):
    files = sorted(f for f in glob.glob(os.path.join(corpus, "pdf", "*.pdf")))
    if not files:
        sys.exit("no PDF in %s/pdf: give the corpus with --corpus" % corpus)
    fns = {"tarnwick": quietly(run_tarnwick), "pypdfium2": quietly(run_pypdfium2),
           "pymupdf": quietly(run_pymupdf)}
    engines = ["tarnwick"] + peers
    print("speed: best of %d, ms; ratio = pypdfium2 / tarnwick (above 1: tarnwick is faster)" % runs)
    print("  %-50s %9s %9s %9s %7s" % ("file", "tarnwick", "pypdfium2", "pymupdf", "ratio"))
    rows = []
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        ms = {e: best_of(lambda: fns[e](data), runs) * 1e3 for e in engines}
        rows.append((os.path.basename(path), ms))
    have_pdfium = "pypdfium2" in peers
    for name, ms in rows:
        ratio = ms["pypdfium2"] / ms["tarnwick"] if have_pdfium else 0
        print("  %-50s %9.2f %9s %9s %7.2f" % (name[:50], ms["tarnwick"],
                                              "%.2f" % ms["pypdfium2"] if have_pdfium else "-",
                                              "%.2f" % ms["pymupdf"] if "pymupdf" in peers else "-", ratio))
    data = text_document(500)
    long_ms = {e: best_of(lambda: fns[e](data), runs) * 1e3 for e in engines}
    print("  %-50s %9.2f %9s %9s %7.2f" % ("generated text, 500 pages", long_ms["tarnwick"],
                                          "%.2f" % long_ms["pypdfium2"] if have_pdfium else "-",
                                          "%.2f" % long_ms["pymupdf"] if "pymupdf" in peers else "-",
                                          long_ms["pypdfium2"] / long_ms["tarnwick"] if have_pdfium else 0))
    if not have_pdfium:
        print("  pypdfium2 not installed: no ratios\n")
        return
    ratios = sorted((ms["pypdfium2"] / ms["tarnwick"], name) for name, ms in rows)
    total = sum(ms["pypdfium2"] for _, ms in rows) / sum(ms["tarnwick"] for _, ms in rows)
    print("\n  corpus: %d files; median ratio %.2f (goal >= 1.1), total %.2f (goal >= 1.0); "
          "500 pages %.2f (goal >= 1.5)" % (len(rows), statistics.median(r for r, _ in ratios), total,
                                            long_ms["pypdfium2"] / long_ms["tarnwick"]))
    print("  slowest against pypdfium2: %s at %.2f (goal >= 0.25)" % (ratios[0][1], ratios[0][0]))
    for r, name in ratios[:5]:
        print("    %.2f  %s" % (r, name))
    print()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("what", nargs="?", default="all", choices=["memory", "speed", "all"])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--corpus", default=None,
                    help="folder holding pdf/ (default: corpus/ of the nearest shared/ above the checkout)")
    ap.add_argument("--shared", default=None, help="the shared folder whose corpus/ to use")
    args = ap.parse_args()
    args.corpus = args.corpus or (os.path.join(args.shared, "corpus") if args.shared else CORPUS)
    sh = lambda *c: subprocess.run(c, capture_output=True, text=True, cwd=HERE).stdout.strip()
    peers = [p for p in ("pypdfium2", "pymupdf") if available(p)]
    print("machine: %s, %d cpus; python %s" % (platform.platform(), os.cpu_count() or 0, platform.python_version()))
    print("compiler: %s" % ((sh("c++", "--version").splitlines() or ["?"])[0]))
    print("module: %s; commit: %s; peers: %s\n" % (t.__file__, sh("git", "rev-parse", "--short", "HEAD") or "?",
                                                   ", ".join(peers) or "none installed"))
    if args.what in ("memory", "all"):
        with tempfile.TemporaryDirectory() as tmp:
            memory(tmp, peers)
    if args.what in ("speed", "all"):
        speed(args.runs, peers, args.corpus)


if __name__ == "__main__":
    main()
