// Rectangle clusters, rectangle-grid and row-band tables, regions and the
// rectangle driver.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "pdf/tables/detect_rects.hpp"
#include "pdf/tables/format.hpp"
#include "pdf/tables/rect_clusters.hpp"
#include "pdf/tables/rect_grid.hpp"
#include "pdf/tables/rect_regions.hpp"
#include "pdf/tables/row_bands.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
using testing::rect;
using Clusters = std::vector<std::vector<std::size_t>>;
using Grid = std::vector<std::vector<std::string>>;

TEST(TablesClusters, ContactIsPerAxisWithinSix) {
  RectBox a{0, 0, 10, 10};
  EXPECT_TRUE(boxes_in_contact(a, {16, 0, 14, 10}));
  EXPECT_FALSE(boxes_in_contact(a, {16.5f, 0, 14, 10}));
  EXPECT_TRUE(boxes_in_contact(a, {15, 15, 5, 5}));  // corners 5 apart on both axes
  EXPECT_TRUE(boxes_in_contact(a, {2, 2, 3, 3}));    // nested
}

TEST(TablesClusters, GroupsChainsAndOrdersByRoot) {
  EXPECT_TRUE(cluster_rects({}, 1).empty());
  EXPECT_EQ(cluster_rects(std::vector<RectBox>{{0, 0, 1, 1}}, 1), (Clusters{{0}}));
  EXPECT_TRUE(cluster_rects(std::vector<RectBox>{{0, 0, 1, 1}}, 2).empty());
  // A chain with far ends is one cluster; interleaved boxes of two chains
  // come back ordered by their roots; a group below min_size is dropped.
  std::vector<RectBox> boxes = {
      {0, 0, 10, 10},   {500, 0, 10, 10}, {15, 0, 10, 10},  {515, 0, 10, 10},
      {30, 0, 10, 10},  {1000, 0, 5, 5},  {45, 0, 10, 10},
  };
  EXPECT_EQ(cluster_rects(boxes, 2), (Clusters{{0, 2, 4, 6}, {1, 3}}));
  EXPECT_EQ(cluster_rects(boxes, 3), (Clusters{{0, 2, 4, 6}}));
}

TEST(TablesClusters, ScanCapBoundsPartnerSearch) {
  // 3,000 overlapping boxes: box 0 gathers 2,000 and stops; its members no
  // longer scan, so the rest form their own cluster.
  std::vector<RectBox> boxes(3000, RectBox{0, 0, 10, 10});
  auto c = cluster_rects(boxes, 6);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].size(), 2000u);
  EXPECT_EQ(c[1].front(), 2000u);
  EXPECT_EQ(c[1].size(), 1000u);
}

// The plain pairwise scan: every box tests every later box in order.
Clusters naive_clusters(const std::vector<RectBox>& boxes, std::size_t min_size) {
  const std::size_t n = boxes.size();
  ClusterState s{std::vector<std::size_t>(n), std::vector<std::size_t>(n, 1),
                 std::vector<std::size_t>(n, 0)};
  for (std::size_t i = 0; i < n; ++i) s.parent[i] = i;
  auto unite = [&](std::size_t i, std::size_t j) {
    std::size_t a = find_root(s, i), b = find_root(s, j);
    if (a == b) return;
    if (s.rank[a] < s.rank[b]) {
      s.parent[a] = b;
      s.size[b] += s.size[a];
    } else {
      s.parent[b] = a;
      s.size[a] += s.size[b];
      if (s.rank[a] == s.rank[b]) ++s.rank[a];
    }
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (s.size[find_root(s, i)] >= kClusterScanCap) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!boxes_in_contact(boxes[i], boxes[j])) continue;
      unite(i, j);
      if (s.size[find_root(s, i)] >= kClusterScanCap) break;
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < n; ++k) groups[find_root(s, k)].push_back(k);
  Clusters out;
  for (auto& [root, m] : groups) {
    if (m.size() >= min_size) out.push_back(m);
  }
  return out;
}

TEST(TablesClusters, SameClustersAsPairwiseScan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::uniform_real_distribution<float> pos(0, round % 2 ? 300.0f : 3000.0f);
    std::uniform_real_distribution<float> size(1, round % 3 ? 12.0f : 400.0f);
    std::vector<RectBox> boxes;
    const int n = round < 18 ? 1500 : 4500;
    for (int i = 0; i < n; ++i) boxes.push_back({pos(rng), pos(rng), size(rng), size(rng)});
    if (round == 19) boxes.push_back({std::nanf(""), 0, 1, 1});
    EXPECT_EQ(cluster_rects(boxes, 1), naive_clusters(boxes, 1)) << round;
  }
}

TEST(TablesClusters, ManySeparateBoxesStayCheap) {
  // 200,000 boxes that touch nothing: a pairwise scan would test 2e10 pairs.
  std::vector<RectBox> boxes;
  for (int i = 0; i < 200000; ++i) boxes.push_back({(i % 500) * 20.0f, (i / 500) * 20.0f, 5, 5});
  EXPECT_TRUE(cluster_rects(boxes, 2).empty());
}

