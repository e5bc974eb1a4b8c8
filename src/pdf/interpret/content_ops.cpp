#include "pdf/interpret/content_ops.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "pdf/load/pdf_bytes.hpp"

namespace tarnwick::pdf::text {

namespace {

inline bool is_space(unsigned char c) { return syntax::is_white(static_cast<char>(c)); }
inline bool is_delim(unsigned char c) { return syntax::is_delimiter(static_cast<char>(c)); }
inline bool is_regular(unsigned char c) { return syntax::is_regular(static_cast<char>(c)); }
int hex_value(unsigned char c) { return syntax::hex_value(static_cast<char>(c)); }

inline bool is_digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }

// A number of at most 15 digits, as one integer, divided by the power of ten
// of its fraction: both are exact doubles, so the one division rounds as
// correctly as a full decimal conversion.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Numbers as content writes them: [+-]? (digits [. digits?] | . digits).
// False, `o` untouched, for a token that is no number.
bool parse_number(std::string_view tok, Operand& o) {
  std::size_t i = 0;
  bool negative = false;
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) {
    negative = tok[i] == '-';
    ++i;
  }
  std::size_t digits = 0, dots = 0, fraction = 0;
  std::uint64_t mantissa = 0;  // the digits as one integer, while there are at most 15
  for (std::size_t k = i; k < tok.size(); ++k) {
    if (tok[k] >= '0' && tok[k] <= '9') {
      if (++digits <= 15) mantissa = mantissa * 10 + static_cast<std::uint64_t>(tok[k] - '0');
      if (dots) ++fraction;
    } else if (tok[k] == '.') {
      ++dots;
    } else {
      return false;
    }
  }
  if (digits == 0 || dots > 1) return false;
  std::string_view body = tok.substr(i);
  if (dots == 0 && digits <= 15) {  // the digits, as read, are the value
    o.kind = Operand::Kind::Integer;
    const auto v = static_cast<std::int64_t>(mantissa);
    o.integer = negative ? -v : v;
    return true;
  }
  if (dots == 0) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc() && p == body.data() + body.size() &&
        v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      o.kind = Operand::Kind::Integer;
      o.integer = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
      return true;
    }
  }
  if (dots == 1 && digits <= 15) {
    const double v = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    o.kind = Operand::Kind::Real;
    o.real = negative ? -v : v;
    return true;
  }
  // A longer fraction, or an integer too large for 64 bits ("5." and ".5"
  // read as they stand).
  double v = 0.0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec == std::errc::result_out_of_range) {
    v = std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return false;
  }
  o.kind = Operand::Kind::Real;
  o.real = negative ? -v : v;
  return true;
}

// A hex digit's value by byte; -1 for any other byte.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
           : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                  : std::int8_t{-1};
  }
  return t;
}();

// Bytes a number may start with.
constexpr std::array<bool, 256> kStartsNumber = [] {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  t['-'] = t['+'] = t['.'] = true;
  return t;
}();

// Bytes that end a run of plain bytes inside a literal string.
constexpr std::array<bool, 256> kStringSpecial = [] {
  std::array<bool, 256> t{};
  t['('] = t[')'] = t['\\'] = true;
  return t;
}();

// The operands of the operation being read go straight to the end of the
// pool: they follow those of the operation before, so an operation's
// operands are one stretch of it without being copied. Elements of arrays
// and dictionaries are gathered per nesting level and moved, as one
// stretch, to the element pool when their container closes.
class Parser {
 public:
  Parser(std::string_view data, std::size_t max_ops, ContentOps& out)
      : d_(data.data()), n_(data.size()), max_ops_(max_ops), out_(out) {
    // Never grown past this, so a level's list stays put while deeper
    // levels are added.
    lists_.reserve(kMaxOperandNesting + 1);
  }

