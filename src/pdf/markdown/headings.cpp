// Headings: which lines head what follows, and at what level. A tag gives
// the level; otherwise a line is a heading by its size against the body's,
// or by standing out from the running text (a rare size, emphasis, a
// section number, set apart) while reading as no sentence, label, field,
// byline or page furniture.
#include "pdf/markdown/block_rules.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace tarnwick::pdf::markdown::blocks {

namespace {

// A title on a bar: at least this share of the body size, on a bar across
// at least this share of the page's text width.
constexpr float kBarHeadMinSize = 0.8f;
constexpr float kBarHeadMinWidth = 0.3f;

// Defined with the numbered section heads below.
std::size_t section_number_length(std::string_view text);

bool has_rtl(std::string_view text) {
  for (std::size_t i = 0, len = 0; i < text.size(); i += len == 0 ? 1 : len) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {  // no ASCII character reads right to left
      len = 1;
      continue;
    }
    if (text::is_rtl(text::utf8_at(text, i, len))) return true;
  }
  return false;
}

// A field of a form to fill in: a label and then the blank left for the
// answer, a run of three underscores or more ("Nº EXPEDIENTE: ______").
bool ends_on_blank_to_fill(std::string_view plain) {
  std::string_view t = trim(plain);
  std::size_t run = 0;
  while (run < t.size() && t[t.size() - 1 - run] == '_') ++run;
  return run >= 3 && run < t.size();
}

// Text that opens with a web address ("https://...", "www.example.org",
// "ibm.com/redbooks"): a link or an imprint, which heads nothing.
bool opens_with_web_address(std::string_view plain) {
  const std::string_view word = first_word(plain);
  if (word.find("://") != std::string_view::npos || starts_with(word, "www.")) return true;
  // A host name (letters, digits, hyphens and dots, with a dot) and a path.
  const std::size_t slash = word.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  const std::string_view host = word.substr(0, slash);
  const std::size_t dot = host.find('.');
  if (dot == std::string_view::npos || dot == 0 || host.back() == '.') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  }) && std::any_of(host.begin() + static_cast<std::ptrdiff_t>(host.rfind('.')), host.end(),
                    [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The widest gap between two items of the line that follow each other.
float widest_gap(const TextLine& line) {
  float widest = 0.0f;
  for (std::size_t k = 0; k + 1 < line.items.size(); ++k) {
    widest = std::max(widest, line.items[k + 1].x - (line.items[k].x + line.items[k].width));
  }
  return widest;
}

// The text of one item as a page number: "120", "120." or "Page 3".
bool page_number_item(const text::TextItem& item) {
  std::string_view t = trim(item.text);
  if (!t.empty() && t.back() == '.') t.remove_suffix(1);
  return is_page_number_line(t);
}

// A face's name without its subset prefix ("ABCDEF+").
std::string_view face_family(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    name.remove_prefix(7);
  }
  return name;
}

// A face's name as family and weight, where the name numbers its weight
// ("YoonGothicPro780", "Frutiger-55Roman"): the last run of two to four
// digits, after a family name of four characters or more, a subset prefix
// ("ABCDEF+") left out. A weight of 0 where the name numbers none.
std::pair<std::string_view, int> face_weight(std::string_view name) {
  name = face_family(name);
  std::size_t end = name.size();
  while (end > 0 && !(name[end - 1] >= '0' && name[end - 1] <= '9')) --end;
  std::size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (end - start < 2 || end - start > 4 || start < 4) return {name, 0};
  int weight = 0;
  for (std::size_t k = start; k < end; ++k) weight = weight * 10 + (name[k] - '0');
  return {name.substr(0, start), weight};
}

// A brand's mark set alone: one word carrying a trade mark sign
// ("Redpaper™", "Acme®"), a logo's text on a cover or a letterhead.
bool is_wordmark(std::string_view plain) {
  if (count_words(plain, 2) != 1) return false;
  const char32_t last = last_char(plain);
  return last == 0x2122 || last == 0x00AE || last == 0x2120;
}

// A line of more words than a plain heading holds that ends on a full
// stop is a sentence (a notice, an instruction), however it is set.
bool long_sentence(std::string_view plain, std::size_t words) {
  return words > kLayout.heading_plain_max_words && ends_with(plain, ".") && !ends_with(plain, "..");
}

// A month's name, full or cut short ("December", "Dec.", "Janvier"), in
// English, French, Spanish or German.
bool is_month_name(std::string_view word) {
  if (!word.empty() && word.back() == '.') word.remove_suffix(1);
  static const char* const kMonths[] = {
      "january", "february", "march", "april", "may", "june", "july", "august", "september",
      "october", "november", "december", "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep",
      "sept", "oct", "nov", "dec", "janvier", "février", "mars", "avril", "mai", "juin", "juillet",
      "août", "septembre", "octobre", "novembre", "décembre", "enero", "febrero", "marzo", "abril",
      "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre",
      "januar", "februar", "märz", "juni", "juli", "oktober", "dezember"};
  const std::string w = lower(word);
  return std::any_of(std::begin(kMonths), std::end(kMonths), [&](const char* m) { return w == m; });
}

// The line ends on a date with its month named ("December 1998", "Monday,
// December 5, 2011", "5 juin 2023"), or in figures after a name: a dateline,
// a byline or a signature, which heads nothing.
bool ends_with_dateline(std::string_view plain) {
  if (!is_ascii_digit(last_char(plain))) return false;
  const std::vector<std::string_view> words = split_words(plain);
  auto number = [](std::string_view w, std::size_t min_digits, std::size_t max_digits) {
    while (!w.empty() && (w.back() == ',' || w.back() == '.')) w.remove_suffix(1);
    return w.size() >= min_digits && w.size() <= max_digits && all_ascii_digits(w);
  };
  const std::size_t n = words.size();
  // A date in figures with a four-figure year ("06/20/2025", "2025-06-20",
  // "20.06.2025") after two words or more (a name signed and dated).
  auto figure_date = [&](std::string_view w) {
    std::size_t parts = 0;
    std::size_t year = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= w.size(); ++k) {
      if (k < w.size() && is_ascii_digit(w[k])) continue;
      if (k < w.size() && w[k] != '/' && w[k] != '-' && w[k] != '.') return false;
      const std::size_t len = k - start;
      if (len == 0 || len > 4) return false;
      year += len == 4 ? 1 : 0;
      ++parts;
      start = k + 1;
    }
    return parts == 3 && year == 1;
  };
  if (n >= 3 && figure_date(words[n - 1])) return true;
  if (n < 2 || !number(words[n - 1], 4, 4)) return false;
  if (is_month_name(words[n - 2])) return true;
  return n >= 3 && number(words[n - 2], 1, 2) && is_month_name(words[n - 3]);
}

// Three pieces of text or more set far apart on one line (gaps of
// `key_value_gap` type sizes): a row of a table's cells, a header row set
// over columns, which heads nothing.
bool row_of_cells(const TextLine& line, float size) {
  std::size_t gaps = 0;
  for (std::size_t k = 0; k + 1 < line.items.size(); ++k) {
    const auto& a = line.items[k];
    const auto& b = line.items[k + 1];
    if (visible_char_count(b.text) == 0) continue;
    if (b.x - (a.x + a.width) > kLayout.key_value_gap * std::max(size, 1.0f)) ++gaps;
  }
  return gaps >= 2;
}

// Any word of the text is a web address ("PDF Association · www.pdfa.org"):
// an imprint or a link, which heads nothing.
bool holds_web_address(std::string_view plain) {
  for (std::string_view w : split_words(plain)) {
    if (w.find("://") != std::string_view::npos || starts_with(w, "www.")) return true;
  }
  return false;
}

