#include "pdf/tables/rect_clusters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {

bool boxes_in_contact(const RectBox& a, const RectBox& b) {
  const bool apart = a.x + a.width + 3.0f < b.x - 3.0f || a.y + a.height + 3.0f < b.y - 3.0f ||
                     a.x - 3.0f > b.x + b.width + 3.0f || a.y - 3.0f > b.y + b.height + 3.0f;
  return !apart;
}

std::size_t find_root(ClusterState& state, std::size_t index) {
  std::size_t root = index;
  while (state.parent[root] != root) root = state.parent[root];
  while (state.parent[index] != root) {
    std::size_t next = state.parent[index];
    state.parent[index] = root;
    index = next;
  }
  return root;
}

namespace {

void unite(ClusterState& s, std::size_t i, std::size_t j) {
  std::size_t a = find_root(s, i);
  std::size_t b = find_root(s, j);
  if (a == b) return;
  const std::size_t total = s.size[a] + s.size[b];
  if (s.rank[a] < s.rank[b]) {
    s.parent[a] = b;
    s.size[b] = total;
  } else {
    s.parent[b] = a;
    s.size[a] = total;
    if (s.rank[a] == s.rank[b]) ++s.rank[a];
  }
}

// Grid cells a box may cover before it is kept in the list of large boxes.
constexpr double kMaxCellsPerBox = 64;

// A uniform grid over the boxes grown by the contact margin. Two boxes in
// contact always share a cell, so a box's partners are found among the
// boxes of its own cells (and the large boxes) instead of among all boxes.
// Every list holds box indices ascending.
class ContactGrid {
 public:
  explicit ContactGrid(std::span<const RectBox> boxes) : boxes_(boxes) {
    std::vector<float> extents;
    for (const auto& b : boxes) {
      extents.push_back(b.width + 6.0f);
      extents.push_back(b.height + 6.0f);
    }
    cell_ = static_cast<double>(detail::median(extents));
    if (!(cell_ >= 1.0) || !std::isfinite(cell_)) cell_ = 1.0;
    ranges_.resize(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      Range& r = ranges_[i];
      const RectBox& b = boxes[i];
      const double x0 = std::floor(static_cast<double>(b.x - 3.0f) / cell_);
      const double x1 = std::floor(static_cast<double>(b.x + b.width + 3.0f) / cell_);
      const double y0 = std::floor(static_cast<double>(b.y - 3.0f) / cell_);
      const double y1 = std::floor(static_cast<double>(b.y + b.height + 3.0f) / cell_);
      const double cells = (x1 - x0 + 1) * (y1 - y0 + 1);
      // Boxes with odd coordinates (NaN, huge) are tested against everyone.
      if (!std::isfinite(cells) || !(cells >= 1) || cells > kMaxCellsPerBox ||
          std::fabs(x0) > 1e15 || std::fabs(y1) > 1e15 || std::fabs(y0) > 1e15 ||
          std::fabs(x1) > 1e15) {
        r.large = true;
        large_.push_back(i);
        continue;
      }
      r.x0 = static_cast<std::int64_t>(x0);
      r.x1 = static_cast<std::int64_t>(x1);
      r.y0 = static_cast<std::int64_t>(y0);
      r.y1 = static_cast<std::int64_t>(y1);
      for (std::int64_t cx = r.x0; cx <= r.x1; ++cx) {
        for (std::int64_t cy = r.y0; cy <= r.y1; ++cy) cells_[Key{cx, cy}].push_back(i);
      }
    }
    all_.resize(boxes.size());
    for (std::size_t i = 0; i < all_.size(); ++i) all_[i] = i;
  }

  // The lists in which box i's partners lie.
  std::vector<const std::vector<std::size_t>*> lists(std::size_t i) const {
    std::vector<const std::vector<std::size_t>*> out;
    const Range& r = ranges_[i];
    if (r.large) {
      out.push_back(&all_);
      return out;
    }
    for (std::int64_t cx = r.x0; cx <= r.x1; ++cx) {
      for (std::int64_t cy = r.y0; cy <= r.y1; ++cy) {
        auto it = cells_.find(Key{cx, cy});
        if (it != cells_.end()) out.push_back(&it->second);
      }
    }
    if (!large_.empty()) out.push_back(&large_);
    return out;
  }

 private:
  struct Key {
    std::int64_t x;
    std::int64_t y;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      return std::hash<std::int64_t>{}(k.x * 0x9E3779B97F4A7C15LL ^ k.y);
    }
  };
  struct Range {
    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool large = false;
  };
  std::span<const RectBox> boxes_;
  double cell_ = 1.0;
  std::vector<Range> ranges_;
  std::unordered_map<Key, std::vector<std::size_t>, KeyHash> cells_;
  std::vector<std::size_t> large_;
  std::vector<std::size_t> all_;
};

}  // namespace

std::vector<std::vector<std::size_t>> cluster_rects(std::span<const RectBox> boxes,
                                                    std::size_t min_size) {
  const std::size_t n = boxes.size();
  ClusterState s;
  s.parent.resize(n);
  s.size.assign(n, 1);
  s.rank.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) s.parent[i] = i;
  const ContactGrid grid(boxes);

  // Box i visits its possible partners j > i in ascending order, so that
  // the scan stops at the cap at the same partner whatever the grid holds.
  // The partners of i's lists are marked once each; they are then visited
  // in order, by sorting them when they are few, else by walking the marks.
  std::vector<std::size_t> mark(n, n);
  std::vector<std::size_t> partners;
  for (std::size_t i = 0; i < n; ++i) {
    if (s.size[find_root(s, i)] >= kClusterScanCap || i + 1 == n) continue;
    partners.clear();
    for (const auto* list : grid.lists(i)) {
      for (auto at = std::upper_bound(list->begin(), list->end(), i); at != list->end(); ++at) {
        if (mark[*at] != i) {
          mark[*at] = i;
          partners.push_back(*at);
        }
      }
    }
    // True when the scan of box i ends at the cap.
    auto visit = [&](std::size_t j) {
      if (!boxes_in_contact(boxes[i], boxes[j])) return false;
      unite(s, i, j);
      return s.size[find_root(s, i)] > kClusterScanCap - 1;
    };
    if (partners.size() * 8 < n - i) {
      std::sort(partners.begin(), partners.end());
      for (std::size_t j : partners) {
        if (visit(j)) break;
      }
    } else {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (mark[j] == i && visit(j)) break;
      }
    }
  }

  std::map<std::size_t, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < n; ++k) groups[find_root(s, k)].push_back(k);
  std::vector<std::vector<std::size_t>> out;
  for (auto& [root, members] : groups) {
    if (members.size() >= min_size) out.push_back(std::move(members));
  }
  return out;
}

}  // namespace tarnwick::pdf::tables
