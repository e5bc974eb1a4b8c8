// The byte classes of PDF syntax, looked up: the parsers of objects and of
// content ask them of every byte they read.
#pragma once

#include <array>
#include <cstdint>

namespace tarnwick::pdf::syntax {

enum : std::uint8_t { kWhite = 1, kDelimiter = 2 };

inline constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) t[c] = kWhite;
  for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) t[c] = kDelimiter;
  return t;
}();

inline bool is_white(char c) { return kByteClass[static_cast<unsigned char>(c)] == kWhite; }
inline bool is_delimiter(char c) {
  return kByteClass[static_cast<unsigned char>(c)] == kDelimiter;
}
inline bool is_regular(char c) { return kByteClass[static_cast<unsigned char>(c)] == 0; }

// A hex digit's value; -1 for any other byte.
inline int hex_value(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace tarnwick::pdf::syntax
