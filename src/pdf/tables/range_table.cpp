/*
 * Builds a table from the text items of one page slice, with column ranges as its columns and line
 * heights as its rows. The ranges are settled first, since everything after counts and indexes by
 * them. The items are then read twice: copies are laid out range by range to find the row heights,
 * and the originals fill the cells, so that the recorded indices refer to the caller's span.
 * Checks between the steps, and last on the filled grid's shape and text lengths, each end the
 * attempt with nothing.
 */
#include "pdf/tables/range_table.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "pdf/layout/column_ranges.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

using detail::trim;
using text::ColumnRange;

// The length test comes first, so back() is never called on an empty view.
std::size_t count_sentence_cells(const std::vector<std::vector<std::string>>& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    for (const auto& cell : row) {
      std::string_view t = trim(cell);
      if (t.size() > 20 && (t.back() == '.' || t.back() == '!' || t.back() == '?' || t.back() == ':')) {
        ++n;
      }
    }
  }
  return n;
}

namespace {

// Columns of prose side by side, however their lines line up: the text
// wholly inside each range, read down the range, runs on as sentences.
// Lines across the ranges (a band above or below the columns) are left out.
bool ranges_run_on_as_sentences(std::span<const TextItem> items,
                                std::span<const ColumnRange> ranges) {
  // An item goes to the first range that holds its whole ink, and one that crosses a range's edge
  // goes to none. One column that does not read as prose settles the answer as false.
  std::vector<std::vector<const TextItem*>> inside(ranges.size());
  for (const TextItem& it : items) {
    const text::InkSpan ink = text::ink_span(it);
    if (ink.blank) continue;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      if (ink.left >= ranges[r].first && ink.right <= ranges[r].second) {
        inside[r].push_back(&it);
        break;
      }
    }
  }
  for (auto& column : inside) {
    if (!runs_on_as_sentences(lines_down_column(std::move(column)))) return false;
  }
  return true;
}

}  // namespace

