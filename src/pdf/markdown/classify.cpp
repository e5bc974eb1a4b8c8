#include "pdf/markdown/classify.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <span>
#include <tuple>

#include "pdf/layout/params.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

using Kind = StructRole::Kind;

int role_heading_level(const StructRole& role) {
  switch (role.kind) {
    case Kind::H: case Kind::H1: return 1;
    case Kind::H2: return 2;
    case Kind::H3: return 3;
    case Kind::H4: return 4;
    case Kind::H5: return 5;
    case Kind::H6: return 6;
    default: return 0;
  }
}

bool is_structural_role(const StructRole& role) {
  switch (role.kind) {
    case Kind::Document: case Kind::Part: case Kind::Art: case Kind::Sect: case Kind::Div:
    case Kind::NonStruct: case Kind::Private: case Kind::Span:
      return true;
    default:
      return false;
  }
}

float size_ratio(float size, float body) {
  return static_cast<float>(static_cast<double>(size) / static_cast<double>(body) * (1.0 + 1e-4));
}

std::pair<bool, int> heading_level(const text::TextLine& line, std::span<const float> heading_sizes,
                                   std::size_t level_count, const StructRoleMap* roles,
                                   float body_size) {
  if (roles && !roles->empty()) {
    auto page = roles->find(line.page);
    if (page != roles->end()) {
      for (const auto& item : line.items) {
        if (!item.mcid) continue;
        auto role = page->second.find(*item.mcid);
        if (role == page->second.end()) continue;
        int level = role_heading_level(role->second);
        if (level > 0) return {true, level};
      }
    }
  }
  float size = line_size(line, body_size);
  float ratio = size_ratio(size, body_size);
  if (!(ratio >= kLayout.heading_size_ratio)) return {false, 0};
  level_count = std::min(level_count, heading_sizes.size());
  if (level_count > 0) {
    for (std::size_t i = 0; i < level_count; ++i) {
      if (std::fabs(size - heading_sizes[i]) < 0.5f) return {true, static_cast<int>(i) + 1};
    }
    if (ratio >= 1.5f) return {true, static_cast<int>(std::min<std::size_t>(level_count + 1, 4))};
    return {false, 0};
  }
  if (ratio >= 2.0f) return {true, 1};
  if (ratio >= 1.5f) return {true, 2};
  if (ratio >= 1.25f) return {true, 3};
  return {true, 4};
}

CharKinds char_kinds(std::string_view text) {
  CharKinds kinds;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len == 0 ? 1 : len) {
    const char32_t c = text::utf8_at(text, i, len);
    if (is_letter(c)) {
      ++kinds.letters;
    } else if (is_number_category(c)) {
      ++kinds.digits;
    } else if (!is_space_char(c)) {
      ++kinds.marks;
    }
  }
  return kinds;
}

bool numbers_or_symbols(std::string_view plain) {
  const CharKinds k = char_kinds(plain);
  return k.letters == 0 || k.digits > k.letters || k.marks > k.letters;
}

bool apart_by_size_step(const text::TextLine& upper, const text::TextLine& lower, float dy, float fallback) {
  if (upper.items.empty() || lower.items.empty()) return false;
  // A line's largest text counts: a title with its details set smaller on
  // its baseline is as large as the title.
  auto largest = [&](const text::TextLine& line) {
    float size = 0.0f;
    for (const auto& item : line.items) {
      if (visible_char_count(item.text) > 0) size = std::max(size, item.font_size);
    }
    return size > 0.0f ? size : line_size(line, fallback);
  };
  const float a = largest(upper);
  const float b = largest(lower);
  const float larger = std::max(a, b);
  return larger >= kLayout.heading_size_ratio * std::min(a, b) && dy > kLayout.running_pitch_sizes * larger;
}

float line_size(const text::TextLine& line, float fallback) {
  if (line.items.empty()) return fallback;
  const float first = line.items[0].font_size;
  if (std::all_of(line.items.begin(), line.items.end(),
                  [&](const text::TextItem& it) { return it.font_size == first; })) {
    return first;
  }
  // Lines hold few sizes: a short list beats a map.
  std::vector<std::pair<float, std::size_t>> counts;
  for (const auto& item : line.items) {
    std::size_t n = visible_char_count(item.text);
    if (n == 0) continue;
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == item.font_size; });
    if (it == counts.end()) {
      counts.emplace_back(item.font_size, n);
    } else {
      it->second += n;
    }
  }
  if (counts.empty()) return line.items[0].font_size;
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best->first;
}

