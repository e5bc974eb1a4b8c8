"""Spreadsheet throughput and memory: a generated 1,000,000-cell workbook (half
shared strings, a quarter styled numbers, a quarter formulas) through
extract_tables_ir_json (style-aware on and off) and markdown_from_bytes; the
sheet reader's MB/s of sheet XML on the largest corpus sheet
(sheetjs__large_strings.xlsx) beside python-calamine reading values; and two
CSVs (10,000,000 records "a,b" and 100 MB of short fields) through
extract_csv_tables_ir_json and markdown_from_bytes. Peak RSS is shown against
the size of the returned string, with the bound 2.5 x result + 200 MB.
Each measurement runs in a fresh process so that its peak RSS is its own.
python-calamine and openpyxl (read-only) are timed on the same workbook when
they are installed, as ratios; --peer-python names the interpreter of a
separate virtual environment that has them (default: this interpreter).

Usage: python3.12 bench/xlsx_csv_bench.py [--cells N] [--csv-mb M] [--rounds R]
         [--peer-python PATH]
(run from the repository root with the module importable, e.g.
PYTHONPATH=build/bindings).
"""

import argparse
import io
import os
import platform
import random
import subprocess
import sys
import tempfile
import time
import zipfile

NS_X = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
COLS = 4  # A, B: shared strings; C: styled number; D: formula


def make_workbook(cells, seed=1):
    rnd = random.Random(seed)
    rows = cells // COLS
    n_strings = max(1, rows // 2)
    words = ["alpha", "beta", "gamma", "delta", "omega", "kappa", "sigma", "theta"]
    sst = io.StringIO()
    sst.write(f'<sst xmlns="{NS_X}" count="{rows * 2}" uniqueCount="{n_strings}">')
    for i in range(n_strings):
        sst.write(f"<si><t>{rnd.choice(words)} {i}</t></si>")
    sst.write("</sst>")
    sheet = io.StringIO()
    sheet.write(f'<worksheet xmlns="{NS_X}"><sheetData>')
    for r in range(1, rows + 1):
        a, b = rnd.randrange(n_strings), rnd.randrange(n_strings)
        v = rnd.uniform(-1e6, 1e6)
        sheet.write(
            f'<row r="{r}"><c r="A{r}" t="s"><v>{a}</v></c><c r="B{r}" t="s"><v>{b}</v></c>'
            f'<c r="C{r}" s="1"><v>{v!r}</v></c><c r="D{r}"><f>C{r}*2</f><v>{v * 2!r}</v></c></row>'
        )
    sheet.write("</sheetData></worksheet>")
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        "</Types>",
        "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{NS_R}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook xmlns="{NS_X}" xmlns:r="{NS_R}"><sheets>'
        '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{NS_R}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{NS_R}/sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{NS_R}/styles" Target="styles.xml"/></Relationships>',
        "xl/styles.xml": f'<styleSheet xmlns="{NS_X}"><numFmts count="1"><numFmt numFmtId="164" '
        'formatCode="#,##0.00"/></numFmts><fonts count="1"><font/></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
        '<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>',
        "xl/sharedStrings.xml": sst.getvalue(),
        "xl/worksheets/sheet1.xml": sheet.getvalue(),
    }
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    return buf.getvalue(), rows * COLS


def make_shared_strings_workbook(count):
    """One sheet of one cell over a shared-string table of `count` entries."""
    sst = "".join(f"<si><t>shared string {i}</t></si>" for i in range(count))
    return _package({"xl/sharedStrings.xml": f'<sst xmlns="{NS_X}">{sst}</sst>'}, 1, '<c r="A1" t="s"><v>0</v></c>')


def make_many_sheets_workbook(count):
    """A workbook part listing `count` sheets."""
    return _package({}, count, "")


