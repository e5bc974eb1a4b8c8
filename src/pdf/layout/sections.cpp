// Sections and stretches: where a page is cut across its whole width into
// sections read top first (a figure, a wide blank strip), and which
// stretch of a page not split as a whole is still set in columns.
#include "pdf/layout/page_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/prose.hpp"
#include "pdf/layout/skip_nan.hpp"

namespace tarnwick::pdf::text::layout_detail {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// The word gap lines are grouped with where only their words are asked.
constexpr float kDefaultWordGap = 0.1f;

}  // namespace

namespace {

// Whether text set apart from the page's items (a table's cells) stands
// inside the strip between the heights `bottom` and `top` in some of the
// columns but not in all, or only in tables that each keep to one column:
// tables beside the strip, within the columns, so the strip does not run
// across the page. A table across the columns is itself what parts the
// text above it from the text below.
bool strip_beside_set_apart(std::span<const SetApartText> set_apart,
                            const std::vector<ColumnRange>& ranges, float bottom, float top) {
  std::vector<bool> touched(ranges.size(), false);
  bool any = false;
  bool across = false;
  for (const SetApartText& t : set_apart) {
    if (!(t.y > bottom && t.y < top)) continue;
    const bool known = t.table_right > t.table_left;
    std::size_t table_columns = 0;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      if (t.right > ranges[r].first && t.left < ranges[r].second) {
        touched[r] = true;
        any = true;
      }
      table_columns += t.table_right > ranges[r].first && t.table_left < ranges[r].second;
    }
    // Text of a table whose extent is not known may belong to one across.
    across = across || !known || table_columns > 1;
  }
  return any && (!across || std::find(touched.begin(), touched.end(), false) != touched.end());
}

}  // namespace

namespace {

// The one of `ranges` whose x extent (`section_column_slack` over its edges
// at most; the outer ones run on to the page's edges) holds the glyphs of
// every item of `order[from..to)`; none when they spread over two or more.
std::optional<std::size_t> one_column_of(const std::vector<TextItem>& items,
                                         std::span<const std::size_t> order,
                                         const std::vector<ColumnRange>& ranges) {
  std::optional<std::size_t> column;
  const float slack = kLayout.section_column_slack;
  for (std::size_t i : order) {
    const InkSpan ink = ink_span(items[i]);
    if (ink.blank) continue;
    std::optional<std::size_t> own;
    for (std::size_t r = 0; r < ranges.size() && !own; ++r) {
      const bool left = r == 0 || ink.left >= ranges[r].first - slack;
      const bool right = r + 1 == ranges.size() || ink.right <= ranges[r].second + slack;
      if (left && right) own = r;
    }
    if (!own || (column && *column != *own)) return std::nullopt;
    column = own;
  }
  return column;
}

}  // namespace