// A grid of cell boxes with one text item centred in every cell.
struct CellGrid {
  std::vector<RectBox> boxes;
  std::vector<TextItem> items;
};

CellGrid cell_grid(const std::vector<std::vector<std::string>>& texts, float w = 80,
                   float h = 20, float x0 = 100, float top = 700) {
  CellGrid g;
  for (std::size_t r = 0; r < texts.size(); ++r) {
    for (std::size_t c = 0; c < texts[r].size(); ++c) {
      const float x = x0 + static_cast<float>(c) * w;
      const float y = top - static_cast<float>(r + 1) * h;
      g.boxes.push_back({x, y, w, h});
      if (!texts[r][c].empty()) g.items.push_back(item(texts[r][c], x + 10, y + 6, 20));
    }
  }
  return g;
}

TEST(TablesRectGrid, CellBoxesGiveCentres) {
  auto g = cell_grid({{"A", "B", "C"}, {"1", "2", "3"}, {"4", "5", "6"}});
  auto t = detect_cluster_table(g.items, g.boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->columns, (std::vector<float>{140, 220, 300}));
  EXPECT_EQ(t->rows, (std::vector<float>{690, 670, 650}));
  EXPECT_EQ(t->cells, (Grid{{"A", "B", "C"}, {"1", "2", "3"}, {"4", "5", "6"}}));
}

TEST(TablesRectGrid, HeaderAndOneRowOfBoxesAreATable) {
  auto g = cell_grid({{"Daily", "Weekly", "Never"}, {"33", "40", "21"}});
  auto t = detect_cluster_table(g.items, g.boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(format_table(*t), "|Daily|Weekly|Never|\n|---|---|---|\n|33|40|21|\n");
  // One row of boxes is no table.
  g = cell_grid({{"Daily", "Weekly", "Never"}});
  EXPECT_FALSE(detect_cluster_table(g.items, g.boxes, 1));
}

TEST(TablesRectGrid, BoxedRowsAreRuled) {
  // The last row's empty first cell would make it a wrapped line of the row
  // above, were its box not a row of its own.
  auto g = cell_grid({{"A", "B", "C"}, {"1", "2", "3"}, {"", "beta", "gamma"}});
  auto t = detect_cluster_table(g.items, g.boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(format_table(*t), "|A|B|C|\n|---|---|---|\n|1|2|3|\n||beta|gamma|\n");
}

TEST(TablesRectGrid, Rejections) {
  // Text in one column only.
  auto one = cell_grid({{"A", "", ""}, {"1", "", ""}, {"2", "", ""}});
  EXPECT_FALSE(detect_cluster_table(one.items, one.boxes, 1));
  // A hole in the text columns.
  auto hole = cell_grid({{"A", "", "C"}, {"1", "", "3"}, {"2", "", "4"}});
  EXPECT_FALSE(detect_cluster_table(hole.items, hole.boxes, 1));
  // 27 distinct x edges.
  auto wide = cell_grid({std::vector<std::string>(26, "x"), std::vector<std::string>(26, "y"),
                         std::vector<std::string>(26, "z")},
                        10);
  EXPECT_FALSE(detect_cluster_table(wide.items, wide.boxes, 1));
}

// Two groups of columns (under two spanning headings) with a narrow empty
// column of boxes drawn between them: the gutter is left out and the table
// stands; an empty column as wide as the others is a hole, as before.
TEST(TablesRectGrid, EmptyGutterColumnBetweenGroupsIsLeftOut) {
  auto grid = [](float gutter) {
    CellGrid g;
    const std::vector<std::vector<std::string>> texts = {
        {"Name", "2012", "2013", "", "2007", "2008"},
        {"Rice", "1.5", "1.6", "", "1.1", "1.2"},
        {"Corn", "2.5", "2.6", "", "2.1", "2.2"}};
    for (std::size_t r = 0; r < texts.size(); ++r) {
      float x = 100;
      for (std::size_t c = 0; c < texts[r].size(); ++c) {
        const float w = c == 3 ? gutter : 60;
        const float y = 700 - static_cast<float>(r + 1) * 20;
        g.boxes.push_back({x, y, w, 20});
        if (!texts[r][c].empty()) g.items.push_back(item(texts[r][c], x + 10, y + 6, 20));
        x += w;
      }
    }
    return g;
  };
  auto narrow = grid(7);
  auto t = detect_cluster_table(narrow.items, narrow.boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Name", "2012", "2013", "2007", "2008"}));
  EXPECT_EQ(t->columns.size(), 5u);
  auto full = grid(60);
  EXPECT_FALSE(detect_cluster_table(full.items, full.boxes, 1));
}

TEST(TablesRectGrid, TrimsEmptyOuterColumns) {
  auto g = cell_grid({{"", "A", "B", "C", "", ""}, {"", "1", "2", "3", "", ""},
                      {"", "4", "5", "6", "", ""}});
  auto t = detect_cluster_table(g.items, g.boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->columns, (std::vector<float>{220, 300, 380}));
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"A", "B", "C"}));
}

