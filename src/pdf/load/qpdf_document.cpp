// Use the library's std::shared_ptr interface, not its legacy pointer holder.
#define POINTERHOLDER_TRANSITION 4

#include "pdf/load/qpdf_document.hpp"

#include "pdf/load/empty_password.hpp"
#include "pdf/load/pdf_bytes.hpp"
#include "pdf/load/plain_object.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <charconv>
#include <climits>
#include <new>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace tarnwick::pdf {

struct ObjectAccess {
  static QPDFObjectHandle& handle(Object& o) {
    return *std::launder(reinterpret_cast<QPDFObjectHandle*>(o.storage_));
  }
  // The library's accessors are not const although they only read.
  static QPDFObjectHandle& handle(const Object& o) {
    return *std::launder(reinterpret_cast<QPDFObjectHandle*>(const_cast<unsigned char*>(o.storage_)));
  }
  static Object wrap(QPDFObjectHandle h) {
    Object o;
    handle(o) = std::move(h);
    return o;
  }
};

namespace {

static_assert(sizeof(QPDFObjectHandle) == 2 * sizeof(void*), "handle must fit the facade's storage");
static_assert(alignof(QPDFObjectHandle) <= alignof(void*));

// Runs a library read; a library exception means "absent". Memory
// exhaustion is not input damage and goes on up.
template <class F, class T>
auto guarded(F&& f, T fallback) -> T {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return fallback;
  }
}

std::string key_name(std::string_view key) {
  std::string k;
  k.reserve(key.size() + 1);
  k.push_back('/');
  k.append(key);
  return k;
}

// Counts decoded bytes, keeps them when given a string, and refuses to go
// past its cap.
class CappedSink final : public Pipeline {
 public:
  // Counts up to `cap` bytes and keeps them in `out` (when given) as long as
  // they number at most `keep`; past that the bytes are only counted.
  CappedSink(std::string* out, std::size_t cap, std::size_t keep = SIZE_MAX)
      : Pipeline("decoded", nullptr), out_(out), cap_(cap), keep_(keep) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > cap_ - count_) {
      overflow_ = true;
      throw std::length_error("decoded stream over its size limit");
    }
    count_ += len;
    if (out_ && count_ > keep_) {
      std::string().swap(*out_);
      out_ = nullptr;
      let_go_ = true;
    }
    if (out_) out_->append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  std::size_t count() const { return count_; }
  bool overflow() const { return overflow_; }
  // The bytes went past `keep` and were not kept.
  bool let_go() const { return let_go_; }

 private:
  std::string* out_;
  std::size_t cap_;
  std::size_t keep_;
  std::size_t count_ = 0;
  bool overflow_ = false;
  bool let_go_ = false;
};

// How many bytes one encoded byte can become under a filter at most; 0 when
// the filter has no such bound.
double filter_expansion(const std::string& name) {
  if (name == "/FlateDecode" || name == "/Fl") return 1032;  // deflate's own limit
  if (name == "/LZWDecode" || name == "/LZW") return 3641;   // 4,096 bytes per 9-bit code
  if (name == "/RunLengthDecode" || name == "/RL") return 64;
  if (name == "/ASCII85Decode" || name == "/A85") return 4;
  if (name == "/ASCIIHexDecode" || name == "/AHx") return 1;
  return 0;
}

// An upper bound of what the stream decodes to; absent when a filter has no
// bound.
std::optional<double> decoded_size_bound(QPDFObjectHandle stream) {
  auto raw = stream.getRawStreamData();
  double bound = raw ? static_cast<double>(raw->getSize()) : 0.0;
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  std::vector<QPDFObjectHandle> filters;
  if (filter.isName()) {
    filters.push_back(filter);
  } else if (filter.isArray()) {
    filters = filter.getArrayAsVector();
  } else if (!filter.isNull()) {
    return std::nullopt;
  }
  for (auto& f : filters) {
    double x = f.isName() ? filter_expansion(f.getName()) : 0;
    if (x == 0) return std::nullopt;
    bound *= x;
  }
  return bound;
}

std::shared_ptr<QPDFLogger> silent_logger() {
  auto logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  logger->setSave(logger->discard(), false);
  return logger;
}