// Cuts a page into sections stacked from the top down at every blank strip
// across the whole page taller than `sizes_tall` times the median font size
// and than `at_least` units: a figure or a wide space between two stretches
// of text.
// Returns each item's section, 0 for the top one; `count` receives the
// number of sections.
// A strip beside table text that stands in some of `ranges` only cuts nothing.
// Nor does a strip across the page only because the other columns' text
// ended above it: when the text between it and the next strip keeps within
// one of `ranges`, and so does the lowest text above it, beside a blank as
// tall in the other columns, that column goes on past a figure or a gap of
// its own (with `every_strip`, every strip cuts).
std::vector<std::size_t> page_sections(const std::vector<TextItem>& items, float sizes_tall,
                                       float at_least, std::span<const SetApartText> set_apart,
                                       const std::vector<ColumnRange>& ranges, std::size_t& count,
                                       bool every_strip) {
  std::vector<std::size_t> section(items.size(), 0);
  count = 1;
  if (items.size() < 2) return section;
  std::vector<float> sizes;
  for (const TextItem& item : items) sizes.push_back(item.font_size);
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float blank = max_skip_nan(at_least, sizes_tall * sizes[sizes.size() / 2]);
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(items[a].y) > total_order_key(items[b].y);
  });
  const float median = sizes[sizes.size() / 2];
  // Where each section starts in `order`.
  std::vector<std::size_t> starts = {0};
  for (std::size_t k = 1; k < order.size(); ++k) {
    // Text larger than the median rises higher into the strip above it: a
    // large heading under a paragraph leaves no figure-sized strip however
    // far apart the baselines are.
    const float rise = 0.7f * max_skip_nan(0.0f, items[order[k]].font_size - median);
    if (items[order[k - 1]].y - items[order[k]].y - rise > blank &&
        !strip_beside_set_apart(set_apart, ranges, items[order[k]].y, items[order[k - 1]].y)) {
      starts.push_back(k);
    }
  }
  if (ranges.size() >= 2 && !every_strip) {
    const std::span<const std::size_t> all(order);
    // Text whose baseline is no number sorts first and stops no scan below:
    // the columns it stands in are noted once.
    std::size_t lead_nan = 0;
    while (lead_nan < order.size() && std::isnan(items[order[lead_nan]].y)) ++lead_nan;
    std::vector<bool> nan_columns(ranges.size(), false);
    for (std::size_t k = 0; k < lead_nan; ++k) {
      const std::optional<std::size_t> own = one_column_of(items, all.subspan(k, 1), ranges);
      if (own) nan_columns[*own] = true;
    }
    std::vector<std::size_t> kept = {0};
    for (std::size_t s = 1; s < starts.size(); ++s) {
      const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : order.size();
      const std::span<const std::size_t> segment = all.subspan(starts[s], end - starts[s]);
      std::optional<std::size_t> below = one_column_of(items, segment, ranges);
      // The last text of the page goes on only as lines of running text: a
      // page's number or running foot under the columns keeps its strip.
      if (below && end == order.size()) {
        std::vector<TextItem> copies;
        for (std::size_t i : segment) copies.push_back(items[i]);
        const std::vector<TextLine> lines = group_items_into_lines(std::move(copies), kDefaultWordGap);
        const auto prose = std::count_if(lines.begin(), lines.end(), [](const TextLine& l) { return is_running_prose(l); });
        if (static_cast<std::size_t>(prose) < kLayout.section_goes_on_lines) below.reset();
      }
      // The column's text runs on right above the strip (the lowest text
      // above it keeps within that column) beside the other columns' blank:
      // their text ended a strip's height higher at least. Columns that end
      // side by side end a section.
      bool goes_on = below && one_column_of(items, all.subspan(starts[s] - 1, 1), ranges) == below;
      // Baselines fall along `order`, so only the text right above the strip
      // can lie within a strip's height of it: the scan runs up from the
      // strip and stops at the first text higher than that.
      const float last = items[order[starts[s] - 1]].y;
      for (std::size_t k = starts[s]; k > kept.back() && goes_on;) {
        --k;
        if (items[order[k]].y - last > blank) break;
        const std::optional<std::size_t> own = one_column_of(items, all.subspan(k, 1), ranges);
        if (own && own != below) goes_on = false;
      }
      if (goes_on && kept.back() < lead_nan) {
        for (std::size_t c = 0; c < nan_columns.size(); ++c) {
          if (nan_columns[c] && c != *below) goes_on = false;
        }
      }
      if (!goes_on) kept.push_back(starts[s]);
    }
    starts = std::move(kept);
  }
  count = starts.size();
  for (std::size_t s = 0; s < starts.size(); ++s) {
    const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : order.size();
    for (std::size_t k = starts[s]; k < end; ++k) section[order[k]] = s;
  }
  return section;
}

namespace {

// The text of a column's top or bottom line that holds a word (a line of
// marks alone is passed over), its height and the largest type on it.
struct EdgeLine {
  std::string text;
  float y = 0.0f;
  float size = 0.0f;
};

// The top and bottom lines of each of `ranges` in one stretch of a page;
// an empty text where the column holds none.
void column_edge_lines(std::span<const TextItem* const> stretch,
                       const std::vector<ColumnRange>& ranges, std::vector<EdgeLine>& tops,
                       std::vector<EdgeLine>& bottoms) {
  std::vector<std::vector<TextItem>> column_items(ranges.size());
  for (const TextItem* item : stretch) {
    const InkSpan ink = ink_span(*item);
    std::size_t c = 0;
    while (c + 1 < ranges.size() && !((ink.left + ink.right) * 0.5f < ranges[c].second)) ++c;
    column_items[c].push_back(*item);
  }
  tops.assign(ranges.size(), {});
  bottoms.assign(ranges.size(), {});
  auto edge = [](const TextLine& line) {
    EdgeLine e;
    e.y = line.y;
    for (const TextItem& item : line.items) {
      const std::string_view t = trim_white_space(item.text);
      if (t.empty()) continue;
      if (!e.text.empty()) e.text += ' ';
      e.text += t;
      e.size = max_skip_nan(e.size, item.font_size);
    }
    return e;
  };
  for (std::size_t c = 0; c < ranges.size(); ++c) {
    std::vector<TextLine> lines = group_items_into_lines(std::move(column_items[c]), kDefaultWordGap);
    std::erase_if(lines, [](const TextLine& line) { return !has_word(line); });
    if (lines.empty()) continue;
    sort_top_down(lines);
    tops[c] = edge(lines.front());
    bottoms[c] = edge(lines.back());
  }
}

}  // namespace