TEST(TablesRectGrid, SpanningBoxJoinsItsRows) {
  // Column 0 is one tall box over rows 1 to 3; text in rows 1 and 3 joins.
  std::vector<RectBox> boxes = {{100, 680, 80, 20}, {180, 680, 80, 20}, {100, 620, 80, 60},
                                {180, 660, 80, 20}, {180, 640, 80, 20}, {180, 620, 80, 20}};
  std::vector<TextItem> items = {item("H1", 110, 686), item("H2", 190, 686), item("top", 110, 666),
                                 item("a", 190, 666),  item("b", 190, 646),  item("low", 110, 626),
                                 item("c", 190, 626)};
  auto t = detect_cluster_table(items, boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells, (Grid{{"H1", "H2"}, {"top low", "a"}, {"", "b"}, {"", "c"}}));
  // A header label set at the foot of a box over a row of spanning headings
  // and the row under them stands in the lower row, where it is set.
  boxes = {{100, 640, 80, 40}, {180, 660, 160, 20}, {180, 640, 80, 20}, {260, 640, 80, 20},
           {100, 620, 80, 20}, {180, 620, 80, 20},  {260, 620, 80, 20}};
  items = {item("Name", 110, 646), item("Prices", 240, 666), item("Low", 190, 646),
           item("High", 270, 646), item("Tea", 110, 626),    item("1", 190, 626),
           item("2", 270, 626)};
  t = detect_cluster_table(items, boxes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells, (Grid{{"", "Prices", ""}, {"Name", "Low", "High"}, {"Tea", "1", "2"}}));
}

// A label centred in a box over a header's two rows heads the first of
// them, also in a grid of twelve columns whose body band is split by its
// text lines; a box over the body's lines is shading and joins none.
TEST(TablesRectGrid, HeaderBoxOverTwoRowsOfAWideGridJoins) {
  std::vector<RectBox> boxes = {{100, 660, 40, 40}, {100, 600, 40, 60}};
  std::vector<TextItem> items = {item("Country", 105, 677)};
  for (int c = 1; c < 12; ++c) {
    const float x = 100.0f + 40.0f * static_cast<float>(c);
    boxes.push_back({x, 680, 40, 20});
    boxes.push_back({x, 660, 40, 20});
    boxes.push_back({x, 600, 40, 60});
    items.push_back(item("Y" + std::to_string(c), x + 5, 686, 12));
    items.push_back(item("N", x + 5, 666, 6));
  }
  for (int line = 0; line < 3; ++line) {
    const float y = 646.0f - 20.0f * static_cast<float>(line);
    items.push_back(item("R" + std::to_string(line), 105, y, 12));
    for (int c = 1; c < 12; ++c) items.push_back(item(std::to_string(c + line), 105.0f + 40.0f * c, y, 8));
  }
  auto t = detect_cluster_table(items, boxes, 1);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 5u);
  EXPECT_EQ(t->cells[0][0], "Country");
  EXPECT_EQ(t->cells[0][1], "Y1");
  EXPECT_EQ(t->cells[1][0], "");
  EXPECT_EQ(t->cells[1][1], "N");
  EXPECT_EQ(t->cells[2][0], "R0");
  EXPECT_EQ(t->cells[4][0], "R2");
  EXPECT_EQ(t->cells[4][11], "13");
}

// Shaded bands each holding three rows of a table, and a box over two
// columns of figures: the grid follows the text lines and the blank room
// between the figures. Wrapped text in every cell keeps its rows whole.
TEST(TablesRectGrid, CoarseBoxesSplitByTheirTextLinesAndFigureColumns) {
  std::vector<RectBox> boxes = {{100, 680, 80, 20}, {180, 680, 160, 20}, {340, 680, 60, 20},
                                {400, 680, 40, 20}};
  std::vector<TextItem> items = {item("State", 110, 686), item("Counts", 230, 686),
                                 item("Total", 350, 686), item("Rank", 410, 686)};
  const char* names[] = {"Alabama", "Alaska", "Arizona", "Arkansas", "Colorado", "Delaware"};
  for (int band = 0; band < 2; ++band) {
    const float bottom = 620.0f - 60.0f * static_cast<float>(band);
    boxes.push_back({100, bottom, 80, 60});
    boxes.push_back({180, bottom, 160, 60});
    boxes.push_back({340, bottom, 60, 60});
    boxes.push_back({400, bottom, 40, 60});
    for (int line = 0; line < 3; ++line) {
      const float y = bottom + 44.0f - 14.0f * static_cast<float>(line);
      const int row = 3 * band + line;
      items.push_back(item(names[row], 110, y, 30));
      items.push_back(item(std::to_string(row + 1), 420, y, 5));
      if (row == 5) {
        // One string for the row's figures, its wide spaces measured
        // narrow: it reaches two of their three columns.
        items.push_back(item("1005 15 1020", 200, y, 60));
        continue;
      }
      items.push_back(item(std::to_string(1000 + row), 200, y, 20));
      items.push_back(item(std::to_string(10 + row), 290, y, 10));
      items.push_back(item(std::to_string(1010 + 2 * row), 370, y, 20));
    }
  }
  auto t = detect_cluster_table(items, boxes, 1);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"State", "Counts", "", "Total", "Rank"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Alabama", "1000", "10", "1010", "1"}));
  EXPECT_EQ(t->cells[6], (std::vector<std::string>{"Delaware", "1005", "15", "1020", "6"}));

  // The same bands holding wrapped words: one row per band.
  std::vector<TextItem> words = {item("State", 110, 686), item("Notes", 230, 686),
                                 item("Total", 350, 686), item("Rank", 410, 686)};
  for (int band = 0; band < 2; ++band) {
    const float bottom = 620.0f - 60.0f * static_cast<float>(band);
    for (int line = 0; line < 3; ++line) {
      const float y = bottom + 44.0f - 14.0f * static_cast<float>(line);
      words.push_back(item("word", 110, y, 30));
      words.push_back(item("more", 200, y, 20));
      words.push_back(item("text", 290, y, 10));
      words.push_back(item("here", 370, y, 20));
      words.push_back(item("end", 410, y, 20));
    }
  }
  auto w = detect_cluster_table(words, boxes, 1);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->cells.size(), 3u);
}

