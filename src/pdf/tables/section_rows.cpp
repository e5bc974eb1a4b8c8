/*
 * Handles the lines that name groups of rows, in two independent ways. For shaded bars, a page's
 * rectangles are filtered down to low, wide boxes that stand alone, and their four sides are
 * returned as ruling segments. For bare lines, tables are walked from top to bottom; when two
 * neighbours share their columns and a single line of loose text lies between them, the lower
 * table and that line are moved into the upper one. The grown table then stands as the upper part
 * for the next comparison, so a run of several parts folds into one, and it is rebuilt once at the
 * end.
 */
#include "pdf/tables/section_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "pdf/tables/params.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

namespace {

// The infinities let the first item replace every bound. A table without usable items keeps them
// along with a pitch of 0, and section_line then finds no line beside it.
struct Extent {
  float top = -std::numeric_limits<float>::infinity();  // highest baseline
  float bottom = std::numeric_limits<float>::infinity();  // lowest baseline
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float pitch = 0.0f;  // median step between the table's distinct baselines
};

// Gathers bounds and baselines in one pass over the table's items, skipping indices out of range
// and positions that are not finite. A negative width counts as zero.
Extent extent_of(const DetectedTable& t, std::span<const TextItem> items) {
  Extent e;
  std::vector<float> ys;
  for (std::size_t i : t.item_indices) {
    if (i >= items.size()) continue;
    const TextItem& it = items[i];
    if (!std::isfinite(it.y) || !std::isfinite(it.x)) continue;
    e.top = std::max(e.top, it.y);
    e.bottom = std::min(e.bottom, it.y);
    e.left = std::min(e.left, it.x);
    e.right = std::max(e.right, it.x + std::max(it.width, 0.0f));
    ys.push_back(it.y);
  }
  detail::sort_ascending(ys);
  std::vector<float> steps;
  // Steps of 1 or less are taken as the same baseline, so several items in one row add no step:
  // baselines 700, 700, 688 and 676 give 12 and 12.
  for (std::size_t i = 1; i < ys.size(); ++i) {
    if (ys[i] - ys[i - 1] > 1.0f) steps.push_back(ys[i] - ys[i - 1]);
  }
  if (!steps.empty()) {
    // With an even count this takes the upper of the two middle steps: 10, 12, 14 and 30 give 14.
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                     steps.end());
    e.pitch = steps[steps.size() / 2];
  }
  return e;
}

// Both grids set the same columns: as many, each within a quarter of the
// narrowest column step of the upper grid.
bool same_columns(const DetectedTable& a, const DetectedTable& b) {
  if (a.columns.size() < 3 || a.columns.size() != b.columns.size()) return false;
  float step = std::numeric_limits<float>::infinity();
  for (std::size_t k = 1; k < a.columns.size(); ++k) {
    step = std::min(step, a.columns[k] - a.columns[k - 1]);
  }
  // Columns that coincide or run backwards leave no positive step to measure by, so they never
  // match. For columns at 100, 160 and 260 the step is 60, and each column of the other grid may
  // be off by 15.
  if (!(step > 0.0f)) return false;
  for (std::size_t k = 0; k < a.columns.size(); ++k) {
    if (!(std::fabs(a.columns[k] - b.columns[k]) <= 0.25f * step)) return false;
  }
  return true;
}

std::size_t width_of(const DetectedTable& t) {
  std::size_t w = 0;
  for (const auto& row : t.cells) w = std::max(w, row.size());
  return w;
}

// `lower` appended to `upper` under `line` (indices into `items`, left to
// right), which becomes a label row. The item indices are left unsorted.
void join_into(DetectedTable& upper, DetectedTable&& lower, const std::vector<std::size_t>& line,
               std::span<const TextItem> items) {
  // At least one column: the section line's text needs a cell even when
  // both parts hold no cells at all.
  const std::size_t width = std::max({width_of(upper), width_of(lower), std::size_t{1}});
  // Flags must stay parallel to the cells. The upper table may have fewer flags than rows, and
  // pushing the new flag without filling up first would mark the wrong row.
  upper.label_rows.resize(upper.cells.size(), false);
  for (auto& row : upper.cells) row.resize(width);
  std::string text;
  for (std::size_t i : line) {
    if (!text.empty()) text += ' ';
    text += items[i].text;
  }
  std::vector<std::string> section(width);
  section[0] = std::move(text);
  upper.cells.push_back(std::move(section));
  upper.label_rows.push_back(true);
  // The leftmost item's baseline stands for the row. It goes in before the lower table's rows so
  // that positions keep the order of the cells.
  upper.rows.push_back(items[line.front()].y);
  for (std::size_t r = 0; r < lower.cells.size(); ++r) {
    lower.cells[r].resize(width);
    upper.cells.push_back(std::move(lower.cells[r]));
    upper.label_rows.push_back(r < lower.label_rows.size() && lower.label_rows[r]);
  }
  upper.rows.insert(upper.rows.end(), lower.rows.begin(), lower.rows.end());
  upper.item_indices.insert(upper.item_indices.end(), line.begin(), line.end());
  upper.item_indices.insert(upper.item_indices.end(), lower.item_indices.begin(),
                            lower.item_indices.end());
  // The joined table counts as ruled only when both parts are.
  upper.ruled_rows = upper.ruled_rows && lower.ruled_rows;
}

