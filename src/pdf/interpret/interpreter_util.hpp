// Helpers shared by the page and Form interpreters (internal to the text
// stage).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/code_map.hpp"
#include "pdf/interpret/content_ops.hpp"
#include "pdf/interpret/font_tables.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/page_text.hpp"
#include "pdf/interpret/tj_runs.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text::detail {

// Length of the longer of the two axes of a matrix, a NaN length ignored.
inline float matrix_scale(const Matrix& m) {
  float sx = std::sqrt(m.a * m.a + m.b * m.b);
  float sy = std::sqrt(m.c * m.c + m.d * m.d);
  return std::fmax(sx, sy);
}

// Text drawn through `m` is set at a tilt: its baseline is more than
// about 10 degrees off every axis.
inline bool tilts(const Matrix& m) {
  const float across = std::fmin(std::fabs(m.a), std::fabs(m.b));
  const float along = std::fmax(std::fabs(m.a), std::fabs(m.b));
  return along > 0.0f && across > 0.176f * along;
}

// Fraction dropped, out-of-range values saturated, NaN as 0.
inline std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Six operands as a matrix; an operand that is not a number takes `fill`'s
// entry.
inline Matrix matrix_operands(const ContentOps& ops, std::span<const Operand> args,
                              const Matrix& fill) {
  auto num = [&](std::size_t i, float d) { return ops.number(args[i]).value_or(d); };
  return Matrix{num(0, fill.a), num(1, fill.b), num(2, fill.c),
                num(3, fill.d), num(4, fill.e), num(5, fill.f)};
}

inline bool is_blank(std::string_view s) { return trim_white_space(s).empty(); }

inline std::optional<std::string_view> string_operand(const ContentOps& ops, const Operand& o) {
  if (o.kind != Operand::Kind::String) return std::nullopt;
  return ops.text(o);
}

inline void advance(Matrix& tm, float w) {
  tm.e = tm.e + w * tm.a;
  tm.f = tm.f + w * tm.b;
}

// "Td": the line matrix moves by (tx, ty) in its own axes; the text matrix
// starts the new line.
inline void move_line(Matrix& lm, Matrix& tm, float tx, float ty) {
  lm.e = lm.e + tx * lm.a + ty * lm.c;
  lm.f = lm.f + tx * lm.b + ty * lm.d;
  tm = lm;
}

// "T*": down by the leading. With none set, a viewer draws the text after it
// back at the start of the same line, and a writer that shows nothing there
// first means just that (a bullet's room shown off the line, then its text).
// One that already put text on the line (`line_shown`) would print over it:
// it meant the next line, 1.2 x the font size down.
inline void next_line(Matrix& lm, Matrix& tm, float leading, float font_size, bool line_shown) {
  const float l = leading != 0.0f || !line_shown ? leading : 1.2f * font_size;
  lm.e = lm.e - l * lm.c;
  lm.f = lm.f - l * lm.d;
  tm = lm;
}

// The largest number of a shown array, -infinity when it has none.
inline float largest_adjustment(const ContentOps& ops, const Operand& array) {
  float largest = -std::numeric_limits<float>::infinity();
  for (const Operand& e : ops.items(array)) {
    largest = std::fmax(largest, ops.number(e).value_or(largest));
  }
  return largest;
}

// One string of a shown array (or a string shown alone) into `split`: its
// advance and codes from the font's widths, and the steps of its glyphs
// where the spacing may set them apart (`scratch` holds them).
inline void show_in_runs(TjRunSplitter& split, std::string_view bytes,
                         const fonts::FontWidths* widths, float font_size, float char_spacing,
                         float word_spacing, const std::string* text,
                         std::vector<GlyphStep>& scratch) {
  if (!widths) {
    split.show(0.0f, text);
    return;
  }
  float adv = string_width(bytes, *widths, font_size, char_spacing, word_spacing);
  std::size_t codes = code_count(bytes, *widths);
  std::span<const GlyphStep> glyphs;
  if (text && split.may_part_glyphs(word_spacing)) {
    glyph_steps(bytes, *widths, font_size, char_spacing, word_spacing, scratch);
    glyphs = scratch;
  }
  split.show(adv, text, codes, glyphs);
}