TEST(TablesRowBands, ColumnPositionsFromText) {
  auto positions = [](std::vector<float> xs) {
    std::vector<TextItem> items;
    for (float x : xs) items.push_back(item("t", x, 0));
    std::vector<IndexedItem> c;
    for (std::size_t i = 0; i < items.size(); ++i) c.emplace_back(i, &items[i]);
    return column_positions_from_text(c);
  };
  EXPECT_EQ(positions({50, 52, 200, 203, 350}), (std::vector<float>{51, 201.5f}));
  EXPECT_TRUE(positions({100}).empty());
  EXPECT_TRUE(positions({}).empty());
  // Spacing 7.5 is raised to 15: 20 still joins the first group (mean 5).
  EXPECT_EQ(positions({0, 10, 20, 30, 30}), (std::vector<float>{10, 30}));
  EXPECT_EQ(edge_midpoints(std::vector<float>{0, 10, 30}, 0, 2), (std::vector<float>{5, 20}));
}

std::vector<RectBox> bands(std::vector<float> widths, float top = 700) {
  std::vector<RectBox> out;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    out.push_back({100, top - 20.0f * static_cast<float>(i + 1), widths[i], 20});
  }
  return out;
}

std::vector<TextItem> band_text(std::size_t rows, const std::vector<float>& xs, float top = 700) {
  std::vector<TextItem> out;
  for (std::size_t r = 0; r < rows; ++r) {
    for (float x : xs) out.push_back(item("v" + std::to_string(r), x, top - 20.0f * static_cast<float>(r + 1) + 6));
  }
  return out;
}

TEST(TablesRowBands, BandShape) {
  auto items = band_text(3, {110, 250});
  EXPECT_TRUE(detect_row_band_table(items, bands({300, 300, 310}), 1));
  EXPECT_FALSE(detect_row_band_table(items, bands({200, 200, 200}), 1));
  // Three of four within 10% of the median is exactly 0.75: not enough.
  EXPECT_FALSE(detect_row_band_table(band_text(4, {110, 250}), bands({300, 300, 300, 500}), 1));
}

TEST(TablesRowBands, KeepsOnlyTextColumns) {
  auto items = band_text(3, {110, 250});
  auto t = detect_row_band_table(items, bands({300, 300, 300}), 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows, (std::vector<float>{690, 670, 650}));
  EXPECT_EQ(t->cells.size(), 3u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"v0", "v0"}));
  // A two-column band table refuses a 600-byte cell; three columns allow it.
  auto long_cell = items;
  long_cell[0].text = std::string(600, 'x');
  EXPECT_FALSE(detect_row_band_table(long_cell, bands({300, 300, 300}), 1));
  auto three = band_text(3, {110, 200, 300});
  three[0].text = std::string(600, 'x');
  EXPECT_TRUE(detect_row_band_table(three, bands({300, 300, 300}), 1));
}

TEST(TablesRegions, DenseGroupsAndLeftovers) {
  auto dense = [](float x0) {
    std::vector<RectBox> out;
    for (int i = 0; i < 40; ++i) out.push_back({x0 + (i % 10) * 20.0f, 500 + (i / 10) * 20.0f, 18, 18});
    return out;
  };
  auto one = dense(0);
  EXPECT_TRUE(find_rect_regions({}, one, {}).empty());
  auto two = dense(0);
  auto other = dense(1000);
  two.insert(two.end(), other.begin(), other.end());
  EXPECT_EQ(find_rect_regions({}, two, {}).size(), 2u);

  std::vector<RectBox> tall;
  for (int i = 0; i < 7; ++i) tall.push_back({0, i * 50.0f, 400, 50});
  std::vector<std::vector<RectBox>> leftovers = {tall};
  std::vector<TextItem> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(item("t", 10, 10.0f + i * 30));
  EXPECT_EQ(find_rect_regions(eight, tall, leftovers).size(), 1u);
  eight.resize(5);
  EXPECT_TRUE(find_rect_regions(eight, tall, leftovers).empty());
}

