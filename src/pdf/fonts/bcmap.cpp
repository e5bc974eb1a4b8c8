#include "pdf/fonts/bcmap.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <fstream>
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

Result<std::string, std::string> read_raw(BcmapReader& r, std::size_t n) {
  if (r.data.size() - r.pos < n) return unexpected(std::string(kEof));
  std::string out(r.data.substr(r.pos, n));
  r.pos += n;
  return out;
}

std::uint16_t be16_tail(const std::string& v) {
  std::size_t n = v.size();
  std::uint16_t hi = n >= 2 ? static_cast<unsigned char>(v[n - 2]) : 0;
  std::uint16_t lo = n >= 1 ? static_cast<unsigned char>(v[n - 1]) : 0;
  return static_cast<std::uint16_t>((hi << 8) | lo);
}

std::uint32_t be32_tail(const std::string& v) {
  std::uint32_t out = 0;
  std::size_t n = v.size();
  for (std::size_t i = n >= 4 ? n - 4 : 0; i < n; ++i) {
    out = (out << 8) | static_cast<unsigned char>(v[i]);
  }
  return out;
}

// start + delta byte by byte from the last byte, carry out of the first dropped.
std::string add_bytes(const std::string& start, const std::string& delta) {
  std::string out = start;
  unsigned carry = 0;
  for (std::size_t i = out.size(); i-- > 0;) {
    unsigned s = static_cast<unsigned char>(out[i]) + static_cast<unsigned char>(delta[i]) + carry;
    out[i] = static_cast<char>(s & 0xFF);
    carry = s >> 8;
  }
  return out;
}

// Reads a type-7 record body; keeps a usecmap name.
Result<bool, std::string> read_metadata(BcmapReader& r, unsigned char b,
                                        std::optional<std::string>& usecmap) {
  unsigned kind = b & 0x1Fu;
  if (kind == 0) {
    auto s = read_bcmap_string(r);
    if (!s) return unexpected(std::move(s).error());
  } else if (kind == 1) {
    auto s = read_bcmap_string(r);
    if (!s) return unexpected(std::move(s).error());
    usecmap = std::move(*s);
  }
  return true;
}

std::optional<CodeMap> load_unicode_file(const std::string& file, Chain& chain);

