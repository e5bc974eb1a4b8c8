// Tables drawn with stroked ruling lines: long, nearly horizontal and
// vertical segments give row and column edges; a grid that looks like a real
// table (not a page frame or an evenly ruled form) is filled with the text.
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

// At most one table from the segments of `page` (`segments` may hold other
// pages). Indices refer to `items`.
std::vector<DetectedTable> detect_line_tables(std::span<const TextItem> items,
                                              std::span<const PdfSegment> segments,
                                              std::uint32_t page);

// The number of lines longer than share x span.
std::size_t count_long_segments(std::span<const RulingLine> lines, float span, float share);

}  // namespace tarnwick::pdf::tables
