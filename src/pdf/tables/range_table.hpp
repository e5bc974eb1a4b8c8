// A table whose columns are the column ranges that the text's gutters mark
// across a slice (four ranges or more), when its lines pair up as rows and
// do not read as prose set in narrow columns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// The table of the column ranges of `items` (one slice of `page`), or
// nothing. Indices refer to `items`.
std::optional<DetectedTable> column_range_table(std::span<const TextItem> items, std::uint32_t page);

// Cells whose trimmed text is longer than 20 bytes and ends in . ! ? or :.
std::size_t count_sentence_cells(const std::vector<std::vector<std::string>>& cells);

}  // namespace tarnwick::pdf::tables
