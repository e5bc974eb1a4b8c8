// Unicode services of the text stages: UTF-8 walking, the character
// properties that extraction and layout test, lower-casing and NFKC. The
// properties come from ICU; this file and its .cpp are the stages' only
// door to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"

namespace tarnwick::pdf::text {

// Decodes the character at `i` (valid UTF-8 assumed; an invalid byte reads
// as U+FFFD of length 1) and sets `len`.
char32_t utf8_at(std::string_view s, std::size_t i, std::size_t& len);
// The characters of `s`, in order.
std::vector<char32_t> utf8_chars(std::string_view s);
std::size_t utf8_count(std::string_view s);
using core::append_utf8;

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);
// Full Unicode lower-casing of UTF-8 text.
std::string to_lower(std::string_view s);
// Normalization Form KC of UTF-8 text.
std::string to_nfkc(std::string_view s);
// Normalization Form C of UTF-8 text.
std::string to_nfc(std::string_view s);
// The combining mark of a spacing accent (diaeresis, acute, macron, cedilla,
// circumflex, caron, breve, dot above, ring, ogonek, tilde, double acute),
// or 0 for any other character.
char32_t combining_accent(char32_t c);

// `s` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view s);

// The CJK set of the text stages (Hangul Jamo, CJK symbols, kana, Hangul
// compatibility Jamo, unified ideographs, Hangul syllables, compatibility
// ideographs, half- and full-width forms).
bool is_cjk(char32_t c);
// Characters of right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, NKo,
// Samaritan, Mandaic and their presentation forms).
bool is_rtl(char32_t c);
// Combining marks that take no room of their own (Unicode category Mn).
bool is_nonspacing_mark(char32_t c);

// Text of one shown string, whose glyphs the page draws left to right, in
// reading order: right-to-left runs are reversed (their mirrored brackets
// swapped) while Latin words and numbers inside keep their order; in text
// that is mostly right-to-left the runs themselves are reversed too. Text
// without right-to-left characters, or whose words already read in logical
// order (more words closed than opened by a letter that only ends words:
// Hebrew final forms, Arabic teh marbuta and alef maksura), comes back
// unchanged.
std::string visual_to_logical(std::string_view text);

}  // namespace tarnwick::pdf::text
