// Page layout into lines: page-number removal, page order, full-width items,
// row and column reading order, and the column row-alignment test.
#include <gtest/gtest.h>

#include <algorithm>

#include <limits>
#include <string>
#include <string_view>

#include "layout_fixtures.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/lines.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::dump;
using testing::item;
using testing::two_columns;

std::vector<TextLine> layout(std::vector<TextItem> items) {
  return layout_page(std::move(items), {}, {});
}

// `count` lines of one item each, "<name><row><rest>", at `x` and `width`
// wide, from `top` down, `pitch` apart.
void add_lines(std::vector<TextItem>& items, const std::string& name, const std::string& rest,
               int count, float x, float top, float pitch, float width) {
  for (int r = 0; r < count; ++r) {
    items.push_back(item(name + std::to_string(r) + rest, x, top - pitch * static_cast<float>(r), width));
  }
}

TEST(LayoutPage, RemovesPageNumbersInTheMargins) {
  struct Case {
    const char* text;
    float y;
    bool kept;
  };
  const Case cases[] = {
      {"12", 750, false}, {"12", 50, false},    {"12", 400, true},   {"12", 720, true},
      {"12", 100, true},  {"12345", 750, true}, {"1a", 750, true},   {"-3", 50, true},
      {" 7 ", 750, false}, {"0042", 30, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout({item(c.text, 0, c.y)}).size(), c.kept ? 1u : 0u) << c.text << " at " << c.y;
  }
  EXPECT_TRUE(layout({}).empty());
}

// A form's line numbers stand in a column, each beside its line's words:
// they stay. A page number stands alone on its line, or beside a running
// footer's title once per page: it goes.
TEST(LayoutPage, KeepsColumnsOfMarginLineNumbersBesideTheirWords) {
  struct Case {
    const char* label;
    std::vector<TextItem> items;
    std::size_t kept;
  };
  const Case cases[] = {
      {"line numbers at both ends of two form lines",
       {item("36", 40, 60, 10), item("Add lines 23 through 35", 60, 60, 200), item("36", 560, 60, 10),
        item("37", 40, 49, 10), item("Subtract line 36", 60, 49, 200), item("37", 560, 49, 10)},
       6},
      {"right-aligned column", {item("9", 45, 60, 5), item("Tax", 60, 60, 30), item("10", 40, 49, 10),
                               item("Credits", 60, 49, 30)},
       4},
      {"footer number beside its title", {item("Chapter 3. Access control", 40, 40, 200), item("15", 560, 40, 10)},
       1},
      {"column of numbers without words", {item("12", 40, 60, 10), item("13", 40, 49, 10)}, 0},
      {"column member on another page",
       {item("36", 40, 60, 10), item("Add lines", 60, 60, 100), item("37", 40, 49, 10, 2),
        item("Subtract", 60, 49, 100, 2)},
       2},
      {"two numbers of a spread's footer",
       {item("208", 40, 40, 15), item("Global Study", 200, 40, 100), item("209", 560, 40, 15)},
       1},
      {"numbers at one height are no column",
       {item("36", 40, 60, 10), item("Add lines", 60, 60, 100), item("36", 41, 61, 10)},
       1},
      // A page's first form line in the top margin, its column running on
      // down the page.
      {"first line number above a column in the page",
       {item("38", 92, 734, 11), item("Amount from line 37", 115, 734, 160), item("38", 467, 734, 11),
        item("40", 92, 686, 11), item("Itemized deductions", 115, 686, 160), item("40", 467, 686, 9),
        item("41", 92, 674, 11), item("Subtract line 40", 115, 674, 160), item("41", 467, 674, 11)},
       9},
      {"one number in the page shares its edge",
       {item("38", 92, 734, 11), item("Amount from line 37", 115, 734, 160),
        item("40", 92, 686, 11), item("Itemized deductions", 115, 686, 160)},
       3},
      {"a header's number above a column of smaller numbers",
       {item("Observations of three bursts", 138, 756, 380, 1, 12), item("5", 538, 756, 6, 1, 12),
        item("00", 538.5f, 554, 5, 1, 7), item("a table cell", 560, 554, 30, 1, 7),
        item("16", 538, 510, 7, 1, 7), item("another cell", 560, 510, 30, 1, 7)},
       5},
  };
  for (const Case& c : cases) {
    std::size_t items = 0;
    for (const TextLine& line : layout(c.items)) items += line.items.size();
    EXPECT_EQ(items, c.kept) << c.label;
  }
}

// A subscript of the last line of text, lowered into the bottom margin, is
// no page number: it stays in its line.
TEST(LayoutPage, SubscriptInTheMarginStaysInItsLine) {
  const std::vector<TextLine> lines = layout(
      {item("the mission. Its memory tests N  a certain idea", 72, 99.19f, 233.46f, 1, 11.0f),
       item("2", 228.58f, 93.86f, 5.93f, 1, 10.67f)});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(dump(lines), "the mission. Its memory tests N2 a certain idea");
}

// A margin number that heads the text after it on its line is no page
// number: a footnote's number at a word space from its note, a smaller mark
// raised before it, a section number in a heading's size just before the
// heading; nor is one set in twice the running text's size or larger (a
// form's number or a year in a title). A running header's or footer's
// number set apart from its title, or a number larger than the text after
// it but under twice the running text, still goes.
TEST(LayoutPage, KeepsMarginNumbersThatHeadTheirText) {
  struct Case {
    const char* label;
    std::vector<TextItem> items;
    bool kept;
  };
  const Case cases[] = {
      {"footnote number at a word space", {item("2", 72, 60, 5), item("2020 estimate", 79, 60, 60)}, true},
      {"raised footnote mark before its note",
       {item("3", 72, 63, 3, 1, 6), item("2020 estimate", 81, 60, 60)}, true},
      {"footnote mark before a link's sizeless box",
       {item("9", 305, 94.4f, 3, 1, 6), item("https://example.org/a", 311.7f, 89, 230, 1, 0),
        item("https://example.org/a", 312.7f, 91.5f, 218, 1, 8)},
       true},
      {"boxed section number beside its heading",
       {item("4", 73, 752, 8, 1, 15), item("Closing", 98, 752, 46, 1, 15)}, true},
      {"section number in the running text's size", {item("2", 40, 30, 5), item("Row and Column", 62, 30, 100)},
       false},
      {"footer number before the book's title",
       {item("2", 72, 89, 5, 1, 7), item("FREE CULTURE", 81.5f, 89, 50, 1, 7)}, false},
      {"large number before a smaller title",
       {item("1040", 50, 739, 45, 1, 18), item("Tax Return", 109, 736, 186, 1, 12)}, false},
      {"form number in display type", {item("1040", 50, 739, 56, 1, 24), item("Tax Return", 109, 736, 186, 1, 12)},
       true},
      {"year at twice the running text", {item("2010", 302, 736, 52, 1, 20)}, true},
      {"number just under twice the running text", {item("2010", 302, 736, 52, 1, 19.5f)}, false},
      {"number after its word", {item("Page", 280, 40, 20), item("3", 302, 40, 5)}, false},
      {"trailing space is no gap", {item("7 ", 72, 60, 10), item("Tax Return", 84, 60, 60)}, false},
  };
  for (const Case& c : cases) {
    std::vector<TextItem> items = c.items;
    const std::string number = items[0].text == "Page" ? items[1].text : items[0].text;
    items.push_back(item("the running text of the page in ten point", 72, 400, 200));
    std::string text = dump(layout(items));
    EXPECT_EQ(text.find(number) != std::string::npos, c.kept) << c.label << ": " << text;
  }
}

TEST(LayoutPage, PagesInAscendingOrderWithTheirWordGaps) {
  std::vector<TextItem> items = {item("c1", 0, 500, 0, 3), item("a", 0, 500, 0, 1),
                                 item("c2", 0, 400, 0, 3), item("b", 0, 500, 0, 2)};
  auto lines = layout_page(items, {{2, 0.8f}}, {});
  EXPECT_EQ(dump(lines), "a|b|c1|c2");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].word_gap, 0.1f);
  EXPECT_EQ(lines[1].word_gap, 0.8f);
  EXPECT_EQ(lines[3].page, 3u);
}

TEST(LayoutPage, SingleColumnPageIsPlainLineGrouping) {
  std::vector<TextItem> items;
  for (int r = 0; r < 25; ++r) {
    items.push_back(item("w" + std::to_string(r), 300, 700 - 12.0f * r, 60));
    items.push_back(item("v" + std::to_string(r), 50, 700 - 12.0f * r, 240));
  }
  EXPECT_EQ(dump(layout(items)), dump(group_items_into_lines(items, 0.1f)));
}

TEST(LayoutPage, ColumnOrderWithTitleAndFootnote) {
  // Two columns of 20 lines; a title across both (several items in one band)
  // and a full-width footnote below them.
  std::vector<TextItem> items = two_columns(20);
  items.push_back(item("Big", 100, 760, 120));
  items.push_back(item("Title", 226, 760, 120));
  items.push_back(item("Here", 352, 760, 120));
  items.push_back(item("footnote", 50, 300, 470));
  auto lines = layout(items);
  std::string expected = "Big Title Here";
  for (int r = 0; r < 20; ++r) expected += "|L" + std::to_string(r);
  for (int r = 0; r < 20; ++r) expected += "|R" + std::to_string(r);
  expected += "|footnote";
  EXPECT_EQ(dump(lines), expected);
}

// A line across the columns that stands amid the text of the column it
// starts in (a form's row running on past the gutter) is read there, at its
// height; one below that column's text is read after the columns.
TEST(LayoutPage, LineAcrossColumnsAmidTheTextIsReadInPlace) {
  std::string left;
  std::string right;
  for (int r = 0; r < 20; ++r) left += "|L" + std::to_string(r);
  for (int r = 0; r < 30; ++r) right += "|R" + std::to_string(r);
  {
    std::vector<TextItem> items = two_columns(20, 30);
    items.push_back(item("across", 50, 567, 470));
    const std::string lines = dump(layout(items));
    EXPECT_NE(lines.find("L9|across|L10"), std::string::npos) << lines;
  }
  {
    std::vector<TextItem> items = two_columns(20, 30);
    items.push_back(item("across", 50, 400, 470));
    EXPECT_EQ("|" + dump(layout(items)), left + right + "|across");
  }
}

