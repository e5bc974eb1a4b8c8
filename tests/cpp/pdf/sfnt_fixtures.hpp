// Builds minimal sfnt (TrueType) font programs for tests.
#pragma once
#include <cstdint>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick::pdf::testing {

// Bits above the low 16 are dropped.
inline void be16(std::string& s, unsigned v) { s.push_back(char(v >> 8)); s.push_back(char(v & 0xFF)); }
inline void be32(std::string& s, std::uint32_t v) { be16(s, v >> 16); be16(s, v & 0xFFFF); }

// A cmap subtable in format 4 mapping each code of `codes` to glyphs 1, 2, ...
inline std::string cmap_format4(const std::vector<unsigned>& codes) {
  // One segment per code, in the order given; format 4 needs ascending segments, so callers pass
  // `codes` sorted and below 0xFFFF.
  std::vector<std::pair<unsigned, unsigned>> segs;  // (code, glyph)
  for (std::size_t i = 0; i < codes.size(); ++i) segs.emplace_back(codes[i], unsigned(i + 1));
  // The extra segment is the closing 0xFFFF one: two codes give 3 segments, so 6.
  unsigned segx2 = unsigned(segs.size() + 1) * 2;
  std::string body;
  for (auto& [c, g] : segs) be16(body, c);  // endCode
  be16(body, 0xFFFF);
  be16(body, 0);                            // reservedPad
  for (auto& [c, g] : segs) be16(body, c);  // startCode
  be16(body, 0xFFFF);
  // Glyph = code + delta modulo 65536: code 0x41 for glyph 1 stores 0xFFC0, and the sum 0x10001
  // wraps to 1.
  for (auto& [c, g] : segs) be16(body, (g - c) & 0xFFFF);  // idDelta
  be16(body, 1);
  // Zero makes the reader use idDelta alone, so no glyph array follows.
  for (std::size_t i = 0; i <= segs.size(); ++i) be16(body, 0);  // idRangeOffset
  std::string t;
  be16(t, 4);
  // The length counts the seven 16-bit header fields: two codes give 14 + 26 = 40.
  be16(t, unsigned(14 + body.size()));
  be16(t, 0);
  be16(t, segx2);
  be16(t, 2); be16(t, 0); be16(t, segx2 - 2);  // searchRange etc. (not checked strictly)
  return t + body;
}

// A TrueType font with `glyphs` empty glyphs and the given cmap subtables
// (platform, encoding, subtable bytes); no cmap table when `subtables` is empty
// and `with_cmap` is false.
inline std::string sfnt_font(const std::vector<std::tuple<unsigned, unsigned, std::string>>& subtables,
                             bool with_cmap = true, unsigned glyphs = 4,
                             const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  std::vector<std::pair<std::string, std::string>> tables;
  std::string head;
  be32(head, 0x00010000); be32(head, 0x00010000); be32(head, 0); be32(head, 0x5F0F3CF5);
  be16(head, 0); be16(head, 1000);
  for (int i = 0; i < 4; ++i) be32(head, 0);  // created, modified
  for (int i = 0; i < 4; ++i) be16(head, 0);  // bbox
  // The fourth value, 0, selects 16-bit `loca` offsets, matching how `loca` is written below.
  be16(head, 0); be16(head, 8); be16(head, 2); be16(head, 0); be16(head, 0);
  std::string hhea;
  be32(hhea, 0x00010000); be16(hhea, 800); be16(hhea, 0xFF38); be16(hhea, 0); be16(hhea, 500);
  for (int i = 0; i < 11; ++i) be16(hhea, 0);
  // Must equal the number of advance and bearing pairs in `hmtx`.
  be16(hhea, glyphs);
  std::string maxp;
  be32(maxp, 0x00010000); be16(maxp, glyphs);
  for (int i = 0; i < 13; ++i) be16(maxp, 0);
  std::string hmtx;
  for (unsigned i = 0; i < glyphs; ++i) { be16(hmtx, 500); be16(hmtx, 0); }
  std::string loca;
  // One more entry than glyphs; equal neighbouring offsets mark a glyph as empty.
  for (unsigned i = 0; i <= glyphs; ++i) be16(loca, 0);
  std::string glyf(4, '\0');
  tables = {{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx}, {"loca", loca}, {"glyf", glyf}};
  // With the flag set and no subtables, the font still gets a cmap, holding zero records.
  if (with_cmap) {
    std::string cmap;
    be16(cmap, 0);
    be16(cmap, unsigned(subtables.size()));
    // Offsets count from the start of the cmap: with two subtables, the first 40 bytes long, they
    // are 20 and 60.
    std::uint32_t off = 4 + 8 * std::uint32_t(subtables.size());
    std::string data;
    for (auto& [p, e, sub] : subtables) {
      be16(cmap, p); be16(cmap, e); be32(cmap, off + std::uint32_t(data.size()));
      data += sub;
    }
    tables.emplace_back("cmap", cmap + data);
  }
  tables.insert(tables.end(), extra.begin(), extra.end());
  // The table directory must be in ascending tag order, `extra` included.
  std::sort(tables.begin(), tables.end());
  std::string out;
  be32(out, 0x00010000);
  be16(out, unsigned(tables.size())); be16(out, 0); be16(out, 0); be16(out, 0);
  // The header and directory length is a multiple of 4, so padding `body` alone keeps each table
  // aligned in the file.
  std::uint32_t offset = 12 + 16 * std::uint32_t(tables.size());
  std::string body;
  for (auto& [tag, data] : tables) {
    // Written raw, so a tag must be exactly four bytes.
    out += tag;
    be32(out, 0);
    be32(out, offset + std::uint32_t(body.size()));
    // The length excludes padding: `head` records 54 but takes up 56.
    be32(out, std::uint32_t(data.size()));
    body += data;
    while (body.size() % 4) body.push_back('\0');
  }
  return out + body;
}

}  // namespace tarnwick::pdf::testing
