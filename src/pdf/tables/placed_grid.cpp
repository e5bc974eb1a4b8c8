#include "pdf/tables/placed_grid.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/layout/params.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables::grid {

using detail::trim;

// Trimmed, non-empty, digits and "+,-.%" only, with a digit.
bool is_figure_text(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty()) return false;
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '+' && c != ',' && c != '-' && c != '.' && c != '%') {
      return false;
    }
  }
  return digit;
}

// The filled cells of a row of item lists.
std::size_t filled_cells(const std::vector<std::vector<const TextItem*>>& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const auto& cell) { return !cell.empty(); }));
}

// Moves the items of row `from` into row `into` (cell by cell) and removes
// row `from`, renumbering the placed entries.
bool move_entry(PlacedGrid& g, std::size_t k, std::size_t row, std::size_t from, std::size_t to) {
  auto& cell = g.grid[row][from];
  const auto at = std::find(cell.begin(), cell.end(), g.placed[k].second);
  if (at == cell.end()) return false;
  cell.erase(at);
  g.grid[row][to].push_back(g.placed[k].second);
  g.placed_col[k] = to;
  return true;
}

void merge_rows(PlacedGrid& g, std::size_t into, std::size_t from) {
  for (std::size_t c = 0; c < g.grid[from].size(); ++c) {
    auto& cell = g.grid[into][c];
    cell.insert(cell.end(), g.grid[from][c].begin(), g.grid[from][c].end());
  }
  g.grid.erase(g.grid.begin() + static_cast<std::ptrdiff_t>(from));
  g.rows.erase(g.rows.begin() + static_cast<std::ptrdiff_t>(from));
  for (auto& r : g.placed_row) {
    if (r == from) {
      r = into;
    } else if (r > from) {
      --r;
    }
  }
}

// Removes column `drop` and its placed entries.
void drop_column(PlacedGrid& g, std::size_t drop) {
  g.columns.erase(g.columns.begin() + static_cast<std::ptrdiff_t>(drop));
  for (auto& row : g.grid) row.erase(row.begin() + static_cast<std::ptrdiff_t>(drop));
  std::size_t kept = 0;
  for (std::size_t k = 0; k < g.placed.size(); ++k) {
    if (g.placed_col[k] == drop) continue;
    g.placed[kept] = g.placed[k];
    g.placed_row[kept] = g.placed_row[k];
    g.placed_col[kept] = g.placed_col[k] > drop ? g.placed_col[k] - 1 : g.placed_col[k];
    ++kept;
  }
  g.placed.resize(kept);
  g.placed_row.resize(kept);
  g.placed_col.resize(kept);
}

// The column boxes over the rows with two or more cells from row `from` up
// to `to` (a caption or title row stands alone).
std::vector<ColumnBox> column_boxes(const PlacedGrid& g, std::size_t from, std::size_t to) {
  std::vector<ColumnBox> out(g.columns.size());
  std::vector<std::vector<const TextItem*>> entries(g.columns.size());
  for (std::size_t r = from; r < to && r < g.grid.size(); ++r) {
    if (filled_cells(g.grid[r]) < 2) continue;
    for (std::size_t c = 0; c < g.grid[r].size(); ++c) {
      entries[c].insert(entries[c].end(), g.grid[r][c].begin(), g.grid[r][c].end());
    }
  }
  for (std::size_t c = 0; c < out.size(); ++c) {
    ColumnBox& box = out[c];
    for (const TextItem* it : entries[c]) {
      box.left = std::min(box.left, it->x);
      box.right = std::max(box.right, it->x + std::max(it->width, 0.0f));
    }
    for (const TextItem* it : entries[c]) {
      const float slack = kLayout.flush_edge_sizes * std::max(it->font_size, 1.0f);
      box.flush_left = box.flush_left && it->x - box.left <= slack;
      box.flush_right = box.flush_right && box.right - (it->x + std::max(it->width, 0.0f)) <= slack;
    }
  }
  return out;
}

// The ends of the cells of the run of columns `a` to `b`: a column set
// flush left begins its cell where its text begins, and one set flush
// right ends it where its text ends (as do the outer columns); elsewhere
// the cell ends where the next column's cell begins, or midway across the
// gutter.
std::pair<float, float> run_cells(const std::vector<ColumnBox>& boxes, std::size_t a,
                                  std::size_t b) {
  std::optional<std::size_t> before;
  for (std::size_t k = a; k-- > 0;) {
    if (!boxes[k].empty()) {
      before = k;
      break;
    }
  }
  std::optional<std::size_t> after;
  for (std::size_t k = b + 1; k < boxes.size(); ++k) {
    if (!boxes[k].empty()) {
      after = k;
      break;
    }
  }
  float lo = boxes[a].left;
  if (before && !boxes[a].flush_left) lo = 0.5f * (boxes[*before].right + boxes[a].left);
  float hi = boxes[b].right;
  if (after && !(boxes[b].flush_right && !boxes[b].flush_left)) {
    hi = boxes[*after].flush_left ? boxes[*after].left
                                  : 0.5f * (boxes[b].right + boxes[*after].left);
  }
  return {lo, hi};
}

