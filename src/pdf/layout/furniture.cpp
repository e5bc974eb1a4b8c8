// Page furniture: which margin numbers are page numbers (and go), which
// rows at the columns' feet are a running footer, and which lines at a
// column's foot are notes carried on from the column before.
#include "pdf/layout/page_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/skip_nan.hpp"

namespace tarnwick::pdf::text::layout_detail {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// A bare number of one to four digits.
bool is_bare_number(const TextItem& item) {
  std::string_view t = trim_white_space(item.text);
  if (t.empty() || t.size() > 4) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

namespace {

// A bare number in the top or bottom margin.
bool is_page_number(const TextItem& item) {
  return is_bare_number(item) && (item.y > kTopMargin || item.y < kBottomMargin);
}

// Text that makes a line more than a bare number: a letter or digit.
bool has_word_text(const TextItem& item) {
  for (char32_t c : utf8_chars(item.text)) {
    if ((c >= '0' && c <= '9') || is_alphabetic(c)) return true;
  }
  return false;
}

// The most common type size of each page, counted by characters: the size
// of its running text.
std::map<std::uint32_t, float> body_sizes(const std::vector<TextItem>& items) {
  std::map<std::uint32_t, std::map<int, std::size_t>> counts;
  for (const TextItem& item : items) {
    if (!(item.font_size > 0.0f) || !std::isfinite(item.font_size)) continue;
    counts[item.page][static_cast<int>(std::lround(item.font_size * 2.0f))] += utf8_count(item.text);
  }
  std::map<std::uint32_t, float> sizes;
  for (const auto& [page, by_size] : counts) {
    auto most = std::max_element(by_size.begin(), by_size.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    sizes[page] = static_cast<float>(most->first) * 0.5f;
  }
  return sizes;
}

// Whether the margin number `num` heads `next`, the first text after it on
// its line, as no page number does: set from it at a word space (a
// footnote's number, a house number), raised in smaller type just before it
// (a footnote mark before its note), or in the size of a heading larger
// than the page's running text, just before it (a section number set in a
// box before its title). A running header or footer sets its number further
// from its title, in the size of its title or smaller; a number in much
// larger type than the text after it is a title or page number of its own.
bool heads_text(const TextItem& num, const TextItem& next, float body_size) {
  const float size = next.font_size;
  if (!(size > 0.0f)) return false;
  const float gap = ink_span(next).left - ink_span(num).right;
  if (!(gap > -0.2f * size)) return false;
  const float rise = num.y - next.y;
  const bool raised = num.font_size <= 0.85f * size && rise > 0.0f && rise < 0.6f * size;
  if (raised) return gap < 1.5f * size;
  if (!(std::fabs(rise) <= 0.5f * max_skip_nan(size, num.font_size))) return false;
  if (gap < 0.4f * size) return true;
  const float heading = 1.1f * body_size;
  return body_size > 0.0f && gap < 2.0f * size && size >= heading &&
         std::fabs(num.font_size - size) <= 0.15f * size;
}

}  // namespace

void remove_dotted_rules(std::vector<TextLine>& lines, std::size_t first) {
  auto rule = [](const TextLine& line) {
    std::size_t dots = 0;
    for (const TextItem& item : line.items) {
      for (std::size_t i = 0, len = 0; i < item.text.size(); i += len == 0 ? 1 : len) {
        const char32_t c = utf8_at(item.text, i, len);
        if (c == '.' || c == 0x00B7 || c == 0x2024) {
          ++dots;
        } else if (c == 0x2026) {
          dots += 3;
        } else if (!is_white_space(c)) {
          return false;
        }
      }
    }
    return dots >= kLayout.dotted_rule_min_dots;
  };
  if (first >= lines.size()) return;
  lines.erase(std::remove_if(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(), rule),
              lines.end());
}

// Removes the page numbers: bare margin numbers that stand alone on their
// line. A margin number that heads the text after it on its line (see
// heads_text) stays. A margin number is a form's or a note's line number
// instead when it has words at its height and stands in a column of such
// numbers (another bare margin number of the page, on another line, begins
// or ends at its x, or two bare numbers of its size below or above it in the
// page's body do, each beside words); it stays with its line. A running
// footer's number beside the footer's title is one per page and still goes.
void remove_page_numbers(std::vector<TextItem>& items) {
  std::vector<std::size_t> bare;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (is_page_number(items[i])) bare.push_back(i);
  }
  if (bare.empty()) return;
  // A sub- or superscript of a line in the margin (a formula's index in the
  // last line of the text) is set against a word of that line: it stays.
  {
    const std::vector<float> seated = seated_heights(items);
    std::erase_if(bare, [&](std::size_t i) { return !(seated[i] == items[i].y); });
    if (bare.empty()) return;
  }
  // The words, by page and baseline, to find what shares a number's line.
  std::vector<std::size_t> words;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!is_page_number(items[i]) && std::isfinite(items[i].y) && has_word_text(items[i])) {
      words.push_back(i);
    }
  }
  auto key = [&](std::size_t i) { return std::pair{items[i].page, total_order_key(items[i].y)}; };
  std::sort(words.begin(), words.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  auto first_from = [&](std::uint32_t page, float y) {
    return std::lower_bound(words.begin(), words.end(), std::pair{page, total_order_key(y)},
                            [&](std::size_t w, const auto& k) { return key(w) < k; });
  };
  auto reach = [&](std::size_t i) { return 0.5f * max_skip_nan(items[i].font_size, 1.0f); };
  auto with_words = [&](std::size_t i) {
    const TextItem& item = items[i];
    auto it = first_from(item.page, item.y - reach(i));
    return it != words.end() && items[*it].page == item.page && items[*it].y <= item.y + reach(i);
  };
  // A real line holds far fewer words than this bound, which only keeps a
  // page that stacks thousands of items at one height linear.
  constexpr std::size_t kMaxWordsAtHeight = 512;
  // Text other than bare numbers at the height of item i: a line's words.
  auto words_beside = [&](std::size_t i) {
    const TextItem& item = items[i];
    std::size_t seen = 0;
    for (auto it = first_from(item.page, item.y - reach(i));
         it != words.end() && items[*it].page == item.page && items[*it].y <= item.y + reach(i) &&
         seen < kMaxWordsAtHeight;
         ++it, ++seen) {
      if (*it != i && !is_bare_number(items[*it])) return true;
    }
    return false;
  };
  // The nearest sized word after a number (a link's box has no size), on
  // its line or just below a raised number (a mark rises less than its
  // text's size).
  const std::map<std::uint32_t, float> body = body_sizes(items);
  std::vector<bool> heading(items.size(), false);
  for (std::size_t i : bare) {
    const TextItem& num = items[i];
    const float size = max_skip_nan(num.font_size, 1.0f);
    const float right = ink_span(num).right;
    const TextItem* next = nullptr;
    auto it = first_from(num.page, num.y - 2.0f * size);
    for (std::size_t seen = 0; it != words.end() && items[*it].page == num.page &&
                               items[*it].y <= num.y + reach(i) && seen < kMaxWordsAtHeight;
         ++it, ++seen) {
      const TextItem& w = items[*it];
      if (w.font_size > 0.0f && w.x + 0.2f * size >= right && (next == nullptr || w.x < next->x)) {
        next = &w;
      }
    }
    auto page_body = body.find(num.page);
    heading[i] = next != nullptr && heads_text(num, *next, page_body == body.end() ? 0.0f : page_body->second);
  }
  std::vector<std::size_t> lined;
  for (std::size_t i : bare) {
    if (with_words(i)) lined.push_back(i);
  }
  // Numbers in a column: sorted by page and by an edge, a number and its
  // neighbour with the same edge on another line both belong to a column.
  std::vector<bool> in_column(items.size(), false);
  constexpr float kAlign = 2.0f;
  auto mark_columns = [&](auto edge) {
    std::vector<std::size_t> order = lined;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (items[a].page != items[b].page) return items[a].page < items[b].page;
      return total_order_key(edge(items[a])) < total_order_key(edge(items[b]));
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
      const TextItem& a = items[order[k]];
      // Numbers stacked on one line past the bound count as no column.
      for (std::size_t m = k + 1; m < order.size() && m <= k + kMaxWordsAtHeight; ++m) {
        const TextItem& b = items[order[m]];
        if (b.page != a.page || !(edge(b) - edge(a) <= kAlign)) break;
        if (std::fabs(a.y - b.y) > reach(order[k])) {
          in_column[order[k]] = in_column[order[m]] = true;
          break;
        }
      }
    }
  };
  mark_columns([](const TextItem& item) { return item.x; });
  mark_columns([](const TextItem& item) { return item.x + item.width; });
  // A form's first line number may stand in the margin while the rest of
  // its column runs down the page: a margin number with words at its height
  // whose edge two or more bare numbers of its size below or above it share,
  // each beside words of its own line, is one of them.
  std::vector<std::size_t> inner;
  if (!lined.empty()) {
    std::set<std::uint32_t> pages;
    for (std::size_t i : lined) pages.insert(items[i].page);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (pages.count(items[i].page) && is_bare_number(items[i]) && !is_page_number(items[i]) &&
          std::isfinite(items[i].y) && words_beside(i)) {
        inner.push_back(i);
      }
    }
  }
  auto mark_inner_columns = [&](auto edge) {
    auto before = [&](std::size_t a, std::pair<std::uint32_t, std::uint32_t> k) {
      return std::pair{items[a].page, total_order_key(edge(items[a]))} < k;
    };
    std::sort(inner.begin(), inner.end(), [&](std::size_t a, std::size_t b) {
      return before(a, {items[b].page, total_order_key(edge(items[b]))});
    });
    for (std::size_t i : lined) {
      const TextItem& num = items[i];
      if (in_column[i]) continue;
      std::size_t members = 0;
      std::size_t seen = 0;
      for (auto it = std::lower_bound(inner.begin(), inner.end(),
                                      std::pair{num.page, total_order_key(edge(num) - kAlign)},
                                      before);
           it != inner.end() && items[*it].page == num.page &&
           edge(items[*it]) - edge(num) <= kAlign && seen < kMaxWordsAtHeight && members < 2;
           ++it, ++seen) {
        const TextItem& other = items[*it];
        if (std::fabs(other.y - num.y) > reach(i) &&
            std::fabs(other.font_size - num.font_size) <= 0.1f * num.font_size) {
          ++members;
        }
      }
      in_column[i] = members >= 2;
    }
  };
  mark_inner_columns([](const TextItem& item) { return item.x; });
  mark_inner_columns([](const TextItem& item) { return item.x + item.width; });
  // A number set in type twice the page's running text or larger is a
  // title's (a form's number, a year, a chapter's number): no page number
  // stands out so.
  std::vector<bool> display(items.size(), false);
  for (std::size_t i : bare) {
    auto page_body = body.find(items[i].page);
    display[i] = page_body != body.end() && page_body->second > 0.0f &&
                 items[i].font_size >= 2.0f * page_body->second;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0, next = 0; i < items.size(); ++i) {
    const bool drop = next < bare.size() && bare[next] == i && !in_column[i] && !heading[i] &&
                      !display[i];
    if (next < bare.size() && bare[next] == i) ++next;
    if (drop) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
}

