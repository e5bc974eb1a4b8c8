// Small text helpers shared by the core writers and the option parsers.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::core {

// True for the code points with the Unicode White_Space property. Inline:
// the text stages ask it of every character they walk.
inline bool is_unicode_white_space(char32_t c) {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// `text` (UTF-8) without White_Space characters at either end. Returns a view
// into `text`. Invalid UTF-8 is never trimmed.
std::string_view trim_unicode_white_space(std::string_view text);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// The first position at or after `from` whose byte is `a`, `b` or `c`, or is
// below `below` (0 tests no range); the text's size when there is none.
// Scans sixteen bytes at a time: the writers escape long texts that seldom
// hold any of them.
std::size_t find_byte_of(std::string_view text, std::size_t from, char a, char b, char c,
                         unsigned char below = 0);

}  // namespace tarnwick::core
