#include "pdf/tables/detect_struct.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "pdf/interpret/item_text.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/list_test.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

constexpr std::size_t kMaxAlignmentCells = std::size_t{1} << 22;

using McidIndex = std::unordered_map<std::int64_t, std::vector<std::size_t>>;

struct CellContent {
  std::string text;
  std::vector<std::size_t> item_indices;
  std::optional<float> min_x;
  std::optional<float> max_x;  // the right end of its widest line
  std::optional<float> max_y;
};

CellContent cell_content(std::span<const TextItem> items, const McidIndex& index,
                         const TaggedCell& cell, std::uint32_t page) {
  CellContent out;
  std::vector<std::size_t> found;
  for (const auto& [mcid, p] : cell.mcids) {
    if (p != page) continue;
    auto it = index.find(mcid);
    if (it != index.end()) found.insert(found.end(), it->second.begin(), it->second.end());
  }
  std::stable_sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) {
    if (total_order_key(items[a].y) != total_order_key(items[b].y)) {
      return detail::total_greater(items[a].y, items[b].y);
    }
    return detail::total_less(items[a].x, items[b].x);
  });
  for (std::size_t k = 0; k < found.size(); ++k) {
    const std::size_t i = found[k];
    const std::string_view piece = detail::trim(items[i].text);
    // A word broken at the end of the cell's line above joins whole.
    if (k > 0) {
      const text::LineJoin join = text::line_join(out.text, piece);
      const TextItem& above = items[found[k - 1]];
      if (join.breaks_word && above.y - items[i].y > 0.5f * std::max(above.font_size, 1.0f)) {
        out.text.resize(out.text.size() - join.hyphen);
      } else {
        out.text += ' ';
      }
    }
    out.text += piece;
    out.item_indices.push_back(i);
    out.min_x = out.min_x ? detail::nan_min(*out.min_x, items[i].x) : items[i].x;
    const float right = items[i].x + std::max(items[i].width, 0.0f);
    out.max_x = out.max_x ? detail::nan_max(*out.max_x, right) : right;
    out.max_y = out.max_y ? detail::nan_max(*out.max_y, items[i].y) : items[i].y;
  }
  return out;
}