// Sections stacked within a page's columns, each filled column by column
// (a section's columns balanced, the next section set under them). Such a
// section begins under a blank strip across the columns taller than
// `stretch_heading_blank_sizes` type sizes, with a heading at the head of
// its first column, and the text runs on from the foot of one column
// (stopping mid-sentence) into the head of the next (going on in lower
// case): in the section above the strip, or in this one, whose next
// column then opens within `flow_section_top_sizes` type sizes of the
// heading's height. Read as one flow, the first column would run on down
// into the next section. (In one flow down the columns, the line above a
// heading ends its paragraph, and a column's foot runs on into the head
// of the next column at the page's top, not beside a heading.) Returns
// each item's section, the sections of `section` parted at each such
// strip (top first), and their number.
std::vector<std::size_t> flowing_sections(const std::vector<TextItem>& items,
                                          const std::vector<std::size_t>& section,
                                          std::span<const SetApartText> set_apart,
                                          const std::vector<ColumnRange>& ranges,
                                          std::size_t& count) {
  std::size_t parts = 1;
  // Every strip: a section's columns may end a strip's height apart.
  const std::vector<std::size_t> part = page_sections(
      items, kLayout.stretch_heading_blank_sizes, 0.0f, set_apart, ranges, parts, true);
  if (parts < 2 || ranges.size() < 2) return section;
  std::vector<std::vector<const TextItem*>> members(parts);
  std::vector<float> sizes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    members[part[i]].push_back(&items[i]);
    sizes.push_back(items[i].font_size);
  }
  std::nth_element(
      sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end(),
      [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float body = sizes[sizes.size() / 2];
  // The first column holding text and the next one, in each part, read
  // where asked for: only a part whose type reaches a heading's size can
  // open a section, and only it and the part above it are looked at.
  std::vector<std::vector<EdgeLine>> tops(parts);
  std::vector<std::vector<EdgeLine>> bottoms(parts);
  std::vector<std::pair<std::size_t, std::size_t>> pair(parts);
  std::vector<bool> read(parts, false);
  auto read_part = [&](std::size_t p) {
    if (read[p]) return;
    read[p] = true;
    column_edge_lines(members[p], ranges, tops[p], bottoms[p]);
    std::size_t first = 0;
    while (first < ranges.size() && tops[p][first].text.empty()) ++first;
    std::size_t next = first + 1;
    while (next < ranges.size() && tops[p][next].text.empty()) ++next;
    pair[p] = {first, next};
  };
  auto flows = [&](std::size_t p) {
    read_part(p);
    const auto [first, next] = pair[p];
    return next < ranges.size() && ends_open(bottoms[p][first].text) &&
           starts_lower(tops[p][next].text);
  };
  // cut[p]: a new section begins with part p.
  std::vector<bool> cut(parts, false);
  for (std::size_t p = 1; p < parts; ++p) {
    // A head is set in the type of some item of its part.
    float largest = 0.0f;
    for (const TextItem* item : members[p]) largest = max_skip_nan(largest, item->font_size);
    if (!(largest >= kLayout.heading_size_ratio * body)) continue;
    read_part(p);
    const auto [first, next] = pair[p];
    if (first >= ranges.size()) continue;
    const EdgeLine& head = tops[p][first];
    if (!(head.size >= kLayout.heading_size_ratio * body)) continue;
    const bool level = next < ranges.size() &&
                       std::fabs(tops[p][next].y - head.y) <= kLayout.flow_section_top_sizes * body;
    cut[p] = (level && flows(p)) || flows(p - 1);
  }
  // Sections of `section` parted further at each cut, top first.
  std::vector<std::size_t> cuts_above(parts, 0);
  for (std::size_t p = 1; p < parts; ++p) cuts_above[p] = cuts_above[p - 1] + (cut[p] ? 1 : 0);
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> ids;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ids.emplace(std::pair{section[i], cuts_above[part[i]]}, 0);
  }
  count = 0;
  for (auto& [key, id] : ids) id = count++;
  std::vector<std::size_t> out(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out[i] = ids[{section[i], cuts_above[part[i]]}];
  return out;
}

namespace {

// A stretch of a page not split as a whole may still be set in columns:
// text below a figure or a listing that spans the page, or two short columns
// between a page head and a footer row that runs across the gutter. Such a
// stretch lies between blank strips across the page taller than 2.5 times
// the median font size, and its columns are parted by clear gutters.
constexpr float kStretchBlank = kLayout.stretch_blank_sizes;

// The items of a stretch's top line when that line is a heading, set at
// least `heading_size_ratio` times the stretch's median type size: a
// heading over a section's columns may run across their gutters, and the
// columns are found under it.
std::vector<bool> opening_heading(std::span<const TextItem* const> items) {
  std::vector<bool> head(items.size(), false);
  if (items.empty()) return head;
  std::vector<float> sizes;
  float top = -kInf;
  for (const TextItem* item : items) {
    sizes.push_back(item->font_size);
    top = max_skip_nan(top, item->y);
  }
  std::nth_element(
      sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end(),
      [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float body = sizes[sizes.size() / 2];
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!(std::fabs(items[i]->y - top) < kLayout.row_height)) continue;
    // Body type on the top line: no heading.
    if (!(items[i]->font_size >= kLayout.heading_size_ratio * body)) {
      return std::vector<bool>(items.size(), false);
    }
    head[i] = true;
  }
  return head;
}

// Column ranges of one stretch, cut at every gap at least 8 wide (or at
// the edge of a column's lines, see below) that no item's glyphs cross and
// that lies away from the stretch's edges, each
// column holding two lines or more; at most four columns. Empty when there
// is no such gap.
std::vector<ColumnRange> stretch_ranges(std::span<const TextItem* const> items) {
  struct Ink {
    float left;
    float right;
    float y;
  };
  std::vector<Ink> inks;
  float left = kInf;
  float right = -kInf;
  const std::vector<bool> head = opening_heading(items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const InkSpan ink = ink_span(*items[i]);
    if (head[i] || ink.blank || !(ink.right >= ink.left)) continue;
    inks.push_back({ink.left, ink.right, items[i]->y});
    left = min_skip_nan(left, ink.left);
    right = max_skip_nan(right, ink.right);
  }
  if (inks.size() < 4 || !(right - left >= kLayout.column_min_span)) return {};
  std::stable_sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) {
    return total_order_key(a.left) < total_order_key(b.left);
  });
  const float margin = kLayout.gutter_edge_share * (right - left);
  std::vector<float> cuts;
  float reach = -kInf;
  for (std::size_t k = 0; k + 1 < inks.size(); ++k) {
    reach = max_skip_nan(reach, inks[k].right);
    const float next = inks[k + 1].left;
    const float centre = (reach + next) * 0.5f;
    if (!(centre - left > margin && right - centre > margin)) continue;
    // A narrower clear strip is a gutter where several lines start at its
    // right edge, as a column's lines do and words that part by chance
    // do not.
    auto edge = [&] {
      std::size_t starts = 0;
      for (std::size_t j = k + 1; j < inks.size() && inks[j].left <= next + 1.0f; ++j) ++starts;
      return starts >= kLayout.stretch_edge_lines;
    };
    if (next - reach >= kLayout.gutter_min_width ||
        (next - reach >= kLayout.column_gutter_min && edge())) {
      cuts.push_back(centre);
    }
  }
  if (cuts.empty() || cuts.size() > 3) return {};
  std::vector<ColumnRange> ranges = ranges_between(left, cuts, right);
  // Two lines or more in every column: heights at least 3 apart.
  for (const auto& [l, r] : ranges) {
    std::vector<float> ys;
    for (const Ink& ink : inks) {
      if (ink.left >= l && ink.right <= r && !std::isnan(ink.y)) ys.push_back(ink.y);
    }
    std::sort(ys.begin(), ys.end());
    std::size_t lines = ys.empty() ? 0 : 1;
    for (std::size_t k = 1; k < ys.size(); ++k) lines += ys[k] - ys[k - 1] >= 3.0f;
    if (lines < 2) return {};
  }
  return ranges;
}

}  // namespace

