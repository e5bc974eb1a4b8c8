#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/tables/page_tables.hpp"
#include "pdf/tables/range_table.hpp"

namespace tarnwick::pdf::tables {
namespace {

using markdown::testing::item;

// The tables of one page found from its items, rules and tagged tables.
PageTables tables_of_page(std::vector<TextItem>& items, std::span<const PdfRect> rects,
                          std::span<const TaggedTable> tagged = {}) {
  std::vector<IndexedItem> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
  const TaggedRowsByPage rows = tagged_rows_by_page(tagged);
  return detect_page_tables(1, page_items, rects, {}, tagged_rows_on(rows, 1), 10.0f);
}

TEST(PageTables, FilterRectsForColumn) {
  std::vector<PdfRect> rects{
      {10, 0, 20, 5, 1},    // narrow, inside
      {-50, 0, 200, 5, 1},  // wide, mostly outside
      {90, 0, -30, 5, 1},   // negative width: [60, 90]
      {95, 0, 80, 5, 1},    // wide, barely inside
      {100, 0, 10, 5, 1},   // touches the edge only
      {10, 0, 20, 5, 2},    // another page
  };
  auto kept = filter_rects_for_column(rects, 1, 0, 100);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_FLOAT_EQ(kept[0].x, 10);
  EXPECT_FLOAT_EQ(kept[1].x, 90);
}

TEST(PageTables, RegionBoundaries) {
  EXPECT_EQ(region_boundaries({40, 10, 70, 20, 30}),
            (std::vector<float>{10, 20, 30, 40, 50, 60, 70}));
  EXPECT_TRUE(region_boundaries({10, 11, 20, 30, 40}).empty());  // 4 edges more than 2 apart
}

TEST(PageTables, SentenceCells) {
  std::vector<std::vector<std::string>> cells{
      {"This cell has thirty-one bytes.", " Twenty bytes here o. "},
      {"A question of length?", "Longer than twenty but no stop"}};
  EXPECT_EQ(count_sentence_cells(cells), 2u);
}

struct Fixture {
  std::vector<TextItem> items;
  std::vector<IndexedItem> page_items;
  std::vector<std::size_t> index_map;
  PageTables found;

  explicit Fixture(std::vector<TextItem> its) : items(std::move(its)) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      page_items.emplace_back(10 + i, &items[i]);
      index_map.push_back(i);
    }
  }
  SliceContext context() { return SliceContext{10.0f, 1, index_map, page_items, found}; }

  // Places the tables of one region of boxes spanning [left, right] x
  // [bottom, top] over all the fixture's items; returns the column items used.
  std::set<std::size_t> place_region(std::vector<RectBox> rects, float left, float right,
                                     float bottom, float top) {
    RectRegion region;
    region.rects = std::move(rects);
    region.top = top;
    region.bottom = bottom;
    region.left = left;
    region.right = right;
    ColumnSlice slice;
    slice.items = items;
    slice.index_map = index_map;
    SliceContext ctx = context();
    std::set<std::size_t> column_used;
    std::vector<RectRegion> regions{region};
    place_region_tables(slice, regions, ctx, column_used);
    return column_used;
  }
};

TEST(PageTables, RegionGridSplitsDigitWords) {
  Fixture f({item("1 2 3 Total", 100, 705, 200), item("A", 250, 705, 10),
             item("B", 300, 705, 10), item("12 ~~~ 13", 100, 675, 60)});
  std::vector<RectBox> rects;
  for (float y : {700.0f, 670.0f}) {
    for (float x : {100.0f, 150.0f, 200.0f, 250.0f, 300.0f}) rects.push_back({x, y, 50, 20});
  }
  const std::set<std::size_t> column_used = f.place_region(std::move(rects), 100, 350, 670, 720);
  ASSERT_EQ(f.found.tables.size(), 1u);
  const std::string& md = f.found.tables[0].markdown;
  EXPECT_NE(md.find("3 Total"), std::string::npos) << md;
  EXPECT_NE(md.find("12"), std::string::npos) << md;
  EXPECT_EQ(md.find("13"), std::string::npos) << md;
  EXPECT_FLOAT_EQ(f.found.tables[0].top, 705.0f);
  // The block spans its items across: the first one's x to "B"'s right end.
  EXPECT_FLOAT_EQ(f.found.tables[0].left, 100.0f);
  EXPECT_FLOAT_EQ(f.found.tables[0].right, 310.0f);
  EXPECT_EQ(f.found.used_items, (std::set<std::size_t>{10, 11, 12, 13}));
  EXPECT_EQ(column_used, (std::set<std::size_t>{0, 1, 2, 3}));
}

TEST(PageTables, FourFilledCellsAreNoGrid) {
  Fixture f({item("1 2 3 4", 100, 705, 200)});
  std::vector<RectBox> rects;
  for (float x : {100.0f, 150.0f, 200.0f, 250.0f, 300.0f}) rects.push_back({x, 700, 50, 20});
  const std::set<std::size_t> column_used = f.place_region(std::move(rects), 100, 350, 700, 720);
  EXPECT_TRUE(f.found.tables.empty());
  EXPECT_TRUE(f.found.used_items.empty());
  // The band pass offered the item to the whitespace detector and took it.
  EXPECT_EQ(column_used, (std::set<std::size_t>{0}));
}

