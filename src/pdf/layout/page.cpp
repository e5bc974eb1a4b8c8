#include "pdf/layout/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "pdf/float_order.hpp"
#include "pdf/layout/skip_nan.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

using layout_detail::max_skip_nan;
using layout_detail::min_skip_nan;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A bare number of one to four digits.
bool is_bare_number(const TextItem& item) {
  std::string_view t = trim_white_space(item.text);
  if (t.empty() || t.size() > 4) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The page's top and bottom margins, where running heads, feet and page
// numbers stand.
constexpr float kTopMargin = 720.0f;
constexpr float kBottomMargin = 100.0f;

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

float overlap(const TextItem& item, float w, const ColumnRange& range) {
  return max_skip_nan(0.0f, min_skip_nan(item.x + w, range.second) -
                                max_skip_nan(item.x, range.first));
}

// Whether an item reaches far into range `r`: more than 20 units or a tenth
// of its width. An item that reaches into two ranges runs across the columns.
bool covers(const TextItem& item, float w, const ColumnRange& range) {
  const float o = overlap(item, w, range);
  return o > 20.0f || o > 0.1f * (range.second - range.first);
}

bool runs_across(const TextItem& item, const std::vector<ColumnRange>& ranges) {
  const float w = estimated_item_width(item);
  std::size_t covered = 0;
  for (const ColumnRange& r : ranges) covered += covers(item, w, r) ? 1 : 0;
  return covered > 1;
}

// Flags the items of bands (items at one height) that run across the
// columns without pausing at a column boundary: titles and full-width text.
// A band that pauses at a boundary is two column lines side by side, unless
// the bands right above and below it run across the page and it spans
// what they span: then it is a full-width line whose words were set in two
// pieces (a scanned page's text layer starts a new piece wherever its
// recognition did).
std::vector<bool> full_width_bands(const std::vector<TextItem>& items,
                                   const std::vector<ColumnRange>& ranges) {
  std::vector<bool> flags(items.size(), false);
  if (items.size() < 3) return flags;
  float widest = 0.0f;
  for (const auto& [l, r] : ranges) widest = max_skip_nan(widest, r - l);
  const float tolerance = 1.3f * widest;
  std::vector<float> boundaries;
  for (std::size_t i = 0; i + 1 < ranges.size(); ++i) boundaries.push_back(ranges[i].second);

  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(items[a].y) > total_order_key(items[b].y);
  });
  enum class Kind { Narrow, Across, Paused };
  struct Band {
    std::vector<std::size_t> members;  // left to right
    Kind kind = Kind::Narrow;
    float left = 0.0f;
    float right = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    bool wide = false;  // wider than any column, in one piece or more
  };
  auto judge = [&](Band& b) {
    std::stable_sort(b.members.begin(), b.members.end(), [&](std::size_t x, std::size_t y) {
      return total_order_key(items[x].x) < total_order_key(items[y].x);
    });
    const TextItem& first = items[b.members.front()];
    const TextItem& last = items[b.members.back()];
    b.left = first.x;
    b.right = last.x + estimated_item_width(last);
    b.y = first.y;
    for (std::size_t i : b.members) b.size = max_skip_nan(b.size, items[i].font_size);
    b.wide = b.right - b.left > tolerance;
    if (b.members.size() < 2 || !b.wide) return;
    b.kind = Kind::Across;
    for (std::size_t k = 0; k + 1 < b.members.size(); ++k) {
      const TextItem& a = items[b.members[k]];
      const TextItem& c = items[b.members[k + 1]];
      const float right = a.x + estimated_item_width(a);
      const float gap = c.x - right;
      if (gap < 5.0f) continue;
      // A real gap at a column boundary: the band is two column lines side by side.
      for (float edge : boundaries) {
        if (edge > right - 15.0f && edge < c.x + 15.0f) b.kind = Kind::Paused;
      }
    }
  };
  std::vector<Band> bands;
  float reference = 0.0f;
  for (std::size_t i : order) {
    if (bands.empty() || !(std::fabs(reference - items[i].y) < 5.0f)) {
      if (!bands.empty()) judge(bands.back());
      bands.emplace_back();
      reference = items[i].y;
    }
    bands.back().members.push_back(i);
  }
  judge(bands.back());
  // A neighbour band across the page without a pause, a line pitch away,
  // whose extent this band's matches within a type size at either end.
  auto across_beside = [&](const Band& b, const Band& n) {
    return n.wide && n.kind != Kind::Paused && std::fabs(n.y - b.y) < 2.0f * b.size &&
           std::fabs(n.left - b.left) < b.size && std::fabs(n.right - b.right) < b.size;
  };
  for (std::size_t k = 0; k < bands.size(); ++k) {
    Band& b = bands[k];
    const bool across =
        b.kind == Kind::Across ||
        (b.kind == Kind::Paused && k > 0 && k + 1 < bands.size() &&
         across_beside(b, bands[k - 1]) && across_beside(b, bands[k + 1]));
    if (across) {
      for (std::size_t i : b.members) flags[i] = true;
      continue;
    }
    // An item that runs across the columns takes the words set a word space
    // from it on its baseline along (a running head whose first word is a
    // piece of its own): they are one line, and no column's.
    const std::size_t m = b.members.size();
    std::vector<bool> joined(m, false);
    for (std::size_t j = 0; j < m; ++j) joined[j] = runs_across(items[b.members[j]], ranges);
    auto close = [&](std::size_t j) {
      const TextItem& l = items[b.members[j]];
      const TextItem& r = items[b.members[j + 1]];
      const float gap = ink_span(r).left - ink_span(l).right;
      return std::fabs(l.y - r.y) < 1.0f && gap < max_skip_nan(l.font_size, r.font_size);
    };
    for (std::size_t j = 0; j + 1 < m; ++j) {
      if (joined[j] && close(j)) joined[j + 1] = true;
    }
    for (std::size_t j = m; j-- > 1;) {
      if (joined[j] && close(j - 1)) joined[j - 1] = true;
    }
    for (std::size_t j = 0; j < m; ++j) flags[b.members[j]] = joined[j];
  }
  return flags;
}

// The words of a line: runs of characters other than spaces and tabs, each
// item's text counted on its own.
std::size_t word_count(const TextLine& line) {
  std::size_t n = 0;
  for (const TextItem& item : line.items) {
    bool in_word = false;
    for (char c : item.text) {
      const bool space = c == ' ' || c == '\t';
      if (!space && !in_word) ++n;
      in_word = !space;
    }
  }
  return n;
}

