// Page layout and columns: how a split page's items are dealt to its
// columns (cuts settled into gutters, runs merged across a gutter cut back,
// text running across the columns set apart) and whether its columns are
// read one after another or row by row; the per-page driver.
#include "pdf/layout/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "pdf/float_order.hpp"
#include "pdf/layout/skip_nan.hpp"
#include "pdf/layout/boxed_notes.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/page_parts.hpp"
#include "pdf/layout/sidebars.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

using layout_detail::append_columns;
using layout_detail::append_form_sections;
using layout_detail::carry_notes_on;
using layout_detail::insert_by_height;
using layout_detail::is_bare_number;
using layout_detail::kBottomMargin;
using layout_detail::layout_column_stretches;
using layout_detail::layout_column_stretches_beside;
using layout_detail::layout_side_blocks;
using layout_detail::side_block_lines;
using layout_detail::StretchLayout;
using layout_detail::stacked_column_cut;
using layout_detail::max_skip_nan;
using layout_detail::min_skip_nan;
using layout_detail::page_sections;
using layout_detail::remove_dotted_rules;
using layout_detail::remove_page_numbers;
using layout_detail::sort_top_down;
using layout_detail::take_footer_rows;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float overlap(const TextItem& item, float w, const ColumnRange& range) {
  return max_skip_nan(0.0f, min_skip_nan(item.x + w, range.second) -
                                max_skip_nan(item.x, range.first));
}

// Whether an item reaches far into range `r`: more than 20 units or a tenth
// of its width. An item that reaches into two ranges runs across the columns.
bool covers(const TextItem& item, float w, const ColumnRange& range) {
  const float o = overlap(item, w, range);
  return o > kLayout.cover_min || o > kLayout.cover_share * (range.second - range.first);
}

bool runs_across(const TextItem& item, const std::vector<ColumnRange>& ranges) {
  const float w = estimated_item_width(item);
  std::size_t covered = 0;
  for (const ColumnRange& r : ranges) covered += covers(item, w, r) ? 1 : 0;
  return covered > 1;
}

// The least and greatest of a line's gaps between its words, taken once per
// line; `nan` when any gap is none, which leaves no gap evenly spaced.
struct GapSpread {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  bool nan = false;
};

GapSpread gap_spread(std::span<const float> gaps) {
  GapSpread spread;
  for (float g : gaps) {
    if (std::isnan(g)) {
      spread.nan = true;
      continue;
    }
    spread.low = std::min(spread.low, g);
    spread.high = std::max(spread.high, g);
  }
  return spread;
}