TEST(PageTables, ThinBarsRuleATableBeforeTheTextIsAligned) {
  // A grid drawn with bars half a unit thick, one per cell side: the wrapped
  // name stays in its cell, and the row under it keeps its empty first cell.
  std::vector<TextItem> items = {
      item("Code", 110, 735, 30), item("Name", 210, 735, 30),  item("Rate", 330, 735, 30),
      item("A1", 110, 705, 15),   item("Long name", 210, 710, 60), item("continued", 210, 700, 55),
      item("4.5", 330, 705, 15),  item("Short", 210, 675, 30),     item("5.0", 330, 675, 15)};
  std::vector<PdfRect> rects;
  const std::vector<float> xs = {100, 200, 300, 400};
  const std::vector<float> ys = {750, 720, 690, 660};
  for (std::size_t r = 0; r + 1 < ys.size(); ++r) {
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
      rects.push_back({xs[c], ys[r], xs[c + 1] - xs[c], 0.5f, 1});           // top side
      rects.push_back({xs[c], ys[r + 1], 0.5f, ys[r] - ys[r + 1], 1});       // left side
    }
    rects.push_back({xs.back(), ys[r + 1], 0.5f, ys[r] - ys[r + 1], 1});     // right side
  }
  for (std::size_t c = 0; c + 1 < xs.size(); ++c) rects.push_back({xs[c], 660, xs[c + 1] - xs[c], 0.5f, 1});
  PageTables found = tables_of_page(items, rects);
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_EQ(found.tables[0].markdown,
            "|Code|Name|Rate|\n|---|---|---|\n|A1|Long name continued|4.5|\n||Short|5.0|\n");
  EXPECT_EQ(found.used_items.size(), items.size());
}

// A table of cell boxes high on the page does not keep a ruled table lower
// down from being found: the ruled one takes none of its text.
TEST(PageTables, ARuledTableBesideATableOfBoxes) {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects;
  const char* boxed[3][3] = {{"Kind", "Low", "High"}, {"Tea", "1", "2"}, {"Cake", "3", "4"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const float x = 100.0f + 80.0f * static_cast<float>(c);
      const float y = 680.0f - 20.0f * static_cast<float>(r);
      rects.push_back({x, y, 80, 20, 1});
      items.push_back(item(boxed[r][c], x + 10, y + 6, 20));
    }
  }
  // The ruled one wraps a name and leaves a cell empty.
  for (const TextItem& it : {item("Code", 110, 435, 30), item("Name", 210, 435, 30),
                             item("Rate", 330, 435, 30), item("A1", 110, 405, 15),
                             item("Long name", 210, 410, 60), item("continued", 210, 400, 55),
                             item("4.5", 330, 405, 15), item("Short", 210, 375, 30),
                             item("5.0", 330, 375, 15)}) {
    items.push_back(it);
  }
  for (float y : {450.0f, 420.0f, 390.0f, 360.0f}) rects.push_back({100, y, 300, 0.5f, 1});
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) rects.push_back({x, 360, 0.5f, 90, 1});
  PageTables found = tables_of_page(items, rects);
  ASSERT_EQ(found.tables.size(), 2u);
  EXPECT_EQ(found.tables[1].markdown,
            "|Code|Name|Rate|\n|---|---|---|\n|A1|Long name continued|4.5|\n||Short|5.0|\n");
}

// A grid stroked but for one column rule, drawn as a thin bar: the rules
// of both kinds make the grid together.
TEST(PageTables, StrokedRulesAndThinBarsMakeOneGrid) {
  std::vector<TextItem> items = {item("Code", 110, 735, 30), item("Name", 210, 735, 30),
                                 item("Rate", 330, 735, 30), item("A1", 110, 705, 15),
                                 item("Plum", 210, 705, 30), item("4.5", 330, 705, 15),
                                 item("B2", 110, 675, 15),   item("Pear", 210, 675, 30),
                                 item("5.0", 330, 675, 15)};
  std::vector<PdfSegment> segs;
  for (float y : {750.0f, 720.0f, 690.0f, 660.0f}) segs.push_back({100, y, 400, y, 1});
  for (float x : {100.0f, 200.0f, 400.0f}) segs.push_back({x, 660, x, 750, 1});
  std::vector<PdfRect> rects = {{299.75f, 660, 0.5f, 90, 1}};
  std::vector<IndexedItem> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
  PageTables found = detect_page_tables(1, page_items, rects, segs, {}, 10.0f);
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_EQ(found.tables[0].markdown, "|Code|Name|Rate|\n|---|---|---|\n|A1|Plum|4.5|\n|B2|Pear|5.0|\n");
}

