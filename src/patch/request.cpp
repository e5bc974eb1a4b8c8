/*
 * Parses JSON text for the patch requests straight into their records, with no tree in between.
 * Each parse function hands its decoder to decode_whole, which sets up one Reader; the decoders
 * for records, lists, optionals and enumerations then call one another, all moving that Reader's
 * single cursor. A decoder starts with the cursor at or before its value and, on success, leaves
 * it just after. The first error ends the whole parse and takes its line and column from the
 * cursor, so it matters where the cursor stands when an error is raised.
 */
#include "patch/request.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>

#include "patch/unicode_props.hpp"

namespace tarnwick::patch {

std::string JsonError::display() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

using Status = Result<void, JsonError>;

// A pull reader over the request text. It decodes values straight into the
// records; nothing is built as a tree. Positions follow one rule: an error
// found on a byte the reader only looked at counts that byte as read.
class Reader {
 public:
  // Only the view is kept, so the text must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }

  // Skips JSON whitespace and returns the next byte, or -1 at the end.
  int peek_ws() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // The cast keeps a byte such as 0xFF at 255; as a signed char it would equal -1, the end
      // mark.
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
      ++pos_;
    }
    return -1;
  }
  void bump() { ++pos_; }

  // Error at the bytes consumed so far.
  Unexpected<JsonError> error(std::string msg) const { return error_at(pos_, std::move(msg)); }
  // Error on the byte under the cursor (it counts as read).
  Unexpected<JsonError> peek_error(std::string msg) const {
    // At the end there is no byte to count, so the position stays at the text's length.
    return error_at(pos_ < text_.size() ? pos_ + 1 : pos_, std::move(msg));
  }

  // The caller has consumed the first letter, so `rest` is what follows it. The wrong byte is
  // consumed before the error: `nuxl` fails with three bytes read. What comes after the word is
  // left to the caller, which is where `nullx` fails.
  Status expect_ident(std::string_view rest) {
    for (char c : rest) {
      if (pos_ >= text_.size()) return error("EOF while parsing a value");
      if (text_[pos_] != c) {
        ++pos_;
        return error("expected ident");
      }
      ++pos_;
    }
    return {};
  }

  // The cursor is on '"'. Decodes the string into `out`.
  Status parse_string(std::string& out) {
    out.clear();
    ++pos_;
    for (;;) {
      // Plain bytes are gathered as a run and appended at once. The run ends at a quote, a
      // backslash, a control byte or the end of the text, and the code below tells these apart.
      std::size_t run = pos_;
      while (pos_ < text_.size()) {
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      out.append(text_.substr(run, pos_ - run));
      if (pos_ >= text_.size()) return error("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return {};
      }
      if (c < 0x20) {
        ++pos_;
        return error("control character (\\u0000-\\u001F) found while parsing a string");
      }
      ++pos_;  // backslash
      if (pos_ >= text_.size()) return error("EOF while parsing a string");
      // Consumed before the switch, so an unknown escape is reported with its letter counted as
      // read.
      char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': TW_TRY(parse_unicode_escape(out)); break;
        default: return error("invalid escape");
      }
    }
  }

  // Describes the value under the cursor for "invalid type: {}", consuming
  // scalars. Syntax errors inside the value win over the type error.
  Result<std::string, JsonError> describe_value() {
    int c = peek_ws();
    switch (c) {
      case -1: return peek_error("EOF while parsing a value");
      case 'n': bump(); TW_TRY(expect_ident("ull")); return std::string("null");
      case 't': bump(); TW_TRY(expect_ident("rue")); return std::string("boolean `true`");
      case 'f': bump(); TW_TRY(expect_ident("alse")); return std::string("boolean `false`");
      case '"': {
        std::string s;
        TW_TRY(parse_string(s));
        return "string " + debug_quote(s);
      }
      // Containers are named without being consumed or checked; invalid_type relies on that to
      // place its error.
      case '[': return std::string("sequence");
      case '{': return std::string("map");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
        return peek_error("expected value");
    }
  }

  // "invalid type: {found}, expected {expected}" for the value under the cursor.
  Unexpected<JsonError> invalid_type(std::string_view expected) {
    // Callers have already skipped whitespace, so `start` is the first byte of the value. For
    // `[1]` the column is that of the bracket; for `42` the scalar has been consumed, and the
    // column is that of its last digit.
    std::size_t start = pos_;
    auto found = describe_value();
    if (!found) return unexpected(std::move(found).error());
    std::string msg = "invalid type: " + *found + ", expected " + std::string(expected);
    // Containers are not consumed: the error stands on their opening byte.
    if (pos_ == start || text_[start] == '[' || text_[start] == '{') return peek_error(msg);
    return error(msg);
  }

  // Skips one well-formed value of any shape without recursion, so deep
  // nesting under an ignored key costs one bit of memory per level.
  Status skip_value() {
    // The outer loop reads one value, the inner loop closes what that value ended. For
    // `{"a":[1,{}]}` the stack grows to object, list; after 1 the comma leads back to the outer
    // loop, `{}` ends without a push, then `]` and `}` pop both levels and the empty stack
    // returns.
    std::vector<bool> stack;  // true: inside an object
    // Skipped strings and keys are still decoded, so a bad escape under an ignored key is an
    // error.
    std::string scratch;
    for (;;) {
      // A value is expected here.
      int c = peek_ws();
      switch (c) {
        case -1: return peek_error("EOF while parsing a value");
        case 'n': bump(); TW_TRY(expect_ident("ull")); break;
        case 't': bump(); TW_TRY(expect_ident("rue")); break;
        case 'f': bump(); TW_TRY(expect_ident("alse")); break;
        case '"': TW_TRY(parse_string(scratch)); break;
        case '[': {
          bump();
          int d = peek_ws();
          if (d == ']') {
            bump();
            break;
          }
          stack.push_back(false);
          // `continue` goes round the outer loop to read the first element, whereas `break` only
          // leaves the switch, for the part that handles a finished value.
          continue;
        }
        case '{': {
          bump();
          int d = peek_ws();
          if (d == '}') {
            bump();
            break;
          }
          stack.push_back(true);
          TW_TRY(object_key_and_colon(scratch, d));
          continue;
        }
        default:
          if (c == '-' || (c >= '0' && c <= '9')) {
            auto n = parse_number();
            if (!n) return unexpected(std::move(n).error());
            break;
          }
          return peek_error("expected value");
      }
      // A value ended: close containers or move to their next element.
      for (;;) {
        // An empty stack means the value just ended was the one asked for; what follows it is the
        // caller's.
        if (stack.empty()) return {};
        bool in_object = stack.back();
        int d = peek_ws();
        if (d == -1) return peek_error(in_object ? "EOF while parsing an object"
                                                 : "EOF while parsing a list");
        if (d == ',') {
          bump();
          // An end of text here passes the comma test and is reported next: by
          // object_key_and_colon in an object, by the outer loop in a list.
          int e = peek_ws();
          if (e == (in_object ? '}' : ']')) return peek_error("trailing comma");
          if (in_object) TW_TRY(object_key_and_colon(scratch, e));
          break;
        }
        if (d == (in_object ? '}' : ']')) {
          bump();
          stack.pop_back();
          // Closing a container ends a value in the level above, so the test repeats.
          continue;
        }
        return peek_error(in_object ? "expected `,` or `}`" : "expected `,` or `]`");
      }
    }
  }

  // After '{' or ',' inside an object: a key and its colon. `c` is the peeked byte.
  Status object_key_and_colon(std::string& key, int c) {
    if (c == -1) return peek_error("EOF while parsing an object");
    if (c != '"') return peek_error("key must be a string");
    TW_TRY(parse_string(key));
    int d = peek_ws();
    if (d == -1) return peek_error("EOF while parsing an object");
    if (d != ':') return peek_error("expected `:`");
    bump();
    return {};
  }

 private:
  // Counts lines by scanning from the start of the text, a cost paid only on an error. The column
  // is the number of bytes, not characters, read on the last line: in `{`, newline, two spaces,
  // `x`, a peek_error on the x gives end 5, line_start 2 and column 3.
  Unexpected<JsonError> error_at(std::size_t end, std::string msg) const {
    JsonError e;
    e.message = std::move(msg);
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++e.line;
        line_start = i + 1;
      }
    }
    e.column = end - line_start;
    return unexpected(std::move(e));
  }

  Result<std::uint32_t, JsonError> hex4() {
    // Four digits reach 0xFFFF at most, so v cannot overflow. Both letter cases are accepted;
    // `00e9` gives 0xE9.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= text_.size()) return error("EOF while parsing a string");
      char h = text_[pos_++];
      int d;
      if (h >= '0' && h <= '9') d = h - '0';
      else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
      else return error("invalid escape");
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
  }

  Status parse_unicode_escape(std::string& out) {
    TW_TRY_ASSIGN(std::uint32_t n, hex4());
    // A low half cannot come first; letting it through would hand append_utf8 a surrogate, which
    // UTF-8 has no encoding for.
    if (n >= 0xDC00 && n <= 0xDFFF) return error("lone leading surrogate in hex escape");
    if (n >= 0xD800 && n <= 0xDBFF) {
      if (pos_ >= text_.size()) return error("EOF while parsing a string");
      if (text_[pos_] != '\\') {
        return error("lone leading surrogate in hex escape");
      }
      ++pos_;
      if (pos_ >= text_.size()) return error("EOF while parsing a string");
      if (text_[pos_] != 'u') {
        ++pos_;
        return error("unexpected end of hex escape");
      }
      ++pos_;
      TW_TRY_ASSIGN(std::uint32_t lo, hex4());
      if (lo < 0xDC00 || lo > 0xDFFF) return error("lone leading surrogate in hex escape");
      // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      n = 0x10000 + ((n - 0xD800) << 10) + (lo - 0xDC00);
    }
    append_utf8(out, n);
    return {};
  }

  static std::string debug_quote(std::string_view s) {
    std::string r = "\"";
    for (char ch : s) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        r.push_back('\\');
        r.push_back(ch);
      } else if (c == '\n') {
        r += "\\n";
      } else if (c == '\r') {
        r += "\\r";
      } else if (c == '\t') {
        r += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        static const char* hex = "0123456789abcdef";
        r += "\\u{";
        if (c >= 16) r.push_back(hex[c >> 4]);
        r.push_back(hex[c & 15]);
        r.push_back('}');
      } else {
        r.push_back(ch);
      }
    }
    r.push_back('"');
    return r;
  }

  // False past the end too, so callers can ask without a bounds test of their own.
  bool digit_at(std::size_t i) const {
    return i < text_.size() && text_[i] >= '0' && text_[i] <= '9';
  }

  // Parses a number and describes it ("integer `42`", "floating point `1.5`").
  Result<std::string, JsonError> parse_number() {
    // The cursor must be on a minus sign or a digit. The token's shape is checked by hand first,
    // so from_chars later sees only valid JSON number text. Integers that fit 64 bits are quoted
    // by their digits; larger ones, and numbers with a fraction or exponent, go through double.
    std::size_t start = pos_;
    bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (!digit_at(pos_)) {
      if (pos_ >= text_.size()) return error("EOF while parsing a value");
      ++pos_;
      return error("invalid number");
    }
    std::size_t int_start = pos_;
    if (text_[pos_] == '0') {
      ++pos_;
      // A leading zero must stand alone: `01` is refused with both digits read, while `0` and
      // `0.5` pass.
      if (digit_at(pos_)) {
        ++pos_;
        return error("invalid number");
      }
    } else {
      while (digit_at(pos_)) ++pos_;
    }
    std::size_t int_end = pos_;
    bool is_float = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      is_float = true;
      ++pos_;
      if (!digit_at(pos_)) {
        if (pos_ >= text_.size()) return error("EOF while parsing a value");
        ++pos_;
        return error("invalid number");
      }
      while (digit_at(pos_)) ++pos_;
    }
    long long exp_value = 0;
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      is_float = true;
      ++pos_;
      bool exp_negative = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
        exp_negative = text_[pos_] == '-';
        ++pos_;
      }
      if (!digit_at(pos_)) {
        if (pos_ >= text_.size()) return error("EOF while parsing a value");
        ++pos_;
        return error("invalid number");
      }
      while (digit_at(pos_)) {
        // Once the exponent has nine digits, further ones are consumed but dropped. That keeps
        // exp_value from overflowing and still leaves it far outside the range of double.
        if (exp_value < 100000000) exp_value = exp_value * 10 + (text_[pos_] - '0');
        ++pos_;
      }
      if (exp_negative) exp_value = -exp_value;
    }
    std::string_view token = text_.substr(start, pos_ - start);
    if (!is_float) {
      std::string_view digits = text_.substr(int_start, int_end - int_start);
      std::uint64_t u = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u);
      // Fails for an integer above 2^64 - 1, which then takes the floating point path:
      // `18446744073709551616` is described as `18446744073709551616.0`.
      if (ec == std::errc() && p == digits.data() + digits.size()) {
        if (!negative) return "integer `" + std::string(digits) + "`";
        // The limit is 2^63, the magnitude of the lowest signed 64-bit value; a negative beyond it
        // falls through to double. `-0` is printed as `0`.
        if (u <= 0x8000000000000000ULL) {
          return std::string(u == 0 ? "integer `0`" : "integer `-" + std::string(digits) + "`");
        }
      }
    }
    double d = 0;
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
    // from_chars gives the same error code for too large and too small, so the decimal exponent is
    // worked out from the text.
    if (ec == std::errc::result_out_of_range) {
      // Out of range is an overflow unless the magnitude is below one.
      long long magnitude = exp_value;
      // `12e400` has two integer digits, giving 400 + 1 = 401 and an error. `0.001e-400` has no
      // nonzero integer digit, so j passes the point and two zeros and the result is -400 - 3 =
      // -403, which becomes 0.0.
      std::size_t i = int_start;
      while (i < int_end && text_[i] == '0') ++i;
      if (i < int_end) {
        magnitude += static_cast<long long>(int_end - i) - 1;
      } else {
        std::size_t j = int_end + 1;
        while (j < text_.size() && text_[j] == '0') ++j;
        magnitude -= static_cast<long long>(j - int_end);
      }
      if (magnitude >= 0) return error("number out of range");
      d = 0.0;
    } else if (ec != std::errc() || !std::isfinite(d)) {
      return error("number out of range");
    }
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest need over 320 places after it. 400 bytes hold either with its sign.
    char buf[400];
    // An underflow set d to plain 0.0, so the sign is put back here: `-1e-400` prints as `-0.0`.
    auto r = std::to_chars(buf, buf + sizeof buf, negative && d == 0 ? -0.0 : d,
                           std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return "floating point `" + s + "`";
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// ---- decoding into records -------------------------------------------------

struct FieldSpec {
  // Position matters as well as name: the index of an entry is what the decoder's `field` callback
  // receives, and the array form fills the fields in this order.
  std::string_view name;
  bool required;
};

// Decodes a record in object or array form. `field(i)` decodes the value of
// field i at the cursor into the record being built; absent fields keep the
// defaults the record already holds.
template <class DecodeField>
Status decode_record(Reader& r, std::string_view struct_name, std::string_view array_text,
                     std::span<const FieldSpec> fields, DecodeField&& field) {
  int c = r.peek_ws();
  if (c == '{') {
    r.bump();
    // Holds one flag per field, so a record may list at most eight; the longest here has five.
    std::array<bool, 8> seen{};
    std::string key;
    int d = r.peek_ws();
    if (d != '}') {
      for (;;) {
        TW_TRY(r.object_key_and_colon(key, d));
        // fields.size() stands for a key that matches no field; its value is skipped, and such
        // keys may repeat.
        std::size_t index = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (fields[i].name == key) index = i;
        }
        if (index == fields.size()) {
          TW_TRY(r.skip_value());
        } else {
          // Raised after the colon and before the value, so the column points at the colon.
          if (seen[index]) return r.error("duplicate field `" + key + "`");
          seen[index] = true;
          TW_TRY(field(index));
        }
        int e = r.peek_ws();
        if (e == -1) return r.peek_error("EOF while parsing an object");
        if (e == '}') break;
        if (e != ',') return r.peek_error("expected `,` or `}`");
        r.bump();
        d = r.peek_ws();
        if (d == '}') return r.peek_error("trailing comma");
      }
    }
    r.bump();
    // Checked only once the closing brace is consumed, so a syntax error anywhere in the object
    // wins over a missing field.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) {
        return r.error("missing field `" + std::string(fields[i].name) + "`");
      }
    }
    return {};
  }
  if (c == '[') {
    r.bump();
    // The array form has one element per field, in order, and may stop early if only optional
    // fields remain. For OoxmlTextEdit, with three required fields, `["p","x"]` breaks with i at 2
    // and gives `invalid length 2`.
    bool first = true;
    std::size_t i = 0;
    for (; i < fields.size(); ++i) {
      // Is there a further element?
      int d = r.peek_ws();
      bool more;
      if (d == -1) return r.peek_error("EOF while parsing a list");
      if (d == ']') {
        more = false;
      } else if (first) {
        more = true;
      } else if (d == ',') {
        r.bump();
        int e = r.peek_ws();
        if (e == ']') return r.peek_error("trailing comma");
        more = true;
      } else {
        return r.peek_error("expected `,` or `]`");
      }
      if (!more) break;
      first = false;
      TW_TRY(field(i));
    }
    for (std::size_t j = i; j < fields.size(); ++j) {
      if (fields[j].required) {
        return r.peek_error("invalid length " + std::to_string(i) + ", expected " +
                            std::string(array_text));
      }
    }
    // After a full set of fields only `]` may follow; an extra element is refused rather than
    // skipped, unlike an unknown key.
    int d = r.peek_ws();
    if (d == ']') {
      r.bump();
      return {};
    }
    if (d == ',') {
      r.bump();
      if (r.peek_ws() == ']') return r.peek_error("trailing comma");
      return r.peek_error("trailing characters");
    }
    if (d == -1) return r.peek_error("EOF while parsing a list");
    return r.peek_error("trailing characters");
  }
  // `42` in place of a DocxPatch reads: invalid type: integer `42`, expected struct DocxPatch.
  return r.invalid_type(struct_name);
}

