// Where the tables of a page are: the table detectors run column by column
// in a fixed cascade (tagged tables, drawn boxes, ruling lines, aligned
// text), two searches of our own cover slices where they found nothing
// (grids of drawn boxes that gave no table, and column ranges of the text),
// and two page-wide fallbacks cover pages that still have none. Kept tables
// become Markdown blocks of their page; the items they consumed are marked
// used so that they leave the running text.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "pdf/load/structure_tree.hpp"
#include "pdf/markdown/options.hpp"
#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/rect_regions.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

using text::PdfRect;
using text::PdfSegment;
using text::TextItem;

using ColumnRange = std::pair<float, float>;
// Page -> (index into the document's text items, the item), in item order.
using ItemsByPage = std::map<std::uint32_t, std::vector<tables::IndexedItem>>;
using ColumnRangesByPage = std::map<std::uint32_t, std::vector<ColumnRange>>;

// What the placement of one page writes to.
struct PlacementOutput {
  BlocksByPage& tables_by_page;
  std::set<std::size_t>& used_items;
  ColumnRangesByPage& column_ranges_by_page;
};

// Runs the cascade for `page` (which must be a key of `items_by_page`).
void place_page_tables(std::uint32_t page, const ItemsByPage& items_by_page,
                       std::span<const PdfRect> rects, std::span<const PdfSegment> segments,
                       std::span<const TaggedTable> tagged_tables, float body_size,
                       PlacementOutput out);

// The rectangles of `page` that belong to the column [x_left, x_right].
std::vector<PdfRect> filter_rects_for_column(std::span<const PdfRect> rects, std::uint32_t page,
                                             float x_left, float x_right);

// Cells whose trimmed text is longer than 20 bytes and ends in . ! ? or :.
std::size_t count_sentence_cells(const std::vector<std::vector<std::string>>& cells);

// One slice of a page as the cascade sees it; `index_map` gives each item's
// position in the page's item list.
struct ColumnSlice {
  std::vector<TextItem> items;
  std::vector<std::size_t> index_map;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segments;
};

// The state that placing a table in one slice needs.
struct SliceContext {
  float body_size = 12.0f;
  std::uint32_t page = 0;
  const std::vector<std::size_t>& index_map;
  const std::vector<tables::IndexedItem>& page_items;
  std::set<std::size_t>& used_items;
  BlocksByPage& tables_by_page;
};

// Whitespace-aligned tables among `items`, whose slice positions are
// `positions`; nothing with 5 items or fewer.
void add_heuristic_tables(SliceContext& ctx, std::span<const TextItem> items,
                          std::span<const std::size_t> positions);

// Grids read from the left edges of the boxes of candidate regions, else
// whitespace tables per region band; then one whitespace pass over the rest.
void place_region_tables(const ColumnSlice& slice, std::span<const tables::RectRegion> regions,
                         SliceContext& ctx, std::set<std::size_t>& column_used);

// At most one table whose columns are the slice's column ranges (4 or more).
void place_column_range_table(const ColumnSlice& slice, std::uint32_t page, SliceContext& ctx);

// The ruled tables of `page` whose grids cross a boundary between
// `columns`; indices refer to `items`.
std::vector<tables::DetectedTable> ruled_tables_across_columns(
    std::span<const TextItem> items, std::span<const PdfRect> rects,
    std::span<const PdfSegment> segments, std::uint32_t page, std::span<const ColumnRange> columns);

// Column boundaries from distinct left edges: a gap about k times the usual
// one is divided into k columns.
std::vector<float> region_boundaries(std::vector<float> xs);

}  // namespace tarnwick::pdf::markdown
