// Column ranges, gutter assignment, widest-gap split, layout validation and
// the two-column test, fed with items placed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "layout_fixtures.hpp"
#include "pdf/layout/column_ranges.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::item;
using testing::two_columns;
using Ranges = std::vector<ColumnRange>;

const float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(LayoutColumns, EstimatedItemWidth) {
  EXPECT_EQ(estimated_item_width(item("abcd", 0, 0, 0, 1, 12)), 24.0f);
  EXPECT_EQ(estimated_item_width(item("abcd", 0, 0, -3, 1, 12)), 24.0f);
  EXPECT_EQ(estimated_item_width(item("abcd", 0, 0, kNan, 1, 12)), 24.0f);
  EXPECT_EQ(estimated_item_width(item("\xC3\xA9t\xC3\xA9", 0, 0, 0, 1, 10)), 15.0f);  // 3 chars
  EXPECT_EQ(estimated_item_width(item("abcd", 0, 0, 7, 1, 12)), 7.0f);
}

TEST(LayoutColumns, RangesOfSmallAndEmptyPages) {
  auto page = two_columns(15);  // 30 items spanning 50..520
  EXPECT_TRUE(detect_column_ranges(page, 2, false).empty());
  // Fewer than 20 items: one range whatever the gaps.
  std::vector<TextItem> few(page.begin(), page.begin() + 19);
  few.back() = item("far", 600, 700, 0, 1, 10);  // zero width: its estimate sets the right edge
  EXPECT_EQ(detect_column_ranges(few, 1, false), (Ranges{{50, 615}}));
  // Narrower than 200 units: one range.
  std::vector<TextItem> narrow;
  for (int r = 0; r < 30; ++r) {
    narrow.push_back(item("a", 0, 700 - 14.0f * r, 60));
    narrow.push_back(item("b", 120, 700 - 14.0f * r, 60));
  }
  EXPECT_EQ(detect_column_ranges(narrow, 1, false), (Ranges{{0, 180}}));
}

TEST(LayoutColumns, GutterSplitsTwoColumns) {
  auto page = two_columns(15);
  // Items of another page change nothing.
  page.push_back(item("other", 0, 100, 900, 2));
  Ranges ranges = detect_column_ranges(page, 1, false);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, 50.0f);
  EXPECT_EQ(ranges[1].second, 520.0f);
  EXPECT_EQ(ranges[0].second, ranges[1].first);
  EXPECT_GT(ranges[0].second, 250.0f);
  EXPECT_LT(ranges[0].second, 320.0f);
  // A title wider than 0.6 of the span stays out of the histogram but counts in the extent.
  page.push_back(item("title", 40, 740, 490));
  ranges = detect_column_ranges(page, 1, true);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, 40.0f);
  EXPECT_EQ(ranges[1].second, 530.0f);
}

// Two blocks with a blank strip of `gap` units between them: left x 0..200,
// right from 200 + gap.
std::vector<TextItem> strip_page(float gap) {
  std::vector<TextItem> items;
  for (int r = 0; r < 15; ++r) {
    items.push_back(item("l", 0, 700 - 14.0f * r, 200));
    items.push_back(item("r", 200 + gap, 700 - 14.0f * r, 200));
  }
  return items;
}

TEST(LayoutColumns, GutterNeedsFourBlankBins) {
  EXPECT_EQ(detect_column_ranges(strip_page(6), 1, true).size(), 1u);
  EXPECT_EQ(detect_column_ranges(strip_page(8), 1, true).size(), 2u);
}

TEST(LayoutColumns, SliverInTheGutterLeavesOneGutter) {
  // Marks of lines across the page above the columns stand in the gutter,
  // parting it into two blank strips each wide enough to be a gutter.
  std::vector<TextItem> items;
  for (int r = 0; r < 15; ++r) {
    items.push_back(item("l", 0, 700 - 14.0f * r, 200));
    items.push_back(item("r", 218, 700 - 14.0f * r, 200));
  }
  for (int r = 0; r < 3; ++r) items.push_back(item("j", 208, 760 - 14.0f * r, 2));
  EXPECT_EQ(detect_column_ranges(items, 1, true), (Ranges{{0, 209}, {209, 418}}));
}

