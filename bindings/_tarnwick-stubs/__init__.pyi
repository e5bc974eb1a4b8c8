# Types and help for the _tarnwick extension module. The module's own doc
# strings hold only the signatures; what an editor shows comes from here.
#
# Every function takes the document as bytes (read the file with
# open(path, "rb").read()), works in memory and raises TypeError for an
# argument of the wrong type and ValueError, with the library's own message,
# for a document it cannot read, a limit it hits, or a request it cannot decode.

from collections.abc import Sequence
from typing import SupportsIndex, TypedDict, Unpack, type_check_only

__all__ = [
    "detect_format",
    "inspect_pdf_json",
    "inspect_pdf_fonts_json",
    "extract_ir_json",
    "docling_from_bytes",
    "create_document_from_markdown",
    "apply_ooxml_patch_json",
    "_patch_docx_json",
    "_patch_pptx_json",
    "_patch_xlsx_json",
    "_patch_docx_json_with_report",
    "_patch_pptx_json_with_report",
    "_patch_xlsx_json_with_report",
    "_patch_docx_batch_json",
    "_patch_pptx_batch_json",
    "_patch_xlsx_batch_json",
    "_patch_docx_batch_json_with_report",
    "_patch_pptx_batch_json_with_report",
    "_patch_xlsx_batch_json_with_report",
    "markdown_from_bytes",
    "markdown_from_bytes_batch",
    "extract_sheet_names",
    "extract_tables_ir_json",
    "extract_csv_tables_ir_json",
]

# The items a batch accepts: bytes, a bytearray, or any sequence of ints 0..255.
_Document = bytes | bytearray | Sequence[int]

@type_check_only
class RenderSettings(TypedDict, total=False):
    """The keyword arguments of markdown_from_bytes and markdown_from_bytes_batch.

    Each is optional; the default is in brackets. Other keywords are ignored.
    include_document_properties [False]: print the document properties block.
    use_first_row_as_header [True]: a table's first row becomes its header row.
    include_headers_footers [True]: keep DOCX header and footer sections.
    include_formulas [True]: print the formulas of each XLSX sheet.
    include_frontmatter [True]: start with the "<!-- tarnwick: ... -->" line.
    force_extract [False]: extract the text of a PDF classified as scanned.
    markdown_style ["compact"]: "compact" or "human" (the form of the
    properties and formulas blocks); anything else raises ValueError.
    """

    include_document_properties: bool
    use_first_row_as_header: bool
    include_headers_footers: bool
    include_formulas: bool
    include_frontmatter: bool
    force_extract: bool
    markdown_style: str | None

def detect_format(content: bytes) -> str:
    """The format of the document in `content`: ".docx", ".xlsx", ".pptx" or ".pdf".

    CSV is never detected (pass format="csv" to the conversions instead).
    Raises ValueError "Could not detect format from file content (...)" or the
    ZIP reader's message when the bytes are none of these.
    """

def inspect_pdf_json(content: bytes) -> str:
    """The diagnostics of a PDF as a JSON object text.

    Keys: classification ("TextBased", "Scanned", "ImageBased" or "Mixed"),
    confidence, page_count, pages_needing_ocr (1-based page numbers) and
    has_encoding_issues. Raises ValueError with the PDF error text, for example
    "PDF is encrypted" or "Not a PDF: ...".
    """

def inspect_pdf_fonts_json(content: bytes) -> str:
    """The PDF diagnostics and the fonts its text uses, as a JSON object text.

    Keys: diagnostics (as inspect_pdf_json) and fonts, one object per font with
    font_name, raw_font_names, resource_names, pages and text_item_count.
    Raises ValueError with the PDF error text.
    """

def extract_ir_json(content: bytes, format: str | None = None) -> str:
    """The document as the library's JSON document model (the IR).

    `format` is "docx", "xlsx", "csv", "pptx" or "pdf" (a leading dot and any
    case are fine); None sniffs the bytes, and CSV must be named. Raises
    ValueError with the reader's message for a document it cannot read.
    """

def docling_from_bytes(content: bytes, format: str | None = None) -> str:
    """The document as DoclingDocument JSON (schema version 1.9.0).

    `format` as for extract_ir_json. Raises ValueError with the reader's
    message for a document it cannot read.
    """

def create_document_from_markdown(markdown: str, format: str) -> bytes:
    """A new DOCX, XLSX or PPTX package built from Markdown in tarnwick's layout.

    The layout is the one markdown_from_bytes writes: "## Section: name"
    (DOCX), "## Sheet: name" (XLSX) or "## Slide n - title" (PPTX) headings,
    pipe tables, "### Comments" and "### Notes" blocks. `format` is "docx",
    "xlsx" or "pptx". Raises ValueError "failed to parse markdown: cannot
    determine document kind from markdown content" when no such heading (or
    front-matter line) is found, and "format must be one of: docx, xlsx, pptx
    (got ...)" for another format.
    """

def apply_ooxml_patch_json(content: bytes, patch_json: str) -> bytes:
    """The package with literal edits of named parts and an optional title.

    `patch_json` is {"edits": [{"part": "word/document.xml", "from": ...,
    "to": ...}], "core_title": ...}; each edit replaces the first occurrence of
    `from` in the raw XML of that part. Raises ValueError "json error: ..." for
    a bad request, "missing part: ..." or "text not found in ...: ...".
    """