// Whether gap `k` of a line's gaps between its words is one of its word
// spaces: a line set word by word and spread to its measure (a justified
// title) puts as much space between every two words, a column boundary
// included, while two column lines side by side part at their gutter, wider
// than the spaces of either. It takes `band_even_gaps` gaps on each side of
// it, each within `band_even_gap_share` of it.
bool evenly_spaced_gap(std::span<const float> gaps, const GapSpread& spread, std::size_t k) {
  const std::size_t need = kLayout.band_even_gaps;
  if (k < need || gaps.size() - k - 1 < need || spread.nan) return false;
  const float reach = kLayout.band_even_gap_share * gaps[k];
  return spread.high - gaps[k] <= reach && gaps[k] - spread.low <= reach;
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
  const float tolerance = kLayout.band_width_ratio * widest;
  std::vector<float> boundaries;
  for (std::size_t i = 0; i + 1 < ranges.size(); ++i) boundaries.push_back(ranges[i].second);

  // A sub- or superscript is banded with the line of its text.
  const std::vector<float> ys = seated_heights(items);
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(ys[a]) > total_order_key(ys[b]);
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
    b.y = ys[b.members.front()];
    for (std::size_t i : b.members) b.size = max_skip_nan(b.size, items[i].font_size);
    b.wide = b.right - b.left > tolerance;
    if (b.members.size() < 2 || !b.wide) return;
    b.kind = Kind::Across;
    // Measured between the glyphs: white space that ends a column's line
    // narrows no gutter.
    std::vector<float> gaps;
    for (std::size_t k = 0; k + 1 < b.members.size(); ++k) {
      gaps.push_back(ink_span(items[b.members[k + 1]]).left - ink_span(items[b.members[k]]).right);
    }
    // The gaps between the words alone: an item of white space set between
    // two words halves the space it stands in.
    std::vector<float> word_gaps;
    std::vector<std::size_t> word_gap_of(gaps.size(), gaps.size());
    float word_right = 0.0f;
    bool any_word = false;
    for (std::size_t k = 0; k < b.members.size(); ++k) {
      const InkSpan ink = ink_span(items[b.members[k]]);
      if (ink.blank) continue;
      if (any_word) {
        word_gap_of[k - 1] = word_gaps.size();
        word_gaps.push_back(ink.left - word_right);
      }
      word_right = ink.right;
      any_word = true;
    }
    const GapSpread spread = gap_spread(word_gaps);
    for (std::size_t k = 0; k + 1 < b.members.size(); ++k) {
      const TextItem& c = items[b.members[k + 1]];
      const float right = ink_span(items[b.members[k]]).right;
      if (gaps[k] < kLayout.band_pause_gap) continue;
      if (word_gap_of[k] < word_gaps.size() && evenly_spaced_gap(word_gaps, spread, word_gap_of[k])) {
        continue;
      }
      // A real gap at a column boundary: the band is two column lines side by side.
      for (float edge : boundaries) {
        if (edge > right - kLayout.band_boundary_reach && edge < c.x + kLayout.band_boundary_reach) {
          b.kind = Kind::Paused;
        }
      }
    }
  };
  std::vector<Band> bands;
  float reference = 0.0f;
  for (std::size_t i : order) {
    if (bands.empty() || !(std::fabs(reference - ys[i]) < kLayout.band_height)) {
      if (!bands.empty()) judge(bands.back());
      bands.emplace_back();
      reference = ys[i];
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
  // The last line of a paragraph across the page, which stops short of the
  // columns' gutter: a band within one column, a line pitch under a band
  // across the page, flush with its start and in its size.
  std::vector<bool> across_bands(bands.size(), false);
  auto ends_paragraph_across = [&](std::size_t k) {
    const Band& b = bands[k];
    if (k == 0 || !across_bands[k - 1] || b.kind != Kind::Narrow) return false;
    const Band& above = bands[k - 1];
    for (float edge : boundaries) {
      if (edge > b.left && edge < b.right) return false;
    }
    return std::fabs(above.y - b.y) < 2.0f * b.size && std::fabs(above.left - b.left) < b.size &&
           std::fabs(above.size - b.size) < kLayout.band_same_size;
  };
  for (std::size_t k = 0; k < bands.size(); ++k) {
    Band& b = bands[k];
    const bool across =
        b.kind == Kind::Across ||
        (b.kind == Kind::Paused && k > 0 && k + 1 < bands.size() &&
         across_beside(b, bands[k - 1]) && across_beside(b, bands[k + 1])) ||
        ends_paragraph_across(k);
    if (across) {
      across_bands[k] = true;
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
      return std::fabs(ys[b.members[j]] - ys[b.members[j + 1]]) < 1.0f &&
             gap < max_skip_nan(l.font_size, r.font_size);
    };
    for (std::size_t j = 0; j + 1 < m; ++j) {
      if (joined[j] && close(j)) joined[j + 1] = true;
    }
    for (std::size_t j = m; j-- > 1;) {
      if (joined[j] && close(j - 1)) joined[j - 1] = true;
    }
    for (std::size_t j = 0; j < m; ++j) flags[b.members[j]] = joined[j];
    across_bands[k] = std::all_of(joined.begin(), joined.end(), [](bool f) { return f; });
  }
  return flags;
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

// Of column `c`'s lines: how many stand within `reach` of the baseline of
// another column's line or of a line of `full`, and how many hold a word of
// three letters or more.
std::pair<std::size_t, std::size_t> aligned_and_worded(
    std::span<const std::vector<TextLine>> columns, std::size_t c, std::span<const TextLine> full,
    float reach) {
  const std::vector<float> others = heights_beside(columns, c, full);
  std::size_t aligned = 0;
  std::size_t worded = 0;
  for (const TextLine& line : columns[c]) {
    worded += has_word(line);
    auto at = std::lower_bound(others.begin(), others.end(), line.y);
    aligned += (at != others.end() && std::fabs(line.y - *at) < reach) ||
               (at != others.begin() && std::fabs(line.y - *(at - 1)) < reach);
  }
  return {aligned, worded};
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
    for (const TextLine& line : lines) {
      if (word_count(line, 7) > 6) return false;
    }
    const auto [aligned, worded] = aligned_and_worded(columns, c, full, 1.0f);
    if (2 * aligned >= lines.size() || 2 * worded < lines.size()) return false;
    ++sidebars;
  }
  return sidebars > 0 && sidebars < columns.size();
}

// Columns of words of about one width whose lines keep baselines of their
// own: each holds `rows_min_lines` lines or more, at least
// `sidebar_width_ratio` as wide as the widest, and in each at most
// `staggered_aligned_share` of its lines stand on the baseline of another
// column's line or of a line across the columns (within
// `staggered_aligned_height`). Two blocks of text set side by side at
// pitches of their own share no rows: merged into rows they would
// interleave their lines. A table's or a form's columns share their rows'
// baselines.
bool staggered_columns(const std::vector<std::vector<TextLine>>& columns,
                       const std::vector<TextLine>& full, std::span<const ColumnRange> ranges) {
  if (columns.size() < 2 || ranges.size() != columns.size()) return false;
  float widest = 0.0f;
  for (const ColumnRange& r : ranges) widest = max_skip_nan(widest, r.second - r.first);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<TextLine>& lines = columns[c];
    if (lines.size() < kLayout.rows_min_lines) return false;
    if (!(ranges[c].second - ranges[c].first >= kLayout.sidebar_width_ratio * widest)) return false;
    const auto [aligned, worded] =
        aligned_and_worded(columns, c, full, kLayout.staggered_aligned_height);
    if (2 * worded < lines.size()) return false;
    const float share = kLayout.staggered_aligned_share;
    if (static_cast<float>(aligned) > share * static_cast<float>(lines.size())) return false;
  }
  return true;
}

float first_x(const TextLine& line) { return line.items.empty() ? 0.0f : line.items[0].x; }

}  // namespace

// Lines top down, left to right at one height (by their first item's x).
void layout_detail::sort_top_down(std::vector<TextLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [&](const TextLine& a, const TextLine& b) {
    const std::uint32_t ya = total_order_key(a.y);
    const std::uint32_t yb = total_order_key(b.y);
    if (ya != yb) return ya > yb;
    return total_order_key(first_x(a)) < total_order_key(first_x(b));
  });
}

