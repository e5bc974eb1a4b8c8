// A candidate grid of aligned text while its columns and rows are settled:
// the items of every cell, and each placed entry's row and column. The
// operations here keep the two views in step.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/region_kinds.hpp"

namespace tarnwick::pdf::tables::grid {

using CellItems = std::vector<std::vector<std::vector<const TextItem*>>>;

// The entries placed in a candidate grid: per row and column the items of a
// cell, and per placed entry its row and column.
struct PlacedGrid {
  std::vector<float> columns;
  std::vector<float> rows;
  CellItems grid;
  std::vector<IndexedItem> placed;
  std::vector<std::size_t> placed_row;
  std::vector<std::size_t> placed_col;
  std::vector<IndexedItem> unplaced;  // entries set off every column, left out so far
};

// Where the columns' cells lie, from the entries placed in them: each
// column's left and right ends, and whether its entries are set flush left
// or flush right.
struct ColumnBox {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  bool flush_left = true;
  bool flush_right = true;
  bool empty() const { return !(left <= right); }
};

// Trimmed, non-empty, digits and "+,-.%" only, with a digit.
bool is_figure_text(std::string_view text);

// The filled cells of a row of item lists.
std::size_t filled_cells(const std::vector<std::vector<const TextItem*>>& row);

// Moves placed entry `k` in row `row` from column `from` to column `to`;
// false, and nothing changed, when the entry is not in that cell.
bool move_entry(PlacedGrid& g, std::size_t k, std::size_t row, std::size_t from, std::size_t to);

// Moves the items of row `from` into row `into` and removes row `from`.
void merge_rows(PlacedGrid& g, std::size_t into, std::size_t from);

// Removes column `drop` and its placed entries.
void drop_column(PlacedGrid& g, std::size_t drop);

// The column boxes over the rows with two or more cells from `from` to `to`.
std::vector<ColumnBox> column_boxes(const PlacedGrid& g, std::size_t from, std::size_t to);

// The first column of the run that each of `items` heads as a heading that
// spans columns; none when one of them is no such heading.
std::optional<std::vector<std::size_t>> spanned_columns(std::span<const TextItem* const> items,
                                                        const std::vector<ColumnBox>& boxes);

// The items of row `r`, cell by cell.
std::vector<const TextItem*> row_items(const CellItems& grid, std::size_t r);

// Keeps the placed entries for whose row and column `keep` holds, and
// forgets the others (their items stay in the grid unless cleared).
void keep_placed(PlacedGrid& g, const std::function<bool(std::size_t row, std::size_t col)>& keep);

// Removes the columns, or the rows, left without items.
void drop_empty_columns(PlacedGrid& g);
void drop_empty_rows(PlacedGrid& g);

// The lines of column `c`, top first.
std::vector<RegionLine> column_lines(const PlacedGrid& g, std::size_t c);

// The left and right ends of the entries placed in each column, over the
// rows with two or more cells from `from` up to `to`; an empty column gives
// left above right.
std::vector<std::pair<float, float>> column_extents(
    const PlacedGrid& g, std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max());
float overlap_of(std::pair<float, float> a, std::pair<float, float> b);

}  // namespace tarnwick::pdf::tables::grid
