#include "pdf/tables/detect_lines.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "pdf/interpret/item_extent.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/section_rows.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

// tan 2 degrees: the slope a ruling line may have.
constexpr float kMaxSlope = 0.03492077f;

std::vector<float> positions(const std::vector<RulingLine>& lines) {
  std::vector<float> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(l.position);
  return out;
}

}  // namespace

std::size_t count_long_segments(std::span<const RulingLine> lines, float span, float share) {
  std::size_t n = 0;
  const float min_length = share * span;
  for (const auto& l : lines) {
    if (l.end - l.start > min_length) ++n;
  }
  return n;
}

namespace {

// Pieces of one rule drawn one cell at a time: same position within this,
// ends at most this far apart.
constexpr float kPiecePositionSlack = 1.0f;
constexpr float kPieceGap = 2.0f;
// Rules that reach this close to each other touch.
constexpr float kTouch = 3.0f;
// An outer column or row without its own rule: at least two rules reach this
// far past the outermost rule across them.
constexpr float kOpenSide = 10.0f;
// Crossings examined while grouping the rules of a page; past this the page's
// rules stay one group.
constexpr std::size_t kMaxCrossingTests = 200'000;
// Item-in-band tests that the search for columns of text under rules may spend on a page.
constexpr std::size_t kMaxColumnTests = 50'000'000;
// Item pairs on one baseline compared to find where each item's text stops.
constexpr std::size_t kMaxReachTests = 2'000'000;

// Collinear pieces that continue each other become one line.
std::vector<RulingLine> join_pieces(std::vector<RulingLine> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const RulingLine& a, const RulingLine& b) {
    if (total_less(a.position, b.position)) return true;
    if (total_less(b.position, a.position)) return false;
    return total_less(a.start, b.start);
  });
  std::vector<RulingLine> out;
  std::size_t i = 0;
  while (i < lines.size()) {
    // Lines of one position run, sorted by start.
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].position - lines[j - 1].position <= kPiecePositionSlack) ++j;
    std::vector<RulingLine> run(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                lines.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(run.begin(), run.end(), [](const RulingLine& a, const RulingLine& b) {
      return total_less(a.start, b.start);
    });
    std::vector<RulingLine> joined;
    std::vector<std::size_t> pieces;
    for (const auto& l : run) {
      if (!joined.empty() && l.start <= joined.back().end + kPieceGap) {
        RulingLine& last = joined.back();
        last.position = (last.position * static_cast<float>(pieces.back()) + l.position) /
                        static_cast<float>(pieces.back() + 1);
        last.end = detail::nan_max(last.end, l.end);
        ++pieces.back();
      } else {
        joined.push_back(l);
        pieces.push_back(1);
      }
    }
    out.insert(out.end(), joined.begin(), joined.end());
    i = j;
  }
  return out;
}

bool crosses(const RulingLine& h, const RulingLine& v) {
  return v.position >= h.start - kTouch && v.position <= h.end + kTouch &&
         h.position >= v.start - kTouch && h.position <= v.end + kTouch;
}

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
  std::size_t root = i;
  while (parent[root] != root) root = parent[root];
  while (parent[i] != root) {
    std::size_t next = parent[i];
    parent[i] = root;
    i = next;
  }
  return root;
}

struct RuleGroup {
  std::vector<RulingLine> horizontal;
  std::vector<RulingLine> vertical;
  // The bands (low y, high y) between an open side and the outermost rule.
  std::vector<std::pair<float, float>> open_bands;
  // The columns (left x, right x) between an open side and the outermost
  // rule: no rule parts the columns in them.
  std::vector<std::pair<float, float>> open_columns;
  // Where text set across a column rule is cut: at the rules drawn, and at
  // the rules that stand where the text leaves white space only within the
  // body whose white space they follow. Empty: at every column rule.
  std::vector<RulingLine> cutting;
};

