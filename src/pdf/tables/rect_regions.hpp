// Groups of rectangles that hold no table but are worth reporting: compact
// groups of many small boxes, tall leftover clusters with text inside, and
// the small group a page with only a handful of rectangles forms.
#pragma once

#include <span>
#include <vector>

#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/rect_clusters.hpp"

namespace tarnwick::pdf::tables {

// A group of rectangles that is not a table, with its box (y grows upwards).
struct RectRegion {
  std::vector<RectBox> rects;  // empty for the small-page group
  float top = 0;
  float bottom = 0;
  float left = 0;
  float right = 0;
};

// The regions among `boxes` (the page's working rectangles, frames
// included) and the driver's `leftovers` (clusters that gave no table).
std::vector<RectRegion> find_rect_regions(std::span<const TextItem> items,
                                          std::span<const RectBox> boxes,
                                          std::span<const std::vector<RectBox>> leftovers);

}  // namespace tarnwick::pdf::tables
