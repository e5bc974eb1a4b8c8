// Stretches of a page not split as a whole: a section set in columns under
// text that runs across the page is read column by column, its short last
// column after the long one, and a band across the page below it after both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout_fixtures.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/page_parts.hpp"
#include "pdf/layout/prose.hpp"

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

// A paragraph across the page (x 50..530), then a section in four columns
// 116 wide and `gutter` apart, of lines of two words each ("The xa.a",
// "and xa.b", ...) that run on as a sentence, six lines to a column and
// four in the last; under them rows of a label under the first column and
// figures in the section's second and third gutters, so that the page as a
// whole parts at its first gutter alone.
std::vector<TextItem> four_short_columns(float gutter) {
  std::vector<TextItem> items;
  for (int r = 0; r < 3; ++r) {
    items.push_back(item("P" + std::to_string(r) + " runs across the whole page", 50, 700 - 12.0f * r, 480));
  }
  for (int c = 0; c < 4; ++c) {
    const float x = 50 + (116 + gutter) * static_cast<float>(c);
    const int rows = c == 3 ? 4 : 6;
    for (int r = 0; r < rows; ++r) {
      const std::string word = std::string("x") + static_cast<char>('a' + c) + "." +
                               static_cast<char>('a' + r);
      const char* lead = r == 0 ? "The " : r % 2 == 0 ? "ends. The " : "and ";
      items.push_back(item(lead + word, x, 640 - 12.0f * r, c == 3 && r == 3 ? 60.0f : 116.0f));
    }
  }
  for (int r = 0; r < 8; ++r) {
    const float y = 540 - 12.0f * r;
    items.push_back(item("Label " + std::to_string(r), 50, y, 60));
    items.push_back(item(std::to_string(120 + r), 275, y, 40));
    items.push_back(item(std::to_string(340 + r), 395, y, 40));
  }
  return items;
}

