#include "pdf/layout/column_ranges.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/float_order.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/layout/skip_nan.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

using layout_detail::max_skip_nan;
using layout_detail::min_skip_nan;

namespace {

using ItemRefs = std::span<const TextItem* const>;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Histogram bins are 2 units wide; a real page needs a few thousand. Text
// placed millions of units apart has no column layout worth a histogram, and
// the cap bounds memory and the per-bin scans on hostile coordinates.
constexpr std::size_t kMaxBins = std::size_t{1} << 18;

// The narrowest blank strip, measured to the glyphs, that parts a column of
// small print from running text set close beside it.
constexpr float kNarrowGutter = 3.5f;

std::vector<const TextItem*> refs_of(std::span<const TextItem> items) {
  std::vector<const TextItem*> refs;
  refs.reserve(items.size());
  for (const TextItem& item : items) refs.push_back(&item);
  return refs;
}

// Float to bin index, saturating; NaN and negatives give 0.
std::size_t to_bin(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::size_t>(v);
}

bool is_bullet(char32_t c) {
  switch (c) {
    case 0x2022: case 0x25A0: case 0x25A1: case 0x25AA: case 0x25AB:
    case 0x25C6: case 0x25C7: case 0x25CB: case 0x25CF: case 0x25E6:
      return true;
    default:
      return false;
  }
}

// Text that is one bullet character, white space around it allowed.
bool is_lone_bullet(const TextItem& item) {
  std::string_view t = trim_white_space(item.text);
  if (t.empty()) return false;
  std::size_t len = 1;
  char32_t c = utf8_at(t, 0, len);
  return len == t.size() && is_bullet(c);
}

// Lowest and highest y of a set of items (NaN passed over).
struct YSpan {
  float bottom = kInf;
  float top = -kInf;
  void add(float y) {
    bottom = min_skip_nan(bottom, y);
    top = max_skip_nan(top, y);
  }
  void add(const YSpan& o) {
    bottom = min_skip_nan(bottom, o.bottom);
    top = max_skip_nan(top, o.top);
  }
};

// Share of the page height that two sides have in common.
float shared_height(const YSpan& a, const YSpan& b, float height) {
  float common = max_skip_nan(0.0f, min_skip_nan(a.top, b.top) - max_skip_nan(a.bottom, b.bottom));
  return common / height;
}

// Items ordered by one key, with prefix and suffix aggregates, so that the
// items on either side of any cut are summarised by a binary search.
class SideIndex {
 public:
  struct Side {
    std::size_t count = 0;
    std::size_t bullets = 0;
    YSpan ys;
  };

  // `keys[i]` belongs to `items[i]`; NaN keys are set apart.
  SideIndex(ItemRefs items, const std::vector<float>& keys) {
    std::vector<std::size_t> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (std::isnan(keys[i])) {
        nan_.count++;
        nan_.bullets += is_lone_bullet(*items[i]);
        nan_.ys.add(items[i]->y);
      } else {
        order.push_back(i);
      }
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    const std::size_t m = order.size();
    keys_.resize(m);
    prefix_.resize(m + 1);
    suffix_.resize(m + 1);
    for (std::size_t k = 0; k < m; ++k) {
      const TextItem& it = *items[order[k]];
      keys_[k] = keys[order[k]];
      prefix_[k + 1] = prefix_[k];
      prefix_[k + 1].count++;
      prefix_[k + 1].bullets += is_lone_bullet(it);
      prefix_[k + 1].ys.add(it.y);
    }
    for (std::size_t k = m; k-- > 0;) {
      const TextItem& it = *items[order[k]];
      suffix_[k] = suffix_[k + 1];
      suffix_[k].count++;
      suffix_[k].bullets += is_lone_bullet(it);
      suffix_[k].ys.add(it.y);
    }
  }

  // Items whose key is at most c (none when c is NaN).
  Side at_most(float c) const {
    if (std::isnan(c)) return {};
    std::size_t k = static_cast<std::size_t>(std::upper_bound(keys_.begin(), keys_.end(), c) -
                                             keys_.begin());
    return prefix_[k];
  }
  // Items whose key is greater than c, items with a NaN key included.
  Side greater_or_nan(float c) const {
    std::size_t k = std::isnan(c) ? 0
                                  : static_cast<std::size_t>(
                                        std::upper_bound(keys_.begin(), keys_.end(), c) -
                                        keys_.begin());
    return merged(suffix_[k], nan_);
  }
  // Items whose key is at least c (none when c is NaN).
  Side at_least(float c) const {
    if (std::isnan(c)) return {};
    std::size_t k = static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), c) -
                                             keys_.begin());
    return suffix_[k];
  }

 private:
  static Side merged(Side a, const Side& b) {
    a.count += b.count;
    a.bullets += b.bullets;
    a.ys.add(b.ys);
    return a;
  }

  std::vector<float> keys_;
  std::vector<Side> prefix_;
  std::vector<Side> suffix_;
  Side nan_;
};