// Shaded cells inside a ruled grid make a small table of boxes; the grid,
// which holds their text in many more cells, is the table.
TEST(PageTables, ShadedCellsOfARuledGridAreTheGrids) {
  std::vector<TextItem> items;
  std::vector<PdfSegment> segs;
  std::vector<PdfRect> rects;
  const std::vector<float> xs = {100, 200, 300, 400, 500};
  for (int r = 0; r < 6; ++r) {
    const float top = 750.0f - 20.0f * static_cast<float>(r);
    for (int c = 0; c < 4; ++c) {
      items.push_back(item(r == 0 ? "Head" + std::to_string(c) : std::to_string(r * 10 + c),
                           xs[c] + 10, top - 14, 20));
      if (r >= 1 && r <= 3 && c >= 1 && c <= 2) rects.push_back({xs[c] + 1, top - 19, 98, 18, 1});
    }
  }
  for (int r = 0; r <= 6; ++r) segs.push_back({100, 750.0f - 20.0f * static_cast<float>(r), 500, 750.0f - 20.0f * static_cast<float>(r), 1});
  for (float x : xs) segs.push_back({x, 630, x, 750, 1});
  std::vector<IndexedItem> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
  PageTables found = detect_page_tables(1, page_items, rects, segs, {}, 10.0f);
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_EQ(found.used_items.size(), items.size());
}

// A grid of boxes beside an axis whose ticks, each alone on its line and
// flush right down one edge, count down one step at one spacing is a
// chart's: no detector makes a table of it or of its labels. The same
// figures each beside a label are a table's (a column sorted by value).
TEST(PageTables, ChartScaleInBoxesIsNoTable) {
  auto page = [](bool labelled) {
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 2; ++c) {
        rects.push_back({100.0f + 120.0f * static_cast<float>(c), 640.0f - 60.0f * static_cast<float>(r), 120, 60, 1});
      }
    }
    // Ticks 140 down to 20, one step of 20 every 20 units down the first
    // column; the categories and the axis title in the second.
    for (int k = 0; k < 7; ++k) {
      const float y = 685.0f - 20.0f * static_cast<float>(k);
      const int value = 140 - 20 * k;
      items.push_back(item(std::to_string(value), 200.0f - 5.0f * static_cast<float>(std::to_string(value).size()), y, 5.0f * static_cast<float>(std::to_string(value).size())));
      if (labelled) items.push_back(item("Row", 120, y, 20));
    }
    items.push_back(item("Cases per 100,000", 240, 675, 80));
    items.push_back(item("0-4 5-14", 240, 595, 40));
    items.push_back(item("15-24 25-44", 240, 555, 50));
    std::vector<IndexedItem> page_items;
    for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
    PageTables found = detect_page_tables(1, page_items, rects, {}, {}, 10.0f);
    return found.tables.size();
  };
  EXPECT_EQ(page(false), 0u);
  EXPECT_EQ(page(true), 1u);
}

// A report's table whose row stripes run on under a chart set beside it:
// the grid holds the chart's scale, yet only the chart's own area past the
// gutter left of the scale is the chart's; the rest is the table. The
// page's title across both over them is no row of the table.
TEST(PageTables, ChartBesideATableInOneGridLeavesTheTable) {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects;
  const std::vector<std::vector<std::string>> rows = {
      {"Fuel", "This week", "Last week", "Year ago"}, {"Ethanol", "1.35", "1.38", "1.27"},
      {"Diesel", "2.85", "2.99", "2.80"},            {"Grease", "23.50", "23.75", "20.00"},
      {"Tallow", "30.50", "31.00", "28.00"},          {"Corn oil", "37.88", "37.75", "39.75"},
      {"Soy oil", "30.02", "31.22", "29.58"},         {"Straw", "55.71", "54.29", "58.33"}};
  const float xs[] = {20, 150, 230, 310};
  for (std::size_t r = 0; r <= rows.size(); ++r) {
    const float bottom = 688.0f - 14.0f * static_cast<float>(r);
    rects.push_back({15, bottom, 580, 14, 1});
    const float y = bottom + 3.0f;
    if (r == 0) {
      items.push_back(item("Weekly Energy Round-Up", 20, y, 110));
      items.push_back(item("Market News Service", 470, y, 95));
      continue;
    }
    const auto& row = rows[r - 1];
    for (std::size_t c = 0; c < row.size(); ++c) {
      items.push_back(item(row[c], xs[c], y, 6.0f * static_cast<float>(row[c].size())));
    }
  }
  // The chart: its ticks flush right down one edge, one step apart, its
  // title and its months beside the table's rows.
  for (int k = 0; k < 6; ++k) {
    const float y = 671.0f - 14.0f * static_cast<float>(k);
    char tick[8];
    std::snprintf(tick, sizeof tick, "%.2f", 2.6 - 0.2 * k);
    items.push_back(item(tick, 440, y - 4, 20));
  }
  items.push_back(item("Ethanol price", 500, 676, 60));
  items.push_back(item("J F M A M J", 470, 580, 90));
  std::vector<IndexedItem> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
  PageTables found = detect_page_tables(1, page_items, rects, {}, {}, 10.0f);
  ASSERT_EQ(found.tables.size(), 1u);
  const std::string& md = found.tables[0].markdown;
  EXPECT_NE(md.find("|Ethanol|1.35|1.38|1.27|"), std::string::npos) << md;
  EXPECT_NE(md.find("|Straw|55.71|54.29|58.33|"), std::string::npos) << md;
  for (const char* chart : {"2.60", "2.00", "Ethanol price", "J F M A M J", "Weekly Energy", "Market News"}) {
    EXPECT_EQ(md.find(chart), std::string::npos) << chart << "\n" << md;
  }
}

