// A cluster of touching rectangles read as the table itself: the boxes'
// distinct edges are the grid lines, the boxes must cover the grid, cells of
// boxes spanning several rows are joined and empty outer columns trimmed.
// When too few rows hold text and a page frame surrounds the cluster, one
// stricter attempt follows without the frame's vertical edges.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/rect_clusters.hpp"

namespace tarnwick::pdf::tables {

// The outcome of one grid attempt.
struct GridAttempt {
  enum class Kind { Table, TooFewRows, Rejected };
  Kind kind = Kind::Rejected;
  DetectedTable table;  // meaningful for Table only
};

// Zero or one table from one cluster's `boxes`. Indices refer to `items`.
std::optional<DetectedTable> detect_cluster_table(std::span<const TextItem> items,
                                                  std::span<const RectBox> boxes,
                                                  std::uint32_t page);

// One grid attempt; `excluded` (one flag per box) keeps a box's left and
// right edges out of the column edges; `strict` is the retry's stricter test.
GridAttempt build_rect_grid_table(std::span<const TextItem> items, std::span<const RectBox> boxes,
                                  std::uint32_t page, const std::vector<bool>& excluded,
                                  bool strict);

}  // namespace tarnwick::pdf::tables
