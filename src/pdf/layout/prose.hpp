// Running prose: the kind of page region that reads as sentences running on
// from line to line, as opposed to table cells, form fields, labels or a
// listing. A rule that must not fire on running text asks here instead of
// writing its own guard.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// The words of a line: runs of characters other than spaces and tabs, each
// item's text counted on its own. The count stops at `enough`: a test
// against a few words need not read a long line to its end.
std::size_t word_count(const TextLine& line, std::size_t enough = static_cast<std::size_t>(-1));

// Whether a line holds a word of three letters or more.
bool has_word(const TextLine& line);

// The glyph extent of a line when it reads as running text, else -1.
float prose_extent(const TextLine& line);

// A line of running prose: enough words, and no gap between its items wide
// enough to part cells or fields.
bool is_running_prose(const TextLine& line);

// A phrase: a line of words that run on (a list item, a title), holding a
// word of three letters or more and no gap wide enough to part cells. A
// chart's scale of figures or its labels spread along an axis is none.
bool is_phrase(const TextLine& line);

// A text that stops mid-sentence: it ends in a letter, a comma or a hyphen
// (ASCII, Unicode or soft).
bool ends_open(std::string_view text);

// A text whose first character is a lower-case letter.
bool starts_lower(std::string_view text);

// Sentences running down a column: of `lines` (one column's lines' text,
// top first), two words a line or more on average, most lines stopping
// mid-sentence before a line that goes on in lower case, and sentences
// ending in the column too. It asks nothing of the lines' measure, so a
// narrow ragged column of prose passes; a table's column breaks its
// sentences at its rows, and a column of phrases ends none.
bool runs_on_as_sentences(std::span<const std::string> lines);

// Whether text runs on from line to line: some line of `lines` (in any
// order; read top down) of two words or more stops mid-sentence and the
// next, of two words or more, goes on in lower case. A column's single
// words (a table's entries under their head) do not.
bool lines_run_on(const std::vector<TextLine>& lines);

// Columns that each hold running text: most of each column's lines are
// prose lines, as wide as the column's text mostly is.
bool prose_columns(std::span<const std::vector<TextLine>> columns);

// A line that opens a list item: a reference number ("[12]"), a number or a
// letter closed by "." or ")", one in parentheses, or a bullet, each
// followed by a space or ending its item.
bool opens_list_item(const TextLine& line);

// Columns of list items (a reference list set in two columns): in every
// column at least `list_column_share` of its lines open an item, the rest
// carrying them on. Each item reads on down its column, however its lines
// fall against the other column's.
bool list_columns(std::span<const std::vector<TextLine>> columns);

// Columns whose lines fill them as running text does (a listing's or a
// table's lines end raggedly).
bool filled_columns(const std::vector<std::vector<TextLine>>& columns);

}  // namespace tarnwick::pdf::text