// A short side that shares little of the page's height with the other side
// is still a column when it lies wholly beside that side's text and reads
// as a column of its own: a sidebar of short phrases beside the running
// text, below a title that spans the page. It must stand at least 15% of
// the page high and hold 8 items or more, and fewer than half of its items
// may stand at the height of an item of the other side: a table's label
// column shares its rows' baselines, a sidebar keeps its own line pitch.
// Its first or last line may stand a little past the other side's (by
// `short_side_overhang`): baselines beside each other differ by a hair.
bool short_side_beside(ItemRefs items, float c, bool by_centre, const SideIndex::Side& l,
                       const SideIndex::Side& r, float height) {
  const bool left_short = l.count <= r.count;
  const SideIndex::Side& small = left_short ? l : r;
  const SideIndex::Side& large = left_short ? r : l;
  if (small.count < 8 || !(small.ys.top - small.ys.bottom >= 0.15f * height)) return false;
  const float overhang = kLayout.short_side_overhang;
  if (!(small.ys.bottom >= large.ys.bottom - overhang && small.ys.top <= large.ys.top + overhang)) {
    return false;
  }
  std::vector<const TextItem*> short_items;
  std::vector<const TextItem*> other_items;
  for (const TextItem* it : items) {
    const InkSpan ink = ink_span(*it);
    bool on_left = false;
    bool on_right = false;
    if (by_centre) {
      const float centre = (ink.left + ink.right) * 0.5f;
      on_left = centre <= c;
      on_right = !on_left;
    } else {
      on_left = ink.right <= c;
      on_right = ink.left >= c;
    }
    if (left_short ? on_left : on_right) short_items.push_back(it);
    if (left_short ? on_right : on_left) other_items.push_back(it);
  }
  const std::size_t aligned = count_aligned_items(short_items, other_items, 1.0f);
  return 2 * aligned < short_items.size();
}

struct Candidate {
  Gutter gutter;
  std::size_t left = 0;
  std::size_t right = 0;
  float score() const {
    return static_cast<float>(gutter.end - gutter.start) *
           static_cast<float>(std::min(left, right));
  }
};

std::vector<ColumnRange> assign_refs(std::span<const Gutter> gutters, ItemRefs items, float left_x,
                                     float right_x, bool by_centre) {
  std::vector<ColumnRange> one{{left_x, right_x}};
  if (gutters.empty()) return one;
  YSpan all;
  for (const TextItem* it : items) all.add(it->y);
  const float height = all.top - all.bottom;

  std::vector<float> centres;
  std::vector<float> rights;
  std::vector<float> lefts;
  for (const TextItem* it : items) {
    const InkSpan ink = ink_span(*it);
    if (by_centre) {
      centres.push_back((ink.left + ink.right) * 0.5f);
    } else {
      rights.push_back(ink.right);
      lefts.push_back(ink.left);
    }
  }
  std::optional<SideIndex> by_c;
  std::optional<SideIndex> by_right;
  std::optional<SideIndex> by_left;
  if (by_centre) {
    by_c.emplace(items, centres);
  } else {
    by_right.emplace(items, rights);
    by_left.emplace(items, lefts);
  }

  std::vector<Candidate> candidates;
  // Gutters turned down only for a short side that shares the other's
  // baselines, with their centres.
  std::vector<std::pair<Candidate, float>> short_beside;
  for (const Gutter& g : gutters) {
    float c = ((left_x + 2.0f * static_cast<float>(g.start)) +
               (left_x + 2.0f * static_cast<float>(g.end))) *
              0.5f;
    SideIndex::Side l;
    SideIndex::Side r;
    if (by_centre) {
      l = by_c->at_most(c);
      r = by_c->greater_or_nan(c);
    } else {
      l = by_right->at_most(c);
      r = by_left->at_least(c);
    }
    std::size_t larger = std::max(l.count, r.count);
    std::size_t smaller = std::min(l.count, r.count);
    if (larger < 10 || smaller < 3) continue;
    const SideIndex::Side& small_side = l.count <= r.count ? l : r;
    // A column of lone bullets beside its list is no text column.
    if (static_cast<float>(small_side.bullets) / static_cast<float>(smaller) >= 0.8f) continue;
    if (height > 0.0f && shared_height(l.ys, r.ys, height) < 0.3f &&
        !short_side_beside(items, c, by_centre, l, r, height)) {
      short_beside.push_back({{g, l.count, r.count}, c});
      continue;
    }
    candidates.push_back({g, l.count, r.count});
  }
  // The short last column of a section filled column by column shares the
  // baselines of the column beside it: its gutter stands one column pitch
  // (the spacing of two accepted gutters, within `column_pitch_slack`) from
  // an accepted gutter, the columns set on one grid.
  if (candidates.size() >= 2 && !short_beside.empty()) {
    auto centre = [&](const Gutter& g) {
      return left_x + static_cast<float>(g.start + g.end);
    };
    std::vector<float> accepted;
    for (const Candidate& cand : candidates) accepted.push_back(centre(cand.gutter));
    std::sort(accepted.begin(), accepted.end());
    for (const auto& [cand, c] : short_beside) {
      bool on_grid = false;
      for (std::size_t k = 1; k < accepted.size(); ++k) {
        const float pitch = accepted[k] - accepted[k - 1];
        on_grid = on_grid || std::fabs(c - accepted.back() - pitch) <= kLayout.column_pitch_slack ||
                  std::fabs(accepted.front() - c - pitch) <= kLayout.column_pitch_slack;
      }
      if (on_grid) candidates.push_back(cand);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
      return total_order_key(centre(a.gutter)) < total_order_key(centre(b.gutter));
    });
  }
  if (candidates.empty()) return one;
  if (candidates.size() > 3) {
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return total_order_key(candidates[a].score()) > total_order_key(candidates[b].score());
    });
    order.resize(3);
    std::sort(order.begin(), order.end());
    std::vector<Candidate> kept;
    for (std::size_t i : order) kept.push_back(candidates[i]);
    candidates = std::move(kept);
  }
  std::vector<ColumnRange> ranges;
  float from = left_x;
  for (const Candidate& cand : candidates) {
    float boundary =
        left_x + (static_cast<float>(cand.gutter.start + cand.gutter.end) * 0.5f) * 2.0f;
    ranges.push_back({from, boundary});
    from = boundary;
  }
  ranges.push_back({from, right_x});
  return ranges;
}

