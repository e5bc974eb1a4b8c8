#include "pdf/tables/rect_grid.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/interpret/item_text.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

namespace {

// A figure: digits with the marks that amounts carry ("1,178", "98 452",
// "(3.5)", "12%").
bool is_figure_item(std::string_view text) {
  std::string_view t = detail::trim(text);
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ',' && c != '.' && c != ' ' && c != '-' && c != '+' && c != '(' && c != ')' &&
               c != '%' && c != '$') {
      return false;
    }
  }
  return digit;
}

// One text line of a grid row: its baseline, the columns with text on it
// and those with a figure on it.
struct SlotLine {
  float y = 0.0f;
  std::vector<bool> filled;
  std::vector<bool> figures;
};

// The cells of drawn boxes can be coarser than the table: one shaded band
// holds several of its rows, one box several of its columns. A row whose
// every line runs across its columns with figures in two or more of them
// (each cell one entry per line) is split at its lines. A column whose
// figures stand in two or more blocks with blank room between them, over
// three or more lines each, is split in that room. Returns whether an edge
// was added; `x` ascends, `y` descends (top first).
bool refine_edges_by_text(std::span<const TextItem> items, std::uint32_t page,
                          std::vector<float>& x, std::vector<float>& y) {
  const std::size_t ncols = x.size() - 1;
  const std::size_t nrows = y.size() - 1;
  constexpr float kLineTolerance = 2.0f;
  constexpr float kMinLineSpacing = 5.0f;
  constexpr float kMinGutter = 4.0f;
  struct Placed {
    const TextItem* item;
    std::size_t row;
    std::size_t col;
    bool figure;
    bool single_figure;  // one figure, no white space inside
  };
  std::vector<Placed> placed;
  for (const TextItem& it : items) {
    if (it.page != page || detail::trim(it.text).empty()) continue;
    const float cx = it.x + it.width * 0.5f;
    auto col_it = std::upper_bound(x.begin(), x.end(), cx, detail::total_less);
    if (col_it == x.begin() || col_it == x.end()) continue;
    auto row_it = std::partition_point(y.begin(), y.end(), [&](float e) { return e > it.y; });
    if (row_it == y.begin() || row_it == y.end()) continue;
    placed.push_back({&it, static_cast<std::size_t>(row_it - y.begin()) - 1,
                      static_cast<std::size_t>(col_it - x.begin()) - 1, is_figure_item(it.text),
                      false});
    // A figure as wide as digits are: a run of digits glued across
    // columns ("00000") would bridge the room between them.
    const std::string_view t = detail::trim(it.text);
    placed.back().single_figure = placed.back().figure &&
                                  detail::count_white_space_words(t, 2) == 1 &&
                                  it.width <= 0.8f * it.font_size * static_cast<float>(t.size());
  }

  // Rows: the lines of each grid row, top first.
  std::vector<std::vector<float>> new_row_edges(nrows);
  bool refined = false;
  std::vector<std::vector<const Placed*>> by_row(nrows);
  for (const Placed& p : placed) by_row[p.row].push_back(&p);
  for (std::size_t r = 0; r < nrows; ++r) {
    auto& members = by_row[r];
    std::stable_sort(members.begin(), members.end(), [](const Placed* a, const Placed* b) {
      return detail::total_greater(a->item->y, b->item->y);
    });
    std::vector<SlotLine> lines;
    for (const Placed* p : members) {
      if (lines.empty() || !(lines.back().y - p->item->y <= kLineTolerance)) {
        lines.push_back({p->item->y, std::vector<bool>(ncols), std::vector<bool>(ncols)});
      }
      lines.back().filled[p->col] = true;
      if (p->figure) lines.back().figures[p->col] = true;
    }
    if (lines.size() < 2) continue;
    std::vector<bool> any(ncols);
    for (const auto& l : lines) {
      for (std::size_t c = 0; c < ncols; ++c) any[c] = any[c] || l.filled[c];
    }
    const auto row_columns = static_cast<std::size_t>(std::count(any.begin(), any.end(), true));
    bool split = row_columns >= 2;
    for (std::size_t i = 0; split && i < lines.size(); ++i) {
      const auto& l = lines[i];
      split = std::count(l.figures.begin(), l.figures.end(), true) >= 2 &&
              4 * static_cast<std::size_t>(std::count(l.filled.begin(), l.filled.end(), true)) >=
                  3 * row_columns &&
              (i == 0 || lines[i - 1].y - l.y >= kMinLineSpacing);
    }
    if (!split) continue;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      new_row_edges[r].push_back(0.5f * (lines[i].y + lines[i + 1].y));
    }
    refined = true;
  }

  // Columns: blocks of figures with blank room between them.
  std::vector<std::vector<float>> new_col_edges(ncols);
  for (std::size_t c = 0; c < ncols; ++c) {
    std::vector<std::pair<float, float>> spans;
    for (const Placed& p : placed) {
      if (p.col != c || !p.single_figure || !(p.item->width > 0.0f)) continue;
      spans.emplace_back(p.item->x, p.item->x + p.item->width);
    }
    std::sort(spans.begin(), spans.end(),
              [](const auto& a, const auto& b) { return detail::total_less(a.first, b.first); });
    struct Block {
      float left, right;
      std::vector<float> lines;
    };
    std::vector<Block> blocks;
    for (const auto& [l, rr] : spans) {
      if (blocks.empty() || l > blocks.back().right + kMinGutter) {
        blocks.push_back({l, rr, {}});
      } else {
        blocks.back().right = std::max(blocks.back().right, rr);
      }
    }
    if (blocks.size() < 2) continue;
    // Blocks ascend and do not overlap: the one holding a figure's start is
    // the last that begins at or before it.
    for (const Placed& p : placed) {
      if (p.col != c || !p.single_figure) continue;
      auto b = std::partition_point(blocks.begin(), blocks.end(),
                                    [&](const Block& k) { return k.left <= p.item->x; });
      if (b != blocks.begin() && p.item->x <= std::prev(b)->right) {
        std::prev(b)->lines.push_back(p.item->y);
      }
    }
    // A block of figures on fewer than three lines (a stray total) is no
    // column; it finds its cell among the others.
    std::vector<const Block*> columns;
    for (auto& b : blocks) {
      auto& ls = b.lines;
      detail::sort_descending(ls);
      std::size_t distinct = 0;
      for (std::size_t i = 0; i < ls.size(); ++i) {
        if (i == 0 || ls[i - 1] - ls[i] > kLineTolerance) ++distinct;
      }
      if (distinct >= 3) columns.push_back(&b);
    }
    if (columns.size() < 2) continue;
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
      new_col_edges[c].push_back(0.5f * (columns[i]->right + columns[i + 1]->left));
    }
    refined = true;
  }
  if (!refined) return false;

  std::vector<float> rx{x[0]};
  for (std::size_t c = 0; c < ncols; ++c) {
    rx.insert(rx.end(), new_col_edges[c].begin(), new_col_edges[c].end());
    rx.push_back(x[c + 1]);
  }
  std::vector<float> ry{y[0]};
  for (std::size_t r = 0; r < nrows; ++r) {
    ry.insert(ry.end(), new_row_edges[r].begin(), new_row_edges[r].end());
    ry.push_back(y[r + 1]);
  }
  x = std::move(rx);
  y = std::move(ry);
  return true;
}

