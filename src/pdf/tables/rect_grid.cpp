#include "pdf/tables/rect_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

GridAttempt build_rect_grid_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                  std::uint32_t page, const std::vector<bool>& excluded,
                                  bool strict) {
  GridAttempt rejected;
  std::vector<float> xs;
  std::vector<float> ys;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const RectBox& b = boxes[i];
    if (!(i < excluded.size() && excluded[i])) {
      xs.push_back(b.x);
      xs.push_back(b.x + b.width);
    }
    ys.push_back(b.y);
    ys.push_back(b.y + b.height);
  }
  std::vector<float> x = dedup_coordinates(xs, 6.0f);
  std::vector<float> y = dedup_coordinates(ys, 6.0f);
  if (x.size() < 3 || y.size() < 4) return rejected;
  detail::sort_descending(y);
  if (x.size() > 26) return rejected;
  const std::size_t ncols = x.size() - 1;
  const std::size_t nrows = y.size() - 1;

  // A slot is covered when some box spans its column and reaches its row.
  // Per column, the spanning boxes sorted by their bottom with a running
  // maximum of their tops answer each row with one binary search.
  std::size_t covered = 0;
  for (std::size_t c = 0; c < ncols; ++c) {
    std::vector<std::pair<float, float>> spans;  // (bottom, top)
    for (const RectBox& b : boxes) {
      if (b.x <= x[c] + 6.0f && b.x + b.width >= x[c + 1] - 6.0f && !std::isnan(b.y)) {
        spans.emplace_back(b.y, b.y + b.height);
      }
    }
    std::sort(spans.begin(), spans.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<float> best_top;
    for (const auto& [bottom, top] : spans) {
      const float prev = best_top.empty() ? -std::numeric_limits<float>::infinity() : best_top.back();
      best_top.push_back(std::isnan(top) ? prev : std::max(prev, top));
    }
    for (std::size_t r = 0; r < nrows; ++r) {
      const float upper = y[r] + 6.0f;
      auto it = std::upper_bound(spans.begin(), spans.end(), upper,
                                 [](float v, const auto& sp) { return v < sp.first; });
      const std::size_t k = static_cast<std::size_t>(it - spans.begin());
      if (k > 0 && best_top[k - 1] >= y[r + 1] - 6.0f) ++covered;
    }
  }
  if (static_cast<float>(covered) / static_cast<float>(ncols * nrows) < 0.3f) return rejected;

  GridFill grid = fill_grid_from_edges(items, x, y, page);
  auto& cells = grid.cells;

  if (x.size() < 12) {
    const bool edges_ordered =
        std::none_of(y.begin(), y.end(), [](float v) { return std::isnan(v); });
    for (std::size_t c = 0; c < ncols; ++c) {
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i < excluded.size() && excluded[i]) continue;
        const RectBox& b = boxes[i];
        if (!(b.x <= x[c] + 6.0f && b.x + b.width >= x[c + 1] - 6.0f)) continue;
        auto overlap = [&](std::size_t r) {
          float o = std::min(y[r], b.y + b.height) - std::max(y[r + 1], b.y);
          return o < 0.0f ? 0.0f : o;
        };
        // Only rows between the box's bottom and top can overlap it; the
        // rows inside that stretch overlap by their full height (over 6), so
        // the first and last qualifying rows lie at its two ends.
        std::size_t lo = 0;
        std::size_t hi = nrows;
        if (edges_ordered && !std::isnan(b.y) && !std::isnan(b.height)) {
          const float top = b.y + b.height;
          lo = static_cast<std::size_t>(
              std::partition_point(y.begin() + 1, y.end(), [&](float e) { return !(e < top); }) -
              (y.begin() + 1));
          hi = static_cast<std::size_t>(
              std::partition_point(y.begin(), y.end() - 1, [&](float e) { return e > b.y; }) -
              y.begin());
        }
        std::size_t first = nrows;
        for (std::size_t r = lo; r < hi; ++r) {
          if (overlap(r) > 6.0f) {
            first = r;
            break;
          }
        }
        if (first == nrows) continue;
        std::size_t last = first;
        for (std::size_t r = hi; r-- > first;) {
          if (overlap(r) > 6.0f) {
            last = r;
            break;
          }
        }
        if (first >= last) continue;
        std::string joined;
        for (std::size_t r = first; r <= last; ++r) {
          std::string_view t = detail::trim(cells[r][c]);
          if (t.empty()) continue;
          if (!joined.empty()) joined += ' ';
          joined += t;
        }
        cells[first][c] = std::move(joined);
        for (std::size_t r = first + 1; r <= last; ++r) cells[r][c].clear();
      }
    }
  }

  std::vector<float> col_centres;
  for (std::size_t c = 0; c < ncols; ++c) col_centres.push_back((x[c] + x[c + 1]) * 0.5f);
  std::vector<float> row_centres;
  for (std::size_t r = 0; r < nrows; ++r) row_centres.push_back((y[r] + y[r + 1]) * 0.5f);

  if (grid.item_indices.empty()) return rejected;

  std::size_t rows_with_text = 0;
  std::size_t non_empty = 0;
  std::size_t longest = 0;
  std::vector<bool> column_used(ncols, false);
  for (const auto& row : cells) {
    bool any = false;
    for (std::size_t c = 0; c < ncols; ++c) {
      longest = std::max(longest, row[c].size());
      if (detail::trim(row[c]).empty()) continue;
      any = true;
      ++non_empty;
      column_used[c] = true;
    }
    if (any) ++rows_with_text;
  }
  if (rows_with_text < (strict ? nrows / 2 : 2)) return GridAttempt{GridAttempt::Kind::TooFewRows, {}};
  const float fill = static_cast<float>(non_empty) / static_cast<float>(ncols * nrows);
  if (strict) {
    if (fill < 0.4f || longest > 200) return rejected;
  } else if (fill < 0.25f) {
    return rejected;
  }

  std::size_t first = ncols;
  std::size_t last = ncols;
  for (std::size_t c = 0; c < ncols; ++c) {
    if (!column_used[c]) continue;
    if (first == ncols) first = c;
    last = c;
  }
  if (first == ncols || last <= first) return rejected;
  for (std::size_t c = first; c <= last; ++c) {
    if (!column_used[c]) return rejected;
  }
  if (first > 0 || last < ncols - 1) {
    col_centres = std::vector<float>(col_centres.begin() + static_cast<std::ptrdiff_t>(first),
                                     col_centres.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    for (auto& row : cells) {
      row = std::vector<std::string>(row.begin() + static_cast<std::ptrdiff_t>(first),
                                     row.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
  }
  DetectedTable table = build_detected_table(std::move(col_centres), std::move(row_centres),
                                             std::move(cells), std::move(grid.item_indices));
  table.ruled_rows = true;
  return GridAttempt{GridAttempt::Kind::Table, std::move(table)};
}

std::optional<DetectedTable> detect_cluster_table(std::span<const TextItem> items,
                                                  std::span<const RectBox> boxes,
                                                  std::uint32_t page) {
  std::vector<bool> none(boxes.size(), false);
  GridAttempt first = build_rect_grid_table(items, boxes, page, none, false);
  if (first.kind == GridAttempt::Kind::Table) return std::move(first.table);
  if (first.kind == GridAttempt::Kind::Rejected || boxes.empty()) return std::nullopt;

  float min_x = boxes[0].x;
  float max_x = boxes[0].x + boxes[0].width;
  float min_y = boxes[0].y;
  float max_y = boxes[0].y + boxes[0].height;
  for (const RectBox& b : boxes) {
    min_x = detail::nan_min(min_x, b.x);
    max_x = detail::nan_max(max_x, b.x + b.width);
    min_y = detail::nan_min(min_y, b.y);
    max_y = detail::nan_max(max_y, b.y + b.height);
  }
  std::vector<bool> frames(boxes.size(), false);
  bool any_frame = false;
  std::vector<float> ys;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const RectBox& b = boxes[i];
    if (b.x < 5.0f && b.y < 5.0f && b.width >= 0.95f * (max_x - min_x) &&
        b.height >= 0.9f * (max_y - min_y)) {
      frames[i] = true;
      any_frame = true;
    }
    ys.push_back(b.y);
    ys.push_back(b.y + b.height);
  }
  if (!any_frame || dedup_coordinates(ys, 6.0f).size() <= 11) return std::nullopt;
  GridAttempt retry = build_rect_grid_table(items, boxes, page, frames, true);
  if (retry.kind == GridAttempt::Kind::Table) return std::move(retry.table);
  return std::nullopt;
}

}  // namespace tarnwick::pdf::tables