// The glyph extent of a line when it reads as running text: three words or
// more and no gap between its items wider than twice its font size (a gap
// that wide parts table cells or form fields); otherwise nothing (-1).
float prose_extent(const TextLine& line) {
  const std::size_t words = word_count(line);
  float left = kInf;
  float right = -kInf;
  float size = 0.0f;
  for (const TextItem& item : line.items) {
    const InkSpan ink = ink_span(item);
    if (ink.blank) continue;
    size = max_skip_nan(size, item.font_size);
    if (right > -kInf && ink.left - right > 2.0f * size) return -1.0f;
    left = min_skip_nan(left, ink.left);
    right = max_skip_nan(right, ink.right);
  }
  if (words < 3 || !(right > left)) return -1.0f;
  return right - left;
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
    for (float e : extents) prose += e > 0.0f && e >= 0.5f * widest;
    if (!(static_cast<float>(prose) >= 0.6f * static_cast<float>(lines.size()))) return false;
  }
  return judged > 0;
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

// The baselines, ascending, of the lines in every column but `skip` and of
// `also`: the heights a column's lines are compared with.
std::vector<float> heights_beside(std::span<const std::vector<TextLine>> columns, std::size_t skip,
                                  std::span<const TextLine> also) {
  std::vector<float> out;
  for (const TextLine& line : also) {
    if (!std::isnan(line.y)) out.push_back(line.y);
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c == skip) continue;
    for (const TextLine& line : columns[c]) {
      if (!std::isnan(line.y)) out.push_back(line.y);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A column of short phrases set beside running text at a pitch of its own
// (a sidebar of key points, each phrase wrapped over a line or two), while
// every other column is running text. Merged into rows, its phrases would
// cut into the sentences beside them. Its lines hold six words at most, at
// least half of them a word of three letters or more (a column of line
// numbers or marks holds none), and fewer than half of them stand at the
// height of another column's line or of a line across the columns
// (`full`): a table's or a form's label column shares its rows' baselines.
bool phrase_sidebar(const std::vector<std::vector<TextLine>>& columns,
                    const std::vector<TextLine>& full) {
  std::size_t sidebars = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<TextLine>& lines = columns[c];
    if (prose_columns({&lines, 1})) continue;
    if (lines.size() < 4) return false;
    std::vector<float> others = heights_beside(columns, c, full);
    std::size_t aligned = 0;
    std::size_t worded = 0;
    for (const TextLine& line : lines) {
      if (word_count(line) > 6) return false;
      worded += has_word(line);
      auto at = std::lower_bound(others.begin(), others.end(), line.y);
      aligned += (at != others.end() && std::fabs(line.y - *at) < 1.0f) ||
                 (at != others.begin() && std::fabs(line.y - *(at - 1)) < 1.0f);
    }
    if (2 * aligned >= lines.size() || 2 * worded < lines.size()) return false;
    ++sidebars;
  }
  return sidebars > 0 && sidebars < columns.size();
}

float first_x(const TextLine& line) { return line.items.empty() ? 0.0f : line.items[0].x; }

// Lines top down, left to right at one height (by their first item's x).
void sort_top_down(std::vector<TextLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [&](const TextLine& a, const TextLine& b) {
    const std::uint32_t ya = total_order_key(a.y);
    const std::uint32_t yb = total_order_key(b.y);
    if (ya != yb) return ya > yb;
    return total_order_key(first_x(a)) < total_order_key(first_x(b));
  });
}

// A line of raised marks right above `below`, too high to join it as a
// line of one height, each a mark of one of its items: marks of words of
// that line that a column cut put in a column of their own.
bool marks_over(const TextLine& marks, const TextLine& below) {
  if (marks.items.empty() || marks.items.size() > kMaxLineOfMarks || below.items.empty() ||
      marks.page != below.page || !(marks.y - below.y >= 3.0f)) {
    return false;
  }
  for (const TextItem& mark : marks.items) {
    if (std::none_of(below.items.begin(), below.items.end(),
                     [&](const TextItem& base) { return mark_of(base, mark); })) {
      return false;
    }
  }
  return true;
}

// Row order: all lines top down, lines of one height merged across columns.
// A line of raised marks goes into the line it is raised over.
void append_rows(std::vector<TextLine> lines, std::vector<TextLine>& out) {
  sort_top_down(lines);
  std::vector<bool> moved(lines.size(), false);
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    if (!marks_over(lines[k], lines[k + 1])) continue;
    for (TextItem& mark : lines[k].items) lines[k + 1].items.push_back(std::move(mark));
    moved[k] = true;
    order_line_items(lines[k + 1].items);
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (moved[k]) continue;
    if (kept != k) lines[kept] = std::move(lines[k]);
    ++kept;
  }
  lines.resize(kept);
  const std::size_t begin = out.size();
  std::vector<bool> merged;
  for (TextLine& line : lines) {
    if (out.size() > begin && line.page == out.back().page &&
        std::fabs(line.y - out.back().y) < 3.0f) {
      // Two lines of running text on baselines of their own (a caption under
      // each of two figures side by side) stay two lines, the left one first:
      // merged, their sentences would run into each other.
      if (!merged.back() && !(std::fabs(line.y - out.back().y) < 1.0f) &&
          prose_extent(line) >= 0.0f && prose_extent(out.back()) >= 0.0f) {
        const bool left_of =
            total_order_key(first_x(line)) < total_order_key(first_x(out.back()));
        out.push_back(std::move(line));
        merged.push_back(false);
        if (left_of) std::swap(out[out.size() - 1], out[out.size() - 2]);
        continue;
      }
      auto& dest = out.back().items;
      for (TextItem& it : line.items) dest.push_back(std::move(it));
      merged[out.size() - begin - 1] = true;
    } else {
      out.push_back(std::move(line));
      merged.push_back(false);
    }
  }
  // Ordering once after the last merge equals ordering after every merge:
  // the sorts are stable, so items of equal x keep their arrival order either
  // way, and it keeps a long run of merges linear.
  for (std::size_t k = 0; k < merged.size(); ++k) {
    if (merged[k]) order_line_items(out[begin + k].items);
  }
}

// A column's lines in their order; [main_begin, main_end) is its main run.
struct ColumnRuns {
  std::vector<TextLine> lines;
  std::size_t main_begin = 0;
  std::size_t main_end = 0;
  bool in_main(std::size_t k) const { return k >= main_begin && k < main_end; }
};

