#include "pdf/load/plain_object.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "pdf/load/pdf_bytes.hpp"

namespace tarnwick::pdf {
namespace {

using syntax::hex_value;
using syntax::is_delimiter;
using syntax::is_regular;
using syntax::is_white;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The bytes a plain name runs over: regular ones but "#".
constexpr std::array<bool, 256> kNameByte = [] {
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) t[c] = syntax::kByteClass[c] == 0 && c != '#';
  return t;
}();

// What a run of regular characters is.
enum class Word : std::uint8_t { Integer, Real, True, False, Null, R, Other };

// Integers of up to 18 digits (no overflow), reals with one point.
Word classify_word(std::string_view w, std::int64_t& value) {
  if (!w.empty() && (w[0] >= 'A')) {  // no number starts with a letter
    if (w == "true") return Word::True;
    if (w == "false") return Word::False;
    if (w == "null") return Word::Null;
    if (w == "R") return Word::R;
    return Word::Other;
  }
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

}  // namespace

// Reads one value into a pool. A container's children are gathered on the
// pool's pending list while they are read and moved to the node list, side
// by side, when the container closes (a dictionary's sorted by key); so a
// container's descendants come before it, and the value read last is the
// top one.
class PlainParser {
 public:
  PlainParser(PlainValues& pool, std::string_view data, std::size_t at)
      : pool_(pool), d_(data), p_(at) {}

  std::size_t position() const { return p_; }

