// Building blocks of the system's compact JSON output, shared by every JSON
// writer so that strings, integers and floats look the same everywhere.
//
// All functions append to a caller-owned buffer and never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::core {

// Appends `s` as a JSON string: '"' and '\' are backslash-escaped, \b \t \n
// \f \r use their short forms, other characters below U+0020 become \u00XX
// (lower-case hex). Everything else, "/" and U+007F included, is copied as
// is; unescaped stretches are copied as whole runs.
void append_json_string(std::string& out, std::string_view s);

// The number of bytes append_json_string appends for `s`.
std::size_t json_string_size(std::string_view s);

// Appends an unsigned integer in plain decimal.
void append_json_uint(std::string& out, std::uint64_t v);

// Appends a 32-bit float in its shortest round-trip form ("0.0", "1.0",
// "0.95", "0.000001", "1e-7", "1.5e+13", "-0.0"), or "null" when it is NaN
// or infinite. Plain notation for decimal exponents -6 to 12, else exponent
// notation with an explicit sign.
void append_json_float(std::string& out, float v);

// An output that only counts the bytes written to it, so that a writer run
// over it first can size its buffer once.
struct ByteCount {
  std::size_t n = 0;
  void push_back(char) { ++n; }
  void append(const char*, std::size_t size) { n += size; }
  ByteCount& operator+=(std::string_view s) {
    n += s.size();
    return *this;
  }
};
inline void append_json_string(ByteCount& out, std::string_view s) {
  out.n += json_string_size(s);
}
void append_json_uint(ByteCount& out, std::uint64_t v);

// An object being written member by member: the buffer plus whether a member
// has been written yet (so the next one is preceded by ",").
struct JsonObjectWriter {
  std::string& out;
  bool has_member = false;

  // Writes the separator if needed, then "\"key\":". `key` needs no escaping.
  void key(std::string_view name);
};

}  // namespace tarnwick::core
