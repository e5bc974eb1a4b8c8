// Tables without rules or boxes, found from aligned text alone: a small-print
// pass over text set below the body size (tables may gain a header row in a
// larger font and a label column), then a body-size pass over what is left.
#pragma once

#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// The tables among `items` (one page's, or one column's or region's).
// Indices refer to `items`. Small-print tables come first, lowest first,
// then the body-size tables.
std::vector<DetectedTable> detect_heuristic_tables(std::span<const TextItem> items,
                                                   bool skip_body_size_pass,
                                                   float body_font_size);

}  // namespace tarnwick::pdf::tables
