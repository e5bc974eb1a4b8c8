// Line grouping and reading order within a line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout_fixtures.hpp"
#include "pdf/layout/lines.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::dump;
using testing::item;

struct GroupCase {
  const char* name;
  std::vector<TextItem> items;
  const char* expected;
};

TEST(LayoutLines, GroupsItemsIntoLines) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const GroupCase cases[] = {
      {"four jumping items keep their order",
       {item("a", 0, 700), item("b", 0, 500), item("c", 100, 700), item("d", 100, 500)},
       "a|b|c|d"},
      {"five jumping items are read top down",
       {item("a", 0, 700), item("b", 0, 500), item("c", 100, 700), item("d", 100, 500),
        item("e", 200, 700)},
       "a c e|b d"},
      {"steady descent is no jump",
       {item("a", 0, 700), item("b", 0, 600), item("c", 0, 500), item("d", 0, 400),
        item("e", 0, 300)},
       "a|b|c|d|e"},
      {"jumps of exactly 50 count for neither side",
       {item("a", 0, 700), item("b", 100, 650), item("c", 0, 700), item("d", 100, 650),
        item("e", 0, 700), item("f", 100, 650)},
       "a|b|c|d|e|f"},
      {"up 2 down 3 (ratio exactly 0.4) keeps the order",
       {item("a", 0, 700), item("b", 0, 500), item("c", 0, 700), item("d", 0, 500),
        item("e", 0, 300), item("f", 0, 400)},
       "a|b|c|d|e|f"},
      {"3 below opens a line", {item("a", 0, 700), item("b", 50, 697)}, "a|b"},
      {"2.9 below and to the right joins (subscript)",
       {item("a", 0, 700), item("b", 50, 697.1f)}, "a b"},
      {"0.5 below joins wherever it starts",
       {item("a", 100, 700), item("b", 0, 699.5f)}, "b a"},
      {"1 below at the opening margin opens a line",
       {item("a", 100, 700), item("b", 104, 699)}, "a|b"},
      {"1 below and well left of the latest item opens a line",
       {item("a", 0, 700), item("b", 100, 700), item("c", 89, 699)}, "a b|c"},
      {"no return to an earlier line",
       {item("a", 0, 700), item("b", 50, 690), item("c", 100, 700), item("d", 150, 690)},
       "a|b|c|d"},
      {"items of two pages never share a line",
       {item("a", 0, 700, 0, 1), item("b", 50, 700, 0, 2)}, "a|b"},
      {"a NaN y joins the current line", {item("a", 0, 700), item("b", 50, nan)}, "a b"},
  };
  for (const GroupCase& c : cases) {
    EXPECT_EQ(dump(group_items_into_lines(c.items, 0.2f)), c.expected) << c.name;
  }
  EXPECT_TRUE(group_items_into_lines({}, 0.2f).empty());
}

