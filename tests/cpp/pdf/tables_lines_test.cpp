// Tables from ruling lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/tables/detect_lines.hpp"
#include "pdf/tables/format.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
using testing::rect;
using testing::seg;

// A ruled box from x 100 to 400 with column rules at the given x values
// and row rules at the given y values.
std::vector<PdfSegment> ruled(const std::vector<float>& xs, const std::vector<float>& ys,
                              std::uint32_t page = 1) {
  std::vector<PdfSegment> out;
  for (float y : ys) out.push_back(seg(xs.front(), y, xs.back(), y, page));
  for (float x : xs) out.push_back(seg(x, ys.front(), x, ys.back(), page));
  return out;
}

std::vector<TextItem> two_by_two() {
  return {item("Name", 120, 735), item("Qty", 270, 735), item("Apple", 120, 705),
          item("3", 270, 705)};
}

TEST(TablesLines, RuledBoxGivesEdgesAndCells) {
  auto tables = detect_line_tables(two_by_two(), ruled({100, 250, 400}, {750, 720, 690}), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns, (std::vector<float>{100, 250, 400}));
  EXPECT_EQ(tables[0].rows, (std::vector<float>{750, 720}));
  EXPECT_EQ(tables[0].cells,
            (std::vector<std::vector<std::string>>{{"Name", "Qty"}, {"Apple", "3"}}));
  EXPECT_EQ(tables[0].item_indices, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(TablesLines, Rejections) {
  const auto items = two_by_two();
  // Other pages' rules are ignored.
  EXPECT_TRUE(detect_line_tables(items, ruled({100, 250, 400}, {750, 720, 690}, 2), 1).empty());
  // Rules within 3 of each other collapse: too few row edges.
  EXPECT_TRUE(detect_line_tables(items, ruled({100, 250, 400}, {700, 701.5f, 702.9f}), 1).empty());
  // A frame of 550 x 750 around the page.
  std::vector<TextItem> page_items = {item("a", 40, 700), item("b", 400, 700), item("c", 40, 300),
                                      item("d", 400, 300)};
  EXPECT_TRUE(detect_line_tables(page_items, ruled({20, 300, 570}, {780, 400, 30}), 1).empty());
  // Rules that touch frame a table however much running text the page
  // holds; rules that only line up across the page must frame a fifth of
  // its items.
  auto crowded = items;
  for (int i = 0; i < 20; ++i) crowded.push_back(item("x", 500, 100.0f + i * 12));
  EXPECT_EQ(detect_line_tables(crowded, ruled({100, 250, 400}, {750, 720, 690}), 1).size(), 1u);
  std::vector<PdfSegment> apart;  // row rules stop short of the column rules
  for (float y : {750.0f, 720.0f, 690.0f}) {
    apart.push_back(seg(105, y, 245, y));
    apart.push_back(seg(255, y, 395, y));
  }
  for (float x : {100.0f, 250.0f, 400.0f}) apart.push_back(seg(x, 690, x, 750));
  EXPECT_EQ(detect_line_tables(items, apart, 1).size(), 1u);
  EXPECT_TRUE(detect_line_tables(crowded, apart, 1).empty());
}

TEST(TablesLines, SegmentLengthAndSlope) {
  // A rule between the two rows of items splits them into rows of their own
  // when it counts as horizontal.
  std::vector<TextItem> items = {item("Name", 120, 740), item("Qty", 270, 740),
                                 item("Apple", 120, 725), item("3", 270, 725),
                                 item("Pear", 120, 700), item("5", 270, 700)};
  auto rows_with = [&](PdfSegment extra) -> std::size_t {
    auto segs = ruled({100, 250, 400}, {750, 690});
    segs.push_back(seg(100, 720, 400, 720));
    segs.push_back(extra);
    auto tables = detect_line_tables(items, segs, 1);
    return tables.empty() ? 0 : tables[0].rows.size();
  };
  EXPECT_EQ(rows_with(seg(100, 735, 400, 735)), 3u);
  // 300 long, rising 10.47 (slope 0.0349) is still horizontal; 10.5 is not.
  EXPECT_EQ(rows_with(seg(100, 730, 400, 740.47f)), 3u);
  EXPECT_EQ(rows_with(seg(100, 730, 400, 740.5f)), 2u);
  // The middle column rule alone decides the column count: 20 long it
  // counts, 19.9 long it is dropped.
  const auto two = two_by_two();
  auto middle_rule = [&](float length) {
    auto segs = ruled({100, 400}, {750, 720, 690});
    segs.push_back(seg(250, 700, 250, 700 + length));
    return detect_line_tables(two, segs, 1).size();
  };
  EXPECT_EQ(middle_rule(20), 1u);
  EXPECT_EQ(middle_rule(19.9f), 0u);
}

TEST(TablesLines, EvenlyRuledFormIsRejected) {
  std::vector<TextItem> items;
  std::vector<float> ys = {800, 780, 760, 740, 720};
  for (std::size_t r = 0; r + 1 < ys.size(); ++r) {
    items.push_back(item("label", 120, ys[r] - 12));
    items.push_back(item("value", 270, ys[r] - 12));
  }
  EXPECT_TRUE(detect_line_tables(items, ruled({100, 250, 400}, ys), 1).empty());
  // One row of double height breaks the even pitch.
  std::vector<float> uneven = {800, 780, 760, 740, 700};
  EXPECT_EQ(detect_line_tables(items, ruled({100, 250, 400}, uneven), 1).size(), 1u);
}

TEST(TablesLines, RulesDrawnCellByCellJoin) {
  // Column rules drawn as one short piece per row: each piece is under 20
  // long, the rule they make is 60 long.
  std::vector<PdfSegment> segs;
  for (float y : {750.0f, 720.0f, 690.0f}) segs.push_back(seg(100, y, 400, y));
  for (float x : {100.0f, 250.0f, 400.0f}) {
    for (float y = 690; y < 750; y += 15) segs.push_back(seg(x, y, x, y + 15));
  }
  auto tables = detect_line_tables(two_by_two(), segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells,
            (std::vector<std::vector<std::string>>{{"Name", "Qty"}, {"Apple", "3"}}));
}

TEST(TablesLines, OpenSidesCloseAtTheReachOfTheRules) {
  // Rows ruled from 60 to 440 and a doubled column rule at 250, none at the
  // sides: the outer columns end where the rules end. The column rules run
  // 30 below the last row rule, which closes a third row there.
  std::vector<TextItem> items = {item("Name", 120, 735), item("Qty", 270, 735),
                                 item("Apple", 120, 705), item("3", 270, 705),
                                 item("Pear", 120, 675), item("5", 270, 675)};
  std::vector<PdfSegment> segs = {seg(60, 750, 440, 750), seg(60, 720, 440, 720),
                                  seg(60, 690, 440, 690), seg(250, 660, 250, 750),
                                  seg(252, 660, 252, 750)};
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns, (std::vector<float>{60, 250, 440}));
  EXPECT_EQ(tables[0].rows, (std::vector<float>{750, 720, 690}));
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{
                                 {"Name", "Qty"}, {"Apple", "3"}, {"Pear", "5"}}));
  // A single rule running past the others opens no side.
  segs = ruled({100, 250, 400}, {750, 720, 690});
  segs.push_back(seg(40, 690, 400, 690));
  tables = detect_line_tables(two_by_two(), segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns, (std::vector<float>{100, 250, 400}));
}

