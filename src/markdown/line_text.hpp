// Line and character helpers of the Markdown dialect reader: cutting a text
// into lines, Unicode white space and decimal digits, and trimming. Every
// result is a view into the caller's text; nothing here allocates per byte.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnwick::markdown {

// The lines of `text`: cut after every "\n"; each piece loses that "\n" and
// then one "\r" directly before it. A final piece without "\n" is a line too;
// an empty text has no lines and a text ending in "\n" no empty last line.
// The views point into `text`, so their offsets can be recovered.
std::vector<std::string_view> split_lines(std::string_view text);

// One code point of UTF-8 at `i` (i < s.size()); `len` gets its byte length.
// A malformed sequence decodes as U+FFFD of length 1.
char32_t decode_utf8(std::string_view s, std::size_t i, std::size_t& len);

// Unicode White_Space.
bool is_space(char32_t c);

// Unicode general category Nd (decimal digit), ASCII digits included.
bool is_decimal_digit(char32_t c);

// `s` without Unicode white space at both ends.
std::string_view trim(std::string_view s);

// Length in bytes of the run of Unicode white space at the start of `s`.
std::size_t space_run(std::string_view s);

// Length in bytes of the run of Unicode decimal digits at the start of `s`.
std::size_t digit_run(std::string_view s);

inline bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace tarnwick::markdown
