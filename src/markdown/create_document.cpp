/*
 * Joins the Markdown parser to the three package writers: the text becomes a document IR, one
 * writer turns that into bytes, and each kind of error is formatted into a plain message.
 */
#include "markdown/create_document.hpp"

#include "core/format.hpp"
#include "docx/docx_writer.hpp"
#include "markdown/markdown_parser.hpp"
#include "pptx/pptx_writer.hpp"
#include "xlsx/xlsx_writer.hpp"

namespace tarnwick::markdown {

Result<std::string, std::string> create_document_from_markdown(std::string_view markdown,
                                                               std::string_view format) {
  auto ir = parse_markdown_document(markdown);
  if (!ir) return unexpected("failed to parse markdown: " + format_markdown_parse_error(ir.error()));
  std::optional<core::DocumentFormat> chosen = core::parse_format_name(format);
  // An unknown name leaves `chosen` empty, which equals no format, so it falls through to the last
  // message. DOCX has its own branch because its error type needs another formatter.
  if (chosen == core::DocumentFormat::Docx) {
    auto bytes = docx::write_docx_document(*ir);
    if (!bytes) return unexpected(core::format_docx_error(bytes.error()));
    return std::move(bytes).value();
  }
  if (chosen == core::DocumentFormat::Xlsx || chosen == core::DocumentFormat::Pptx) {
    // Both writers must return the same type for this conditional to compile.
    auto bytes = chosen == core::DocumentFormat::Xlsx ? xlsx::write_xlsx_workbook(*ir)
                                                : pptx::write_pptx_presentation(*ir);
    if (!bytes) return unexpected(core::format_extract_error(bytes.error()));
    return std::move(bytes).value();
  }
  return unexpected("format must be one of: docx, xlsx, pptx (got " + std::string(format) + ")");
}

}  // namespace tarnwick::markdown