// The font a "Tf" name selects. A name past the format's 127-byte limit
// names none: kept, it would be copied onto every saved graphics state and
// every item, multiplying a hostile file's size.
inline std::string font_resource_name(std::string_view name) {
  return name.size() <= 127 ? fonts::lossy_utf8(name) : std::string{};
}

// Text item as both interpreters make it.
inline TextItem make_item(std::string text, const std::string& font, const FontName& style,
                          float x, float y, float width, float size, std::uint32_t page,
                          std::optional<std::int64_t> mcid) {
  TextItem it;
  it.mcid = mcid;
  it.text = std::move(text);
  it.font_name = font;
  // A longer name breaks the format's 127-byte limit; copied into every
  // item, it would multiply a hostile file's size.
  if (style.size() <= 127) it.base_font = style;
  it.kind = TextItemKind::Text;
  it.x = x;
  it.y = y;
  it.width = width;
  it.height = size;
  it.font_size = size;
  it.page = page;
  const FontNameStyle face = font_name_style(style);
  it.bold = face.bold;
  it.italic = face.italic;
  return it;
}

// The runs of a string shown alone whose glyphs the spacing sets as far
// apart as a break in a shown array: one per group of glyphs, as the array
// would give; none when the string stays one item.
inline std::vector<TjRun> part_shown_string(const FontTables& tables, const std::string& font,
                                            std::string_view bytes,
                                            const fonts::FontWidths& widths, float font_size,
                                            float char_spacing, float word_spacing,
                                            const std::string& text,
                                            std::vector<GlyphStep>& scratch) {
  // Most strings have no spacing that could: they skip the font's threshold.
  if (!(char_spacing > 0.0f) && !(char_spacing + word_spacing > 0.0f)) return {};
  TjRunSplitter split(tables.tj_threshold(font), font_size, char_spacing,
                      -std::numeric_limits<float>::infinity(), false, true);
  if (!split.may_part_glyphs(word_spacing)) return {};
  show_in_runs(split, bytes, &widths, font_size, char_spacing, word_spacing, &text, scratch);
  std::vector<TjRun> runs = split.finish();
  if (runs.size() < 2) runs.clear();
  return runs;
}

// "Tz": the horizontal scaling, a percentage, as a factor. A value that is
// not a finite number changes nothing.
inline float horizontal_scaling(std::optional<float> percent, float current) {
  return percent && std::isfinite(*percent) ? *percent / 100.0f : current;
}

// The items of a shown array's runs, each placed at its run's start along
// the line of the text matrix `tm` and as wide as its run (0 without
// widths), handed to `emit`; `tracking` is their letter spacing in text
// space. The horizontal scaling `h_scale` stretches every advance along the
// line, not the type size.
template <class Emit>
void place_runs(std::vector<TjRun>& runs, const Matrix& tm, const Matrix& ctm, float font_size,
                bool has_widths, const std::string& font, const FontName& style,
                std::uint32_t page, std::optional<std::int64_t> mcid, Emit&& emit,
                float h_scale = 1.0f, float tracking = 0.0f) {
  Matrix m = multiply_matrices(tm, ctm);
  float size = matrix_scale(m) * font_size;
  float k = (tm.a * ctm.a + tm.b * ctm.c) * h_scale;
  for (TjRun& r : runs) {
    Matrix start = tm;
    start.e = tm.e + r.start * h_scale * tm.a;
    start.f = tm.f + r.start * h_scale * tm.b;
    Matrix p = multiply_matrices(start, ctm);
    float width = has_widths ? std::fabs((r.end - r.start) * k) : 0.0f;
    TextItem item = make_item(shown_text(r.text), font, style, p.e, p.f, width, size, page, mcid);
    item.tracking = std::fabs(tracking * k);
    emit(std::move(item));
  }
}

}  // namespace tarnwick::pdf::text::detail
