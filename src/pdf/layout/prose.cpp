// Running prose: whether a line, or each column of a stretch, reads as
// running text rather than as cells, fields, labels or a listing.
#include "pdf/layout/prose.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/item_extent.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/layout/skip_nan.hpp"

namespace tarnwick::pdf::text {

using layout_detail::max_skip_nan;
using layout_detail::min_skip_nan;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// The words of a line: runs of characters other than spaces and tabs, each
// item's text counted on its own.
std::size_t word_count(const TextLine& line, std::size_t enough) {
  std::size_t n = 0;
  for (const TextItem& item : line.items) {
    bool in_word = false;
    for (char c : item.text) {
      const bool space = c == ' ' || c == '\t';
      if (!space && !in_word && ++n >= enough) return n;
      in_word = !space;
    }
  }
  return n;
}

namespace {

// The glyph extent of a line whose items run on as words: no gap between
// them wider than twice its font size (a gap that wide parts table cells or
// form fields); otherwise nothing (-1). A gap with a space set in it is a
// word space, as wide as a narrow justified line stretches it.
float unbroken_extent(const TextLine& line) {
  float left = kInf;
  float right = -kInf;
  float size = 0.0f;
  bool spaced = false;
  for (const TextItem& item : line.items) {
    const InkSpan ink = ink_span(item);
    if (ink.blank) {
      spaced = right > -kInf;
      continue;
    }
    size = max_skip_nan(size, item.font_size);
    const float widest = spaced ? kLayout.prose_spaced_gap_sizes : kLayout.prose_gap_sizes;
    spaced = false;
    if (right > -kInf && ink.left - right > widest * size) return -1.0f;
    left = min_skip_nan(left, ink.left);
    right = max_skip_nan(right, ink.right);
  }
  return right > left ? right - left : -1.0f;
}

}  // namespace

// The glyph extent of a line when it reads as running text: three words or
// more that run on without a gap wide enough to part cells; otherwise
// nothing (-1).
float prose_extent(const TextLine& line) {
  if (word_count(line, kLayout.prose_min_words) < kLayout.prose_min_words) return -1.0f;
  return unbroken_extent(line);
}

bool is_phrase(const TextLine& line) { return has_word(line) && unbroken_extent(line) > 0.0f; }

bool is_running_prose(const TextLine& line) { return prose_extent(line) > 0.0f; }

namespace {

// A line's text: its items' trimmed texts, one space apart.
std::string joined_text(const TextLine& line) {
  std::string text;
  for (const TextItem& item : line.items) {
    const std::string_view t = trim_white_space(item.text);
    if (t.empty()) continue;
    if (!text.empty()) text += ' ';
    text += t;
  }
  return text;
}

// The text of each line that has any.
std::vector<std::string> line_texts(std::span<const TextLine> lines) {
  std::vector<std::string> texts;
  for (const TextLine& line : lines) {
    std::string text = joined_text(line);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace

bool lines_run_on(const std::vector<TextLine>& lines) {
  std::vector<const TextLine*> down;
  down.reserve(lines.size());
  for (const TextLine& line : lines) down.push_back(&line);
  std::stable_sort(down.begin(), down.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_key(a->y) > total_order_key(b->y);
  });
  auto words = [](std::string_view t) { return std::count(t.begin(), t.end(), ' ') + 1; };
  // Each line with text against the next one with text, top down.
  std::string above;
  for (const TextLine* line : down) {
    std::string text = joined_text(*line);
    if (text.empty()) continue;
    if (!above.empty() && words(above) >= 2 && words(text) >= 2 && ends_open(above) &&
        starts_lower(text)) {
      return true;
    }
    above = std::move(text);
  }
  return false;
}

// Columns that each hold running text: in every column at least 60% of the
// lines are prose lines at least half as wide as its widest one. Such
// columns are read one after another however short they are and however
// their lines fall against each other's: merged into rows they would
// interleave sentences. A table or form cut into columns has short cells or
// a column of labels, and fails.
bool prose_columns(std::span<const std::vector<TextLine>> columns) {
  // A lone line beside the others' text at no line's height (a caption, a
  // side title) would cut into a sentence in rows: it does not count.
  auto lone = [&](std::size_t c) {
    if (columns[c].size() != 1) return false;
    for (std::size_t d = 0; d < columns.size(); ++d) {
      if (d == c) continue;
      for (const TextLine& line : columns[d]) {
        if (std::fabs(line.y - columns[c][0].y) < 3.0f) return false;
      }
    }
    return true;
  };
  std::vector<float> extents;
  std::size_t judged = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<TextLine>& lines = columns[c];
    if (lone(c)) continue;
    if (lines.size() < 2) return false;
    ++judged;
    extents.clear();
    float widest = 0.0f;
    for (const TextLine& line : lines) {
      extents.push_back(prose_extent(line));
      widest = max_skip_nan(widest, extents.back());
    }
    std::size_t prose = 0;
    for (float e : extents) prose += e > 0.0f && e >= kLayout.prose_width_share * widest;
    // A narrow column holds lines of two words; its sentences still run on.
    if (!(static_cast<float>(prose) >= kLayout.prose_line_share * static_cast<float>(lines.size())) &&
        !runs_on_as_sentences(line_texts(lines))) {
      return false;
    }
  }
  return judged > 0;
}

bool ends_open(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty()) return false;
  // The last code point: step back over UTF-8 continuation bytes.
  std::size_t at = t.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
  std::size_t len = 0;
  const char32_t last = utf8_at(t, at, len);
  // A hyphen of any kind (a word broken at the line's end) runs on.
  return is_alphabetic(last) || last == U',' || last == U'-' || last == U'\u2010' ||
         last == U'\u2011' || last == U'\u00AD';
}

bool starts_lower(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  std::size_t len = 0;
  return !t.empty() && is_lowercase(utf8_at(t, 0, len));
}

namespace {

// A full stop, question or exclamation mark, white space (one space or the
// several of a justified line) and a capital inside the text: one sentence
// ends and the next begins on this line.
bool ends_a_sentence_inside(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const char c = text[i];
    if (c != '.' && c != '?' && c != '!') continue;
    std::size_t next = i + 1;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next > i + 1 && next < text.size() && text[next] >= 'A' && text[next] <= 'Z') return true;
  }
  return false;
}