// Notes across the page under two columns: the last line of each note is
// short enough to fall in the left column, yet it is read with its note,
// after both columns, not amid the left column's text.
TEST(LayoutPage, BandUnderTheColumnsKeepsItsShortLines) {
  std::vector<TextItem> items = two_columns(20);
  items.push_back(item("1. first note across", 50, 404, 470, 1, 8));
  items.push_back(item("its end", 50, 395, 40, 1, 8));
  items.push_back(item("2. second note across", 50, 386, 470, 1, 8));
  items.push_back(item("tail", 50, 377, 30, 1, 8));
  std::string expected;
  for (int r = 0; r < 20; ++r) expected += "|L" + std::to_string(r);
  for (int r = 0; r < 20; ++r) expected += "|R" + std::to_string(r);
  expected += "|1. first note across|its end|2. second note across|tail";
  EXPECT_EQ("|" + dump(layout(items)), expected);
}

// A form: a narrow left column of section labels (larger than the running
// text), each with a note under it, beside a wide column of the form's rows
// under a title band (a line across the page, the form's name in the narrow
// column and its title beside it). Every fourth row asks for a name and a number across the
// column; the others hold a line number, the row's text, leader dots and a
// box number. A label stands at the height of the row that opens its section.
struct FormPage {
  float label_size = 11.0f;
  bool fields = true;  // rows broken into fields by a wide gap
  std::size_t labels = 3;
};

std::vector<TextItem> form_row(const FormPage& f, int r) {
  const float y = 704.0f - 12.0f * static_cast<float>(r);
  const std::string n = std::to_string(r + 1);
  if (r % 4 == 0) return {item("Name " + n, 112, y, 200, 1, 8), item("Number " + n, 430, y, 120, 1, 8)};
  // Without fields the leaders run on up to the box: no gap parts the row.
  const float leaders = f.fields ? 446.0f : 458.0f;
  const float text = 150.0f + 20.0f * static_cast<float>(r % 4);
  std::vector<TextItem> row = {item(n, 118, y, 8, 1, 8), item("Row " + n, 137, y, text, 1, 8)};
  for (float x = 137.0f + text + 10.0f; x < leaders; x += 12.0f) row.push_back(item(".", x, y, 2, 1, 8));
  row.push_back(item(n, 467, y, 10, 1, 8));
  return row;
}

std::vector<TextItem> form_page(const FormPage& f) {
  std::vector<TextItem> items = {item("Department of the Treasury", 36, 732, 360, 1, 8),
                                 item("Form", 36, 720, 20, 1, 8),
                                 item("Individual Tax Return", 110, 720, 200, 1, 12)};
  const char* names[] = {"Filing Status", "Exemptions", "Income"};
  const float tops[] = {700, 600, 480};
  for (std::size_t k = 0; k < f.labels; ++k) {
    items.push_back(item(names[k], 36, tops[k], 60, 1, f.label_size));
    items.push_back(item("Check only", 36, tops[k] - 12, 45, 1, 8));
    items.push_back(item("one box.", 36, tops[k] - 22, 35, 1, 8));
  }
  for (int r = 0; r < 26; ++r) {
    for (TextItem& it : form_row(f, r)) items.push_back(std::move(it));
  }
  return items;
}

// Such a form reads its title, then each label with its note and the rows
// beside it, section after section. A page that is no such form is read as
// before, in column or row order, not section by section.
TEST(LayoutPage, FormSectionsReadEachLabelWithItsRows) {
  auto rows = [](int from, int to) {
    std::string out;
    for (int r = from; r < to; ++r) {
      TextLine line;
      line.items = form_row({}, r);
      out += "|" + dump({line});
    }
    return out;
  };
  const std::string sections = "Department of the Treasury|Form|Individual Tax Return|Filing Status|Check only|one box." +
                               rows(0, 8) +
                               "|Exemptions|Check only|one box." + rows(8, 18) +
                               "|Income|Check only|one box." + rows(18, 26);
  EXPECT_EQ(dump(layout(form_page({}))), sections);
  struct Case {
    const char* label;
    FormPage page;
  };
  const Case others[] = {
      {"labels in the running text's size", {8.0f, true, 3}},
      {"rows without fields", {11.0f, false, 3}},
      {"two labels only", {11.0f, true, 2}},
  };
  for (const Case& c : others) {
    const std::string lines = dump(layout(form_page(c.page)));
    EXPECT_EQ(lines.find(rows(7, 8) + "|Exemptions"), std::string::npos) << c.label << ": " << lines;
  }
}

TEST(LayoutPage, NoteRunningOnAtTheNextColumnsFootFollowsIt) {
  // Two columns of 20 lines in 10-unit type, notes in 8-unit type below
  // them. The notes that open with their mark are the page's notes, read
  // after both columns. A note that opens the right column's foot with a
  // word carries on the left column's last note; one that opens with its
  // number is a note of its own; a line in note type that opens with a
  // word after a note ending on a full stop stays at its column's foot.
  struct Case {
    const char* left_end;
    const char* right_foot;
    const char* tail;
  };
  const Case cases[] = {
      {"runs on and", "ends here", "|1 A note that|runs on and|ends here"},
      {"runs on and", "2 Another note", "|1 A note that|runs on and|2 Another note"},
      {"runs on.", "ends here", "|ends here|1 A note that|runs on."},
  };
  // A word at the column's edge (a caption, a note of its own) is not the
  // note's lines running on either.
  {
    std::vector<TextItem> items = two_columns(20);
    items.push_back(item("1 A note that", 50, 400, 200, 1, 8));
    items.push_back(item("runs on and", 60, 390, 150, 1, 8));
    items.push_back(item("Source of it", 320, 390, 150, 1, 8));
    const std::string d = dump(layout(items));
    EXPECT_NE(d.find("R19|Source of it"), std::string::npos) << d;
  }
  for (const Case& c : cases) {
    std::vector<TextItem> items = two_columns(20);
    items.push_back(item("1 A note that", 50, 400, 200, 1, 8));
    items.push_back(item(c.left_end, 60, 390, 150, 1, 8));
    items.push_back(item(c.right_foot, 330, 390, 150, 1, 8));
    std::string columns;
    for (const char* side : {"L", "R"}) {
      for (int r = 0; r < 20; ++r) columns += (columns.empty() ? "" : "|") + (side + std::to_string(r));
    }
    EXPECT_EQ(dump(layout(items)), columns + c.tail) << c.right_foot << " after " << c.left_end;
  }
}

TEST(LayoutPage, NotesAtAColumnsFootAreReadAfterTheColumns) {
  // Running text in two columns, a note in small type at the foot of the
  // left one: it is read after the right column. A caption in small type
  // there opens with a word and stays in place.
  for (const char* foot : {"1 A note on the text", "\u2020A note on the text", "Figure 2: a drawing"}) {
    std::vector<TextItem> items = two_columns(20);
    items.push_back(item(foot, 50, 400, 200, 1, 8));
    const std::string d = dump(layout(items));
    const bool note = std::string_view(foot).substr(0, 6) != "Figure";
    EXPECT_EQ(d.find(foot) > d.find("R19"), note) << d;
  }
}

// A band of two columns in small type at the page's foot, under a blank
// strip across the page (a report's back matter: who we are, how the work
// was done): read after the text of both columns above it, its own columns
// left to right. In the columns' own type the lines under a wide gap are
// those columns going on.
TEST(LayoutPage, BandOfColumnsAtThePagesFootIsReadAfterTheColumnsAboveIt) {
  for (const float band_size : {8.0f, 10.0f}) {
    std::vector<TextItem> items = two_columns(20);
    for (int r = 0; r < 4; ++r) {
      const float y = 400 - 9.0f * static_cast<float>(r);
      items.push_back(item("F" + std::to_string(r), 50, y, 200, 1, band_size));
      items.push_back(item("G" + std::to_string(r), 320, y - 1, 200, 1, band_size));
    }
    // The lines of the columns named, each column's lines in order.
    auto read = [](std::string_view names) {
      std::string out;
      for (char name : names) {
        const int rows = name == 'L' || name == 'R' ? 20 : 4;
        for (int r = 0; r < rows; ++r) {
          out += (out.empty() ? "" : "|") + std::string(1, name) + std::to_string(r);
        }
      }
      return out;
    };
    const std::string expected = band_size < 10.0f ? read("LRFG") : read("LFRG");
    EXPECT_EQ(dump(layout(items)), expected) << band_size;
  }
}

TEST(LayoutPage, SmallLinesUnderAColumnsTitleAloneAreItsTextNotNotes) {
  // A leaflet: each column a two-line title in large type over its items,
  // marked lines in small type. They are each column's text, read under
  // its title, not notes read after both columns. Under running text in a
  // larger type, fewer such lines are the column's notes.
  auto page = [](int titles, int marked) {
    std::vector<TextItem> items;
    for (const char* side : {"L", "R"}) {
      const float x = side[0] == 'L' ? 50.0f : 320.0f;
      for (int r = 0; r < titles; ++r) {
        items.push_back(item(std::string(side) + "t" + std::to_string(r) + " heads the column", x,
                             700.0f - 20.0f * static_cast<float>(r), 200.0f, 1, 16));
      }
      const float top = 690.0f - 20.0f * static_cast<float>(titles);
      for (int r = 0; r < marked; ++r) {
        items.push_back(item(std::string("* ") + side + "n" + std::to_string(r) + " an item of the column", x,
                             top - 12.0f * static_cast<float>(r), 200.0f, 1, 8));
      }
    }
    return dump(layout(items));
  };
  const std::string leaflet = page(2, 8);
  EXPECT_LT(leaflet.find("Ln7"), leaflet.find("Rt0")) << leaflet;
  const std::string noted = page(8, 2);
  EXPECT_GT(noted.find("Ln1"), noted.find("Rt7")) << noted;
}

