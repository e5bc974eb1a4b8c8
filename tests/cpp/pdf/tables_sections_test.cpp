#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/tables/detect_lines.hpp"
#include "pdf/tables/page_tables.hpp"
#include "pdf/tables/section_rows.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
using testing::rect;

// Which boxes of a page are banner bars: wide, low, and alone across their
// height and at their top and bottom edges.
TEST(SectionRows, BannerBoxes) {
  struct Case {
    const char* name;
    std::vector<PdfRect> rects;
    std::size_t bars;
  };
  const std::vector<Case> cases = {
      {"a lone bar", {rect(40, 500, 500, 12)}, 1},
      {"a bar drawn twice", {rect(40, 500, 500, 12), rect(40, 500, 500, 12)}, 1},
      {"bars side by side (a chart's)", {rect(40, 500, 240, 12), rect(310, 500, 240, 12)}, 0},
      {"a bar on a page-sized panel", {rect(40, 500, 500, 12), rect(30, 30, 540, 740)}, 1},
      {"a form's field beside its label box", {rect(40, 500, 100, 12), rect(140, 500, 300, 12)}, 0},
      {"shaded rows touching", {rect(40, 500, 500, 12), rect(40, 488, 500, 12)}, 0},
      {"a check box", {rect(40, 500, 10, 10)}, 0},
      {"a box taller than two lines", {rect(40, 500, 500, 40)}, 0},
      {"a thin rule", {rect(40, 500, 500, 1)}, 0},
      {"another page", {rect(40, 500, 500, 12, 2)}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(banner_boxes(c.rects, 1).size(), c.bars) << c.name;
    EXPECT_EQ(banner_rules(c.rects, 1).size(), 4 * c.bars) << c.name;
  }
}

// The grid of a table part found above a section line and the part under
// it, at the same columns: one table, the line a row of its own.
TEST(SectionRows, JoinsPartsAtTheSameColumns) {
  std::vector<TextItem> items = {item("1", 100, 500, 10, 8), item("2", 200, 500, 10, 8),
                                 item("3", 300, 500, 10, 8), item("4", 100, 492, 10, 8),
                                 item("5", 200, 492, 10, 8), item("6", 300, 492, 10, 8),
                                 item("MEANS OF THE YEARS", 100, 478, 200, 8),
                                 item("7", 100, 464, 10, 8), item("8", 200, 464, 10, 8),
                                 item("9", 300, 464, 10, 8)};
  auto part = [](std::vector<std::size_t> taken, std::vector<std::vector<std::string>> cells,
                 float shift) {
    return build_detected_table({100 + shift, 200 + shift, 300 + shift}, {500}, std::move(cells),
                                std::move(taken));
  };
  const DetectedTable upper = part({0, 1, 2, 3, 4, 5}, {{"1", "2", "3"}, {"4", "5", "6"}}, 0);
  const DetectedTable lower = part({7, 8, 9}, {{"7", "8", "9"}}, 3);
  const std::vector<DetectedTable> joined = join_section_parts({upper, lower}, items);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].cells,
            (std::vector<std::vector<std::string>>{
                {"1", "2", "3"}, {"4", "5", "6"}, {"MEANS OF THE YEARS", "", ""}, {"7", "8", "9"}}));
  EXPECT_EQ(joined[0].label_rows, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(joined[0].item_indices.size(), items.size());

  // Other columns under the line: two tables.
  const DetectedTable other = build_detected_table({100, 150, 300}, {464}, {{"7", "8", "9"}}, {7, 8, 9});
  EXPECT_EQ(join_section_parts({upper, other}, items).size(), 2u);
  // Two lines between the parts: a paragraph, not a section row.
  std::vector<TextItem> two_lines = items;
  two_lines[6].y = 482;
  two_lines.push_back(item("and their extremes", 100, 474, 200, 8));
  EXPECT_EQ(join_section_parts({upper, lower}, two_lines).size(), 2u);
  // Nothing between the parts: two tables.
  std::vector<TextItem> bare = items;
  bare[6].x = 400;
  EXPECT_EQ(join_section_parts({upper, lower}, bare).size(), 2u);
  // Parts at the same columns that hold no cells (a hostile page): no write
  // past a row of no cells, whatever is joined.
  const DetectedTable empty_upper = build_detected_table({100, 200, 300}, {500}, {}, {0, 1, 2});
  const DetectedTable empty_lower = build_detected_table({103, 203, 303}, {464}, {}, {7, 8, 9});
  for (const DetectedTable& t : join_section_parts({empty_upper, empty_lower}, items)) {
    for (const auto& row : t.cells) EXPECT_FALSE(row.empty());
  }
}