TEST(LayoutStretches, ShortColumnsOfTheirOwnAreReadColumnByColumn) {
  // However narrow the gutter (down to the narrowest a column's lines
  // keep), the section is read column by column, its short last column
  // after the others, and the rows under it after that.
  for (const float gutter : {7.0f, 20.0f}) {
    const std::string d = dump(layout_page(four_short_columns(gutter), {}, {}));
    std::vector<std::size_t> at;
    for (const char* mark : {"P2 ", "The xa.a", "and xa.f", "The xb.a", "and xb.f", "The xc.a",
                             "and xc.f", "The xd.a", "and xd.d", "Label 0"}) {
      at.push_back(d.find(mark));
      ASSERT_NE(at.back(), std::string::npos) << mark << " in " << d;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << gutter << ": " << d;
  }
}

TEST(LayoutStretches, StretchInColumnsOtherThanThePagesIsReadOnItsOwn) {
  // The page as a whole parts at the first gutter alone: the four columns
  // are read on their own, the rest of the page handed on as one run per
  // stretch between them. Parted at all three gutters, the page keeps its
  // own layout.
  std::vector<TextItem> items = four_short_columns(7.0f);
  std::vector<TextLine> lines;
  std::vector<std::string> runs;
  const layout_detail::StretchLayout rest = [&](std::vector<TextItem> run) {
    runs.push_back(run.front().text.substr(0, 2) + "+" + std::to_string(run.size()));
  };
  const std::vector<ColumnRange> two{{50, 170}, {170, 535}};
  ASSERT_TRUE(layout_detail::layout_column_stretches_beside(items, two, 0.1f, rest, lines));
  EXPECT_EQ(heads(lines), "Th|an|en|an|en|an|Th|an|en|an|en|an|Th|an|en|an|en|an|Th|an|en|an");
  EXPECT_EQ(lines.front().items.front().text, "The xa.a");
  EXPECT_EQ(lines.back().items.front().text, "and xd.d");
  EXPECT_EQ(runs, (std::vector<std::string>{"P0+3", "La+24"}));
  items = four_short_columns(7.0f);
  lines.clear();
  const std::vector<ColumnRange> four{{50, 170}, {170, 293}, {293, 416}, {416, 535}};
  EXPECT_FALSE(layout_detail::layout_column_stretches_beside(items, four, 0.1f, rest, lines));
}

TEST(LayoutStretches, HeadingAcrossAGutterStandsAboveItsSectionsColumns) {
  // Two lines in two columns ending a section (x 50..286 and 302..535),
  // a heading in larger type running across the first gutter of the four
  // columns under it (116 wide, 10 apart; the last one short), then a
  // second heading over one narrow column. Each stretch is read in its
  // own columns, each heading above its section.
  std::vector<TextItem> items;
  for (int r = 0; r < 2; ++r) {
    const std::string n = std::to_string(r);
    items.push_back(item("T" + n + " and the left column ends", 50, 780 - 12.0f * r, 236));
  }
  for (int r = 0; r < 2; ++r) {
    const std::string n = std::to_string(r);
    items.push_back(item("U" + n + " and the right column ends", 302, 780 - 12.0f * r, 233));
  }
  items.push_back(item("Heading over four columns", 50, 730, 200, 1, 14));
  // Row by row across the columns, as a page is written out.
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 4 && (c < 3 || r < 4); ++c) {
      const std::string word = std::string("x") + static_cast<char>('a' + c) + "." +
                               static_cast<char>('a' + r);
      const char* lead = r == 0 ? "The " : r % 2 == 0 ? "ends. The " : "and ";
      items.push_back(item(lead + word, 50 + 126.0f * static_cast<float>(c), 710 - 12.0f * r,
                           c == 3 && r == 3 ? 60.0f : 116.0f));
    }
  }
  items.push_back(item("Second heading here", 50, 610, 150, 1, 14));
  for (int r = 0; r < 10; ++r) {
    items.push_back(
        item("N" + std::to_string(r) + " and the narrow column runs on", 50, 590 - 12.0f * r, 200));
  }
  const std::string d = dump(layout_page(items, {}, {}));
  std::vector<std::size_t> at;
  for (const char* mark : {"T0 ", "T1 ", "U0 ", "U1 ", "Heading over", "The xa.a", "ends. The xa.e",
                           "and xa.f", "The xb.a", "and xb.f", "The xc.a", "and xc.f", "The xd.a",
                           "and xd.d", "Second heading", "N0 ", "N9 "}) {
    at.push_back(d.find(mark));
    ASSERT_NE(at.back(), std::string::npos) << mark << " in " << d;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << d;
}

// Two sections stacked in two columns (x 50..270 and 300..520), each
// filled column by column: eight lines a column above, then a strip 22
// high across the page, a heading atop the left column, eight lines under
// it and nine in the right column, whose first line `right_first` stands 8
// above the heading; the left column's last line is `left_last`.
std::vector<TextItem> stacked_sections(const std::string& left_last,
                                       const std::string& right_first) {
  std::vector<TextItem> items;
  for (int r = 0; r < 8; ++r) {
    const std::string n = std::to_string(r);
    const float y = 760 - 14.0f * static_cast<float>(r);
    items.push_back(
        item("L" + n + (r == 7 ? " ends its paragraph here." : " the upper left column runs on and"),
             50, y, 220));
    items.push_back(
        item("U" + n + (r == 7 ? " ends the upper section." : " the upper right column runs on"),
             300, y, 220));
  }
  items.push_back(item("Overview", 50, 632, 80, 1, 14));
  for (int r = 0; r < 8; ++r) {
    const std::string text = "M" + std::to_string(r) + " the lower left column runs on and";
    items.push_back(item(r == 7 ? left_last : text, 50, 612 - 14.0f * static_cast<float>(r), 220));
  }
  for (int r = 0; r < 9; ++r) {
    const std::string text = "R" + std::to_string(r) + " the lower right column runs on";
    items.push_back(item(r == 0 ? right_first : text, 300, 640 - 14.0f * static_cast<float>(r), 220));
  }
  return items;
}

