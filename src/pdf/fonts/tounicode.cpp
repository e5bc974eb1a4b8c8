#include "pdf/fonts/tounicode.hpp"

#include <algorithm>
#include <vector>

#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/cmap_text.hpp"

namespace tarnwick::pdf::fonts {

using namespace cmap_text;

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::optional<std::uint16_t> parse_hex_code(std::string_view text) {
  auto v = parse_number(trim(text), 16, 0xFFFF);
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

std::optional<std::string> hex_dest_to_string(std::string_view text) {
  text = trim(text);
  if (text.size() < 4) return std::nullopt;
  std::string out;
  // Destinations are UTF-16BE: a surrogate pair is one character beyond the
  // first plane; a lone surrogate is dropped.
  std::optional<std::uint32_t> high;
  text = text.substr(0, 4 * kMaxDestUnits);
  for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
    auto v = parse_number(text.substr(i, 4), 16, 0xFFFF);
    if (!v) {
      high.reset();
      continue;
    }
    const auto unit = static_cast<std::uint32_t>(*v);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high) append_utf8(out, static_cast<char32_t>(0x10000 + ((*high - 0xD800) << 10) + (unit - 0xDC00)));
      high.reset();
      continue;
    }
    high.reset();
    append_utf8(out, static_cast<char32_t>(unit));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

namespace {

// The name before the first "usecmap" token on a line that has one.
std::optional<std::string> usecmap_name(std::string_view text) {
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    std::size_t nl = text.find('\n', line_start);
    std::size_t line_end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(line_start, line_end - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find("usecmap") != std::string_view::npos) {
      std::string_view prev;
      bool have_prev = false;
      std::size_t pos = 0;
      while (true) {
        pos = skip_space(line, pos);
        if (pos >= line.size()) break;
        std::size_t end = pos;
        while (end < line.size() && !is_space_at(line, end)) end += utf8_at(line, end).second;
        std::string_view tok = line.substr(pos, end - pos);
        if (have_prev && tok == "usecmap" && !prev.empty() && prev[0] == '/') {
          return std::string(prev.substr(1));
        }
        prev = tok;
        have_prev = true;
        pos = end;
      }
    }
    if (nl == std::string_view::npos) break;
    line_start = nl + 1;
  }
  return std::nullopt;
}

void read_char_section(std::string_view s, CodeMap& map, std::vector<std::size_t>& lengths) {
  std::size_t pos = 0;
  while (true) {
    pos = skip_space(s, pos);
    if (pos >= s.size() || s[pos] != '<') return;
    ++pos;
    std::string_view src = read_token(s, pos);
    if (std::string_view t = trim(src); !t.empty()) lengths.push_back(t.size());
    pos = skip_space(s, pos);
    if (pos >= s.size() || s[pos] != '<') return;
    ++pos;
    std::string_view dst = read_token(s, pos);
    auto code = parse_hex_code(src);
    auto text = code ? hex_dest_to_string(dst) : std::nullopt;
    if (code && text) map.singles.insert_or_assign(*code, std::move(*text));
  }
}

// Codes of a range with a destination of several characters, each one the
// first code's text with its last character raised by the code's offset.
// Such ranges cover a few ligatures; longer ones are cut short, and a CMap
// spells out at most as many codes as its code space holds.
constexpr std::uint32_t kMaxSpelledRange = 256;
constexpr std::size_t kMaxSpelledCodes = 65536;

// Whether a range destination is UTF-16BE text rather than a number: whole
// code units, none of them 0000. <00000061> and <000061> are the number 0x61
// written with leading zeros, not a NUL before "a" or a cut-off unit.
bool reads_as_utf16(std::string_view dst) {
  dst = trim(dst);
  if (dst.empty() || dst.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < dst.size(); i += 4) {
    if (parse_number(dst.substr(i, 4), 16, 0xFFFF) == std::optional<std::uint64_t>(0)) return false;
  }
  return true;
}

// A range destination that is UTF-16BE text: one character (a surrogate pair
// included) keeps the range one entry whatever its span; several characters
// spell each code out. Any other token is read as a bare number.
void add_range(std::uint16_t lo, std::uint16_t hi, std::string_view dst, CodeMap& map,
               std::size_t& spelled) {
  if (auto text = reads_as_utf16(dst) ? hex_dest_to_string(dst) : std::nullopt) {
    auto [first, len] = utf8_at(*text, 0);
    if (len == text->size()) {
      map.ranges.push_back({lo, hi, static_cast<std::uint32_t>(first)});
      return;
    }
    std::size_t last_at = text->size();
    while (last_at > 0 && (static_cast<unsigned char>((*text)[last_at - 1]) & 0xC0) == 0x80) --last_at;
    --last_at;
    const std::string head = text->substr(0, last_at);
    const char32_t last = utf8_at(*text, last_at).first;
    for (std::uint32_t code = lo;
         code <= hi && code - lo < kMaxSpelledRange && spelled < kMaxSpelledCodes; ++code, ++spelled) {
      std::uint64_t v = std::uint64_t{last} + (code - lo);
      if (!is_scalar_value(v)) break;
      std::string code_text = head;
      append_utf8(code_text, static_cast<char32_t>(v));
      map.singles.insert_or_assign(static_cast<std::uint16_t>(code), std::move(code_text));
    }
    return;
  }
  if (auto base = parse_number(trim(dst), 16, 0xFFFFFFFFu)) {
    map.ranges.push_back({lo, hi, static_cast<std::uint32_t>(*base)});
  }
}

void skip_past_bracket(std::string_view s, std::size_t& pos) {
  std::size_t close = s.find(']', pos);
  pos = close == std::string_view::npos ? s.size() : close + 1;
}

void read_range_section(std::string_view s, CodeMap& map, std::vector<std::size_t>& lengths,
                        std::size_t& spelled) {
  std::size_t pos = 0;
  while (true) {
    pos = skip_space(s, pos);
    if (pos >= s.size() || s[pos] != '<') return;
    ++pos;
    std::string_view low = read_token(s, pos);
    if (std::string_view t = trim(low); !t.empty()) lengths.push_back(t.size());
    pos = skip_space(s, pos);
    if (pos >= s.size() || s[pos] != '<') return;
    ++pos;
    std::string_view high = read_token(s, pos);
    pos = skip_space(s, pos);
    if (pos >= s.size()) return;
    auto lo = parse_hex_code(low);
    auto hi = parse_hex_code(high);
    if (s[pos] == '<') {
      ++pos;
      std::string_view dst = read_token(s, pos);
      if (lo && hi) add_range(*lo, *hi, dst, map, spelled);
    } else if (s[pos] == '[') {
      ++pos;
      if (!lo || !hi) {
        skip_past_bracket(s, pos);
        continue;
      }
      std::uint16_t code = *lo;
      while (true) {
        pos = skip_space(s, pos);
        if (pos >= s.size()) return;
        if (s[pos] == ']') {
          ++pos;
          break;
        }
        if (s[pos] != '<') return;
        ++pos;
        std::string_view elem = read_token(s, pos);
        if (auto text = hex_dest_to_string(elem)) map.singles.insert_or_assign(code, std::move(*text));
        if (code < *hi) {
          ++code;
        } else {
          skip_past_bracket(s, pos);
          break;
        }
      }
    } else {
      return;
    }
  }
}

}  // namespace

