#include "pdf/tables/page_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "pdf/float_order.hpp"
#include "pdf/tables/detect_heuristic.hpp"
#include "pdf/tables/detect_lines.hpp"
#include "pdf/tables/detect_rects.hpp"
#include "pdf/tables/detect_struct.hpp"
#include "pdf/tables/format.hpp"
#include "pdf/tables/list_test.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/range_table.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/section_rows.hpp"
#include "pdf/tables/rect_clusters.hpp"
#include "pdf/tables/table_text.hpp"
#include "pdf/layout/column_ranges.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/params.hpp"

namespace tarnwick::pdf::tables {

namespace {

using detail::trim;

// `s` without the white space at its end.
std::string_view trim_end(std::string_view s) {
  std::string_view t = trim(s);
  if (t.empty()) return t;
  const std::size_t start = static_cast<std::size_t>(t.data() - s.data());
  return s.substr(0, start + t.size());
}

// True when `s` is one or more ASCII digits.
bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}


// Halves away from zero; negative or undefined counts as 0.
std::int64_t round_count(float v) {
  if (!(v >= 0.0f)) return 0;
  float r = std::round(v);
  if (r >= 1.0e9f) return 1'000'000'000;
  return static_cast<std::int64_t>(r);
}

// Slice position -> index into the document's text items.
std::optional<std::size_t> translate(const SliceContext& ctx, std::size_t slice_pos) {
  if (slice_pos >= ctx.index_map.size()) return std::nullopt;
  std::size_t page_pos = ctx.index_map[slice_pos];
  if (page_pos >= ctx.page_items.size()) return std::nullopt;
  return ctx.page_items[page_pos].first;
}

// Where a table stands: its highest row. The rows of most detectors run top
// first, but a tagged table keeps the document's order and gives a row
// without text on the page the position 0.
float table_top(const DetectedTable& table) {
  float top = 0.0f;
  bool any = false;
  for (float y : table.rows) {
    if (std::isnan(y)) continue;
    if (!any || y > top) top = y;
    any = true;
  }
  return top;
}

// A grid whose filled cells are mostly leader dots ("Wages . . . . 7"): the
// labels of a form run across its boxes to the amount fields, so its rows
// are lines of text. Such a grid frames no table, and the form's other
// rules frame none either.
bool is_leader_form(const DetectedTable& table) {
  if (table.list_like) return false;
  std::size_t filled = 0;
  std::size_t leaders = 0;
  for (const auto& row : table.cells) {
    for (const auto& cell : row) {
      std::string_view t = trim(cell);
      if (t.empty()) continue;
      ++filled;
      leaders += t.find_first_not_of(". ") == std::string_view::npos ? 1 : 0;
    }
  }
  return filled > 0 && 10 * leaders >= 3 * filled;
}

// Files a kept table: its items become used, its block goes to the page.
// `positions` maps the detector's indices to slice positions (identity when
// null); `column_used` receives those slice positions when given.
void place_table(SliceContext& ctx, const DetectedTable& table,
                 std::span<const std::size_t> positions, bool have_positions,
                 std::set<std::size_t>* column_used) {
  std::string markdown = format_table(table);
  // A grid that writes nothing leaves its items to the running text.
  if (markdown.empty()) return;
  PageTable block;
  block.items.reserve(table.item_indices.size());
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float bottom = std::numeric_limits<float>::infinity();
  for (std::size_t idx : table.item_indices) {
    std::size_t slice_pos = idx;
    if (have_positions) {
      if (idx >= positions.size()) continue;
      slice_pos = positions[idx];
    }
    if (auto doc_index = translate(ctx, slice_pos)) {
      // A table's items mostly come in order: each is tried at the end first.
      ctx.found.used_items.insert(ctx.found.used_items.end(), *doc_index);
      block.items.push_back(*doc_index);
      const TextItem& it = *ctx.page_items[ctx.index_map[slice_pos]].second;
      left = std::min(left, it.x);
      right = std::max(right, it.x + std::max(it.width, 0.0f));
      bottom = std::min(bottom, it.y);
    }
    if (column_used) column_used->insert(column_used->end(), slice_pos);
  }
  if (std::isfinite(left) && std::isfinite(right)) {
    block.left = left;
    block.right = right;
  }
  block.top = table_top(table);
  block.bottom = std::isfinite(bottom) ? bottom : block.top;
  block.markdown = std::move(markdown);
  ctx.found.tables.push_back(std::move(block));
}

void place_table(SliceContext& ctx, const DetectedTable& table, std::set<std::size_t>* column_used) {
  place_table(ctx, table, {}, false, column_used);
}

// The rectangles of `page` that are thin bars (at least 10 long, under
// `bar_thickness` thick), as the segments along their middles.
std::vector<PdfSegment> thin_bars(std::span<const PdfRect> rects, std::uint32_t page) {
  std::vector<PdfSegment> bars;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    PdfRect n = normalised(r);
    if (n.width >= 10.0f && n.height < kTables.bar_thickness) {
      float y = n.y + n.height / 2.0f;
      bars.push_back({n.x, y, n.x + n.width, y, page});
    } else if (n.width < kTables.bar_thickness && n.height >= 10.0f) {
      float x = n.x + n.width / 2.0f;
      bars.push_back({x, n.y, x, n.y + n.height, page});
    }
  }
  return bars;
}

