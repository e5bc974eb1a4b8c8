// Small builders for the layout tests: items placed by hand and a compact
// dump of lines ("a b|c" = two lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "item_fixtures.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text::testing {

inline TextItem item(std::string text, float x, float y, float width = 0.0f,
                     std::uint32_t page = 1, float size = 10.0f) {
  return pdf::testing::placed_item(std::move(text), x, y, width, size, page);
}

inline std::string dump(const std::vector<TextLine>& lines) {
  std::string out;
  for (const TextLine& line : lines) {
    if (!out.empty()) out += '|';
    for (std::size_t i = 0; i < line.items.size(); ++i) {
      if (i) out += ' ';
      out += line.items[i].text;
    }
  }
  return out;
}

// Running text in two columns: `rows` lines per column, one item per line,
// left column x 50..250, right column x 320..520, lines 14 apart from y 700.
// Texts are "L<row>" and "R<row>".
inline std::vector<TextItem> two_columns(int rows, int right_rows = -1, float right_top = 700.0f) {
  if (right_rows < 0) right_rows = rows;
  std::vector<TextItem> items;
  for (int r = 0; r < rows; ++r) {
    items.push_back(item("L" + std::to_string(r), 50.0f, 700.0f - 14.0f * static_cast<float>(r), 200.0f));
  }
  for (int r = 0; r < right_rows; ++r) {
    items.push_back(
        item("R" + std::to_string(r), 320.0f, right_top - 14.0f * static_cast<float>(r), 200.0f));
  }
  return items;
}

}  // namespace tarnwick::pdf::text::testing
