#include "pdf/tables/detect_rects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "pdf/layout/params.hpp"
#include "pdf/interpret/item_extent.hpp"
#include "pdf/tables/list_test.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/rect_grid.hpp"
#include "pdf/tables/row_bands.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

// Boxes at most this many are tested pairwise for nesting.
constexpr std::size_t kMaxContainmentBoxes = 1999;
// A section row touches the cell boxes above and below it within this.
constexpr float kSectionRowTouch = 6.0f;

// A cell holding a common English function word reads as prose.
bool is_prose_cell(std::string_view text) {
  std::string word;
  auto flush = [&] {
    bool hit = !word.empty() && detail::is_stop_word(word);
    word.clear();
    return hit;
  };
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || c == '\'') {
      word += c;
    } else if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else if (flush()) {
      return true;
    }
  }
  return flush();
}

struct GridStats {
  std::size_t rows_with_text = 0;
  std::size_t non_empty = 0;
  std::size_t longest = 0;
  std::size_t prose = 0;
  bool every_column_used = true;
};

GridStats grid_stats(const std::vector<std::vector<std::string>>& cells, std::size_t ncols) {
  GridStats s;
  std::vector<bool> used(ncols, false);
  for (const auto& row : cells) {
    bool any = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
      s.longest = std::max(s.longest, row[c].size());
      if (detail::trim(row[c]).empty()) continue;
      any = true;
      ++s.non_empty;
      if (is_prose_cell(row[c])) ++s.prose;
      if (c < ncols) used[c] = true;
    }
    if (any) ++s.rows_with_text;
  }
  for (bool u : used) s.every_column_used = s.every_column_used && u;
  return s;
}

std::vector<float> box_row_edges(std::span<const RectBox> boxes, float tolerance) {
  std::vector<float> ys;
  for (const auto& b : boxes) {
    ys.push_back(b.y);
    ys.push_back(b.y + b.height);
  }
  return dedup_coordinates(ys, tolerance);
}

std::vector<IndexedItem> items_in(std::span<const TextItem> items, std::uint32_t page,
                                  const std::vector<float>& row_edges, float xl, float xr) {
  std::vector<IndexedItem> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (it.page != page) continue;
    if (it.y >= row_edges.back() - 2.0f && it.y <= row_edges.front() + 2.0f &&
        it.x >= xl - 5.0f && it.x + it.width <= xr + 5.0f) {
      out.emplace_back(i, &it);
    }
  }
  return out;
}

// Column edges around text-found positions: a margin left of the leftmost
// start, the midpoints between positions, a margin right of `right`.
std::vector<float> text_column_edges(const std::vector<IndexedItem>& cands,
                                     const std::vector<float>& pos, float right) {
  float min_x = cands[0].second->x;
  for (const auto& c : cands) min_x = detail::nan_min(min_x, c.second->x);
  std::vector<float> edges;
  edges.push_back(min_x - 5.0f);
  for (std::size_t i = 0; i + 1 < pos.size(); ++i) edges.push_back((pos[i] + pos[i + 1]) * 0.5f);
  edges.push_back(right + 5.0f);
  return edges;
}

void box_span(std::span<const RectBox> boxes, float& xl, float& xr) {
  xl = boxes[0].x;
  xr = boxes[0].x + boxes[0].width;
  for (const auto& b : boxes) {
    xl = detail::nan_min(xl, b.x);
    xr = detail::nan_max(xr, b.x + b.width);
  }
}

std::vector<RectBox> working_list(std::span<const PdfRect> rects, std::uint32_t page) {
  std::vector<RectBox> boxes;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const PdfRect n = normalised(r);
    const RectBox b{n.x, n.y, n.width, n.height};
    if (b.width >= 5.0f && b.height >= 5.0f) boxes.push_back(b);
  }
  if (boxes.size() < 6) return boxes;

  std::vector<float> widths;
  for (const auto& b : boxes) widths.push_back(b.width);
  const float mw = detail::median(widths);
  // Far wider than the usual box: a background or a band across the page,
  // unless it is no taller than the usual box, usual boxes touch it from
  // above or below, and no other such box touches it (a section or total
  // row drawn across a table of cell boxes, which holds the table
  // together; a stack of wide bands is a block of notes).
  std::vector<float> heights;
  for (const auto& b : boxes) heights.push_back(b.height);
  const float mh = detail::median(heights);
  auto wide = [&](const RectBox& b) { return b.width > 10.0f * mw; };
  auto section_row = [&](const RectBox& row) {
    if (!(row.height <= kTables.section_row_height * mh) || boxes.size() > kMaxContainmentBoxes) {
      return false;
    }
    bool touched = false;
    for (const auto& b : boxes) {
      if (&b == &row || b.x + b.width < row.x || b.x > row.x + row.width) continue;
      const bool touches = std::fabs(b.y - (row.y + row.height)) <= kSectionRowTouch ||
                           std::fabs(b.y + b.height - row.y) <= kSectionRowTouch;
      if (touches && wide(b) && b.height <= kTables.section_row_height * mh) return false;
      touched = touched || touches;
    }
    return touched;
  };
  {
    std::vector<bool> background(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      background[i] = wide(boxes[i]) && !section_row(boxes[i]);
    }
    std::vector<RectBox> kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (!background[i]) kept.push_back(boxes[i]);
    }
    boxes = std::move(kept);
  }

  if (boxes.size() <= kMaxContainmentBoxes) {
    std::vector<bool> drop(boxes.size(), false);
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      const RectBox& A = boxes[a];
      for (std::size_t b = 0; b < boxes.size(); ++b) {
        const RectBox& B = boxes[b];
        if (B.x <= A.x + 2.0f && B.y <= A.y + 2.0f && B.x + B.width >= A.x + A.width - 2.0f &&
            B.y + B.height >= A.y + A.height - 2.0f && B.height < 4.0f * A.height &&
            B.width * B.height > (A.width * A.height) * 1.2f) {
          drop[a] = true;
          break;
        }
      }
    }
    std::vector<RectBox> kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (!drop[i]) kept.push_back(boxes[i]);
    }
    boxes = std::move(kept);
  }
  return boxes;
}