// A by-line: personal names joined by "and", "&" or commas, every word a
// capitalised name or an initial, with at least one initial ("Daniel V.
// Bailey and Christof Paar", "A. Smith, B. Jones"); footnote figures after
// a name are passed over. It names the authors, not a section.
bool is_byline(std::string_view plain) {
  bool joined = false;
  bool initial = false;
  std::size_t names = 0;
  for (std::string_view w : split_words(plain)) {
    while (!w.empty() && (is_ascii_digit(w.back()) || w.back() == ',' || w.back() == '*')) {
      joined = joined || w.back() == ',';
      w.remove_suffix(1);
    }
    if (w.empty() || w == ",") {
      joined = true;
      continue;
    }
    if (w == "and" || w == "&") {
      joined = true;
      continue;
    }
    const char32_t c = first_char(w);
    if (!is_upper(c)) return false;
    if (w.size() == 2 && w[1] == '.') initial = true;
    ++names;
  }
  return joined && initial && names >= 3;
}

// The length of the short label that opens a field ("Date: ", "Location: "):
// at most `key_value_label_words` words without figures, then a colon and a
// space; 0 when the text opens with none.
std::size_t field_label_length(std::string_view plain) {
  const std::size_t colon = plain.find(": ");
  if (colon == std::string_view::npos || colon == 0) return 0;
  const std::string_view label = plain.substr(0, colon);
  if (count_words(label, kLayout.key_value_label_words + 1) > kLayout.key_value_label_words) return 0;
  bool letters = false;
  for (std::size_t k = 0, len = 0; k < label.size(); k += len == 0 ? 1 : len) {
    const char32_t c = text::utf8_at(label, k, len);
    if (is_number_category(c)) return 0;
    letters = letters || is_letter(c);
  }
  return letters ? colon + 2 : 0;
}

// An amount, an address or a time ("₹67,845 crore", "1309 S. Mary Avenue
// 7:30 a.m."): a figure that numbers no section opens the text (after a
// currency sign or another mark), and it holds at least half as many
// figures as letters.
bool opens_with_figure_value(std::string_view plain) {
  std::size_t start = 0;
  for (std::size_t len = 0; start < plain.size(); start += len == 0 ? 1 : len) {
    const char32_t c = text::utf8_at(plain, start, len);
    if (is_letter(c) || is_number_category(c) || is_space_char(c)) break;
  }
  const std::string_view rest = plain.substr(start);
  if (rest.empty() || !is_ascii_digit(rest.front()) || section_number_length(rest) > 0) return false;
  const CharKinds kinds = char_kinds(rest);
  return 2 * kinds.digits >= kinds.letters;
}

// "Label: value" whose value is a figure or a date ("Case No.: 09-13654",
// "Date: Friday, March 13, 2009", "Budget: +5,561,000"): a field's label,
// then a value that opens with a figure (after a sign, a dollar or a
// bracket) or names a month. A record states a value; a heading names what
// follows ("Step 1: Concept Development" opens with words). So does a line
// that is an amount, an address or a time.
bool states_a_value(std::string_view plain) {
  if (opens_with_figure_value(plain)) return true;
  const std::size_t label = field_label_length(plain);
  if (label == 0) return false;
  std::string_view value = trim(plain.substr(label));
  const std::vector<std::string_view> value_words = split_words(value);
  if (std::any_of(value_words.begin(), value_words.end(), [](std::string_view w) {
        while (!w.empty() && (w.back() == ',' || w.back() == '.')) w.remove_suffix(1);
        return is_month_name(w);
      })) {
    return true;
  }
  while (!value.empty() && std::string_view("+-$(").find(value.front()) != std::string_view::npos) {
    value.remove_prefix(1);
  }
  return !value.empty() && is_ascii_digit(value.front());
}

// The text without the closing brackets and quotation marks it ends on:
// "(He cries out.)" ends on its full stop.
std::string_view without_closers(std::string_view plain) {
  // A loop, not a call for each mark: a line may end on any number of them.
  std::string_view t = trim_end(plain);
  for (bool more = true; more;) {
    while (!t.empty() && std::string_view(")]}\"'").find(t.back()) != std::string_view::npos) {
      t.remove_suffix(1);
    }
    more = false;
    for (std::string_view mark : {"\u2019", "\u201D", "\u00BB"}) {
      if (ends_with(t, mark)) {
        t = trim_end(t.substr(0, t.size() - mark.size()));
        more = true;
        break;
      }
    }
  }
  return t;
}

// A section's mark standing for its title: a roman numeral ("II", "IV.")
// or a capital letter with a full stop ("B.").
bool is_section_mark(std::string_view plain) {
  std::string_view t = trim(plain);
  const bool stop = !t.empty() && t.back() == '.';
  if (stop) t.remove_suffix(1);
  if (t.empty() || t.size() > 6) return false;
  if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z' && stop) return true;
  return std::all_of(t.begin(), t.end(), [](char c) { return c == 'I' || c == 'V' || c == 'X'; });
}

}  // namespace

// The face that sets most of the visible text of the lines.
std::string main_face(std::span<const TextLine> page_lines) {
  std::map<std::string_view, std::size_t> chars;
  for (const auto& line : page_lines) {
    for (const auto& item : line.items) chars[item.base_font] += visible_char_count(item.text);
  }
  std::string_view best;
  std::size_t most = 0;
  for (const auto& [face, n] : chars) {
    if (n > most) {
      most = n;
      best = face;
    }
  }
  return std::string(best);
}

// Most of the visible text of the lines set at `text_size` is bold, on
// enough such lines to tell (a form or a notice set in bold throughout).
bool bold_text(std::span<const TextLine> page_lines, float text_size) {
  std::size_t lines = 0;
  std::size_t chars = 0;
  std::size_t bold = 0;
  for (const auto& line : page_lines) {
    if (line.items.empty() || size_key(line_size(line, text_size)) != size_key(text_size)) continue;
    ++lines;
    for (const auto& item : line.items) {
      const std::size_t n = visible_char_count(item.text);
      chars += n;
      if (item.bold) bold += n;
    }
  }
  return lines >= kLayout.bold_page_min_lines && 2 * bold > chars;
}

// The line is set in a heavier weight of the face of the page's text
// (YoonGothicPro780 over YoonGothicPro740): a weight that its face's name
// numbers, not one that it calls bold.
bool BlockRules::heavier_face() const {
  const auto [family, weight] = face_weight(page_face);
  if (weight == 0) return false;
  bool any = false;
  for (const auto& item : cur->items) {
    if (visible_char_count(item.text) == 0) continue;
    const auto [f, w] = face_weight(item.base_font);
    if (f != family || w <= weight) return false;
    any = true;
  }
  return any;
}

// The line is set wholly in a face other than the page's text face and the
// face the line under it opens in (subset prefixes aside): a face kept for
// the line, as a bold one is, where the face's name tells no weight.
bool BlockRules::face_of_its_own(const TextLine* next) const {
  if (!next || cur->items.empty()) return false;
  std::string_view below;
  for (const auto& item : next->items) {
    if (visible_char_count(item.text) == 0) continue;
    below = face_family(item.base_font);
    break;
  }
  const std::string_view text_face = face_family(page_face);
  bool any = false;
  for (const auto& item : cur->items) {
    if (visible_char_count(item.text) == 0) continue;
    const std::string_view face = face_family(item.base_font);
    if (face.empty() || face == text_face || face == below) return false;
    any = true;
  }
  return any && !below.empty();
}