TEST(LayoutPage, RowOrderPutsAMarkCutOffByAColumnIntoItsLine) {
  // Three columns of short cells read in rows; on row 5 a line runs across
  // the first two, and its footnote mark, raised 3.5, falls in the third
  // column: it joins the line it marks, not a row of its own above it.
  std::vector<TextItem> items;
  for (int r = 0; r < 10; ++r) {
    const float y = 700 - 14.0f * r;
    const std::string n = std::to_string(r);
    if (r == 5) {
      items.push_back(item("a wide line of text here", 50, y, 268.8f));
    } else {
      items.push_back(item("a" + n, 50, y, 20));
      items.push_back(item("b" + n, 200, y, 40));
    }
    if (r == 5) items.push_back(item("4", 319, y + 3.5f, 4, 1, 7));
    items.push_back(item("c" + n, 400, y, 50));
  }
  const std::string d = dump(layout(items));
  EXPECT_NE(d.find("|a wide line of text here4 c5|"), std::string::npos) << d;
}

TEST(LayoutPage, BandWithGapAtColumnBoundaryIsNotFullWidth) {
  // One band: a left-column line and a right-column line whose gap sits at
  // the boundary between the ranges; they go to their columns.
  std::vector<TextItem> items = two_columns(20);
  items.insert(items.begin(), {item("A", 50, 760, 200), item("B", 320, 760, 200)});
  auto lines = layout(items);
  // Each heads its column; cut off by the wide gap below it, it joins the header.
  EXPECT_EQ(dump(lines).substr(0, 8), "A|B|L0|L") << dump(lines);
}

// A title set word by word and spread to the measure puts as much space
// between every two words, the one over the column boundary included: it
// runs across. A wider gap there is the gutter between two column lines.
TEST(LayoutPage, EvenlySpacedTitleOverTheBoundaryRunsAcross) {
  for (float boundary_gap : {12.0f, 30.0f}) {
    std::vector<TextItem> items = two_columns(20);
    const float cut = detect_column_ranges(items, 1, false)[0].second;
    float x = cut - 5.0f - 4.0f * 62.0f;
    for (int w = 0; w < 8; ++w) {
      items.push_back(item("W" + std::to_string(w), x, 760, 50));
      x += 50.0f + (w == 3 ? boundary_gap : 12.0f);
    }
    const std::string d = dump(layout(items));
    if (boundary_gap == 12.0f) {
      EXPECT_EQ(d.substr(0, 27), "W0 W1 W2 W3 W4 W5 W6 W7|L0|") << d;
    } else {
      EXPECT_EQ(d.substr(0, 24), "W0 W1 W2 W3|W4 W5 W6 W7|") << d;
    }
  }
}

TEST(LayoutPage, ItemCoveringTwoRangesIsFullWidth) {
  // Ranges meet near 285 (left 50..285, right 285..520; both over 190 wide).
  // An item overlapping the left range by 25 and the right one by 21 counts
  // both; by 25 and 19 only the left one.
  for (float right_part : {21.0f, 19.0f}) {
    std::vector<TextItem> items = two_columns(20);
    auto ranges = detect_column_ranges(items, 1, false);
    ASSERT_EQ(ranges.size(), 2u);
    const float cut = ranges[0].second;
    items.push_back(item("X", cut - 25, 420, 25 + right_part));  // just below L19
    auto lines = layout(items);
    const std::string d = dump(lines);
    if (right_part == 21.0f) {
      EXPECT_EQ(d.substr(d.size() - 6), "|R19|X") << d;  // a trailing full-width line
    } else {
      EXPECT_NE(d.find("L19|X|R0"), std::string::npos) << d;  // left column's last line
    }
  }
}

TEST(LayoutPage, WordBesideAnItemAcrossTheColumnsJoinsItsLine) {
  // A running head over two columns in two pieces: its first word, a word
  // space before the rest, lies in the left column only; the rest runs
  // across the cut. The head is one line, read before the columns.
  std::vector<TextItem> items = two_columns(20);
  const float cut = detect_column_ranges(items, 1, false)[0].second;
  items.push_back(item("THE", cut - 60, 730, 20));
  items.push_back(item("RUNNING HEAD", cut - 34, 730, 80));
  const std::string d = dump(layout(items));
  EXPECT_EQ(d.substr(0, 20), "THE RUNNING HEAD|L0|") << d;
}

