// Groups the drawn rectangles of a page into clusters of boxes that touch
// within 6 units. Union-find; a box stops looking for partners once its
// cluster holds kClusterScanCap boxes, which bounds the pairwise work on pages
// with thousands of tiny rectangles.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tarnwick::pdf::tables {

inline constexpr std::size_t kClusterScanCap = 2000;

// A rectangle of the page being examined: lower-left corner, extents >= 0.
struct RectBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct ClusterState {
  std::vector<std::size_t> parent;
  std::vector<std::size_t> size;
  std::vector<std::size_t> rank;
};

// The root of `index`'s set; every box on the way ends pointing at the root.
std::size_t find_root(ClusterState& state, std::size_t index);

// The clusters of at least `min_size` boxes, each ascending box indices,
// ordered by their root.
std::vector<std::vector<std::size_t>> cluster_rects(std::span<const RectBox> boxes,
                                                    std::size_t min_size);

// True when the two boxes, each grown by 3 on every side, overlap or touch.
bool boxes_in_contact(const RectBox& a, const RectBox& b);

}  // namespace tarnwick::pdf::tables
