// Whether a grid of cell texts reads as a list, an index or a table of
// contents rather than a table. Pure functions of the cell texts.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::pdf::tables {

using CellGrid = std::vector<std::vector<std::string>>;

// True when the grid reads as a list or table of contents; false for an
// empty grid.
bool looks_like_list_or_toc(const CellGrid& cells);

// True when at least a quarter of at least four non-empty cells carry dot
// leaders followed by a page number.
bool has_dot_leaders(const CellGrid& cells);

// True when the grid is a list set with a hanging indent: on at least two
// rows an item marker (‘1.’, ‘2)’, ‘(a)’, ‘iv.’, ‘•’) alone in its cell with
// the item's text in the next cell and nothing else on the row, or a marker
// joined to its text alone on the row; a continuation line leaves the first
// column empty. A nested list (bullets with numbered sub-items on tab stops)
// sets each level's markers in a column of its own, up to `list_columns`
// columns. Plain numbers (‘1’, ‘2’) are row numbers of a table, not markers.
bool looks_like_hanging_list(const CellGrid& cells);

// True when the grid is lists set side by side (a slide's columns): in two
// columns or more, every cell below the first row (their headings) opens
// with an item marker and goes on in words, on `side_list_items` rows or
// more; a grid of more than `list_columns` columns is none.
bool looks_like_lists_side_by_side(const CellGrid& cells);

}  // namespace tarnwick::pdf::tables
