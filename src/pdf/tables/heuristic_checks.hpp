// Tests on the cell texts of a candidate aligned-text grid that refuse what
// reads as something else: sparse grids, label/value forms, uneven rows,
// grids without value-like cells, and running prose. Pure functions.
#pragma once

#include <cstddef>
#include <string_view>

#include "pdf/tables/list_test.hpp"

namespace tarnwick::pdf::tables {

// Trimmed, non-empty, only digits and "+,-." with at least one digit.
bool is_numeric_cell(std::string_view text);

// Cells whose string is not empty.
std::size_t count_filled_cells(const CellGrid& cells);

// True for a label/value form (refuses the grid).
bool looks_like_form_layout(const CellGrid& cells);

// False when too few rows have about the usual number of filled cells.
bool has_consistent_row_fill(const CellGrid& cells);

// False when a narrow grid lacks figures, dates or measurements.
bool has_technical_value_cells(const CellGrid& cells, bool body_size_pass);

// True when every well-filled column, two at least, holds entries of an
// index (a term and its page references) read one column after the other,
// not rows of a table (refuses the grid).
bool looks_like_entry_columns(const CellGrid& cells);

// True when the cells read as running text (refuses the grid).
bool looks_like_prose_grid(const CellGrid& cells);

}  // namespace tarnwick::pdf::tables