// Headings: the level of a heading line, 0 for any other. A tag gives its
// level; otherwise a line heads what follows by its size against the
// body's, or by standing out (rare size, emphasis, set apart).
int BlockRules::heading_level() {
  const TextLine& line = *cur;
  int level = 0;
  if (role) {
    int role_level = role_heading_level(*role);
    if (role_level > 0 && !a.suppressed_levels.count(role_level)) level = role_level;
  }
  // A line of three bytes or fewer heads a section only as a centred
  // section mark ("II", "B."): no other rule reads so short a line.
  const bool mark_only = plain.size() <= 3;
  if (level == 0 && options.detect_headings && (!mark_only || is_section_mark(plain))) {
    bool tests = true;
    const BarLine* on_bar = alone_on_bar(page_bars, line);
    // A line set clearly lower than the open item's lines follow each other
    // is no next line of it (as the list rules read it).
    if (e.list_open && !line.items.empty() && dy >= 0.0f && dy <= a.para_gap &&
        !(list_pitch > 0.0f && dy > kLayout.list_pitch_ratio * list_pitch) &&
        list_x - kLayout.list_indent_slack <= x && x <= list_x + kLayout.list_reach) {
      // A bold line under an item whose last line, in no bold, ends its
      // sentence is no next line of it either: a head after the list.
      const bool bold_after_item = bold_marks && ends_closed(list_plain) &&
                                   list_last < lines.size() && !line_all_bold(lines[list_last]);
      tests = is_list_item(plain) || bold_after_item;
    }
    // Page furniture ("Page 3", "3 of 10"), numbers and codes, contents
    // entries and listing lines are never headings by their size or rarity.
    // A line in a face found monospaced by its widths is a listing line
    // too, or an address set like one: it stays text, and no heading. A
    // line set as large as a heading is none: a few headings of one
    // proportional face can advance alike by chance, and a listing is
    // set at the body's size.
    const bool monospaced_line =
        !monospaced.empty() && size_ratio(size, body) < kLayout.heading_size_ratio &&
        mostly_in(line, [&](const text::TextItem& item) {
          return monospaced.count(item.base_font) > 0;
        });
    // Each test below only turns a line down: once one has, the rest are
    // not asked.
    if (tests && (words > kLayout.heading_max_words || starts_with_bullet(plain) ||
        is_page_number_line(plain) || numbers_or_symbols(plain) || opens_with_web_address(plain) ||
        code_line ||
        monospaced_line ||
        marker_glyph || dash_marker || !dash_lead.empty() || ends_mid_phrase(plain) ||
        a.phrase_runs.count(i) > 0 || runs_on_below() || carries_on_above() ||
        by_page_number() || carries_page_number() ||
        (flush_right() && at_page_edge()) || is_wordmark(plain) ||
        label_over_lone_value() || long_sentence(plain, words) || ends_with_dateline(plain) ||
        ends_on_blank_to_fill(plain) ||
        colon_lead_in())) {
      tests = false;
    }
    if (tests && (in_prose_block() || in_stack_of_short_lines() || states_a_value(plain) || field_of_record() ||
                  contents_entry() || labels_figure_below() || running_head_over_title() ||
                  is_byline(plain) || row_of_cells(*cur, size) || holds_web_address(plain) ||
                  beside_page_foot())) {
      tests = false;
    }
    if (tests) {
      const float ratio = size_ratio(size, body);
      bool score_rule = true;
      const bool page_text = runs_at_page_size(size);
      // A line barely larger than the body, in no emphasis and as long as a
      // sentence, is read by the score rule.
      const bool plain_sentence = ratio < kLayout.heading_level3_ratio &&
                                  words > kLayout.heading_plain_max_words && !marked_beyond_size();
      if (!mark_only && ratio >= kLayout.heading_size_ratio && !page_text && !plain_sentence) {
        if (a.level_count > 0) {
          for (std::size_t k = 0; k < a.level_count; ++k) {
            if (std::fabs(size - a.heading_sizes[k]) < 0.5f) {
              level = static_cast<int>(k) + 1;
              break;
            }
          }
          if (level == 0 && ratio >= kLayout.heading_level2_ratio) {
            level = static_cast<int>(std::min<std::size_t>(a.level_count + 1, 4));
          }
          score_rule = level == 0;
        } else {
          level = ratio >= kLayout.heading_level1_ratio   ? 1
                  : ratio >= kLayout.heading_level2_ratio ? 2
                  : ratio >= kLayout.heading_level3_ratio ? 3
                                                     : 4;
          score_rule = false;
        }
        if (level > 0 && (side_label(level) || deck_between_heads(level))) return 0;
      }
      // On a page set in smaller type than the document (a brochure, a
      // sidebar page, a document in small print throughout, which does not
      // set the body size), a bold line set larger than the page's own text
      // stands out from it as well.
      const bool above_small_page = all_bold && page_body > 0.0f && page_body < body &&
                                    size_key(size) > size_key(page_body);
      // In a document in small print throughout, such a line set as much
      // larger than that text as a heading by its size is than the body
      // heads what follows by its size.
      const bool heads_small_page = a.small_print && above_small_page &&
                                    size_ratio(size, page_body) >= kLayout.heading_size_ratio;
      // A line in small capitals sets its capitals at the body size and the
      // rest smaller: its largest size counts.
      float shown = size;
      if (in_capitals(plain)) {
        for (const auto& item : line.items) shown = std::max(shown, item.font_size);
      }
      // A bold line set apart above and below heads a section a size below
      // the body's. What is below may be a table: a line set close over
      // one is its title.
      const TextLine* below = next_on_page(i);
      const float table_top = table_right_below();
      // (Not a row of cells set far apart: a table's header.)
      const bool cells_apart = widest_gap(line) > kLayout.key_value_gap * size;
      const bool bold_apart = bold_marks && std::fabs(dy) > a.para_gap &&
                              (!below || line.y - below->y > a.para_gap) &&
                              !(line.y - table_top <= a.para_gap) &&
                              size >= kLayout.heading_apart_min_size_ratio * body && !cells_apart;
      // Near the body's size or above it; on a page read against its own
      // small print, not below that print (a running head set smaller), nor
      // a row of cells set far apart in it.
      const auto large_enough = [&](float shown_size) {
        return text_body < body ? size_key(shown_size) >= size_key(text_body) && !cells_apart
                                : shown_size >= kLayout.heading_min_size_ratio * body;
      };
      // The document's last line heads nothing (a running foot, a note),
      // unless a table or an image is written after it, or it is the title
      // of a head band, whose text follows it. (On a page before it, a head
      // may stand over what the next page holds.)
      const auto block_after = [&](const std::vector<std::size_t>& slots) {
        return std::any_of(slots.begin(), slots.end(),
                           [&](std::size_t slot) { return slot > i - page_first; });
      };
      const bool last_line = i + 1 >= lines.size() && cur == &lines[i] && !block_after(e.table_slots) &&
                             !block_after(e.image_slots);
      // A short line alone on a bar across a column (a section title on a
      // shaded band) is set apart by the bar as by space or size, even a
      // size below the body's; a label in a figure's box is none.
      const bool bar_head = !mark_only && on_bar && words <= kLayout.heading_plain_max_words &&
                            !is_lower(first_char(plain)) && size >= kBarHeadMinSize * body &&
                            on_bar->bar_width >= kBarHeadMinWidth * (page_right - page_left);
      if (score_rule && !last_line &&
          (bar_head || ((large_enough(shown) || above_small_page || bold_apart) &&
                        (mark_only ? centred_section_mark()
                                   : heads_small_page || centred_section_mark() || scored_heading())))) {
        level = static_cast<int>(std::max<std::size_t>(a.level_count, 1)) + 1;
        if (deck_between_heads(level)) level = 0;
      }
    }
  }
  return level;
}

