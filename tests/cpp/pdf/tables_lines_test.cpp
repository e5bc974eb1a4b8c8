// Tables from ruling lines.
#include <gtest/gtest.h>

#include <vector>

#include "pdf/tables/detect_lines.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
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
  // The grid holds under a fifth of the page's items.
  auto crowded = items;
  for (int i = 0; i < 20; ++i) crowded.push_back(item("x", 500, 100.0f + i * 12));
  EXPECT_TRUE(detect_line_tables(crowded, ruled({100, 250, 400}, {750, 720, 690}), 1).empty());
}

TEST(TablesLines, SegmentLengthAndSlope) {
  const auto items = two_by_two();
  auto with_extra = [&](PdfSegment extra) {
    // Two real rows plus one rule given separately: the grid needs it.
    auto segs = ruled({100, 250, 400}, {750, 720});
    segs.push_back(extra);
    for (auto& s : segs) {
      if (s.x1 == s.x2) s.y2 = 690;  // column rules reach the missing bottom rule
    }
    return detect_line_tables(items, segs, 1).size();
  };
  EXPECT_EQ(with_extra(seg(100, 690, 400, 690)), 1u);
  // 300 long, rising 10.47 (slope 0.0349) is still horizontal; 10.5 is not.
  EXPECT_EQ(with_extra(seg(100, 690, 400, 700.47f)), 1u);
  EXPECT_EQ(with_extra(seg(100, 690, 400, 700.5f)), 0u);
  // The middle column rule alone decides the column count: 20 long it
  // counts, 19.9 long it is dropped.
  auto middle_rule = [&](float length) {
    auto segs = ruled({100, 400}, {750, 720, 690});
    segs.push_back(seg(250, 700, 250, 700 + length));
    return detect_line_tables(items, segs, 1).size();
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

}  // namespace
}  // namespace tarnwick::pdf::tables