TEST(PageTables, TaggedTableStandsAtItsHighestRow) {
  // The tagged header row's text carries no MCID that reaches the page, so
  // the detector gives that row the position 0: the table still stands at
  // its first row with text, not at the page's foot.
  auto tagged = [](std::string text, float x, float y, std::int64_t mcid) {
    TextItem it = item(std::move(text), x, y, 40);
    it.mcid = mcid;
    return it;
  };
  std::vector<TextItem> items = {tagged("Tea", 100, 700, 2), tagged("4.50", 300, 700, 3),
                                 tagged("Milk", 100, 680, 4), tagged("1.20", 300, 680, 5)};
  auto cell = [](std::int64_t mcid) {
    TaggedCell c;
    c.mcids.emplace_back(mcid, 1);
    return c;
  };
  std::vector<TaggedTable> tagged_tables{
      TaggedTable{{{cell(0), cell(1)}, {cell(2), cell(3)}, {cell(4), cell(5)}}}};
  PageTables found = tables_of_page(items, {}, tagged_tables);
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_FLOAT_EQ(found.tables[0].top, 700.0f);
  EXPECT_EQ(found.used_items.size(), items.size());
}

// A tagged table is placed when its items make half of its slice's; a
// smaller one is left to the running text, and no other detector takes it.
TEST(PageTables, TaggedTableCoveringUnderHalfTheSlice) {
  auto tagged = [](std::string text, float x, float y, std::int64_t mcid) {
    TextItem it = item(std::move(text), x, y, 30);
    it.mcid = mcid;
    return it;
  };
  auto cell = [](std::int64_t mcid) {
    TaggedCell c;
    c.mcids.emplace_back(mcid, 1);
    return c;
  };
  std::vector<TaggedTable> tagged_tables{
      TaggedTable{{{cell(0), cell(1)}, {cell(2), cell(3)}}}};
  for (int prose : {4, 5}) {
    std::vector<TextItem> items;
    for (int i = 0; i < prose; ++i) {
      items.push_back(item("The running text of the column goes on here and", 100,
                           800 - 14.0f * static_cast<float>(i), 230));
    }
    for (auto& it : {tagged("Name", 100, 680, 0), tagged("Price", 250, 680, 1),
                     tagged("Green tea", 100, 666, 2), tagged("4.50", 250, 666, 3)}) {
      items.push_back(it);
    }
    PageTables found = tables_of_page(items, {}, tagged_tables);
    if (prose == 4) {  // 4 of 8
      ASSERT_EQ(found.tables.size(), 1u);
      EXPECT_NE(found.tables[0].markdown.find("|Green tea|4.50|"), std::string::npos);
      EXPECT_EQ(found.used_items.size(), 4u);
    } else {  // 4 of 9
      EXPECT_TRUE(found.tables.empty());
      EXPECT_TRUE(found.used_items.empty());
    }
  }
}

TEST(PageTables, LeaderDotsOfAFormMakeNoTable) {
  // Form lines drawn as a grid of boxes: a label, its leader dots, the line
  // number. With the dots the grid is the form's lines and is left to the
  // running text; with other text in their place it is a table.
  auto run = [](const std::string& middle) {
    const std::vector<std::string> labels = {"Wages", "Interest", "Dividends", "Refunds",
                                             "Alimony", "Business"};
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    for (std::size_t r = 0; r < labels.size(); ++r) {
      const float y = 700.0f - 20.0f * static_cast<float>(r + 1);
      for (int c = 0; c < 3; ++c) rects.push_back({100.0f + 100.0f * c, y, 100.0f, 20.0f, 1});
      items.push_back(item(labels[r], 110, y + 6, 40));
      items.push_back(item(middle, 210, y + 6, 40));
      items.push_back(item(std::to_string(7 + r), 310, y + 6, 10));
    }
    PageTables found = tables_of_page(items, rects);
    return std::make_pair(found.tables.size(), found.used_items.size());
  };
  EXPECT_EQ(run(". ."), std::make_pair(std::size_t{0}, std::size_t{0}));
  EXPECT_EQ(run("12.50"), std::make_pair(std::size_t{1}, std::size_t{18}));
}

