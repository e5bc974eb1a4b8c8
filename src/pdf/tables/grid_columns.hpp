// The column repairs of a candidate aligned-text grid: entries placed by
// their extent, columns split at a gutter or joined from two halves, and the
// edge columns that are prose or sit off the table's rows dropped.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "pdf/tables/placed_grid.hpp"

namespace tarnwick::pdf::tables::grid {

// True when column `c` sits on a line spacing of its own beside the others.
bool is_off_the_rows(const CellItems& grid, std::size_t c);

// Gathers into one column the figures whose right ends line up (a column
// set flush right) that their left ends placed in two.
void gather_flush_right(PlacedGrid& g);

// Splits a column where two items of one cell stand a gutter apart in
// enough of its rows.
void split_columns_at_gutters(PlacedGrid& g);

// Lines of prose set across the grid's columns among its rows of cells.
bool runs_across_columns(const PlacedGrid& g, bool body_only);

// Drops the edge columns that sit off the other columns' rows.
void drop_columns_off_the_rows(PlacedGrid& g);

// Drops edge columns and end rows that read as running prose; true when
// something was dropped.
bool drop_prose_columns(PlacedGrid& g);

// Places the entries set off every column by the columns their extent lies
// across; those still left out are kept in `g.unplaced`.
void place_by_extent(PlacedGrid& g, std::vector<std::pair<IndexedItem, std::size_t>> off);

// Tries the entries left out again, each on the row whose line it shares.
void place_left_out(PlacedGrid& g);

// Moves entries placed by their left end to the one column they lie across.
void realign_by_extent(PlacedGrid& g);

// Moves the entries that lie within the cells of the column to their left,
// after a word of it on their line, into that column.
void join_words_to_left_cells(PlacedGrid& g);

// Joins neighbouring columns that are the two halves of one column.
void join_aligned_halves(PlacedGrid& g);

}  // namespace tarnwick::pdf::tables::grid