// Superscript marks 9.6 high, raised 4.75 above 12-unit text: the text and
// its marks stay one line in their place, whether a mark is shown after
// its word or before it. Widths are given, so "browser." ends at 46.
TEST(LayoutLines, RaisedMarksStayInTheirLine) {
  auto mark = [](std::string text, float x, float y) {
    return item(std::move(text), x, y, 12.0f, 1, 9.6f);
  };
  auto word = [](std::string text, float x, float y, float width) {
    return item(std::move(text), x, y, width, 1, 12.0f);
  };
  const GroupCase cases[] = {
      {"marks after their words",
       {word("browser.", 0, 424, 46), mark("[9]", 46.1f, 428.75f), word("Its use", 65, 424, 80),
        mark("[10]", 145.2f, 428.75f), mark("[11]", 157.3f, 428.75f)},
       "browser.[9] Its use[10][11]"},
      {"marks shown before the text they end",
       {word("Its use", 0, 440, 80), mark("[9]", 253.2f, 413),
        word("HTML5, fast.", 0, 407.75f, 253)},
       "Its use|HTML5, fast.[9]"},
      {"marks shown before their text, one in a space of it and one at its end",
       {word("Its use", 0, 440, 80), mark("2", 92, 413), mark("3", 253.2f, 413),
        word("cold cm  camp, the m", 0, 407.75f, 253)},
       "Its use|cold cm2 camp, the m3"},
      {"a number set apart after a word keeps its space",
       {word("argues", 0, 424, 40), mark("11", 42, 428.75f), word("copyright", 52, 424, 50)},
       "argues 11 copyright"},
      // An exponent or a unit mark after a number: glued, they would read as one number.
      {"a raised number after a number keeps a space",
       {word("a 50", 0, 424, 20), mark("00", 20.2f, 428.75f)},
       "a 50 00"},
      {"marks that do not follow on from the text stay apart",
       {word("x", 0, 424, 10), mark("[9]", 30, 428.75f), word("y", 45, 424, 10)}, "x|[9]|y"},
      {"raised text of the text's own size is no mark",
       {word("x", 0, 424, 10), word("[9]", 10, 428.75f, 12)}, "x|[9]"},
      {"a mark raised 0.6 of the size or more is no mark",
       {word("x", 0, 424, 10), mark("[9]", 10, 431.2f)}, "x|[9]"},
      {"marks not chained to each other stay apart",
       {mark("20", 10, 411), mark("2", 40, 411), word("10", 0, 408, 10)}, "20 2|10"},
      // A run that leaves a space for each mark shown apart: the marks go
      // after the words they stand behind, shown before or after the run,
      // apart from them as the space was.
      {"marks shown before a run, each in a space of it",
       {word("\xEC\xA7\x88", 0, 440, 12), mark("1)", 23, 428.75f), mark("2)", 65, 428.75f),
        word("\xEC\x83\x81\xED\x95\xB4 \xEB\x82\x98 \xEC\x9E\xAC\xED\x95\xB4 \xEB\xA1\x9C", 0, 424, 80)},
       "\xEC\xA7\x88|\xEC\x83\x81\xED\x95\xB4 1) \xEB\x82\x98 \xEC\x9E\xAC\xED\x95\xB4 2) \xEB\xA1\x9C"},
      {"a mark shown after its run, in a space of it",
       {word("hurt or harm as", 0, 424, 70), mark("1)", 20.5f, 428.75f)}, "hurt 1) or harm as"},
      {"a mark inside a word, at no space, stays apart",
       {word("abcdefghij", 0, 424, 50), mark("[9]", 25, 428.75f)}, "abcdefghij|[9]"},
      // Notes' numbers set before their notes, all of them shown first.
      {"numbers head their notes",
       {mark("7", 0, 426.5f), mark("8", 0, 412.5f), word("first note", 12.5f, 424, 60),
        word("second note", 12.5f, 410, 60)},
       "7 first note|8 second note"},
      // A mark raised over the next line, shown before the rest of the line
      // above: that rest joins its line, the mark the text below.
      {"a mark waits below the line it interrupts",
       {word("field of view", 0, 704, 100), mark("0", 64.5f, 696.5f), word("of the", 110, 704, 30),
        word("region 7.5 and more", 0, 693, 120)},
       "field of view of the|region 7.5 0 and more"},
  };
  for (const GroupCase& c : cases) {
    EXPECT_EQ(dump(group_items_into_lines(c.items, 0.2f)), c.expected) << c.name;
  }
  // A line opened by marks takes the baseline of the text they belong to.
  auto lines =
      group_items_into_lines({mark("[9]", 253.2f, 413), word("HTML5", 0, 407.75f, 253)}, 0.2f);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].y, 407.75f);
}