std::vector<ColumnRange> split_refs(ItemRefs items, float left_x, float right_x) {
  const float span = right_x - left_x;
  if (span < kLayout.column_min_span) return {};
  struct Interval {
    float x;
    float right;
  };
  std::vector<Interval> intervals;
  intervals.reserve(items.size());
  for (const TextItem* it : items) {
    const InkSpan ink = ink_span(*it);
    intervals.push_back({ink.left, ink.right});
  }
  std::stable_sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
    return total_order_key(a.x) < total_order_key(b.x);
  });
  float reach = -kInf;
  float best = 0.0f;
  float split = 0.0f;
  for (std::size_t k = 0; k + 1 < intervals.size(); ++k) {
    reach = max_skip_nan(reach, intervals[k].right);
    float gap = intervals[k + 1].x - reach;
    if (gap > best) {
      best = gap;
      split = (intervals[k + 1].x + reach) * 0.5f;
    }
  }
  if (best < kLayout.widest_gap_min) return {};
  if (split - left_x < kLayout.widest_gap_edge_share * span ||
      right_x - split < kLayout.widest_gap_edge_share * span) {
    return {};
  }
  std::size_t left = 0;
  std::size_t right = 0;
  YSpan ly;
  YSpan ry;
  for (const TextItem* it : items) {
    const InkSpan ink = ink_span(*it);
    float cx = (ink.left + ink.right) * 0.5f;
    if (cx <= split) {
      ++left;
      ly.add(it->y);
    } else {
      ++right;
      ry.add(it->y);
    }
  }
  if (std::max(left, right) < 10 || std::min(left, right) < 3) return {};
  float common =
      max_skip_nan(0.0f, min_skip_nan(ly.top, ry.top) - max_skip_nan(ly.bottom, ry.bottom));
  float whole =
      max_skip_nan(1.0f, max_skip_nan(ly.top, ry.top) - min_skip_nan(ly.bottom, ry.bottom));
  if (common / whole < kLayout.widest_gap_shared_height) return {};
  return {{left_x, split}, {split, right_x}};
}

