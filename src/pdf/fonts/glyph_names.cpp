#include "pdf/fonts/glyph_names.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

namespace {

struct GlyphPair {
  const char* name;
  std::uint32_t value;
};

constexpr GlyphPair kGlyphPairs[] = {
#include "pdf/fonts/glyph_name_data.inc"
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An optional '+' then one or more hex digits and nothing else; none when
// the value does not fit 32 bits.
std::optional<std::uint32_t> parse_hex32(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

const GlyphNameTable& table() {
  // Built once; concurrent first callers wait for the one build.
  static const GlyphNameTable t = init_glyph_name_table();
  return t;
}

}  // namespace

GlyphNameTable build_glyph_name_table() {
  GlyphNameTable t;
  t.reserve(std::size(kGlyphPairs) + 4);
  for (const auto& p : kGlyphPairs) t.insert_or_assign(p.name, static_cast<char32_t>(p.value));
  return t;
}

GlyphNameTable init_glyph_name_table() {
  GlyphNameTable t = build_glyph_name_table();
  t.insert_or_assign("C21", U'\u2265');
  t.insert_or_assign("C25", U'\u2248');
  t.insert_or_assign("C19", U'\u007E');
  t.insert_or_assign("C24", U'\u007E');
  return t;
}

std::optional<char32_t> glyph_name_to_unicode(std::string_view name) {
  const GlyphNameTable& t = table();
  // Heterogeneous lookup is not available for unordered_map in C++20 without
  // a transparent hash; names are short, so one copy is cheap.
  if (auto it = t.find(std::string(name)); it != t.end()) return it->second;
  if (auto dot = name.find('.'); dot != std::string_view::npos) {
    if (dot > 0) {
      if (auto it = t.find(std::string(name.substr(0, dot))); it != t.end()) return it->second;
    }
  }
  if (name.size() >= 7 && name.substr(0, 3) == "uni") {
    if (auto v = parse_hex32(name.substr(3, 4))) {
      std::uint32_t c = *v;
      if (c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
      if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
      return static_cast<char32_t>(c);
    }
  }
  if (name.size() >= 5 && name[0] == 'u') {
    if (auto v = parse_hex32(name.substr(1))) {
      if (*v > 0x10FFFF || (*v >= 0xD800 && *v <= 0xDFFF)) return std::nullopt;
      return static_cast<char32_t>(*v);
    }
  }
  // IBM's graphic character identifiers name the symbols of code page 437
  // in the fonts of IBM publications (BookMaster): the list markers among
  // them, which would otherwise vanish from the text they mark.
  static constexpr std::pair<std::string_view, char32_t> kIbmMarkers[] = {
      {"SM570000", U'\u2022'}, {"SM570001", U'\u25D8'}, {"SM590000", U'\u25BA'},
      {"SM600000", U'\u25B2'}, {"SM630000", U'\u25C4'}, {"SM750000", U'\u25CB'},
      {"SM750002", U'\u25D9'}, {"SV040000", U'\u25BC'}};
  const std::string_view base = name.substr(0, name.find('.'));
  for (const auto& [id, c] : kIbmMarkers) {
    if (base == id) return c;
  }
  return std::nullopt;
}

std::optional<std::string> glyph_name_text(std::string_view name) {
  // The part before the first '.' (empty for ".notdef").
  std::string_view base = name.substr(0, name.find('.'));
  if (auto u = glyph_name_to_unicode(base)) return utf8_of(*u);
  if (base.find('_') != std::string_view::npos) {
    std::string out;
    std::size_t from = 0;
    while (true) {
      std::size_t us = base.find('_', from);
      std::string_view piece =
          base.substr(from, us == std::string_view::npos ? std::string_view::npos : us - from);
      if (piece.empty()) return std::nullopt;
      if (auto u = glyph_name_to_unicode(piece)) {
        append_utf8(out, *u);
      } else if (utf8_at(piece, 0).second == piece.size()) {
        out.append(piece);
      } else {
        return std::nullopt;
      }
      if (us == std::string_view::npos) break;
      from = us + 1;
    }
    return out;
  }
  if (base == "ti" || base == "tt" || base == "tz") return std::string(base);
  return std::nullopt;
}

}  // namespace tarnwick::pdf::fonts
