#include "pdf/text/layout_lines.hpp"

namespace tarnwick::pdf::text {

std::vector<TextLine> group_items_into_lines(std::vector<TextItem> items, float word_gap) {
  (void)items;
  (void)word_gap;
  return {};
}

void order_line_items(std::vector<TextItem>& items) { (void)items; }

}  // namespace tarnwick::pdf::text
