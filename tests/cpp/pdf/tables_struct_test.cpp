// Tables from the structure tree of a tagged document.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pdf/tables/detect_struct.hpp"
#include "pdf/tables/format.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
using Grid = std::vector<std::vector<std::string>>;

TEST(TablesStruct, PlaceSpannedCells) {
  using V = std::vector<float>;
  using R = std::vector<std::size_t>;
  EXPECT_EQ(place_spanned_cells(V{10, 300}, V{0, 100, 200, 310}), (R{0, 3}));
  EXPECT_EQ(place_spanned_cells(V{50}, V{0, 100}), (R{1}));
  EXPECT_EQ(place_spanned_cells(V{49}, V{0, 100}), (R{0}));
  EXPECT_EQ(place_spanned_cells(V{5, 6, 7}, V{0, 100}), (R{0, 1}));
  EXPECT_TRUE(place_spanned_cells(V{}, V{0}).empty());
  EXPECT_TRUE(place_spanned_cells(V{1}, V{}).empty());
}

TEST(TablesStruct, HugeRowTakesColumnsInOrder) {
  // A hostile row of thousands of columns must not build a quadratic table.
  std::vector<float> positions(5000);
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<float>(i);
  std::vector<float> values(4000, 0.0f);
  auto r = place_spanned_cells(values, positions);
  ASSERT_EQ(r.size(), 4000u);
  EXPECT_EQ(r.back(), 3999u);
}

TaggedCell cell(std::vector<std::int64_t> mcids, std::uint32_t page = 1, bool header = false) {
  TaggedCell c;
  for (auto m : mcids) c.mcids.emplace_back(m, page);
  c.is_header = header;
  return c;
}

TextItem tagged(std::string text, float x, float y, std::int64_t mcid, std::uint32_t page = 1) {
  TextItem it = item(std::move(text), x, y, 20, 10, page);
  it.mcid = mcid;
  return it;
}

// A 2 x 2 table: MCIDs 0..3 row by row.
TaggedTable two_by_two() {
  return TaggedTable{{{cell({0}), cell({1})}, {cell({2}), cell({3})}}};
}

