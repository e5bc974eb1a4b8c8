// PDF objects as plain values, read straight from the decoded bytes of the
// object streams that hold them. The object library parses a whole object
// stream, at great cost per object, as soon as one of its objects is read;
// a tagged document keeps thousands of small structure elements in object
// streams, so the structure tree reads its elements through here instead.
// Anything this reader does not take at face value (an unusual token, a
// damaged stream header, an object stored on its own) is read through the
// library, so both ways give the same values. The library's facade includes
// this header and builds as C++17 (the library's headers do not build as
// C++20 everywhere): nothing newer belongs here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf {

// One parsed value. The values of everything a pool has parsed lie in one
// list: a value's children (an array's items; a dictionary's keys and values
// in turn, by key) lie side by side from `first`, so reading a dictionary of
// a few entries costs no allocation of its own.
// A node is read as its type says: a tagged document's tree is parsed into
// hundreds of thousands of them, so each kind's fields share one place.
struct PlainNode {
  ObjectType type = ObjectType::Null;
  bool is_ref = false;  // an indirect reference: object `integer`, `generation`
  std::uint16_t generation = 0;
  union {
    std::uint32_t count = 0;   // array items, dictionary entries
    std::uint32_t text_size;   // the bytes of a name or string
  };
  union {
    std::int64_t integer = 0;  // an integer's value, a reference's object number
    std::uint32_t first;       // index of an array's or dictionary's first child
    std::uint32_t text_at;     // name bytes without "/", or string bytes, in the pool's text
  };
};
static_assert(sizeof(PlainNode) == 16);

// Nodes side by side, grown in place where the allocator can (a long list
// is moved by its pages, not copied into fresh memory each time it doubles).
class PlainNodeList {
 public:
  PlainNodeList() = default;
  PlainNodeList(const PlainNodeList&) = delete;
  PlainNodeList& operator=(const PlainNodeList&) = delete;
  PlainNodeList(PlainNodeList&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  PlainNodeList& operator=(PlainNodeList&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
    return *this;
  }
  ~PlainNodeList() { std::free(data_); }

  std::size_t size() const { return size_; }
  const PlainNode& operator[](std::size_t i) const { return data_[i]; }
  void push_back(const PlainNode& n) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = n;
  }
  void append(const PlainNode* from, std::size_t n) {
    if (n == 0) return;
    if (capacity_ - size_ < n) grow(size_ + n);
    std::memcpy(data_ + size_, from, n * sizeof(PlainNode));
    size_ += n;
  }
  // Drops the nodes past `n` (never grows).
  void shrink_to(std::size_t n) { size_ = std::min(size_, n); }

 private:
  void grow(std::size_t need) {
    std::size_t capacity = std::max<std::size_t>({need, 2 * capacity_, 64});
    if (capacity > SIZE_MAX / sizeof(PlainNode)) throw std::bad_alloc();
    void* p = std::realloc(data_, capacity * sizeof(PlainNode));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<PlainNode*>(p);
    capacity_ = capacity;
  }

  PlainNode* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Byte order of names, deciding on the first bytes where they differ (they
// mostly do) before a full comparison.
inline bool name_less(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}
// The same order as a three-way comparison: below, at or above zero.
inline int name_compare(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
  }
  return a.compare(b);
}
inline bool name_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

// Nesting of arrays and dictionaries read inside one object.
inline constexpr unsigned kMaxPlainDepth = 256;

// The values parsed from PDF syntax, kept together.
class PlainValues {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The value written at `offset` of `data` (white space before it skipped),
  // as the index of its node; absent when anything in it is not a plain,
  // well-formed token (comments, "#" in names, escapes other than the usual
  // ones, duplicate keys, nesting past kMaxPlainDepth, ...) or it is a bare
  // reference. `end`, when given, receives where it ends.
  std::optional<std::uint32_t> parse(std::string_view data, std::size_t offset,
                                     std::size_t* end = nullptr);

  const PlainNode& node(std::uint32_t index) const { return nodes_[index]; }
  std::string_view text(const PlainNode& n) const {
    return std::string_view(text_.data() + n.text_at, n.text_size);  // always within the text
  }
  // A dictionary's value for `key`; kNone when absent or `dict` is none.
  std::uint32_t entry(std::uint32_t dict, std::string_view key) const;

  // What the pool holds at one time, to drop a value read after it.
  struct Mark {
    std::size_t nodes = 0, text = 0;
  };
  Mark mark() const { return {nodes_.size(), text_.size()}; }
  void drop_after(Mark m) {
    nodes_.shrink_to(m.nodes);
    text_.resize(m.text);
  }

 private:
  friend class PlainParser;
  PlainNodeList nodes_;
  std::string text_;
  std::vector<PlainNode> pending_;  // children of the containers being read
};

// The object offsets of an object stream: its header's object numbers and
// where each object starts in `data`, in order of object number; absent for
// a header that is not N pairs of non-negative integers with distinct
// object numbers.
using ObjectOffsets = std::vector<std::pair<std::uint32_t, std::size_t>>;
std::optional<ObjectOffsets> object_stream_offsets(std::string_view data, std::int64_t count,
                                                   std::int64_t first);

class PlainHandle;

// Reads the objects of one document: those in object streams as plain
// values (kept), and with `file_objects` those written in the file of a
// document that is not encrypted as well; the others (streams among them)
// through the library. Reading the file's objects pays where many objects
// are read that nothing else reads (a structure tree); objects that the
// library reads anyway (pages) are left to it.
class PlainReader {
 public:
  explicit PlainReader(const PdfDocument& doc, bool file_objects = false)
      : doc_(&doc), file_objects_(file_objects) {}
  // Reads `doc` from now on: the same document, moved.
  void rebind(const PdfDocument& doc) { doc_ = &doc; }

