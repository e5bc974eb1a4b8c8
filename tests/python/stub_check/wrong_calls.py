# Each marked line is a mistake the stubs let mypy find (the runtime raises
# TypeError for the first four and ignores the misspelt keyword).
import _tarnwick

_tarnwick.markdown_from_bytes("report.docx")  # error: a path, not the bytes
_tarnwick.markdown_from_bytes(b"", include_formulas=1)  # error: 1 is not a bool
_tarnwick.markdown_from_bytes(b"", include_frontmater=False)  # error: misspelt setting
_tarnwick.markdown_from_bytes_batch(b"one document")  # error: bytes is not a list of documents
_tarnwick.extract_csv_tables_ir_json(b"", delimiter=59)  # error: an int delimiter
package: bytes = _tarnwick._patch_docx_json_with_report(b"", "{}")  # error: returns str
