// Which pages the content scan looks at: all of them, a sample spread over
// the document, or a list given by the caller; and the page list that a page
// filter leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace tarnwick::pdf {

struct PageStrategy {
  enum class Kind : std::uint8_t { Quick, Full, Sample, Pages };
  Kind kind = Kind::Sample;
  std::uint32_t count = 8;            // Sample
  std::vector<std::uint32_t> pages;   // Pages, 1-based

  static PageStrategy quick() { return {Kind::Quick, 0, {}}; }
  static PageStrategy full() { return {Kind::Full, 0, {}}; }
  static PageStrategy sample(std::uint32_t k) { return {Kind::Sample, k, {}}; }
  static PageStrategy list(std::vector<std::uint32_t> p) { return {Kind::Pages, 0, std::move(p)}; }
};

struct PageSelection {
  std::vector<std::uint32_t> pages;  // ascending, each once, within 1..n
  bool quick = false;                // the scan may stop early
};

// Pure; `n` is the number of pages in the page tree.
PageSelection select_pages(const PageStrategy& strategy, std::uint32_t n);

// Pages 1..page_count that the filter contains (all when it is absent).
std::vector<std::uint32_t> filtered_page_list(std::uint32_t page_count,
                                              const std::optional<std::set<std::uint32_t>>& filter);

}  // namespace tarnwick::pdf
