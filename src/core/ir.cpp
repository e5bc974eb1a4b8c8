/*
 * Supplies small fixed pieces of the IR: generated column names, the enum names used in JSON and
 * the CSV outline.
 */
#include "core/ir.hpp"

#include <charconv>

namespace tarnwick::core {

std::vector<std::string> default_column_names(std::size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  // Room for the 20 digits of the largest 64-bit count, so to_chars cannot run out of space and
  // its error code needs no check.
  char digits[24];
  for (std::size_t n = 1; n <= count; ++n) {
    auto res = std::to_chars(digits, digits + sizeof digits, n);
    std::string name = "Col";
    name.append(digits, res.ptr);
    names.push_back(std::move(name));
  }
  return names;
}

const char* ir_kind_name(IrKind kind) {
  switch (kind) {
    case IrKind::Xlsx: return "Xlsx";
    case IrKind::Docx: return "Docx";
    case IrKind::Pptx: return "Pptx";
    case IrKind::Pdf: return "Pdf";
  }
  // Reached only by a value outside the enum; the name is that of DocumentIr's default kind.
  return "Docx";
}

const char* pdf_classification_name(PdfClassification c) {
  switch (c) {
    case PdfClassification::TextBased: return "TextBased";
    case PdfClassification::Scanned: return "Scanned";
    case PdfClassification::ImageBased: return "ImageBased";
    case PdfClassification::Mixed: return "Mixed";
  }
  return "TextBased";
}

DocumentIr csv_placeholder_document() {
  DocumentIr doc;
  doc.kind = IrKind::Xlsx;
  // The empty braces are the tables, formulas and hyperlinks, in declaration order.
  doc.sheets.push_back(IrSheet{"Sheet1", {}, {}, {}});
  return doc;
}

}  // namespace tarnwick::core