TEST(TablesRegions, SmallPageGroup) {
  std::vector<RectBox> boxes = {{0, 0, 10, 20}, {12, 0, 10, 20}, {24, 0, 10, 20}, {36, 0, 10, 20},
                                {48, 0, 10, 100}};
  auto r = find_rect_regions({}, boxes, {});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].rects.empty());
  EXPECT_EQ(r[0].left, 0);
  EXPECT_EQ(r[0].right, 46);
  EXPECT_EQ(r[0].top, 20);
}

TEST(TablesRects, DriverFindsCellGridAndNormalisesRects) {
  auto g = cell_grid({{"A", "B", "C"}, {"1", "2", "3"}, {"4", "5", "6"}});
  std::vector<PdfRect> rects;
  // Drawn from the opposite corner: negative extents.
  for (const auto& b : g.boxes) rects.push_back(rect(b.x + b.width, b.y + b.height, -b.width, -b.height));
  rects.push_back(rect(0, 0, 4.9f, 500));       // too thin, ignored
  rects.push_back(rect(100, 100, 80, 20, 2));   // other page
  auto r = detect_rect_tables(g.items, rects, 1);
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_TRUE(r.regions.empty());
  EXPECT_EQ(r.tables[0].cells[2], (std::vector<std::string>{"4", "5", "6"}));
}

// A table of narrow cell boxes with a section row drawn across it between
// its rows: the row box, far wider than the cells but no taller, holds the
// table together as one. Two such rows stacked are a block of notes under
// the cells, and a tall box as wide is a background: both are left out.
TEST(TablesRects, SectionRowAcrossCellBoxesKeepsTheTableWhole) {
  auto run = [](float section_height, bool stacked) {
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    auto cells = [&](float y, int row) {
      for (int c = 0; c < 12; ++c) {
        const float x = 100.0f + 20.0f * static_cast<float>(c);
        rects.push_back(rect(x, y, 20, 12));
        items.push_back(item(std::to_string(row * 12 + c), x + 2, y + 3, 10, 8));
      }
    };
    cells(700, 0);
    cells(688, 1);
    cells(676, 2);
    rects.push_back(rect(100, 676 - section_height, 240, section_height));
    items.push_back(item("Region : North", 102, 676 - section_height + 3, 60, 8));
    if (stacked) rects.push_back(rect(100, 676 - 2 * section_height, 240, section_height));
    const float below = 676 - (stacked ? 2 : 1) * section_height - 12;
    cells(below, 3);
    cells(below - 12, 4);
    cells(below - 24, 5);
    return detect_rect_tables(items, rects, 1).tables.size();
  };
  EXPECT_EQ(run(12, false), 1u);
  EXPECT_EQ(run(40, false), 2u);
  EXPECT_EQ(run(12, true), 2u);
}

// A shaded table under a title bar drawn across its top: one short line
// on the bar is the table's title, never its first row; a bar holding
// labels spread over the columns is the table's header row.
TEST(TablesRects, TitleBarOverShadedTableIsNoRow) {
  auto run = [](bool spread) {
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    rects.push_back(rect(100, 700, 300, 30));
    if (spread) {
      items.push_back(item("Date", 102, 710, 30, 9));
      items.push_back(item("Place", 202, 710, 30, 9));
      items.push_back(item("Kind", 302, 710, 30, 9));
    } else {
      items.push_back(item("Accidents by year", 102, 710, 90, 9));
    }
    for (int r = 0; r < 4; ++r) {
      const float y = 686 - 14.0f * static_cast<float>(r);
      for (int c = 0; c < 3; ++c) {
        const float x = 100.0f + 100.0f * static_cast<float>(c);
        rects.push_back(rect(x, y, 100, 14));
        items.push_back(item("v" + std::to_string(r) + std::to_string(c), x + 2, y + 3, 20, 8));
      }
    }
    const auto tables = detect_rect_tables(items, rects, 1).tables;
    return tables.empty() ? std::string("none") : tables[0].cells[0][0];
  };
  EXPECT_EQ(run(false), "v00");
  EXPECT_EQ(run(true), "Date");
}

// A cheat sheet set on one page-sized panel, its section titles on shaded
// bars in two columns and plain lines of text under each: the panel is a
// frame, and its bars make no grid of the text around them.
TEST(TablesRects, PanelHoldingTitleBarsIsNoTable) {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects;
  rects.push_back(rect(36, 36, 523, 770));
  for (int s = 0; s < 4; ++s) {
    for (int c = 0; c < 2; ++c) {
      const float x = 42.0f + 270.0f * static_cast<float>(c);
      const float y = 740 - 170.0f * static_cast<float>(s);
      rects.push_back(rect(x, y, 240, 18));
      items.push_back(item("Section " + std::to_string(s) + std::to_string(c), x + 3, y + 5, 70, 10));
      for (int l = 1; l <= 4; ++l) {
        const float ly = y - 16.0f * static_cast<float>(l);
        items.push_back(item("name" + std::to_string(l), x + 3, ly, 40, 8));
        items.push_back(item("type", x + 80, ly, 30, 8));
        items.push_back(item("1.0", x + 160, ly, 15, 8));
      }
    }
  }
  EXPECT_TRUE(detect_rect_tables(items, rects, 1).tables.empty());
}

