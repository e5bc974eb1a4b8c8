#include "pdf/text/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "pdf/float_order.hpp"
#include "pdf/text/layout_float.hpp"
#include "pdf/text/layout_lines.hpp"
#include "pdf/text/unicode.hpp"

namespace tarnwick::pdf::text {

using layout_detail::max_skip_nan;
using layout_detail::min_skip_nan;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A bare number of one to four digits in the top or bottom margin.
bool is_page_number(const TextItem& item) {
  std::string_view t = trim_white_space(item.text);
  if (t.empty() || t.size() > 4) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return item.y > 720.0f || item.y < 100.0f;
}

float overlap(const TextItem& item, float w, const ColumnRange& range) {
  return max_skip_nan(0.0f, min_skip_nan(item.x + w, range.second) -
                                max_skip_nan(item.x, range.first));
}

// Flags the items of bands (items at one height) that run across the
// columns without pausing at a column boundary: titles and full-width text.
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
  auto test_band = [&](std::vector<std::size_t>& band) {
    if (band.size() < 2) return;
    std::stable_sort(band.begin(), band.end(), [&](std::size_t a, std::size_t b) {
      return total_order_key(items[a].x) < total_order_key(items[b].x);
    });
    const TextItem& first = items[band.front()];
    const TextItem& last = items[band.back()];
    const float span = last.x + estimated_item_width(last) - first.x;
    if (!(span > tolerance)) return;
    for (std::size_t k = 0; k + 1 < band.size(); ++k) {
      const TextItem& a = items[band[k]];
      const TextItem& b = items[band[k + 1]];
      const float right = a.x + estimated_item_width(a);
      const float gap = b.x - right;
      if (gap < 5.0f) continue;
      // A real gap at a column boundary: the band is two column lines side by side.
      for (float c : boundaries) {
        if (c > right - 15.0f && c < b.x + 15.0f) return;
      }
    }
    for (std::size_t i : band) flags[i] = true;
  };
  std::vector<std::size_t> band;
  float reference = 0.0f;
  for (std::size_t i : order) {
    if (band.empty() || !(std::fabs(reference - items[i].y) < 5.0f)) {
      test_band(band);
      band.clear();
      reference = items[i].y;
    }
    band.push_back(i);
  }
  test_band(band);
  return flags;
}