namespace {

template <typename Style>
bool line_all(const text::TextLine& line, Style style) {
  bool any = false;
  for (const auto& item : line.items) {
    if (trim(item.text).empty()) continue;
    if (!style(item)) return false;
    any = true;
  }
  return any;
}

}  // namespace

bool line_all_bold(const text::TextLine& line) {
  return line_all(line, [](const text::TextItem& it) { return it.bold && !it.mixed_bold; });
}

bool line_all_italic(const text::TextLine& line) {
  return line_all(line, [](const text::TextItem& it) { return it.italic && !it.mixed_italic; });
}

bool opens_with_marker_glyph(const text::TextLine& line) {
  if (line.items.size() < 2) return false;
  const auto& mark = line.items[0];
  const auto& next = line.items[1];
  std::string_view glyph = trim(mark.text);
  std::string_view rest = trim(next.text);
  std::size_t n = visible_char_count(glyph);
  if (n == 0 || n > 2 || rest.empty() || mark.base_font == next.base_font) return false;
  if (!(mark.font_size > 0.0f && next.font_size > 0.0f)) return false;
  float ratio = mark.font_size / next.font_size;
  if (ratio > 1.0f / 1.15f && ratio < 1.15f) return false;
  // A marker stands just before its text; a stray glyph far to its left is
  // a figure's.
  if (next.x - mark.x > 4.0f * next.font_size) return false;
  // Digits number things; brackets and bars belong to a formula or a form.
  for (std::size_t i = 0, len = 0; i < glyph.size(); i += len) {
    char32_t c = text::utf8_at(glyph, i, len);
    if (is_ascii_digit(c) || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' ||
        c == '}' || c == '|') {
      return false;
    }
  }
  // The text opens with a letter. A capital of another size is a drop cap
  // or a small-caps initial; a small letter is a marker only as a symbol
  // font's letter before a capitalised text.
  char32_t g = first_char(glyph);
  // A ballot box of the text's own font may open the option after the glyph.
  for (std::string_view box : {"\u2610", "\u2611", "\u2612", "\u25A1"}) {
    if (starts_with(rest, box)) rest = trim_start(rest.substr(box.size()));
  }
  char32_t r = first_char(rest);
  if (!is_letter(r) || is_upper(g)) return false;
  if (is_lower(g) && !is_upper(r)) return false;
  return true;
}

namespace {

// The glyph that opens `line` as a run of its own, set apart from the text
// after it in another font or size; "" for any other line.
std::string_view lone_opening_glyph(const text::TextLine& line) {
  if (line.items.size() < 2) return {};
  const auto& mark = line.items[0];
  const auto& next = line.items[1];
  const std::string_view glyph = trim(mark.text);
  // The item's text opens with a word or a number; a formula's variable
  // is followed by its operator or bracket.
  const char32_t opens = first_char(trim(next.text));
  if (visible_char_count(glyph) != 1 || !(is_letter(opens) || is_ascii_digit(opens))) return {};
  if (!(mark.font_size > 0.0f && next.font_size > 0.0f && mark.width >= 0.0f)) return {};
  if (mark.base_font == next.base_font && mark.font_size == next.font_size) return {};
  const char32_t g = first_char(glyph);
  if (is_ascii_digit(g) || (g >= 'A' && g <= 'Z') || g == '(' || g == ')' || g == '[' ||
      g == ']' || g == '{' || g == '}' || g == '|' || g == '-' || g == '*' || g == '.' ||
      g == ',') {
    return {};
  }
  // A marker stands apart from its text, but near it.
  const float gap = next.x - (mark.x + mark.width);
  if (!(gap >= 0.2f * next.font_size) || next.x - mark.x > 4.0f * next.font_size) return {};
  return glyph;
}

}  // namespace

std::vector<bool> repeated_marker_glyphs(std::span<const text::TextLine> lines) {
  std::vector<bool> out(lines.size(), false);
  // (glyph, font) -> (x, line) of the lines that open so; a page holds few
  // such keys.
  std::map<std::pair<std::string_view, std::string_view>, std::vector<std::pair<float, std::size_t>>>
      groups;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view glyph = lone_opening_glyph(lines[k]);
    if (glyph.empty() || !std::isfinite(lines[k].items[0].x)) continue;
    groups[{glyph, lines[k].items[0].base_font}].emplace_back(lines[k].items[0].x, k);
  }
  // Aligned: another line of the group within 2 units across.
  for (auto& [key, members] : groups) {
    std::sort(members.begin(), members.end());
    for (std::size_t m = 0; m < members.size(); ++m) {
      const bool before = m > 0 && members[m].first - members[m - 1].first <= 2.0f;
      const bool after = m + 1 < members.size() && members[m + 1].first - members[m].first <= 2.0f;
      if (before || after) out[members[m].second] = true;
    }
  }
  return out;
}

