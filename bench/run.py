"""Per-call overhead of the module and detect_format throughput, against the
installed _tarnwick, each beside what a Python user would otherwise write,
as ratios (these machines are noisy). Prints the machine, compiler and commit."""

import io
import os
import platform
import subprocess
import sys
import time
import timeit
import zipfile

import _tarnwick as t

HERE = os.path.dirname(os.path.abspath(__file__))


def sh(*cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, cwd=HERE).stdout.strip()
    except OSError:
        return "?"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "?"


def per_call(fn, number):
    """Best of 5 runs, in nanoseconds per call."""
    return min(timeit.repeat(fn, number=number, repeat=5)) / number * 1e9


def seconds(fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def package_with_entries(n):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        z.writestr("[Content_Types].xml", b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        for i in range(n):
            z.writestr(f"xl/worksheets/sheet{i}.xml", b"<a/>")
        z.writestr("xl/workbook.xml", b"<workbook/>")
    return buf.getvalue()


def python_sniff(data):
    """What a caller would write without the module: header test, then zipfile."""
    if data[:1024].lstrip(b"\t\n\x0c\r ").startswith(b"%PDF-"):
        return ".pdf"
    names = set(zipfile.ZipFile(io.BytesIO(data)).namelist())
    for part, ext in (("word/document.xml", ".docx"), ("xl/workbook.xml", ".xlsx"),
                      ("ppt/presentation.xml", ".pptx")):
        if part in names:
            return ext
    raise ValueError("not detected")


def main():
    print(f"machine:  {platform.machine()} {cpu_model()}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}")
    print(f"compiler: {sh('c++', '--version').splitlines()[0] if sh('c++', '--version') else '?'}")
    print(f"commit:   {sh('git', 'rev-parse', '--short', 'HEAD')}  python {platform.python_version()}  module {t.__file__}")
    print()

    small = b"%PDF-1.7"
    ns_call = per_call(lambda: t.detect_format(small), 200_000)
    ns_kw = per_call(lambda: t.detect_format(content=small), 200_000)
    ns_base = per_call(lambda: small.startswith(b"%PDF-"), 200_000)
    print(f"detect_format(b'%PDF-1.7')            {ns_call:8.0f} ns/call   ({ns_call / ns_base:.1f}x bytes.startswith, {ns_base:.0f} ns)")
    print(f"detect_format(content=b'%PDF-1.7')    {ns_kw:8.0f} ns/call")
    ns_err = per_call(lambda: _swallow(t.extract_csv_tables_ir_json, b"", ";;"), 100_000)
    print(f"argument error raised and caught      {ns_err:8.0f} ns/call")
    ns_kwargs = per_call(lambda: _swallow(t.markdown_from_bytes, b"", "txt", include_formulas=False,
                                          markdown_style="human"), 100_000)
    print(f"markdown_from_bytes, 2 settings, error {ns_kwargs:7.0f} ns/call")
    print()

    for size_mb in (1, 10, 100):
        data = b"%PDF-1.7\n" + os.urandom(1024) * (size_mb * 1024)
        s = seconds(lambda: t.detect_format(data))
        copy = seconds(lambda: bytearray(data))
        print(f"detect_format on {size_mb:3d} MB PDF            {s * 1e6:8.1f} us   "
              f"(one Python copy of the bytes: {copy * 1e3:.2f} ms)")
    print()

    # The input copy every call makes: a non-ZIP input fails at once after it.
    for size_mb in (1, 100):
        data = b"x" * (size_mb << 20)
        s = seconds(lambda: _swallow(t.extract_sheet_names, data))
        copy = seconds(lambda: bytearray(data))
        print(f"extract_sheet_names on {size_mb:3d} MB non-ZIP   {s * 1e3:8.2f} ms   "
              f"({size_mb / 1024 / s:.1f} GB/s; one Python copy of the bytes: {copy * 1e3:.2f} ms)")
    print()

    for n in (2_000, 20_000):
        data = package_with_entries(n)
        s = seconds(lambda: t.detect_format(data))
        py = seconds(lambda: python_sniff(data))
        assert t.detect_format(data) == python_sniff(data) == ".xlsx"
        print(f"detect_format on package, {n:6d} entries {s * 1e3:8.2f} ms   "
              f"({len(data) / 1e6:.1f} MB; zipfile sniff {py * 1e3:.2f} ms, {py / s:.1f}x slower)")


def _swallow(fn, *args, **kwargs):
    try:
        fn(*args, **kwargs)
    except (ValueError, TypeError):
        pass


if __name__ == "__main__":
    sys.exit(main())