// A box that starts at the page's lower left corner: a frame (the page's
// paper painted under its text) when it is also far taller than the boxes,
// `kPaperHeights` times the usual height.
bool at_page_corner(const RectBox& b) { return b.x < 5.0f && b.y < 5.0f; }
constexpr float kPaperHeights = 8.0f;
// The tallest stripe of lined paper: two lines of text.
constexpr float kStripeHeight = 30.0f;

// A box that holds every other box it touches, each in one column of it:
// a panel the page is set on (a cheat sheet whose section titles stand on
// shaded bars in its two columns), a frame when it is also far taller than
// the boxes, never a cell of a grid of its bars. Asked only of boxes far
// taller than the usual one.
bool holds_the_rest(const RectBox& b, std::span<const RectBox> boxes) {
  if (boxes.size() > kMaxContainmentBoxes) return false;
  std::size_t held = 0;
  for (const RectBox& o : boxes) {
    if (&o == &b) continue;
    const bool meets = o.x < b.x + b.width && o.x + o.width > b.x && o.y < b.y + b.height &&
                       o.y + o.height > b.y;
    if (!meets) continue;
    const bool inside = o.x >= b.x - 1.0f && o.y >= b.y - 1.0f &&
                        o.x + o.width <= b.x + b.width + 1.0f &&
                        o.y + o.height <= b.y + b.height + 1.0f;
    // Bars as wide as the panel are the stripes of a table set on it.
    if (!inside || o.width > 0.6f * b.width) return false;
    ++held;
  }
  return held >= 2;
}

// The cluster's boxes split at the widest vertical gap between them, when
// that gap is at least 15 units wide.
bool split_cluster(const std::vector<RectBox>& boxes, std::vector<RectBox>& left,
                   std::vector<RectBox>& right) {
  std::vector<std::pair<float, float>> spans;
  for (const auto& b : boxes) spans.emplace_back(b.x, b.x + b.width);
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
    return detail::total_less(a.first, b.first);
  });
  std::vector<std::pair<float, float>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second + 1.0f) {
      merged.back().second = std::max(merged.back().second, s.second);
    } else {
      merged.push_back(s);
    }
  }
  if (merged.size() < 2) return false;
  float widest = 0.0f;
  float split = 0.0f;
  for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
    const float gap = merged[i + 1].first - merged[i].second;
    if (gap > 0.0f && gap > widest) {
      widest = gap;
      split = (merged[i].second + merged[i + 1].first) * 0.5f;
    }
  }
  if (!(widest >= 15.0f)) return false;
  for (const auto& b : boxes) {
    (b.x + b.width * 0.5f < split ? left : right).push_back(b);
  }
  return left.size() >= 6 && right.size() >= 6;
}

