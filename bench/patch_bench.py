"""Patch engine throughput against the _tarnwick on PYTHONPATH, beside what a
Python user would otherwise write (zipfile + re), as ratios. Inputs are
generated with a fixed seed. Prints the machine, compiler and commit.

    PYTHONPATH=build/bindings python3.12 bench/patch_bench.py
"""

import io
import json
import os
import platform
import random
import re
import resource
import subprocess
import sys
import time
import zipfile

import _tarnwick as t

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def header():
    here = os.path.dirname(os.path.abspath(__file__))
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                            cwd=here).stdout.strip()
    cc = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    print(f"# {platform.node()} {platform.machine()} cpus={os.cpu_count()} | {cc} | commit {commit} | "
          f"python {sys.version.split()[0]}")


def pkg(parts):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        for n, s in parts.items():
            z.writestr(n, s)
    return b.getvalue()


def docx_of(paragraphs):
    body = "".join(paragraphs)
    return pkg({"word/document.xml": f'<w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>'})


def timed(f, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - start)
    return best


def rss_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def python_rewrite(data):
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for name in sorted(src.namelist(), key=str.encode):
            z.writestr(name, src.read(name))
    return out.getvalue()


def main():
    header()
    rnd = random.Random(7)

    # 1. Load + save of a 60 MB package with 200 media files.
    media = {f"word/media/image{i}.png": rnd.randbytes(300_000) for i in range(200)}
    big = pkg({"word/document.xml": f'<w:document xmlns:w="{W}"><w:body/></w:document>', **media})
    before = rss_mb()
    ours = timed(lambda: t.apply_ooxml_patch_json(big, "{}"), 2)
    during = rss_mb()
    theirs = timed(lambda: python_rewrite(big), 2)
    print(f"rewrite {len(big) / 1e6:.0f} MB / 200 media: {ours:.2f} s (zipfile {theirs:.2f} s, "
          f"ratio {theirs / ours:.2f}x), peak RSS {during:.0f} MB ({during - before:.0f} MB above the "
          f"{before:.0f} MB held before the call)")

    # 2. Case-insensitive search over a 60 MB part, raw path.
    words = ["alpha", "Beta", "GAMMA", "delta", "epsilon"]
    text = " ".join(rnd.choice(words) for _ in range(10_000_000))[:60_000_000]
    doc = pkg({"word/document.xml": f"<d>{text}</d>"})
    # The search itself is the time above a request that changes nothing.
    rewrite = timed(lambda: t._patch_docx_json(doc, "{}"), 3)
    for policy in ("exact", "case_insensitive"):
        req = json.dumps({"replace_body_title": {"from": "GAMMA" if policy == "exact" else "gamma",
                                                 "to": "x", "match_policy": policy}})
        ours = timed(lambda: t._patch_docx_json(doc, req), 3)
        print(f"{policy} replace over 60 MB: {60 / ours:.0f} MB/s incl. load+save, "
              f"{60 / max(ours - rewrite, 1e-9):.0f} MB/s for the replacement alone")
    theirs = timed(lambda: re.sub("gamma", "x", text, flags=re.IGNORECASE), 2)
    print(f"  (re.sub with IGNORECASE alone: {60 / theirs:.0f} MB/s)")

    # 3. Formatting-preserving path, 15 MB vs 60 MB of paragraphs.
    for n in (125_000, 500_000):
        paras = [f"<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Hel</w:t></w:r><w:r><w:t>lo {i} world</w:t></w:r></w:p>"
                 for i in range(n)]
        d = docx_of(paras)
        r = json.dumps({"scoped_replacements": [{"scope": "body", "replace": {
            "from": "Hello", "to": "Bye", "preserve_formatting": True}}]})
        size = sum(map(len, paras)) / 1e6
        print(f"preserve_formatting over {size:.0f} MB ({n} paragraphs): {timed(lambda: t._patch_docx_json(d, r)):.2f} s")

    # 4. Hostile part: 1 MB of unclosed paragraph openers.
    hostile = docx_of(["<w:p>"] * 200_000)
    r = json.dumps({"scoped_replacements": [["body", ["zzz", "y", "all", "exact", True]]]})

    def run_hostile():
        try:
            t._patch_docx_json(hostile, r)
        except ValueError:
            pass
    print(f"1 MB of unclosed <w:p> openers: {timed(run_hostile):.3f} s")

    # 5. Report JSON: the text alone, at two package sizes (linear in the bytes).
    for n in (50, 200):
        p = pkg({"word/document.xml": "<d/>", **{k: v for k, v in list(media.items())[:n]}})
        rewrite = timed(lambda: t.apply_ooxml_patch_json(p, "{}"))
        report = timed(lambda: t._patch_docx_json_with_report(p, "{}"))
        mb = len(p) / 1e6
        print(f"report JSON of a {mb:.0f} MB package: {report:.2f} s incl. rewrite, "
              f"text alone {(report - rewrite) * 1000 / mb:.1f} ms/MB")

    # 6. Sheet rename over worksheets full of formulas, two sizes.
    for sheets in (50, 200):
        wb = ("<workbook><sheets>" + "".join(f'<sheet name="S{i}" sheetId="{i + 1}"/>' for i in range(sheets))
              + "</sheets><definedNames><definedName name=\"r\">S0!$A$1</definedName></definedNames></workbook>")
        sheet = ("<worksheet><sheetData>" + "".join(
            f'<row r="{k + 1}"><c r="A{k + 1}"><f>S0!B{k}+\'S1\'!C{k}*S{k % sheets}!D1</f><v>1</v></c></row>'
            for k in range(10_000)) + "</sheetData></worksheet>")
        x = pkg({"xl/workbook.xml": wb, **{f"xl/worksheets/sheet{i + 1}.xml": sheet for i in range(sheets)}})
        r = json.dumps({"rename_sheets": [{"from": "S0", "to": "First Sheet"}]})
        print(f"rename over {sheets} worksheets x 10,000 formulas: {timed(lambda: t._patch_xlsx_json(x, r), 1):.2f} s")

    # 7. cell_text over a shared-strings part, two sizes.
    for n in (250_000, 1_000_000):
        ss = "<sst>" + "".join(f"<si><r><rPr><b/></rPr><t>Tot</t></r><r><t>al {i}</t></r></si>" for i in range(n)) + "</sst>"
        x = pkg({"xl/sharedStrings.xml": ss, "xl/worksheets/sheet1.xml": "<worksheet><sheetData/></worksheet>"})
        r = json.dumps({"scoped_replacements": [["cell_text", ["Total", "Sum", "all", "exact", True]]]})
        print(f"cell_text over {n} shared strings ({len(ss) / 1e6:.0f} MB): "
              f"{timed(lambda: t._patch_xlsx_json(x, r), 1):.2f} s")

    # 8. Batch speed-up over 200 mid-size documents.
    vocab = ["".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(5000)]
    docs = [docx_of([f"<w:p><w:r><w:t>keep {i} {j} " + " ".join(rnd.choice(vocab) for _ in range(40))
                     + "</w:t></w:r></w:p>" for j in range(1000)]) for i in range(200)]
    print(f"  (200 DOCX of {sum(map(len, docs)) / 200e3:.0f} KB each, about 300 KB of XML each)")
    r = json.dumps({"scoped_replacements": [["body", ["keep", "kept", "all", "exact", True]]]})
    base = None
    for w in (1, 2, 4, 8):
        s = timed(lambda: t._patch_docx_batch_json(docs, r, workers=w), 2)
        base = base or s
        print(f"batch of 200 DOCX, workers={w}: {s:.2f} s (speed-up {base / s:.2f}x)")


if __name__ == "__main__":
    main()
