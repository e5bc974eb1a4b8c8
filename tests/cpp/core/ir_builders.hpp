// Short builders for IR values in tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/ir.hpp"

namespace tarnwick::core::testing {

// Builds IR values from short nested calls: link, para and cell give the pieces, docx and body
// wrap them in sections, and docx, pptx, pdf and xlsx set the kind and fill the matching member,
// leaving the rest at its default.
inline IrHyperlink link(std::string display, std::string target,
                        std::optional<std::string> rel_id = std::nullopt) {
  return IrHyperlink{std::move(display), std::move(target), std::move(rel_id)};
}

inline IrParagraph para(std::initializer_list<IrInline> inlines) { return IrParagraph{inlines}; }
// para("") holds one empty text inline, so it isn't the same as a paragraph without inlines.
inline IrParagraph para(std::string text) { return IrParagraph{{IrInline{std::move(text)}}}; }

inline IrCell cell(std::initializer_list<IrParagraph> paragraphs) { return IrCell{paragraphs}; }
inline IrCell cell(std::string text) { return IrCell{{para(std::move(text))}}; }

inline DocumentIr docx(std::vector<IrSection> sections) {
  DocumentIr d;
  d.kind = IrKind::Docx;
  d.sections = std::move(sections);
  return d;
}

inline DocumentIr body(std::vector<IrBlock> blocks, std::vector<IrComment> comments = {}) {
  return docx({IrSection{"body", std::move(blocks), std::move(comments)}});
}

inline DocumentIr pptx(std::vector<IrSlide> slides) {
  DocumentIr d;
  d.kind = IrKind::Pptx;
  d.slides = std::move(slides);
  return d;
}

inline DocumentIr pdf(std::vector<IrPdfPage> pages, PdfDiagnostics diagnostics = {}) {
  DocumentIr d;
  d.kind = IrKind::Pdf;
  // Sets the optional pdf part even when there are no pages, which differs from a Pdf document
  // whose part is absent.
  d.pdf = IrPdf{std::move(pages), std::move(diagnostics)};
  return d;
}

inline DocumentIr xlsx(std::vector<IrSheet> sheets) {
  DocumentIr d;
  d.kind = IrKind::Xlsx;
  d.sheets = std::move(sheets);
  return d;
}

}  // namespace tarnwick::core::testing