TEST(TablesStruct, CellsFromMcids) {
  std::vector<TextItem> items = {tagged("Net ", 100, 700, 0), tagged("sales", 130, 700, 0),
                                 tagged("Q1", 200, 700, 1),   tagged("Tea", 100, 680, 2),
                                 tagged("4", 200, 680, 3),    tagged("untagged", 300, 600, 9)};
  std::vector<TaggedTable> tables = {two_by_two()};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells, (Grid{{"Net sales", "Q1"}, {"Tea", "4"}}));
  EXPECT_EQ(out[0].columns, (std::vector<float>{100, 200}));
  EXPECT_EQ(out[0].rows, (std::vector<float>{700, 680}));
  EXPECT_EQ(out[0].item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(TablesStruct, SkippedTables) {
  std::vector<TextItem> items = {tagged("a", 100, 700, 0), tagged("b", 200, 700, 1),
                                 tagged("c", 100, 680, 2), tagged("d", 200, 680, 3)};
  // Rows on another page.
  TaggedTable other{{{cell({0}, 2), cell({1}, 2)}, {cell({2}, 2), cell({3}, 2)}}};
  // One cell wide.
  TaggedTable narrow{{{cell({0})}, {cell({2})}}};
  // Cells whose MCIDs no item carries (figures only).
  TaggedTable figures{{{cell({50}), cell({51})}, {cell({52}), cell({53})}}};
  std::vector<TaggedTable> tables = {other, narrow, figures, TaggedTable{}};
  EXPECT_TRUE(detect_struct_tables(items, tables, 1).empty());
  // Items of another page do not match page-1 MCIDs.
  for (auto& it : items) it.page = 2;
  std::vector<TaggedTable> one = {two_by_two()};
  EXPECT_TRUE(detect_struct_tables(items, one, 1).empty());
}

// A table of `rows` full rows of `cols` cells, MCIDs row by row, and its items.
std::pair<std::vector<TextItem>, TaggedTable> full_table(std::size_t rows, std::size_t cols) {
  std::vector<TextItem> items;
  TaggedTable table;
  for (std::size_t r = 0; r < rows; ++r) {
    auto& row = table.rows.emplace_back();
    for (std::size_t c = 0; c < cols; ++c) {
      const auto m = static_cast<std::int64_t>(r * cols + c);
      items.push_back(tagged("v", 10.0f + 30.0f * static_cast<float>(c), 700.0f - 12.0f * static_cast<float>(r), m));
      row.push_back(cell({m}));
    }
  }
  return {std::move(items), std::move(table)};
}

TEST(TablesStruct, TablesBeyondTheSizeBoundAreSkipped) {
  // Columns: the widest kept, one more skipped.
  for (std::size_t cols : {kMaxTaggedColumns, kMaxTaggedColumns + 1}) {
    auto [items, table] = full_table(2, cols);
    EXPECT_EQ(detect_struct_tables(items, std::vector<TaggedTable>{table}, 1).size(),
              cols <= kMaxTaggedColumns ? 1u : 0u) << cols;
  }
  // Cells: rows times the widest row, counted before any cell is read
  // (one full row, the other rows a single cell each).
  for (std::size_t rows : {kMaxTaggedCells / 1000, kMaxTaggedCells / 1000 + 1}) {
    auto [items, table] = full_table(1, 1000);
    for (std::size_t r = 1; r < rows; ++r) {
      items.push_back(tagged("w", 10, 600, static_cast<std::int64_t>(5000 + r)));
      table.rows.push_back({cell({static_cast<std::int64_t>(5000 + r)})});
    }
    EXPECT_EQ(detect_struct_tables(items, std::vector<TaggedTable>{table}, 1).empty(),
              rows * 1000 > kMaxTaggedCells) << rows;
  }
}

TEST(TablesStruct, SectionTitleRowStaysARow) {
  // A tagged row holding only its first cell is a section title over the
  // rows below it, not a wrapped line of the row above.
  std::vector<TextItem> items = {tagged("Item", 100, 700, 0), tagged("Price", 200, 700, 1),
                                 tagged("Tea", 100, 680, 2),  tagged("4.50", 200, 680, 3),
                                 tagged("Extra", 100, 660, 4), tagged("Milk", 100, 640, 5),
                                 tagged("1.20", 200, 640, 6)};
  std::vector<TaggedTable> tables = {
      TaggedTable{{{cell({0}), cell({1})}, {cell({2}), cell({3})}, {cell({4})}, {cell({5}), cell({6})}}}};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(format_table(out[0]),
            "|Item|Price|\n|---|---|\n|Tea|4.50|\n|Extra||\n|Milk|1.20|\n");
}

TEST(TablesStruct, RowUnderASpanningCellKeepsItsColumns) {
  // The group cell of the first row spans down beside the second row, whose
  // two cells stand under the second and third columns.
  std::vector<TextItem> items = {tagged("Group", 100, 700, 0), tagged("Tea", 200, 700, 1),
                                 tagged("4.50", 300, 700, 2),  tagged("Milk", 200, 680, 3),
                                 tagged("1.20", 300, 680, 4),  tagged("Other", 100, 660, 5),
                                 tagged("Salt", 200, 660, 6),  tagged("0.80", 300, 660, 7)};
  std::vector<TaggedTable> tables = {TaggedTable{{{cell({0}), cell({1}), cell({2})},
                                                  {cell({3}), cell({4})},
                                                  {cell({5}), cell({6}), cell({7})}}}};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells,
            (Grid{{"Group", "Tea", "4.50"}, {"", "Milk", "1.20"}, {"Other", "Salt", "0.80"}}));
}