TEST(LayoutColumns, GutterWidthIsMeasuredToTheGlyphs) {
  // Left text ends at 201 and right text starts `gap` later: the bins cut a
  // strip 8 wide into three clear bins and two part-filled ones. Measured
  // to the glyphs it is a gutter; a strip 7 wide is not.
  auto page = [](float gap, bool lines_across) {
    std::vector<TextItem> items;
    for (int r = 0; r < 15; ++r) {
      items.push_back(item("l", 0, 700 - 14.0f * r, 201));
      items.push_back(item("r", 201 + gap, 700 - 14.0f * r, 199));
      // Lines of running text across the strip, too wide for the histogram.
      if (lines_across) items.push_back(item("a line of text", 0, 493 - 14.0f * r, 400));
    }
    return items;
  };
  EXPECT_EQ(detect_column_ranges(page(8, false), 1, true).size(), 2u);
  EXPECT_EQ(detect_column_ranges(page(7, false), 1, true).size(), 1u);
  // The same strip crossed by many lines too wide for the histogram is a
  // gap between words that line up, no gutter.
  EXPECT_EQ(detect_column_ranges(page(8, true), 1, true).size(), 1u);
}

TEST(LayoutColumns, NarrowStripBetweenTwoSizesIsAGutter) {
  // A column of captions in small print (x 60..201) set 4 units beside
  // running text (205..370), a running head across the strip: the strip is a gutter only
  // between text of two sizes, and only where both sides hold words.
  auto page = [](float caption_size, const char* caption) {
    std::vector<TextItem> items;
    items.push_back(item("THE RUNNING HEAD", 160, 720, 110, 1, 8));
    for (int r = 0; r < 10; ++r) {
      items.push_back(item(caption, 60, 600 - 6.5f * r, 141, 1, caption_size));
    }
    // The captions of two more pictures further down.
    items.push_back(item("Grape Shot.", 100, 420, 43, 1, caption_size));
    items.push_back(item("Solid Shot on a Sabot.", 70, 260, 117, 1, caption_size));
    for (int r = 0; r < 30; ++r) {
      items.push_back(item("running text of the page", 205, 610 - 12.5f * r, 165, 1, 11));
    }
    return items;
  };
  EXPECT_EQ(detect_column_ranges(page(8, "small print of a caption"), 1, false).size(), 2u);
  EXPECT_EQ(detect_column_ranges(page(11, "small print of a caption"), 1, false).size(), 1u);
  EXPECT_EQ(detect_column_ranges(page(8, "X"), 1, false).size(), 1u);
}

TEST(LayoutColumns, NarrowGutterBetweenColumnsOfLines) {
  // Justified 11-point columns (x 67..289.7 and 295.7..518.4, a 6-unit
  // gutter) under lines across the page: a gutter, as the columns' lines
  // start at one edge beside it. Words or cells that line up (pieces a few
  // type sizes wide) or a strip under 5 units part nothing.
  auto page = [](float gutter, float piece) {
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
      items.push_back(item("a line of running text across the page", 67, 720 - 16.5f * r, 451.4f, 1, 11));
    }
    for (int r = 0; r < 20; ++r) {
      const float y = 600 - 16.5f * r;
      for (float x = 67; x + piece <= 519; x += piece + gutter) {
        items.push_back(item("words of a line", x, y, piece, 1, 11));
      }
    }
    return detect_column_ranges(items, 1, false).size();
  };
  EXPECT_EQ(page(6, 222.7f), 2u);
  EXPECT_EQ(page(4, 223.7f), 1u);
  EXPECT_EQ(page(6, 55), 1u);
}

TEST(LayoutColumns, InkSpanLeavesOutEdgeWhiteSpace) {
  struct Case {
    const char* text;
    float width;
    float left;
    float right;
    bool blank;
  };
  const Case cases[] = {
      {"abcd", 40, 100, 140, false},        // nothing to trim
      {"abc ", 40, 100, 130, false},        // one trailing space of four characters
      {"  ab  ", 60, 120, 140, false},      // both ends
      {"\xC3\xA9t\xC3\xA9\xC2\xA0", 40, 100, 130, false},  // characters, not bytes; NBSP trimmed
      {"   ", 30, 100, 100, true},          // no glyphs at all
      {"ab ", 0, 100, 110, false},          // estimated width: 3 x 10 x 0.5
  };
  for (const Case& c : cases) {
    InkSpan ink = ink_span(item(c.text, 100, 700, c.width));
    EXPECT_FLOAT_EQ(ink.left, c.left) << c.text;
    EXPECT_FLOAT_EQ(ink.right, c.right) << c.text;
    EXPECT_EQ(ink.blank, c.blank) << c.text;
  }
}