// Groups of rules that cross or touch one another, each a candidate table,
// top group first. Groups without a vertical rule are left out.
std::vector<RuleGroup> group_rules(const std::vector<RulingLine>& horizontal,
                                   const std::vector<RulingLine>& vertical) {
  const std::size_t nh = horizontal.size();
  std::vector<std::size_t> parent(nh + vertical.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  // Verticals by x, so each horizontal looks only at those within its span.
  std::vector<std::size_t> by_x(vertical.size());
  for (std::size_t i = 0; i < by_x.size(); ++i) by_x[i] = i;
  std::stable_sort(by_x.begin(), by_x.end(), [&](std::size_t a, std::size_t b) {
    return total_less(vertical[a].position, vertical[b].position);
  });
  std::size_t tests = 0;
  for (std::size_t h = 0; h < nh; ++h) {
    const RulingLine& hl = horizontal[h];
    auto first = std::partition_point(by_x.begin(), by_x.end(), [&](std::size_t v) {
      return vertical[v].position < hl.start - kTouch;
    });
    for (auto it = first; it != by_x.end() && vertical[*it].position <= hl.end + kTouch; ++it) {
      if (++tests > kMaxCrossingTests) return {RuleGroup{horizontal, vertical, {}, {}, {}}};
      if (!crosses(hl, vertical[*it])) continue;
      std::size_t a = find_root(parent, h);
      std::size_t b = find_root(parent, nh + *it);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  std::vector<RuleGroup> groups;
  std::vector<std::size_t> group_of(parent.size(), SIZE_MAX);
  auto group = [&](std::size_t i) -> RuleGroup& {
    std::size_t root = find_root(parent, i);
    if (group_of[root] == SIZE_MAX) {
      group_of[root] = groups.size();
      groups.emplace_back();
    }
    return groups[group_of[root]];
  };
  for (std::size_t h = 0; h < nh; ++h) group(h).horizontal.push_back(horizontal[h]);
  for (std::size_t v = 0; v < vertical.size(); ++v) group(nh + v).vertical.push_back(vertical[v]);
  std::erase_if(groups, [](const RuleGroup& g) { return g.vertical.empty(); });
  // Top first: each group's top is found once, not at every comparison.
  std::vector<std::pair<float, std::size_t>> tops;
  tops.reserve(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    float t = -std::numeric_limits<float>::infinity();
    for (const auto& v : groups[g].vertical) t = detail::nan_max(t, v.end);
    tops.emplace_back(t, g);
  }
  std::stable_sort(tops.begin(), tops.end(),
                   [](const auto& a, const auto& b) { return total_greater(a.first, b.first); });
  std::vector<RuleGroup> ordered;
  ordered.reserve(groups.size());
  for (const auto& [t, g] : tops) ordered.push_back(std::move(groups[g]));
  return ordered;
}

// Whether the groups of rules are two or more plain boxes (two rules each
// way, none inside) of unlike extents across: a diagram's frame and boxes,
// which rule no table together. A table boxed row by row keeps one extent.
bool is_drawing_of_boxes(const std::vector<RuleGroup>& groups) {
  if (groups.size() < 2) return false;
  float left = 0.0f;
  float right = 0.0f;
  bool unlike = false;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const RuleGroup& g = groups[k];
    if (g.horizontal.size() != 2 || g.vertical.size() != 2) return false;
    const float l = std::min(g.vertical[0].position, g.vertical[1].position);
    const float r = std::max(g.vertical[0].position, g.vertical[1].position);
    if (k > 0) unlike = unlike || std::fabs(l - left) > kTouch || std::fabs(r - right) > kTouch;
    left = l;
    right = r;
  }
  return unlike;
}

// The second smallest of the values (the smallest when there is one).
float second_lowest(std::vector<float> v) {
  detail::sort_ascending(v);
  return v.size() >= 2 ? v[1] : v[0];
}

float second_highest(std::vector<float> v) {
  detail::sort_descending(v);
  return v.size() >= 2 ? v[1] : v[0];
}

// Rules that no stroke draws on the open sides of a group: where at least two
// rules run on past the outermost rule across them, their common reach is a
// side of the table, as if ruled from end to end of the group.
void add_open_sides(RuleGroup& g) {
  float left = std::numeric_limits<float>::infinity();
  float right = -left;
  float bottom = left;
  float top = -left;
  std::vector<float> starts;
  std::vector<float> ends;
  float outer_low = left;
  float outer_high = -left;
  for (const auto& h : g.horizontal) {
    left = detail::nan_min(left, h.start);
    right = detail::nan_max(right, h.end);
    bottom = detail::nan_min(bottom, h.position);
    top = detail::nan_max(top, h.position);
    starts.push_back(h.start);
    ends.push_back(h.end);
  }
  for (const auto& v : g.vertical) {
    left = detail::nan_min(left, v.position);
    right = detail::nan_max(right, v.position);
    bottom = detail::nan_min(bottom, v.start);
    top = detail::nan_max(top, v.end);
    outer_low = detail::nan_min(outer_low, v.position);
    outer_high = detail::nan_max(outer_high, v.position);
  }
  std::vector<RulingLine> sides;
  if (const float x = second_lowest(starts); x < outer_low - kOpenSide) {
    sides.push_back({x, bottom, top});
    g.open_columns.emplace_back(x, outer_low);
  }
  if (const float x = second_highest(ends); x > outer_high + kOpenSide) {
    sides.push_back({x, bottom, top});
    g.open_columns.emplace_back(outer_high, x);
  }
  starts.clear();
  ends.clear();
  outer_low = std::numeric_limits<float>::infinity();
  outer_high = -outer_low;
  for (const auto& v : g.vertical) {
    starts.push_back(v.start);
    ends.push_back(v.end);
  }
  for (const auto& h : g.horizontal) {
    outer_low = detail::nan_min(outer_low, h.position);
    outer_high = detail::nan_max(outer_high, h.position);
  }
  if (const float y = second_lowest(starts); y < outer_low - kOpenSide) {
    g.horizontal.push_back({y, left, right});
    g.open_bands.emplace_back(y, outer_low);
  }
  if (const float y = second_highest(ends); y > outer_high + kOpenSide) {
    g.horizontal.push_back({y, left, right});
    g.open_bands.emplace_back(outer_high, y);
  }
  g.vertical.insert(g.vertical.end(), sides.begin(), sides.end());
}

// The number of lines the baselines `ys` stand on (within 2 units is one).
std::size_t count_lines(std::vector<float> ys) {
  detail::sort_descending(ys);
  std::size_t lines = 0;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (i == 0 || ys[i - 1] - ys[i] > 2.0f) ++lines;
  }
  return lines;
}

// A column of row labels set left of a grid whose rules reach it only at
// the header (a stub column): where a rule runs on left past the grid's
// outermost column rule and the text between its reach and that rule stands
// on three lines or more, with no text running across the reach, the reach
// is a side of the table, and the row rules that end at the grid run on to
// it.
void add_stub_column(RuleGroup& g, std::span<const TextItem> items, std::uint32_t page) {
  float outer = std::numeric_limits<float>::infinity();
  float bottom = outer;
  float top = -outer;
  for (const auto& v : g.vertical) {
    outer = detail::nan_min(outer, v.position);
    bottom = detail::nan_min(bottom, v.start);
    top = detail::nan_max(top, v.end);
  }
  float reach = outer;
  for (const auto& h : g.horizontal) reach = detail::nan_min(reach, h.start);
  if (!(reach < outer - kOpenSide)) return;
  std::vector<float> lines;
  for (const auto& it : items) {
    if (it.page != page || it.y < bottom || it.y > top) continue;
    const float right = it.x + it.width;
    if (it.x < reach - 2.0f && right > reach) return;  // text runs across the reach
    if (it.x >= reach - 2.0f && right <= outer + 2.0f) lines.push_back(it.y);
  }
  if (count_lines(std::move(lines)) < kTables.stub_lines) return;
  for (auto& h : g.horizontal) {
    if (std::fabs(h.start - outer) <= kTouch) h.start = reach;
  }
  g.vertical.push_back({reach, bottom, top});
}

// Index of the first interval between edges that holds v with 2 units of
// slack on each side (ascending edges, or descending when `down`), or none.
std::optional<std::size_t> interval_of(const std::vector<float>& edges, float v, bool down) {
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const float low = down ? edges[i + 1] : edges[i];
    const float high = down ? edges[i] : edges[i + 1];
    if (low - 2.0f <= v && v <= high + 2.0f) return i;
  }
  return std::nullopt;
}

