#include "pdf/fonts/font_tables.hpp"

#include <cmath>
#include <vector>

#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/cid_painter.hpp"
#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/glyph_names.hpp"
#include "pdf/fonts/simple_encodings.hpp"
#include "pdf/fonts/standard_widths.hpp"

namespace tarnwick::pdf::fonts {

namespace {

bool is_gid_name(std::string_view n) {
  if (n.size() <= 3 || n.substr(0, 3) != "gid") return false;
  for (char c : n.substr(3)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A dictionary held directly or reached by a reference.
std::optional<Object> as_dict(const Object& o) {
  if (o.is_dictionary()) return o;
  return std::nullopt;
}

std::optional<double> number_of(const Object& o) {
  if (auto i = o.integer()) return static_cast<double>(*i);
  return o.real();
}

// The number of a name "a" followed by decimal digits, as TeX's bitmap fonts
// name their glyphs by code ("a65" for code 65); none for other names.
std::optional<unsigned> code_numbered_name(std::string_view n) {
  if (n.size() < 2 || n.size() > 4 || n[0] != 'a') return std::nullopt;
  unsigned v = 0;
  for (char c : n.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

// The character TeX's text encodings put at a control code, once the font's
// own codes tell which encoding it follows; 0 for a code that shows no text of
// its own (accent pieces, dotless letters, the boundary mark).
//
// The Cork (T1) encoding, with accented letters above 127, holds quotes and
// dashes at 13-22 and the ff, fi, fl, ffi and ffl ligatures at 27-31. The older
// (OT1) layout of 128 codes has the ligatures at 11-15 and ß æ œ ø Æ Œ Ø at
// 25-31 instead. A font that names codes 11 or 12 (ff and fi, in almost every
// text of that layout; lone accents in the other, hardly ever drawn alone) and
// no code above 127 follows the older layout; any other, the Cork one, since
// ligatures between letters are far more common than œ ø Æ Œ Ø.
char32_t tex_control_char(std::uint8_t code, bool old_layout) {
  static constexpr char32_t kCork[32] = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, U'\u201A', U'\u2039', U'\u203A',
      U'\u201C', U'\u201D', U'\u201E', U'\u00AB', U'\u00BB', U'\u2013', U'\u2014', 0,
      0, 0, 0, U'\uFB00', U'\uFB01', U'\uFB02', U'\uFB03', U'\uFB04'};
  static constexpr char32_t kOld[32] = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, U'\uFB00', U'\uFB01', U'\uFB02', U'\uFB03', U'\uFB04',
      0, 0, 0, 0, 0, 0, 0, 0, 0, U'\u00DF', U'\u00E6', U'\u0153', U'\u00F8', U'\u00C6', U'\u0152',
      U'\u00D8'};
  if (code >= 32) return 0;
  return old_layout ? kOld[code] : kCork[code];
}

}  // namespace

std::optional<std::uint16_t> pdf_u16(const PdfNumber& n) {
  if (n.type == ObjectType::Integer) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(n.integer));
  }
  if (n.type == ObjectType::Real) {
    double v = n.real;
    if (std::isnan(v) || v <= 0) return std::uint16_t{0};
    if (v >= 65535.0) return std::uint16_t{65535};
    return static_cast<std::uint16_t>(v);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> pdf_u16(const Object& o) {
  PdfNumber n;
  if (auto i = o.integer()) {
    n = {ObjectType::Integer, *i, 0};
  } else if (auto r = o.real()) {
    n = {ObjectType::Real, 0, *r};
  }
  return pdf_u16(n);
}

std::optional<Object> resolve_array(const PdfDocument&, const Object& object) {
  // Handles resolve references on access; an array reached either way counts.
  if (object.is_array()) return object;
  return std::nullopt;
}

std::optional<Differences> parse_differences(const PdfDocument& doc, const Object& encoding) {
  auto diffs = resolve_array(doc, encoding.get("Differences"));
  if (!diffs) return std::nullopt;
  Differences out;
  std::uint8_t code = 0;
  std::size_t n = diffs->size();
  struct Entry {
    std::uint8_t code;
    std::string name;
  };
  std::vector<Entry> entries;
  // Names "a<digits>" are Zapf Dingbats glyphs, unless every one of them
  // carries its own code, as in the fonts TeX draws as bitmaps: those glyphs
  // are numbered by code, and the code is all there is to read (as Latin-1,
  // which TeX's text encodings follow for letters; control codes as the
  // encoding the font's codes point to).
  bool numbered_by_code = false, dingbat_names = false;
  for (std::size_t i = 0; i < n; ++i) {
    Object e = diffs->at(i);
    if (e.reference()) continue;  // references are neither codes nor names here
    if (auto v = e.integer()) {
      code = static_cast<std::uint8_t>(static_cast<std::uint64_t>(*v));
    } else if (auto name = e.name()) {
      std::string s = lossy_utf8(*name);
      if (is_gid_name(s)) ++out.gid_name_count;
      if (auto number = code_numbered_name(s)) {
        (*number == code ? numbered_by_code : dingbat_names) = true;
      }
      entries.push_back({code, std::move(s)});
      code = static_cast<std::uint8_t>(code + 1);
    }
  }
  const bool by_code = numbered_by_code && !dingbat_names;
  bool old_layout = false;
  if (by_code) {
    bool low_ligature = false, high = false;
    for (const Entry& e : entries) {
      if (!code_numbered_name(e.name)) continue;
      low_ligature = low_ligature || e.code == 11 || e.code == 12;
      high = high || e.code > 127;
    }
    old_layout = low_ligature && !high;
  }
  for (const Entry& e : entries) {
    out.named.set(e.code);
    if (by_code && code_numbered_name(e.name)) {
      if (e.code < 0x20) {
        if (char32_t c = tex_control_char(e.code, old_layout)) out.map.insert_or_assign(e.code, c);
      } else if (!(e.code >= 0x7F && e.code <= 0x9F)) {
        out.map.insert_or_assign(e.code, e.code);
      }
      continue;
    }
    if (auto u = glyph_name_to_unicode(e.name)) out.map.insert_or_assign(e.code, *u);
  }
  return out;
}

namespace {

std::optional<FontEncoding> font_encoding(const PdfDocument& doc, const Object& font) {
  Object enc = font.get("Encoding");
  auto dict = as_dict(enc);
  if (!dict) return std::nullopt;
  auto diffs = parse_differences(doc, *dict);
  if (!diffs) return std::nullopt;
  // Codes the array does not name keep their glyphs from the base encoding.
  if (auto base = dict->get("BaseEncoding").name()) {
    if (auto b = base_encoding_named(*base)) {
      const ByteEncodingTable& table = base_encoding_table(*b);
      for (unsigned code = 0; code < 256; ++code) {
        if (!diffs->named.test(code) && table[code] != 0) {
          diffs->map.emplace(static_cast<std::uint8_t>(code), table[code]);
        }
      }
    }
  }
  return FontEncoding{std::move(diffs->map), diffs->gid_name_count > 0};
}

}  // namespace

void share_font_encoding(const PdfDocument& doc, const Object& font, SharedFontEncodings& shared) {
  auto ref = font.reference();
  if (!ref || shared.by_object.count(ref->number)) return;
  if (shared.entries >= kMaxSharedEncodingEntries) return;
  auto e = font_encoding(doc, font);
  shared.entries += (e ? e->map.size() : 0) + 1;
  shared.by_object.emplace(ref->number,
                           e ? std::make_shared<const FontEncoding>(std::move(*e)) : nullptr);
}

FontEncodingsResult build_font_encodings(const PdfDocument& doc, const FontDicts& fonts,
                                         const SharedFontEncodings* shared) {
  FontEncodingsResult out;
  for (const auto& [name, font] : fonts) {
    const FontEncoding* e = nullptr;
    std::optional<FontEncoding> own;
    auto filed = [&]() -> const std::shared_ptr<const FontEncoding>* {
      auto ref = font.reference();
      if (!shared || !ref) return nullptr;
      auto it = shared->by_object.find(ref->number);
      return it == shared->by_object.end() ? nullptr : &it->second;
    }();
    if (filed) {
      e = filed->get();
    } else {
      own = font_encoding(doc, font);
      if (own) e = &*own;
    }
    if (!e) continue;
    if (e->gid_glyph_names) out.has_gid_glyph_names = true;
    if (e->map.empty()) continue;
    if (own) {
      out.encodings.insert_or_assign(lossy_utf8(name), std::move(own->map));
    } else {
      out.encodings.insert_or_assign(lossy_utf8(name), e->map);
    }
  }
  return out;
}

std::optional<FontWidths> cid_font_widths(const PdfDocument& doc, const Object& font) {
  auto descendants = resolve_array(doc, font.get("DescendantFonts"));
  if (!descendants || descendants->size() == 0) return std::nullopt;
  Object desc = descendants->at(0);
  if (!desc.is_dictionary()) return std::nullopt;
  FontWidths fw;
  fw.default_width = pdf_u16(desc.get("DW")).value_or(1000);
  if (auto w = resolve_array(doc, desc.get("W"))) {
    // Entries are painted once the walk is done, so a long W array of wide
    // overlapping ranges costs no more than the code space.
    CidPainter painter;
    const std::vector<PdfNumber> items = w->numbers();
    std::size_t n = items.size();
    std::size_t j = 0;
    while (j < n) {
      auto first = pdf_u16(items[j]);
      if (!first) {
        ++j;
        continue;
      }
      if (j + 1 >= n) break;
      if (auto last = pdf_u16(items[j + 1])) {
        if (j + 2 >= n) break;
        if (auto width = pdf_u16(items[j + 2])) painter.add_constant_range(*first, *last, *width);
        j += 3;
      } else if (auto arr = resolve_array(doc, w->at(j + 1))) {
        std::uint16_t code = *first;
        for (const PdfNumber& item : arr->numbers()) {
          if (auto width = pdf_u16(item)) painter.add_single(code, *width);
          code = static_cast<std::uint16_t>(code + 1);
        }
        j += 2;
      } else {
        j += 2;
      }
    }
    painter.paint_into(fw.widths);
  }
  // The W array is by CID. Under a CMap other than Identity a shown code
  // names its CID through the CMap, so the widths are filed by code here,
  // where the codes are two bytes each or as long as their first byte says.
  auto cmap = composite_cid_cmap(font, doc);
  if (cmap && !cmap->identity) {
    const bool mixed = !cmap->lead_widths.empty();
    if (!fw.widths.empty() && (cmap->code_width == 2 || mixed)) {
      std::unordered_map<std::uint16_t, std::uint16_t> by_code;
      for (const auto& [code, cid] : cmap->cids) {
        auto it = fw.widths.find(cid);
        if (it != fw.widths.end()) by_code.emplace(code, it->second);
      }
      fw.widths = std::move(by_code);
    }
    fw.lead_widths = std::move(cmap->lead_widths);
  }
  if (auto it = fw.widths.find(32); it != fw.widths.end()) {
    fw.space_width = it->second;
  } else if (auto it3 = fw.widths.find(3); it3 != fw.widths.end()) {
    fw.space_width = it3->second;
  } else {
    fw.space_width = fw.default_width == 0 ? std::uint16_t{250}
                                           : static_cast<std::uint16_t>(fw.default_width / 4);
  }
  fw.scale = 0.001f;
  fw.is_cid_font = true;
  return fw;
}

std::optional<FontWidths> simple_font_widths(const PdfDocument& doc, const Object& font) {
  auto first_v = font.get("FirstChar").integer();
  auto last_v = font.get("LastChar").integer();
  if (!first_v || !last_v) return std::nullopt;
  auto first = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*first_v));
  auto last = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*last_v));
  auto widths = resolve_array(doc, font.get("Widths"));
  if (!widths) return std::nullopt;
  FontWidths fw;
  std::uint16_t space = 0;
  // Codes past LastChar end the walk (the last code there is wraps to 0).
  const std::size_t codes = first > last      ? 0
                            : last == 0xFFFF ? SIZE_MAX
                                             : std::size_t{last} - first + 1;
  const std::vector<PdfNumber> items = widths->numbers(codes);
  std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto code = static_cast<std::uint16_t>(first + i);
    if (code > last) break;
    auto width = pdf_u16(items[i]);
    if (!width) continue;
    fw.widths.insert_or_assign(code, *width);
    if (code == 32) space = *width;
  }
  fw.scale = 0.001f;
  if (auto matrix = resolve_array(doc, font.get("FontMatrix")); matrix && matrix->size() > 0) {
    if (auto v = number_of(matrix->at(0))) fw.scale = static_cast<float>(std::fabs(*v));
  }
  if (space != 0) {
    fw.space_width = space;
  } else if (!fw.widths.empty() && std::fabs(fw.scale - 0.001f) > 0.0005f) {
    double sum = 0;
    for (const auto& [c, w] : fw.widths) sum += w;
    double v = sum / static_cast<double>(fw.widths.size()) * 0.45;
    if (v < 1) v = 1;
    if (v > 65535) v = 65535;
    fw.space_width = static_cast<std::uint16_t>(v);
  } else {
    fw.space_width = 250;
  }
  fw.default_width = 0;
  fw.is_cid_font = false;
  return fw;
}

