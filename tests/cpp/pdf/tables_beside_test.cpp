// A page column of text set beside an aligned-text table on its own line
// spacing is not a column of that table; raised note marks in a column of
// their own stay with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/tables/heuristic_grid.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

// A table of topic numbers and subjects on a 12-point spacing, and
// optionally a column of prose at the left on a 10.8-point spacing.
std::vector<text::TextItem> page(bool prose, bool marks) {
  std::vector<text::TextItem> items;
  for (int r = 0; r < 8; ++r) {
    const float y = 500.0f - 12.0f * static_cast<float>(r);
    items.push_back(testing::item(std::to_string(751 + r), 320.0f, y, 17.0f));
    items.push_back(testing::item("Form " + std::to_string(r) + " withheld", 376.0f, y, 120.0f));
    if (marks) items.push_back(testing::item("[" + std::to_string(r) + "]", 500.0f, y + 4.0f, 9.0f, 7.0f));
  }
  if (prose) {
    for (int r = 0; r < 9; ++r) {
      items.push_back(testing::item("the line " + std::to_string(r) + " of the text goes on", 42.0f,
                                    503.0f - 10.8f * static_cast<float>(r), 250.0f));
    }
  }
  return items;
}

std::optional<DetectedTable> grid_of(const std::vector<text::TextItem>& items) {
  std::vector<IndexedItem> entries;
  for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i, &items[i]);
  return build_heuristic_grid(entries, false);
}

TEST(TablesBeside, ProseColumnLeavesTheTable) {
  const auto items = page(true, false);
  const auto table = grid_of(items);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->columns.size(), 2u);
  for (const auto& row : table->cells) {
    for (const auto& cell : row) EXPECT_EQ(cell.find("goes on"), std::string::npos) << cell;
  }
  for (std::size_t i : table->item_indices) EXPECT_LT(i, 16u) << items[i].text;
}

TEST(TablesBeside, RaisedMarksStay) {
  const auto items = page(false, true);
  const auto table = grid_of(items);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->columns.size(), 3u);
  EXPECT_EQ(table->item_indices.size(), items.size());
}

// Topics whose subjects wrap over four lines, beside a column of prose set
// 1.7 to 2.3 points off the table's rows. Without the prose most rows hold
// one cell, and the table still stands.
TEST(TablesBeside, ProseBesideWrappedCellsLeavesTheTable) {
  std::vector<text::TextItem> items;
  for (int topic = 0; topic < 3; ++topic) {
    for (int line = 0; line < 4; ++line) {
      const float y = 540.0f - 12.0f * static_cast<float>(4 * topic + line);
      if (line == 0) items.push_back(testing::item(std::to_string(753 + topic), 319.0f, y, 15.0f));
      items.push_back(testing::item("Form (" + std::to_string(topic) + "." + std::to_string(line) + ")",
                                    376.0f, y, 150.0f));
    }
  }
  const std::size_t table_items = items.size();
  for (int r = 0; r < 12; ++r) {
    const float off = 1.7f + 0.2f * static_cast<float>(r % 4);
    items.push_back(testing::item("the line " + std::to_string(r) + " of the text goes on", 42.0f,
                                  540.0f + off - 12.0f * static_cast<float>(r), 250.0f));
  }
  const auto table = grid_of(items);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->columns.size(), 2u);
  EXPECT_EQ(table->item_indices.size(), table_items);
  for (std::size_t i : table->item_indices) EXPECT_LT(i, table_items) << items[i].text;
}

}  // namespace
}  // namespace tarnwick::pdf::tables