Status decode_string(Reader& r, std::string& out) {
  if (r.peek_ws() != '"') return r.invalid_type("a string");
  return r.parse_string(out);
}

Status decode_bool(Reader& r, bool& out) {
  // Only the bare words are taken; the string `"true"` goes to invalid_type.
  int c = r.peek_ws();
  if (c == 't') {
    r.bump();
    TW_TRY(r.expect_ident("rue"));
    out = true;
    return {};
  }
  if (c == 'f') {
    r.bump();
    TW_TRY(r.expect_ident("alse"));
    out = false;
    return {};
  }
  return r.invalid_type("a boolean");
}

// `null` means absent; anything else is decoded by `inner`.
template <class T, class Inner>
Status decode_optional(Reader& r, std::optional<T>& out, Inner&& inner) {
  // No other JSON value starts with `n`, so one byte decides, and a misspelt `null` fails in
  // expect_ident.
  if (r.peek_ws() == 'n') {
    r.bump();
    TW_TRY(r.expect_ident("ull"));
    out.reset();
    return {};
  }
  // Decoded into a fresh value, so `out` changes only on success.
  T value{};
  TW_TRY(inner(value));
  out = std::move(value);
  return {};
}

template <class T, class Element>
Status decode_list(Reader& r, std::vector<T>& out, Element&& element) {
  if (r.peek_ws() != '[') return r.invalid_type("a sequence");
  r.bump();
  out.clear();
  int c = r.peek_ws();
  if (c == ']') {
    r.bump();
    return {};
  }
  for (;;) {
    if (c == -1) return r.peek_error("EOF while parsing a list");
    // A new element each round, so optional fields left out of one entry get their defaults and
    // nothing from the entry before.
    T value{};
    TW_TRY(element(value));
    out.push_back(std::move(value));
    int d = r.peek_ws();
    if (d == -1) return r.peek_error("EOF while parsing a list");
    if (d == ']') {
      r.bump();
      return {};
    }
    if (d != ',') return r.peek_error("expected `,` or `]`");
    r.bump();
    // c carries the peeked byte to the top of the loop, where an end of text after the comma is
    // caught.
    c = r.peek_ws();
    if (c == ']') return r.peek_error("trailing comma");
  }
}