// Table stripes: the shaded rows of a striped table touch no other box, so
// each stands as a cluster of its own with the table's unshaded rows as
// gaps between. Two clusters over the same column edges, one below the
// other, are one table when the text between them keeps to those columns and
// is either no taller than their boxes or a row across two columns or more.
namespace stripes {

struct Shape {
  std::vector<float> edges;  // distinct left and right box edges, ascending
  float top = 0.0f;
  float bottom = 0.0f;
  float tallest = 0.0f;
};

Shape shape_of(const std::vector<RectBox>& boxes) {
  Shape s;
  std::vector<float> xs;
  s.top = boxes.front().y + boxes.front().height;
  s.bottom = boxes.front().y;
  for (const auto& b : boxes) {
    xs.push_back(b.x);
    xs.push_back(b.x + b.width);
    s.top = detail::nan_max(s.top, b.y + b.height);
    s.bottom = detail::nan_min(s.bottom, b.y);
    s.tallest = detail::nan_max(s.tallest, b.height);
  }
  s.edges = dedup_coordinates(xs, kLayout.stripe_edge_slack);
  std::sort(s.edges.begin(), s.edges.end(), detail::total_less);
  return s;
}

// Whether `a` and `b` stand over the same columns: the same outer edges,
// and every edge of the one with fewer is an edge of the other. A stripe
// that joins cells (a total's label across two columns) keeps to the
// columns of the stripes beside it, as long as it parts most of them.
bool same_edges(const Shape& a, const Shape& b) {
  const Shape& coarse = a.edges.size() <= b.edges.size() ? a : b;
  const Shape& fine = a.edges.size() <= b.edges.size() ? b : a;
  if (coarse.edges.size() < 2 || 2 * coarse.edges.size() <= fine.edges.size()) return false;
  auto near = [](float x, float y) { return std::fabs(x - y) <= kLayout.stripe_edge_slack; };
  if (!near(coarse.edges.front(), fine.edges.front()) || !near(coarse.edges.back(), fine.edges.back())) {
    return false;
  }
  std::size_t j = 0;
  for (float x : coarse.edges) {
    while (j < fine.edges.size() && fine.edges[j] < x && !near(fine.edges[j], x)) ++j;
    if (j == fine.edges.size() || !near(fine.edges[j], x)) return false;
    ++j;
  }
  return true;
}

// Whether the text between `upper` and `lower` is a row of their table.
bool gap_is_a_row(std::span<const TextItem> items, std::uint32_t page, const Shape& upper,
                  const Shape& lower) {
  const float gap = upper.bottom - lower.top;
  if (!(gap > 0.0f)) return false;
  const std::vector<float>& edges = upper.edges;
  const float slack = kLayout.stripe_edge_slack;
  std::vector<bool> filled(edges.size(), false);
  for (const TextItem& it : items) {
    if (it.page != page || !(it.y > lower.top && it.y < upper.bottom)) continue;
    const float left = it.x;
    const float right = it.x + it.width;
    if (right <= edges.front() || left >= edges.back()) continue;  // text beside the table
    // The column holding the item's left end; the item must end inside it.
    const auto next = std::upper_bound(edges.begin(), edges.end(), left + slack);
    if (next == edges.begin() || next == edges.end() || right > *next + slack) return false;
    filled[static_cast<std::size_t>(next - edges.begin())] = true;
  }
  const auto columns = std::count(filled.begin(), filled.end(), true);
  return gap <= std::max(upper.tallest, lower.tallest) || columns >= 2;
}

}  // namespace stripes

// Clusters of one striped table joined, each kept where its upper cluster
// stood; single boxes are left as they are.
std::vector<std::vector<RectBox>> join_table_stripes(std::vector<std::vector<RectBox>> clusters,
                                                     std::span<const TextItem> items,
                                                     std::uint32_t page) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (clusters[i].size() >= 2) order.push_back(i);
  }
  if (order.size() < 2 || order.size() > kLayout.stripe_cluster_budget) return clusters;
  std::vector<stripes::Shape> shapes(clusters.size());
  for (std::size_t i : order) shapes[i] = stripes::shape_of(clusters[i]);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return detail::total_less(shapes[b].top, shapes[a].top);
  });
  std::vector<bool> gone(clusters.size(), false);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t upper = order[k];
    if (gone[upper]) continue;
    // Join downwards, one nearest stripe at a time.
    for (bool joined = true; joined;) {
      joined = false;
      std::size_t best = clusters.size();
      for (std::size_t m = k + 1; m < order.size(); ++m) {
        const std::size_t lower = order[m];
        if (gone[lower] || !(shapes[lower].top < shapes[upper].bottom)) continue;
        if (best == clusters.size() || shapes[lower].top > shapes[best].top) best = lower;
      }
      if (best == clusters.size() || !stripes::same_edges(shapes[upper], shapes[best])) break;
      // The text between keeps to the finer of the two column sets.
      if (shapes[best].edges.size() > shapes[upper].edges.size()) {
        shapes[upper].edges = shapes[best].edges;
      }
      if (!stripes::gap_is_a_row(items, page, shapes[upper], shapes[best])) break;
      clusters[upper].insert(clusters[upper].end(), clusters[best].begin(), clusters[best].end());
      shapes[upper].bottom = shapes[best].bottom;
      shapes[upper].tallest = std::max(shapes[upper].tallest, shapes[best].tallest);
      gone[best] = true;
      joined = true;
    }
  }
  std::vector<std::vector<RectBox>> out;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (!gone[i]) out.push_back(std::move(clusters[i]));
  }
  return out;
}

// The text of a band of a table: how many items, and their lowest and
// highest baselines.
struct BandText {
  std::size_t count = 0;
  float lowest = 0.0f;
  float highest = 0.0f;
};

// Whether every one of `items` keeps to one of the columns parted by
// `edges` (a row's cells, not a line of text across the table); `found`
// receives them.
bool keeps_to_columns(std::span<const TextItem* const> items, std::span<const float> edges,
                      BandText& found) {
  found = {};
  for (const TextItem* it : items) {
    const text::InkSpan ink = text::ink_span(*it);
    if (ink.blank) continue;
    for (std::size_t k = 1; k + 1 < edges.size(); ++k) {
      if (ink.left < edges[k] - 2.0f && edges[k] + 2.0f < ink.right) return false;
    }
    found.lowest = found.count == 0 ? it->y : std::min(found.lowest, it->y);
    found.highest = found.count == 0 ? it->y : std::max(found.highest, it->y);
    ++found.count;
  }
  return true;
}

