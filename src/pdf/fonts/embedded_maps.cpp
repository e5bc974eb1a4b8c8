/*
 * Builds code-to-text maps from a font's embedded program or, for CID fonts, from the character
 * collection it names. Type0 fonts with an Identity encoding go through build_cid_font_map, other
 * fonts through build_simple_font_map. For sfnt programs both rest on the glyph-to-code-point map
 * of build_glyph_unicode_map: the CID road keys it by glyph id and renumbers it through
 * CIDToGIDMap, the simple road reaches it through a cmap subtable. A step that finds nothing
 * returns none, which is how a caller knows to try its next source.
 */
#include "pdf/fonts/embedded_maps.hpp"

#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/glyph_names.hpp"
#include "pdf/fonts/type1_encoding.hpp"

namespace tarnwick::pdf::fonts {

namespace {

bool name_is(const Object& o, std::string_view want) {
  if (o.reference()) return false;
  auto n = o.name();
  return n && *n == want;
}

bool identity_encoding(const Object& font) {
  Object enc = font.get("Encoding");
  return name_is(enc, "Identity-H") || name_is(enc, "Identity-V");
}

std::optional<Object> first_descendant(const Object& font) {
  Object arr = font.get("DescendantFonts");
  if (!arr.is_array() || arr.size() == 0) return std::nullopt;
  Object d = arr.at(0);
  if (!d.is_dictionary()) return std::nullopt;
  return d;
}

std::optional<std::string> program_bytes(const PdfDocument& doc, const Object& descriptor) {
  auto key = font_program_of(descriptor);
  if (!key) return std::nullopt;
  Object program = doc.fetch(*key);
  if (!program.is_stream()) return std::nullopt;
  auto bytes = doc.decoded(program);
  if (!bytes) return std::nullopt;
  return *bytes;
}

}  // namespace

// The first code point recorded for a glyph stays, so earlier subtables outrank later ones and,
// within one, the lowest code wins: a glyph shown by both U+0020 and U+00A0 keeps U+0020.
// Surrogates and values past U+10FFFF are dropped before they can reach utf8_of.
void record_glyph_code_point(const FontFace& face, const CmapSubtable& table,
                             GlyphCodePoints& map, std::uint32_t c) {
  if (!is_scalar_value(c)) return;
  auto g = face.glyph_of(table, c);
  if (!g) return;
  map.try_emplace(*g, static_cast<char32_t>(c));
}

std::optional<GlyphCodePoints> build_glyph_unicode_map(const FontFace& face) {
  GlyphCodePoints map;
  // A hostile cmap can list thousands of subtables over the whole code space;
  // the walk stops after a few code spaces' worth of code points.
  std::uint64_t budget = kMaxCmapCodePointsVisited;
  for (const CmapSubtable& t : face.subtables()) {
    // Windows symbol subtables (3, 0) count too, so the map may hold code points from U+F000 to
    // U+F0FF, which read_embedded_font_cmap folds back.
    bool take = t.platform == 0 || (t.platform == 3 && t.encoding == 1) ||
                (t.platform == 3 && t.encoding == 10 && (t.format == 12 || t.format == 13)) ||
                (t.platform == 3 && t.encoding == 0);
    if (!take) continue;
    face.for_each_code(t, [&](std::uint32_t c) {
      record_glyph_code_point(face, t, map, c);
      return --budget > 0;
    });
    // The budget is unsigned: another subtable's first decrement from 0 would wrap to a huge
    // number and lift the limit.
    if (budget == 0) break;
  }
  if (!map.empty()) return map;
  // Names are read only when the subtables gave nothing. Glyph ids are 16-bit, so the cap at
  // 65,536 keeps the cast below from wrapping onto earlier ids.
  std::uint32_t n = std::min<std::uint32_t>(face.glyph_count(), 65536);
  for (std::uint32_t g = 0; g < n; ++g) {
    auto name = face.glyph_name(static_cast<std::uint16_t>(g));
    if (!name) continue;
    if (auto u = glyph_name_to_unicode(*name)) map.insert_or_assign(static_cast<std::uint16_t>(g), *u);
  }
  if (map.empty()) return std::nullopt;
  return map;
}

// The codes of this map are glyph ids, not CIDs, which is why build_cid_font_map passes it through
// keyed_by_cid.
std::optional<CodeMap> parse_embedded_font(std::string_view program) {
  auto face = FontFace::open(program);
  if (!face) return std::nullopt;
  auto glyphs = build_glyph_unicode_map(*face);
  if (!glyphs) return std::nullopt;
  CodeMap out;
  out.code_width = 2;
  for (const auto& [g, u] : *glyphs) out.singles.insert_or_assign(g, utf8_of(u));
  return out;
}

// Goes from code to glyph by one subtable, then from glyph to text by the map of the whole face,
// so a (1, 0) subtable can give the glyph while a Unicode one gives the character.
std::optional<CodeMap> read_embedded_font_cmap(std::string_view program) {
  auto face = FontFace::open(program);
  if (!face) return std::nullopt;
  auto glyphs = build_glyph_unicode_map(*face);
  if (!glyphs) return std::nullopt;
  CodeMap m;
  const CmapSubtable* chosen = nullptr;
  if (face->has_cmap_table()) {
    auto pick = [&](std::uint16_t platform, std::uint16_t encoding) -> const CmapSubtable* {
      for (const auto& t : face->subtables()) {
        if (t.platform == platform && t.encoding == encoding) return &t;
      }
      return nullptr;
    };
    chosen = pick(1, 0);
    if (!chosen) chosen = pick(3, 0);
    if (!chosen) chosen = pick(3, 1);
  }
  if (chosen) {
    bool symbol = chosen->platform == 3 && chosen->encoding == 0;
    for (std::uint32_t c = 32; c <= 255; ++c) {
      // Symbol subtables are read at 0xF000 and up: code 0x41 is looked up as 0xF041. If the
      // glyph's recorded code point is U+F041 as well, the subtraction below turns it into U+0041,
      // the letter A.
      auto g = face->glyph_of(*chosen, symbol ? 0xF000 + c : c);
      if (!g) continue;
      auto it = glyphs->find(*g);
      if (it == glyphs->end()) continue;
      char32_t u = it->second;
      if (u >= 0xF000 && u <= 0xF0FF) u -= 0xF000;
      m.singles.insert_or_assign(static_cast<std::uint16_t>(c), utf8_of(u));
    }
  } else {
    // Without a chosen subtable the glyph id itself serves as the code. Ids below 256 that the
    // glyph map lacks are then filled from their glyph names.
    for (const auto& [g, u] : *glyphs) {
      if (g < 256) m.singles.insert_or_assign(g, utf8_of(u));
    }
    std::uint32_t n = std::min<std::uint32_t>(face->glyph_count(), 256);
    for (std::uint32_t g = 0; g < n; ++g) {
      auto code = static_cast<std::uint16_t>(g);
      if (m.singles.count(code)) continue;
      auto name = face->glyph_name(code);
      if (!name) continue;
      if (auto text = glyph_name_text(*name)) m.singles.emplace(code, std::move(*text));
    }
  }
  if (m.singles.empty()) return std::nullopt;
  m.code_width = 1;
  return m;
}

std::optional<Object> font_descriptor_of(const PdfDocument&, const Object& value) {
  if (value.is_dictionary()) return value;
  return std::nullopt;
}

std::optional<ObjectKey> font_program_of(const Object& descriptor) {
  if (auto k = descriptor.get("FontFile2").reference()) return k;
  if (auto k = descriptor.get("FontFile3").reference()) return k;
  return std::nullopt;
}

// An odd last byte is dropped: 00 41 01 gives the single value 0x0041.
std::optional<std::vector<std::uint16_t>> be_u16_values(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  std::vector<std::uint16_t> out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
  }
  return out;
}