TEST(TablesLines, EachGroupOfTouchingRulesIsATable) {
  // Two ruled tables on one page, and a framed box below them: each table
  // keeps its own columns, the box makes none.
  std::vector<TextItem> items = two_by_two();
  for (const auto& it : std::vector<TextItem>{item("Code", 70, 535), item("Unit", 170, 535),
                                              item("Rate", 320, 535), item("A1", 70, 505),
                                              item("kg", 170, 505), item("4.5", 320, 505)}) {
    items.push_back(it);
  }
  items.push_back(item("Figure text", 110, 300));
  auto segs = ruled({100, 250, 400}, {750, 720, 690});
  auto lower = ruled({50, 150, 300, 450}, {550, 520, 490});
  segs.insert(segs.end(), lower.begin(), lower.end());
  auto box = ruled({100, 260}, {400, 200});
  segs.insert(segs.end(), box.begin(), box.end());
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].columns, (std::vector<float>{100, 250, 400}));
  EXPECT_EQ(tables[0].rows, (std::vector<float>{750, 720}));
  EXPECT_EQ(tables[1].columns, (std::vector<float>{50, 150, 300, 450}));
  EXPECT_EQ(tables[1].cells, (std::vector<std::vector<std::string>>{{"Code", "Unit", "Rate"},
                                                                     {"A1", "kg", "4.5"}}));
}

TEST(TablesLines, BodyFramedAsOneRuledRowSplitsAtItsLines) {
  // A header row, then one ruled row holding four lines of figures.
  std::vector<TextItem> items = {item("From", 120, 735), item("To", 270, 735)};
  for (int i = 0; i < 4; ++i) {
    const float y = 705.0f - 12.0f * static_cast<float>(i);
    items.push_back(item(std::to_string(10 * i), 120, y));
    items.push_back(item(std::to_string(10 * i + 9), 270, y));
  }
  auto tables = detect_line_tables(items, ruled({100, 250, 400}, {750, 720, 660}), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{
                                 {"From", "To"}, {"0", "9"}, {"10", "19"}, {"20", "29"}, {"30", "39"}}));
  // Ruled entry by entry, cells wrapped over three lines stay whole.
  items = {item("From", 120, 735), item("To", 270, 735)};
  for (float top : {720.0f, 680.0f}) {
    for (int i = 0; i < 3; ++i) {
      const float y = top - 10.0f - 10.0f * static_cast<float>(i);
      items.push_back(item("a" + std::to_string(i), 120, y));
      items.push_back(item("b" + std::to_string(i), 270, y));
    }
  }
  tables = detect_line_tables(items, ruled({100, 250, 400}, {750, 720, 680, 640}), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{
                                 {"From", "To"}, {"a0 a1 a2", "b0 b1 b2"}, {"a0 a1 a2", "b0 b1 b2"}}));
}