bool validate_refs(std::span<const ColumnRange> ranges, ItemRefs items) {
  for (const auto& [left, right] : ranges) {
    const float width = right - left;
    if (width < kLayout.column_min_width) return false;
    std::vector<const TextItem*> members;
    for (const TextItem* it : items) {
      float cx = it->x + estimated_item_width(*it) * 0.5f;
      if (cx >= left && cx <= right) members.push_back(it);
    }
    if (members.size() < 8) return false;
    std::stable_sort(members.begin(), members.end(), [](const TextItem* a, const TextItem* b) {
      return total_order_key(a->y) > total_order_key(b->y);
    });
    std::size_t lines = 0;
    std::size_t wide = 0;
    float line_y = 0.0f;
    float lo = kInf;
    float hi = -kInf;
    auto close_line = [&] {
      if (max_skip_nan(0.0f, hi - lo) >= kLayout.column_wide_line * width) ++wide;
    };
    for (std::size_t k = 0; k < members.size(); ++k) {
      const TextItem& it = *members[k];
      if (k == 0 || !(std::fabs(line_y - it.y) < 3.0f)) {
        if (k != 0) close_line();
        ++lines;
        line_y = it.y;
        lo = kInf;
        hi = -kInf;
      }
      lo = min_skip_nan(lo, max_skip_nan(it.x, left));
      hi = max_skip_nan(hi, min_skip_nan(it.x + estimated_item_width(it), right));
    }
    close_line();
    if (lines < 8) return false;
    if (static_cast<float>(wide) / static_cast<float>(lines) < kLayout.column_wide_lines) return false;
    if (static_cast<float>(members.size()) / static_cast<float>(lines) >
        kLayout.column_items_per_line) {
      return false;
    }
  }
  return true;
}

// Mean-of-window smoothing of the histogram (window of five bins, cut at the ends).
std::vector<float> smooth(const std::vector<std::uint32_t>& counts) {
  const std::size_t b = counts.size();
  std::vector<float> s(b);
  for (std::size_t i = 0; i < b; ++i) {
    std::size_t lo = i >= 2 ? i - 2 : 0;
    std::size_t hi = std::min(i + 2, b - 1);
    std::uint64_t sum = 0;
    for (std::size_t j = lo; j <= hi; ++j) sum += counts[j];
    s[i] = static_cast<float>(sum) / static_cast<float>(hi - lo + 1);
  }
  return s;
}

struct Valley {
  std::size_t bin;
  float value;
  float depth;
};

std::vector<Valley> find_valleys(const std::vector<float>& s, float span) {
  std::vector<Valley> valleys;
  const std::size_t b = s.size();
  if (b <= 50) return valleys;
  const float margin = 0.05f * span;
  for (std::size_t i = 25; i < b - 25; ++i) {
    const float v = s[i];
    if (!(v >= 1.0f)) continue;
    bool local_min = true;
    for (std::size_t j = i - 3; j <= i + 3; ++j) {
      if (!(s[j] >= v - 0.5f)) {
        local_min = false;
        break;
      }
    }
    if (!local_min) continue;
    float l = 0.0f;
    float r = 0.0f;
    for (std::size_t j = i - 25; j < i; ++j) l = max_skip_nan(l, s[j]);
    for (std::size_t j = i + 1; j <= i + 25; ++j) r = max_skip_nan(r, s[j]);
    if (l < 20.0f || r < 20.0f) continue;
    const float low = std::min(l, r);
    const float high = std::max(l, r);
    if (low / high < 0.4f) continue;
    const float depth = v / low;
    if (!(depth < 0.6f)) continue;
    const float at = static_cast<float>(i * 2);
    if (!(at > margin && at < span - margin)) continue;
    valleys.push_back({i, v, depth});
  }
  return valleys;
}

// The valley region to try as a gutter, or nothing when no valley was found.
std::optional<Gutter> choose_valley_region(const std::vector<Valley>& valleys, std::size_t bins) {
  if (valleys.empty()) return std::nullopt;
  std::vector<Gutter> regions;
  std::size_t rep = 0;
  for (std::size_t k = 0; k < valleys.size(); ++k) {
    if (k > 0 && valleys[k].bin - valleys[k - 1].bin <= 5) {
      if (valleys[k].depth < valleys[rep].depth) rep = k;
      continue;
    }
    if (k > 0) {
      std::size_t r = valleys[rep].bin;
      regions.push_back({r >= 2 ? r - 2 : 0, std::min(r + 3, bins)});
    }
    rep = k;
  }
  std::size_t r = valleys[rep].bin;
  regions.push_back({r >= 2 ? r - 2 : 0, std::min(r + 3, bins)});
  if (regions.size() == 1) return regions.front();
  // Score each region by the deepest valley near its middle; valley bins
  // are distinct and ascending, so a binary search finds the few in reach.
  std::size_t best = 0;
  float best_score = kInf;
  for (std::size_t g = 0; g < regions.size(); ++g) {
    std::size_t mid = (regions[g].start + regions[g].end) / 2;
    std::size_t from = mid >= 5 ? mid - 5 : 0;
    auto it = std::lower_bound(valleys.begin(), valleys.end(), from,
                               [](const Valley& v, std::size_t b) { return v.bin < b; });
    float score = kInf;
    for (; it != valleys.end() && it->bin <= mid + 5; ++it) score = std::min(score, it->depth);
    if (g == 0 || score < best_score) {
      best = g;
      best_score = score;
    }
  }
  return regions[best];
}