// Enumeration values: "name" or {"name": null}.
template <class E, std::size_t N>
Status decode_enum(Reader& r, E& out, const std::array<std::string_view, N>& names,
                   bool two_names) {
  // The index of the name in the table is cast to E, so the table must follow the enumerators'
  // order; an insertion on one side alone would shift meanings silently. `two_names` only picks
  // the wording of the message, which then reads names[0] and names[1].
  auto lookup = [&](const std::string& name) -> Status {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == name) {
        out = static_cast<E>(i);
        return {};
      }
    }
    std::string expected;
    if (two_names) {
      expected = "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    } else {
      expected = "one of ";
      for (std::size_t i = 0; i < N; ++i) {
        if (i) expected += ", ";
        expected += "`" + std::string(names[i]) + "`";
      }
    }
    return r.error("unknown variant `" + name + "`, expected " + expected);
  };
  int c = r.peek_ws();
  std::string name;
  if (c == '"') {
    TW_TRY(r.parse_string(name));
    return lookup(name);
  }
  if (c != '{') {
    if (c == -1) return r.peek_error("EOF while parsing a value");
    return r.peek_error("expected value");
  }
  r.bump();
  int d = r.peek_ws();
  if (d == -1) return r.peek_error("EOF while parsing a value");
  if (d != '"') return r.peek_error(d == '}' ? "expected value" : "key must be a string");
  TW_TRY(r.parse_string(name));
  // Looked up before the colon is read, so an unknown name wins over an error later in the object.
  TW_TRY(lookup(name));
  int e = r.peek_ws();
  if (e == -1) return r.peek_error("EOF while parsing an object");
  if (e != ':') return r.peek_error("expected `:`");
  r.bump();
  // The object form carries no data: only `null` is accepted, and one key only, since a comma is
  // refused below.
  if (r.peek_ws() == 'n') {
    r.bump();
    TW_TRY(r.expect_ident("ull"));
  } else {
    return r.invalid_type("unit");
  }
  int f = r.peek_ws();
  if (f == '}') {
    r.bump();
    return {};
  }
  if (f == -1) return r.peek_error("EOF while parsing an object");
  return r.peek_error("expected value");
}

