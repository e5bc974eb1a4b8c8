// Where the tables of a page are: the table stage's one entry. The detectors
// run column by column in a fixed cascade (tagged tables, drawn boxes, ruling
// lines, aligned text), two searches of our own cover slices where they found
// nothing (grids of drawn boxes that gave no table, and column ranges of the
// text), and two page-wide fallbacks cover pages that still have none. The
// Markdown stage places what this returns among the page's text and leaves
// the items the tables took out of the running text.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdf/interpret/page_text.hpp"
#include "pdf/load/structure_tree.hpp"
#include "pdf/tables/detect_struct.hpp"
#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/rect_regions.hpp"

namespace tarnwick::pdf::tables {

using ColumnRange = std::pair<float, float>;

// A kept table, written as Markdown, and where it stands on its page.
struct PageTable {
  std::string markdown;
  float top = 0.0f;  // its highest row (PDF units, larger is higher)
  float bottom = 0.0f;  // the lowest baseline of its items
  // The items it took, by their index in the caller's item list.
  std::vector<std::size_t> items;
  // The x range of its items; known when right > left.
  float left = 0.0f;
  float right = 0.0f;
};

// What the cascade found on one page.
struct PageTables {
  std::vector<PageTable> tables;  // in the order they were kept
  // The items the tables took, by their index in the caller's item list.
  std::set<std::size_t> used_items;
  // Set when a grid of drawn boxes in two side-by-side groups splits the
  // page into two columns that the text alone did not show; the running
  // text is then laid out range by range.
  std::vector<ColumnRange> column_ranges;
  // Set when those ranges are read one after the other, each whole (panels
  // headed by their own bars), rather than merged line by line by height.
  bool read_in_turn = false;
};

// The tables of `page`, whose text items `page_items` are (each with its
// index in the caller's list), in item order.
PageTables detect_page_tables(std::uint32_t page, std::span<const IndexedItem> page_items,
                              std::span<const PdfRect> rects,
                              std::span<const PdfSegment> segments,
                              std::span<const TaggedRows> tagged_tables, float body_size);

// The pieces of the cascade, open to tests.

// The rectangles of `page` that belong to the column [x_left, x_right].
std::vector<PdfRect> filter_rects_for_column(std::span<const PdfRect> rects, std::uint32_t page,
                                             float x_left, float x_right);

// One slice of a page as the cascade sees it; `index_map` gives each item's
// position in the page's item list.
struct ColumnSlice {
  std::vector<TextItem> items;
  std::vector<std::size_t> index_map;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segments;
};

// The state that keeping a table of one slice needs.
struct SliceContext {
  float body_size = 12.0f;
  std::uint32_t page = 0;
  const std::vector<std::size_t>& index_map;
  std::span<const IndexedItem> page_items;
  PageTables& found;
};

// Whitespace-aligned tables among `items`, whose slice positions are
// `positions`; nothing with 5 items or fewer. A grid of labels in the
// separate boxes of `rects` (a diagram) is left out.
void add_heuristic_tables(SliceContext& ctx, std::span<const TextItem> items,
                          std::span<const std::size_t> positions,
                          std::span<const PdfRect> rects = {});

// Grids read from the left edges of the boxes of candidate regions, else
// whitespace tables per region band; then one whitespace pass over the rest.
void place_region_tables(const ColumnSlice& slice, std::span<const RectRegion> regions,
                         SliceContext& ctx, std::set<std::size_t>& column_used);

// At most one table whose columns are the slice's column ranges (4 or more).
void place_column_range_table(const ColumnSlice& slice, std::uint32_t page, SliceContext& ctx);

// Whether a drawn rule, or the top or bottom edge of a drawn box, crosses the
// gutter between two of `columns` with text of both columns just above it
// and just below it (a table's header rule, a striped table's row).
bool rule_crosses_gutter(std::span<const TextItem> items, std::span<const PdfSegment> segments,
                         std::span<const PdfRect> rects, std::uint32_t page,
                         std::span<const ColumnRange> columns);

// The ruled tables of `page` whose grids cross a boundary between
// `columns`; indices refer to `items`.
std::vector<DetectedTable> ruled_tables_across_columns(std::span<const TextItem> items,
                                                       std::span<const PdfRect> rects,
                                                       std::span<const PdfSegment> segments,
                                                       std::uint32_t page,
                                                       std::span<const ColumnRange> columns);

// Column boundaries from distinct left edges: a gap about k times the usual
// one is divided into k columns.
std::vector<float> region_boundaries(std::vector<float> xs);

}  // namespace tarnwick::pdf::tables