// The type sizes of the text that ends just left of a strip and of the
// text that starts just right of it, from the glyph ends and starts of the
// items that hold words (two or more: a line's run of text, not a lone
// letter or mark), sorted once.
class TextEdges {
 public:
  explicit TextEdges(ItemRefs items) {
    for (const TextItem* it : items) {
      const InkSpan ink = ink_span(*it);
      if (ink.blank || std::isnan(ink.left) || std::isnan(ink.right) ||
          !(it->font_size > 0.0f) || !holds_words(it->text)) {
        continue;
      }
      ends_.push_back({ink.right, it->font_size});
      starts_.push_back({ink.left, it->font_size});
      if (ink.right - ink.left >= kLayout.column_line_ems * it->font_size) {
        line_ends_.push_back(ends_.back());
        line_starts_.push_back(starts_.back());
      }
    }
    for (auto* edges : {&ends_, &starts_, &line_ends_, &line_starts_}) {
      std::sort(edges->begin(), edges->end(), by_edge);
    }
  }

  // Whether the text within a few units left of `from` and right of `to`
  // is set in clearly different sizes: the median of one side's sizes at
  // most 0.85 of the other's, three items or more on each side.
  bool sizes_differ(float from, float to) const {
    const float l = median_size(ends_, from - kReach, from);
    const float r = median_size(starts_, to, to + kReach);
    if (!(l > 0.0f) || !(r > 0.0f)) return false;
    return std::min(l, r) <= 0.85f * std::max(l, r);
  }

  // Whether a strip is the gutter between columns of lines: lines of a
  // column's width (`column_line_ems` type sizes or more) start at one edge right
  // of it (within a unit of `to`) on several lines, as a column's lines do
  // and words or cells that happen to line up do not, and as many such
  // lines end just left of it.
  bool column_edge(float from, float to) const {
    const auto lines = static_cast<std::ptrdiff_t>(kLayout.column_edge_lines);
    return to - from >= kLayout.column_gutter_min &&
           count(line_starts_, to - 0.5f, to + 1.0f) >= lines &&
           count(line_ends_, from - kReach, from + 0.5f) >= lines;
  }

 private:
  static constexpr float kReach = 10.0f;

  using Edges = std::vector<std::pair<float, float>>;

  // The entries with lo <= edge <= hi.
  static std::pair<Edges::const_iterator, Edges::const_iterator> within(const Edges& edges,
                                                                       float lo, float hi) {
    return {std::lower_bound(edges.begin(), edges.end(), std::pair<float, float>{lo, 0.0f}, by_edge),
            std::upper_bound(edges.begin(), edges.end(), std::pair<float, float>{hi, 0.0f}, by_edge)};
  }

  static std::ptrdiff_t count(const Edges& edges, float lo, float hi) {
    const auto [first, last] = within(edges, lo, hi);
    return last - first;
  }

  static bool holds_words(std::string_view text) {
    std::string_view t = trim_white_space(text);
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] != ' ') return true;
    }
    return false;
  }

  static bool by_edge(const std::pair<float, float>& a, const std::pair<float, float>& b) {
    return a.first < b.first;
  }

  // The median size of the entries with lo <= edge <= hi; 0 below three.
  static float median_size(const Edges& edges, float lo, float hi) {
    const auto [first, last] = within(edges, lo, hi);
    if (last - first < 3) return 0.0f;
    std::vector<float> sizes;
    for (auto it = first; it != last; ++it) sizes.push_back(it->second);
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                     sizes.end());
    return sizes[sizes.size() / 2];
  }

  std::vector<std::pair<float, float>> ends_;    // glyph end, type size
  std::vector<std::pair<float, float>> starts_;  // glyph start, type size
  std::vector<std::pair<float, float>> line_ends_;    // the same of lines a column wide
  std::vector<std::pair<float, float>> line_starts_;
};

std::vector<ColumnRange> ranges_of_page(const std::vector<const TextItem*>& page_items,
                                        bool gutters_only);

}  // namespace

std::vector<ColumnRange> detect_column_ranges(std::span<const TextItem> items, std::uint32_t page,
                                              bool gutters_only) {
  return detect_column_ranges(refs_of(items), page, gutters_only);
}

