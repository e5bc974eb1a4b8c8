// Small builders for the table-detection tests: items, rectangles and
// segments placed by hand.
#pragma once

#include <string>
#include <vector>

#include "item_fixtures.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::tables::testing {

inline text::TextItem item(std::string text, float x, float y, float width = 20.0f,
                           float size = 10.0f, std::uint32_t page = 1) {
  return pdf::testing::placed_item(std::move(text), x, y, width, size, page);
}

inline text::PdfSegment seg(float x1, float y1, float x2, float y2, std::uint32_t page = 1) {
  return {x1, y1, x2, y2, page};
}

inline text::PdfRect rect(float x, float y, float w, float h, std::uint32_t page = 1) {
  return {x, y, w, h, page};
}

}  // namespace tarnwick::pdf::tables::testing