std::optional<DetectedTable> column_range_table(std::span<const TextItem> items, std::uint32_t page) {
  std::vector<ColumnRange> ranges = text::detect_column_ranges(items, page, false);
  if (ranges.size() < 4) return std::nullopt;
  if (ranges_run_on_as_sentences(items, ranges)) return std::nullopt;

  // Candidate rows, top first.
  std::vector<float> ys;
  for (const auto& it : items) ys.push_back(it.y);
  std::sort(ys.begin(), ys.end(), total_greater);
  std::vector<float> candidates;
  for (float y : ys) {
    // Each height is measured against the last one kept, not its neighbour: of 700, 698 and 696,
    // 698 is dropped but 696 stays, being 4 below 700.
    if (candidates.empty() || !(std::fabs(y - candidates.back()) < 3.0f)) candidates.push_back(y);
  }
  // A header row with two entries in one range splits that range between them.
  for (std::size_t r = 0; r < candidates.size() && r < 5; ++r) {
    std::vector<const TextItem*> row;
    for (const auto& it : items) {
      if (std::fabs(it.y - candidates[r]) < 3.0f) row.push_back(&it);
    }
    // A row with fewer items than there are ranges is passed over. The first row that splits a
    // range ends the search, so ranges are split by one row only.
    if (row.size() < ranges.size()) continue;
    std::vector<ColumnRange> split;
    bool changed = false;
    for (const auto& [l, rr] : ranges) {
      std::vector<const TextItem*> in;
      for (const TextItem* it : row) {
        // Half open, so an item starting on an edge shared by two ranges counts in one of them.
        if (l <= it->x && it->x < rr) in.push_back(it);
      }
      if (in.size() >= 2) {
        std::vector<float> xs;
        for (const TextItem* it : in) xs.push_back(it->x);
        std::sort(xs.begin(), xs.end(), total_less);
        const float x0 = xs[0];
        const float x1 = xs[1];
        const TextItem* f = *std::find_if(in.begin(), in.end(), [&](const TextItem* it) { return it->x == x0; });
        // The cut lies midway between the first entry's right end and the second's left: with x0 =
        // 100, width 30 and x1 = 150 it is 140. Further entries in the range add no cut.
        const float mid = (x0 + f->width + x1) / 2.0f;
        split.emplace_back(l, mid);
        split.emplace_back(mid, rr);
        changed = true;
      } else {
        split.emplace_back(l, rr);
      }
    }
    if (changed) {
      ranges = std::move(split);
      break;
    }
  }

  auto overlap = [](const TextItem& it, const ColumnRange& r) {
    return std::max(0.0f, std::min(it.x + it.width, r.second) - std::max(it.x, r.first));
  };
  const std::size_t c_count = ranges.size();
  std::vector<std::vector<TextItem>> range_items(c_count);
  for (const auto& it : items) {
    std::size_t touching = 0;
    std::size_t best = 0;
    // Starting below zero lets range 0 win at an overlap of 0, so an item that touches no range is
    // laid out there. The filling pass below leaves such an item out.
    float best_overlap = -1.0f;
    for (std::size_t c = 0; c < c_count; ++c) {
      float o = overlap(it, ranges[c]);
      if (o > 0.0f) ++touching;
      if (o > best_overlap) {
        best_overlap = o;
        best = c;
      }
    }
    if (touching > 1) continue;
    range_items[best].push_back(it);
  }
  std::vector<std::vector<text::TextLine>> range_lines(c_count);
  const std::map<std::uint32_t, float> no_gaps;
  const std::set<std::uint32_t> no_pages;
  for (std::size_t c = 0; c < c_count; ++c) {
    range_lines[c] = text::layout_page(std::move(range_items[c]), no_gaps, no_pages);
  }
  if (text::columns_align_as_rows(range_lines, ranges)) return std::nullopt;

  std::vector<float> row_ys;
  for (const auto& lines : range_lines) {
    for (const auto& line : lines) {
      // Heights arrive range by range, not in order, so a line is compared with every row so far.
      // With 700 kept, 696 joins it and 694 starts a new row.
      bool far = std::all_of(row_ys.begin(), row_ys.end(),
                             [&](float y) { return std::fabs(y - line.y) >= 5.0f; });
      if (far) row_ys.push_back(line.y);
      if (row_ys.size() > 40) return std::nullopt;
    }
  }
  if (row_ys.size() < 2) return std::nullopt;
  std::sort(row_ys.begin(), row_ys.end(), total_greater);
  if (row_ys.size() == 2) return std::nullopt;
  const std::size_t r_count = row_ys.size();

  std::vector<std::vector<std::string>> grid(r_count, std::vector<std::string>(c_count));
  std::vector<std::size_t> recorded;
  for (std::size_t p = 0; p < items.size(); ++p) {
    const TextItem& it = items[p];
    std::size_t touching = 0;
    std::optional<std::size_t> best;
    float best_overlap = 0.0f;
    for (std::size_t c = 0; c < c_count; ++c) {
      float o = overlap(it, ranges[c]);
      if (o > 0.0f) {
        ++touching;
        if (o > best_overlap) {
          best_overlap = o;
          best = c;
        }
      }
    }
    // Only an item over exactly one range fills a cell; the others are not recorded as part of the
    // table.
    if (touching != 1 || !best) continue;
    std::optional<std::size_t> row;
    for (std::size_t r = 0; r < r_count; ++r) {
      // Rows can lie closer than twice this tolerance, and the upper one wins: 697 is within 5 of
      // both 700 and 694 and goes to 700.
      if (std::fabs(row_ys[r] - it.y) < 5.0f) {
        row = r;
        break;
      }
    }
    if (!row) continue;
    std::string& cell = grid[*row][*best];
    if (!cell.empty()) cell.push_back(' ');
    cell += it.text;
    recorded.push_back(p);
  }

  std::size_t filled = 0;
  std::size_t rows_with_two = 0;
  std::size_t long_cells = 0;
  std::size_t total_len = 0;
  std::vector<std::size_t> per_column(c_count);
  for (const auto& row : grid) {
    std::size_t in_row = 0;
    for (std::size_t c = 0; c < c_count; ++c) {
      std::string_view t = trim(row[c]);
      if (t.empty()) continue;
      ++filled;
      ++in_row;
      ++per_column[c];
      total_len += t.size();
      long_cells += t.size() > 80;
    }
    rows_with_two += in_row >= 2;
  }
  const float f = static_cast<float>(filled);
  // An empty grid ends here, so the divisions by f below are never by zero. Of 40 slots, 5 filled
  // give 0.125 and are too few.
  if (f / static_cast<float>(r_count * c_count) < 0.15f) return std::nullopt;
  // Half the rows or more need two filled cells: of 7 rows, 3 fail (6 < 7) and 4 pass.
  if (2 * rows_with_two < r_count) return std::nullopt;
  if (filled > 0) {
    if (static_cast<float>(total_len) / f > 40.0f) return std::nullopt;
    if (static_cast<float>(long_cells) / f > 0.1f) return std::nullopt;
    if (static_cast<float>(count_sentence_cells(grid)) / f > 0.15f) return std::nullopt;
    std::size_t most = *std::max_element(per_column.begin(), per_column.end());
    // With 10 filled cells, one column may hold 6 of them but not 7.
    if (static_cast<float>(most) / f > 0.6f) return std::nullopt;
  }
  std::vector<float> columns;
  // A column's position is its range's left edge, which after a split can be the cut itself.
  for (const auto& r : ranges) columns.push_back(r.first);
  return build_detected_table(std::move(columns), std::move(row_ys), std::move(grid),
                              std::move(recorded));
}

}  // namespace tarnwick::pdf::tables