std::vector<ColumnRange> detect_column_ranges(std::span<const TextItem* const> items,
                                              std::uint32_t page, bool gutters_only) {
  std::vector<const TextItem*> page_items;
  page_items.reserve(items.size());
  for (const TextItem* it : items) {
    if (it->page == page) page_items.push_back(it);
  }
  return ranges_of_page(page_items, gutters_only);
}

namespace {

std::vector<ColumnRange> ranges_of_page(const std::vector<const TextItem*>& page_items,
                                        bool gutters_only) {
  const std::size_t n = page_items.size();
  if (n == 0) return {};
  float left_x = kInf;
  float right_x = -kInf;
  for (const TextItem* it : page_items) {
    left_x = min_skip_nan(left_x, it->x);
    right_x = max_skip_nan(right_x, it->x + estimated_item_width(*it));
  }
  const float span = right_x - left_x;
  const std::vector<ColumnRange> one{{left_x, right_x}};
  if (span < kLayout.column_min_span || n < kLayout.column_min_items) return one;

  // Coverage histogram, filled through a difference array so that wide items
  // cost no more than narrow ones.
  std::vector<Gutter> gutters;
  std::vector<std::uint32_t> counts;
  const float bins_f = std::ceil(span * 0.5f);
  if (std::isfinite(span) && bins_f <= static_cast<float>(kMaxBins)) {
    const std::size_t bins = static_cast<std::size_t>(bins_f);
    std::vector<std::int64_t> diff(bins + 1, 0);
    // The glyph edges inside the bins at either side of a run of bins: the
    // rightmost end of the text whose coverage stops at bin b, the leftmost
    // start of the text whose coverage begins there.
    std::vector<float> ends_at(bins + 1, -kInf);
    std::vector<float> starts_at(bins + 1, kInf);
    // The same coverage by the items too wide for the histogram.
    std::vector<std::int64_t> wide_diff(bins + 1, 0);
    const float too_wide = 0.6f * span;
    for (const TextItem* it : page_items) {
      const InkSpan ink = ink_span(*it);
      if (ink.blank) continue;
      std::size_t first = std::min(to_bin(std::floor((ink.left - left_x) * 0.5f)), bins);
      std::size_t end = std::min(to_bin(std::ceil((ink.right - left_x) * 0.5f)), bins);
      if (estimated_item_width(*it) > too_wide) {
        if (first < end) {
          wide_diff[first] += 1;
          wide_diff[end] -= 1;
        }
        continue;
      }
      if (first < end) {
        diff[first] += 1;
        diff[end] -= 1;
        ends_at[end] = max_skip_nan(ends_at[end], ink.right);
        starts_at[first] = min_skip_nan(starts_at[first], ink.left);
      }
    }
    counts.resize(bins);
    std::vector<std::int64_t> wide_counts(bins);
    std::int64_t run = 0;
    std::int64_t wide_run = 0;
    std::uint32_t peak = 0;
    for (std::size_t b = 0; b < bins; ++b) {
      run += diff[b];
      wide_run += wide_diff[b];
      counts[b] = static_cast<std::uint32_t>(run);
      wide_counts[b] = wide_run;
      peak = std::max(peak, counts[b]);
    }
    const auto threshold = static_cast<std::uint32_t>(static_cast<float>(peak) * kLayout.gutter_blank_share);
    const float margin = kLayout.gutter_edge_share * span;
    std::optional<TextEdges> edges;
    std::size_t b = 0;
    while (b < bins) {
      if (counts[b] > threshold) {
        ++b;
        continue;
      }
      std::size_t start = b;
      while (b < bins && counts[b] <= threshold) ++b;
      const float offset = (static_cast<float>(start + b) * 0.5f) * 2.0f;
      // The blank strip is measured to the glyphs on either side, not in
      // whole bins: a strip 8 wide that the bins happen to cut into three
      // empty bins and two part-filled ones is as wide a gutter as any. Half
      // a unit is allowed for the rounding of the glyph widths. The lines
      // too wide for the histogram must leave such a strip as clear as the
      // bins are: lines of running text across it make it a gap between
      // words that happen to line up.
      const float from =
          ends_at[start] > -kInf ? ends_at[start] : left_x + 2.0f * static_cast<float>(start);
      const float to = starts_at[b] < kInf ? starts_at[b] : left_x + 2.0f * static_cast<float>(b);
      auto measured_strip = [&](float at_least) {
        if (!(to - from >= at_least)) return false;
        for (std::size_t k = start; k < b; ++k) {
          if (wide_counts[k] > static_cast<std::int64_t>(threshold)) return false;
        }
        return true;
      };
      // A narrower strip parts columns only between text of two sizes: a
      // column of captions in small print set close beside running text.
      // Within one size it is as likely a gap between words or cells that
      // line up.
      // So does a strip at the edge of a column of lines, whatever lines run
      // across the page above or below the columns.
      auto narrow_strip = [&] {
        if (!(to - from >= kNarrowGutter)) return false;
        if (!edges) edges.emplace(page_items);
        return (measured_strip(kNarrowGutter) && edges->sizes_differ(from, to)) ||
               edges->column_edge(from, to);
      };
      if (offset > margin && offset < span - margin &&
          (static_cast<float>((b - start) * 2) >= kLayout.gutter_min_width ||
           (static_cast<float>((b - start) * 2) >= kLayout.gutter_measured_bins &&
            measured_strip(kLayout.gutter_measured_width)) ||
           narrow_strip())) {
        // Two strips parted by a sliver of text too narrow to be a column
        // (a mark or the end of a word of a line across the page above
        // the columns, set in the gutter) are one gutter.
        if (!gutters.empty() &&
            static_cast<float>((start - gutters.back().end) * 2) < kLayout.gutter_sliver_width) {
          gutters.back().end = b;
        } else {
          gutters.push_back({start, b});
        }
      }
    }
  }

  if (!gutters.empty() || n < 100 || gutters_only) {
    auto ranges = assign_refs(gutters, page_items, left_x, right_x, true);
    if (ranges.size() >= 2) return ranges;
    ranges = assign_refs(gutters, page_items, left_x, right_x, false);
    if (ranges.size() >= 2) return ranges;
    if (gutters_only) return one;
    ranges = split_refs(page_items, left_x, right_x);
    if (!ranges.empty()) return ranges;
    return one;
  }

  if (!counts.empty()) {
    const std::vector<Valley> valleys = find_valleys(smooth(counts), span);
    if (auto region = choose_valley_region(valleys, counts.size())) {
      const Gutter only[1] = {*region};
      auto ranges = assign_refs(only, page_items, left_x, right_x, true);
      if (ranges.size() >= 2 && validate_refs(ranges, page_items)) return ranges;
    }
  }
  auto ranges = split_refs(page_items, left_x, right_x);
  if (!ranges.empty()) return ranges;
  return one;
}

}  // namespace