// These tables are read by position: `all` gives the ReplaceMode of value 1, `whole_word` the
// match policy of value 2.
constexpr std::array<std::string_view, 2> kModeNames = {"first", "all"};
constexpr std::array<std::string_view, 4> kPolicyNames = {
    "exact", "case_insensitive", "whole_word", "whole_word_case_insensitive"};
constexpr std::array<std::string_view, 12> kDocxScopeNames = {
    "body", "headers", "footers", "comments", "footnotes", "endnotes",
    "metadata_core_title", "metadata_core", "metadata_app", "metadata_custom",
    "metadata_all", "all_text"};
constexpr std::array<std::string_view, 11> kPptxScopeNames = {
    "slide_titles", "slide_body", "notes", "comments", "comment_authors",
    "metadata_core_title", "metadata_core", "metadata_app", "metadata_custom",
    "metadata_all", "all_text"};
constexpr std::array<std::string_view, 13> kXlsxScopeNames = {
    "sheet_names", "headers", "cell_text", "shared_strings", "inline_strings", "comments",
    "comment_authors", "metadata_core_title", "metadata_core", "metadata_app",
    "metadata_custom", "metadata_all", "all_text"};

// The case numbers are indexes into kFields, so a reordering must touch both. It would also change
// the array form, where `["a","b","all"]` sets from, to and mode. Fields not given keep what
// TextReplace starts with.
Status decode_text_replace(Reader& r, TextReplace& out) {
  static constexpr FieldSpec kFields[] = {{"from", true},
                                          {"to", true},
                                          {"mode", false},
                                          {"match_policy", false},
                                          {"preserve_formatting", false}};
  return decode_record(r, "struct TextReplace", "struct TextReplace with 5 elements", kFields,
                       [&](std::size_t i) -> Status {
                         switch (i) {
                           case 0: return decode_string(r, out.from);
                           case 1: return decode_string(r, out.to);
                           case 2: return decode_enum(r, out.mode, kModeNames, true);
                           case 3: return decode_enum(r, out.match_policy, kPolicyNames, false);
                           default: return decode_bool(r, out.preserve_formatting);
                         }
                       });
}

