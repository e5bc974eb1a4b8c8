#include "pdf/tables/rect_clusters.hpp"

#include <algorithm>
#include <map>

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

}  // namespace

std::vector<std::vector<std::size_t>> cluster_rects(std::span<const RectBox> boxes,
                                                    std::size_t min_size) {
  const std::size_t n = boxes.size();
  ClusterState s;
  s.parent.resize(n);
  s.size.assign(n, 1);
  s.rank.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) s.parent[i] = i;

  for (std::size_t i = 0; i < n; ++i) {
    if (s.size[find_root(s, i)] >= kClusterScanCap || i + 1 == n) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!boxes_in_contact(boxes[i], boxes[j])) continue;
      unite(s, i, j);
      if (s.size[find_root(s, i)] > kClusterScanCap - 1) break;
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
