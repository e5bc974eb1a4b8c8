/*
 * Turns glyph names into Unicode text. A name is first looked up in a constant table; names it
 * lacks go on to the rules for suffixes and hexadecimal names and then to a short list of extra
 * identifiers. glyph_name_text builds on that one-character lookup, cutting the suffix first and
 * adding ligatures. No state changes between calls, so they may come in any order.
 */
#include "pdf/fonts/glyph_names.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

namespace {

constexpr GlyphPair kGlyphPairs[] = {
#include "pdf/fonts/glyph_name_data.inc"
};

// Names that some fonts give glyphs outside the lists.
constexpr GlyphPair kAddedPairs[] = {
    {"C21", 0x2265}, {"C25", 0x2248}, {"C19", 0x007E}, {"C24", 0x007E}};

// Binary search needs the fixed pairs sorted, each name once.
constexpr bool strictly_sorted(std::span<const GlyphPair> pairs) {
  for (std::size_t i = 1; i < pairs.size(); ++i) {
    // Strict order also refuses duplicates, since an equal neighbour is not less.
    if (!(std::string_view(pairs[i - 1].name) < std::string_view(pairs[i].name))) return false;
  }
  return true;
}
static_assert(strictly_sorted(kGlyphPairs), "glyph_name_data.inc must be sorted by name");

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
    // Tested after each digit, so v is below 2^32 before the next shift and the 64-bit value
    // cannot overflow, however many digits come.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<char32_t> GlyphNameTable::find(std::string_view name) const {
  // The search yields the first name not less than the one asked for, which for an absent name is
  // its successor or the end; hence the equality test after it.
  auto it = std::lower_bound(fixed.begin(), fixed.end(), name,
                             [](const GlyphPair& p, std::string_view n) { return p.name < n; });
  if (it != fixed.end() && it->name == name) return static_cast<char32_t>(it->value);
  for (const GlyphPair& p : added) {
    if (p.name == name) return static_cast<char32_t>(p.value);
  }
  return std::nullopt;
}

GlyphNameTable build_glyph_name_table() { return {kGlyphPairs, {}}; }

GlyphNameTable init_glyph_name_table() { return {kGlyphPairs, kAddedPairs}; }

std::optional<char32_t> glyph_name_to_unicode(std::string_view name) {
  static constexpr GlyphNameTable t{kGlyphPairs, kAddedPairs};
  if (auto v = t.find(name)) return v;
  if (auto dot = name.find('.'); dot != std::string_view::npos) {
    // A name that starts with the dot, such as .notdef, has no base to look up.
    if (dot > 0) {
      if (auto v = t.find(name.substr(0, dot))) return v;
    }
  }
  if (name.size() >= 7 && name.substr(0, 3) == "uni") {
    // Only four characters after the prefix are read: uni00410042 gives U+0041 and the rest is
    // ignored.
    if (auto v = parse_hex32(name.substr(3, 4))) {
      std::uint32_t c = *v;
      // Private-use values of symbol fonts fall back to their low byte: uniF041 gives 0xF041 -
      // 0xF000 = 0x41, the letter A.
      if (c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
      if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
      return static_cast<char32_t>(c);
    }
  }
  if (name.size() >= 5 && name[0] == 'u') {
    // Here the whole rest must be hexadecimal: u1F600 gives U+1F600, while u0041.alt fails on its
    // suffix.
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
      // An empty piece, as in a__b or after a trailing underscore, voids the whole name rather
      // than giving part of a ligature.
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
