// The widths of a base font that a PDF names without embedding it or giving
// its widths (Helvetica, Arial, Times, Courier and their faces): a viewer
// sets such text in its own copy of the font, whose widths are known. Text
// measured without them would have no extent and never advance along its
// line, so a table's cells would all fall onto its first column.
#pragma once

#include <optional>

#include "pdf/fonts/font_tables.hpp"

namespace tarnwick::pdf::fonts {

// The widths of `font` by code from the metrics of the base font its
// BaseFont names, through its Encoding (StandardEncoding when absent, with
// its Differences); none for a font of another family.
std::optional<FontWidths> standard_font_widths(const PdfDocument& doc, const Object& font);

}  // namespace tarnwick::pdf::fonts