// Reads objects straight from the file's bytes, apart from the document, to
// look at what the library is about to decode before it does. References
// read this way point into a scratch document and resolve to nothing.
class RawReader {
 public:
  explicit RawReader(std::string_view bytes)
      : bytes_(bytes),
        view_(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), bytes.size()),
        input_(std::make_shared<BufferInputSource>("input", &view_, false)) {
    scratch_.setLogger(silent_logger());
    scratch_.setSuppressWarnings(true);
    scratch_.emptyPDF();
  }


  // The next token at `at` (or where the last read ended).
  QPDFTokenizer::Token token_at(qpdf_offset_t at) {
    input_->seek(at, SEEK_SET);
    return next_token();
  }
  QPDFTokenizer::Token next_token() { return tokenizer_.readToken(input_, "raw read", true); }

  // The object written at the reader's position; null when there is none.
  QPDFObjectHandle next_object() {
    bool empty = false;
    return QPDFObjectHandle::parse(input_, "raw read", tokenizer_, empty, nullptr, &scratch_);
  }

  // The dictionary of "N G obj << ... >>" at `at`; null otherwise. The
  // reader is left after the dictionary.
  QPDFObjectHandle object_dict(qpdf_offset_t at) {
    if (!object_header(at)) return QPDFObjectHandle::newNull();
    return next_object();
  }

  // The references ("N G R") written inside the dictionary of the object at
  // `at`, found token by token (nothing is resolved). One dictionary is read
  // up to 100,000 tokens, and all of them together up to a document budget:
  // headers packed one inside the next would otherwise each read on through
  // the rest.
  std::vector<QPDFObjGen> dict_references(qpdf_offset_t at) {
    std::vector<QPDFObjGen> out;
    if (tokens_left_ == 0) return out;
    if (!object_header(at) || next_token().getType() != QPDFTokenizer::tt_dict_open) return out;
    int depth = 1;
    std::optional<int> before_last, last;
    for (int n = 0; depth > 0 && n < 100'000 && tokens_left_ > 0; ++n, --tokens_left_) {
      auto token = next_token();
      switch (token.getType()) {
        case QPDFTokenizer::tt_dict_open:
        case QPDFTokenizer::tt_array_open: ++depth; break;
        case QPDFTokenizer::tt_dict_close:
        case QPDFTokenizer::tt_array_close: --depth; break;
        case QPDFTokenizer::tt_bad:
        case QPDFTokenizer::tt_eof: return out;
        default: break;
      }
      if (token.isWord("R") && before_last && last) out.emplace_back(*before_last, *last);
      before_last = last;
      last.reset();
      int value = 0;
      const std::string& text = token.getValue();
      if (token.isInteger() &&
          std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() &&
          value >= 0) {
        last = value;
      }
    }
    return out;
  }

  // After a stream's dictionary: the stream, its data taken from the bytes
  // (/Length when it fits, else up to "endstream"), in the scratch
  // document; null when "stream" does not follow.
  QPDFObjectHandle stream_after(QPDFObjectHandle dict) {
    auto keyword = next_token();
    if (keyword.getType() != QPDFTokenizer::tt_word || keyword.getValue() != "stream") {
      return QPDFObjectHandle::newNull();
    }
    char c = 0;
    if (input_->read(&c, 1) == 1 && c == '\r' && !(input_->read(&c, 1) == 1 && c == '\n')) {
      input_->unreadCh(c);
    }
    const auto start = static_cast<std::size_t>(input_->tell());
    if (start > bytes_.size()) return QPDFObjectHandle::newNull();
    std::size_t length = bytes_.find("endstream", start);
    if (length == std::string_view::npos) length = bytes_.size();
    length -= start;
    QPDFObjectHandle declared = dict.getKey("/Length");
    if (declared.isInteger() && declared.getIntValue() >= 0 &&
        static_cast<std::size_t>(declared.getIntValue()) <= bytes_.size() - start) {
      length = static_cast<std::size_t>(declared.getIntValue());
    }
    QPDFObjectHandle stream =
        QPDFObjectHandle::newStream(&scratch_, std::string(bytes_.substr(start, length)));
    dict.removeKey("/Length");
    stream.replaceDict(dict);
    return stream;
  }

 private:
  // Reads "N G obj" at `at`.
  bool object_header(qpdf_offset_t at) {
    auto number = token_at(at);
    auto generation = next_token();
    auto keyword = next_token();
    return number.isInteger() && generation.isInteger() && keyword.isWord("obj");
  }

  std::string_view bytes_;
  Buffer view_;
  std::shared_ptr<InputSource> input_;
  QPDFTokenizer tokenizer_;
  QPDF scratch_;
  std::size_t tokens_left_ = 4'000'000;  // for dict_references, per document
};

// Decodes the stream whole into a string capped at `cap`, kept while it
// holds at most `keep` bytes; the data is null when the decoding fails, a
// filter is not applied, the cap is reached or the data was not kept.
struct Decoded {
  std::shared_ptr<const std::string> data;
  std::size_t produced = 0;  // the bytes decoded (up to the cap)
  bool over = false;         // the cap was reached
};
Decoded decode_whole(const QPDFObjectHandle& h, std::size_t cap, std::size_t keep = SIZE_MAX) {
  auto out = std::make_shared<std::string>();
  CappedSink sink(out.get(), cap, keep);
  bool attempted = false;
  bool ok = false;
  try {
    QPDFObjectHandle stream(h);
    QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
    bool has_filter = !filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0);
    ok = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false);
    if (has_filter && !attempted) ok = false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    ok = false;
  }
  Decoded d;
  d.produced = sink.count();
  d.over = sink.overflow();
  if (ok && !d.over && !sink.let_go()) {
    if (out->capacity() - out->size() > out->size() / 4) out->shrink_to_fit();  // it is kept
    d.data = std::move(out);
  }
  return d;
}

// Decodes the stream into a counter capped at `cap`; the count, and whether
// the cap was reached.
std::pair<std::size_t, bool> decoded_size(QPDFObjectHandle stream, std::size_t cap) {
  CappedSink counter(nullptr, cap);
  try {
    stream.pipeStreamData(&counter, nullptr, 0, qpdf_dl_specialized, true, false);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
  }
  return {counter.count(), counter.overflow()};
}

// The library decodes an object stream whole, in memory, as soon as one of
// its objects is read. Before anything is read, each object stream that
// could decode to more than a little is decoded once into a counter; one
// over its limit, or past the document's total, is replaced by null, so
// that its objects read as missing instead of the library inflating it.
// Reading a stream's dictionary may read objects of other object streams
// (an indirect /Length or /Filter): those streams are checked first, and a
// stream that needs itself is dropped.
// Where an object is stored: the object stream that holds it, or where it
// is written in the file; lists of them are kept in id order.
struct ObjectPlace {
  std::uint64_t id = 0;  // number << 16 | generation
  std::uint64_t at = 0;  // object stream number, or offset
};

std::uint64_t place_id(std::uint32_t number, std::uint16_t generation) {
  return (std::uint64_t{number} << 16) | generation;
}

class ObjectStreamGuard {
 public:
  ObjectStreamGuard(QPDF& qpdf, std::string_view bytes)
      : qpdf_(qpdf), bytes_(bytes), xref_(qpdf.getXRefTable()) {}

  // Checks the object streams; `packed` receives the objects stored in one
  // (the table comes in id order, so the list is sorted as filled), `kept`
  // the decoded data of checked streams up to kMaxKeptObjectStreamBytes.
  void run(std::vector<ObjectPlace>& packed,
           std::unordered_map<std::uint32_t, std::shared_ptr<const std::string>>& kept) {
    std::vector<int> numbers;
    for (const auto& [og, entry] : xref_) {
      if (entry.getType() != 2) continue;
      // Objects of one stream mostly come in a run: each run's number once.
      if (numbers.empty() || numbers.back() != entry.getObjStreamNumber()) {
        numbers.push_back(entry.getObjStreamNumber());
      }
      if (og.getObj() > 0 && og.getGen() == 0 && entry.getObjStreamNumber() > 0) {
        packed.push_back({place_id(static_cast<std::uint32_t>(og.getObj()), 0),
                          static_cast<std::uint64_t>(entry.getObjStreamNumber())});
      }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int number : numbers) check(number, 0);
    kept = std::move(kept_);
  }

 private:
  enum class State : std::uint8_t { Checking, Done };

  void drop(int number) { qpdf_.replaceObject(number, 0, QPDFObjectHandle::newNull()); }