TEST(TablesLines, BodyFramedAsOneRuledRowSplitsAboveItsFullLines) {
  // Three columns; below the header, one ruled row holds two entries whose
  // first lines fill every column and whose second cells wrap.
  auto entry = [](float y, const char* name) {
    return std::vector<TextItem>{item(name, 120, y), item("Up to 79 hours", 220, y),
                                 item("$85", 320, y), item("each.", 220, y - 10)};
  };
  std::vector<TextItem> items = {item("Action", 120, 735), item("Labor", 220, 735),
                                 item("Cost", 320, 735)};
  for (const auto& e : {entry(705, "Wiring"), entry(685, "Test")}) items.insert(items.end(), e.begin(), e.end());
  auto segs = ruled({100, 200, 300, 400}, {750, 720, 660});
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{
                                 {"Action", "Labor", "Cost"},
                                 {"Wiring", "Up to 79 hours each.", "$85"},
                                 {"Test", "Up to 79 hours each.", "$85"}}));
  // A header row whose every column wraps stays one row.
  items = {item("Unit", 120, 740), item("Labor", 220, 740), item("Cost", 320, 740),
           item("name", 120, 730), item("hours", 220, 730), item("each", 320, 730),
           item("Wiring", 120, 705), item("79", 220, 705), item("$85", 320, 705)};
  tables = detect_line_tables(items, ruled({100, 200, 300, 400}, {750, 720, 690}), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Unit name", "Labor hours", "Cost each"}));
}

TEST(TablesLines, RuledRowOfEntriesSetABlankLineApartSplitsBetweenThem) {
  // Two ruled rows under the header, each a group label, a blank line, then
  // entries a blank line apart whose text wraps to a second line; the
  // figures of the second group are set a little off their labels' line.
  auto group = [](float top, const std::string& name, float shift) {
    std::vector<TextItem> out = {item(name, 110, top)};
    for (int e = 0; e < 2; ++e) {
      const float y = top - 24.0f - 36.0f * static_cast<float>(e);
      out.push_back(item(name + std::to_string(e), 120, y));
      out.push_back(item("text", 220, y + shift));
      out.push_back(item("wraps", 220, y + shift - 12));
      out.push_back(item("more", 320, y + shift));
    }
    return out;
  };
  std::vector<TextItem> items = {item("Kind", 120, 790), item("What", 220, 790),
                                 item("Seen", 320, 790)};
  for (const auto& g : {group(770, "g", 0), group(670, "h", 0.1f)}) items.insert(items.end(), g.begin(), g.end());
  auto tables = detect_line_tables(items, ruled({100, 200, 300, 400}, {800, 780, 680, 580}), 1);
  ASSERT_EQ(tables.size(), 1u);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(tables[0].cells, (Rows{{"Kind", "What", "Seen"}, {"g", "", ""},
                                   {"g0", "text wraps", "more"}, {"g1", "text wraps", "more"},
                                   {"h", "", ""}, {"h0", "text wraps", "more"},
                                   {"h1", "text wraps", "more"}}));
  EXPECT_TRUE(tables[0].ruled_rows);
  // A blank line inside the cells, the first column's text above it: one
  // entry of two paragraphs.
  items = {item("Kind", 120, 790), item("What", 220, 790), item("Seen", 320, 790),
           item("g", 120, 760), item("text", 220, 760), item("more", 320, 760),
           item("then", 220, 724), item("after", 320, 724),
           item("h", 120, 700), item("text", 220, 700), item("more", 320, 700)};
  tables = detect_line_tables(items, ruled({100, 200, 300, 400}, {800, 780, 710, 680}), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (Rows{{"Kind", "What", "Seen"}, {"g", "text then", "more after"},
                                   {"h", "text", "more"}}));
}

TEST(TablesLines, RowLabelsLeftOfTheGridBesideARuleThatReachesThemAreItsFirstColumn) {
  // A grid from x 200 to 400; only the header's lower rule runs on left to
  // x 50, over the labels of the rows.
  std::vector<TextItem> items = {item("Cost", 60, 765), item("All", 220, 765), item("Net", 320, 765)};
  const char* labels[] = {"Rent", "Staff", "Travel"};
  for (int r = 0; r < 3; ++r) {
    const float y = 735.0f - 20.0f * static_cast<float>(r);
    items.push_back(item(labels[r], 60, y));
    items.push_back(item(std::to_string(r + 1), 220, y));
    items.push_back(item(std::to_string(r + 5), 320, y));
  }
  std::vector<PdfSegment> segs = ruled({200, 300, 400}, {780, 750, 730, 710, 690});
  segs[1].x1 = 50;
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(tables[0].cells, (Rows{{"Cost", "All", "Net"}, {"Rent", "1", "5"}, {"Staff", "2", "6"},
                                   {"Travel", "3", "7"}}));
  // Text running across the rule's reach is prose beside the grid.
  items.push_back(item("a line of prose beside it", 20, 725, 100));
  tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[1], (std::vector<std::string>{"1", "5"}));
}

