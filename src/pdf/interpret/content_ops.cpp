#include "pdf/interpret/content_ops.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

#include "pdf/load/pdf_bytes.hpp"

namespace tarnwick::pdf::text {

namespace {

inline bool is_space(unsigned char c) { return syntax::is_white(static_cast<char>(c)); }
inline bool is_delim(unsigned char c) { return syntax::is_delimiter(static_cast<char>(c)); }
inline bool is_regular(unsigned char c) { return syntax::is_regular(static_cast<char>(c)); }
int hex_value(unsigned char c) { return syntax::hex_value(static_cast<char>(c)); }

// Numbers as content writes them: [+-]? (digits [. digits?] | . digits).
std::optional<Operand> parse_number(std::string_view tok) {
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
      return std::nullopt;
    }
  }
  if (digits == 0 || dots > 1) return std::nullopt;
  std::string_view body = tok.substr(i);
  Operand o;
  if (dots == 0 && digits <= 15) {  // the digits, as read, are the value
    o.kind = Operand::Kind::Integer;
    o.integer = negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
    return o;
  }
  if (dots == 0) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc() && p == body.data() + body.size() &&
        v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      o.kind = Operand::Kind::Integer;
      o.integer = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
      return o;
    }
  }
  if (dots == 1 && digits <= 15) {
    // Both the digits and the power of ten are exact doubles, so one
    // division rounds as correctly as a full decimal conversion.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(mantissa) / kPowers[fraction];
    o.kind = Operand::Kind::Real;
    o.real = negative ? -v : v;
    return o;
  }
  // A longer fraction, or an integer too large for 64 bits ("5." and ".5"
  // read as they stand).
  double v = 0.0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec == std::errc::result_out_of_range) {
    v = std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  o.kind = Operand::Kind::Real;
  o.real = negative ? -v : v;
  return o;
}

class Parser {
 public:
  Parser(std::string_view data, std::size_t max_ops, ContentOps& out)
      : d_(data), max_ops_(max_ops), out_(out) {
    // Never grown past this, so a level's list stays put while deeper
    // levels are added.
    lists_.reserve(kMaxOperandNesting + 1);
  }

