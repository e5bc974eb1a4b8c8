/*
 * Covers the steps that turn drawn rectangles into table blocks, from small helpers up to
 * place_region_tables. The helpers pick a column's rectangles, complete a set of grid edges and
 * count cells that read as sentences. The placement tests build a region and a column slice by
 * hand, then check the blocks written and the two records of used items, one numbered for the page
 * and one for the column.
 */
#include <gtest/gtest.h>

#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/table_placement.hpp"
#include "pdf/markdown/to_markdown.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;

// The column runs from 0 to 100 on page 1. The rectangle from -50 to 150 is dropped with 100 of
// its 200 units inside. The one of negative width is kept with its x still 90, not turned round to
// start at 60.
TEST(TablePlacement, FilterRectsForColumn) {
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

TEST(TablePlacement, RegionBoundaries) {
  // Edges may come unsorted. The usual step is 10, so the gap from 40 to 70 is filled in at 50 and
  // 60.
  EXPECT_EQ(region_boundaries({40, 10, 70, 20, 30}),
            (std::vector<float>{10, 20, 30, 40, 50, 60, 70}));
  EXPECT_TRUE(region_boundaries({10, 11, 20, 30, 40}).empty());  // 4 edges more than 2 apart
}

// Length counts after trimming: the padded cell has 20 bytes and misses, while the question has 21
// and counts. The last cell is long enough but has no closing stop.
TEST(TablePlacement, SentenceCells) {
  std::vector<std::vector<std::string>> cells{
      {"This cell has thirty-one bytes.", " Twenty bytes here o. "},
      {"A question of length?", "Longer than twenty but no stop"}};
  EXPECT_EQ(count_sentence_cells(cells), 2u);
}

struct Fixture {
  std::vector<TextItem> items;
  std::vector<tables::IndexedItem> page_items;
  std::vector<std::size_t> index_map;
  std::set<std::size_t> used;
  BlocksByPage blocks;

  explicit Fixture(std::vector<TextItem> its) : items(std::move(its)) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      // These point into items, so that vector must not grow or be replaced afterwards. Page
      // numbers start at 10 while column indices start at 0, so a mix-up of the two shows in the
      // checks.
      page_items.emplace_back(10 + i, &items[i]);
      index_map.push_back(i);
    }
  }
  // The context writes through to used and blocks, so the fixture must outlive it.
  SliceContext context() { return SliceContext{10.0f, 1, index_map, page_items, used, blocks}; }
};

TEST(TablePlacement, RegionGridSplitsDigitWords) {
  Fixture f({item("1 2 3 Total", 100, 705, 200), item("A", 250, 705, 10),
             item("B", 300, 705, 10), item("12 ~~~ 13", 100, 675, 60)});
  tables::RectRegion region;
  // Two rows of five cells, each 50 wide. The first item spans 100 to 300, so its words have to be
  // shared out over several cells.
  for (float y : {700.0f, 670.0f}) {
    for (float x : {100.0f, 150.0f, 200.0f, 250.0f, 300.0f}) region.rects.push_back({x, y, 50, 20});
  }
  region.top = 720;
  region.bottom = 670;
  region.left = 100;
  region.right = 350;
  ColumnSlice slice;
  slice.items = f.items;
  slice.index_map = f.index_map;
  SliceContext ctx = f.context();
  std::set<std::size_t> column_used;
  std::vector<tables::RectRegion> regions{region};
  place_region_tables(slice, regions, ctx, column_used);
  ASSERT_EQ(f.blocks[1].size(), 1u);
  const std::string& md = f.blocks[1][0].markdown;
  EXPECT_NE(md.find("3 Total"), std::string::npos) << md;
  EXPECT_NE(md.find("12"), std::string::npos) << md;
  EXPECT_EQ(md.find("13"), std::string::npos) << md;
  EXPECT_FLOAT_EQ(f.blocks[1][0].y, 705.0f);
  // The block spans its items across: the first one's x to "B"'s right end.
  EXPECT_FLOAT_EQ(f.blocks[1][0].left, 100.0f);
  // "B" ends at 300 + 10 = 310, short of the region's own right edge at 350.
  EXPECT_FLOAT_EQ(f.blocks[1][0].right, 310.0f);
  EXPECT_EQ(f.used, (std::set<std::size_t>{10, 11, 12, 13}));
  EXPECT_EQ(column_used, (std::set<std::size_t>{0, 1, 2, 3}));
}

// One row of five cells gets four figures, which is too few for a grid. No block is written and
// the page's record stays empty, yet the column's record still gains the item, so an entry there
// does not prove that a block was placed.
TEST(TablePlacement, FourFilledCellsAreNoGrid) {
  Fixture f({item("1 2 3 4", 100, 705, 200)});
  tables::RectRegion region;
  for (float x : {100.0f, 150.0f, 200.0f, 250.0f, 300.0f}) region.rects.push_back({x, 700, 50, 20});
  region.top = 720;
  region.bottom = 700;
  region.left = 100;
  region.right = 350;
  ColumnSlice slice;
  slice.items = f.items;
  slice.index_map = f.index_map;
  SliceContext ctx = f.context();
  std::set<std::size_t> column_used;
  std::vector<tables::RectRegion> regions{region};
  place_region_tables(slice, regions, ctx, column_used);
  EXPECT_TRUE(f.blocks.empty());
  EXPECT_TRUE(f.used.empty());
  // The band pass offered the item to the whitespace detector and took it.
  EXPECT_EQ(column_used, (std::set<std::size_t>{0}));
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