// A footer row printed across the columns' feet (an address at the left, a
// serial number at the right) is cut by the gutter into one line of each
// column. The one or two lowest lines of every column, at one height in all
// of them, in the bottom margin (below 100, where page numbers are dropped
// too) and set off from the text above by more than 1.8 times the gap
// between that text's last two lines, are moved to `footer`, column after
// column: read after the columns, not as the end of the first column, and
// each column's piece as a block (an address over a telephone number, then
// a serial number over another), not row by row across the gutter.
void take_footer_rows(std::vector<std::vector<TextLine>>& columns, std::vector<TextLine>& footer) {
  if (columns.size() < 2) return;
  // Each column's lines from the bottom up (positions into its lines).
  std::vector<std::vector<std::size_t>> up(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].size() < 4) return;
    for (std::size_t k = 0; k < columns[c].size(); ++k) {
      if (std::isnan(columns[c][k].y)) return;
      up[c].push_back(k);
    }
    std::stable_sort(up[c].begin(), up[c].end(), [&](std::size_t a, std::size_t b) {
      return columns[c][a].y < columns[c][b].y;
    });
  }
  auto y_of = [&](std::size_t c, std::size_t j) { return columns[c][up[c][j]].y; };
  std::size_t rows = 0;
  while (rows < 2) {
    bool row = true;
    for (std::size_t c = 0; c < columns.size() && row; ++c) {
      row = columns[c].size() >= rows + 4 && y_of(c, rows) < kBottomMargin &&
            std::fabs(y_of(c, rows) - y_of(0, rows)) < 3.0f;
    }
    if (!row) break;
    ++rows;
  }
  while (rows > 0) {
    bool apart = true;
    for (std::size_t c = 0; c < columns.size() && apart; ++c) {
      const float gap = y_of(c, rows) - y_of(c, rows - 1);
      const float pitch = y_of(c, rows + 1) - y_of(c, rows);
      apart = pitch > 0.0f && gap > 1.8f * pitch;
    }
    if (apart) break;
    --rows;
  }
  if (rows == 0) return;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::vector<bool> is_footer(columns[c].size(), false);
    for (std::size_t j = 0; j < rows; ++j) is_footer[up[c][j]] = true;
    std::vector<TextLine> kept;
    for (std::size_t k = 0; k < columns[c].size(); ++k) {
      (is_footer[k] ? footer : kept).push_back(std::move(columns[c][k]));
    }
    columns[c] = std::move(kept);
  }
}

