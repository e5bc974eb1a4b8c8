// PDF objects as plain values, read straight from the decoded bytes of the
// object streams that hold them. The object library parses a whole object
// stream, at great cost per object, as soon as one of its objects is read;
// a tagged document keeps thousands of small structure elements in object
// streams, so the structure tree reads its elements through here instead.
// Anything this reader does not take at face value (an unusual token, a
// damaged stream header, an object stored on its own) is read through the
// library, so both ways give the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf {

// One value; `ref` set means an indirect reference (the other fields unused).
struct PlainValue {
  ObjectType type = ObjectType::Null;
  std::optional<ObjectKey> ref;
  std::int64_t integer = 0;
  std::string text;  // name bytes without "/", or string bytes
  std::vector<PlainValue> items;  // array items
  // Dictionary entries, sorted by key.
  std::vector<std::pair<std::string, PlainValue>> entries;
};

// Nesting of arrays and dictionaries read inside one object.
inline constexpr unsigned kMaxPlainDepth = 256;

// The value written at `offset` of `data` (white space before it skipped);
// absent when anything in it is not a plain, well-formed token (comments,
// "#" in names, escapes other than the usual ones, duplicate keys, nesting
// past kMaxPlainDepth, ...). `end`, when given, receives where it ends.
std::optional<PlainValue> parse_plain_value(std::string_view data, std::size_t offset,
                                            std::size_t* end = nullptr);

// A direct entry of a plain dictionary; null when absent.
const PlainValue* plain_entry(const PlainValue& dict, std::string_view key);

// The object offsets of an object stream: its header's object numbers and
// where each object starts in `data`; absent for a header that is not N
// pairs of non-negative integers with distinct object numbers.
std::optional<std::unordered_map<std::uint32_t, std::size_t>> object_stream_offsets(
    std::string_view data, std::int64_t count, std::int64_t first);

class PlainHandle;

// Reads the objects of one document: those in object streams as plain
// values (kept), the others through the library.
class PlainReader {
 public:
  explicit PlainReader(const PdfDocument& doc) : doc_(doc) {}

  // The object with this id as a handle that is the reference `key`.
  PlainHandle object(ObjectKey key);
  // The value of `obj` (a reference read through this reader).
  PlainHandle wrap(const Object& obj);

 private:
  friend class PlainHandle;
  struct StreamIndex {
    std::shared_ptr<const std::string> data;
    std::unordered_map<std::uint32_t, std::size_t> offsets;
  };
  // An object read: its plain value when parsed, else the library's handle.
  struct Read {
    std::optional<PlainValue> plain;
    Object object;
  };
  const StreamIndex* stream_index(std::uint32_t number);
  std::optional<PlainValue> packed(ObjectKey key);
  const Read& read(ObjectKey key);

  const PdfDocument& doc_;
  std::unordered_map<ObjectKey, std::unique_ptr<Read>, ObjectKeyHash> objects_;
  std::unordered_map<std::uint32_t, std::optional<StreamIndex>> streams_;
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
  std::optional<std::string> string_bytes() const;
  // Dictionary entry; null when absent or this is no dictionary.
  PlainHandle get(std::string_view key) const;
  // Present with a value that is not null (after resolving).
  bool has_key(std::string_view key) const { return !get(key).is_null(); }
  // Calls `fn(key, value)` for each dictionary entry, in key order.
  template <class F>
  void for_each_entry(F&& fn) const;
  std::size_t size() const;
  PlainHandle at(std::size_t index) const;
  PlainHandle stream_dict() const;

 private:
  friend class PlainReader;
  // What the handle stands for once resolved: a plain value or a library
  // object (exactly one set).
  struct Target {
    const PlainValue* plain = nullptr;
    const Object* object = nullptr;
  };
  Target target() const;
  PlainHandle child(const PlainValue& v) const;
  PlainHandle child(const Object& o) const;

  PlainReader* reader_ = nullptr;
  std::optional<ObjectKey> ref_;       // this handle is this reference
  const PlainValue* plain_ = nullptr;  // a direct plain value
  std::optional<Object> object_;       // a direct library value
};

template <class F>
void PlainHandle::for_each_entry(F&& fn) const {
  if (type() != ObjectType::Dictionary) return;
  Target t = target();
  if (t.plain) {
    for (const auto& [k, v] : t.plain->entries) fn(std::string_view(k), child(v));
  } else {
    for (const auto& [k, v] : t.object->entries()) fn(std::string_view(k), child(v));
  }
}

}  // namespace tarnwick::pdf
