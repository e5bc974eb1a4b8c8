#include "pdf/tables/heuristic_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/interpret/item_text.hpp"
#include "pdf/tables/grid_columns.hpp"
#include "pdf/tables/grid_rows.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/placed_grid.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

using detail::trim;
using namespace grid;

float clamp_float(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return v;
}

// Entries sorted by x with running counts of figure texts, so the entries
// within a tolerance of a position are counted by two binary searches.
struct XIndex {
  std::vector<float> xs;
  std::vector<std::size_t> figures;  // figures[i]: figure texts among xs[0..i)

  // Entries with |x - position| < tolerance, and how many are figures.
  std::pair<std::size_t, std::size_t> within(float position, float tolerance) const {
    auto lo = std::upper_bound(xs.begin(), xs.end(), position - tolerance, detail::total_less);
    auto hi = std::lower_bound(xs.begin(), xs.end(), position + tolerance, detail::total_less);
    std::size_t a = static_cast<std::size_t>(lo - xs.begin());
    std::size_t b = static_cast<std::size_t>(hi - xs.begin());
    // The bounds are exact for ordinary values; recheck at the ends.
    while (a < b && !(std::fabs(xs[a] - position) < tolerance)) ++a;
    while (b > a && !(std::fabs(xs[b - 1] - position) < tolerance)) --b;
    if (b <= a) return {0, 0};
    return {b - a, figures[b] - figures[a]};
  }
};

float mean_of(const std::vector<float>& v) {
  float sum = 0.0f;
  for (float x : v) sum += x;
  return sum / static_cast<float>(v.size());
}

// The index of the value nearest to `v` in ascending `positions`; the
// earlier one on a tie.
std::size_t nearest_ascending(const std::vector<float>& positions, float v) {
  std::size_t best = 0;
  float best_d = std::fabs(positions[0] - v);
  for (std::size_t i = 1; i < positions.size(); ++i) {
    const float d = std::fabs(positions[i] - v);
    if (d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Same over descending `positions` (row tops first): the topmost on a tie.
// Binary search keeps this logarithmic in the number of rows.
std::size_t nearest_descending(const std::vector<float>& positions, float v) {
  auto it = std::lower_bound(positions.begin(), positions.end(), v,
                             [](float p, float value) { return p > value; });
  std::size_t i = static_cast<std::size_t>(it - positions.begin());
  std::size_t lo = i > 0 ? i - 1 : 0;
  std::size_t hi = std::min(i + 1, positions.size());
  std::size_t best = lo;
  float best_d = std::fabs(positions[lo] - v);
  for (std::size_t k = lo + 1; k < hi; ++k) {
    const float d = std::fabs(positions[k] - v);
    if (d < best_d) {
      best = k;
      best_d = d;
    }
  }
  if (std::isnan(best_d)) return nearest_ascending(positions, v);
  return best;
}

// Most rows hold figures in several cells, as a table of figures does and
// a chart's labels beside its scale do not.
bool has_rows_of_figures(const CellItems& grid) {
  std::size_t rows = 0;
  for (const auto& row : grid) {
    std::size_t figures = 0;
    for (const auto& cell : row) {
      figures += std::any_of(cell.begin(), cell.end(),
                             [](const TextItem* it) { return is_figure_text(it->text); })
                     ? 1
                     : 0;
    }
    rows += figures >= kTables.figure_row_cells ? 1 : 0;
  }
  return rows >= kTables.figure_rows &&
         static_cast<float>(rows) >= kTables.figure_rows_share * static_cast<float>(grid.size());
}

// A line of words set justified: four or more words, their widths unlike,
// with one gap between each two (but after a stop), the same to a small
// share of the type size. A table's gutters follow from its columns'
// widths, never so evenly.
bool is_justified_line(std::vector<const TextItem*> line) {
  if (line.size() < kTables.justified_words) return false;
  std::sort(line.begin(), line.end(),
            [](const TextItem* a, const TextItem* b) { return detail::total_less(a->x, b->x); });
  float size = 0.0f;
  float narrowest = std::numeric_limits<float>::infinity();
  float widest = 0.0f;
  float least_gap = std::numeric_limits<float>::infinity();
  float most_gap = -std::numeric_limits<float>::infinity();
  std::size_t gaps = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const TextItem& it = *line[i];
    if (!(it.width > 0.0f) || !(it.font_size > 0.0f)) return false;
    size = std::max(size, it.font_size);
    narrowest = std::min(narrowest, it.width);
    widest = std::max(widest, it.width);
    if (i == 0) continue;
    // Type setters widen the space after a stop.
    const std::string_view before = detail::trim(line[i - 1]->text);
    if (!before.empty() && std::string_view(".:;!?,").find(before.back()) != std::string_view::npos) {
      continue;
    }
    const float gap = it.x - (line[i - 1]->x + line[i - 1]->width);
    least_gap = std::min(least_gap, gap);
    most_gap = std::max(most_gap, gap);
    ++gaps;
  }
  if (gaps + 1 < kTables.justified_words) return false;
  return least_gap > 0.0f && most_gap - least_gap <= kTables.justified_gap_spread * size &&
         widest - narrowest > size;
}

// Half the rows of three cells or more are justified lines of words:
// a paragraph (a footnote) whose word gaps line up by chance.
bool is_justified_paragraph(const CellItems& grid) {
  std::size_t rows = 0;
  std::size_t justified = 0;
  for (const auto& row : grid) {
    std::size_t filled = 0;
    std::vector<const TextItem*> items;
    for (const auto& cell : row) {
      filled += cell.empty() ? 0 : 1;
      items.insert(items.end(), cell.begin(), cell.end());
    }
    if (filled < 3) continue;
    ++rows;
    // The words of the row's main line: on the median baseline, in its
    // type size (a note mark set small and raised is left out).
    std::sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
      return detail::total_less(a->y, b->y);
    });
    const TextItem& mid = *items[items.size() / 2];
    std::vector<const TextItem*> line;
    for (const TextItem* it : items) {
      if (std::fabs(it->y - mid.y) < 0.3f * std::max(mid.font_size, 1.0f) &&
          !(it->font_size / mid.font_size < 0.85f || mid.font_size / it->font_size < 0.85f)) {
        line.push_back(it);
      }
    }
    justified += is_justified_line(std::move(line)) ? 1 : 0;
  }
  return justified > 0 && 2 * justified >= rows;
}