namespace {

// Whether every column range is at least `stretch_width_ratio` as wide as
// the widest.
bool of_one_width(const std::vector<ColumnRange>& ranges) {
  float widest = 0.0f;
  for (const auto& [l, r] : ranges) widest = max_skip_nan(widest, r - l);
  return std::all_of(ranges.begin(), ranges.end(), [&](const ColumnRange& r) {
    return r.second - r.first >= kLayout.stretch_width_ratio * widest;
  });
}

// Whether every item of a stretch keeps within one of `ranges`, none
// running across a cut between them.
bool within_columns(std::span<const TextItem* const> items, const std::vector<ColumnRange>& ranges) {
  if (items.empty()) return false;
  for (const TextItem* item : items) {
    const InkSpan ink = ink_span(*item);
    if (ink.blank) continue;
    // The outer columns run on to the page's edges: the stretch's ranges
    // end at its own text (a centred caption), not at the columns' edges.
    const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const ColumnRange& r) {
      const bool first = &r == &ranges.front();
      const bool last = &r == &ranges.back();
      return (first || ink.left >= r.first - kLayout.stretch_column_slack) &&
             (last || ink.right <= r.second + kLayout.stretch_column_slack);
    });
    if (!inside) return false;
  }
  return true;
}

// Whether the column ranges `a` of a stretch's `items` part them where the
// page's ranges `b` do not: a gutter of `a` (a clear strip, no glyph of the
// stretch between its cut and the page's) that holds no cut of `b`. A
// stretch whose gutters the page parts at too keeps the page's columns
// (where a glyph crosses a gutter of the page's, fewer of them).
bool cuts_elsewhere(std::span<const TextItem* const> items, const std::vector<ColumnRange>& a,
                    const std::vector<ColumnRange>& b) {
  // A heading over the stretch's columns crosses its gutters as it may the page's.
  const std::vector<bool> head = opening_heading(items);
  auto clear_between = [&](float x0, float x1) {
    const float lo = min_skip_nan(x0, x1);
    const float hi = max_skip_nan(x0, x1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const InkSpan ink = ink_span(*items[i]);
      if (!head[i] && !ink.blank && ink.left < hi && ink.right > lo) return false;
    }
    return true;
  };
  for (std::size_t k = 0; k + 1 < a.size(); ++k) {
    const bool shared = std::any_of(b.begin(), b.end() - 1, [&](const ColumnRange& r) {
      return clear_between(a[k].second, r.second);
    });
    if (!shared) return true;
  }
  return false;
}