TEST(LayoutColumns, TrailingSpacesDoNotCloseTheGutter) {
  // Lines whose recorded widths run on through a trailing space to within 5
  // units of the next column (two clear bins); their glyphs end 8.6 units
  // earlier, which leaves a gutter of six clear bins.
  std::vector<TextItem> items;
  for (int r = 0; r < 25; ++r) {
    const float y = 700 - 14.0f * r;
    items.push_back(item("left column text line ", 50, y, 190));
    items.push_back(item("right column text line", 245, y, 190));
  }
  Ranges ranges = detect_column_ranges(items, 1, false);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_GT(ranges[0].second, 230.0f);
  EXPECT_LT(ranges[0].second, 245.0f);
}

TEST(LayoutColumns, GuttersOnlyNeverFallsBackToWidestGap) {
  // The halves share too little height for a gutter (0.24 of the page) but
  // enough for the widest-gap split (0.2).
  std::vector<TextItem> items;
  for (int r = 0; r < 15; ++r) items.push_back(item("l", 50, 700 - 300.0f * r / 14, 200));
  for (int r = 0; r < 15; ++r) items.push_back(item("r", 320, 520 - 320.0f * r / 14, 200));
  EXPECT_EQ(detect_column_ranges(items, 1, true).size(), 1u);
  Ranges ranges = detect_column_ranges(items, 1, false);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].second, 285.0f);  // middle of the widest gap 250..320
}

TEST(LayoutColumns, ValleyBetweenColumnsJoinedByStrayItems) {
  // 60 lines per column and 12 items bridging the gutter: no blank gutter,
  // no gap for the widest-gap split, but a deep valley in the histogram.
  std::vector<TextItem> items;
  for (int r = 0; r < 60; ++r) {
    items.push_back(item("left text", 0, 800 - 12.0f * r, 240));
    items.push_back(item("right text", 260, 800 - 12.0f * r, 240));
  }
  for (int r = 0; r < 12; ++r) items.push_back(item("x", 225, 795 - 60.0f * r, 50));
  Ranges ranges = detect_column_ranges(items, 1, false);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_GT(ranges[0].second, 235.0f);
  EXPECT_LT(ranges[0].second, 265.0f);
  EXPECT_EQ(detect_column_ranges(items, 1, true).size(), 1u);
}

TEST(LayoutColumns, AssignGutterTests) {
  // Gutter bins 100..110 with left x 0 cut at 210.
  const Gutter g[] = {{100, 110}};
  // Each side spread evenly over 110 units of height from its top.
  auto sides = [](int left, int right, float right_top = 700) {
    std::vector<TextItem> items;
    for (int i = 0; i < left; ++i) items.push_back(item("l", 0, 700 - 110.0f * i / (left - 1), 150));
    for (int i = 0; i < right; ++i) {
      items.push_back(item("r", 250, right_top - 110.0f * i / (right - 1), 150));
    }
    return items;
  };
  const Ranges split{{0, 210}, {210, 400}};
  const Ranges whole{{0, 400}};
  EXPECT_EQ(assign_items_to_gutter_columns({}, sides(12, 12), 0, 400, true), whole);
  EXPECT_EQ(assign_items_to_gutter_columns(g, sides(12, 2), 0, 400, true), whole);
  EXPECT_EQ(assign_items_to_gutter_columns(g, sides(10, 3), 0, 400, true), split);
  EXPECT_EQ(assign_items_to_gutter_columns(g, sides(9, 9), 0, 400, true), whole);
  // Sides sharing under 30% of the height: left 700..590, right 540..430.
  EXPECT_EQ(assign_items_to_gutter_columns(g, sides(12, 12, 540), 0, 400, true), whole);
  // All items on one height: the height test is skipped.
  auto flat = sides(12, 12);
  for (auto& it : flat) it.y = 500;
  EXPECT_EQ(assign_items_to_gutter_columns(g, flat, 0, 400, true), split);
  // An item straddling the cut is on neither side without `by_centre`.
  auto straddle = sides(12, 3);
  straddle[12] = item("wide", 150, 700, 200);  // centre 250: right side by centre
  EXPECT_EQ(assign_items_to_gutter_columns(g, straddle, 0, 400, true), split);
  EXPECT_EQ(assign_items_to_gutter_columns(g, straddle, 0, 400, false), whole);
  // Boundaries fall at gutter centres: bins 100..110 from left x 50 cut at 260.
  auto shifted = sides(12, 12);
  for (auto& it : shifted) it.x += 50;
  EXPECT_EQ(assign_items_to_gutter_columns(g, shifted, 50, 450, true),
            (Ranges{{50, 260}, {260, 450}}));
}

