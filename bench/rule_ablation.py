"""What each PDF layout, table, heading or list rule earns: build with one rule
off at a time and score the pool.

For every rule of a rules file the script copies the checkout's tracked files
into a build tree of its own (one tree per parallel build, reused from rule to
rule so that ccache and ninja keep each build short), applies the rule's text
edits there (the rule switched off, or its threshold set to its neutral value),
builds the Python module alone and scores it: the real pages, the corpus and
the generated pages with quality.py, the ICDAR 2013 tables with icdar2013.py.
The checkout as it is (no edit) is scored the same way first: every figure is
the rule's gain, the figure with the rule less the figure without it (above 0:
the rule earns it). For the real pages it also counts the source repositories
(SOURCES.tsv) with a page that the rule makes better or worse, as
compare_runs.py does (a page that should head nothing also counts, worse for
each false heading on it), and for the other sets the pages or documents it makes
better or worse. Each built module is kept and timed at the end, one at a time,
over every PDF of the pool: a rule's share of the time is the time it costs
(with less without) over the time of the checkout.

Reading the table: a rule that moves no figure and changes no file is dead on the
pool. One that moves no figure but changes files needs a look at those files'
Markdown (each rule's module stays in OUT/NAME/module; the hashes in
OUT/state.json name the files): the figures miss false tables in prose, contents
lines taken for headings, footnotes run into list items.

Rules file: blocks of

    rule NAME                      one line: what the rule is, as a note
    file src/pdf/tables/grid_rows.cpp
    old if (looks_like_form_layout(cells)) return std::nullopt;
    new
    (more file/old/new lines; `old` must occur exactly once in its file)

`#` starts a comment line. Patch a use site rather than params.hpp where you
can: a header edit rebuilds every file that includes it.

Run from the checkout (the module needs no other build):

    python3.12 bench/rule_ablation.py bench/ablation_rules.txt \\
        --seeds /work/seeds/s7301 /work/seeds/s7602 --out /tmp/ablation

Options: --shared DIR (realpages, corpus, bench-data/icdar2013, tools; default:
the nearest shared/ above the checkout holding realpages/), --jobs N parallel
builds (default 3; each builds with --build-jobs, default 2), --only NAME... to
run some rules, --no-time to skip the timing. Build trees go to build-ablation/
in the checkout. The table is printed and written to OUT/table.md; the JSON of
every run stays in OUT.
"""

import argparse
import concurrent.futures as cf
import csv
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PY = sys.executable

sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
from fixtures import find_shared  # noqa: E402

# Figures of a quality.py summary that the table shows, with short names.
QFIGS = [("pdf.expected.word_recall", "recall"), ("pdf.expected.order", "order"),
         ("pdf.order_inversions_mean", "inv"), ("pdf.headings.recall", "h.rec"),
         ("pdf.headings.precision", "h.prec"), ("pdf.lists.recall", "lists"),
         ("pdf.tables.cell_agreement", "cells"), ("pdf.tables.cell_position", "pos")]
# Lower is better for these.
LOWER_BETTER = {"pdf.order_inversions_mean"}
PAGE_FIGS = ("order", "word_recall", "headings", "lists", "cells", "pos")


def parse_rules(path):
    rules, cur = [], None
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        key, _, val = line.partition(" ")
        if key == "rule":
            name, _, note = val.strip().partition(" ")
            cur = {"name": name, "note": note.strip(), "edits": []}
            rules.append(cur)
        elif key == "file":
            cur["edits"].append([val.strip(), None, None])
        elif key == "old":
            cur["edits"][-1][1] = val
        elif key == "new":
            cur["edits"][-1][2] = val
        else:
            sys.exit("%s: unknown line %r" % (path, line))
    for r in rules:
        for f, old, new in r["edits"]:
            if old is None:
                sys.exit("rule %s: file %s without an old text" % (r["name"], f))
    return rules


def tracked_files():
    out = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True, check=True).stdout
    return [p for p in out.decode().split("\0") if p]


def sync_tree(tree, files):
    """Make the tree's tracked files equal to the checkout's, rewriting only those that differ (so
    ninja rebuilds only what changed)."""
    for rel in files:
        src = os.path.join(ROOT, rel)
        dst = os.path.join(tree, rel)
        if not os.path.isfile(src):
            continue
        data = open(src, "rb").read()
        try:
            if open(dst, "rb").read() == data:
                continue
        except OSError:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)


def apply_edits(tree, rule):
    for rel, old, new in rule["edits"]:
        path = os.path.join(tree, rel)
        text = open(path, encoding="utf-8").read()
        n = text.count(old)
        if n != 1:
            raise RuntimeError("%s: the old text occurs %d times in %s" % (rule["name"], n, rel))
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new or ""))