  // False when the content's structure cannot be read; error() says why.
  bool run() {
    while (true) {
      skip_space();
      if (i_ >= n_) break;
      unsigned char c = at(i_);
      if (is_regular(c)) {
        if (kStartsNumber[c]) {
          // The common case, read straight into its place in the pool.
          if (storing() && nodes_ < kMaxOperandNodes) {
            Operand& slot = out_.pool.emplace_back();
            if (short_number(slot)) {
              ++nodes_;
              continue;
            }
            out_.pool.pop_back();
          }
          Operand value;
          if (short_number(value)) {
            push(out_.pool, value);
            continue;
          }
          std::string_view tok = regular_token();
          if (parse_number(tok, value)) {
            push(out_.pool, value);
          } else {
            emit(tok);
          }
          continue;
        }
        Operand value;
        std::string_view tok = regular_token();
        // Operators are words of one to three letters; the only words of
        // that length that are values is "R".
        if ((tok.size() > 3 || tok == "R") && keyword_value(tok, value, &out_.pool, op_first_)) {
          push(out_.pool, value);
          continue;
        }
        if (tok == "BI" && !skip_inline_image()) return false;
        emit(tok);
        continue;
      }
      if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
        // Stray closers and braces carry nothing for text; step over them.
        if (c == '>' && i_ + 1 < n_ && at(i_ + 1) == '>') ++i_;
        ++i_;
        continue;
      }
      Operand value;
      if (!parse_object(0, value)) return false;
      push(out_.pool, value);
    }
    return true;
  }

  std::string& error() { return error_; }

 private:
  unsigned char at(std::size_t k) const { return static_cast<unsigned char>(d_[k]); }

  bool fail(const char* why) {
    error_ = why;
    return false;
  }

  void skip_space() {
    while (i_ < n_) {
      unsigned char c = at(i_);
      if (is_space(c)) {
        ++i_;
      } else if (c == '%') {
        while (i_ < n_ && at(i_) != '\n' && at(i_) != '\r') ++i_;
      } else {
        break;
      }
    }
  }

  // Most operands are numbers of a few digits: such a number, read in one
  // pass, into `o`. False, nothing read, for any other token (parse_number
  // then reads it, or it is no number).
  bool short_number(Operand& o) {
    std::size_t k = i_;
    const bool negative = d_[k] == '-';
    if (d_[k] == '+' || d_[k] == '-') ++k;
    std::uint64_t mantissa = 0;
    const std::size_t whole_start = k;
    while (k < n_ && is_digit(at(k))) mantissa = mantissa * 10 + (at(k++) - '0');
    const std::size_t whole = k - whole_start;
    std::size_t fraction = 0;
    const bool dot = k < n_ && d_[k] == '.';
    if (dot) {
      const std::size_t fraction_start = ++k;
      while (k < n_ && is_digit(at(k))) mantissa = mantissa * 10 + (at(k++) - '0');
      fraction = k - fraction_start;
    }
    // At most 15 digits, so the mantissa is exact; and the token ends here.
    if (whole + fraction == 0 || whole + fraction > 15 || (k < n_ && is_regular(at(k)))) {
      return false;
    }
    if (dot) {
      const double v = static_cast<double>(mantissa) / kPowersOfTen[fraction];
      o.kind = Operand::Kind::Real;
      o.real = negative ? -v : v;
    } else {
      o.kind = Operand::Kind::Integer;
      const auto v = static_cast<std::int64_t>(mantissa);
      o.integer = negative ? -v : v;
    }
    i_ = k;
    return true;
  }

  std::string_view regular_token() {
    std::size_t start = i_;
    while (i_ < n_ && is_regular(at(i_))) ++i_;
    return std::string_view(d_ + start, i_ - start);
  }

  bool storing() const { return !out_.over_limit; }

  bool take_node() {
    if (!storing()) return false;
    if (++nodes_ > kMaxOperandNodes) {
      out_.over_limit = true;
      return false;
    }
    return true;
  }

  // Called for every operand: kept inline, and the operand copied field by
  // field, each read as wide as it was written (a copy in two wide reads of
  // an operand just written a field at a time waits for the writes).
  [[gnu::always_inline]] inline void push(std::vector<Operand>& list, const Operand& o) {
    if (!take_node()) return;
    Operand& slot = list.emplace_back();
    slot.kind = o.kind;
    slot.boolean = o.boolean;
    slot.begin = o.begin;
    slot.count = o.count;
    slot.ref = o.ref;
    std::memcpy(&slot.integer, &o.integer, sizeof slot.integer);  // whichever number is set
  }

  // A string or name is written straight to the end of the byte buffer
  // (or, when nothing is stored, to a scratch buffer): open_bytes gives the
  // buffer, close_bytes records what was added since `start`.
  std::string& open_bytes() {
    if (storing()) return out_.bytes;
    scratch_.clear();
    return scratch_;
  }
  void close_bytes(Operand& o, std::size_t start) {
    if (storing()) {
      o.begin = static_cast<std::uint32_t>(start);
      o.count = static_cast<std::uint32_t>(out_.bytes.size() - start);
    } else {
      o.begin = static_cast<std::uint32_t>(out_.bytes.size());
      o.count = static_cast<std::uint32_t>(scratch_.size());
    }
  }

  // Number, boolean, null, or "n g R" folded into a reference, into `o`;
  // false for an operator. The values of `list` from `first` on are those
  // before the token at its level (an "R" takes the last two); without a
  // list an "R" is no value.
  bool keyword_value(std::string_view tok, Operand& o, std::vector<Operand>* list = nullptr,
                     std::size_t first = 0) {
    const char c0 = tok[0];
    if ((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '+' || c0 == '.') {
      return parse_number(tok, o);
    }
    // Otherwise only these words are values; operators are the rest.
    switch (c0) {
      case 't':
      case 'f':
        if (tok == "true" || tok == "false") {
          o.kind = Operand::Kind::Boolean;
          o.boolean = tok == "true";
          return true;
        }
        return false;
      case 'n':
        return tok == "null";  // `o` is a null already
      case 'R':
        if (tok.size() == 1 && list && list->size() >= first + 2) {
          const Operand& num = (*list)[list->size() - 2];
          const Operand& gen = (*list)[list->size() - 1];
          if (num.kind == Operand::Kind::Integer && gen.kind == Operand::Kind::Integer &&
              num.integer > 0 && num.integer <= std::numeric_limits<std::uint32_t>::max() &&
              gen.integer >= 0 && gen.integer <= std::numeric_limits<std::uint16_t>::max()) {
            o.kind = Operand::Kind::Reference;
            o.ref = ObjectKey{static_cast<std::uint32_t>(num.integer),
                              static_cast<std::uint16_t>(gen.integer)};
            list->pop_back();
            list->pop_back();
            nodes_ -= 2;
            return true;
          }
        }
        return false;
      default:
        return false;
    }
  }

  void emit(std::string_view name) {
    if (storing() && stored_ops_ >= max_ops_) out_.over_limit = true;
    if (storing()) {
      ++stored_ops_;
      Operation& op = out_.ops.emplace_back();
      op.code = op_code(name);
      op.name_size = static_cast<std::uint32_t>(name.size());
      if (op.code == UINT32_MAX) {  // too long for the code: kept in the bytes
        op.name_begin = static_cast<std::uint32_t>(out_.bytes.size());
        out_.bytes.append(name);
      }
      op.first = static_cast<std::uint32_t>(op_first_);
      op.count = static_cast<std::uint32_t>(out_.pool.size() - op_first_);
    } else {
      out_.pool.resize(std::min(out_.pool.size(), op_first_));
    }
    op_first_ = out_.pool.size();
  }

  // An inline image: its dictionary up to ID, one white-space byte, then
  // data up to an EI that stands alone between white space.
  bool skip_inline_image() {
    while (true) {
      skip_space();
      if (i_ >= n_) return fail("inline image without ID");
      if (is_regular(at(i_))) {
        std::string_view tok = regular_token();
        if (tok == "ID") break;
        continue;
      }
      unsigned char c = at(i_);
      if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
        ++i_;
        continue;
      }
      std::size_t saved_nodes = nodes_;
      bool saved = out_.over_limit;
      out_.over_limit = true;  // the dictionary is read, not kept
      Operand v;
      const bool ok = parse_object(0, v);
      out_.over_limit = saved;
      nodes_ = saved_nodes;
      if (!ok) return false;
    }
    if (i_ < n_) ++i_;
    for (std::size_t k = i_; k + 1 < n_; ++k) {
      if (at(k) == 'E' && at(k + 1) == 'I' && (k == i_ || is_space(at(k - 1))) &&
          (k + 2 == n_ || is_space(at(k + 2)) || is_delim(at(k + 2)))) {
        i_ = k + 2;
        return true;
      }
    }
    return fail("inline image without EI");
  }

  // The value that starts at a byte that is not white space, into `o`.
  bool parse_object(std::size_t depth, Operand& o) {
    if (depth > kMaxOperandNesting) return fail("operands nested too deeply");
    unsigned char c = at(i_);
    if (c == '(') return literal_string(o);
    if (c == '<') {
      if (i_ + 1 < n_ && at(i_ + 1) == '<') {
        i_ += 2;
        return container(depth, Operand::Kind::Dictionary, o);
      }
      return hex_string(o);
    }
    if (c == '[') {
      ++i_;
      return container(depth, Operand::Kind::Array, o);
    }
    if (c == '/') {
      ++i_;
      name(o);
      return true;
    }
    if (is_regular(c)) {
      std::string_view tok = regular_token();
      if (!keyword_value(tok, o)) o.kind = Operand::Kind::Other;
      return true;
    }
    ++i_;  // a stray closer inside a container
    o.kind = Operand::Kind::Other;
    return true;
  }

  // A name's bytes after its "/", with #xx escapes undone.
  void name(Operand& o) {
    std::string& s = open_bytes();
    const std::size_t start = s.size();
    const std::size_t from = i_;
    while (i_ < n_ && is_regular(at(i_))) ++i_;
    const std::string_view run(d_ + from, i_ - from);
    if (run.find('#') == std::string_view::npos) {
      s.append(run);
    } else {
      for (std::size_t k = from; k < i_;) {
        if (at(k) == '#' && k + 2 < n_ && hex_value(at(k + 1)) >= 0 && hex_value(at(k + 2)) >= 0) {
          s.push_back(static_cast<char>(hex_value(at(k + 1)) * 16 + hex_value(at(k + 2))));
          k += 3;
        } else {
          s.push_back(d_[k++]);
        }
      }
    }
    o.kind = Operand::Kind::Name;
    close_bytes(o, start);
  }

  bool container(std::size_t depth, Operand::Kind kind, Operand& o) {
    // One element list per nesting level, kept from container to container.
    if (lists_.size() <= depth) lists_.resize(depth + 1);  // within the reserve
    std::vector<Operand>& elems = lists_[depth];
    elems.clear();
    while (true) {
      skip_space();
      if (i_ >= n_) {
        return fail(kind == Operand::Kind::Array ? "content ends inside an array"
                                                 : "content ends inside a dictionary");
      }
      unsigned char c = at(i_);
      if (kind == Operand::Kind::Array && c == ']') {
        ++i_;
        break;
      }
      if (kind == Operand::Kind::Dictionary && c == '>' && i_ + 1 < n_ && at(i_ + 1) == '>') {
        i_ += 2;
        break;
      }
      if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
        ++i_;
        continue;
      }
      Operand v;
      if (is_regular(c)) {
        if (!short_number(v) && !keyword_value(regular_token(), v, &elems)) {
          v.kind = Operand::Kind::Other;
        }
      } else if (!parse_object(depth + 1, v)) {
        return false;
      }
      push(elems, v);
    }
    o.kind = kind;
    if (kind == Operand::Kind::Dictionary && elems.size() % 2 == 1) elems.pop_back();
    if (storing()) {
      o.begin = static_cast<std::uint32_t>(out_.elements.size());
      o.count = static_cast<std::uint32_t>(elems.size());
      out_.elements.insert(out_.elements.end(), elems.begin(), elems.end());
    }
    return true;
  }

  // A line end written into a string stays its bytes: a shown string's
  // bytes are glyph codes, and a TeX font's fl ligature is code 13.
  bool literal_string(Operand& o) {
    ++i_;
    std::string& s = open_bytes();
    const std::size_t start = s.size();
    int depth = 1;
    while (true) {
      // Bytes that need no care go over as one stretch.
      std::size_t plain = i_;
      while (plain < n_ && !kStringSpecial[at(plain)]) ++plain;
      s.append(d_ + i_, plain - i_);
      i_ = plain;
      if (i_ >= n_) return fail("content ends inside a string");
      unsigned char c = at(i_++);
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) break;
      } else {  // a backslash
        if (i_ >= n_) return fail("content ends inside a string");
        unsigned char e = at(i_++);
        switch (e) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case '\r':
            if (i_ < n_ && at(i_) == '\n') ++i_;
            continue;
          case '\n': continue;
          default:
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              for (int k = 0; k < 2 && i_ < n_ && at(i_) >= '0' && at(i_) <= '7'; ++k) {
                v = v * 8 + (at(i_++) - '0');
              }
              c = static_cast<unsigned char>(v & 0xFF);
            } else {
              c = e;
            }
        }
      }
      s.push_back(static_cast<char>(c));
    }
    o.kind = Operand::Kind::String;
    close_bytes(o, start);
    return true;
  }

  // Shown strings of two-byte fonts are mostly written in hex, so these
  // bytes are a large part of such content: the string's end is found
  // first, and its bytes written in place, two digits at a time while they
  // pair up.
  bool hex_string(Operand& o) {
    ++i_;
    const void* gt = std::memchr(d_ + i_, '>', n_ - i_);
    if (!gt) return fail("content ends inside a hex string");
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(gt) - d_);
    std::string& s = open_bytes();
    const std::size_t start = s.size();
    s.resize(start + (end - i_) / 2 + 1);  // room for every digit pair and a lone last digit
    char* w = s.data() + start;
    int high = -1;
    std::size_t k = i_;
    while (k < end) {
      const int v = kHexValue[at(k)];
      if (v >= 0 && high < 0 && k + 1 < end) {
        const int low = kHexValue[at(k + 1)];
        if (low >= 0) {
          *w++ = static_cast<char>(v * 16 + low);
          k += 2;
          continue;
        }
      }
      ++k;
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        *w++ = static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    if (high >= 0) *w++ = static_cast<char>(high * 16);
    s.resize(static_cast<std::size_t>(w - s.data()));
    i_ = end + 1;
    o.kind = Operand::Kind::String;
    close_bytes(o, start);
    return true;
  }

  const char* d_;
  std::size_t n_;
  std::size_t i_ = 0;
  std::size_t max_ops_;
  std::size_t nodes_ = 0;
  std::size_t op_first_ = 0;  // the pool's first operand of the operation being read
  std::size_t stored_ops_ = 0;  // out_.ops.size(), kept apart as it is asked per operator
  ContentOps& out_;
  std::string scratch_;
  std::string error_;
  std::vector<std::vector<Operand>> lists_;
};

}  // namespace

