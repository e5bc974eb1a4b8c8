// The fonts a PDF uses, one entry per font name with any subset prefix
// removed: the raw names from the font dictionaries, the resource names that
// refer to the font, the pages it is listed or used on and how many
// non-blank text items are set in it; with the document's diagnostics. One
// load and one run of the pipeline serve all three.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "core/result.hpp"
#include "pdf/load/pdf_error.hpp"

namespace tarnwick::pdf {

struct FontReportEntry {
  std::string font_name;
  std::vector<std::string> raw_font_names;  // ascending bytes, each once
  std::vector<std::string> resource_names;  // ascending bytes, each once
  std::vector<std::uint64_t> pages;         // ascending, each once
  std::uint64_t text_item_count = 0;
};

struct FontsReport {
  core::PdfDiagnostics diagnostics;
  std::vector<FontReportEntry> fonts;  // larger counts first, then by name
};

// Errors: those of inspect_pdf; PdfError::Pdf with the object library's
// message when the file cannot be loaded plainly (without repairs). `bytes`
// is borrowed for the call.
Result<FontsReport, PdfError> build_fonts_report(std::string_view bytes);

// Trimmed, leading "/" removed, and a six-capital subset prefix ("ABCDEF+")
// dropped.
std::string normalize_font_name(std::string_view name);

// The report as one compact JSON object: "diagnostics", then "fonts".
void append_fonts_report_json(std::string& out, const FontsReport& report);

}  // namespace tarnwick::pdf