TEST(LayoutColumns, ShortLastColumnOfASectionKeepsItsGutter) {
  // A paragraph across the page (20 lines, 400 high) over four columns 100
  // wide at a pitch of 120 (gutters centred at 160, 280, 400): three of 20
  // lines and a last of 6, on the same baselines as the third. The last
  // column shares little of the page's height and its rows' baselines, as
  // a table's label column would, but its gutter keeps the columns' pitch.
  // Off the pitch (centred at 430), it is no column of the set.
  for (const float last : {410.0f, 440.0f}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 20; ++r) items.push_back(item("across", 50, 700 - 20.0f * r, 460));
    const Gutter g[] = {{50, 55}, {110, 115}, {170, 175}};
    const Gutter off[] = {{50, 55}, {110, 115}, {185, 190}};
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 20; ++r) items.push_back(item("col", 50 + 120.0f * c, 280 - 12.0f * r, 100));
    }
    for (int r = 0; r < 6; ++r) items.push_back(item("last", last, 280 - 12.0f * r, 100));
    const Ranges got =
        assign_items_to_gutter_columns(last < 420 ? std::span<const Gutter>(g) : std::span<const Gutter>(off),
                                       items, 50, last + 100, true);
    EXPECT_EQ(got.size(), last < 420 ? 4u : 3u) << last;
  }
}

TEST(LayoutColumns, AssignDropsAColumnOfLoneBullets) {
  const Gutter g[] = {{10, 14}};  // cut at 24
  auto list = [](const char* bullet, int bullets) {
    std::vector<TextItem> items;
    for (int i = 0; i < 12; ++i) {
      items.push_back(item(i < bullets ? bullet : "1.", 0, 700 - 10.0f * i, 10));
      items.push_back(item("list text", 40, 700 - 10.0f * i, 300));
    }
    return items;
  };
  const Ranges whole{{0, 340}};
  EXPECT_EQ(assign_items_to_gutter_columns(g, list(" \xE2\x80\xA2 ", 10), 0, 340, true), whole);
  EXPECT_EQ(assign_items_to_gutter_columns(g, list("\xE2\x97\x8F", 12), 0, 340, true), whole);
  EXPECT_EQ(assign_items_to_gutter_columns(g, list(" \xE2\x80\xA2 ", 9), 0, 340, true).size(), 2u);
  EXPECT_EQ(assign_items_to_gutter_columns(g, list("\xE2\x80\xA2 item", 12), 0, 340, true).size(), 2u);
  EXPECT_EQ(assign_items_to_gutter_columns(g, list("-", 12), 0, 340, true).size(), 2u);
  EXPECT_EQ(assign_items_to_gutter_columns(g, list("*", 12), 0, 340, true).size(), 2u);
}

TEST(LayoutColumns, AssignKeepsTheThreeBestOfFiveGutters) {
  // Five blocks of text with gutters between them, each block 40 wide and
  // the gutters 10 bins wide; block i holds 10 + i items, so the gutters
  // whose smaller side is largest win.
  std::vector<TextItem> items;
  std::vector<Gutter> gutters;
  for (int b = 0; b < 6; ++b) {
    const float x = 60.0f * b;
    for (int i = 0; i < 10 + b; ++i) items.push_back(item("t", x, 700 - 10.0f * i, 40));
    if (b < 5) gutters.push_back({static_cast<std::size_t>(x / 2 + 20), static_cast<std::size_t>(x / 2 + 30)});
  }
  Ranges ranges = assign_items_to_gutter_columns(gutters, items, 0, 340, true);
  // Gutter k cuts at 60k + 50; the smaller sides hold 10, 21, 33, 29 and 15
  // items, so gutters 1, 2 and 3 are kept.
  EXPECT_EQ(ranges, (Ranges{{0, 110}, {110, 170}, {170, 230}, {230, 340}}));
}

