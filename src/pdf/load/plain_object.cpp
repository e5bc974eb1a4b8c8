#include "pdf/load/plain_object.hpp"

#include <algorithm>

#include "pdf/load/pdf_bytes.hpp"

namespace tarnwick::pdf {
namespace {

using syntax::hex_value;
using syntax::is_delimiter;
using syntax::is_regular;
using syntax::is_white;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Entries in key order, the order in which the library lists them; lookups
// search them by halves.
void sort_entries(PlainValue& v) {
  auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(v.entries.begin(), v.entries.end(), by_key)) {
    std::sort(v.entries.begin(), v.entries.end(), by_key);
  }
}

// What a run of regular characters is.
enum class Word : std::uint8_t { Integer, Real, True, False, Null, R, Other };

// Integers of up to 18 digits (no overflow), reals with one point.
Word classify_word(std::string_view w, std::int64_t& value) {
  if (w == "true") return Word::True;
  if (w == "false") return Word::False;
  if (w == "null") return Word::Null;
  if (w == "R") return Word::R;
  std::size_t i = 0;
  bool negative = false;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
  std::size_t digits = 0, points = 0, after_point = 0;
  std::int64_t v = 0;
  for (; i < w.size(); ++i) {
    if (is_digit(w[i])) {
      if (points) {
        ++after_point;
      } else {
        if (++digits > 18) return Word::Other;
        v = v * 10 + (w[i] - '0');
      }
    } else if (w[i] == '.' && points == 0) {
      ++points;
    } else {
      return Word::Other;
    }
  }
  if (points) return digits + after_point > 0 ? Word::Real : Word::Other;
  if (digits == 0) return Word::Other;
  value = negative ? -v : v;
  return Word::Integer;
}

class Parser {
 public:
  explicit Parser(std::string_view data, std::size_t at) : d_(data), p_(at) {}

  std::size_t position() const { return p_; }

  bool value(PlainValue& out, unsigned depth) {
    if (depth > kMaxPlainDepth) return false;
    skip_white();
    if (p_ >= d_.size()) return false;
    const char c = d_[p_];
    if (c == '/') return name(out);
    if (c == '(') return literal(out);
    if (c == '[') return array(out, depth);
    if (c == '<') {
      if (p_ + 1 < d_.size() && d_[p_ + 1] == '<') return dictionary(out, depth);
      return hex(out);
    }
    if (is_delimiter(c)) return false;
    std::int64_t v = 0;
    switch (classify_word(word(), v)) {
      case Word::Integer: {
        out.type = ObjectType::Integer;
        out.integer = v;
        const std::size_t after = p_;
        if (v > 0 && reference_tail(out, v)) return true;
        p_ = after;
        return true;
      }
      case Word::Real: out.type = ObjectType::Real; return true;
      case Word::True:
      case Word::False: out.type = ObjectType::Boolean; return true;
      case Word::Null: out.type = ObjectType::Null; return true;
      default: return false;
    }
  }

 private:
  void skip_white() {
    while (p_ < d_.size() && is_white(d_[p_])) ++p_;
  }

  std::string_view word() {
    const std::size_t start = p_;
    while (p_ < d_.size() && is_regular(d_[p_])) ++p_;
    return d_.substr(start, p_ - start);
  }

  // After an object number: " G R" makes it a reference.
  bool reference_tail(PlainValue& out, std::int64_t number) {
    skip_white();
    std::string_view g = word();
    if (g.empty() || g.size() > 5) return false;
    long gen = 0;
    for (char c : g) {
      if (!is_digit(c)) return false;
      gen = gen * 10 + (c - '0');
    }
    skip_white();
    if (word() != "R") return false;
    if (gen > 65535 || number > 0x7FFFFFFF) return false;
    out = PlainValue{};
    out.ref = ObjectKey{static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(gen)};
    return true;
  }

  bool name(PlainValue& out) {
    ++p_;
    std::string_view n = word();
    if (n.find('#') != std::string_view::npos) return false;
    out.type = ObjectType::Name;
    out.text.assign(n);
    return true;
  }

