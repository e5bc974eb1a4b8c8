/*
 * Reads a stack of wide boxes as the rows of a table. The boxes must largely share one width;
 * their top and bottom edges become the row edges, and the text inside them goes to the column
 * search, which clusters the x where items start. Column edges are set midway between neighbouring
 * clusters, the grid is filled, and it must then pass tests of coverage and cell length before
 * blank outer columns are cut off. Edge lists hold one entry more than the rows or columns they
 * bound.
 */
#include "pdf/tables/row_bands.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/tables/detect_rects.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

std::vector<float> edge_midpoints(std::span<const float> edges, std::size_t first,
                                  std::size_t last) {
  std::vector<float> out;
  for (std::size_t i = first; i < last && i + 1 < edges.size(); ++i) {
    out.push_back((edges[i] + edges[i + 1]) * 0.5f);
  }
  return out;
}

// Sorts the starts, groups them greedily from left to right, and keeps the mean of each group that
// has enough starts near it.
std::vector<float> column_positions_from_text(std::span<const IndexedItem> candidates) {
  const std::size_t n = candidates.size();
  if (n == 0) return {};
  std::vector<float> xs;
  xs.reserve(n);
  for (const auto& c : candidates) xs.push_back(c.second->x);
  detail::sort_ascending(xs);
  // The mean gap between starts becomes the tolerance, held between 15 and 50: starts at 50, 52,
  // 200 and 201 give 151 / 3, about 50.3, so t is 50. The negated test below also turns a NaN into
  // 15.
  float spacing = n == 1 ? 60.0f : (xs.back() - xs.front()) / static_cast<float>(n - 1);
  float t = spacing;
  if (!(t >= 15.0f)) t = 15.0f;
  if (t > 50.0f) t = 50.0f;

  std::vector<float> means;
  float sum = xs[0];
  std::size_t count = 1;
  for (std::size_t i = 1; i < n; ++i) {
    const float mean = sum / static_cast<float>(count);
    // Measured from the group's running mean, not its last member, so a long chain of small steps
    // still breaks into several groups.
    if (xs[i] - mean > t) {
      means.push_back(mean);
      sum = xs[i];
      count = 1;
    } else {
      sum += xs[i];
      ++count;
    }
  }
  means.push_back(sum / static_cast<float>(count));

  const std::size_t k = means.size();
  // A quarter of the average group size, but no less than 2: 60 starts in 4 groups need 15 / 4 =
  // 3, while 40 starts need 2.
  const std::size_t quarter = (n / k) / 4;
  const std::size_t support = quarter >= 3 ? quarter : 2;
  // Each position counts the values within t; the values are sorted, so a
  // window search keeps this linear in the number of candidates.
  std::vector<float> out;
  for (float o : means) {
    auto lo = std::lower_bound(xs.begin(), xs.end(), o - t, detail::total_less);
    std::size_t within = 0;
    for (auto it = lo; it != xs.end() && *it - o < t; ++it) {
      if (std::fabs(*it - o) < t) ++within;
    }
    if (within >= support) out.push_back(o);
  }
  return out;
}