TEST(PageTables, ARuledGridAcrossTheColumnSplitIsOneTable) {
  // Four ruled columns with a wide gap between the second and third: the
  // page's column split falls in the gap, yet the rules bind both sides.
  const std::vector<float> xs = {100, 180, 260, 420, 500};
  const std::vector<float> ys = {700, 680, 660, 640};
  std::vector<PdfSegment> rules;
  for (float y : ys) rules.push_back({xs.front(), y, xs.back(), y, 1});
  for (float x : xs) rules.push_back({x, ys.back(), x, ys.front(), 1});
  std::vector<TextItem> items;
  for (std::size_t r = 0; r + 1 < ys.size(); ++r) {
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
      items.push_back(item("v" + std::to_string(r) + std::to_string(c), xs[c] + 5, ys[r] - 14, 20));
    }
  }
  const std::vector<ColumnRange> split = {{90, 340}, {340, 510}};
  auto across = ruled_tables_across_columns(items, {}, rules, 1, split);
  ASSERT_EQ(across.size(), 1u);
  EXPECT_EQ(across[0].cells.size(), 3u);
  EXPECT_EQ(across[0].cells[0].size(), 4u);
  EXPECT_EQ(across[0].item_indices.size(), items.size());
  // A split beside the grid leaves it to its column.
  const std::vector<ColumnRange> beside = {{90, 510}, {510, 600}};
  EXPECT_TRUE(ruled_tables_across_columns(items, {}, rules, 1, beside).empty());
}

TEST(PageTables, AHeaderRuleAcrossTheGutterBindsBothSides) {
  // A header line over a row, both set on each side of the gutter at 250,
  // and a rule drawn in pieces, one a column, between them.
  std::vector<TextItem> items = {item("Name", 100, 712, 40),  item("Share", 300, 712, 40),
                                 item("Alpha", 100, 690, 40), item("12.5", 300, 690, 30)};
  const std::vector<ColumnRange> split = {{90, 240}, {260, 520}};
  auto pieces = [](float y) {
    return std::vector<PdfSegment>{{90, y, 175, y, 1}, {175, y, 340, y, 1}, {340, y, 520, y, 1}};
  };
  EXPECT_TRUE(rule_crosses_gutter(items, pieces(703), {}, 1, split));
  // The rule under the last line, over the first or beside the gutter splits
  // nothing; nor does one with text of one column only on its far side.
  EXPECT_FALSE(rule_crosses_gutter(items, pieces(680), {}, 1, split));
  EXPECT_FALSE(rule_crosses_gutter(items, pieces(722), {}, 1, split));
  EXPECT_FALSE(rule_crosses_gutter(items, {{{90, 703, 235, 703, 1}}}, {}, 1, split));
  // A row of shaded boxes across the gutter, the second row of a striped
  // table, rules with its top edge; drawn from its top corner, as a
  // negative height gives it.
  const std::vector<PdfRect> stripe = {{90, 703, 175, -20, 1}, {265, 703, 255, -20, 1}};
  EXPECT_TRUE(rule_crosses_gutter(items, {}, stripe, 1, split));
  items.pop_back();
  EXPECT_FALSE(rule_crosses_gutter(items, pieces(703), {}, 1, split));
  EXPECT_FALSE(rule_crosses_gutter(items, {}, stripe, 1, split));
}

TEST(PageTables, FourColumnsOfProseOnSharedBaselinesAreNoTable) {
  // Four columns of running text whose lines share baselines across the
  // gutters, the second column's first line set as two runs: read down the
  // columns, every one runs on as sentences, so the ranges make no table.
  const std::vector<std::string> words = {
      "the", "mill", "turned", "slowly", "over", "its", "stone.", "Rain", "fell", "on",
      "every", "field", "near", "town.", "Most", "carts", "waited", "by", "the", "gate,",
      "and", "some", "left", "early."};
  std::vector<TextItem> items;
  for (int col = 0; col < 4; ++col) {
    const float x = 60.0f + 130.0f * static_cast<float>(col);
    std::size_t w = static_cast<std::size_t>(col) * 3;
    for (int row = 0; row < 12; ++row) {
      std::string text;
      for (int k = 0; k < 5; ++k, ++w) text += (k ? " " : "") + words[w % words.size()];
      const float y = 700.0f - 12.0f * static_cast<float>(row);
      if (col == 1 && row == 0) {
        items.push_back(item("the mill", x, y, 40));
        items.push_back(item("turned slowly over", x + 50, y, 60));
      } else {
        items.push_back(item(text, x, y, 110));
      }
    }
  }
  EXPECT_TRUE(tables_of_page(items, {}).tables.empty());
}

