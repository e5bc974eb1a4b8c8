// Per-page font tables for text extraction: the Differences maps of simple
// fonts (with the flag for glyphs named "gid<digits>") and the glyph widths of
// every font, both keyed by font resource name (lossy UTF-8). Built when a
// page or form starts; nothing here fails: unreadable entries are left out.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>

#include "pdf/fonts/code_map.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

// Fonts of a page or form: resource name (bytes) to font dictionary, in
// ascending byte order of the names.
using FontDicts = std::map<std::string, Object>;

// Differences of one font: code to scalar value, only names with a value;
// with a named BaseEncoding, also the codes the array leaves to the base.
using FontEncodingMap = std::unordered_map<std::uint8_t, char32_t>;
using FontEncodings = std::unordered_map<std::string, FontEncodingMap>;

struct FontWidths {
  std::unordered_map<std::uint16_t, std::uint16_t> widths;  // glyph-space units
  std::uint16_t default_width = 0;  // DW for composite fonts, 0 for simple ones
  std::uint16_t space_width = 0;
  float scale = 0.001f;      // glyph space to text space
  bool is_cid_font = false;  // strings are big-endian two-byte codes
  // Set when the font's CMap mixes code lengths: then each code is as long as
  // its first byte says, and `widths` is filed by code.
  LeadWidths lead_widths;
  // A simple font's widths of its 256 codes (the default where `widths`
  // has none), as strings are measured code by code; empty until
  // fill_byte_widths, for a font without widths, and for a composite font.
  std::vector<std::uint16_t> byte_widths;
  // A composite font's widths by code up to its highest code with a width
  // (the default in the gaps), as every shown code is measured; empty for a
  // simple font, or where the codes are so sparse that the table would be
  // many times larger than `widths`.
  std::vector<std::uint16_t> code_widths;
  bool two_byte_codes() const { return is_cid_font; }
  // Entries held, in units of one `widths` entry: a table slot is a small
  // fraction of a map node, so sixteen slots count as one.
  std::uint64_t held_entries() const {
    return widths.size() + 1 + (byte_widths.size() + code_widths.size()) / 16;
  }
  void fill_byte_widths() {
    if (is_cid_font) {
      std::size_t top = 0;
      for (const auto& [code, width] : widths) top = std::max<std::size_t>(top, code);
      if (widths.empty() || top >= 8 * widths.size() + 1024) return;
      code_widths.assign(top + 1, default_width);
      for (const auto& [code, width] : widths) code_widths[code] = width;
      return;
    }
    if (widths.empty()) return;  // every code has the default: no table
    byte_widths.assign(256, default_width);
    for (const auto& [code, width] : widths) {
      if (code < 256) byte_widths[code] = width;
    }
  }
  // The width of a code, in glyph-space units.
  std::uint16_t width_of(std::uint16_t code) const {
    if (!code_widths.empty()) return code < code_widths.size() ? code_widths[code] : default_width;
    auto it = widths.find(code);
    return it != widths.end() ? it->second : default_width;
  }
};
// Shared: one font's widths serve every page that uses it.
using FontWidthsTable = std::unordered_map<std::string, std::shared_ptr<const FontWidths>>;

// The widths of fonts used on many pages, built once per document and filed
// by the font dictionary's object number. A long W array read anew on every
// page would cost each page as much as the font's whole code space.
struct SharedFontWidths {
  std::unordered_map<std::uint32_t, std::shared_ptr<const FontWidths>> by_object;
  std::uint64_t entries = 0;  // width entries held, bounded by kMaxSharedWidthEntries
};
inline constexpr std::uint64_t kMaxSharedWidthEntries = std::uint64_t{1} << 21;

// Files the widths of `font` when it is an indirect object not yet filed and
// the bound has room for them.
void share_font_widths(const PdfDocument& doc, const Object& font, SharedFontWidths& shared);

struct FontEncodingsResult {
  FontEncodings encodings;
  bool has_gid_glyph_names = false;
};

// The Differences of one font over its base encoding, as every page that
// uses the font reads them.
struct FontEncoding {
  FontEncodingMap map;
  bool gid_glyph_names = false;
};
// The Differences of fonts used on many pages, read once per document and
// filed by the font dictionary's object number (null: the font has none).
// Reading a long array's glyph names anew on every page and form would cost
// each of them as much as the whole array.
struct SharedFontEncodings {
  std::unordered_map<std::uint32_t, std::shared_ptr<const FontEncoding>> by_object;
  std::uint64_t entries = 0;  // map entries held, bounded by kMaxSharedEncodingEntries
};
inline constexpr std::uint64_t kMaxSharedEncodingEntries = std::uint64_t{1} << 18;

// Files the Differences of `font` when it is an indirect object not yet
// filed and the bound has room for them.
void share_font_encoding(const PdfDocument& doc, const Object& font, SharedFontEncodings& shared);

// `shared`, when given, lends the Differences it holds for a font instead of
// reading them again.
FontEncodingsResult build_font_encodings(const PdfDocument& doc, const FontDicts& fonts,
                                         const SharedFontEncodings* shared = nullptr);
// `shared`, when given, lends the widths it holds for a font instead of
// reading them again.
FontWidthsTable build_font_widths(const PdfDocument& doc, const FontDicts& fonts,
                                  const SharedFontWidths* shared = nullptr);

struct Differences {
  FontEncodingMap map;
  std::uint32_t gid_name_count = 0;
  std::bitset<256> named;  // codes the array names, with a value or not
};
// None when the encoding dictionary has no Differences array.
std::optional<Differences> parse_differences(const PdfDocument& doc, const Object& encoding);

std::optional<FontWidths> cid_font_widths(const PdfDocument& doc, const Object& font);
std::optional<FontWidths> simple_font_widths(const PdfDocument& doc, const Object& font);

// The array itself, or the array a reference leads to; none otherwise.
std::optional<Object> resolve_array(const PdfDocument& doc, const Object& object);

// PDF numbers as 16-bit codes/widths: an integer keeps its low 16 bits, a
// real is clamped to 0..65535 and truncated; anything else is no number.
std::optional<std::uint16_t> pdf_u16(const Object& object);
std::optional<std::uint16_t> pdf_u16(const PdfNumber& number);

}  // namespace tarnwick::pdf::fonts
