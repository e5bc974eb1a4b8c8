// The section rows of a table, a line across it that names the group of
// rows under it: set on a shaded banner bar, the bar parts the groups as a
// rule does; set bare between two grids of aligned text at the same columns
// (a statistics block that names its next group of rows), it joins the two
// grids into one table as a row of its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// The edges of a page's banner bars as ruling lines: filled boxes no
// taller than a line or two of text and at least twice as wide as tall,
// each alone (no box beside it at its height, none touching its top or
// bottom edge; a panel behind it does not count), such as the shaded bar
// that names each group of a table's rows. A bar drawn several times counts
// once. A page of more than 400 boxes gives none.
std::vector<PdfSegment> banner_rules(std::span<const PdfRect> rects, std::uint32_t page);

// The banner bars themselves, by the test of `banner_rules`.
std::vector<PdfRect> banner_boxes(std::span<const PdfRect> rects, std::uint32_t page);

// The edges of `banners` (found by `banner_boxes`) as ruling lines.
std::vector<PdfSegment> banner_edges(std::span<const PdfRect> banners, std::uint32_t page);

// Joins, top to bottom, each table of `tables` with the next one under it
// when both set the same three or more columns at the same places and the
// only text between them, among `items`, is one line; the line becomes a
// label row opening the lower part. Indices refer to `items`; tables that
// take no join are kept as they are, in their order.
std::vector<DetectedTable> join_section_parts(std::vector<DetectedTable> tables,
                                              std::span<const TextItem> items);

}  // namespace tarnwick::pdf::tables