// The two column ranges of a page whose drawn-box grid stands in two
// side-by-side groups, or nothing.
std::vector<ColumnRange> rect_grid_split(std::span<const PdfRect> rects, std::uint32_t page,
                                         std::span<const TextItem> items) {
  std::vector<PdfRect> boxes;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    PdfRect n = normalised(r);
    if (n.width >= 5.0f && n.height >= 5.0f) boxes.push_back(n);
  }
  if (boxes.size() < 60) return {};
  std::vector<float> widths;
  widths.reserve(boxes.size());
  for (const auto& b : boxes) widths.push_back(b.width);
  std::sort(widths.begin(), widths.end(), total_less);
  const float median = widths[widths.size() / 2];
  std::vector<RectBox> kept;
  for (const auto& b : boxes) {
    if (b.width <= 10.0f * median) kept.push_back({b.x, b.y, b.width, b.height});
  }
  auto clusters = cluster_rects(kept, 1);
  if (clusters.size() < 4) return {};
  struct Region {
    float left, right, bottom, top;
  };
  std::vector<Region> regions;
  for (const auto& cluster : clusters) {
    if (cluster.size() < 30) continue;
    Region g{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (std::size_t i : cluster) {
      const auto& b = kept[i];
      g.left = std::min(g.left, b.x);
      g.right = std::max(g.right, b.x + b.width);
      g.bottom = std::min(g.bottom, b.y);
      g.top = std::max(g.top, b.y + b.height);
    }
    float w = g.right - g.left;
    float h = g.top - g.bottom;
    if (w >= 30.0f && w <= 400.0f && h >= 10.0f && h <= 400.0f) regions.push_back(g);
  }
  if (regions.size() < 4) return {};
  float min_x = 0.0f;
  float max_x = 800.0f;
  if (!items.empty()) {
    min_x = std::numeric_limits<float>::infinity();
    max_x = -std::numeric_limits<float>::infinity();
    for (const auto& it : items) {
      min_x = std::min(min_x, it.x);
      max_x = std::max(max_x, it.x + it.width);
    }
  }
  const float mid = (min_x + max_x) * 0.5f;
  auto centre = [](const Region& g) { return (g.left + g.right) * 0.5f; };
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    for (std::size_t j = i + 1; j < regions.size(); ++j) {
      const Region& a = regions[i];
      const Region& b = regions[j];
      float overlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
      float smaller = std::min(a.top - a.bottom, b.top - b.bottom);
      if (overlap > 0.5f * smaller && ((centre(a) < mid) != (centre(b) < mid))) ++pairs;
    }
  }
  if (pairs < 3) return {};
  float left_right = -std::numeric_limits<float>::infinity();
  float right_left = std::numeric_limits<float>::infinity();
  bool has_left = false;
  bool has_right = false;
  for (const auto& g : regions) {
    if (centre(g) < mid) {
      has_left = true;
      left_right = std::max(left_right, g.right);
    } else {
      has_right = true;
      right_left = std::min(right_left, g.left);
    }
  }
  if (!has_left || !has_right) return {};
  const float gutter = (left_right + right_left) * 0.5f;
  return {{min_x, gutter}, {gutter, max_x}};
}

// The column ranges of a page whose section bars stand in stacks side by
// side (a cheat sheet's or a leaflet's panels, each headed by its bars):
// two bars or more share each stack's left and right edges, the stacks
// stand clear of one another across and share the page's height, and no
// text crosses the blank between two of them at the stacks' heights. The
// cut lies in the middle of each blank. Nothing for any other page.
// The section bars of a page of panels: filled bands no taller than two
// lines of text and four times as wide or more, touching no other box above
// or below and none level with them but clear across (the rows and cells of
// a table of boxes touch). A band painted twice counts once; a page of more
// than `kMaxPanelRects` rectangles holds none.
constexpr std::size_t kMaxPanelRects = 400;
std::vector<PdfRect> panel_bars(std::span<const PdfRect> rects, std::uint32_t page) {
  std::vector<PdfRect> boxes;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const PdfRect n = normalised(r);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.width) || !std::isfinite(n.height) ||
        n.width < kTables.bar_thickness || n.height < kTables.bar_thickness) {
      continue;
    }
    if (boxes.size() == kMaxPanelRects) return {};
    boxes.push_back(n);
  }
  std::vector<PdfRect> out;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const PdfRect& b = boxes[i];
    if (b.height > 30.0f || b.width < 4.0f * b.height) continue;
    bool alone = true;
    for (std::size_t j = 0; j < boxes.size() && alone; ++j) {
      const PdfRect& o = boxes[j];
      const bool same = std::fabs(o.x - b.x) < 0.5f && std::fabs(o.y - b.y) < 0.5f &&
                        std::fabs(o.width - b.width) < 0.5f && std::fabs(o.height - b.height) < 0.5f;
      if (j == i || (same && j > i)) continue;
      if (same) {
        alone = false;  // counted at its first painting
        continue;
      }
      // A box that holds the bar (a panel behind it) leaves it alone.
      if (o.x <= b.x + 0.5f && o.x + o.width >= b.x + b.width - 0.5f && o.y <= b.y + 0.5f &&
          o.y + o.height >= b.y + b.height - 0.5f) {
        continue;
      }
      const bool across = o.x < b.x + b.width + 1.0f && o.x + o.width > b.x - 1.0f;
      const bool level = o.y < b.y + b.height - 1.0f && o.y + o.height > b.y + 1.0f;
      const bool touches = across && o.y <= b.y + b.height + 1.0f && o.y + o.height >= b.y - 1.0f;
      alone = !(level && across) && !touches;
    }
    if (alone) out.push_back(b);
  }
  return out;
}