// A column of boxes shading one column of a table (the latest year's
// figures), the table's labels and other figures beside every line: no
// table of its own. The same boxes with nothing beside them are one.
TEST(TablesRects, ShadedColumnBesideTheRestOfItsTableIsNoTable) {
  auto run = [](bool beside) {
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    for (int r = 0; r < 8; ++r) {
      const float y = 700 - 14.0f * static_cast<float>(r);
      rects.push_back(rect(400, y, 15, 14));
      rects.push_back(rect(415, y, 60, 14));
      items.push_back(item("1" + std::to_string(r) + ",000", 430, y + 3, 35, 8));
      if (beside) {
        items.push_back(item("Label " + std::to_string(r), 100, y + 3, 120, 8));
        items.push_back(item("2" + std::to_string(r) + ",000", 350, y + 3, 35, 8));
      }
    }
    items.push_back(item("Yen", 402, 703, 10, 8));
    return detect_rect_tables(items, rects, 1).tables.size();
  };
  EXPECT_EQ(run(true), 0u);
  EXPECT_EQ(run(false), 1u);
}

TEST(TablesRects, FiveBoxesGiveNoTable) {
  auto g = cell_grid({{"A", "B", "C", "D", "E"}});
  std::vector<PdfRect> rects;
  for (const auto& b : g.boxes) rects.push_back(rect(b.x, b.y, b.width, b.height));
  auto r = detect_rect_tables(g.items, rects, 1);
  EXPECT_TRUE(r.tables.empty());
}

// Full-page boxes drawn once per object, as many as the header's boxes,
// are frames still: they join no cluster, and four header boxes beside them
// make no table of the page's prose.
TEST(TablesRects, RepeatedPageBoxesAreFrames) {
  std::vector<text::TextItem> items;
  for (int k = 0; k < 30; ++k) {
    items.push_back(item("2.", 40, 780 - 12 * k));
    items.push_back(item("a line of the running text of the page that goes on", 72, 780 - 12 * k, 400));
  }
  std::vector<PdfRect> rects;
  for (int c = 0; c < 4; ++c) {
    rects.push_back(rect(0, 842, 595, -842));
    rects.push_back(rect(100 + 100 * c, 285, 98, 16));
    items.push_back(item("Head", 110 + 100 * c, 290));
    for (int k = 0; k < 5; ++k) items.push_back(item("1.5", 110 + 100 * c, 270 - 12 * k));
  }
  auto r = detect_rect_tables(items, rects, 1);
  EXPECT_TRUE(r.tables.empty());
}

// The page's paper painted from its corner (twice, as a book's pages are)
// is a frame though only fourteen times the height of the table's tall
// rows: the heading and the text set under the table stay out of it.
TEST(TablesRects, PaperUnderATableOfTallRowsIsAFrame) {
  CellGrid g = cell_grid({{"Head", "Type 1", "Type 2"}, {"Cause", "1.5", "2.5"},
                          {"Rate", "3.5", "4.5"}, {"Sign", "5.5", "6.5"}},
                         80, 60);
  std::vector<PdfRect> rects;
  for (const auto& b : g.boxes) rects.push_back(rect(b.x, b.y, b.width, b.height));
  rects.push_back(rect(0, 0, 600, 850));
  rects.push_back(rect(0, 0, 600, 850));
  const std::size_t heading = g.items.size();
  g.items.push_back(item("C. Traitement des acidoses", 100, 400, 150));
  g.items.push_back(item("Urgence vitale si pH bas", 110, 380, 140));
  auto r = detect_rect_tables(g.items, rects, 1);
  ASSERT_EQ(r.tables.size(), 1u);
  const auto& used = r.tables[0].item_indices;
  EXPECT_EQ(std::count(used.begin(), used.end(), heading), 0);
  EXPECT_EQ(std::count(used.begin(), used.end(), heading + 1), 0);
}

// A form printed on lined paper: bands from the page's left edge across
// all of its text, one a line, make no table of the form's lines; the same
// bands set in from the edge are a table's rows still.
TEST(TablesRects, StripesOfLinedPaperAreNoRows) {
  auto page = [](float left) {
    std::vector<text::TextItem> items;
    std::vector<PdfRect> rects;
    for (int k = 0; k < 8; ++k) {
      const float y = 700 - 25 * static_cast<float>(k);
      rects.push_back(rect(left, y, 595 - 2 * left, 24.7f));
      items.push_back(item("Name", 85, y + 8, 30));
      items.push_back(item("of the applicant in full", 200, y + 8, 120));
      items.push_back(item("12", 500, y + 8, 12));
    }
    return detect_rect_tables(items, rects, 1).tables.size();
  };
  EXPECT_EQ(page(0), 0u);
  EXPECT_EQ(page(40), 1u);
}