void sort_unique(std::vector<std::size_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Keeps `x` sorted while adding `v` when it lies more than 18 from every value.
// Sorted, the values nearest `v` stand beside its place, so only those are
// measured; a NaN (sorted to either end) lies near no value and so blocks all.
void add_distinct(std::vector<float>& x, float v, std::size_t limit) {
  if (x.size() >= limit) return;
  if (!x.empty() && (std::isnan(v) || std::isnan(x.front()) || std::isnan(x.back()))) return;
  auto at = std::upper_bound(x.begin(), x.end(), v, detail::total_less);
  if (at != x.end() && !(std::fabs(*at - v) > 18.0f)) return;
  if (at != x.begin() && !(std::fabs(*(at - 1) - v) > 18.0f)) return;
  x.insert(at, v);
}

struct HeaderLine {
  float y = 0;
  std::vector<std::size_t> items;
  bool caption = false;
};

// Whether the item reaches over the positions of two or more columns: a
// caption spanning them (a question whose answers the columns hold), not
// the header of one column. `spots` holds the column positions that are
// numbers, ascending, so that a line of many items over a wide table costs
// a search per item.
bool spans_columns(const TextItem& it, std::span<const float> spots) {
  const float right = it.x + std::max(it.width, 0.0f);
  if (!(it.x <= right)) return false;
  const auto from = std::lower_bound(spots.begin(), spots.end(), it.x);
  return std::upper_bound(from, spots.end(), right) - from >= 2;
}

// Looks for untagged header lines printed just above table `g` (whose first
// row with text stands at `top`); true when a header row was added. Lines
// whose every item spans several columns are captions: one between the
// column headers and the body stays there as a row of its own; those above
// the column headers are left to the running text before the table.
bool add_header_lines(std::span<const TextItem> items, DetectedTable& g, std::size_t ncols,
                      float top) {
  const auto& cols = g.columns;
  std::set<std::size_t> in_table(g.item_indices.begin(), g.item_indices.end());
  std::vector<HeaderLine> lines;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (in_table.count(i) || detail::trim(it.text).empty()) continue;
    if (!(top < it.y && it.y - top <= 90.0f)) continue;
    if (!(cols.front() - 25.0f <= it.x && it.x <= cols.back() + 120.0f)) continue;
    bool joined = false;
    for (auto& line : lines) {
      if (std::fabs(line.y - it.y) < 5.0f) {
        line.items.push_back(i);
        joined = true;
        break;
      }
    }
    if (!joined) lines.push_back({it.y, {i}});
  }
  if (lines.empty()) return false;
  std::vector<float> spots;
  for (float c : cols) {
    if (!std::isnan(c)) spots.push_back(c);
  }
  std::sort(spots.begin(), spots.end());
  for (auto& line : lines) {
    std::stable_sort(line.items.begin(), line.items.end(), [&](std::size_t a, std::size_t b) {
      return detail::total_less(items[a].x, items[b].x);
    });
    line.caption = std::all_of(line.items.begin(), line.items.end(),
                               [&](std::size_t i) { return spans_columns(items[i], spots); });
  }
  std::stable_sort(lines.begin(), lines.end(), [](const HeaderLine& a, const HeaderLine& b) {
    return detail::total_less(a.y, b.y);
  });
  if (!(lines[0].y - top <= 35.0f)) return false;
  std::vector<const HeaderLine*> taken{&lines[0]};
  for (std::size_t k = 1; k < lines.size() && taken.size() < 3; ++k) {
    if (!(lines[k].y - taken.back()->y <= 25.0f)) break;
    taken.push_back(&lines[k]);
  }
  // Only the captions below the topmost column-header line join the table.
  std::size_t last_header = taken.size();
  for (std::size_t li = 0; li < taken.size(); ++li) {
    if (!taken[li]->caption) last_header = li;
  }
  if (last_header == taken.size()) return false;
  taken.resize(last_header + 1);

  // Each line as a row of cells placed by where its items stand.
  auto place_line = [&](const HeaderLine& line, std::vector<std::string>& row,
                        std::set<std::size_t>& filled) {
    if (line.items.size() > ncols) return false;
    std::vector<float> xs;
    for (std::size_t i : line.items) xs.push_back(items[i].x);
    auto placed = place_spanned_cells(xs, cols);
    if (placed.size() != line.items.size()) return false;
    row.assign(ncols, std::string());
    for (std::size_t k = 0; k < placed.size(); ++k) {
      std::string_view t = detail::trim(items[line.items[k]].text);
      auto& cell = row[placed[k]];
      if (!cell.empty()) cell += ' ';
      cell += t;
      filled.insert(placed[k]);
    }
    return true;
  };
  std::vector<std::vector<std::string>> rows;
  std::vector<const HeaderLine*> header_lines;
  std::vector<std::vector<std::string>> caption_rows;  // nearest first
  std::vector<float> caption_y;
  std::vector<std::size_t> added;
  std::set<std::size_t> filled_all;
  std::set<std::size_t> filled_nearest;
  std::set<std::size_t> filled_above;  // by the header lines above the nearest
  for (const HeaderLine* line : taken) {
    std::vector<std::string> row;
    std::set<std::size_t> filled;
    if (!place_line(*line, row, filled)) return false;
    added.insert(added.end(), line->items.begin(), line->items.end());
    if (line->caption) {
      caption_rows.push_back(std::move(row));
      caption_y.push_back(line->y);
      continue;
    }
    (header_lines.empty() ? filled_nearest : filled_above).insert(filled.begin(), filled.end());
    filled_all.insert(filled.begin(), filled.end());
    rows.push_back(std::move(row));
    header_lines.push_back(line);
  }
  const std::size_t needed = ncols <= 4 ? ncols : ncols - 1;
  // The nearest header line names two columns or more, or it is the wrapped
  // last line of headers above it (a header's last word wrapped under it),
  // standing only in columns they name.
  const bool wrapped = filled_above.size() >= 2 &&
                       std::includes(filled_above.begin(), filled_above.end(),
                                     filled_nearest.begin(), filled_nearest.end());
  if ((filled_nearest.size() < 2 && !wrapped) || filled_all.size() < needed) return false;

  std::vector<std::string> header(ncols);
  float header_y = header_lines[0]->y;
  for (std::size_t li = rows.size(); li-- > 0;) {
    header_y = detail::nan_max(header_y, header_lines[li]->y);
    for (std::size_t c = 0; c < ncols; ++c) {
      if (rows[li][c].empty()) continue;
      if (!header[c].empty()) header[c] += ' ';
      header[c] += rows[li][c];
    }
  }
  // Captions go in top first, right under the header row.
  for (std::size_t k = 0; k < caption_rows.size(); ++k) {
    g.cells.insert(g.cells.begin(), std::move(caption_rows[k]));
    g.rows.insert(g.rows.begin(), caption_y[k]);
  }
  g.cells.insert(g.cells.begin(), std::move(header));
  g.rows.insert(g.rows.begin(), header_y);
  g.item_indices.insert(g.item_indices.end(), added.begin(), added.end());
  sort_unique(g.item_indices);
  return true;
}

