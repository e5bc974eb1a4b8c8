// Text and number helpers shared by the table detectors: trimming, code
// point iteration, the Unicode properties the tests ask for, and sorting of
// 32-bit floats under the IEEE 754 total order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"
#include "pdf/float_order.hpp"

namespace tarnwick::pdf::tables::detail {

inline std::string_view trim(std::string_view s) { return core::trim_unicode_white_space(s); }

// Decodes the code point at `i` and advances `i`; invalid bytes give U+FFFD
// one byte at a time.
char32_t next_code_point(std::string_view s, std::size_t& i);

std::vector<char32_t> code_points(std::string_view s);
// How many code points `code_points` gives, without building them.
std::size_t code_point_count(std::string_view s);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_uppercase(char32_t c);
bool is_numeric_property(char32_t c);
inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// True when some character of `s` is alphabetic.
bool has_letter(std::string_view s);

// A common English function word, given in lower case ("the", "and", "of").
bool is_stop_word(std::string_view w);

// `s` with full Unicode lower-casing.
std::string to_lower(std::string_view s);

// Pieces of `s` split at runs of White_Space, empty pieces dropped; the
// first `most` of them only.
std::vector<std::string_view> split_white_space(std::string_view s,
                                                std::size_t most = static_cast<std::size_t>(-1));
// How many pieces `split_white_space` finds, counting no further than `most`.
std::size_t count_white_space_words(std::string_view s,
                                    std::size_t most = static_cast<std::size_t>(-1));

// Characters that read right to left, and the left-to-right letters
// (alphabetic, not right-to-left and not CJK).
bool is_rtl_char(char32_t c);
bool is_ltr_letter(char32_t c);

using pdf::total_greater;
using pdf::total_less;

inline void sort_ascending(std::vector<float>& v) { std::stable_sort(v.begin(), v.end(), total_less); }
inline void sort_descending(std::vector<float>& v) {
  std::stable_sort(v.begin(), v.end(), total_greater);
}

// The element at n / 2 of the ascending sort; 0 for an empty list.
float median(std::vector<float> v);

// Minimum and maximum that skip NaN.
float nan_min(float a, float b);
float nan_max(float a, float b);

}  // namespace tarnwick::pdf::tables::detail
