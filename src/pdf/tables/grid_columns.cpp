#include "pdf/tables/grid_columns.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables::grid {

// True when column `c` shares rows with its neighbours but its lines sit on
// their own spacing: on most shared rows its nearest line is off the other
// columns' lines of about its size by 0.15 of the text size or more.
// Cells of one table row share their baseline.
bool is_off_the_rows(const CellItems& grid, std::size_t c) {
  std::size_t shared = 0;
  std::size_t off = 0;
  for (const auto& row : grid) {
    if (row[c].empty()) continue;
    std::optional<float> nearest;
    float size = 0.0f;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k == c) continue;
      for (const TextItem* other : row[k]) {
        for (const TextItem* mine : row[c]) {
          // Raised note marks and smaller print sit off the line by design.
          const float larger = std::max(mine->font_size, other->font_size);
          if (!(std::min(mine->font_size, other->font_size) >= 0.85f * larger)) continue;
          const float d = std::fabs(mine->y - other->y);
          if (!nearest || d < *nearest) {
            nearest = d;
            size = std::max(mine->font_size, other->font_size);
          }
        }
      }
    }
    if (!nearest) continue;
    ++shared;
    off += *nearest >= 0.15f * size ? 1 : 0;
  }
  return shared >= 3 && 10 * off >= 6 * shared;
}

// A column holds across its rows: two items of one cell that stand apart on
// one baseline, by more than the space that joins the runs of a cell, are
// two columns whose left ends lie too close to be told apart (figures set
// flush right before a column of text). When such pairs fill at least two
// rows and 40% of the column's rows, and one gap is open between them in all
// of those rows that no item of the column crosses, the column is split
// there.
// Figures set flush right in narrow columns have left ends that differ by
// more than the columns stand apart: the short ones of a column fall nearer
// the next column's left end than their own. Their right ends tell the
// column: a run of figures whose right ends agree within a fraction of the
// type size, in enough rows, is one column, and its figures placed in
// another column move to the one that holds most of them.
void gather_flush_right(PlacedGrid& g) {
  const std::size_t nrows = g.rows.size();
  if (nrows < 3 || g.columns.size() < 2) return;
  struct End {
    float right;
    std::size_t k;  // the placed entry
  };
  std::vector<End> ends;
  for (std::size_t k = 0; k < g.placed.size(); ++k) {
    const TextItem* it = g.placed[k].second;
    const std::string_view t = detail::trim(it->text);
    const bool dash = t == "-" || t == "\u2013" || t == "\u2014";
    if (!(it->width > 0.0f) || !(dash || is_figure_text(t))) continue;
    const float right = it->x + it->width;
    if (std::isfinite(right)) ends.push_back({right, k});
  }
  std::stable_sort(ends.begin(), ends.end(),
                   [](const End& a, const End& b) { return detail::total_less(a.right, b.right); });
  const std::size_t least = std::max<std::size_t>(3, nrows / 3);
  for (std::size_t i = 0; i < ends.size();) {
    std::size_t j = i + 1;
    const float size = std::max(g.placed[ends[i].k].second->font_size, 1.0f);
    while (j < ends.size() && ends[j].right - ends[i].right <= kTables.flush_right_slack * size) ++j;
    if (j - i >= least) {
      std::vector<std::size_t> per_column(g.columns.size(), 0);
      for (std::size_t m = i; m < j; ++m) ++per_column[g.placed_col[ends[m].k]];
      const std::size_t target = static_cast<std::size_t>(
          std::max_element(per_column.begin(), per_column.end()) - per_column.begin());
      if (per_column[target] < j - i) {
        // The rows where the column already holds one of the run's figures.
        std::vector<bool> held(nrows, false);
        for (std::size_t m = i; m < j; ++m) {
          if (g.placed_col[ends[m].k] == target) held[g.placed_row[ends[m].k]] = true;
        }
        for (std::size_t m = i; m < j; ++m) {
          const std::size_t k = ends[m].k;
          const std::size_t r = g.placed_row[k];
          const std::size_t c = g.placed_col[k];
          if (c == target || held[r]) continue;
          if (move_entry(g, k, r, c, target)) held[r] = true;
        }
      }
    }
    i = j;
  }
}