// Row edges with the rows that the ruling leaves out. A line of text that
// runs across two or more columns of a ruled row is a row line. A ruled row
// that holds most of the table's row lines, with two or more columns three
// lines deep and not all its text in bold (a tall header over a short body),
// is a body of unruled rows framed as one: it is split midway between its
// row lines. Below the first ruled row, such a body whose lines
// fill every one of three or more columns on two or more lines holds an
// entry per full line, each with the wrapped lines under it: it is split
// just above each full line. Otherwise a ruled row whose lines stand in
// blocks, a blank line or more apart, holds an entry per block that opens
// across two or more columns (a group label over its entries, each with its
// wrapped lines) and opens in the first column: it is split midway across
// each such gap, and those rows are as sure as ruled ones. With
// `line_rows` (rules that part groups of rows, drawn across the table
// only), every row line below the header opens a row. Tables ruled
// entry by entry, cells wrapped in one column and two lines beside a centred
// cell split nothing.
struct UnruledRows {
  std::vector<float> edges;
  bool sure = true;  // every added edge divides entries set a blank line apart
  // The baselines of the group labels that open rows of their own.
  std::vector<float> labels;
  // A baseline of each band that no added edge splits.
  std::vector<float> kept;
};
UnruledRows add_unruled_rows(std::span<const TextItem> items, const std::vector<float>& col_edges,
                             const std::vector<float>& row_edges, std::uint32_t page,
                             bool line_rows) {
  const std::size_t bands = row_edges.size() - 1;
  std::vector<std::vector<std::pair<float, std::size_t>>> placed(bands);
  // Per ruled row: the left end of the first column's text on each line.
  std::vector<std::vector<std::pair<float, float>>> first_x(bands);
  // Per ruled row: the lines of the first column's text set in bold.
  std::vector<std::vector<float>> first_bold(bands);
  // Per ruled row: whether all its text is set in bold (a header).
  std::vector<bool> all_bold(bands, true);
  for (const auto& it : items) {
    if (it.page != page) continue;
    auto col = interval_of(col_edges, it.x + it.width * 0.5f, false);
    auto row = interval_of(row_edges, it.y, true);
    if (col && row) {
      placed[*row].push_back({it.y, *col});
      all_bold[*row] = all_bold[*row] && it.bold;
      if (*col == 0) first_x[*row].emplace_back(it.y, it.x);
      if (*col == 0 && it.bold) first_bold[*row].push_back(it.y);
    }
  }
  // Per ruled row: its row lines, and whether two columns run three deep.
  std::vector<std::vector<float>> row_lines(bands);
  std::vector<bool> running(bands, false);
  // Per ruled row: the lines with text in every column, each with the line
  // right above it in the row.
  std::vector<std::vector<std::pair<float, std::optional<float>>>> full_lines(bands);
  // Per ruled row: every line, top first, with the number of its columns
  // and whether it holds text in the first; and the gaps between the lines
  // of each column in all rows.
  struct Line {
    float y;
    std::size_t columns;
    bool first;
    float x;  // the left end of its first column's text, when `first`
    bool bold;  // its first column's text is set in bold
    bool row_line;  // among the band's row lines (a NaN line matches none)
  };
  std::vector<std::vector<Line>> all_lines(bands);
  std::vector<float> pitches;
  const std::size_t ncols = col_edges.size() - 1;
  std::size_t total = 0;
  for (std::size_t r = 0; r < bands; ++r) {
    auto& band = placed[r];
    std::stable_sort(band.begin(), band.end(),
                     [](const auto& a, const auto& b) { return total_greater(a.first, b.first); });
    std::vector<std::size_t> lines_per_column(col_edges.size());
    // The last line of each column so far: the pitch is read down a column,
    // past text centred beside it.
    std::vector<std::optional<float>> column_above(col_edges.size());
    std::size_t i = 0;
    std::optional<float> above;
    while (i < band.size()) {
      const float line = band[i].first;
      std::vector<std::size_t> cols;
      std::size_t j = i;
      for (; j < band.size() && line - band[j].first <= 2.0f; ++j) cols.push_back(band[j].second);
      std::sort(cols.begin(), cols.end());
      cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
      if (cols.size() >= 2) {
        row_lines[r].push_back(line);
        for (std::size_t c : cols) ++lines_per_column[c];
      }
      if (ncols >= 3 && cols.size() == ncols) full_lines[r].emplace_back(line, above);
      for (std::size_t c : cols) {
        if (column_above[c]) pitches.push_back(*column_above[c] - line);
        column_above[c] = line;
      }
      float x = std::numeric_limits<float>::infinity();
      for (const auto& [y, left] : first_x[r]) {
        if (std::fabs(y - line) <= 2.0f) x = detail::nan_min(x, left);
      }
      const bool bold = std::any_of(first_bold[r].begin(), first_bold[r].end(),
                                    [&](float y) { return std::fabs(y - line) <= 2.0f; });
      all_lines[r].push_back(
          {line, cols.size(), cols.front() == 0, x, bold, cols.size() >= 2 && !std::isnan(line)});
      above = line;
      i = j;
    }
    running[r] = std::count_if(lines_per_column.begin(), lines_per_column.end(),
                               [](std::size_t n) { return n >= 3; }) >= 2;
    total += row_lines[r].size();
  }
  // The table's line pitch: the lower quartile of the gaps down its
  // columns, most of which part wrapped lines, some entries.
  float pitch = 0.0f;
  if (!pitches.empty()) {
    detail::sort_ascending(pitches);
    pitch = pitches[pitches.size() / 4];
  }
  UnruledRows out;
  out.edges.push_back(row_edges.front());
  auto& edges = out.edges;
  for (std::size_t r = 0; r < bands; ++r) {
    const auto& lines = row_lines[r];
    // The band under the top rule is the header, unless its lines fill
    // every column three deep or more, not all in bold: entries of the
    // body, their header set above the top rule (a title over a booktabs
    // table).
    const bool body_on_top =
        r == 0 && !all_bold[0] && ncols >= 2 &&
        static_cast<std::size_t>(std::count_if(all_lines[0].begin(), all_lines[0].end(),
                                               [&](const Line& l) { return l.columns == ncols; })) >=
            kTables.body_top_lines;
    if (line_rows && (r > 0 || body_on_top)) {
      // Rules part groups of rows only: below the header, each row line
      // opens a row, the lines above it up to the last row line wrap.
      // A line of the first column alone set left of the row line under
      // it, or in bold over it, is a group's label: a row of its own.
      // Rows set apart by padding show it above the lines that fill every
      // column; a partial line closer than that under the line above is the
      // rest of that row's wrapped cells.
      const auto& all = all_lines[r];
      std::vector<float> full_gaps;
      for (std::size_t k = 1; k < all.size(); ++k) {
        if (all[k].columns == ncols) full_gaps.push_back(all[k - 1].y - all[k].y);
      }
      float row_pitch = 0.0f;
      if (!full_gaps.empty()) {
        detail::sort_ascending(full_gaps);
        row_pitch = full_gaps[full_gaps.size() / 2];
      }
      for (std::size_t k = 1; k < all.size(); ++k) {
        const bool label_above = all[k - 1].columns == 1 && all[k - 1].first && all[k].first &&
                                 (all[k - 1].x < all[k].x - 2.0f || (all[k - 1].bold && !all[k].bold));
        const bool wrapped = !label_above && all[k].columns < ncols &&
                             kTables.padded_row_gap * (all[k - 1].y - all[k].y) < row_pitch;
        if (all[k].columns >= 2 && !wrapped && all[k].row_line &&
            (all[k].y < lines.front() || label_above)) {
          // The label parts from the rows above it too.
          if (label_above && k >= 2) edges.push_back((all[k - 2].y + all[k - 1].y) * 0.5f);
          if (label_above) out.labels.push_back(all[k - 1].y);
          edges.push_back(all[k].y + 0.6f * (all[k - 1].y - all[k].y));
        }
      }
      out.sure = out.sure && lines.size() < 2;
    } else if (running[r] && !all_bold[r] && 2 * lines.size() > total) {
      for (std::size_t k = 1; k < lines.size(); ++k) edges.push_back((lines[k - 1] + lines[k]) * 0.5f);
      out.sure = out.sure && lines.size() < 2;
    } else if (r > 0 && full_lines[r].size() >= 2 && 2 * lines.size() > total) {
      for (std::size_t k = 1; k < full_lines[r].size(); ++k) {
        const auto& [line, prev] = full_lines[r][k];
        edges.push_back(line + 0.6f * (*prev - line));
      }
      out.sure = false;
    } else if (pitch > 0.0f) {
      const auto& all = all_lines[r];
      for (std::size_t k = 1; k < all.size(); ++k) {
        const float gap = all[k - 1].y - all[k].y;
        if (gap > kTables.blank_line_gap * pitch && all[k].columns >= 2 && all[k].first) {
          edges.push_back((all[k - 1].y + all[k].y) * 0.5f);
        }
      }
    }
    // A band left whole under a rules-only frame is ruled above and below:
    // its row stands on its own, also once the table's rows are unsure
    // (a group's label centred across the columns between two rules).
    if (line_rows && edges.back() == row_edges[r] && !all_lines[r].empty()) {
      out.kept.push_back(all_lines[r].front().y);
    }
    edges.push_back(row_edges[r + 1]);
  }
  return out;
}

// For each edge, which of the intervals between `spans` a rule at that edge
// covers for more than half its length. Rules are looked up by position,
// so each rule is weighed against the intervals of at most two edges.
std::vector<std::vector<bool>> ruled_intervals(std::vector<RulingLine> rules,
                                               const std::vector<float>& edges,
                                               const std::vector<float>& spans, bool descending) {
  std::stable_sort(rules.begin(), rules.end(), [](const RulingLine& a, const RulingLine& b) {
    return total_less(a.position, b.position);
  });
  const std::size_t n = spans.size() - 1;
  std::vector<std::vector<bool>> out(edges.size(), std::vector<bool>(n, false));
  for (std::size_t e = 0; e < edges.size(); ++e) {
    auto it = std::partition_point(rules.begin(), rules.end(), [&](const RulingLine& l) {
      return l.position < edges[e] - 3.0f;
    });
    for (; it != rules.end() && it->position <= edges[e] + 3.0f; ++it) {
      for (std::size_t i = 0; i < n; ++i) {
        const float low = descending ? spans[i + 1] : spans[i];
        const float high = descending ? spans[i] : spans[i + 1];
        const float covered = std::min(it->end, high) - std::max(it->start, low);
        if (covered > 0.5f * (high - low)) out[e][i] = true;
      }
    }
  }
  return out;
}

void join_cell(std::string& into, std::string& from) {
  if (from.empty()) return;
  text::join_wrapped_line(into, from);
  from.clear();
}

// Whether the cells [first, last] of row `r` hold labels side by side: two
// or more of them hold text, each one line of it, all on one baseline.
bool labels_side_by_side(const std::vector<std::vector<std::string>>& cells,
                         std::span<const std::pair<float, float>> baselines, std::size_t r,
                         std::size_t first, std::size_t last) {
  const std::size_t ncols = cells[r].size();
  if (baselines.size() != cells.size() * ncols) return false;
  std::size_t filled = 0;
  float low = 0.0f;
  float high = 0.0f;
  for (std::size_t c = first; c <= last; ++c) {
    if (cells[r][c].empty()) continue;
    const auto [lo, hi] = baselines[r * ncols + c];
    low = filled == 0 ? lo : std::min(low, lo);
    high = filled == 0 ? hi : std::max(high, hi);
    ++filled;
  }
  return filled >= 2 && high - low <= kTables.side_label_drift;
}

