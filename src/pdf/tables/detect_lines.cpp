#include "pdf/tables/detect_lines.hpp"

#include <cmath>

#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

// tan 2 degrees: the slope a ruling line may have.
constexpr float kMaxSlope = 0.03492077f;

std::vector<float> positions(const std::vector<RulingLine>& lines) {
  std::vector<float> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(l.position);
  return out;
}

}  // namespace

std::size_t count_long_segments(std::span<const RulingLine> lines, float span, float share) {
  std::size_t n = 0;
  const float min_length = share * span;
  for (const auto& l : lines) {
    if (l.end - l.start > min_length) ++n;
  }
  return n;
}

std::vector<DetectedTable> detect_line_tables(std::span<const TextItem> items,
                                              std::span<const PdfSegment> segments,
                                              std::uint32_t page) {
  std::vector<RulingLine> horizontal;
  std::vector<RulingLine> vertical;
  for (const auto& s : segments) {
    if (s.page != page) continue;
    const float dx = s.x2 - s.x1;
    const float dy = s.y2 - s.y1;
    const float dx2 = dx * dx;
    const float dy2 = dy * dy;
    const float length = std::sqrt(dx2 + dy2);
    if (!(length >= 20.0f)) continue;
    const float adx = std::fabs(dx);
    const float ady = std::fabs(dy);
    if (adx > 0.01f && ady / adx <= kMaxSlope) {
      horizontal.push_back({(s.y1 + s.y2) * 0.5f, detail::nan_min(s.x1, s.x2),
                            detail::nan_max(s.x1, s.x2)});
    } else if (ady > 0.01f && adx / ady <= kMaxSlope) {
      vertical.push_back({(s.x1 + s.x2) * 0.5f, detail::nan_min(s.y1, s.y2),
                          detail::nan_max(s.y1, s.y2)});
    }
  }
  if (horizontal.size() < 3 || vertical.size() < 2) return {};

  std::vector<float> row_edges = dedup_coordinates(positions(horizontal), 3.0f);
  std::vector<float> col_edges = dedup_coordinates(positions(vertical), 3.0f);
  if (col_edges.size() < 3 || col_edges.size() > 21) return {};
  if (row_edges.size() < 3 || row_edges.size() > 80) return {};

  const float width = col_edges.back() - col_edges.front();
  const float height = std::fabs(row_edges.back() - row_edges.front());
  if (width < 50.0f || height < 20.0f) return {};
  if (width > 500.0f && height > 700.0f) return {};

  if (!(count_long_segments(horizontal, width, 0.5f) > 2 ||
        count_long_segments(horizontal, width, 0.15f) > 5)) {
    return {};
  }
  if (!(count_long_segments(vertical, height, 0.3f) > 1 ||
        count_long_segments(vertical, height, 0.1f) > 3)) {
    return {};
  }

  detail::sort_descending(row_edges);
  GridFill grid = fill_grid_from_edges(items, col_edges, row_edges, page);

  const std::size_t nrows = grid.cells.size();
  const std::size_t ncols = nrows > 0 ? grid.cells[0].size() : 0;
  std::size_t rows_with_text = 0;
  std::size_t non_empty = 0;
  std::vector<bool> column_used(ncols, false);
  for (const auto& row : grid.cells) {
    bool any = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].empty()) continue;
      any = true;
      ++non_empty;
      if (c < ncols) column_used[c] = true;
    }
    if (any) ++rows_with_text;
  }
  if (rows_with_text < 2) return {};
  if (nrows * ncols > 0 &&
      static_cast<float>(non_empty) / static_cast<float>(nrows * ncols) < 0.15f) {
    return {};
  }
  std::size_t used_columns = 0;
  for (bool u : column_used) used_columns += u ? 1 : 0;
  if (used_columns < 2) return {};

  std::size_t on_page = 0;
  for (const auto& it : items) {
    if (it.page == page) ++on_page;
  }
  if (on_page > 0 &&
      static_cast<float>(grid.item_indices.size()) / static_cast<float>(on_page) < 0.2f) {
    return {};
  }

  // A filled-in form ruled at an even pitch is no table.
  if (row_edges.size() > 4) {
    std::vector<float> gaps;
    for (std::size_t i = 0; i + 1 < row_edges.size(); ++i) {
      gaps.push_back(std::fabs(row_edges[i] - row_edges[i + 1]));
    }
    float sum = 0.0f;
    for (float g : gaps) sum += g;
    const float mean = sum / static_cast<float>(gaps.size());
    if (mean > 0.1f) {
      float var = 0.0f;
      for (float g : gaps) {
        const float d = g - mean;
        var += d * d;
      }
      var /= static_cast<float>(gaps.size());
      if (std::sqrt(var) / mean < 0.02f) return {};
    }
  }

  std::vector<float> rows(row_edges.begin(), row_edges.end() - 1);
  std::vector<DetectedTable> out;
  out.push_back(build_detected_table(std::move(col_edges), std::move(rows), std::move(grid.cells),
                                     std::move(grid.item_indices)));
  return out;
}

}  // namespace tarnwick::pdf::tables
