// The built-in encodings of embedded Type 1 and CFF font programs, for simple
// fonts without an Encoding: the clear-text part of a Type 1 program before
// "eexec" may define /Encoding as an array of glyph names ("dup 12 /fi put");
// a CFF program may carry its own code-to-glyph table. Fonts from TeX and
// many subset fonts rely on them for their ligatures and symbols.
#pragma once

#include <optional>
#include <string_view>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

// One-byte codes to the texts of their glyph names. None when the program
// uses StandardEncoding, defines no encoding array, or names no glyph with
// a Unicode value.
std::optional<CodeMap> read_type1_encoding(std::string_view program);

// The same for a CFF program (bare, or inside an OpenType font); none when
// it uses the standard encoding.
std::optional<CodeMap> read_cff_encoding(std::string_view program);

}  // namespace tarnwick::pdf::fonts