def _package(extra, sheets, cells):
    entries = "".join(f'<sheet name="S{i}" sheetId="{i + 1}" r:id="rId1"/>' for i in range(sheets))
    parts = {
        "xl/workbook.xml": f'<workbook xmlns="{NS_X}" xmlns:r="{NS_R}"><sheets>{entries}</sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{NS_R}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": f'<worksheet xmlns="{NS_X}"><sheetData>{cells}</sheetData></worksheet>',
        **extra,
    }
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    return buf.getvalue()


def make_csv(megabytes, seed=2):
    rnd = random.Random(seed)
    fields = ["ab", "cde", "12", "3.5", "x y", "zz", "wxyz", "1.25"]
    line_fields = 10
    lines = []
    size = 0
    target = megabytes * 1_000_000
    while size < target:
        line = ",".join(rnd.choice(fields) for _ in range(line_fields)) + "\n"
        lines.append(line)
        size += len(line)
    return "".join(lines).encode(), len(lines) * line_fields


# One measurement in a child process: prints seconds and peak RSS (KiB).
CHILD = r"""
import io, sys, time

def status_kib(key):
    # VmHWM/VmRSS of this process image (ru_maxrss would carry the parent's peak over exec).
    for line in open("/proc/self/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1])
path, what = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
if what.startswith("calamine"):
    from python_calamine import CalamineWorkbook
elif what == "openpyxl":
    import openpyxl
else:
    import _tarnwick
base = status_kib("VmRSS")
t0 = time.perf_counter()
if what == "ir":
    out = _tarnwick.extract_tables_ir_json(data)
elif what == "ir_styled":
    out = _tarnwick.extract_tables_ir_json(data, style_aware_values=True)
elif what == "markdown":
    out = _tarnwick.markdown_from_bytes(data)
elif what == "csv":
    out = _tarnwick.extract_csv_tables_ir_json(data)
elif what == "csv_markdown":
    out = _tarnwick.markdown_from_bytes(data, "csv")
elif what == "names":
    out = _tarnwick.extract_sheet_names(data)
elif what == "calamine":
    wb = CalamineWorkbook.from_filelike(io.BytesIO(data))
    out = wb.get_sheet_by_index(0).to_python()
elif what == "openpyxl":
    wb = openpyxl.load_workbook(io.BytesIO(data), read_only=True)
    out = [[c.value for c in row] for row in wb.worksheets[0].iter_rows()]
elif what == "calamine_all":
    wb = CalamineWorkbook.from_filelike(io.BytesIO(data))
    out = [wb.get_sheet_by_name(n).to_python() for n in wb.sheet_names]
elif what in ("markdown_str", "ir_str"):
    # Only the last step of the call: the result str built from its UTF-8.
    res = (_tarnwick.markdown_from_bytes if what == "markdown_str" else _tarnwick.extract_tables_ir_json)(data)
    utf8 = res.encode()
    del res
    t0 = time.perf_counter()
    out = utf8.decode()
dt = time.perf_counter() - t0
peak = status_kib("VmHWM")
print(dt, peak, base, len(out), sys.getsizeof(out) if isinstance(out, str) else len(out))
"""


def measure(path, what, rounds, python=sys.executable):
    best = None
    for _ in range(rounds):
        res = subprocess.run([python, "-c", CHILD, path, what], capture_output=True, text=True)
        if res.returncode != 0:
            return None, res.stderr.strip().splitlines()[-1] if res.stderr else "failed"
        dt, peak, base, size, memory = res.stdout.split()
        r = (float(dt), int(peak), int(base), (int(size), int(memory)))
        if best is None or r[0] < best[0]:
            best = r
    return best, None


def memory_note(peak_kib, size):
    """Peak RSS against the returned string, by its characters and by the
    memory the str object takes (2 bytes a character once one character is
    beyond Latin-1, such as the en dash of a table caption), and whether the
    peak is within 2.5 x result + 200 MB by each."""
    chars, memory = size
    peak = peak_kib * 1024
    within = lambda n: "within" if peak <= 2.5 * n + 200e6 else "OVER"
    return (f"result {chars / 1e6:.0f} M chars ({memory / 1e6:.0f} MB as str): "
            f"peak {peak / max(chars, 1):.2f} x chars ({within(chars)}), "
            f"{peak / max(memory, 1):.2f} x str ({within(memory)})")


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from fixtures import find_shared  # noqa: E402