// The left and right ends of each column's text over the rows that fill
// every column; empty when no row does.
std::vector<std::pair<float, float>> column_extents(
    const std::vector<std::vector<CellContent>>& content, std::size_t ncols) {
  std::vector<std::pair<float, float>> out;
  for (const auto& row : content) {
    if (row.size() != ncols ||
        !std::all_of(row.begin(), row.end(), [](const CellContent& c) { return c.max_x.has_value(); })) {
      continue;
    }
    if (out.empty()) out.assign(ncols, {std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity()});
    for (std::size_t c = 0; c < ncols; ++c) {
      out[c].first = detail::nan_min(out[c].first, *row[c].min_x);
      out[c].second = detail::nan_max(out[c].second, *row[c].max_x);
    }
  }
  return out;
}

// The column of each cell of a row (all with text) by the columns its text
// lies across: a cell that spans columns takes the first of them, so a
// heading centred over two columns or a header set flush right stays over
// its own columns whatever its left end. Empty when a cell lies across no
// column left after the one before it.
std::vector<std::size_t> place_by_extent(const std::vector<const CellContent*>& cells,
                                         const std::vector<std::pair<float, float>>& extents) {
  std::vector<std::size_t> out;
  if (extents.empty()) return out;
  std::size_t next = 0;
  for (const CellContent* cell : cells) {
    std::size_t c = next;
    while (c < extents.size() &&
           !(std::fmin(*cell->max_x, extents[c].second) > std::fmax(*cell->min_x, extents[c].first))) {
      ++c;
    }
    if (c == extents.size()) return {};
    out.push_back(c);
    next = c + 1;
  }
  return out;
}

