// Character and word helpers of the Markdown stages: Unicode properties
// beyond those of the text stages, trimming and word splitting on Unicode
// white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

inline bool is_space_char(char32_t c) { return text::is_white_space(c); }  // White_Space
inline bool is_letter(char32_t c) { return text::is_alphabetic(c); }      // Alphabetic
inline bool is_lower(char32_t c) { return text::is_lowercase(c); }        // Lowercase
bool is_upper(char32_t c);       // Uppercase
bool is_alnum(char32_t c);       // Alphabetic or Numeric
bool is_ascii_digit(char32_t c);
// The Private Use Area of the Basic Multilingual Plane, where symbol fonts
// put the codes of their glyphs.
inline bool is_private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }
// General category Nd, Nl or No.
bool is_number_category(char32_t c);

inline std::string_view trim(std::string_view s) { return text::trim_white_space(s); }
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// The non-empty pieces of `s` between Unicode white space.
std::vector<std::string_view> split_words(std::string_view s);
// The last piece of `split_words` ("" when there is none), with their count.
std::string_view last_word(std::string_view s, std::size_t& count);
// The words of `s`, counted no further than `enough`.
std::size_t count_words(std::string_view s, std::size_t enough = static_cast<std::size_t>(-1));
// `count_words`, where each Han or kana character (written without spaces)
// counts as a word.
std::size_t count_reading_words(std::string_view s, std::size_t enough = static_cast<std::size_t>(-1));
// The last word of `s` ("" when there is none), and whether another stands
// before it.
std::string_view final_word(std::string_view s, bool& more);
// The first run of non-space characters ("" when there is none).
std::string_view first_word(std::string_view s);

// First / last character of `s`; U+0000 with `ok` false when empty.
char32_t first_char(std::string_view s, bool* ok = nullptr);
char32_t last_char(std::string_view s, bool* ok = nullptr);
std::size_t char_count(std::string_view s);
// Characters other than white space.
std::size_t visible_char_count(std::string_view s);

// Full lower-casing.
std::string lower(std::string_view s);
// Whether lower(s) starts with `prefix` (ASCII, lower-case), without
// lower-casing all of `s` when its first bytes are ASCII.
bool lower_starts_with(std::string_view s, std::string_view prefix);

bool all_ascii_digits(std::string_view s);  // false when empty
inline bool starts_with(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
inline bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

}  // namespace tarnwick::pdf::markdown