def _patch_docx_json(content: bytes, patch_json: str) -> bytes:
    """The DOCX package with the find-and-replace request `patch_json` applied.

    The request has set_core_title, replace_body_title and scoped_replacements
    (scopes such as "body", "headers", "comments", "all_text"). Raises
    ValueError "json error: ..." for a bad request, "text not found in ...: ..."
    when a replacement finds nothing, "zip error: ..." for a broken package.
    """

def _patch_pptx_json(content: bytes, patch_json: str) -> bytes:
    """The PPTX package with the find-and-replace request `patch_json` applied.

    The request has set_core_title and scoped_replacements (scopes such as
    "slide_titles", "slide_body", "notes", "all_text"). Raises ValueError as
    _patch_docx_json does.
    """

def _patch_xlsx_json(content: bytes, patch_json: str) -> bytes:
    """The XLSX package with the request `patch_json` applied.

    The request has set_core_title, rename_sheets and scoped_replacements
    (scopes such as "sheet_names", "cell_text", "shared_strings", "all_text").
    Raises ValueError as _patch_docx_json does.
    """

def _patch_docx_json_with_report(content: bytes, patch_json: str) -> str:
    """As _patch_docx_json, returned as JSON text with the counts of the run.

    {"content": [byte values of the new package], "report": {"parts_scanned":
    n, "parts_modified": n, "replacements_applied": n}}. A request that cannot
    be decoded raises ValueError with the JSON message alone (no "json error: ").
    """

def _patch_pptx_json_with_report(content: bytes, patch_json: str) -> str:
    """As _patch_pptx_json, returned as JSON text with the counts of the run.

    Same shape as _patch_docx_json_with_report.
    """

def _patch_xlsx_json_with_report(content: bytes, patch_json: str) -> str:
    """As _patch_xlsx_json, returned as JSON text with the counts of the run.

    Same shape as _patch_docx_json_with_report.
    """

def _patch_docx_batch_json(
    contents: Sequence[_Document], patch_json: str, workers: SupportsIndex | None = None
) -> list[bytes]:
    """One DOCX request applied to many packages; the new packages in input order.

    `workers`: threads to use (None: one per processor; 0 or 1: one by one).
    The first failing document fails the whole call with its ValueError.
    Ctrl-C stops the batch: no further document starts, KeyboardInterrupt is raised.
    """

def _patch_pptx_batch_json(
    contents: Sequence[_Document], patch_json: str, workers: SupportsIndex | None = None
) -> list[bytes]:
    """One PPTX request applied to many packages; the new packages in input order.

    `workers` and errors as for _patch_docx_batch_json.
    """

def _patch_xlsx_batch_json(
    contents: Sequence[_Document], patch_json: str, workers: SupportsIndex | None = None
) -> list[bytes]:
    """One XLSX request applied to many packages; the new packages in input order.

    `workers` and errors as for _patch_docx_batch_json.
    """

def _patch_docx_batch_json_with_report(
    contents: Sequence[_Document], patch_json: str, workers: SupportsIndex | None = None
) -> str:
    """As _patch_docx_batch_json, as one JSON array of report objects in input order.

    Each object has the shape of _patch_docx_json_with_report's result; a bad
    request raises ValueError "json error: ...".
    """

def _patch_pptx_batch_json_with_report(
    contents: Sequence[_Document], patch_json: str, workers: SupportsIndex | None = None
) -> str:
    """As _patch_pptx_batch_json, as one JSON array of report objects in input order."""

def _patch_xlsx_batch_json_with_report(
    contents: Sequence[_Document], patch_json: str, workers: SupportsIndex | None = None
) -> str:
    """As _patch_xlsx_batch_json, as one JSON array of report objects in input order."""

def markdown_from_bytes(
    content: bytes, format: str | None = None, **render_settings: Unpack[RenderSettings]
) -> str:
    """The document as Markdown.

    `format` is "docx", "xlsx", "csv", "pptx" or "pdf" (None sniffs the bytes;
    CSV must be named). The render settings are keyword arguments (see
    RenderSettings). Raises TypeError for a setting of the wrong type,
    ValueError for a bad markdown_style and, with the reader's message, for a
    document it cannot read.
    """

def markdown_from_bytes_batch(
    contents: Sequence[_Document],
    format: str | None = None,
    workers: SupportsIndex | None = None,
    **render_settings: Unpack[RenderSettings],
) -> list[str]:
    """Many documents as Markdown, in input order, converted on a thread pool.

    `format` and the render settings apply to every document. `workers`:
    threads to use (None or 0: one per processor). The first failing document
    fails the whole call with its ValueError. Ctrl-C stops the batch: no further
    document starts, the running ones finish, KeyboardInterrupt is raised.
    """

def extract_sheet_names(content: bytes) -> list[str]:
    """The sheet names of an XLSX workbook, in workbook order.

    Raises ValueError with the reader's message for a package it cannot read.
    """

def extract_tables_ir_json(
    content: bytes,
    style_aware_values: bool = False,
    streaming_rows: bool = False,
    include_document_properties: bool = False,
) -> str:
    """The sheets of an XLSX workbook as tables in the JSON document model.

    style_aware_values: format numbers and dates by their cells' number formats.
    streaming_rows: accepted for compatibility; the result is the same.
    include_document_properties: add the workbook's properties.
    Raises ValueError with the reader's message.
    """

def extract_csv_tables_ir_json(
    content: bytes, delimiter: str = ",", include_document_properties: bool = False
) -> str:
    """A CSV file (UTF-8) as one table in the JSON document model.

    `delimiter` is one ASCII character ("expected a string of length 1" or
    "delimiter must be a single-byte character" otherwise). Raises ValueError
    "CSV parse error: ..." for a file that is not UTF-8 or cannot be read.
    """
