// Tables of a tagged document: the structure tree's Table elements matched
// against one page's text items by marked-content id, with untagged header
// lines printed just above a table added as its header row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/load/structure_tree.hpp"
#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// A tagged table wider or larger than these is no table a reader could use:
// its grid alone would take gigabytes, so it is skipped before any cell is
// read and its text stays in the running text.
inline constexpr std::size_t kMaxTaggedColumns = 1'000;
inline constexpr std::size_t kMaxTaggedCells = 1'000'000;

// At most one table per tagged table, in their order. Indices refer to `items`.
std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items,
                                                std::span<const TaggedTable> tables,
                                                std::uint32_t page);

// The column of each of the first values, ascending: an order-keeping
// alignment of `values` (cells of a row) to `positions` (columns, ascending)
// of least total distance. With as many values as columns or more, the first
// values take the columns in order.
std::vector<std::size_t> place_spanned_cells(std::span<const float> values,
                                             std::span<const float> positions);

}  // namespace tarnwick::pdf::tables
