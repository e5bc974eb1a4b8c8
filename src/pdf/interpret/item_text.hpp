// Small pure helpers that turn a shown string into item text and item
// metrics: text cleaning, font-style tests on font names, string advance,
// matrix product.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/font_tables.hpp"

namespace tarnwick::pdf::text {

// An affine matrix [a b c d e f]; (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// m1 × m2, m1 applied first.
Matrix multiply_matrices(const Matrix& m1, const Matrix& m2);

// Decoded text as an item stores it: stray control characters dropped,
// ligatures split, invisible format characters dropped (a soft hyphen that
// ends the text is a line-end hyphen and kept as "-"), typographic spaces
// made plain; text in Arabic presentation forms normalized (NFKC).
std::string clean_text(std::string_view text);

// The text of glyphs that a page draws left to right: put from visual into
// reading order (visual_to_logical), then cleaned. The order is settled
// glyph by glyph, before presentation forms are normalized: a lam-alef
// ligature is one glyph whose letters read lam, then alef.
std::string shown_text(std::string_view text);

// How the next line of wrapped text joins `head`, the text of the line
// above. `hyphen` is the byte length of the hyphen that ends `head` right
// after a word (a hyphen-minus, U+2010 or a soft hyphen), 0 when `head` ends
// otherwise; `breaks_word` says that hyphen only broke a word at the line's
// end (a lower-case letter before it, one beginning `next`) and goes.
struct LineJoin {
  std::size_t hyphen = 0;
  bool breaks_word = false;
};
LineJoin line_join(std::string_view head, std::string_view next);

// Appends `next` to `out` as the next line of the same text: after a space,
// or straight after a line-end hyphen, which goes when it broke a word
// ("appoint-" and "ments" give "appointments", "Jean-" and "Paul"
// "Jean-Paul").
void join_wrapped_line(std::string& out, std::string_view next);

bool is_bold_font_name(std::string_view name);
bool is_italic_font_name(std::string_view name);

struct FontNameStyle {
  bool bold = false;
  bool italic = false;
};
// Both tests at once; a page shows runs of one font, so the last name's
// answer is kept (per thread) and a repeat costs one comparison.
FontNameStyle font_name_style(std::string_view name);

// The codes of a shown string: one or two bytes each, or as many as each
// code's first byte says under a CMap of mixed code lengths.
std::size_t code_count(std::string_view bytes, const fonts::FontWidths& widths);

// Advance of a shown string in text space (font size applied), from the
// font's glyph widths: one or two bytes per code, word spacing on code 32.
float string_width(std::string_view bytes, const fonts::FontWidths& widths, float font_size,
                   float char_spacing, float word_spacing);

// One code of a shown string: how far it moves the pen (text space, font
// size applied) and how much of that is spacing rather than glyph (the
// character spacing, and the word spacing after code 32).
struct GlyphStep {
  float advance = 0.0f;
  float spacing = 0.0f;
};

// The steps of a shown string's codes, in order, into `out`; they add up to
// its string_width.
void glyph_steps(std::string_view bytes, const fonts::FontWidths& widths, float font_size,
                 float char_spacing, float word_spacing, std::vector<GlyphStep>& out);

// The last two characters are both ASCII capitals.
bool ends_with_two_capitals(std::string_view text);

}  // namespace tarnwick::pdf::text