TEST(LayoutStretches, SectionsStackedInTheColumnsAreReadOneAfterTheOther) {
  // The lower section's text runs on from the foot of its left column into
  // the head of its right one: each section is read column by column, the
  // upper first. Where nothing runs on so, the page is one flow down each
  // column in turn.
  struct Case {
    std::string left_last;
    std::string right_first;
    std::vector<const char*> order;
  };
  const Case cases[] = {
      {"M7 and the sentence runs on into", "the right column going on here",
       {"L7 ", "U0 ", "U7 ", "Overview", "M0 ", "M7 ", "the right column", "R8 "}},
      {"M7 and the sentence runs on into", "The right column opens anew",
       {"L7 ", "Overview", "M0 ", "M7 ", "U0 ", "U7 ", "The right column", "R8 "}},
      {"M7 and the paragraph ends here.", "the right column going on here",
       {"L7 ", "Overview", "M0 ", "M7 ", "U0 ", "U7 ", "the right column", "R8 "}},
  };
  for (const Case& c : cases) {
    const std::string d = dump(layout_page(stacked_sections(c.left_last, c.right_first), {}, {}));
    std::vector<std::size_t> at;
    for (const char* mark : c.order) {
      at.push_back(d.find(mark));
      ASSERT_NE(at.back(), std::string::npos) << mark << " in " << d;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << c.right_first << ": " << d;
  }
}

TEST(LayoutStretches, ColumnGoesOnUnderACentredCaptionBesideAShortColumn) {
  // A caption of two lines centred in the left column (x 80..240) beside
  // the right column's six lines (x 300..520), a table's blank under it,
  // then the left column's text at its full measure (x 50..270): the left
  // column goes on below the caption, read before the right one.
  std::vector<TextItem> items;
  items.push_back(item("C0 caption of the table above it", 80, 700, 160));
  items.push_back(item("C1 and its second line here", 90, 688, 140));
  for (int r = 0; r < 6; ++r) {
    items.push_back(item("R" + std::to_string(r) + " line of the right column", 300, 700 - 12.0f * r, 220));
  }
  for (int r = 0; r < 14; ++r) {
    items.push_back(item("L" + std::to_string(r) + " line of the left column", 50, 560 - 12.0f * r, 220));
  }
  std::vector<TextLine> lines;
  ASSERT_TRUE(layout_detail::layout_column_stretches(items, 0.1f, lines));
  const std::string d = dump(lines);
  EXPECT_LT(d.find("C1 "), d.find("L0 ")) << d;
  EXPECT_LT(d.find("L13 "), d.find("R0 ")) << d;
}

TEST(LayoutStretches, LongColumnGoesOnPastAGapBesideAShortOne) {
  // The left column: 12 lines, a gap of a figure's height, 8 more lines;
  // the right column: 6 lines at the top. In the columns' type, the lines
  // under the gap are the left column going on, read before the right one;
  // set smaller (notes at the column's foot), after it.
  for (const float size : {10.0f, 7.0f}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 12; ++r) {
      items.push_back(item("L" + std::to_string(r) + " text runs on here", 50, 700 - 14.0f * r, 200));
    }
    for (int r = 0; r < 8; ++r) {
      items.push_back(item("M" + std::to_string(r) + " text runs on here", 50, 480 - 14.0f * r, 200, 1, size));
    }
    for (int r = 0; r < 6; ++r) {
      items.push_back(item("R" + std::to_string(r) + " text runs on here", 320, 700 - 14.0f * r, 200));
    }
    std::vector<TextLine> lines;
    ASSERT_TRUE(layout_detail::layout_column_stretches(items, 0.1f, lines)) << size;
    const std::string d = dump(lines);
    if (size == 10.0f) {
      EXPECT_LT(d.find("M7 "), d.find("R0 ")) << d;
    } else {
      EXPECT_LT(d.find("R5 "), d.find("M0 ")) << d;
    }
    EXPECT_LT(d.find("L11 "), d.find("R0 ")) << d;
  }
}