def build_env():
    env = dict(os.environ)
    env.setdefault("CCACHE_BASEDIR", os.path.dirname(ROOT))
    env.setdefault("CCACHE_NOHASHDIR", "1")
    return env


def configure(tree):
    build = os.path.join(tree, "build")
    if os.path.exists(os.path.join(build, "build.ninja")):
        return
    subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTARNWICK_TESTS=OFF", "-DTARNWICK_PYTHON=ON", "-DPython_EXECUTABLE=" + PY,
                    "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"], check=True, capture_output=True,
                   env=build_env())


def module_path(tree):
    folder = os.path.join(tree, "build", "bindings")
    for name in os.listdir(folder):
        if name.startswith("_tarnwick.") and name.endswith(".so"):
            return os.path.join(folder, name)
    raise RuntimeError("no module built in " + folder)


def score(moddir, out, shared, seeds, jobs):
    env = dict(os.environ, PYTHONPATH=moddir)
    tools = os.path.join(shared, "tools")
    sets = [("real", os.path.join(shared, "realpages")), ("corpus", os.path.join(shared, "corpus"))]
    sets += [(os.path.basename(s.rstrip("/")), s) for s in seeds]
    for name, folder in sets:
        subprocess.run([PY, os.path.join(tools, "quality.py"), folder, "--summary-only", "--jobs", str(jobs),
                        "--json", os.path.join(out, name + ".json")], env=env, capture_output=True, check=True)
    subprocess.run([PY, os.path.join(tools, "icdar2013.py"), os.path.join(shared, "bench-data", "icdar2013"),
                    "--jobs", str(jobs), "--json", os.path.join(out, "icdar.json")], env=env,
                   capture_output=True, check=True)
    return [n for n, _ in sets]


def run_one(rule, tree, files, outroot, args):
    out = os.path.join(outroot, rule["name"])
    os.makedirs(out, exist_ok=True)
    t0 = time.time()
    try:
        sync_tree(tree, files)
        apply_edits(tree, rule)
        configure(tree)
        b = subprocess.run(["cmake", "--build", os.path.join(tree, "build"), "--target", "_tarnwick",
                            "-j", str(args.build_jobs)], capture_output=True, text=True, env=build_env())
        if b.returncode != 0:
            raise RuntimeError("build failed:\n" + (b.stdout + b.stderr)[-3000:])
        moddir = os.path.join(out, "module")
        os.makedirs(moddir, exist_ok=True)
        mod = module_path(tree)
        shutil.copy2(mod, os.path.join(moddir, os.path.basename(mod)))
        built = time.time() - t0
        score(moddir, out, args.shared, args.seeds, args.score_jobs)
        return rule["name"], None, built, time.time() - t0
    except Exception as e:  # noqa: BLE001 - reported in the table, the run goes on
        return rule["name"], str(e), 0.0, time.time() - t0


# Timing: every PDF of the pool converted in one process, best of the runs, CPU seconds; the
# Markdown of each file is hashed too, to count the files whose output a rule changes.
TIMER = r"""
import hashlib, json, sys, time, _tarnwick
runs, files = int(sys.argv[1]), sys.argv[2:]
datas = [open(f, "rb").read() for f in files]
best, hashes = None, {}
for _ in range(runs):
    t = time.process_time()
    for f, d in zip(files, datas):
        try:
            md = _tarnwick.markdown_from_bytes(d)
        except Exception as e:
            md = "error: %s" % e
        hashes[f] = md
    t = time.process_time() - t
    best = t if best is None or t < best else best
print(json.dumps({"seconds": best, "md5": {f: hashlib.md5(m.encode()).hexdigest() for f, m in hashes.items()}}))
"""


def pool_pdfs(shared, seeds):
    files = []
    folders = [os.path.join(shared, "realpages", "pdf"), os.path.join(shared, "corpus", "pdf"),
               os.path.join(shared, "bench-data", "icdar2013")] + [os.path.join(s, "pdf") for s in seeds]
    for folder in folders:
        for dirpath, _, names in sorted(os.walk(folder)):
            files += sorted(os.path.join(dirpath, f) for f in names if f.endswith(".pdf"))
    return files