namespace {

std::optional<FontWidths> widths_of_subtype(const PdfDocument& doc, const Object& font) {
  auto subtype = font.get("Subtype").name();
  if (!subtype) return std::nullopt;
  if (*subtype == "Type0") return cid_font_widths(doc, font);
  if (*subtype == "Type3") return simple_font_widths(doc, font);
  if (*subtype == "Type1" || *subtype == "MMType1" || *subtype == "TrueType") {
    // A base font named without widths is measured with its own.
    if (auto fw = simple_font_widths(doc, font)) return fw;
    return standard_font_widths(doc, font);
  }
  return std::nullopt;
}

std::optional<FontWidths> font_widths(const PdfDocument& doc, const Object& font) {
  std::optional<FontWidths> fw = widths_of_subtype(doc, font);
  if (fw) fw->fill_byte_widths();
  return fw;
}

}  // namespace

void share_font_widths(const PdfDocument& doc, const Object& font, SharedFontWidths& shared) {
  auto ref = font.reference();
  if (!ref || shared.by_object.count(ref->number)) return;
  if (shared.entries >= kMaxSharedWidthEntries) return;
  auto fw = font_widths(doc, font);
  if (!fw) return;
  shared.entries += fw->held_entries();
  shared.by_object.emplace(ref->number, std::make_shared<const FontWidths>(std::move(*fw)));
}

FontWidthsTable build_font_widths(const PdfDocument& doc, const FontDicts& fonts,
                                  const SharedFontWidths* shared) {
  FontWidthsTable out;
  for (const auto& [name, font] : fonts) {
    if (shared) {
      if (auto ref = font.reference()) {
        if (auto it = shared->by_object.find(ref->number); it != shared->by_object.end()) {
          out.insert_or_assign(lossy_utf8(name), it->second);
          continue;
        }
      }
    }
    if (auto fw = font_widths(doc, font)) {
      out.insert_or_assign(lossy_utf8(name), std::make_shared<const FontWidths>(std::move(*fw)));
    }
  }
  return out;
}

}  // namespace tarnwick::pdf::fonts