TEST(LayoutColumns, SplitAtWidestGap) {
  auto page = [](float gap, float right_y0 = 700) {
    std::vector<TextItem> items;
    for (int i = 0; i < 12; ++i) {
      items.push_back(item("l", 0, 700 - 10.0f * i, 150));
      items.push_back(item("r", 150 + gap, right_y0 - 10.0f * i, 150));
    }
    return items;
  };
  EXPECT_EQ(split_at_widest_gap(page(20), 0, 320), (Ranges{{0, 160}, {160, 320}}));
  EXPECT_TRUE(split_at_widest_gap(page(14), 0, 314).empty());
  EXPECT_TRUE(split_at_widest_gap(page(20), 0, 199).empty());
  // Halves sharing under a fifth of their combined height.
  EXPECT_TRUE(split_at_widest_gap(page(20, 600), 0, 320).empty());
  // A split within 10% of an edge: one lone item far left.
  std::vector<TextItem> edge = page(0);
  edge.push_back(item("m", -40, 690, 10));
  EXPECT_TRUE(split_at_widest_gap(edge, -40, 300).empty());
  // Equal gaps: the leftmost wins.
  std::vector<TextItem> three;
  for (int i = 0; i < 12; ++i) {
    three.push_back(item("a", 0, 700 - 10.0f * i, 100));
    three.push_back(item("b", 120, 700 - 10.0f * i, 100));
    three.push_back(item("c", 240, 700 - 10.0f * i, 100));
  }
  EXPECT_EQ(split_at_widest_gap(three, 0, 340), (Ranges{{0, 110}, {110, 340}}));
}

TEST(LayoutColumns, ValidateColumnLayout) {
  // Column of `lines` lines, `per_line` items per line, lines `width` wide.
  auto column = [](float left, int lines, int per_line, float width) {
    std::vector<TextItem> items;
    for (int l = 0; l < lines; ++l) {
      for (int k = 0; k < per_line; ++k) {
        items.push_back(item("w", left + width * k / per_line, 700 - 12.0f * l, width / per_line));
      }
    }
    return items;
  };
  const Ranges ranges{{0, 200}, {200, 400}};
  auto both = [&](std::vector<TextItem> a, std::vector<TextItem> b) {
    a.insert(a.end(), b.begin(), b.end());
    return validate_column_layout(ranges, a);
  };
  EXPECT_TRUE(both(column(0, 10, 2, 180), column(210, 10, 3, 180)));
  EXPECT_FALSE(both(column(0, 10, 2, 180), column(210, 7, 1, 180)));   // 7 lines
  EXPECT_FALSE(both(column(0, 10, 2, 180), column(210, 10, 4, 180)));  // 4 items per line
  EXPECT_FALSE(both(column(0, 10, 2, 180), column(210, 10, 1, 60)));   // short lines
  EXPECT_FALSE(validate_column_layout(Ranges{{0, 110}}, column(0, 10, 1, 100)));
}

// 40 items at two start positions 200 apart (20 rows of label + text).
std::vector<TextItem> two_starts(int n, float gap) {
  std::vector<TextItem> items;
  for (int i = 0; i < n; ++i) {
    const bool right = i >= n / 2;
    items.push_back(item("words here", right ? 100 + gap + i : static_cast<float>(i), 700 - 10.0f * (i % (n / 2)), 10));
  }
  return items;
}

TEST(LayoutColumns, DetectColumnsNeedsFortyItemsAndAWideGap) {
  EXPECT_TRUE(detect_columns(two_starts(39, 200)).empty());
  Ranges r = detect_columns(two_starts(40, 200));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].first, 0.0f);
  EXPECT_EQ(r[1].second, 339.0f);  // the largest start, not a right edge
  // Start positions 19 and 320: the split lies midway.
  EXPECT_EQ(r[0].second, 169.5f);
  EXPECT_EQ(r[1].first, 169.5f);
  // Gaps between sorted starts of 29.9 and 30 (here 19 -> 48.9 and 19 -> 49).
  EXPECT_TRUE(detect_columns(two_starts(40, -71.1f)).empty());
  EXPECT_EQ(detect_columns(two_starts(40, -71.0f)).size(), 2u);
}

TEST(LayoutColumns, DetectColumnsCrossingLimit) {
  // 100 items: split crossed by 5 wide items is usable, by 6 not. The wide
  // items start among the left column, so they add no candidate split.
  auto page = [](int crossing) {
    std::vector<TextItem> items;
    for (int i = 0; i < 100 - crossing; ++i) {
      const bool right = i % 2 == 1;
      items.push_back(item("t", right ? 300.0f + i * 0.1f : i * 0.1f, 700 - 5.0f * i, 60));
    }
    for (int i = 0; i < crossing; ++i) items.push_back(item("c", i * 0.5f, 40 - i, 250));
    return items;
  };
  EXPECT_EQ(detect_columns(page(5)).size(), 2u);
  EXPECT_TRUE(detect_columns(page(6)).empty());
}

