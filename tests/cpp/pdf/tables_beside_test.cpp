// A page column of text set beside an aligned-text table on its own line
// spacing is not a column of that table; raised note marks in a column of
// their own stay with it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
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


// A table set in the right-hand column of a page under the column's text,
// its first column flush with the text's left edge, beside the left-hand
// column's prose: the table keeps its first column (a cell broken over two
// lines at 1.36 of its type size included), and the prose above and below
// it in that column stays out.
TEST(TablesBeside, TableUnderTheTextOfItsColumnKeepsItsFirstColumn) {
  std::vector<text::TextItem> items;
  for (int r = 0; r < 28; ++r) {
    items.push_back(testing::item("the left line " + std::to_string(r) + " of the text goes on",
                                  43.0f, 669.4f - 11.7f * static_cast<float>(r), 240.0f, 9.0f));
  }
  for (int r = 0; r < 2; ++r) {
    items.push_back(testing::item("the right line " + std::to_string(r) + " of the text goes on",
                                  305.6f, 670.5f - 11.7f * static_cast<float>(r), 245.0f, 9.0f));
  }
  const std::size_t first_cell = items.size();
  auto bold = [&](std::string text, float x, float y, float width) {
    items.push_back(testing::item(std::move(text), x, y, width, 8.1f));
    items.back().bold = true;
  };
  bold("Separate Parks", 386.3f, 631.8f, 52.8f);
  bold("Special Numbers", 478.8f, 631.8f, 70);
  bold("Transfers", 308.6f, 621.3f, 33.1f);
  bold("Contracts", 512.7f, 621.3f, 36);
  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {"Building storm valley", "6.3%", "26.59"}, {"Short judge", "68.6%", "26.395"},
      {"Win-", "50.5%", "92.40"},                 {"Full manual", "79.7%", "95.461"},
      {"Figure canal note", "93.4%", "49.07"}};
  float y = 609.0f;
  for (const auto& [label, share, figure] : rows) {
    items.push_back(testing::item(label, 308.6f, y, 5.0f * static_cast<float>(label.size()), 8.1f));
    items.push_back(testing::item(share, 418.2f, y, 21.0f, 8.1f));
    items.push_back(testing::item(figure, 526.5f, y, 22.3f, 8.1f));
    if (label == "Win-") {
      y -= 11.0f;
      items.push_back(testing::item("dow", 308.6f, y, 17.0f, 8.1f));
    }
    y -= 12.8f;
  }
  const std::size_t last_cell = items.size();
  for (int r = 0; r < 14; ++r) {
    items.push_back(testing::item("the right line " + std::to_string(r + 2) + " of the text goes on",
                                  305.1f, 539.6f - 11.7f * static_cast<float>(r), 244.0f, 9.0f));
  }
  const auto table = grid_of(items);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->columns.size(), 3u);
  ASSERT_EQ(table->cells.size(), 6u);
  EXPECT_EQ(table->cells[0], (std::vector<std::string>{"Transfers", "Separate Parks",
                                                       "Special Numbers Contracts"}));
  EXPECT_EQ(table->cells[1], (std::vector<std::string>{"Building storm valley", "6.3%", "26.59"}));
  EXPECT_EQ(table->cells[3], (std::vector<std::string>{"Window", "50.5%", "92.40"}));
  for (std::size_t i : table->item_indices) {
    EXPECT_TRUE(i >= first_cell && i < last_cell) << items[i].text;
  }
}


// The last row's cell of text wraps onto lines of its own, and the
// column's text goes on under the table from the first column's edge: the
// wrapped lines stay in the table, the text under it does not.
TEST(TablesBeside, WrappedLinesOfTheLastRowStayAboveTheTextBelow) {
  std::vector<text::TextItem> items;
  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> rows = {
      {"Charge report", "35.4%", {"an economic column", "measure"}},
      {"Cell standard", "67.0%", {"every relative camp"}},
      {"Export test cost", "8.5%", {"projects monitor a", "warm effort"}},
      {"Sheet surface", "55.8%", {"one double leader"}},
      {"Dose crop", "40.5%", {"the negative panels", "avoided the channel", "across every guide"}}};
  float y = 537.5f;
  for (const auto& [label, share, lines] : rows) {
    items.push_back(testing::item(label, 308.1f, y, 55.0f, 8.1f));
    items.push_back(testing::item(share, 436.4f, y, 21.2f, 8.1f));
    for (std::size_t k = 0; k < lines.size(); ++k) {
      items.push_back(testing::item(lines[k], 464.6f, y - 10.8f * static_cast<float>(k),
                                    3.9f * static_cast<float>(lines[k].size()), 8.1f));
    }
    y -= 10.8f * static_cast<float>(lines.size() - 1) + 12.5f;
  }
  const std::size_t table_items = items.size();
  for (int r = 0; r < 8; ++r) {
    items.push_back(testing::item("the right line " + std::to_string(r) + " of the text goes on",
                                  304.6f, 408.0f - 12.0f * static_cast<float>(r), 234.0f, 9.0f));
  }
  const auto table = grid_of(items);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->cells.size(), 5u);
  EXPECT_EQ(table->cells[4], (std::vector<std::string>{
                                 "Dose crop", "40.5%",
                                 "the negative panels avoided the channel across every guide"}));
  EXPECT_EQ(table->item_indices.size(), table_items);
}

}  // namespace
}  // namespace tarnwick::pdf::tables