namespace {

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
        std::fabs(line.y - out.back().y) < kLayout.row_height) {
      // Two lines of running text on baselines of their own (a caption under
      // each of two figures side by side) stay two lines, the left one first:
      // merged, their sentences would run into each other.
      if (!merged.back() && !(std::fabs(line.y - out.back().y) < 1.0f) &&
          is_running_prose(line) && is_running_prose(out.back())) {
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

// Cuts a column's lines at unusually large vertical gaps, except where a
// table stands in the gap (`set_apart` text within `range`); the longest
// piece (the later one on a tie) is the column's main run. `across` holds
// the heights of the lines across the columns above them, ascending.
ColumnRuns split_column(std::vector<TextLine> lines, std::span<const float> across,
                        const ColumnRange& range, std::span<const SetApartText> set_apart) {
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
  const float threshold =
      max_skip_nan(kLayout.column_break_ratio * sorted[sorted.size() / 2], kLayout.column_break_min);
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
                         gaps[last - 1] > kLayout.column_foot_ratio * sorted[sorted.size() / 2];
  // A gap that holds a line across the columns, clear of the lines on
  // either side as a line of its own is, parts the column however narrow:
  // the lines above it stand beside text across the page (a title, the
  // short last lines of paragraphs across the page set in this column's
  // range), not in the column.
  const float clear = kLayout.across_clearance * sorted[sorted.size() / 2];
  auto filled_across = [&](std::size_t k) {
    auto at = std::lower_bound(across.begin(), across.end(), ls[k + 1].y + clear);
    return at != across.end() && *at <= ls[k].y - clear;
  };
  // A gap that a table stands in (its cells set apart from the column's
  // lines) is the table's place in the column, not a break in it.
  auto table_in = [&](std::size_t k) {
    return std::any_of(set_apart.begin(), set_apart.end(), [&](const SetApartText& t) {
      return t.y < ls[k].y && t.y > ls[k + 1].y && t.right > range.first && t.left < range.second;
    });
  };
  for (std::size_t k = 0; k < ls.size(); ++k) {
    const bool cut = k + 1 == ls.size() || (gaps[k] > threshold && !recurs(k) && !table_in(k)) ||
                     filled_across(k) || (page_foot && k + 1 == last);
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

}  // namespace

// Puts each of `extra` into `lines` (a column's lines in their order) before
// the first line that stands lower than it.
void layout_detail::insert_by_height(std::vector<TextLine>& lines, std::vector<TextLine> extra) {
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

namespace {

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

// A heading over the band under the columns is short enough to fall in one
// column: the last lines of a column, below the text of every other column,
// set in type `heading_size_ratio` times the column's or larger (the
// column's text may end below the other columns' too) and more
// than `band_gap_pitches` line pitches under its text, right above the
// band's top line `top`. They head the band, read with it after the
// columns, not as the end of that column.
void lift_heading_onto_band(float top, std::vector<TextLine>& trailing,
                            std::vector<std::vector<TextLine>>& bodies) {
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    std::vector<TextLine>& lines = bodies[c];
    if (lines.size() < 3) continue;
    float others = kInf;
    for (std::size_t d = 0; d < bodies.size(); ++d) {
      if (d == c) continue;
      for (const TextLine& line : bodies[d]) others = min_skip_nan(others, line.y);
    }
    if (!(others < kInf)) continue;
    // The column's last lines below every other column's text, above the band.
    std::size_t from = lines.size();
    while (from > 0 && lines[from - 1].y < others && lines[from - 1].y > top) --from;
    if (from == lines.size() || from == 0 || lines.size() - from > kLayout.band_heading_lines) continue;
    std::map<int, std::size_t> chars;
    for (std::size_t k = 0; k < from; ++k) layout_detail::tally_type_sizes(lines[k], chars);
    const float body = layout_detail::most_common_size(chars);
    // The heading is the run of larger lines that ends the column: the
    // column's own last lines may reach below the other columns' text.
    auto larger = [&](const TextLine& line) {
      return layout_detail::line_type_size(line) >= kLayout.heading_size_ratio * body;
    };
    std::size_t head = lines.size();
    while (head > from && larger(lines[head - 1])) --head;
    if (head == lines.size()) continue;
    from = head;
    const float pitch = mean_line_gap({lines.data(), from});
    if (!(body > 0.0f) || !(pitch > 0.0f) ||
        !(lines[from - 1].y - lines[from].y > kLayout.band_gap_pitches * pitch)) {
      continue;
    }
    for (std::size_t k = from; k < lines.size(); ++k) trailing.push_back(std::move(lines[k]));
    lines.resize(from);
  }
}

// The band across the page under the columns (notes at the page's foot, a
// paragraph set full width below the columns) has lines short enough to
// fall in one column: the last line of each of its paragraphs. It begins at
// its highest line across the columns below which one column at most has
// lines, set off from that column's text above by more than the column's
// line pitch (a row running on at the pitch is part of the column). That
// column's lines below it are the band's, read with it after the columns,
// not with the column's text. A figure in the band leaves its labels under
// its top in several columns: lines below the top that are no running text,
// with a line of the band under them, own no column and go with the band.
void take_band_under_columns(std::vector<TextLine>& trailing,
                             std::vector<std::vector<TextLine>>& bodies,
                             std::vector<std::vector<TextLine>>& leftovers) {
  if (trailing.empty() || bodies.size() < 2) return;
  std::vector<float> tops;
  for (const TextLine& line : trailing) {
    if (!std::isnan(line.y)) tops.push_back(line.y);
  }
  std::sort(tops.begin(), tops.end(), std::greater<>());
  if (tops.empty()) return;
  // A line of no running text with a line of the band under it: a label.
  const float lowest = tops.back();
  auto label = [&](const TextLine& l) { return l.y > lowest && !is_running_prose(l); };
  auto below = [&](const std::vector<TextLine>& lines, float y) {
    return std::any_of(lines.begin(), lines.end(), [&](const TextLine& l) { return l.y < y && !label(l); });
  };
  // Moves the lines below `top` of the columns (all of column `owner`'s,
  // only the labels of the others) into the band.
  auto take = [&](float top, std::size_t owner) {
    for (std::size_t c = 0; c < bodies.size(); ++c) {
      for (auto* lines : {&bodies[c], &leftovers[c]}) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < lines->size(); ++k) {
          TextLine& line = (*lines)[k];
          if (line.y < top && (c == owner || label(line))) {
            trailing.push_back(std::move(line));
            continue;
          }
          if (kept != k) (*lines)[kept] = std::move(line);
          ++kept;
        }
        lines->resize(kept);
      }
    }
  };
  for (float top : tops) {
    std::size_t owner = bodies.size();
    std::size_t owners = 0;
    for (std::size_t c = 0; c < bodies.size(); ++c) {
      if (below(bodies[c], top) || below(leftovers[c], top)) {
        owner = c;
        ++owners;
      }
    }
    if (owners == 0) {
      take(top, bodies.size());
      lift_heading_onto_band(top, trailing, bodies);
      return;
    }
    if (owners > 1) continue;
    // The column's lines above the band, top down, and their pitch.
    std::vector<float> above;
    for (const TextLine& line : bodies[owner]) {
      if (line.y > top) above.push_back(line.y);
    }
    if (above.size() < 2) continue;
    std::sort(above.begin(), above.end(), std::greater<>());
    std::vector<float> steps;
    for (std::size_t k = 1; k < above.size(); ++k) {
      if (above[k - 1] - above[k] > 0.0f) steps.push_back(above[k - 1] - above[k]);
    }
    if (steps.empty()) continue;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    const float pitch = steps[steps.size() / 2];
    if (!(above.back() - top > kLayout.band_gap_pitches * pitch)) continue;
    take(top, owner);
    return;
  }
}

// A band of columns at the page's foot (a report's back-matter under its
// two columns: who we are beside how the work was done): in every column,
// the lines under its lowest gap wider than `foot_band_gap_pitches` of the
// column's line pitch, two lines or more and fewer than the lines above
// them, set in smaller type than those, the gaps of all columns at one
// height (one blank strip across the page) and the band's tops within a
// line of one another. Taken off the columns, each column's piece in
// order: the band is read after the text of every column above it, not
// with the column it stands under. Nothing when any column has no such foot.
std::vector<TextLine> take_foot_band(std::vector<std::vector<TextLine>>& bodies,
                                     std::vector<std::vector<TextLine>>& leftovers) {
  std::vector<TextLine> band;
  if (bodies.size() < 2) return band;
  struct Foot {
    float cut = 0.0f;     // the band's lines lie below this height
    float top = 0.0f;     // the band's highest line
    float above = 0.0f;   // the lowest line above the band
    float size = 0.0f;    // the band's line pitch's type
  };
  std::vector<Foot> feet;
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    std::vector<const TextLine*> lines;
    for (const auto* part : {&bodies[c], &leftovers[c]}) {
      for (const TextLine& line : *part) {
        if (std::isnan(line.y)) return band;
        lines.push_back(&line);
      }
    }
    if (lines.size() < 2 * kLayout.foot_band_min_lines + 1) return band;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLine* a, const TextLine* b) { return a->y > b->y; });
    std::vector<float> steps;
    for (std::size_t k = 1; k < lines.size(); ++k) steps.push_back(lines[k - 1]->y - lines[k]->y);
    std::vector<float> sorted = steps;
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const float pitch = sorted[sorted.size() / 2];
    if (!(pitch > 0.0f)) return band;
    // The lowest wide gap, from the foot up.
    std::size_t at = steps.size();
    for (std::size_t k = steps.size(); k-- > 0;) {
      if (steps[k] > kLayout.foot_band_gap_pitches * pitch) {
        at = k;
        break;
      }
    }
    if (at == steps.size()) return band;
    const std::size_t in_band = lines.size() - (at + 1);
    if (in_band < kLayout.foot_band_min_lines || in_band >= at + 1) return band;
    std::map<int, std::size_t> upper;
    std::map<int, std::size_t> lower;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      layout_detail::tally_type_sizes(*lines[k], k <= at ? upper : lower);
    }
    const float body = layout_detail::most_common_size(upper);
    const float small = layout_detail::most_common_size(lower);
    if (!(small > 0.0f && small < body - kLayout.band_same_size)) return band;
    feet.push_back({lines[at + 1]->y + 0.5f * steps[at], lines[at + 1]->y, lines[at]->y, small});
  }
  float highest_top = -kInf;
  float lowest_top = kInf;
  float lowest_above = kInf;
  float size = 0.0f;
  for (const Foot& f : feet) {
    highest_top = std::max(highest_top, f.top);
    lowest_top = std::min(lowest_top, f.top);
    lowest_above = std::min(lowest_above, f.above);
    size = std::max(size, f.size);
  }
  // One blank strip across the page: every band starts below every
  // column's text above it, all at about one height.
  if (!(highest_top < lowest_above) ||
      !(highest_top - lowest_top <= kLayout.foot_band_top_sizes * size)) {
    return band;
  }
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    for (auto* lines : {&bodies[c], &leftovers[c]}) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < lines->size(); ++k) {
        TextLine& line = (*lines)[k];
        if (line.y < feet[c].cut) {
          band.push_back(std::move(line));
          continue;
        }
        if (kept != k) (*lines)[kept] = std::move(line);
        ++kept;
      }
      lines->resize(kept);
    }
  }
  return band;
}

}  // namespace