PageTables page_tables(std::vector<TextItem>& items, std::span<const PdfRect> rects,
                       std::span<const PdfSegment> segs) {
  std::vector<IndexedItem> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) page_items.emplace_back(i, &items[i]);
  return detect_page_tables(1, page_items, rects, segs, {}, 10.0f);
}

// A table of figures in small print whose second group of rows a line
// across the table names (a statistics annex): one table.
TEST(SectionRows, SectionLineInSmallPrintKeepsOneTable) {
  std::vector<TextItem> items;
  const std::vector<std::string> heads = {"DAY", "OCT", "NOV", "DEC", "JAN"};
  float y = 700;
  for (std::size_t c = 0; c < heads.size(); ++c) items.push_back(item(heads[c], 90 + 60 * c, y, 15, 7));
  for (int r = 1; r <= 8; ++r) {
    y -= 9;
    items.push_back(item(std::to_string(r), 90, y, 8, 7));
    for (int c = 1; c < 5; ++c) items.push_back(item(std::to_string(1000 + 37 * r * c), 90 + 60 * c, y, 18, 7));
  }
  y -= 14;
  items.push_back(item("STATISTICS OF MONTHLY MEAN DATA FOR WATER YEARS 1930 - 2004", 90, y, 260, 7));
  for (const char* label : {"MEAN", "MAX", "MIN", "CFSM"}) {
    y -= 14;
    items.push_back(item(label, 90, y, 18, 7));
    for (int c = 1; c < 5; ++c) items.push_back(item(std::to_string(2000 + 53 * c), 90 + 60 * c, y, 18, 7));
  }
  const PageTables found = page_tables(items, {}, {});
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_NE(found.tables[0].markdown.find("|STATISTICS OF MONTHLY MEAN DATA FOR WATER YEARS 1930 - 2004|"),
            std::string::npos);
  EXPECT_EQ(found.used_items.size(), items.size());
}

// The line detector asked to take the page's banner bars as rules finds what
// it finds with their edges given as rules; with no rule drawn, the bars
// alone are none.
TEST(SectionRows, BannerBarsAsRulesOfTheLineDetector) {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segs = {{18, 760, 594, 760, 1}};
  float y = 700;
  for (const char* name : {"Social History", "Tobacco Use", "Lifestyle"}) {
    rects.push_back(rect(18, y - 2, 513, 10.4f));
    items.push_back(item(name, 20, y, 60, 7));
    for (const char* label : {"Status:", "Since:", "Notes:"}) {
      y -= 11;
      items.push_back(item(label, 30, y, 70, 9));
      items.push_back(item("Not on file", 180, y, 45, 9));
    }
    y -= 12;
  }
  segs.push_back({18, y + 4, 594, y + 4, 1});
  std::vector<PdfSegment> with_edges = segs;
  for (const PdfSegment& e : banner_rules(rects, 1)) with_edges.push_back(e);
  const auto asked = detect_line_tables(items, segs, 1, rects, true);
  const auto given = detect_line_tables(items, with_edges, 1, rects);
  ASSERT_EQ(asked.size(), given.size());
  ASSERT_FALSE(asked.empty());
  for (std::size_t k = 0; k < asked.size(); ++k) {
    EXPECT_EQ(asked[k].cells, given[k].cells);
    EXPECT_EQ(asked[k].item_indices, given[k].item_indices);
  }
  EXPECT_TRUE(detect_line_tables(items, {}, 1, rects, true).empty());
}