// Cuts a column's lines at unusually large vertical gaps; the longest piece
// (the later one on a tie) is the column's main run.
ColumnRuns split_column(std::vector<TextLine> lines) {
  ColumnRuns runs;
  runs.main_end = lines.size();
  runs.lines = std::move(lines);
  const std::vector<TextLine>& ls = runs.lines;
  if (ls.size() < 3) return runs;
  std::vector<float> gaps;
  for (std::size_t k = 0; k + 1 < ls.size(); ++k) gaps.push_back(ls[k].y - ls[k + 1].y);
  std::vector<float> sorted = gaps;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float threshold = max_skip_nan(3.0f * sorted[sorted.size() / 2], 30.0f);
  // A wide gap that recurs (within 2 units) between groups of two lines or
  // more is the column's own spacing (the letters of an index, questions
  // of a form, sections under headings), not a figure or a break
  // interrupting it: it cuts nothing. A lone line above or below a gap (a
  // running head, a footer) makes no group.
  auto inner = [&](std::size_t k) { return k >= 1 && k + 3 <= ls.size(); };
  std::vector<float> grouped;
  for (std::size_t k = 0; k < gaps.size(); ++k) {
    if (inner(k) && gaps[k] > threshold) grouped.push_back(gaps[k]);
  }
  std::sort(grouped.begin(), grouped.end());
  auto recurs = [&](std::size_t k) {
    if (!inner(k)) return false;
    auto from = std::lower_bound(grouped.begin(), grouped.end(), gaps[k] - 2.0f);
    auto to = std::upper_bound(grouped.begin(), grouped.end(), gaps[k] + 2.0f);
    return to - from >= 2;
  };
  // Pieces as [begin, end) of line indices.
  std::size_t best_begin = 0;
  std::size_t best_end = 0;
  std::size_t begin = 0;
  // A bare number at the column's foot, or a line in the bottom margin
  // (below 100, where page numbers are dropped too), lower than the
  // column's lines follow each other, is the page's number or running
  // footer printed under the columns: a piece of its own, so that it is
  // read after them, not as the end of this column's text.
  const std::size_t last = ls.size() - 1;
  const bool bare_number = ls[last].items.size() == 1 && is_bare_number(ls[last].items[0]);
  const bool page_foot = (bare_number || ls[last].y < kBottomMargin) &&
                         gaps[last - 1] > 1.8f * sorted[sorted.size() / 2];
  for (std::size_t k = 0; k < ls.size(); ++k) {
    const bool cut = k + 1 == ls.size() || (gaps[k] > threshold && !recurs(k)) ||
                     (page_foot && k + 1 == last);
    if (!cut) continue;
    if (k + 1 - begin >= best_end - best_begin) {
      best_begin = begin;
      best_end = k + 1;
    }
    begin = k + 1;
  }
  runs.main_begin = best_begin;
  runs.main_end = best_end;
  return runs;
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

// The notes at a column's foot: its last lines, all in one type size and
// set below the rest of its lines, most of whose text (by characters) is in
// a larger type. Returns where they begin in `lines` (the line count when
// there are none, or when the column holds nothing else).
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

// Puts each of `extra` into `lines` (a column's lines in their order) before
// the first line that stands lower than it.
void insert_by_height(std::vector<TextLine>& lines, std::vector<TextLine> extra) {
  if (extra.empty()) return;
  std::stable_sort(extra.begin(), extra.end(), [](const TextLine& a, const TextLine& b) {
    return total_order_key(a.y) > total_order_key(b.y);
  });
  std::vector<TextLine> merged;
  merged.reserve(lines.size() + extra.size());
  std::size_t next = 0;
  for (TextLine& line : lines) {
    while (next < extra.size() && extra[next].y > line.y) merged.push_back(std::move(extra[next++]));
    merged.push_back(std::move(line));
  }
  while (next < extra.size()) merged.push_back(std::move(extra[next++]));
  lines = std::move(merged);
}

// A line across the columns below their top is read after the columns when
// it stands below their text (a footnote). One that stands amid the text of
// the column it starts in, with lines of that column above and below it (a
// form's row that runs on past the gutter), is read in that column at its
// height: read after all the columns, it would land far from its neighbours.
void keep_amid_lines_in_place(std::vector<TextLine>& trailing,
                              std::vector<std::vector<TextLine>>& bodies,
                              std::span<const ColumnRange> ranges) {
  if (trailing.empty() || bodies.empty() || ranges.size() != bodies.size()) return;
  std::vector<std::pair<float, float>> heights;  // lowest and highest y of each body
  for (const auto& lines : bodies) {
    heights.emplace_back(kInf, -kInf);
    for (const TextLine& line : lines) {
      heights.back().first = min_skip_nan(heights.back().first, line.y);
      heights.back().second = max_skip_nan(heights.back().second, line.y);
    }
  }
  std::vector<std::vector<TextLine>> amid(bodies.size());
  std::size_t kept = 0;
  for (std::size_t k = 0; k < trailing.size(); ++k) {
    TextLine& line = trailing[k];
    // The column whose range holds the line's left end.
    float start = kInf;
    for (const TextItem& item : line.items) start = min_skip_nan(start, item.x);
    std::size_t c = 0;
    while (c + 1 < ranges.size() && !(start < ranges[c].second)) ++c;
    if (line.y > heights[c].first && line.y < heights[c].second) {
      amid[c].push_back(std::move(line));
      continue;
    }
    if (kept != k) trailing[kept] = std::move(trailing[k]);
    ++kept;
  }
  trailing.resize(kept);
  for (std::size_t c = 0; c < bodies.size(); ++c) insert_by_height(bodies[c], std::move(amid[c]));
}

// Column order: header block, the text of each column, the leftovers of each
// column, then the trailing full-width lines.
void append_columns(std::vector<TextLine> full, std::vector<std::vector<TextLine>> columns,
                    std::span<const ColumnRange> ranges, std::vector<TextLine>& out) {
  std::vector<TextLine> footer;
  take_footer_rows(columns, footer);
  std::vector<ColumnRuns> runs;
  for (auto& lines : columns) runs.push_back(split_column(std::move(lines)));
  float lowest_top = kInf;
  float highest_top = -kInf;
  for (const ColumnRuns& r : runs) {
    if (r.main_begin == r.main_end) continue;
    float top = -kInf;
    for (std::size_t k = r.main_begin; k < r.main_end; ++k) top = max_skip_nan(top, r.lines[k].y);
    lowest_top = min_skip_nan(lowest_top, top);
    highest_top = max_skip_nan(highest_top, top);
  }
  const float top = 5.0f + lowest_top;
  // Only a piece above the main run of every column heads the page, and only
  // a piece below the text of every other column is left over for after the
  // columns. A piece beside another column's text (part of a column that a
  // figure or a wide gap interrupts) is read in its own column, in its
  // place, unless full-width lines run beside it above the top: then that
  // stretch is no clean column layout, and its lines are all read top down
  // as the header.
  float head = 5.0f + highest_top;
  for (const TextLine& line : full) {
    if (line.y > top && !(line.y > head)) head = top;
  }
  // Height span of each column's lines below the header.
  std::vector<std::pair<float, float>> extents(runs.size(), {kInf, -kInf});
  for (std::size_t c = 0; c < runs.size(); ++c) {
    for (std::size_t k = 0; k < runs[c].lines.size(); ++k) {
      const float y = runs[c].lines[k].y;
      if (!runs[c].in_main(k) && y > head) continue;
      extents[c].first = min_skip_nan(extents[c].first, y);
      extents[c].second = max_skip_nan(extents[c].second, y);
    }
  }
  auto beside_other_column = [&](std::size_t c, float y) {
    for (std::size_t d = 0; d < extents.size(); ++d) {
      if (d != c && y >= extents[d].first - 5.0f && y <= extents[d].second + 5.0f) return true;
    }
    return false;
  };
  std::vector<TextLine> header;
  std::vector<TextLine> trailing;
  std::vector<std::vector<TextLine>> bodies(runs.size());
  std::vector<std::vector<TextLine>> leftovers(runs.size());
  std::vector<std::vector<TextLine>> pieces(runs.size());
  // Everything not above the top goes below it, so a line whose y is NaN is kept.
  for (TextLine& line : full) (line.y > top ? header : trailing).push_back(std::move(line));
  for (std::size_t c = 0; c < runs.size(); ++c) {
    for (std::size_t k = 0; k < runs[c].lines.size(); ++k) {
      TextLine& line = runs[c].lines[k];
      if (runs[c].in_main(k)) {
        bodies[c].push_back(std::move(line));
      } else if (line.y > head) {
        pieces[c].push_back(std::move(line));
      } else if (line.y > top || beside_other_column(c, line.y)) {
        bodies[c].push_back(std::move(line));
      } else {
        leftovers[c].push_back(std::move(line));
      }
    }
  }
  auto by_y_desc = [](const TextLine& a, const TextLine& b) {
    return total_order_key(a.y) > total_order_key(b.y);
  };
  // Pieces of two or more columns above the main runs that each hold
  // running text are a stretch of columns of their own (text above a figure
  // that spans only part of the page): read piece after piece, below the
  // full-width header lines above them. Any other pieces join the header
  // and are read top down.
  std::vector<std::vector<TextLine>> stretch;
  for (auto& lines : pieces) {
    if (!lines.empty()) stretch.push_back(std::move(lines));
  }
  float stretch_top = -kInf;
  if (stretch.size() >= 2 && prose_columns(stretch)) {
    for (const auto& lines : stretch) {
      for (const TextLine& line : lines) stretch_top = max_skip_nan(stretch_top, line.y);
    }
  } else {
    for (auto& lines : stretch) {
      for (TextLine& line : lines) header.push_back(std::move(line));
    }
    stretch.clear();
  }
  carry_notes_on(bodies);
  keep_amid_lines_in_place(trailing, bodies, ranges);
  std::stable_sort(header.begin(), header.end(), by_y_desc);
  std::stable_sort(trailing.begin(), trailing.end(), by_y_desc);
  std::size_t above = 0;
  while (above < header.size() && header[above].y > stretch_top) ++above;
  for (std::size_t k = 0; k < above; ++k) out.push_back(std::move(header[k]));
  for (auto& lines : stretch) {
    for (TextLine& line : lines) out.push_back(std::move(line));
  }
  for (std::size_t k = above; k < header.size(); ++k) out.push_back(std::move(header[k]));
  for (auto& lines : bodies) {
    for (TextLine& line : lines) out.push_back(std::move(line));
  }
  for (auto& lines : leftovers) {
    for (TextLine& line : lines) out.push_back(std::move(line));
  }
  // The footer rows come after the trailing lines above them.
  float footer_top = -kInf;
  for (const TextLine& line : footer) footer_top = max_skip_nan(footer_top, line.y);
  std::size_t below = 0;
  while (below < trailing.size() && !(trailing[below].y < footer_top)) ++below;
  for (std::size_t k = 0; k < below; ++k) out.push_back(std::move(trailing[k]));
  for (TextLine& line : footer) out.push_back(std::move(line));
  for (std::size_t k = below; k < trailing.size(); ++k) out.push_back(std::move(trailing[k]));
}

// Whether text set apart from the page's items (a table's cells) stands
// inside the strip between the heights `bottom` and `top` in some of the
// columns but not in all: a table beside the strip, in another column, so
// the strip does not run across the page. A table across every column is
// itself what parts the text above it from the text below.
bool strip_beside_set_apart(std::span<const SetApartText> set_apart,
                            const std::vector<ColumnRange>& ranges, float bottom, float top) {
  std::vector<bool> touched(ranges.size(), false);
  bool any = false;
  for (const SetApartText& t : set_apart) {
    if (!(t.y > bottom && t.y < top)) continue;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      if (t.right > ranges[r].first && t.left < ranges[r].second) {
        touched[r] = true;
        any = true;
      }
    }
  }
  return any && std::find(touched.begin(), touched.end(), false) != touched.end();
}