  // The object streams holding objects that the dictionary of object
  // stream `number` refers to.
  std::set<int> dependencies(int number) {
    std::set<int> out;
    auto entry = xref_.find(QPDFObjGen(number, 0));
    if (entry == xref_.end() || entry->second.getType() != 1) return out;
    // Many stream numbers may point at one offset: its dictionary is read once.
    const qpdf_offset_t at = entry->second.getOffset();
    auto refs = references_.find(at);
    if (refs == references_.end()) {
      // The raw reader (a scratch document) is made only for a file that
      // has object streams.
      if (!raw_) raw_.emplace(bytes_);
      refs = references_.emplace(at, raw_->dict_references(at)).first;
    }
    for (const auto& og : refs->second) {
      auto target = xref_.find(og);
      if (target != xref_.end() && target->second.getType() == 2) {
        out.insert(target->second.getObjStreamNumber());
      }
    }
    return out;
  }

  void check(int number, unsigned depth) {
    auto [it, fresh] = state_.emplace(number, State::Checking);
    if (!fresh) return;
    try {
      for (int other : dependencies(number)) {
        auto seen = state_.find(other);
        if (other == number || (seen != state_.end() && seen->second == State::Checking) ||
            depth >= 64) {
          drop(number);
          it->second = State::Done;
          return;
        }
        check(other, depth + 1);
      }
      QPDFObjectHandle stream = qpdf_.getObject(number, 0);
      if (stream.isStream()) {
        auto bound = decoded_size_bound(stream);
        if (!bound || *bound > static_cast<double>(kObjectStreamCheckBytes)) {
          std::size_t room = total_ < kMaxObjectStreamBytesPerDocument
                                 ? kMaxObjectStreamBytesPerDocument - total_
                                 : 0;
          // Decoded whole, as a reader would decode it, and kept while the
          // room lasts: the first reader then need not decode it again.
          Decoded d = decode_whole(stream, std::min(kMaxObjectStreamBytes, room),
                                   kMaxKeptObjectStreamBytes - kept_bytes_);
          total_ += d.produced;
          if (d.over) {
            drop(number);
          } else if (d.data) {
            kept_bytes_ += d.data->size();
            kept_.emplace(static_cast<std::uint32_t>(number), std::move(d.data));
          }
        }
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
    }
    it->second = State::Done;
  }

  QPDF& qpdf_;
  std::string_view bytes_;
  std::optional<RawReader> raw_;
  std::map<QPDFObjGen, QPDFXRefEntry> xref_;
  std::map<int, State> state_;
  std::map<qpdf_offset_t, std::vector<QPDFObjGen>> references_;
  std::size_t total_ = 0;
  std::unordered_map<std::uint32_t, std::shared_ptr<const std::string>> kept_;
  std::size_t kept_bytes_ = 0;
};

// The offset after the last "startxref"; absent when there is none.
std::optional<qpdf_offset_t> startxref_offset(std::string_view bytes) {
  std::size_t at = bytes.rfind("startxref");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + 9;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t')) {
    ++i;
  }
  qpdf_offset_t value = 0;
  std::size_t digits = 0;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && digits < 18; ++i, ++digits) {
    value = value * 10 + (bytes[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// The library reads every cross-reference stream of the file whole, in
// memory, while it loads. Before it does, the sections reachable from
// "startxref" (through /Prev and /XRefStm) are found and each stream among
// them is decoded once into a counter: true when all fit within the limit.
// The run of regular characters at `p` after white space; empty at a
// delimiter or a comment.
std::string_view plain_word(std::string_view bytes, std::size_t& p) {
  while (p < bytes.size() && syntax::is_white(bytes[p])) ++p;
  const std::size_t start = p;
  while (p < bytes.size() && syntax::is_regular(bytes[p])) ++p;
  return bytes.substr(start, p - start);
}

bool all_digits(std::string_view w) {
  return !w.empty() && w.find_first_not_of("0123456789") == std::string_view::npos;
}

// One section of the cross-reference chain read without the library: the
// sections it points to (in the order they are taken up), or absent when
// the library must read it (anything unusual, or a stream that could
// decode past the limit). An xref stream's data is at most the rest of the
// file, so a stream whose filters cannot take that past the limit is not
// decoded, as the library reading would not decode it either.
// What the newest trailer says of encryption, read plainly: whether it
// names an encryption dictionary, the reference to it, and the first string
// of a two-item /ID (empty when the /ID is not that).
struct TrailerEncryption {
  bool encrypted = false;
  std::optional<ObjectKey> dictionary;
  bool id_plain = false;  // the /ID read here (absent, or an array of direct values)
  std::string id;
};

std::optional<std::vector<qpdf_offset_t>> plain_xref_section(
    std::string_view bytes, std::size_t at, TrailerEncryption* encryption = nullptr) {
  std::vector<qpdf_offset_t> next;
  std::size_t p = at;
  std::string_view head = plain_word(bytes, p);
  if (head.empty()) return std::nullopt;
  PlainValues pool;
  std::optional<std::uint32_t> dict;
  std::size_t end = 0;
  auto entry = [&](std::string_view key) -> const PlainNode* {
    const std::uint32_t v = pool.entry(*dict, key);
    return v == PlainValues::kNone ? nullptr : &pool.node(v);
  };
  auto integer = [](const PlainNode* v) { return v && !v->is_ref && v->type == ObjectType::Integer; };
  if (head == "xref") {
    std::size_t trailer = bytes.find("trailer", at);
    if (trailer == std::string_view::npos) return next;
    p = trailer;
    plain_word(bytes, p);
    dict = pool.parse(bytes, p, &end);
    if (!dict) return std::nullopt;
    if (pool.node(*dict).type != ObjectType::Dictionary) return next;
    const PlainNode* hybrid = entry("XRefStm");
    if (integer(hybrid)) next.push_back(hybrid->integer);
  } else {
    if (!all_digits(head) || !all_digits(plain_word(bytes, p)) || plain_word(bytes, p) != "obj") {
      return std::nullopt;
    }
    dict = pool.parse(bytes, p, &end);
    if (!dict || pool.node(*dict).type != ObjectType::Dictionary) return std::nullopt;
    const PlainNode* type = entry("Type");
    if (!type || type->is_ref || type->type != ObjectType::Name || pool.text(*type) != "XRef") {
      return next;
    }
    double bound = static_cast<double>(bytes.size() - end);
    if (const PlainNode* filter = entry("Filter")) {
      std::vector<const PlainNode*> filters;
      if (filter->is_ref) return std::nullopt;
      if (filter->type == ObjectType::Name) {
        filters.push_back(filter);
      } else if (filter->type == ObjectType::Array) {
        for (std::uint32_t i = 0; i < filter->count; ++i) filters.push_back(&pool.node(filter->first + i));
      } else if (filter->type != ObjectType::Null) {
        return std::nullopt;
      }
      for (const PlainNode* f : filters) {
        double x = !f->is_ref && f->type == ObjectType::Name
                       ? filter_expansion("/" + std::string(pool.text(*f)))
                       : 0;
        if (x == 0) return std::nullopt;
        bound *= x;
      }
    }
    if (bound > static_cast<double>(kMaxDecodedStreamBytes)) return std::nullopt;
  }
  if (encryption) {
    const PlainNode* e = entry("Encrypt");
    encryption->encrypted = e != nullptr;
    if (e && e->is_ref) {
      encryption->dictionary = ObjectKey{static_cast<std::uint32_t>(e->integer), e->generation};
    }
    const PlainNode* id = entry("ID");
    encryption->id_plain = !id || !id->is_ref;
    if (id && !id->is_ref && id->type == ObjectType::Array && id->count == 2) {
      const PlainNode& first = pool.node(id->first);
      if (!first.is_ref && first.type == ObjectType::String) {
        encryption->id = std::string(pool.text(first));
      }
      encryption->id_plain = !first.is_ref && !pool.node(id->first + 1).is_ref;
    }
  }
  const PlainNode* prev = entry("Prev");
  if (integer(prev)) next.push_back(prev->integer);
  return next;
}

// `encrypted`, when given, is set when the newest section read plainly names
// an encryption dictionary.
bool xref_streams_fit(std::string_view bytes, TrailerEncryption* encryption = nullptr) {
  auto first = startxref_offset(bytes);
  if (!first) return true;
  std::optional<RawReader> reader;  // made only for a section read through the library
  std::vector<qpdf_offset_t> todo{*first};
  std::set<qpdf_offset_t> seen;
  constexpr std::size_t kMaxSections = 256;
  while (!todo.empty() && seen.size() < kMaxSections) {
    const qpdf_offset_t at = todo.back();
    todo.pop_back();
    if (at < 0 || static_cast<std::size_t>(at) >= bytes.size() || !seen.insert(at).second) continue;
    if (auto next = plain_xref_section(bytes, static_cast<std::size_t>(at),
                                       at == *first ? encryption : nullptr)) {
      todo.insert(todo.end(), next->begin(), next->end());
      continue;
    }
    if (!reader) reader.emplace(bytes);
    RawReader& raw = *reader;
    try {
      auto head = raw.token_at(at);
      QPDFObjectHandle dict;
      if (head.getType() == QPDFTokenizer::tt_word && head.getValue() == "xref") {
        std::size_t trailer = bytes.find("trailer", static_cast<std::size_t>(at));
        if (trailer == std::string_view::npos) continue;
        raw.token_at(static_cast<qpdf_offset_t>(trailer));
        dict = raw.next_object();
        if (!dict.isDictionary()) continue;
        QPDFObjectHandle hybrid = dict.getKey("/XRefStm");
        if (hybrid.isInteger()) todo.push_back(hybrid.getIntValue());
      } else {
        dict = raw.object_dict(at);
        if (!dict.isDictionary()) continue;
        QPDFObjectHandle type = dict.getKey("/Type");
        if (!type.isName() || type.getName() != "/XRef") continue;
        QPDFObjectHandle stream = raw.stream_after(dict);
        if (stream.isStream()) {
          // Streams whose filters cannot reach the cap are not decoded twice.
          auto bound = decoded_size_bound(stream);
          if ((!bound || *bound > static_cast<double>(kMaxDecodedStreamBytes)) &&
              decoded_size(stream, kMaxDecodedStreamBytes).second) {
            return false;
          }
        }
      }
      QPDFObjectHandle prev = dict.getKey("/Prev");
      if (prev.isInteger()) todo.push_back(prev.getIntValue());
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
    }
  }
  return true;
}

struct StreamCacheEntry {
  bool decode_tried = false;
  std::shared_ptr<const std::string> decoded;  // null when decoding failed
  std::shared_ptr<const std::string> raw;
  // Bytes let go of (drop_kept_bytes) while the cache still counts them:
  // made again on the next request, at no charge to the decode budget.
  std::size_t dropped_decoded = 0;
  std::size_t dropped_raw = 0;
  bool decoded_dropped = false;
  bool raw_dropped = false;
};

}  // namespace

Object::Object() noexcept { new (storage_) QPDFObjectHandle(); }
Object::Object(const Object& other) noexcept {
  new (storage_) QPDFObjectHandle(ObjectAccess::handle(other));
}
Object::Object(Object&& other) noexcept {
  new (storage_) QPDFObjectHandle(std::move(ObjectAccess::handle(other)));
}
Object& Object::operator=(const Object& other) noexcept {
  ObjectAccess::handle(*this) = ObjectAccess::handle(other);
  return *this;
}
Object& Object::operator=(Object&& other) noexcept {
  ObjectAccess::handle(*this) = std::move(ObjectAccess::handle(other));
  return *this;
}
Object::~Object() { ObjectAccess::handle(*this).~QPDFObjectHandle(); }

ObjectType Object::type() const {
  auto& h = ObjectAccess::handle(*this);
  return guarded(
      [&] {
        if (!h.isInitialized()) return ObjectType::Null;
        switch (h.getTypeCode()) {
          case ::ot_null: return ObjectType::Null;
          case ::ot_boolean: return ObjectType::Boolean;
          case ::ot_integer: return ObjectType::Integer;
          case ::ot_real: return ObjectType::Real;
          case ::ot_string: return ObjectType::String;
          case ::ot_name: return ObjectType::Name;
          case ::ot_array: return ObjectType::Array;
          case ::ot_dictionary: return ObjectType::Dictionary;
          case ::ot_stream: return ObjectType::Stream;
          case ::ot_uninitialized: return ObjectType::Null;
          default: return ObjectType::Other;
        }
      },
      ObjectType::Null);
}

std::optional<ObjectKey> Object::reference() const {
  auto& h = ObjectAccess::handle(*this);
  return guarded(
      [&]() -> std::optional<ObjectKey> {
        if (!h.isInitialized() || !h.isIndirect()) return std::nullopt;
        QPDFObjGen og = h.getObjGen();
        if (og.getObj() <= 0 || og.getGen() < 0) return std::nullopt;
        return ObjectKey{static_cast<std::uint32_t>(og.getObj()),
                         static_cast<std::uint16_t>(og.getGen())};
      },
      std::optional<ObjectKey>{});
}

std::optional<std::int64_t> Object::integer() const {
  if (type() != ObjectType::Integer) return std::nullopt;
  auto& h = ObjectAccess::handle(*this);
  return guarded([&]() -> std::optional<std::int64_t> { return h.getIntValue(); },
                 std::optional<std::int64_t>{});
}

std::optional<double> Object::real() const {
  if (type() != ObjectType::Real) return std::nullopt;
  auto& h = ObjectAccess::handle(*this);
  return guarded([&]() -> std::optional<double> { return h.getNumericValue(); },
                 std::optional<double>{});
}

std::optional<std::string> Object::name() const {
  if (type() != ObjectType::Name) return std::nullopt;
  auto& h = ObjectAccess::handle(*this);
  return guarded(
      [&]() -> std::optional<std::string> {
        std::string n = h.getName();
        if (!n.empty() && n[0] == '/') n.erase(0, 1);
        return n;
      },
      std::optional<std::string>{});
}

std::optional<std::string> Object::string_bytes() const {
  if (type() != ObjectType::String) return std::nullopt;
  auto& h = ObjectAccess::handle(*this);
  return guarded([&]() -> std::optional<std::string> { return h.getStringValue(); },
                 std::optional<std::string>{});
}

Object Object::get(std::string_view key) const {
  if (type() != ObjectType::Dictionary) return Object();
  auto& h = ObjectAccess::handle(*this);
  return guarded([&] { return ObjectAccess::wrap(h.getKey(key_name(key))); }, Object());
}

bool Object::has_key(std::string_view key) const {
  if (type() != ObjectType::Dictionary) return false;
  auto& h = ObjectAccess::handle(*this);
  return guarded([&] { return h.hasKey(key_name(key)); }, false);
}

std::vector<std::pair<std::string, Object>> Object::entries() const {
  std::vector<std::pair<std::string, Object>> out;
  if (type() != ObjectType::Dictionary) return out;
  auto& h = ObjectAccess::handle(*this);
  return guarded(
      [&] {
        // The library's entry walk lists the keys whose values are not null,
        // each looked up again: one copy of the map, the nulls left out,
        // gives the same at less cost.
        for (auto& [k, v] : QPDFObjectHandle(h).getDictAsMap()) {
          if (v.isNull()) continue;
          out.emplace_back(k.size() > 0 && k[0] == '/' ? k.substr(1) : k, ObjectAccess::wrap(v));
        }
        return out;
      },
      std::vector<std::pair<std::string, Object>>{});
}

std::size_t Object::size() const {
  if (type() != ObjectType::Array) return 0;
  auto& h = ObjectAccess::handle(*this);
  return guarded(
      [&]() -> std::size_t {
        int n = h.getArrayNItems();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
      },
      std::size_t{0});
}

Object Object::at(std::size_t index) const {
  if (type() != ObjectType::Array || index > static_cast<std::size_t>(INT32_MAX)) return Object();
  auto& h = ObjectAccess::handle(*this);
  return guarded([&] { return ObjectAccess::wrap(h.getArrayItem(static_cast<int>(index))); },
                 Object());
}

std::vector<PdfNumber> Object::numbers(std::size_t limit) const {
  const std::size_t n = std::min(size(), limit);
  if (n == 0) return {};
  auto& h = ObjectAccess::handle(*this);
  std::vector<PdfNumber> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = guarded(
        [&] {
          PdfNumber v;
          QPDFObjectHandle item = h.getArrayItem(static_cast<int>(i));
          if (!item.isInitialized()) return v;
          if (item.getTypeCode() == ::ot_integer) {
            v.type = ObjectType::Integer;
            v.integer = item.getIntValue();
          } else if (item.getTypeCode() == ::ot_real) {
            v.type = ObjectType::Real;
            v.real = item.getNumericValue();
          }
          return v;
        },
        PdfNumber{});
  }
  return out;
}

Object Object::stream_dict() const {
  if (type() != ObjectType::Stream) return Object();
  auto& h = ObjectAccess::handle(*this);
  return guarded([&] { return ObjectAccess::wrap(QPDFObjectHandle(h).getDict()); }, Object());
}

struct PdfDocument::State {
  std::shared_ptr<const void> keep_alive;
  std::unique_ptr<QPDF> qpdf;
  std::unordered_map<ObjectKey, StreamCacheEntry, ObjectKeyHash> streams;
  std::size_t cached_bytes = 0;
  std::size_t decoded_total = 0;
  std::size_t decode_count = 0;
  std::string_view bytes;
  // The objects stored in object streams (found while they are checked at
  // load), and where the others are written in the file (read from the
  // cross-reference table on first use: only a structure tree asks).
  std::vector<ObjectPlace> packed;
  // The place in `packed` by object number (none: index UINT32_MAX), with
  // the stream that holds it, made on first use where the numbers are dense
  // enough to pay; else `packed` is searched.
  bool packed_indexed = false;
  std::vector<PdfDocument::PackedPlace> packed_by_number;
  bool offsets_read = false;
  std::vector<ObjectPlace> offsets;
  std::unique_ptr<PlainReader> plain;
  // Object streams decoded whole at load, by number, each until first read.
  std::unordered_map<std::uint32_t, std::shared_ptr<const std::string>> checked_object_streams;

  static std::optional<std::uint64_t> find(const std::vector<ObjectPlace>& places, ObjectKey key) {
    const std::uint64_t id = place_id(key.number, key.generation);
    auto it = std::lower_bound(places.begin(), places.end(), id,
                               [](const ObjectPlace& p, std::uint64_t v) { return p.id < v; });
    if (it == places.end() || it->id != id) return std::nullopt;
    return it->at;
  }

  void read_offsets() {
    if (offsets_read) return;
    offsets_read = true;
    guarded(
        [&] {
          // Offsets count from the header; a file with bytes before it is
          // read through the library alone.
          if (qpdf->isEncrypted() || bytes.substr(0, 5) != "%PDF-") return true;
          for (const auto& [og, entry] : qpdf->getXRefTable()) {
            if (entry.getType() != 1 || og.getObj() <= 0 || og.getGen() < 0 ||
                og.getGen() > 65535 || entry.getOffset() < 0 ||
                static_cast<std::uint64_t>(entry.getOffset()) >= bytes.size()) {
              continue;
            }
            offsets.push_back({place_id(static_cast<std::uint32_t>(og.getObj()),
                                        static_cast<std::uint16_t>(og.getGen())),
                               static_cast<std::uint64_t>(entry.getOffset())});
          }
          return true;
        },
        false);
    drain();
  }

  // Warnings are kept by the library until taken; take them so that a
  // damaged file cannot grow them without bound.
  // The cache entry of a stream object; streams.end() when it has none.
  auto find_stream(const Object& stream) -> decltype(streams)::iterator {
    std::optional<ObjectKey> key = stream.reference();
    return key ? streams.find(*key) : streams.end();
  }

  void drain() {
    try {
      if (qpdf && qpdf->numWarnings() > 0) qpdf->getWarnings();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
    }
  }
};

PdfDocument::PdfDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

namespace {

// The standard security handler's values of `qpdf`, a document loaded, read
// as the library reads them; absent when it is not encrypted.
std::optional<StandardSecurity> standard_security(QPDF& qpdf) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!qpdf.isEncrypted(r, p, v, streams, strings, files)) return std::nullopt;
  QPDFObjectHandle trailer = qpdf.getTrailer();
  QPDFObjectHandle dict = trailer.getKey("/Encrypt");
  StandardSecurity out;
  out.version = v;
  out.revision = r;
  out.permissions = p;
  int length = 128;
  if (v <= 1) {
    length = 40;
  } else if (v == 5) {
    length = 256;
  } else if (v != 4 && dict.getKey("/Length").isInteger()) {
    const long long value = dict.getKey("/Length").getIntValue();
    length = value % 8 != 0 || value < 40 || value > 128 ? 128 : static_cast<int>(value);
  }
  out.key_bytes = length / 8;
  QPDFObjectHandle metadata = dict.getKey("/EncryptMetadata");
  if (v >= 4 && metadata.isBool()) out.encrypt_metadata = metadata.getBoolValue();
  auto padded = [&](const char* key, std::size_t size) {
    std::string value = dict.getKey(key).getStringValue();
    if (value.size() < size) value.append(size - value.size(), '\0');
    return value;
  };
  const std::size_t ou = v >= 5 ? 48 : 32;
  out.owner = padded("/O", ou);
  out.user = padded("/U", ou);
  if (v >= 5) {
    out.owner_key = padded("/OE", 32);
    out.user_key = padded("/UE", 32);
  }
  QPDFObjectHandle id = trailer.getKey("/ID");
  if (id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString()) {
    out.id = id.getArrayItem(0).getStringValue();
  }
  return out;
}

