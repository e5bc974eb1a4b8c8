// The binary CMap files: byte 0 names the kind of map, then records follow.
// A record byte holds the type (bits 7-5: 0 codespace, 1 notdef range, 2 CID
// single, 3 CID range, 4 Unicode single, 5 Unicode range, 7 metadata), a run flag
// (bit 4: codes follow one another, so no gaps are stored) and n - 1 (bits
// 3-0), the byte length of its codes (of its destinations in Unicode
// records). A count follows, then the items; numbers are seven bits per byte,
// high group first.
#include "pdf/fonts/bcmap.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <vector>

#include "pdf/fonts/cid_painter.hpp"

namespace tarnwick::pdf::fonts {

namespace {

constexpr const char* kEof = "unexpected EOF in bcmap";
// Our data files are far smaller; a larger file is not one of them.
constexpr std::uintmax_t kMaxBcmapFileBytes = std::uintmax_t{64} << 20;

bool is_dir(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

// The installed data directory beside the loaded library, if any.
std::optional<std::filesystem::path> installed_directory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&installed_directory), &info) == 0 || !info.dli_fname) {
    return std::nullopt;
  }
  std::filesystem::path p = std::filesystem::path(info.dli_fname).parent_path() /
                            TARNWICK_DATA_SUBDIR / "bcmaps";
  if (is_dir(p)) return p;
  return std::nullopt;
}