// A section's mark alone on its line ("II", "B."), centred on the page's
// text between a closed sentence and a new paragraph that opens left of
// it: a court opinion's section head, set in the text's face and spacing.
bool BlockRules::centred_section_mark() const {
  if (!is_section_mark(plain) || cur->items.empty() || at_page_edge() ||
      !(page_right > page_left)) {
    return false;
  }
  const float middle = (left_edge(*cur) + right_edge(*cur)) / 2.0f;
  if (std::fabs(middle - (page_left + page_right) / 2.0f) > kLayout.lone_heading_indent_slack) {
    return false;
  }
  const TextLine& above = lines[i - 1];
  const TextLine* below = next_on_page(i);
  if (above.items.empty() || !below || below->items.empty() ||
      !ends_closed(plain_text(above)) || !(left_edge(*below) < left_edge(*cur))) {
    return false;
  }
  return is_upper(first_char(plain_text(*below)));
}

// A label set over a larger heading but aside from it, neither at its left
// edge nor over its middle (a cover's "Front cover" over the title): the
// heading below heads what follows, the label nothing.
bool BlockRules::side_label(int level) const {
  const TextLine* below = next_text_on_page(i);
  if (!below || below->items.empty() || cur->items.empty() || !(line_size(*below, body) > size)) {
    return false;
  }
  const auto [below_heading, below_level] =
      markdown::heading_level(*below, a.heading_sizes, a.level_count, roles, body);
  if (!below_heading || below_level >= level) return false;
  auto middle = [](const TextLine& l) { return (left_edge(l) + right_edge(l)) / 2.0f; };
  return std::fabs(left_edge(*below) - left_edge(*cur)) > kLayout.lone_heading_indent_slack &&
         std::fabs(middle(*below) - middle(*cur)) > kLayout.lone_heading_indent_slack;
}

// Most lines of a page set in one size larger than the document's body
// are that page's running text, not a run of headings: whether `line_size`
// is that size.
bool BlockRules::runs_at_page_size(float line_size) const {
  PageTextSize page;
  page.size = page_body;
  page.lines_at_size = page_body_lines;
  page.lines = page_lines;
  return page_runs_at(page, line_size);
}

// The deck under a title (a subtitle, a tagline) or a line between two
// heads: set right under a heading of its own rank or a higher one and right
// over another such heading, it heads no text, so it is none.
bool BlockRules::deck_between_heads(int level) const {
  if (i <= page_first || last_heading != i - 1 || last_heading_level > level) return false;
  const TextLine* below = next_text_on_page(i);
  if (!below || below->items.empty() || cur->items.empty()) return false;
  // (Under its title, across from it: the head of another column read
  // before it is no title of it.)
  const TextLine& above = lines[i - 1];
  if (above.items.empty() || !(left_edge(above) < right_edge(*cur)) ||
      !(left_edge(*cur) < right_edge(above))) {
    return false;
  }
  // (The page's running text is no head by its size.)
  const auto [below_heading, below_level] =
      markdown::heading_level(*below, a.heading_sizes, a.level_count, roles, body);
  return below_heading && below_level <= level &&
         !(runs_at_page_size(line_size(*below, body)) && !line_all_bold(*below));
}

// A line at the foot of its page set beside other text at its height (a
// logo or a name beside a report's "Prepared by" block), with no text under
// it on the page: it closes the page and heads nothing. A heading that
// closes a page, over what the next page holds, stands alone on its line.
bool BlockRules::beside_page_foot() const {
  if (cur->items.empty()) return false;
  float bottom = cur->items[0].y;
  float top = bottom;
  for (const auto& it : cur->items) {
    bottom = std::min(bottom, it.y);
    top = std::max(top, it.y + it.font_size);
  }
  const float left = left_edge(*cur);
  const float right = right_edge(*cur);
  // Text at the line's height beside it, not over or under its extent.
  const auto beside = [&](const TextLine& other) {
    if (other.items.empty() || other.page != cur->page) return false;
    float other_top = other.items[0].y;
    for (const auto& it : other.items) other_top = std::max(other_top, it.y + it.font_size);
    return other_top > bottom && other.y < top &&
           (right_edge(other) < left || left_edge(other) > right);
  };
  bool side = i > page_first && beside(lines[i - 1]);
  // Only the few lines set at its height may follow it on the page.
  constexpr std::size_t kMaxBeside = 8;
  std::size_t k = i + 1;
  for (; k < lines.size() && lines[k].page == cur->page; ++k) {
    if (lines[k].items.empty()) continue;
    if (k > i + kMaxBeside || !beside(lines[k])) return false;
    side = true;
  }
  return side;
}

// The first line under line k on its page that holds a letter: a lone mark
// set between (a registered sign, a footnote number) is passed over.
const TextLine* BlockRules::next_text_on_page(std::size_t k) const {
  for (const TextLine* below = next_on_page(k); below; below = next_on_page(++k)) {
    const std::string text = plain_text(*below);
    for (std::size_t n = 0, len = 0; n < text.size(); n += len == 0 ? 1 : len) {
      if (is_letter(text::utf8_at(text, n, len))) return below;
    }
  }
  return nullptr;
}

// The line stands out from the running text by more than its size: bold,
// a heavier weight, italics, capitals or a section's number.
bool BlockRules::marked_beyond_size() const {
  return bold_marks || heavier_face() || line_all_italic(*cur) || in_capitals(plain) ||
         opens_with_section_number(plain);
}

// A label ending in a colon right over its value, a short line that stands
// alone under it ("For more information:" over a web address): a field
// set over two lines, which heads nothing.
bool BlockRules::label_over_lone_value() const {
  if (!ends_with(plain, ":")) return false;
  const TextLine* value = next_on_page(i);
  if (!value || cur->y - value->y > a.para_gap ||
      std::fabs(left_edge(*value) - left_edge(*cur)) > kLayout.lone_heading_indent_slack) {
    return false;
  }
  const std::string value_plain = plain_text(*value);
  if (count_words(value_plain, kLayout.key_value_label_words + 1) > kLayout.key_value_label_words ||
      ends_with(value_plain, ":")) {
    return false;
  }
  const TextLine* after = next_on_page(i + 1);
  return !after || value->y - after->y > a.para_gap;
}

// A field ("Location: United States Trustee's Office") right under or over
// a field that states a value, at one left edge ("Date: Friday, March 13,
// 2009"): one of the fields of a record (a notice's meeting, an invoice's
// head), which heads nothing. The fields may stand a little further apart
// than lines of text (up to two of their sizes).
bool BlockRules::field_of_record() const {
  const std::size_t label = field_label_length(plain);
  if (label == 0 || label >= plain.size() || cur->items.empty()) return false;
  for (std::size_t k : {i - 1, i + 1}) {
    if (k >= lines.size() || lines[k].page != cur->page || lines[k].items.empty()) continue;
    const float pitch = std::fabs(lines[k].y - cur->y);
    if (pitch > std::max(a.para_gap, 2.0f * size) ||
        std::fabs(left_edge(lines[k]) - left_edge(*cur)) > 2.0f) {
      continue;
    }
    if (states_a_value(plain_text(lines[k]))) return true;
  }
  return false;
}

// A line ending in a colon leads into what follows: it names a section
// only as a short name ("Assessment Area:"). A clause ("An old journal,
// clearly much beloved:"), or a label right over a heading set no smaller
// ("Not To Be Published:" over the court's title), heads nothing.
bool BlockRules::colon_lead_in() const {
  if (!ends_with(plain, ":")) return false;
  if (plain.find(',') != std::string::npos) return true;
  const TextLine* below = next_text_on_page(i);
  if (!below || below->items.empty()) return false;
  return markdown::heading_level(*below, a.heading_sizes, a.level_count, roles, body).first &&
         size_key(line_size(*below, body)) >= size_key(size);
}