// A cell whose column rule stops short of it spans the cell to its left:
// its text joins that cell's, which starts the span. Labels set side by
// side on one line across the span (a header's group labels over a row
// without its column rules) each keep the column they stand over.
void join_unruled_columns(std::vector<std::vector<std::string>>& cells,
                          const std::vector<float>& col_edges, const std::vector<float>& row_edges,
                          const std::vector<RulingLine>& vertical,
                          std::span<const std::pair<float, float>> baselines = {}) {
  // ruled_cols[c][r]: the rule at column edge c bounds row r.
  const auto ruled_cols = ruled_intervals(vertical, col_edges, row_edges, true);
  for (std::size_t r = 0; r < cells.size(); ++r) {
    for (std::size_t last = cells[r].size(); last-- > 0;) {
      std::size_t first = last;
      while (first > 0 && !ruled_cols[first][r]) --first;
      if (first < last && !labels_side_by_side(cells, baselines, r, first, last)) {
        for (std::size_t c = last; c > first; --c) join_cell(cells[r][c - 1], cells[r][c]);
      }
      last = first;
      if (last == 0) break;
    }
  }
}

// A cell whose rule stops short of it spans the neighbouring cell: its text
// joins that of the cell above, or of the cell to its left, which starts the
// span; the cells it spans are left empty. Text set wholly in the lower part
// of a cell spanning rows (a header label set at the foot of a cell over a
// row of spanning headings and the row under them) stays in the row where it
// is set.
void join_spanned_cells(std::vector<std::vector<std::string>>& cells,
                        std::span<const std::pair<float, float>> baselines,
                        const std::vector<float>& col_edges, const std::vector<float>& row_edges,
                        const std::vector<RulingLine>& horizontal,
                        const std::vector<RulingLine>& vertical) {
  join_unruled_columns(cells, col_edges, row_edges, vertical, baselines);
  // ruled_rows[r][c]: the rule at row edge r bounds column c.
  const auto ruled_rows = ruled_intervals(horizontal, row_edges, col_edges, false);
  for (std::size_t r = cells.size(); r-- > 1;) {
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      if (!ruled_rows[r][c] && !cells[r - 1][c].empty()) join_cell(cells[r - 1][c], cells[r][c]);
    }
  }
}

// Items cut where a column rule runs through their text, with the index
// of the item each piece comes from.
struct CutItems {
  std::vector<TextItem> items;
  std::vector<std::size_t> source;
};

// The cuts of one item's text nearest to where the rules at `xs` cross it:
// the widest run of white space whose place in the text lies within a fifth
// of the text of where the rule crosses the item, the nearest of equally
// wide ones. Code point offsets [start, end).
std::vector<std::pair<std::size_t, std::size_t>> cuts_at(const std::vector<char32_t>& text,
                                                         float x, float width,
                                                         const std::vector<float>& xs) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < text.size();) {
    if (!detail::is_white_space(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && detail::is_white_space(text[j])) ++j;
    if (i > 0 && j < text.size()) runs.emplace_back(i, j);
    i = j;
  }
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const float n = static_cast<float>(text.size());
  for (float cross : xs) {
    const float at = (cross - x) / width;
    // The widest run wins: a cell gap set as one string is often wider than
    // a word space, and the place of a text's narrow and wide characters is
    // only estimated.
    std::optional<std::size_t> best;
    float best_distance = 0.2f;
    std::size_t best_length = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const float centre = static_cast<float>(runs[k].first + runs[k].second) * 0.5f / n;
      const float d = std::fabs(centre - at);
      const std::size_t length = runs[k].second - runs[k].first;
      if (d <= 0.2f && (length > best_length || (length == best_length && d <= best_distance))) {
        best = k;
        best_distance = d;
        best_length = length;
      }
    }
    if (best && (out.empty() || out.back() != runs[*best])) out.push_back(runs[*best]);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The runs of `spaced_cell_gap` spaces or more inside `text`, with text on
// both sides; code point offsets [start, end).
std::vector<std::pair<std::size_t, std::size_t>> spaced_runs(const std::vector<char32_t>& text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != U' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] == U' ') ++j;
    const bool inside = i > 0 && j < text.size();
    if (inside && j - i >= kTables.spaced_cell_gap) out.emplace_back(i, j);
    i = j;
  }
  return out;
}

// How far each item's text reaches: its width, but no further than the
// start of the next item on its baseline. The advance of a trailing space
// that word spacing widens (a justified line) runs on under the next cell's
// text; the glyphs stop before it. A text set again over itself a little to
// the right (a bold struck twice) starts within its first part and clips
// nothing.
std::vector<float> text_reaches(std::span<const TextItem> items, std::uint32_t page) {
  std::vector<float> reach(items.size());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < items.size(); ++i) {
    reach[i] = items[i].x + items[i].width;
    if (items[i].page == page) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return detail::total_less(items[a].y, items[b].y);
  });
  // Pairs compared; past this (thousands of items on one baseline) the
  // remaining items keep their widths.
  std::size_t tests = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TextItem& it = items[order[k]];
    const float slack = kTables.same_baseline * it.font_size;
    for (std::size_t j = k + 1; j < order.size() && items[order[j]].y - it.y <= slack; ++j) {
      if (++tests > kMaxReachTests) return reach;
      const TextItem& o = items[order[j]];
      if (o.x > it.x + kTables.overprint_share * it.width) reach[order[k]] = std::min(reach[order[k]], o.x);
      if (it.x > o.x + kTables.overprint_share * o.width) reach[order[j]] = std::min(reach[order[j]], it.x);
    }
  }
  return reach;
}

// A text drawn across a column rule is the text of two cells that the page
// set as one string: it is cut at the white space nearest each rule that
// runs through it. Nothing when no item is cut.
std::optional<CutItems> cut_at_rules(std::span<const TextItem> items,
                                     std::span<const RulingLine> vertical,
                                     std::uint32_t page) {
  std::optional<CutItems> out;
  const std::string gap(kTables.spaced_cell_gap, ' ');
  auto crossed_before = [&](const TextItem& it, float right) {
    return std::any_of(vertical.begin(), vertical.end(), [&](const RulingLine& v) {
      return v.position > it.x + 2.0f && v.position < right - 2.0f && it.y >= v.start &&
             it.y <= v.end;
    });
  };
  // An item's reach ends at its own right end or before it: where no rule
  // crosses any item's drawn extent and no run of spaces parts one, nothing
  // is cut, and the reaches are not worked out.
  if (std::none_of(items.begin(), items.end(), [&](const TextItem& it) {
        return it.page == page && it.width > 0.0f &&
               (crossed_before(it, it.x + it.width) || it.text.find(gap) != std::string::npos);
      })) {
    return out;
  }
  const std::vector<float> reach = text_reaches(items, page);
  std::vector<float> xs;
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  std::vector<char32_t> text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    xs.clear();
    if (it.page == page && it.width > 0.0f) {
      for (const auto& v : vertical) {
        if (v.position > it.x + 2.0f && v.position < reach[i] - 2.0f &&
            it.y >= v.start && it.y <= v.end) {
          xs.push_back(v.position);
        }
      }
    }
    cuts.clear();
    text.clear();
    if (!xs.empty()) {
      std::sort(xs.begin(), xs.end());
      text = detail::code_points(it.text);
      cuts = cuts_at(text, it.x, reach[i] - it.x, xs);
    }
    // Cells set as one string apart by a run of spaces: labels side by side
    // over a row that no rule divides.
    if (it.page == page && it.width > 0.0f && it.text.find(gap) != std::string::npos) {
      if (text.empty()) text = detail::code_points(it.text);
      for (const auto& run : spaced_runs(text)) cuts.push_back(run);
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    }
    if (cuts.empty()) {
      if (out) {
        out->items.push_back(it);
        out->source.push_back(i);
      }
      continue;
    }
    if (!out) {
      out.emplace();
      out->items.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
      for (std::size_t k = 0; k < i; ++k) out->source.push_back(k);
    }
    const float n = static_cast<float>(text.size());
    const float width = reach[i] - it.x;
    std::size_t start = 0;
    cuts.emplace_back(text.size(), text.size());
    for (const auto& [cut_start, cut_end] : cuts) {
      TextItem piece = it;
      piece.text.clear();
      for (std::size_t k = start; k < cut_start; ++k) core::append_utf8(piece.text, text[k]);
      piece.x = it.x + width * static_cast<float>(start) / n;
      piece.width = width * static_cast<float>(cut_start - start) / n;
      out->items.push_back(std::move(piece));
      out->source.push_back(i);
      start = cut_end;
    }
  }
  return out;
}