TEST(LayoutColumns, DetectColumnsRefusesFarApartGutters) {
  // Three clusters of start positions: two balanced candidates.
  auto page = [](float second_cluster) {
    std::vector<TextItem> items;
    for (int i = 0; i < 30; ++i) items.push_back(item("a", 0, 700 - 10.0f * i, 10));
    for (int i = 0; i < 30; ++i) items.push_back(item("b", second_cluster, 700 - 10.0f * i, 10));
    for (int i = 0; i < 30; ++i) items.push_back(item("c", 300, 700 - 10.0f * i, 10));
    return items;
  };
  // Candidates at 60 and 180: 120 apart.
  EXPECT_TRUE(detect_columns(page(120)).empty());
}

TEST(LayoutColumns, DetectColumnsRefusesLabelsBesideValues) {
  auto page = [](float value_dy) {
    std::vector<TextItem> items;
    for (int i = 0; i < 20; ++i) {
      items.push_back(item("Item label", 50, 700 - 20.0f * i, 80));
      items.push_back(item("$1,234.50", 300, 700 - 20.0f * i - value_dy, 60));
    }
    return items;
  };
  EXPECT_TRUE(detect_columns(page(0)).empty());
  EXPECT_EQ(detect_columns(page(10)).size(), 2u);
}

TEST(LayoutColumns, DetectColumnsRefusesAGridOfFigures) {
  // Figures on both sides of the one wide gap, on shared rows: a table.
  auto page = [](const char* left, float value_dy) {
    std::vector<TextItem> items;
    for (int i = 0; i < 20; ++i) {
      items.push_back(item(i % 2 ? "$1,500" : left, 50, 700 - 20.0f * i, 30));
      items.push_back(item("1,520", 300, 700 - 20.0f * i - value_dy, 30));
    }
    return items;
  };
  EXPECT_TRUE(detect_columns(page("$1,500", 0)).empty());
  EXPECT_EQ(detect_columns(page("$1,500", 10)).size(), 2u);
  // Half figures on the left is neither labels nor a grid of figures.
  EXPECT_EQ(detect_columns(page("Total", 0)).size(), 2u);
}

TEST(LayoutColumns, NumericAndAlignedCounts) {
  const char* texts[] = {"12.5%", "Page 12", "Q3 2024", "   ", "", "(1,000)", "\xE2\x82\xAC 5"};
  const bool numeric[] = {true, false, true, false, false, true, true};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    TextItem it = item(texts[i], 0, 0);
    const TextItem* one[] = {&it};
    EXPECT_EQ(count_numeric_items(one), numeric[i] ? 1u : 0u) << texts[i];
  }
  TextItem a = item("a", 0, 100), b = item("b", 0, 200), c = item("c", 0, kNan);
  TextItem p = item("p", 0, 104.9f), q = item("q", 0, 195), r = item("r", 0, kNan);
  const TextItem* first[] = {&a, &b, &c};
  const TextItem* second[] = {&r, &q, &p};
  EXPECT_EQ(count_aligned_items(first, second, 5.0f), 1u);  // 100~104.9; 200 vs 195 is 5
}

TEST(LayoutColumns, HostileGeometryStaysBounded) {
  // 100,000 items whose blocks leave 50,000 gutters: each gutter is tested
  // in logarithmic time, so this finishes quickly.
  std::vector<TextItem> many;
  for (int i = 0; i < 50000; ++i) {
    many.push_back(item("a", 10.0f * i, 700, 1));
    many.push_back(item("b", 10.0f * i + 1, 600, 1));
  }
  Ranges r = detect_column_ranges(many, 1, false);
  ASSERT_GE(r.size(), 1u);
  EXPECT_LE(r.size(), 4u);
  EXPECT_EQ(r.front().first, 0.0f);
  EXPECT_EQ(r.back().second, 499992.0f);
  // Start positions 30 apart: every gap is a candidate split.
  std::vector<TextItem> spread;
  for (int i = 0; i < 100000; ++i) spread.push_back(item("t", 30.0f * i, 700.0f - i % 50, 40));
  EXPECT_TRUE(detect_columns(spread).empty());
  // 100,000 items covering the page evenly: no gutter, so the valley search,
  // the layout check and the widest-gap split all run over them.
  std::vector<TextItem> dense;
  for (int i = 0; i < 100000; ++i) {
    dense.push_back(item("t", static_cast<float>((i * 37) % 560), 800.0f - static_cast<float>(i % 700), 40));
  }
  EXPECT_EQ(detect_column_ranges(dense, 1, false), (Ranges{{0, 599}}));
  // Text millions of units wide, and non-finite positions: a result, no
  // histogram of unbounded size.
  std::vector<TextItem> wide = two_columns(60);
  wide.push_back(item("far", 4.0e9f, 500, 10));
  EXPECT_FALSE(detect_column_ranges(wide, 1, false).empty());
  std::vector<TextItem> odd = two_columns(60);
  odd[3].x = kNan;
  odd[4].x = std::numeric_limits<float>::infinity();
  odd[5].width = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(detect_column_ranges(odd, 1, false).empty());
  EXPECT_TRUE(detect_columns(odd).empty() || detect_columns(odd).size() == 2);
}