// Whether every column's text is set mostly in one type size, within
// `sidebar_type_ratio` of the others': one text set in columns, not a
// column of notes in small type beside the end of another column's text.
bool of_one_type(const std::vector<std::vector<TextLine>>& columns) {
  float smallest = kInf;
  float largest = 0.0f;
  for (const auto& lines : columns) {
    std::map<int, std::size_t> chars;
    for (const TextLine& line : lines) tally_type_sizes(line, chars);
    const float size = most_common_size(chars);
    smallest = min_skip_nan(smallest, size);
    largest = max_skip_nan(largest, size);
  }
  return largest > 0.0f && smallest >= kLayout.sidebar_type_ratio * largest;
}

float widest_column(const std::vector<ColumnRange>& ranges) {
  float widest = 0.0f;
  for (const auto& [l, r] : ranges) widest = max_skip_nan(widest, r - l);
  return widest;
}

float narrowest_column(const std::vector<ColumnRange>& ranges) {
  float narrowest = kInf;
  for (const auto& [l, r] : ranges) narrowest = min_skip_nan(narrowest, r - l);
  return narrowest;
}

// How many of `ranges` hold text of `items`.
std::size_t columns_used(std::span<const TextItem* const> items, const std::vector<ColumnRange>& ranges) {
  std::size_t used = 0;
  for (const auto& [l, r] : ranges) {
    used += std::any_of(items.begin(), items.end(), [&](const TextItem* item) {
      const InkSpan ink = ink_span(*item);
      return !ink.blank && ink.left < r && ink.right > l;
    });
  }
  return used;
}