// Subscripts 7 high, lowered 3.2 below 10-unit text: each stays where it
// stands in its line, and the text after it at the baseline joins the line.
TEST(LayoutLines, SubscriptsStayInTheirLine) {
  auto sub = [](std::string text, float x, float y) {
    return item(std::move(text), x, y, 0.0f, 1, 7.0f);
  };
  const GroupCase cases[] = {
      {"a subscript after its word, the sentence going on after it",
       {item("Emissions of CO", 72, 700), sub("2", 152, 696.8f),
        item(" rose sharply in the year", 156, 700), item("after the plants opened.", 72, 686)},
       "Emissions of CO 2  rose sharply in the year|after the plants opened."},
      // The runs of a line drawn before its subscripts: each goes after
      // the word it indexes.
      {"subscripts shown after the whole line",
       {item("F", 72, 700, 6), item("(w) = [df", 84, 700, 40), item("(w, 1)]", 130, 700, 30),
        sub("A", 78, 697), sub("A", 124.5f, 697)},
       "F A (w) = [df A (w, 1)]"},
      {"a subscript in a space of a run",
       {item("decade by H O rules.", 0, 281.07f, 88), sub("2", 48.5f, 277.47f)},
       "decade by H 2 O rules."},
      // The room left for it in a long run lies farther from where the
      // run's spaces are reckoned to be than a space next to a mark may.
      {"a subscript at the gap its run left for it",
       {item("The late network expands the N  late cards. The old records simplified the county. The",
              72, 192.29f, 496.3f, 1, 11.0f),
        item("2", 238.42f, 186.95f, 5.93f, 1, 10.67f)},
       "The late network expands the N2 late cards. The old records simplified the county. The"},
      {"small text lowered half the size or more is a line of its own",
       {item("x", 0, 700, 10), sub("i", 10, 695)}, "x|i"},
      {"lowered text of the text's own size is no subscript",
       {item("x", 0, 700, 10), item("i", 10, 696.5f, 5)}, "x|i"},
      {"a subscript far from every item stays apart",
       {item("x", 0, 700, 10), sub("i", 40, 696.5f)}, "x|i"},
  };
  for (const GroupCase& c : cases) {
    EXPECT_EQ(dump(group_items_into_lines(c.items, 0.2f)), c.expected) << c.name;
  }
}

// A sub- or superscript 7 high beside 10-unit text takes the baseline of the
// text it is set against; anything else keeps its own.
TEST(LayoutLines, SeatsMarksOnTheLineOfTheirText) {
  auto small = [](std::string text, float x, float y) {
    return item(std::move(text), x, y, 4.0f, 1, 7.0f);
  };
  struct SeatCase {
    const char* name;
    std::vector<TextItem> items;
    float seated_y;  // the y of the last item afterwards
  };
  const SeatCase cases[] = {
      {"a superscript after a figure", {item("the code 10", 72, 700, 50), small("8", 122, 704.5f)}, 700},
      {"a subscript after a letter", {item("the year O", 72, 700, 45), small("3", 117.5f, 697.5f)}, 700},
      {"a mark in a space of a run",
       {item("decade by H O rules.", 0, 281, 88), small("2", 48.5f, 277.5f)}, 281},
      {"of two lines, the nearer baseline",
       {item("upper line of O", 72, 712, 68), item("lower line of O", 72, 700, 68),
        small("2", 140.5f, 702)},
       700},
      {"small text far right of the line", {item("the code 10", 72, 700, 50), small("8", 160, 704.5f)},
       704.5f},
      {"raised more than the mark height", {item("the code 10", 72, 700, 50), small("8", 122, 707)}, 707},
      {"text of the same size", {item("the code 10", 72, 700, 50), item("8", 122, 704.5f, 5)}, 704.5f},
      {"a run too long for a mark",
       {item("the code 10", 72, 700, 50), small("a caption of small print set here", 122, 704.5f)},
       704.5f},
  };
  for (const SeatCase& c : cases) {
    std::vector<TextItem> items = c.items;
    seat_marks(items);
    EXPECT_EQ(items.back().y, c.seated_y) << c.name;
    EXPECT_EQ(items.back().x, c.items.back().x) << c.name;
  }
}

