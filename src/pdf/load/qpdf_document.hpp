// The one door to the PDF object library. Everything else in the PDF
// component reads documents through `PdfDocument` and `Object`, which
// promise:
// - the document owns the bytes it was loaded from for its whole life
//   (the library parses lazily and keeps pointing into them);
// - nothing is ever printed: the library's warnings are suppressed and
//   drained, its log streams discarded;
// - reading never throws: a damaged object, a wrong type or a failed
//   resolution reads as an absent value (null object, empty optional);
// - decoded stream content is capped per stream and per document, and each
//   stream is decoded at most once until the kept streams are released;
//   object streams, which the library decodes itself, are capped as well.
// A `PdfDocument` and the `Object`s taken from it belong to one thread.
// This header stays C++17-clean: the library's own headers do not build as
// C++20 under clang, so its one translation unit may be compiled as C++17.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace tarnwick::pdf {

// Object number and generation: how pages, fonts and font programs are found.
struct ObjectKey {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  friend bool operator==(const ObjectKey& a, const ObjectKey& b) {
    return a.number == b.number && a.generation == b.generation;
  }
  friend bool operator!=(const ObjectKey& a, const ObjectKey& b) { return !(a == b); }
};

struct ObjectKeyHash {
  std::size_t operator()(const ObjectKey& k) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{k.number} << 16) | k.generation);
  }
};

enum class ObjectType : std::uint8_t {
  Null, Boolean, Integer, Real, String, Name, Array, Dictionary, Stream, Other
};

class PdfDocument;
class PlainReader;

// An array item read as a number: an integer, a real, or neither (Null).
struct PdfNumber {
  ObjectType type = ObjectType::Null;
  std::int64_t integer = 0;
  double real = 0;
};

// A handle to a PDF object of one document. References resolve on access;
// `reference()` tells whether the handle itself is a reference. Valid while
// its document lives.
class Object {
 public:
  Object() noexcept;
  Object(const Object& other) noexcept;
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other) noexcept;
  Object& operator=(Object&& other) noexcept;
  ~Object();

  ObjectType type() const;
  bool is_null() const { return type() == ObjectType::Null; }
  bool is_dictionary() const { return type() == ObjectType::Dictionary; }
  bool is_array() const { return type() == ObjectType::Array; }
  bool is_stream() const { return type() == ObjectType::Stream; }

  // The object's id when this handle is an indirect reference.
  std::optional<ObjectKey> reference() const;
  // Present for an integer (a real gives nothing).
  std::optional<std::int64_t> integer() const;
  // Present for a real (an integer gives nothing).
  std::optional<double> real() const;
  // The name's bytes without the leading "/".
  std::optional<std::string> name() const;
  // The string's bytes (after decryption).
  std::optional<std::string> string_bytes() const;

  // Dictionary entry by key (without "/"); null when this is no dictionary
  // or the key is missing. For a stream use stream_dict() first.
  Object get(std::string_view key) const;
  bool has_key(std::string_view key) const;
  // Dictionary entries (key without "/", value) in the library's order.
  std::vector<std::pair<std::string, Object>> entries() const;

  // Array length and items; 0 and null for anything else.
  std::size_t size() const;
  Object at(std::size_t index) const;
  // The first `limit` items of an array as numbers, in order, each read as
  // at(i).integer() or at(i).real() reads it, without a handle per item
  // (long width arrays); empty for anything else.
  std::vector<PdfNumber> numbers(std::size_t limit = SIZE_MAX) const;

  // A stream's dictionary; null for anything else.
  Object stream_dict() const;

 private:
  friend class PdfDocument;
  friend struct ObjectAccess;
  alignas(void*) unsigned char storage_[2 * sizeof(void*)];
};

// How the library's loader failed; map_pdf_load_error turns it into a PdfError.
struct LoadFailure {
  enum class Kind : std::uint8_t {
    Password,     // wrong or missing password
    Unsupported,  // a feature the library lacks (some encryption schemes)
    Damaged,      // broken file structure
    Pages,        // broken page structure
    System,       // I/O or system failure
    Other,
  };
  Kind kind = Kind::Other;
  std::string message;  // the library's message without file and offset
};