// What is left over below one column alone, in the type of some column's
// text, is that column going on past a figure or a wide gap beside shorter
// columns (a paper's last page, its references running on into a short
// right column): read in the column, not after the others. A band under
// the columns leaves lines under more than one of them, notes at a
// column's foot are set smaller than the columns' text, and a page's
// number or footer under the columns is a line or two.
namespace {

void keep_long_column_on(std::vector<std::vector<TextLine>>& bodies,
                         std::vector<std::vector<TextLine>>& leftovers) {
  std::size_t owner = leftovers.size();
  for (std::size_t c = 0; c < leftovers.size(); ++c) {
    if (leftovers[c].empty()) continue;
    if (owner != leftovers.size()) return;
    owner = c;
  }
  if (owner == leftovers.size() || bodies[owner].empty() ||
      leftovers[owner].size() < kLayout.column_goes_on_lines) {
    return;
  }
  auto type_of = [](const std::vector<TextLine>& lines) {
    std::map<int, std::size_t> chars;
    for (const TextLine& line : lines) layout_detail::tally_type_sizes(line, chars);
    return layout_detail::most_common_size(chars);
  };
  const float left = type_of(leftovers[owner]);
  bool same = false;
  for (const auto& lines : bodies) {
    const float size = type_of(lines);
    same = same || (size > 0.0f && std::fabs(left - size) < 0.5f);
  }
  if (!same) return;
  for (TextLine& line : leftovers[owner]) bodies[owner].push_back(std::move(line));
  leftovers[owner].clear();
}

}  // namespace