std::vector<ColumnRange> bar_stack_split(std::span<const PdfRect> rects, std::uint32_t page,
                                         std::span<const TextItem> items) {
  struct Stack {
    float left, right, bottom, top;
    std::vector<PdfRect> bars;
  };
  std::vector<Stack> stacks;
  for (const PdfRect& b : panel_bars(rects, page)) {
    auto it = std::find_if(stacks.begin(), stacks.end(), [&](const Stack& s) {
      return std::fabs(s.left - b.x) <= 1.0f && std::fabs(s.right - (b.x + b.width)) <= 1.0f;
    });
    if (it == stacks.end()) {
      stacks.push_back({b.x, b.x + b.width, b.y, b.y + b.height, {b}});
    } else {
      it->bottom = std::min(it->bottom, b.y);
      it->top = std::max(it->top, b.y + b.height);
      it->bars.push_back(b);
    }
  }
  // A stack heads panels: text stands under two of its bars or more before
  // the next bar down (a striped table's bands hold their rows' text, with
  // none between them).
  auto panels = [&](Stack& s) {
    std::sort(s.bars.begin(), s.bars.end(), [](const PdfRect& a, const PdfRect& b) { return total_less(b.y, a.y); });
    std::size_t n = 0;
    for (std::size_t k = 0; k < s.bars.size(); ++k) {
      const float upper = s.bars[k].y;
      const float lower = k + 1 < s.bars.size() ? s.bars[k + 1].y + s.bars[k + 1].height
                                                : upper - 5.0f * s.bars[k].height;
      n += std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
        return it.y < upper && it.y > lower && it.x >= s.left - 1.0f && it.x < s.right;
      }) ? 1 : 0;
    }
    return n;
  };
  // Each bar holds its panel's title: one line of one run, with room to
  // spare on the bar (a table's header band holds its columns' names, a
  // total band a label and a figure apart).
  auto titled = [&](const PdfRect& b) {
    std::vector<const TextItem*> on;
    for (const TextItem& it : items) {
      if (it.y >= b.y && it.y <= b.y + b.height && it.x >= b.x - 1.0f && it.x < b.x + b.width &&
          !trim(it.text).empty()) {
        on.push_back(&it);
      }
    }
    if (on.empty()) return false;
    std::sort(on.begin(), on.end(), [](const TextItem* a, const TextItem* c) { return total_less(a->x, c->x); });
    float size = 0.0f;
    for (const TextItem* it : on) size = std::max(size, it->font_size);
    for (std::size_t k = 0; k + 1 < on.size(); ++k) {
      if (std::fabs(on[k + 1]->y - on[0]->y) > 2.0f ||
          on[k + 1]->x - (on[k]->x + on[k]->width) > 2.0f * size) {
        return false;
      }
    }
    const float used = on.back()->x + on.back()->width - on[0]->x;
    return b.width - used >= 3.0f * size;
  };
  std::erase_if(stacks, [&](Stack& s) {
    return s.bars.size() < 2 || panels(s) < 2 || !std::all_of(s.bars.begin(), s.bars.end(), titled);
  });
  if (stacks.size() < 2) return {};
  std::sort(stacks.begin(), stacks.end(),
            [](const Stack& a, const Stack& b) { return total_less(a.left, b.left); });
  float bottom = stacks[0].bottom;
  float top = stacks[0].top;
  std::vector<float> cuts;
  for (std::size_t k = 0; k + 1 < stacks.size(); ++k) {
    const Stack& a = stacks[k];
    const Stack& b = stacks[k + 1];
    // Clear of one another across, and beside one another down the page.
    const float shared = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
    if (!(b.left > a.right) || !(shared > 0.5f * std::min(a.top - a.bottom, b.top - b.bottom))) {
      return {};
    }
    cuts.push_back((a.right + b.left) * 0.5f);
    bottom = std::min(bottom, b.bottom);
    top = std::max(top, b.top);
  }
  float min_x = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  for (const TextItem& it : items) {
    const text::InkSpan ink = text::ink_span(it);
    if (ink.blank || !std::isfinite(it.y)) continue;
    min_x = std::min(min_x, ink.left);
    max_x = std::max(max_x, ink.right);
    if (!(it.y >= bottom && it.y <= top)) continue;
    for (float cut : cuts) {
      if (ink.left < cut && ink.right > cut) return {};
    }
  }
  if (!(min_x < cuts.front() && max_x > cuts.back())) return {};
  return text::ranges_between(min_x, cuts, max_x);
}

// The panels of a column slice headed by bars: the stretch under each bar
// down to the next bar, and the stretch above the first, each a slice of
// its own (a table never runs across a section's bar). The text on a bar
// is its title and stays out of every slice.
std::vector<ColumnSlice> split_slice_at_bars(const ColumnSlice& slice, std::span<const PdfRect> bars) {
  std::vector<PdfRect> own;
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  for (const TextItem& it : slice.items) {
    left = std::min(left, it.x);
    right = std::max(right, it.x);
  }
  for (const PdfRect& b : bars) {
    if (b.x <= right && b.x + b.width >= left) own.push_back(b);
  }
  if (own.empty()) return {slice};
  std::sort(own.begin(), own.end(), [](const PdfRect& a, const PdfRect& b) { return total_less(b.y, a.y); });
  // Stretch k lies under bar k - 1 and over bar k (stretch 0 over the
  // first bar, the last under the last bar).
  std::vector<ColumnSlice> out(own.size() + 1);
  auto stretch_of = [&](float y) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < own.size(); ++k) {
      if (y >= own[k].y + own[k].height) return k;
      if (y >= own[k].y) return std::nullopt;  // on the bar
    }
    return own.size();
  };
  for (std::size_t p = 0; p < slice.items.size(); ++p) {
    const auto k = stretch_of(slice.items[p].y);
    if (!k) continue;
    out[*k].items.push_back(slice.items[p]);
    out[*k].index_map.push_back(slice.index_map[p]);
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    const float top = k == 0 ? std::numeric_limits<float>::infinity() : own[k - 1].y;
    const float bottom = k == own.size() ? -std::numeric_limits<float>::infinity() : own[k].y + own[k].height;
    for (const PdfRect& r : slice.rects) {
      const PdfRect n = normalised(r);
      if (n.y >= bottom - 1.0f && n.y + n.height <= top + 1.0f) out[k].rects.push_back(r);
    }
    for (const PdfSegment& g : slice.segments) {
      if (std::min(g.y1, g.y2) >= bottom - 1.0f && std::max(g.y1, g.y2) <= top + 1.0f) {
        out[k].segments.push_back(g);
      }
    }
  }
  return out;
}

