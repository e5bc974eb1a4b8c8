// Tables of aligned text that a section line parts: the grid above and the
// grid under one line of text set across the table (a statistics block that
// names its next group of rows on a line of its own) are one table, with
// that line as a row of its own.
#pragma once

#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// Joins, top to bottom, each table of `tables` with the next one under it
// when both set the same three or more columns at the same places and the
// only text between them, among `items`, is one line; the line becomes a
// label row opening the lower part. Indices refer to `items`; tables that
// take no join are kept as they are, in their order.
std::vector<DetectedTable> join_section_parts(std::vector<DetectedTable> tables,
                                              std::span<const TextItem> items);

}  // namespace tarnwick::pdf::tables