void split_columns_at_gutters(PlacedGrid& g) {
  const float inf = std::numeric_limits<float>::infinity();
  for (std::size_t c = 0; c < g.columns.size() && g.columns.size() < 25; ++c) {
    std::size_t filled = 0;
    std::size_t pairs = 0;
    float lo = -inf;  // the gap open in every row with a pair
    float hi = inf;
    std::size_t first_pair = g.grid.size();  // the first row with a pair
    std::vector<bool> pair_rows(g.grid.size(), false);
    for (std::size_t r = 0; r < g.grid.size(); ++r) {
      const auto& cell = g.grid[r][c];
      if (cell.empty()) continue;
      ++filled;
      // The widest gap between items of the cell on one baseline.
      float best_lo = 0.0f;
      float best_hi = 0.0f;
      bool found = false;
      for (const TextItem* a : cell) {
        for (const TextItem* b : cell) {
          if (a == b || !(a->x < b->x)) continue;
          const float size = std::max(a->font_size, b->font_size);
          if (!(std::fabs(a->y - b->y) < 0.3f * size)) continue;
          const float right = a->x + std::max(a->width, 0.0f);
          if (!(b->x - right > size)) continue;
          // No item of the cell lies in between.
          bool clear = true;
          for (const TextItem* o : cell) {
            if (o == a || o == b) continue;
            clear = clear && !(o->x < b->x && o->x + std::max(o->width, 0.0f) > right);
          }
          if (clear && (!found || b->x - right > best_hi - best_lo)) {
            best_lo = right;
            best_hi = b->x;
            found = true;
          }
        }
      }
      if (!found) continue;
      ++pairs;
      pair_rows[r] = true;
      first_pair = std::min(first_pair, r);
      lo = std::max(lo, best_lo);
      hi = std::min(hi, best_hi);
    }
    if (pairs < 2 || static_cast<float>(pairs) < kLayout.gutter_pair_share * static_cast<float>(filled) ||
        !(hi > lo)) {
      continue;
    }
    const float cut = 0.5f * (lo + hi);
    // Header lines above the rows of pairs may cross the gap: a header wider
    // than its column, set over it flush right. Each goes to the side that
    // holds most of it.
    // A line across the gap among the rows of pairs is text over both
    // columns, unless it is a header line of words wrapped under the first
    // (one such row in ten pair rows, one at least), which goes to the side
    // that holds most of it like the header lines above.
    bool crossed = false;
    std::size_t crossing_rows = 0;
    for (std::size_t r = first_pair; r < g.grid.size(); ++r) {
      bool crossing = false;
      for (const TextItem* it : g.grid[r][c]) {
        if (!(it->x < cut && it->x + std::max(it->width, 0.0f) > cut)) continue;
        crossing = true;
        crossed = crossed || pair_rows[r] || is_figure_text(it->text);
      }
      crossing_rows += crossing ? 1 : 0;
    }
    crossed = crossed || crossing_rows > std::max<std::size_t>(1, pairs / 10);
    if (crossed) continue;
    auto goes_left = [&](const TextItem* it) {
      const float right = it->x + std::max(it->width, 0.0f);
      return right > cut ? cut - it->x > right - cut : it->x < cut;
    };
    // Column c keeps the items left of the cut; c + 1 takes the rest.
    float left_sum = 0.0f, right_sum = 0.0f;
    std::size_t left_n = 0, right_n = 0;
    for (auto& row : g.grid) {
      std::vector<const TextItem*> left, right;
      for (const TextItem* it : row[c]) {
        if (goes_left(it)) {
          left.push_back(it);
          left_sum += it->x;
          ++left_n;
        } else {
          right.push_back(it);
          right_sum += it->x;
          ++right_n;
        }
      }
      row[c] = std::move(left);
      row.insert(row.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(right));
    }
    if (left_n == 0 || right_n == 0) {
      // Cannot happen with a pair on each side; undo to keep the grid whole.
      for (auto& row : g.grid) {
        row[c].insert(row[c].end(), row[c + 1].begin(), row[c + 1].end());
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(c) + 1);
      }
      continue;
    }
    g.columns[c] = left_sum / static_cast<float>(left_n);
    g.columns.insert(g.columns.begin() + static_cast<std::ptrdiff_t>(c) + 1,
                     right_sum / static_cast<float>(right_n));
    for (std::size_t k = 0; k < g.placed.size(); ++k) {
      if (g.placed_col[k] > c || (g.placed_col[k] == c && !goes_left(g.placed[k].second))) {
        ++g.placed_col[k];
      }
    }
  }
}