// Rules across the top, under the header and at the foot, none down the
// table: the rules give its rows and extent, the white space down its body
// its columns.
TEST(TablesLines, RulesAcrossTheTableAloneTakeTheColumnsFromTheText) {
  std::vector<TextItem> items = {item("Item", 110, 765), item("Qty", 230, 765), item("Price", 330, 765)};
  auto row = [&](float y, const std::string& name, bool bold = false) {
    items.push_back(item(name, 110, y, 60));
    items.back().bold = bold;
    items.push_back(item("3", 230, y, 10));
    items.push_back(item("4.50", 330, y, 30));
  };
  items.push_back(item("Fruit", 110, 740, 40));
  items.back().bold = true;
  row(728, "Apple");
  row(716, "Pear");
  row(704, "Plum");
  row(692, "Kiwi");
  std::vector<PdfSegment> segs = {seg(100, 780, 400, 780), seg(100, 755, 400, 755),
                                  seg(100, 685, 400, 685)};
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(tables[0].cells, (Rows{{"Item", "Qty", "Price"}, {"Fruit", "", ""}, {"Apple", "3", "4.50"},
                                   {"Pear", "3", "4.50"}, {"Plum", "3", "4.50"},
                                   {"Kiwi", "3", "4.50"}}));
  // Prose between the rules (a boxed note) is no table.
  items = {item("A note set between two rules runs right across them", 110, 765, 280),
           item("and on to a second line of text", 110, 745, 200), item("and a third", 110, 725, 80)};
  EXPECT_TRUE(detect_line_tables(items, segs, 1).empty());
}

// A group's label in bold between the rows of a table ruled across only
// is a row of its own, also when the table is written: it heads the rows
// under it and wraps none of the row above.
TEST(TablesLines, GroupLabelBetweenRowsStaysARowWhenWritten) {
  std::vector<TextItem> items = {item("Item", 110, 765), item("Qty", 230, 765), item("Price", 330, 765)};
  auto row = [&](float y, const std::string& name) {
    items.push_back(item(name, 115, y, 40));
    items.push_back(item("3", 230, y, 10));
    items.push_back(item("4.50", 330, y, 30));
  };
  row(740, "Apple");
  row(728, "Pear");
  items.push_back(item("Dried", 110, 716, 40));
  items.back().bold = true;
  row(704, "Plum");
  row(692, "Kiwi");
  std::vector<PdfSegment> segs = {seg(100, 780, 400, 780), seg(100, 755, 400, 755),
                                  seg(100, 685, 400, 685)};
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(format_table(tables[0]),
            "|Item|Qty|Price|\n|---|---|---|\n|Apple|3|4.50|\n|Pear|3|4.50|\n|Dried|||\n"
            "|Plum|3|4.50|\n|Kiwi|3|4.50|\n");
}

// Rules across the table alone, its title set above the top rule: the band
// under the top rule holds entries when its lines fill every column three
// deep (not a header), one row per line; a band between two rules holding
// one label centred across the columns stays a row of its own when written.
// A bold band of three lines under the top rule is the header.
TEST(TablesLines, EntriesUnderTheTopRuleAndALabelBetweenRulesAreRows) {
  auto run = [](bool bold_top) {
    std::vector<TextItem> items = {item("black tie", 200, 790, 40)};
    auto row = [&](float y, const std::string& a, const std::string& b, bool bold = false) {
      items.push_back(item(a, 110, y, 60));
      items.back().bold = bold;
      items.push_back(item(b, 260, y, 60));
      items.back().bold = bold;
    };
    row(770, "cravatta", "nero", bold_top);
    row(760, "velluto", "bianco", bold_top);
    row(750, "giacca", "giallo", bold_top);
    items.push_back(item("indissoluble tie", 215, 733, 70));
    row(715, "alleanza", "indissolubile");
    row(705, "legame", "sacramentale");
    row(695, "amicizia", "inscindibile");
    std::vector<PdfSegment> segs = {seg(100, 782, 400, 782), seg(100, 743, 400, 743),
                                    seg(100, 726, 400, 726), seg(100, 688, 400, 688)};
    auto tables = detect_line_tables(items, segs, 1);
    return tables.size() == 1 ? format_table(tables[0]) : std::string();
  };
  EXPECT_EQ(run(false),
            "|cravatta|nero|\n|---|---|\n|velluto|bianco|\n|giacca|giallo|\n||indissoluble tie|\n"
            "|alleanza|indissolubile|\n|legame|sacramentale|\n|amicizia|inscindibile|\n");
  EXPECT_EQ(run(true).substr(0, 44), "|cravatta velluto giacca|nero bianco giallo|");
}