// The order in which columns are read: left to right, except that a
// sidebar (a column set apart from every other by its type, and narrower)
// is read after the text it stands beside.
std::vector<std::size_t> sidebars_last(const std::vector<std::vector<TextLine>>& bodies,
                                       std::span<const ColumnRange> ranges) {
  std::vector<std::size_t> order(bodies.size());
  for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
  if (bodies.size() < 2 || ranges.size() != bodies.size()) return order;
  std::vector<SideBlock> blocks;
  for (std::size_t c = 0; c < bodies.size(); ++c) {
    std::map<int, std::size_t> chars;
    for (const TextLine& line : bodies[c]) layout_detail::tally_type_sizes(line, chars);
    blocks.push_back({ranges[c].second - ranges[c].first, layout_detail::most_common_size(chars), false});
  }
  auto sidebar = [&](std::size_t c) {
    if (bodies[c].empty()) return false;
    std::vector<SideBlock> others;
    for (std::size_t d = 0; d < blocks.size(); ++d) {
      if (d != c) others.push_back(blocks[d]);
    }
    return is_sidebar(blocks[c], others);
  };
  std::stable_partition(order.begin(), order.end(), [&](std::size_t c) { return !sidebar(c); });
  return order;
}

// Column order: header block, the text of each column, the leftovers of each
// column, then the trailing full-width lines, the notes at the columns' feet
// after those that stand above them.
void layout_detail::append_columns(std::vector<TextLine> full,
                                   std::vector<std::vector<TextLine>> columns,
                                   std::span<const ColumnRange> ranges,
                                   std::vector<TextLine>& out,
                                   std::span<const SetApartText> set_apart) {
  std::vector<TextLine> footer;
  take_footer_rows(columns, footer);
  std::vector<ColumnRuns> runs;
  // The lines across the page above the first line of every column: the
  // text a column's lines above them stand beside is read before the
  // columns.
  float first_lines = kInf;
  for (const auto& lines : columns) {
    float first = -kInf;
    for (const TextLine& line : lines) first = max_skip_nan(first, line.y);
    if (!lines.empty()) first_lines = min_skip_nan(first_lines, first);
  }
  std::vector<float> across;
  for (const TextLine& line : full) {
    if (line.y > first_lines) across.push_back(line.y);
  }
  std::sort(across.begin(), across.end());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnRange range = c < ranges.size() ? ranges[c] : ColumnRange{-kInf, kInf};
    runs.push_back(split_column(std::move(columns[c]), across, range, set_apart));
  }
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
  keep_long_column_on(bodies, leftovers);
  std::vector<TextLine> foot_band = take_foot_band(bodies, leftovers);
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
  take_band_under_columns(trailing, bodies, leftovers);
  carry_notes_on(bodies);
  keep_amid_lines_in_place(trailing, bodies, ranges);
  std::vector<TextLine> notes = layout_detail::take_foot_notes(bodies, leftovers);
  std::stable_sort(header.begin(), header.end(), by_y_desc);
  std::stable_sort(trailing.begin(), trailing.end(), by_y_desc);
  std::size_t above = 0;
  while (above < header.size() && header[above].y > stretch_top) ++above;
  for (std::size_t k = 0; k < above; ++k) out.push_back(std::move(header[k]));
  for (auto& lines : stretch) {
    for (TextLine& line : lines) out.push_back(std::move(line));
  }
  for (std::size_t k = above; k < header.size(); ++k) out.push_back(std::move(header[k]));
  for (std::size_t c : sidebars_last(bodies, ranges)) {
    for (TextLine& line : bodies[c]) out.push_back(std::move(line));
  }
  for (auto& lines : leftovers) {
    for (TextLine& line : lines) out.push_back(std::move(line));
  }
  for (TextLine& line : foot_band) out.push_back(std::move(line));
  // The footer rows come after the trailing lines above them.
  float footer_top = -kInf;
  for (const TextLine& line : footer) footer_top = max_skip_nan(footer_top, line.y);
  std::size_t below = 0;
  while (below < trailing.size() && !(trailing[below].y < footer_top)) ++below;
  // The notes of the columns come after the lines across the page above
  // them and before the footer rows.
  float notes_top = -kInf;
  for (const TextLine& line : notes) notes_top = max_skip_nan(notes_top, line.y);
  std::size_t above_notes = 0;
  while (above_notes < below && trailing[above_notes].y > notes_top) ++above_notes;
  for (std::size_t k = 0; k < above_notes; ++k) out.push_back(std::move(trailing[k]));
  for (TextLine& line : notes) out.push_back(std::move(line));
  for (std::size_t k = above_notes; k < below; ++k) out.push_back(std::move(trailing[k]));
  for (TextLine& line : footer) out.push_back(std::move(line));
  for (std::size_t k = below; k < trailing.size(); ++k) out.push_back(std::move(trailing[k]));
}