namespace {

// The number that opens the line's first run as a list marker ("4.",
// "12)" before a space or the run's end); 0 for any other line.
int opening_item_number(const text::TextLine& line) {
  if (line.items.empty()) return 0;
  const std::string_view t = trim(line.items[0].text);
  std::size_t d = 0;
  int n = 0;
  while (d < t.size() && d < 3 && is_ascii_digit(static_cast<char32_t>(t[d]))) n = n * 10 + (t[d++] - '0');
  if (d == 0 || d > 2 || d >= t.size() || (t[d] != '.' && t[d] != ')')) return 0;
  if (d + 1 < t.size() && t[d + 1] != ' ' && t[d + 1] != '\t') return 0;
  if (d + 1 == t.size() && line.items.size() < 2) return 0;
  return n;
}

}  // namespace

std::string_view drop_numeral(const text::TextLine& above, const text::TextLine& line) {
  if (line.items.size() < 2 || above.items.empty() || above.page != line.page) return {};
  const auto& d = line.items[0];
  const std::string_view t = trim(d.text);
  if (t.empty() || t.size() > 2 || !std::all_of(t.begin(), t.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return {};
  }
  if (!(d.font_size >= 1.8f * line.items[1].font_size && line.items[1].font_size > 0.0f)) return {};
  // The numeral spans both lines: its top stands level with the line above.
  const float rise = above.y - line.y;
  if (!(rise > 0.0f && rise < d.font_size)) return {};
  const float right = d.x + std::max(d.width, 0.0f);
  const float gap = above.items[0].x - right;
  if (!(gap >= -1.0f && gap <= 2.0f * above.items[0].font_size)) return {};
  return t;
}

std::vector<bool> numbered_run_items(std::span<const text::TextLine> lines) {
  std::vector<bool> out(lines.size(), false);
  // (x, line, number) of the numbered lines, grouped by x within 2 units.
  std::vector<std::tuple<float, std::size_t, int>> numbered;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int n = opening_item_number(lines[k]);
    if (n > 0 && std::isfinite(lines[k].items[0].x)) numbered.emplace_back(lines[k].items[0].x, k, n);
  }
  std::sort(numbered.begin(), numbered.end());
  for (std::size_t from = 0; from < numbered.size();) {
    std::size_t to = from + 1;
    while (to < numbered.size() && std::get<0>(numbered[to]) - std::get<0>(numbered[to - 1]) <= 2.0f) ++to;
    // The group in reading order: counting up by one, with one pair of
    // neighbouring lines.
    std::vector<std::pair<std::size_t, int>> run;
    for (std::size_t m = from; m < to; ++m) run.emplace_back(std::get<1>(numbered[m]), std::get<2>(numbered[m]));
    std::sort(run.begin(), run.end());
    bool counting = run.size() >= 3;
    bool adjacent = false;
    for (std::size_t m = 1; m < run.size() && counting; ++m) {
      counting = run[m].second == run[m - 1].second + 1;
      adjacent = adjacent || run[m].first == run[m - 1].first + 1;
    }
    if (counting && adjacent) {
      for (const auto& [k, n] : run) out[k] = true;
    }
    from = to;
  }
  return out;
}

SectionNumber section_number_at(std::string_view text) {
  SectionNumber n;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    if (i == start) break;
    n.length = i;
    ++n.levels;
    n.widest = std::max(n.widest, i - start);
    if (i < text.size() && text[i] == '.') {
      n.length = ++i;
      if (i < text.size() && is_ascii_digit(text[i])) continue;
    }
    break;
  }
  return n;
}

bool opens_with_section_number(std::string_view text) {
  const SectionNumber n = section_number_at(text);
  if (n.levels < 2 || n.length >= text.size() || text[n.length] != ' ') return false;
  std::string_view rest = trim_start(text.substr(n.length));
  return !rest.empty() && is_upper(first_char(rest));
}