TEST(LayoutPage, SidebarCaptionCrossingTheCutIsReadInTheSidebar) {
  // A column of 20 lines (x 50..250) and a sparse sidebar: a title at 420
  // and a caption of two lines set out from the column at 265, running to
  // 515, at the heights of lines 8 and 9. The sparse sidebar lets the
  // gutter run on into it, so the first cut falls inside the caption; the
  // caption starts in the blank strip right of the column and is read in
  // the sidebar after the column, not merged into the column's lines.
  std::vector<TextItem> items;
  for (int r = 0; r < 20; ++r) {
    items.push_back(item("L" + std::to_string(r) + " runs on here", 50, 700 - 12.0f * r, 200));
  }
  items.push_back(item("Title", 420, 700, 40));
  items.push_back(item("cap1 of the figure", 265, 604, 250));
  items.push_back(item("cap2 of the figure", 268, 592, 245));
  auto ranges = detect_column_ranges(items, 1, true);
  ASSERT_EQ(ranges.size(), 2u);
  ASSERT_GT(ranges[0].second, 265.0f);  // the cut found lies inside the caption
  const std::string d = dump(layout_page(items, {}, {1}));
  EXPECT_NE(d.find("L19 runs on here|Title|cap1 of the figure|cap2 of the figure"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("L8 runs on here|L9 runs on here"), std::string::npos) << d;
}

TEST(LayoutPage, SidebarOfPhrasesBesideRunningTextIsItsOwnColumn) {
  // A title across the page, a column of 12 lines of running text (x 150
  // to 350, 12 apart from 542) and, left of it, eight bold phrases each
  // wrapped over a line or more at a pitch of 14 with a gap between
  // phrases, over less than 30% of the page's height; a footer far below.
  // The phrases are a column of their own, read after the running text
  // beside them. Set at the heights of the running text's lines instead
  // (a table's label column), they stay in rows with those lines.
  const std::vector<std::pair<std::string, float>> phrases{
      {"Implement roles and", 541.3f}, {"separation of duties", 527.3f},
      {"Leverage row", 499.3f},        {"permissions on the", 485.3f},
      {"database", 471.2f},            {"Protect columns by", 443.3f},
      {"defining column", 429.2f},     {"masks", 415.3f}};
  for (const bool aligned : {false, true}) {
    SCOPED_TRACE(aligned ? "labels at the lines' heights" : "sidebar at its own pitch");
    std::vector<TextItem> items{item("Title of the paper set across the page", 27, 740, 423, 1, 24)};
    for (int r = 0; r < 12; ++r) {
      items.push_back(item("M" + std::to_string(r) + " running text goes on", 150,
                           542.2f - 12.0f * r, 200));
    }
    for (std::size_t k = 0; k < phrases.size(); ++k) {
      const float y = aligned ? 542.2f - 12.0f * static_cast<float>(k) : phrases[k].second;
      items.push_back(item(phrases[k].first, 27, y, 100, 1, 12));
    }
    items.push_back(item("FOOTER-01", 171, 154, 61, 1, 9));
    // In the order a page's content gives them: top down.
    std::stable_sort(items.begin(), items.end(),
                     [](const TextItem& a, const TextItem& b) { return a.y > b.y; });
    const auto ranges = detect_column_ranges(items, 1, false);
    const std::string d = dump(layout(items));
    if (aligned) {
      EXPECT_EQ(ranges.size(), 1u);
      EXPECT_NE(d.find("Implement roles and M0 running text goes on"), std::string::npos) << d;
    } else {
      ASSERT_EQ(ranges.size(), 2u);
      EXPECT_GT(ranges[0].second, 127.0f);
      EXPECT_LT(ranges[0].second, 150.0f);
      EXPECT_NE(d.find("Implement roles and|separation of duties|Leverage row|permissions on "
                       "the|database|Protect columns by|defining column|masks"),
                std::string::npos)
          << d;
      EXPECT_NE(d.find("M10 running text goes on|M11 running text goes on"), std::string::npos)
          << d;
    }
  }
}

TEST(LayoutPage, ColumnOfLineNumbersBesideTextIsNoSidebar) {
  // Short lines of text left of a cut and a column of line numbers right
  // of it, the numbers at no other line's height: marks, not phrases, so
  // the page keeps its row order.
  std::vector<TextItem> items;
  for (int r = 0; r < 12; ++r) {
    const float y = 700 - 14.0f * r;
    items.push_back(item("W" + std::to_string(r) + " ends a paragraph here", 50, y, 200));
    items.push_back(item(std::to_string(r + 1), 420, y - 7, 10));
  }
  const std::string d = dump(layout_page(items, {}, {}));
  EXPECT_NE(d.find("W0 ends a paragraph here|1|W1"), std::string::npos) << d;
}

TEST(LayoutPage, RowOrderMergesLinesAtOneHeight) {
  // Columns too unequal for column reading (20 against 40 lines, every
  // line 7 away from the other column's): lines are read across the page.
  std::vector<TextItem> items = two_columns(20, 40, 707);
  items.push_back(item("m", 320, 701.5f, 100));
  auto lines = layout(items);
  ASSERT_GE(lines.size(), 2u);
  // 701.5 (m) and 700 (L0) merge, re-ordered left to right; the line keeps y 701.5.
  EXPECT_EQ(dump(lines).substr(0, 11), "R0|L0 m|R1|") << dump(lines);
  EXPECT_EQ(lines[1].y, 701.5f);
  std::size_t count = 0;
  for (const TextLine& l : lines) count += l.items.size();
  EXPECT_EQ(count, items.size());
  // 3 apart (700 and 697) stays apart.
  items = two_columns(20, 40, 707);
  items.push_back(item("m", 320, 697, 100));
  EXPECT_EQ(dump(layout(items)).substr(0, 11), "R0|L0|m|R1|");
}

TEST(LayoutPage, RowOrderKeepsTwoLinesOfRunningTextApart) {
  // The same rows, but L0 and the line 1.5 above it each read as running
  // text (a caption under each of two figures): two lines, the left one
  // first. On one baseline they still merge.
  for (const float y : {701.5f, 700.0f}) {
    std::vector<TextItem> items = two_columns(20, 40, 707);
    items[0].text = "Figure 1. The left one.";
    items.push_back(item("Figure 2. The right one.", 320, y, 100));
    const std::string d = dump(layout(items));
    EXPECT_EQ(d.substr(0, 52), y == 700.0f
                                   ? "R0|Figure 1. The left one. Figure 2. The right one.|"
                                   : "R0|Figure 1. The left one.|Figure 2. The right one.|")
        << d;
  }
}

TEST(LayoutPage, ColumnOrderMainRunsAndLeftovers) {
  // Left column: 3 lines high up, a gap of 100, then 18 lines: the lower
  // piece is the main run. The upper piece lies above the lowest column top
  // + 5 and so joins the header lines.
  std::vector<TextItem> items;
  for (int r = 0; r < 3; ++r) items.push_back(item("U" + std::to_string(r), 50, 800 - 14.0f * r, 200));
  for (int r = 0; r < 18; ++r) items.push_back(item("L" + std::to_string(r), 50, 672 - 14.0f * r, 200));
  for (int r = 0; r < 21; ++r) items.push_back(item("R" + std::to_string(r), 320, 672 - 14.0f * r, 200));
  std::string d = dump(layout(items));
  EXPECT_EQ(d.substr(0, 15), "U0|U1|U2|L0|L1|") << d;
  // The same upper piece placed below the column tops becomes a leftover,
  // after every main run.
  items.clear();
  for (int r = 0; r < 18; ++r) items.push_back(item("L" + std::to_string(r), 50, 700 - 14.0f * r, 200));
  for (int r = 0; r < 3; ++r) items.push_back(item("U" + std::to_string(r), 50, 362 - 20.0f * r, 200));
  for (int r = 0; r < 21; ++r) items.push_back(item("R" + std::to_string(r), 320, 700 - 14.0f * r, 200));
  d = dump(layout(items));
  EXPECT_EQ(d.substr(d.size() - 12), "R20|U0|U1|U2") << d;
}

TEST(LayoutPage, PageNumberOrFooterUnderTheColumnsIsReadAfterThem) {
  // Two columns of 20 lines 14 apart (the last at y 434, or at y 120 when
  // the columns start lower); under the left column a bare number above the
  // bottom margin, or a running footer in it. Set off by 30 from the column
  // it follows both columns; at the column's own pitch it is the column's
  // last line, and so is a footer's text above the bottom margin.
  struct Case {
    const char* text;
    float top;
    float y;
    const char* expected;
  };
  for (const Case& c : {Case{"7", 700, 404, "R18|R19|7"}, Case{"7", 700, 420, "L19|7|R0"},
                        Case{"Journal 12, 1-15", 386, 90, "R18|R19|Journal 12, 1-15"},
                        Case{"Journal 12, 1-15", 386, 106, "L19|Journal 12, 1-15|R0"},
                        Case{"Journal 12, 1-15", 700, 404, "L19|Journal 12, 1-15|R0"}}) {
    std::vector<TextItem> items = two_columns(20);
    if (c.top != 700.0f) {
      for (TextItem& it : items) it.y -= 700.0f - c.top;
    }
    items.push_back(item(c.text, 60, c.y, 90));
    const std::string d = dump(layout(items));
    EXPECT_NE(d.find(c.expected), std::string::npos) << c.text << " at " << c.y << ": " << d;
  }
}

TEST(LayoutPage, RecurringGapsBetweenGroupsCutNoColumn) {
  // An index: two columns of five groups of four entries, 10 apart, the
  // groups 35 apart (over the cut threshold of 30). A gap that recurs is
  // the column's own spacing: each column is read whole, one after the
  // other.
  std::vector<TextItem> items;
  std::string expected;
  for (const char* col : {"L", "R"}) {
    const float x = col[0] == 'L' ? 50.0f : 320.0f;
    for (int g = 0; g < 5; ++g) {
      for (int k = 0; k < 4; ++k) {
        const std::string name = std::string(col) + std::to_string(g) + "." + std::to_string(k);
        items.push_back(item(name, x, 700 - 65.0f * g - 10.0f * k, 200));
        expected += (expected.empty() ? "" : "|") + name;
      }
    }
  }
  EXPECT_EQ(dump(layout(items)), expected);
  // A gap met once (a running head of three lines above the column) still
  // cuts: the head is read before the columns.
  items = two_columns(20);
  for (int r = 0; r < 3; ++r) items.push_back(item("H" + std::to_string(r), 320, 780 - 10.0f * r, 200));
  std::string d = dump(layout(items));
  EXPECT_EQ(d.substr(0, 12), "H0|H1|H2|L0|") << d;
}

TEST(LayoutPage, LinesOfOneHeightAboveTheColumnsReadLeftToRight) {
  // A running head well above two columns, a piece in the left column and
  // a piece across the gutter: lines of their own, top down, and left to
  // right at one height (the piece across the gutter is laid out first).
  std::vector<TextItem> items = two_columns(20);
  items.push_back(item("Page 3 of 9", 50, 800, 50));
  items.push_back(item("Fileid: source", 150, 800, 200));
  std::string d = dump(layout(items));
  EXPECT_EQ(d.substr(0, 30), "Page 3 of 9|Fileid: source|L0|") << d;
}

TEST(LayoutPage, ColumnInterruptedByAFigureStaysOneColumn) {
  // The right column has 8 lines, a figure 150 high, then 12 lines; its
  // lower piece is the main run, and the upper piece sits beside the left
  // column's text: it is read in its column, not ahead of the page.
  std::vector<TextItem> items;
  for (int r = 0; r < 30; ++r) items.push_back(item("L" + std::to_string(r), 50, 700 - 14.0f * r, 200));
  for (int r = 0; r < 8; ++r) items.push_back(item("U" + std::to_string(r), 320, 700 - 14.0f * r, 200));
  for (int r = 0; r < 12; ++r) items.push_back(item("R" + std::to_string(r), 320, 452 - 14.0f * r, 200));
  std::string expected = "L0";
  for (int r = 1; r < 30; ++r) expected += "|L" + std::to_string(r);
  for (int r = 0; r < 8; ++r) expected += "|U" + std::to_string(r);
  for (int r = 0; r < 12; ++r) expected += "|R" + std::to_string(r);
  EXPECT_EQ(dump(layout(items)), expected);
  // The same with the left column cut: its lower piece sits beside the right
  // column's text and is read in its column too, not after the right column.
  std::vector<TextItem> cut;
  for (int r = 0; r < 12; ++r) cut.push_back(item("A" + std::to_string(r), 50, 700 - 14.0f * r, 200));
  for (int r = 0; r < 8; ++r) cut.push_back(item("B" + std::to_string(r), 50, 396 - 14.0f * r, 200));
  for (int r = 0; r < 30; ++r) cut.push_back(item("R" + std::to_string(r), 320, 700 - 14.0f * r, 200));
  std::string d = dump(layout(cut));
  EXPECT_EQ(d.substr(0, 40), "A0|A1|A2|A3|A4|A5|A6|A7|A8|A9|A10|A11|B0") << d;
  // A full-width line beside that upper piece: the stretch is read top down
  // as the header, as before.
  items.push_back(item("wide", 50, 650, 470));
  d = dump(layout(items));
  EXPECT_EQ(d.substr(0, 17), "U0|U1|U2|U3|wide|") << d;
}

// One line of a column: three items of two words each, `gap` apart. With
// gaps of 5 the line is running text; with gaps of 40 (over twice the font
// size) its items are cells.
void column_line(std::vector<TextItem>& items, const std::string& name, float x, float y,
                 float gap) {
  for (int k = 0; k < 3; ++k) {
    items.push_back(item(name + "." + std::to_string(k) + " word", x + k * (60 + gap), y, 60));
  }
}

TEST(LayoutPage, ShortProseColumnsAreReadColumnByColumn) {
  // Two columns of four lines (fewer than five: the row-alignment test alone
  // would merge them into rows). Running text is read column by column; the
  // same layout cut into cells stays in rows.
  for (const float gap : {5.0f, 40.0f}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 4; ++r) {
      column_line(items, "L" + std::to_string(r), 50, 700 - 12.0f * r, gap);
      column_line(items, "R" + std::to_string(r), 360, 700 - 12.0f * r, gap);
    }
    std::string d = dump(layout(items));
    if (gap == 5.0f) {
      EXPECT_EQ(d.substr(0, 40), "L0.0 word L0.1 word L0.2 word|L1.0 word ") << d;
      EXPECT_NE(d.find("L3.2 word|R0.0 word"), std::string::npos) << d;
    } else {
      EXPECT_NE(d.find("L0.2 word R0.0 word"), std::string::npos) << d;
    }
  }
  // A narrow justified line stretches its word spaces to three type sizes
  // (the gaps wander from line to line): with a space set in each gap the
  // lines are running text; bare gaps that wide part cells.
  for (const bool spaced : {true, false}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 4; ++r) {
      const float y = 700 - 12.0f * r;
      for (const float x : {50.0f, 360.0f}) {
        const std::string name = (x < 100.0f ? "L" : "R") + std::to_string(r);
        const float first = 40.0f + 12.0f * static_cast<float>(r);
        items.push_back(item(name + ".0 word", x, y, first));
        items.push_back(item(name + ".1 word", x + first + 30, y, 60));
        items.push_back(item(name + ".2 word", x + first + 120, y, 100 - first));
        if (spaced) {
          items.push_back(item(" ", x + first + 12, y, 3));
          items.push_back(item(" ", x + first + 102, y, 3));
        }
      }
    }
    const std::string d = dump(layout(items));
    if (spaced) {
      EXPECT_LT(d.find("L3.2 word"), d.find("R0.0 word")) << d;
    } else {
      EXPECT_NE(d.find("L0.2 word R0.0 word"), std::string::npos) << d;
    }
  }
}