TEST(LayoutStretches, LineBrokenAtAnyHyphenRunsOn) {
  // ASCII, Unicode (U+2010, U+2011) and soft hyphens break a word at the
  // line's end; a full stop or a figure ends the line's text.
  const std::pair<const char*, bool> cases[] = {
      {"abso-", true},       {"abso\xE2\x80\x90", true}, {"abso\xE2\x80\x91", true},
      {"abso\xC2\xAD", true}, {"words,", true},              {"the end.", false},
      {"code 10", false},    {"", false}};
  for (const auto& [text, open] : cases) EXPECT_EQ(ends_open(text), open) << text;
}

TEST(LayoutStretches, NarrowColumnsOfTwoWordLinesAreProseWhenTheirSentencesRunOn) {
  // Lines of two words (a narrow justified column) are too short to count
  // as running text line by line; running on as sentences, they are prose,
  // however few sentences end in the column (here one, in eight lines that
  // all run on). Labels of two words that stop line after line are not.
  auto column = [](bool sentences) {
    std::vector<TextLine> lines;
    for (int r = 0; r < 8; ++r) {
      TextLine line;
      line.y = 700 - 12.0f * static_cast<float>(r);
      const std::string n(1, static_cast<char>('a' + r));
      line.items.push_back(item(sentences ? (r == 4 ? "ends. The x" : "and x") + n : "Label " + n, 50,
                                line.y, 100));
      lines.push_back(std::move(line));
    }
    return lines;
  };
  const std::vector<std::vector<TextLine>> prose{column(true), column(true)};
  const std::vector<std::vector<TextLine>> labels{column(true), column(false)};
  EXPECT_TRUE(prose_columns(prose));
  EXPECT_FALSE(prose_columns(labels));
}


TEST(LayoutStretches, ColumnsOfListItemsReadOnDownEachColumn) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"[12] Author A.", true},      {"[1]", true},         {"12. Step", true},
      {"3) Case", true},             {"a) first", true},    {"(b) second", true},
      {"(12) third", true},          {"\xE2\x80\xA2 Milk", true}, {"\xE2\x80\x93 dash", true},
      {"- item", true},              {"*", true},           {"[1234] too long", false},
      {"3.5 kg", false},             {"2024 report", false}, {"-item", false},
      {"[astro-ph/9]", false},       {"ab) no", false},     {"", false}};
  for (const auto& [text, opens] : cases) {
    TextLine line;
    line.items.push_back(item(text, 50, 700, 100));
    EXPECT_EQ(opens_list_item(line), opens) << text;
  }
  // A reference list in two columns, the right one short: items open at
  // least 40% of each column's lines, the rest carry them on. A column of
  // continuation lines alone, or one opening a single item, is no list.
  auto column = [](int lines_count, int every) {
    std::vector<TextLine> lines;
    for (int r = 0; r < lines_count; ++r) {
      TextLine line;
      line.y = 700 - 10.0f * static_cast<float>(r);
      const std::string text =
          r % every == 0 ? "[" + std::to_string(r + 1) + "] Author A." : std::string("(2000).");
      line.items.push_back(item(text, 50, line.y, 100));
      lines.push_back(std::move(line));
    }
    return lines;
  };
  EXPECT_TRUE(list_columns(std::vector<std::vector<TextLine>>{column(20, 2), column(6, 2)}));
  EXPECT_FALSE(list_columns(std::vector<std::vector<TextLine>>{column(20, 2), column(6, 3)}));
  EXPECT_FALSE(list_columns(std::vector<std::vector<TextLine>>{column(20, 2), column(2, 2)}));
  EXPECT_FALSE(list_columns(std::vector<std::vector<TextLine>>{column(20, 2)}));
}