// Names come from documents: one holding a path separator is refused so a
// load never leaves the directory.
bool safe_name(std::string_view name) {
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Where the files are read from; `built_in` for the data shipped with the
// library, whose files never change while the process runs.
struct DataDirectory {
  std::filesystem::path path;
  bool built_in = false;
};

std::optional<DataDirectory> data_directory() {
  if (const char* env = std::getenv("TARNWICK_BCMAPS_DIR")) {
    std::string_view v(env);
    if (!find_utf8_fault(v) && !v.empty() && is_dir(std::filesystem::path(std::string(v)))) {
      return DataDirectory{std::filesystem::path(std::string(v)), false};
    }
  }
  if (auto p = installed_directory()) return DataDirectory{std::move(*p), true};
  std::filesystem::path source = std::filesystem::path(TARNWICK_SOURCE_DATA_DIR) / "bcmaps";
  if (is_dir(source)) return DataDirectory{std::move(source), true};
  return std::nullopt;
}

// Maps parsed from the built-in directory, kept for the life of the process
// and shared by every document and thread: a CJK collection's map is large
// and costly to parse, and every call for a font of that collection asks
// for it again. Only files that gave a map are kept, so the entries are
// bounded by the files shipped. A directory named by TARNWICK_BCMAPS_DIR is
// read on every call: its files may change.
template <class Map>
class ParsedMaps {
 public:
  template <class Parse>
  std::shared_ptr<const Map> get(const std::string& name, Parse parse) {
    auto dir = data_directory();
    if (!dir) return nullptr;
    if (!dir->built_in) return wrap(parse());
    std::string key = dir->path.string();
    key.push_back('\0');
    key += name;
    {
      std::shared_lock lock(mutex_);
      if (auto it = maps_.find(key); it != maps_.end()) return it->second;
    }
    auto map = wrap(parse());
    if (!map) return nullptr;
    std::unique_lock lock(mutex_);
    // Concurrent first callers may both parse; the first one kept serves all.
    return maps_.try_emplace(std::move(key), std::move(map)).first->second;
  }

 private:
  static std::shared_ptr<const Map> wrap(std::optional<Map> m) {
    if (!m) return nullptr;
    return std::make_shared<const Map>(std::move(*m));
  }

  std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const Map>, std::less<>> maps_;
};

ParsedMaps<CodeMap>& unicode_maps() {
  static ParsedMaps<CodeMap> maps;
  return maps;
}

ParsedMaps<CidCMap>& cid_maps() {
  static ParsedMaps<CidCMap> maps;
  return maps;
}

template <class Map>
std::optional<Map> copy_of(const std::shared_ptr<const Map>& m) {
  if (!m) return std::nullopt;
  return *m;
}

std::optional<std::string> read_file(std::string_view file_name) {
  if (!safe_name(file_name)) return std::nullopt;
  auto dir = bcmap_directory();
  if (!dir) return std::nullopt;
  std::filesystem::path p = *dir / std::string(file_name);
  std::error_code ec;
  auto size = std::filesystem::file_size(p, ec);
  if (ec || size > kMaxBcmapFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(static_cast<std::size_t>(size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return data;
}

// Names being loaded along the current usecmap chain.
using Chain = std::vector<std::string>;

bool may_follow(const Chain& chain, std::string_view name) {
  if (chain.size() >= static_cast<std::size_t>(kMaxUsecmapDepth)) return false;
  for (const auto& n : chain) {
    if (n == name) return false;
  }
  return true;
}

Result<std::uint32_t, std::string> read_number(BcmapReader& r) {
  std::uint32_t v = 0;
  while (true) {
    if (r.pos >= r.data.size()) return unexpected(std::string(kEof));
    auto b = static_cast<unsigned char>(r.data[r.pos++]);
    v = (v << 7) | (b & 0x7Fu);
    if ((b & 0x80) == 0) return v;
  }
}

// One number taken modulo 256^n into v[0..n) big-endian (n up to 17).
Result<bool, std::string> read_groups(BcmapReader& r, unsigned char* v, std::size_t n) {
  std::fill(v, v + n, 0);
  while (true) {
    if (r.pos >= r.data.size()) return unexpected(std::string(kEof));
    auto b = static_cast<unsigned char>(r.data[r.pos++]);
    // Shift the n-byte value left by seven bits and add the group.
    unsigned carry = b & 0x7Fu;
    for (std::size_t i = n; i-- > 0;) {
      unsigned s = (static_cast<unsigned>(v[i]) << 7) | carry;
      v[i] = static_cast<unsigned char>(s & 0xFF);
      carry = s >> 8;
    }
    if ((b & 0x80) == 0) return true;
  }
}

// A code or destination of n bytes (1 to 16), big-endian. Items after the
// first in a record are stored as differences, so values wrap modulo 256^n.
struct Wide {
  std::array<unsigned char, 16> b{};
  std::size_t n = 1;

  void add(const Wide& d) {
    unsigned carry = 0;
    for (std::size_t i = n; i-- > 0;) {
      unsigned s = b[i] + d.b[i] + carry;
      b[i] = static_cast<unsigned char>(s & 0xFF);
      carry = s >> 8;
    }
  }
  void increment() {
    for (std::size_t i = n; i-- > 0;) {
      if (++b[i] != 0) break;
    }
  }
  std::uint32_t low32() const {
    std::uint32_t out = 0;
    for (std::size_t i = n >= 4 ? n - 4 : 0; i < n; ++i) out = (out << 8) | b[i];
    return out;
  }
  std::uint16_t low16() const { return static_cast<std::uint16_t>(low32() & 0xFFFF); }
  std::string_view bytes() const { return {reinterpret_cast<const char*>(b.data()), n}; }
};

Result<Wide, std::string> read_fixed(BcmapReader& r, std::size_t n) {
  if (r.data.size() - r.pos < n) return unexpected(std::string(kEof));
  Wide w;
  w.n = n;
  for (std::size_t i = 0; i < n; ++i) w.b[i] = static_cast<unsigned char>(r.data[r.pos++]);
  return w;
}

Result<Wide, std::string> read_unsigned(BcmapReader& r, std::size_t n) {
  Wide w;
  w.n = n;
  TW_TRY(read_groups(r, w.b.data(), n));
  return w;
}

// A signed difference: the low bit is the sign, the rest the magnitude, a
// negative one stored as its complement; one byte more is read so that no bit
// of an n-byte difference is lost.
Result<Wide, std::string> read_signed(BcmapReader& r, std::size_t n) {
  std::array<unsigned char, 17> z{};
  TW_TRY(read_groups(r, z.data(), n + 1));
  bool negative = (z[n] & 1) != 0;
  Wide w;
  w.n = n;
  for (std::size_t i = 0; i < n; ++i) {
    auto v = static_cast<unsigned char>((z[i] << 7) | (z[i + 1] >> 1));
    w.b[i] = negative ? static_cast<unsigned char>(~v) : v;
  }
  return w;
}

// Next code after `prev`: one more, plus a stored gap unless the record is a
// run of consecutive codes.
Result<Wide, std::string> next_code(BcmapReader& r, Wide prev, bool sequence) {
  prev.increment();
  if (!sequence) {
    TW_TRY_ASSIGN(auto gap, read_unsigned(r, prev.n));
    prev.add(gap);
  }
  return prev;
}

// Receives the mapping items of a file as the record walk decodes them.
struct BcmapSink {
  virtual ~BcmapSink() = default;
  virtual void record(unsigned type, std::size_t n) = 0;
  virtual void cid_single(const Wide& code, std::uint32_t cid) = 0;
  virtual void cid_range(const Wide& lo, const Wide& hi, std::uint32_t cid) = 0;
  virtual void unicode_single(std::uint16_t code, std::string_view dest) = 0;
  virtual void unicode_range(std::uint16_t lo, std::uint16_t hi, std::string_view dest) = 0;
  virtual void codespace(const Wide&, const Wide&) {}
};

// Codes of the Unicode records are CIDs, always two bytes; their size field
// gives the destination length.
constexpr std::size_t kUnicodeCodeBytes = 2;

// Range records (codespace 0, notdef 1, CID 3, Unicode 5): the first start is
// stored whole, each later one follows the previous end; every end is the
// start plus a stored length. CIDs are stored whole, destinations as bytes.
Result<bool, std::string> walk_ranges(BcmapReader& r, unsigned type, bool sequence,
                                      std::size_t n, std::uint32_t count, BcmapSink& sink) {
  std::size_t code_n = type == 5 ? kUnicodeCodeBytes : n;
  Wide hi;
  for (std::uint32_t i = 0; i < count; ++i) {
    Wide lo;
    if (i == 0) {
      TW_TRY_ASSIGN(lo, read_fixed(r, code_n));
    } else {
      TW_TRY_ASSIGN(lo, next_code(r, hi, sequence));
    }
    TW_TRY_ASSIGN(auto length, read_unsigned(r, code_n));
    hi = lo;
    hi.add(length);
    if (type == 0) {
      sink.codespace(lo, hi);
    } else if (type == 1 || type == 3) {
      TW_TRY_ASSIGN(auto cid, read_number(r));
      if (type == 3) sink.cid_range(lo, hi, cid);
    } else if (type == 5) {
      TW_TRY_ASSIGN(auto dest, read_fixed(r, n));
      sink.unicode_range(lo.low16(), hi.low16(), dest.bytes());
    }
  }
  return true;
}

// Single records (CID 2, Unicode 4): the first code and value are stored
// whole; later codes follow the previous one, later values are the previous
// value plus one plus a signed difference.
Result<bool, std::string> walk_singles(BcmapReader& r, unsigned type, bool sequence,
                                       std::size_t n, std::uint32_t count, BcmapSink& sink) {
  std::size_t code_n = type == 4 ? kUnicodeCodeBytes : n;
  // CIDs are kept in 32 bits.
  std::size_t value_n = type == 4 ? n : 4;
  Wide code;
  Wide value;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i == 0) {
      TW_TRY_ASSIGN(code, read_fixed(r, code_n));
      if (type == 4) {
        TW_TRY_ASSIGN(value, read_fixed(r, n));
      } else {
        TW_TRY_ASSIGN(value, read_unsigned(r, value_n));
      }
    } else {
      TW_TRY_ASSIGN(code, next_code(r, code, sequence));
      TW_TRY_ASSIGN(auto diff, read_signed(r, value_n));
      value.increment();
      value.add(diff);
    }
    if (type == 4) {
      sink.unicode_single(code.low16(), value.bytes());
    } else {
      sink.cid_single(code, value.low32());
    }
  }
  return true;
}

// Walks the records of a whole file, handing items to the sink and keeping
// the last usecmap name.
Result<bool, std::string> walk_bcmap(std::string_view bytes, BcmapSink& sink,
                                     std::optional<std::string>& usecmap) {
  if (bytes.empty()) return unexpected(std::string("unexpected EOF in bcmap header"));
  // Byte 0 tells the kind of map (horizontal, vertical, Unicode); the
  // loader already knows which it wants.
  BcmapReader r{bytes, 1};
  while (r.pos < r.data.size()) {
    auto b = static_cast<unsigned char>(r.data[r.pos++]);
    unsigned type = b >> 5;
    if (type == 7) {
      unsigned kind = b & 0x1Fu;
      if (kind == 0) {
        TW_TRY(read_bcmap_string(r));
      } else if (kind == 1) {
        TW_TRY_ASSIGN(auto name, read_bcmap_string(r));
        usecmap = std::move(name);
      }
      continue;
    }
    bool sequence = (b & 0x10) != 0;
    std::size_t n = (b & 0x0Fu) + 1;
    sink.record(type, n);
    // Every item takes at least one byte, so the count cannot outrun the data.
    TW_TRY_ASSIGN(auto count, read_number(r));
    if (type == 2 || type == 4) {
      TW_TRY(walk_singles(r, type, sequence, n, count, sink));
    } else if (type != 6) {
      TW_TRY(walk_ranges(r, type, sequence, n, count, sink));
    }
  }
  return true;
}

struct UnicodeSink final : BcmapSink {
  CodeMap map;

  void record(unsigned, std::size_t) override {}
  void cid_single(const Wide&, std::uint32_t) override {}
  void cid_range(const Wide&, const Wide&, std::uint32_t) override {}
  void unicode_single(std::uint16_t code, std::string_view dest) override {
    if (auto s = bcmap_dest_to_string(dest)) map.singles.insert_or_assign(code, std::move(*s));
  }
  void unicode_range(std::uint16_t lo, std::uint16_t hi, std::string_view dest) override {
    auto s = bcmap_dest_to_string(dest);
    if (!s) return;
    auto first = utf8_at(*s, 0);
    if (first.second == s->size()) {
      map.ranges.push_back({lo, hi, static_cast<std::uint32_t>(first.first)});
      return;
    }
    // Several characters: one each to consecutive codes, up to the end.
    std::uint16_t code = lo;
    for (std::size_t pos = 0; pos < s->size();) {
      std::size_t len = utf8_at(*s, pos).second;
      map.singles.insert_or_assign(code, s->substr(pos, len));
      pos += len;
      if (code == hi || code == 0xFFFF) break;
      ++code;
    }
  }
};

struct CidSink final : BcmapSink {
  CidPainter painter;
  std::uint8_t code_width = 1;

  void record(unsigned, std::size_t n) override {
    code_width = std::max(code_width, static_cast<std::uint8_t>(n));
  }
  void cid_single(const Wide& code, std::uint32_t cid) override {
    painter.add_single(code.low16(), static_cast<std::uint16_t>(cid));
  }
  void cid_range(const Wide& lo, const Wide& hi, std::uint32_t cid) override {
    painter.add_range(lo.low16(), hi.low16(), static_cast<std::uint16_t>(cid));
  }
  void unicode_single(std::uint16_t, std::string_view) override {}
  void unicode_range(std::uint16_t, std::uint16_t, std::string_view) override {}
  void codespace(const Wide& lo, const Wide& hi) override {
    codespaces.push_back({lo.b[0], hi.b[0], static_cast<std::uint8_t>(lo.n)});
  }
  std::vector<CodeSpaceRange> codespaces;
};

std::optional<CodeMap> load_unicode_file(const std::string& file, Chain& chain);

Result<CodeMap, std::string> parse_unicode(std::string_view bytes, Chain& chain) {
  UnicodeSink sink;
  std::optional<std::string> usecmap;
  TW_TRY(walk_bcmap(bytes, sink, usecmap));
  CodeMap map = std::move(sink.map);
  sort_ranges(map);
  if (usecmap && may_follow(chain, *usecmap)) {
    std::string name = *usecmap;
    if (name.size() > 3 && name.substr(name.size() - 4) == "UCS2") {
      if (auto base = load_unicode_file(name + ".bcmap", chain)) {
        return merge_code_maps(std::move(*base), std::move(map));
      }
    }
  }
  return map;
}

std::optional<CodeMap> load_unicode_file(const std::string& file, Chain& chain) {
  auto data = read_file(file);
  if (!data) return std::nullopt;
  chain.push_back(file.substr(0, file.size() - 6));
  auto parsed = parse_unicode(*data, chain);
  chain.pop_back();
  if (!parsed || (parsed->singles.empty() && parsed->ranges.empty())) return std::nullopt;
  parsed->code_width = 2;
  return std::move(*parsed);
}

std::optional<CidCMap> parse_cid(std::string_view bytes, Chain& chain);

std::optional<CidCMap> load_cid_file(std::string_view name, Chain& chain) {
  auto data = read_file(std::string(name) + ".bcmap");
  if (!data) return std::nullopt;
  chain.emplace_back(name);
  auto parsed = parse_cid(*data, chain);
  chain.pop_back();
  return parsed;
}

std::optional<CidCMap> parse_cid(std::string_view bytes, Chain& chain) {
  CidSink sink;
  std::optional<std::string> usecmap;
  if (!walk_bcmap(bytes, sink, usecmap)) return std::nullopt;
  CidCMap out;
  out.code_width = sink.code_width;
  out.lead_widths = lead_widths_of(sink.codespaces);
  if (usecmap && may_follow(chain, *usecmap)) {
    if (auto base = load_cid_file(*usecmap, chain)) {
      sink.painter.paint_into(base->cids);
      out.cids = std::move(base->cids);
      out.code_width = std::max(out.code_width, base->code_width);
      // A file that builds on another usually takes its code space too.
      if (sink.codespaces.empty()) out.lead_widths = std::move(base->lead_widths);
      return out;
    }
  }
  sink.painter.paint_into(out.cids);
  return out;
}

}  // namespace

std::optional<std::filesystem::path> bcmap_directory() {
  auto dir = data_directory();
  if (!dir) return std::nullopt;
  return std::move(dir->path);
}

Result<std::string, std::string> read_bcmap_value(BcmapReader& r, std::size_t n) {
  std::array<unsigned char, 16> v{};
  n = std::min<std::size_t>(std::max<std::size_t>(n, 1), 16);
  TW_TRY(read_groups(r, v.data(), n));
  return std::string(reinterpret_cast<const char*>(v.data()), n);
}

Result<std::string, std::string> read_bcmap_string(BcmapReader& r) {
  auto len = read_number(r);
  if (!len) return unexpected(std::move(len).error());
  std::string out;
  // Grow only as bytes are actually read: the length comes from the file.
  for (std::uint32_t i = 0; i < *len; ++i) {
    auto c = read_number(r);
    if (!c) return unexpected(std::move(c).error());
    out.push_back(static_cast<char>(*c & 0xFF));
  }
  if (auto fault = find_utf8_fault(out)) {
    if (fault->length == 0) {
      return unexpected("incomplete utf-8 byte sequence from index " +
                        std::to_string(fault->index));
    }
    return unexpected("invalid utf-8 sequence of " + std::to_string(fault->length) +
                      " bytes from index " + std::to_string(fault->index));
  }
  return out;
}

std::optional<std::string> bcmap_dest_to_string(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  std::string out;
  if (bytes.size() % 2 == 1) {
    for (char c : bytes) append_utf8(out, static_cast<char32_t>(static_cast<unsigned char>(c)));
    return out;
  }
  auto unit = [&](std::size_t i) {
    return static_cast<char32_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                 static_cast<unsigned char>(bytes[i + 1]));
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      // The data maps many CIDs beyond the first plane through pairs.
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    append_utf8(out, u);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

Result<CodeMap, std::string> parse_bcmap(std::string_view bytes) {
  Chain chain;
  return parse_unicode(bytes, chain);
}

std::optional<CidCMap> parse_cid_bcmap(std::string_view bytes) {
  Chain chain;
  return parse_cid(bytes, chain);
}

std::shared_ptr<const CodeMap> shared_ucs2_bcmap(std::string_view ordering) {
  std::string file = "Adobe-" + std::string(ordering) + "-UCS2.bcmap";
  return unicode_maps().get(file, [&] {
    Chain chain;
    return load_unicode_file(file, chain);
  });
}

std::optional<CodeMap> load_ucs2_bcmap(std::string_view ordering) {
  return copy_of(shared_ucs2_bcmap(ordering));
}

std::optional<CodeMap> load_named_bcmap(std::string_view name) {
  if (name.size() <= 3 || name.substr(name.size() - 4) != "UCS2") return std::nullopt;
  std::string file = std::string(name) + ".bcmap";
  return copy_of(unicode_maps().get(file, [&] {
    Chain chain;
    return load_unicode_file(file, chain);
  }));
}

std::optional<CidCMap> load_cid_bcmap(std::string_view name) {
  return copy_of(cid_maps().get(std::string(name), [&] {
    Chain chain;
    return load_cid_file(name, chain);
  }));
}

}  // namespace tarnwick::pdf::fonts