// The top of the table written right after the current line, under it and
// across from it; minus infinity when there is none.
float BlockRules::table_right_below() const {
  float top = -std::numeric_limits<float>::infinity();
  auto it = e.tables.find(current_page);
  if (it == e.tables.end() || cur->items.empty()) return top;
  for (std::size_t j = 0; j < it->second.size() && j < e.table_slots.size(); ++j) {
    const PlacedBlock& b = it->second[j];
    if (e.table_slots[j] != i - page_first + 1 || !(b.y < cur->y)) continue;
    if (b.right > b.left && (right_edge(*cur) < b.left || left_edge(*cur) > b.right)) continue;
    top = std::max(top, b.y);
  }
  return top;
}

// Running text, whatever its size or weight: the line below it, in the
// same size and block, carries on its sentence in lower case. (A heading
// set over two lines was made one line by the analysis.)
// Its pitch is measured in its own size: the document's paragraph gap
// may come from text of another size.
bool BlockRules::runs_on_below() const {
  const TextLine* next = next_on_page(i);
  if (!next || cur->items.empty() || size_key(line_size(*next, body)) != size_key(size) ||
      ends_closed(plain)) {
    return false;
  }
  const float dy_below = cur->y - next->y;
  // (On a page read against its own small print, by that print's gap.)
  const float gap = text_body < body ? page_gap() : a.para_gap;
  if (!(dy_below <= std::max(gap, kLayout.running_pitch_sizes * size)) ||
      !(left_edge(*next) < right_edge(*cur)) || !(left_edge(*cur) < right_edge(*next))) {
    return false;
  }
  const std::string next_plain = plain_text(*next);
  if (!is_lower(first_char(next_plain)) || is_list_item(next_plain)) return false;
  // Two lines alone in their size are a paragraph only when the second ends
  // its sentence (a heading too long for one line wraps without a stop), or
  // the first breaks a word.
  if (ends_with(plain, "-")) return true;
  const TextLine* third = next_on_page(i + 1);
  const bool run_goes_on = third && size_key(line_size(*third, body)) == size_key(size) &&
                           next->y - third->y <= std::max(gap, kLayout.running_pitch_sizes * size);
  return run_goes_on || ends_closed(next_plain);
}

// A line set right above or below the page's number ("Page 8 of 11") is
// part of the running head or foot that carries it. The two stand at the
// page's top or foot, no other line of the page beyond them: a figure set
// inside the page (a superscript split off its line, a footnote's mark)
// carries no running head.
bool BlockRules::by_page_number() const {
  auto at_top_or_foot = [&](std::size_t k) {
    // The heights of the page's lines, in order, read once per page.
    if (page_heights_first != page_first) {
      page_heights.clear();
      for (std::size_t n = page_first; n < lines.size() && lines[n].page == cur->page; ++n) {
        const TextLine& l = lines[n];
        if (!l.items.empty() && std::isfinite(l.y)) page_heights.push_back(l.y);
      }
      std::sort(page_heights.begin(), page_heights.end());
      page_heights_first = page_first;
    }
    // Lines set above the number and below it, the line judged aside.
    const float y = lines[k].y;
    const auto first = page_heights.begin();
    const auto last = page_heights.end();
    const auto above = (last - std::upper_bound(first, last, y)) - (cur->y > y ? 1 : 0);
    const auto below = (std::lower_bound(first, last, y) - first) - (cur->y < y ? 1 : 0);
    return above == 0 || below == 0;
  };
  for (std::size_t k : {i - 1, i + 1}) {
    if (k >= lines.size() || lines[k].page != cur->page || lines[k].items.empty()) continue;
    if (std::fabs(lines[k].y - cur->y) <= a.para_gap && is_page_number_line(plain_text(lines[k])) &&
        at_top_or_foot(k)) {
      return true;
    }
  }
  return false;
}

// A line set flush right, clear of the page's left half and not at the
// left edge of the line above or below it (a byline, a date, a running
// head in the corner), heads nothing by its rarity: a heading starts where
// its text starts. Right-to-left text starts at the right.
bool BlockRules::flush_right() const {
  const TextLine& line = *cur;
  auto shares_left = [&](std::size_t k) {
    return k < lines.size() && lines[k].page == line.page && !lines[k].items.empty() &&
           std::fabs(left_edge(lines[k]) - left_edge(line)) <= 2.0f;
  };
  return !line.items.empty() && !has_rtl(plain) && page_right > page_left &&
         right_edge(line) >= page_right - body &&
         left_edge(line) > page_left + 0.6f * (page_right - page_left) &&
         !shares_left(i - 1) && !shares_left(i + 1);
}

// The first or the last line of its page: where running heads and feet
// stand.
bool BlockRules::at_page_edge() const {
  return i == page_first || i + 1 >= lines.size() || lines[i + 1].page != cur->page;
}

// A running head or foot that carries the page's number in an item of its
// own, set apart from its text at the line's end ("Diagnostic tools and
// software      120"), at the top or foot of its page. (A number set apart
// at a line's start is as often a section's.)
bool BlockRules::carries_page_number() const {
  return at_page_edge() && ends_on_number_apart();
}

// The line's last item is a page's number set apart from its text by a wide
// gap.
bool BlockRules::ends_on_number_apart() const {
  const auto& items = cur->items;
  if (items.size() < 2) return false;
  const float apart = kLayout.running_number_gap_sizes * std::max(size, 1.0f);
  const text::TextItem& last = items.back();
  const text::TextItem& before = items[items.size() - 2];
  return page_number_item(last) && last.x - (before.x + before.width) > apart;
}

// A contents entry set without leader dots: a section's number, its title
// and, apart at the right, the page it starts on ("1 Introduction    1").
bool BlockRules::contents_entry() const {
  return is_ascii_digit(first_char(plain)) && ends_on_number_apart();
}

// The page's first line, set above the text, when a heading set larger
// comes below it (in the next few lines): a running head or a letterhead's
// name, not a head of its own; the title below heads the page. (A short
// label set larger than the text right over the title, "Chapter 3", is a
// heading.)
bool BlockRules::running_head_over_title() const {
  constexpr std::size_t kReach = 5;
  if (i != page_first || cur->items.empty()) return false;
  const bool large = size_key(size) > size_key(text_body);
  for (std::size_t k = i + 1; k < lines.size() && k <= i + kReach && lines[k].page == cur->page; ++k) {
    const TextLine& below = lines[k];
    if (below.items.empty() || !(line_size(below, body) > kLayout.running_head_title_ratio * size)) continue;
    if (markdown::heading_level(below, a.heading_sizes, a.level_count, roles, body).first &&
        !numbers_or_symbols(plain_text(below))) {
      return !(large && words <= 2 && k == i + 1);
    }
  }
  return false;
}

// A short line set right over a figure set larger than itself (a report's
// "BY REVENUE" over its amount): the label of that figure.
bool BlockRules::labels_figure_below() const {
  const TextLine* below = next_on_page(i);
  if (!below || !(line_size(*below, body) > kLayout.heading_size_ratio * size)) return false;
  if (!(cur->y - below->y <= std::max(a.para_gap, kLayout.running_pitch_sizes * line_size(*below, body)))) {
    return false;
  }
  const CharKinds value = char_kinds(plain_text(*below));
  return value.digits > 0 && value.digits >= value.letters;
}