std::optional<CodeMap> parse_tounicode_cmap(std::string_view bytes) {
  const std::string text = lossy_utf8(bytes);
  std::string_view t = text;
  CodeMap map;
  std::vector<std::size_t> lengths;
  std::size_t spelled = 0;
  auto space_width = codespace_width(t);
  auto use = usecmap_name(t);
  for_each_section(t, "beginbfchar", "endbfchar",
                   [&](std::string_view s) { read_char_section(s, map, lengths); });
  for_each_section(t, "beginbfrange", "endbfrange",
                   [&](std::string_view s) { read_range_section(s, map, lengths, spelled); });
  if (map.singles.empty() && map.ranges.empty()) return std::nullopt;
  if (space_width && *space_width != 2) {
    map.code_width = static_cast<std::uint8_t>(*space_width);
  } else {
    bool wide = lengths.empty();
    for (std::size_t n : lengths) wide = wide || n >= 3;
    map.code_width = wide ? 2 : 1;
  }
  // A code space mixing one-byte and two-byte codes splits strings by lead byte.
  map.lead_widths = lead_widths_of(codespace_ranges(t));
  if (!map.lead_widths.empty()) map.code_width = std::max<std::uint8_t>(map.code_width, 2);
  sort_ranges(map);
  map.from_tounicode = true;
  if (use) {
    if (auto base = load_named_bcmap(*use)) return merge_code_maps(std::move(*base), std::move(map));
  }
  return map;
}

}  // namespace tarnwick::pdf::fonts
