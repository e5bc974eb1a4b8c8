// The Markdown text of a detected table: a pipe table (notes under it moved
// after it, wrapped rows merged, empty rows dropped), or plain lines with a
// tab before a trailing page number or code when the grid is list-like.
#pragma once

#include <string>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// The Markdown of `table`; "" when it has no rows or its first row no cells.
std::string format_table(const DetectedTable& table);

// The cells that are neither empty nor made of dot leaders only, in order.
std::vector<std::string> first_non_leader_cell(const std::vector<std::string>& cells);

}  // namespace tarnwick::pdf::tables
