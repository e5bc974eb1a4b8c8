// Stretches of a page not split as a whole: a section set in columns under
// text that runs across the page is read column by column, its short last
// column after the long one, and a band across the page below it after both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_fixtures.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/page_parts.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::dump;
using testing::item;

// A paragraph across the page (x 50..530), a heading, then two columns of
// one width (x 50..270 and 300..520): `left` lines on the left with a
// paragraph gap after the sixth, `right` lines on the right, the last of
// each column's paragraphs short; then `band` lines across the page below.
std::vector<TextItem> section_in_columns(int left, int right, int band) {
  std::vector<TextItem> items;
  for (int r = 0; r < 8; ++r) {
    items.push_back(item("A" + std::to_string(r) + " runs across the whole page", 50, 750 - 14.0f * r,
                         r == 7 ? 200.0f : 480.0f));
  }
  items.push_back(item("Heading over the section", 50, 630, 150));
  float y = 610;
  for (int r = 0; r < left; ++r) {
    const bool last = r == 5 || r + 1 == left;
    items.push_back(item("L" + std::to_string(r) + " line of the left column", 50, y, last ? 100.0f : 220.0f));
    y -= r == 5 ? 22.0f : 14.0f;
  }
  for (int r = 0; r < right; ++r) {
    items.push_back(item("R" + std::to_string(r) + " line of the right column", 300, 610 - 14.0f * r,
                         r + 1 == right ? 100.0f : 220.0f));
  }
  y -= 10;
  for (int r = 0; r < band; ++r) {
    items.push_back(item("B" + std::to_string(r) + " runs across the whole page", 50, y - 14.0f * r, 480));
  }
  return items;
}

std::string heads(const std::vector<TextLine>& lines) {
  std::string out;
  for (const TextLine& line : lines) {
    if (!out.empty()) out += '|';
    out += line.items.front().text.substr(0, 2);
  }
  return out;
}

TEST(LayoutStretches, ShortLastColumnIsReadAfterTheLongOneAndTheBandBelowLast) {
  // The heading's gap above and below is under the blank that bounds a
  // stretch of a page with a figure, over the gap between lines.
  const std::string above = "A0|A1|A2|A3|A4|A5|A6|A7|He|";
  const std::string left = "L0|L1|L2|L3|L4|L5|L6|L7|L8|L9|L1|L1|L1|L1|L1|L1|L1|L1|L1|L1|";
  struct Case {
    int band;
    std::string order;
  };
  const Case cases[] = {{0, above + left + "R0|R1|R2|R3|R4"},
                        {2, above + left + "R0|R1|R2|R3|R4|B0|B1"}};
  for (const Case& c : cases) {
    std::vector<TextItem> items = section_in_columns(20, 5, c.band);
    std::vector<TextLine> lines;
    ASSERT_TRUE(layout_detail::layout_column_stretches(items, 0.1f, lines)) << c.band;
    EXPECT_EQ(heads(lines), c.order);
  }
}

}  // namespace
}  // namespace tarnwick::pdf::text