// The encryption dictionary `trailer` points to, read straight from the
// bytes (the last "N G obj" of its number), with the library's rules for the
// values it takes; absent when anything is not plain. A guess: the library's
// own reading is compared with it once the document is open.
std::optional<StandardSecurity> plain_standard_security(std::string_view bytes,
                                                        const TrailerEncryption& trailer) {
  if (!trailer.dictionary || !trailer.id_plain) return std::nullopt;
  const std::string header = std::to_string(trailer.dictionary->number) + " " +
                             std::to_string(trailer.dictionary->generation) + " obj";
  std::size_t found = std::string_view::npos;
  for (std::size_t at = bytes.find(header); at != std::string_view::npos;
       at = bytes.find(header, at + 1)) {
    const std::size_t after = at + header.size();
    if ((at == 0 || syntax::is_white(bytes[at - 1])) &&
        (after == bytes.size() || !syntax::is_regular(bytes[after]))) {
      found = after;
    }
  }
  if (found == std::string_view::npos) return std::nullopt;
  PlainValues pool;
  std::optional<std::uint32_t> dict = pool.parse(bytes, found);
  if (!dict || pool.node(*dict).type != ObjectType::Dictionary) return std::nullopt;
  auto entry = [&](std::string_view key) -> const PlainNode* {
    const std::uint32_t v = pool.entry(*dict, key);
    if (v == PlainValues::kNone) return nullptr;
    return &pool.node(v);
  };
  auto integer = [&](std::string_view key) -> std::optional<long long> {
    const PlainNode* n = entry(key);
    if (!n || n->is_ref || n->type != ObjectType::Integer) return std::nullopt;
    return n->integer;
  };
  auto string = [&](std::string_view key) -> std::optional<std::string> {
    const PlainNode* n = entry(key);
    if (!n || n->is_ref || n->type != ObjectType::String) return std::nullopt;
    return std::string(pool.text(*n));
  };
  const PlainNode* filter = entry("Filter");
  auto v = integer("V"), r = integer("R"), p = integer("P");
  auto o = string("O"), u = string("U");
  if (!filter || filter->is_ref || filter->type != ObjectType::Name ||
      pool.text(*filter) != "Standard" || !v || !r || !p || !o || !u ||
      *v < INT_MIN || *v > INT_MAX || *r < INT_MIN || *r > INT_MAX) {
    return std::nullopt;
  }
  StandardSecurity out;
  out.version = static_cast<int>(*v);
  out.revision = static_cast<int>(*r);
  out.permissions = static_cast<int>(*p);
  int length = 128;
  if (out.version <= 1) {
    length = 40;
  } else if (out.version == 5) {
    length = 256;
  } else if (out.version != 4) {
    const PlainNode* l = entry("Length");
    if (l && l->is_ref) return std::nullopt;
    if (auto value = integer("Length")) {
      length = *value % 8 != 0 || *value < 40 || *value > 128 ? 128 : static_cast<int>(*value);
    }
  }
  out.key_bytes = length / 8;
  const PlainNode* metadata = entry("EncryptMetadata");
  if (metadata && metadata->is_ref) return std::nullopt;
  if (out.version >= 4 && metadata && metadata->type == ObjectType::Boolean) {
    // The plain reader keeps no boolean's value: the library's is taken.
    return std::nullopt;
  }
  const std::size_t ou = out.version >= 5 ? 48 : 32;
  auto padded = [](std::string value, std::size_t size) {
    if (value.size() < size) value.append(size - value.size(), '\0');
    return value;
  };
  out.owner = padded(*o, ou);
  out.user = padded(*u, ou);
  if (out.version >= 5) {
    auto oe = string("OE"), ue = string("UE");
    if (!oe || !ue) return std::nullopt;
    out.owner_key = padded(*oe, 32);
    out.user_key = padded(*ue, 32);
  }
  out.id = trailer.id;
  return out;
}

