// Code-to-Unicode maps from what a font carries when its own ToUnicode map is
// missing or poor: the cmap tables or glyph names of an embedded TrueType or
// OpenType program, and the character collection of a CID font (Korea1 is
// built in; the others come from binary CMap files). Nothing fails: whatever
// cannot be read gives no map.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/face.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

using GlyphCodePoints = std::unordered_map<std::uint16_t, char32_t>;

// Code points read from a font's Unicode subtables, all subtables together.
inline constexpr std::uint64_t kMaxCmapCodePointsVisited = 4 * 0x110000;

// Type0 font with Identity-H/V: the embedded program's glyph map keyed by
// CID, else the collection's map.
std::optional<CodeMap> build_cid_font_map(const Object& font, const PdfDocument& doc);
// Simple font with an embedded sfnt program: one-byte codes to text.
std::optional<CodeMap> build_simple_font_map(const Object& font, const PdfDocument& doc);

// `program` is borrowed for the call.
std::optional<CodeMap> read_embedded_font_cmap(std::string_view program);
std::optional<CodeMap> parse_embedded_font(std::string_view program);

// Glyph id to one code point, from Unicode subtables, else glyph names;
// never empty when present.
std::optional<GlyphCodePoints> build_glyph_unicode_map(const FontFace& face);
void record_glyph_code_point(const FontFace& face, const CmapSubtable& table,
                             GlyphCodePoints& map, std::uint32_t code_point);

std::optional<CodeMap> cid_ordering_map(const Object& descendant, const PdfDocument& doc);
// The same map without a copy: a collection read from the data files is the
// one kept for the process.
std::shared_ptr<const CodeMap> shared_cid_ordering_map(const Object& descendant,
                                                       const PdfDocument& doc);
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const Object& descendant,
                                                              const PdfDocument& doc);
// Entries past index 65,535 lie outside the code space and are ignored.
// A glyph-keyed map re-keyed by CID through the descendant's CIDToGIDMap
// stream; the map itself when there is none or it reaches no known glyph.
CodeMap keyed_by_cid(CodeMap by_glyph, const Object& descendant, const PdfDocument& doc);
std::optional<CodeMap> map_codes_through_gids(const CodeMap& by_glyph,
                                              const std::vector<std::uint16_t>& cid_to_gid);
std::optional<std::vector<std::uint16_t>> be_u16_values(std::string_view bytes);

std::optional<Object> font_descriptor_of(const PdfDocument& doc, const Object& value);
// FontFile2 when a reference, else FontFile3 when a reference.
std::optional<ObjectKey> font_program_of(const Object& descriptor);

// The built-in Adobe-Korea1 CID-to-Unicode pairs, sorted by CID.
struct CidCodePoint {
  std::uint16_t cid;
  std::uint16_t code_point;
};
const std::vector<CidCodePoint>& korea1_table();

}  // namespace tarnwick::pdf::fonts
