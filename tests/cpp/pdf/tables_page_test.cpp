#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/tables/page_tables.hpp"

namespace tarnwick::pdf::tables {
namespace {

using markdown::testing::item;

// The tables of one page found from its items, rules and tagged tables.
PageTables tables_of_page(std::vector<TextItem>& items, std::span<const PdfRect> rects,
                          std::span<const TaggedTable> tagged = {}) {
  std::vector<IndexedItem> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
  return detect_page_tables(1, page_items, rects, {}, tagged, 10.0f);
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

// A small tagged table in a column of prose: the tags declare its cells, so
// it is taken though the prose around it holds most of the slice's text;
// unless text inside its box is no cell of it (the tags leave part of the
// table out), when the tagged cells are not trusted alone.
TEST(PageTables, SmallTaggedTableAmidProse) {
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
  for (bool stray : {false, true}) {
    std::vector<TextItem> items;
    for (int i = 0; i < 8; ++i) {
      items.push_back(item("The running text of the column goes on here and", 100,
                           800 - 14.0f * static_cast<float>(i), 230));
    }
    for (auto& it : {tagged("Name", 100, 680, 0), tagged("Price", 250, 680, 1),
                     tagged("Green", 100, 666, 2), tagged("4.50", 250, 666, 3),
                     tagged("tea", 100, 652, 2)}) {
      items.push_back(it);
    }
    for (int i = 0; i < 8; ++i) {
      items.push_back(item("the running text of the column goes on below it", 100,
                           630 - 14.0f * static_cast<float>(i), 230));
    }
    if (stray) items.push_back(item("(link)", 170, 666, 25));
    PageTables found = tables_of_page(items, {}, tagged_tables);
    const bool taken = std::any_of(found.tables.begin(), found.tables.end(), [](const auto& t) {
      return t.markdown.find("|Green tea|4.50|") != std::string::npos;
    });
    EXPECT_EQ(taken, !stray) << stray;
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
  EXPECT_TRUE(rule_crosses_gutter(items, pieces(703), 1, split));
  // The rule under the last line, over the first or beside the gutter splits
  // nothing; nor does one with text of one column only on its far side.
  EXPECT_FALSE(rule_crosses_gutter(items, pieces(680), 1, split));
  EXPECT_FALSE(rule_crosses_gutter(items, pieces(722), 1, split));
  EXPECT_FALSE(rule_crosses_gutter(items, {{{90, 703, 235, 703, 1}}}, 1, split));
  items.pop_back();
  EXPECT_FALSE(rule_crosses_gutter(items, pieces(703), 1, split));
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

}  // namespace
}  // namespace tarnwick::pdf::tables
