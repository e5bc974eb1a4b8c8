// Tables drawn as wide bands behind their rows: the bands give the row
// edges, the alignment of the text inside them gives the columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/rect_clusters.hpp"

namespace tarnwick::pdf::tables {

// Zero or one table from `boxes` read as row bands. Indices refer to `items`.
std::optional<DetectedTable> detect_row_band_table(std::span<const TextItem> items,
                                                   std::span<const RectBox> boxes,
                                                   std::uint32_t page);

// Ascending column x positions found from where the candidates' text
// starts; empty when no column has enough support.
std::vector<float> column_positions_from_text(std::span<const IndexedItem> candidates);

// (edges[i] + edges[i+1]) / 2 for i from `first` to `last` - 1.
std::vector<float> edge_midpoints(std::span<const float> edges, std::size_t first,
                                  std::size_t last);

}  // namespace tarnwick::pdf::tables
