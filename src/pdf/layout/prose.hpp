// Running prose: the kind of page region that reads as sentences running on
// from line to line, as opposed to table cells, form fields, labels or a
// listing. A rule that must not fire on running text asks here instead of
// writing its own guard.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// The words of a line: runs of characters other than spaces and tabs, each
// item's text counted on its own.
std::size_t word_count(const TextLine& line);

// Whether a line holds a word of three letters or more.
bool has_word(const TextLine& line);

// The glyph extent of a line when it reads as running text, else -1.
float prose_extent(const TextLine& line);

// A line of running prose: enough words, and no gap between its items wide
// enough to part cells or fields.
bool is_running_prose(const TextLine& line);

// Columns that each hold running text: most of each column's lines are
// prose lines, as wide as the column's text mostly is.
bool prose_columns(std::span<const std::vector<TextLine>> columns);

// Columns whose lines fill them as running text does (a listing's or a
// table's lines end raggedly).
bool filled_columns(const std::vector<std::vector<TextLine>>& columns);

}  // namespace tarnwick::pdf::text
