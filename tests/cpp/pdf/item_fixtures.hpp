// The one builder of text items placed by hand that the stage tests share;
// each stage's fixtures give it the defaults their tests read best with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

// One item of a page taken down from a real document: its text, where its
// baseline starts, its width and its type size.
struct PlacedText {
  const char* text;
  float x, y, width, size;
};

// The items of a page taken down as `PlacedText`, on page `page`.
inline std::vector<text::TextItem> placed_items(std::span<const PlacedText> texts,
                                                std::uint32_t page = 1) {
  std::vector<text::TextItem> items;
  items.reserve(texts.size());
  for (const PlacedText& t : texts) items.push_back(placed_item(t.text, t.x, t.y, t.width, t.size, page));
  return items;
}

}  // namespace tarnwick::pdf::testing