// A header cell that spans rows (a column header beside a row of headings
// that span columns) stands where its text is set: one whose first line
// lies below the first line of the next header row, or level with it, in a
// column that row leaves empty, reads in that row. `header_rows` tells the
// rows of header cells alone.
void move_down_spanning_cells(DetectedTable& g,
                              std::vector<std::vector<std::optional<float>>>& tops,
                              const std::vector<bool>& header_rows) {
  for (std::size_t r = 0; r + 1 < g.cells.size() && header_rows[r] && header_rows[r + 1]; ++r) {
    std::vector<bool> moved(g.cells[r].size(), false);
    for (std::size_t c = 0; c < g.cells[r].size() && c < g.cells[r + 1].size(); ++c) {
      if (g.cells[r][c].empty() || !g.cells[r + 1][c].empty() || !tops[r][c]) continue;
      if (!(*tops[r][c] < g.rows[r + 1] + kLayout.row_height)) continue;
      g.cells[r + 1][c] = std::move(g.cells[r][c]);
      g.cells[r][c].clear();
      tops[r + 1][c] = tops[r][c];
      moved[c] = true;
    }
    // The cell that a column spanning both rows leaves on its right, over
    // a header of the row below, is covered by the next cell of the row,
    // which spans columns from there (a heading set nearer the end of its
    // run than its start).
    for (std::size_t c = 1; c < g.cells[r].size() && c < g.cells[r + 1].size(); ++c) {
      if (!moved[c - 1] || !g.cells[r][c].empty() || g.cells[r + 1][c].empty()) continue;
      std::size_t next = c + 1;
      while (next < g.cells[r].size() && g.cells[r][next].empty() && !moved[next]) ++next;
      if (next == g.cells[r].size() || moved[next]) continue;
      g.cells[r][c] = std::move(g.cells[r][next]);
      g.cells[r][next].clear();
      tops[r][c] = tops[r][next];
      tops[r][next].reset();
    }
  }
}