// A grid of boxes that takes in a paragraph of the running text and leaves
// most of its cells empty is a chart's boxes, no table; a long cell of a few
// words is still a cell, and a filled table keeps a boxed note of that size.
TEST(TablesRects, GridTakingInAParagraphIsNoTable) {
  std::string paragraph;
  for (int i = 0; i < 40; ++i) paragraph += i % 5 == 0 ? "the " : "word ";
  auto sparse = [](const std::string& middle) {
    return cell_grid({{"Input", "", ""}, {"", middle, ""}, {"", "", "Output"}, {"", "Store", ""}});
  };
  auto tables = [](const CellGrid& g) {
    std::vector<PdfRect> rects;
    for (const auto& b : g.boxes) rects.push_back(rect(b.x, b.y, b.width, b.height));
    return detect_rect_tables(g.items, rects, 1).tables.size();
  };
  EXPECT_EQ(tables(sparse(paragraph)), 0u);
  EXPECT_EQ(tables(sparse("a long name of a thing")), 1u);
  auto full = cell_grid({{"A", "B", "C"}, {"1", "2", "3"}, {"4", paragraph, "6"}});
  EXPECT_EQ(tables(full), 1u);
}

// A figure's boxes whose grid holds scattered labels, one or two a row, and
// a sentence cut across its cells are no table; the same labels with a short
// one in the sentence's place still make one.
TEST(TablesRects, ScatteredLabelsWithASentenceAreNoTable) {
  auto figure = [](const std::string& cell) {
    return cell_grid({{"Start", "", "", ""},
                      {"", "Step", "", ""},
                      {"", "", "Check", "Done"},
                      {"", cell, "", ""}});
  };
  auto tables = [](const CellGrid& g) {
    std::vector<PdfRect> rects;
    for (const auto& b : g.boxes) rects.push_back(rect(b.x, b.y, b.width, b.height));
    return detect_rect_tables(g.items, rects, 1).tables.size();
  };
  EXPECT_EQ(tables(figure("When the step ends, the session goes back to its state")), 0u);
  EXPECT_EQ(tables(figure("Store")), 1u);
}

TEST(TablesRects, SingleBandLeftoverTakesRowsFromTextAndRefusesProse) {
  // Six narrow boxes side by side form one band: neither a cell grid nor row
  // bands, so the leftover pass takes the rows from the lines of text.
  auto run = [](const std::string& first_column) {
    std::vector<PdfRect> rects;
    for (int i = 0; i < 6; ++i) rects.push_back(rect(100 + 60.0f * i, 500, 58, 200));
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 4; ++c) {
        items.push_back(item(c == 0 ? first_column : "12", 110 + 90.0f * c, 680 - 30.0f * r, 50));
      }
    }
    return detect_rect_tables(items, rects, 1).tables;
  };
  auto tables = run("cat");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns.size(), 4u);
  EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"cat", "12", "12", "12"}));
  EXPECT_TRUE(run("the cat").empty());
}

// A box of bulleted paragraphs shaded line by line: its bullets and their
// text line up in two columns, but it is a list, no table.
TEST(TablesRects, ShadedBoxOfBulletedParagraphsIsNoTable) {
  std::vector<PdfRect> rects;
  std::vector<TextItem> items;
  const std::vector<std::string> lines = {
      "", "the first element of the plan allows the Commission to borrow up", "to sixty billion from",
      "", "the second and larger component is a joint pledge to provide up", "to more in need",
      "", "the third part sets the terms under which the funds are lent to"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float y = 700.0f - 12.0f * static_cast<float>(i);
    rects.push_back(rect(66, y - 3, 462, 12));
    if (lines[i].empty()) continue;
    if (i % 3 == 1) items.push_back(item("•", 72, y, 5));
    items.push_back(item(lines[i], 90, y, 400));
  }
  EXPECT_TRUE(detect_rect_tables(items, rects, 1).tables.empty());
}

// A striped table: the header and every other row are shaded boxes, the rows
// between are bare. The stripes stand apart but are one table, while the
// same grid under a line of text across its columns starts a table of its own.
TEST(TablesRects, StripesOfOneTableJoin) {
  const std::vector<std::vector<std::string>> rows = {
      {"Name", "Code", "Share"}, {"Alpha", "A1", "12.5"}, {"Beta", "B2", "7.0"},
      {"Gamma", "C3", "3.25"},   {"Delta", "D4", "9.1"},  {"Epsilon", "E5", "1.5"}};
  auto striped = [&](const std::string& between) {
    const CellGrid g = cell_grid(rows);
    std::vector<PdfRect> rects;
    for (const auto& b : g.boxes) {
      const auto row = static_cast<int>((700.0f - (b.y + b.height)) / 20.0f);
      if (row == 0 || row == 1 || row == 3 || row == 5) rects.push_back(rect(b.x, b.y, b.width, b.height));
    }
    std::vector<TextItem> items = g.items;
    if (!between.empty()) {
      // The bare row 2 holds a line across the columns instead of cells.
      std::erase_if(items, [](const TextItem& it) { return it.y > 640 && it.y < 660; });
      items.push_back(item(between, 105, 646, 220));
    }
    return detect_rect_tables(items, rects, 1).tables;
  };
  const auto one = striped("");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(format_table(one[0]),
            "|Name|Code|Share|\n|---|---|---|\n|Alpha|A1|12.5|\n|Beta|B2|7.0|\n|Gamma|C3|3.25|\n"
            "|Delta|D4|9.1|\n|Epsilon|E5|1.5|\n");
  for (const auto& t : striped("A line of text across the columns")) {
    EXPECT_LT(t.cells.size(), rows.size());
  }
}