bool same_security(const StandardSecurity& a, const StandardSecurity& b) {
  return a.version == b.version && a.revision == b.revision && a.key_bytes == b.key_bytes &&
         a.permissions == b.permissions && a.encrypt_metadata == b.encrypt_metadata &&
         a.owner == b.owner && a.user == b.user && a.owner_key == b.owner_key &&
         a.user_key == b.user_key && a.id == b.id;
}

std::string hex_of(std::string_view key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : key) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

}  // namespace

Result<PdfDocument, LoadFailure> PdfDocument::load(std::string_view bytes,
                                                   std::shared_ptr<const void> keep_alive,
                                                   const char* password) {
  auto state = std::make_unique<State>();
  state->keep_alive = std::move(keep_alive);
  state->bytes = bytes;
  LoadFailure failure;
  try {
    TrailerEncryption trailer;
    if (!xref_streams_fit(bytes, password == nullptr ? &trailer : nullptr)) {
      failure.kind = LoadFailure::Kind::Damaged;
      failure.message = "cross-reference stream over its size limit";
      return unexpected(std::move(failure));
    }
    // An encrypted document opened with the empty password: what the
    // password does is worked out here, once, from the encryption dictionary
    // read plainly, and the library opens the document with the key found
    // (or with none, when the password is refused) without checking any
    // password itself. Its own reading of the dictionary must then be the
    // one the key was worked out from, or the document is opened again the
    // library's way.
    std::optional<StandardSecurity> guess;
    EmptyPasswordKey known;
    if (trailer.encrypted) guess = plain_standard_security(bytes, trailer);
    if (guess) known = empty_password_key(*guess);
    auto open = [&](bool with_key) {
      state->qpdf = std::make_unique<QPDF>();
      state->qpdf->setLogger(silent_logger());
      state->qpdf->setSuppressWarnings(true);
      if (!with_key) {
        state->qpdf->processMemoryFile("input", bytes.data(), bytes.size(), password);
        return;
      }
      state->qpdf->setPasswordIsHexKey(true);
      const std::string hex = hex_of(known.key);
      state->qpdf->processMemoryFile("input", bytes.data(), bytes.size(), hex.c_str());
    };
    bool opened = false;
    if (known.outcome != EmptyPasswordKey::Outcome::Unknown) {
      try {
        open(true);
        std::optional<StandardSecurity> read = standard_security(*state->qpdf);
        opened = read && same_security(*read, *guess);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
      }
      if (opened && known.outcome == EmptyPasswordKey::Outcome::Refused) {
        state->qpdf.reset();
        failure.kind = LoadFailure::Kind::Password;
        failure.message = "invalid password";
        return unexpected(std::move(failure));
      }
    }
    if (!opened) open(false);
    ObjectStreamGuard(*state->qpdf, bytes).run(state->packed, state->checked_object_streams);
    state->drain();
    return PdfDocument(std::move(state));
  } catch (const QPDFExc& e) {
    switch (e.getErrorCode()) {
      case qpdf_e_password: failure.kind = LoadFailure::Kind::Password; break;
      case qpdf_e_unsupported: failure.kind = LoadFailure::Kind::Unsupported; break;
      case qpdf_e_damaged_pdf: failure.kind = LoadFailure::Kind::Damaged; break;
      case qpdf_e_pages: failure.kind = LoadFailure::Kind::Pages; break;
      case qpdf_e_system: failure.kind = LoadFailure::Kind::System; break;
      default: failure.kind = LoadFailure::Kind::Other; break;
    }
    failure.message = e.getMessageDetail();
  } catch (const QPDFSystemError& e) {
    failure.kind = LoadFailure::Kind::System;
    failure.message = e.what();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    failure.kind = LoadFailure::Kind::Other;
    failure.message = e.what();
  } catch (...) {
    failure.kind = LoadFailure::Kind::Other;
    failure.message = "unknown failure";
  }
  return unexpected(std::move(failure));
}