bool ends_a_sentence(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  return !t.empty() && (t.back() == '.' || t.back() == '?' || t.back() == '!');
}

bool starts_upper(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  return !t.empty() && t.front() >= 'A' && t.front() <= 'Z';
}

std::size_t words_in(std::string_view text) {
  std::size_t n = 0;
  bool in_word = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\t';
    if (!space && !in_word) ++n;
    in_word = !space;
  }
  return n;
}

}  // namespace

bool runs_on_as_sentences(std::span<const std::string> lines) {
  if (lines.size() < kLayout.table_sentence_short_lines) return false;
  std::size_t words = 0;
  for (const std::string& line : lines) words += words_in(line);
  if (words < kLayout.table_sentence_words * lines.size()) return false;
  std::size_t run_on = 0;
  std::size_t sentence_ends = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    if (!last) run_on += ends_open(lines[i]) && starts_lower(lines[i + 1]) ? 1 : 0;
    // A sentence that ends with its line, the next line (if any) beginning
    // the next.
    if (ends_a_sentence(lines[i]) && (last || starts_upper(lines[i + 1]))) ++sentence_ends;
    sentence_ends += ends_a_sentence_inside(lines[i]) ? 1 : 0;
  }
  const std::size_t pairs = lines.size() - 1;
  // A short column (the foot of a section set in columns) holds too few
  // lines to end sentences by chance: nearly every line runs on.
  if (lines.size() < kLayout.table_sentence_lines) {
    return run_on + kLayout.table_sentence_short_stops >= pairs && run_on >= 2;
  }
  // Sentences end and begin in the column too; a column of phrases never
  // does. Where nearly every line runs on, one end will do (a narrow column
  // holds few sentences).
  const float share = static_cast<float>(run_on) / static_cast<float>(pairs);
  const std::size_t ends = share >= kLayout.table_sentence_run_on_most
                               ? kLayout.table_sentence_few_ends
                               : kLayout.table_sentence_inner_ends;
  return sentence_ends >= ends && share >= kLayout.table_sentence_run_on_share;
}