// The items to fill a refined grid with: a run of several figures that
// crosses a column edge is cut into its figures. When it reaches across as
// many columns as it holds figures, each figure takes one of them in turn.
// A run measured narrower than its figures stand (its spaces set wide)
// reaches across fewer: its figures take the columns from its first on,
// when the columns beyond its reach hold nothing else of its line.
// Otherwise each figure is placed by its share of the run's width.
// `origin` gives each piece's index in `items`.
std::vector<TextItem> cut_figure_runs(std::span<const TextItem> items, std::uint32_t page,
                                      const std::vector<float>& x,
                                      std::vector<std::size_t>& origin) {
  constexpr float kSameLine = 2.0f;
  // Baselines and centres of the page's items, to see what else a line holds.
  std::vector<std::pair<float, float>> marks;
  for (const TextItem& it : items) {
    if (it.page == page && !detail::trim(it.text).empty()) {
      marks.emplace_back(it.y, it.x + 0.5f * it.width);
    }
  }
  std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
    return detail::total_less(a.first, b.first);
  });
  auto line_holds = [&](float y, float left, float right) {
    auto m = std::lower_bound(marks.begin(), marks.end(), y - kSameLine,
                              [](const auto& e, float v) { return detail::total_less(e.first, v); });
    // A line of more marks than any row holds is taken as holding one, so a
    // hostile line of many runs costs no time quadratic in its length.
    for (std::size_t seen = 0; m != marks.end() && m->first <= y + kSameLine; ++m, ++seen) {
      if (seen >= 256 || (m->second >= left && m->second < right)) return true;
    }
    return false;
  };
  const std::size_t ncols = x.size() - 1;
  std::vector<TextItem> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    auto first_edge = std::upper_bound(x.begin(), x.end(), it.x, detail::total_less);
    const bool crosses = first_edge != x.end() && first_edge != x.begin() &&
                         *first_edge < it.x + it.width;
    auto pieces = detail::split_white_space(it.text);
    if (!crosses || pieces.size() < 2 || !is_figure_item(it.text) || it.page != page) {
      out.push_back(it);
      origin.push_back(i);
      continue;
    }
    // The columns the run reaches into: from the one it starts in to the
    // one its end lies in.
    const auto first = static_cast<std::size_t>(first_edge - x.begin()) - 1;
    auto last_edge = std::lower_bound(x.begin(), x.end(), it.x + it.width, detail::total_less);
    const std::size_t reach =
        std::min(static_cast<std::size_t>(last_edge - x.begin()), ncols) - first;
    bool by_column = reach == pieces.size();
    if (reach < pieces.size() && first + pieces.size() <= ncols) {
      by_column = !line_holds(it.y, x[first + reach], x[first + pieces.size()]);
    }
    const float per_byte = it.width / static_cast<float>(it.text.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const std::string_view piece = pieces[k];
      TextItem p = it;
      p.text = std::string(piece);
      if (by_column) {
        const std::size_t c = first + k;
        p.x = 0.5f * (x[c] + x[c + 1]);
        p.width = 0.0f;
      } else {
        const auto offset = static_cast<float>(piece.data() - it.text.data());
        p.x = it.x + offset * per_byte;
        p.width = static_cast<float>(piece.size()) * per_byte;
      }
      out.push_back(std::move(p));
      origin.push_back(i);
    }
  }
  return out;
}

