#include "pdf/text/layout.hpp"

namespace tarnwick::pdf::text {

std::vector<TextLine> layout_page(std::vector<TextItem>, const std::map<std::uint32_t, float>&,
                                  const std::set<std::uint32_t>&) {
  return {};
}

bool columns_align_as_rows(std::span<const std::vector<TextLine>>, std::span<const ColumnRange>) {
  return false;
}

float mean_line_gap(std::span<const TextLine>) { return 0.0f; }

}  // namespace tarnwick::pdf::text