// Cuts a page into sections stacked from the top down at every blank strip
// across the whole page taller than `sizes_tall` times the median font size
// and than `at_least` units: a figure or a wide space between two stretches
// of text.
// Returns each item's section, 0 for the top one; `count` receives the
// number of sections.
// A strip beside table text that stands in some of `ranges` only cuts nothing.
std::vector<std::size_t> page_sections(const std::vector<TextItem>& items, float sizes_tall,
                                       float at_least, std::span<const SetApartText> set_apart,
                                       const std::vector<ColumnRange>& ranges, std::size_t& count) {
  std::vector<std::size_t> section(items.size(), 0);
  count = 1;
  if (items.size() < 2) return section;
  std::vector<float> sizes;
  for (const TextItem& item : items) sizes.push_back(item.font_size);
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float blank = max_skip_nan(at_least, sizes_tall * sizes[sizes.size() / 2]);
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(items[a].y) > total_order_key(items[b].y);
  });
  const float median = sizes[sizes.size() / 2];
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Text larger than the median rises higher into the strip above it: a
    // large heading under a paragraph leaves no figure-sized strip however
    // far apart the baselines are.
    const float rise = 0.7f * max_skip_nan(0.0f, items[order[k]].font_size - median);
    if (k > 0 && items[order[k - 1]].y - items[order[k]].y - rise > blank &&
        !strip_beside_set_apart(set_apart, ranges, items[order[k]].y, items[order[k - 1]].y)) {
      ++count;
    }
    section[order[k]] = count - 1;
  }
  return section;
}