// Whether the item runs from the grid's first column past the start of its
// last: a line set across the columns, which no cell is.
bool spans_grid(const PlacedGrid& g, std::size_t r) {
  const float last_start = g.columns.back();
  const auto& lead = g.grid[r][0];
  return std::any_of(lead.begin(), lead.end(), [&](const TextItem* it) {
    return it->width > 0.0f && it->x + it->width > last_start;
  });
}

// Lines of prose set across the grid's columns, among its rows of cells.
// Justified prose whose widest word gaps line up as columns sets such lines
// here and there between its gapped ones: in many runs over a page's
// column, or, in a table's rows once its caption and the text above and
// below are cut off, in a good share of the rows between the first and the
// last row of cells. A table has such lines only above or below its rows
// (a caption, a note, a paragraph that an inline mark split in two).
bool runs_across_columns(const PlacedGrid& g, bool body_only) {
  if (g.columns.size() < 2) return false;
  std::size_t runs = 0;
  std::size_t across = 0;
  std::size_t pending = 0;  // lines across since the last row of cells
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t r = 0; r < g.grid.size(); ++r) {
    if (filled_cells(g.grid[r]) >= 2) {
      if (first && pending > 0) {
        ++runs;
        across += pending;
      }
      pending = 0;
      if (!first) first = r;
      last = r;
    } else if (spans_grid(g, r)) {
      ++pending;
    }
  }
  if (!first) return false;
  if (!body_only) return runs >= kLayout.table_across_runs;
  const std::size_t between = last - *first + 1;
  return across >= kLayout.table_across_rows &&
         static_cast<float>(across) >= kLayout.table_across_share * static_cast<float>(between);
}

// Drops the edge columns whose lines sit off the other columns' rows (a page
// column of prose set beside a table on its own line spacing) and the rows
// left empty.
void drop_columns_off_the_rows(PlacedGrid& g) {
  bool dropped = false;
  while (g.columns.size() >= 2) {
    std::size_t drop = g.columns.size();
    if (is_off_the_rows(g.grid, 0)) {
      drop = 0;
    } else if (is_off_the_rows(g.grid, g.columns.size() - 1)) {
      drop = g.columns.size() - 1;
    }
    if (drop == g.columns.size()) break;
    dropped = true;
    drop_column(g, drop);
  }
  if (dropped) drop_empty_rows(g);
}

// Rows above or below a table that hold one cell each and read together as
// running prose (the text that goes on in the column under the table) are
// no rows of it: they are taken off the grid's ends.
void trim_prose_rows(PlacedGrid& g) {
  auto single = [&](std::size_t r) { return filled_cells(g.grid[r]) == 1; };
  auto lines_of = [&](std::size_t from, std::size_t to) {
    std::vector<RegionLine> lines;
    for (std::size_t r = from; r < to; ++r) {
      RegionLine line;
      for (const auto& cell : g.grid[r]) line.insert(line.end(), cell.begin(), cell.end());
      lines.push_back(std::move(line));
    }
    return lines;
  };
  std::size_t end = g.rows.size();
  while (end > 0 && single(end - 1)) --end;
  std::size_t start = 0;
  while (start < end && single(start)) ++start;
  // The prose runs on in one column; the lines of other columns next to
  // the rows of cells are the wrapped lines of their cells.
  auto column_of = [&](std::size_t r) {
    std::size_t c = 0;
    while (c + 1 < g.grid[r].size() && g.grid[r][c].empty()) ++c;
    return c;
  };
  if (end < g.rows.size()) {
    const std::size_t prose = column_of(g.rows.size() - 1);
    while (end < g.rows.size() && column_of(end) != prose) ++end;
  }
  if (start > 0 && start < g.rows.size()) {
    const std::size_t prose = column_of(0);
    while (start > 0 && column_of(start - 1) != prose) --start;
  }
  const bool cut_end = end < g.rows.size() && is_running_prose(lines_of(end, g.rows.size()));
  const bool cut_start = start > 0 && is_running_prose(lines_of(0, start));
  if (!cut_end && !cut_start) return;
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    if ((cut_end && r >= end) || (cut_start && r < start)) {
      for (auto& cell : g.grid[r]) cell.clear();
    }
  }
  keep_placed(g, [&](std::size_t r, std::size_t) {
    return !((cut_end && r >= end) || (cut_start && r < start));
  });
  drop_empty_rows(g);
}