  bool literal(PlainValue& out) {
    ++p_;
    std::string s;
    int depth = 1;
    while (p_ < d_.size()) {
      char c = d_[p_++];
      if (c == '\r') return false;  // end-of-line forms are left to the library
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) {
          out.type = ObjectType::String;
          out.text = std::move(s);
          return true;
        }
      } else if (c == '\\') {
        if (p_ >= d_.size()) return false;
        c = d_[p_++];
        switch (c) {
          case 'n': s += '\n'; continue;
          case 'r': s += '\r'; continue;
          case 't': s += '\t'; continue;
          case 'b': s += '\b'; continue;
          case 'f': s += '\f'; continue;
          case '(': case ')': case '\\': s += c; continue;
          case '\n': continue;
          default: break;
        }
        if (c < '0' || c > '7') return false;
        int v = c - '0';
        for (int k = 0; k < 2 && p_ < d_.size() && d_[p_] >= '0' && d_[p_] <= '7'; ++k) {
          v = v * 8 + (d_[p_++] - '0');
        }
        if (v > 0xFF) return false;
        s += static_cast<char>(v);
        continue;
      }
      s += c;
    }
    return false;
  }

  bool hex(PlainValue& out) {
    ++p_;
    std::string s;
    int high = -1;
    while (p_ < d_.size()) {
      const char c = d_[p_++];
      if (c == '>') {
        if (high >= 0) s += static_cast<char>(high << 4);
        out.type = ObjectType::String;
        out.text = std::move(s);
        return true;
      }
      if (is_white(c)) continue;
      const int v = hex_value(c);
      if (v < 0) return false;
      if (high < 0) {
        high = v;
      } else {
        s += static_cast<char>((high << 4) | v);
        high = -1;
      }
    }
    return false;
  }

  bool array(PlainValue& out, unsigned depth) {
    ++p_;
    out.type = ObjectType::Array;
    while (true) {
      skip_white();
      if (p_ >= d_.size()) return false;
      if (d_[p_] == ']') {
        ++p_;
        return true;
      }
      PlainValue item;
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
    }
  }

  bool dictionary(PlainValue& out, unsigned depth) {
    p_ += 2;
    out.type = ObjectType::Dictionary;
    while (true) {
      skip_white();
      if (p_ >= d_.size()) return false;
      if (d_[p_] == '>') {
        if (p_ + 1 >= d_.size() || d_[p_ + 1] != '>') return false;
        p_ += 2;
        sort_entries(out);
        for (std::size_t i = 1; i < out.entries.size(); ++i) {
          if (out.entries[i - 1].first == out.entries[i].first) return false;
        }
        return true;
      }
      if (d_[p_] != '/') return false;
      PlainValue key;
      if (!name(key)) return false;
      PlainValue v;
      if (!value(v, depth + 1)) return false;
      out.entries.emplace_back(std::move(key.text), std::move(v));
    }
  }

  std::string_view d_;
  std::size_t p_;
};

}  // namespace

std::optional<PlainValue> parse_plain_value(std::string_view data, std::size_t offset,
                                            std::size_t* end) {
  if (offset >= data.size()) return std::nullopt;
  PlainValue out;
  Parser parser(data, offset);
  if (!parser.value(out, 0) || out.ref) return std::nullopt;
  if (end) *end = parser.position();
  return out;
}

std::optional<std::unordered_map<std::uint32_t, std::size_t>> object_stream_offsets(
    std::string_view data, std::int64_t count, std::int64_t first) {
  if (count < 0 || first < 0 || static_cast<std::uint64_t>(first) > data.size()) {
    return std::nullopt;
  }
  std::unordered_map<std::uint32_t, std::size_t> out;
  std::size_t p = 0;
  auto next = [&](std::int64_t& v) {
    while (p < data.size() && is_white(data[p])) ++p;
    const std::size_t start = p;
    while (p < data.size() && !is_white(data[p]) && !is_delimiter(data[p])) ++p;
    std::string_view w = data.substr(start, p - start);
    return !w.empty() && std::all_of(w.begin(), w.end(), is_digit) &&
           classify_word(w, v) == Word::Integer;
  };
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t number = 0, offset = 0;
    if (!next(number) || !next(offset)) return std::nullopt;
    if (number > 0x7FFFFFFF || offset > static_cast<std::int64_t>(data.size())) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(first) + static_cast<std::size_t>(offset);
    if (!out.emplace(static_cast<std::uint32_t>(number), at).second) return std::nullopt;
  }
  return out;
}

const PlainReader::StreamIndex* PlainReader::stream_index(std::uint32_t number) {
  auto [it, fresh] = streams_.try_emplace(number);
  if (!fresh) return it->second ? &*it->second : nullptr;
  Object stream = doc_.fetch(ObjectKey{number, 0});
  if (!stream.is_stream()) return nullptr;
  Object dict = stream.stream_dict();
  auto type = dict.get("Type").name();
  auto count = dict.get("N").integer();
  auto first = dict.get("First").integer();
  if (!type || *type != "ObjStm" || !count || !first) return nullptr;
  auto data = doc_.decoded(stream);
  if (!data) return nullptr;
  auto offsets = object_stream_offsets(*data, *count, *first);
  if (!offsets) return nullptr;
  it->second.emplace(StreamIndex{std::move(data), std::move(*offsets)});
  return &*it->second;
}