std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const Object& descendant,
                                                              const PdfDocument& doc) {
  Object m = descendant.get("CIDToGIDMap");
  if (!m.is_stream()) return std::nullopt;
  auto bytes = doc.decoded(m);
  if (!bytes) return std::nullopt;
  return be_u16_values(*bytes);
}

// The index is the CID and the value its glyph id: if entry 5 holds 40 and glyph 40 reads "A",
// code 5 gets "A". CIDs whose glyph has no text are left out.
std::optional<CodeMap> map_codes_through_gids(const CodeMap& by_glyph,
                                              const std::vector<std::uint16_t>& cid_to_gid) {
  CodeMap out;
  std::size_t n = std::min<std::size_t>(cid_to_gid.size(), 65536);
  for (std::size_t i = 0; i < n; ++i) {
    if (auto t = lookup_code(by_glyph, cid_to_gid[i])) {
      out.singles.insert_or_assign(static_cast<std::uint16_t>(i), std::move(*t));
    }
  }
  if (out.singles.empty()) return std::nullopt;
  out.code_width = 2;
  return out;
}

// The collections taken from binary CMap files are handed out shared, while the Korea1 map is
// built anew on each call. An Ordering held through an indirect reference gives no map.
std::shared_ptr<const CodeMap> shared_cid_ordering_map(const Object& descendant,
                                                       const PdfDocument&) {
  Object info = descendant.get("CIDSystemInfo");
  if (!info.is_dictionary()) return nullptr;
  Object ordering = info.get("Ordering");
  if (ordering.reference()) return nullptr;
  auto bytes = ordering.string_bytes();
  if (!bytes) return nullptr;
  std::string o = lossy_utf8(*bytes);
  if (o == "GB1" || o == "CNS1" || o == "Japan1") return shared_ucs2_bcmap(o);
  if (o == "Korea1") {
    auto m = std::make_shared<CodeMap>();
    m->code_width = 2;
    for (const auto& row : korea1_table()) m->singles.emplace(row.cid, utf8_of(row.code_point));
    return m;
  }
  return nullptr;
}