// The table of a panel under a bar: a header line of short labels set
// apart (two or more, each a column's start), then lines whose first
// piece starts in the first column (a new row) or further right (the
// wrapped lines of the row above); each piece goes to the column whose
// start it reaches. At least one line under the header starts pieces at two
// of its columns. Nothing for any other stretch.
std::optional<DetectedTable> panel_table(std::span<const TextItem> items) {
  constexpr float kSlack = 3.0f;
  std::vector<std::size_t> order;
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (std::isfinite(items[p].y) && std::isfinite(items[p].x) && !trim(items[p].text).empty()) {
      order.push_back(p);
    }
  }
  if (order.size() < 4) return std::nullopt;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_less(items[b].y, items[a].y);
  });
  // Lines top first, each left to right.
  std::vector<std::vector<std::size_t>> lines;
  for (std::size_t p : order) {
    if (lines.empty() || std::fabs(items[lines.back()[0]].y - items[p].y) > 2.0f) lines.emplace_back();
    lines.back().push_back(p);
  }
  for (auto& line : lines) {
    std::stable_sort(line.begin(), line.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
  }
  if (lines.size() < 2 || lines[0].size() < 2) return std::nullopt;
  std::vector<float> starts;
  for (std::size_t k = 0; k < lines[0].size(); ++k) {
    const TextItem& it = items[lines[0][k]];
    if (detail::count_white_space_words(it.text) > 2) return std::nullopt;
    if (k > 0) {
      const TextItem& before = items[lines[0][k - 1]];
      if (!(it.x - (before.x + before.width) >= 1.5f * std::max(it.font_size, 1.0f))) return std::nullopt;
    }
    starts.push_back(it.x);
  }
  auto column_of = [&](float x) -> std::optional<std::size_t> {
    if (x < starts[0] - kSlack) return std::nullopt;
    std::size_t k = 0;
    while (k + 1 < starts.size() && x >= starts[k + 1] - kSlack) ++k;
    return k;
  };
  std::vector<std::vector<std::string>> cells;
  std::vector<float> rows;
  std::vector<std::size_t> used;
  bool aligned = false;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto first = column_of(items[lines[l][0]].x);
    if (!first) return std::nullopt;
    if (*first == 0 || cells.empty()) {
      cells.emplace_back(starts.size());
      rows.push_back(items[lines[l][0]].y);
    }
    std::size_t at_starts = 0;
    for (std::size_t p : lines[l]) {
      const std::size_t k = *column_of(items[p].x);
      at_starts += std::fabs(items[p].x - starts[k]) <= kSlack ? 1 : 0;
      std::string& cell = cells.back()[k];
      if (!cell.empty()) cell.push_back(' ');
      cell += trim(items[p].text);
      used.push_back(p);
    }
    aligned = aligned || (l > 0 && at_starts >= 2);
  }
  if (!aligned || cells.size() < 2) return std::nullopt;
  std::sort(used.begin(), used.end());
  DetectedTable table = build_detected_table(starts, std::move(rows), std::move(cells), std::move(used));
  table.ruled_rows = true;
  return table;
}

// The columns of a page set in columns of running text, split at clear
// gutters only; nothing when the page is not so set.
std::vector<ColumnRange> prose_columns(std::span<const TextItem> items, std::uint32_t page) {
  std::vector<ColumnRange> ranges = text::detect_column_ranges(items, page, true);
  if (ranges.size() < 2 || !text::validate_column_layout(ranges, items)) return {};
  return ranges;
}

// True when a table of `found` spans a boundary between `ranges`, none of
// its items reaches over that boundary, and either beside it, within its
// height, stand `table_beside_lines` lines or more of text that no table
// took, or its text on one side of the boundary is a column of sentences
// (the column of prose it took whole): the table pairs its rows with those of
// the column beside it. A table across the columns takes all the text of
// its height, and breaks its cells' sentences at its rows.
bool straddles_gutter(const PageTables& found, std::span<const IndexedItem> page_items,
                      std::span<const ColumnRange> ranges) {
  for (const PageTable& t : found.tables) {
    if (!(t.right > t.left)) continue;
    auto inside = [&](const text::InkSpan& ink) {
      return ink.left >= t.left - 1.0f && ink.right <= t.right + 1.0f;
    };
    for (std::size_t c = 1; c < ranges.size(); ++c) {
      const float boundary = ranges[c].first;
      if (!(t.left < boundary && boundary < t.right)) continue;
      bool reached_over = false;
      std::vector<float> beside;
      std::vector<const TextItem*> taken_left;
      std::vector<const TextItem*> taken_right;
      for (const auto& [index, item] : page_items) {
        const text::InkSpan ink = text::ink_span(*item);
        if (ink.blank || item->y < t.bottom || item->y > t.top) continue;
        const bool over = ink.left < boundary && boundary < ink.right;
        if (found.used_items.count(index)) {
          reached_over = reached_over || (over && inside(ink));
          if (!over && inside(ink)) (ink.right <= boundary ? taken_left : taken_right).push_back(item);
        } else if (!over && ink.left < t.right && ink.right > t.left) {
          beside.push_back(item->y);
        }
      }
      if (reached_over) continue;
      // A column of prose long enough to end its sentences: a table's short
      // column of phrases runs on from row to row as well.
      for (auto* side : {&taken_left, &taken_right}) {
        const std::vector<RegionLine> lines = lines_down_column(std::move(*side));
        if (lines.size() >= kLayout.table_sentence_lines && runs_on_as_sentences(lines)) return true;
      }
      std::sort(beside.begin(), beside.end(), total_greater);
      std::size_t lines = 0;
      for (std::size_t i = 0; i < beside.size(); ++i) {
        lines += i == 0 || beside[i - 1] - beside[i] >= kLayout.line_break_height;
      }
      if (lines >= kLayout.table_beside_lines) return true;
    }
  }
  return false;
}

// One slice per column range: the items that start in it (but those in
// `taken`), the rectangles that belong to it and the segments that reach it.
std::vector<ColumnSlice> column_slices(std::span<const TextItem> all, std::span<const PdfRect> rects,
                                       std::span<const PdfSegment> segments, std::uint32_t page,
                                       std::span<const ColumnRange> columns,
                                       const std::set<std::size_t>& taken) {
  std::vector<ColumnSlice> slices;
  for (const auto& [l, r] : columns) {
    ColumnSlice s;
    for (std::size_t p = 0; p < all.size(); ++p) {
      if (l - 2.0f <= all[p].x && all[p].x < r + 2.0f && !taken.count(p)) {
        s.items.push_back(all[p]);
        s.index_map.push_back(p);
      }
    }
    s.rects = filter_rects_for_column(rects, page, l, r);
    for (const auto& g : segments) {
      if (g.page == page && std::max(g.x1, g.x2) > l && std::min(g.x1, g.x2) < r) {
        s.segments.push_back(g);
      }
    }
    slices.push_back(std::move(s));
  }
  return slices;
}

