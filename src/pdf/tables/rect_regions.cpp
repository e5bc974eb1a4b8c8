/*
 * Finds rectangle groups worth reporting in two stages, the second running only when the first
 * yields nothing. With more than five boxes, dense clusters are gathered first, then leftover
 * clusters that have enough text in or near them, and neighbours among both are merged. With four
 * to six boxes, small clusters are tried under looser limits. Both stages measure a group with the
 * same bounding-box helper before testing its size.
 */
#include "pdf/tables/rect_regions.hpp"

#include <algorithm>

#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

template <class Boxes>
RectRegion box_of(const Boxes& boxes) {
  RectRegion r;
  bool first = true;
  for (const RectBox& b : boxes) {
    // The first box seeds the extents, so the zero defaults of the region never count as an edge.
    // An empty input leaves all four at zero.
    if (first) {
      r.left = b.x;
      r.right = b.x + b.width;
      r.bottom = b.y;
      r.top = b.y + b.height;
      first = false;
      continue;
    }
    r.left = detail::nan_min(r.left, b.x);
    r.right = detail::nan_max(r.right, b.x + b.width);
    r.bottom = detail::nan_min(r.bottom, b.y);
    r.top = detail::nan_max(r.top, b.y + b.height);
  }
  return r;
}

std::vector<RectBox> pick(std::span<const RectBox> boxes, const std::vector<std::size_t>& idx) {
  std::vector<RectBox> out;
  out.reserve(idx.size());
  for (std::size_t i : idx) out.push_back(boxes[i]);
  return out;
}

// The shared height must exceed half the lower region's height, and the sideways gap, negative
// when they overlap, must stay under 50. Spans 0 to 150 and 190 to 380 pass with gap 40 and joint
// width 380; if the second ended at 420, the joint width would be too large.
bool should_merge(const RectRegion& m, const RectRegion& r) {
  const float overlap = std::min(m.top, r.top) - std::max(m.bottom, r.bottom);
  const float min_height = std::min(m.top - m.bottom, r.top - r.bottom);
  return overlap > 0.5f * min_height &&
         std::max(m.left, r.left) - std::min(m.right, r.right) < 50.0f &&
         std::max(m.right, r.right) - std::min(m.left, r.left) <= 400.0f;
}

}  // namespace

std::vector<RectRegion> find_rect_regions(std::span<const TextItem> items,
                                          std::span<const RectBox> boxes,
                                          std::span<const std::vector<RectBox>> leftovers) {
  std::vector<RectRegion> regions;
  if (boxes.size() > 5) {
    for (const auto& cluster : cluster_rects(boxes, 6)) {
      if (cluster.size() < 30) continue;
      RectRegion r = box_of(pick(boxes, cluster));
      const float w = r.right - r.left;
      const float h = r.top - r.bottom;
      if (w >= 30.0f && w <= 400.0f && h >= 10.0f && h <= 400.0f) {
        r.rects = pick(boxes, cluster);
        regions.push_back(std::move(r));
      }
    }
    bool leftover_added = false;
    for (const auto& leftover : leftovers) {
      if (leftover.size() < 6) continue;
      RectRegion r = box_of(leftover);
      std::size_t inside = 0;
      for (const auto& it : items) {
        // Only the item's origin is tested, so text starting up to 15 units outside the box still
        // counts.
        if (it.x >= r.left - 15.0f && it.x <= r.right + 15.0f && it.y >= r.bottom - 15.0f &&
            it.y <= r.top + 15.0f) {
          ++inside;
        }
      }
      const float w = r.right - r.left;
      const float h = r.top - r.bottom;
      const float max_w = leftover.size() < 30 ? 500.0f : 800.0f;
      if (h >= 100.0f && h <= 600.0f && w <= max_w && inside >= 6) {
        r.rects = leftover;
        regions.push_back(std::move(r));
        leftover_added = true;
      }
    }
    if (regions.size() >= 2) {
      bool merged = true;
      // A merged region has grown and may now reach one it missed before, so passes repeat until
      // none merges. Each merge removes a region, which ends the loop.
      while (merged) {
        merged = false;
        std::stable_sort(regions.begin(), regions.end(), [](const RectRegion& a, const RectRegion& b) {
          return detail::total_less(a.left, b.left);
        });
        std::vector<RectRegion> next;
        for (auto& r : regions) {
          bool done = false;
          for (auto& m : next) {
            if (!should_merge(m, r)) continue;
            m.left = std::min(m.left, r.left);
            m.right = std::max(m.right, r.right);
            m.bottom = std::min(m.bottom, r.bottom);
            m.top = std::max(m.top, r.top);
            m.rects.insert(m.rects.end(), r.rects.begin(), r.rects.end());
            done = true;
            merged = true;
            break;
          }
          if (!done) next.push_back(std::move(r));
        }
        regions = std::move(next);
      }
    }
    // One region from dense clusters alone, even one merged from several, is dropped; an accepted
    // leftover is enough to keep it.
    if (regions.size() < 2 && !leftover_added) regions.clear();
  }
  if (regions.empty() && boxes.size() >= 4 && boxes.size() <= 6) {
    for (const auto& cluster : cluster_rects(boxes, 4)) {
      if (cluster.size() < 2 || cluster.size() > 8) continue;
      std::vector<float> heights;
      for (std::size_t i : cluster) heights.push_back(boxes[i].height);
      const float med = detail::median(heights);
      std::vector<RectBox> kept;
      for (std::size_t i : cluster) {
        // Boxes far taller than their neighbours would stretch the group: heights 10, 12 and 90
        // have median 12 and limit 48, so the 90 goes and two remain.
        if (boxes[i].height <= 4.0f * med) kept.push_back(boxes[i]);
      }
      if (kept.size() < 2) continue;
      RectRegion r = box_of(kept);
      const float h = r.top - r.bottom;
      if (h >= 10.0f && h <= 300.0f) regions.push_back(r);
    }
  }
  return regions;
}

}  // namespace tarnwick::pdf::tables