  Result<bool, std::string> run() {
    std::vector<Operand> stack;
    while (true) {
      skip_space();
      if (i_ >= d_.size()) break;
      unsigned char c = at(i_);
      if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
        // Stray closers and braces carry nothing for text; step over them.
        if (c == '>' && i_ + 1 < d_.size() && at(i_ + 1) == '>') ++i_;
        ++i_;
        continue;
      }
      if (is_regular(c)) {
        std::string_view tok = regular_token();
        if (auto value = keyword_value(tok, stack)) {
          push(stack, *value);
          continue;
        }
        if (tok == "BI") {
          auto r = skip_inline_image();
          if (!r) return unexpected(r.error());
        }
        emit(tok, stack);
        continue;
      }
      auto value = parse_object(0);
      if (!value) return unexpected(value.error());
      push(stack, *value);
    }
    return true;
  }

 private:
  unsigned char at(std::size_t k) const { return static_cast<unsigned char>(d_[k]); }

  void skip_space() {
    while (i_ < d_.size()) {
      unsigned char c = at(i_);
      if (is_space(c)) {
        ++i_;
      } else if (c == '%') {
        while (i_ < d_.size() && at(i_) != '\n' && at(i_) != '\r') ++i_;
      } else {
        break;
      }
    }
  }

  std::string_view regular_token() {
    std::size_t start = i_;
    while (i_ < d_.size() && is_regular(at(i_))) ++i_;
    return d_.substr(start, i_ - start);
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

  void push(std::vector<Operand>& list, const Operand& o) {
    if (take_node()) list.push_back(o);
  }

  std::uint32_t store_bytes(std::string_view b) {
    auto at_ = static_cast<std::uint32_t>(out_.bytes.size());
    if (storing()) out_.bytes.append(b);
    return at_;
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

  // Number, boolean, null, or "n g R" folded into a reference.
  std::optional<Operand> keyword_value(std::string_view tok, std::vector<Operand>& list) {
    const char first = tok.empty() ? '\0' : tok[0];
    if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
      return parse_number(tok);
    }
    // Otherwise only these words are values; operators are the rest.
    if (first != 't' && first != 'f' && first != 'n' && first != 'R') return std::nullopt;
    Operand o;
    if (tok == "true" || tok == "false") {
      o.kind = Operand::Kind::Boolean;
      o.boolean = tok == "true";
      return o;
    }
    if (tok == "null") return o;
    if (tok == "R" && list.size() >= 2) {
      const Operand& num = list[list.size() - 2];
      const Operand& gen = list[list.size() - 1];
      if (num.kind == Operand::Kind::Integer && gen.kind == Operand::Kind::Integer &&
          num.integer > 0 && num.integer <= std::numeric_limits<std::uint32_t>::max() &&
          gen.integer >= 0 && gen.integer <= std::numeric_limits<std::uint16_t>::max()) {
        o.kind = Operand::Kind::Reference;
        o.ref = ObjectKey{static_cast<std::uint32_t>(num.integer),
                          static_cast<std::uint16_t>(gen.integer)};
        list.pop_back();
        list.pop_back();
        nodes_ -= 2;
        return o;
      }
    }
    return std::nullopt;
  }

  void emit(std::string_view name, std::vector<Operand>& stack) {
    if (storing() && out_.ops.size() >= max_ops_) out_.over_limit = true;
    if (storing()) {
      Operation op;
      op.name_begin = store_bytes(name);
      op.name_size = static_cast<std::uint32_t>(name.size());
      op.first = static_cast<std::uint32_t>(out_.pool.size());
      op.count = static_cast<std::uint32_t>(stack.size());
      out_.pool.insert(out_.pool.end(), stack.begin(), stack.end());
      out_.ops.push_back(op);
    }
    stack.clear();
  }

  // An inline image: its dictionary up to ID, one white-space byte, then
  // data up to an EI that stands alone between white space.
  Result<bool, std::string> skip_inline_image() {
    while (true) {
      skip_space();
      if (i_ >= d_.size()) return unexpected(std::string("inline image without ID"));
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
      auto v = parse_object(0);
      out_.over_limit = saved;
      nodes_ = saved_nodes;
      if (!v) return unexpected(v.error());
    }
    if (i_ < d_.size()) ++i_;
    for (std::size_t k = i_; k + 1 < d_.size(); ++k) {
      if (at(k) == 'E' && at(k + 1) == 'I' && (k == i_ || is_space(at(k - 1))) &&
          (k + 2 == d_.size() || is_space(at(k + 2)) || is_delim(at(k + 2)))) {
        i_ = k + 2;
        return true;
      }
    }
    return unexpected(std::string("inline image without EI"));
  }

  Result<Operand, std::string> parse_object(std::size_t depth) {
    if (depth > kMaxOperandNesting) return unexpected(std::string("operands nested too deeply"));
    unsigned char c = at(i_);
    Operand o;
    if (c == '(') return literal_string();
    if (c == '<') {
      if (i_ + 1 < d_.size() && at(i_ + 1) == '<') {
        i_ += 2;
        return container(depth, Operand::Kind::Dictionary);
      }
      return hex_string();
    }
    if (c == '[') {
      ++i_;
      return container(depth, Operand::Kind::Array);
    }
    if (c == '/') {
      ++i_;
      std::string& name = open_bytes();
      const std::size_t start = name.size();
      while (i_ < d_.size() && is_regular(at(i_))) {
        if (at(i_) == '#' && i_ + 2 < d_.size() && hex_value(at(i_ + 1)) >= 0 &&
            hex_value(at(i_ + 2)) >= 0) {
          name.push_back(static_cast<char>(hex_value(at(i_ + 1)) * 16 + hex_value(at(i_ + 2))));
          i_ += 3;
        } else {
          name.push_back(d_[i_++]);
        }
      }
      o.kind = Operand::Kind::Name;
      close_bytes(o, start);
      return o;
    }
    if (is_regular(c)) {
      std::string_view tok = regular_token();
      std::vector<Operand> none;
      if (auto v = keyword_value(tok, none)) return *v;
      o.kind = Operand::Kind::Other;
      return o;
    }
    ++i_;  // a stray closer inside a container
    o.kind = Operand::Kind::Other;
    return o;
  }

  Result<Operand, std::string> container(std::size_t depth, Operand::Kind kind) {
    // One element list per nesting level, kept from container to container.
    if (lists_.size() <= depth) lists_.resize(depth + 1);  // within the reserve
    std::vector<Operand>& elems = lists_[depth];
    elems.clear();
    while (true) {
      skip_space();
      if (i_ >= d_.size()) {
        return unexpected(std::string(kind == Operand::Kind::Array
                                          ? "content ends inside an array"
                                          : "content ends inside a dictionary"));
      }
      unsigned char c = at(i_);
      if (kind == Operand::Kind::Array && c == ']') {
        ++i_;
        break;
      }
      if (kind == Operand::Kind::Dictionary && c == '>' && i_ + 1 < d_.size() &&
          at(i_ + 1) == '>') {
        i_ += 2;
        break;
      }
      if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
        ++i_;
        continue;
      }
      if (is_regular(c)) {
        std::string_view tok = regular_token();
        if (auto v = keyword_value(tok, elems)) {
          push(elems, *v);
        } else {
          Operand other;
          other.kind = Operand::Kind::Other;
          push(elems, other);
        }
        continue;
      }
      auto v = parse_object(depth + 1);
      if (!v) return v;
      push(elems, *v);
    }
    Operand o;
    o.kind = kind;
    if (kind == Operand::Kind::Dictionary && elems.size() % 2 == 1) elems.pop_back();
    if (storing()) {
      o.begin = static_cast<std::uint32_t>(out_.pool.size());
      o.count = static_cast<std::uint32_t>(elems.size());
      out_.pool.insert(out_.pool.end(), elems.begin(), elems.end());
    }
    return o;
  }

  // A line end written into a string stays its bytes: a shown string's
  // bytes are glyph codes, and a TeX font's fl ligature is code 13.
  Result<Operand, std::string> literal_string() {
    ++i_;
    std::string& s = open_bytes();
    const std::size_t start = s.size();
    int depth = 1;
    while (true) {
      if (i_ >= d_.size()) return unexpected(std::string("content ends inside a string"));
      unsigned char c = at(i_++);
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) break;
      } else if (c == '\\') {
        if (i_ >= d_.size()) return unexpected(std::string("content ends inside a string"));
        unsigned char e = at(i_++);
        switch (e) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case '\r':
            if (i_ < d_.size() && at(i_) == '\n') ++i_;
            continue;
          case '\n': continue;
          default:
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              for (int k = 0; k < 2 && i_ < d_.size() && at(i_) >= '0' && at(i_) <= '7'; ++k) {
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
    Operand o;
    o.kind = Operand::Kind::String;
    close_bytes(o, start);
    return o;
  }

  Result<Operand, std::string> hex_string() {
    ++i_;
    std::string& s = open_bytes();
    const std::size_t start = s.size();
    int high = -1;
    while (true) {
      if (i_ >= d_.size()) return unexpected(std::string("content ends inside a hex string"));
      unsigned char c = at(i_++);
      if (c == '>') break;
      int v = hex_value(c);
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        s.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) s.push_back(static_cast<char>(high * 16));
    Operand o;
    o.kind = Operand::Kind::String;
    close_bytes(o, start);
    return o;
  }

  std::string_view d_;
  std::size_t i_ = 0;
  std::size_t max_ops_;
  std::size_t nodes_ = 0;
  ContentOps& out_;
  std::string scratch_;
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
  Parser p(data, max_ops, out);
  auto r = p.run();
  if (!r) return unexpected(std::move(r.error()));
  if (out.over_limit) {
    out.ops.clear();
    out.pool.clear();
    out.bytes.clear();
  }
  return out;
}

}  // namespace tarnwick::pdf::text