const Operand* ContentOps::dict_get(const Operand& dict, std::string_view key) const {
  if (dict.kind != Operand::Kind::Dictionary) return nullptr;
  auto elems = items(dict);
  const Operand* found = nullptr;
  for (std::size_t k = 0; k + 1 < elems.size(); k += 2) {
    if (elems[k].kind == Operand::Kind::Name && text(elems[k]) == key) found = &elems[k + 1];
  }
  return found;
}

Result<ContentOps, std::string> decode_content(std::string_view data, std::size_t max_ops) {
  ContentOps out;
  // Offsets are 32-bit; content that large is not stored at all.
  if (data.size() >= std::numeric_limits<std::uint32_t>::max()) out.over_limit = true;
  if (!out.over_limit) {
    // Room for what content of this size usually holds (an operand takes a
    // few bytes, an operation with its operands a dozen or more), so that
    // the lists are seldom moved while they grow. Huge content reserves no
    // more than common large pages need: a stream of filler would otherwise
    // hold several times its size in unused room.
    constexpr std::size_t kMostReserved = std::size_t{1} << 20;
    out.pool.reserve(std::min(data.size() / 6, kMostReserved));
    out.ops.reserve(std::min({data.size() / 16, max_ops, kMostReserved}));
    out.bytes.reserve(std::min(data.size() / 8, kMostReserved * 8));
  }
  Parser p(data, max_ops, out);
  if (!p.run()) return unexpected(std::move(p.error()));
  if (out.over_limit) {
    out.ops.clear();
    out.pool.clear();
    out.elements.clear();
    out.bytes.clear();
  }
  return out;
}

}  // namespace tarnwick::pdf::text
