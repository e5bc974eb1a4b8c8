// Parser of ToUnicode CMap streams into a `CodeMap`. Lenient: every entry that
// reads is taken, every other skipped; no map only when nothing maps. Ranges
// stay ranges, so a hostile range over the whole code space costs one entry.
// A usecmap naming a UCS2 file is merged from the binary CMap directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

// `bytes`: the decoded stream, borrowed for the call.
std::optional<CodeMap> parse_tounicode_cmap(std::string_view bytes);

// The trimmed text as a hexadecimal number of at most 16 bits ("+" allowed).
std::optional<std::uint16_t> parse_hex_code(std::string_view text);

// A destination token as text: groups of four hex digits, UTF-16 units (a
// surrogate pair joins, a lone surrogate drops); none when nothing is left.
// Only the first kMaxDestUnits groups count: every shown code repeats its
// text, so one huge destination would blow up the text of a whole page.
inline constexpr std::size_t kMaxDestUnits = 256;
std::optional<std::string> hex_dest_to_string(std::string_view text);

// Unicode White_Space test used by the CMap parsers.
bool is_unicode_white_space(char32_t c);

}  // namespace tarnwick::pdf::fonts