template <class Scoped, class Scope, std::size_t N>
Status decode_scoped(Reader& r, Scoped& out, std::string_view name, std::string_view array_text,
                     const std::array<std::string_view, N>& scope_names) {
  // One field list serves the three formats; what differs is the scope table and the names used in
  // messages.
  static constexpr FieldSpec kFields[] = {{"scope", true}, {"replace", true}};
  return decode_record(r, name, array_text, kFields, [&](std::size_t i) -> Status {
    if (i == 0) return decode_enum(r, out.scope, scope_names, false);
    return decode_text_replace(r, out.replace);
  });
}

// `null` and a missing key both leave the string absent; `""` gives one that is present but empty.
Status decode_optional_string(Reader& r, std::optional<std::string>& out) {
  return decode_optional(r, out, [&](std::string& s) { return decode_string(r, s); });
}

// None of the fields is required, so `{}` and `[]` are both valid requests that ask for nothing.
Status decode_docx_patch(Reader& r, DocxPatch& out) {
  static constexpr FieldSpec kFields[] = {
      {"set_core_title", false}, {"replace_body_title", false}, {"scoped_replacements", false}};
  return decode_record(r, "struct DocxPatch", "struct DocxPatch with 3 elements", kFields,
                       [&](std::size_t i) -> Status {
                         if (i == 0) return decode_optional_string(r, out.set_core_title);
                         if (i == 1) {
                           return decode_optional(r, out.replace_body_title,
                                                  [&](TextReplace& t) {
                                                    return decode_text_replace(r, t);
                                                  });
                         }
                         return decode_list(r, out.scoped_replacements,
                                            [&](ScopedDocxReplace& s) {
                                              return decode_scoped<ScopedDocxReplace, DocxScope>(
                                                  r, s, "struct ScopedDocxReplace",
                                                  "struct ScopedDocxReplace with 2 elements",
                                                  kDocxScopeNames);
                                            });
                       });
}