// A stretch of a page not split as a whole may still be set in columns:
// text below a figure or a listing that spans the page, or two short columns
// between a page head and a footer row that runs across the gutter. Such a
// stretch lies between blank strips across the page taller than 2.5 times
// the median font size, and its columns are parted by clear gutters.
constexpr float kStretchBlank = 2.5f;

// Column ranges of one stretch, cut at every gap at least 8 wide that no
// item's glyphs cross and that lies away from the stretch's edges, each
// column holding two lines or more; at most four columns. Empty when there
// is no such gap.
std::vector<ColumnRange> stretch_ranges(std::span<const TextItem* const> items) {
  struct Ink {
    float left;
    float right;
    float y;
  };
  std::vector<Ink> inks;
  float left = kInf;
  float right = -kInf;
  for (const TextItem* item : items) {
    const InkSpan ink = ink_span(*item);
    if (ink.blank || !(ink.right >= ink.left)) continue;
    inks.push_back({ink.left, ink.right, item->y});
    left = min_skip_nan(left, ink.left);
    right = max_skip_nan(right, ink.right);
  }
  if (inks.size() < 4 || !(right - left >= 200.0f)) return {};
  std::stable_sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) {
    return total_order_key(a.left) < total_order_key(b.left);
  });
  const float margin = 0.05f * (right - left);
  std::vector<float> cuts;
  float reach = -kInf;
  for (std::size_t k = 0; k + 1 < inks.size(); ++k) {
    reach = max_skip_nan(reach, inks[k].right);
    const float next = inks[k + 1].left;
    const float centre = (reach + next) * 0.5f;
    if (next - reach >= 8.0f && centre - left > margin && right - centre > margin) {
      cuts.push_back(centre);
    }
  }
  if (cuts.empty() || cuts.size() > 3) return {};
  std::vector<ColumnRange> ranges;
  float from = left;
  for (float c : cuts) {
    ranges.push_back({from, c});
    from = c;
  }
  ranges.push_back({from, right});
  // Two lines or more in every column: heights at least 3 apart.
  for (const auto& [l, r] : ranges) {
    std::vector<float> ys;
    for (const Ink& ink : inks) {
      if (ink.left >= l && ink.right <= r && !std::isnan(ink.y)) ys.push_back(ink.y);
    }
    std::sort(ys.begin(), ys.end());
    std::size_t lines = ys.empty() ? 0 : 1;
    for (std::size_t k = 1; k < ys.size(); ++k) lines += ys[k] - ys[k - 1] >= 3.0f;
    if (lines < 2) return {};
  }
  return ranges;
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
    for (float w : widths) full += widest > 0.0f && w >= 0.8f * widest;
    if (!(static_cast<float>(full) >= 0.6f * static_cast<float>(widths.size()))) return false;
  }
  return true;
}

// Lays out a page that is not split as a whole when some stretch of it is
// set in columns of running text: the stretches top first, those columns
// read one after the other, every other stretch as plain lines. Returns
// false, leaving `items` as they were, when no stretch has such columns.
bool layout_column_stretches(std::vector<TextItem>& items, float word_gap,
                             std::vector<TextLine>& out) {
  if (items.size() < 4) return false;
  std::size_t count = 1;
  const std::vector<std::size_t> section =
      page_sections(items, kStretchBlank, 0.0f, {}, {}, count);
  std::vector<std::vector<const TextItem*>> members(count);
  for (std::size_t i = 0; i < items.size(); ++i) members[section[i]].push_back(&items[i]);
  std::vector<std::vector<ColumnRange>> ranges(count);
  std::vector<std::vector<std::vector<TextLine>>> columns(count);
  bool any = false;
  for (std::size_t s = 0; s < count; ++s) {
    ranges[s] = stretch_ranges(members[s]);
    if (ranges[s].empty()) continue;
    std::vector<std::vector<TextItem>> column_items(ranges[s].size());
    for (const TextItem* item : members[s]) {
      const InkSpan ink = ink_span(*item);
      std::size_t c = 0;
      while (c + 1 < ranges[s].size() && !((ink.left + ink.right) * 0.5f < ranges[s][c].second)) ++c;
      column_items[c].push_back(*item);
    }
    for (auto& col : column_items) columns[s].push_back(group_items_into_lines(std::move(col), word_gap));
    if (prose_columns(columns[s]) && filled_columns(columns[s])) {
      any = true;
    } else {
      columns[s].clear();
    }
  }
  if (!any) return false;
  std::vector<std::vector<TextItem>> plain(count);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (columns[section[i]].empty()) plain[section[i]].push_back(std::move(items[i]));
  }
  for (std::size_t s = 0; s < count; ++s) {
    if (columns[s].empty()) {
      for (TextLine& line : group_items_into_lines(std::move(plain[s]), word_gap)) {
        out.push_back(std::move(line));
      }
    } else {
      append_columns({}, std::move(columns[s]), ranges[s], out);
    }
  }
  return true;
}

// The type size of most of the characters of a stretch's lines: its running
// text's.
float running_type_size(const std::vector<std::vector<TextLine>>& columns,
                        const std::vector<TextLine>& full) {
  std::map<int, std::size_t> chars;
  for (const auto& lines : columns) {
    for (const TextLine& line : lines) tally_type_sizes(line, chars);
  }
  for (const TextLine& line : full) tally_type_sizes(line, chars);
  return most_common_size(chars);
}