std::vector<std::size_t> identity(std::size_t n) {
  std::vector<std::size_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Whitespace tables among the slice items whose positions are not in
// `taken`; with nothing taken, the slice's items serve as they are.
void add_remaining_tables(SliceContext& ctx, const ColumnSlice& slice,
                          const std::set<std::size_t>& taken, std::span<const PdfRect> rects) {
  if (taken.empty()) {
    add_heuristic_tables(ctx, slice.items, identity(slice.items.size()), rects);
    return;
  }
  std::vector<TextItem> items;
  std::vector<std::size_t> positions;
  for (std::size_t p = 0; p < slice.items.size(); ++p) {
    if (taken.count(p)) continue;
    items.push_back(slice.items[p]);
    positions.push_back(p);
  }
  add_heuristic_tables(ctx, items, positions, rects);
}

void run_cascade(const ColumnSlice& slice, std::uint32_t page,
                 std::span<const TaggedRows> tagged_tables, SliceContext& ctx) {
  std::set<std::size_t> column_used;
  const std::size_t n = slice.items.size();
  // Tagged tables that cover at least half of the slice: the document
  // declares their rows and cells.
  if (!tagged_tables.empty()) {
    for (const auto& t : detect_struct_tables(slice.items, tagged_tables, page)) {
      if (static_cast<float>(t.item_indices.size()) / static_cast<float>(n) >=
          kTables.tagged_share) {
        place_table(ctx, t, &column_used);
      }
    }
  }
  // Drawn boxes.
  RectTables boxed = detect_rect_tables(slice.items, slice.rects, page);
  // The boxes of a form's lines: no table in this slice.
  if (std::any_of(boxed.tables.begin(), boxed.tables.end(), is_leader_form)) return;
  const bool tagged_placed = !column_used.empty();
  // A chart's labels stay running text: every later detector passes them by.
  std::size_t charted = 0;
  auto set_aside = [&](std::span<const std::size_t> chart_items) {
    const std::size_t before = column_used.size();
    column_used.insert(chart_items.begin(), chart_items.end());
    charted += column_used.size() - before;
  };
  set_aside(boxed.chart_items);
  auto clashes = [&](const DetectedTable& t) {
    return std::any_of(t.item_indices.begin(), t.item_indices.end(),
                       [&](std::size_t i) { return column_used.count(i) > 0; });
  };
  std::vector<const DetectedTable*> boxes_kept;
  for (const auto& t : boxed.tables) {
    if (!clashes(t)) boxes_kept.push_back(&t);
  }
  // Ruling lines, stroked or drawn as thin bars, the two together where a
  // page draws some rules of a grid one way and some the other: beside the
  // tables of boxes, those that take none of their text (ruled tables
  // beside a chart's legend boxes). A table of boxes whose text a ruled
  // grid holds in twice as many filled cells or more is the grid's shaded
  // cells: the grid is the table.
  {
    const bool boxes_placed = tagged_placed || !boxes_kept.empty();
    std::vector<DetectedTable> ruled;
    const std::vector<PdfSegment> bars = thin_bars(slice.rects, page);
    std::vector<PdfSegment> rules = slice.segments;
    rules.insert(rules.end(), bars.begin(), bars.end());
    const bool both = !bars.empty() && !slice.segments.empty();
    if (both) ruled = detect_rule_group_tables(slice.items, rules, page, slice.rects);
    if (ruled.empty() && !boxes_placed) {
      // Banner bars that name groups of a ruled table's rows part them as
      // rules do.
      ruled = detect_line_tables(slice.items, slice.segments, page, slice.rects, true);
    }
    if (ruled.empty() && !both && (!bars.empty() || boxes_placed)) {
      ruled = detect_rule_group_tables(slice.items, rules, page, slice.rects);
    }
    auto filled = [](const DetectedTable& t) {
      std::size_t n = 0;
      for (const auto& row : t.cells) {
        n += static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& c) {
          return !c.empty();
        }));
      }
      return n;
    };
    std::erase_if(boxes_kept, [&](const DetectedTable* b) {
      return std::any_of(ruled.begin(), ruled.end(), [&](const DetectedTable& r) {
        return filled(r) >= 2 * filled(*b) &&
               std::includes(r.item_indices.begin(), r.item_indices.end(),
                             b->item_indices.begin(), b->item_indices.end());
      });
    });
    for (const DetectedTable* t : boxes_kept) {
      if (!clashes(*t)) place_table(ctx, *t, &column_used);
    }
    for (const auto& t : ruled) {
      if (!clashes(t)) place_table(ctx, t, &column_used);
    }
  }
  // Aligned text. The boxes a drawing strokes frame its labels as drawn
  // rectangles do.
  std::vector<PdfRect> label_boxes = slice.rects;
  if (!slice.segments.empty()) {
    const std::vector<PdfRect> drawn = diagram_boxes(slice.segments, page);
    label_boxes.insert(label_boxes.end(), drawn.begin(), drawn.end());
  }
  if (column_used.size() <= charted && !boxed.regions.empty()) {
    place_region_tables(slice, boxed.regions, ctx, column_used);
  } else {
    add_remaining_tables(ctx, slice, column_used, label_boxes);
  }
  // Column ranges of the text.
  if (slice.rects.size() <= 5 && slice.segments.size() < 4) {
    bool any_used = false;
    for (std::size_t p = 0; p < n && !any_used; ++p) {
      auto doc_index = translate(ctx, p);
      any_used = doc_index && ctx.found.used_items.count(*doc_index) > 0;
    }
    if (!any_used) place_column_range_table(slice, page, ctx);
  }
}

}  // namespace