Result<CodeMap, std::string> parse_unicode(std::string_view bytes, Chain& chain) {
  if (bytes.empty()) return unexpected(std::string("unexpected EOF in bcmap header"));
  BcmapReader r{bytes, 1};
  CodeMap map;
  std::optional<std::string> usecmap;
  while (r.pos < r.data.size()) {
    auto b = static_cast<unsigned char>(r.data[r.pos++]);
    unsigned type = b >> 5;
    std::size_t n = (b & 0x0Fu) + 1;
    if (type == 7) {
      auto m = read_metadata(r, b, usecmap);
      if (!m) return unexpected(std::move(m).error());
      continue;
    }
    if (r.pos >= r.data.size()) return unexpected(std::string(kEof));
    auto count = read_number(r);
    if (!count) return unexpected(std::move(count).error());
    if (type == 6) continue;
    // Every item takes at least one byte, so the count cannot outrun the data.
    for (std::uint32_t i = 0; i < *count; ++i) {
      if (type == 4) {
        auto code = read_bcmap_value(r, 2);
        if (!code) return unexpected(std::move(code).error());
        auto dest = read_raw(r, n);
        if (!dest) return unexpected(std::move(dest).error());
        if (auto s = bcmap_dest_to_string(*dest)) {
          map.singles.insert_or_assign(be16_tail(*code), std::move(*s));
        }
      } else if (type == 5) {
        auto start = read_bcmap_value(r, 2);
        if (!start) return unexpected(std::move(start).error());
        auto delta = read_bcmap_value(r, 2);
        if (!delta) return unexpected(std::move(delta).error());
        auto dest = read_raw(r, n);
        if (!dest) return unexpected(std::move(dest).error());
        std::uint16_t lo = be16_tail(*start);
        std::uint16_t hi = be16_tail(add_bytes(*start, *delta));
        auto s = bcmap_dest_to_string(*dest);
        if (!s) continue;
        std::size_t pos = 0;
        std::vector<std::string> chars;
        while (pos < s->size()) {
          std::size_t len = utf8_at(*s, pos).second;
          chars.emplace_back(s->substr(pos, len));
          pos += len;
        }
        if (chars.size() == 1) {
          map.ranges.push_back({lo, hi, static_cast<std::uint32_t>(utf8_at(*s, 0).first)});
        } else {
          std::uint16_t code = lo;
          for (auto& ch : chars) {
            map.singles.insert_or_assign(code, std::move(ch));
            if (code == hi || code == 0xFFFF) break;
            ++code;
          }
        }
      } else {
        auto a = read_bcmap_value(r, n);
        if (!a) return unexpected(std::move(a).error());
        auto z = read_bcmap_value(r, n);
        if (!z) return unexpected(std::move(z).error());
        if (type != 0) {
          auto x = read_number(r);
          if (!x) return unexpected(std::move(x).error());
        }
      }
    }
  }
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
  if (bytes.empty()) return std::nullopt;
  BcmapReader r{bytes, 1};
  CidCMap out;
  out.code_width = 1;
  CidPainter painter;
  std::optional<std::string> usecmap;
  while (r.pos < r.data.size()) {
    auto b = static_cast<unsigned char>(r.data[r.pos++]);
    unsigned type = b >> 5;
    std::size_t n = (b & 0x0Fu) + 1;
    if (type == 7) {
      if (!read_metadata(r, b, usecmap)) return std::nullopt;
      continue;
    }
    out.code_width = std::max<std::uint8_t>(out.code_width, static_cast<std::uint8_t>(n));
    auto count = read_number(r);
    if (!count) return std::nullopt;
    bool sequence = (b & 0x10) != 0;
    std::uint32_t prev = 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
      if (type == 2) {
        auto v = read_bcmap_value(r, n);
        if (!v) return std::nullopt;
        auto cid = read_number(r);
        if (!cid) return std::nullopt;
        std::uint32_t code = be32_tail(*v);
        if (i > 0 && sequence) code = prev == 0xFFFFFFFFu ? prev : prev + 1;
        prev = code;
        painter.add_single(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(*cid));
      } else if (type == 3) {
        auto start = read_bcmap_value(r, n);
        if (!start) return std::nullopt;
        auto delta = read_bcmap_value(r, n);
        if (!delta) return std::nullopt;
        auto cid = read_number(r);
        if (!cid) return std::nullopt;
        painter.add_range(be16_tail(*start), be16_tail(add_bytes(*start, *delta)),
                          static_cast<std::uint16_t>(*cid));
      } else {
        if (!read_bcmap_value(r, n) || !read_bcmap_value(r, n) || !read_number(r)) {
          return std::nullopt;
        }
      }
    }
  }
  if (usecmap && may_follow(chain, *usecmap)) {
    if (auto base = load_cid_file(*usecmap, chain)) {
      painter.paint_into(base->cids);
      out.cids = std::move(base->cids);
      out.code_width = std::max(out.code_width, base->code_width);
      return out;
    }
  }
  painter.paint_into(out.cids);
  return out;
}

}  // namespace

std::optional<std::filesystem::path> bcmap_directory() {
  if (const char* env = std::getenv("TARNWICK_BCMAPS_DIR")) {
    std::string_view v(env);
    if (!find_utf8_fault(v) && !v.empty() && is_dir(std::filesystem::path(std::string(v)))) {
      return std::filesystem::path(std::string(v));
    }
  }
  if (auto p = installed_directory()) return p;
  std::filesystem::path source = std::filesystem::path(TARNWICK_SOURCE_DATA_DIR) / "bcmaps";
  if (is_dir(source)) return source;
  return std::nullopt;
}

Result<std::string, std::string> read_bcmap_value(BcmapReader& r, std::size_t n) {
  std::array<unsigned char, 16> v{};
  n = std::min<std::size_t>(std::max<std::size_t>(n, 1), 16);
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
    if ((b & 0x80) == 0) break;
  }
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
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = static_cast<char32_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                       static_cast<unsigned char>(bytes[i + 1]));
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

std::optional<CodeMap> load_ucs2_bcmap(std::string_view ordering) {
  Chain chain;
  return load_unicode_file("Adobe-" + std::string(ordering) + "-UCS2.bcmap", chain);
}

std::optional<CodeMap> load_named_bcmap(std::string_view name) {
  if (name.size() <= 3 || name.substr(name.size() - 4) != "UCS2") return std::nullopt;
  Chain chain;
  return load_unicode_file(std::string(name) + ".bcmap", chain);
}

std::optional<CidCMap> load_cid_bcmap(std::string_view name) {
  Chain chain;
  return load_cid_file(name, chain);
}

}  // namespace tarnwick::pdf::fonts
