// Glyph names to Unicode: a fixed table (the Adobe and Zapf Dingbats glyph
// lists plus TeX math and ligature names), then the ".suffix", "uniXXXX" and
// "uXXXX[XX]" rules. The table is built once per process on first use and
// only read afterwards; concurrent first calls build it once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwick::pdf::fonts {

using GlyphNameTable = std::unordered_map<std::string, char32_t>;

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