std::vector<ColumnRange> assign_items_to_gutter_columns(std::span<const Gutter> gutters,
                                                        std::span<const TextItem> items,
                                                        float left_x, float right_x,
                                                        bool by_centre) {
  return assign_refs(gutters, refs_of(items), left_x, right_x, by_centre);
}

std::vector<ColumnRange> split_at_widest_gap(std::span<const TextItem> items, float left_x,
                                             float right_x) {
  return split_refs(refs_of(items), left_x, right_x);
}

bool validate_column_layout(std::span<const ColumnRange> ranges, std::span<const TextItem> items) {
  return validate_refs(ranges, refs_of(items));
}

namespace {

bool is_numeric_char(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case ',': case '.': case '-': case '+': case '%': case '(': case ')':
    case U'\u20AC': case '$': case U'\u00A3': case U'\u00A5':
      return true;
    default:
      return false;
  }
}

bool is_numeric_item(const TextItem& item) {
  std::string_view t = trim_white_space(item.text);
  if (t.empty()) return false;
  std::size_t numeric = 0;
  std::size_t all = 0;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t len = 1;
    char32_t c = utf8_at(t, i, len);
    i += len == 0 ? 1 : len;
    ++all;
    numeric += is_numeric_char(c);
  }
  return static_cast<float>(numeric) / static_cast<float>(all) >= 0.6f;
}

// Sorted start positions and right edges of the items that can cross a
// position, so that crossings of a split are counted by binary search.
class Crossings {
 public:
  explicit Crossings(std::span<const TextItem> items) {
    for (const TextItem& it : items) {
      const float e = it.x + it.width;
      // Only items with x < e can have a position strictly inside them.
      if (it.width > 0.0f && e > it.x) {
        starts_.push_back(it.x);
        ends_.push_back(e);
      }
    }
    std::sort(starts_.begin(), starts_.end());
    std::sort(ends_.begin(), ends_.end());
  }
  // Items with x < c < x + width: those starting left of c minus those that
  // also end at or before c (an item ending at or before c starts left of it).
  std::size_t at(float c) const {
    if (std::isnan(c)) return 0;
    auto started = std::lower_bound(starts_.begin(), starts_.end(), c) - starts_.begin();
    auto ended = std::upper_bound(ends_.begin(), ends_.end(), c) - ends_.begin();
    return static_cast<std::size_t>(started - ended);
  }

 private:
  std::vector<float> starts_;
  std::vector<float> ends_;
};

}  // namespace