TEST(PageTables, TablesSideBySideInTwoColumnsOfProseKeepToTheirColumns) {
  // Two columns of running text, each holding a table of its own at
  // overlapping heights on a row pitch of its own: each table keeps to its
  // column, and neither takes the other's rows or the prose beside it.
  std::vector<TextItem> items;
  const std::vector<std::string> words = {"the", "mill", "turned", "slowly", "over", "its",
                                          "stone", "while", "rain", "fell", "on", "every"};
  auto prose = [&](float x, float y, int n) {
    std::string text;
    for (int k = 0; k < 8; ++k) text += (k ? " " : "") + words[(n + k) % words.size()];
    items.push_back(item(text, x, y, 230));
  };
  for (int r = 0; r < 50; ++r) {
    const float y = 760.0f - 12.0f * static_cast<float>(r);
    if (y > 530.0f || y < 420.0f) prose(60, y, r);
    if (y > 560.0f || y < 440.0f) prose(310, y, r + 3);
  }
  for (int r = 0; r < 6; ++r) {
    const float y = 520.0f - 18.0f * static_cast<float>(r);
    items.push_back(item("Row " + std::to_string(r), 60, y, 40));
    items.push_back(item(std::to_string(10 + r) + ".5", 150, y, 20));
    items.push_back(item(std::to_string(3 + r) + ",400", 240, y, 30));
  }
  for (int r = 0; r < 5; ++r) {
    const float y = 550.0f - 23.0f * static_cast<float>(r);
    items.push_back(item("Item " + std::to_string(r), 310, y, 40));
    items.push_back(item(std::to_string(7 + r) + ".1", 400, y, 20));
    items.push_back(item(std::to_string(80 + r), 490, y, 15));
  }
  const PageTables found = tables_of_page(items, {});
  ASSERT_EQ(found.tables.size(), 2u);
  for (const PageTable& t : found.tables) {
    EXPECT_TRUE(t.right < 300.0f || t.left > 300.0f) << t.markdown;
    EXPECT_EQ(t.markdown.find("mill"), std::string::npos) << t.markdown;
  }
}

