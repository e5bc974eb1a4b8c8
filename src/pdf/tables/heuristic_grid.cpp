#include "pdf/tables/heuristic_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "pdf/interpret/item_text.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "pdf/tables/list_test.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/table_text.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::tables {
namespace {

using detail::trim;

float clamp_float(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return v;
}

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

bool is_label_like(std::string_view text) {
  std::string_view t = trim(text);
  if (t.size() >= 2 && t.back() == ':') return true;
  return t.find(": ") != std::string_view::npos && !is_numeric_cell(t);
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

bool has_letter_or_digit(std::string_view t) {
  for (char32_t c : detail::code_points(t)) {
    if (detail::is_alphabetic(c) || detail::is_numeric_property(c)) return true;
  }
  return false;
}

std::size_t count_numeric(const std::vector<std::string>& row) {
  std::size_t n = 0;
  for (const auto& c : row) n += is_numeric_cell(c) ? 1 : 0;
  return n;
}

std::size_t count_non_empty(const std::vector<std::string>& row) {
  std::size_t n = 0;
  for (const auto& c : row) n += trim(c).empty() ? 0 : 1;
  return n;
}

// The first row of the table body: rows above it read as a title or a
// caption. Returns 0 when every row reads as a title.
std::size_t body_start(const std::vector<std::vector<std::string>>& texts, std::size_t ncols) {
  const std::size_t rows = texts.size();
  const float fcols = static_cast<float>(ncols);
  auto data_like = [&](std::size_t r) {
    return count_numeric(texts[r]) >= 2 ||
           static_cast<float>(count_non_empty(texts[r])) / fcols >= 0.4f;
  };
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<std::string_view> filled;
    for (const auto& c : texts[r]) {
      std::string_view t = trim(c);
      if (!t.empty()) filled.push_back(t);
    }
    const std::size_t pos = filled.size();
    const float fill = static_cast<float>(pos) / fcols;
    std::size_t labels = 0;
    std::size_t numbers = 0;
    for (auto t : filled) {
      labels += is_label_like(t) ? 1 : 0;
      numbers += is_numeric_cell(t) ? 1 : 0;
    }
    if (labels > 0 && (fill < 0.3f || 2 * labels >= pos)) continue;
    if (pos >= 2 && numbers >= 2) return r;
    if (pos >= 2) {
      std::unordered_set<std::string_view> seen;
      // A spanning title repeats a word or a figure (‘Q1’ over two columns);
      // a repeated mark such as ‘#’ or ‘-’ is cell content, not a title.
      bool repeated = false;
      for (auto t : filled) {
        if (has_letter_or_digit(t)) repeated = !seen.insert(t).second || repeated;
      }
      if (repeated) {
        bool title = false;
        for (std::size_t k = r + 1; k <= r + 3 && k < rows; ++k) {
          if (data_like(k)) {
            title = true;
            break;
          }
        }
        if (title) continue;
      }
    }
    if (fill >= 0.4f) return r;
    if (fill < 0.3f || r + 1 == rows) continue;
    const auto& next = texts[r + 1];
    bool next_label = false;
    for (const auto& c : next) next_label = next_label || is_label_like(c);
    if (next_label) continue;
    if (static_cast<float>(count_non_empty(next)) / fcols >= 0.4f) return r;
    if (count_numeric(next) >= 2) return r;
  }
  return 0;
}

// The end of the table body: the rows after it read as a caption or as
// running text set below the table in the same print (a row with under 0.3
// of its cells filled and fewer than two figures). They are cut off only
// where a wider gap than the body's row pitch separates them from the body,
// so that a wrapped last row stays. Returns the number of rows when none
// are cut.
std::size_t body_end(const std::vector<std::vector<std::string>>& texts,
                     const std::vector<float>& rows, std::size_t ncols) {
  const std::size_t n = texts.size();
  if (n < 3 || rows.size() != n) return n;
  std::size_t first = n;
  while (first > 2) {
    const auto& row = texts[first - 1];
    const float fill = static_cast<float>(count_non_empty(row)) / static_cast<float>(ncols);
    if (!(fill < 0.3f) || count_numeric(row) >= 2) break;
    --first;
  }
  if (first == n) return n;
  std::vector<float> gaps;
  for (std::size_t r = 0; r + 1 < n; ++r) gaps.push_back(rows[r] - rows[r + 1]);
  std::vector<float> sorted = gaps;
  detail::sort_ascending(sorted);
  const float pitch = sorted[sorted.size() / 2];
  for (std::size_t r = first; r < n; ++r) {
    if (gaps[r - 1] > 1.3f * pitch) return r;
  }
  return n;
}

using CellItems = std::vector<std::vector<std::vector<const TextItem*>>>;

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

// Cell `b` carries on the line of cell `a` to its left: b's first item
// starts in lower case a word space after an item of a on its baseline that
// stops mid-sentence. Columns of a table stand a gutter apart.
bool continues_on_line(const std::vector<const TextItem*>& a,
                       const std::vector<const TextItem*>& b) {
  if (a.empty() || b.empty()) return false;
  const TextItem* q = *std::min_element(
      b.begin(), b.end(),
      [](const TextItem* l, const TextItem* r) { return detail::total_less(l->x, r->x); });
  const TextItem* p = nullptr;
  for (const TextItem* it : a) {
    if (!(it->width > 0.0f) || !(std::fabs(it->y - q->y) < 0.5f * q->font_size)) continue;
    if (!(it->x < q->x)) continue;
    if (!p || it->x + it->width > p->x + p->width) p = it;
  }
  if (!p) return false;
  const float gap = q->x - (p->x + p->width);
  return gap >= -0.2f * q->font_size && gap <= 1.5f * q->font_size && ends_open(p->text) &&
         starts_lower(q->text);
}

// A paragraph whose justified lines line up in columns reads on through the
// cells: most cells hold several words, sentences run from a cell into the
// next one on its line, a word space away, and from a row's last cell into
// the next row's first. Reading on is counted over every pair of cells that
// follow each other in reading order.
bool runs_on_across_cells(const CellItems& grid,
                          const std::vector<std::vector<std::string>>& cells) {
  std::size_t non_empty = 0;
  std::size_t wordy = 0;
  std::size_t joints = 0;
  std::size_t run_on = 0;
  std::size_t across = 0;
  std::string_view row_end;  // the last filled cell of the row above
  for (std::size_t r = 0; r < cells.size(); ++r) {
    std::size_t prev = cells[r].size();
    for (std::size_t k = 0; k < cells[r].size(); ++k) {
      std::string_view t = trim(cells[r][k]);
      if (t.empty()) continue;
      ++non_empty;
      wordy += detail::count_white_space_words(t) >= 2 ? 1 : 0;
      if (prev < cells[r].size()) {
        ++joints;
        if (continues_on_line(grid[r][prev], grid[r][k])) {
          ++run_on;
          ++across;
        }
      } else if (!row_end.empty()) {
        ++joints;
        run_on += ends_open(row_end) && starts_lower(t) ? 1 : 0;
      }
      prev = k;
    }
    if (prev < cells[r].size()) row_end = trim(cells[r][prev]);
  }
  return across >= 2 && 5 * run_on >= 3 * joints && 2 * wordy >= non_empty;
}

// The entries placed in a candidate grid: per row and column the items of a
// cell, and per placed entry its row and column.
struct PlacedGrid {
  std::vector<float> columns;
  std::vector<float> rows;
  CellItems grid;
  std::vector<IndexedItem> placed;
  std::vector<std::size_t> placed_row;
  std::vector<std::size_t> placed_col;
  std::vector<IndexedItem> unplaced;  // entries set off every column, left out so far
};

// The filled cells of a row of item lists.
std::size_t filled_cells(const std::vector<std::vector<const TextItem*>>& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const auto& cell) { return !cell.empty(); }));
}

