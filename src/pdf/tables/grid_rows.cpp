#include "pdf/tables/grid_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "pdf/interpret/item_text.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/grid_columns.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "pdf/tables/heuristic_grid.hpp"
#include "pdf/tables/list_test.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables::grid {
namespace {

using detail::trim;

bool is_label_like(std::string_view text) {
  std::string_view t = trim(text);
  if (t.size() >= 2 && t.back() == ':') return true;
  return t.find(": ") != std::string_view::npos && !is_numeric_cell(t);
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

// The lowest (or highest) baseline of the items of a row; infinite for an
// empty row.
float baseline_of(const std::vector<std::vector<const TextItem*>>& row, bool lowest) {
  float y = lowest ? std::numeric_limits<float>::infinity()
                   : -std::numeric_limits<float>::infinity();
  for (const auto& cell : row) {
    for (const TextItem* it : cell) y = lowest ? std::min(y, it->y) : std::max(y, it->y);
  }
  return y;
}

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
  // Gaps are taken between the baselines of the rows' items: a row's
  // position is a mean that lines since cut from the grid may have drawn
  // off them. A row that took a wrapped line ends at its lowest baseline,
  // and its next line follows from there.
  auto line_at = [&](std::size_t r, bool lowest) {
    const float y = baseline_of(g.grid[r], lowest);
    return std::isfinite(y) ? y : g.rows[r];
  };
  auto gap_above = [&](std::size_t r) { return line_at(r - 1, true) - line_at(r, false); };
  // The row pitch: the median gap above the rows that fill their cells (the
  // first line of a table row); the upper quartile of all gaps when none
  // follows another line.
  std::vector<float> sorted;
  for (std::size_t r = 1; r < n; ++r) {
    if (filled_cells(g.grid[r]) >= mode) sorted.push_back(gap_above(r));
  }
  const bool from_rows = !sorted.empty();
  if (!from_rows) {
    for (std::size_t r = 1; r < n; ++r) sorted.push_back(gap_above(r));
  }
  detail::sort_ascending(sorted);
  const float pitch = sorted[from_rows ? sorted.size() / 2 : (3 * sorted.size()) / 4];
  if (!(pitch > 0.0f)) return;
  // Rows set only a little further apart than the lines of their cells: a
  // line closer under the row above than any two rows that fill their cells
  // follow each other wraps too. The rows with figures are the body's where
  // there are such (the lines of a header set on several lines follow at the
  // cells' leading).
  auto has_figures = [&](std::size_t r) {
    for (const auto& cell : g.grid[r]) {
      for (const TextItem* it : cell) {
        if (is_figure_text(it->text)) return true;
      }
    }
    return false;
  };
  float closest_rows = 0.0f;
  float closest_figures = 0.0f;
  for (std::size_t r = 1; r < n; ++r) {
    if (filled_cells(g.grid[r]) < mode) continue;
    const float d = gap_above(r);
    if (!(d > 0.0f)) continue;
    if (closest_rows == 0.0f || d < closest_rows) closest_rows = d;
    if (has_figures(r) && (closest_figures == 0.0f || d < closest_figures)) closest_figures = d;
  }
  if (closest_figures > 0.0f) closest_rows = closest_figures;
  const auto extents = column_extents(g);
  std::size_t r = 0;
  while (r + 1 < g.rows.size()) {
    const float gap = gap_above(r + 1);
    const bool partial = filled_cells(g.grid[r]) < mode || filled_cells(g.grid[r + 1]) < mode;
    const bool figures = has_figures(r + 1);
    float size = 0.0f;
    for (const auto& cell : g.grid[r + 1]) {
      for (const TextItem* it : cell) size = std::max(size, it->font_size);
    }
    const bool closer = gap < kLayout.wrap_pitch_share * pitch ||
                        gap < closest_rows - kTables.wrap_row_margin * size;
    if (closer && gap <= kLayout.wrap_leading_sizes * size &&
        partial && !figures &&
        stays_in_columns(g, r + 1, extents)) {
      merge_rows(g, r, r + 1);
    } else {
      ++r;
    }
  }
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

// A row of header words over three columns or more: at least three
// different names, filling 0.4 of the columns, with no figures and no
// label of a form.
bool names_columns(const std::vector<std::string>& row, std::size_t ncols) {
  std::unordered_set<std::string_view> names;
  std::size_t filled = 0;
  for (const auto& c : row) {
    const std::string_view t = trim(c);
    if (t.empty()) continue;
    ++filled;
    if (is_numeric_cell(t) || is_label_like(t)) return false;
    names.insert(t);
  }
  return names.size() >= 3 && static_cast<float>(filled) >= 0.4f * static_cast<float>(ncols);
}

// Header lines set aside while the columns are settled, put back on top as
// one row: each word in the column whose extent it overlaps most, or the
// nearest.
void put_back_header(PlacedGrid& g, const std::vector<float>& ys,
                     const std::vector<std::vector<IndexedItem>>& entries) {
  if (ys.empty() || g.columns.empty()) return;
  const auto extents = column_extents(g);
  auto column_of = [&](const TextItem* it) {
    const std::pair<float, float> span{it->x, it->x + std::max(it->width, 0.0f)};
    std::size_t best = 0;
    float most = 0.0f;
    float nearest = std::numeric_limits<float>::infinity();
    bool overlapping = false;
    for (std::size_t c = 0; c < extents.size(); ++c) {
      if (!(extents[c].first <= extents[c].second)) continue;
      const float o = overlap_of(span, extents[c]);
      if (o > most) {
        most = o;
        best = c;
        overlapping = true;
      }
      const float mid = 0.5f * (extents[c].first + extents[c].second);
      const float d = std::fabs(0.5f * (span.first + span.second) - mid);
      if (!overlapping && d < nearest) {
        nearest = d;
        best = c;
      }
    }
    return best;
  };
  // The lines make one header row: each cell's words line by line.
  g.rows.insert(g.rows.begin(), ys.front());
  g.grid.insert(g.grid.begin(), std::vector<std::vector<const TextItem*>>(g.columns.size()));
  for (auto& pr : g.placed_row) ++pr;
  for (const auto& line : entries) {
    for (const auto& e : line) {
      const std::size_t c = column_of(e.second);
      g.grid[0][c].push_back(e.second);
      g.placed.push_back(e);
      g.placed_row.push_back(0);
      g.placed_col.push_back(c);
    }
  }
  // A last header line that the body kept, words without figures under
  // the header's cells, ends the header.
  while (g.grid.size() > 2) {
    bool continues = false;
    for (std::size_t c = 0; c < g.columns.size(); ++c) {
      if (g.grid[1][c].empty()) continue;
      for (const TextItem* it : g.grid[1][c]) {
        if (is_figure_text(it->text) || is_numeric_cell(it->text)) return;
      }
      if (g.grid[0][c].empty()) return;
      continues = true;
    }
    if (!continues) return;
    merge_rows(g, 0, 1);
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

// Row `from` lies further above the next row than `detached_row_gaps`
// times the widest gap between two lines of the rows below it, to `to`.
bool stands_apart_above(const CellItems& grid, std::size_t from, std::size_t to) {
  auto line_at = [&](std::size_t r, bool lowest) { return baseline_of(grid[r], lowest); };
  float widest = 0.0f;
  for (std::size_t r = from + 2; r < to; ++r) {
    const float gap = line_at(r - 1, true) - line_at(r, false);
    if (std::isfinite(gap)) widest = std::max(widest, gap);
  }
  const float gap = line_at(from, true) - line_at(from + 1, false);
  return widest > 0.0f && std::isfinite(gap) && gap > kTables.detached_row_gaps * widest;
}

// Row `r` is the last line of a caption over the table: its one line, in
// one cell, runs on past the start of the table's second column (a cell of
// the first column stops before it), and either begins where the line above
// begins, one line's leading under it, or ends a sentence of four words or
// more.
bool continues_caption(const PlacedGrid& g, std::size_t r) {
  if (g.columns.size() < 2) return false;
  std::vector<const TextItem*> line;
  std::size_t filled = 0;
  for (const auto& cell : g.grid[r]) {
    filled += cell.empty() ? 0 : 1;
    line.insert(line.end(), cell.begin(), cell.end());
  }
  std::vector<const TextItem*> above;
  if (r > 0) {
    for (const auto& cell : g.grid[r - 1]) above.insert(above.end(), cell.begin(), cell.end());
  }
  if (filled != 1 || line.empty()) return false;
  float left = line.front()->x, right = -std::numeric_limits<float>::infinity();
  float above_left = std::numeric_limits<float>::infinity(), size = 0.0f;
  for (const TextItem* it : line) {
    left = std::min(left, it->x);
    right = std::max(right, it->x + std::max(it->width, 0.0f));
    size = std::max(size, it->font_size);
    if (std::fabs(it->y - line.front()->y) > 0.3f * std::max(it->font_size, 1.0f)) return false;
  }
  if (!(right > g.columns[1])) return false;
  for (const TextItem* it : above) above_left = std::min(above_left, it->x);
  if (r > 0 && std::fabs(left - above_left) <= 2.0f) {
    const float gap = g.rows[r - 1] - g.rows[r];
    if (gap > 0.0f && gap <= kLayout.wrap_leading_sizes * size) return true;
  }
  std::sort(line.begin(), line.end(),
            [](const TextItem* a, const TextItem* b) { return detail::total_less(a->x, b->x); });
  std::string text;
  for (const TextItem* it : line) text::join_wrapped_line(text, detail::trim(it->text));
  const std::string_view t = detail::trim(text);
  return !t.empty() && t.back() == '.' && detail::split_white_space(t).size() >= 4;
}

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

// A header set on lines of its own over the body's columns: a column whose
// entries all lie in the bold rows at the top, the body leaving it empty, is
// a header cell that began where no body column does (a header justified
// across its cell). Each of its entries goes to the body column it lies
// across most, or clear of them all, the one whose centre lies nearest; an entry left out on a header line joins the cell
// of its nearer neighbour on that line, a word space being narrower than
// the gutter between two cells.
void place_header_over_body(PlacedGrid& g) {
  std::size_t header = 0;
  while (header < g.grid.size() && all_bold(g.grid[header])) ++header;
  if (header == 0 || header + 2 > g.grid.size()) return;
  const std::size_t ncols = g.columns.size();
  const auto body = column_extents(g, header, g.grid.size());
  auto in_body = [&](std::size_t c) { return body[c].first <= body[c].second; };
  auto distance = [](std::pair<float, float> span, std::pair<float, float> ext) {
    return std::max(ext.first - span.second, span.first - ext.second);
  };
  for (std::size_t c = 0; c < ncols; ++c) {
    if (in_body(c)) continue;
    bool rows_below = false;
    for (std::size_t r = header; r < g.grid.size(); ++r) rows_below = rows_below || !g.grid[r][c].empty();
    if (rows_below) continue;
    // The lines of one header cell set flush left stand over the one body
    // column that they reach across together, each line however short.
    std::pair<float, float> whole{std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
    for (std::size_t k = 0; k < g.placed.size(); ++k) {
      if (g.placed_col[k] != c) continue;
      const TextItem* it = g.placed[k].second;
      whole = {std::min(whole.first, it->x),
               std::max(whole.second, it->x + std::max(it->width, 0.0f))};
    }
    std::optional<std::size_t> under;
    std::size_t reached = 0;
    for (std::size_t t = 0; t < ncols; ++t) {
      if (in_body(t) && overlap_of(whole, body[t]) > 0.0f) {
        ++reached;
        under = t;
      }
    }
    for (std::size_t k = 0; k < g.placed.size(); ++k) {
      if (g.placed_col[k] != c) continue;
      const TextItem* it = g.placed[k].second;
      const std::pair<float, float> span{it->x, it->x + std::max(it->width, 0.0f)};
      // Most overlap first; clear of every column, the nearest centre.
      auto fit = [&](std::size_t t) {
        const float centre = 0.5f * (span.first + span.second);
        return std::make_pair(std::max(overlap_of(span, body[t]), 0.0f),
                              -std::fabs(0.5f * (body[t].first + body[t].second) - centre));
      };
      std::optional<std::size_t> target;
      if (reached == 1) target = under;
      for (std::size_t t = 0; t < ncols && reached != 1; ++t) {
        if (in_body(t) && (!target || fit(t) > fit(*target))) target = t;
      }
      if (!target) return;
      move_entry(g, k, g.placed_row[k], c, *target);
    }
  }
  // A column whose body is set flush to one side only holds no header word
  // beyond that side: the word belongs to the cell across the gutter.
  const auto boxes = column_boxes(g, header, g.grid.size());
  auto outside = [&](std::size_t c, std::pair<float, float> span, float size) {
    const ColumnBox& box = boxes[c];
    if (box.empty() || box.flush_left == box.flush_right) return false;
    const float slack = kLayout.flush_edge_sizes * size;
    return box.flush_right ? span.first > box.right + slack : span.second < box.left - slack;
  };
  std::vector<IndexedItem> left_out;
  for (const IndexedItem& entry : g.unplaced) {
    const TextItem* it = entry.second;
    const std::pair<float, float> span{it->x, it->x + std::max(it->width, 0.0f)};
    std::optional<std::size_t> best;
    float best_gap = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < g.placed.size(); ++k) {
      const TextItem* other = g.placed[k].second;
      if (g.placed_row[k] >= header ||
          !(std::fabs(other->y - it->y) < 0.3f * std::max(it->font_size, 1.0f)) ||
          outside(g.placed_col[k], span, std::max(it->font_size, 1.0f))) {
        continue;
      }
      const float gap = distance(span, {other->x, other->x + std::max(other->width, 0.0f)});
      if (gap < best_gap) {
        best_gap = gap;
        best = k;
      }
    }
    if (!best) {
      left_out.push_back(entry);
      continue;
    }
    const std::size_t r = g.placed_row[*best];
    const std::size_t c = g.placed_col[*best];
    g.grid[r][c].push_back(it);
    g.placed.push_back(entry);
    g.placed_row.push_back(r);
    g.placed_col.push_back(c);
  }
  g.unplaced = std::move(left_out);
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

}  // namespace

// The rows below the body only ever leave a table that stands as a whole.
std::optional<DetectedTable> finish_grid(PlacedGrid g, bool body_size_pass, bool fill_tests) {
  auto whole = finish_rows(g, body_size_pass, fill_tests, false);
  if (!whole) return std::nullopt;
  if (auto cut = finish_rows(std::move(g), body_size_pass, fill_tests, true)) return cut;
  return whole;
}

namespace {

std::optional<DetectedTable> finish_rows(PlacedGrid g, bool body_size_pass, bool fill_tests,
                                         bool cut_end) {
  auto& columns = g.columns;
  auto& rows = g.rows;
  auto& grid = g.grid;
  auto& placed = g.placed;
  auto& placed_row = g.placed_row;
  if (columns.size() < 2 || rows.size() < 2) return std::nullopt;
  std::size_t ncols = columns.size();
  // The header's words stand over their columns before the title rows and
  // the headings over the header are told from it: a header wider than the
  // figures it heads and set flush right, and the lines of a cell that
  // begin where no body column does.
  realign_by_extent(g);
  place_header_over_body(g);
  drop_empty_columns(g);
  ncols = columns.size();
  if (ncols < 2) return std::nullopt;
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
  // A line far above the rest (a page's running head over the caption that
  // stands between it and the table) is no row of it.
  while (start + 2 < end && stands_apart_above(grid, start, end)) ++start;
  // The lines of a caption after its first, cut off above the body.
  while (start + 1 < end && continues_caption(g, start)) ++start;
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
  // Header lines cut off above the body as a title because a name repeats
  // in them (‘Loans’ over several sources), but naming three columns or
  // more, are the table's header: set aside like the headings, they are put
  // back over the columns their words lie across once those are settled.
  std::vector<float> header_ys;
  std::vector<std::vector<IndexedItem>> header;
  if (headings.empty()) {
    std::size_t from = start;
    while (from > 0 && names_columns(texts[from - 1], ncols)) --from;
    header_ys.assign(rows.begin() + static_cast<std::ptrdiff_t>(from),
                     rows.begin() + static_cast<std::ptrdiff_t>(start));
    header.resize(start - from);
    for (std::size_t k = 0; k < placed.size(); ++k) {
      if (placed_row[k] >= from && placed_row[k] < start) {
        header[placed_row[k] - from].push_back(placed[k]);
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
  join_words_to_left_cells(g);
  place_header_over_body(g);
  // A header moved over the figures it heads may leave the two halves of
  // a column apart no longer.
  join_aligned_halves(g);
  join_wrapped_rows(g);
  drop_empty_columns(g);
  ncols = columns.size();
  if (ncols < 2 || rows.size() < 2) return std::nullopt;
  put_back_headings(g, heading_ys, headings);
  put_back_header(g, header_ys, header);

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

  if (!join_bold_header_lines(grid, rows, cells)) join_wrapped_header(rows, cells);
  const std::size_t nrows = cells.size();
  // A numbered list set with a hanging indent lines up in two columns; it is
  // left to the running text, which writes it as a list.
  if (looks_like_hanging_list(cells)) return std::nullopt;
  // Lists side by side are read one after the other, not across as rows.
  if (looks_like_lists_side_by_side(cells)) return std::nullopt;
  const bool list = ncols <= kTables.list_columns && looks_like_list_or_toc(cells);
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
  if (looks_like_entry_columns(cells)) return std::nullopt;
  if (has_dot_leaders(cells)) return std::nullopt;
  std::vector<std::size_t> indices;
  indices.reserve(placed.size());
  for (const auto& entry : placed) indices.push_back(entry.first);
  // The grid has joined the wrapped lines of its cells by their leading;
  // the rows it keeps are rows.
  DetectedTable table = build_detected_table(std::move(columns), std::move(rows),
                                             std::move(cells), std::move(indices));
  table.ruled_rows = true;
  return table;
}

}  // namespace

}  // namespace tarnwick::pdf::tables::grid
