/*
 * Turns a page strategy into a list of 1-based page numbers to look at, and a page filter into the
 * list it leaves. Numbers outside the document are dropped silently, so a list with no match gives
 * an empty result, not an error. Both results come out ascending and free of duplicates.
 */
#include "pdf/load/page_selection.hpp"

#include <algorithm>

namespace tarnwick::pdf {

namespace {

std::vector<std::uint32_t> all_pages(std::uint32_t n) {
  std::vector<std::uint32_t> v(n);
  for (std::uint32_t i = 0; i < n; ++i) v[i] = i + 1;
  return v;
}

void sort_unique(std::vector<std::uint32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

PageSelection select_pages(const PageStrategy& strategy, std::uint32_t n) {
  PageSelection sel;
  switch (strategy.kind) {
    case PageStrategy::Kind::Quick:
      sel.pages = all_pages(n);
      sel.quick = true;
      break;
    case PageStrategy::Kind::Full: sel.pages = all_pages(n); break;
    case PageStrategy::Kind::Sample: {
      std::uint32_t k = strategy.count;
      std::uint32_t kk = std::min(k, n);
      if (kk == 0) break;
      if (k >= n) {
        sel.pages = all_pages(n);
        break;
      }
      sel.pages.push_back(1);
      if (kk > 1) sel.pages.push_back(n);
      if (kk >= 3) {
        // Since k < n here, the step is at least 1 and the inner pages are distinct; rounding down
        // keeps them below n. For n = 100 and k = 8 the step is 98 / 7 = 14, which puts 15, 29,
        // 43, 57, 71 and 85 between pages 1 and 100.
        std::uint32_t step = (n - 2) / (kk - 1);
        for (std::uint32_t i = 1; i <= kk - 2; ++i) {
          std::uint64_t p = 1 + std::uint64_t{i} * step;
          if (p >= 2 && p < n) sel.pages.push_back(static_cast<std::uint32_t>(p));
        }
      }
      sort_unique(sel.pages);
      break;
    }
    case PageStrategy::Kind::Pages:
      for (std::uint32_t p : strategy.pages) {
        if (p >= 1 && p <= n) sel.pages.push_back(p);
      }
      sort_unique(sel.pages);
      break;
  }
  return sel;
}

std::vector<std::uint32_t> filtered_page_list(std::uint32_t page_count,
                                              const std::optional<std::set<std::uint32_t>>& filter) {
  if (!filter) return all_pages(page_count);
  std::vector<std::uint32_t> out;
  // The set iterates in ascending order without repeats, so no sort is needed.
  for (std::uint32_t p : *filter) {
    if (p >= 1 && p <= page_count) out.push_back(p);
  }
  return out;
}

}  // namespace tarnwick::pdf