// Whether a stretch opens with a heading: its top line set at least
// `heading_size_ratio` times the median type size of the stretch `above`.
// A section under a heading, set in two columns or more, starts afresh
// however it fits the columns above it; in one of them, it is that column
// going on beside a short one.
bool opens_with_heading(std::span<const TextItem* const> stretch,
                        std::span<const TextItem* const> above) {
  if (stretch.empty() || above.empty()) return false;
  std::vector<float> sizes;
  for (const TextItem* item : above) sizes.push_back(item->font_size);
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                   sizes.end(), [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float body = sizes[sizes.size() / 2];
  float top = -kInf;
  for (const TextItem* item : stretch) top = max_skip_nan(top, item->y);
  return std::any_of(stretch.begin(), stretch.end(), [&](const TextItem* item) {
    return std::fabs(item->y - top) < kLayout.row_height &&
           item->font_size >= kLayout.heading_size_ratio * body;
  });
}

// The stretches of a page parted by blank strips taller than `blank` type
// sizes, laid out as layout_column_stretches says; with `one_width`, only
// columns of about one width count (a section set in columns, not a
// narrower note beside the text). With `page_ranges`, only when a stretch
// is set in columns other than those, and each run of the stretches
// between such stretches goes to `rest` as one.
bool layout_stretches_at(std::vector<TextItem>& items, float blank, bool one_width,
                         float word_gap, std::vector<TextLine>& out,
                         const std::vector<ColumnRange>* page_ranges = nullptr,
                         const StretchLayout* rest = nullptr) {
  std::size_t count = 1;
  std::vector<std::size_t> section = page_sections(items, blank, 0.0f, {}, {}, count);
  std::vector<std::vector<const TextItem*>> members(count);
  for (std::size_t i = 0; i < items.size(); ++i) members[section[i]].push_back(&items[i]);
  std::vector<std::vector<ColumnRange>> ranges(count);
  std::vector<std::vector<std::vector<TextLine>>> columns(count);
  // A heading over the columns that runs across a gutter is read above
  // them (`above`); every other item in the column its glyphs' middle
  // falls in.
  std::vector<std::vector<TextLine>> heads(count);
  auto read_columns = [&](std::span<const TextItem* const> stretch,
                          const std::vector<ColumnRange>& r, std::vector<TextLine>& above) {
    std::vector<std::vector<TextItem>> column_items(r.size());
    std::vector<TextItem> across;
    // The whole heading line goes above when any of its words runs across a gutter.
    const std::vector<bool> head = opening_heading(stretch);
    bool heading_across = false;
    for (std::size_t i = 0; i < stretch.size(); ++i) {
      const InkSpan ink = ink_span(*stretch[i]);
      if (!head[i] || ink.blank) continue;
      heading_across =
          heading_across || std::any_of(r.begin(), r.end() - 1, [&](const ColumnRange& g) {
            return ink.left < g.second && ink.right > g.second;
          });
    }
    for (std::size_t i = 0; i < stretch.size(); ++i) {
      const TextItem* item = stretch[i];
      if (heading_across && head[i]) {
        across.push_back(*item);
        continue;
      }
      const InkSpan ink = ink_span(*item);
      std::size_t c = 0;
      while (c + 1 < r.size() && !((ink.left + ink.right) * 0.5f < r[c].second)) ++c;
      column_items[c].push_back(*item);
    }
    std::vector<std::vector<TextLine>> lines;
    for (auto& col : column_items) lines.push_back(group_items_into_lines(std::move(col), word_gap));
    above.clear();
    // Ragged columns pass when the text of each runs on from line to line
    // (lists of wrapped items side by side); a table's cells end raggedly
    // and run on in no column.
    const bool running = std::all_of(lines.begin(), lines.end(),
                                     [](const std::vector<TextLine>& col) { return lines_run_on(col); });
    if (!(prose_columns(lines) && (filled_columns(lines) || running))) {
      lines.clear();
    } else {
      above = group_items_into_lines(std::move(across), word_gap);
    }
    return lines;
  };
  // Two columns against the page's two, as wide, are as likely one
  // column's text going on beside the other's, parted by a chance blank.
  auto own = [&](const std::vector<ColumnRange>& r) {
    return r.size() != page_ranges->size() || r.size() >= kLayout.stretch_own_columns ||
           widest_column(r) < kLayout.stretch_width_ratio * narrowest_column(*page_ranges);
  };
  for (std::size_t s = 0; s < count; ++s) {
    ranges[s] = stretch_ranges(members[s]);
    if (one_width && !of_one_width(ranges[s])) ranges[s].clear();
  }
  // Against the page's ranges only a stretch in columns of its own counts:
  // without one, no stretch's lines need reading.
  if (page_ranges && std::none_of(ranges.begin(), ranges.end(), [&](const std::vector<ColumnRange>& r) {
        return !r.empty() && own(r);
      })) {
    return false;
  }
  bool any = false;
  for (std::size_t s = 0; s < count; ++s) {
    if (ranges[s].empty()) continue;
    columns[s] = read_columns(members[s], ranges[s], heads[s]);
    if (columns[s].empty()) continue;
    any = true;
    // The stretches below that keep within these columns (a long column
    // going on past a paragraph gap beside a short one of the same width)
    // are read with them.
    std::size_t end = s + 1;
    while (end < count && within_columns(members[end], ranges[s]) &&
           !(opens_with_heading(members[end], members[s]) &&
             columns_used(members[end], ranges[s]) >= 2)) {
      ++end;
    }
    if (end == s + 1 || !of_one_width(ranges[s])) continue;
    std::vector<const TextItem*> joined = members[s];
    for (std::size_t t = s + 1; t < end; ++t) joined.insert(joined.end(), members[t].begin(), members[t].end());
    std::vector<TextLine> joined_heads;
    std::vector<std::vector<TextLine>> joined_columns =
        read_columns(joined, ranges[s], joined_heads);
    if (joined_columns.empty()) continue;
    columns[s] = std::move(joined_columns);
    heads[s] = std::move(joined_heads);
    for (std::size_t t = s + 1; t < end; ++t) members[t].clear();
    members[s] = std::move(joined);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (section[i] > s && section[i] < end) section[i] = s;
    }
    s = end - 1;
  }
  if (!any) return false;
  if (page_ranges) {
    bool other = false;
    for (std::size_t s = 0; s < count; ++s) {
      other = other || (!columns[s].empty() && own(ranges[s]) && of_one_type(columns[s]) &&
                        cuts_elsewhere(members[s], ranges[s], *page_ranges));
    }
    if (!other) return false;
  }
  std::vector<std::vector<TextItem>> plain(count);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (columns[section[i]].empty()) plain[section[i]].push_back(std::move(items[i]));
  }
  if (rest) {
    // Each run of stretches not in columns is laid out as one.
    std::vector<TextItem> run;
    for (std::size_t s = 0; s <= count; ++s) {
      if (s < count && columns[s].empty()) {
        for (TextItem& item : plain[s]) run.push_back(std::move(item));
        continue;
      }
      if (!run.empty()) (*rest)(std::move(run));
      run.clear();
      if (s < count) append_columns(std::move(heads[s]), std::move(columns[s]), ranges[s], out);
    }
    return true;
  }
  for (std::size_t s = 0; s < count; ++s) {
    if (columns[s].empty()) {
      for (TextLine& line : group_items_into_lines(std::move(plain[s]), word_gap)) {
        out.push_back(std::move(line));
      }
    } else {
      append_columns(std::move(heads[s]), std::move(columns[s]), ranges[s], out);
    }
  }
  return true;
}

}  // namespace