std::vector<ColumnRange> detect_columns(std::span<const TextItem> items) {
  const std::size_t n = items.size();
  if (n < 40) return {};
  std::vector<float> pos;
  pos.reserve(n);
  for (const TextItem& it : items) pos.push_back(it.x);
  std::sort(pos.begin(), pos.end(),
            [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  const float lo = pos.front();
  const float hi = pos.back();
  const float band_lo = lo + 0.2f * (hi - lo);
  const float band_hi = lo + 0.8f * (hi - lo);
  std::vector<float> candidates;
  for (std::size_t i = 20; i + 20 <= n; ++i) {
    if (!(pos[i] - pos[i - 1] >= 30.0f)) continue;
    const float c = (pos[i - 1] + pos[i]) * 0.5f;
    if (c >= band_lo && c <= band_hi) candidates.push_back(c);
  }
  if (candidates.empty()) return {};

  // Centres (recorded width) sorted for the balance counts; NaN centres
  // are never left of a split.
  std::vector<float> centres;
  centres.reserve(n);
  for (const TextItem& it : items) {
    const float cx = it.x + it.width * 0.5f;
    if (!std::isnan(cx)) centres.push_back(cx);
  }
  std::sort(centres.begin(), centres.end());
  auto left_of = [&](float c) {
    if (std::isnan(c)) return std::size_t{0};
    return static_cast<std::size_t>(std::lower_bound(centres.begin(), centres.end(), c) -
                                    centres.begin());
  };
  const Crossings crossings(items);
  std::vector<float> balanced;
  std::optional<float> best;
  std::size_t best_crossings = 0;
  for (float c : candidates) {
    const std::size_t left = left_of(c);
    if (std::min(left, n - left) < n / 5) continue;
    balanced.push_back(c);
    const std::size_t crossed = crossings.at(c);
    if (!best || crossed < best_crossings) {
      best = c;
      best_crossings = crossed;
    }
  }
  if (!best) return {};
  if (best_crossings > std::max<std::size_t>(2, n / 20)) return {};
  if (balanced.size() >= 2) {
    std::stable_sort(balanced.begin(), balanced.end(),
                     [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    std::size_t retained = 1;
    float last = balanced.front();
    for (std::size_t k = 1; k < balanced.size(); ++k) {
      if (balanced[k] - last < 50.0f) continue;
      ++retained;
      last = balanced[k];
    }
    // Several gutters far apart: not a plain two-column page.
    if (retained > 1) return {};
  }
  const float c = *best;
  std::vector<const TextItem*> left_side;
  std::vector<const TextItem*> right_side;
  for (const TextItem& it : items) {
    if (it.x + it.width * 0.5f < c) {
      left_side.push_back(&it);
    } else {
      right_side.push_back(&it);
    }
  }
  // Labels on the left and numeric values on the same rows at the right are
  // a two-column table, not two columns of text; so are figures on both
  // sides on the same rows, a wide table of figures with one wider gap
  // between two of its columns.
  const float left_share = static_cast<float>(count_numeric_items(left_side)) /
                           static_cast<float>(left_side.size());
  const float right_share = static_cast<float>(count_numeric_items(right_side)) /
                            static_cast<float>(right_side.size());
  if ((left_share < 0.3f || left_share >= 0.7f) && right_share >= 0.7f &&
      static_cast<float>(count_aligned_items(right_side, left_side, 5.0f)) /
              static_cast<float>(right_side.size()) >=
          0.5f) {
    return {};
  }
  return {{lo, c}, {c, hi}};
}

std::size_t count_numeric_items(std::span<const TextItem* const> items) {
  std::size_t count = 0;
  for (const TextItem* it : items) count += is_numeric_item(*it);
  return count;
}

std::size_t count_aligned_items(std::span<const TextItem* const> first,
                                std::span<const TextItem* const> second, float tolerance) {
  std::vector<float> ys;
  ys.reserve(second.size());
  for (const TextItem* it : second) {
    if (!std::isnan(it->y)) ys.push_back(it->y);
  }
  std::sort(ys.begin(), ys.end());
  std::size_t count = 0;
  for (const TextItem* it : first) {
    const float y = it->y;
    if (std::isnan(y)) continue;
    // |y - other| grows away from y on either side, so the nearest value on
    // each side decides.
    auto at = std::lower_bound(ys.begin(), ys.end(), y);
    bool found = (at != ys.end() && std::fabs(y - *at) < tolerance) ||
                 (at != ys.begin() && std::fabs(y - *(at - 1)) < tolerance);
    count += found;
  }
  return count;
}

}  // namespace tarnwick::pdf::text