  // The object with this id as a handle that is the reference `key`.
  PlainHandle object(ObjectKey key);
  // The value of `obj` (a reference read through this reader).
  PlainHandle wrap(const Object& obj);

 private:
  friend class PlainHandle;
  struct StreamIndex {
    std::shared_ptr<const std::string> data;
    ObjectOffsets offsets;
  };
  // An object read: its plain value's node when parsed, else the library's
  // handle.
  struct Read {
    std::uint32_t plain = PlainValues::kNone;
    Object object;
  };
  const StreamIndex* stream_index(std::uint32_t number);
  // The plain value of an object stored in an object stream (kNone when it
  // is not one, or not plain), read once.
  std::uint32_t packed(ObjectKey key);
  std::uint32_t stored(ObjectKey key);
  // Any other object: read from the file or through the library.
  const Read& read(ObjectKey key);

  // Not yet read, in `packed_`.
  static constexpr std::uint32_t kUnread = PlainValues::kNone - 1;

  const PdfDocument* doc_;
  bool file_objects_;
  PlainValues values_;
  // The plain values of the objects stored in object streams, by their
  // place in the document's list of them: a tagged document reads tens of
  // thousands of them.
  std::vector<std::uint32_t> packed_;
  std::unordered_map<ObjectKey, Read, ObjectKeyHash> objects_;
  std::unordered_map<std::uint32_t, std::optional<StreamIndex>> streams_;
  // The stream read last: an element's kids mostly lie in its own stream.
  std::uint32_t last_stream_ = 0;
  const StreamIndex* last_index_ = nullptr;
};

// A value met while reading, with the Object API's meaning: references
// resolve on access (through the reader), `reference()` tells whether the
// value is one, and a stream's dictionary comes from stream_dict().
class PlainHandle {
 public:
  PlainHandle() = default;

  ObjectType type() const;
  bool is_null() const { return type() == ObjectType::Null; }
  bool is_dictionary() const { return type() == ObjectType::Dictionary; }
  bool is_array() const { return type() == ObjectType::Array; }
  bool is_stream() const { return type() == ObjectType::Stream; }
  std::optional<ObjectKey> reference() const { return ref_; }
  std::optional<std::int64_t> integer() const;
  std::optional<std::string> name() const;
  // Calls `fn` with the name's bytes (no copy of a plain value's); false,
  // without calling it, when this is no name. `fn` reads no further object.
  template <class F>
  bool with_name(F&& fn) const;
  std::optional<std::string> string_bytes() const;
  // Dictionary entry; null when absent or this is no dictionary.
  PlainHandle get(std::string_view key) const;
  // Present with a value that is not null (after resolving).
  bool has_key(std::string_view key) const { return !get(key).is_null(); }
  // The entries for `keys` (in byte order, each once) all at once: out[i]
  // is what get(keys[i]) gives, over the shorter of the two. One pass over a
  // plain dictionary instead of a search per key.
  template <class Keys, class Out>
  void get_sorted(const Keys& keys, Out& out) const {
    get_sorted(std::data(keys), std::data(out), std::min(std::size(keys), std::size(out)));
  }
  void get_sorted(const std::string_view* keys, PlainHandle* out, std::size_t n) const;
  // Calls `fn(key, value)` for each dictionary entry, in key order.
  template <class F>
  void for_each_entry(F&& fn) const;
  std::size_t size() const;
  PlainHandle at(std::size_t index) const;
  PlainHandle stream_dict() const;

 private:
  friend class PlainReader;
  // What the handle stands for once resolved: a plain value's node or a
  // library object (at most one set). A node is named by its index: reading
  // further objects moves the nodes.
  struct Target {
    std::uint32_t plain = PlainValues::kNone;
    const Object* object = nullptr;
  };
  Target target() const;
  Target resolve() const;
  const PlainNode* plain_node(const Target& t) const {
    return t.plain == PlainValues::kNone ? nullptr : &reader_->values_.node(t.plain);
  }
  PlainHandle child(std::uint32_t node) const;
  PlainHandle child(const Object& o) const;

  PlainReader* reader_ = nullptr;
  std::optional<ObjectKey> ref_;                // this handle is this reference
  std::uint32_t plain_ = PlainValues::kNone;  // a direct plain value
  std::optional<Object> object_;                // a library value (the reference's, with ref_)
  // A reference's target once read: a handle is asked again and again.
  mutable bool resolved_ = false;
  mutable Target cached_;
};

template <class F>
bool PlainHandle::with_name(F&& fn) const {
  Target t = target();
  if (!t.object) {
    const PlainNode* n = plain_node(t);
    if (!n || n->type != ObjectType::Name) return false;
    fn(reader_->values_.text(*n));
    return true;
  }
  auto n = t.object->name();
  if (!n) return false;
  fn(std::string_view(*n));
  return true;
}

template <class F>
void PlainHandle::for_each_entry(F&& fn) const {
  if (type() != ObjectType::Dictionary) return;
  Target t = target();
  if (const PlainNode* n = plain_node(t)) {
    const std::uint32_t first = n->first, count = n->count;
    for (std::uint32_t i = 0; i < count; ++i) {
      // The key copied: `fn` may read further objects, which moves the text.
      const std::string key(reader_->values_.text(reader_->values_.node(first + 2 * i)));
      fn(std::string_view(key), child(first + 2 * i + 1));
    }
  } else {
    for (const auto& [k, v] : t.object->entries()) fn(std::string_view(k), child(v));
  }
}

}  // namespace tarnwick::pdf