CORPUS = find_shared("corpus") or "/work/shared/corpus"


def sheet_speed(tmp, args):
    """MB/s of sheet XML of the largest corpus sheet, ours beside calamine,
    with the part of our time that goes to building the returned str from
    the UTF-8 result (measured alone, in a fresh process)."""
    path = os.path.join(CORPUS, "xlsx", "sheetjs__large_strings.xlsx")
    if not os.path.exists(path):
        print("\nsheet reader: corpus workbook not found"); return
    with zipfile.ZipFile(path) as z:
        xml = sum(i.file_size for i in z.infolist() if i.filename.startswith("xl/worksheets/"))
    print(f"\nsheet reader: {os.path.basename(path)}, {xml / 1e6:.1f} MB of sheet XML (best of {args.rounds})")
    times = {}
    for what in ("markdown", "ir", "calamine_all"):
        python = args.peer_python if what.startswith("calamine") else sys.executable
        if what.startswith("calamine") and not available("python_calamine", python):
            print("  calamine   not installed"); continue
        r, err = measure(path, what, args.rounds, python)
        if r is None:
            print(f"  {what:10s} failed: {err}"); continue
        times[what] = r[0]
        line = f"  {what:10s} {r[0] * 1000:8.1f} ms  {xml / 1e6 / r[0]:7.1f} MB/s"
        if not what.startswith("calamine"):
            s, _ = measure(path, what + "_str", args.rounds)
            if s is not None:
                line += (f"  (the result str from its UTF-8: {s[0] * 1000:.1f} ms;"
                         f" the rest: {(r[0] - s[0]) * 1000:.1f} ms)")
        print(line)
    if "calamine_all" in times:
        for ours in ("markdown", "ir"):
            if ours in times:
                print(f"  {ours} is {times['calamine_all'] / times[ours]:.2f}x the speed of calamine (all sheets)")


def corpus_ratios(args):
    """Every corpus workbook: our Markdown and tables IR beside calamine
    reading the values of all sheets (best of --rounds each, in ms)."""
    folder = os.path.join(CORPUS, "xlsx")
    print(f"\ncorpus workbooks (best of {args.rounds}): markdown / tables IR / calamine ms, ratio = calamine / ours")
    for name in sorted(os.listdir(folder)):
        if ".expected." in name:
            continue
        path = os.path.join(folder, name)
        times = {}
        for what in ("markdown", "ir", "calamine_all"):
            python = args.peer_python if what.startswith("calamine") else sys.executable
            r, _ = measure(path, what, args.rounds, python)
            times[what] = r[0] * 1000 if r else None
        cells = [f"{times[w]:8.2f}" if times[w] is not None else "  failed" for w in ("markdown", "ir", "calamine_all")]
        ratio = ""
        if times["calamine_all"] and times["markdown"] and times["ir"]:
            ratio = f"  {times['calamine_all'] / times['markdown']:5.2f} {times['calamine_all'] / times['ir']:5.2f}"
        print(f"  {name[:48]:48s} {' '.join(cells)}{ratio}")