// Running text too: a line as long as a sentence in a block of lines of its
// size, set at one pitch and about one left edge, that holds a line as long
// as a line of prose (a paper's text set larger than its abstract, a deck
// under a title). A heading set over lines was made one line by the
// analysis. The block is looked at a few lines each way.
bool BlockRules::in_prose_block() const {
  if (words <= kLayout.heading_plain_max_words || cur->items.empty()) return false;
  constexpr std::size_t kReach = 8;
  auto same_block = [&](const TextLine& upper, const TextLine& lower) {
    if (upper.page != lower.page || upper.items.empty() || lower.items.empty()) return false;
    const float s = line_size(upper, body);
    const float pitch = upper.y - lower.y;
    return size_key(line_size(lower, body)) == size_key(s) && pitch > 0.0f &&
           pitch <= kLayout.prose_pitch_sizes * s &&
           std::fabs(left_edge(upper) - left_edge(lower)) <= kLayout.first_line_indent_sizes * s;
  };
  bool in_block = false;
  bool prose = words >= kLayout.prose_line_words;
  for (std::size_t k = i, n = 0; k > 0 && n < kReach && same_block(lines[k - 1], lines[k]); --k, ++n) {
    in_block = true;
    prose = prose || prose_line(k - 1);
  }
  for (std::size_t k = i, n = 0; k + 1 < lines.size() && n < kReach && same_block(lines[k], lines[k + 1]);
       ++k, ++n) {
    in_block = true;
    prose = prose || prose_line(k + 1);
  }
  return in_block && prose;
}

// A line as long as a line of prose; read once per line of the page, as
// each line of a block is looked at from every line near it.
bool BlockRules::prose_line(std::size_t k) const {
  const std::size_t slot = k - page_first;
  if (slot < prose_lines.size() && prose_lines[slot] >= 0) return prose_lines[slot] != 0;
  const bool prose = count_words(plain_text(lines[k]), kLayout.prose_line_words) >= kLayout.prose_line_words;
  if (slot < prose_lines.size()) prose_lines[slot] = prose ? 1 : 0;
  return prose;
}

// A short line in a stack of at least three short lines of its size and
// emphasis set flush at one left edge at their line pitch (an address, a
// letterhead, a list of names): one of a block of like lines, which heads
// nothing. The stack is looked for among the page's lines a few either side
// in reading order, where a column beside it may interleave.
bool BlockRules::in_stack_of_short_lines() const {
  constexpr std::size_t kReach = 8;
  constexpr std::size_t kMaxWords = 6;
  if (words > kMaxWords || cur->items.empty()) return false;
  const float left = left_edge(*cur);
  const std::int32_t key = size_key(size);
  const bool italic = line_all_italic(*cur);
  // The line at one pitch above (`up`) or below line k, in the stack.
  auto next_in_stack = [&](std::size_t k, bool up) -> std::optional<std::size_t> {
    const std::size_t from = k > kReach ? k - kReach : 0;
    const std::size_t to = std::min(lines.size(), k + kReach + 1);
    for (std::size_t n = from; n < to; ++n) {
      const TextLine& o = lines[n];
      if (n == k || o.page != cur->page || o.items.empty()) continue;
      const float pitch = up ? o.y - lines[k].y : lines[k].y - o.y;
      if (size_key(line_size(o, body)) == key && pitch > 0.0f &&
          pitch <= kLayout.prose_pitch_sizes * size && std::fabs(left_edge(o) - left) <= 2.0f &&
          line_all_bold(o) == all_bold && line_all_italic(o) == italic &&
          count_words(plain_text(o), kMaxWords + 1) <= kMaxWords) {
        return n;
      }
    }
    return std::nullopt;
  };
  std::size_t stack = 1;
  for (bool up : {true, false}) {
    std::size_t k = i;
    for (std::size_t steps = 0; steps < 2 && stack < 3; ++steps) {
      const auto n = next_in_stack(k, up);
      if (!n) break;
      ++stack;
      k = *n;
    }
  }
  return stack >= 3;
}

// Running text too: a line opening in lower case right under a line of
// text that ends no sentence goes on with that sentence, whatever its size.
bool BlockRules::carries_on_above() const {
  return e.paragraph_open && prev_text + 1 == i && is_lower(first_char(plain)) &&
         !ends_closed(prev_plain);
}