// The table of one group of rules, or nothing.
std::optional<DetectedTable> table_from_rules(std::span<const TextItem> items,
                                              const std::vector<RulingLine>& horizontal,
                                              const std::vector<RulingLine>& vertical,
                                              std::uint32_t page, bool split_rows,
                                              std::span<const RulingLine> cutting = {},
                                              bool line_rows = false) {
  if (horizontal.size() < 3 || vertical.size() < 2) return std::nullopt;

  std::vector<float> row_edges = dedup_coordinates(positions(horizontal), 3.0f);
  std::vector<float> col_edges = dedup_coordinates(positions(vertical), 3.0f);
  if (col_edges.size() < 3 || col_edges.size() > 21) return std::nullopt;
  if (row_edges.size() < 3 || row_edges.size() > 80) return std::nullopt;

  const float width = col_edges.back() - col_edges.front();
  const float height = std::fabs(row_edges.back() - row_edges.front());
  if (width < 50.0f || height < 20.0f) return std::nullopt;
  if (width > 500.0f && height > 700.0f) return std::nullopt;

  if (!(count_long_segments(horizontal, width, 0.5f) > 2 ||
        count_long_segments(horizontal, width, 0.15f) > 5)) {
    return std::nullopt;
  }
  if (!(count_long_segments(vertical, height, 0.3f) > 1 ||
        count_long_segments(vertical, height, 0.1f) > 3)) {
    return std::nullopt;
  }

  detail::sort_descending(row_edges);
  const std::optional<CutItems> cut =
      split_rows ? cut_at_rules(items, cutting.empty() ? std::span<const RulingLine>(vertical) : cutting,
                                page)
                 : std::nullopt;
  const std::span<const TextItem> cell_items = cut ? std::span<const TextItem>(cut->items) : items;
  auto fill = [&] {
    GridFill g = fill_grid_from_edges(cell_items, col_edges, row_edges, page);
    if (cut) {
      for (std::size_t& i : g.item_indices) i = cut->source[i];
      g.item_indices.erase(std::unique(g.item_indices.begin(), g.item_indices.end()),
                           g.item_indices.end());
    }
    return g;
  };
  GridFill grid = fill();

  const std::size_t nrows = grid.cells.size();
  const std::size_t ncols = nrows > 0 ? grid.cells[0].size() : 0;
  std::size_t rows_with_text = 0;
  std::size_t non_empty = 0;
  std::vector<bool> column_used(ncols, false);
  for (const auto& row : grid.cells) {
    bool any = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].empty()) continue;
      any = true;
      ++non_empty;
      if (c < ncols) column_used[c] = true;
    }
    if (any) ++rows_with_text;
  }
  if (rows_with_text < 2) return std::nullopt;
  // A group's grid is held to a fuller grid: gridlines and bar outlines
  // of a chart make sparse ones.
  if (nrows * ncols > 0 && static_cast<float>(non_empty) / static_cast<float>(nrows * ncols) <
                               (split_rows ? 0.3f : 0.15f)) {
    return std::nullopt;
  }
  std::size_t used_columns = 0;
  for (bool u : column_used) used_columns += u ? 1 : 0;
  if (used_columns < 2) return std::nullopt;
  if (!split_rows) {
    // All the page's rules together may cross: a short rule (a logo's
    // strokes, say) gives a column edge that divides none of the rows far
    // from it. With the cells it does not bound joined, some row must still
    // hold text in two cells.
    auto joined = grid.cells;
    join_unruled_columns(joined, col_edges, row_edges, vertical);
    const bool two_cells = std::any_of(joined.begin(), joined.end(), [](const auto& row) {
      return std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); }) >= 2;
    });
    if (!two_cells) return std::nullopt;
  }

  std::size_t on_page = 0;
  for (const auto& it : items) {
    if (it.page == page) ++on_page;
  }
  // A group's rules frame its table on their own: it may hold few of the
  // items of a page of running text.
  if (!split_rows && on_page > 0 &&
      static_cast<float>(grid.item_indices.size()) / static_cast<float>(on_page) < 0.2f) {
    return std::nullopt;
  }

  // A form ruled at an even pitch is no table; a group's grid of three or
  // more columns whose cells are nearly all filled is one, however even its
  // rows (a label and value form has two).
  const bool full = split_rows && ncols >= 3 &&
                    static_cast<float>(non_empty) >= 0.75f * static_cast<float>(nrows * ncols);
  if (row_edges.size() > 4 && !full) {
    std::vector<float> gaps;
    for (std::size_t i = 0; i + 1 < row_edges.size(); ++i) {
      gaps.push_back(std::fabs(row_edges[i] - row_edges[i + 1]));
    }
    float sum = 0.0f;
    for (float g : gaps) sum += g;
    const float mean = sum / static_cast<float>(gaps.size());
    if (mean > 0.1f) {
      float var = 0.0f;
      for (float g : gaps) {
        const float d = g - mean;
        var += d * d;
      }
      var /= static_cast<float>(gaps.size());
      if (std::sqrt(var) / mean < 0.02f) return std::nullopt;
    }
  }

  bool split = false;
  std::vector<bool> label_rows;
  if (split_rows) {
    UnruledRows unruled = add_unruled_rows(cell_items, col_edges, row_edges, page, line_rows);
    if (unruled.edges.size() != row_edges.size()) {
      split = !unruled.sure;
      row_edges = std::move(unruled.edges);
      grid = fill();
      label_rows.assign(grid.cells.size(), false);
      for (const auto* ys : {&unruled.labels, &unruled.kept}) {
        for (float y : *ys) {
          if (auto r = interval_of(row_edges, y, true); r && *r < label_rows.size()) {
            label_rows[*r] = true;
          }
        }
      }
    } else {
      join_spanned_cells(grid.cells, grid.baselines, col_edges, row_edges, horizontal, vertical);
    }
  }
  std::vector<float> rows(row_edges.begin(), row_edges.end() - 1);
  DetectedTable table = build_detected_table(std::move(col_edges), std::move(rows),
                                             std::move(grid.cells), std::move(grid.item_indices));
  // The rows of a group are ruled, and so sure are entries set a blank line
  // apart; those of a body split at its lines are not.
  table.ruled_rows = split_rows && !split;
  table.label_rows = std::move(label_rows);
  return table;
}

// Where a group has an open side, the band between it and the outermost
// rule is bounded by no rule: the upper and lower sides of the boxes drawn
// there (a shaded header row, say) divide its rows.
void add_box_sides(RuleGroup& g, std::span<const PdfRect> boxes, std::uint32_t page) {
  if (g.open_bands.empty()) return;
  float left = std::numeric_limits<float>::infinity();
  float right = -left;
  for (const auto& h : g.horizontal) {
    left = detail::nan_min(left, h.start);
    right = detail::nan_max(right, h.end);
  }
  for (const auto& r : boxes) {
    if (r.page != page) continue;
    const float x0 = detail::nan_min(r.x, r.x + r.width);
    const float x1 = detail::nan_max(r.x, r.x + r.width);
    if (!(x1 - x0 >= 2.0f && x0 >= left - kTouch && x1 <= right + kTouch)) continue;
    for (const float y : {detail::nan_min(r.y, r.y + r.height), detail::nan_max(r.y, r.y + r.height)}) {
      for (const auto& [low, high] : g.open_bands) {
        if (y > low + kTouch && y < high - kTouch) g.horizontal.push_back({y, x0, x1});
      }
    }
  }
}