def available(module, python):
    return subprocess.run([python, "-c", f"import {module}"], capture_output=True).returncode == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cells", type=int, default=1_000_000)
    ap.add_argument("--csv-mb", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--peer-python", default=sys.executable,
                    help="interpreter with python-calamine and openpyxl installed")
    ap.add_argument("--sheet-speed-only", action="store_true",
                    help="only the sheet reader's MB/s beside calamine")
    ap.add_argument("--corpus-ratios", action="store_true",
                    help="only the speed of every corpus workbook beside calamine")
    args = ap.parse_args()

    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    print(f"machine: {platform.machine()} {os.cpu_count()} cpus, {platform.processor() or platform.platform()}")
    print(f"python: {sys.version.split()[0]}  commit: {commit}")

    with tempfile.TemporaryDirectory() as tmp:
        if args.sheet_speed_only:
            sheet_speed(tmp, args)
            return
        if args.corpus_ratios:
            corpus_ratios(args)
            return
        wb, cells = make_workbook(args.cells)
        wb_path = os.path.join(tmp, "bench.xlsx")
        open(wb_path, "wb").write(wb)
        print(f"\nworkbook: {cells} cells, {len(wb) / 1e6:.1f} MB zipped")
        results = {}
        for what in ["ir", "ir_styled", "markdown", "calamine", "openpyxl"]:
            peer = what in ("calamine", "openpyxl")
            python = args.peer_python if peer else sys.executable
            if peer and not available("python_calamine" if what == "calamine" else what, python):
                print(f"  {what:10s} not installed"); continue
            r, err = measure(wb_path, what, args.rounds if what != "openpyxl" else 1, python)
            if r is None:
                print(f"  {what:10s} failed: {err}"); continue
            dt, peak, base, size = r
            results[what] = dt
            print(f"  {what:10s} {dt:7.3f} s  {cells / dt / 1e6:6.2f} M cells/s  peak RSS {peak / 1024:7.1f} MiB"
                  f" (+{(peak - base) / 1024:.1f} MiB over the loaded input)  {memory_note(peak, size)}")
        for peer in ("calamine", "openpyxl"):
            if peer in results:
                for ours in ("ir", "ir_styled", "markdown"):
                    if ours in results:
                        print(f"  {ours} is {results[peer] / results[ours]:.2f}x the speed of {peer}")

        sst_path = os.path.join(tmp, "sst.xlsx")
        open(sst_path, "wb").write(make_shared_strings_workbook(1_000_000))
        empty_path = os.path.join(tmp, "empty.xlsx")
        open(empty_path, "wb").write(make_shared_strings_workbook(0))
        r, _ = measure(sst_path, "ir", args.rounds)
        r0, _ = measure(empty_path, "ir", args.rounds)
        if r and r0:
            print(f"\nshared strings: 1,000,000 entries read in {r[0] - r0[0]:.3f} s, "
                  f"{(r[1] - r[2] - (r0[1] - r0[2])) * 1024 / 1e6:.0f} bytes of peak RSS per entry")
        names_path = os.path.join(tmp, "names.xlsx")
        open(names_path, "wb").write(make_many_sheets_workbook(10_000))
        r, _ = measure(names_path, "names", args.rounds)
        if r:
            print(f"sheet names: 10,000 sheets listed in {r[0] * 1000:.1f} ms, peak RSS {r[1] / 1024:.1f} MiB")

        sheet_speed(tmp, args)

        records = b"a,b\n" * 10_000_000
        generated, csv_cells = make_csv(args.csv_mb)
        for label, data, fields in [("10,000,000 records a,b", records, 20_000_000),
                                    (f"{len(generated) / 1e6:.0f} MB of short fields", generated, csv_cells)]:
            csv_path = os.path.join(tmp, "bench.csv")
            open(csv_path, "wb").write(data)
            print(f"\ncsv: {label}, {len(data) / 1e6:.0f} MB, {fields} fields")
            for what in ("csv", "csv_markdown"):
                r, err = measure(csv_path, what, 1)
                if r is None:
                    print(f"  {what:12s} failed: {err}")
                    continue
                dt, peak, base, size = r
                print(f"  {what:12s} {dt:7.3f} s  {len(data) / 1e6 / dt:6.1f} MB/s  peak RSS {peak / 1024:7.1f} MiB"
                      f" ({(peak - base) * 1024 / fields:.0f} bytes per field over the loaded input)"
                      f"  {memory_note(peak, size)}")


if __name__ == "__main__":
    main()