std::optional<CodeMap> cid_ordering_map(const Object& descendant, const PdfDocument& doc) {
  auto m = shared_cid_ordering_map(descendant, doc);
  if (!m) return std::nullopt;
  return *m;
}

CodeMap keyed_by_cid(CodeMap by_glyph, const Object& descendant, const PdfDocument& doc) {
  if (auto table = read_cid_to_gid_map(descendant, doc)) {
    if (auto m = map_codes_through_gids(by_glyph, *table)) return std::move(*m);
  }
  return by_glyph;
}

// An Identity encoding is required because the code in the string is then the CID, the key of both
// possible results. A program that is absent, undecodable or without usable glyph text falls
// through to the collection.
std::optional<CodeMap> build_cid_font_map(const Object& font, const PdfDocument& doc) {
  Object subtype = font.get("Subtype");
  if (!name_is(subtype, "Type0") || !identity_encoding(font)) return std::nullopt;
  auto desc = first_descendant(font);
  if (!desc) return std::nullopt;
  if (auto descriptor = font_descriptor_of(doc, desc->get("FontDescriptor"))) {
    if (auto bytes = program_bytes(doc, *descriptor)) {
      if (auto g = parse_embedded_font(*bytes)) return keyed_by_cid(std::move(*g), *desc, doc);
    }
  }
  return cid_ordering_map(*desc, doc);
}

std::optional<CodeMap> build_simple_font_map(const Object& font, const PdfDocument& doc) {
  Object subtype = font.get("Subtype");
  if (subtype.reference()) return std::nullopt;
  auto s = subtype.name();
  if (!s || *s == "Type0") return std::nullopt;
  auto descriptor = font_descriptor_of(doc, font.get("FontDescriptor"));
  if (!descriptor) return std::nullopt;
  // Once a FontFile2 or FontFile3 program decodes, its answer is final, even when it is none; the
  // Type 1 road below is for fonts where neither gave bytes.
  if (auto bytes = program_bytes(doc, *descriptor)) return read_embedded_font_cmap(*bytes);
  // A Type 1 program used in its own encoding (the font names no other)
  // names the glyphs of its codes: the codes a partial ToUnicode map leaves
  // out (a TeX symbol font's minus and prime) read through those names.
  if (font.has_key("Encoding")) return std::nullopt;
  if (auto type1 = descriptor->get("FontFile").reference()) {
    Object program = doc.fetch(*type1);
    if (!program.is_stream()) return std::nullopt;
    if (auto bytes = doc.decoded(program)) return read_type1_encoding(*bytes);
  }
  return std::nullopt;
}

const std::vector<CidCodePoint>& korea1_table() {
  static const std::vector<CidCodePoint> table = {
#include "pdf/fonts/korea1_data.inc"
  };
  return table;
}

}  // namespace tarnwick::pdf::fonts