// Two columns of figures a short way apart, half of whose rows set both
// figures as one string a space apart: the gap the other rows leave between
// the columns parts them, and the strings are cut at their space. Figures
// grouped by spaces ("1 249 752") are one figure each.
TEST(TablesLines, FiguresSetAsOneStringAcrossAGapArePartedThere) {
  auto run = [](bool grouped) {
    std::vector<TextItem> items = {item("Age", 110, 765, 20), item("Male", 200, 765, 25),
                                   item("Female", 262, 765, 35)};
    float y = 745;
    for (int r = 0; r < 8; ++r, y -= 12) {
      items.push_back(item("Group " + std::to_string(r), 110, y, 40));
      if (r % 2 == 0) {
        items.push_back(item(grouped ? "1 249 752 1 364 492" : "1,249,752 1,364,492", 205, y, 95));
      } else {
        items.push_back(item("165,949", 210, y, 38));
        items.push_back(item("185,667", 257, y, 38));
      }
    }
    std::vector<PdfSegment> segs = {seg(100, 780, 320, 780), seg(100, 757, 320, 757),
                                    seg(100, y, 320, y)};
    auto tables = detect_line_tables(items, segs, 1);
    return tables.size() == 1 ? tables[0].cells : std::vector<std::vector<std::string>>{};
  };
  const auto parted = run(false);
  ASSERT_EQ(parted.size(), 9u);
  EXPECT_EQ(parted[1], (std::vector<std::string>{"Group 0", "1,249,752", "1,364,492"}));
  EXPECT_EQ(parted[2], (std::vector<std::string>{"Group 1", "165,949", "185,667"}));
  for (const auto& row : run(true)) EXPECT_LE(row.size(), 2u);
}

// A diagram: a frame and three boxes inside it, none touching another. The
// boxes rule no table together, and they are a drawing's boxes; boxes of one
// extent across, one under another (a table boxed row by row), are not.
TEST(TablesLines, FrameAndBoxesOfADiagramRuleNoTable) {
  auto box = [](std::vector<PdfSegment>& segs, float l, float b, float r, float t) {
    segs.push_back(seg(l, t, r, t));
    segs.push_back(seg(r, t, r, b));
    segs.push_back(seg(r, b, l, b));
    segs.push_back(seg(l, b, l, t));
  };
  std::vector<PdfSegment> diagram;
  box(diagram, 70, 300, 500, 510);
  box(diagram, 210, 445, 300, 485);
  box(diagram, 380, 380, 485, 455);
  box(diagram, 210, 343, 305, 380);
  const std::vector<TextItem> labels = {
      item("Item 1", 95, 495, 30),  item("Item 2", 95, 470, 30), item("Domain", 230, 470, 40),
      item("1", 250, 455, 6),       item("General", 400, 425, 40), item("Concept", 400, 410, 40),
      item("Item 5", 95, 370, 30),  item("Domain", 230, 365, 40), item("2", 250, 352, 6)};
  EXPECT_TRUE(detect_line_tables(labels, diagram, 1).empty());
  EXPECT_EQ(diagram_boxes(diagram, 1).size(), 4u);
  std::vector<PdfSegment> rows;
  box(rows, 100, 700, 400, 720);
  box(rows, 100, 670, 400, 690);
  EXPECT_TRUE(diagram_boxes(rows, 1).empty());
}

// Rows set apart by padding: a line of two cells closer under a row than
// the rows stand apart wraps that row's cells; at the rows' own pitch it is
// a row of its own.
TEST(TablesLines, PartialLineCloserThanThePaddedRowsWrapsTheRowAbove) {
  using Rows = std::vector<std::vector<std::string>>;
  for (const float wrap_gap : {10.0f, 18.0f}) {
    std::vector<TextItem> items = {item("Item", 110, 765), item("Qty", 230, 765), item("Kind", 330, 765)};
    float y = 740;
    auto row = [&](const std::string& name, const std::string& kind) {
      items.push_back(item(name, 110, y, 40));
      items.push_back(item("3", 230, y, 10));
      items.push_back(item(kind, 330, y, 40));
    };
    row("Apple", "Fresh");
    y -= wrap_gap;
    items.push_back(item("green", 110, y, 40));
    items.push_back(item("fruit", 330, y, 40));
    for (const char* name : {"Pear", "Plum", "Kiwi"}) {
      y -= 18;
      row(name, "Dried");
    }
    std::vector<PdfSegment> segs = {seg(100, 780, 400, 780), seg(100, 755, 400, 755),
                                    seg(100, y - 10, 400, y - 10)};
    auto tables = detect_line_tables(items, segs, 1);
    ASSERT_EQ(tables.size(), 1u) << wrap_gap;
    const Rows wrapped = {{"Item", "Qty", "Kind"}, {"Apple green", "3", "Fresh fruit"},
                          {"Pear", "3", "Dried"}, {"Plum", "3", "Dried"}, {"Kiwi", "3", "Dried"}};
    const Rows own_row = {{"Item", "Qty", "Kind"}, {"Apple", "3", "Fresh"}, {"green", "", "fruit"},
                          {"Pear", "3", "Dried"}, {"Plum", "3", "Dried"}, {"Kiwi", "3", "Dried"}};
    EXPECT_EQ(tables[0].cells, wrap_gap < 18.0f ? wrapped : own_row) << wrap_gap;
  }
}