// Rules that run on across the gap bind the columns on both sides into one
// grid.
// A drawn rule across the gutter between two columns with text of both
// columns on the line just above it and on the line just below (a table's
// header rule, or the edge of a striped table's row of boxes): the columns
// are the table's, not the page's. Rules drawn in pieces, one a column, are
// joined first.
bool rule_crosses_gutter(std::span<const TextItem> items, std::span<const PdfSegment> segments,
                         std::span<const PdfRect> rects, std::uint32_t page,
                         std::span<const ColumnRange> columns) {
  if (columns.size() < 2) return false;
  std::vector<PdfSegment> rules;
  for (const auto& g : segments) {
    if (g.page != page || !(std::fabs(g.y1 - g.y2) < 1.0f)) continue;
    rules.push_back({std::min(g.x1, g.x2), g.y1, std::max(g.x1, g.x2), g.y1, page});
  }
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const PdfRect n = normalised(r);
    if (!(n.width >= 5.0f && n.height >= 5.0f)) continue;
    rules.push_back({n.x, n.y, n.x + n.width, n.y, page});
    rules.push_back({n.x, n.y + n.height, n.x + n.width, n.y + n.height, page});
  }
  if (rules.empty()) return false;
  std::sort(rules.begin(), rules.end(), [](const PdfSegment& a, const PdfSegment& b) {
    if (a.y1 != b.y1) return total_less(a.y1, b.y1);
    return total_less(a.x1, b.x1);
  });
  std::vector<PdfSegment> joined;
  for (const auto& r : rules) {
    if (!joined.empty() && std::fabs(joined.back().y1 - r.y1) < 1.0f &&
        r.x1 <= joined.back().x2 + 1.0f) {
      joined.back().x2 = std::max(joined.back().x2, r.x2);
    } else {
      joined.push_back(r);
    }
  }
  // The page's items by height, so each rule looks only at the items within
  // the reach of the largest type.
  std::vector<const TextItem*> by_y;
  float largest = 0.0f;
  for (const auto& it : items) {
    if (it.page != page || !(it.font_size > 0.0f)) continue;
    by_y.push_back(&it);
    largest = std::max(largest, it.font_size);
  }
  std::sort(by_y.begin(), by_y.end(),
            [](const TextItem* a, const TextItem* b) { return total_less(a->y, b->y); });
  const float widest_reach = kLayout.rule_line_reach * largest;
  for (const auto& rule : joined) {
    const auto first = std::lower_bound(
        by_y.begin(), by_y.end(), rule.y1 - widest_reach,
        [](const TextItem* it, float y) { return total_less(it->y, y); });
    for (std::size_t c = 1; c < columns.size(); ++c) {
      const float gutter_left = columns[c - 1].second;
      const float gutter_right = columns[c].first;
      if (!(rule.x1 < gutter_left && rule.x2 > gutter_right)) continue;
      // Text of each column within a line's reach above and below the rule.
      bool seen[2][2] = {{false, false}, {false, false}};
      for (auto at = first; at != by_y.end() && !((*at)->y > rule.y1 + widest_reach); ++at) {
        const TextItem& it = **at;
        const float reach = kLayout.rule_line_reach * it.font_size;
        const float dy = it.y - rule.y1;
        const int side = dy > 0.0f ? 0 : 1;
        if (!(std::fabs(dy) <= reach)) continue;
        const float right = it.x + it.width;
        if (it.x >= columns[c - 1].first && right <= gutter_left + 1.0f && it.x >= rule.x1 - 1.0f) {
          seen[side][0] = true;
        } else if (it.x >= gutter_right - 1.0f && right <= columns[c].second && right <= rule.x2 + 1.0f) {
          seen[side][1] = true;
        }
      }
      if (seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]) return true;
    }
  }
  return false;
}

std::vector<DetectedTable> ruled_tables_across_columns(std::span<const TextItem> items,
                                                       std::span<const PdfRect> rects,
                                                       std::span<const PdfSegment> segments,
                                                       std::uint32_t page,
                                                       std::span<const ColumnRange> columns) {
  std::vector<PdfSegment> rules;
  for (const auto& g : segments) {
    if (g.page == page) rules.push_back(g);
  }
  std::vector<PdfRect> boxes;
  for (const auto& r : rects) {
    if (r.page == page) boxes.push_back(r);
  }
  std::vector<DetectedTable> ruled = detect_line_tables(items, rules, page, boxes);
  if (ruled.empty()) {
    std::vector<PdfSegment> bars = thin_bars(boxes, page);
    if (bars.empty()) return {};
    rules.insert(rules.end(), bars.begin(), bars.end());
    ruled = detect_rule_group_tables(items, rules, page, boxes);
  }
  std::vector<DetectedTable> out;
  for (auto& t : ruled) {
    if (t.columns.size() < 2) continue;
    const float left = t.columns.front();
    const float right = t.columns.back();
    bool crosses = false;
    for (std::size_t c = 1; c < columns.size(); ++c) {
      const float boundary = columns[c].first;
      crosses = crosses || (left < boundary && boundary < right);
    }
    if (crosses) out.push_back(std::move(t));
  }
  return out;
}

std::vector<PdfRect> filter_rects_for_column(std::span<const PdfRect> rects, std::uint32_t page,
                                             float x_left, float x_right) {
  std::vector<PdfRect> out;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    float left = r.width < 0.0f ? r.x + r.width : r.x;
    float right = r.width < 0.0f ? r.x : r.x + r.width;
    float w = std::fabs(r.width);
    float overlap = std::min(right, x_right) - std::max(left, x_left);
    if (overlap > 0.0f && (w < 0.7f * (x_right - x_left) || overlap >= 0.7f * w)) out.push_back(r);
  }
  return out;
}

void add_heuristic_tables(SliceContext& ctx, std::span<const TextItem> items,
                          std::span<const std::size_t> positions, std::span<const PdfRect> rects) {
  if (items.size() <= 5) return;
  for (const auto& t :
       join_section_parts(detect_heuristic_tables(items, false, ctx.body_size), items)) {
    std::vector<const TextItem*> taken;
    for (std::size_t i : t.item_indices) {
      if (i < items.size()) taken.push_back(&items[i]);
    }
    if (is_boxed_labels(taken, rects)) continue;
    place_table(ctx, t, positions, true, nullptr);
  }
}

std::vector<float> region_boundaries(std::vector<float> xs) {
  xs.erase(std::remove_if(xs.begin(), xs.end(), [](float x) { return std::isnan(x); }), xs.end());
  std::sort(xs.begin(), xs.end(), total_less);
  std::vector<float> edges;
  for (float x : xs) {
    if (edges.empty() || std::fabs(x - edges.back()) > 2.0f) edges.push_back(x);
  }
  if (edges.size() < 5) return {};
  std::vector<float> gaps;
  for (std::size_t i = 1; i < edges.size(); ++i) gaps.push_back(edges[i] - edges[i - 1]);
  std::sort(gaps.begin(), gaps.end(), total_less);
  const float median = gaps[gaps.size() / 2];
  std::vector<float> bounds{edges[0]};
  for (std::size_t i = 1; i < edges.size(); ++i) {
    float p = edges[i - 1];
    float gap = edges[i] - p;
    if (gap > 1.5f * median) {
      std::int64_t k = round_count(gap / median);
      // A hostile gap ratio must not make millions of columns.
      if (k >= 2 && k <= 1000) {
        for (std::int64_t j = 1; j < k; ++j) {
          bounds.push_back(p + static_cast<float>(j) * gap / static_cast<float>(k));
        }
      }
    }
    bounds.push_back(edges[i]);
  }
  return bounds;
}