bool in_capitals(std::string_view text) {
  std::size_t letters = 0;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    const char32_t c = text::utf8_at(text, i, len);
    if (!is_letter(c)) continue;
    if (!is_upper(c)) return false;
    ++letters;
  }
  return letters >= 2;
}

bool opens_with_dash_marker(const text::TextLine& line) {
  if (line.items.size() < 2) return false;
  const auto& mark = line.items[0];
  const auto& next = line.items[1];
  const std::string_view dash = trim(mark.text);
  if (dash != "-" && dash != "\u2013" && dash != "\u2014") return false;
  const char32_t c = first_char(trim(next.text));
  if (!(is_letter(c) || is_ascii_digit(c)) || !(mark.width > 0.0f) || !(mark.font_size > 0.0f)) {
    return false;
  }
  return next.x - (mark.x + mark.width) >= 0.5f * mark.font_size;
}

std::string_view leading_dash(std::string_view plain) {
  for (std::string_view dash : {std::string_view("\u2013"), std::string_view("\u2014")}) {
    if (!starts_with(plain, dash) || plain.size() < dash.size() + 2 || plain[dash.size()] != ' ') {
      continue;
    }
    const char32_t c = first_char(plain.substr(dash.size() + 1));
    if (is_letter(c) || is_ascii_digit(c)) return plain.substr(0, dash.size());
  }
  return {};
}

bool ends_mid_phrase(std::string_view plain) {
  if (!plain.empty() && plain.back() == ',') return true;
  bool more = false;
  const std::string_view word = final_word(plain, more);
  if (!more) return false;
  const std::string last = lower(word);
  return last == "the" || last == "an" || last == "and" || last == "or" || last == "of";
}

bool ends_on_preposition(std::string_view plain) {
  bool more = false;
  const std::string_view word = final_word(plain, more);
  if (!more) return false;
  // A capital "A" ends a name ("Annexe A"); the article is small.
  if (word == "a") return true;
  const std::string last = lower(word);
  for (std::string_view w : {"in", "to", "for", "with", "by", "on", "at", "from", "into", "upon"}) {
    if (last == w) return true;
  }
  return false;
}

std::string_view leading_bullet(std::string_view text) {
  // Round bullets first, then the other shapes that mark items: squares,
  // pointers and arrowheads, diamonds, check marks.
  static constexpr std::string_view kBullets[] = {
      "•", "○", "●", "◦", "▪", "■", "◼", "◾", "█", "►", "▶", "➢", "➤", "◆", "♦", "❖", "‣", "⁃",
      "✓", "✔"};
  // Every bullet begins with a byte beyond ASCII.
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return {};
  std::size_t first_len = 0;
  const char32_t first = text::utf8_at(text, 0, first_len);
  // A symbol font's bullet that maps to a private code, before a space.
  if (is_private_use(first) && first_len < text.size() && text[first_len] == ' ' &&
      first_len + 1 < text.size()) {
    return text.substr(0, first_len);
  }
  for (std::string_view bullet : kBullets) {
    if (!starts_with(text, bullet) || text.size() == bullet.size()) continue;
    std::size_t len = 0;
    const char32_t next = text::utf8_at(text, bullet.size(), len);
    // A space after it, or the word it marks set close against it
    // ("●Tax law"): unlike a hyphen, no word begins with one.
    if (next == ' ' || text::is_alphabetic(next) || is_ascii_digit(next)) return bullet;
  }
  return {};
}

bool is_check_mark(std::string_view bullet) { return bullet == "✓" || bullet == "✔"; }

std::size_t bracketed_number(std::string_view text) {
  if (text.size() < 4 || (text[0] != '[' && text[0] != '(')) return 0;
  const char close = text[0] == '[' ? ']' : ')';
  std::size_t end = 1;
  while (end < text.size() && end <= 3 && is_ascii_digit(static_cast<char32_t>(text[end]))) ++end;
  if (end == 1 || end >= text.size() || text[end] != close) return 0;
  return end + 1 < text.size() && text[end + 1] == ' ' ? end + 1 : 0;
}

std::size_t bracketed_letters(std::string_view text) {
  if (text.size() < 4 || text[0] != '(') return 0;
  auto roman = [](char c, bool upper) {
    const std::string_view digits = upper ? "IVXLCDM" : "ivxlcdm";
    return digits.find(c) != std::string_view::npos;
  };
  auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t end = 1;
  if (ascii_letter(text[1])) {
    const bool upper = text[1] >= 'A' && text[1] <= 'Z';
    end = 2;
    while (end < text.size() && end <= 4 && roman(text[end], upper) && roman(text[1], upper)) ++end;
  }
  if (end == 1 || end >= text.size() || text[end] != ')') return 0;
  return end + 1 < text.size() && text[end + 1] == ' ' ? end + 1 : 0;
}

