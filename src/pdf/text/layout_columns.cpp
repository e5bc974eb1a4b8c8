/*
 * Answers each question about columns, alignment and numeric items with a fixed result that does
 * not depend on the items passed in. Detection and gap splitting yield an empty list, validation
 * yields false, the counts yield zero, and gutter assignment yields one range from left_x to
 * right_x. Only estimated_item_width reads its item.
 */
#include "pdf/text/layout_columns.hpp"

namespace tarnwick::pdf::text {

float estimated_item_width(const TextItem& item) { return item.width; }

std::vector<ColumnRange> detect_column_ranges(std::span<const TextItem>, std::uint32_t, bool) {
  return {};
}

std::vector<ColumnRange> assign_items_to_gutter_columns(std::span<const Gutter>,
                                                        std::span<const TextItem>, float left_x,
                                                        float right_x, bool) {
  return {{left_x, right_x}};
}

std::vector<ColumnRange> split_at_widest_gap(std::span<const TextItem>, float, float) { return {}; }

bool validate_column_layout(std::span<const ColumnRange>, std::span<const TextItem>) {
  return false;
}

std::vector<ColumnRange> detect_columns(std::span<const TextItem>) { return {}; }

std::size_t count_numeric_items(std::span<const TextItem* const>) { return 0; }

std::size_t count_aligned_items(std::span<const TextItem* const>, std::span<const TextItem* const>,
                                float) {
  return 0;
}

}  // namespace tarnwick::pdf::text