// The items of `page` with a baseline between `bottom` and `top` whose
// glyphs reach into the columns parted by `edges`.
std::vector<const TextItem*> items_between(std::span<const TextItem> items, std::uint32_t page,
                                           std::span<const float> edges, float bottom, float top) {
  std::vector<const TextItem*> out;
  for (const TextItem& it : items) {
    if (it.page != page || !(it.y > bottom && it.y < top)) continue;
    const text::InkSpan ink = text::ink_span(it);
    if (ink.blank || ink.right <= edges.front() || ink.left >= edges.back()) continue;
    out.push_back(&it);
  }
  return out;
}

// The lines of text next to a table's first stripe (`up`, above the edge
// `from`) or its last (below it), nearest first, as far as they lie within
// `pitch` of the edge (one blank row) or follow the line before at a
// wrapped cell's leading, and every item of a line that reaches into the
// columns parted by `edges` keeps to one of them: a blank row's cells, up
// to a line across the table.
BandText lines_beyond(std::span<const TextItem> items, std::uint32_t page,
                      std::span<const float> edges, float from, float pitch, bool up) {
  constexpr float kFar = std::numeric_limits<float>::infinity();
  std::vector<const TextItem*> near =
      up ? items_between(items, page, edges, from, kFar) : items_between(items, page, edges, -kFar, from);
  std::stable_sort(near.begin(), near.end(), [&](const TextItem* a, const TextItem* b) {
    return up ? detail::total_less(a->y, b->y) : detail::total_less(b->y, a->y);
  });
  BandText out;
  std::size_t k = 0;
  while (k < near.size()) {
    const float y = near[k]->y;
    const bool wraps = k > 0 && std::fabs(y - near[k - 1]->y) <=
                                    kLayout.zebra_wrap_leading * std::max(near[k]->font_size, 1.0f);
    if (!(std::fabs(y - from) <= pitch) && !wraps) break;
    std::size_t end = k;
    while (end < near.size() && std::fabs(near[end]->y - y) < kLayout.line_break_height) ++end;
    BandText line;
    if (!keeps_to_columns(std::span<const TextItem* const>(near).subspan(k, end - k), edges, line)) {
      break;
    }
    out.lowest = out.count == 0 ? line.lowest : std::min(out.lowest, line.lowest);
    out.highest = out.count == 0 ? line.highest : std::max(out.highest, line.highest);
    out.count += line.count;
    k = end;
  }
  return out;
}

// A striped table's bare rows may also close it above its first stripe and
// below its last: a band as high as its bare rows between the stripes whose
// text, two items or more, keeps to its columns is one more row, boxed like
// the stripe beside it. Clusters that are not striped come back unchanged.
void close_stripes(std::vector<RectBox>& boxes, std::span<const TextItem> items,
                   std::uint32_t page) {
  // The stripes: the vertical runs of the boxes, top first.
  std::vector<std::pair<float, float>> runs;  // (bottom, top)
  for (const auto& b : boxes) runs.emplace_back(b.y, b.y + b.height);
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return detail::total_less(b.second, a.second);
  });
  std::vector<std::pair<float, float>> stripes;
  for (const auto& r : runs) {
    if (!stripes.empty() && r.second >= stripes.back().first - 0.5f) {
      stripes.back().first = std::min(stripes.back().first, r.first);
    } else {
      stripes.push_back(r);
    }
  }
  if (stripes.size() < 2) return;
  float gap = stripes[0].first - stripes[1].second;
  for (std::size_t i = 1; i + 1 < stripes.size(); ++i) {
    gap = std::min(gap, stripes[i].first - stripes[i + 1].second);
  }
  if (!(gap > 0.0f)) return;
  std::vector<float> xs;
  for (const auto& b : boxes) {
    xs.push_back(b.x);
    xs.push_back(b.x + b.width);
  }
  const std::vector<float> edges = dedup_coordinates(xs, kLayout.stripe_edge_slack);
  if (edges.size() < 3) return;
  const auto first = stripes.front();
  const auto last = stripes.back();
  std::vector<RectBox> added;
  // The band reaches no further than its text, so that a caption close by
  // stays out of it.
  BandText found = lines_beyond(items, page, edges, first.second, gap, true);
  if (found.count >= 2) {
    const float top = found.highest + kLayout.zebra_band_slack;
    for (const auto& b : boxes) {
      if (b.y + b.height >= first.second - 0.5f) added.push_back({b.x, first.second, b.width, top - first.second});
    }
  }
  found = lines_beyond(items, page, edges, last.first, gap, false);
  if (found.count >= 2) {
    const float bottom = found.lowest - kLayout.zebra_band_slack;
    for (const auto& b : boxes) {
      if (b.y <= last.first + 0.5f) added.push_back({b.x, bottom, b.width, last.first - bottom});
    }
  }
  boxes.insert(boxes.end(), added.begin(), added.end());
}

// A cell that holds a paragraph: prose of `paragraph_words` words or more.
bool is_paragraph_cell(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words >= kTables.paragraph_words && is_prose_cell(text);
}

// The boxes of a chart set among running text frame no table: a grid of
// its boxes that takes in the paragraphs around them and leaves most of its
// cells empty is none. A full table that frames a note below its figures
// stays a table.
bool takes_in_paragraphs(const DetectedTable& t) {
  bool paragraph = false;
  std::size_t filled = 0;
  std::size_t width = 0;
  for (const auto& row : t.cells) {
    width = std::max(width, row.size());
    for (const std::string& c : row) {
      if (c.empty()) continue;
      ++filled;
      paragraph = paragraph || is_paragraph_cell(c);
    }
  }
  return paragraph && static_cast<float>(filled) <
                          kTables.chart_fill_share * static_cast<float>(t.cells.size() * width);
}