// A form set as a narrow left column of section labels beside a wide column
// of the form's rows: read section by section, each label with the notes
// under it and then the rows beside it, after the title band above the first
// section. Column order would read every label before the first row, row
// order would cut the labels' notes into the rows. The narrow column is at
// most a third as wide as the other and holds short lines (five words at
// most); three or more of its lines open a section: a line in type at least
// 1.2 times the running text's (a label) under a line that is no label. Each
// opening label stands at the height of a row that begins its section (at
// most a label's size above its baseline, or 1 below it); most rows are
// broken into fields or leaders (no running text). A section's rows run from
// that row down to the next section's; lines across the columns go with the
// rows at their height. Returns false, leaving the lines as they were, when
// the page is not such a form.
bool append_form_sections(std::vector<TextLine>& full, std::vector<std::vector<TextLine>>& columns,
                          std::span<const ColumnRange> ranges, std::vector<TextLine>& out) {
  if (columns.size() != 2 || ranges.size() != 2) return false;
  std::vector<TextLine>& labels = columns[0];
  std::vector<TextLine>& rows = columns[1];
  const float narrow = ranges[0].second - ranges[0].first;
  const float wide = ranges[1].second - ranges[1].first;
  if (!(narrow > 0.0f) || !(3.0f * narrow <= wide) || labels.size() < 3 || rows.size() < 10) {
    return false;
  }
  for (const TextLine& line : labels) {
    if (word_count(line) > 5) return false;
  }
  std::size_t fields = 0;
  for (const TextLine& line : rows) fields += !(prose_extent(line) > 0.0f);
  if (2 * fields < rows.size()) return false;
  const float running = running_type_size(columns, full);
  if (!(running > 0.0f)) return false;
  // The narrow column top down; the labels that open a section.
  std::vector<std::size_t> down(labels.size());
  for (std::size_t k = 0; k < down.size(); ++k) down[k] = k;
  std::stable_sort(down.begin(), down.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(labels[a].y) > total_order_key(labels[b].y);
  });
  std::vector<float> heights;  // the rows' baselines, ascending
  for (const TextLine& r : rows) {
    if (!std::isnan(r.y)) heights.push_back(r.y);
  }
  std::sort(heights.begin(), heights.end());
  std::vector<float> opens;  // baselines of the opening labels, top down
  std::vector<float> cuts;   // baselines of the rows that begin their sections
  bool after_label = false;
  for (std::size_t k : down) {
    // A line without a word (a letter of text set down the column, a mark)
    // neither opens a section nor parts a label's lines.
    if (!has_word(labels[k])) continue;
    const float size = line_type_size(labels[k]);
    const bool label = size >= 1.2f * running;
    if (label && !after_label) {
      const float y = labels[k].y;
      auto row = std::lower_bound(heights.begin(), heights.end(), y - 1.0f);
      if (row == heights.end() || !(*row <= y + size) || (!cuts.empty() && !(*row < cuts.back()))) {
        return false;
      }
      opens.push_back(y);
      cuts.push_back(*row);
    }
    after_label = label;
  }
  if (opens.size() < 3) return false;
  // Section of a line: the number of section openings (top down) at or
  // below its height.
  auto section = [](const std::vector<float>& at, float y) {
    return static_cast<std::size_t>(
        std::partition_point(at.begin(), at.end(), [&](float a) { return !(a < y); }) - at.begin());
  };
  const std::size_t count = opens.size() + 1;
  std::vector<std::vector<TextLine>> label_lines(count);
  std::vector<std::vector<TextLine>> row_lines(count);
  std::vector<std::vector<TextLine>> across(count);
  for (TextLine& line : labels) label_lines[section(opens, line.y)].push_back(std::move(line));
  for (TextLine& line : rows) row_lines[section(cuts, line.y)].push_back(std::move(line));
  for (TextLine& line : full) across[section(cuts, line.y)].push_back(std::move(line));
  for (std::size_t k = 0; k < count; ++k) {
    // Lines across the columns above the section's labels (a title over the
    // whole form) come first.
    float top = -kInf;
    for (const TextLine& line : label_lines[k]) top = max_skip_nan(top, line.y);
    std::vector<TextLine> over;
    std::vector<TextLine> beside;
    for (TextLine& line : across[k]) (line.y > top ? over : beside).push_back(std::move(line));
    sort_top_down(over);
    insert_by_height(row_lines[k], std::move(beside));
    for (std::vector<TextLine>* lines : {&over, &label_lines[k], &row_lines[k]}) {
      for (TextLine& line : *lines) out.push_back(std::move(line));
    }
  }
  return true;
}

// Lays out the items of one stretch of a split page: items running across
// the columns apart, lines per column, then column or row order. `flags`
// marks the full-width items. With `skip_empty`, columns without lines take
// no part in the choice of order (a stretch of the page may use only some
// of the page's columns).
void layout_columns(std::vector<TextItem> items, const std::vector<bool>& flags,
                    const std::vector<ColumnRange>& ranges, float word_gap, bool skip_empty,
                    std::vector<TextLine>& out) {
  std::vector<TextItem> full_items;
  std::vector<std::vector<TextItem>> column_items(ranges.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TextItem& item = items[i];
    if (flags[i]) {
      full_items.push_back(std::move(item));
      continue;
    }
    const float w = estimated_item_width(item);
    std::size_t covered = 0;
    std::size_t best = 0;
    float best_overlap = 0.0f;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const float o = overlap(item, w, ranges[r]);
      if (covers(item, w, ranges[r])) ++covered;
      if (r == 0 || o > best_overlap) {
        best = r;
        best_overlap = o;
      }
    }
    if (covered > 1) {
      full_items.push_back(std::move(item));
    } else {
      column_items[best].push_back(std::move(item));
    }
  }
  std::vector<std::vector<TextLine>> columns;
  std::vector<ColumnRange> used;
  for (std::size_t c = 0; c < column_items.size(); ++c) {
    if (skip_empty && column_items[c].empty()) continue;
    columns.push_back(group_items_into_lines(std::move(column_items[c]), word_gap));
    used.push_back(ranges[c]);
  }
  std::vector<TextLine> full = group_items_into_lines(std::move(full_items), word_gap);
  if (append_form_sections(full, columns, used, out)) return;
  if (columns.size() >= 2 && (columns_align_as_rows(columns, used) || prose_columns(columns) ||
                              phrase_sidebar(columns, full))) {
    append_columns(std::move(full), std::move(columns), used, out);
    return;
  }
  std::size_t longest = 0;
  for (const auto& col : columns) longest = std::max(longest, col.size());
  std::vector<TextLine> all = std::move(full);
  for (auto& col : columns) {
    for (TextLine& line : col) all.push_back(std::move(line));
  }
  if (skip_empty && longest < 2) {
    // One line per column at most (headings over the columns, a caption
    // row): kept as lines of their own, top down, as a header block is,
    // and left to right at one height. Lines a little off one another's
    // height (a caption under each of two figures) make one row too.
    sort_top_down(all);
    for (std::size_t k = 0; k < all.size();) {
      std::size_t end = k + 1;
      while (end < all.size() && all[end].page == all[k].page &&
             std::fabs(all[k].y - all[end].y) < 3.0f) {
        ++end;
      }
      std::stable_sort(all.begin() + static_cast<std::ptrdiff_t>(k),
                       all.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const TextLine& a, const TextLine& b) {
                         return total_order_key(first_x(a)) < total_order_key(first_x(b));
                       });
      k = end;
    }
    for (TextLine& line : all) out.push_back(std::move(line));
    return;
  }
  append_rows(std::move(all), out);
}

