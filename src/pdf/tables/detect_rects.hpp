// Tables drawn as rectangles on one page: cell boxes, row bands, boxed
// groups. The page's rectangles are normalised and thinned, page frames set
// aside, the rest clustered; every cluster is tried as a grid of cells and as
// row bands (wide clusters also split in two), then fallback passes take the
// rows from the boxes and the columns from the text. When no table results,
// the groups of rectangles that are not tables come back as regions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/rect_regions.hpp"

namespace tarnwick::pdf::tables {

// At most one of the two is non-empty.
struct RectTables {
  std::vector<DetectedTable> tables;
  std::vector<RectRegion> regions;
  // The items of the grids refused as a chart's (ascending): its labels,
  // which no other detector may make a table of either.
  std::vector<std::size_t> chart_items;
};

// The tables (or regions) of `page`; `rects` may hold other pages. Indices
// refer to `items`.
RectTables detect_rect_tables(std::span<const TextItem> items, std::span<const PdfRect> rects,
                              std::uint32_t page);

// The largest x + width among the items (NaN ignored); absent when empty.
std::optional<float> max_right_edge(std::span<const IndexedItem> items);

}  // namespace tarnwick::pdf::tables
