// The font tables of one page or Form XObject, built once when its content
// starts and looked up by font resource name at every shown string: the
// decoding tables handed to the string decoder, the glyph widths and the
// BaseFont names that give item style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/fonts/font_maps.hpp"
#include "pdf/fonts/font_tables.hpp"
#include "pdf/fonts/show_string.hpp"
#include "pdf/load/qpdf_document.hpp"
#include "pdf/interpret/page_text.hpp"
#include "pdf/interpret/tj_runs.hpp"

namespace tarnwick::pdf::text {

using FontCache = fonts::FontMapCache;
// Per page: the string decoder's memory of which map each font reads best.
using DecodeCache = fonts::SlotChoiceCache;

struct FontTables {
  // Moved, never copied: `byte_texts` points into the tables it belongs to.
  FontTables() = default;
  FontTables(FontTables&&) = default;
  FontTables& operator=(FontTables&&) = default;
  FontTables(const FontTables&) = delete;
  FontTables& operator=(const FontTables&) = delete;

  fonts::FontEncodings encodings;
  bool gid_glyph_names = false;  // a Differences array names glyphs "gid" + digits
  fonts::FontWidthsTable widths;
  std::unordered_map<std::string, std::string> base_fonts;
  // Each font's style name, held once for all the items set in it.
  std::unordered_map<std::string, FontName> style_names;
  fonts::PageFontMaps unicode_maps;  // fonts whose ToUnicode stream is written in place
  fonts::FontKeys object_numbers;    // fonts whose maps the document cache holds
  fonts::LibraryEncodings library_encodings;
  std::unordered_map<std::string, float> tj_thresholds;  // per font with widths
  // What the shown one-byte codes decoded to, per font: filled as strings
  // are decoded, which the tables themselves are not changed by.
  mutable fonts::ByteTextCache byte_texts;
  // The font the last string was shown in, as decoding finds it: strings
  // come in runs of one font.
  mutable std::optional<std::string> shown_font;
  mutable fonts::ShowFont shown;
  mutable std::optional<std::string_view> shown_base;

  // The TJ space threshold of the font (tj_space_threshold).
  float tj_threshold(const std::string& font) const {
    auto it = tj_thresholds.find(font);
    return it == tj_thresholds.end() ? tj_space_threshold(nullptr) : it->second;
  }

  const fonts::FontWidths* find_widths(const std::string& font) const {
    auto it = widths.find(font);
    return it == widths.end() ? nullptr : it->second.get();
  }
  // The BaseFont name when the font has one, else the resource name itself.
  FontName style_name(const std::string& font) const {
    auto it = style_names.find(font);
    return it == style_names.end() ? FontName(font) : it->second;
  }
};

// `font_cache`, when given, lends the ToUnicode maps the document road parsed
// and the widths it read.
FontTables build_font_tables(const PdfDocument& doc, const fonts::FontDicts& fonts,
                             const FontCache* font_cache = nullptr);

// Decodes the bytes of a string operand shown with `font` (none: the operand
// was not a string, or no text could be had).
std::optional<std::string> decode_shown(const FontTables& tables, const std::string& font,
                                        std::optional<std::string_view> bytes,
                                        const FontCache& font_cache, DecodeCache& cache);

// The fonts a page uses: its own Resources and those inherited through
// /Parent, the nearest declaration of a name winning.
fonts::FontDicts page_fonts(const PdfDocument& doc, const Object& page);

// A number object (integer or real) as a float.
std::optional<float> number_of(const Object& o);

}  // namespace tarnwick::pdf::text