// Crowds of marks far beyond any real line: what a page of them costs stays
// linear (see bench/layout_hostile_bench.cpp), and no item is lost.
TEST(LayoutLines, CrowdedMarksKeepEveryItem) {
  auto mark = [](float x, float y) { return item("1", x, y, 3.0f, 1, 5.0f); };
  // A line of 100 small marks under a line, and words that go on with the
  // line above past them: too many marks to wait for their text.
  std::vector<TextItem> under{item("Word", 0, 700, 20)};
  for (int k = 0; k < 100; ++k) under.push_back(mark(2.0f + 40.0f * static_cast<float>(k), 699));
  for (int k = 0; k < 100; ++k) under.push_back(item("go", 21.0f + 40.0f * k, 698, 10));
  std::size_t count = 0;
  for (const TextLine& line : group_items_into_lines(under, 0.2f)) count += line.items.size();
  EXPECT_EQ(count, under.size());
  // A mark over a space of a run longer than any line stays apart.
  std::string words;
  for (int k = 0; k < 200; ++k) words += "ab ";
  EXPECT_EQ(dump(group_items_into_lines({item(words, 0, 700, 2400), mark(9, 703)}, 0.2f)),
            words + "|1");
}

TEST(LayoutLines, LineKeepsOpeningYPageAndWordGap) {
  auto lines = group_items_into_lines(
      {item("b", 100, 700, 0, 4), item("a", 10, 700.4f, 0, 4), item("c", 0, 650, 0, 4)}, 0.35f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(dump(lines), "a b|c");
  EXPECT_EQ(lines[0].y, 700.0f);  // the opening item's y, not the first in reading order
  EXPECT_EQ(lines[0].page, 4u);
  EXPECT_EQ(lines[0].word_gap, 0.35f);
  EXPECT_EQ(lines[1].word_gap, 0.35f);
}

TEST(LayoutLines, OrdersLineItemsByScript) {
  struct Case {
    std::vector<TextItem> items;
    const char* expected;
  };
  const Case cases[] = {
      // Hebrew outnumbers Latin letters: right to left.
      {{item("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 0, 700), item("ab", 50, 700),
        item("\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", 100, 700), item("\xD7\x96\xD7\x94", 150, 700)},
       "\xD7\x96\xD7\x94 \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      // As many Latin letters as Hebrew characters: left to right.
      {{item("\xD7\x96\xD7\x94", 100, 700), item("ab", 0, 700)}, "ab \xD7\x96\xD7\x94"},
      // Digits and punctuation, or CJK only: left to right.
      {{item("2.", 100, 700), item("1,", 0, 700)}, "1, 2."},
      {{item("\xE4\xB8\xAD", 100, 700), item("\xE6\x96\x87", 0, 700)}, "\xE6\x96\x87 \xE4\xB8\xAD"},
      // Equal x keep their order.
      {{item("b", 10, 700), item("a", 10, 700), item("c", 5, 700)}, "c b a"},
      // Hebrew words shown apart (1.5 sizes) inside a Latin line read from the right;
      // farther apart (3 sizes, a cell of its own) they stay in place.
      {{item("Jeremy is", 0, 700, 40), item("\xD7\x90", 55, 700, 10),
        item("\xD7\x91", 80, 700, 10), item("in Hebrew", 105, 700, 40)},
       "Jeremy is \xD7\x91 \xD7\x90 in Hebrew"},
      {{item("Jeremy is", 0, 700, 40), item("\xD7\x90", 55, 700, 10),
        item("\xD7\x91", 95, 700, 10)},
       "Jeremy is \xD7\x90 \xD7\x91"},
  };
  for (const Case& c : cases) {
    std::vector<TextItem> items = c.items;
    order_line_items(items);
    std::string got;
    for (const TextItem& it : items) got += (got.empty() ? "" : " ") + it.text;
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace tarnwick::pdf::text