// Column rules where the rules draw none: the white space that runs down
// the body of a table framed by row rules alone (rules across its top,
// under its header and at its foot). The body is the band between two
// rules that holds the most lines, `body_lines` or more of them in two
// columns or more; a column boundary is the middle of every
// gap at least `column_gap` wide between the text of its lines, a gap that
// at most one line in `gap_crossers` runs across (a line set as one string).
// The table's sides close it: rules from the lowest to the highest rule at
// `left`, at each boundary and at `right`. The boundaries' rules again,
// reaching over the body only, say where text set across them is cut.
struct TextColumns {
  std::vector<RulingLine> rules;
  std::vector<RulingLine> cutting;
};
// Two or more figures apart by white space, none after the first a bare
// group of three digits (the thousands of "1 000 000").
bool is_figure_run(std::string_view text) {
  const auto pieces = detail::split_white_space(text);
  if (pieces.size() < 2) return false;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::string_view p = pieces[k];
    bool digit = false;
    bool digits_only = true;
    for (char c : p) {
      const bool d = c >= '0' && c <= '9';
      digit = digit || d;
      digits_only = digits_only && d;
      if (!d && c != ',' && c != '.' && c != '-' && c != '+' && c != '%' && c != '(' && c != ')') {
        return false;
      }
    }
    if (!digit || (k > 0 && digits_only && p.size() == 3)) return false;
  }
  return true;
}

// Whether a white space between two pieces of `it`'s text stands, by its
// share of the text, between `left` and `right`.
bool breaks_within(const TextItem& it, float left, float right) {
  const std::string_view text = it.text;
  if (text.empty() || !(it.width > 0.0f)) return false;
  const float per_byte = it.width / static_cast<float>(text.size());
  const auto pieces = detail::split_white_space(text);
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    const auto end = static_cast<float>(pieces[k - 1].data() + pieces[k - 1].size() - text.data());
    const auto start = static_cast<float>(pieces[k].data() - text.data());
    const float at = it.x + 0.5f * (end + start) * per_byte;
    if (at > left && at < right) return true;
  }
  return false;
}

TextColumns text_column_rules(std::span<const TextItem> items, std::uint32_t page,
                              std::vector<float> rows, float left, float right) {
  detail::sort_descending(rows);
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](float a, float b) { return std::fabs(a - b) <= 3.0f; }),
             rows.end());
  if (rows.size() < 2) return {};
  // The items of each band between two rules, in item order. The rules
  // descend: each item's band is found by bisection, where they are all
  // finite.
  std::vector<std::vector<const TextItem*>> bands(rows.size() - 1);
  const bool finite = std::all_of(rows.begin(), rows.end(), [](float r) { return std::isfinite(r); });
  for (const auto& it : items) {
    if (it.page != page || !(it.x >= left - 2.0f && it.x + it.width <= right + 2.0f)) continue;
    if (finite) {
      const auto above = static_cast<std::size_t>(
          std::partition_point(rows.begin(), rows.end(), [&](float r) { return r > it.y; }) -
          rows.begin());
      if (above >= 1 && above < rows.size() && it.y > rows[above]) bands[above - 1].push_back(&it);
      continue;
    }
    for (std::size_t b = 0; b + 1 < rows.size(); ++b) {
      if (it.y < rows[b] && it.y > rows[b + 1]) bands[b].push_back(&it);
    }
  }
  // The band with the most lines; a band set all in bold is a header, not
  // the body (a justified header cell leaves white space down its lines
  // that no column of the body has), unless every band is.
  std::size_t body = 0;
  std::size_t most = 0;
  bool body_bold = true;
  for (std::size_t b = 0; b + 1 < rows.size(); ++b) {
    std::vector<float> ys;
    ys.reserve(bands[b].size());
    bool bold = true;
    for (const TextItem* it : bands[b]) {
      ys.push_back(it->y);
      bold = bold && it->bold && !it->mixed_bold;
    }
    if (ys.empty()) continue;
    const std::size_t lines = count_lines(std::move(ys));
    if ((body_bold && !bold) || (bold == body_bold && lines > most)) {
      most = lines;
      body = b;
      body_bold = bold;
    }
  }
  if (most < kTables.body_lines) return {};
  // Coverage of x by the body's text: +1 where a span starts, -1 past its
  // end; the runs of low coverage at least `column_gap` wide are the gaps.
  const int allowed = static_cast<int>(most / kTables.gap_crossers);
  auto gaps = [&](bool skip_runs) {
    std::vector<std::pair<float, int>> events;
    for (const TextItem* it : bands[body]) {
      if (skip_runs && is_figure_run(it->text)) continue;
      const text::InkSpan ink = text::ink_span(*it);
      if (ink.blank || !(ink.right > ink.left)) continue;
      events.emplace_back(ink.left, 1);
      events.emplace_back(ink.right, -1);
    }
    std::sort(events.begin(), events.end());
    std::vector<std::pair<float, float>> out;
    int depth = 0;
    float open_at = 0.0f;  // where the current low-coverage run began
    bool open = false;
    bool started = false;
    for (const auto& [x, d] : events) {
      const int before = depth;
      depth += d;
      if (started && before > allowed && depth <= allowed) {
        open = true;
        open_at = x;
      }
      if (open && before <= allowed && depth > allowed) {
        if (x - open_at >= kTables.column_gap) out.emplace_back(open_at, x);
        open = false;
      }
      started = started || depth > allowed;
    }
    return out;
  };
  std::vector<float> bounds;
  for (const auto& [l, r] : gaps(false)) bounds.push_back((l + r) * 0.5f);
  // Figures set as one string a space apart ("1,249,752 1,364,492") on many
  // lines hide the gap between their columns: a gap the other text leaves
  // is one too when each such string reaches across it from both sides and
  // breaks at a space inside it.
  for (const auto& [l, r] : gaps(true)) {
    const float mid = (l + r) * 0.5f;
    bool parted = true;
    bool crossed = false;
    for (const TextItem* it : bands[body]) {
      if (!parted) break;
      if (!is_figure_run(it->text)) continue;
      const text::InkSpan ink = text::ink_span(*it);
      if (ink.blank || ink.right <= l || ink.left >= r) continue;
      crossed = true;
      parted = ink.left < l && ink.right > r && breaks_within(*it, l, r);
    }
    const bool known = std::any_of(bounds.begin(), bounds.end(), [&](float b) {
      return std::fabs(b - mid) < kTables.column_gap;
    });
    if (parted && crossed && !known) bounds.push_back(mid);
  }
  std::sort(bounds.begin(), bounds.end());
  if (bounds.empty()) return {};
  // The body's lines must fill two columns or more, enough of them: the
  // labels of a form's fields stand one to a line.
  // Every column holds a letter or a digit somewhere: a column of bullets
  // or dashes is the marks of the text beside it.
  std::vector<std::pair<float, std::size_t>> cells;  // (line, column)
  std::vector<bool> worded(bounds.size() + 1, false);
  for (const TextItem* it : bands[body]) {
    const float cx = it->x + it->width * 0.5f;
    const auto column = static_cast<std::size_t>(
        std::upper_bound(bounds.begin(), bounds.end(), cx) - bounds.begin());
    cells.emplace_back(it->y, column);
    if (detail::has_letter(it->text) || std::any_of(it->text.begin(), it->text.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) {
      worded[column] = true;
    }
  }
  if (std::find(worded.begin(), worded.end(), false) != worded.end()) return {};
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::size_t row_lines = 0;
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t j = i;
    bool two = false;
    for (; j < cells.size() && cells[i].first - cells[j].first <= 2.0f; ++j) {
      two = two || cells[j].second != cells[i].second;
    }
    if (two) ++row_lines;
    i = j;
  }
  if (row_lines < kTables.body_lines) return {};
  TextColumns out;
  out.rules.push_back({left, rows.back(), rows.front()});
  for (float x : bounds) {
    out.rules.push_back({x, rows.back(), rows.front()});
    out.cutting.push_back({x, rows[body + 1], rows[body]});
  }
  out.rules.push_back({right, rows.back(), rows.front()});
  return out;
}