TEST(PageTables, AChartBesideAColumnOfReferencesTakesNoneOfIt) {
  // A page of a paper in two columns: in the left one a chart's labels (a
  // scale, its years, its captions), beside them in the right one a list of
  // references whose lines run on as sentences. The labels' rows are never
  // paired with the references, though the table would leave no line of
  // text beside it.
  const pdf::testing::PlacedText lines[] = {
      {"Module Error in Speaker", 59.00f, 794.29f, 94.35f, 8.00f},
      {"Preprint", 504.18f, 794.29f, 32.10f, 8.00f},
      {"One national load observes all units. A quick", 59.00f, 766.75f, 225.64f, 10.00f},
      {"ered the shallow index students in posts. Lands", 310.64f, 766.75f, 225.64f, 10.00f},
      {"record joined display, but the river raised the", 59.00f, 753.11f, 225.64f, 10.00f},
      {"strongly assigned this impact street along some", 310.64f, 753.11f, 225.64f, 10.00f},
      {"digital voice between this stone. This soft motor", 59.00f, 739.47f, 225.64f, 10.00f},
      {"negative nodes. Steady summer shapes the", 310.64f, 739.47f, 225.64f, 10.00f},
      {"meeting loaded one slow report across a basin.", 59.00f, 725.83f, 225.64f, 10.00f},
      {"terms. Each of 𝑦 3", 310.64f, 725.83f, 82.53f, 10.00f},
      {" deep component maintained", 393.72f, 725.83f, 142.55f, 10.00f},
      {"One direct field partly creates the pumps of the", 59.00f, 712.19f, 225.64f, 10.00f},
      {"every complex subject by their panels. One daily", 310.64f, 712.19f, 225.64f, 10.00f},
      {"sensors. Threads still visit hard post through", 59.00f, 698.55f, 225.64f, 10.00f},
      {"harbor monitored these future modules.", 310.64f, 698.55f, 192.29f, 10.00f},
      {"the internal class, although each engine returns", 59.00f, 684.91f, 225.64f, 10.00f},
      {"several options. A western folder with 𝑐", 59.00f, 671.27f, 184.18f, 10.00f},
      {" usually", 247.99f, 671.27f, 36.65f, 10.00f},
      {"improved a where 𝑛 = 57 response port under", 59.00f, 657.63f, 225.64f, 10.00f},
      {"our pieces.", 59.00f, 643.99f, 51.40f, 10.00f},
      {"References", 310.64f, 637.01f, 67.24f, 12.00f},
      {"Chart graph", 95.02f, 625.25f, 38.92f, 6.50f},
      {"page", 208.62f, 621.25f, 16.22f, 6.50f},
      {"[1] M. Bailey, L. Hall and A. Green. Code in chart use-", 310.64f, 624.15f, 224.63f, 9.00f},
      {"50", 79.75f, 618.75f, 8.27f, 6.50f},
      {"charge", 208.62f, 611.25f, 22.34f, 6.50f},
      {"ful profile. Journal of Smooth Wave, 1995.", 321.44f, 611.88f, 178.36f, 9.00f},
      {"37", 79.75f, 594.75f, 8.27f, 6.50f},
      {"[2] T. Cook and D. Clark. Uniform industry simple la-", 310.64f, 594.65f, 222.95f, 9.00f},
      {"bel possible teams. Review of Point, 2021.", 321.44f, 582.38f, 176.89f, 9.00f},
      {"25", 79.75f, 570.75f, 8.27f, 6.50f},
      {"[3] P. Watson, J. Turner and A. Brown. Exchanges", 310.64f, 565.15f, 208.63f, 9.00f},
      {"physical response. Review of Southern Team,", 321.44f, 552.87f, 192.98f, 9.00f},
      {"12", 79.75f, 546.75f, 8.27f, 6.50f},
      {"1990.", 321.44f, 540.60f, 22.37f, 9.00f},
      {"0", 83.88f, 522.75f, 4.13f, 6.50f},
      {"[4] A. Young and M. Brown. Study in technical road", 310.64f, 523.37f, 218.13f, 9.00f},
      {"1994", 84.75f, 515.25f, 16.54f, 6.50f},
      {"1996", 128.15f, 515.25f, 16.54f, 6.50f},
      {"1998", 171.55f, 515.25f, 16.54f, 6.50f},
      {"2000", 214.95f, 515.25f, 16.54f, 6.50f},
      {"2002", 258.35f, 515.25f, 16.54f, 6.50f},
      {"report dry root of flower. Review of Future Ex-", 321.44f, 511.10f, 198.56f, 9.00f},
      {"changes, 1999.", 321.44f, 498.82f, 61.69f, 9.00f},
      {"Figure  2: Warm Indexes. Their rich cost re-", 59.90f, 488.35f, 225.54f, 10.00f},
      {"flected the likely pool hospital before rapid list.", 60.90f, 474.71f, 223.83f, 10.00f},
      {"Conclusion", 59.00f, 450.71f, 67.37f, 12.00f},
      {"Some direct estimates record many errors of the", 59.00f, 437.14f, 225.64f, 10.00f},
      {"busy owner. A language nearly varied genes, but", 59.00f, 423.50f, 225.64f, 10.00f},
      {"our useful with 𝑟", 59.00f, 409.86f, 78.63f, 10.00f},
      {" ranges resolved article before", 142.31f, 409.86f, 142.33f, 10.00f},
      {"some safe chain incomes. Several shift canals", 59.00f, 396.22f, 225.64f, 10.00f},
      {"sort site. Some pipes included its minor moun-", 59.00f, 382.58f, 227.34f, 10.00f},
      {"tain. This complex protein obtains a meeting", 59.00f, 368.94f, 225.64f, 10.00f},
      {"over stable keys. A sample problem processes", 59.00f, 355.30f, 225.64f, 10.00f},
      {"many main towers at their pumps. Our hard", 59.00f, 341.66f, 225.64f, 10.00f},
      {"pressure revealed these busy solutions. Some", 59.00f, 328.02f, 225.64f, 10.00f},
      {"tunnel ranges strongly connected this complex", 59.00f, 314.38f, 225.64f, 10.00f},
      {"session within the direct months. An internal", 59.00f, 300.74f, 225.64f, 10.00f},
      {"cycle shared some elements.", 59.00f, 287.10f, 135.09f, 10.00f},
      {"Their houses start the direct plant by their for-", 59.00f, 267.96f, 227.34f, 10.00f},
      {"mal output. The impact needed school across", 59.00f, 254.32f, 225.64f, 10.00f},
      {"every complex museum. Every device explains", 59.00f, 240.68f, 225.64f, 10.00f},
      {"their year limit, although the codes recover the", 59.00f, 227.04f, 225.64f, 10.00f},
      {"final bridges within stable record. One reason", 59.00f, 213.40f, 225.64f, 10.00f},
      {"quickly considers one long slope through their", 59.00f, 199.76f, 225.64f, 10.00f},
      {"grain response. A protein ensures the charge", 59.00f, 186.12f, 225.64f, 10.00f},
      {"through every general gene. Several central", 59.00f, 172.48f, 225.64f, 10.00f},
      {"shares order the open code. The economic win-", 59.00f, 158.84f, 227.34f, 10.00f},
      {"ter located the details for the ancient loads. Our", 59.00f, 145.20f, 225.64f, 10.00f},
      {"pool gathered a harvest between many pres-", 59.00f, 131.56f, 227.34f, 10.00f},
      {"sures, but these supplies developed the narrow", 59.00f, 117.92f, 225.64f, 10.00f},
      {"roads for some surveys. The tunnels handled a", 59.00f, 104.28f, 225.64f, 10.00f},
      {"reason claim, because the warm test ensured", 59.00f, 90.64f, 225.64f, 10.00f},
      {"this public team. Our of 𝜇", 59.00f, 77.00f, 128.99f, 10.00f},
      {" share charts gath-", 193.49f, 77.00f, 92.85f, 10.00f},
      {"2", 295.40f, 41.89f, 4.47f, 8.00f},
  };
  std::vector<TextItem> items = pdf::testing::placed_items(lines);
  for (const PageTable& t : tables_of_page(items, {}).tables) {
    EXPECT_EQ(t.markdown.find("Bailey"), std::string::npos) << t.markdown;
    EXPECT_EQ(t.markdown.find("profile"), std::string::npos) << t.markdown;
  }
}