Status decode_pptx_patch(Reader& r, PptxPatch& out) {
  static constexpr FieldSpec kFields[] = {{"set_core_title", false},
                                          {"scoped_replacements", false}};
  return decode_record(r, "struct PptxPatch", "struct PptxPatch with 2 elements", kFields,
                       [&](std::size_t i) -> Status {
                         if (i == 0) return decode_optional_string(r, out.set_core_title);
                         return decode_list(r, out.scoped_replacements,
                                            [&](ScopedPptxReplace& s) {
                                              return decode_scoped<ScopedPptxReplace, PptxScope>(
                                                  r, s, "struct ScopedPptxReplace",
                                                  "struct ScopedPptxReplace with 2 elements",
                                                  kPptxScopeNames);
                                            });
                       });
}

Status decode_sheet_rename(Reader& r, XlsxSheetRename& out) {
  static constexpr FieldSpec kFields[] = {
      {"from", true}, {"to", true}, {"update_references", false}};
  return decode_record(r, "struct XlsxSheetRename", "struct XlsxSheetRename with 3 elements",
                       kFields, [&](std::size_t i) -> Status {
                         if (i == 0) return decode_string(r, out.from);
                         if (i == 1) return decode_string(r, out.to);
                         return decode_bool(r, out.update_references);
                       });
}

