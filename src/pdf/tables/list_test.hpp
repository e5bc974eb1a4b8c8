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

}  // namespace tarnwick::pdf::tables