Object PdfDocument::trailer() const {
  state_->drain();
  return guarded([&] { return ObjectAccess::wrap(state_->qpdf->getTrailer()); }, Object());
}

Object PdfDocument::fetch(ObjectKey key) const {
  if (key.number == 0 || key.number > static_cast<std::uint32_t>(INT32_MAX)) return Object();
  state_->drain();
  return guarded(
      [&] {
        return ObjectAccess::wrap(
            state_->qpdf->getObject(static_cast<int>(key.number), static_cast<int>(key.generation)));
      },
      Object());
}

std::optional<Object> PdfDocument::fetch_dictionary(ObjectKey key) const {
  Object o = fetch(key);
  if (!o.is_dictionary()) return std::nullopt;
  return o;
}

std::optional<std::uint32_t> PdfDocument::object_stream_of(ObjectKey key) const {
  auto place = packed_place(key);
  if (!place) return std::nullopt;
  return place->stream;
}

std::optional<PdfDocument::PackedPlace> PdfDocument::packed_place(ObjectKey key) const {
  State& st = *state_;
  if (key.generation != 0 || st.packed.empty()) return std::nullopt;
  if (!st.packed_indexed) {
    st.packed_indexed = true;
    // The list is in id order and holds generation 0 only: the last entry
    // has the highest number. A table by number is made when it is not much
    // longer than the list, so a crafted number costs nothing.
    const std::uint64_t highest = st.packed.back().id >> 16;
    if (highest <= 4 * std::uint64_t{st.packed.size()} + 4096 && st.packed.size() < UINT32_MAX) {
      st.packed_by_number.assign(static_cast<std::size_t>(highest) + 1, PackedPlace{UINT32_MAX, 0});
      for (std::size_t i = 0; i < st.packed.size(); ++i) {
        st.packed_by_number[static_cast<std::size_t>(st.packed[i].id >> 16)] =
            PackedPlace{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(st.packed[i].at)};
      }
    }
  }
  if (st.packed_by_number.empty()) {
    const std::uint64_t id = place_id(key.number, 0);
    auto it = std::lower_bound(st.packed.begin(), st.packed.end(), id,
                               [](const ObjectPlace& p, std::uint64_t v) { return p.id < v; });
    if (it == st.packed.end() || it->id != id) return std::nullopt;
    return PackedPlace{static_cast<std::uint32_t>(it - st.packed.begin()),
                       static_cast<std::uint32_t>(it->at)};
  }
  if (key.number >= st.packed_by_number.size()) return std::nullopt;
  const PackedPlace place = st.packed_by_number[key.number];
  if (place.index == UINT32_MAX) return std::nullopt;
  return place;
}