TEST(LayoutPage, HeadingOverTheBandUnderTheColumnsIsReadWithIt) {
  // Two columns of 12 lines, then a heading short enough to fall in the
  // left column and a paragraph across the page under it: the heading is
  // read after both columns, over its paragraph. At the body size the same
  // line is the left column's last.
  for (const float size : {14.0f, 10.0f}) {
    std::vector<TextItem> items;
    add_lines(items, "L", " text runs on here", 12, 50, 700, 14, 200);
    add_lines(items, "R", " text runs on here", 12, 320, 700, 14, 200);
    items.push_back(item("Claim for Bird", 50, 510, 100, 1, size));
    for (int r = 0; r < 3; ++r) {
      items.push_back(item("P" + std::to_string(r) + " runs across the whole page", 50, 490 - 14.0f * r, 470));
    }
    const std::string d = dump(layout(items));
    EXPECT_NE(d.find(size > 10.0f ? "R11 text runs on here|Claim for Bird|P0"
                                  : "L11 text runs on here|Claim for Bird|R0"),
              std::string::npos)
        << size << ": " << d;
  }
}

TEST(LayoutPage, ParagraphsAcrossThePageKeepTheirMarksAndShortLastLines) {
  // Two columns of running text; under them a heading and two paragraphs
  // across the page whose last lines stop short within the left column,
  // one full line carrying a superscript ("10" and a raised "3"); under
  // them the right column goes on at once and the left one under a heading
  // of its own. The paragraphs are read whole, their mark and last lines
  // in place.
  std::vector<TextItem> items;
  for (int r = 0; r < 9; ++r) {
    column_line(items, "L" + std::to_string(r), 50, 706 - 13.75f * r, 5);
    column_line(items, "R" + std::to_string(r), 320, 710 - 13.75f * r, 5);
  }
  items.push_back(item("Background", 50, 560, 80, 1, 13));
  add_lines(items, "one", " goes across the whole page and on", 3, 50, 539, 13.75f, 490);
  items.push_back(item("one ends.", 50, 497.75f, 60));
  items.push_back(item("two goes across to 10", 50, 473, 120));
  items.push_back(item("3", 170, 478.5f, 4, 1, 7));
  items.push_back(item("units and on across the page", 176, 473, 364));
  add_lines(items, "two", " goes across the whole page and on", 3, 50, 455, 13.75f, 490);
  items.push_back(item("two ends.", 50, 413.75f, 60));
  for (int r = 0; r < 12; ++r) column_line(items, "C" + std::to_string(r), 320, 390 - 13.75f * r, 5);
  items.push_back(item("Scale and Wall", 50, 370, 100, 1, 13));
  for (int r = 0; r < 9; ++r) column_line(items, "B" + std::to_string(r), 50, 350 - 13.75f * r, 5);
  const std::string d = dump(layout(items));
  EXPECT_NE(d.find("one2 goes across the whole page and on|one ends.|two goes across to 10 3 units and "
                   "on across the page|two0"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("two2 goes across the whole page and on|two ends."), std::string::npos) << d;
}

TEST(LayoutPage, SectionsBelowAPageWideGapAreReadOnTheirOwn) {
  // Two columns of 20 lines, a blank 150 high across the page, then two
  // columns of 5 lines: the upper columns are read before the lower ones.
  std::vector<TextItem> items = two_columns(20);
  for (int r = 0; r < 5; ++r) {
    items.push_back(item("B" + std::to_string(r), 50, 284 - 14.0f * r, 200));
    items.push_back(item("C" + std::to_string(r), 320, 284 - 14.0f * r, 200));
  }
  std::string d = dump(layout(items));
  EXPECT_NE(d.find("L19|R0|"), std::string::npos) << d;
  EXPECT_NE(d.find("R19|B0 C0|B1 C1"), std::string::npos) << d;
  // The lower columns as running text: read column by column too.
  items = two_columns(20);
  for (int r = 0; r < 3; ++r) {
    column_line(items, "B" + std::to_string(r), 50, 284 - 14.0f * r, 5);
    column_line(items, "C" + std::to_string(r), 320, 284 - 14.0f * r, 5);
  }
  d = dump(layout(items));
  EXPECT_NE(d.find("R19|B0.0 word B0.1 word B0.2 word|B1.0"), std::string::npos) << d;
  EXPECT_NE(d.find("B2.2 word|C0.0 word"), std::string::npos) << d;
}

TEST(LayoutPage, SidebarInSmallerTypeIsReadAfterTheTextBesideIt) {
  // A note in 9-point type (x 60..230) set beside running text in 11-point
  // type (x 250..530): the text is read first, then the note. Two columns
  // of one width are the page's own columns and are read left to right,
  // whatever their type.
  auto page = [](float note_size, float text_width) {
    std::vector<TextItem> items;
    for (int r = 0; r < 16; ++r) {
      items.push_back(item("N" + std::to_string(r) + " of the note beside", 60, 690 - 13.0f * r,
                           170, 1, note_size));
    }
    for (int r = 0; r < 20; ++r) {
      items.push_back(item("T" + std::to_string(r) + " of the running text", 250, 700 - 14.0f * r,
                           text_width, 1, 11));
    }
    const std::string d = dump(layout(items));
    return d.find("N0 ") < d.find("T0 ");
  };
  EXPECT_FALSE(page(9, 280));
  EXPECT_TRUE(page(11, 280));  // one type: column order
  EXPECT_TRUE(page(9, 170));   // columns of one width
}

TEST(LayoutPage, StackedStretchesOfDifferentColumnsAreReadStretchByStretch) {
  // Three columns of running text (x 50, 220, 390; 150 wide) over two
  // columns (x 50, 305; 235 wide), 30 below them: the upper stretch is read
  // column by column, then the lower one, each column whole. With the same
  // columns above and below, the page is one stretch: each column runs on
  // through the blank.
  auto page = [](bool two_below) {
    std::vector<TextItem> items;
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 12; ++r) {
        items.push_back(item("U" + std::to_string(c) + "." + std::to_string(r) + " text runs on", 50 + 170.0f * c,
                             700 - 14.0f * r, 150));
      }
    }
    for (int c = 0; c < (two_below ? 2 : 3); ++c) {
      for (int r = 0; r < 12; ++r) {
        const float x = two_below ? 50 + 255.0f * c : 50 + 170.0f * c;
        items.push_back(item("L" + std::to_string(c) + "." + std::to_string(r) + " text runs on", x,
                             516 - 14.0f * r, two_below ? 235 : 150));
      }
    }
    return dump(layout(items));
  };
  const std::string d = page(true);
  std::vector<std::size_t> at;
  for (const char* mark : {"U0.0 ", "U0.11 ", "U1.0 ", "U2.11 ", "L0.0 ", "L0.11 ", "L1.0 ", "L1.11 "}) {
    at.push_back(d.find(mark));
    ASSERT_NE(at.back(), std::string::npos) << mark << " in " << d;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << d;
  const std::string same = page(false);
  EXPECT_LT(same.find("U0.11 "), same.find("L0.0 ")) << same;
  EXPECT_LT(same.find("L0.11 "), same.find("U1.0 ")) << same;

  // Two columns over four whose middle gutter is theirs, and two columns
  // again below: the page as a whole, and either side of each blank, part
  // at that gutter alone, and each stretch is still read alone.
  for (const bool two_below : {false, true}) {
    std::vector<TextItem> items;
    auto two = [&](const std::string& name, float top) {
      for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 12; ++r) {
          items.push_back(item(name + std::to_string(c) + "." + std::to_string(r) + " text runs on here",
                               50 + 255.0f * c, top - 14.0f * r, 235));
        }
      }
    };
    two("T", 700);
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 12; ++r) {
        items.push_back(item("F" + std::to_string(c) + "." + std::to_string(r) + " runs on",
                             50 + 127.5f * c, 516 - 14.0f * r, 107.5f));
      }
    }
    if (two_below) two("B", 332);
    const std::string four = dump(layout(items));
    at.clear();
    for (const char* mark : {"T0.0 ", "T0.11 ", "T1.0 ", "T1.11 ", "F0.0 ", "F0.11 ", "F1.0 ", "F1.11 ",
                             "F2.0 ", "F3.11 ", "B0.0 ", "B0.11 ", "B1.0 "}) {
      if (!two_below && mark[0] == 'B') continue;
      at.push_back(four.find(mark));
      ASSERT_NE(at.back(), std::string::npos) << mark << " in " << four;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << four;
  }
}

TEST(LayoutPage, TitleBesideFullWidthTextAboveTheColumnsIsReadTopDown) {
  // A title and the short last lines of two paragraphs across the page
  // stand above two columns, in the left column's range, the paragraphs'
  // full lines between them: they are read top down with the full lines,
  // not after them as the left column's first lines.
  std::vector<TextItem> items = {
      item("Title", 50, 700, 150),
      item("wide one runs across the whole page", 50, 680, 470),
      item("wide two runs across the whole page", 50, 668, 470),
      item("end of one.", 50, 656, 80),
      item("wide three runs across the whole page", 50, 644, 470),
      item("wide four runs across the whole page", 50, 632, 470),
      item("end of two.", 50, 620, 80),
      item("Heading", 50, 596, 80),
  };
  for (int r = 0; r < 20; ++r) items.push_back(item("L" + std::to_string(r), 50, 560 - 12.0f * r, 200));
  for (int r = 0; r < 20; ++r) items.push_back(item("R" + std::to_string(r), 320, 560 - 12.0f * r, 200));
  const std::string d = dump(layout(items));
  EXPECT_EQ(d.substr(0, d.find("|L0")),
            "Title|wide one runs across the whole page|wide two runs across the whole page|end of one."
            "|wide three runs across the whole page|wide four runs across the whole page|end of two."
            "|Heading")
      << d;
}