namespace {

// A page column of prose whose left edge a table's first column shares (a
// table set in the column, under its text): on the rows of the other
// columns' cells its lines are short cells, not prose, and they stay; its
// lines above and below those rows go back to the running text. True when
// it kept such cells.
bool keep_cells_beside_rows(PlacedGrid& g, std::size_t c) {
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t r = 0; r < g.grid.size(); ++r) {
    for (std::size_t k = 0; k < g.grid[r].size(); ++k) {
      if (k == c || g.grid[r][k].empty()) continue;
      if (!first) first = r;
      last = r;
    }
  }
  if (!first) return false;
  std::vector<RegionLine> inside;
  float widest = 0.0f;  // the column's widest line
  float widest_inside = 0.0f;
  for (std::size_t r = 0; r < g.grid.size(); ++r) {
    const auto& cell = g.grid[r][c];
    if (cell.empty()) continue;
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    for (const TextItem* it : cell) {
      left = std::min(left, it->x);
      right = std::max(right, it->x + std::max(it->width, 0.0f));
    }
    widest = std::max(widest, right - left);
    if (r < *first || r > last) continue;
    widest_inside = std::max(widest_inside, right - left);
    inside.push_back(cell);
  }
  if (inside.size() < kTables.beside_prose_cells || !(widest > 0.0f) ||
      widest_inside > kTables.beside_prose_width * widest || is_running_prose(inside)) {
    return false;
  }
  for (std::size_t r = 0; r < g.grid.size(); ++r) {
    if (r < *first || r > last) g.grid[r][c].clear();
  }
  keep_placed(g, [&](std::size_t r, std::size_t col) {
    return col != c || (r >= *first && r <= last);
  });
  return true;
}

}  // namespace

// A table never takes lines from a column of prose beside it: edge columns
// that read as running prose are dropped with their rows left empty, and so
// are rows of prose above or below the rest. True when something was
// dropped.
bool drop_prose_columns(PlacedGrid& g) {
  bool dropped = false;
  while (g.columns.size() >= 2) {
    const std::size_t last = g.columns.size() - 1;
    std::size_t drop = g.columns.size();
    if (is_running_prose(column_lines(g, 0))) {
      drop = 0;
    } else if (is_running_prose(column_lines(g, last))) {
      drop = last;
    }
    if (drop == g.columns.size()) break;
    dropped = true;
    if (!keep_cells_beside_rows(g, drop)) drop_column(g, drop);
  }
  if (dropped) drop_empty_rows(g);
  const std::size_t rows = g.rows.size();
  trim_prose_rows(g);
  return dropped || g.rows.size() < rows;
}

// Entries whose left end lies far from every column position because the
// column is centred or set flush right (a wide header over narrow figures):
// an entry that lies across the entries of exactly one column joins it.
// One that reaches across two columns stays out (a caption), unless it is a
// heading over the run of columns it spans.
void place_by_extent(PlacedGrid& g, std::vector<std::pair<IndexedItem, std::size_t>> off) {
  // An entry placed widens its column: those left out are tried again
  // against the wider columns, until no more are placed.
  for (bool placed_any = !off.empty(); placed_any;) {
    placed_any = false;
    const auto extents = column_extents(g);
    const auto boxes = column_boxes(g, 0, g.grid.size());
    std::vector<std::pair<IndexedItem, std::size_t>> left_out;
    for (const auto& [entry, row] : off) {
      const TextItem* it = entry.second;
      const std::pair<float, float> span{it->x, it->x + std::max(it->width, 0.0f)};
      std::size_t hits = 0;
      std::size_t col = 0;
      for (std::size_t c = 0; c < extents.size(); ++c) {
        if (overlap_of(span, extents[c]) > 0.0f) {
          ++hits;
          col = c;
        }
      }
      if (hits > 1) {
        // A heading over a run of columns goes to the first column it spans.
        const TextItem* one[] = {it};
        auto spanned = spanned_columns(one, boxes);
        hits = spanned ? 1 : 0;
        if (spanned) col = spanned->front();
      }
      if (hits != 1) {
        left_out.push_back({entry, row});
        continue;
      }
      g.grid[row][col].push_back(it);
      g.placed.push_back(entry);
      g.placed_row.push_back(row);
      g.placed_col.push_back(col);
      placed_any = true;
    }
    off = std::move(left_out);
  }
  g.unplaced.clear();
  for (const auto& [entry, row] : off) g.unplaced.push_back(entry);
}