std::optional<DetectedTable> struct_table(std::span<const TextItem> items, const McidIndex& index,
                                          const TaggedRows& on_page, std::uint32_t page) {
  const auto& retained = on_page.rows;
  if (retained.size() < 2) return std::nullopt;
  std::size_t ncols = 0;
  for (const auto* row : retained) ncols = std::max(ncols, row->size());
  if (ncols < 2) return std::nullopt;
  if (ncols > kMaxTaggedColumns || retained.size() * ncols > kMaxTaggedCells) return std::nullopt;

  std::vector<std::vector<CellContent>> content;
  std::size_t total = 0;
  std::size_t with_items = 0;
  for (const auto* row : retained) {
    auto& out = content.emplace_back();
    for (const auto& cell : *row) {
      out.push_back(cell_content(items, index, cell, page));
      ++total;
      with_items += out.back().item_indices.empty() ? 0 : 1;
    }
  }
  if (total == 0 || static_cast<float>(with_items) / static_cast<float>(total) < 0.3f) {
    return std::nullopt;
  }

  // Structural column positions: the first row whose cell in the column has items.
  std::vector<float> structural(ncols, 0.0f);
  for (std::size_t c = 0; c < ncols; ++c) {
    for (std::size_t r = 0; r < retained.size(); ++r) {
      if (c >= retained[r]->size()) continue;
      if (content[r][c].min_x) {
        structural[c] = *content[r][c].min_x;
        break;
      }
    }
  }
  std::vector<float> row_y;
  for (const auto& row : content) {
    std::optional<float> y;
    for (const auto& cell : row) {
      if (cell.max_y) y = y ? detail::nan_max(*y, *cell.max_y) : *cell.max_y;
    }
    row_y.push_back(y.value_or(0.0f));
  }

  DetectedTable s;
  s.columns = structural;
  s.rows = row_y;
  for (const auto& row : content) {
    auto& out = s.cells.emplace_back();
    for (std::size_t c = 0; c < ncols; ++c) out.push_back(c < row.size() ? row[c].text : "");
    for (const auto& cell : row) {
      s.item_indices.insert(s.item_indices.end(), cell.item_indices.begin(), cell.item_indices.end());
    }
  }
  sort_unique(s.item_indices);
  s.list_like = looks_like_list_or_toc(s.cells);

  // Geometric column positions from the row with the most filled cells.
  std::size_t reference = 0;
  std::size_t best = 0;
  for (std::size_t r = 0; r < content.size(); ++r) {
    std::size_t n = 0;
    for (const auto& cell : content[r]) n += cell.min_x ? 1 : 0;
    if (n >= best) {
      best = n;
      reference = r;
    }
  }
  std::vector<float> x;
  for (const auto& cell : content[reference]) {
    if (cell.min_x) x.push_back(*cell.min_x);
  }
  if (x.size() < ncols) {
    // Where many cells begin, first: a header centred over its column
    // begins right of the column's left end, where no other cell does.
    std::vector<float> all;
    for (const auto& row : content) {
      for (const auto& cell : row) {
        if (cell.min_x) all.push_back(*cell.min_x);
      }
    }
    detail::sort_ascending(all);
    std::vector<std::pair<std::size_t, float>> starts;  // cells beginning there, position
    for (float v : all) {
      if (!starts.empty() && std::fabs(v - starts.back().second) <= 18.0f) {
        ++starts.back().first;
      } else {
        starts.emplace_back(1, v);
      }
    }
    std::stable_sort(starts.begin(), starts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, v] : starts) add_distinct(x, v, ncols);
  }
  for (float v : structural) add_distinct(x, v, ncols);
  if (x.empty()) {
    x = structural;
  } else {
    while (x.size() < ncols) x.push_back(x.back());
  }

  const std::vector<std::pair<float, float>> extents = column_extents(content, ncols);
  DetectedTable g;
  g.columns = x;
  g.rows = row_y;
  std::vector<std::vector<std::optional<float>>> tops;  // per cell of g, its first baseline
  for (const auto& row : content) {
    std::vector<const CellContent*> occupied;
    bool positioned = true;
    for (const auto& cell : row) {
      if (!cell.item_indices.empty() || !cell.text.empty()) {
        occupied.push_back(&cell);
        positioned = positioned && cell.min_x.has_value();
      }
    }
    std::vector<std::size_t> placed;
    if (positioned) placed = place_by_extent(occupied, extents);
    if (positioned && placed.empty()) {
      std::vector<float> values;
      for (const auto* cell : occupied) values.push_back(*cell->min_x);
      placed = place_spanned_cells(values, x);
    } else if (!positioned) {
      for (std::size_t k = 0; k < occupied.size() && k < ncols; ++k) placed.push_back(k);
    }
    std::vector<std::string> out(ncols);
    auto& row_tops = tops.emplace_back(ncols);
    for (std::size_t k = 0; k < placed.size() && k < occupied.size(); ++k) {
      auto& target = out[placed[k]];
      if (!target.empty()) target += ' ';
      target += occupied[k]->text;
      if (occupied[k]->max_y) row_tops[placed[k]] = occupied[k]->max_y;
      g.item_indices.insert(g.item_indices.end(), occupied[k]->item_indices.begin(),
                            occupied[k]->item_indices.end());
    }
    g.cells.push_back(std::move(out));
  }
  std::vector<bool> header_rows;
  for (const auto* row : retained) {
    header_rows.push_back(std::all_of(row->begin(), row->end(),
                                      [](const TaggedCell& c) { return c.is_header; }));
  }
  move_down_spanning_cells(g, tops, header_rows);
  sort_unique(g.item_indices);
  g.list_like = looks_like_list_or_toc(g.cells);

  bool short_row = false;
  for (const auto& row : content) {
    std::size_t n = 0;
    for (const auto& cell : row) n += cell.item_indices.empty() ? 0 : 1;
    short_row = short_row || n < ncols;
  }
  std::size_t headers = 0;
  for (const auto& cell : *retained[0]) headers += cell.is_header ? 1 : 0;
  // The header lines stand above the first row that shows text: a tagged
  // row without text on this page has no place to measure from.
  std::optional<float> top;
  for (std::size_t r = 0; r < content.size() && !top; ++r) {
    for (const auto& cell : content[r]) {
      if (cell.max_y) top = top ? detail::nan_max(*top, *cell.max_y) : *cell.max_y;
    }
  }
  if (short_row && 2 * headers < retained[0]->size() && top && ncols >= 3 &&
      add_header_lines(items, g, ncols, *top)) {
    return g;
  }
  // A row with fewer cells than the table is wide spans: a cell of the rows
  // above runs down beside it. Taken in order its cells would shift left
  // under the wrong headers; placed by where they stand, they keep their
  // columns.
  const bool spanned = std::any_of(content.begin(), content.end(),
                                   [&](const auto& row) { return row.size() < ncols; });
  return spanned ? g : s;
}

}  // namespace