TEST(LayoutPage, HeadAcrossThePageOverColumnsIsCutFromThem) {
  // A title and an abstract across the page, a figure's labels in the
  // gutter, then two columns of running text 20 below, notes at their feet:
  // the labels hide the gutter from the page as a whole. The head is read
  // first, then each column whole.
  std::vector<TextItem> items;
  items.push_back(item("Title of the paper", 50, 800, 470));
  add_lines(items, "A", " abstract runs on", 3, 50, 785, 12, 470);
  add_lines(items, "F", " x", 6, 255, 740, 11, 60);
  // Each column line in four pieces: a page of a hundred items or more.
  for (int r = 0; r < 15; ++r) {
    for (const auto& [side, x] : {std::pair{"L", 50.0f}, std::pair{"R", 320.0f}}) {
      const float y = 665 - 12.0f * r;
      items.push_back(item(side + std::to_string(r) + " text", x, y, 46));
      items.push_back(item("that runs", x + 50, y, 46));
      items.push_back(item("on and", x + 100, y, 46));
      items.push_back(item("on here", x + 150, y, 50));
    }
  }
  // A note at the foot of each column, a wide blank below them.
  add_lines(items, "N", " note runs on here", 2, 50, 440, 12, 200);
  add_lines(items, "M", " note runs on here", 2, 320, 440, 12, 200);
  const std::string d = dump(layout(items));
  std::vector<std::size_t> at;
  for (const char* mark : {"Title", "A2 ", "F5 ", "L0 ", "L14 ", "R0 ", "R14 "}) {
    at.push_back(d.find(mark));
    ASSERT_NE(at.back(), std::string::npos) << mark << " in " << d;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << d;
}

TEST(LayoutPage, TableInOneColumnKeepsTheColumnsApart) {
  // A column of short lines beside a caption over a table whose cells were
  // taken out of the items, and notes under it: the table proves the right
  // column a flow of its own, so the columns are not merged into rows. A
  // table across both columns leaves them in rows.
  std::vector<TextItem> items;
  add_lines(items, "L", " x", 28, 50, 700, 14, 30);
  add_lines(items, "C", " of the caption", 3, 330, 700, 14, 180);
  add_lines(items, "N", " under it", 3, 330, 420, 14, 180);
  SetApartByPage beside;
  SetApartByPage across;
  for (int r = 0; r < 8; ++r) {
    const float y = 640 - 16.0f * r;
    beside[1].push_back({330, 400, y});
    beside[1].push_back({420, 510, y});
    across[1].push_back({50, 200, y});
    across[1].push_back({330, 510, y});
  }
  const std::string in_column = dump(layout_page(items, {}, {}, beside));
  EXPECT_NE(in_column.find("L27 x|C0 of the caption"), std::string::npos) << in_column;
  const std::string rows = dump(layout_page(items, {}, {}, across));
  EXPECT_NE(rows.find("L0 x C0 of the caption"), std::string::npos) << rows;
}

TEST(LayoutPage, TableStandingInAColumnIsNoBreakInIt) {
  // The left column's text above and below a table whose cells were taken
  // out of the items, the right column's shorter text running on beside
  // it: the gap the table leaves is its place in the column, so the left
  // column is read whole before the right one.
  std::vector<TextItem> items;
  add_lines(items, "A", " text runs on", 14, 50, 700, 12, 200);
  add_lines(items, "B", " text runs on", 8, 50, 400, 12, 200);
  add_lines(items, "R", " text runs on", 24, 320, 700, 12, 200);
  SetApartByPage table;
  for (int r = 0; r < 8; ++r) {
    table[1].push_back({50, 120, 530 - 14.0f * r});
    table[1].push_back({140, 250, 530 - 14.0f * r});
  }
  const std::string d = dump(layout_page(items, {}, {}, table));
  EXPECT_NE(d.find("A13 text runs on|B0 text runs on"), std::string::npos) << d;
  EXPECT_NE(d.find("B7 text runs on|R0 text runs on"), std::string::npos) << d;
}

TEST(LayoutPage, LargeHeadingUnderAParagraphCutsNoSection) {
  // Running text at x 50 (12-point lines 14 apart), an 18-point heading
  // whose baseline lies 37 below the paragraph's last line, more text; a
  // sidebar at x 420 with its title beside the first paragraph and its
  // caption lower down. The space above the heading is no blank strip
  // across the page: the sidebar's title stays with its caption.
  std::vector<TextItem> items;
  float y = 700.0f;
  for (int r = 0; r < 4; ++r, y -= 14.0f) column_line(items, "P" + std::to_string(r), 50, y, 5);
  y += 14.0f - 37.0f;
  items.push_back(item("Heading", 50, y, 90, 1, 18.0f));
  y -= 24.0f;
  for (int r = 0; r < 12; ++r, y -= 14.0f) column_line(items, "Q" + std::to_string(r), 50, y, 5);
  for (auto& it : items) it.font_size = it.font_size == 10.0f ? 12.0f : it.font_size;
  items.push_back(item("Side title", 420, 690, 60, 1, 12.0f));
  items.push_back(item("Side caption one", 420, 560, 120, 1, 12.0f));
  items.push_back(item("Side caption two", 420, 546, 120, 1, 12.0f));
  const std::string d = dump(layout(items));
  EXPECT_NE(d.find("Side title|Side caption one|Side caption two"), std::string::npos) << d;
}

TEST(LayoutPage, BlankStripBesideATableCutsNoSection) {
  // A column of running text with a 40-unit gap above a heading and the
  // text below it; the other column holds a caption over a table whose
  // cells were taken out of the items, and notes under it. With the table's cells beside the
  // gap, the gap runs across one column only: the left column is read on
  // through the heading before the caption; so it is with a table in each
  // column. With no table, or a table across both columns in the gap, the
  // page is cut there.
  std::vector<TextItem> items;
  for (int r = 0; r < 14; ++r) {
    items.push_back(item("L" + std::to_string(r) + " runs on here", 50, 700 - 14.0f * r, 200));
  }
  items.push_back(item("Heading", 50, 478, 60, 1, 14));
  for (int r = 14; r < 20; ++r) {
    items.push_back(item("L" + std::to_string(r) + " runs on here", 50, 686 - 16.0f * r, 200));
  }
  for (int r = 0; r < 3; ++r) {
    items.push_back(item("C" + std::to_string(r) + " of the caption", 330, 700 - 14.0f * r, 180));
  }
  for (int r = 0; r < 3; ++r) {
    items.push_back(item("N" + std::to_string(r) + " under the table", 330, 400 - 14.0f * r, 180));
  }
  SetApartByPage beside;
  SetApartByPage across;
  SetApartByPage each_column;
  SetApartByPage one_across;
  for (int r = 0; r < 20; ++r) {
    const float y = 640 - 16.0f * r;
    beside[1].push_back({330, 400, y});
    beside[1].push_back({420, 520, y});
    if (y < 510 && y > 480) {
      across[1].push_back({50, 200, y});
      across[1].push_back({330, 520, y});
      each_column[1].push_back({50, 200, y, 50, 250});
      each_column[1].push_back({330, 520, y, 330, 520});
      one_across[1].push_back({50, 200, y, 50, 520});
      one_across[1].push_back({330, 520, y, 50, 520});
    }
  }
  struct Case {
    const char* name;
    const SetApartByPage* set_apart;
    bool cut;
  };
  const SetApartByPage none;
  for (const Case& c : {Case{"no table", &none, true}, Case{"table beside", &beside, false},
                        Case{"table across", &across, true},
                        Case{"a table in each column", &each_column, false},
                        Case{"one table across", &one_across, true}}) {
    SCOPED_TRACE(c.name);
    const std::string d = dump(layout_page(items, {}, {1}, *c.set_apart));
    if (c.cut) {
      EXPECT_NE(d.find("L13 runs on here|C0 of the caption"), std::string::npos) << d;
    } else {
      EXPECT_NE(d.find("L13 runs on here|Heading|L14 runs on here"), std::string::npos) << d;
      EXPECT_NE(d.find("L19 runs on here|C0 of the caption"), std::string::npos) << d;
    }
  }
}

// The first page of a paper in two columns whose right column holds only a
// table: the lines of its caption share baselines with lines of the left
// column's text, and the table's rows (taken out of the text) fill the
// column below them. The rows keep the gutter clear, so the caption is read
// after the left column, never glued to the heading or text beside it.
TEST(LayoutPage, CaptionOfATableFillingOneColumnIsNoLineOfTheTextBeside) {
  const pdf::testing::PlacedText lines[] = {
      {"Average Grains of Phases Quick Block", 127.58f, 765.82f, 340.10f, 17.60f},
      {"Paul Green, Clara Walker, Martin Green, Laura Clark", 166.35f, 743.10f, 262.57f, 11.00f},
      {"Department of Heavy Devices, University of Oslo", 190.84f, 729.19f, 213.60f, 9.90f},
      {"Abstract. Object hospital records quality. One indirect current typically turned a border", 72.00f, 708.45f, 451.28f, 11.00f},
      {"under the sharp storms, but some full damage decisions revealed the class. A chemical period", 72.00f, 693.78f, 451.28f, 11.00f},
      {"matched their farmer. Our folder planned a physical mineral, whereas these sharp organs largely", 72.00f, 679.12f, 451.28f, 11.00f},
      {"matched their transfer. Their bright elements clearly handle their useful factor near one western", 72.00f, 664.46f, 451.28f, 11.00f},
      {"rule, and those museums study our political class in our corner. Its rare target reviews physical", 72.00f, 649.79f, 451.28f, 11.00f},
      {"organs about our general farm. Garden avoided the future trade between the theory. A meal", 72.00f, 635.13f, 451.28f, 11.00f},
      {"allowed all sensors over the market. Solution shares the single target. Our rivers expressed a", 72.00f, 620.47f, 451.28f, 11.00f},
      {"recent colony. The loan returned rich chapter root after the short trail. Some prices reduce", 72.00f, 605.80f, 451.28f, 11.00f},
      {"deep hospital. The detail reduced the borders. Our index confirmed those relative rivers, but", 72.00f, 591.14f, 451.28f, 11.00f},
      {"harbors represented these graphs. Its negative chapter joins those plates.", 123.60f, 576.48f, 350.52f, 11.00f},
      {"1 Introduction", 62.00f, 551.42f, 95.22f, 13.20f},
      {"Table 1: An old school recovers the area across", 305.45f, 552.97f, 225.52f, 11.00f},
      {"Their late partner directly sorts the weight", 62.00f, 536.84f, 207.13f, 11.00f},
      {"effects.", 403.06f, 538.30f, 32.74f, 11.00f},
      {"within all limits, but the specific option stores", 62.00f, 522.18f, 222.42f, 11.00f},
      {"every sensor. Direct volume generally estimated", 62.00f, 507.51f, 229.90f, 11.00f},
      {"a train, and an organ avoided most young cen-", 62.00f, 492.85f, 225.32f, 11.00f},
      {"ter lists. Every insect slowly compares every", 62.00f, 478.19f, 212.60f, 11.00f},
      {"sharp limit on its topic. Each issue measures", 62.00f, 463.52f, 214.75f, 11.00f},
      {"their negative systems across each regional", 62.00f, 448.86f, 205.69f, 11.00f},
      {"force. Each pattern explained the plant. Each", 62.00f, 434.20f, 219.47f, 11.00f},
      {"fund stores some busy currents of these global", 62.00f, 419.53f, 222.28f, 11.00f},
      {"materials, and the rapid weathers cover all", 62.00f, 404.87f, 205.57f, 11.00f},
      {"early companies under our certain basins. Sev-", 62.00f, 390.21f, 224.59f, 11.00f},
      {"eral soft areas directly modify their secondary", 62.00f, 375.55f, 221.46f, 11.00f},
      {"grain between the harvest. Wet server starts", 62.00f, 360.88f, 213.35f, 11.00f},
      {"the young customers across standard minutes.", 62.00f, 346.22f, 221.97f, 11.00f},
      {"2 Sizes Busy Journal", 62.00f, 320.19f, 137.39f, 13.20f},
      {"The chemical sensors fully produced every", 62.00f, 305.61f, 203.46f, 11.00f},
      {"panel, although one thread district examined", 62.00f, 290.95f, 216.79f, 11.00f},
      {"section from an ancient growth. Several sum-", 62.00f, 276.28f, 217.45f, 11.00f},
      {"mers identify every climate reader of the mis-", 62.00f, 261.62f, 219.30f, 11.00f},
      {"sion market. Most blocks generated a new door", 62.00f, 246.96f, 227.90f, 11.00f},
      {"over the judge. Our report largely requires the", 62.00f, 232.29f, 223.65f, 11.00f},
      {"record, and the month directly obtains several", 62.00f, 217.63f, 222.70f, 11.00f},
      {"answers. The skills varied every degree with", 62.00f, 202.97f, 211.17f, 11.00f},
      {"many stream islands. The double permits deliv-", 62.00f, 188.30f, 230.08f, 11.00f},
      {"ered the annual space number. Technical insect", 62.00f, 173.64f, 227.50f, 11.00f},
      {"label ignores the load, and their indirect card", 62.00f, 158.98f, 218.68f, 11.00f},
      {"joins many climates. This private text expands", 62.00f, 144.32f, 225.76f, 11.00f},
      {"the building. The secondary border targets", 62.00f, 129.65f, 206.82f, 11.00f},
      {"loaded a tool over the paper, although its", 62.00f, 114.99f, 200.28f, 11.00f},
      {"building modified all late test funds.", 62.00f, 100.33f, 174.93f, 11.00f},
  };
  std::vector<TextItem> items = pdf::testing::placed_items(lines);
  SetApartByPage table;
  for (float y : {520.86f, 507.63f, 494.41f, 481.18f, 467.96f, 454.73f, 441.50f, 428.28f, 414.51f, 401.32f, 388.12f, 374.92f, 361.73f, 348.53f, 335.33f, 322.14f, 308.38f, 295.18f, 281.98f, 268.79f, 255.59f, 242.39f, 229.20f, 215.43f, 202.24f, 189.04f, 175.84f, 162.65f, 149.45f, 136.25f, 122.49f, 109.30f, 96.10f, 82.90f, 69.71f, 56.51f, 43.31f, 29.55f, 16.35f, 3.16f, -10.04f, -23.24f, -36.43f, -49.63f, -62.83f, -76.02f, -89.22f}) {
    table[1].push_back({306.64f, 533.57f, y, 306.64f, 533.57f});
  }
  const std::string d = dump(layout_page(items, {}, {}, table));
  EXPECT_NE(d.find("|Table 1: An old school recovers the area across|effects."), std::string::npos) << d;
  EXPECT_EQ(d.find("Introduction Table"), std::string::npos) << d;
}

TEST(LayoutPage, LoneLineBesideRunningTextFollowsIt) {
  // Upper section: four lines of running text and, in the other column, one
  // title between two of their heights; it is read after the text rather
  // than cutting into it. At a line's height it joins that line, as in rows.
  for (const float title_y : {694.0f, 700.0f}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 4; ++r) column_line(items, "L" + std::to_string(r), 50, 700 - 12.0f * r, 5);
    items.push_back(item("T", 360, title_y, 40));
    for (int r = 0; r < 5; ++r) {
      items.push_back(item("a" + std::to_string(r), 50, 500 - 12.0f * r, 100));
      items.push_back(item("b" + std::to_string(r), 360, 500 - 12.0f * r, 100));
    }
    const std::string d = dump(layout(items));
    if (title_y == 694.0f) {
      EXPECT_NE(d.find("L3.2 word|T|a0 b0|"), std::string::npos) << d;
    } else {
      EXPECT_EQ(d.substr(0, 32), "L0.0 word L0.1 word L0.2 word T|") << d;
    }
  }
}