std::size_t PdfDocument::packed_count() const { return state_->packed.size(); }

bool PdfDocument::has_object_streams() const { return !state_->packed.empty(); }

std::optional<std::size_t> PdfDocument::object_offset(ObjectKey key) const {
  State& st = *state_;
  st.read_offsets();
  auto at = State::find(st.offsets, key);
  if (!at) return std::nullopt;
  return static_cast<std::size_t>(*at);
}

std::string_view PdfDocument::bytes() const { return state_->bytes; }

PlainReader& PdfDocument::plain_reader() const {
  State& st = *state_;
  if (!st.plain) st.plain = std::make_unique<PlainReader>(*this);
  st.plain->rebind(*this);  // the document may have moved since
  return *st.plain;
}

std::shared_ptr<const std::string> PdfDocument::decoded(const Object& stream) const {
  if (!stream.is_stream()) return nullptr;
  State& st = *state_;
  std::optional<ObjectKey> key = stream.reference();
  StreamCacheEntry scratch;
  StreamCacheEntry& entry = key ? st.streams[*key] : scratch;
  if (!entry.decode_tried) {
    entry.decode_tried = true;
    std::size_t room = st.decoded_total < kMaxDecodedBytesPerDocument
                           ? kMaxDecodedBytesPerDocument - st.decoded_total
                           : 0;
    std::size_t cap = std::min(kMaxDecodedStreamBytes, room);
    std::size_t produced = 0;
    std::shared_ptr<const std::string> result;
    auto checked = key && key->generation == 0 ? st.checked_object_streams.find(key->number)
                                               : st.checked_object_streams.end();
    if (checked != st.checked_object_streams.end()) {
      // Decoded at load: the same bytes, unless this cap is the tighter.
      if (checked->second->size() <= cap) {
        result = std::move(checked->second);
        produced = result->size();
      }
      st.checked_object_streams.erase(checked);
    }
    if (!result) {
      Decoded d = decode_whole(ObjectAccess::handle(stream), cap);
      result = std::move(d.data);
      produced = d.produced;
    }
    ++st.decode_count;
    st.decoded_total += produced;
    st.drain();
    // Keep what fits in the cache; a document of many huge streams decodes
    // again rather than holding them all.
    if (result && st.cached_bytes + result->size() <= kMaxCachedStreamBytes) {
      st.cached_bytes += result->size();
      entry.decoded = result;
    } else if (result) {
      entry.decode_tried = false;
    }
    return result;
  }
  if (entry.decoded_dropped) {
    // Decoded once within its cap and charged then: the same bytes again.
    entry.decoded = decode_whole(ObjectAccess::handle(stream), entry.dropped_decoded).data;
    ++st.decode_count;
    st.drain();
    entry.decoded_dropped = false;
    if (!entry.decoded || entry.decoded->size() != entry.dropped_decoded) {
      entry.decoded.reset();
      st.cached_bytes -= entry.dropped_decoded;
    }
  }
  return entry.decoded;
}