// Renames and scoped replacements keep the order in which the text lists them.
Status decode_xlsx_patch(Reader& r, XlsxPatch& out) {
  static constexpr FieldSpec kFields[] = {
      {"set_core_title", false}, {"rename_sheets", false}, {"scoped_replacements", false}};
  return decode_record(r, "struct XlsxPatch", "struct XlsxPatch with 3 elements", kFields,
                       [&](std::size_t i) -> Status {
                         if (i == 0) return decode_optional_string(r, out.set_core_title);
                         if (i == 1) {
                           return decode_list(r, out.rename_sheets, [&](XlsxSheetRename& s) {
                             return decode_sheet_rename(r, s);
                           });
                         }
                         return decode_list(r, out.scoped_replacements,
                                            [&](ScopedXlsxReplace& s) {
                                              return decode_scoped<ScopedXlsxReplace, XlsxScope>(
                                                  r, s, "struct ScopedXlsxReplace",
                                                  "struct ScopedXlsxReplace with 2 elements",
                                                  kXlsxScopeNames);
                                            });
                       });
}

Status decode_text_edit(Reader& r, OoxmlTextEdit& out) {
  static constexpr FieldSpec kFields[] = {{"part", true}, {"from", true}, {"to", true}};
  return decode_record(r, "struct OoxmlTextEdit", "struct OoxmlTextEdit with 3 elements",
                       kFields, [&](std::size_t i) -> Status {
                         if (i == 0) return decode_string(r, out.part);
                         if (i == 1) return decode_string(r, out.from);
                         return decode_string(r, out.to);
                       });
}

