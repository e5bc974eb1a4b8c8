#include "opc/xml_chars.hpp"

namespace tarnwick::opc {

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_escape_shaped(std::string_view s, std::size_t i) {
  return i + 6 < s.size() && s[i] == '_' && s[i + 1] == 'x' && is_hex(s[i + 2]) &&
         is_hex(s[i + 3]) && is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_';
}

}  // namespace

std::string xml_chars(std::string_view s, XmlForbidden mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool escape = mode == XmlForbidden::Escape;
  std::string out;
  out.reserve(s.size());
  auto write_escape = [&](char32_t cp) {
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
    out.push_back('_');
  };
  auto cont = [&](std::size_t k) {
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  auto low6 = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[k]) & 0x3F);
  };
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D) {
        if (escape && is_escape_shaped(s, i)) out += "_x005F";
        out.push_back(static_cast<char>(c));
      } else if (escape) {
        write_escape(c);
      }
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
      len = 2;
      cp = ((c & 0x1Fu) << 6) | low6(i + 1);
    } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
      cp = ((c & 0x0Fu) << 12) | (low6(i + 1) << 6) | low6(i + 2);
      len = (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ? 3 : 0;
    } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((c & 0x07u) << 18) | (low6(i + 1) << 12) | (low6(i + 2) << 6) | low6(i + 3);
      len = (cp >= 0x10000 && cp <= 0x10FFFF) ? 4 : 0;
    }
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (cp == 0xFFFE || cp == 0xFFFF) {
      if (escape) write_escape(cp);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace tarnwick::opc
