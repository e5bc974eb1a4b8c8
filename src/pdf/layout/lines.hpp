// Text lines of one page or column: items that sit on one baseline are
// gathered into a `TextLine`, and each line's items are put in reading order
// (left to right, or right to left for lines mostly in a right-to-left script).
// Pure functions: no state, no failure, linear in the number of items apart
// from the per-line sort.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/interpret/item_extent.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// Forms the lines of `items` (one page or one column; taken over), in the
// order the lines were opened. Items are walked in their given order, or top
// down when that order jumps up and down the page too often; an item is
// compared only with the line opened last. A superscript mark (smaller,
// raised less than 0.6 of the text's size) that would open a line of its
// own is appended to the text of the item it is set against instead, and a
// line of such marks takes the baseline of the text that follows them. A
// subscript that would open a line of its own joins the line of the text it
// is set against instead, in its place.
// Every line carries `word_gap` and has had `order_line_items` applied.
// Empty input gives no lines.
std::vector<TextLine> group_items_into_lines(std::vector<TextItem> items, float word_gap);

// A superscript mark (a citation "[9]", a footnote number) set in a smaller
// size and raised above `base`, the text it belongs to, within the bounds of
// `kLayout.mark_*`. Short: a longer run of small raised text is a line of
// its own.
bool raised_mark(const TextItem& base, const TextItem& mark);

// A subscript (an index, a count in a formula) set in a smaller size and
// lowered below `base`, the text it belongs to, within the bounds of
// `kLayout.mark_*`. Short, as a raised mark is.
bool lowered_mark(const TextItem& base, const TextItem& mark);

// The baseline each item sits on: its own, or for a sub- or superscript
// (a raised or lowered mark, as above, that follows the glyphs of a text or
// stands in a space of its run) the baseline of that text. Stages that
// gather items into rows, lines or bands by height alone (tables, the
// bands across a page's columns) go by these, so that a mark makes no line
// of its own. One height for each item, in the items' order.
std::vector<float> seated_heights(std::span<const TextItem> items);

// Gives each sub- and superscript of `items` the baseline of its text (see
// `seated_heights`); text, sizes and x positions are kept.
void seat_marks(std::vector<TextItem>& items);

// A line of more items than this is no line of raised marks. Real ones
// hold a few; the bound keeps linear a page that stacks thousands of small
// items at one height, each of which would otherwise be matched against
// every word of the line it is raised over, or weighed anew for every word
// that goes on past it.
inline constexpr std::size_t kMaxLineOfMarks = 64;

// `mark` is a raised mark of `base`: set right where its glyphs end, or in
// a space of its run.
bool mark_of(const TextItem& base, const TextItem& mark);

// Text that keys a note: digits and the reference marks "*", "#", "^", "†",
// "‡", "§" and "¶", with white space around them; at least one character.
bool is_note_key(std::string_view text);

// Re-orders the items of one line in place: by x descending when it reads
// right to left, else by x ascending; on a right-to-left line, neighbouring
// items of Latin words or numbers keep their left-to-right order among
// themselves, and on a left-to-right line neighbouring items of
// right-to-left words (a phrase) read from the right. Stable; fewer than two
// items stay as they are.
void order_line_items(std::vector<TextItem>& items);

}  // namespace tarnwick::pdf::text