// The columns that the text keeps apart where no rule parts them: between
// an open side and the outermost column rule, and inside a ruled column
// whose body stands in columns of its own (figures for men and women under
// one ruled heading).
void add_open_column_rules(RuleGroup& g, std::span<const TextItem> items, std::uint32_t page) {
  std::vector<RulingLine> added;
  std::vector<RulingLine> cutting;
  std::vector<std::pair<float, float>> spans = g.open_columns;
  const std::vector<float> xs = dedup_coordinates(positions(g.vertical), 3.0f);
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) spans.emplace_back(xs[i], xs[i + 1]);
  // Each span walks every item once per band; past the budget no more
  // columns are sought, so a page of many rules and spans stays bounded.
  std::size_t tests = 0;
  for (const auto& [left, right] : spans) {
    tests += items.size() * (g.horizontal.size() + 1);
    if (tests > kMaxColumnTests) break;
    TextColumns cols = text_column_rules(items, page, positions(g.horizontal), left, right);
    if (cols.rules.size() > 2) {
      added.insert(added.end(), cols.rules.begin() + 1, cols.rules.end() - 1);
      cutting.insert(cutting.end(), cols.cutting.begin(), cols.cutting.end());
    }
  }
  if (added.empty()) return;
  g.cutting = g.vertical;
  g.cutting.insert(g.cutting.end(), cutting.begin(), cutting.end());
  g.vertical.insert(g.vertical.end(), added.begin(), added.end());
}

// The left end of the leftmost rule and the right end of the rightmost.
std::pair<float, float> rules_extent(const std::vector<RulingLine>& rules) {
  float left = std::numeric_limits<float>::infinity();
  float right = -left;
  for (const auto& h : rules) {
    left = detail::nan_min(left, h.start);
    right = detail::nan_max(right, h.end);
  }
  return {left, right};
}

// The table of rules that frame its rows but draw at most its sides, with
// the columns its text keeps apart (`known`, when they were found already
// over the rules' own extent).
std::optional<DetectedTable> table_from_row_rules(std::span<const TextItem> items,
                                                  const std::vector<RulingLine>& horizontal,
                                                  std::uint32_t page,
                                                  const TextColumns* known = nullptr) {
  TextColumns found;
  if (!known) {
    const auto [left, right] = rules_extent(horizontal);
    found = text_column_rules(items, page, positions(horizontal), left, right);
  }
  const TextColumns& cols = known ? *known : found;
  if (cols.rules.empty()) return std::nullopt;
  return table_from_rules(items, horizontal, cols.rules, page, true, cols.cutting, true);
}

// The tables of a stack of row rules (top first). A banner bar whose top
// and bottom edges are two rules of the stack heads a table of its own when
// the parts of the stack it parts set their text in different columns (two
// tables of a report, each under its named bar); at the same columns the
// stack is one table and the bar names a group of its rows.
std::vector<DetectedTable> stack_tables(std::span<const TextItem> items,
                                        const std::vector<RulingLine>& stack,
                                        std::span<const PdfRect> banners, std::uint32_t page) {
  std::vector<DetectedTable> out;
  // Where the stack parts: after the rule at a bar's top, before the rule
  // at its bottom.
  std::vector<std::size_t> cuts;
  for (std::size_t k = 0; k + 1 < stack.size(); ++k) {
    const float top = stack[k].position;
    const float bottom = stack[k + 1].position;
    const bool bar = std::any_of(banners.begin(), banners.end(), [&](const PdfRect& b) {
      return std::fabs(b.y + b.height - top) <= 1.0f && std::fabs(b.y - bottom) <= 1.0f;
    });
    if (bar) cuts.push_back(k);
  }
  if (!cuts.empty()) {
    const auto [left, right] = rules_extent(stack);
    std::vector<std::vector<RulingLine>> parts;
    std::vector<TextColumns> part_columns;  // each part's, over the stack's extent
    std::size_t from = 0;
    cuts.push_back(stack.size() - 1);
    for (std::size_t k : cuts) {
      if (k >= from + 1) {
        std::vector<RulingLine> part(stack.begin() + static_cast<std::ptrdiff_t>(from),
                                     stack.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        TextColumns cols = text_column_rules(items, page, positions(part), left, right);
        if (!cols.rules.empty()) {
          parts.push_back(std::move(part));
          part_columns.push_back(std::move(cols));
        }
      }
      from = k + 1;
    }
    bool differ = false;
    for (std::size_t k = 1; k < part_columns.size(); ++k) {
      differ = differ || part_columns[k].rules.size() != part_columns[k - 1].rules.size();
    }
    if (differ) {
      // A part too small for a table of its own is left to the detectors
      // after this one. A part as wide as the stack has its columns found
      // already.
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const auto [part_left, part_right] = rules_extent(parts[k]);
        auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        const bool same = bits(part_left) == bits(left) && bits(part_right) == bits(right);
        if (auto t = table_from_row_rules(items, parts[k], page, same ? &part_columns[k] : nullptr)) {
          out.push_back(std::move(*t));
        }
      }
      if (!out.empty()) return out;
    }
  }
  if (auto t = table_from_row_rules(items, stack, page)) out.push_back(std::move(*t));
  return out;
}

// A stack (top first) that ends at the bottom edge of a banner bar leaves
// the group the bar names open: the group runs down to the next rule under
// it that reaches across most of the stack, whatever its own extent (a
// record's last group closed by the page's foot rule). That rule, cut to the
// stack's extent, closes the stack.
void close_last_group(std::vector<RulingLine>& stack, std::span<const PdfRect> banners,
                      std::span<const RulingLine> horizontal) {
  if (stack.size() < 2) return;
  const RulingLine& last = stack.back();
  const float above = stack[stack.size() - 2].position;
  const bool bar = std::any_of(banners.begin(), banners.end(), [&](const PdfRect& b) {
    return std::fabs(b.y + b.height - above) <= 1.0f && std::fabs(b.y - last.position) <= 1.0f;
  });
  if (!bar) return;
  const float length = last.end - last.start;
  const RulingLine* next = nullptr;
  for (const RulingLine& h : horizontal) {
    if (!(h.position < last.position - 1.0f)) continue;
    const float overlap = std::min(h.end, last.end) - std::max(h.start, last.start);
    if (!(overlap >= 0.9f * length)) continue;
    if (next == nullptr || h.position > next->position) next = &h;
  }
  if (next != nullptr) stack.push_back({next->position, last.start, last.end});
}

// Stacks of row rules without column rules: rules of one extent one under
// another (a table's top, header and foot rules), no line of text between
// two of them as wide as `prose_share` of the rules. Each stack of three
// rules or more, top first.
std::vector<std::vector<RulingLine>> row_rule_stacks(std::span<const TextItem> items,
                                                     std::uint32_t page,
                                                     std::vector<RulingLine> horizontal) {
  std::erase_if(horizontal, [](const RulingLine& l) {
    return !(l.end - l.start >= kTables.row_rule_length);
  });
  std::stable_sort(horizontal.begin(), horizontal.end(), [](const RulingLine& a, const RulingLine& b) {
    return total_greater(a.position, b.position);
  });
  std::vector<bool> used(horizontal.size(), false);
  std::vector<std::vector<RulingLine>> out;
  // Items examined between rules; past this the page's stacks end.
  std::size_t tests = 0;
  for (std::size_t i = 0; i < horizontal.size(); ++i) {
    if (used[i]) continue;
    const RulingLine& first = horizontal[i];
    const float length = first.end - first.start;
    const float slack = kTables.row_rule_slack * length;
    std::vector<std::size_t> stack{i};
    for (std::size_t j = i + 1; j < horizontal.size(); ++j) {
      const RulingLine& r = horizontal[j];
      // Every step counts, so many rules of other lengths stay bounded too.
      if (++tests > kMaxCrossingTests * 10) return out;
      if (used[j] || std::fabs(r.start - first.start) > slack ||
          std::fabs(r.end - first.end) > slack) {
        continue;
      }
      const float upper = horizontal[stack.back()].position;
      tests += items.size();
      if (tests > kMaxCrossingTests * 10) return out;
      const bool prose = std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
        if (!(it.page == page && it.y < upper && it.y > r.position &&
              it.x + it.width > first.start && it.x < first.end)) {
          return false;
        }
        const text::InkSpan ink = text::ink_span(it);
        return ink.right - ink.left > kTables.prose_share * length;
      });
      if (prose) break;
      stack.push_back(j);
    }
    if (stack.size() < 3) continue;
    std::vector<RulingLine> rules;
    for (std::size_t k : stack) {
      used[k] = true;
      rules.push_back(horizontal[k]);
    }
    out.push_back(std::move(rules));
  }
  return out;
}

