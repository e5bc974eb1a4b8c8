// The one builder of text items placed by hand that the stage tests share;
// each stage's fixtures give it the defaults their tests read best with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::testing {

// An item with its baseline's left end at (x, y), `size` its type size and
// its height.
inline text::TextItem placed_item(std::string text, float x, float y, float width, float size,
                            std::uint32_t page = 1) {
  text::TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = width;
  it.height = size;
  it.font_size = size;
  it.page = page;
  return it;
}

}  // namespace tarnwick::pdf::testing