// Key figures side by side, each centred over lines that say what it
// counts and run on from line to line, share their rows' baselines: read
// block by block all the same. Blocks whose lines run on no sentence (a
// table's entries under their heads, single words or labels) are no such
// blocks.
TEST(LayoutStretches, KeyFiguresOverRunningLinesAreReadBlockByBlock) {
  auto blocks = [](bool running) {
    std::vector<TextItem> items;
    const char* figures[] = {"2.5", "1st", "70%"};
    for (int c = 0; c < 3; ++c) {
      const float x = 30.0f + 150.0f * static_cast<float>(c);
      const std::string n = std::to_string(c);
      items.push_back(item(figures[c], x + 25, 200, 40, 1, 24));
      items.push_back(item("Unit" + n, x + 30, 180, 30, 1, 10));
      const std::string upper = running ? "carbon intensity from" : "Carbon intensity";
      const std::string lower = running ? "our plants in 202" + n : "Our plants" + n;
      items.push_back(item(upper, x, 166, 90, 1, 8));
      items.push_back(item(lower, x + 5, 155, 80, 1, 8));
    }
    std::vector<const TextItem*> refs;
    for (const TextItem& it : items) refs.push_back(&it);
    return layout_detail::side_block_lines(refs, 0.1f);
  };
  const std::vector<std::vector<TextLine>> read = blocks(true);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(dump(read[1]), "1st|Unit1|carbon intensity from|our plants in 2021");
  EXPECT_TRUE(blocks(false).empty());
}

// Two columns of wrapped list items side by side under a line across the
// page: their right edges are ragged (each item's last line short), but
// the text of each runs on from line to line, so the stretch is read
// column after column. Ragged columns whose lines run on in neither (a
// table's cells) stay rows.
TEST(LayoutStretches, RaggedColumnsOfWrappedItemsThatRunOnAreReadColumnByColumn) {
  // Each line ends in its column's letter and its row's ("la", "rb", ...).
  auto page = [](bool running) {
    std::vector<TextItem> items = {
        item("A paragraph across the whole width of the page za", 36, 560, 500)};
    for (int r = 0; r < 12; ++r) {
      const float y = 500 - 11.0f * static_cast<float>(r);
      const bool opens = r % 3 == 0;
      const bool last = r % 3 == 2;
      const std::string n(1, static_cast<char>('a' + r));
      const std::string left =
          running ? (opens ? "* Please call the office for the"
                           : last ? "visit" : "reservation of a time for your")
                  : (opens ? "Office hours" : last ? "Ten" : "Monday to Friday");
      const std::string right =
          running ? (opens ? "\u2022 Limit one voucher for each of the"
                           : last ? "gifts" : "persons who are named on it as")
                  : (opens ? "Visits" : last ? "Five" : "Weekly passes");
      items.push_back(item(left + " l" + n, 36, y, last ? 60.0f : opens ? 250.0f : 170.0f));
      items.push_back(item(right + " r" + n, 306, y, last ? 50.0f : opens ? 240.0f : 165.0f));
    }
    items.push_back(item("A closing line across the whole width of the page zb", 36, 300, 500));
    return items;
  };
  auto tails = [](const std::vector<TextLine>& lines) {
    std::string out;
    for (const TextLine& line : lines) {
      const std::string& t = line.items.back().text;
      out += (out.empty() ? "" : "|") + t.substr(t.size() - 2);
    }
    return out;
  };
  for (const bool running : {true, false}) {
    std::vector<TextItem> items = page(running);
    std::vector<TextLine> lines;
    const bool columns = layout_detail::layout_column_stretches(items, 0.1f, lines);
    EXPECT_EQ(columns, running);
    if (!columns) continue;
    EXPECT_EQ(tails(lines),
              "za|la|lb|lc|ld|le|lf|lg|lh|li|lj|lk|ll|ra|rb|rc|rd|re|rf|rg|rh|ri|rj|rk|rl|zb");
  }
}

}  // namespace
}  // namespace tarnwick::pdf::text