std::vector<std::size_t> place_spanned_cells(std::span<const float> values,
                                             std::span<const float> positions) {
  const std::size_t n = values.size();
  const std::size_t m = positions.size();
  std::vector<std::size_t> out;
  if (n == 0 || m == 0) return out;
  // A row longer than any real table would make the cost table huge; its
  // cells then take the columns in order.
  if (n >= m || (n + 1) * (m + 1) > kMaxAlignmentCells) {
    for (std::size_t l = 0; l < m && l < n; ++l) out.push_back(l);
    return out;
  }
  const float inf = std::numeric_limits<float>::infinity();
  const std::size_t w = m + 1;
  std::vector<float> cost((n + 1) * w, 0.0f);
  std::vector<bool> taken((n + 1) * w, false);
  for (std::size_t k = 1; k <= n; ++k) cost[k * w] = inf;
  for (std::size_t k = 1; k <= n; ++k) {
    for (std::size_t l = 1; l <= m; ++l) {
      const float skip = cost[k * w + l - 1];
      const float take = std::fabs(values[k - 1] - positions[l - 1]) + cost[(k - 1) * w + l - 1];
      if (skip >= take) {
        cost[k * w + l] = take;
        taken[k * w + l] = true;
      } else {
        cost[k * w + l] = skip;
      }
    }
  }
  std::size_t k = n;
  std::size_t l = m;
  while (true) {
    if (taken[k * w + l]) {
      out.push_back(l - 1);
      --k;
    }
    if (k == 0 || l == 1) break;
    --l;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

TaggedRowsByPage tagged_rows_by_page(std::span<const TaggedTable> tables) {
  TaggedRowsByPage out;
  std::vector<std::uint32_t> pages;
  for (const auto& table : tables) {
    for (const auto& row : table.rows) {
      pages.clear();
      for (const auto& cell : row) {
        for (const auto& [mcid, p] : cell.mcids) pages.push_back(p);
      }
      std::sort(pages.begin(), pages.end());
      pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
      for (std::uint32_t p : pages) {
        auto& on_page = out[p];
        if (on_page.empty() || on_page.back().table != &table) on_page.push_back({&table, {}});
        on_page.back().rows.push_back(&row);
      }
    }
  }
  return out;
}

std::span<const TaggedRows> tagged_rows_on(const TaggedRowsByPage& by_page, std::uint32_t page) {
  const auto it = by_page.find(page);
  if (it == by_page.end()) return {};
  return it->second;
}

std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items,
                                                std::span<const TaggedTable> tables,
                                                std::uint32_t page) {
  return detect_struct_tables(items, tagged_rows_on(tagged_rows_by_page(tables), page), page);
}

std::vector<DetectedTable> detect_struct_tables(std::span<const TextItem> items,
                                                std::span<const TaggedRows> tables,
                                                std::uint32_t page) {
  std::vector<DetectedTable> out;
  if (tables.empty()) return out;
  McidIndex index;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].page == page && items[i].mcid) index[*items[i].mcid].push_back(i);
  }
  for (const auto& table : tables) {
    if (auto t = struct_table(items, index, table, page)) {
      // The tags declare every row: a wrapped cell stays within its row, so
      // a row holding only a first cell is a row of its own (a section
      // title), never the wrapped line of the row above.
      t->ruled_rows = true;
      out.push_back(std::move(*t));
    }
  }
  return out;
}

}  // namespace tarnwick::pdf::tables
