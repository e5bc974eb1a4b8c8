// The one entry of every PDF request: sniff, load, then drive the pipeline
// (page selection, page scan, classification, pages needing OCR, title, and
// the text stages when the level and the classification let them run: text
// extraction with its retries, the structure tree, garbled pages, the
// Markdown, the encoding test, the reclassification, pages whose fonts use
// numbered glyph names and the short-Markdown rule).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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
#include "pdf/markdown/options.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf {

enum class ProcessLevel : std::uint8_t { DetectOnly = 0, Extract = 1, Markdown = 2 };

// Options of the Markdown converter, carried through untouched.
using MarkdownOptions = markdown::MarkdownOptions;

struct PdfOptions {
  PageStrategy page_strategy = PageStrategy::sample(8);
  std::uint32_t min_text_ops = 3;
  float text_page_ratio = 0.6f;
  MarkdownOptions markdown_options;
  std::optional<std::set<std::uint32_t>> page_filter;
  bool force_extraction = false;
  ProcessLevel level = ProcessLevel::Markdown;
  // Called by inspect_pdf once nothing reads the input bytes any more (the
  // document is closed before the Markdown is written), so that their owner
  // may release them early; not called when the run ends before that.
  std::function<void()> input_done;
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

// Shown the first text extraction of a run (null when it failed), before the
// later stages consume it; not called when the run extracts no text. The
// items come page by page, in `item_pages`.
using ExtractionObserver = std::function<void(const text::PageText*)>;

// process_document with an observer of its first extraction.
Result<PdfProcessResult, PdfError> process_document(const LoadedPdf& pdf, const PdfOptions& options,
                                                    const ExtractionObserver& observer);

// The Info dictionary's Title (Info by reference, Title a direct string);
// absent otherwise.
std::optional<std::string> read_title(const PdfDocument& doc);

// The five published values of a run.
core::PdfDiagnostics diagnostics_of(const PdfProcessResult& result);

// True when the text reads as garbage: of at least 50 counted characters
// (white space and # * - | not counted), fewer than half are letters or digits.
bool looks_garbled(std::string_view text);

// Whether a page's text decoded to garbage: looks_garbled, or mostly C1
// controls, or mostly Latin-1 symbols with few ASCII letters.
bool page_text_garbled(std::string_view text);

// The Markdown shows a replacement character, or many dollar signs set
// between letters (a font mapped to the wrong glyphs).
bool markdown_has_encoding_issues(std::string_view markdown);

// Remove, in place and keeping the order of the rest, the records of `pages`.
void drop_items_on_pages(std::vector<text::TextItem>& items, const std::set<std::uint32_t>& pages);
void drop_rects_on_pages(std::vector<text::PdfRect>& rects, const std::set<std::uint32_t>& pages);
void drop_rects_on_pages(std::vector<text::PdfSegment>& segments,
                         const std::set<std::uint32_t>& pages);

// The diagnostics as a compact JSON object, keys "classification",
// "confidence", "page_count", "pages_needing_ocr", "has_encoding_issues".
void append_diagnostics_json(std::string& out, const core::PdfDiagnostics& d);

}  // namespace tarnwick::pdf