// A ruled column whose body stands in two columns of text, white space down
// between them, holds two columns; bullets beside their text make none.
TEST(TablesLines, ColumnsInsideARuledColumnComeFromItsText) {
  auto grid = [](const std::string& mark) {
    std::vector<TextItem> items = {item("Age", 110, 765, 20), item("Counts", 240, 765, 40)};
    for (int r = 0; r < 4; ++r) {
      const float y = 735.0f - 15.0f * static_cast<float>(r);
      items.push_back(item(std::to_string(10 * r), 110, y, 15));
      items.push_back(item(mark, 210, y, mark.size() > 1 ? 30 : 5));
      items.push_back(item("word " + std::to_string(r), 300, y, 30));
    }
    return items;
  };
  auto segs = ruled({100, 200, 400}, {780, 750, 680});
  auto tables = detect_line_tables(grid("1,250"), segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[1], (std::vector<std::string>{"0", "1,250", "word 0"}));
  tables = detect_line_tables(grid("•"), segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[1].size(), 2u);
}

// An item set in bold.
TextItem bold(std::string text, float x, float y, float width) {
  TextItem it = item(std::move(text), x, y, width);
  it.bold = true;
  return it;
}

// A bold header cell justified over four lines leaves white space down its
// middle that the body of its column does not: the column stays one.
TEST(TablesLines, JustifiedHeaderCellMakesNoColumnInsideARuledColumn) {
  std::vector<TextItem> items = {
      bold("Ancient", 110, 765, 35),  bold("Problem", 110, 753, 38),  bold("Range", 205, 765, 28),
      bold("and", 277, 765, 18),      bold("Transfer", 205, 753, 38), bold("of", 285, 753, 10),
      bold("Digital", 205, 741, 31),  bold("Bank", 273, 741, 22),     bold("(mm)", 272, 729, 23),
      bold("Measures", 310, 765, 45), bold("Trade (km)", 310, 753, 50),
      item("Cycle", 110, 705, 24),    item("50.9%", 268, 705, 27),    item("those errors", 310, 705, 55),
      item("Factor", 110, 685, 28),   item("48.1%", 268, 685, 27),    item("the document", 310, 685, 60)};
  auto tables = detect_line_tables(items, ruled({100, 200, 300, 400}, {780, 720, 700, 680}), 1);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].cells.size(), 3u);
  EXPECT_EQ(tables[0].cells[1], (std::vector<std::string>{"Cycle", "50.9%", "those errors"}));
  EXPECT_EQ(tables[0].cells[0].size(), 3u);
}

// A header set in bold on more lines than the body under it has rows, in a
// table ruled across only: the header is one row, never a body of rows
// framed as one.
TEST(TablesLines, TallBoldHeaderOverAShortBodyIsOneRow) {
  std::vector<TextItem> items;
  const std::vector<std::vector<std::string>> header = {
      {"Eastern", "Southern", "Lesson"}, {"Plant", "Program", "Effort"}, {"Share", "Full", "and"},
      {"of", "Matter", "Ratio"},         {"Land", "(%)", "(days)"}};
  for (std::size_t l = 0; l < header.size(); ++l) {
    const float y = 790.0f - 12.0f * static_cast<float>(l);
    for (std::size_t c = 0; c < 3; ++c) {
      items.push_back(bold(header[l][c], 110.0f + 110.0f * static_cast<float>(c), y, 40));
    }
  }
  for (float y : {715.0f, 703.0f, 691.0f}) {
    items.push_back(item("Topic", 110, y, 30));
    items.push_back(item("11.1%", 220, y, 30));
    items.push_back(item("54.496", 330, y, 35));
  }
  std::vector<PdfSegment> segs = {seg(100, 802, 400, 802), seg(100, 728, 400, 728),
                                  seg(100, 685, 400, 685)};
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(tables[0].cells, (Rows{{"Eastern Plant Share of Land", "Southern Program Full Matter (%)",
                                    "Lesson Effort and Ratio (days)"},
                                   {"Topic", "11.1%", "54.496"},
                                   {"Topic", "11.1%", "54.496"},
                                   {"Topic", "11.1%", "54.496"}}));
}

