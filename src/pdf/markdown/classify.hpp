// Small tests on lines and line texts: heading level (from the structure
// tree or the font size), list-item and caption openings, and the structure
// role that governs a line. Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/load/structure_tree.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

// `size` over `body`, a size set at a round ratio to the body counting as
// that ratio: a 12.6-point heading over 10.5-point text is 1.2 times the
// body, though the size read back from the page's matrices (12.59985) and
// the float quotient fall a hair below. Within a ten-thousandth counts.
float size_ratio(float size, float body);

// (is heading, level 1..6). `heading_sizes` descending; only the first
// `level_count` are consulted.
std::pair<bool, int> heading_level(const text::TextLine& line, std::span<const float> heading_sizes,
                                   std::size_t level_count, const StructRoleMap* roles,
                                   float body_size);

// The font size that most of the line's visible characters are set in (a
// leading bullet or checkbox glyph in a larger font does not decide it); the
// earlier size wins a tie, `fallback` stands for a line without items.
float line_size(const text::TextLine& line, float fallback);

// The letters, figures (any number category) and other marks but white
// space of a text.
struct CharKinds {
  std::size_t letters = 0;
  std::size_t digits = 0;
  std::size_t marks = 0;
};
CharKinds char_kinds(std::string_view text);

// Text with more digits than letters, or more other marks than letters, is
// a number, a date, a code (an issue or telephone number, a reference) or a
// row of symbols, which heads nothing.
bool numbers_or_symbols(std::string_view plain);

// `lower`, set `dy` below `upper`, differs from it in (largest) size by a
// heading's step and stands further below than the larger size's pitch: a
// paragraph keeps one size, so the two are blocks of their own however
// close the page's paragraph gap would hold them (a CV's entry title set
// between its date and its text, where many short blocks make that gap
// read wide).
bool apart_by_size_step(const text::TextLine& upper, const text::TextLine& lower, float dy, float fallback);

// Whether every item that shows text is bold (italic) (items of white space alone do
// not count); false for a line without visible text.
bool line_all_bold(const text::TextLine& line);
bool line_all_italic(const text::TextLine& line);

// Text that stops on an article, a conjunction or a comma: the first part of
// a phrase that goes on in another line.
bool ends_mid_phrase(std::string_view plain);
// Text that stops on a preposition or the article "a": the object follows
// in the next line.
bool ends_on_preposition(std::string_view plain);

// The section number that `text` opens with: levels of figures joined by
// full stops ("4", "2.2", "1.2.1"), with any full stop after the last;
// its length in bytes (0 where `text` opens with no figure), its number of
// levels and the figures of its longest level.
struct SectionNumber {
  std::size_t length = 0;
  std::size_t levels = 0;
  std::size_t widest = 0;
};
SectionNumber section_number_at(std::string_view text);

// "5.1 Hyper Parameters", "2.1.7 Verifying": a number of two or more levels
// and a capitalised title numbers a section, not a list item.
bool opens_with_section_number(std::string_view text);

// Text whose letters are all capitals, with at least two letters.
bool in_capitals(std::string_view text);

// The bullet glyph that opens `text` as a list item (followed by a space or
// set close against a letter or digit), or an empty view.
std::string_view leading_bullet(std::string_view text);
// A check mark may show a state: it stays in the item's text.
bool is_check_mark(std::string_view bullet);

// The length of a number of one to three digits in brackets or parentheses
// that opens `text` before a space ("[12] ", "(3) "): the label of an item
// of a numbered list or a list of references; 0 for any other text.
std::size_t bracketed_number(std::string_view text);
// The same for a letter or a roman numeral of up to four letters in
// parentheses ("(a) ", "(iv) ", "(XII) "): the label of a lettered item,
// whatever case the item's text opens with.
std::size_t bracketed_letters(std::string_view text);

bool is_list_item(std::string_view text);
bool is_caption(std::string_view text);

// Whether the line opens with a marker glyph: a first run of one or two
// characters other than digits, set in another font and a size at least 15%
// apart from the text that follows it closely and opens with a letter (a
// bullet or checkbox drawn from a symbol font, whatever character it
// decodes to). Capitals are drop caps, and a small letter counts only before
// a capital.
bool opens_with_marker_glyph(const text::TextLine& line);

// For each of a page's lines, whether it opens with a glyph that marks an
// item although nothing in the glyph itself says so: a bullet drawn from a
// symbol font whose map is broken or names no standard character ("ï",
// "l", "o", a private code), set as a run of its own apart from the text
// in another font or size. Such a glyph repeats, in the same font, at the
// start of lines aligned on it; a lone one proves nothing. Digits,
// brackets and capitals (numbering, a question's "Q") are no such glyph.
std::vector<bool> repeated_marker_glyphs(std::span<const text::TextLine> lines);

// The numeral ("1" to "99") that opens `line` set at least 1.8 times the
// size of its text and reaches up beside `above`, the line before it: a
// large numeral dropped beside an item's first lines, which numbers the
// item that `above` opens. "" for any other pair.
std::string_view drop_numeral(const text::TextLine& above, const text::TextLine& line);

// For each of a page's lines, whether it is an item of a numbered run: an
// agenda or a list of steps whose items ("1.", "2)") stand at one left edge
// in counting order, at least three of them, two of them one straight
// under the other. Numbered headings of a paper stand apart, each over its
// text; items run on from one to the next.
std::vector<bool> numbered_run_items(std::span<const text::TextLine> lines);

// Whether the line opens with a dash item (hyphen, en or em dash) set apart
// from the text after it by more than a word space: the marker of an item
// hung in a list, not a dash inside a sentence.
bool opens_with_dash_marker(const text::TextLine& line);

// The en or em dash that opens `plain` before a space and a letter or
// digit ("– Root seed"): a dash that leads an item of a list, unless the
// line runs on a paragraph; "" when there is none.
std::string_view leading_dash(std::string_view plain);

// The first non-structural role among the line's items (custom names
// included); none without roles for the page.
std::optional<StructRole> line_struct_role(const text::TextLine& line, const StructRoleMap* roles);

// 1..6 for H, H1..H6; 0 for every other role.
int role_heading_level(const StructRole& role);

// Document, Part, Art, Sect, Div, NonStruct, Private and Span never govern a line.
bool is_structural_role(const StructRole& role);

}  // namespace tarnwick::pdf::markdown
