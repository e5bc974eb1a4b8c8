// Line-level readers of the Markdown dialect: pipe tables with an optional
// caption line, inline links and autolinks, formula lines, comment lines and
// the "\|" escape. None of them fails: a line that does not fit gives no
// result and the caller drops it. Every string in a result is a new copy.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"

namespace tarnwick::markdown {

struct TableBlock {
  core::IrTable table;
  std::size_t consumed = 0;  // lines taken, the caption line included
};

// Reads a table from `lines` (the current line to the end of the body; the
// first is a "### " caption line of at least 4 bytes or a line starting "|").
// Always consumes at least one line.
TableBlock parse_table_block(std::span<const std::string_view> lines, bool first_row_as_header);

// Cell texts of one table line: outer pipes removed, "\|" read as "|", each
// cell trimmed. At least one cell.
std::vector<std::string> split_table_row(std::string_view line);

// One cell text: a paragraph per "<br>"-separated piece (at least one).
core::IrCell parse_cell_text(std::string_view text);

// Text and links of one line or cell piece; at least one inline (an empty
// text gives one empty Text).
std::vector<core::IrInline> parse_inlines(std::string_view text);

// A formula line of the human ("[^f1]: A1 = `=...`") or compact ("A1=`=...`")
// form; the formula loses its leading "=".
std::optional<core::IrFormula> parse_formula_line(std::string_view line, bool human);

// A comment line "[^id|author]: text" or "[^id]: text".
std::optional<core::IrComment> parse_comment_line(std::string_view line);

// Every "\|" replaced by "|", left to right without overlap.
std::string unescape_pipes(std::string_view text);

}  // namespace tarnwick::markdown
