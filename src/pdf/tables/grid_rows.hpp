// The rows of a candidate aligned-text grid settled and the grid judged:
// title and caption rows cut, headings over the header set aside, wrapped
// cells and header lines joined, then the validation chain.
#pragma once

#include <optional>

#include "pdf/tables/placed_grid.hpp"

namespace tarnwick::pdf::tables::grid {

// Names the entries, cell texts and rows of a placed grid and validates
// them; `fill_tests` false skips the tests of how full the rows are.
std::optional<DetectedTable> finish_grid(PlacedGrid g, bool body_size_pass, bool fill_tests = true);

}  // namespace tarnwick::pdf::tables::grid