namespace {

// The grid of one candidate region, read from the left edges of its boxes;
// true when a table was placed.
bool place_region_grid(const ColumnSlice& slice, const RectRegion& region,
                       SliceContext& ctx, std::set<std::size_t>& column_used) {
  std::vector<std::size_t> region_pos;
  for (std::size_t p = 0; p < slice.items.size(); ++p) {
    const TextItem& it = slice.items[p];
    if (column_used.count(p) == 0 && region.bottom - 15.0f <= it.y && it.y <= region.top + 15.0f &&
        region.left - 15.0f <= it.x && it.x <= region.right + 15.0f) {
      region_pos.push_back(p);
    }
  }
  if (region_pos.empty()) return false;
  std::vector<float> xs;
  for (const auto& r : region.rects) xs.push_back(r.x);
  std::vector<float> bounds = region_boundaries(std::move(xs));
  if (bounds.empty()) return false;

  struct Piece {
    TextItem item;
    std::size_t region_index;
  };
  // Boundaries ascend, so the searches below bisect.
  auto last_bound_at_most = [&](float v) -> std::optional<std::size_t> {
    auto it = std::partition_point(bounds.begin(), bounds.end(), [&](float b) { return b <= v; });
    if (it == bounds.begin()) return std::nullopt;
    return static_cast<std::size_t>(it - bounds.begin()) - 1;
  };
  std::vector<Piece> pieces;
  for (std::size_t ri = 0; ri < region_pos.size(); ++ri) {
    const TextItem& item = slice.items[region_pos[ri]];
    auto words = detail::split_white_space(item.text);
    if (words.size() < 2 || !all_ascii_digits(words[0])) {
      pieces.push_back({item, ri});
      continue;
    }
    std::size_t lead = 0;
    while (lead < words.size() && all_ascii_digits(words[lead])) ++lead;
    const float unit = item.width / static_cast<float>(words.size());
    const std::size_t k0 = last_bound_at_most(item.x + 2.0f).value_or(0);
    float last_x = item.x;
    for (std::size_t j = 0; j < lead; ++j) {
      TextItem piece = item;
      piece.text = std::string(words[j]);
      piece.width = unit;
      if (k0 + j < bounds.size()) {
        piece.x = bounds[k0 + j];
      } else {
        float g = item.x + static_cast<float>(j) * unit + unit / 2.0f;
        auto b = last_bound_at_most(g + 2.0f);
        piece.x = b ? bounds[*b] : g;
      }
      last_x = piece.x;
      pieces.push_back({std::move(piece), ri});
    }
    if (lead < words.size()) {
      TextItem piece = item;
      piece.text.clear();
      for (std::size_t j = lead; j < words.size(); ++j) {
        if (j > lead) piece.text.push_back(' ');
        piece.text.append(words[j]);
      }
      piece.width = unit;
      piece.x = last_x;
      pieces.push_back({std::move(piece), ri});
    }
  }

  std::vector<float> ys;
  for (const auto& p : pieces) {
    if (!std::isnan(p.item.y)) ys.push_back(p.item.y);
  }
  std::sort(ys.begin(), ys.end(), total_greater);
  std::vector<float> rows;
  for (float y : ys) {
    if (rows.empty() || std::fabs(y - rows.back()) > 5.0f) rows.push_back(y);
  }
  if (rows.empty()) return false;
  const float right_limit = bounds.back() + 1.5f * (bounds.back() - bounds.front()) /
                                                static_cast<float>(bounds.size() - 1);
  std::vector<std::vector<std::string>> grid(rows.size(), std::vector<std::string>(bounds.size()));
  std::vector<std::size_t> used;
  for (const auto& p : pieces) {
    if (p.item.x > right_limit || std::isnan(p.item.y)) continue;
    // Rows descend: the first within 5 of the piece follows all that lie above it.
    auto row_it = std::partition_point(rows.begin(), rows.end(), [&](float r) {
      return r > p.item.y && !(std::fabs(r - p.item.y) <= 5.0f);
    });
    if (row_it == rows.end() || !(std::fabs(*row_it - p.item.y) <= 5.0f)) continue;
    const std::size_t row = static_cast<std::size_t>(row_it - rows.begin());
    auto col_it = std::partition_point(bounds.begin(), bounds.end(),
                                       [&](float b) { return p.item.x >= b - 4.0f; });
    if (col_it == bounds.begin()) continue;
    const std::size_t col = static_cast<std::size_t>(col_it - bounds.begin()) - 1;
    std::string& cell = grid[row][col];
    if (!cell.empty()) cell.push_back(' ');
    cell += trim(p.item.text);
    used.push_back(p.region_index);
  }
  for (auto& row : grid) {
    for (auto& cell : row) {
      std::size_t cut = cell.find("~~~");
      if (cut != std::string::npos) cell = std::string(trim_end(std::string_view(cell).substr(0, cut)));
    }
  }
  bool full_row = false;
  for (const auto& row : grid) {
    std::size_t filled = 0;
    for (const auto& cell : row) filled += !cell.empty();
    full_row = full_row || filled >= 5;
  }
  if (!full_row) return false;
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  DetectedTable table;
  table.list_like = looks_like_list_or_toc(grid);
  table.columns = bounds;
  table.rows = rows;
  table.cells = std::move(grid);
  table.item_indices = std::move(used);
  place_table(ctx, table, region_pos, true, nullptr);
  for (std::size_t p : region_pos) column_used.insert(p);
  return true;
}

}  // namespace