std::optional<PlainValue> PlainReader::packed(ObjectKey key) {
  auto number = doc_.object_stream_of(key);
  if (!number) return std::nullopt;
  const StreamIndex* index = stream_index(*number);
  if (!index) return std::nullopt;
  auto at = index->offsets.find(key.number);
  if (at == index->offsets.end()) return std::nullopt;
  return parse_plain_value(*index->data, at->second);
}

const PlainReader::Read& PlainReader::read(ObjectKey key) {
  auto [it, fresh] = objects_.try_emplace(key);
  if (fresh) {
    it->second = std::make_unique<Read>();
    it->second->plain = packed(key);
    if (!it->second->plain) it->second->object = doc_.fetch(key);
  }
  return *it->second;
}

PlainHandle PlainReader::object(ObjectKey key) {
  PlainHandle h;
  h.reader_ = this;
  h.ref_ = key;
  return h;
}

PlainHandle PlainReader::wrap(const Object& obj) {
  if (auto key = obj.reference()) return object(*key);
  PlainHandle h;
  h.reader_ = this;
  h.object_ = obj;
  return h;
}

PlainHandle::Target PlainHandle::target() const {
  if (ref_) {
    const PlainReader::Read& r = reader_->read(*ref_);
    if (r.plain) return {&*r.plain, nullptr};
    return {nullptr, &r.object};
  }
  if (plain_) return {plain_, nullptr};
  if (object_) return {nullptr, &*object_};
  return {};
}

PlainHandle PlainHandle::child(const PlainValue& v) const {
  if (v.ref) return reader_->object(*v.ref);
  PlainHandle h;
  h.reader_ = reader_;
  h.plain_ = &v;
  return h;
}

PlainHandle PlainHandle::child(const Object& o) const { return reader_->wrap(o); }

ObjectType PlainHandle::type() const {
  Target t = target();
  if (t.object) return t.object->type();
  return t.plain ? t.plain->type : ObjectType::Null;
}

std::optional<std::int64_t> PlainHandle::integer() const {
  Target t = target();
  if (t.object) return t.object->integer();
  if (!t.plain || t.plain->type != ObjectType::Integer) return std::nullopt;
  return t.plain->integer;
}

std::optional<std::string> PlainHandle::name() const {
  Target t = target();
  if (t.object) return t.object->name();
  if (!t.plain || t.plain->type != ObjectType::Name) return std::nullopt;
  return t.plain->text;
}

std::optional<std::string> PlainHandle::string_bytes() const {
  Target t = target();
  if (t.object) return t.object->string_bytes();
  if (!t.plain || t.plain->type != ObjectType::String) return std::nullopt;
  return t.plain->text;
}

const PlainValue* plain_entry(const PlainValue& dict, std::string_view key) {
  const auto& entries = dict.entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const auto& e, std::string_view k) { return e.first < k; });
  if (it == entries.end() || it->first != key) return nullptr;
  return &it->second;
}

PlainHandle PlainHandle::get(std::string_view key) const {
  Target t = target();
  if (t.object) return t.object->is_dictionary() ? child(t.object->get(key)) : PlainHandle();
  if (!t.plain || t.plain->type != ObjectType::Dictionary) return {};
  const PlainValue* v = plain_entry(*t.plain, key);
  return v ? child(*v) : PlainHandle();
}

std::size_t PlainHandle::size() const {
  Target t = target();
  if (t.object) return t.object->size();
  return t.plain && t.plain->type == ObjectType::Array ? t.plain->items.size() : 0;
}

PlainHandle PlainHandle::at(std::size_t index) const {
  Target t = target();
  if (t.object) return t.object->is_array() ? child(t.object->at(index)) : PlainHandle();
  if (!t.plain || t.plain->type != ObjectType::Array || index >= t.plain->items.size()) return {};
  return child(t.plain->items[index]);
}

PlainHandle PlainHandle::stream_dict() const {
  // A plain value is never a stream: object streams hold no streams.
  Target t = target();
  return t.object && t.object->is_stream() ? child(t.object->stream_dict()) : PlainHandle();
}

}  // namespace tarnwick::pdf
