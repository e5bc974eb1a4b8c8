#include "markdown/line_text.hpp"

#include <unicode/uchar.h>

#include "core/text.hpp"

namespace tarnwick::markdown {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t end = nl;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

char32_t decode_utf8(std::string_view s, std::size_t i, std::size_t& len) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  unsigned char c0 = byte(i);
  len = 1;
  if (c0 < 0x80) return c0;
  if (c0 >= 0xC2 && c0 <= 0xDF && cont(i + 1)) {
    len = 2;
    return static_cast<char32_t>(((c0 & 0x1F) << 6) | (byte(i + 1) & 0x3F));
  }
  if (c0 >= 0xE0 && c0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
    char32_t c = static_cast<char32_t>(((c0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) |
                                       (byte(i + 2) & 0x3F));
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    len = 3;
    return c;
  }
  if (c0 >= 0xF0 && c0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t c = static_cast<char32_t>(((c0 & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) |
                                       ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F));
    if (c < 0x10000 || c > 0x10FFFF) return 0xFFFD;
    len = 4;
    return c;
  }
  return 0xFFFD;
}

bool is_space(char32_t c) { return core::is_unicode_white_space(c); }

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::string_view trim(std::string_view s) { return core::trim_unicode_white_space(s); }

std::size_t space_run(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    if (!is_space(decode_utf8(s, i, len))) break;
    i += len;
  }
  return i;
}

std::size_t digit_run(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    if (!is_decimal_digit(decode_utf8(s, i, len))) break;
    i += len;
  }
  return i;
}

}  // namespace tarnwick::markdown