// A flow chart: labels in small print, each in a box of its own, the boxes
// apart (arrows join them). Its labels line up in rows and columns, but
// they are a drawing's, not a table's; without the boxes the same text
// reads as a table.
TEST(PageTables, LabelsInSeparateBoxesAreADiagram) {
  // Drawn at 12 points and set at 10 (9 under the arrow), scaled to this
  // page's body size of 10.
  auto label = [](std::string text, float x, float y, float width, float size = 10) {
    return item(std::move(text), 0.8f * x, 0.8f * y, 0.8f * width, 0.8f * size);
  };
  std::vector<TextItem> items = {
      label("Municipal taxes", 219, 601.2f, 66), label("Municipalities", 354.6f, 601, 60),
      label("Taxes", 70.9f, 561.4f, 26), label("State budget", 127.4f, 560.4f, 52),
      label("Ministry of Education", 210, 560.4f, 90), label("Education providers, i.e.", 338.5f, 560.2f, 100),
      label("Education", 477.1f, 559, 43), label("federations of", 360, 548.5f, 58),
      label("and training", 473.4f, 547.3f, 50), label("calculation services", 175.7f, 533.2f, 73, 9),
      label("municipalities", 359.4f, 536.7f, 59), label("institutions", 475.3f, 535.5f, 46),
      label("Finnish National Board of Education", 181.4f, 510.7f, 150)};
  std::vector<PdfRect> boxes = {{201.8f, 550.2f, 104.4f, 22.6f}, {173.4f, 501.2f, 163.4f, 22},
                                {329.9f, 527.7f, 115.2f, 45.1f}, {63.4f, 552.9f, 38.8f, 21},
                                {120, 552, 64.4f, 20.8f}, {463.1f, 529.6f, 68.4f, 42},
                                {198.8f, 591.2f, 104.4f, 22.6f}, {331.1f, 591, 104.4f, 22.6f}};
  for (auto& b : boxes) b = {0.8f * b.x, 0.8f * b.y, 0.8f * b.width, 0.8f * b.height, 1};
  EXPECT_TRUE(tables_of_page(items, boxes).tables.empty());
  EXPECT_FALSE(tables_of_page(items, {}).tables.empty());
}


TEST(PageTables, PanelsUnderBarsInSideBySideStacksAreReadInTurn) {
  // A cheat sheet: two stacks of section bars side by side, each bar over a
  // panel whose header line names its columns. The page is read column by
  // column, each panel its own table, the titles on the bars in none.
  auto panel_page = [](bool crossing, bool lone_bars, bool header_bands = false) {
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    for (float left : {42.0f, 312.0f}) {
      for (float top : {720.0f, 620.0f}) {
        if (!lone_bars || top > 700.0f) rects.push_back({left, top - 20, 240, 19, 1});
        items.push_back(item("Section title", left + 4, top - 15, 80, 12));
        if (header_bands) items.push_back(item("Enquiries", left + 180, top - 15, 54, 12));
        items.push_back(item("Return", left + 7, top - 35, 36, 8.5f));
        items.push_back(item("Name", left + 81, top - 35, 24, 8.5f));
        items.push_back(item("void", left + 7, top - 48, 24, 8.5f));
        items.push_back(item("save( )", left + 81, top - 48, 42, 8.5f));
        items.push_back(item("void", left + 7, top - 61, 24, 8.5f));
        items.push_back(item("restore( )", left + 81, top - 61, 60, 8.5f));
      }
    }
    if (crossing) items.push_back(item("A line of text across the whole page", 200, 650, 200, 8.5f));
    return std::make_pair(items, rects);
  };
  auto [items, rects] = panel_page(false, false);
  PageTables found = tables_of_page(items, rects);
  ASSERT_EQ(found.column_ranges.size(), 2u);
  EXPECT_TRUE(found.read_in_turn);
  EXPECT_GT(found.column_ranges[0].second, 282.0f);
  EXPECT_LT(found.column_ranges[0].second, 312.0f);
  ASSERT_EQ(found.tables.size(), 4u);
  for (const auto& t : found.tables) {
    EXPECT_EQ(t.markdown, "|Return|Name|\n|---|---|\n|void|save( )|\n|void|restore( )|\n");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].text == "Section title") EXPECT_EQ(found.used_items.count(i), 0u);
  }
  // Text across the blank between the stacks, stacks of one bar each, or
  // bands holding a table's header (a name and, far right, another): no
  // columns of panels.
  for (int variant : {0, 1, 2}) {
    auto [other_items, other_rects] = panel_page(variant == 0, variant == 1, variant == 2);
    PageTables other = tables_of_page(other_items, other_rects);
    EXPECT_FALSE(other.read_in_turn) << variant;
  }
}

}  // namespace
}  // namespace tarnwick::pdf::tables
