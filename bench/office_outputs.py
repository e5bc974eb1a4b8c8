"""Dumps every output of the office and CSV conversions of a corpus into one
directory, one file per (document, call), so that two builds can be compared
with `diff -r`.

Usage (from the repository root):
  PYTHONPATH=build/bindings python3.12 bench/office_outputs.py CORPUS OUTDIR
then the same with another build's module and `diff -r OUTDIR1 OUTDIR2`.
An error is dumped as its exception type and text, so that a changed error
shows as a difference too.
"""

import os
import sys

import _tarnwick as tw

MARKDOWN_VARIANTS = {
    "md": {},
    "md_props": {"include_document_properties": True},
    "md_human": {"markdown_style": "human", "include_document_properties": True},
    "md_plain": {"use_first_row_as_header": False, "include_formulas": False,
                 "include_frontmatter": False},
}


def calls(kind):
    for name, settings in MARKDOWN_VARIANTS.items():
        yield name, lambda d, s=settings: tw.markdown_from_bytes(d, kind, **s)
    yield "ir", lambda d: tw.extract_ir_json(d, kind)
    yield "docling", lambda d: tw.docling_from_bytes(d, kind)
    if kind == "xlsx":
        yield "tables", lambda d: tw.extract_tables_ir_json(d)
        yield "tables_styled", lambda d: tw.extract_tables_ir_json(
            d, style_aware_values=True, include_document_properties=True)
        yield "names", lambda d: "\n".join(tw.extract_sheet_names(d))
    if kind == "csv":
        yield "tables", lambda d: tw.extract_csv_tables_ir_json(d)
        yield "tables_semicolon", lambda d: tw.extract_csv_tables_ir_json(
            d, ";", include_document_properties=True)


def main():
    corpus, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    count = 0
    for kind in ("docx", "pptx", "xlsx", "csv"):
        folder = os.path.join(corpus, kind)
        for name in sorted(os.listdir(folder)):
            if ".expected." in name:
                continue
            data = open(os.path.join(folder, name), "rb").read()
            for call, fn in calls(kind):
                try:
                    text = fn(data)
                except Exception as e:  # noqa: BLE001 - the error is the output
                    text = f"{type(e).__name__}: {e}"
                with open(os.path.join(outdir, f"{name}.{call}"), "w", encoding="utf-8",
                          errors="surrogatepass") as f:
                    f.write(text)
                count += 1
    print(f"{count} outputs in {outdir}")


if __name__ == "__main__":
    main()