TEST(TablesLines, EvenPitchOfAFullGrid) {
  // Five rows 20 apart: a two-column form is rejected however full; three
  // columns of filled cells are a table, a sparse one is not.
  auto grid = [](std::size_t cols, bool full) {
    std::vector<TextItem> items;
    for (float y : {788.0f, 768.0f, 748.0f, 728.0f}) {
      for (std::size_t c = 0; c < cols; ++c) {
        if (full || c == 0) items.push_back(item("v", 120.0f + 100.0f * static_cast<float>(c), y));
      }
    }
    std::vector<float> xs;
    for (std::size_t c = 0; c <= cols; ++c) xs.push_back(100.0f + 100.0f * static_cast<float>(c));
    return detect_line_tables(items, ruled(xs, {800, 780, 760, 740, 720}), 1).size();
  };
  EXPECT_EQ(grid(2, true), 0u);
  EXPECT_EQ(grid(3, true), 1u);
  EXPECT_EQ(grid(3, false), 0u);
}

TEST(TablesLines, TableRuledInsideACellIsLeftToThatCell) {
  // The outer table's right cell holds a small ruled table of its own.
  std::vector<TextItem> items = {item("Place", 120, 780), item("Notes", 300, 780),
                                 item("Kota", 120, 700),  item("Village", 270, 725),
                                 item("HI", 360, 725),    item("Zulmi", 270, 705),
                                 item("54", 360, 705)};
  auto segs = ruled({100, 250, 450}, {800, 760, 640});
  auto inner = ruled({260, 350, 440}, {740, 715, 695});
  segs.insert(segs.end(), inner.begin(), inner.end());
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{
                                 {"Place", "Notes"}, {"Kota", "Village HI Zulmi 54"}}));
  EXPECT_TRUE(tables[0].ruled_rows);
}

TEST(TablesLines, RulesStoppingShortMakeSpannedCells) {
  // A title row without inner column rules; a header whose rule under
  // "Scores" spans only the two right columns, so "#" and "layers" share
  // one cell over both header rows.
  std::vector<TextItem> items = {
      item("Results", 230, 790), item("#", 120, 765),      item("Scores", 280, 765),
      item("layers", 120, 748),  item("low", 220, 748),    item("high", 320, 748),
      item("6", 120, 725),       item("0.9", 220, 725),    item("0.8", 320, 725)};
  std::vector<PdfSegment> segs;
  for (float y : {800.0f, 780.0f, 740.0f, 715.0f}) segs.push_back(seg(100, y, 400, y));
  segs.push_back(seg(200, 760, 400, 760));
  for (float x : {100.0f, 400.0f}) segs.push_back(seg(x, 715, x, 800));
  segs.push_back(seg(200, 715, 200, 780));
  segs.push_back(seg(300, 715, 300, 760));
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{{"Results", "", ""},
                                                                     {"# layers", "Scores", ""},
                                                                     {"", "low", "high"},
                                                                     {"6", "0.9", "0.8"}}));
  // "#" set at the foot of its cell over both header rows stays in the
  // lower one, beside the labels under "Scores".
  items[1] = item("#", 120, 748);
  items[3] = item("rank", 150, 748);
  tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{{"Results", "", ""},
                                                                     {"", "Scores", ""},
                                                                     {"# rank", "low", "high"},
                                                                     {"6", "0.9", "0.8"}}));
}

TEST(TablesLines, GroupLabelsSideBySideInAnUnruledRowKeepTheirColumns) {
  // The column rules between the figures stop under the top row: its cell
  // spans them, and the group labels set side by side on one line in it
  // (as two strings or as one with a run of spaces) each stand over their
  // own pair of columns. Two lines in that cell are one spanning label.
  auto run = [](std::vector<TextItem> labels) {
    std::vector<TextItem> items = {item("Kind", 110, 765), item("N", 205, 765),
                                   item("%", 255, 765),    item("N", 305, 765),
                                   item("%", 355, 765),    item("Apple", 110, 745),
                                   item("12", 205, 745),   item("3.1", 255, 745),
                                   item("14", 305, 745),   item("3.5", 355, 745)};
    items.insert(items.end(), labels.begin(), labels.end());
    std::vector<PdfSegment> segs;
    for (float y : {800.0f, 780.0f, 760.0f, 740.0f}) segs.push_back(seg(100, y, 400, y));
    for (float x : {100.0f, 200.0f, 400.0f}) segs.push_back(seg(x, 740, x, 800));
    for (float x : {250.0f, 300.0f, 350.0f}) segs.push_back(seg(x, 740, x, 780));
    auto tables = detect_line_tables(items, segs, 1);
    return tables.size() == 1 ? tables[0].cells[0] : std::vector<std::string>{};
  };
  const std::vector<std::string> apart = {"", "2009", "", "2010", ""};
  EXPECT_EQ(run({item("2009", 205, 786), item("2010", 305, 786)}), apart);
  EXPECT_EQ(run({item("2009          2010", 205, 786, 150)}), apart);
  EXPECT_EQ(run({item("Counts by", 205, 792), item("year", 305, 783)}),
            (std::vector<std::string>{"", "Counts by year", "", "", ""}));
}