// The entries off the column at `pos` (most of the entries) stand on the
// lines of the column's entries, beside them: a column of names with their
// values, whose headings and sub-heads carry no value (a price list, a
// two-column list of terms). Lines set off the column on lines of their own
// are the indented lines of running text.
bool holds_values_beside(std::span<const IndexedItem> entries, float pos, float tolerance) {
  std::vector<float> line_ys;
  std::vector<const TextItem*> off;
  for (const auto& e : entries) {
    if (std::fabs(e.second->x - pos) < tolerance) {
      line_ys.push_back(e.second->y);
    } else {
      off.push_back(e.second);
    }
  }
  if (off.empty() || line_ys.empty()) return false;
  detail::sort_ascending(line_ys);
  std::size_t beside = 0;
  for (const TextItem* it : off) {
    const float reach = kTables.value_line_reach * std::max(it->font_size, 1.0f);
    auto at = std::lower_bound(line_ys.begin(), line_ys.end(), it->y - reach, detail::total_less);
    beside += at != line_ys.end() && std::fabs(*at - it->y) < reach ? 1 : 0;
  }
  return static_cast<float>(beside) >= kTables.values_beside_share * static_cast<float>(off.size());
}

}  // namespace

std::string join_cell_text(std::span<const TextItem* const> items) {
  std::string out;
  bool started = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string_view t = trim(items[i]->text);
    if (t.empty()) continue;
    if (!started) {
      out = t;
      started = true;
      continue;
    }
    const TextItem& p = *items[i - 1];
    const TextItem& c = *items[i];
    const bool sizes_differ =
        c.font_size / p.font_size < 0.85f || p.font_size / c.font_size < 0.85f;
    const bool joined = out.back() == '-' || t.front() == '-' ||
                        (sizes_differ && std::fabs(c.y - p.y) > 1.0f);
    // A word broken at the end of the cell's line above joins whole.
    const text::LineJoin join = text::line_join(out, t);
    if (join.breaks_word && p.y - c.y > 0.5f * std::max(p.font_size, 1.0f)) {
      out.resize(out.size() - join.hyphen);
    }
    if (!joined) out += ' ';
    out += t;
  }
  return out;
}