namespace {

// A table set in one column while another column's text runs on beside it:
// text set apart from the running text (a table's cells) that keeps within
// one column, no set-apart text in another column at its heights, and lines
// of another column at those heights. The table proves that column a flow
// of its own, so the columns are read one after the other, however their
// lines fall against each other's. A table across the columns sets cells in
// every one of them.
bool table_in_one_column(std::span<const SetApartText> set_apart,
                         const std::vector<std::vector<TextLine>>& columns,
                         std::span<const ColumnRange> ranges) {
  if (set_apart.empty() || columns.size() < 2 || columns.size() != ranges.size()) return false;
  float top = -kInf;
  float bottom = kInf;
  for (const auto& lines : columns) {
    for (const TextLine& line : lines) {
      top = max_skip_nan(top, line.y);
      bottom = min_skip_nan(bottom, line.y);
    }
  }
  const float slack = kLayout.table_column_slack;
  // The outer columns run on to the page's edges: text beyond them is in no
  // other column.
  auto column_of = [&](const SetApartText& t) -> std::optional<std::size_t> {
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const bool left = r == 0 || t.left >= ranges[r].first - slack;
      const bool right = r + 1 == ranges.size() || t.right <= ranges[r].second + slack;
      if (left && right) return r;
    }
    return std::nullopt;
  };
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    float high = -kInf;
    float low = kInf;
    std::size_t cells = 0;
    for (const SetApartText& t : set_apart) {
      if (!(t.y >= bottom && t.y <= top) || column_of(t) != r) continue;
      high = max_skip_nan(high, t.y);
      low = min_skip_nan(low, t.y);
      ++cells;
    }
    if (cells < kLayout.table_column_cells) continue;
    const bool elsewhere = std::any_of(set_apart.begin(), set_apart.end(), [&](const SetApartText& t) {
      return t.y >= low && t.y <= high && column_of(t) != r;
    });
    if (elsewhere) continue;
    for (std::size_t d = 0; d < columns.size(); ++d) {
      if (d == r) continue;
      std::size_t beside = 0;
      for (const TextLine& line : columns[d]) beside += line.y <= high && line.y >= low;
      if (beside >= kLayout.table_column_beside_lines) return true;
    }
  }
  return false;
}

// Lays out the items of one stretch of a split page: items running across
// the columns apart, lines per column, then column or row order. `flags`
// marks the full-width items. With `skip_empty`, columns without lines take
// no part in the choice of order (a stretch of the page may use only some
// of the page's columns).
void layout_columns(std::vector<TextItem> items, const std::vector<bool>& flags,
                    const std::vector<ColumnRange>& ranges, float word_gap, bool skip_empty,
                    std::span<const SetApartText> set_apart, std::vector<TextLine>& out) {
  // Each item's column, or ranges.size() for the items across the columns;
  // then the items are moved, each list sized first.
  const std::size_t across = ranges.size();
  std::vector<std::size_t> target(items.size(), across);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& item = items[i];
    if (flags[i]) continue;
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
    if (covered <= 1) target[i] = best;
  }
  std::vector<std::size_t> sizes(across + 1, 0);
  for (const std::size_t t : target) ++sizes[t];
  std::vector<TextItem> full_items;
  full_items.reserve(sizes[across]);
  std::vector<std::vector<TextItem>> column_items(across);
  for (std::size_t c = 0; c < across; ++c) column_items[c].reserve(sizes[c]);
  for (std::size_t i = 0; i < items.size(); ++i) {
    (target[i] == across ? full_items : column_items[target[i]]).push_back(std::move(items[i]));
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
                              phrase_sidebar(columns, full) ||
                              staggered_columns(columns, full, used) || list_columns(columns) ||
                              table_in_one_column(set_apart, columns, used))) {
    append_columns(std::move(full), std::move(columns), used, out, set_apart);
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
  // Blocks side by side at baselines of their own share no rows: merged
  // into rows, a letterhead's title would join the address beside it. Only
  // a stretch parted from the rest of the page by blank strips is read so;
  // a page's columns as a whole are read by the rules above.
  if (skip_empty) {
    sort_top_down(all);
    std::vector<const TextItem*> stretch;
    for (const TextLine& line : all) {
      for (const TextItem& item : line.items) stretch.push_back(&item);
    }
    std::vector<std::vector<TextLine>> blocks = side_block_lines(stretch, word_gap);
    if (!blocks.empty()) {
      for (auto& block : blocks) {
        for (TextLine& line : block) out.push_back(std::move(line));
      }
      return;
    }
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
      if (ink.left >= reach + kLayout.gutter_min_width && ink.right > start) {
        right = min_skip_nan(right, ink.left);
        moved = true;
      } else if (ink.right <= start - kLayout.gutter_min_width && ink.left < reach) {
        left = max_skip_nan(left, ink.right);
        moved = true;
      }
    }
    if (!moved || !(right - left >= kLayout.gutter_min_width)) continue;
    const float settled = (left + right) * 0.5f;
    if (!(settled > ranges[c].first && settled < ranges[c + 1].second)) continue;
    ranges[c].second = settled;
    ranges[c + 1].first = settled;
  }
}