// Counts a line's characters by type size, in half units.
void tally_type_sizes(const TextLine& line, std::map<int, std::size_t>& chars) {
  for (const TextItem& item : line.items) {
    if (item.font_size > 0.0f && std::isfinite(item.font_size)) {
      chars[static_cast<int>(std::lround(item.font_size * 2.0f))] += utf8_count(item.text);
    }
  }
}

// The type size of most of the characters tallied (0 for none).
float most_common_size(const std::map<int, std::size_t>& chars) {
  auto most = std::max_element(chars.begin(), chars.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == chars.end() ? 0.0f : static_cast<float>(most->first) * 0.5f;
}

// The type size of most of a line's characters.
float line_type_size(const TextLine& line) {
  std::map<int, std::size_t> chars;
  tally_type_sizes(line, chars);
  return most_common_size(chars);
}

namespace {

// The notes at a column's foot: its last lines, all in one type size and
// set below the rest of its lines, most of whose text (by characters) is in
// a larger type. Returns where they begin in `lines` (the line count when
// there are none, or when the column holds nothing else). Notes are fewer
// lines than the text they stand under: under a title alone (a leaflet's
// column under its heading) the smaller lines are the column's own text.
std::size_t foot_notes(const std::vector<TextLine>& lines) {
  if (lines.size() < 2) return lines.size();
  const float size = line_type_size(lines.back());
  if (!(size > 0.0f)) return lines.size();
  std::size_t begin = lines.size() - 1;
  while (begin > 0 && std::fabs(line_type_size(lines[begin - 1]) - size) <= 0.25f) --begin;
  if (begin == 0) return lines.size();
  std::map<int, std::size_t> chars;
  float lowest_text = kInf;
  for (std::size_t k = 0; k < begin; ++k) {
    std::size_t n = 0;
    for (const TextItem& item : lines[k].items) n += utf8_count(item.text);
    chars[static_cast<int>(std::lround(line_type_size(lines[k]) * 2.0f))] += n;
    lowest_text = min_skip_nan(lowest_text, lines[k].y);
  }
  auto most = std::max_element(chars.begin(), chars.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  if (!(0.9f * static_cast<float>(most->first) * 0.5f > size)) return lines.size();
  if (static_cast<float>(begin) < kLayout.foot_note_text_share * static_cast<float>(lines.size() - begin)) {
    return lines.size();
  }
  for (std::size_t k = begin; k < lines.size(); ++k) {
    if (!(lines[k].y < lowest_text)) return lines.size();
  }
  return begin;
}

// Where the glyphs of a column's lines start, the leftmost.
float column_left(const std::vector<TextLine>& lines) {
  float left = kInf;
  for (const TextLine& line : lines) {
    if (!line.items.empty()) left = min_skip_nan(left, ink_span(line.items.front()).left);
  }
  return left;
}

}  // namespace

// A note too long for the foot of its column runs on at the foot of the
// next one: there the notes open with a word instead of a note's mark (a
// number, a symbol), in the size of the notes before, no higher than where
// they start, set in from the column's edge as far as the note's last line
// is in its own column (a note's lines run on indented), and the note before
// ends on no full stop. Those lines are read right after the note they carry
// on, not after the next column's text.
void carry_notes_on(std::vector<std::vector<TextLine>>& bodies) {
  for (std::size_t c = 0; c + 1 < bodies.size(); ++c) {
    std::vector<TextLine>& here = bodies[c];
    std::vector<TextLine>& next = bodies[c + 1];
    const std::size_t notes = foot_notes(here);
    const std::size_t carried = foot_notes(next);
    if (notes == here.size() || carried == next.size()) continue;
    const TextLine& last = here.back();
    const TextLine& first = next[carried];
    if (last.items.empty() || first.items.empty() || !(first.y <= here[notes].y) ||
        std::fabs(line_type_size(last) - line_type_size(first)) > 0.5f) {
      continue;
    }
    const std::string_view end = trim_white_space(last.items.back().text);
    const std::string_view start = trim_white_space(first.items.front().text);
    std::size_t len = 0;
    if (end.empty() || start.empty() || !is_alphabetic(utf8_at(start, 0, len))) continue;
    const char32_t tail = utf8_chars(end).back();
    if (tail == '.' || tail == '!' || tail == '?' || tail == 0x3002) continue;
    // Set in from its column's edge as the note's own lines run on.
    const float indent = ink_span(last.items.front()).left - column_left(here);
    const float carried_indent = ink_span(first.items.front()).left - column_left(next);
    if (!(indent > 0.5f) || !(std::fabs(indent - carried_indent) <= 2.0f)) continue;
    for (std::size_t k = carried; k < next.size(); ++k) here.push_back(std::move(next[k]));
    next.resize(carried);
  }
}

namespace {

// Whether a line opens with a note's mark: one to three figures or signs
// (*, †, ‡, §, ¶) before its words. A caption or a line of a table in small
// type opens with a word or a longer number.
bool opens_with_note_mark(const TextLine& line) {
  if (line.items.empty()) return false;
  const std::string_view text = trim_white_space(line.items.front().text);
  std::size_t marks = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t len = 0;
    const char32_t c = utf8_at(text, at, len);
    const bool mark = (c >= '0' && c <= '9') || c == '*' || c == 0x2020 || c == 0x2021 ||
                      c == 0xA7 || c == 0xB6;
    if (!mark) break;
    ++marks;
    at += len;
  }
  if (marks == 0 || marks > 3) return false;
  if (at == text.size()) return line.items.size() > 1;
  std::size_t len = 0;
  const char32_t next = utf8_at(text, at, len);
  return next == ' ' || is_alphabetic(next);
}

}  // namespace

std::vector<TextLine> take_foot_notes(std::vector<std::vector<TextLine>>& bodies,
                                      std::vector<std::vector<TextLine>>& leftovers) {
  std::vector<TextLine> notes;
  if (bodies.size() < 2 || leftovers.size() != bodies.size()) return notes;
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    // The column's foot: its text and what is left over below the others'.
    const std::size_t body = bodies[c].size();
    std::vector<TextLine> lines = std::move(bodies[c]);
    for (TextLine& line : leftovers[c]) lines.push_back(std::move(line));
    leftovers[c].clear();
    std::size_t begin = foot_notes(lines);
    if (begin < lines.size() && opens_with_note_mark(lines[begin])) {
      for (std::size_t k = begin; k < lines.size(); ++k) notes.push_back(std::move(lines[k]));
    } else {
      begin = lines.size();
    }
    for (std::size_t k = std::min(body, begin); k < begin; ++k) {
      leftovers[c].push_back(std::move(lines[k]));
    }
    lines.resize(std::min(body, begin));
    bodies[c] = std::move(lines);
  }
  return notes;
}

}  // namespace tarnwick::pdf::text::layout_detail