std::optional<DetectedTable> build_heuristic_grid(std::span<const IndexedItem> entries,
                                                  bool body_size_pass) {
  const std::size_t n = entries.size();
  if (n < 2) return std::nullopt;

  std::vector<float> xs;
  xs.reserve(n);
  for (const auto& e : entries) xs.push_back(e.second->x);
  detail::sort_ascending(xs);
  float tolerance =
      clamp_float((xs[n - 1] - xs[0]) / static_cast<float>(n - 1), 25.0f, 50.0f);
  bool gap_mode = false;

  std::vector<float> diffs;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float d = xs[i + 1] - xs[i];
    if (d > 0.1f) diffs.push_back(d);
  }
  if (diffs.size() >= 3) {
    const std::size_t m = diffs.size();
    std::vector<float> g = diffs;
    detail::sort_ascending(g);
    const std::size_t k = std::min<std::size_t>(m / 2, 3);
    float jump = 0.0f;
    std::size_t p = m / 2;
    bool found = false;
    for (std::size_t i = 0; i + 1 < m; ++i) {
      if (i + 1 < k || m - 1 - i < k) continue;
      const float step = g[i + 1] - g[i];
      if (step > 0.0f && (!found || step > jump)) {
        jump = step;
        p = i;
        found = true;
      }
    }
    const float threshold = 0.5f * (g[p] + g[std::min(p + 1, m - 1)]);
    if (threshold < 15.0f && jump > 2.0f && n >= 501) {
      tolerance = std::max(8.0f, threshold);
      gap_mode = true;
    } else if (threshold < tolerance && jump > 10.0f) {
      tolerance = std::max(threshold, 8.0f);
    }
  }

  std::vector<std::vector<float>> clusters;
  float cluster_sum = 0.0f;
  for (float x : xs) {
    if (clusters.empty()) {
      clusters.push_back({x});
      cluster_sum = x;
      continue;
    }
    const auto& last = clusters.back();
    const float d =
        gap_mode ? x - last.back() : x - cluster_sum / static_cast<float>(last.size());
    if (d > tolerance) {
      clusters.push_back({x});
      cluster_sum = x;
    } else {
      clusters.back().push_back(x);
      cluster_sum += x;
    }
  }

  // Sorted entry positions with figure counts for the merge and support tests.
  XIndex index;
  {
    std::vector<std::pair<float, bool>> sorted;
    sorted.reserve(n);
    for (const auto& e : entries) sorted.emplace_back(e.second->x, is_figure_text(e.second->text));
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      return detail::total_less(a.first, b.first);
    });
    index.figures.push_back(0);
    for (const auto& [x, fig] : sorted) {
      index.xs.push_back(x);
      index.figures.push_back(index.figures.back() + (fig ? 1 : 0));
    }
  }

  if (clusters.size() > 2) {
    bool merged = true;
    while (merged && clusters.size() >= 2) {
      merged = false;
      std::size_t i = 0;
      while (i + 1 < clusters.size()) {
        const float ma = mean_of(clusters[i]);
        const float mb = mean_of(clusters[i + 1]);
        if (std::fabs(mb - ma) > 1.5f * tolerance) {
          ++i;
          continue;
        }
        auto [na, numa] = index.within(ma, tolerance);
        auto [nb, numb] = index.within(mb, tolerance);
        float share = 0.0f;
        if (na < nb) {
          share = static_cast<float>(numb) / static_cast<float>(nb);
        } else if (na > 0) {
          share = static_cast<float>(numa) / static_cast<float>(na);
        }
        const std::size_t lo = std::min(na, nb);
        const std::size_t hi = std::max(na, nb);
        if (share > 0.5f && lo <= 5 && lo <= hi / 2) {
          auto& a = clusters[i];
          a.insert(a.end(), clusters[i + 1].begin(), clusters[i + 1].end());
          clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(i) + 1);
          merged = true;
        } else {
          ++i;
        }
      }
    }
  }

  const std::size_t c = clusters.size();
  const std::size_t support = std::max<std::size_t>(2, (n / c) / 4);
  std::vector<float> columns;
  for (const auto& cl : clusters) {
    const float pos = mean_of(cl);
    const std::size_t count = index.within(pos, tolerance).first;
    if (count < support) continue;
    if (body_size_pass && static_cast<float>(count) / static_cast<float>(n) > 0.6f &&
        !holds_values_beside(entries, pos, tolerance)) {
      return std::nullopt;
    }
    columns.push_back(pos);
  }
  if (columns.size() < 2 || columns.size() > 25) return std::nullopt;

  std::vector<float> sizes;
  std::vector<float> ys;
  for (const auto& e : entries) {
    sizes.push_back(e.second->font_size);
    ys.push_back(e.second->y);
  }
  detail::sort_ascending(sizes);
  const float row_tolerance = std::max(0.8f * sizes[n / 2], 4.0f);
  detail::sort_descending(ys);
  std::vector<float> rows;
  {
    float sum = ys[0];
    std::size_t count = 1;
    for (std::size_t i = 1; i < n; ++i) {
      const float mean = sum / static_cast<float>(count);
      if (mean - ys[i] >= row_tolerance) {
        rows.push_back(mean);
        sum = ys[i];
        count = 1;
      } else {
        sum += ys[i];
        ++count;
      }
    }
    rows.push_back(sum / static_cast<float>(count));
  }
  if (rows.size() < 2) return std::nullopt;

  const float align = body_size_pass ? 30.0f : 40.0f;
  std::size_t aligned = 0;
  for (const auto& e : entries) {
    for (float pos : columns) {
      if (std::fabs(e.second->x - pos) < align) {
        ++aligned;
        break;
      }
    }
  }
  if (static_cast<float>(aligned) / static_cast<float>(n) < (body_size_pass ? 0.7f : 0.5f)) {
    return std::nullopt;
  }

  float min_gap = columns[1] - columns[0];
  for (std::size_t i = 1; i + 1 < columns.size(); ++i) {
    min_gap = std::min(min_gap, columns[i + 1] - columns[i]);
  }
  const float col_tolerance = clamp_float(0.5f * min_gap, 25.0f, 50.0f);
  std::vector<std::vector<std::vector<const TextItem*>>> grid(
      rows.size(), std::vector<std::vector<const TextItem*>>(columns.size()));
  std::vector<IndexedItem> placed;
  std::vector<std::size_t> placed_row;  // the grid row of each placed entry
  std::vector<std::size_t> placed_col;  // and its column
  std::vector<std::pair<IndexedItem, std::size_t>> off_column;  // with their rows
  for (const auto& [idx, item] : entries) {
    const std::size_t col = nearest_ascending(columns, item->x);
    const std::size_t row = nearest_descending(rows, item->y);
    if (!(std::fabs(item->y - rows[row]) < 15.0f)) continue;
    if (std::fabs(item->x - columns[col]) < col_tolerance) {
      grid[row][col].push_back(item);
      placed.emplace_back(idx, item);
      placed_row.push_back(row);
      placed_col.push_back(col);
    } else {
      off_column.push_back({{idx, item}, row});
    }
  }

  PlacedGrid whole{std::move(columns), std::move(rows), std::move(grid), std::move(placed),
                  std::move(placed_row), std::move(placed_col)};
  place_by_extent(whole, off_column);
  join_aligned_halves(whole);
  gather_flush_right(whole);
  split_columns_at_gutters(whole);
  // The columns of running text at either side go first: a grid left with
  // one column (prose beside its line numbers) is refused before the dearer
  // tests below, which judge the grid as it stood with the prose.
  const PlacedGrid with_prose = whole;
  const bool prose_dropped = drop_prose_columns(whole);
  if (whole.columns.size() < 2) return std::nullopt;
  // The scale of a chart lines up with its labels: no table. A column of
  // evenly stepped values beside rows of figures is a table's first column.
  if (!has_rows_of_figures(with_prose.grid)) {
    for (std::size_t c = 0; c < with_prose.columns.size(); ++c) {
      if (is_figure_label_cluster(column_lines(with_prose, c))) return std::nullopt;
    }
  }
  // Captions side by side over a drawing's parts: no table.
  if (holds_captions_side_by_side(with_prose.grid)) return std::nullopt;
  if (is_justified_paragraph(with_prose.grid)) return std::nullopt;
  if (runs_across_columns(with_prose, false)) return std::nullopt;
  std::vector<const TextItem*> placed_items;
  placed_items.reserve(with_prose.placed.size());
  for (const auto& [idx, item] : with_prose.placed) placed_items.push_back(item);
  if (is_prose_in_columns(placed_items)) return std::nullopt;
  const std::size_t last = whole.columns.size() - 1;
  if (!is_off_the_rows(whole.grid, 0) && !is_off_the_rows(whole.grid, last)) {
    auto table = finish_grid(whole, body_size_pass);
    if (table || !prose_dropped) return table;
    // As below: the prose may have filled the rows that the table's wrapped
    // cells leave half empty, so the rest is freed of the fill tests only
    // when the grid stood as a whole with the prose.
    if (!finish_grid(with_prose, body_size_pass)) return std::nullopt;
    return finish_grid(std::move(whole), body_size_pass, false);
  }
  PlacedGrid narrowed = whole;
  drop_columns_off_the_rows(narrowed);
  // Dropping only ever takes text out of a table that stands as a whole.
  // The dropped lines filled the rows that the table's wrapped cells leave
  // half empty, so the rest is not held to the fill of its rows.
  if (!finish_grid(whole, body_size_pass)) return std::nullopt;
  return finish_grid(std::move(narrowed), body_size_pass, false);
}

}  // namespace tarnwick::pdf::tables