// The entries left out of every column, tried again once the columns have
// settled (the two halves of a column joined, say): each on the row whose
// line it shares.
void place_left_out(PlacedGrid& g) {
  std::vector<std::pair<IndexedItem, std::size_t>> off;
  for (const IndexedItem& entry : g.unplaced) {
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
      if (std::fabs(g.rows[r] - entry.second->y) < kLayout.row_height) {
        off.push_back({entry, r});
        break;
      }
    }
  }
  place_by_extent(g, std::move(off));
}

// Entries placed by their left end in a column whose entries in the other
// rows they do not touch, while they lie across those of exactly one other
// column: a header wider than the figures it stands over and set flush right
// (or centred) begins left of them, nearer the column before. Such an entry
// moves to the column it lies across.
void realign_by_extent(PlacedGrid& g) {
  const std::size_t nrows = g.grid.size();
  const std::size_t ncols = g.columns.size();
  if (nrows < 3) return;
  const float inf = std::numeric_limits<float>::infinity();
  using Range = std::pair<float, float>;
  auto merge = [](Range a, Range b) -> Range {
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
  };
  // Per row and column, the ends of the entries there (rows with two or
  // more cells only), and the ranges of the rows before and after each row.
  std::vector<std::vector<Range>> own(nrows, std::vector<Range>(ncols, {inf, -inf}));
  for (std::size_t r = 0; r < nrows; ++r) {
    const auto& row = g.grid[r];
    if (std::count_if(row.begin(), row.end(), [](const auto& cell) { return !cell.empty(); }) < 2) {
      continue;
    }
    for (std::size_t c = 0; c < ncols; ++c) {
      for (const TextItem* it : row[c]) {
        own[r][c] = merge(own[r][c], {it->x, it->x + std::max(it->width, 0.0f)});
      }
    }
  }
  std::vector<std::vector<Range>> before(nrows + 1, std::vector<Range>(ncols, {inf, -inf}));
  std::vector<std::vector<Range>> after(nrows + 1, std::vector<Range>(ncols, {inf, -inf}));
  for (std::size_t r = 0; r < nrows; ++r) {
    for (std::size_t c = 0; c < ncols; ++c) before[r + 1][c] = merge(before[r][c], own[r][c]);
  }
  for (std::size_t r = nrows; r-- > 0;) {
    for (std::size_t c = 0; c < ncols; ++c) after[r][c] = merge(after[r + 1][c], own[r][c]);
  }
  for (std::size_t k = 0; k < g.placed.size(); ++k) {
    const std::size_t r = g.placed_row[k];
    const std::size_t c = g.placed_col[k];
    const TextItem* it = g.placed[k].second;
    const Range span{it->x, it->x + std::max(it->width, 0.0f)};
    auto others = [&](std::size_t col) { return merge(before[r][col], after[r + 1][col]); };
    if (overlap_of(span, others(c)) > 0.0f) continue;
    std::size_t hits = 0;
    std::size_t target = c;
    for (std::size_t col = 0; col < ncols; ++col) {
      if (overlap_of(span, others(col)) > 0.0f) {
        ++hits;
        target = col;
      }
    }
    if (hits != 1) continue;
    move_entry(g, k, r, c, target);
  }
}