// Two header rows over four columns: a heading centred over the middle
// two columns, and beside it column headers that span both header rows,
// set low, level with the second row (one of them hyphenated over two
// lines). The heading keeps the first of its columns; the low headers read
// in the second header row, the broken word whole.
TEST(TablesStruct, HeadersThatSpanRowsAndColumns) {
  auto wide = [](std::string text, float x, float y, float width, std::int64_t mcid) {
    TextItem it = item(std::move(text), x, y, width, 10);
    it.mcid = mcid;
    return it;
  };
  std::vector<TextItem> items = {
      wide("Prices", 170, 720, 60, 1),     wide("Name", 100, 690, 30, 0),
      wide("Low", 160, 700, 20, 3),        wide("High", 260, 700, 20, 4),
      wide("Sup-", 350, 695, 22, 2),       wide("plier", 350, 685, 22, 2),
      wide("Tea", 100, 670, 20, 5),        wide("1.00", 160, 670, 20, 6),
      wide("2.00", 260, 670, 20, 7),       wide("Acme", 350, 670, 25, 8)};
  TaggedTable t{{{cell({0}, 1, true), cell({1}, 1, true), cell({2}, 1, true)},
                 {cell({3}, 1, true), cell({4}, 1, true)},
                 {cell({5}), cell({6}), cell({7}), cell({8})}}};
  auto out = detect_struct_tables(items, std::vector<TaggedTable>{t}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells, (Grid{{"", "Prices", "", ""},
                                {"Name", "Low", "High", "Supplier"},
                                {"Tea", "1.00", "2.00", "Acme"}}));
  // The heading set flush right over its two columns, the first header set
  // on the second row's line: the heading still starts its run of columns,
  // beside the header that spans both rows.
  items[0] = wide("Prices", 240, 720, 40, 1);
  items[1] = wide("Name", 100, 700, 30, 0);
  out = detect_struct_tables(items, std::vector<TaggedTable>{t}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells, (Grid{{"", "Prices", "", ""},
                                {"Name", "Low", "High", "Supplier"},
                                {"Tea", "1.00", "2.00", "Acme"}}));
}

TEST(TablesStruct, SplitTableKeepsThisPagesRows) {
  TaggedTable split{{{cell({0}), cell({1})}, {cell({2}), cell({3})}, {cell({0}, 2), cell({1}, 2)}}};
  std::vector<TextItem> items = {tagged("a", 100, 700, 0), tagged("b", 200, 700, 1),
                                 tagged("c", 100, 680, 2), tagged("d", 200, 680, 3)};
  std::vector<TaggedTable> tables = {split};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells.size(), 2u);
}

// A four-column table whose second row spans: two cells near columns 0 and 2.
TaggedTable spanning() {
  return TaggedTable{{{cell({0}), cell({1}), cell({2}), cell({3})},
                      {cell({4}), cell({5}), cell({6}), cell({7})},
                      {cell({8}), cell({9})}}};
}

std::vector<TextItem> spanning_items() {
  return {tagged("1", 100, 700, 0), tagged("2", 200, 700, 1), tagged("3", 300, 700, 2),
          tagged("4", 400, 700, 3), tagged("5", 100, 680, 4), tagged("6", 200, 680, 5),
          tagged("7", 300, 680, 6), tagged("8", 400, 680, 7), tagged("wide", 102, 660, 8),
          tagged("right", 305, 660, 9)};
}

TEST(TablesStruct, HeaderLinesAboveTableAreAdded) {
  auto items = spanning_items();
  // Untagged header lines 30 and 50 above the first row.
  items.push_back(item("Name", 100, 730));
  items.push_back(item("Kind", 200, 730));
  items.push_back(item("Size", 300, 730));
  items.push_back(item("Date", 400, 730));
  items.push_back(item("Group", 100, 750));
  std::vector<TaggedTable> tables = {spanning()};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = out[0];
  EXPECT_EQ(t.rows.front(), 750);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Group Name", "Kind", "Size", "Date"}));
  // The spanning row lands in columns 0 and 2 of the geometric grid.
  EXPECT_EQ(t.cells[3], (std::vector<std::string>{"wide", "", "right", ""}));
  EXPECT_EQ(t.item_indices.size(), 15u);
}