// A shaded column of a table (one or two columns of boxes, say behind the
// latest year's figures) frames no table of its own: on most of its lines
// the table's other cells stand beside it, no further off than it is wide.
// The table is found whole by the detectors after this one.
bool shades_part_of_a_table(const DetectedTable& t, std::span<const TextItem> items,
                            std::uint32_t page) {
  if (t.columns.size() > kTables.shaded_column_max || t.item_indices.empty()) return false;
  float left = std::numeric_limits<float>::infinity();
  float right = -left;
  std::vector<float> lines;
  for (std::size_t i : t.item_indices) {
    if (i >= items.size()) continue;
    left = std::min(left, items[i].x);
    right = std::max(right, items[i].x + items[i].width);
    lines.push_back(items[i].y);
  }
  if (!(right > left)) return false;
  detail::sort_descending(lines);
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](float a, float b) { return std::fabs(a - b) <= 2.0f; }),
              lines.end());
  if (lines.size() < kTables.body_lines) return false;
  // The page's other items by baseline, so each line looks only at its own.
  std::vector<std::size_t> taken(t.item_indices.begin(), t.item_indices.end());
  std::sort(taken.begin(), taken.end());
  std::vector<const TextItem*> beside;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].page != page || std::binary_search(taken.begin(), taken.end(), i)) continue;
    beside.push_back(&items[i]);
  }
  std::sort(beside.begin(), beside.end(),
            [](const TextItem* a, const TextItem* b) { return total_less(a->y, b->y); });
  const float reach = right - left;
  std::size_t flanked = 0;
  for (float y : lines) {
    auto it = std::lower_bound(beside.begin(), beside.end(), y - 2.0f,
                               [](const TextItem* a, float v) { return total_less(a->y, v); });
    for (; it != beside.end() && !((*it)->y > y + 2.0f); ++it) {
      const TextItem& b = **it;
      const bool near_left = b.x + b.width <= left + 2.0f && b.x + b.width >= left - reach;
      const bool near_right = b.x >= right - 2.0f && b.x <= right + reach;
      if (near_left || near_right) {
        ++flanked;
        break;
      }
    }
  }
  return 4 * flanked >= 3 * lines.size();
}

// A figure's boxes frame no table: its labels stand scattered, most rows of
// its grid holding one or two of them, and the sentence of the text beside
// it, taken in, runs across cells. A table's rows fill their columns.
bool scatters_labels(const DetectedTable& t) {
  std::size_t width = 0;
  for (const auto& row : t.cells) width = std::max(width, row.size());
  if (width < kTables.scattered_min_columns) return false;
  std::size_t filled = 0;
  std::size_t rows = 0;
  std::size_t sparse_rows = 0;
  bool sentence = false;
  for (const auto& row : t.cells) {
    std::size_t in_row = 0;
    for (const std::string& c : row) {
      std::string_view text = detail::trim(c);
      if (text.empty()) continue;
      ++in_row;
      const auto words = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
      sentence = sentence || (words >= kTables.scattered_sentence_words && is_prose_cell(text));
    }
    filled += in_row;
    rows += in_row > 0;
    sparse_rows += in_row > 0 && in_row <= 2;
  }
  const auto cells = static_cast<float>(t.cells.size() * width);
  return sentence && rows > 0 && static_cast<float>(filled) < kTables.scattered_fill * cells &&
         static_cast<float>(sparse_rows) >= kTables.scattered_rows_share * static_cast<float>(rows);
}

// A table set under a banner: the top box of the cluster runs across all of
// it, alone in its band, and holds one or two short lines of text, each a
// single run (a title bar over a shaded table, its text a heading of the
// table, never its first row). The bar is taken out of the cluster.
void drop_banner_top(std::vector<RectBox>& boxes, std::span<const TextItem> items,
                     std::uint32_t page) {
  if (boxes.size() < 7) return;
  std::size_t top = 0;
  float left = boxes[0].x;
  float right = boxes[0].x + boxes[0].width;
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    const RectBox& b = boxes[i];
    if (b.y + b.height > boxes[top].y + boxes[top].height) top = i;
    left = std::min(left, b.x);
    right = std::max(right, b.x + b.width);
  }
  const RectBox bar = boxes[top];
  // At most two lines of a title with the bar's margins.
  if (!(bar.height <= 50.0f) || bar.width < 0.9f * (right - left)) return;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i != top && boxes[i].y + boxes[i].height > bar.y + 1.0f) return;
  }
  // The lines of text on the bar, by baseline: each one run with no wide gap.
  std::vector<const TextItem*> on;
  for (const TextItem& it : items) {
    if (it.page != page || !std::isfinite(it.y) || !std::isfinite(it.x)) continue;
    if (it.y > bar.y && it.y < bar.y + bar.height && it.x >= bar.x - 1.0f &&
        it.x < bar.x + bar.width) {
      on.push_back(&it);
      if (on.size() > 64) return;
    }
  }
  if (on.empty()) return;
  // Top down, then left to right within each run of baselines no more than 2
  // apart: two sorts, since "within 2" is no ordering a single sort can use.
  std::sort(on.begin(), on.end(), [](const TextItem* a, const TextItem* b) { return a->y > b->y; });
  for (std::size_t s = 0; s < on.size();) {
    std::size_t e = s + 1;
    while (e < on.size() && on[e - 1]->y - on[e]->y <= 2.0f) ++e;
    std::sort(on.begin() + static_cast<std::ptrdiff_t>(s), on.begin() + static_cast<std::ptrdiff_t>(e),
              [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
    s = e;
  }
  std::size_t lines = 1;
  for (std::size_t k = 1; k < on.size(); ++k) {
    const TextItem& a = *on[k - 1];
    const TextItem& b = *on[k];
    if (std::fabs(a.y - b.y) > 2.0f) {
      ++lines;
      continue;
    }
    if (b.x - (a.x + a.width) > 2.0f * std::max(a.font_size, 1.0f)) return;
  }
  if (lines > 2) return;
  boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(top));
}

