#include "pdf/tables/detected_table.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "pdf/interpret/item_text.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/list_test.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

DetectedTable build_detected_table(std::vector<float> columns, std::vector<float> rows,
                                   std::vector<std::vector<std::string>> cells,
                                   std::vector<std::size_t> item_indices) {
  DetectedTable t;
  // A grid of more columns than a list or a contents page sets is a table,
  // whatever leaders and numbers its labels carry.
  std::size_t width = 0;
  for (const auto& row : cells) width = std::max(width, row.size());
  t.list_like = width <= kTables.list_columns && looks_like_list_or_toc(cells);
  t.columns = std::move(columns);
  t.rows = std::move(rows);
  t.cells = std::move(cells);
  t.item_indices = std::move(item_indices);
  return t;
}

namespace {

// The first interval j with edges[j] - 2 <= v <= edges[j + 1] + 2, or the
// number of intervals. On ascending edges the intervals that end late
// enough form a suffix, so a binary search finds the candidate.
std::size_t first_column(std::span<const float> edges, float v, bool sorted) {
  if (edges.size() < 2) return 0;
  const std::size_t n = edges.size() - 1;
  std::size_t j = 0;
  if (sorted) {
    auto it = std::partition_point(edges.begin() + 1, edges.end(),
                                   [&](float e) { return !(e + 2.0f >= v); });
    j = static_cast<std::size_t>(it - edges.begin()) - 1;
  }
  for (; j < n; ++j) {
    if (edges[j] - 2.0f <= v && v <= edges[j + 1] + 2.0f) return j;
    if (sorted) break;
  }
  return n;
}

// The same over descending edges (top first) for a baseline.
std::size_t first_row(std::span<const float> edges, float v, bool sorted) {
  if (edges.size() < 2) return 0;
  const std::size_t n = edges.size() - 1;
  std::size_t r = 0;
  if (sorted) {
    auto it = std::partition_point(edges.begin() + 1, edges.end(),
                                   [&](float e) { return !(e - 2.0f <= v); });
    r = static_cast<std::size_t>(it - edges.begin()) - 1;
  }
  for (; r < n; ++r) {
    if (edges[r + 1] - 2.0f <= v && v <= edges[r] + 2.0f) return r;
    if (sorted) break;
  }
  return n;
}

// Two items of one line in different sizes, the second starting where the
// first ends: a sub- or superscript and the word it belongs to ("Ψ" and
// "q", "Total" and "1"), one word.
bool touches_as_mark(const TextItem& a, const TextItem& b) {
  const float small = std::min(a.font_size, b.font_size);
  const float large = std::max(a.font_size, b.font_size);
  if (!(small > 0.0f && small <= kLayout.mark_join_ratio * large)) return false;
  if (!(a.width > 0.0f && b.width > 0.0f)) return false;
  const float gap = b.x - (a.x + a.width);
  return gap <= kTables.mark_touch_gap * large && gap >= -kTables.mark_touch_gap * large;
}

}  // namespace

GridFill fill_grid_from_edges(std::span<const TextItem> items, std::span<const float> x_edges,
                              std::span<const float> y_edges, std::uint32_t page) {
  GridFill out;
  const std::size_t ncols = x_edges.empty() ? 0 : x_edges.size() - 1;
  const std::size_t nrows = y_edges.empty() ? 0 : y_edges.size() - 1;
  std::vector<std::vector<std::size_t>> slots(nrows * ncols);
  const bool sorted_x = std::is_sorted(x_edges.begin(), x_edges.end(), std::less<float>{}) &&
                        std::none_of(x_edges.begin(), x_edges.end(), [](float v) { return std::isnan(v); });
  const bool sorted_y = std::is_sorted(y_edges.begin(), y_edges.end(), std::greater<float>{}) &&
                        std::none_of(y_edges.begin(), y_edges.end(), [](float v) { return std::isnan(v); });
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (it.page != page) continue;
    const float cx = it.x + it.width * 0.5f;
    const std::size_t col = first_column(x_edges, cx, sorted_x);
    if (col == ncols) continue;
    const std::size_t row = first_row(y_edges, it.y, sorted_y);
    if (row == nrows) continue;
    slots[row * ncols + col].push_back(i);
    out.item_indices.push_back(i);
  }
  out.cells.assign(nrows, std::vector<std::string>(ncols));
  out.baselines.assign(nrows * ncols, {0.0f, 0.0f});
  for (std::size_t r = 0; r < nrows; ++r) {
    for (std::size_t c = 0; c < ncols; ++c) {
      auto& slot = slots[r * ncols + c];
      std::stable_sort(slot.begin(), slot.end(), [&](std::size_t a, std::size_t b) {
        if (total_order_key(items[a].y) != total_order_key(items[b].y)) {
          return detail::total_greater(items[a].y, items[b].y);
        }
        return detail::total_less(items[a].x, items[b].x);
      });
      std::string& text = out.cells[r][c];
      const TextItem* previous = nullptr;
      for (std::size_t idx : slot) {
        std::string_view t = detail::trim(items[idx].text);
        if (t.empty()) continue;
        // A line of the cell under the one before goes on from it, straight
        // after a line-end hyphen ("Alpha-" over "Aminoadipate").
        const bool wraps = previous != nullptr &&
                           previous->y - items[idx].y >
                               kTables.cell_line_drop * std::max(items[idx].font_size, 0.0f);
        if (wraps) {
          text::join_wrapped_line(text, t);
        } else {
          if (!text.empty() && !(previous && touches_as_mark(*previous, items[idx]))) text += ' ';
          text += t;
        }
        auto& [low, high] = out.baselines[r * ncols + c];
        low = previous ? std::min(low, items[idx].y) : items[idx].y;
        high = previous ? std::max(high, items[idx].y) : items[idx].y;
        previous = &items[idx];
      }
    }
  }
  return out;
}

std::vector<float> dedup_coordinates(std::span<const float> values, float tolerance) {
  std::vector<float> sorted(values.begin(), values.end());
  detail::sort_ascending(sorted);
  std::vector<float> kept;
  for (float v : sorted) {
    if (kept.empty() || v - kept.back() > tolerance) kept.push_back(v);
  }
  return kept;
}

}  // namespace tarnwick::pdf::tables