// A note taken out of the page leaves a blank where it stood, and the text
// beside it seems to stand in a column of its own across that blank. A cut
// at the side of such a blank, where nothing stands on the note's side at
// the note's heights and text runs across the cut right under or over the
// note, is no gutter: the text beside the note wraps round it, and the two
// ranges are one.
void join_ranges_round_notes(const std::vector<TextItem>& items, std::vector<ColumnRange>& ranges,
                             std::span<const NoteBox> notes) {
  for (const NoteBox& box : notes) {
    for (std::size_t c = 0; c + 1 < ranges.size();) {
      const float cut = ranges[c].second;
      const bool at_right = std::fabs(cut - box.right) <= kLayout.note_cut_reach;
      const bool at_left = std::fabs(cut - box.left) <= kLayout.note_cut_reach;
      if (!at_right && !at_left) {
        ++c;
        continue;
      }
      // On the note's side of the cut, at its heights, between the cut and
      // the note's far side.
      const float from = at_right ? box.left : cut;
      const float to = at_right ? cut : box.right;
      const bool beside = std::any_of(items.begin(), items.end(), [&](const TextItem& item) {
        if (!(item.y > box.bottom && item.y < box.top) || in_note(item, {&box, 1})) return false;
        const InkSpan ink = ink_span(item);
        return !ink.blank && ink.right > from && ink.left < to;
      });
      const bool wraps = std::any_of(items.begin(), items.end(), [&](const TextItem& item) {
        const float reach = kLayout.note_wrap_reach_sizes * item.font_size;
        if (!(item.y <= box.bottom && item.y > box.bottom - reach) &&
            !(item.y >= box.top && item.y < box.top + reach)) {
          return false;
        }
        const InkSpan ink = ink_span(item);
        return !ink.blank && ink.left < cut && ink.right > cut;
      });
      if (beside || !wraps) {
        ++c;
        continue;
      }
      ranges[c].second = ranges[c + 1].second;
      ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(c + 1));
    }
  }
}

void layout_in_ranges(std::vector<TextItem> items, const std::vector<ColumnRange>& ranges,
                      float word_gap, std::span<const SetApartText> set_apart,
                      std::vector<TextLine>& out);

// The page's column ranges. Where its text alone shows none, its tables
// stand in for the text they took: each row of a table fills the table's
// whole width at its height, so a table that fills one column of a paper
// keeps that column's gutter clear down the page (the text beside its
// caption is no line of the caption's), and a table across the page
// crosses every gutter as prose does. Only the tables' rows within the
// height of `items` count.
std::vector<ColumnRange> detect_column_ranges_beside_tables(std::span<const TextItem> items,
                                                            std::uint32_t page, bool gutters_only,
                                                            std::span<const SetApartText> set_apart) {
  std::vector<ColumnRange> ranges = detect_column_ranges(items, page, gutters_only);
  if (ranges.size() >= 2 || set_apart.empty() || items.empty()) return ranges;
  float top = -kInf;
  float bottom = kInf;
  std::vector<float> sizes;
  for (const TextItem& item : items) {
    top = max_skip_nan(top, item.y);
    bottom = min_skip_nan(bottom, item.y);
    if (item.font_size > 0.0f) sizes.push_back(item.font_size);
  }
  if (sizes.empty()) return ranges;
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
  const float size = sizes[sizes.size() / 2];
  std::vector<TextItem> with_rows(items.begin(), items.end());
  std::set<std::pair<std::uint32_t, std::uint32_t>> rows;
  for (const SetApartText& t : set_apart) {
    if (!(t.y <= top && t.y >= bottom) || !(t.table_right > t.table_left)) continue;
    if (!rows.emplace(total_order_key(t.y), total_order_key(t.table_left)).second) continue;
    TextItem row;
    row.page = page;
    row.x = t.table_left;
    row.y = t.y;
    row.width = t.table_right - t.table_left;
    row.font_size = size;
    row.text = "row";
    with_rows.push_back(std::move(row));
  }
  return detect_column_ranges(with_rows, page, gutters_only);
}

void layout_one_page(std::vector<TextItem> items, std::uint32_t page, float word_gap,
                     bool gutters_only, std::span<const SetApartText> set_apart,
                     std::span<const NoteBox> notes, std::vector<TextLine>& out) {
  if (const std::optional<float> cut = stacked_column_cut(items, page)) {
    // Each stretch is laid out on its own, the upper first.
    std::vector<TextItem> upper;
    std::vector<TextItem> lower;
    for (TextItem& item : items) (item.y > *cut ? upper : lower).push_back(std::move(item));
    layout_one_page(std::move(upper), page, word_gap, gutters_only, set_apart, notes, out);
    layout_one_page(std::move(lower), page, word_gap, gutters_only, set_apart, notes, out);
    return;
  }
  std::vector<ColumnRange> ranges = detect_column_ranges_beside_tables(items, page, gutters_only, set_apart);
  settle_cuts(items, ranges);
  join_ranges_round_notes(items, ranges, notes);
  // The notes shape the page's columns as text beside the rest does, but
  // their lines are read as blocks of their own, placed after the layout.
  if (!notes.empty()) std::erase_if(items, [&](const TextItem& item) { return in_note(item, notes); });
  if (ranges.size() >= 2) {
    // A stretch set in columns other than the page's is read on its own;
    // the text between such stretches in the page's columns, unless it
    // holds such a stretch too (one parted by a narrower blank).
    StretchLayout rest;
    rest = [&](std::vector<TextItem> run) {
      if (layout_column_stretches_beside(run, ranges, word_gap, rest, out)) return;
      layout_in_ranges(std::move(run), ranges, word_gap, set_apart, out);
    };
    if (layout_column_stretches_beside(items, ranges, word_gap, rest, out)) return;
  }
  if (ranges.size() < 2) {
    if (layout_column_stretches(items, word_gap, out)) return;
    if (layout_side_blocks(items, word_gap, out)) return;
    for (TextLine& line : group_items_into_lines(std::move(items), word_gap)) {
      out.push_back(std::move(line));
    }
    return;
  }
  layout_in_ranges(std::move(items), ranges, word_gap, set_apart, out);
}

