// Line and character helpers of the Markdown dialect reader: cutting a text
// into lines, Unicode white space and decimal digits, and trimming. Every
// result is a view into the caller's text; nothing here allocates per byte.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "opc/xml_chars.hpp"

namespace tarnwick::markdown {

// Walks the lines of a text in order. A line is cut after every "\n" and loses
// that "\n" and then one "\r" directly before it; a final piece without "\n"
// is a line too; an empty text has no lines and a text ending in "\n" no empty
// last line. A "\r" not directly before a "\n" stays in its line.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // The next line (a view into the text), with `start` its offset and
  // `next_start` the offset of the line after it; false at the end.
  bool next(std::string_view& line, std::size_t& start, std::size_t& next_start);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// All lines of `text`, as LineCursor gives them.
std::vector<std::string_view> split_lines(std::string_view text);

// One code point of UTF-8 at `i`; malformed bytes decode as U+FFFD of length 1.
using opc::decode_utf8;

// Unicode White_Space.
bool is_space(char32_t c);

// Unicode general category Nd (decimal digit), ASCII digits included.
bool is_decimal_digit(char32_t c);

// `s` without Unicode white space at both ends.
std::string_view trim(std::string_view s);

// Length in bytes of the run of code points at the start of `s` that `pred` holds for.
std::size_t run_while(std::string_view s, bool (*pred)(char32_t));

// Length in bytes of the run of Unicode white space at the start of `s`.
inline std::size_t space_run(std::string_view s) { return run_while(s, is_space); }

// Length in bytes of the run of Unicode decimal digits at the start of `s`.
inline std::size_t digit_run(std::string_view s) { return run_while(s, is_decimal_digit); }

inline bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace tarnwick::markdown