// The first column of the run that each of `items` heads as a heading that
// spans columns: set bold and centred (within its type size) over the cells
// of a run of two columns or more of `boxes`, lying within them, and not
// centred clearly closer over one column alone. None when one of them is no such
// heading (a caption or title set from the table's left edge, a column's
// header).
std::optional<std::vector<std::size_t>> spanned_columns(std::span<const TextItem* const> items,
                                                        const std::vector<ColumnBox>& boxes) {
  std::vector<std::size_t> out;
  for (const TextItem* it : items) {
    if (!it->bold) return std::nullopt;
    const float size = std::max(it->font_size, 1.0f);
    const float left = it->x;
    const float right = it->x + std::max(it->width, 0.0f);
    const float centre = 0.5f * (left + right);
    // A line that stays within the text of one column is a line of that
    // column's header, however centred it stands over a run.
    const float slack = kTables.within_cell_slack * size;
    for (const ColumnBox& box : boxes) {
      if (!box.empty() && left >= box.left - slack && right <= box.right + slack) return std::nullopt;
    }
    std::optional<std::size_t> first;
    float best = std::numeric_limits<float>::infinity();
    float best_single = std::numeric_limits<float>::infinity();
    // A heading reaches the cells of the first and the last column it
    // spans: such a run goes before a wider one centred on it by chance.
    bool reaches = false;
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      if (boxes[a].empty()) continue;
      for (std::size_t b = a; b < boxes.size(); ++b) {
        if (boxes[b].empty()) continue;
        const auto [lo, hi] = run_cells(boxes, a, b);
        const float off = std::fabs(0.5f * (lo + hi) - centre);
        if (!(left >= lo - size && right <= hi + size && off <= size)) continue;
        if (b == a) {
          best_single = std::min(best_single, off);
          continue;
        }
        const bool ends = overlap_of({left, right}, run_cells(boxes, a, a)) > 0.0f &&
                          overlap_of({left, right}, run_cells(boxes, b, b)) > 0.0f;
        if ((ends && !reaches) || (ends == reaches && off < best)) {
          best = off;
          first = a;
          reaches = ends;
        }
      }
    }
    // Centred clearly closer over one column alone: that column's header.
    // Where the cells end is only estimated, so a run fitting nearly as
    // well keeps the heading.
    if (!first || best_single + kLayout.heading_single_slack * size < best) return std::nullopt;
    out.push_back(*first);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The items of row `r`, cell by cell.
std::vector<const TextItem*> row_items(const CellItems& grid, std::size_t r) {
  std::vector<const TextItem*> out;
  for (const auto& cell : grid[r]) out.insert(out.end(), cell.begin(), cell.end());
  return out;
}

// Removes the columns left without items: where a header set flush right
// (or centred) began, left of the figures it heads, before it moved over
// them.
void drop_empty_columns(PlacedGrid& g) {
  for (std::size_t c = g.columns.size(); c-- > 0;) {
    if (std::all_of(g.grid.begin(), g.grid.end(), [&](const auto& row) { return row[c].empty(); })) {
      drop_column(g, c);
    }
  }
}

void keep_placed(PlacedGrid& g, const std::function<bool(std::size_t row, std::size_t col)>& keep) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < g.placed.size(); ++k) {
    if (!keep(g.placed_row[k], g.placed_col[k])) continue;
    g.placed[kept] = g.placed[k];
    g.placed_row[kept] = g.placed_row[k];
    g.placed_col[kept] = g.placed_col[k];
    ++kept;
  }
  g.placed.resize(kept);
  g.placed_row.resize(kept);
  g.placed_col.resize(kept);
}

// Removes the rows left without items.
void drop_empty_rows(PlacedGrid& g) {
  std::vector<std::size_t> renumber(g.rows.size());
  std::size_t kept = 0;
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    renumber[r] = kept;
    const bool empty = std::all_of(g.grid[r].begin(), g.grid[r].end(),
                                   [](const auto& cell) { return cell.empty(); });
    if (empty) continue;
    if (kept != r) {
      g.rows[kept] = g.rows[r];
      g.grid[kept] = std::move(g.grid[r]);
    }
    ++kept;
  }
  g.rows.resize(kept);
  g.grid.resize(kept);
  for (auto& r : g.placed_row) r = renumber[r];
}

// The lines of column `c`, top first.
std::vector<RegionLine> column_lines(const PlacedGrid& g, std::size_t c) {
  std::vector<RegionLine> lines;
  for (const auto& row : g.grid) lines.push_back(row[c]);
  return lines;
}

// The left and right ends of the entries placed in each column, over the
// rows with two or more cells (a caption or title row stands alone) from
// row `from` up to `to`; an
// empty column gives an empty range (left above right).
std::vector<std::pair<float, float>> column_extents(const PlacedGrid& g, std::size_t from,
                                                    std::size_t to) {
  std::vector<std::pair<float, float>> out(
      g.columns.size(), {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()});
  for (std::size_t r = from; r < to && r < g.grid.size(); ++r) {
    const auto& row = g.grid[r];
    if (std::count_if(row.begin(), row.end(), [](const auto& cell) { return !cell.empty(); }) < 2) {
      continue;
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      for (const TextItem* it : row[c]) {
        out[c].first = std::min(out[c].first, it->x);
        out[c].second = std::max(out[c].second, it->x + std::max(it->width, 0.0f));
      }
    }
  }
  return out;
}

float overlap_of(std::pair<float, float> a, std::pair<float, float> b) {
  return std::min(a.second, b.second) - std::max(a.first, b.first);
}

}  // namespace tarnwick::pdf::tables::grid