// Where the text of each column starts and ends: the x at which most of
// the range's items start (rounded to whole units; the leftmost on a tie),
// and the x that three quarters of its items' glyphs end at or before
// (glyph ends are estimates and scatter). NaN unless five items or more
// start at that x: a range without a column of lines has no edges.
struct ColumnEdges {
  std::vector<float> starts;
  std::vector<float> ends;
  std::vector<std::pair<float, float>> heights;  // lowest and highest y of the range's items
};

float most_common(std::vector<float>& xs) {
  std::sort(xs.begin(), xs.end());
  float mode = std::numeric_limits<float>::quiet_NaN();
  std::size_t best = 0;
  for (std::size_t k = 0; k < xs.size();) {
    std::size_t e = k;
    while (e < xs.size() && xs[e] == xs[k]) ++e;
    if (e - k > best) {
      best = e - k;
      mode = xs[k];
    }
    k = e;
  }
  return best >= 5 ? mode : std::numeric_limits<float>::quiet_NaN();
}

ColumnEdges column_edges(const std::vector<TextItem>& items, const std::vector<ColumnRange>& ranges) {
  std::vector<std::vector<float>> starts(ranges.size());
  std::vector<std::vector<float>> ends(ranges.size());
  ColumnEdges edges;
  edges.heights.assign(ranges.size(), {kInf, -kInf});
  for (const TextItem& item : items) {
    const InkSpan ink = ink_span(item);
    if (ink.blank) continue;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      if (!(item.x >= ranges[r].first && item.x < ranges[r].second)) continue;
      starts[r].push_back(std::round(item.x));
      edges.heights[r].first = min_skip_nan(edges.heights[r].first, item.y);
      edges.heights[r].second = max_skip_nan(edges.heights[r].second, item.y);
      // An item reaching well into the next range is no line of this column.
      if (ink.right <= ranges[r].second + 10.0f) ends[r].push_back(ink.right);
      break;
    }
  }
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    edges.starts.push_back(most_common(starts[r]));
    std::sort(ends[r].begin(), ends[r].end());
    edges.ends.push_back(ends[r].empty() ? std::numeric_limits<float>::quiet_NaN()
                                         : ends[r][ends[r].size() * 3 / 4]);
  }
  return edges;
}

// Two runs of neighbouring columns set across a narrow gutter may have been
// merged into one item: the white space that ended the first run and the
// gap after it became two spaces. An item that runs across a column
// boundary beside the next column's text with such a double space on it,
// where the text before it reaches the right edge of its column's text and
// the text after it starts at the left edge of the next column's text, is
// cut back into the two columns' pieces (measured at the item's mean
// character width, the second set at that edge), the second placed right
// after the first.
void split_items_at_gutters(std::vector<TextItem>& items, const std::vector<ColumnRange>& ranges) {
  const ColumnEdges edges = column_edges(items, ranges);
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TextItem item = std::move(items[i]);
    for (std::size_t r = 0; r + 1 < ranges.size(); ++r) {
      const float w = estimated_item_width(item);
      const float edge = edges.starts[r + 1];
      const float end = edges.ends[r];
      if (!(item.x < ranges[r].second && edge < item.x + w)) continue;
      // Beside the text of the next column, not above or below it.
      if (!(item.y >= edges.heights[r + 1].first && item.y <= edges.heights[r + 1].second)) continue;
      const float per_char = w / static_cast<float>(utf8_count(item.text));
      std::size_t cut = std::string::npos;
      std::size_t cut_chars = 0;
      std::size_t index = 0;
      for (std::size_t b = 0; b < item.text.size(); ++index) {
        std::size_t len = 1;
        utf8_at(item.text, b, len);
        if (item.text.compare(b, 2, "  ") == 0 &&
            item.x + static_cast<float>(index) * per_char > end - 6.0f &&
            std::fabs(item.x + static_cast<float>(index + 2) * per_char - edge) < 6.0f) {
          cut = b;
          cut_chars = index;
          break;
        }
        b += len;
      }
      if (cut == std::string::npos) continue;
      // Text on both sides; the second piece begins at its first glyph.
      const std::size_t from = item.text.find_first_not_of(' ', cut);
      const std::string_view text = item.text;
      if (from == std::string::npos || trim_white_space(text.substr(0, cut)).empty()) {
        continue;
      }
      TextItem left = item;
      left.text.resize(cut);
      left.width = static_cast<float>(cut_chars) * per_char;
      item.text.erase(0, from);
      item.width = item.x + w - edge;
      item.x = edge;
      out.push_back(std::move(left));
    }
    out.push_back(std::move(item));
  }
  items = std::move(out);
}

// Moves each cut between two columns into the blank strip beside the text
// that crosses it, when that text starts in the strip and runs on into the
// other column's text (a sidebar caption set out from the main column), or
// comes from the one column's text and ends in the strip. Such text belongs
// to the column whose text it reaches. The histogram cuts
// at the middle of its gutter, and beside a sparse column the gutter runs
// on into that column's text. A cut moves only into a blank strip at least
// 8 wide between the two sides' text, the width of the narrowest gutter.
void settle_cuts(const std::vector<TextItem>& items, std::vector<ColumnRange>& ranges) {
  for (std::size_t c = 0; c + 1 < ranges.size(); ++c) {
    const float cut = ranges[c].second;
    float reach = -kInf;  // right end of the text wholly left of the cut
    float start = kInf;   // left end of the text wholly right of it
    std::vector<InkSpan> crossing;
    for (const TextItem& item : items) {
      const InkSpan ink = ink_span(item);
      if (ink.blank) continue;
      if (ink.right <= cut) {
        reach = max_skip_nan(reach, ink.right);
      } else if (ink.left >= cut) {
        start = min_skip_nan(start, ink.left);
      } else {
        crossing.push_back(ink);
      }
    }
    if (crossing.empty() || !(reach > -kInf) || !(start < kInf)) continue;
    float left = reach;
    float right = start;
    bool moved = false;
    for (const InkSpan& ink : crossing) {
      // Text within the strip at both ends (a footer centred on the
      // gutter) belongs to neither column and moves nothing.
      if (ink.left >= reach + 8.0f && ink.right > start) {
        right = min_skip_nan(right, ink.left);
        moved = true;
      } else if (ink.right <= start - 8.0f && ink.left < reach) {
        left = max_skip_nan(left, ink.right);
        moved = true;
      }
    }
    if (!moved || !(right - left >= 8.0f)) continue;
    const float settled = (left + right) * 0.5f;
    if (!(settled > ranges[c].first && settled < ranges[c + 1].second)) continue;
    ranges[c].second = settled;
    ranges[c + 1].first = settled;
  }
}