std::optional<DetectedTable> cluster_attempt(std::span<const TextItem> items,
                                             const std::vector<RectBox>& boxes,
                                             std::uint32_t page) {
  if (auto t = detect_cluster_table(items, boxes, page)) return t;
  return detect_row_band_table(items, boxes, page);
}

std::optional<DetectedTable> combined_text_pass(std::span<const TextItem> items,
                                                const std::vector<RectBox>& all,
                                                std::uint32_t page) {
  std::vector<float> row_edges = box_row_edges(all, 6.0f);
  if (row_edges.size() < 4) return std::nullopt;
  detail::sort_descending(row_edges);
  float xl = 0;
  float xr = 0;
  box_span(all, xl, xr);
  auto cands = items_in(items, page, row_edges, xl, xr);
  auto pos = column_positions_from_text(cands);
  if (pos.size() < 2) return std::nullopt;
  const std::size_t n = pos.size();
  float right = cands[0].second->x + cands[0].second->width;
  for (const auto& c : cands) right = detail::nan_max(right, c.second->x + c.second->width);
  auto col_edges = text_column_edges(cands, pos, right);
  GridFill grid = fill_grid_from_edges(items, col_edges, row_edges, page);
  const std::size_t nrows = row_edges.size() - 1;
  if (grid.item_indices.empty() || grid.cells.empty()) return std::nullopt;
  GridStats s = grid_stats(grid.cells, n);
  if (s.rows_with_text < 2) return std::nullopt;
  if (static_cast<float>(s.non_empty) / static_cast<float>(nrows * n) < 0.4f) return std::nullopt;
  if (s.longest > 500 || !s.every_column_used) return std::nullopt;
  return build_detected_table(edge_midpoints(col_edges, 0, col_edges.size() - 1),
                              edge_midpoints(row_edges, 0, row_edges.size() - 1),
                              std::move(grid.cells), std::move(grid.item_indices));
}

// Rows from a single band of boxes: the lines of text inside it.
std::vector<float> band_row_edges(std::span<const TextItem> items, std::uint32_t page,
                                  const std::vector<RectBox>& boxes,
                                  const std::vector<float>& edges) {
  const float lo = edges.front() - 5.0f;
  const float hi = edges.back() + 5.0f;
  float xl = 0;
  float xr = 0;
  box_span(boxes, xl, xr);
  std::vector<const TextItem*> band;
  for (const auto& it : items) {
    if (it.page == page && it.y >= lo && it.y <= hi && it.x >= xl - 5.0f && it.x <= xr + 5.0f) {
      band.push_back(&it);
    }
  }
  if (band.size() < 4) return {};
  std::vector<float> heights;
  std::vector<float> ys;
  for (const auto* it : band) {
    heights.push_back(it->height);
    ys.push_back(it->y);
  }
  const float h = detail::median(heights);
  detail::sort_ascending(ys);
  std::vector<float> line_edges;
  float sum = ys[0];
  std::size_t count = 1;
  auto close = [&] {
    const float mean = sum / static_cast<float>(count);
    line_edges.push_back(mean + 0.5f * h);
    line_edges.push_back(mean - 0.5f * h);
  };
  for (std::size_t i = 1; i < ys.size(); ++i) {
    const float mean = sum / static_cast<float>(count);
    if (std::fabs(mean - ys[i]) > 0.8f * h) {
      close();
      sum = ys[i];
      count = 1;
    } else {
      sum += ys[i];
      ++count;
    }
  }
  close();
  std::vector<float> out = dedup_coordinates(line_edges, 3.0f);
  if (out.size() < 4) return {};
  detail::sort_descending(out);
  return out;
}