TEST(LayoutPage, RunningTextAboveEveryMainRunIsReadPieceByPiece) {
  // Each column: six lines, a gap of 50 (a figure beside the other column's
  // gap, so no blank strip crosses the page), then its main run of 20 lines.
  // The upper pieces sit above every main run. As running text they are
  // read one after the other; as single words they are read top down, as a
  // header block is.
  for (const bool prose : {true, false}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
      const std::string n = std::to_string(r);
      if (prose) {
        column_line(items, "A" + n, 50, 700 - 12.0f * r, 5);
        column_line(items, "B" + n, 320, 676 - 12.0f * r, 5);
      } else {
        items.push_back(item("A" + n, 50, 700 - 12.0f * r, 200));
        items.push_back(item("B" + n, 320, 676 - 12.0f * r, 200));
      }
    }
    for (int r = 0; r < 20; ++r) {
      items.push_back(item("L" + std::to_string(r), 50, 590 - 12.0f * r, 200));
      items.push_back(item("R" + std::to_string(r), 320, 566 - 12.0f * r, 200));
    }
    const std::string d = dump(layout(items));
    if (prose) {
      EXPECT_NE(d.find("A5.2 word|B0.0 word"), std::string::npos) << d;
      EXPECT_NE(d.find("B5.2 word|L0|"), std::string::npos) << d;
    } else {
      EXPECT_EQ(d.substr(0, 17), "A0|A1|A2|B0|A3|B1") << d;
    }
  }
}

TEST(LayoutPage, EveryItemLandsInExactlyOneLine) {
  std::vector<TextItem> items = two_columns(30, 25, 690);
  items.push_back(item("wide", 60, 200, 400));
  items.push_back(item("stray", 900, 10, 0));
  items.push_back(item("other", 10, 10, 0, 2));
  // A full-width line whose y is NaN is neither above nor below the column
  // tops; it must still come out (with the trailing lines).
  TextItem lost = item("nan", 60, 0, 400);
  lost.y = std::numeric_limits<float>::quiet_NaN();
  items.insert(items.begin(), lost);
  std::size_t count = 0;
  for (const TextLine& l : layout(items)) count += l.items.size();
  EXPECT_EQ(count, items.size());
}

TEST(LayoutPage, HundredThousandItemsOnOneLine) {
  // Every line of both columns at one height: the row merge joins 100,000
  // items into one line without re-sorting it at each merge.
  std::vector<TextItem> items;
  for (int i = 0; i < 100000; ++i) {
    const float x = (i % 2 == 0 ? 50.0f : 400.0f) + static_cast<float>(i % 97);
    items.push_back(item("t", x, 500.0f + static_cast<float>(i % 3) * 0.9f, 1));
  }
  auto lines = layout(items);
  std::size_t count = 0;
  for (const TextLine& l : lines) count += l.items.size();
  EXPECT_EQ(count, items.size());
}

TEST(LayoutPage, ColumnsAlignAsRows) {
  auto column = [](std::size_t n, float top, float bottom) {
    std::vector<TextLine> lines(n);
    for (std::size_t i = 0; i < n; ++i) {
      lines[i].y = n == 1 ? top : top - (top - bottom) * static_cast<float>(i) / static_cast<float>(n - 1);
    }
    return lines;
  };
  using Cols = std::vector<std::vector<TextLine>>;
  using R = std::vector<ColumnRange>;
  const R two{{0, 170}, {170, 570}};
  EXPECT_FALSE(columns_align_as_rows(Cols{column(40, 700, 100)}, R{{0, 500}}));
  EXPECT_FALSE(columns_align_as_rows(Cols{column(4, 700, 100), column(40, 700, 100)}, two));
  EXPECT_FALSE(columns_align_as_rows(
      Cols{column(10, 700, 100), column(30, 700, 100), column(30, 700, 100)},
      R{{0, 170}, {170, 370}, {370, 570}}));
  // Sidebar: 170 wide with 10 lines beside 400 wide with 30, over 600 units.
  EXPECT_TRUE(columns_align_as_rows(Cols{column(10, 700, 100), column(30, 700, 100)}, two));
  EXPECT_TRUE(columns_align_as_rows(Cols{column(30, 700, 100), column(10, 700, 100)},
                                    R{{0, 400}, {400, 570}}));
  EXPECT_FALSE(columns_align_as_rows(Cols{column(10, 700, 100), column(30, 700, 100)},
                                     R{{0, 150}, {150, 550}}));
  EXPECT_FALSE(columns_align_as_rows(Cols{column(10, 700, 100), column(28, 700, 100)}, two));
  EXPECT_FALSE(columns_align_as_rows(Cols{column(10, 700, 100), column(30, 400, 400)}, two));
  // Alignment rule.
  EXPECT_TRUE(columns_align_as_rows(Cols{column(20, 700, 100), column(25, 0, -1000)}, two));
  auto partnered = [&](std::size_t with_partner, std::size_t n, std::size_t other) {
    // The first `with_partner` lines of the short column have a line of the
    // third column 4 below them; the others have none.
    auto shorter = column(n, 700, 100);
    std::vector<TextLine> third(with_partner);
    for (std::size_t i = 0; i < with_partner; ++i) third[i].y = shorter[i].y - 4;
    third.resize(other);
    for (std::size_t i = with_partner; i < other; ++i) third[i].y = -100.0f * static_cast<float>(i);
    return columns_align_as_rows(Cols{column(other, -5000, -9000), shorter, third},
                                 R{{0, 1}, {1, 2}, {2, 3}});
  };
  EXPECT_FALSE(partnered(7, 15, 30));
  EXPECT_TRUE(partnered(8, 15, 30));
  EXPECT_FALSE(partnered(10, 20, 29));
  EXPECT_TRUE(partnered(11, 20, 29));
}