// The page's rules: the straight segments of 20 or longer as drawn, and
// all straight pieces joined where they continue each other, short joined
// lines left out.
struct PageRules {
  std::vector<RulingLine> horizontal;
  std::vector<RulingLine> vertical;
  std::vector<RulingLine> joined_h;
  std::vector<RulingLine> joined_v;
};
PageRules page_rules(std::span<const PdfSegment> segments, std::uint32_t page) {
  // Every straight piece, and apart from them the pieces of 20 or longer.
  PageRules out;
  std::vector<RulingLine> pieces_h;
  std::vector<RulingLine> pieces_v;
  std::vector<RulingLine>& horizontal = out.horizontal;
  std::vector<RulingLine>& vertical = out.vertical;
  for (const auto& s : segments) {
    if (s.page != page) continue;
    const float dx = s.x2 - s.x1;
    const float dy = s.y2 - s.y1;
    const bool long_enough = std::sqrt(dx * dx + dy * dy) >= 20.0f;
    // Only pieces with finite ends are sorted and joined.
    const bool finite = std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) &&
                        std::isfinite(s.y2);
    const float adx = std::fabs(dx);
    const float ady = std::fabs(dy);
    if (adx > 0.01f && ady / adx <= kMaxSlope) {
      const RulingLine l{(s.y1 + s.y2) * 0.5f, detail::nan_min(s.x1, s.x2),
                         detail::nan_max(s.x1, s.x2)};
      if (finite) pieces_h.push_back(l);
      if (long_enough) horizontal.push_back(l);
    } else if (ady > 0.01f && adx / ady <= kMaxSlope) {
      const RulingLine l{(s.x1 + s.x2) * 0.5f, detail::nan_min(s.y1, s.y2),
                         detail::nan_max(s.y1, s.y2)};
      if (finite) pieces_v.push_back(l);
      if (long_enough) vertical.push_back(l);
    }
  }
  auto short_line = [](const RulingLine& l) { return !(l.end - l.start >= 20.0f); };
  out.joined_h = join_pieces(std::move(pieces_h));
  out.joined_v = join_pieces(std::move(pieces_v));
  std::erase_if(out.joined_h, short_line);
  std::erase_if(out.joined_v, short_line);
  return out;
}

std::vector<DetectedTable> line_tables(std::span<const TextItem> items,
                                       std::span<const PdfSegment> segments,
                                       std::span<const PdfRect> boxes, std::uint32_t page,
                                       bool whole_page, bool banner_rows) {
  // The banner bars serve twice: as rules here, and to part stacks below.
  const std::vector<PdfRect> banners = banner_boxes(boxes, page);
  std::vector<PdfSegment> with_banners;
  if (banner_rows && !segments.empty()) {
    with_banners.assign(segments.begin(), segments.end());
    const std::vector<PdfSegment> edges = banner_edges(banners, page);
    with_banners.insert(with_banners.end(), edges.begin(), edges.end());
    segments = with_banners;
  }
  PageRules rules = page_rules(segments, page);
  const std::vector<RulingLine>& horizontal = rules.horizontal;
  const std::vector<RulingLine>& vertical = rules.vertical;
  const std::vector<RulingLine>& joined_h = rules.joined_h;
  const std::vector<RulingLine>& joined_v = rules.joined_v;

  // Each group of touching rules is a table of its own, its open sides
  // closed by the reach of its rules. A table ruled inside a cell of another
  // is text of that cell: it is left out rather than written twice.
  std::vector<DetectedTable> out;
  std::vector<bool> taken(items.size(), false);
  std::vector<RuleGroup> groups = group_rules(joined_h, joined_v);
  const bool drawing = is_drawing_of_boxes(groups);
  auto keep = [&](DetectedTable t) {
    if (std::any_of(t.item_indices.begin(), t.item_indices.end(),
                    [&](std::size_t i) { return taken[i]; })) {
      return;
    }
    for (std::size_t i : t.item_indices) taken[i] = true;
    out.push_back(std::move(t));
  };
  for (auto& g : groups) {
    if (g.horizontal.size() < 2) continue;
    add_open_sides(g);
    add_stub_column(g, items, page);
    add_box_sides(g, boxes, page);
    add_open_column_rules(g, items, page);
    if (auto t = table_from_rules(items, g.horizontal, g.vertical, page, true, g.cutting)) {
      keep(std::move(*t));
      continue;
    }
    // Rules that draw no column rule inside the frame: the text's columns.
    if (dedup_coordinates(positions(g.vertical), 3.0f).size() < 3) {
      std::vector<RulingLine> rows = g.horizontal;
      std::stable_sort(rows.begin(), rows.end(), [](const RulingLine& a, const RulingLine& b) {
        return total_greater(a.position, b.position);
      });
      for (auto& t : stack_tables(items, rows, banners, page)) keep(std::move(t));
    }
  }
  // Row rules that no column rule crosses, stacked: the text's columns.
  std::vector<RulingLine> uncrossed;
  if (joined_h.size() * joined_v.size() <= kMaxCrossingTests) {
    for (const auto& h : joined_h) {
      if (std::none_of(joined_v.begin(), joined_v.end(),
                       [&](const RulingLine& v) { return crosses(h, v); })) {
        uncrossed.push_back(h);
      }
    }
  }
  for (auto stack : row_rule_stacks(items, page, std::move(uncrossed))) {
    close_last_group(stack, banners, joined_h);
    for (auto& t : stack_tables(items, stack, banners, page)) keep(std::move(t));
  }
  if (!out.empty() || !whole_page || drawing) return out;
  // No group makes a table: all the page's rules, as drawn, may still.
  if (auto t = table_from_rules(items, horizontal, vertical, page, false)) out.push_back(std::move(*t));
  return out;
}

}  // namespace

std::vector<PdfRect> diagram_boxes(std::span<const PdfSegment> segments, std::uint32_t page) {
  const PageRules rules = page_rules(segments, page);
  const std::vector<RuleGroup> groups = group_rules(rules.joined_h, rules.joined_v);
  if (!is_drawing_of_boxes(groups)) return {};
  std::vector<PdfRect> out;
  for (const RuleGroup& g : groups) {
    const float left = std::min(g.vertical[0].position, g.vertical[1].position);
    const float right = std::max(g.vertical[0].position, g.vertical[1].position);
    const float bottom = std::min(g.horizontal[0].position, g.horizontal[1].position);
    const float top = std::max(g.horizontal[0].position, g.horizontal[1].position);
    out.push_back({left, bottom, right - left, top - bottom, page});
  }
  return out;
}

std::vector<DetectedTable> detect_line_tables(std::span<const TextItem> items,
                                              std::span<const PdfSegment> segments,
                                              std::uint32_t page, std::span<const PdfRect> boxes,
                                              bool banner_rows) {
  return line_tables(items, segments, boxes, page, true, banner_rows);
}

std::vector<DetectedTable> detect_rule_group_tables(std::span<const TextItem> items,
                                                    std::span<const PdfSegment> segments,
                                                    std::uint32_t page,
                                                    std::span<const PdfRect> boxes) {
  return line_tables(items, segments, boxes, page, false, false);
}

}  // namespace tarnwick::pdf::tables