// Headings by score: a line near or above the body size heads what follows
// when it is rare in size, emphasised, opens no paragraph and is no
// sentence, label, field or byline.
bool BlockRules::scored_heading() const {
  const TextLine& line = *cur;
  // On a page read against its own small print, a size is rare among
  // all the lines, small print included (none of it counts for the body).
  const bool small = text_body < body;
  const auto& histogram = small ? a.all_sizes : a.size_histogram;
  const std::uint64_t total = small ? a.all_total : a.total;
  float rarity = 0.0f;
  if (total > 0) {
    auto it = histogram.find(size_key(size));
    std::uint64_t count = it == histogram.end() ? 0 : it->second;
    rarity = 1.0f - static_cast<float>(count) / static_cast<float>(total);
  }
  // A short line set apart counts as a heading only where it stands
  // out from the running text (bold, italic, larger, in capitals or
  // numbered as a section): a plain line alone (a label in a figure,
  // a name) heads nothing.
  const bool stands_out = marked_beyond_size() || size_key(size) > size_key(text_body);
  const bool short_heading = a.short_headings.count(i) > 0 && stands_out;
  const TextLine* next = next_on_page(i);
  // An italic line that opens a paragraph in the upright face below
  // it is a run-in heading set on a line of its own; an italic
  // paragraph goes on in italics, and an italic phrase that fills
  // its line wraps into the next.
  auto extent = [](const TextLine& l) {
    return l.items.back().x + l.items.back().width - l.items[0].x;
  };
  const bool italic_lead =
      !all_bold && next && words >= 2 && words <= 8 && line_all_italic(line) &&
      !line_all_italic(*next) && !ends_with_any(without_closers(plain), ".,;:") &&
      line.y - next->y <= 2.0f * a.para_gap &&
      (std::fabs(next->items[0].x - x) <= 5.0f ||
       (next->items[0].x > x && next->items[0].x - x <= kLayout.first_line_indent_sizes * size)) &&
      extent(line) <= 0.7f * extent(*next);
  // A short bold label right over its short value, in a run of such pairs
  // at one left edge (a letterhead's "Invoice Date" over the date, then
  // "Invoice Number" over the number), is a field of a record as well.
  const bool label_over_value = [&] {
    auto pair_at = [&](std::size_t k) {
      if (k + 1 >= lines.size()) return false;
      const TextLine& label = lines[k];
      const TextLine& value = lines[k + 1];
      if (label.page != line.page || value.page != line.page || label.items.empty() ||
          value.items.empty() || !line_all_bold(label) || line_all_bold(value)) {
        return false;
      }
      const float gap = label.y - value.y;
      return count_words(plain_text(label)) <= kLayout.key_value_label_words &&
             count_words(plain_text(value)) <= kLayout.key_value_label_words && gap > 0.0f &&
             gap <= a.para_gap && std::fabs(label.items[0].x - x) <= 5.0f &&
             std::fabs(value.items[0].x - x) <= 5.0f;
    };
    return pair_at(i) && (pair_at(i + 2) || (i >= 2 && pair_at(i - 2)));
  }();
  // A word set apart in italics, in a face of its own (neither the page's
  // text face nor that of the paragraph under it) or larger than the page's
  // text heads that paragraph as a bold one does (a report's "Governance"
  // in italics, a voucher's "Instructions" in a face that names no weight,
  // a cheat sheet's "Methods" a size above its small print); so does a
  // short line in capitals at the text's size (a table's title, a paper's
  // "MATERIALS AND METHODS").
  const bool marked_word = words == 1 && (line_all_italic(line) || face_of_its_own(next) ||
                                          size_key(size) > size_key(text_body));
  const bool capitals_line =
      words >= 2 && words <= kLayout.heading_plain_max_words && in_capitals(plain);
  const bool lone_word_apart = !all_bold && (marked_word || capitals_line) &&
                               lone_word_heads_paragraph(next) && heads_a_block(next);
  const bool emphasised = bold_marks || italic_lead || lone_word_apart;
  // A line set above the body size with text below the body size
  // right under it is the label of a figure or a banner over small
  // print, not a heading. (A lone mark such as a footnote number
  // does not count as text.)
  // In a document in small print throughout, small print is small beside
  // the page's own text.
  const float print = a.small_print ? std::min(body, page_body) : body;
  const bool over_small_print = next && size_key(size) > size_key(body) &&
                                line_size(*next, body) < 0.95f * print &&
                                count_words(plain_text(*next)) >= 2;
  float score = 0.5f * rarity + (emphasised ? 0.3f : 0.0f) +
                (e.paragraph_open ? 0.0f : 0.2f) + (short_heading ? 0.3f : 0.0f);
  // A bold line that wraps (long, or broken inside a word) into the
  // next line at the same size and indent is a sentence: a bold
  // paragraph or a run-in lead, not a heading.
  const bool flows_on = next && line.y - next->y <= a.para_gap &&
                        line_size(*next, body) == size &&
                        std::fabs(next->items[0].x - x) <= 5.0f;
  // So is a bold lead that ends on a full stop: a run-in head its
  // paragraph goes on after. Set as a paragraph's indented first line, it
  // fills the measure to the right edge of the line under it.
  const bool indented_first =
      next && line.y - next->y <= a.para_gap && line_size(*next, body) == size &&
      next->items[0].x < x - 5.0f && x - next->items[0].x <= kLayout.first_line_indent_sizes * size &&
      std::fabs(right_edge(line) - right_edge(*next)) <= 2.0f;
  const bool bold_flow = all_bold && (words > 8 || ends_with(plain, "-") || ends_with(plain, ".")) &&
                         (flows_on || indented_first);
  bool heading = false;
  // A line near the body size that opens in lower case goes on with a
  // sentence begun above it; in bold under a sentence that ended, it opens
  // in a name set in lower case ("crashtest", "iPhone").
  const bool after_sentence = i == page_first || lines[i - 1].page != line.page ||
                              ends_closed(plain_text(lines[i - 1]));
  const bool opens_lower = is_lower(first_char(plain)) && !(bold_marks && after_sentence);
  if (!e.paragraph_open && score >= 0.5f && !bold_flow && !over_small_print &&
      !label_over_value && !flush_right() && !opens_lower) {
    // A line as long as a sentence set right under a heading, in its size,
    // is its subtitle (the sitting's date and place under the minutes'
    // title), not a heading after it.
    const bool subtitle = words > kLayout.heading_plain_max_words && i > 0 && last_heading == i - 1 &&
                          lines[i - 1].page == line.page &&
                          size_key(line_size(lines[i - 1], body)) == size_key(size) &&
                          lines[i - 1].y - line.y <= a.para_gap;
    if (subtitle) {
      heading = false;
    } else if (short_heading || emphasised) {
      heading = words >= 2 || lone_word_apart ||
                ((bold_marks || heavier_face()) && lone_word_heads_paragraph(next));
    } else {
      // A line in a rare size that runs on into the next line of
      // that size and indent is the first line of a paragraph.
      heading = rarity >= 0.97f && words >= 2 && words <= kLayout.heading_plain_max_words && !flows_on;
    }
  }
  return heading || (!e.paragraph_open && numbered_section_head());
}

namespace {

// A section's number of one or more levels of one or two figures each
// ("4.", "2.2", "1.2.1"), then a space; its length, 0 where there is none.
std::size_t section_number_length(std::string_view text) {
  const SectionNumber n = section_number_at(text);
  return n.widest <= 2 && n.length < text.size() && text[n.length] == ' ' ? n.length : 0;
}

}  // namespace

// A numbered section head set at the text's size in no emphasis ("4.
// Results", "2.2 How to Use the Class"): a section's number and a capital,
// a short title that ends no sentence, set apart from the text above, over
// a new sentence that starts no further right than the head (not the
// hanging text of a numbered item) and is no item numbered alike (a
// numbered list); a subsection numbered under it may follow.
bool BlockRules::numbered_section_head() const {
  const std::size_t number = section_number_length(plain);
  // (Under the items of an open list, a numbered line is its next item.)
  if (number == 0 || e.list_open || words < 2 || words > kLayout.heading_numbered_max_words ||
      ends_with_any(plain, ".,;:") || size_key(size) < size_key(text_body) || cur->items.empty()) {
    return false;
  }
  if (!is_upper(first_char(trim_start(std::string_view(plain).substr(number))))) return false;
  if (i > page_first && !lines[i - 1].items.empty() && !(lines[i - 1].y - cur->y > a.para_gap)) return false;
  const TextLine* next = next_on_page(i);
  if (!next) return false;
  const std::string next_plain = plain_text(*next);
  if (!is_upper(first_char(next_plain)) && !is_ascii_digit(first_char(next_plain))) return false;
  if (left_edge(*next) > left_edge(*cur) + kLayout.lone_heading_indent_slack) return false;
  const std::size_t next_number = section_number_length(next_plain);
  if (next_number > 0) {
    // Only a subsection of this one: "4.1" under "4.".
    std::string_view own = std::string_view(plain).substr(0, number);
    if (own.back() != '.') return false;
    return starts_with(next_plain, own) && next_number > number;
  }
  return !is_ascii_digit(first_char(next_plain));
}

// What follows the line is a block it can head: a table written right
// under it, a line as long as a sentence, or two lines or more set together
// at one margin. A short value alone under a label (a form's "NAME OF
// APPLICANT" over the name) is none.
bool BlockRules::heads_a_block(const TextLine* next) const {
  // A title stands over its table within a few paragraph gaps.
  constexpr float kTitleGaps = 3.0f;
  if (cur->y - table_right_below() <= kTitleGaps * a.para_gap) return true;
  if (!next || next->items.empty()) return false;
  const std::size_t most = kLayout.heading_plain_max_words;
  if (count_words(plain_text(*next), most + 1) > most) return true;
  const TextLine* after = next_on_page(i + 1);
  return after && !after->items.empty() && next->y - after->y <= a.para_gap &&
         std::fabs(left_edge(*after) - left_edge(*next)) <= kLayout.first_line_indent_sizes * size;
}

