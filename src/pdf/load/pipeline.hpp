// The one entry of every PDF request: sniff, load, then drive the pipeline
// (page selection, page scan, classification, pages needing OCR, title, and
// the text stages when the level and the classification let them run).
// The text extraction and Markdown stages are not built yet: a run that
// passes the extraction gate finishes as a run without text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "core/result.hpp"
#include "pdf/load/loader.hpp"
#include "pdf/load/page_selection.hpp"
#include "pdf/load/pdf_error.hpp"

namespace tarnwick::pdf {

enum class ProcessLevel : std::uint8_t { DetectOnly = 0, Extract = 1, Markdown = 2 };

// Options of the Markdown converter, carried through untouched.
struct MarkdownOptions {
  std::optional<float> base_font_size;
  std::array<bool, 14> switches{true, true, true, true, true, true, true,
                                true, true, true, true, true, true, true};
};

struct PdfOptions {
  PageStrategy page_strategy = PageStrategy::sample(8);
  std::uint32_t min_text_ops = 3;
  float text_page_ratio = 0.6f;
  MarkdownOptions markdown_options;
  std::optional<std::set<std::uint32_t>> page_filter;
  bool force_extraction = false;
  ProcessLevel level = ProcessLevel::Markdown;
};

struct PdfProcessResult {
  std::vector<std::uint32_t> pages_needing_ocr;  // ascending, each once
  // The document's Markdown, with a page marker line before each page.
  std::optional<std::string> markdown;
  // Byte offsets of the marker lines the converter wrote into `markdown`;
  // only these split pages, so document text shaped like a marker cannot.
  std::vector<std::size_t> page_marker_offsets;
  std::optional<std::string> title;
  std::uint32_t page_count = 0;
  float confidence = 0.0f;
  bool has_encoding_issues = false;
  core::PdfClassification classification = core::PdfClassification::Scanned;
};

// Sniffs, loads and processes `bytes` (borrowed for the call). Errors: the
// sniffing and loading errors (NotPdf, Encrypted, InvalidStructure, Io,
// Parse).
Result<PdfProcessResult, PdfError> inspect_pdf(std::string_view bytes, PdfOptions options);

// Runs the pipeline on a loaded document.
Result<PdfProcessResult, PdfError> process_document(const LoadedPdf& pdf, const PdfOptions& options);

// The Info dictionary's Title (Info by reference, Title a direct string);
// absent otherwise.
std::optional<std::string> read_title(const PdfDocument& doc);

// The five published values of a run.
core::PdfDiagnostics diagnostics_of(const PdfProcessResult& result);

// The diagnostics as a compact JSON object, keys "classification",
// "confidence", "page_count", "pages_needing_ocr", "has_encoding_issues".
void append_diagnostics_json(std::string& out, const core::PdfDiagnostics& d);

}  // namespace tarnwick::pdf
