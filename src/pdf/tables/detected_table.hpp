// The record every table detector returns, and the grid helpers the
// grid-based detectors share: distributing a page's text items into the cells
// of an edge grid, and thinning a bag of coordinates into distinct edges.
// All operations are pure and never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::tables {

using text::PdfRect;
using text::PdfSegment;
using text::TextItem;

// One table found on one page. What `columns` and `rows` hold depends on the
// detector (edges, slot centres or mean positions); the first value of `rows`
// is always the table's top, where the converter places it.
struct DetectedTable {
  std::vector<float> columns;                // x positions, left to right
  std::vector<float> rows;                   // y positions, top first
  std::vector<std::vector<std::string>> cells;  // rows top first, cells left to right
  std::vector<std::size_t> item_indices;     // into the item slice the detector was given
  bool list_like = false;                    // reads as a list or table of contents
  // Every row is bounded by drawn rules or declared by the document's tags:
  // a row is never a wrapped line of the row above, so rows are not merged
  // when the table is written.
  bool ruled_rows = false;
  // Per row, when known: a group's label that opens a row of its own,
  // however few its cells (empty when no row is so marked).
  std::vector<bool> label_rows;
};

// An item together with its index in the caller's item list.
using IndexedItem = std::pair<std::size_t, const TextItem*>;

// Moves the four sequences into a record; `list_like` is computed from `cells`.
DetectedTable build_detected_table(std::vector<float> columns, std::vector<float> rows,
                                   std::vector<std::vector<std::string>> cells,
                                   std::vector<std::size_t> item_indices);

struct GridFill {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::size_t> item_indices;  // ascending, distinct
  // Per cell, row-major, the lowest and highest baseline of the items that
  // gave it text; (0, 0) for a cell without text.
  std::vector<std::pair<float, float>> baselines;
};

// Distributes the items of `page` into the cells between `x_edges`
// (ascending) and `y_edges` (descending, top first); an item goes by its
// horizontal centre and its baseline, with 2 units of slack on every edge.
// Both edge lists must hold at least one value.
GridFill fill_grid_from_edges(std::span<const TextItem> items, std::span<const float> x_edges,
                              std::span<const float> y_edges, std::uint32_t page);

// `values` sorted ascending, keeping a value only when it lies more than
// `tolerance` above the last value kept.
std::vector<float> dedup_coordinates(std::span<const float> values, float tolerance);

}  // namespace tarnwick::pdf::tables