bool opens_list_item(const TextLine& line) {
  if (line.items.empty()) return false;
  std::string_view t = trim_white_space(line.items[0].text);
  // What follows a marker: nothing more in its item, or a space.
  auto ends_marker = [&](std::size_t at) { return at == t.size() || t[at] == ' '; };
  auto letter = [&](std::size_t at) {
    return at < t.size() && ((t[at] >= 'a' && t[at] <= 'z') || (t[at] >= 'A' && t[at] <= 'Z'));
  };
  std::size_t digits = 0;
  if (!t.empty() && (t[0] == '[' || t[0] == '(')) {
    const char close = t[0] == '[' ? ']' : ')';
    std::size_t at = 1;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    digits = at - 1;
    // "(a)": one letter in parentheses.
    if (digits == 0 && close == ')' && letter(at)) {
      ++at;
      digits = 1;
    }
    return digits >= 1 && digits <= kLayout.list_marker_digits && at < t.size() && t[at] == close &&
           ends_marker(at + 1);
  }
  std::size_t at = 0;
  while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
  digits = at;
  if (digits == 0 && letter(0)) {
    at = 1;
    digits = 1;
  }
  if (digits >= 1 && digits <= kLayout.list_marker_digits && at < t.size() &&
      (t[at] == '.' || t[at] == ')') && ends_marker(at + 1)) {
    return true;
  }
  // Bullets: "•", "·", "▪", "●", "◦", "–", "-", "*".
  for (std::string_view b :
       {"\u2022", "\u00B7", "\u25AA", "\u25CF", "\u25E6", "\u2013", "-", "*"}) {
    if (t.starts_with(b) && ends_marker(b.size())) return true;
  }
  return false;
}

bool list_columns(std::span<const std::vector<TextLine>> columns) {
  if (columns.size() < 2) return false;
  for (const std::vector<TextLine>& lines : columns) {
    if (lines.size() < 2) return false;
    std::size_t items = 0;
    for (const TextLine& line : lines) items += opens_list_item(line);
    if (items < 2 ||
        static_cast<float>(items) < kLayout.list_column_share * static_cast<float>(lines.size())) {
      return false;
    }
  }
  return true;
}

// Whether a line holds a word of three letters or more.
bool has_word(const TextLine& line) {
  for (const TextItem& item : line.items) {
    std::size_t run = 0;
    for (std::size_t i = 0, len = 0; i < item.text.size(); i += len) {
      run = is_alphabetic(utf8_at(item.text, i, len)) ? run + 1 : 0;
      if (run >= 3) return true;
    }
  }
  return false;
}

// Columns whose lines fill them as running text does: in every column at
// least 60% of the lines before its last (which may end a paragraph) reach
// 80% of its widest line. The lines of a code listing or of a table's cells
// end raggedly and fail.
bool filled_columns(const std::vector<std::vector<TextLine>>& columns) {
  for (const std::vector<TextLine>& lines : columns) {
    std::vector<float> widths;
    float widest = 0.0f;
    for (const TextLine& line : lines) {
      float l = kInf;
      float r = -kInf;
      for (const TextItem& item : line.items) {
        const InkSpan ink = ink_span(item);
        if (ink.blank) continue;
        l = min_skip_nan(l, ink.left);
        r = max_skip_nan(r, ink.right);
      }
      widths.push_back(r > l ? r - l : 0.0f);
      widest = max_skip_nan(widest, widths.back());
    }
    if (widths.size() < 2) return false;
    widths.pop_back();
    std::size_t full = 0;
    for (float w : widths) full += widest > 0.0f && w >= kLayout.filled_width_share * widest;
    if (!(static_cast<float>(full) >= kLayout.filled_line_share * static_cast<float>(widths.size()))) {
      return false;
    }
  }
  return true;
}

}  // namespace tarnwick::pdf::text