bool is_list_item(std::string_view raw) {
  std::string_view s = trim_start(raw);
  if (bracketed_number(s) > 0 || bracketed_letters(s) > 0) return true;
  for (std::string_view bullet : {"- ", "* "}) {
    if (starts_with(s, bullet)) return true;
  }
  if (!leading_bullet(s).empty()) return true;
  // The first five characters.
  std::array<char32_t, 5> first{};
  std::size_t count = 0;
  for (std::size_t i = 0, len = 0; i < s.size() && count < first.size(); i += len) {
    first[count++] = text::utf8_at(s, i, len);
  }
  const std::span<const char32_t> chars(first.data(), count);
  bool digit = false;
  bool mark = false;
  for (char32_t c : chars) {
    digit = digit || is_ascii_digit(c);
    mark = mark || c == '.' || c == ')';
  }
  if (digit && mark) {
    // An item's number has at most three figures: four are a year opening
    // a date ("2020.01 - 2020.05" over an entry of a CV).
    bool ok = true;
    std::size_t figures = 0;
    for (char32_t c : chars) {
      if (c == '.' || c == ')') break;
      if (!is_ascii_digit(c)) ok = false;
      ++figures;
    }
    if (ok && figures <= 3) return true;
  }
  auto ascii_letter = [](char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (chars.size() >= 2 && ascii_letter(chars[0]) && (chars[1] == ')' || chars[1] == '.')) {
    return true;
  }
  if (chars.size() >= 3 && chars[0] == '(' && chars[2] == ')') return true;
  return false;
}

bool is_caption(std::string_view raw) {
  std::string_view t = trim(raw);
  // Every label below opens with one of these ASCII characters (a label
  // matched lower-cased, with its first letter in either case): a line
  // opening with any other ASCII character is no caption.
  if (t.empty()) return false;
  if (const auto c = static_cast<unsigned char>(t.front());
      c < 0x80 && std::string_view("FTSNCGDIPfts[<").find(static_cast<char>(c)) == std::string_view::npos) {
    return false;
  }
  static constexpr std::string_view kPrefixes[] = {
      "Fig ",    "Fig. ",    "Figura ", "Fonte:", "Fonte ",   "Tabela ", "Source:",
      "Source ", "Note:",    "Nota:",   "Chart ", "Gráfico ", "Graph ",  "Diagram ",
      "Image ",  "Imagem ",  "Photo ",  "Foto "};
  for (std::string_view p : kPrefixes) {
    if (starts_with(t, p)) return true;
  }
  // Korean captions put the label in brackets: "[표 1]", "<그림 2>".
  for (std::string_view open : {"[", "<"}) {
    for (std::string_view label : {"표 ", "그림 "}) {
      if (starts_with(t, open) && starts_with(t.substr(open.size()), label)) {
        std::string_view rest = t.substr(open.size() + label.size());
        if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') return true;
      }
    }
  }
  if (!lower_starts_with(t, "figure ") && !lower_starts_with(t, "table ") &&
      !lower_starts_with(t, "source:")) {
    return false;
  }
  std::string low = lower(t);
  std::string_view l = low;
  for (std::string_view p : {std::string_view("figure "), std::string_view("table ")}) {
    if (starts_with(l, p)) {
      std::string_view rest = trim_start(l.substr(p.size()));
      if (!rest.empty() && (rest[0] == '#' || rest[0] == '(' || (rest[0] >= '0' && rest[0] <= '9'))) {
        return true;
      }
    }
  }
  return starts_with(l, "source:");
}

std::optional<StructRole> line_struct_role(const text::TextLine& line, const StructRoleMap* roles) {
  if (!roles) return std::nullopt;
  auto page = roles->find(line.page);
  if (page == roles->end()) return std::nullopt;
  for (const auto& item : line.items) {
    if (!item.mcid) continue;
    auto role = page->second.find(*item.mcid);
    if (role == page->second.end()) continue;
    if (is_structural_role(role->second)) continue;
    return role->second;
  }
  return std::nullopt;
}

}  // namespace tarnwick::pdf::markdown
