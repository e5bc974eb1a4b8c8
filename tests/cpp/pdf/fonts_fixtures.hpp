// Builders for the font tests: binary CMap files, cmap subtables with chosen
// glyphs, post tables with glyph names, and a scratch CMap directory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sfnt_fixtures.hpp"

namespace tarnwick::pdf::testing {

// A number in seven-bit groups, most significant first.
inline std::string bc_num(std::uint64_t v) {
  std::string groups;
  do {
    groups.insert(groups.begin(), static_cast<char>(v & 0x7F));
    v >>= 7;
  } while (v);
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) groups[i] = static_cast<char>(groups[i] | 0x80);
  return groups;
}

inline std::string bc_str(const std::string& s) {
  std::string out = bc_num(s.size());
  for (unsigned char c : s) out += bc_num(c);
  return out;
}

// n bytes of v, big-endian: how a record's first code and its destinations are stored.
inline std::string bc_raw(std::uint64_t v, unsigned n) {
  std::string out(n, '\0');
  for (unsigned i = n; i-- > 0; v >>= 8) out[i] = static_cast<char>(v & 0xFF);
  return out;
}

// A signed difference: the magnitude shifted left, a negative one as the
// complement with the low bit set.
inline std::string bc_signed(std::int64_t d) {
  return bc_num(d < 0 ? (static_cast<std::uint64_t>(-(d + 1)) << 1) | 1
                      : static_cast<std::uint64_t>(d) << 1);
}

// A record: the byte (type, run flag, n - 1), the item count, the items.
inline std::string bc_record(unsigned type, bool run, unsigned n, unsigned count,
                             const std::string& items) {
  std::string r(1, static_cast<char>((type << 5) | (run ? 0x10 : 0) | (n - 1)));
  return r + bc_num(count) + items;
}

// Format 4 with explicit (code, glyph) pairs, one segment each, ascending codes.
inline std::string cmap_format4_pairs(const std::vector<std::pair<unsigned, unsigned>>& segs) {
  unsigned segx2 = unsigned(segs.size() + 1) * 2;
  std::string body;
  for (auto& [c, g] : segs) be16(body, c);
  be16(body, 0xFFFF);
  be16(body, 0);
  for (auto& [c, g] : segs) be16(body, c);
  be16(body, 0xFFFF);
  for (auto& [c, g] : segs) be16(body, (g - c) & 0xFFFF);
  be16(body, 1);
  for (std::size_t i = 0; i <= segs.size(); ++i) be16(body, 0);
  std::string t;
  be16(t, 4);
  be16(t, unsigned(14 + body.size()));
  be16(t, 0);
  be16(t, segx2);
  be16(t, 2); be16(t, 0); be16(t, segx2 - 2);
  return t + body;
}

// Format 0: code -> glyph for the listed pairs, 0 elsewhere.
inline std::string cmap_format0(const std::vector<std::pair<unsigned, unsigned>>& pairs) {
  std::string t;
  be16(t, 0);
  be16(t, 262);
  be16(t, 0);
  std::string glyphs(256, '\0');
  for (auto& [c, g] : pairs) glyphs[c] = static_cast<char>(g);
  return t + glyphs;
}

// A post table, version 2.0, naming glyph i names[i] (all custom names).
inline std::pair<std::string, std::string> post_table(const std::vector<std::string>& names) {
  std::string t;
  be32(t, 0x00020000);
  be32(t, 0); be16(t, 0); be16(t, 0); be32(t, 0);
  be32(t, 0); be32(t, 0); be32(t, 0); be32(t, 0);
  be16(t, unsigned(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) be16(t, unsigned(258 + i));
  for (const auto& n : names) {
    t.push_back(static_cast<char>(n.size()));
    t += n;
  }
  return {"post", t};
}

// A scratch directory set as TARNWICK_BCMAPS_DIR for the test's life.
class BcmapDir {
 public:
  BcmapDir() {
    dir_ = std::filesystem::temp_directory_path() /
           ("tw_bcmaps_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    setenv("TARNWICK_BCMAPS_DIR", dir_.c_str(), 1);
  }
  ~BcmapDir() {
    unsetenv("TARNWICK_BCMAPS_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / (name + ".bcmap"), std::ios::binary) << bytes;
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A CFF INDEX with 4-byte offsets.
inline std::string cff_index(const std::vector<std::string>& items) {
  std::string out;
  be16(out, unsigned(items.size()));
  if (items.empty()) return out;
  out.push_back('\x04');
  std::uint32_t off = 1;
  be32(out, off);
  for (const auto& it : items) be32(out, off += std::uint32_t(it.size()));
  for (const auto& it : items) out += it;
  return out;
}

// A bare CFF program whose glyphs 1, 2, ... are named `names` (custom
// strings) and drawn by the codes `codes` of its own encoding (format 0); with
// no codes, the standard encoding. Every glyph is empty.
inline std::string cff_font(const std::vector<std::string>& names,
                            const std::vector<unsigned>& codes) {
  auto int5 = [](std::int32_t v) {
    std::string s(1, '\x1D');
    be32(s, std::uint32_t(v));
    return s;
  };
  const std::string header("\x01\x00\x04\x01", 4);
  const std::string name = cff_index({"Test"});
  const std::string strings = cff_index(names);
  const std::string subrs = cff_index({});
  std::string charset(1, '\0');
  for (std::size_t i = 0; i < names.size(); ++i) be16(charset, unsigned(391 + i));
  std::string encoding{'\0', char(codes.size())};
  for (unsigned c : codes) encoding.push_back(char(c));
  const std::string charstrings =
      cff_index(std::vector<std::string>(names.size() + 1, std::string("\x0E")));
  const std::string priv("\x8B\x14", 2);  // defaultWidthX 0
  const std::size_t top_size = 29;          // five five-byte numbers and four operators
  const std::size_t base = header.size() + name.size() + (2 + 1 + 8 + top_size) +
                           strings.size() + subrs.size();
  const std::size_t at_encoding = base + charset.size();
  const std::size_t at_charstrings = at_encoding + (codes.empty() ? 0 : encoding.size());
  const std::size_t at_private = at_charstrings + charstrings.size();
  std::string top = int5(std::int32_t(base)) + "\x0F" +
                    int5(codes.empty() ? 0 : std::int32_t(at_encoding)) + "\x10" +
                    int5(std::int32_t(at_charstrings)) + "\x11" +
                    int5(std::int32_t(priv.size())) + int5(std::int32_t(at_private)) + "\x12";
  return header + name + cff_index({top}) + strings + subrs + charset +
         (codes.empty() ? "" : encoding) + charstrings + priv;
}

}  // namespace tarnwick::pdf::testing