// A shaded header over bare rows and a shaded total whose label spans two
// columns: the total keeps to the header's columns, so the stripes are one
// table; a single box across the whole width keeps to no columns of them.
TEST(TablesRects, StripeJoiningCellsJoinsTheStripesOverItsColumns) {
  auto run = [](bool one_box) {
    const CellGrid g = cell_grid({{"Country", "Unit", "N", "Share"}, {"Austria", "Single", "109", "0.9"},
                                  {"Germany", "Single", "123", "0.8"}, {"Spain", "Single", "36", "0"},
                                  {"Total", "", "268", "0.6"}});
    std::vector<PdfRect> rects;
    for (const auto& b : g.boxes) {
      if (b.y > 679) rects.push_back(rect(b.x, b.y, b.width, b.height));
    }
    if (one_box) {
      rects.push_back(rect(100, 600, 320, 20));
    } else {
      rects.push_back(rect(100, 600, 160, 20));
      rects.push_back(rect(260, 600, 80, 20));
      rects.push_back(rect(340, 600, 80, 20));
    }
    return detect_rect_tables(g.items, rects, 1).tables;
  };
  const auto joined = run(false);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(format_table(joined[0]),
            "|Country|Unit|N|Share|\n|---|---|---|---|\n|Austria|Single|109|0.9|\n"
            "|Germany|Single|123|0.8|\n|Spain|Single|36|0|\n|Total||268|0.6|\n");
  for (const auto& t : run(true)) EXPECT_LT(t.cells.size(), 5u);
}

TEST(TablesRects, BareLastRowOfAStripedTableJoinsIt) {
  // The stripes end with a shaded row above a bare last row: that row, up
  // to its text, is the table's too; the caption under it is not.
  const CellGrid g = cell_grid({{"Name", "Code", "Share"}, {"Alpha", "A1", "12.5"},
                                {"Beta", "B2", "7.0"}, {"Gamma", "C3", "3.25"},
                                {"Delta", "D4", "9.1"}});
  std::vector<PdfRect> rects;
  for (const auto& b : g.boxes) {
    const auto row = static_cast<int>((700.0f - (b.y + b.height)) / 20.0f);
    if (row == 0 || row == 1 || row == 3) rects.push_back(rect(b.x, b.y, b.width, b.height));
  }
  std::vector<TextItem> items = g.items;
  items.push_back(item("Table 1. Shares by name", 100, 588, 240));
  const auto tables = detect_rect_tables(items, rects, 1).tables;
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(format_table(tables[0]),
            "|Name|Code|Share|\n|---|---|---|\n|Alpha|A1|12.5|\n|Beta|B2|7.0|\n|Gamma|C3|3.25|\n"
            "|Delta|D4|9.1|\n");
}

// The last row of a striped table is bare: the lines under the last stripe
// that keep to its columns are that row (its first cell wrapped over two
// lines), and the running text after it is not. Text under the stripe that
// fills one column only (a note) is no row.
TEST(TablesRects, BareLastRowOfAStripedTable) {
  const std::vector<std::vector<std::string>> rows = {
      {"Name", "Code", "Share"}, {"Alpha", "A1", "12.5"}, {"Beta", "B2", "7.0"},
      {"Gamma", "C3", "3.25"},   {"Delta", "D4", "9.1"}};
  auto striped = [&](bool last_row) {
    const CellGrid g = cell_grid(rows);
    std::vector<PdfRect> rects;
    for (const auto& b : g.boxes) {
      const auto row = static_cast<int>((700.0f - (b.y + b.height)) / 20.0f);
      if (row == 0 || row == 1 || row == 3) rects.push_back(rect(b.x, b.y, b.width, b.height));
    }
    std::vector<TextItem> items = g.items;
    std::erase_if(items, [](const TextItem& it) { return it.y < 620; });
    if (last_row) {
      for (const auto& it : {item("Delta", 110, 606, 20), item("D4", 190, 606, 12),
                             item("9.1", 270, 606, 14), item("ray", 110, 594, 14)}) {
        items.push_back(it);
      }
    } else {
      items.push_back(item("Note", 110, 606, 20));
    }
    items.push_back(item("The text after the table runs on across its columns.", 100, 570, 240));
    return detect_rect_tables(items, rects, 1).tables;
  };
  const auto with_row = striped(true);
  ASSERT_EQ(with_row.size(), 1u);
  EXPECT_EQ(with_row[0].cells.back(), (std::vector<std::string>{"Delta ray", "D4", "9.1"}));
  EXPECT_EQ(with_row[0].cells.size(), 5u);
  const auto with_note = striped(false);
  ASSERT_EQ(with_note.size(), 1u);
  EXPECT_EQ(with_note[0].cells.size(), 4u);
}

}  // namespace
}  // namespace tarnwick::pdf::tables