TEST(LayoutPage, MeanLineGap) {
  std::vector<TextLine> lines(3);
  lines[0].y = 700;
  lines[1].y = 500;
  lines[2].y = 600;
  EXPECT_EQ(mean_line_gap(lines), 100.0f);
  EXPECT_EQ(mean_line_gap(std::span<const TextLine>(lines).first(1)), 0.0f);
}

TEST(LayoutPage, ColumnGoesOnPastItsFigureBelowAShortColumn) {
  // Two columns of running text; the right one (R, x 300..520) ends high.
  // The left one (L, x 50..270) breaks for a figure: a blank strip across
  // the page (the right column has ended), the figure's labels in a row,
  // another blank, its caption and the column's text going on (M). The
  // left column is read whole, its figure in place, before the right one;
  // a running foot under the columns stays last.
  std::vector<TextItem> items;
  add_lines(items, "L", " line of the left column runs on", 12, 50, 700, 14, 220);
  add_lines(items, "R", " line of the right column runs on", 6, 300, 700, 14, 220);
  for (const float x : {60.0f, 140.0f, 220.0f}) items.push_back(item("label", x, 480, 30, 1, 7));
  items.push_back(item("Figure 1. The caption of the drawing above", 50, 420, 200, 1, 9));
  add_lines(items, "M", " line of the left column goes on", 8, 50, 400, 14, 220);
  items.push_back(item("Running foot of the page", 400, 40, 120, 1, 8));
  const std::string d = dump(layout(std::move(items)));
  EXPECT_LT(d.find("L11 "), d.find("label"));
  EXPECT_LT(d.find("label"), d.find("Figure 1."));
  EXPECT_LT(d.find("M7 "), d.find("R0 ")) << d;
  EXPECT_LT(d.find("R5 "), d.find("Running foot")) << d;
  // Columns that end side by side end their section: text under the strip
  // that keeps within the left column is read after both.
  std::vector<TextItem> ended;
  add_lines(ended, "L", " line of the left column runs on", 12, 50, 700, 14, 220);
  add_lines(ended, "R", " line of the right column runs on", 12, 300, 700, 14, 220);
  ended.push_back(item("Summary", 50, 480, 70, 1, 14));
  add_lines(ended, "M", " line of the next section", 8, 50, 460, 14, 120);
  const std::string e = dump(layout(std::move(ended)));
  EXPECT_LT(e.find("R11 "), e.find("Summary")) << e;
  EXPECT_LT(e.find("Summary"), e.find("M0 ")) << e;
}

TEST(LayoutPage, BandUnderTheColumnsKeepsItsFigureAndHeading) {
  // Two columns of running text, the left one (x 50..270) ending lower;
  // under them a larger heading in the left column, a paragraph across the
  // page, a chart whose scale and labels stand in both columns, and its
  // caption across the page. The columns are read first, then the heading,
  // the paragraph, the chart's labels and the caption.
  std::vector<TextItem> items;
  add_lines(items, "L", " line of the left column runs on here", 14, 50, 700, 14, 220);
  add_lines(items, "R", " line of the right column runs on here", 12, 300, 700, 14, 220);
  items.push_back(item("Discussion", 50, 480, 80, 1, 14));
  add_lines(items, "B", " line of the paragraph across the whole page", 3, 50, 460, 14, 480);
  const float scale[][2] = {{60, 405}, {60, 390}, {60, 375}, {130, 362}, {330, 362}, {460, 362}};
  const char* labels[] = {"50", "25", "0", "farm", "sample", "figure"};
  for (int k = 0; k < 6; ++k) items.push_back(item(labels[k], scale[k][0], scale[k][1], 20, 1, 7));
  add_lines(items, "C", " line of the caption of the figure across the page", 2, 50, 340, 12, 480);
  const std::string d = dump(layout(std::move(items)));
  for (const char* before : {"L13 ", "R11 ", "Discussion", "B2 ", "farm", "figure"}) {
    EXPECT_LT(d.find(before), d.find("C0 ")) << before << ": " << d;
  }
  EXPECT_LT(d.find("R11 "), d.find("Discussion")) << d;
  EXPECT_LT(d.find("Discussion"), d.find("B0 ")) << d;
  EXPECT_LT(d.find("B2 "), d.find("farm")) << d;
}


TEST(LayoutPage, ColumnsOnBaselinesOfTheirOwnAreReadColumnByColumn) {
  // Two blocks of short entries side by side, too few lines for the
  // balance and partner tests: on baselines of their own (16 and 12 apart)
  // they share no rows and are read one after the other; on shared
  // baselines (a form's labels and values) they are read row by row.
  for (const bool staggered : {true, false}) {
    std::vector<TextItem> items;
    add_lines(items, "left", " entry", 9, 50, 700, staggered ? 16.0f : 12.0f, 120);
    add_lines(items, "right", " entry", 12, 320, staggered ? 694.0f : 700.0f, 12, 120);
    const std::string d = dump(layout(items));
    EXPECT_TRUE(d.starts_with(staggered ? "left0 entry|left1 entry|" : "left0 entry right0 entry|"))
        << d;
  }
}


// A letterhead above the text: a large title, dates and an address side by
// side, each block at baselines of its own. Read block by block, the title
// stands on a line of its own; merged into rows it would join the small
// print beside it. Blocks that share their rows' baselines (a form), blocks
// one above the other (a sender's block over the addressee's) and lines
// scattered far apart (a page's centred foot) stay lines top down.
TEST(LayoutPage, LetterheadBlocksSideBySideAreReadBlockByBlock) {
  struct Block {
    const char* name;
    float x;
    std::vector<float> ys;
    float size;
  };
  struct Case {
    const char* label;
    std::vector<Block> blocks;
    const char* starts;
  };
  const Case cases[] = {
      {"letterhead",
       {{"TITLE", 30, {690}, 24}, {"sender", 55, {668}, 9}, {"date", 360, {702, 691.5f, 674, 663}, 9},
        {"address", 470, {701, 688, 675, 662}, 9}},
       "TITLE0|sender0|date0|date1|date2|date3|address0|address1|address2|address3|"},
      {"form rows", {{"label", 50, {700, 686, 672}, 9}, {"value", 360, {700, 686, 672}, 9}},
       "label0 value0|label1 value1|label2 value2|"},
      {"blocks one above the other",
       {{"sender", 50, {690, 679}, 10}, {"office", 400, {714, 703}, 10}},
       "office0|office1|sender0|sender1|"},
      {"scattered foot", {{"code", 50, {700, 672}, 9}, {"terms", 230, {705, 690}, 8}},
       "terms0|code0|terms1|code1|"},
  };
  for (const bool columns : {false, true}) {
    for (const Case& c : cases) {
      // Under it, a page of one column or of two.
      std::vector<TextItem> items;
      const float lift = columns ? 100.0f : 0.0f;
      for (const Block& b : c.blocks) {
        for (std::size_t k = 0; k < b.ys.size(); ++k) {
          items.push_back(item(b.name + std::to_string(k), b.x, b.ys[k] + lift, 60, 1, b.size));
        }
      }
      // Shown top down, as a page is usually written.
      std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
        return a.y > b.y || (a.y == b.y && a.x < b.x);
      });
      if (columns) {
        for (TextItem& it : two_columns(20)) items.push_back(std::move(it));
      } else {
        add_lines(items, "B", " line of the running text of the page", 8, 50, 600, 14, 450);
      }
      const std::string d = dump(layout(std::move(items)));
      EXPECT_TRUE(d.starts_with(c.starts)) << c.label << (columns ? " over columns: " : ": ") << d;
    }
  }
  // A slide's lists side by side, each under its title, at one pitch: read
  // list by list. Without markers, the same rows are a table's.
  for (const bool marked : {true, false}) {
    std::vector<TextItem> items = {item("Lists", 10, 237, 25, 1, 12)};
    const char* titles[] = {"Items", "Steps", "Notes"};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) {
        const std::string marker = c == 2 || !marked ? "" : c == 0 ? "- " : "1. ";
        const std::string text =
            r == 0 ? titles[c] : marker + "entry" + std::to_string(c) + std::to_string(r);
        items.push_back(item(text, 30.0f + 130.0f * static_cast<float>(c),
                             146.0f - 16.5f * static_cast<float>(r), 60));
      }
    }
    const std::string d = dump(layout(std::move(items)));
    EXPECT_TRUE(d.starts_with(marked ? "Lists|Items|- entry01|- entry02|- entry03|Steps|"
                                     : "Lists|Items Steps Notes|entry01 entry11 entry21|"))
        << d;
  }
}


}  // namespace
}  // namespace tarnwick::pdf::text