// The glyph extent of a line when it reads as running text: three words or
// more and no gap between its items wider than twice its font size (a gap
// that wide parts table cells or form fields); otherwise nothing (-1).
float prose_extent(const TextLine& line) {
  std::size_t words = 0;
  float left = kInf;
  float right = -kInf;
  float size = 0.0f;
  for (const TextItem& item : line.items) {
    bool in_word = false;
    for (char c : item.text) {
      const bool space = c == ' ' || c == '\t';
      if (!space && !in_word) ++words;
      in_word = !space;
    }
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
bool prose_columns(const std::vector<std::vector<TextLine>>& columns) {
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
  // A word of three letters or more.
  auto has_word = [](const TextLine& line) {
    for (const TextItem& item : line.items) {
      std::size_t run = 0;
      for (std::size_t i = 0, len = 0; i < item.text.size(); i += len) {
        run = is_alphabetic(utf8_at(item.text, i, len)) ? run + 1 : 0;
        if (run >= 3) return true;
      }
    }
    return false;
  };
  auto words = [](const TextLine& line) {
    std::size_t n = 0;
    bool in_word = false;
    for (const TextItem& item : line.items) {
      for (char c : item.text) {
        const bool space = c == ' ' || c == '\t';
        if (!space && !in_word) ++n;
        in_word = !space;
      }
      in_word = false;
    }
    return n;
  };
  std::size_t sidebars = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<TextLine>& lines = columns[c];
    if (prose_columns({lines})) continue;
    if (lines.size() < 4) return false;
    std::vector<float> others;
    for (const TextLine& line : full) {
      if (!std::isnan(line.y)) others.push_back(line.y);
    }
    for (std::size_t d = 0; d < columns.size(); ++d) {
      if (d == c) continue;
      for (const TextLine& line : columns[d]) {
        if (!std::isnan(line.y)) others.push_back(line.y);
      }
    }
    std::sort(others.begin(), others.end());
    std::size_t aligned = 0;
    std::size_t worded = 0;
    for (const TextLine& line : lines) {
      if (words(line) > 6) return false;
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

// Row order: all lines top down, lines of one height merged across columns.
void append_rows(std::vector<TextLine> lines, std::vector<TextLine>& out) {
  auto first_x = [](const TextLine& line) { return line.items.empty() ? 0.0f : line.items[0].x; };
  std::stable_sort(lines.begin(), lines.end(), [&](const TextLine& a, const TextLine& b) {
    const std::uint32_t ya = total_order_key(a.y);
    const std::uint32_t yb = total_order_key(b.y);
    if (ya != yb) return ya > yb;
    return total_order_key(first_x(a)) < total_order_key(first_x(b));
  });
  const std::size_t begin = out.size();
  std::vector<bool> merged;
  for (TextLine& line : lines) {
    if (out.size() > begin && line.page == out.back().page &&
        std::fabs(line.y - out.back().y) < 3.0f) {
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
  // Pieces as [begin, end) of line indices.
  std::size_t best_begin = 0;
  std::size_t best_end = 0;
  std::size_t begin = 0;
  for (std::size_t k = 0; k < ls.size(); ++k) {
    const bool cut = k + 1 == ls.size() || gaps[k] > threshold;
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

// Column order: header block, the text of each column, the leftovers of each
// column, then the trailing full-width lines.
void append_columns(std::vector<TextLine> full, std::vector<std::vector<TextLine>> columns,
                    std::vector<TextLine>& out) {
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
  for (TextLine& line : trailing) out.push_back(std::move(line));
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
// across the whole page taller than three times the median font size (at
// least 36 units): a figure or a wide space between two stretches of text.
// Returns each item's section, 0 for the top one; `count` receives the
// number of sections.
std::vector<std::size_t> page_sections(const std::vector<TextItem>& items,
                                       std::span<const SetApartText> set_apart,
                                       const std::vector<ColumnRange>& ranges, std::size_t& count) {
  std::vector<std::size_t> section(items.size(), 0);
  count = 1;
  if (items.size() < 2) return section;
  std::vector<float> sizes;
  for (const TextItem& item : items) sizes.push_back(item.font_size);
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float blank = max_skip_nan(36.0f, 3.0f * sizes[sizes.size() / 2]);
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(items[a].y) > total_order_key(items[b].y);
  });
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && items[order[k - 1]].y - items[order[k]].y > blank &&
        !strip_beside_set_apart(set_apart, ranges, items[order[k]].y, items[order[k - 1]].y)) {
      ++count;
    }
    section[order[k]] = count - 1;
  }
  return section;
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
      if (o > 20.0f || o > 0.1f * (ranges[r].second - ranges[r].first)) ++covered;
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
  if (columns.size() >= 2 && (columns_align_as_rows(columns, used) || prose_columns(columns) ||
                              phrase_sidebar(columns, full))) {
    append_columns(std::move(full), std::move(columns), out);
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
    // row): kept as lines of their own, top down, as a header block is.
    std::stable_sort(all.begin(), all.end(), [](const TextLine& a, const TextLine& b) {
      return total_order_key(a.y) > total_order_key(b.y);
    });
    for (TextLine& line : all) out.push_back(std::move(line));
    return;
  }
  append_rows(std::move(all), out);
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
    for (TextLine& line : group_items_into_lines(std::move(items), word_gap)) {
      out.push_back(std::move(line));
    }
    return;
  }
  const std::vector<bool> flags = full_width_bands(items, ranges);
  std::size_t count = 1;
  const std::vector<std::size_t> section = page_sections(items, set_apart, ranges, count);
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
  std::erase_if(items, is_page_number);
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
  std::vector<float> others;
  for (std::size_t c = 0; c < column_lines.size(); ++c) {
    if (c == shortest_col) continue;
    for (const TextLine& line : column_lines[c]) {
      if (!std::isnan(line.y)) others.push_back(line.y);
    }
  }
  std::sort(others.begin(), others.end());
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