void layout_one_page(std::vector<TextItem> items, std::uint32_t page, float word_gap,
                     bool gutters_only, std::span<const SetApartText> set_apart,
                     std::vector<TextLine>& out) {
  std::vector<ColumnRange> ranges = detect_column_ranges(items, page, gutters_only);
  settle_cuts(items, ranges);
  if (ranges.size() < 2) {
    if (layout_column_stretches(items, word_gap, out)) return;
    for (TextLine& line : group_items_into_lines(std::move(items), word_gap)) {
      out.push_back(std::move(line));
    }
    return;
  }
  split_items_at_gutters(items, ranges);
  const std::vector<bool> flags = full_width_bands(items, ranges);
  std::size_t count = 1;
  const std::vector<std::size_t> section =
      page_sections(items, 3.0f, 36.0f, set_apart, ranges, count);
  if (count == 1) {
    layout_columns(std::move(items), flags, ranges, word_gap, false, out);
    return;
  }
  // Each section is read on its own, top section first: text below a
  // figure that spans the page never joins the columns above it.
  std::vector<std::vector<TextItem>> section_items(count);
  std::vector<std::vector<bool>> section_flags(count);
  for (std::size_t i = 0; i < items.size(); ++i) {
    section_items[section[i]].push_back(std::move(items[i]));
    section_flags[section[i]].push_back(flags[i]);
  }
  for (std::size_t s = 0; s < count; ++s) {
    layout_columns(std::move(section_items[s]), section_flags[s], ranges, word_gap, true, out);
  }
}

}  // namespace

std::vector<TextLine> layout_page(std::vector<TextItem> items,
                                  const std::map<std::uint32_t, float>& word_gaps,
                                  const std::set<std::uint32_t>& gutters_only_pages,
                                  const SetApartByPage& set_apart) {
  std::vector<TextLine> out;
  remove_page_numbers(items);
  if (items.empty()) return out;
  // Pages ascending, each page's items in input order.
  std::stable_sort(items.begin(), items.end(),
                   [](const TextItem& a, const TextItem& b) { return a.page < b.page; });
  std::size_t begin = 0;
  while (begin < items.size()) {
    const std::uint32_t page = items[begin].page;
    std::size_t end = begin;
    while (end < items.size() && items[end].page == page) ++end;
    std::vector<TextItem> page_items;
    page_items.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) page_items.push_back(std::move(items[i]));
    auto gap = word_gaps.find(page);
    auto apart = set_apart.find(page);
    layout_one_page(std::move(page_items), page, gap == word_gaps.end() ? 0.1f : gap->second,
                    gutters_only_pages.contains(page),
                    apart == set_apart.end() ? std::span<const SetApartText>{} : apart->second,
                    out);
    begin = end;
  }
  return out;
}

bool columns_align_as_rows(std::span<const std::vector<TextLine>> column_lines,
                           std::span<const ColumnRange> ranges) {
  if (column_lines.size() < 2) return false;
  std::size_t shortest = column_lines[0].size();
  std::size_t longest = column_lines[0].size();
  std::size_t shortest_col = 0;
  for (std::size_t c = 1; c < column_lines.size(); ++c) {
    const std::size_t n = column_lines[c].size();
    if (n < shortest) {
      shortest = n;
      shortest_col = c;
    }
    longest = std::max(longest, n);
  }
  if (shortest < 5) return false;
  if (shortest < 15) {
    // A narrow sidebar of sparse lines beside a long main column.
    if (column_lines.size() != 2 || ranges.size() != 2) return false;
    const float w0 = ranges[0].second - ranges[0].first;
    const float w1 = ranges[1].second - ranges[1].first;
    const float narrow = min_skip_nan(w0, w1);
    const float wide = max_skip_nan(w0, w1);
    const std::size_t narrow_col = w1 < w0 ? 1 : 0;
    const std::size_t wide_col = 1 - narrow_col;
    if (!(narrow / wide < 0.5f)) return false;
    if (!(static_cast<float>(shortest) / static_cast<float>(longest) < 0.35f)) return false;
    if (longest < 20 || !(narrow >= 160.0f)) return false;
    if (column_lines[narrow_col].size() >= column_lines[wide_col].size()) return false;
    const float wide_gap = mean_line_gap(column_lines[wide_col]);
    if (!(wide_gap > 0.0f)) return false;
    return mean_line_gap(column_lines[narrow_col]) / wide_gap >= 2.5f;
  }
  if (static_cast<float>(shortest) / static_cast<float>(longest) > 0.7f) return true;
  // Lines of the shortest column that sit at the height of a line elsewhere.
  std::vector<float> others = heights_beside(column_lines, shortest_col, {});
  std::size_t partnered = 0;
  for (const TextLine& line : column_lines[shortest_col]) {
    const float y = line.y;
    if (std::isnan(y)) continue;
    auto at = std::lower_bound(others.begin(), others.end(), y);
    partnered += (at != others.end() && std::fabs(y - *at) < 5.0f) ||
                 (at != others.begin() && std::fabs(y - *(at - 1)) < 5.0f);
  }
  return static_cast<float>(partnered) / static_cast<float>(shortest) > 0.5f;
}

float mean_line_gap(std::span<const TextLine> lines) {
  if (lines.size() < 2) return 0.0f;
  float lowest = lines[0].y;
  float highest = lines[0].y;
  for (const TextLine& line : lines) {
    if (total_order_key(line.y) < total_order_key(lowest)) lowest = line.y;
    if (total_order_key(line.y) > total_order_key(highest)) highest = line.y;
  }
  return (highest - lowest) / static_cast<float>(lines.size() - 1);
}

}  // namespace tarnwick::pdf::text
