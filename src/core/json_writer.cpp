/*
 * Turns strings, integers and floats into compact JSON text at the end of a caller's buffer. One
 * escape table sets the form of escaped bytes for both the string writer and the function that
 * predicts its length, so a counting pass and a writing pass agree as long as the two change
 * together. JsonObjectWriter::key places the commas; the caller appends the value itself before
 * asking for the next key.
 */
#include "core/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "core/text.hpp"

namespace tarnwick::core {

namespace {

// 0: copy as is; otherwise the character after the backslash ('u' for \u00XX).
constexpr char escape_of(unsigned char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return c < 0x20 ? 'u' : 0;
  }
}

struct EscapeTable {
  char code[256];
  constexpr EscapeTable() : code() {
    for (int i = 0; i < 256; ++i) code[i] = escape_of(static_cast<unsigned char>(i));
  }
};

constexpr EscapeTable kEscapes;

// The next character at or after `i` that is escaped.
std::size_t next_escaped(std::string_view s, std::size_t i) {
  // The bytes sought here must be the ones escape_of maps to a nonzero code: a hit with code 0
  // would come out as a backslash and a NUL.
  return find_byte_of(s, i, '"', '\\', '"', 0x20);
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = next_escaped(s, 0); i < s.size(); i = next_escaped(s, i + 1)) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char code = kEscapes.code[c];
    out.append(s.data() + run, i - run);
    run = i + 1;
    if (code == 'u') {
      char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(esc, sizeof esc);
    } else {
      char esc[2] = {'\\', code};
      out.append(esc, sizeof esc);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

std::size_t json_string_size(std::string_view s) {
  std::size_t n = s.size() + 2;
  for (std::size_t i = next_escaped(s, 0); i < s.size(); i = next_escaped(s, i + 1)) {
    n += kEscapes.code[static_cast<unsigned char>(s[i])] == 'u' ? 5 : 1;
  }
  return n;
}

void append_json_uint(std::string& out, std::uint64_t v) {
  // Room for the longest 64-bit value, 18446744073709551615, so the conversion cannot run out of
  // space.
  char buf[20];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void append_json_uint(ByteCount& out, std::uint64_t v) {
  std::size_t digits = 1;
  while (v >= 10) {
    v /= 10;
    ++digits;
  }
  out.n += digits;
}

void append_json_float(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // signbit also catches -0.0, which a test for v < 0 would miss.
  if (std::signbit(v)) out.push_back('-');
  v = std::fabs(v);
  if (v == 0.0f) {
    out += "0.0";
    return;
  }
  // Shortest digits that read back to the same float, as d.ddde[+-]xx.
  char sci[32];
  auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  std::string_view text(sci, static_cast<std::size_t>(res.ptr - sci));
  std::size_t e_pos = text.find('e');
  char digits[16];
  std::size_t n = 0;
  for (std::size_t i = 0; i < e_pos; ++i) {
    if (text[i] != '.') digits[n++] = text[i];
  }
  int exp = 0;
  bool negative_exp = text[e_pos + 1] == '-';
  for (std::size_t i = e_pos + 2; i < text.size(); ++i) exp = exp * 10 + (text[i] - '0');
  if (negative_exp) exp = -exp;
  if (exp >= -6 && exp <= 12) {
    if (exp >= 0) {
      // The point goes after exp + 1 digits: 1500 has digits 15 and exp 3, so two zeros are added
      // before ".0"; 12.5 has 125 and exp 1 and splits after 12.
      std::size_t int_digits = static_cast<std::size_t>(exp) + 1;
      if (n <= int_digits) {
        out.append(digits, n);
        out.append(int_digits - n, '0');
        out += ".0";
      } else {
        out.append(digits, int_digits);
        out.push_back('.');
        out.append(digits + int_digits, n - int_digits);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out.append(digits, n);
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits + 1, n - 1);
  }
  out.push_back('e');
  out.push_back(exp < 0 ? '-' : '+');
  append_json_uint(out, static_cast<std::uint64_t>(exp < 0 ? -exp : exp));
}

void JsonObjectWriter::key(std::string_view name) {
  if (has_member) out.push_back(',');
  has_member = true;
  out.push_back('"');
  out.append(name);
  out += "\":";
}

}  // namespace tarnwick::core
