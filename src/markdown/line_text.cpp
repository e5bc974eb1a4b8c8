/*
 * Cuts text into lines and measures runs of characters by class. Splitting a whole text is a loop
 * over the cursor, whose position is the one piece of state that changes; the white space and
 * digit tests serve as predicates for the run measurement, which steps by code points.
 */
#include "markdown/line_text.hpp"

#include <unicode/uchar.h>

#include "core/text.hpp"

namespace tarnwick::markdown {

bool LineCursor::next(std::string_view& line, std::size_t& start, std::size_t& next_start) {
  if (pos_ >= text_.size()) return false;
  start = pos_;
  std::size_t nl = text_.find('\n', pos_);
  std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
  next_start = nl == std::string_view::npos ? text_.size() : nl + 1;
  // The end > start test keeps an empty line from looking at the byte before it. For "a\r\nb" the
  // first line is "a" and next_start is 3.
  if (nl != std::string_view::npos && end > start && text_[end - 1] == '\r') --end;
  line = text_.substr(start, end - start);
  pos_ = next_start;
  return true;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  LineCursor cursor(text);
  std::string_view line;
  std::size_t start = 0;
  std::size_t next = 0;
  while (cursor.next(line, start, next)) lines.push_back(line);
  return lines;
}

bool is_space(char32_t c) { return core::is_unicode_white_space(c); }

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::string_view trim(std::string_view s) { return core::trim_unicode_white_space(s); }

std::size_t run_while(std::string_view s, bool (*pred)(char32_t)) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    if (!pred(decode_utf8(s, i, len))) break;
    i += len;
  }
  return i;
}

}  // namespace tarnwick::markdown