// Lays out a page that is not split as a whole when some stretch of it is
// set in columns of running text: the stretches top first, those columns
// read one after the other, every other stretch as plain lines. Returns
// false, leaving `items` as they were, when no stretch has such columns.
bool layout_column_stretches(std::vector<TextItem>& items, float word_gap,
                             std::vector<TextLine>& out) {
  if (items.size() < 4) return false;
  if (layout_stretches_at(items, kStretchBlank, false, word_gap, out)) return true;
  // Columns that start under a heading or a paragraph gap, the text above
  // them running across the page (a section set in columns, its last
  // column short): the stretches parted by the gap above a heading.
  return layout_stretches_at(items, kLayout.stretch_heading_blank_sizes, true, word_gap, out);
}

bool layout_column_stretches_beside(std::vector<TextItem>& items,
                                    const std::vector<ColumnRange>& page_ranges, float word_gap,
                                    const StretchLayout& rest, std::vector<TextLine>& out) {
  if (items.size() < 4) return false;
  if (layout_stretches_at(items, kStretchBlank, false, word_gap, out, &page_ranges, &rest)) return true;
  return layout_stretches_at(items, kLayout.stretch_heading_blank_sizes, true, word_gap, out,
                             &page_ranges, &rest);
}

namespace {

// Whether `items`, dealt to `ranges` by the middle of their glyphs, make
// columns that each hold running text. Text that runs across a boundary
// (a title or a paragraph across the page above the columns) is no
// column's.
bool running_columns(std::span<const TextItem* const> items, const std::vector<ColumnRange>& ranges) {
  std::vector<std::vector<TextItem>> column_items(ranges.size());
  for (const TextItem* ref : items) {
    const TextItem& item = *ref;
    const InkSpan ink = ink_span(item);
    if (ink.blank || std::any_of(ranges.begin() + 1, ranges.end(), [&](const ColumnRange& r) {
          return ink.left < r.first && ink.right > r.first;
        })) {
      continue;
    }
    std::size_t c = 0;
    while (c + 1 < ranges.size() && !((ink.left + ink.right) * 0.5f < ranges[c].second)) ++c;
    column_items[c].push_back(item);
  }
  std::vector<std::vector<TextLine>> columns;
  for (auto& col : column_items) columns.push_back(group_items_into_lines(std::move(col), kDefaultWordGap));
  return prose_columns(columns);
}

}  // namespace