// Lays out a page's items in its column ranges (two or more): sections
// parted by wide blanks read top first, each in the columns.
void layout_in_ranges(std::vector<TextItem> items, const std::vector<ColumnRange>& ranges,
                      float word_gap, std::span<const SetApartText> set_apart,
                      std::vector<TextLine>& out) {
  split_items_at_gutters(items, ranges);
  const std::vector<bool> flags = full_width_bands(items, ranges);
  std::size_t count = 1;
  const std::vector<std::size_t> blank_parted = page_sections(
      items, kLayout.section_blank_sizes, kLayout.section_blank_min, set_apart, ranges, count);
  const std::vector<std::size_t> section =
      layout_detail::flowing_sections(items, blank_parted, set_apart, ranges, count);
  if (count == 1) {
    layout_columns(std::move(items), flags, ranges, word_gap, false, set_apart, out);
    return;
  }
  // Each section is read on its own, top section first: text below a
  // figure that spans the page never joins the columns above it.
  std::vector<std::vector<TextItem>> section_items(count);
  std::vector<std::vector<bool>> section_flags(count);
  std::vector<std::size_t> sizes(count, 0);
  for (const std::size_t s : section) ++sizes[s];
  for (std::size_t s = 0; s < count; ++s) section_items[s].reserve(sizes[s]);
  for (std::size_t i = 0; i < items.size(); ++i) {
    section_items[section[i]].push_back(std::move(items[i]));
    section_flags[section[i]].push_back(flags[i]);
  }
  for (std::size_t s = 0; s < count; ++s) {
    layout_columns(std::move(section_items[s]), section_flags[s], ranges, word_gap, true, set_apart,
                   out);
  }
}

}  // namespace

std::vector<TextLine> layout_page(std::vector<TextItem> items,
                                  const std::map<std::uint32_t, float>& word_gaps,
                                  const std::set<std::uint32_t>& gutters_only_pages,
                                  const SetApartByPage& set_apart,
                                  const NoteBoxesByPage& boxes) {
  std::vector<TextLine> out;
  remove_page_numbers(items);
  if (items.empty()) return out;
  // Pages ascending, each page's items in input order (mostly so already).
  auto by_page = [](const TextItem& a, const TextItem& b) { return a.page < b.page; };
  if (!std::is_sorted(items.begin(), items.end(), by_page)) {
    std::stable_sort(items.begin(), items.end(), by_page);
  }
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
    auto page_boxes = boxes.find(page);
    // The page's column of text serves both kinds of note.
    const TextColumn column = page_items.size() >= kLayout.margin_note_min_items
                                  ? text_column(page_items)
                                  : TextColumn{};
    std::vector<BoxedNote> notes;
    if (page_boxes != boxes.end()) notes = find_boxed_notes(page_items, page_boxes->second, &column);
    std::vector<NoteBox> holes;
    for (const BoxedNote& note : notes) holes.push_back(note.box);
    // Notes in the margin leave the page's items before its layout; they
    // are placed as boxed notes are.
    for (BoxedNote& note : take_margin_notes(page_items, holes, &column)) {
      notes.push_back(std::move(note));
    }
    std::stable_sort(notes.begin(), notes.end(), [](const BoxedNote& a, const BoxedNote& b) {
      return total_order_key(a.box.bottom) > total_order_key(b.box.bottom);
    });
    const std::size_t first = out.size();
    const float word_gap = gap == word_gaps.end() ? 0.1f : gap->second;
    layout_one_page(std::move(page_items), page, word_gap, gutters_only_pages.contains(page),
                    apart == set_apart.end() ? std::span<const SetApartText>{} : apart->second,
                    holes, out);
    if (!notes.empty()) place_boxed_notes(out, first, std::move(notes), word_gap);
    remove_dotted_rules(out, first);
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
  if (shortest < kLayout.rows_min_lines) return false;
  if (shortest < kLayout.rows_sidebar_lines) {
    // A narrow sidebar of sparse lines beside a long main column.
    if (column_lines.size() != 2 || ranges.size() != 2) return false;
    const float w0 = ranges[0].second - ranges[0].first;
    const float w1 = ranges[1].second - ranges[1].first;
    const float narrow = min_skip_nan(w0, w1);
    const float wide = max_skip_nan(w0, w1);
    const std::size_t narrow_col = w1 < w0 ? 1 : 0;
    const std::size_t wide_col = 1 - narrow_col;
    if (!(narrow / wide < kLayout.sidebar_width_ratio)) return false;
    if (!(static_cast<float>(shortest) / static_cast<float>(longest) < kLayout.sidebar_line_ratio)) {
      return false;
    }
    if (longest < kLayout.sidebar_main_lines || !(narrow >= kLayout.sidebar_min_width)) return false;
    if (column_lines[narrow_col].size() >= column_lines[wide_col].size()) return false;
    const float wide_gap = mean_line_gap(column_lines[wide_col]);
    if (!(wide_gap > 0.0f)) return false;
    return mean_line_gap(column_lines[narrow_col]) / wide_gap >= kLayout.sidebar_pitch_ratio;
  }
  if (static_cast<float>(shortest) / static_cast<float>(longest) > kLayout.columns_balanced) {
    return true;
  }
  // Lines of the shortest column that sit at the height of a line elsewhere.
  std::vector<float> others = heights_beside(column_lines, shortest_col, {});
  std::size_t partnered = 0;
  for (const TextLine& line : column_lines[shortest_col]) {
    const float y = line.y;
    if (std::isnan(y)) continue;
    auto at = std::lower_bound(others.begin(), others.end(), y);
    partnered += (at != others.end() && std::fabs(y - *at) < kLayout.rows_partner_height) ||
                 (at != others.begin() && std::fabs(y - *(at - 1)) < kLayout.rows_partner_height);
  }
  return static_cast<float>(partnered) / static_cast<float>(shortest) > kLayout.rows_partner_share;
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