std::optional<DetectedTable> detect_row_band_table(std::span<const TextItem> items,
                                                   std::span<const RectBox> boxes,
                                                   std::uint32_t page) {
  if (boxes.size() < 3) return std::nullopt;
  std::vector<float> widths;
  for (const auto& b : boxes) widths.push_back(b.width);
  const float m = detail::median(widths);
  if (!(m > 200.0f)) return std::nullopt;
  std::size_t similar = 0;
  for (const auto& b : boxes) {
    if (std::fabs(b.width - m) <= 0.1f * m) ++similar;
  }
  // Strictly more than three quarters must lie within a tenth of the median width: 3 of 4 boxes
  // fail, 4 of 5 pass.
  if (!(static_cast<float>(similar) / static_cast<float>(boxes.size()) > 0.75f)) {
    return std::nullopt;
  }

  std::vector<float> ys;
  float xl = boxes[0].x;
  float xr = boxes[0].x + boxes[0].width;
  for (const auto& b : boxes) {
    ys.push_back(b.y);
    ys.push_back(b.y + b.height);
    xl = detail::nan_min(xl, b.x);
    xr = detail::nan_max(xr, b.x + b.width);
  }
  std::vector<float> row_edges = dedup_coordinates(ys, 6.0f);
  // Four edges bound three rows, the fewest accepted.
  if (row_edges.size() < 4) return std::nullopt;
  detail::sort_descending(row_edges);
  const std::size_t nrows = row_edges.size() - 1;

  std::vector<IndexedItem> candidates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (it.page != page) continue;
    if (it.y >= row_edges.back() - 2.0f && it.y <= row_edges.front() + 2.0f &&
        it.x >= xl - 5.0f && it.x + it.width <= xr + 5.0f) {
      candidates.emplace_back(i, &it);
    }
  }
  if (candidates.empty()) return std::nullopt;
  std::vector<float> pos = column_positions_from_text(candidates);
  if (pos.size() < 2) return std::nullopt;
  const std::size_t ncols = pos.size();

  float min_x = candidates[0].second->x;
  for (const auto& c : candidates) min_x = detail::nan_min(min_x, c.second->x);
  std::vector<float> col_edges;
  col_edges.push_back(min_x - 5.0f);
  for (std::size_t i = 0; i + 1 < pos.size(); ++i) col_edges.push_back((pos[i] + pos[i + 1]) * 0.5f);
  col_edges.push_back(max_right_edge(candidates).value_or(0.0f) + 5.0f);

  GridFill grid = fill_grid_from_edges(items, col_edges, row_edges, page);
  if (grid.item_indices.empty()) return std::nullopt;
  std::size_t rows_with_text = 0;
  std::size_t non_empty = 0;
  std::size_t longest = 0;
  std::vector<bool> used(ncols, false);
  for (const auto& row : grid.cells) {
    bool any = false;
    for (std::size_t c = 0; c < row.size() && c < ncols; ++c) {
      longest = std::max(longest, row[c].size());
      if (detail::trim(row[c]).empty()) continue;
      any = true;
      ++non_empty;
      used[c] = true;
    }
    if (any) ++rows_with_text;
  }
  if (rows_with_text < 2) return std::nullopt;
  if (static_cast<float>(non_empty) / static_cast<float>(ncols * nrows) < 0.4f) {
    return std::nullopt;
  }
  // Lengths are in bytes, so text outside ASCII reaches these limits with fewer characters.
  if ((ncols == 2 && longest > 500) || (ncols >= 3 && longest > 2000)) return std::nullopt;

  std::size_t first = ncols;
  std::size_t last = ncols;
  for (std::size_t c = 0; c < ncols; ++c) {
    if (!used[c]) continue;
    if (first == ncols) first = c;
    last = c;
  }
  // At least two columns must hold text, and a blank column between used ones rejects the grid;
  // blank ones at the sides are trimmed below.
  if (first == ncols || last <= first) return std::nullopt;
  for (std::size_t c = first; c <= last; ++c) {
    if (!used[c]) return std::nullopt;
  }
  auto cells = std::move(grid.cells);
  if (first > 0 || last < ncols - 1) {
    // One edge more than the columns kept: with first 1 and last 2, edges 1 to 3 bound the two
    // columns, and each row keeps cells 1 and 2.
    col_edges = std::vector<float>(col_edges.begin() + static_cast<std::ptrdiff_t>(first),
                                   col_edges.begin() + static_cast<std::ptrdiff_t>(last) + 2);
    for (auto& row : cells) {
      row = std::vector<std::string>(row.begin() + static_cast<std::ptrdiff_t>(first),
                                     row.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
  }
  DetectedTable table = build_detected_table(edge_midpoints(col_edges, 0, col_edges.size() - 1),
                                             edge_midpoints(row_edges, 0, row_edges.size() - 1),
                                             std::move(cells), std::move(grid.item_indices));
  // Each band is a row of its own.
  table.ruled_rows = true;
  return table;
}

}  // namespace tarnwick::pdf::tables