TEST(LayoutColumns, ShortRightColumnWhoseFirstLineStandsAHairHigher) {
  // A paper's last page: the left column runs down the page under a chart,
  // the right one holds four references at its top, its first baseline a
  // quarter of a unit above the chart's first label. It is a column still.
  const pdf::testing::PlacedText lines[] = {
      {"Theory", 82.00f, 716.26f, 22.56f, 6.50f},
      {"[8] M. Cooper. Wide network long figure political total. Pro-", 313.00f, 716.52f, 240.27f, 9.90f},
      {"50", 66.73f, 709.76f, 8.27f, 6.50f},
      {"ceedings of the Flow for Effort, 1979.", 324.88f, 703.60f, 149.94f, 9.90f},
      {"37", 66.73f, 680.76f, 8.27f, 6.50f},
      {"[9] E. Brooks, T. Jones and T. Foster. Private pump visual", 313.00f, 685.24f, 228.30f, 9.90f},
      {"guides. Journal of Topics, 1975.", 324.88f, 672.32f, 126.44f, 9.90f},
      {"25", 66.73f, 651.76f, 8.27f, 6.50f},
      {"[10] H. Parker, J. Baker and M. Foster. Minor stories early note", 313.00f, 653.96f, 250.89f, 9.90f},
      {"and signal. Review of Physical Degree, 1986.", 324.88f, 641.04f, 180.63f, 9.90f},
      {"12", 66.73f, 622.76f, 8.27f, 6.50f},
      {"[11] M. Jones. Page old harbor possible tasks file sensor aver-", 313.00f, 622.68f, 245.43f, 9.90f},
      {"age tower. Review of Economic Houses Plain Industry,", 324.88f, 609.76f, 218.48f, 9.90f},
      {"0", 70.86f, 593.76f, 4.13f, 6.50f},
      {"2011.", 324.88f, 596.84f, 21.91f, 9.90f},
      {"pressure", 99.46f, 586.26f, 28.05f, 6.50f},
      {"door", 173.12f, 586.26f, 14.74f, 6.50f},
      {"article", 237.31f, 586.26f, 20.36f, 6.50f},
      {"Figure 1: Every rough bridge observed deposits in each", 50.61f, 558.65f, 243.74f, 11.00f},
      {"estimate. One clear student treated their different layer", 52.57f, 544.29f, 239.82f, 11.00f},
      {"about their authors.", 130.99f, 529.94f, 85.21f, 11.00f},
      {"4 High Matter of Layer", 46.00f, 504.33f, 132.59f, 13.20f},
      {"A clear rule estimate follows the future worker. The gene", 46.00f, 490.05f, 251.46f, 11.00f},
      {"recorded the new solution at political session, and large", 46.00f, 475.70f, 243.84f, 11.00f},
      {"district identified all long areas with the busy order", 46.00f, 461.35f, 224.82f, 11.00f},
      {"streets. Most hotels directly order every general design", 46.00f, 447.00f, 241.29f, 11.00f},
      {"task for a different length. Long district ensures the care-", 46.00f, 432.64f, 250.26f, 11.00f},
      {"ful method in the minute. Partner retains these northern", 46.00f, 418.29f, 243.44f, 11.00f},
      {"cases, although folder generally suggests its chemical", 46.00f, 403.94f, 235.45f, 11.00f},
      {"sensor. This lake nearly designs high structure, and our", 46.00f, 389.58f, 241.75f, 11.00f},
      {"houses obtain each minor habit. One minute noted their", 46.00f, 375.23f, 244.05f, 11.00f},
      {"ancient estimate across many storms. Those simple", 46.00f, 360.88f, 224.90f, 11.00f},
      {"speeds considered their total.", 46.00f, 346.53f, 127.64f, 11.00f},
      {"References", 46.00f, 320.91f, 61.25f, 13.20f},
      {"[1] P. Roberts and G. Parker. Global canal of resource survey", 46.00f, 307.36f, 241.65f, 9.90f},
      {"month. Journal of High Carbons of Order, 1983.", 57.88f, 294.44f, 190.98f, 9.90f},
      {"[2] C. King and D. Stewart. Formal signal and long corner. Re-", 46.00f, 276.08f, 249.93f, 9.90f},
      {"view of Late Delays, 1995.", 57.88f, 263.16f, 107.22f, 9.90f},
      {"[3] C. Ward and A. Hughes. Previous pipes force likely deposit.", 46.00f, 244.80f, 251.95f, 9.90f},
      {"Review of Physical Market for Value, 1983.", 57.88f, 231.88f, 174.13f, 9.90f},
      {"[4] D. Wright, J. Watson and E. Ward. Tool and column. Annals", 46.00f, 213.52f, 252.01f, 9.90f},
      {"of Original Sites, 1980.", 57.88f, 200.60f, 92.67f, 9.90f},
      {"[5] M. Walker and A. Cooper. Final graph and pressure. Journal", 46.00f, 182.24f, 251.95f, 9.90f},
      {"of Capitals, 1988.", 57.88f, 169.32f, 70.39f, 9.90f},
      {"[6] D. Taylor. Sample in digital cycle. Review of Valley Useful", 46.00f, 150.96f, 249.39f, 9.90f},
      {"Theory, 1990.", 57.88f, 138.04f, 55.17f, 9.90f},
      {"[7] L. Wood, M. Brooks and T. Carter. Vessel piece single vil-", 46.00f, 119.68f, 244.83f, 9.90f},
      {"lage shifts small import. Review of Country Condition,", 57.88f, 106.76f, 218.57f, 9.90f},
      {"2010.", 57.88f, 93.85f, 22.27f, 9.90f},
  };
  std::vector<TextItem> items = pdf::testing::placed_items(lines);
  const Ranges ranges = detect_column_ranges(items, 1, false);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_GT(ranges[0].second, 298.0f);
  EXPECT_LT(ranges[0].second, 313.0f);
}

