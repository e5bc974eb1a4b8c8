"""Document creation from Markdown at scale: a long Markdown table to DOCX,
a workbook of many cells (half of them repeated texts) to XLSX, and many
slides with notes to PPTX. Each case runs at 1x, 2x and 4x its size in a
fresh process, so that time and peak memory per unit show whether both grow
linearly. Prints the machine, compiler and commit.

    PYTHONPATH=build/bindings python3.12 bench/create_bench.py"""

import os
import platform
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def sh(*cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, cwd=HERE).stdout.strip()
    except OSError:
        return "?"


def docx_table(rows):
    """About 100 bytes per row: 50,000 rows are 5 MB of Markdown."""
    lines = ["## Section: body", "", "Intro with a [link](https://example.org/a).", "",
             "### Big table", "| Id | Name | Note | Amount |", "|---|---|---|---|"]
    lines += [f"| {i} | name number {i} | a note about [row {i}](https://example.org/rows/{i}) "
              f"| {i * 1.5} |" for i in range(rows)]
    return "\n".join(lines) + "\n"


def xlsx_cells(cells):
    """Ten cells per row; every other cell is one of 100 repeated texts."""
    rows = cells // 10
    out = ["## Sheet: Data", ""]
    for r in range(rows):
        out.append("| " + " | ".join(f"repeat {c % 100}" if c % 2 else f"unique {r}-{c}"
                                      for c in range(10)) + " |")
    out += [f"A{r + 1}=`=LEN(B{r + 1})`" for r in range(0, rows, 50)]
    return "\n".join(out) + "\n"


def pptx_slides(slides):
    out = []
    for s in range(1, slides + 1):
        out += [f"## Slide {s} - Title {s}", "", f"Title {s}", f"Point one of slide {s}",
                f"See [more](https://e.org/{s})", "| a | b |", "| 1 | 2 |", "",
                "### Notes", f"Say something about slide {s}", ""]
    return "\n".join(out) + "\n"


CASES = {
    "docx_table_rows": (docx_table, "docx", 50_000),
    "xlsx_cells": (xlsx_cells, "xlsx", 200_000),
    "pptx_slides": (pptx_slides, "pptx", 2_000),
}


def child(case, scale):
    import _tarnwick as t
    build, fmt, base = CASES[case]
    n = base * scale
    md = build(n)
    rss_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        data = t.create_document_from_markdown(md, fmt)
        best = min(best, time.perf_counter() - start)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(n, len(md), len(data), best, rss_before, peak)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child(sys.argv[2], int(sys.argv[3]))
        return
    print(f"machine:  {platform.machine()} {os.cpu_count()} cpus, python {platform.python_version()}")
    print(f"compiler: {(sh('c++', '--version').splitlines() or ['?'])[0]}")
    print(f"commit:   {sh('git', 'rev-parse', '--short', 'HEAD')}")
    print(f"{'case':<16} {'units':>9} {'md MB':>7} {'out MB':>7} {'s':>7} {'us/unit':>8} "
          f"{'peak MB':>8} {'peak-base B/unit':>16}")
    for case in CASES:
        for scale in (1, 2, 4):
            out = subprocess.run([sys.executable, __file__, "--child", case, str(scale)],
                                 capture_output=True, text=True, check=True).stdout.split()
            n, md_len, out_len = int(out[0]), int(out[1]), int(out[2])
            secs, base_kb, peak_kb = float(out[3]), int(out[4]), int(out[5])
            print(f"{case:<16} {n:>9} {md_len / 1e6:>7.1f} {out_len / 1e6:>7.2f} {secs:>7.3f} "
                  f"{secs / n * 1e6:>8.2f} {peak_kb / 1024:>8.0f} {(peak_kb - base_kb) * 1024 / n:>16.0f}")


if __name__ == "__main__":
    main()