// Unlike in the format-specific patches, the title key here is `core_title`, and it comes second
// in array form.
Status decode_ooxml_request(Reader& r, OoxmlPatchRequest& out) {
  static constexpr FieldSpec kFields[] = {{"edits", false}, {"core_title", false}};
  return decode_record(r, "struct OoxmlPatchRequest", "struct OoxmlPatchRequest with 2 elements",
                       kFields, [&](std::size_t i) -> Status {
                         if (i == 0) {
                           return decode_list(r, out.edits, [&](OoxmlTextEdit& e) {
                             return decode_text_edit(r, e);
                           });
                         }
                         return decode_optional_string(r, out.core_title);
                       });
}

// Whole-text frame: one value, surrounded only by whitespace.
template <class T, class Decode>
Result<T, JsonError> decode_whole(std::string_view text, Decode&& decode) {
  // Anything but whitespace after the value is refused, so `{} {}` fails at the second opening
  // brace. The record is returned only when the whole text has been accepted.
  Reader r(text);
  if (r.peek_ws() == -1) return r.peek_error("EOF while parsing a value");
  T out{};
  TW_TRY(decode(r, out));
  if (r.peek_ws() != -1) return r.peek_error("trailing characters");
  return out;
}

}  // namespace

// Each parse function fixes only the record type and the decoder; the frame and the error
// positions are the same for all four.
Result<DocxPatch, JsonError> parse_docx_patch(std::string_view text) {
  return decode_whole<DocxPatch>(text, decode_docx_patch);
}
Result<PptxPatch, JsonError> parse_pptx_patch(std::string_view text) {
  return decode_whole<PptxPatch>(text, decode_pptx_patch);
}
Result<XlsxPatch, JsonError> parse_xlsx_patch(std::string_view text) {
  return decode_whole<XlsxPatch>(text, decode_xlsx_patch);
}
Result<OoxmlPatchRequest, JsonError> parse_ooxml_patch_request(std::string_view text) {
  return decode_whole<OoxmlPatchRequest>(text, decode_ooxml_request);
}

}  // namespace tarnwick::patch
