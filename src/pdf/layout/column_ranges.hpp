// Column detection of one page: where the text is set in columns and the x
// ranges of those columns. Two independent tests live here:
// `detect_column_ranges` (coverage histogram gutters, then a smoothed valley,
// then the widest gap; 1 to 4 contiguous ranges) with its three steps, and
// `detect_columns` (a quick two-column test on item start positions).
// All are pure functions of their arguments: they borrow the items only for
// the call, never fail and keep nothing. Work is O(n log n) in the items plus
// linear in the histogram bins, whose number is capped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "pdf/interpret/item_extent.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// (left x, right x) of one column, PDF user-space units.
using ColumnRange = std::pair<float, float>;

// The columns from `left` to `right` parted at `cuts`, which run left to
// right between them.
inline std::vector<ColumnRange> ranges_between(float left, std::span<const float> cuts, float right) {
  std::vector<ColumnRange> ranges;
  ranges.reserve(cuts.size() + 1);
  for (float cut : cuts) {
    ranges.emplace_back(left, cut);
    left = cut;
  }
  ranges.emplace_back(left, right);
  return ranges;
}

// A half-open run of 2-unit histogram bins [start, end); bin 0 begins at the
// page's left x. A valley region has the same form.
struct Gutter {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The column ranges of the items of `page` among `items` (others are
// ignored), left to right and contiguous from the smallest x to the largest
// estimated right edge. Empty when no item lies on the page; one range when
// the page is not split; else 2 to 4. With `gutters_only`, only clear gutters
// of the coverage histogram may split the page. A gutter's width is measured
// to the glyphs on either side of its run of clear bins.
std::vector<ColumnRange> detect_column_ranges(std::span<const TextItem> items, std::uint32_t page,
                                              bool gutters_only);
// The same of items held by reference.
std::vector<ColumnRange> detect_column_ranges(std::span<const TextItem* const> items,
                                              std::uint32_t page, bool gutters_only);

// Cuts the page at the centres of the gutters that pass the item tests
// (populated sides, no lone-bullet column, sides sharing height, or a short
// side of eight items or more wholly beside the other at a pitch of its
// own); at most the three best gutters are used. Returns 1 to 4 contiguous ranges from `left_x`
// to `right_x`; one range means no gutter was accepted.
std::vector<ColumnRange> assign_items_to_gutter_columns(std::span<const Gutter> gutters,
                                                        std::span<const TextItem> items,
                                                        float left_x, float right_x,
                                                        bool by_centre);

// Splits the page in two at the widest horizontal gap between items when it
// is wide, away from the edges and between two populated, side-by-side
// halves. Returns exactly two ranges, or none.
std::vector<ColumnRange> split_at_widest_gap(std::span<const TextItem> items, float left_x,
                                             float right_x);

// True when every range reads like a real column of running text: wide
// enough, enough members and lines, mostly wide lines, few items per line.
bool validate_column_layout(std::span<const ColumnRange> ranges, std::span<const TextItem> items);

// Two-column test on the items of one page (no page filter): the two ranges
// (smallest x, split) and (split, largest x), or empty when the page is not
// two columns of running text.
std::vector<ColumnRange> detect_columns(std::span<const TextItem> items);

// Items whose trimmed text is non-empty and at least 60% digits and ",.-+%€$£¥()".
std::size_t count_numeric_items(std::span<const TextItem* const> items);

// Items of `first` having some item of `second` whose y differs by less than
// `tolerance`. O((n + m) log m).
std::size_t count_aligned_items(std::span<const TextItem* const> first,
                                std::span<const TextItem* const> second, float tolerance);

}  // namespace tarnwick::pdf::text