std::optional<DetectedTable> leftover_text_pass(std::span<const TextItem> items,
                                                const std::vector<RectBox>& boxes,
                                                std::uint32_t page) {
  std::vector<float> row_edges = box_row_edges(boxes, 6.0f);
  if (row_edges.size() >= 4) {
    detail::sort_descending(row_edges);
  } else {
    if (row_edges.empty()) return std::nullopt;
    row_edges = band_row_edges(items, page, boxes, row_edges);
    if (row_edges.empty()) return std::nullopt;
  }
  std::vector<float> heights;
  for (const auto& b : boxes) heights.push_back(b.height);
  const float mh = detail::median(heights);
  std::vector<RectBox> kept;
  for (const auto& b : boxes) {
    if (b.height < 10.0f * mh) kept.push_back(b);
  }
  if (kept.empty()) return std::nullopt;
  float xl = 0;
  float xr = 0;
  box_span(kept, xl, xr);
  auto cands = items_in(items, page, row_edges, xl, xr);
  auto pos = column_positions_from_text(cands);
  if (pos.size() < 2) return std::nullopt;
  const std::size_t n = pos.size();
  auto col_edges = text_column_edges(cands, pos, max_right_edge(cands).value_or(0.0f));
  GridFill grid = fill_grid_from_edges(items, col_edges, row_edges, page);
  const std::size_t nrows = row_edges.size() - 1;
  if (grid.item_indices.empty()) return std::nullopt;
  GridStats s = grid_stats(grid.cells, n);
  if (s.rows_with_text < 2) return std::nullopt;
  if (nrows * n == 0 ||
      static_cast<float>(s.non_empty) / static_cast<float>(nrows * n) < 0.25f) {
    return std::nullopt;
  }
  if (s.longest > 500 || (nrows >= 21 && n <= 3)) return std::nullopt;
  if (n >= 4 && 5 * s.prose >= s.non_empty) return std::nullopt;
  return build_detected_table(edge_midpoints(col_edges, 0, col_edges.size() - 1),
                              edge_midpoints(row_edges, 0, row_edges.size() - 1),
                              std::move(grid.cells), std::move(grid.item_indices));
}

}  // namespace

std::optional<float> max_right_edge(std::span<const IndexedItem> items) {
  std::optional<float> out;
  for (const auto& [index, it] : items) {
    const float r = it->x + it->width;
    if (std::isnan(r)) continue;
    if (!out || r > *out) out = r;
  }
  return out;
}

namespace {

// One pass over the page's boxes; the grids refused as a chart's go to
// `charts`.
RectTables rect_tables_once(std::span<const TextItem> items, std::span<const PdfRect> rects,
                            std::uint32_t page, std::vector<DetectedTable>& charts) {
  RectTables out;
  std::vector<RectBox> boxes = working_list(rects, page);
  std::vector<std::vector<RectBox>> leftovers;
  bool clustered = false;
  std::size_t cluster_count = 0;

  if (boxes.size() >= 6) {
    // The usual height among the boxes away from the page's corner: a page
    // drawn with several full-page boxes (clips repeated per object) must
    // not make them the usual size.
    std::vector<float> heights;
    for (const auto& b : boxes) {
      if (!at_page_corner(b)) heights.push_back(b.height);
    }
    if (heights.empty()) {
      for (const auto& b : boxes) heights.push_back(b.height);
    }
    const float mh = detail::median(heights);
    std::vector<std::size_t> positions;
    std::vector<RectBox> non_frames;
    // The extent across of the page's text.
    float text_left = std::numeric_limits<float>::infinity();
    float text_right = -std::numeric_limits<float>::infinity();
    for (const TextItem& it : items) {
      if (it.page != page || !std::isfinite(it.x)) continue;
      text_left = std::min(text_left, it.x);
      text_right = std::max(text_right, it.x + std::max(it.width, 0.0f));
    }
    // Bands from the page's left edge across all of its text, no taller
    // than two lines of it, five or more: the stripes of lined paper under
    // a form, no rows.
    auto stripe = [&](const RectBox& b) {
      return b.x < 5.0f && b.x + b.width > text_right && b.height <= kStripeHeight && text_right > text_left;
    };
    const bool lined = std::count_if(boxes.begin(), boxes.end(), stripe) >= 5;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const RectBox& b = boxes[i];
      if (lined && stripe(b)) continue;
      if ((b.height > 20.0f * mh && holds_the_rest(b, boxes)) ||
          (b.height > kPaperHeights * mh && at_page_corner(b))) {
        continue;
      }
      positions.push_back(i);
      non_frames.push_back(b);
    }
    std::vector<std::vector<RectBox>> clusters;
    for (const auto& members : cluster_rects(non_frames, 1)) {
      std::vector<RectBox> c;
      for (std::size_t m : members) c.push_back(boxes[positions[m]]);
      clusters.push_back(std::move(c));
    }
    clusters = join_table_stripes(std::move(clusters), items, page);
    std::erase_if(clusters, [](const std::vector<RectBox>& c) { return c.size() < 6; });
    for (auto& c : clusters) {
      close_stripes(c, items, page);
      drop_banner_top(c, items, page);
    }
    clustered = !clusters.empty();
    cluster_count = clusters.size();

    std::size_t total_boxes = 0;
    for (const auto& c : clusters) {
      total_boxes += c.size();
      if (auto t = cluster_attempt(items, c, page)) {
        out.tables.push_back(std::move(*t));
        continue;
      }
      if (c.size() >= 12) {
        std::vector<RectBox> left;
        std::vector<RectBox> right;
        if (split_cluster(c, left, right)) {
          bool found = false;
          for (const auto* part : {&left, &right}) {
            if (auto t = cluster_attempt(items, *part, page)) {
              out.tables.push_back(std::move(*t));
              found = true;
            }
          }
          if (found) continue;
        }
      }
      leftovers.push_back(c);
    }

    bool wide_table = false;
    for (const auto& t : out.tables) wide_table = wide_table || t.columns.size() >= 4;
    if (!wide_table && cluster_count >= 3 && total_boxes >= 50) {
      std::vector<RectBox> all;
      for (const auto& c : clusters) all.insert(all.end(), c.begin(), c.end());
      if (auto t = combined_text_pass(items, all, page)) {
        out.tables.clear();
        out.tables.push_back(std::move(*t));
      }
    }

    if (out.tables.empty()) {
      for (const auto& leftover : leftovers) {
        if (leftover.size() < 6) continue;
        if (auto t = leftover_text_pass(items, leftover, page)) out.tables.push_back(std::move(*t));
      }
    }
  }