// Limits on decoded stream content.
inline constexpr std::size_t kMaxDecodedStreamBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxDecodedBytesPerDocument = std::size_t{1} << 30;
inline constexpr std::size_t kMaxCachedStreamBytes = std::size_t{64} << 20;
// Limits on object streams, which the library decodes whole on first use:
// one stream, all of a document's, and the size below which a stream is not
// checked (its encoded size and filters bound it).
inline constexpr std::size_t kMaxObjectStreamBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxObjectStreamBytesPerDocument = std::size_t{256} << 20;
inline constexpr std::size_t kObjectStreamCheckBytes = std::size_t{1} << 20;
// What the load keeps of the object streams it decoded to check them, for
// the first reader that asks (a document's structure tree lives in them).
inline constexpr std::size_t kMaxKeptObjectStreamBytes = std::size_t{4} << 20;

class PdfDocument {
 public:
  // Loads a document from `bytes`. The library keeps reading them after the
  // load, so they must outlive the document: `keep_alive` is held for the
  // document's life (null when the caller guarantees the lifetime). With a
  // password, that password is given to the decryption; without, none.
  static Result<PdfDocument, LoadFailure> load(std::string_view bytes,
                                               std::shared_ptr<const void> keep_alive,
                                               const char* password);

  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  ~PdfDocument();

  Object trailer() const;
  // The object with this id (references followed); null when missing.
  Object fetch(ObjectKey key) const;
  // The object when it is a plain dictionary (a stream is not one).
  std::optional<Object> fetch_dictionary(ObjectKey key) const;

  // The number of the object stream that holds the object `key`, as the
  // cross-reference table says; absent for an object stored on its own or
  // not in the table.
  std::optional<std::uint32_t> object_stream_of(ObjectKey key) const;
  // The same, with the object's place in the list of all the objects stored
  // in object streams (below packed_count()): readers keep what they read of
  // them side by side by that place.
  struct PackedPlace {
    std::uint32_t index = 0;
    std::uint32_t stream = 0;
  };
  std::optional<PackedPlace> packed_place(ObjectKey key) const;
  std::size_t packed_count() const;
  // Whether any object is stored in an object stream.
  bool has_object_streams() const;
  // Where the object `key` is written in the bytes the document was loaded
  // from ("N G obj ..."), as the cross-reference table says; absent for an
  // object stored in an object stream or not in the table, and for every
  // object of an encrypted document (its strings are read decrypted).
  std::optional<std::size_t> object_offset(ObjectKey key) const;
  // The bytes the document was loaded from.
  std::string_view bytes() const;
  // The document's own plain reader (plain_object.hpp), made on first use
  // and kept while the document lives: what the page tree and the pages'
  // ancestors are read through, so that each node is parsed once.
  PlainReader& plain_reader() const;

  // A stream's content with its filters undone (Flate, LZW, ASCII85,
  // ASCIIHex, RunLength). Absent when the object is no stream, a filter is
  // unsupported or fails, or a size limit is hit. An unfiltered stream gives
  // its own bytes.
  std::shared_ptr<const std::string> decoded(const Object& stream) const;
  // The decoded content, or the raw bytes when decoding fails; null when the
  // object is no stream.
  std::shared_ptr<const std::string> content_or_raw(const Object& stream) const;

  // Drops the decoded streams kept so far, once the reading that shared them
  // (classification, then extraction) is over; a stream asked for again is
  // decoded again, against the same per-document budget.
  void release_decoded_streams() const;
  // Drops what is kept of one stream (a page's content, read once the page
  // is interpreted); asked for again, it is decoded again in the same way.
  void release_decoded(const Object& stream) const;
  // Lets go of the bytes kept of one stream (content scanned for the
  // classification, read again for its text later) but not of its place in
  // the cache nor of its charge to the decode budget: asked for again, it is
  // made again, uncharged, with the same bytes.
  void drop_kept_bytes(const Object& stream) const;

  // Total bytes produced by stream decoding so far (for benchmarks).
  std::size_t decoded_bytes() const noexcept;
  // Number of decode operations run so far (cache misses).
  std::size_t decode_count() const noexcept;

 private:
  struct State;
  explicit PdfDocument(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tarnwick::pdf
