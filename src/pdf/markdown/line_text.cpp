#include "pdf/markdown/line_text.hpp"

#include <cmath>

#include "pdf/markdown/chars.hpp"
#include "pdf/interpret/run_merge.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/params.hpp"

namespace tarnwick::pdf::markdown {

bool is_cjk_char(char32_t c) { return text::is_cjk(c); }

bool has_c0_c2_font_prefix(std::string_view font_name) {
  return font_name.size() >= 3 && (starts_with(font_name, "C0_") || starts_with(font_name, "C2_"));
}

namespace {

bool is_wide_char(char32_t c) { return is_cjk_char(c) && !(c >= 0x3000 && c <= 0x303F); }

bool is_closing_punct(char32_t c) {
  switch (c) {
    case '!': case '\'': case ')': case ',': case '.': case ';': case '?': case ']': case '}':
      return true;
    default:
      return false;
  }
}

bool number_prev(char32_t c) { return is_ascii_digit(c) || c == ',' || c == '.'; }

// Whether the two items are parts of one word (no space between them).
bool should_join(const TextItem& prev, const TextItem& cur, float word_gap) {
  if (ends_with(prev.text, " ") || starts_with(cur.text, " ")) return false;
  const float size = prev.font_size;
  std::string_view prev_trim = trim(prev.text);
  std::string_view cur_trim = trim(cur.text);
  bool has_p = false;
  bool has_c = false;
  char32_t p = last_char(prev_trim, &has_p);
  char32_t c = first_char(cur_trim, &has_c);
  if (has_c && is_closing_punct(c)) return true;
  if (has_p && has_c && p == ':' && is_alnum(c)) return false;

  if (prev.width > 0.0f) {
    float gap = cur.x >= prev.x ? cur.x - (prev.x + prev.width) : prev.x - (cur.x + cur.width);
    if (gap > 3.0f * size || gap < -size) return false;
    std::size_t pc = char_count(prev_trim);
    std::size_t cc = char_count(cur_trim);
    // Fonts of this naming convention draw each word as its own run.
    if (gap >= 0.0f && !(has_p && is_cjk_char(p)) && !(has_c && is_cjk_char(c)) &&
        gap < 0.01f * size && has_c0_c2_font_prefix(prev.font_name)) {
      return count_words(prev.text) > 2;
    }
    if (has_p && has_c) {
      bool numeric = ((is_ascii_digit(c) || c == '%') && number_prev(p)) ||
                     ((p == '+' || p == '-') && is_ascii_digit(c)) || (c == '.' && number_prev(p));
      if (numeric) {
        if (gap <= -size) return false;
        return gap < 0.3f * size;
      }
    }
    if (word_gap > 0.2f) {
      if (pc != 1 && cc != 1) return gap < word_gap * size;
      if (pc == 1) return gap < 1.25f * prev.width;
      return gap < 1.25f * prev.width / static_cast<float>(pc);
    }
    if ((pc == 1) != (cc == 1)) return gap < 0.2f * size;
    if (pc == 1 && cc == 1) {
      float t = word_gap;
      if (has_p && has_c &&
          (is_ascii_digit(p) || p == '%' || p == '+' || p == ',' || p == '-' || p == '.') &&
          (is_ascii_digit(c) || c == '%' || c == ',' || c == '.')) {
        t = 0.25f;
      }
      return gap < t * size;
    }
    float t = 0.15f;
    if (pc >= 2 && cc >= 2 && is_lower(p) && is_lower(c)) t = 0.18f;
    return gap < t * size;
  }

  // No recorded width: estimate the previous run's extent from its length.
  const float unit = 0.45f * size;
  float extent = static_cast<float>(char_count(prev.text)) * unit;
  float est = cur.x - (prev.x + extent);
  if (est > 6.0f * unit) return false;
  if ((has_p && is_wide_char(p)) || (has_c && is_wide_char(c))) return est < 0.8f * unit;
  if (!has_p || !has_c || !is_letter(p) || !is_letter(c)) return est < 0.5f * unit;
  if (is_lower(p) && is_upper(c)) return false;
  if ((is_upper(p) && is_upper(c)) || (is_lower(p) && is_lower(c))) return est < 0.8f * unit;
  return est < 0.3f * unit;
}

}  // namespace

bool needs_space(const TextItem& prev, const TextItem& cur, std::string_view out, float word_gap) {
  if (ends_with(out, " ") || starts_with(cur.text, " ")) return false;
  // A form field's value is a text of its own beside its label, never part of a word.
  if (prev.kind == text::TextItemKind::FormField || cur.kind == text::TextItemKind::FormField) {
    return true;
  }
  if (ends_with(out, "-")) return false;
  if (starts_with(cur.text, "-") || trim(cur.text) == "-") return false;
  // A raised or lowered mark in smaller type (a note's number, a sub- or
  // superscript) belongs to the word it follows ("mc2", "CO2"), unless it is
  // a number set visibly apart from a word or a mark set a size off. The text
  // after a mark is spaced by its gap measured at its own size, as if the
  // mark were of it: the mark's small size would make any gap look wide.
  if (std::fabs(cur.y - prev.y) > 1.0f) {
    if (cur.font_size < kLayout.mark_join_ratio * prev.font_size) {
      if (text::digit_mark_set_apart(prev, cur)) return true;
      // A raised number after a figure (an exponent, a note's number): glued,
      // the two would read as one other number.
      const std::string_view next = trim(cur.text);
      if (cur.y > prev.y && !out.empty() && is_ascii_digit(last_char(out)) && !next.empty() &&
          is_ascii_digit(first_char(next))) {
        return true;
      }
      const float gap = cur.x - (prev.x + prev.width);
      if (!(prev.width > 0.0f) || gap < prev.font_size) return false;
    } else if (prev.font_size < kLayout.mark_join_ratio * cur.font_size) {
      TextItem mark = prev;
      mark.font_size = cur.font_size;
      return !should_join(mark, cur, word_gap);
    }
  }
  return !should_join(prev, cur, word_gap);
}

bool opens_with_note_mark(const TextLine& line) {
  const auto& items = line.items;
  if (items.size() < 2) return false;
  const TextItem& mark = items[0];
  const TextItem& text = items[1];
  const std::string_view t = trim(mark.text);
  return text::is_note_key(t) && char_count(t) <= 4 && mark.font_size > 0.0f &&
         mark.font_size <= 0.85f * text.font_size && mark.y - text.y > 0.1f * text.font_size &&
         mark.y - text.y < 0.6f * text.font_size;
}

// The line's text as its items show it, tabs included.
static std::string line_text_as_shown(const TextLine& line, bool bold, bool italic) {
  std::string out;
  const auto& items = line.items;
  if (items.empty()) return out;
  // A note's number or symbol stands apart from the note's first word.
  const bool note = opens_with_note_mark(line);
  auto space_between = [&](std::size_t k) {
    return (k == 1 && note && !ends_with(out, " ") && !starts_with(items[1].text, " ")) ||
           needs_space(items[k - 1], items[k], out, line.word_gap);
  };
  if (!bold && !italic) {
    out = items[0].text;
    for (std::size_t k = 1; k < items.size(); ++k) {
      if (space_between(k)) out.push_back(' ');
      out += items[k].text;
    }
    return out;
  }
  bool bold_open = false;
  bool italic_open = false;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const TextItem& item = items[k];
    std::string_view t = trim(item.text);
    if (t.empty()) continue;
    bool sep = k > 0 && !out.empty() && space_between(k);
    bool lead = starts_with(item.text, " ");
    bool b = bold && item.bold;
    bool i = italic && item.italic;
    if (italic_open && !i) {
      out += "*";
      italic_open = false;
    }
    if (bold_open && !b) {
      out += "**";
      bold_open = false;
    }
    if (sep || (lead && !out.empty() && out.back() != ' ')) out.push_back(' ');
    if (b && !bold_open) {
      out += "**";
      bold_open = true;
    }
    if (i && !italic_open) {
      out += "*";
      italic_open = true;
    }
    out += t;
  }
  if (italic_open) out += "*";
  if (bold_open) out += "**";
  return out;
}

// A tab of the text layer is the white space between two words: one space,
// run together with the spaces beside it.
static std::string tabs_as_spaces(std::string text) {
  if (text.find('\t') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\t') {
      out.push_back(text[i]);
      continue;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
    out.push_back(' ');
  }
  return out;
}

std::string line_text(const TextLine& line, bool bold, bool italic) {
  return tabs_as_spaces(line_text_as_shown(line, bold, italic));
}

}  // namespace tarnwick::pdf::markdown