// Moves the items of row `from` into row `into` (cell by cell) and removes
// row `from`, renumbering the placed entries.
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

// A column holds across its rows: two items of one cell that stand apart on
// one baseline, by more than the space that joins the runs of a cell, are
// two columns whose left ends lie too close to be told apart (figures set
// flush right before a column of text). When such pairs fill at least two
// rows and 40% of the column's rows, and one gap is open between them in all
// of those rows that no item of the column crosses, the column is split
// there.
void split_columns_at_gutters(PlacedGrid& g) {
  const float inf = std::numeric_limits<float>::infinity();
  for (std::size_t c = 0; c < g.columns.size() && g.columns.size() < 25; ++c) {
    std::size_t filled = 0;
    std::size_t pairs = 0;
    float lo = -inf;  // the gap open in every row with a pair
    float hi = inf;
    for (const auto& row : g.grid) {
      const auto& cell = row[c];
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
      lo = std::max(lo, best_lo);
      hi = std::min(hi, best_hi);
    }
    if (pairs < 2 || static_cast<float>(pairs) < kLayout.gutter_pair_share * static_cast<float>(filled) ||
        !(hi > lo)) {
      continue;
    }
    const float cut = 0.5f * (lo + hi);
    bool crossed = false;
    for (const auto& row : g.grid) {
      for (const TextItem* it : row[c]) {
        crossed = crossed || (it->x < cut && it->x + std::max(it->width, 0.0f) > cut);
      }
    }
    if (crossed) continue;
    // Column c keeps the items left of the cut; c + 1 takes the rest.
    float left_sum = 0.0f, right_sum = 0.0f;
    std::size_t left_n = 0, right_n = 0;
    for (auto& row : g.grid) {
      std::vector<const TextItem*> left, right;
      for (const TextItem* it : row[c]) {
        if (it->x < cut) {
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
      if (g.placed_col[k] > c || (g.placed_col[k] == c && !(g.placed[k].second->x < cut))) {
        ++g.placed_col[k];
      }
    }
  }
}

std::vector<std::pair<float, float>> column_extents(
    const PlacedGrid& g, std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max());
float overlap_of(std::pair<float, float> a, std::pair<float, float> b);

// Every item of row `r` stays clear of the columns right of its own: a line
// that runs on under them (a note or a source under the table) is no
// wrapped cell.
bool stays_in_columns(const PlacedGrid& g, std::size_t r,
                      const std::vector<std::pair<float, float>>& extents) {
  for (std::size_t c = 0; c < g.grid[r].size(); ++c) {
    for (const TextItem* it : g.grid[r][c]) {
      const std::pair<float, float> span{it->x, it->x + std::max(it->width, 0.0f)};
      for (std::size_t k = c + 1; k < extents.size(); ++k) {
        if (overlap_of(span, extents[k]) > 0.0f) return false;
      }
    }
  }
  return true;
}

// A wrapped cell is one cell of one row: a line set one line's leading
// under the last line of the row above (at most 1.35 times its type size),
// closer than the table's rows follow each other (under 0.85 of the row
// pitch, which wrapped lines do not set), continues the row above when one
// of the two lines leaves cells empty that the table's rows fill, however
// many lines the cell takes. Rows that all fill their cells (lines of a
// header set on two lines) are joined by the header rule.
void join_wrapped_rows(PlacedGrid& g) {
  const std::size_t n = g.rows.size();
  if (n < 3) return;
  // The fill of the table's rows: the most cells that a share of the lines
  // of two cells or more fill (wrapped lines fill fewer, however many they
  // are).
  std::vector<std::size_t> counts(g.columns.size() + 1, 0);
  for (const auto& row : g.grid) ++counts[filled_cells(row)];
  std::size_t rows_of_cells = 0;
  for (std::size_t k = 2; k < counts.size(); ++k) rows_of_cells += counts[k];
  if (rows_of_cells < 2) return;
  const float needed = std::max(2.0f, kLayout.wrap_full_row_share * static_cast<float>(rows_of_cells));
  std::size_t mode = 0;
  std::size_t reaching = 0;  // the lines that fill k cells or more
  for (std::size_t k = counts.size(); k-- > 2;) {
    reaching += counts[k];
    if (static_cast<float>(reaching) >= needed) {
      mode = k;
      break;
    }
  }
  if (mode < 2) return;
  // The row pitch: the median gap above the rows that fill their cells (the
  // first line of a table row); the upper quartile of all gaps when none
  // follows another line.
  std::vector<float> sorted;
  for (std::size_t r = 1; r < n; ++r) {
    if (filled_cells(g.grid[r]) >= mode) sorted.push_back(g.rows[r - 1] - g.rows[r]);
  }
  const bool from_rows = !sorted.empty();
  if (!from_rows) {
    for (std::size_t r = 0; r + 1 < n; ++r) sorted.push_back(g.rows[r] - g.rows[r + 1]);
  }
  detail::sort_ascending(sorted);
  const float pitch = sorted[from_rows ? sorted.size() / 2 : (3 * sorted.size()) / 4];
  if (!(pitch > 0.0f)) return;
  const auto extents = column_extents(g);
  // The lowest baseline of row `r`: a row that took a wrapped line already
  // ends there, and its next line follows from it.
  auto last_line = [&](std::size_t r) {
    float y = g.rows[r];
    for (const auto& cell : g.grid[r]) {
      for (const TextItem* it : cell) y = std::min(y, it->y);
    }
    return y;
  };
  std::size_t r = 0;
  while (r + 1 < g.rows.size()) {
    const float gap = last_line(r) - g.rows[r + 1];
    const bool partial = filled_cells(g.grid[r]) < mode || filled_cells(g.grid[r + 1]) < mode;
    bool figures = false;
    for (const auto& cell : g.grid[r + 1]) {
      for (const TextItem* it : cell) figures = figures || is_figure_text(it->text);
    }
    float size = 0.0f;
    for (const auto& cell : g.grid[r + 1]) {
      for (const TextItem* it : cell) size = std::max(size, it->font_size);
    }
    if (gap < kLayout.wrap_pitch_share * pitch && gap <= kLayout.wrap_leading_sizes * size &&
        partial && !figures &&
        stays_in_columns(g, r + 1, extents)) {
      merge_rows(g, r, r + 1);
    } else {
      ++r;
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

// Where the columns' cells lie, from the entries placed in them: each
// column's left and right ends, and whether its entries are set flush left
// or flush right.
struct ColumnBox {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  bool flush_left = true;
  bool flush_right = true;
  bool empty() const { return !(left <= right); }
};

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
    std::optional<std::size_t> first;
    float best = std::numeric_limits<float>::infinity();
    float best_single = std::numeric_limits<float>::infinity();
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      if (boxes[a].empty()) continue;
      for (std::size_t b = a; b < boxes.size(); ++b) {
        if (boxes[b].empty()) continue;
        const auto [lo, hi] = run_cells(boxes, a, b);
        const float off = std::fabs(0.5f * (lo + hi) - centre);
        if (!(left >= lo - size && right <= hi + size && off <= size)) continue;
        if (b == a) {
          best_single = std::min(best_single, off);
        } else if (off < best) {
          best = off;
          first = a;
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

// Rows of headings that span columns, set aside above the header while the
// columns are settled, then put back on top: each heading in the first
// column of its run. When one no longer reads so, none is put back, and
// their text goes back to the running text.
void put_back_headings(PlacedGrid& g, const std::vector<float>& ys,
                       const std::vector<std::vector<IndexedItem>>& entries) {
  if (ys.empty()) return;
  const auto boxes = column_boxes(g, 0, g.grid.size());
  std::vector<std::vector<std::size_t>> columns;
  for (const auto& row : entries) {
    std::vector<const TextItem*> items;
    for (const auto& e : row) items.push_back(e.second);
    auto placed = spanned_columns(items, boxes);
    if (!placed) return;
    columns.push_back(std::move(*placed));
  }
  const std::size_t n = ys.size();
  g.rows.insert(g.rows.begin(), ys.begin(), ys.end());
  g.grid.insert(g.grid.begin(), n, std::vector<std::vector<const TextItem*>>(g.columns.size()));
  for (auto& pr : g.placed_row) pr += n;
  for (std::size_t h = 0; h < n; ++h) {
    for (std::size_t k = 0; k < entries[h].size(); ++k) {
      g.grid[h][columns[h][k]].push_back(entries[h][k].second);
      g.placed.push_back(entries[h][k]);
      g.placed_row.push_back(h);
      g.placed_col.push_back(columns[h][k]);
    }
  }
}

// Row `r` holds one cell whose items are all set in another size than most
// of the grid's text (the size of most items, each at a tenth of a unit).
bool is_text_apart(const CellItems& grid, std::size_t r) {
  std::map<long, std::size_t> sizes;
  for (const auto& row : grid) {
    for (const auto& cell : row) {
      for (const TextItem* it : cell) ++sizes[std::lround(it->font_size * 10.0f)];
    }
  }
  if (sizes.empty()) return false;
  const auto most = std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
    return a.second < b.second;
  });
  const float common = static_cast<float>(most->first) / 10.0f;
  std::size_t filled = 0;
  bool other_size = true;
  for (const auto& cell : grid[r]) {
    if (cell.empty()) continue;
    ++filled;
    for (const TextItem* it : cell) {
      other_size = other_size &&
                   std::fabs(it->font_size - common) > kLayout.table_row_size_share * common;
    }
  }
  return filled == 1 && other_size;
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

// The lines of column `c`, top first.
std::vector<RegionLine> column_lines(const PlacedGrid& g, std::size_t c) {
  std::vector<RegionLine> lines;
  for (const auto& row : g.grid) lines.push_back(row[c]);
  return lines;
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
  const bool cut_end = end < g.rows.size() && is_running_prose(lines_of(end, g.rows.size()));
  const bool cut_start = start > 0 && is_running_prose(lines_of(0, start));
  if (!cut_end && !cut_start) return;
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    if ((cut_end && r >= end) || (cut_start && r < start)) {
      for (auto& cell : g.grid[r]) cell.clear();
    }
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < g.placed.size(); ++k) {
    const std::size_t r = g.placed_row[k];
    if ((cut_end && r >= end) || (cut_start && r < start)) continue;
    g.placed[kept] = g.placed[k];
    g.placed_row[kept] = r;
    g.placed_col[kept] = g.placed_col[k];
    ++kept;
  }
  g.placed.resize(kept);
  g.placed_row.resize(kept);
  g.placed_col.resize(kept);
  drop_empty_rows(g);
}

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
    drop_column(g, drop);
  }
  if (dropped) drop_empty_rows(g);
  const std::size_t rows = g.rows.size();
  trim_prose_rows(g);
  return dropped || g.rows.size() < rows;
}

// Names the entries, cell texts and rows of a placed grid and validates
// them; `fill_tests` false skips the tests of how full the rows are.
std::optional<DetectedTable> finish_grid(PlacedGrid g, bool body_size_pass, bool fill_tests = true);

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
    auto& cell = g.grid[r][c];
    cell.erase(std::find(cell.begin(), cell.end(), it));
    g.grid[r][target].push_back(it);
    g.placed_col[k] = target;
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
    if (body_size_pass && static_cast<float>(count) / static_cast<float>(n) > 0.6f) {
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
  split_columns_at_gutters(whole);
  // The scale of a chart lines up with its labels: no table.
  for (std::size_t c = 0; c < whole.columns.size(); ++c) {
    if (is_figure_label_cluster(column_lines(whole, c))) return std::nullopt;
  }
  // A drawing's labels side by side, a row or two of them: no table.
  if (is_figure_label_rows(whole.grid)) return std::nullopt;
  if (runs_across_columns(whole, false)) return std::nullopt;
  // Columns of prose side by side: every column runs on as sentences.
  bool all_sentences = whole.columns.size() >= 2;
  for (std::size_t c = 0; all_sentences && c < whole.columns.size(); ++c) {
    all_sentences = runs_on_as_sentences(column_lines(whole, c));
  }
  if (all_sentences) return std::nullopt;
  std::vector<const TextItem*> placed_items;
  for (const auto& [idx, item] : whole.placed) placed_items.push_back(item);
  if (is_prose_in_columns(placed_items)) return std::nullopt;
  const PlacedGrid with_prose = whole;
  const bool prose_dropped = drop_prose_columns(whole);
  if (whole.columns.size() < 2) return std::nullopt;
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

namespace {

// A header cell set on two lines: the second line is a row of its own,
// closer under the first than the table's rows follow each other, with text
// only under filled header cells and no figures in either. It joins the
// header row.
void join_wrapped_header(std::vector<float>& rows, std::vector<std::vector<std::string>>& cells) {
  if (rows.size() < 3 || cells.size() != rows.size()) return;
  float body_pitch = std::numeric_limits<float>::infinity();
  for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
    body_pitch = std::min(body_pitch, rows[r] - rows[r + 1]);
  }
  if (!(rows[0] - rows[1] < 0.8f * body_pitch)) return;
  auto& head = cells[0];
  const auto& next = cells[1];
  bool any = false;
  for (std::size_t k = 0; k < head.size(); ++k) {
    const bool below = !trim(next[k]).empty();
    if (is_numeric_cell(head[k]) || is_numeric_cell(next[k]) || (below && trim(head[k]).empty())) {
      return;
    }
    any = any || below;
  }
  if (!any) return;
  for (std::size_t k = 0; k < head.size(); ++k) {
    if (!trim(next[k]).empty()) text::join_wrapped_line(head[k], next[k]);
  }
  cells.erase(cells.begin() + 1);
  rows.erase(rows.begin() + 1);
}

// Whether every item of the row is set bold (none of them only in part).
bool all_bold(const std::vector<std::vector<const TextItem*>>& row) {
  bool any = false;
  for (const auto& cell : row) {
    for (const TextItem* it : cell) {
      if (!it->bold || it->mixed_bold) return false;
      any = true;
    }
  }
  return any;
}

// A header set on several lines: the top rows of the grid set bold over a
// body that is not. A bold line one line's leading under the line above,
// and closer to it than the header stands from the body, continues that
// line's header cells; lines further apart are header rows of their own (a
// row of spanning headings over the column headers). Each column's pieces
// join in that column, from the top; a column whose header takes fewer lines
// leaves the others empty. Returns whether it joined lines.
bool join_bold_header_lines(const CellItems& grid, std::vector<float>& rows,
                            std::vector<std::vector<std::string>>& cells) {
  const std::size_t n = rows.size();
  if (n < 4 || grid.size() != n || cells.size() != n || !all_bold(grid[0])) return false;
  std::size_t lines = 1;
  while (lines < n && all_bold(grid[lines])) ++lines;
  if (lines < 2 || n - lines < 2) return false;
  // A row may hold lines joined already (a wrapped cell): the gaps are taken
  // from the last baseline of the row above to the first of the row below.
  std::vector<float> top(lines + 1, -std::numeric_limits<float>::infinity());
  std::vector<float> bottom(lines + 1, std::numeric_limits<float>::infinity());
  std::vector<float> size(lines + 1, 0.0f);
  for (std::size_t r = 0; r <= lines; ++r) {
    for (const auto& cell : grid[r]) {
      for (const TextItem* it : cell) {
        top[r] = std::max(top[r], it->y);
        bottom[r] = std::min(bottom[r], it->y);
        size[r] = std::max(size[r], it->font_size);
      }
    }
  }
  const float to_body = bottom[lines - 1] - top[lines];
  std::vector<std::size_t> keep = {0};
  for (std::size_t r = 1; r < lines; ++r) {
    const float gap = bottom[r - 1] - top[r];
    const bool one_leading = gap <= kLayout.header_leading_sizes * size[r];
    if (one_leading && gap < kLayout.header_line_share * to_body) {
      auto& head = cells[keep.back()];
      for (std::size_t k = 0; k < head.size(); ++k) {
        if (!trim(cells[r][k]).empty()) text::join_wrapped_line(head[k], cells[r][k]);
      }
    } else {
      keep.push_back(r);
    }
  }
  if (keep.size() == lines) return false;
  for (std::size_t r = lines; r < n; ++r) keep.push_back(r);
  std::vector<float> kept_rows;
  std::vector<std::vector<std::string>> kept_cells;
  for (std::size_t r : keep) {
    kept_rows.push_back(rows[r]);
    kept_cells.push_back(std::move(cells[r]));
  }
  rows = std::move(kept_rows);
  cells = std::move(kept_cells);
  return true;
}

// `cut_end` false keeps the rows below the body: the grid is judged whole.
std::optional<DetectedTable> finish_rows(PlacedGrid g, bool body_size_pass, bool fill_tests,
                                         bool cut_end);

// The rows below the body only ever leave a table that stands as a whole.
std::optional<DetectedTable> finish_grid(PlacedGrid g, bool body_size_pass, bool fill_tests) {
  auto whole = finish_rows(g, body_size_pass, fill_tests, false);
  if (!whole) return std::nullopt;
  if (auto cut = finish_rows(std::move(g), body_size_pass, fill_tests, true)) return cut;
  return whole;
}

std::optional<DetectedTable> finish_rows(PlacedGrid g, bool body_size_pass, bool fill_tests,
                                         bool cut_end) {
  auto& columns = g.columns;
  auto& rows = g.rows;
  auto& grid = g.grid;
  auto& placed = g.placed;
  auto& placed_row = g.placed_row;
  if (columns.size() < 2 || rows.size() < 2) return std::nullopt;
  std::size_t ncols = columns.size();
  std::vector<std::vector<std::string>> texts(rows.size(), std::vector<std::string>(ncols));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t k = 0; k < ncols; ++k) texts[r][k] = join_cell_text(grid[r][k]);
  }

  // Rows below the body go back to the running text, as do those above it.
  std::size_t end = cut_end ? body_end(texts, rows, ncols) : rows.size();
  if (end < rows.size()) texts.resize(end);
  std::size_t start = body_start(texts, ncols);
  // Lines of one cell set in another size than the table's text are the
  // running text or a caption above or below it.
  while (start < end && is_text_apart(grid, start)) ++start;
  while (cut_end && end > start + 1 && is_text_apart(grid, end - 1)) --end;
  // Rows of headings over the header, each centred over the columns it
  // spans, are set aside and put back once the columns are settled.
  std::vector<float> heading_ys;
  std::vector<std::vector<IndexedItem>> headings;
  {
    std::size_t from = start;
    while (start + 1 < end &&
           spanned_columns(row_items(grid, start), column_boxes(g, start + 1, end))) {
      ++start;
    }
    while (from > 0 && start < end &&
           spanned_columns(row_items(grid, from - 1), column_boxes(g, start, end))) {
      --from;
    }
    heading_ys.assign(rows.begin() + static_cast<std::ptrdiff_t>(from),
                      rows.begin() + static_cast<std::ptrdiff_t>(start));
    headings.resize(start - from);
    for (std::size_t k = 0; k < placed.size(); ++k) {
      if (placed_row[k] >= from && placed_row[k] < start) {
        headings[placed_row[k] - from].push_back(placed[k]);
      }
    }
  }
  if (start > 0 || end < rows.size()) {
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(end), rows.end());
    grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(end), grid.end());
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(start));
    grid.erase(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(start));
    // The items of the dropped rows go back to the running text; those of
    // the kept rows stay in the table, however close to a dropped row they
    // lie, so that no row is written both beside the table and in it.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < placed.size(); ++k) {
      if (placed_row[k] < start || placed_row[k] >= end) continue;
      placed[kept] = placed[k];
      placed_row[kept] = placed_row[k] - start;
      g.placed_col[kept] = g.placed_col[k];
      ++kept;
    }
    placed.resize(kept);
    placed_row.resize(kept);
    g.placed_col.resize(kept);
  }
  if (runs_across_columns(g, true)) return std::nullopt;
  // Once the title rows above are cut, a heading that spanned columns no
  // longer keeps a header set flush right from the figures it heads.
  join_aligned_halves(g);
  place_left_out(g);
  realign_by_extent(g);
  // A header moved over the figures it heads may leave the two halves of
  // a column apart no longer.
  join_aligned_halves(g);
  join_wrapped_rows(g);
  drop_empty_columns(g);
  ncols = columns.size();
  if (ncols < 2 || rows.size() < 2) return std::nullopt;
  put_back_headings(g, heading_ys, headings);

  std::vector<std::vector<std::string>> cells(rows.size(), std::vector<std::string>(ncols));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t k = 0; k < ncols; ++k) {
      auto& items = grid[r][k];
      if (items.size() >= 2) {
        std::size_t rtl = 0;
        std::size_t ltr = 0;
        for (const auto* it : items) {
          for (char32_t ch : detail::code_points(it->text)) {
            if (detail::is_rtl_char(ch)) {
              ++rtl;
            } else if (detail::is_ltr_letter(ch)) {
              ++ltr;
            }
          }
        }
        const bool right_to_left = rtl >= 1 && rtl > ltr;
        // Line by line from the top (a wrapped cell), each line in reading
        // order.
        std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
          return detail::total_greater(a->y, b->y);
        });
        for (std::size_t i = 0; i < items.size();) {
          std::size_t j = i + 1;
          while (j < items.size() &&
                 !(items[i]->y - items[j]->y > 0.5f * std::max(items[i]->font_size, 1.0f))) {
            ++j;
          }
          std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(i),
                           items.begin() + static_cast<std::ptrdiff_t>(j),
                           [&](const TextItem* a, const TextItem* b) {
                             return right_to_left ? detail::total_greater(a->x, b->x)
                                                  : detail::total_less(a->x, b->x);
                           });
          i = j;
        }
      }
      cells[r][k] = join_cell_text(items);
    }
  }

  // Judged before a wrapped header joins, while cells and items share rows.
  const bool runs_on = runs_on_across_cells(grid, cells);
  if (!join_bold_header_lines(grid, rows, cells)) join_wrapped_header(rows, cells);
  const std::size_t nrows = cells.size();
  // A numbered list set with a hanging indent lines up in two columns; it is
  // left to the running text, which writes it as a list.
  if (looks_like_hanging_list(cells)) return std::nullopt;
  const bool list = ncols <= 5 && looks_like_list_or_toc(cells);
  if (!list) {
    std::size_t first_filled = 0;
    for (const auto& row : cells) first_filled += trim(row[0]).empty() ? 0 : 1;
    if (first_filled < nrows / 4) return std::nullopt;
  }
  if (fill_tests) {
    std::size_t two_filled = 0;
    for (const auto& row : cells) two_filled += count_non_empty(row) >= 2 ? 1 : 0;
    const std::size_t needed = std::max<std::size_t>(1, body_size_pass ? nrows / 2 : nrows / 3);
    if (two_filled < needed) return std::nullopt;
  }
  if (nrows > 200) return std::nullopt;
  if (fill_tests &&
      static_cast<float>(count_filled_cells(cells)) / static_cast<float>(nrows) < 1.5f) {
    return std::nullopt;
  }
  if (looks_like_form_layout(cells)) return std::nullopt;
  if (fill_tests && !has_consistent_row_fill(cells)) return std::nullopt;
  if (!has_technical_value_cells(cells, body_size_pass)) return std::nullopt;
  if (!list && looks_like_prose_grid(cells)) return std::nullopt;
  if (!list && runs_on) return std::nullopt;
  if (looks_like_entry_columns(cells)) return std::nullopt;
  if (has_dot_leaders(cells)) return std::nullopt;
  std::vector<std::size_t> indices;
  indices.reserve(placed.size());
  for (const auto& entry : placed) indices.push_back(entry.first);
  return build_detected_table(std::move(columns), std::move(rows), std::move(cells),
                              std::move(indices));
}

}  // namespace

}  // namespace tarnwick::pdf::tables