void place_region_tables(const ColumnSlice& slice, std::span<const RectRegion> regions,
                         SliceContext& ctx, std::set<std::size_t>& column_used) {
  // Items already in `column_used` (a chart's labels) are passed by.
  const std::size_t passed_by = column_used.size();
  for (const auto& region : regions) {
    if (region.rects.empty()) continue;
    place_region_grid(slice, region, ctx, column_used);
  }
  if (column_used.size() == passed_by) {
    // No grid: offer each region's height band to the whitespace detector.
    for (const auto& region : regions) {
      std::vector<TextItem> band;
      std::vector<std::size_t> positions;
      for (std::size_t p = 0; p < slice.items.size(); ++p) {
        const TextItem& it = slice.items[p];
        if (column_used.count(p) == 0 && region.bottom - 15.0f <= it.y &&
            it.y <= region.top + 15.0f) {
          band.push_back(it);
          positions.push_back(p);
        }
      }
      add_heuristic_tables(ctx, band, positions, slice.rects);
      for (std::size_t p : positions) column_used.insert(p);
    }
  }
  add_remaining_tables(ctx, slice, column_used, slice.rects);
}

void place_column_range_table(const ColumnSlice& slice, std::uint32_t page, SliceContext& ctx) {
  if (auto table = column_range_table(slice.items, page)) place_table(ctx, *table, nullptr);
}

PageTables detect_page_tables(std::uint32_t page, std::span<const IndexedItem> page_items,
                              std::span<const PdfRect> rects,
                              std::span<const PdfSegment> segments,
                              std::span<const TaggedRows> tagged_tables, float body_size) {
  PageTables out;
  std::vector<TextItem> all;
  all.reserve(page_items.size());
  for (const auto& [index, item] : page_items) all.push_back(*item);
  // Sub- and superscripts sit on the line of their text: no row of their own.
  text::seat_marks(all);
  // Panels headed by bars in stacks side by side are the page's columns,
  // read one after the other.
  std::vector<ColumnRange> columns = bar_stack_split(rects, page, all);
  if (!columns.empty()) {
    out.column_ranges = columns;
    out.read_in_turn = true;
  } else {
    columns = text::detect_columns(all);
    if (rule_crosses_gutter(all, segments, rects, page, columns)) columns.clear();
  }

  if (columns.empty()) {
    columns = rect_grid_split(rects, page, all);
    if (!columns.empty()) out.column_ranges = columns;
  }

  // A ruled grid that the column split cuts through is one table of the
  // page: its wide column gap is no gutter. It is placed before the slices,
  // which then no longer see its items.
  const std::vector<std::size_t> page_identity = identity(all.size());
  std::set<std::size_t> ruled_across;
  if (columns.size() >= 2) {
    SliceContext ctx{body_size, page, page_identity, page_items, out};
    for (const auto& t : ruled_tables_across_columns(all, rects, segments, page, columns)) {
      place_table(ctx, t, &ruled_across);
    }
  }

  std::vector<ColumnSlice> slices;
  if (columns.empty()) {
    // The page's items lend themselves to the one slice for the cascade and
    // come back after it.
    ColumnSlice s;
    s.index_map = identity(all.size());
    s.items = std::move(all);
    for (const auto& r : rects) {
      if (r.page == page) s.rects.push_back(r);
    }
    for (const auto& g : segments) {
      if (g.page == page) s.segments.push_back(g);
    }
    slices.push_back(std::move(s));
  } else {
    slices = column_slices(all, rects, segments, page, columns, ruled_across);
  }
  if (out.read_in_turn) {
    // Panels headed by bars: each stretch between two bars on its own.
    const std::vector<PdfRect> bars = panel_bars(rects, page);
    std::vector<ColumnSlice> stretches;
    for (const ColumnSlice& slice : slices) {
      for (ColumnSlice& s : split_slice_at_bars(slice, bars)) stretches.push_back(std::move(s));
    }
    slices = std::move(stretches);
  }

  for (const auto& slice : slices) {
    if (slice.items.empty()) continue;
    SliceContext ctx{body_size, page, slice.index_map, page_items, out};
    if (out.read_in_turn) {
      if (auto t = panel_table(slice.items)) {
        place_table(ctx, *t, nullptr);
        continue;
      }
    }
    run_cascade(slice, page, tagged_tables, ctx);
  }
  if (columns.empty()) all = std::move(slices.front().items);
  // The page read as one slice: a table that lies across the gutter between
  // columns of running text, none of its text reaching over it and lines of
  // text it left beside it, pairs the rows of two columns (two tables side
  // by side, a figure's labels and the prose beside them). Each column is
  // then searched on its own below.
  const std::vector<ColumnRange> prose = columns.empty() ? prose_columns(all, page)
                                                         : std::vector<ColumnRange>{};
  if (prose.size() >= 2 && straddles_gutter(out, page_items, prose)) out = PageTables{};

  // Thin drawn bars stand in for ruling lines on pages still without a table.
  if (out.tables.empty()) {
    std::vector<PdfSegment> bars = thin_bars(rects, page);
    if (bars.size() >= 10) {
      SliceContext ctx{body_size, page, page_identity, page_items, out};
      for (const auto& t : detect_line_tables(all, bars, page)) {
        if (!frames_chart_scale(t, all)) place_table(ctx, t, nullptr);
      }
    }
  }
  // A table inside one column of prose sets gutters of its own, which fail
  // the two-column test above; on a page still without a table, the clear
  // gutters down the page between columns that read as running text part
  // it, and each column is searched on its own, never paired line by line
  // with the prose beside it.
  if (columns.empty() && out.tables.empty()) {
    if (prose.size() >= 2) {
      for (const auto& slice : column_slices(all, rects, segments, page, prose, {})) {
        if (slice.items.empty()) continue;
        SliceContext ctx{body_size, page, slice.index_map, page_items, out};
        run_cascade(slice, page, tagged_tables, ctx);
      }
    }
  }
  // A page in columns that still has no table: aligned text across the page.
  if (columns.size() >= 2 && out.tables.empty() && !all.empty()) {
    SliceContext ctx{body_size, page, page_identity, page_items, out};
    const std::size_t range_count = text::detect_column_ranges(all, page, false).size();
    for (const auto& t : detect_heuristic_tables(all, range_count >= 2, body_size)) {
      place_table(ctx, t, nullptr);
    }
  }
  return out;
}

}  // namespace tarnwick::pdf::tables
