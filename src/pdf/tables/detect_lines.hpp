// Tables drawn with stroked ruling lines: long, nearly horizontal and
// vertical segments give row and column edges; a grid that looks like a real
// table (not a page frame or an evenly ruled form) is filled with the text.
// Rules drawn piece by piece are joined first, and every group of rules that
// touch one another is a candidate table of its own, so two ruled tables on
// one page stay apart and a figure's frame joins no table. A group whose
// rules run on past its outermost rules has open sides, closed where the
// rules end.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// An accepted ruling line: `position` across it, `start` <= `end` along it.
struct RulingLine {
  float position = 0;
  float start = 0;
  float end = 0;
};

// The tables of the segments of `page` (`segments` may hold other pages), one
// per group of touching rules, top first; when no group makes a table, at
// most one from all the page's rules together. The sides of the `boxes` that
// lie within a group bound its cells too. With `banner_rows`, the edges of
// the banner bars among `boxes` are rules as well where `segments` holds
// any (bars that name groups of a ruled table's rows part them as rules
// do). Indices refer to `items`.
std::vector<DetectedTable> detect_line_tables(std::span<const TextItem> items,
                                              std::span<const PdfSegment> segments,
                                              std::uint32_t page,
                                              std::span<const PdfRect> boxes = {},
                                              bool banner_rows = false);

// The tables of the groups of touching rules alone, without the page-wide
// attempt: for rules that may be something else, such as thin drawn bars.
std::vector<DetectedTable> detect_rule_group_tables(std::span<const TextItem> items,
                                                    std::span<const PdfSegment> segments,
                                                    std::uint32_t page,
                                                    std::span<const PdfRect> boxes = {});

// The boxes of a drawing that `segments` stroke on `page`: two or more
// boxes of two rules each way and none inside, of unlike extents across (a
// diagram's frame and the boxes in it); nothing when the rules are others.
std::vector<PdfRect> diagram_boxes(std::span<const PdfSegment> segments, std::uint32_t page);

// The number of lines longer than share x span.
std::size_t count_long_segments(std::span<const RulingLine> lines, float span, float share);

}  // namespace tarnwick::pdf::tables