TEST(TablesLines, ShadedHeaderBoxesDivideTheOpenBand) {
  // The column rules run 40 above the top row rule; the header is a shaded
  // box 20 high at the top of that band, so its lower side parts the header
  // from the first row. A box below the ruled rows divides nothing.
  std::vector<TextItem> items = {item("Kind", 120, 765),  item("Value", 270, 765),
                                 item("Apple", 120, 745), item("3", 270, 745),
                                 item("Pear", 120, 728),  item("5", 270, 728),
                                 item("Plum", 120, 708),  item("7", 270, 708)};
  std::vector<PdfSegment> segs = {seg(100, 740, 400, 740), seg(100, 722, 400, 722),
                                  seg(100, 700, 400, 700)};
  for (float x : {100.0f, 250.0f, 400.0f}) segs.push_back(seg(x, 700, x, 780));
  std::vector<PdfRect> boxes = {rect(100, 760, 300, 20), rect(100, 704, 150, 14)};
  auto tables = detect_line_tables(items, segs, 1, boxes);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (std::vector<std::vector<std::string>>{
                                 {"Kind", "Value"}, {"Apple", "3"}, {"Pear", "5"}, {"Plum", "7"}}));
  tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Kind Apple", "Value 3"}));
}

TEST(TablesLines, TextSetAcrossAColumnRuleIsCut) {
  // One string holds the texts of both cells of the second row; the column
  // rule at 250 runs through it, about half way, so it is cut at the white
  // space there. The title above crosses no rule and stays whole.
  std::vector<TextItem> items = {item("Fruit prices this week", 200, 765, 120),
                                 item("Name", 120, 735),     item("Origin", 270, 735),
                                 item("Cox apple  Kent", 120, 705, 260)};
  auto segs = ruled({100, 250, 400}, {750, 720, 690});
  segs.push_back(seg(100, 780, 400, 780));
  segs.push_back(seg(100, 750, 100, 780));
  segs.push_back(seg(400, 750, 400, 780));
  auto tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells,
            (std::vector<std::vector<std::string>>{
                {"Fruit prices this week", ""}, {"Name", "Origin"}, {"Cox apple", "Kent"}}));
  EXPECT_EQ(tables[0].item_indices, (std::vector<std::size_t>{0, 1, 2, 3}));
  // The rule is estimated nearer the word space after "Kent", but the wider
  // gap before it is the cell boundary.
  items[3] = item("Cox apple  Kent shire", 120, 705, 200);
  tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[2], (std::vector<std::string>{"Cox apple", "Kent shire"}));
  // A justified line's last space, widened by its word spacing, runs on past
  // the rule under the next cell's text: the string reaches no further than
  // where that text starts, and the rule crosses no word space of it.
  items[3] = item("Cox apple", 120, 705, 60);
  items.push_back(item("Kent", 270, 705, 30));
  items.push_back(item("Grown near the coast ", 110, 675, 200));
  items.push_back(item("Essex", 260, 675, 30));
  segs = ruled({100, 250, 400}, {750, 720, 690, 650});
  segs.push_back(seg(100, 780, 400, 780));
  segs.push_back(seg(100, 750, 100, 780));
  segs.push_back(seg(400, 750, 400, 780));
  tables = detect_line_tables(items, segs, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[3], (std::vector<std::string>{"Grown near the coast", "Essex"}));
}

TEST(TablesLines, ShortRulesOfALogoDivideNoFarRows) {
  // A logo drawn as stripes with two short uprights, and a box below it
  // whose rules do not touch the logo's. Together they make a grid whose
  // middle column edges come from the logo alone: in the box's rows they
  // divide nothing, and no row holds text in two cells.
  auto page = [](float upright_bottom) {
    std::vector<PdfSegment> segs;
    for (float y : {760.0f, 756.0f, 752.0f, 748.0f}) segs.push_back(seg(487, y, 555, y));
    segs.push_back(seg(501.7f, upright_bottom, 501.7f, 765));
    segs.push_back(seg(525.2f, upright_bottom, 525.2f, 765));
    for (float x : {445.0f, 611.0f}) segs.push_back(seg(x, 0, x, 564));
    for (float y : {564.0f, 488.0f, 188.0f, 0.0f}) segs.push_back(seg(445, y, 611, y));
    return segs;
  };
  std::vector<TextItem> items = {item("TECHNICAL", 467, 530, 30), item("SUPPORT", 505, 530, 15),
                                 item("ORGANIZATION", 467, 516, 30), item("BASED", 530, 516, 20),
                                 item("IBM Redbooks", 467, 400, 30), item("developed", 505, 400, 15)};
  EXPECT_TRUE(detect_line_tables(items, page(739), 1).empty());
  // Uprights that run down through the box divide its rows too.
  ASSERT_EQ(detect_line_tables(items, page(0), 1).size(), 1u);
}

}  // namespace
}  // namespace tarnwick::pdf::tables