// A word of a cell set justified (or a word broken with a hyphen) stands a
// wide space after the cell's first word, where the next column's left ends
// may cluster: a column's word after a word of the column to its left on
// its own line is part of that column's cell when the lines of words of that
// column reach over it in two other rows or more, or when it breaks a word
// whose rest begins that column's next line. Columns of a table never
// overlap.
void join_words_to_left_cells(PlacedGrid& g) {
  const std::size_t nrows = g.grid.size();
  // The leftmost item of a cell on the line under `y`, one line's leading
  // down at most.
  auto next_line_start = [&](std::size_t r, std::size_t c, float y, float size) {
    const TextItem* first = nullptr;
    if (r + 1 >= nrows) return first;
    for (const TextItem* p : g.grid[r + 1][c]) {
      const float down = y - p->y;
      if (down > 0.5f * size && down <= kLayout.header_leading_sizes * size &&
          (!first || p->x < first->x)) {
        first = p;
      }
    }
    return first;
  };
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t k = 0; k < g.placed.size(); ++k) {
      const std::size_t c = g.placed_col[k];
      const std::size_t r = g.placed_row[k];
      if (c == 0) continue;
      const TextItem* it = g.placed[k].second;
      if (is_figure_text(it->text)) continue;
      const float size = std::max(it->font_size, 1.0f);
      const float slack = kTables.within_cell_slack * size;
      const float left = it->x;
      const float right = it->x + std::max(it->width, 0.0f);
      bool after_word = false;
      for (const TextItem* p : g.grid[r][c - 1]) {
        after_word = after_word || (std::fabs(p->y - it->y) < 0.3f * size &&
                                    p->x + std::max(p->width, 0.0f) <= left + slack);
      }
      if (!after_word) continue;
      const TextItem* rest = next_line_start(r, c - 1, it->y, size);
      const TextItem* own_next = next_line_start(r, c, it->y, size);
      bool broken = rest && text::line_join(detail::trim(it->text), detail::trim(rest->text)).breaks_word &&
                    !(own_next && starts_lower(own_next->text));
      std::size_t covering = 0;
      for (std::size_t o = 0; o < nrows && !broken && covering < kTables.within_cell_rows; ++o) {
        if (o == r || filled_cells(g.grid[o]) < 2 || g.grid[o][c - 1].empty()) continue;
        float lo = std::numeric_limits<float>::infinity();
        float hi = -std::numeric_limits<float>::infinity();
        std::size_t words = 0;
        for (const TextItem* p : g.grid[o][c - 1]) {
          lo = std::min(lo, p->x);
          hi = std::max(hi, p->x + std::max(p->width, 0.0f));
          if (words < 2) words += detail::count_white_space_words(p->text, 2);
        }
        covering += lo <= left + slack && hi >= right - slack && words >= 2 ? 1 : 0;
      }
      if (!broken && covering < kTables.within_cell_rows) continue;
      if (move_entry(g, k, r, c, c - 1)) moved = true;
    }
  }
}

// The entries of columns `a` and `b` all centred on one line, or all set
// flush right on one, within half their text size.
bool share_alignment(const PlacedGrid& g, std::size_t a, std::size_t b) {
  for (const bool centre : {true, false}) {
    float sum = 0.0f;
    std::size_t n = 0;
    auto key = [&](const TextItem* it) {
      const float w = std::max(it->width, 0.0f);
      return centre ? it->x + 0.5f * w : it->x + w;
    };
    for (const auto& row : g.grid) {
      for (std::size_t c : {a, b}) {
        for (const TextItem* it : row[c]) {
          sum += key(it);
          ++n;
        }
      }
    }
    if (n == 0) return false;
    const float mean = sum / static_cast<float>(n);
    bool aligned = true;
    for (const auto& row : g.grid) {
      for (std::size_t c : {a, b}) {
        for (const TextItem* it : row[c]) {
          aligned = aligned && std::fabs(key(it) - mean) <= 0.5f * it->font_size;
        }
      }
    }
    if (aligned) return true;
  }
  return false;
}

// Two neighbouring columns that never share a row, whose entries lie across
// one another and are all centred (or set flush right) on one line, are the
// two halves of one column split where its entries' left ends differ: they
// are joined.
void join_aligned_halves(PlacedGrid& g) {
  std::size_t c = 0;
  while (c + 1 < g.columns.size()) {
    const auto extents = column_extents(g);
    const auto a = extents[c];
    const auto b = extents[c + 1];
    bool shared = false;
    for (const auto& row : g.grid) shared = shared || (!row[c].empty() && !row[c + 1].empty());
    const float narrower = std::min(a.second - a.first, b.second - b.first);
    if (shared || !(narrower > 0.0f) || !(overlap_of(a, b) > 0.5f * narrower) ||
        !share_alignment(g, c, c + 1)) {
      ++c;
      continue;
    }
    for (auto& row : g.grid) {
      row[c].insert(row[c].end(), row[c + 1].begin(), row[c + 1].end());
      row.erase(row.begin() + static_cast<std::ptrdiff_t>(c) + 1);
    }
    g.columns.erase(g.columns.begin() + static_cast<std::ptrdiff_t>(c) + 1);
    for (auto& pc : g.placed_col) {
      if (pc > c) --pc;
    }
  }
}

}  // namespace tarnwick::pdf::tables::grid
