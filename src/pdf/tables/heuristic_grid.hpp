// The column and row grid of candidate items that line up, or nothing:
// columns from clustered left edges, rows from baselines, title rows above
// the body dropped, then the validation chain.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// A table of the candidate `entries` (at least 6), or nothing. The indices
// in the table are the entries' own indices. `body_size_pass` makes the
// tests stricter.
std::optional<DetectedTable> build_heuristic_grid(std::span<const IndexedItem> entries,
                                                  bool body_size_pass);

// The trimmed texts of one cell's items joined: no space after or before a
// hyphen, none between a digit and a raised or lowered smaller one.
std::string join_cell_text(std::span<const TextItem* const> items);

}  // namespace tarnwick::pdf::tables
