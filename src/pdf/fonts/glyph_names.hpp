// Glyph names to Unicode: a fixed table (the Adobe and Zapf Dingbats glyph
// lists plus TeX math and ligature names), then the ".suffix", "uniXXXX" and
// "uXXXX[XX]" rules. The table is read-only data of the module, sorted by
// name and searched in place: nothing is built or allocated for it, so a
// conversion does not pay a heap of a few hundred kilobytes for it, and
// concurrent calls share it freely.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::pdf::fonts {

struct GlyphPair {
  const char* name;
  std::uint32_t value;
};

// A map from glyph name (matched bytewise) to one scalar value: the fixed
// pairs, sorted by name, and the names added after them (none of which is
// among the fixed ones).
struct GlyphNameTable {
  std::span<const GlyphPair> fixed;
  std::span<const GlyphPair> added;

  std::size_t size() const { return fixed.size() + added.size(); }
  std::optional<char32_t> find(std::string_view name) const;
};

// One scalar value for a glyph name, or none. Never fails.
std::optional<char32_t> glyph_name_to_unicode(std::string_view name);

// The text a font program's glyph name stands for: the name up to its first
// '.' ("a.sc" is a), else a ligature of '_'-joined pieces, each a glyph name
// or a single character ("T_h" is Th, "x_1" is x1), else the two-letter
// TeX ligatures ti, tt and tz. None for ".notdef" and unknown names.
std::optional<std::string> glyph_name_text(std::string_view name);

// The fixed pairs only (4,528 names).
GlyphNameTable build_glyph_name_table();
// The fixed pairs plus the four extra names C21, C25, C19 and C24.
GlyphNameTable init_glyph_name_table();

}  // namespace tarnwick::pdf::fonts