// Whether the text of `page` in the box `b` between `left` and `right`
// stands nearer the box's foot than its head.
bool sits_low(std::span<const TextItem> items, std::uint32_t page, float left, float right,
              const RectBox& b) {
  const float bottom = std::min(b.y, b.y + b.height);
  const float top = std::max(b.y, b.y + b.height);
  std::optional<float> text_top;
  std::optional<float> text_bottom;
  for (const TextItem& it : items) {
    if (it.page != page) continue;
    const float centre = it.x + 0.5f * std::max(it.width, 0.0f);
    if (!(centre >= left && centre <= right && it.y >= bottom && it.y <= top)) continue;
    const float head = it.y + std::max(it.font_size, 0.0f);
    text_top = text_top ? std::max(*text_top, head) : head;
    text_bottom = text_bottom ? std::min(*text_bottom, it.y) : it.y;
  }
  if (!text_top) return false;
  return top - *text_top > *text_bottom - bottom;
}

}  // namespace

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
  // Two columns and two rows at least: a header over a single row of boxes
  // is a table too.
  if (x.size() < 3 || y.size() < 3) return rejected;
  detail::sort_descending(y);
  if (x.size() > 26) return rejected;
  const std::size_t box_cols = x.size() - 1;
  const std::size_t box_rows = y.size() - 1;

  // A slot is covered when some box spans its column and reaches its row.
  // Per column, the spanning boxes sorted by their bottom with a running
  // maximum of their tops answer each row with one binary search.
  std::size_t covered = 0;
  for (std::size_t c = 0; c < box_cols; ++c) {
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
    for (std::size_t r = 0; r < box_rows; ++r) {
      const float upper = y[r] + 6.0f;
      auto it = std::upper_bound(spans.begin(), spans.end(), upper,
                                 [](float v, const auto& sp) { return v < sp.first; });
      const std::size_t k = static_cast<std::size_t>(it - spans.begin());
      if (k > 0 && best_top[k - 1] >= y[r + 1] - 6.0f) ++covered;
    }
  }
  if (static_cast<float>(covered) / static_cast<float>(box_cols * box_rows) < 0.3f) return rejected;

  // A grid refined by its text has its rows and columns from the text; the
  // boxes that span several of them are shading, not joined cells.
  const std::vector<float> drawn_rows = y;
  const bool refined = refine_edges_by_text(items, page, x, y);
  // Refined by text, a grid may gain columns, though not past what any table holds.
  if (x.size() > 257) return rejected;
  const std::size_t ncols = x.size() - 1;
  const std::size_t nrows = y.size() - 1;
  GridFill grid;
  if (refined) {
    std::vector<std::size_t> origin;
    const std::vector<TextItem> pieces = cut_figure_runs(items, page, x, origin);
    grid = fill_grid_from_edges(pieces, x, y, page);
    for (std::size_t& i : grid.item_indices) i = origin[i];
    std::sort(grid.item_indices.begin(), grid.item_indices.end());
    grid.item_indices.erase(std::unique(grid.item_indices.begin(), grid.item_indices.end()),
                            grid.item_indices.end());
  } else {
    grid = fill_grid_from_edges(items, x, y, page);
  }
  auto& cells = grid.cells;

  // A box joins the rows it spans when the edges between them are drawn,
  // not found in its text. A wide grid joins only boxes over a few rows (a
  // header's cell over its spanning headings and the row under them): a
  // tall box across a wide grid is shading behind it.
  auto drawn_edge = [&](float e) {
    return std::any_of(drawn_rows.begin(), drawn_rows.end(), [&](float d) { return d == e; });
  };
  const bool wide = x.size() >= 12;
  {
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
        if (first >= last || (wide && last - first >= kTables.wide_grid_span_rows)) continue;
        bool drawn = true;
        for (std::size_t r = first + 1; r <= last && drawn; ++r) drawn = drawn_edge(y[r]);
        if (!drawn) continue;
        std::string joined;
        std::optional<std::size_t> first_text;
        std::size_t last_text = first;
        for (std::size_t r = first; r <= last; ++r) {
          std::string_view t = detail::trim(cells[r][c]);
          if (t.empty()) continue;
          text::join_wrapped_line(joined, t);
          if (!first_text) first_text = r;
          last_text = r;
        }
        if (!first_text) continue;
        // The text stands in the row where it is set: a label set at the
        // foot of a box spanning rows (a header cell over a row of spanning
        // headings and the row under them) belongs to the lower row.
        const std::size_t target =
            sits_low(items, page, x[c], x[c + 1], b) ? last_text : first;
        for (std::size_t r = first; r <= last; ++r) cells[r][c].clear();
        cells[target][c] = std::move(joined);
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

  // A column too narrow for text that holds none is the gutter drawn
  // between two groups of columns (under two spanning headings): it is
  // left out, not counted as a column the table leaves empty.
  {
    std::vector<bool> keep(ncols, true);
    for (std::size_t c = 0; c < ncols; ++c) {
      keep[c] = column_used[c] || !(x[c + 1] - x[c] < kTables.gutter_column_width);
    }
    if (std::find(keep.begin(), keep.end(), false) != keep.end()) {
      std::vector<float> centres;
      std::vector<bool> used;
      for (std::size_t c = 0; c < ncols; ++c) {
        if (!keep[c]) continue;
        centres.push_back(col_centres[c]);
        used.push_back(column_used[c]);
      }
      for (auto& row : cells) {
        std::vector<std::string> kept_cells;
        for (std::size_t c = 0; c < ncols && c < row.size(); ++c) {
          if (keep[c]) kept_cells.push_back(std::move(row[c]));
        }
        row = std::move(kept_cells);
      }
      col_centres = std::move(centres);
      column_used = std::move(used);
    }
  }
  const std::size_t kept_cols = col_centres.size();
  std::size_t first = kept_cols;
  std::size_t last = kept_cols;
  for (std::size_t c = 0; c < kept_cols; ++c) {
    if (!column_used[c]) continue;
    if (first == kept_cols) first = c;
    last = c;
  }
  if (first == kept_cols || last <= first) return rejected;
  for (std::size_t c = first; c <= last; ++c) {
    if (!column_used[c]) return rejected;
  }
  if (first > 0 || last < kept_cols - 1) {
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