// Where a page set in stacked stretches of different columns (three
// columns over two, two over four) is cut: the height between two lines
// above which the text parts into columns at clear gutters, and below which
// it parts into columns too, but at other gutters (another count, or a
// boundary more than `stack_boundary_shift` away), each stretch spanning
// the other's columns. Where one stretch keeps the columns of the page as
// a whole (two columns over four, their middle gutter shared), the other's
// must hold running text. The cut lies at a blank wider than `stack_blank`
// type sizes, the widest such; failing one, at the widest such blank
// between two stretches of other columns that reach to the next blanks
// (a stretch between two others). Failing that, on a page not read in
// columns as a whole, a head across the page is cut from the columns of
// running text under it (see below). Nothing when the page reads as one
// set of columns.
std::optional<float> stacked_column_cut(const std::vector<TextItem>& items, std::uint32_t page) {
  if (items.size() < 2 * kLayout.column_min_items) return std::nullopt;
  std::vector<const TextItem*> down;
  down.reserve(items.size());
  for (const TextItem& item : items) {
    if (!std::isnan(item.y)) down.push_back(&item);
  }
  std::stable_sort(down.begin(), down.end(), [](const TextItem* a, const TextItem* b) {
    return total_order_key(a->y) > total_order_key(b->y);
  });
  auto differ = [](const std::vector<ColumnRange>& a, const std::vector<ColumnRange>& b) {
    if (a.size() != b.size()) return true;
    for (std::size_t k = 0; k + 1 < a.size(); ++k) {
      if (!(std::fabs(a[k].second - b[k].second) <= kLayout.stack_boundary_shift)) return true;
    }
    return false;
  };
  // Whether the text of one stretch spans two columns of the other or more
  // (each at least half covered): a stretch that keeps within one column
  // of the other is that column going on, whatever chance gaps part its
  // lines.
  auto spans = [](const std::vector<ColumnRange>& a, const std::vector<ColumnRange>& b) {
    const float left = a.front().first;
    const float right = a.back().second;
    std::size_t covered = 0;
    for (const auto& [l, r] : b) {
      covered += min_skip_nan(right, r) - max_skip_nan(left, l) >= 0.5f * (r - l) ? 1 : 0;
    }
    return covered >= 2;
  };
  const std::span<const TextItem* const> all(down);
  const std::vector<ColumnRange> whole = detect_column_ranges(all, page, false);
  std::vector<float> sizes;
  sizes.reserve(down.size());
  for (const TextItem* item : down) sizes.push_back(item->font_size);
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                   sizes.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float blank = kLayout.stack_blank * sizes[sizes.size() / 2];
  const std::size_t least = kLayout.column_min_items;
  std::optional<float> best;
  float widest = 0.0f;
  for (std::size_t k = least; k + least <= down.size(); ++k) {
    // At a blank between two lines wider than a line's pitch, the widest.
    const float gap = down[k - 1]->y - down[k]->y;
    if (!(gap > blank) || !(gap > widest)) continue;
    const std::vector<ColumnRange> upper = detect_column_ranges(all.first(k), page, true);
    if (upper.size() < 2) continue;
    const std::vector<ColumnRange> lower = detect_column_ranges(all.subspan(k), page, true);
    if (lower.size() < 2 || !differ(upper, lower)) continue;
    if (!spans(upper, lower) || !spans(lower, upper)) continue;
    // Where one stretch keeps the page's own columns, the other's columns
    // must each hold running text: gaps that line up in a figure's labels
    // or a form's fields part no columns.
    if (!differ(upper, whole) && !(differ(lower, whole) && running_columns(all.subspan(k), lower))) {
      continue;
    }
    if (!differ(lower, whole) && !running_columns(all.first(k), upper)) continue;
    widest = gap;
    best = (down[k - 1]->y + down[k]->y) * 0.5f;
  }
  if (best) return best;
  // A stretch between two others in other columns (two columns over four
  // over two, the middle gutter shared): the page and either side of any
  // blank as a whole part at the shared gutter alone. The stretches between
  // neighbouring blanks are compared instead (a stretch of fewer than
  // `column_min_items` items, a heading, joins the one below it), and both
  // must hold running text in their columns.
  std::vector<std::size_t> blanks;  // where each stretch after the first begins
  std::size_t start = 0;
  for (std::size_t k = 1; k < down.size(); ++k) {
    if (down[k - 1]->y - down[k]->y > blank && k - start >= least) {
      blanks.push_back(k);
      start = k;
    }
  }
  while (!blanks.empty() && down.size() - blanks.back() < least) blanks.pop_back();
  for (std::size_t j = 0; j < blanks.size(); ++j) {
    const std::size_t k = blanks[j];
    const std::size_t from = j > 0 ? blanks[j - 1] : 0;
    const std::size_t to = j + 1 < blanks.size() ? blanks[j + 1] : down.size();
    const float gap = down[k - 1]->y - down[k]->y;
    if (!(gap > widest)) continue;
    const std::span<const TextItem* const> above = all.subspan(from, k - from);
    const std::span<const TextItem* const> below = all.subspan(k, to - k);
    const std::vector<ColumnRange> upper = detect_column_ranges(above, page, true);
    if (upper.size() < 2) continue;
    const std::vector<ColumnRange> lower = detect_column_ranges(below, page, true);
    if (lower.size() < 2 || !differ(upper, lower)) continue;
    if (!spans(upper, lower) || !spans(lower, upper)) continue;
    if (!running_columns(above, upper) || !running_columns(below, lower)) continue;
    widest = gap;
    best = (down[k - 1]->y + down[k]->y) * 0.5f;
  }
  if (best || whole.size() >= 2) return best;
  // A head across the page (a title, an abstract, a figure and its caption)
  // over columns of running text: its lines across the gutter hide the
  // gutter from the page as a whole. The highest blank below which the text
  // parts into columns of running text of about one width, no line running
  // across them, and above which it does not part so, cuts the head from the
  // columns. The columns are those the lower stretch is laid out by, alone.
  for (std::size_t k = 1; k + least <= down.size(); ++k) {
    if (!(down[k - 1]->y - down[k]->y > blank)) continue;
    const std::span<const TextItem* const> below = all.subspan(k);
    const std::vector<ColumnRange> lower = detect_column_ranges(below, page, false);
    if (lower.size() < 2 || !of_one_width(lower) ||
        !differ(detect_column_ranges(all.first(k), page, true), lower)) {
      continue;
    }
    if (within_columns(below, lower) && running_columns(below, lower)) {
      return (down[k - 1]->y + down[k]->y) * 0.5f;
    }
  }
  return best;
}

}  // namespace tarnwick::pdf::text::layout_detail
