/*
 * Turns font dictionaries into the tables consulted when a string is shown, and decodes strings
 * through them. page_fonts collects a page's dictionaries, build_font_tables derives the tables,
 * and decode_shown finds the decoding sources of one font and passes them to the string decoder.
 * Names are converted with lossy_utf8 as the tables are filled, so a lookup must use a name
 * converted the same way. decode_shown writes to mutable members of a const FontTables, so two
 * threads must not decode through one instance at once.
 */
#include "pdf/interpret/font_tables.hpp"

#include "pdf/fonts/simple_encodings.hpp"
#include "pdf/interpret/content_ops.hpp"
#include "pdf/load/page_tree.hpp"

namespace tarnwick::pdf::text {

std::optional<float> number_of(const Object& o) {
  if (auto i = o.integer()) return static_cast<float>(*i);
  if (auto r = o.real()) return to_float(*r);
  return std::nullopt;
}

FontTables build_font_tables(const PdfDocument& doc, const fonts::FontDicts& fonts,
                             const FontCache* font_cache) {
  FontTables t;
  auto enc = fonts::build_font_encodings(doc, fonts, font_cache ? &font_cache->encodings : nullptr);
  t.encodings = std::move(enc.encodings);
  t.gid_glyph_names = enc.has_gid_glyph_names;
  t.widths = fonts::build_font_widths(doc, fonts, font_cache ? &font_cache->widths : nullptr);
  for (const auto& [name, w] : t.widths) t.tj_thresholds[name] = tj_space_threshold(w.get());
  for (const auto& [raw_name, font] : fonts) {
    std::string name = fonts::lossy_utf8(raw_name);
    if (auto base = font.get("BaseFont").name()) t.base_fonts[name] = fonts::lossy_utf8(*base);
    auto base = t.base_fonts.find(name);
    t.style_names[name] = FontName(base == t.base_fonts.end() ? name : base->second);
    Object to_unicode = font.get("ToUnicode");
    if (auto ref = to_unicode.reference()) {
      // A ToUnicode given by reference is not parsed here: its object number is noted, and
      // decode_shown uses it to find the map in the font cache.
      t.object_numbers[name] = ref->number;
    } else if (to_unicode.is_stream()) {
      auto bytes = doc.content_or_raw(to_unicode);
      if (bytes) {
        if (auto maps = fonts::build_font_unicode_maps(*bytes, font, doc)) {
          t.unicode_maps.insert_or_assign(name, std::move(*maps));
        }
      }
    } else if (!font.has_key("ToUnicode")) {
      // With no ToUnicode entry at all, the number of the embedded font file serves as the key; a
      // ToUnicode that is neither reference nor stream gets no key.
      if (auto number = fonts::embedded_font_file(doc, font)) t.object_numbers[name] = *number;
    }
  }
  for (const auto& [raw_name, font] : fonts) {
    auto encoding =
        fonts::library_encoding_of(doc, font, font_cache ? &font_cache->tounicode : nullptr);
    if (encoding) t.library_encodings.insert_or_assign(fonts::lossy_utf8(raw_name), std::move(*encoding));
  }
  return t;
}

std::optional<std::string> decode_shown(const FontTables& tables, const std::string& font,
                                        std::optional<std::string_view> bytes,
                                        const FontCache& font_cache, DecodeCache& cache) {
  if (!bytes) return std::nullopt;
  // The sources are looked up again only on a change of font name, so the tables must be complete
  // before the first string is decoded.
  if (tables.shown_font != font) {
    tables.shown = fonts::find_show_font(font, font_cache, tables.object_numbers,
                                         tables.unicode_maps, tables.encodings,
                                         tables.library_encodings);
    tables.shown_base.reset();
    if (auto it = tables.base_fonts.find(font); it != tables.base_fonts.end()) {
      // A view into the string held in base_fonts, so that entry must stay unchanged while this
      // font is the current one.
      tables.shown_base = it->second;
    }
    tables.shown_font = font;
  }
  return fonts::decode_show_bytes(bytes, tables.shown, tables.shown_base, cache,
                                  &tables.byte_texts);
}

namespace {

void add_fonts_of(const Object& resources, fonts::FontDicts& out) {
  Object font_dict = resources.get("Font");
  if (!font_dict.is_dictionary()) return;
  for (auto& [name, value] : font_dict.entries()) {
    if (!value.is_dictionary()) continue;
    out.emplace(name, value);  // a nearer declaration is already in place
  }
}

}  // namespace

fonts::FontDicts page_fonts(const PdfDocument& doc, const Object& page) {
  fonts::FontDicts out;
  if (!page.is_dictionary()) return out;
  // Inherited resources are found through /Parent; a loop or an absurd depth
  // ends the walk.
  Object own = page.get("Resources");
  if (own.is_dictionary()) add_fonts_of(own, out);
  for (const Object& resources : ancestor_resources(doc, page, 256)) {
    if (resources.is_dictionary()) add_fonts_of(resources, out);
  }
  return out;
}

}  // namespace tarnwick::pdf::text