  // Reads a value onto the pending list.
  bool value(unsigned depth) {
    if (depth > kMaxPlainDepth) return false;
    skip_white();
    if (p_ >= d_.size()) return false;
    const char c = d_[p_];
    if (c == '/') return name();
    if (c == '(') return literal();
    if (c == '[') return array(depth);
    if (c == '<') {
      if (p_ + 1 < d_.size() && d_[p_ + 1] == '<') return dictionary(depth);
      return hex();
    }
    if (is_delimiter(c)) return false;
    std::int64_t v = 0;
    PlainNode n;
    if (is_digit(c)) {
      // Most words are short unsigned integers (object numbers among them):
      // read as they come, the rest as words.
      std::size_t q = p_;
      while (q < d_.size() && q - p_ < 18 && is_digit(d_[q])) v = v * 10 + (d_[q++] - '0');
      if (q == d_.size() || !is_regular(d_[q])) {
        p_ = q;
        n.type = ObjectType::Integer;
        n.integer = v;
        if (!(v > 0 && reference_tail(n, v))) p_ = q;
        pool_.pending_.push_back(n);
        return true;
      }
      v = 0;
    }
    switch (classify_word(word(), v)) {
      case Word::Integer: {
        n.type = ObjectType::Integer;
        n.integer = v;
        const std::size_t after = p_;
        if (v > 0 && reference_tail(n, v)) break;
        p_ = after;
        break;
      }
      case Word::Real: n.type = ObjectType::Real; break;
      case Word::True:
      case Word::False: n.type = ObjectType::Boolean; break;
      case Word::Null: n.type = ObjectType::Null; break;
      default: return false;
    }
    pool_.pending_.push_back(n);
    return true;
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
  bool reference_tail(PlainNode& out, std::int64_t number) {
    // Nearly every reference is written "N 0 R": that form read at once.
    if (p_ + 4 <= d_.size() && d_[p_] == ' ' && d_[p_ + 1] == '0' && d_[p_ + 2] == ' ' &&
        d_[p_ + 3] == 'R' && (p_ + 4 == d_.size() || !is_regular(d_[p_ + 4])) &&
        number <= 0x7FFFFFFF) {
      p_ += 4;
      out = PlainNode{};
      out.is_ref = true;
      out.integer = number;
      return true;
    }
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
    out = PlainNode{};
    out.is_ref = true;
    out.integer = number;
    out.generation = static_cast<std::uint16_t>(gen);
    return true;
  }

  // The text from `from` to the end of the pool's text, as a node of `type`.
  bool push_text(ObjectType type, std::size_t from) {
    const std::size_t size = pool_.text_.size() - from;
    if (from > UINT32_MAX || size > UINT32_MAX) return false;
    PlainNode n;
    n.type = type;
    n.text_at = static_cast<std::uint32_t>(from);
    n.text_size = static_cast<std::uint32_t>(size);
    pool_.pending_.push_back(n);
    return true;
  }

  bool name() {
    ++p_;
    const std::size_t start = p_;
    while (p_ < d_.size() && kNameByte[static_cast<unsigned char>(d_[p_])]) ++p_;
    if (p_ < d_.size() && d_[p_] == '#') return false;  // escapes are left to the library
    const std::string_view n = d_.substr(start, p_ - start);
    const std::size_t from = pool_.text_.size();
    pool_.text_.append(n);
    return push_text(ObjectType::Name, from);
  }

  bool literal() {
    ++p_;
    std::string& s = pool_.text_;
    const std::size_t from = s.size();
    int depth = 1;
    while (p_ < d_.size()) {
      char c = d_[p_++];
      if (c == '\r') return false;  // end-of-line forms are left to the library
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return push_text(ObjectType::String, from);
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

  bool hex() {
    ++p_;
    std::string& s = pool_.text_;
    const std::size_t from = s.size();
    int high = -1;
    while (p_ < d_.size()) {
      const char c = d_[p_++];
      if (c == '>') {
        if (high >= 0) s += static_cast<char>(high << 4);
        return push_text(ObjectType::String, from);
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

  // Moves the pending children from `mark` on to the node list and leaves
  // the container in their place.
  bool close(ObjectType type, std::size_t mark, std::uint32_t count) {
    auto& pending = pool_.pending_;
    auto& nodes = pool_.nodes_;
    if (nodes.size() + (pending.size() - mark) >= PlainValues::kNone) return false;
    PlainNode n;
    n.type = type;
    n.count = count;
    n.first = static_cast<std::uint32_t>(nodes.size());
    nodes.append(pending.data() + mark, pending.size() - mark);
    pending.resize(mark);
    pending.push_back(n);
    return true;
  }

  bool array(unsigned depth) {
    ++p_;
    const std::size_t mark = pool_.pending_.size();
    while (true) {
      skip_white();
      if (p_ >= d_.size()) return false;
      if (d_[p_] == ']') {
        ++p_;
        return close(ObjectType::Array, mark,
                     static_cast<std::uint32_t>(pool_.pending_.size() - mark));
      }
      if (!value(depth + 1)) return false;
    }
  }

  bool dictionary(unsigned depth) {
    p_ += 2;
    auto& pending = pool_.pending_;
    const std::size_t mark = pending.size();
    while (true) {
      skip_white();
      if (p_ >= d_.size()) return false;
      if (d_[p_] == '>') {
        if (p_ + 1 >= d_.size() || d_[p_ + 1] != '>') return false;
        p_ += 2;
        return sort_entries(mark) && close(ObjectType::Dictionary, mark,
                                           static_cast<std::uint32_t>((pending.size() - mark) / 2));
      }
      if (d_[p_] != '/') return false;
      if (!name()) return false;
      if (!value(depth + 1)) return false;
    }
  }

  // Puts the key-value pairs pending from `mark` in key order, the order in
  // which the library lists them (lookups search them by halves); false
  // when a key comes twice.
  bool sort_entries(std::size_t mark) {
    auto& pending = pool_.pending_;
    const std::size_t n = (pending.size() - mark) / 2;
    auto key = [&](std::size_t i) { return pool_.text(pending[mark + 2 * i]); };
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i) sorted = name_less(key(i - 1), key(i));
    if (sorted) return true;
    if (n > kInsertionSortPairs) return sort_long_entries(mark, n);
    // Pairs put in place one by one: most dictionaries are short.
    for (std::size_t i = 1; i < n; ++i) {
      const PlainNode k = pending[mark + 2 * i], v = pending[mark + 2 * i + 1];
      const std::string_view name = pool_.text(k);
      std::size_t j = i;
      for (; j > 0; --j) {
        const std::string_view before = key(j - 1);
        if (name_equal(before, name)) return false;
        if (name_less(before, name)) break;
        pending[mark + 2 * j] = pending[mark + 2 * j - 2];
        pending[mark + 2 * j + 1] = pending[mark + 2 * j - 1];
      }
      pending[mark + 2 * j] = k;
      pending[mark + 2 * j + 1] = v;
    }
    return true;
  }

  // Past this many pairs a dictionary is sorted by index: placing pairs one
  // by one would take time in the square of a crafted dictionary's size.
  static constexpr std::size_t kInsertionSortPairs = 16;

  bool sort_long_entries(std::size_t mark, std::size_t n) {
    auto& pending = pool_.pending_;
    auto key = [&](std::size_t i) { return pool_.text(pending[mark + 2 * i]); };
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return name_less(key(a), key(b)); });
    for (std::size_t i = 1; i < n; ++i) {
      if (name_equal(key(order[i - 1]), key(order[i]))) return false;
    }
    std::vector<PlainNode> pairs;
    pairs.reserve(2 * n);
    for (std::size_t i : order) {
      pairs.push_back(pending[mark + 2 * i]);
      pairs.push_back(pending[mark + 2 * i + 1]);
    }
    std::copy(pairs.begin(), pairs.end(), pending.begin() + static_cast<std::ptrdiff_t>(mark));
    return true;
  }

  PlainValues& pool_;
  std::string_view d_;
  std::size_t p_;
};

std::optional<std::uint32_t> PlainValues::parse(std::string_view data, std::size_t offset,
                                                std::size_t* end) {
  if (offset >= data.size()) return std::nullopt;
  const Mark before = mark();
  pending_.clear();
  PlainParser parser(*this, data, offset);
  bool ok = parser.value(0) && pending_.size() == 1 && !pending_.back().is_ref &&
            nodes_.size() < kNone;
  if (ok) {
    nodes_.push_back(pending_.back());
    if (end) *end = parser.position();
  } else {
    drop_after(before);  // what a failed read left
  }
  pending_.clear();
  if (!ok) return std::nullopt;
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::uint32_t PlainValues::entry(std::uint32_t dict, std::string_view key) const {
  if (dict == kNone) return kNone;
  const PlainNode& d = nodes_[dict];
  if (d.type != ObjectType::Dictionary) return kNone;
  if (d.count <= 8) {  // a short dictionary is searched in turn, by length first
    for (std::uint32_t i = 0; i < d.count; ++i) {
      const PlainNode& k = nodes_[d.first + 2 * i];
      if (k.text_size == key.size() && text(k) == key) return d.first + 2 * i + 1;
    }
    return kNone;
  }
  std::uint32_t lo = 0, hi = d.count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (text(nodes_[d.first + 2 * mid]) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == d.count || text(nodes_[d.first + 2 * lo]) != key) return kNone;
  return d.first + 2 * lo + 1;
}

std::optional<ObjectOffsets> object_stream_offsets(std::string_view data, std::int64_t count,
                                                   std::int64_t first) {
  if (count < 0 || first < 0 || static_cast<std::uint64_t>(first) > data.size()) {
    return std::nullopt;
  }
  ObjectOffsets out;
  // Each pair takes four bytes at least: a count past that is false anyway.
  out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, first / 4 + 1)));
  std::size_t p = 0;
  // A run of digits (up to 18) ended by white space, a delimiter or the end.
  auto next = [&](std::int64_t& v) {
    while (p < data.size() && is_white(data[p])) ++p;
    const std::size_t start = p;
    v = 0;
    for (; p < data.size() && is_digit(data[p]); ++p) {
      if (p - start < 18) v = v * 10 + (data[p] - '0');
    }
    const std::size_t digits = p - start;
    if (digits == 0 || digits > 18) return false;
    return p == data.size() || is_white(data[p]) || is_delimiter(data[p]);
  };
  bool ordered = true;
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t number = 0, offset = 0;
    if (!next(number) || !next(offset)) return std::nullopt;
    if (number > 0x7FFFFFFF || offset > static_cast<std::int64_t>(data.size())) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(first) + static_cast<std::size_t>(offset);
    const auto n = static_cast<std::uint32_t>(number);
    ordered = ordered && (out.empty() || out.back().first < n);
    out.emplace_back(n, at);
  }
  if (!ordered) {
    std::sort(out.begin(), out.end());
    for (std::size_t i = 1; i < out.size(); ++i) {
      if (out[i - 1].first == out[i].first) return std::nullopt;
    }
  }
  return out;
}

const PlainReader::StreamIndex* PlainReader::stream_index(std::uint32_t number) {
  auto [it, fresh] = streams_.try_emplace(number);
  if (!fresh) return it->second ? &*it->second : nullptr;
  Object stream = doc_->fetch(ObjectKey{number, 0});
  if (!stream.is_stream()) return nullptr;
  Object dict = stream.stream_dict();
  auto type = dict.get("Type").name();
  auto count = dict.get("N").integer();
  auto first = dict.get("First").integer();
  if (!type || *type != "ObjStm" || !count || !first) return nullptr;
  auto data = doc_->decoded(stream);
  if (!data) return nullptr;
  auto offsets = object_stream_offsets(*data, *count, *first);
  if (!offsets) return nullptr;
  it->second.emplace(StreamIndex{std::move(data), std::move(*offsets)});
  return &*it->second;
}

std::uint32_t PlainReader::packed(ObjectKey key) {
  auto place = doc_->packed_place(key);
  if (!place) return PlainValues::kNone;
  if (packed_.empty()) packed_.assign(doc_->packed_count(), kUnread);
  std::uint32_t& slot = packed_[place->index];
  if (slot != kUnread) return slot;
  slot = PlainValues::kNone;
  if (!last_index_ || last_stream_ != place->stream) {
    const StreamIndex* index = stream_index(place->stream);
    if (!index) return PlainValues::kNone;
    last_stream_ = place->stream;
    last_index_ = index;
  }
  const StreamIndex& index = *last_index_;
  auto at = std::lower_bound(index.offsets.begin(), index.offsets.end(),
                             std::pair<std::uint32_t, std::size_t>(key.number, 0));
  if (at == index.offsets.end() || at->first != key.number) return PlainValues::kNone;
  const std::uint32_t node = values_.parse(*index.data, at->second).value_or(PlainValues::kNone);
  // kUnread is no node a pool of this size holds.
  slot = node == kUnread ? PlainValues::kNone : node;
  return slot;
}

namespace {

// The run of regular characters at `p` after white space.
std::string_view next_word(std::string_view data, std::size_t& p) {
  while (p < data.size() && is_white(data[p])) ++p;
  const std::size_t start = p;
  while (p < data.size() && is_regular(data[p])) ++p;
  return data.substr(start, p - start);
}

bool is_number(std::string_view w, std::uint32_t value) {
  if (w.empty() || w.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : w) {
    if (!is_digit(c)) return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v == value;
}

}  // namespace

std::uint32_t PlainReader::stored(ObjectKey key) {
  auto at = doc_->object_offset(key);
  if (!at) return PlainValues::kNone;
  const std::string_view data = doc_->bytes();
  std::size_t p = *at;
  if (!is_number(next_word(data, p), key.number) ||
      !is_number(next_word(data, p), key.generation) || next_word(data, p) != "obj") {
    return PlainValues::kNone;
  }
  const PlainValues::Mark before = values_.mark();
  std::size_t end = 0;
  auto value = values_.parse(data, p, &end);
  if (!value) return PlainValues::kNone;
  // Only a value that ends the object is taken: a dictionary followed by
  // "stream" is a stream's, and anything else unusual is the library's.
  if (next_word(data, end) != "endobj") {
    values_.drop_after(before);
    return PlainValues::kNone;
  }
  return *value;
}

const PlainReader::Read& PlainReader::read(ObjectKey key) {
  auto [it, fresh] = objects_.try_emplace(key);
  if (fresh) {
    if (file_objects_) it->second.plain = stored(key);
    if (it->second.plain == PlainValues::kNone) it->second.object = doc_->fetch(key);
  }
  return it->second;
}

PlainHandle PlainReader::object(ObjectKey key) {
  PlainHandle h;
  h.reader_ = this;
  h.ref_ = key;
  // An object that only the library reads is not kept here: the handle
  // holds the library's own.
  if (!file_objects_ && !doc_->object_stream_of(key)) h.object_ = doc_->fetch(key);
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
  if (object_) return {PlainValues::kNone, &*object_};
  if (ref_) {
    if (!resolved_) {
      cached_ = resolve();
      resolved_ = true;
    }
    return cached_;
  }
  if (plain_ != PlainValues::kNone) return {plain_, nullptr};
  return {};
}

PlainHandle::Target PlainHandle::resolve() const {
  // The reader keeps what it read where it stays: its map's entries do not
  // move, and a node's index holds.
  const std::uint32_t packed = reader_->packed(*ref_);
  if (packed != PlainValues::kNone) return {packed, nullptr};
  const PlainReader::Read& r = reader_->read(*ref_);
  if (r.plain != PlainValues::kNone) return {r.plain, nullptr};
  return {PlainValues::kNone, &r.object};
}

PlainHandle PlainHandle::child(std::uint32_t node) const {
  const PlainNode& v = reader_->values_.node(node);
  if (v.is_ref) {
    return reader_->object(ObjectKey{static_cast<std::uint32_t>(v.integer), v.generation});
  }
  PlainHandle h;
  h.reader_ = reader_;
  h.plain_ = node;
  return h;
}

PlainHandle PlainHandle::child(const Object& o) const { return reader_->wrap(o); }

ObjectType PlainHandle::type() const {
  Target t = target();
  if (t.object) return t.object->type();
  const PlainNode* n = plain_node(t);
  return n ? n->type : ObjectType::Null;
}

std::optional<std::int64_t> PlainHandle::integer() const {
  Target t = target();
  if (t.object) return t.object->integer();
  const PlainNode* n = plain_node(t);
  if (!n || n->type != ObjectType::Integer) return std::nullopt;
  return n->integer;
}

std::optional<std::string> PlainHandle::name() const {
  Target t = target();
  if (t.object) return t.object->name();
  const PlainNode* n = plain_node(t);
  if (!n || n->type != ObjectType::Name) return std::nullopt;
  return std::string(reader_->values_.text(*n));
}

std::optional<std::string> PlainHandle::string_bytes() const {
  Target t = target();
  if (t.object) return t.object->string_bytes();
  const PlainNode* n = plain_node(t);
  if (!n || n->type != ObjectType::String) return std::nullopt;
  return std::string(reader_->values_.text(*n));
}

PlainHandle PlainHandle::get(std::string_view key) const {
  Target t = target();
  if (t.object) return t.object->is_dictionary() ? child(t.object->get(key)) : PlainHandle();
  const std::uint32_t v = reader_ ? reader_->values_.entry(t.plain, key) : PlainValues::kNone;
  return v != PlainValues::kNone ? child(v) : PlainHandle();
}

void PlainHandle::get_sorted(const std::string_view* key_data, PlainHandle* out_data,
                             std::size_t n) const {
  const std::span<const std::string_view> keys(key_data, n);
  const std::span<PlainHandle> out(out_data, n);
  Target t = target();
  if (t.plain == PlainValues::kNone || !reader_) {
    for (std::size_t i = 0; i < keys.size() && i < out.size(); ++i) out[i] = get(keys[i]);
    return;
  }
  const PlainValues& values = reader_->values_;
  const PlainNode& d = values.node(t.plain);
  for (auto& o : out) {
    if (o.reader_) o = PlainHandle();  // only a default handle has no reader
  }
  if (d.type != ObjectType::Dictionary) return;
  // Both lists are in byte order: walk them side by side, each pair of
  // names compared once.
  const std::uint32_t first = d.first, count = d.count;
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < count && k < keys.size(); ++i) {
    const std::string_view name = values.text(values.node(first + 2 * i));
    int order = 1;
    while (k < keys.size() && (order = name_compare(keys[k], name)) < 0) ++k;
    if (k < keys.size() && order == 0) {
      if (k < out.size()) out[k] = child(first + 2 * i + 1);
      ++k;
    }
  }
}

std::size_t PlainHandle::size() const {
  Target t = target();
  if (t.object) return t.object->size();
  const PlainNode* n = plain_node(t);
  return n && n->type == ObjectType::Array ? n->count : 0;
}

PlainHandle PlainHandle::at(std::size_t index) const {
  Target t = target();
  if (t.object) return t.object->is_array() ? child(t.object->at(index)) : PlainHandle();
  const PlainNode* n = plain_node(t);
  if (!n || n->type != ObjectType::Array || index >= n->count) return {};
  return child(n->first + static_cast<std::uint32_t>(index));
}

PlainHandle PlainHandle::stream_dict() const {
  // A plain value is never a stream: object streams hold no streams.
  Target t = target();
  return t.object && t.object->is_stream() ? child(t.object->stream_dict()) : PlainHandle();
}

}  // namespace tarnwick::pdf