// A record of labelled values whose groups stand under shaded banner bars
// named for them, on a page with rules drawn at its head and under the
// record (wider than the bars): the bars part the groups as rules would, the
// rule under the record closes the last group, and the groups make one
// table with the bars' names as rows.
TEST(SectionRows, BannerBarsPartTheGroupsOfOneTable) {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segs = {{18, 760, 594, 760, 1}, {18, 757, 594, 757, 1}};
  float y = 700;
  const std::vector<std::vector<std::string>> groups = {
      {"Social History", "Marital status:", "Spouse name:", "Number of children:"},
      {"Tobacco Use", "Smoking status:", "Smokeless tobacco:"},
      {"Lifestyle", "Physical activity:", "Stress:", "Sleep:"}};
  for (const auto& g : groups) {
    rects.push_back(rect(18, y - 2, 513, 10.4f));
    items.push_back(item(g[0], 20, y, 60, 7));
    for (std::size_t k = 1; k < g.size(); ++k) {
      y -= 11;
      items.push_back(item(g[k], 30, y, 70, 9));
      items.push_back(item("Not on file", 180, y, 45, 9));
    }
    y -= 12;
  }
  segs.push_back({18, y + 4, 594, y + 4, 1});
  const PageTables found = page_tables(items, rects, segs);
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_EQ(found.used_items.size(), items.size());
  EXPECT_NE(found.tables[0].markdown.find("|Tobacco Use||"), std::string::npos);
  EXPECT_NE(found.tables[0].markdown.find("|Sleep:|Not on file|"), std::string::npos);
}

// Two tables of a report, one under the other, each headed by a shaded bar
// that names it, between row rules of one extent: the bars part them, each
// with its own columns, and the bars' names stay out of both.
TEST(SectionRows, BannerBarsHeadTablesOfOtherColumns) {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects = {rect(40, 680, 532, 10), rect(40, 600, 532, 10)};
  std::vector<PdfSegment> segs;
  for (float y : {700.0f, 664.0f, 616.0f, 556.0f}) segs.push_back({40, y, 572, y, 1});
  items.push_back(item("Crime Complaints", 260, 683, 70, 7));
  items.push_back(item("Historical Perspective", 250, 603, 90, 7));
  const std::vector<std::string> heads = {"2017", "2016", "Change", "Total"};
  for (int c = 0; c < 4; ++c) items.push_back(item(heads[c], 200 + 80 * c, 668, 20, 8));
  const std::vector<std::string> labels = {"Murder", "Rape", "Robbery", "Burglary"};
  for (std::size_t r = 0; r < labels.size(); ++r) {
    const float y = 654.0f - 12.0f * static_cast<float>(r);
    items.push_back(item(labels[r], 50, y, 40, 8));
    for (int c = 0; c < 4; ++c) {
      items.push_back(item(std::to_string(10 + 7 * r + 3 * c), 200 + 80 * c, y, 15, 8));
    }
  }
  for (std::size_t r = 0; r < labels.size(); ++r) {
    const float y = 590.0f - 8.0f * static_cast<float>(r);
    items.push_back(item(labels[r], 50, y, 40, 8));
    items.push_back(item(std::to_string(1990 + r), 250, y, 20, 8));
    items.push_back(item(std::to_string(-40 - static_cast<int>(r)) + ".5", 450, y, 20, 8));
  }
  const PageTables found = page_tables(items, rects, segs);
  ASSERT_EQ(found.tables.size(), 2u);
  auto columns = [](const std::string& md) {
    return static_cast<std::size_t>(std::count(md.begin(), md.begin() + md.find('\n'), '|')) - 1;
  };
  EXPECT_EQ(columns(found.tables[0].markdown), 5u);
  EXPECT_EQ(columns(found.tables[1].markdown), 3u);
  EXPECT_EQ(found.tables[0].markdown.find("Crime"), std::string::npos);
  EXPECT_EQ(found.tables[1].markdown.find("Historical"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::pdf::tables
