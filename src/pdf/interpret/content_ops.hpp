// Page and form content decoded into operations: each operator with its
// operands, in stream order. Operands are kept compactly (strings and names
// in one byte buffer, array and dictionary elements in one pool), so a
// hostile stream costs memory in proportion to what is stored, and storage
// stops at fixed limits: past `max_ops` operations or kMaxOperandNodes
// operand values nothing more is stored and `over_limit` is set, while the
// rest of the content is still checked for syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::text {

// Operand values (array and dictionary elements included) stored per decode.
inline constexpr std::size_t kMaxOperandNodes = 8'000'000;
// Arrays and dictionaries nested deeper than this make the content undecodable.
inline constexpr std::size_t kMaxOperandNesting = 256;

// A double as a float; magnitudes beyond the float range become infinities.
inline float to_float(double v) {
  if (v > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::numeric_limits<float>::infinity();
  }
  if (v < -static_cast<double>(std::numeric_limits<float>::max())) {
    return -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(v);
}

struct Operand {
  enum class Kind : std::uint8_t {
    Null, Boolean, Integer, Real, String, Name, Array, Dictionary, Reference, Other
  };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint32_t begin = 0;  // String/Name: offset into bytes; Array/Dictionary: into elements
  std::uint32_t count = 0;  // bytes, or elements (a dictionary's keys and values alternate)
  ObjectKey ref;            // Reference: "n g R"
  // A number's value: only the member that `kind` names is set (operands
  // are stored by the million, so they are kept small).
  union {
    std::int64_t integer = 0;
    double real;
  };

  bool is_number() const { return kind == Kind::Integer || kind == Kind::Real; }
};

// An operator's name as one number, its bytes and length packed, so that
// it is told apart from the others without comparing strings. Every
// operator the interpreters read is at most three bytes long; a longer
// name gets a number none of them has.
constexpr std::uint32_t op_code(std::string_view name) {
  if (name.size() > 3) return UINT32_MAX;
  auto byte = [&](std::size_t i) {
    return i < name.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i)
                           : 0u;
  };
  return static_cast<std::uint32_t>(name.size()) << 24 | byte(0) | byte(1) | byte(2);
}

struct Operation {
  std::uint32_t code = 0;  // op_code of the name
  std::uint32_t name_begin = 0;  // in `bytes`, for a name too long for `code`
  std::uint32_t name_size = 0;
  std::uint32_t first = 0;  // operands in the pool
  std::uint32_t count = 0;
};

struct ContentOps {
  std::vector<Operation> ops;
  std::vector<Operand> pool;      // the operations' operands, in order
  std::vector<Operand> elements;  // the elements of array and dictionary operands
  std::string bytes;
  bool over_limit = false;

  // Short names live in `code` alone; longer ones in `bytes`.
  std::string name(const Operation& op) const {
    if (op.code == UINT32_MAX) return std::string(std::string_view(bytes).substr(op.name_begin, op.name_size));
    std::string s(op.code >> 24, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((op.code >> (8 * i)) & 0xFF);
    return s;
  }
  std::span<const Operand> operands(const Operation& op) const {
    return std::span<const Operand>(pool).subspan(op.first, op.count);
  }
  // Elements of an array, or alternating keys and values of a dictionary.
  std::span<const Operand> items(const Operand& o) const {
    if (o.kind != Operand::Kind::Array && o.kind != Operand::Kind::Dictionary) return {};
    return std::span<const Operand>(elements).subspan(o.begin, o.count);
  }
  // Bytes of a string or a name (names with #xx escapes undone).
  std::string_view text(const Operand& o) const {
    if (o.kind != Operand::Kind::String && o.kind != Operand::Kind::Name) return {};
    return std::string_view(bytes).substr(o.begin, o.count);
  }
  std::optional<float> number(const Operand& o) const {
    if (o.kind == Operand::Kind::Integer) return static_cast<float>(o.integer);
    if (o.kind == Operand::Kind::Real) return to_float(o.real);
    return std::nullopt;
  }
  // A dictionary operand's value for `key`; the last one wins.
  const Operand* dict_get(const Operand& dict, std::string_view key) const;
};

// Decodes content bytes into operations. A comment ("%" to the line end)
// counts as white space wherever a token may start; inside a literal or hex
// string, escapes included, and inside inline-image data a "%" is data.
// Fails, with a message, only on content whose structure cannot be read: a
// string, array, dictionary or inline image left open at the end, or
// nesting past kMaxOperandNesting.
Result<ContentOps, std::string> decode_content(std::string_view data, std::size_t max_ops);

}  // namespace tarnwick::pdf::text
