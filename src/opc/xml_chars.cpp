/*
 * Filters text one code point at a time: decode_utf8 gives the character and its length, and
 * xml_chars copies it, replaces it, or drops or escapes it. Markup characters such as "<" pass
 * unchanged, so the XML escaping still has to follow.
 */
#include "opc/xml_chars.hpp"

namespace tarnwick::opc {

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_escape_shaped(std::string_view s, std::size_t i) {
  // The shape is seven bytes long; testing i + 6 first keeps every index below in range.
  return i + 6 < s.size() && s[i] == '_' && s[i + 1] == 'x' && is_hex(s[i + 2]) &&
         is_hex(s[i + 3]) && is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_';
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t i, std::size_t& len) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  auto low6 = [&](std::size_t k) { return static_cast<char32_t>(byte(k) & 0x3F); };
  unsigned char c0 = byte(i);
  len = 1;
  if (c0 < 0x80) return c0;
  if (c0 >= 0xC2 && c0 <= 0xDF && cont(i + 1)) {
    len = 2;
    return ((c0 & 0x1Fu) << 6) | low6(i + 1);
  }
  if (c0 >= 0xE0 && c0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
    char32_t c = ((c0 & 0x0Fu) << 12) | (low6(i + 1) << 6) | low6(i + 2);
    // `len` is still 1, so only the lead byte is consumed and each continuation byte then decodes
    // as its own U+FFFD: E0 80 80 gives three.
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    len = 3;
    return c;
  }
  if (c0 >= 0xF0 && c0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t c = ((c0 & 0x07u) << 18) | (low6(i + 1) << 12) | (low6(i + 2) << 6) | low6(i + 3);
    if (c < 0x10000 || c > 0x10FFFF) return 0xFFFD;
    len = 4;
    return c;
  }
  return 0xFFFD;
}

std::string xml_chars(std::string_view s, XmlForbidden mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool escape = mode == XmlForbidden::Escape;
  std::string out;
  out.reserve(s.size());
  auto write_escape = [&](char32_t cp) {
    out += "_x";
    // Four hex digits are enough, as the forbidden characters lie below 0x20 or are U+FFFE and
    // U+FFFF. A form feed becomes "_x000C_".
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
    out.push_back('_');
  };
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    char32_t cp = decode_utf8(s, i, len);
    bool allowed = cp >= 0x20 ? cp != 0xFFFE && cp != 0xFFFF : cp == 0x09 || cp == 0x0A || cp == 0x0D;
    if (allowed) {
      // Writes the code of "_" without the closing underscore; the text's own "_", appended next,
      // closes it.
      if (escape && is_escape_shaped(s, i)) out += "_x005F";
      // A malformed byte decodes to U+FFFD of length 1: write that character.
      if (cp == 0xFFFD) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(s.substr(i, len));
      }
    } else if (escape) {
      write_escape(cp);
    }
    i += len;
  }
  return out;
}

}  // namespace tarnwick::opc