// The most items a section line may hold.
constexpr std::size_t kMaxLineItems = 64;

// The items between `a` and `b` (b under a) across their span, left to
// right, when they make one line no further from either grid than three of
// the upper grid's row steps; empty otherwise. `by_y` lists the items by
// ascending baseline.
std::vector<std::size_t> section_line(const Extent& a, const Extent& b,
                                      std::span<const TextItem> items,
                                      const std::vector<std::size_t>& by_y,
                                      const std::vector<bool>& in_table) {
  std::vector<std::size_t> line;
  // Without a row step there is no measure for the distance, and the lower grid must start
  // strictly under the upper one's last baseline.
  if (!(a.pitch > 0.0f) || !(b.top < a.bottom)) return line;
  const float left = std::min(a.left, b.left);
  const float right = std::max(a.right, b.right);
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  float size = 0.0f;
  // Skips straight to the first item above the lower grid. This needs by_y sorted by baseline; the
  // loop then stops at the upper grid's last baseline, so both ends are exclusive.
  auto from = std::partition_point(by_y.begin(), by_y.end(), [&](std::size_t i) {
    return !(items[i].y > b.top);
  });
  for (auto p = from; p != by_y.end() && items[*p].y < a.bottom; ++p) {
    const std::size_t i = *p;
    const TextItem& it = items[i];
    if (in_table[i]) continue;
    // Text wholly to the left or right of both grids, such as a margin note, does not count as
    // lying between them.
    if (!(it.x < right && it.x + std::max(it.width, 0.0f) > left)) continue;
    if (line.size() == kMaxLineItems) return {};
    line.push_back(i);
    lo = std::min(lo, it.y);
    hi = std::max(hi, it.y);
    size = std::max(size, it.font_size);
  }
  // All the items found must form one line, so a second line of text spoils the join. With a
  // largest font size of 10 their baselines may differ by 5, and with a pitch of 12 the line may
  // lie up to 36 from either grid.
  if (line.empty() || hi - lo > 0.5f * size || a.bottom - hi > 3.0f * a.pitch ||
      lo - b.top > 3.0f * a.pitch) {
    return {};
  }
  std::sort(line.begin(), line.end(),
            [&](std::size_t p, std::size_t q) { return detail::total_less(items[p].x, items[q].x); });
  return line;
}

// The most rectangles a page may hold for its banner bars to be sought (each
// bar is checked against every box).
constexpr std::size_t kMaxBannerRects = 400;
// The tallest a banner bar may be: two lines of text.
constexpr float kBannerHeight = 30.0f;

}  // namespace

std::vector<PdfSegment> banner_rules(std::span<const PdfRect> rects, std::uint32_t page) {
  return banner_edges(banner_boxes(rects, page), page);
}

std::vector<PdfSegment> banner_edges(std::span<const PdfRect> banners, std::uint32_t page) {
  std::vector<PdfSegment> out;
  out.reserve(4 * banners.size());
  for (const PdfRect& b : banners) {
    const float top = b.y + b.height;
    const float right = b.x + b.width;
    out.push_back({b.x, b.y, right, b.y, page});
    out.push_back({b.x, top, right, top, page});
    out.push_back({b.x, b.y, b.x, top, page});
    out.push_back({right, b.y, right, top, page});
  }
  return out;
}

