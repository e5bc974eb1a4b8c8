// The built-in encoding of an embedded Type 1 font program: the clear-text
// part before "eexec" may define /Encoding as an array of glyph names
// ("dup 12 /fi put"). TeX fonts rely on it for their ligatures and symbols.
#pragma once

#include <optional>
#include <string_view>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

// One-byte codes to the texts of their glyph names. None when the program
// uses StandardEncoding, defines no encoding array, or names no glyph with
// a Unicode value.
std::optional<CodeMap> read_type1_encoding(std::string_view program);

}  // namespace tarnwick::pdf::fonts
