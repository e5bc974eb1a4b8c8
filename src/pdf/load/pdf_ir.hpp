// The PDF reader of the document IR: runs the pipeline once, cuts its
// Markdown into pages at the page markers the converter wrote, and records
// the diagnostics both as the IR's PDF part and as core properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ir.hpp"
#include "core/result.hpp"
#include "pdf/load/pdf_error.hpp"
#include "pdf/load/pipeline.hpp"

namespace tarnwick::pdf {

// Errors are those of inspect_pdf. `bytes` is borrowed for the call, or up
// to the call of `input_done` (see PdfOptions) when one is given.
Result<core::DocumentIr, PdfError> pdf_to_document(std::string_view bytes, bool force_extract,
                                                   std::function<void()> input_done = {});

// Builds the IR from a finished run.
core::DocumentIr document_from_result(PdfProcessResult result);

const char* format_classification(core::PdfClassification c);

// The page number of a marker line "<!-- Page N -->" (spaces around and
// inside allowed as the converter and readers write them); absent for any
// other line.
std::optional<std::uint64_t> parse_page_marker(std::string_view line);

// The confidence with exactly four decimals ("0.9500").
std::string format_confidence(float confidence);

using PagePair = std::pair<std::uint64_t, std::string>;

// Cuts `markdown` into (page, text) pairs. Only lines that start at one of
// `marker_offsets` (ascending) and parse as markers split; everything else is
// page text. With page numbers of 2 or more and `page_count` > 0 the pages
// are renumbered 1..page_count (first text of a number wins), followed by the
// numbers outside that range in ascending order.
std::vector<PagePair> split_pages(std::string_view markdown,
                                  const std::vector<std::size_t>& marker_offsets,
                                  std::uint64_t page_count);

}  // namespace tarnwick::pdf