// Collects the page's usable boxes first, then tests each candidate bar against all of them, which
// is quadratic and the reason for the cap on their number.
std::vector<PdfRect> banner_boxes(std::span<const PdfRect> rects, std::uint32_t page) {
  std::vector<PdfRect> out;
  std::vector<PdfRect> boxes;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const PdfRect n = normalised(r);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.width) ||
        !std::isfinite(n.height)) {
      continue;
    }
    // Thin bars are rules already.
    if (n.width < kTables.bar_thickness || n.height < kTables.bar_thickness) continue;
    boxes.push_back(n);
  }
  if (boxes.size() > kMaxBannerRects) return out;
  auto same = [](const PdfRect& a, const PdfRect& b) {
    return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f &&
           std::fabs(a.width - b.width) < 0.5f && std::fabs(a.height - b.height) < 0.5f;
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const PdfRect& b = boxes[i];
    // Only the candidate has to be low and wide; taller boxes stay in the list because they can
    // still rule out a bar beside them.
    if (b.height > kBannerHeight || b.width < 2.0f * b.height) continue;
    bool alone = true;
    bool repeated = false;
    for (std::size_t j = 0; j < boxes.size() && alone; ++j) {
      if (j == i) continue;
      const PdfRect& o = boxes[j];
      if (same(b, o)) {
        // Only a copy earlier in the list marks this one as repeated, so the first of several
        // equal boxes is the one kept.
        repeated = repeated || j < i;
        continue;
      }
      // A box that holds the bar (a panel behind it) leaves it alone.
      if (o.x <= b.x + 0.5f && o.x + o.width >= b.x + b.width - 0.5f && o.y <= b.y + 0.5f &&
          o.y + o.height >= b.y + b.height - 0.5f) {
        continue;
      }
      const bool across = o.x < b.x + b.width - 1.0f && o.x + o.width > b.x + 1.0f;
      // A box at the same height disqualifies the bar however far to the side it stands, as the
      // neighbouring cells of a shaded header row would. Overlaps of 1 or less are ignored.
      const bool level = o.y < b.y + b.height - 1.0f && o.y + o.height > b.y + 1.0f;
      // A box above or below counts as touching when it shares some of the bar's width and the gap
      // between them is at most 1, as in stacked row bands.
      const bool touches = across && o.y <= b.y + b.height + 1.0f && o.y + o.height >= b.y - 1.0f;
      alone = !level && !touches;
    }
    if (!alone || repeated) continue;
    out.push_back(b);
  }
  return out;
}

// Works on the tables in place through an order of indices, marking those absorbed as gone and
// those that took a part in as grown.
std::vector<DetectedTable> join_section_parts(std::vector<DetectedTable> tables,
                                              std::span<const TextItem> items) {
  if (tables.size() < 2) return tables;
  std::vector<bool> in_table(items.size(), false);
  for (const auto& t : tables) {
    for (std::size_t i : t.item_indices) {
      if (i < items.size()) in_table[i] = true;
    }
  }
  // The items with a finite baseline, lowest first.
  std::vector<std::size_t> by_y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (std::isfinite(items[i].y) && std::isfinite(items[i].x)) by_y.push_back(i);
  }
  std::stable_sort(by_y.begin(), by_y.end(), [&](std::size_t p, std::size_t q) {
    return detail::total_less(items[p].y, items[q].y);
  });
  // Top to bottom by their highest baseline.
  std::vector<Extent> extents;
  for (const auto& t : tables) extents.push_back(extent_of(t, items));
  std::vector<std::size_t> order(tables.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The swapped arguments sort by descending top, as y grows upwards on the page.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
    return detail::total_less(extents[q].top, extents[p].top);
  });
  std::vector<bool> gone(tables.size(), false);
  std::vector<bool> grown(tables.size(), false);
  std::size_t cur = order[0];
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t next = order[k];
    if (same_columns(tables[cur], tables[next])) {
      const std::vector<std::size_t> line =
          section_line(extents[cur], extents[next], items, by_y, in_table);
      if (!line.empty()) {
        join_into(tables[cur], std::move(tables[next]), line, items);
        grown[cur] = true;
        // Claims the line's items so that a later pair cannot take them again.
        for (std::size_t i : line) in_table[i] = true;
        // The upper part now ends where the lower one did, which is where the next comparison
        // starts. Its top and pitch stay those of the first part.
        extents[cur].bottom = extents[next].bottom;
        extents[cur].left = std::min(extents[cur].left, extents[next].left);
        extents[cur].right = std::max(extents[cur].right, extents[next].right);
        gone[next] = true;
        continue;
      }
    }
    // No join: the next table becomes the upper part, and the current one takes no more.
    cur = next;
  }
  std::vector<DetectedTable> out;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (gone[i]) continue;
    if (grown[i]) {
      DetectedTable& t = tables[i];
      // The join only appended indices, so order and uniqueness are restored here.
      std::sort(t.item_indices.begin(), t.item_indices.end());
      t.item_indices.erase(std::unique(t.item_indices.begin(), t.item_indices.end()),
                           t.item_indices.end());
      // Labels and the ruled flag are not arguments of the rebuild, so they are saved before the
      // table is overwritten and put back after it.
      std::vector<bool> labels = std::move(t.label_rows);
      const bool ruled = t.ruled_rows;
      t = build_detected_table(std::move(t.columns), std::move(t.rows), std::move(t.cells),
                               std::move(t.item_indices));
      t.label_rows = std::move(labels);
      t.ruled_rows = ruled;
    }
    out.push_back(std::move(tables[i]));
  }
  return out;
}

}  // namespace tarnwick::pdf::tables
