// Small builders of text items and lines for the Markdown stage tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "item_fixtures.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown::testing {

inline text::TextItem item(std::string text, float x, float y, float width, float size = 10.0f,
                           std::uint32_t page = 1) {
  return pdf::testing::placed_item(std::move(text), x, y, width, size, page);
}

inline text::TextItem styled(text::TextItem it, bool bold, bool italic) {
  it.bold = bold;
  it.italic = italic;
  return it;
}

inline text::TextLine line(std::vector<text::TextItem> items, float word_gap = 0.1f) {
  text::TextLine l;
  l.y = items.empty() ? 0.0f : items[0].y;
  l.page = items.empty() ? 1 : items[0].page;
  l.items = std::move(items);
  l.word_gap = word_gap;
  return l;
}

// A one-item line of `text` at (x, y), 6 units per character.
inline text::TextLine text_line(std::string text, float x, float y, std::uint32_t page = 1,
                                float size = 10.0f) {
  float width = 6.0f * static_cast<float>(text.size());
  return line({item(std::move(text), x, y, width, size, page)});
}

}  // namespace tarnwick::pdf::markdown::testing
