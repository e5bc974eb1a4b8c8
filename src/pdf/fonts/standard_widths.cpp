/*
 * Builds a table of widths by code for a font known by its BaseFont name. The name picks the
 * family and face, the Encoding turns each code into a character, and the face's metrics give that
 * character's width. Characters thus link the two sides, since the metrics are listed by glyph
 * name and the font speaks in codes. The face tables are built once and shared by later calls.
 */
#include "pdf/fonts/standard_widths.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/fonts/glyph_names.hpp"
#include "pdf/fonts/simple_encodings.hpp"

namespace tarnwick::pdf::fonts {
namespace {

#include "pdf/fonts/standard_metrics.inc"

// Every glyph of a fixed-pitch base font.
constexpr std::uint16_t kCourierWidth = 600;

enum class Family : std::uint8_t { Helvetica, Times, Courier };

using WidthByChar = std::unordered_map<char32_t, std::uint16_t>;

// The widths run parallel to kMetricGlyphs. A glyph name without a character is left out, and of
// two names for one character the first keeps its width.
WidthByChar by_char(const std::array<std::uint16_t, kMetricGlyphs.size()>& widths) {
  WidthByChar out;
  for (std::size_t i = 0; i < kMetricGlyphs.size(); ++i) {
    if (auto u = glyph_name_to_unicode(kMetricGlyphs[i])) out.emplace(*u, widths[i]);
  }
  return out;
}

const WidthByChar& face_widths(Family family, bool bold, bool italic) {
  // The first call builds all six tables, whichever face it asks for; Courier fonts never come
  // here.
  static const WidthByChar helvetica = by_char(kHelvetica);
  static const WidthByChar helvetica_bold = by_char(kHelveticaBold);
  static const WidthByChar times = by_char(kTimesRoman);
  static const WidthByChar times_bold = by_char(kTimesBold);
  static const WidthByChar times_italic = by_char(kTimesItalic);
  static const WidthByChar times_bold_italic = by_char(kTimesBoldItalic);
  // A slanted sans face keeps the widths of the upright one.
  if (family == Family::Helvetica) return bold ? helvetica_bold : helvetica;
  if (bold) return italic ? times_bold_italic : times_bold;
  return italic ? times_italic : times;
}

// The base name lower-cased without its subset tag, letters and digits only.
std::string plain_name(std::string_view base) {
  // "ABCDEF+Arial-BoldMT" becomes "arialboldmt". The length test keeps a name of seven characters
  // from being cut to nothing.
  if (base.size() > 7 && base[6] == '+') base.remove_prefix(7);
  std::string out;
  for (char c : base) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

std::optional<Family> family_of(std::string_view name) {
  // Prefixes suffice because plain_name has removed case and punctuation: "TimesNewRomanPS-BoldMT"
  // counts as Times.
  if (name.starts_with("helvetica") || name.starts_with("arial")) return Family::Helvetica;
  if (name.starts_with("times")) return Family::Times;
  if (name.starts_with("courier")) return Family::Courier;
  return std::nullopt;
}

// Code to character of the font's encoding: a named base encoding, or a
// dictionary's base encoding with its Differences over it.
ByteEncodingTable code_chars(const PdfDocument& doc, const Object& font) {
  const Object enc = font.get("Encoding");
  BaseEncoding base = BaseEncoding::Standard;
  if (auto name = enc.name()) {
    if (auto b = base_encoding_named(*name)) base = *b;
  } else if (enc.is_dictionary()) {
    if (auto named = enc.get("BaseEncoding").name()) {
      if (auto b = base_encoding_named(*named)) base = *b;
    }
  }
  // A copy, because the Differences are written over it and the base table is shared.
  ByteEncodingTable out = base_encoding_table(base);
  if (enc.is_dictionary()) {
    if (auto diffs = parse_differences(doc, enc)) {
      for (const auto& [code, ch] : diffs->map) out[code] = ch;
    }
  }
  return out;
}

}  // namespace

std::optional<FontWidths> standard_font_widths(const PdfDocument& doc, const Object& font) {
  auto base = font.get("BaseFont").name();
  if (!base) return std::nullopt;
  const std::string name = plain_name(*base);
  const auto family = family_of(name);
  if (!family) return std::nullopt;
  const bool bold = name.find("bold") != std::string::npos;
  const bool italic =
      name.find("italic") != std::string::npos || name.find("oblique") != std::string::npos;
  const ByteEncodingTable chars = code_chars(doc, font);
  FontWidths fw;
  for (unsigned code = 0; code < 256; ++code) {
    const char32_t ch = chars[code];
    if (ch == 0) continue;
    std::uint16_t width = kCourierWidth;
    if (*family != Family::Courier) {
      const WidthByChar& widths = face_widths(*family, bold, italic);
      auto it = widths.find(ch);
      // A character without a metric leaves its code out of the table instead of giving it a width
      // of zero.
      if (it == widths.end()) continue;
      width = it->second;
    }
    fw.widths.emplace(static_cast<std::uint16_t>(code), width);
  }
  auto space = fw.widths.find(32);
  // Looks up code 32 itself, whatever character the encoding puts there; a missing or zero width
  // gives 250.
  fw.space_width = space != fw.widths.end() && space->second != 0 ? space->second : 250;
  return fw;
}

}  // namespace tarnwick::pdf::fonts