TEST(TablesStruct, StructuralTableWithoutHeaderLines) {
  auto items = spanning_items();
  std::vector<TaggedTable> tables = {spanning()};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  // Without header lines the short row still keeps the columns its cells
  // stand in, under the first and third columns.
  EXPECT_EQ(out[0].cells[2], (std::vector<std::string>{"wide", "", "right", ""}));
  // A header line with more items than columns cancels the header.
  for (int i = 0; i < 5; ++i) items.push_back(item("h", 100 + 60.0f * i, 720));
  out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells.size(), 3u);
}

TEST(TablesStruct, HeaderLineSpacing) {
  // Nearest line 10 above; a line 40 above is 30 beyond it and not taken.
  auto items = spanning_items();
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) items.push_back(item("near", x, 710));
  items.push_back(item("far", 100, 740));
  std::vector<TaggedTable> tables = {spanning()};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells[0], (std::vector<std::string>{"near", "near", "near", "near"}));
  EXPECT_EQ(out[0].rows.front(), 710);
}

TEST(TablesStruct, WrappedHeaderAndSpanningCaptions) {
  // A wage table: four columns of figures, a last row that spans, column
  // headers of which the second wraps ("But less" over "than"), a caption
  // spanning the figure columns between the headers and the body, and two
  // captions above the headers.
  const float xs[] = {100, 140, 180, 220};
  std::vector<TextItem> items;
  TaggedTable table;
  std::int64_t mcid = 0;
  for (int r = 0; r < 3; ++r) {
    auto& row = table.rows.emplace_back();
    for (float x : xs) {
      items.push_back(tagged(std::to_string(10 * r) + std::to_string(static_cast<int>(x)), x,
                             700.0f - 10.0f * static_cast<float>(r), mcid));
      row.push_back(cell({mcid++}));
    }
  }
  items.push_back(tagged("$1,250 and over", 100, 670, mcid));
  table.rows.push_back({cell({mcid++}), cell({99})});
  auto header = [&](std::string text, float x, float y, float width) {
    TextItem it = item(std::move(text), x, y, width);
    items.push_back(it);
  };
  header("The amount withheld is", 165, 714, 100);  // spans 180 and 220
  header("than", 138, 722, 15);
  for (auto [text, x] : {std::pair{"At least", 95.0f}, {"But less", 132.0f}, {"0", 182.0f},
                         {"1", 222.0f}}) {
    header(text, x, 729, 25);
  }
  header("And the wages are", 95, 743, 60);   // spans 100 and 140
  header("Allowances claimed", 175, 743, 80);  // spans 180 and 220
  std::vector<TaggedTable> tables = {table};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = out[0];
  ASSERT_GE(t.cells.size(), 3u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"At least", "But less than", "0", "1"}));
  EXPECT_EQ(t.cells[1], (std::vector<std::string>{"", "", "The amount withheld is", ""}));
  EXPECT_EQ(t.cells[2][0], "0100");
  EXPECT_EQ(t.cells.back()[0], "$1,250 and over");
  EXPECT_EQ(t.rows[0], 729);
  EXPECT_EQ(t.rows[1], 714);
  // The captions above the headers stay in the running text.
  EXPECT_EQ(t.item_indices.size(), items.size() - 2);
}

TEST(TablesStruct, HeaderLinesMeasuredFromFirstRowWithText) {
  // The first tagged row shows no text on the page: the header search
  // measures from the first row that does, so a footer line near the page
  // bottom is not taken for the header.
  auto items = spanning_items();
  TaggedTable table = spanning();
  table.rows.insert(table.rows.begin(), {cell({60}), cell({61}), cell({62})});
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) items.push_back(item("foot", x, 30));
  std::vector<TaggedTable> tables = {table};
  auto out = detect_struct_tables(items, tables, 1);
  ASSERT_EQ(out.size(), 1u);
  for (const auto& row : out[0].cells) {
    EXPECT_EQ(std::count(row.begin(), row.end(), "foot"), 0);
  }
}

}  // namespace
}  // namespace tarnwick::pdf::tables