def time_module(moddir, files, runs):
    r = subprocess.run([PY, "-c", TIMER, str(runs)] + files, env=dict(os.environ, PYTHONPATH=moddir),
                       capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


def page_figures(rec):
    # compare_runs.py's figures of one page, and false headings on a page
    # without headings.
    e = rec.get("expected") or {}
    out = {"order": e.get("order"), "word_recall": e.get("word_recall")}
    if e.get("headings_expected"):
        out["headings"] = (e["headings_found"] / e["headings_expected"] +
                           (e["headings_ours_matched"] / e["headings_ours"] if e.get("headings_ours") else 0)) / 2
    elif e.get("headings_ours") is not None:
        # (Unlike compare_runs.py, a page that should head nothing counts
        # too: each false heading on it makes it worse.)
        out["headings"] = 1.0 / (1.0 + e["headings_ours"])
    if e.get("lists_expected"):
        out["lists"] = e["lists_found"] / e["lists_expected"]
    t = e.get("tables") or []
    cells = sum(x.get("cells", 0) for x in t)
    if cells:
        out["cells"] = sum(x.get("hit", 0) for x in t) / cells
        out["pos"] = sum(x.get("pos_hit", 0) for x in t) / cells
    return {k: v for k, v in out.items() if v is not None}


def pages_moved(with_rule, without, eps, repo=None):
    """Pages the rule makes better and worse (figures with the rule against without it); with
    `repo`, also the repositories holding such pages."""
    A = {r["file"]: page_figures(r) for r in with_rule["files"]}
    B = {r["file"]: page_figures(r) for r in without["files"]}
    better, worse, rb, rw = 0, 0, set(), set()
    for name in set(A) & set(B):
        d = [A[name][k] - B[name][k] for k in PAGE_FIGS if k in A[name] and k in B[name]]
        if any(x < -eps for x in d):
            worse += 1
            rw.add((repo or {}).get(name, "?"))
        elif any(x > eps for x in d):
            better += 1
            rb.add((repo or {}).get(name, "?"))
    return better, worse, len(rb), len(rw)


def icdar_moved(with_rule, without, eps):
    A = {d["name"]: d.get("f1") or 0.0 for d in with_rule["documents"]}
    B = {d["name"]: d.get("f1") or 0.0 for d in without["documents"]}
    better = sum(1 for n in set(A) & set(B) if A[n] - B[n] > eps)
    worse = sum(1 for n in set(A) & set(B) if B[n] - A[n] > eps)
    return better, worse


def load(out, name):
    with open(os.path.join(out, name + ".json")) as f:
        return json.load(f)


def fmt_gain(key, base, off):
    if base is None or off is None:
        return "n/a"
    g = (off - base) if key in LOWER_BETTER else (base - off)
    return "%+.3f" % g if abs(g) >= 0.0005 else "0"


def report(rules, results, outroot, sets, args, times):
    repo = {}
    sources = os.path.join(args.shared, "realpages", "SOURCES.tsv")
    if os.path.exists(sources):
        with open(sources) as f:
            for row in csv.DictReader(f, delimiter="\t"):
                repo[row["name"].removesuffix(".pdf") + ".pdf"] = row["repository"]
    base = {s: load(os.path.join(outroot, "_checkout"), s) for s in sets + ["icdar"]}
    lines = ["# Rule ablation", "",
             "Gain of each rule = figure with the rule - figure without it (inv: the other way round);",
             "above 0 the rule earns it. pages +/-: pages (ICDAR: documents) the rule makes better/worse;",
             "repos +/-: source repositories of the real pages with a page it makes better/worse; "
             "time: share of the pool's conversion time the rule costs. A set other than the real pages",
             "gets a row only where the rule moves something there.", ""]
    head = ["rule", "set"] + [short for _, short in QFIGS] + ["icdar F1", "pages +/-", "repos +/-", "time",
                                                             "files changed"]
    lines.append("| " + " | ".join(head) + " |")
    lines.append("|" + "---|" * len(head))
    base_time = times.get("_checkout", {}).get("seconds")
    base_md5 = times.get("_checkout", {}).get("md5", {})
    for rule in rules:
        name = rule["name"]
        err = results.get(name)
        if err:
            lines.append("| %s | error: %s |" % (name, err.splitlines()[0][:200]))
            continue
        out = os.path.join(outroot, name)
        share, changed = "n/a", "n/a"
        if base_time and times.get(name) is not None:
            share = "%+.1f%%" % (100.0 * (base_time - times[name]["seconds"]) / base_time)
            changed = str(sum(1 for f, h in times[name]["md5"].items() if base_md5.get(f) != h))
        for i, s in enumerate(sets):
            run = load(out, s)
            bs, rs = base[s]["summary"], run["summary"]
            cells = [fmt_gain(k, bs.get(k), rs.get(k)) for k, _ in QFIGS]
            b, w, rb, rw = pages_moved(base[s], run, args.eps, repo if s == "real" else None)
            if i > 0 and b == 0 and w == 0 and all(c == "0" for c in cells):
                continue
            icd = ""
            if i == 0:
                ic = load(out, "icdar")
                bi, wi = icdar_moved(base["icdar"], ic, args.eps)
                icd = "%s (%d/%d docs)" % (fmt_gain("f1", base["icdar"]["summary"]["all"]["pooled_f1"],
                                                   ic["summary"]["all"]["pooled_f1"]), bi, wi)
            lines.append("| %s | %s | %s | %s | %d/%d | %s | %s | %s |" % (
                name if i == 0 else "", s, " | ".join(cells), icd, b, w,
                "%d/%d" % (rb, rw) if s == "real" else "", share if i == 0 else "", changed if i == 0 else ""))
    if base_time:
        lines += ["", "checkout: %.3f s CPU for the pool's %d PDFs (best of %d); files changed: PDFs of the pool "
                  "whose Markdown differs without the rule" % (base_time, len(base_md5), args.time_runs)]
    text = "\n".join(lines) + "\n"
    with open(os.path.join(outroot, "table.md"), "w") as f:
        f.write(text)
    print(text)


def timing(args, names):
    """Each kept module timed over the pool, one at a time, the checkout first and last (its best
    time counts); the seconds and the Markdown hashes of each."""
    pdfs = pool_pdfs(args.shared, args.seeds)
    mod = lambda name: os.path.join(args.out, name, "module")
    times = {"_checkout": time_module(mod("_checkout"), pdfs, args.time_runs)}
    for name in names:
        times[name] = time_module(mod(name), pdfs, args.time_runs)
    again = time_module(mod("_checkout"), pdfs, args.time_runs)
    times["_checkout"]["seconds"] = min(times["_checkout"]["seconds"], again["seconds"])
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("rules")
    ap.add_argument("--seeds", nargs="*", default=[], help="pagegen folders (each holding pdf/)")
    ap.add_argument("--shared", default=None)
    ap.add_argument("--out", default="/tmp/rule_ablation")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--build-jobs", type=int, default=2)
    ap.add_argument("--score-jobs", type=int, default=2)
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--no-time", action="store_true")
    ap.add_argument("--time-runs", type=int, default=3)
    ap.add_argument("--eps", type=float, default=0.005, help="a page change below this is noise")
    ap.add_argument("--report-only", action="store_true", help="tabulate an earlier run in --out")
    ap.add_argument("--retime", action="store_true", help="with --report-only: time the kept modules again")
    args = ap.parse_args()
    if not (args.shared and os.path.isdir(os.path.join(args.shared, "realpages"))):
        found = find_shared("realpages")
        if not found:
            sys.exit("no shared folder with realpages/: give --shared")
        args.shared = os.path.dirname(found)
    args.shared = os.path.abspath(args.shared)
    rules = parse_rules(args.rules)
    if args.only:
        rules = [r for r in rules if r["name"] in args.only]
    os.makedirs(args.out, exist_ok=True)
    sets = ["real", "corpus"] + [os.path.basename(s.rstrip("/")) for s in args.seeds]
    results, times = {}, {}
    if not args.report_only:
        files = tracked_files()
        trees = [os.path.join(ROOT, "build-ablation", "tree%d" % i) for i in range(args.jobs)]
        queue = [{"name": "_checkout", "note": "", "edits": []}] + rules
        free = list(trees)
        with cf.ThreadPoolExecutor(args.jobs) as pool:
            running = {}
            while queue or running:
                while queue and free:
                    r = queue.pop(0)
                    t = free.pop()
                    running[pool.submit(run_one, r, t, files, args.out, args)] = t
                done, _ = cf.wait(running, return_when=cf.FIRST_COMPLETED)
                for fut in done:
                    free.append(running.pop(fut))
                    name, err, built, total = fut.result()
                    results[name] = err
                    print("%-40s %s (build %.0f s, all %.0f s)" % (name, "ERROR" if err else "ok", built, total),
                          flush=True)
                    if name == "_checkout" and err:
                        sys.exit("the checkout itself fails: " + err)
        with open(os.path.join(args.out, "state.json"), "w") as f:
            json.dump({"results": results, "times": {}}, f)
    elif os.path.exists(os.path.join(args.out, "state.json")):
        st = json.load(open(os.path.join(args.out, "state.json")))
        results, times = st["results"], st["times"]
    if not results:
        # A run still going: the rules scored so far.
        rules = [r for r in rules if os.path.exists(os.path.join(args.out, r["name"], "icdar.json"))]
        results = {r["name"]: None for r in rules}
    if not args.report_only and not args.no_time or args.retime:
        times = timing(args, [r["name"] for r in rules if not results.get(r["name"])])
        with open(os.path.join(args.out, "state.json"), "w") as f:
            json.dump({"results": results, "times": times}, f)
    report(rules, results, args.out, sets, args, times)


if __name__ == "__main__":
    main()