  if (out.tables.empty() && !clustered && boxes.size() >= 15) {
    if (auto t = detect_row_band_table(items, boxes, page); t && t->rows.size() >= 10) {
      out.tables.push_back(std::move(*t));
    }
  }
  std::erase_if(out.tables, takes_in_paragraphs);
  std::erase_if(out.tables, scatters_labels);
  std::erase_if(out.tables,
                [&](const DetectedTable& t) { return shades_part_of_a_table(t, items, page); });
  std::erase_if(out.tables, [&](const DetectedTable& t) {
    if (!frames_chart_scale(t, items)) return false;
    out.chart_items.insert(out.chart_items.end(), t.item_indices.begin(), t.item_indices.end());
    charts.push_back(t);
    return true;
  });
  std::sort(out.chart_items.begin(), out.chart_items.end());
  out.chart_items.erase(std::unique(out.chart_items.begin(), out.chart_items.end()),
                        out.chart_items.end());
  // A shaded box of bulleted paragraphs: its marks and their text line up
  // in two columns, and it is a list.
  std::erase_if(out.tables, [](const DetectedTable& t) { return looks_like_hanging_list(t.cells); });
  if (!out.tables.empty()) return out;
  out.regions = find_rect_regions(items, boxes, leftovers);
  return out;
}

// Drops the top row of `t` while an item of it stands on the baseline of an
// item in `carved` (a chart's area taken out beside the table): a line
// that runs across both, the page's title over them, is no row of the
// table.
void drop_rows_across_chart(DetectedTable& t, std::span<const TextItem> items,
                            std::span<const std::size_t> carved) {
  std::vector<float> chart_lines;
  for (std::size_t i : carved) {
    if (i < items.size() && std::isfinite(items[i].y)) chart_lines.push_back(items[i].y);
  }
  detail::sort_ascending(chart_lines);
  auto on_chart_line = [&](const TextItem& it) {
    const float reach = kTables.shared_line_reach * std::max(it.font_size, 1.0f);
    auto at = std::lower_bound(chart_lines.begin(), chart_lines.end(), it.y - reach,
                               detail::total_less);
    return at != chart_lines.end() && std::fabs(*at - it.y) < reach;
  };
  while (t.rows.size() >= 3 && t.cells.size() == t.rows.size() && t.rows[0] > t.rows[1]) {
    const float cut = 0.5f * (t.rows[0] + t.rows[1]);
    bool across = false;
    for (std::size_t i : t.item_indices) {
      across = across || (i < items.size() && items[i].y > cut && on_chart_line(items[i]));
    }
    if (!across) return;
    std::erase_if(t.item_indices, [&](std::size_t i) { return i < items.size() && items[i].y > cut; });
    t.rows.erase(t.rows.begin());
    t.cells.erase(t.cells.begin());
  }
}

}  // namespace

RectTables detect_rect_tables(std::span<const TextItem> items, std::span<const PdfRect> rects,
                              std::uint32_t page) {
  std::vector<DetectedTable> charts;
  RectTables out = rect_tables_once(items, rects, page, charts);
  // A grid whose boxes run on under a chart beside the table holds the
  // chart's scale: the chart's own area is taken out (its items moved off
  // the page) and the rest tried again, each round for one more chart.
  std::vector<TextItem> rest;
  std::vector<std::size_t> carved;
  for (std::size_t round = 0; round < kTables.chart_carves && !charts.empty(); ++round) {
    const DetectedTable chart = charts.front();
    const std::span<const TextItem> now = rest.empty() ? items : std::span<const TextItem>(rest);
    const std::vector<std::size_t> area = chart_area_items(chart, now, chart_scale(chart, now));
    if (area.empty()) break;
    if (rest.empty()) rest.assign(items.begin(), items.end());
    for (std::size_t i : area) rest[i].page = page + 1;
    carved.insert(carved.end(), area.begin(), area.end());
    charts.clear();
    RectTables again = rect_tables_once(rest, rects, page, charts);
    if (again.tables.empty()) continue;
    for (auto& t : again.tables) drop_rows_across_chart(t, items, carved);
    again.chart_items.insert(again.chart_items.end(), carved.begin(), carved.end());
    std::sort(again.chart_items.begin(), again.chart_items.end());
    again.chart_items.erase(std::unique(again.chart_items.begin(), again.chart_items.end()),
                            again.chart_items.end());
    out = std::move(again);
  }
  return out;
}

}  // namespace tarnwick::pdf::tables
