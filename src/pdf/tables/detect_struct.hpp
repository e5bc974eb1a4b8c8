// Tables of a tagged document: the structure tree's Table elements matched
// against one page's text items by marked-content id, with untagged header
// lines printed just above a table added as its header row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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

// The rows of one tagged table that have a cell on a page, in their order.
struct TaggedRows {
  const TaggedTable* table = nullptr;
  std::vector<const std::vector<TaggedCell>*> rows;
};

// For every page, the tagged tables with rows on it (those rows only), in
// the tables' order; borrows from `tables`. Found in one pass over the
// cells, so that each page reads its own rows, not every cell of the
// document again.
using TaggedRowsByPage = std::map<std::uint32_t, std::vector<TaggedRows>>;
TaggedRowsByPage tagged_rows_by_page(std::span<const TaggedTable> tables);
std::span<const TaggedRows> tagged_rows_on(const TaggedRowsByPage& by_page, std::uint32_t page);

// At most one table per tagged table, in their order, from the rows each
// has on `page`. Indices refer to `items`.
std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items,
                                                std::span<const TaggedRows> tables,
                                                std::uint32_t page);
// The same from whole tagged tables.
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
