# Every function of _tarnwick called as its stub allows; mypy --strict finds nothing here.
import _tarnwick

doc = b"PK\x03\x04"
request = '{"scoped_replacements": []}'
docs: list[bytes | bytearray | list[int]] = [doc, bytearray(doc), [80, 75, 3, 4]]

fmt: str = _tarnwick.detect_format(doc)
report: str = _tarnwick.inspect_pdf_json(doc)
fonts: str = _tarnwick.inspect_pdf_fonts_json(content=doc)
ir: str = _tarnwick.extract_ir_json(doc, "docx")
docling: str = _tarnwick.docling_from_bytes(doc, format=None)
created: bytes = _tarnwick.create_document_from_markdown("## Section: a\n", "docx")
raw: bytes = _tarnwick.apply_ooxml_patch_json(doc, '{"edits": []}')
patched: list[bytes] = [
    _tarnwick._patch_docx_json(doc, request),
    _tarnwick._patch_pptx_json(doc, request),
    _tarnwick._patch_xlsx_json(doc, patch_json=request),
]
reports: list[str] = [
    _tarnwick._patch_docx_json_with_report(doc, request),
    _tarnwick._patch_pptx_json_with_report(doc, request),
    _tarnwick._patch_xlsx_json_with_report(doc, request),
    _tarnwick._patch_docx_batch_json_with_report(docs, request),
    _tarnwick._patch_pptx_batch_json_with_report((doc,), request, 2),
    _tarnwick._patch_xlsx_batch_json_with_report(docs, request, workers=None),
]
batches: list[list[bytes]] = [
    _tarnwick._patch_docx_batch_json(docs, request),
    _tarnwick._patch_pptx_batch_json(docs, request, workers=0),
    _tarnwick._patch_xlsx_batch_json([doc], request, None),
]
markdown: str = _tarnwick.markdown_from_bytes(
    doc,
    "pdf",
    include_document_properties=True,
    use_first_row_as_header=False,
    include_headers_footers=True,
    include_formulas=False,
    include_frontmatter=False,
    force_extract=True,
    markdown_style="human",
)
settings: _tarnwick.RenderSettings = {"markdown_style": None, "include_frontmatter": True}
markdowns: list[str] = _tarnwick.markdown_from_bytes_batch(docs, None, 4, **settings)
sheets: list[str] = _tarnwick.extract_sheet_names(doc)
tables: str = _tarnwick.extract_tables_ir_json(doc, True, streaming_rows=False,
                                               include_document_properties=True)
csv: str = _tarnwick.extract_csv_tables_ir_json(b"a;b\n", delimiter=";",
                                                include_document_properties=False)