void PdfDocument::release_decoded_streams() const {
  State& st = *state_;
  st.streams.clear();
  st.checked_object_streams.clear();
  st.cached_bytes = 0;
}

void PdfDocument::release_decoded(const Object& stream) const {
  State& st = *state_;
  auto it = st.find_stream(stream);
  if (it == st.streams.end()) return;
  const StreamCacheEntry& e = it->second;
  if (e.decoded) st.cached_bytes -= e.decoded->size();
  if (e.decoded_dropped) st.cached_bytes -= e.dropped_decoded;
  if (e.raw) st.cached_bytes -= e.raw->size();
  if (e.raw_dropped) st.cached_bytes -= e.dropped_raw;
  st.streams.erase(it);
}

void PdfDocument::drop_kept_bytes(const Object& stream) const {
  State& st = *state_;
  auto it = st.find_stream(stream);
  if (it == st.streams.end()) return;
  StreamCacheEntry& e = it->second;
  if (e.decoded) {
    e.dropped_decoded = e.decoded->size();
    e.decoded_dropped = true;
    e.decoded.reset();
  }
  if (e.raw) {
    e.dropped_raw = e.raw->size();
    e.raw_dropped = true;
    e.raw.reset();
  }
}

namespace {

std::shared_ptr<const std::string> read_raw(const Object& stream) {
  return guarded(
      [&]() -> std::shared_ptr<const std::string> {
        auto buf = QPDFObjectHandle(ObjectAccess::handle(stream)).getRawStreamData();
        if (!buf) return std::make_shared<const std::string>();
        return std::make_shared<const std::string>(reinterpret_cast<const char*>(buf->getBuffer()),
                                                   buf->getSize());
      },
      std::shared_ptr<const std::string>(std::make_shared<const std::string>()));
}

}  // namespace

std::shared_ptr<const std::string> PdfDocument::content_or_raw(const Object& stream) const {
  if (!stream.is_stream()) return nullptr;
  auto d = decoded(stream);
  if (d) return d;
  State& st = *state_;
  std::optional<ObjectKey> key = stream.reference();
  if (key) {
    auto it = st.streams.find(*key);
    if (it != st.streams.end() && it->second.raw) return it->second.raw;
    if (it != st.streams.end() && it->second.raw_dropped) {
      StreamCacheEntry& e = it->second;
      e.raw = read_raw(stream);
      st.drain();
      e.raw_dropped = false;
      return e.raw;
    }
  }
  auto raw = read_raw(stream);
  st.drain();
  if (key && st.cached_bytes + raw->size() <= kMaxCachedStreamBytes) {
    st.cached_bytes += raw->size();
    st.streams[*key].raw = raw;
  }
  return raw;
}

std::size_t PdfDocument::decoded_bytes() const noexcept { return state_->decoded_total; }
std::size_t PdfDocument::decode_count() const noexcept { return state_->decode_count; }

}  // namespace tarnwick::pdf