// The ranges of a page are kept for the passes that ask again; an answer
// kept for one page's text is never given for text that differs in any
// field the ranges are measured from. Left lines "aaa..." of no known width
// (their extent estimated from text and size) and right lines from `right`.
std::vector<TextItem> estimated_page(std::size_t chars, float size, float right,
                                     std::uint32_t page = 1) {
  std::vector<TextItem> items;
  for (int r = 0; r < 15; ++r) {
    items.push_back(item(std::string(chars, 'a'), 0, 700 - 14.0f * r, 0, page, size));
    items.push_back(item(std::string(20, 'b'), right, 700 - 14.0f * r, 0, page, 10));
  }
  return items;
}

TEST(LayoutColumns, KeptRangesServeOnlyTheSameText) {
  struct Case {
    const char* what;
    std::vector<TextItem> items;
  };
  const std::vector<Case> cases = {
      {"two columns", estimated_page(40, 10, 230)},     // left ends at 200
      {"longer text", estimated_page(48, 10, 230)},     // left ends at 240
      {"larger size", estimated_page(40, 12, 230)},     // left ends at 240
      {"right column moved", estimated_page(40, 10, 190)},
      {"given width", [] {
         auto items = estimated_page(40, 10, 230);
         for (auto& it : items) it.width = it.x == 0 ? 240.0f : it.width;
         return items;
       }()},
  };
  // Each answer worked out afresh: other pages first push out what was kept.
  auto flush = [] {
    for (int k = 0; k < 8; ++k) detect_column_ranges(estimated_page(10 + k, 10, 300), 1, false);
  };
  std::vector<Ranges> fresh;
  for (const Case& c : cases) {
    flush();
    fresh.push_back(detect_column_ranges(c.items, 1, false));
  }
  ASSERT_EQ(fresh[0].size(), 2u);
  for (std::size_t i = 1; i < cases.size(); ++i) EXPECT_NE(fresh[i], fresh[0]) << cases[i].what;
  // Asked again back to back, each page gets its own answer.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(detect_column_ranges(cases[0].items, 1, false), fresh[0]);
      EXPECT_EQ(detect_column_ranges(cases[i].items, 1, false), fresh[i]) << cases[i].what;
    }
  }
  // The same items asked for another page hold none of it.
  EXPECT_TRUE(detect_column_ranges(cases[0].items, 2, false).empty());
}

}  // namespace
}  // namespace tarnwick::pdf::text