// A bold word on a line of its own (or a short line of words alone, as a
// line in capitals), set apart from the line above (not the last word of a
// title wrapped over two lines), heads the paragraph under it when that
// paragraph starts at its left edge or below a gap, not in bold, with a
// capital, a figure or a list's marker (a new sentence): a section's
// one-word title ("Results").
bool BlockRules::lone_word_heads_paragraph(const TextLine* next) const {
  if (!next || next->items.empty()) return false;
  // A word in capitals over a gap heads what follows however close the
  // line above it stands (a rule between them often takes the room). A
  // bold line right under it goes on with it (a title over two lines).
  const bool apart_below = cur->y - next->y > a.para_gap;
  // A title wrapped over two lines fills its first line: a line under the
  // word wider than it by more than its own first word (and a space) could
  // have begun on the word's line, so it is a line of its own (a subtitle,
  // a date under the title).
  const std::string next_plain = plain_text(*next);
  const float next_width = right_edge(*next) - left_edge(*next);
  const float first_word_width =
      next_width * static_cast<float>(char_count(first_word(next_plain)) + 1) /
      static_cast<float>(std::max<std::size_t>(char_count(next_plain), 1));
  const bool wraps_on = next_width <= right_edge(*cur) - left_edge(*cur) + first_word_width + size;
  if ((line_all_bold(*next) || in_capitals(next_plain)) && !apart_below && wraps_on) return false;
  if (!(std::fabs(dy) > page_gap()) && !(in_capitals(plain) && apart_below)) return false;
  // (A script without letter case opens it as well as a capital.)
  const std::vector<char32_t> letters = text::utf8_chars(plain);
  if (text::is_lowercase(letters.front()) ||
      !std::all_of(letters.begin(), letters.end(),
                   [](char32_t c) {
                     return text::is_alphabetic(c) || c == '-' || c == 0x2010 || c == ' ' ||
                            c == '&';
                   })) {
    return false;
  }
  // What follows opens a sentence or a list; the word stands at its left
  // edge, centred over it, or apart from it by a gap.
  // (A paragraph may open with a quotation mark or a bracket.)
  std::string_view opening = next_plain;
  while (!opening.empty() && std::string_view("\"'([").find(opening.front()) != std::string_view::npos) {
    opening.remove_prefix(1);
  }
  for (std::string_view mark : {"\u201C", "\u2018", "\u00AB"}) {
    if (starts_with(opening, mark)) opening.remove_prefix(mark.size());
  }
  const char32_t n = first_char(opening);
  auto middle = [](const TextLine& l) { return (left_edge(l) + right_edge(l)) / 2.0f; };
  // (A paragraph's first line may be indented under a word at its margin.)
  const float indent = left_edge(*next) - left_edge(*cur);
  const float slack = kLayout.lone_heading_indent_slack;
  return (text::is_uppercase(n) || (n >= '0' && n <= '9') || is_list_item(next_plain)) &&
         (apart_below || std::fabs(indent) <= slack ||
          (indent > 0.0f && indent <= kLayout.first_line_indent_sizes * size + slack) ||
          std::fabs(middle(*next) - middle(*cur)) <= slack);
}

namespace {

// A label of a word and a number, "SECTION 2", "Part IV": set far to the
// left of its title on one baseline (a rule book's or a report's chapter
// head), it opens the heading rather than heading a column of its own.
bool numbering_label(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos || space == 0) return false;
  const std::string_view word = text.substr(0, space);
  std::string_view number = text.substr(space + 1);
  while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
  if (number.empty() || number.find(' ') != std::string_view::npos) return false;
  auto all = [](std::string_view t, auto pred) {
    return std::all_of(t.begin(), t.end(), [&](char c) { return pred(static_cast<unsigned char>(c)); });
  };
  const bool letters = all(word, [](unsigned char c) { return std::isalpha(c) != 0; });
  const bool digits = all(number, [](unsigned char c) { return std::isdigit(c) != 0; });
  const bool roman = all(number, [](unsigned char c) { return std::strchr("IVXLC", c) != nullptr; });
  return letters && is_upper(word[0]) && (digits || roman);
}

}  // namespace

// The heads a heading line holds: two heads side by side over two columns,
// set apart by a gap wider than `heading_split_gap_sizes` of their size,
// are two heads, each with letters and opening as a head does, not in lower
// case (more such pieces make a table's header row); most lines hold one,
// `plain`.
std::vector<std::string> BlockRules::heading_parts() const {
  std::vector<std::string> parts;
  const auto& items = cur->items;
  std::size_t start = 0;
  for (std::size_t k = 0; k + 1 <= items.size(); ++k) {
    const bool last = k + 1 == items.size();
    if (!last && !(items[k + 1].x - (items[k].x + items[k].width) >
                   kLayout.heading_split_gap_sizes * std::max(size, 1.0f))) {
      continue;
    }
    TextLine part = *cur;
    part.items.assign(items.begin() + static_cast<std::ptrdiff_t>(start),
                      items.begin() + static_cast<std::ptrdiff_t>(k + 1));
    std::string text = plain_text(part);
    if (numbers_or_symbols(text) || is_lower(first_char(text))) return {plain};
    parts.push_back(std::move(text));
    start = k + 1;
  }
  if (parts.size() != 2 || numbering_label(parts[0])) return {plain};
  return parts;
}

// A head band spread over the page: a title of words at the left, then a
// date or a publisher in words far to its right on the same baseline, all in
// one emphasis (pieces set further apart than `heading_split_gap_sizes` of
// their size; more than three make a table's row, a lone word beside another
// is a form's label, a piece of figures alone is a page number or a field's
// value, and a bold term with its description in the plain face beside it is
// a definition). Such a line, too long for a heading or ending on a date,
// heads nothing whole; its first piece read alone heads what follows, and
// the pieces after it are text. The level of that first piece, 0 when it heads nothing
// or the line is no such band; `lead_end` is where the piece ends.
int BlockRules::band_lead_level(std::size_t& lead_end) {
  if (words <= kLayout.heading_max_words && !ends_with_dateline(plain)) return 0;
  const auto& items = cur->items;
  const float apart = kLayout.heading_split_gap_sizes * std::max(size, 1.0f);
  std::vector<std::size_t> starts{0};
  for (std::size_t k = 0; k + 1 < items.size(); ++k) {
    if (items[k + 1].x - (items[k].x + items[k].width) > apart) {
      if (starts.size() == 3) return 0;
      starts.push_back(k + 1);
    }
  }
  if (starts.size() < 2) return 0;
  starts.push_back(items.size());
  TextLine piece = *cur;
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    piece.items.assign(items.begin() + static_cast<std::ptrdiff_t>(starts[p]),
                       items.begin() + static_cast<std::ptrdiff_t>(starts[p + 1]));
    const std::string text = plain_text(piece);
    if (numbers_or_symbols(text) || (p == 0 && count_reading_words(text, 2) < 2) ||
        line_all_bold(piece) != all_bold) {
      return 0;
    }
  }
  // The first piece is judged as the line being written, then the line's
  // own reading is put back.
  piece.items.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(starts[1]));
  const TextLine* whole = cur;
  std::string whole_plain = std::move(plain);
  const std::size_t whole_words = words;
  const bool whole_marks = bold_marks;
  cur = &piece;
  read_words(plain_text(piece));
  const int level = heading_level();
  cur = whole;
  plain = std::move(whole_plain);
  words = whole_words;
  bold_marks = whole_marks;
  if (level > 0) lead_end = starts[1];
  return level;
}

bool BlockRules::write_heading() {
  int level = heading_level();
  std::size_t lead_end = 0;
  if (level <= 0 && !role) level = band_lead_level(lead_end);
  if (level <= 0) return false;
  TextLine rest;
  std::vector<std::string> parts;
  if (lead_end > 0) {
    rest = *cur;
    rest.items.resize(lead_end);
    parts.push_back(plain_text(rest));
    rest.items.assign(cur->items.begin() + static_cast<std::ptrdiff_t>(lead_end), cur->items.end());
  } else {
    parts = heading_parts();
  }
  e.end_quote_and_paragraph();
  e.start_block();
  for (const std::string& part : parts) {
    out.append(static_cast<std::size_t>(level), '#');
    out += " ";
    out += part;
    out += "\n\n";
  }
  e.quote_open = false;
  e.list_open = false;
  last_heading = i;
  last_heading_level = level;
  // What a head band holds after its title is text.
  if (!rest.items.empty()) {
    plain = plain_text(rest);
    formatted = std::string(trim(line_text(rest, options.bold, options.italic)));
    if (!formatted.empty()) write_paragraph_text();
  }
  return true;
}

}  // namespace tarnwick::pdf::markdown::blocks
