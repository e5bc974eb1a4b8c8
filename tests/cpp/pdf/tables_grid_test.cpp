// Grid filling, coordinate thinning, the list test and table Markdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pdf/tables/detected_table.hpp"
#include "pdf/tables/format.hpp"
#include "pdf/tables/list_test.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
using Grid = std::vector<std::vector<std::string>>;

// The column comes from an item's centre (x plus half its width), the row from its baseline y. An
// item may lie up to 2 units outside an interval and still be placed.
TEST(TablesGrid, FillPlacesByCentreAndBaselineWithSlack) {
  // Column edges rise while row edges fall, since y grows up the page. Three edges bound two
  // intervals, so this grid is 2 by 2.
  const std::vector<float> xs = {100, 200, 300};
  const std::vector<float> ys = {720, 700, 680};
  std::vector<TextItem> items = {
      item("a", 97.5f, 710, 1),              // centre 98: 2 left of the first edge, still in
      item("lost", 96.5f, 710, 1),           // centre 97: 3 left, not placed
      item("b", 250, 699),                   // 1 below the shared row edge: upper row
      item("other page", 150, 710, 20, 10, 2),
      item("   ", 250, 690),                  // consumed, adds no text
      item("lower", 150, 700.5f),
      item("upper", 150, 712),
      item("right", 170, 712),
  };
  // The last argument is the page, so the item on page 2 stays out although its position lies
  // inside the first cell. The baseline 699 fits both rows once they are widened (698 to 722 and
  // 678 to 702), and the upper one takes it. Baselines 712, 710 and 700.5 make three lines of the
  // first cell.
  GridFill g = fill_grid_from_edges(items, xs, ys, 1);
  // Within a cell: top line first, left to right on one baseline.
  EXPECT_EQ(g.cells, (Grid{{"upper right a lower", "b"}, {"", ""}}));
  // Indices come in input order, not reading order. The blank item 4 is claimed like the others,
  // while 1 (too far left) and 3 (other page) are missing.
  EXPECT_EQ(g.item_indices, (std::vector<std::size_t>{0, 2, 4, 5, 6, 7}));
}

TEST(TablesGrid, FillJoinsALineEndHyphenToTheCellsNextLine) {
  // Each cell's lines stand 11 apart: a hyphen ending a line joins the next
  // straight on, dropped where it broke a word; on one line it stays apart.
  const std::vector<float> xs = {100, 200, 300, 400};
  // One tall row holds both baselines, 710 and 699, so the two lines meet in one cell and the join
  // rule decides the text.
  const std::vector<float> ys = {720, 680};
  std::vector<TextItem> items = {
      item("Alpha-", 110, 710), item("Aminoadipate", 110, 699),
      item("appoint-", 210, 710), item("ments", 210, 699),
      item("inter-", 310, 710), item("national", 340, 710),
  };
  // The hyphen stays before the capital of "Aminoadipate" and goes before the lower-case "ments".
  // "inter-" and "national" share baseline 710, so no line ends there and a space parts them.
  EXPECT_EQ(fill_grid_from_edges(items, xs, ys, 1).cells,
            (Grid{{"Alpha-Aminoadipate", "appointments", "inter- national"}}));
}

TEST(TablesGrid, FillJoinsASubscriptToItsWord) {
  // A smaller item right where the word before it ends is its index; one a
  // word space off, or of the same size, stays a word of its own.
  const std::vector<float> xs = {100, 200, 300, 400};
  const std::vector<float> ys = {720, 680};
  // The word in the first column ends at 110 + 30 = 140, exactly where its "q" of size 7 starts.
  // In the second column the word ends at 240 and "q" starts at 245. In the third the "q" touches
  // but has size 10, like the word.
  std::vector<TextItem> items = {
      item("set Ψ", 110, 700, 30, 10), item("q", 140, 700, 4, 7),
      item("set Ψ", 210, 700, 30, 10), item("q", 245, 700, 4, 7),
      item("set Ψ", 310, 700, 30, 10), item("q", 340, 700, 4, 10),
  };
  EXPECT_EQ(fill_grid_from_edges(items, xs, ys, 1).cells,
            (Grid{{"set Ψq", "set Ψ q", "set Ψ q"}}));
}

// The loops below are a plain linear search that serves as the reference. A faster search inside
// the fill must still agree with it where widened intervals overlap.
TEST(TablesGrid, FillMatchesFirstIntervalSearch) {
  // Random edges (some closer than the slack) and items: each placed item
  // sits in the first column and row whose widened interval holds it.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0, 600);
  for (int round = 0; round < 50; ++round) {
    // At least two edges a side, so there is always one column and one row to search: 2 to 21
    // column edges and 2 to 31 row edges.
    std::vector<float> xs(2 + rng() % 20), ys(2 + rng() % 30);
    for (auto& v : xs) v = pos(rng);
    for (auto& v : ys) v = pos(rng);
    std::sort(xs.begin(), xs.end());
    // Sorting through reverse iterators leaves the row edges descending, the order in which the
    // fill is given them in these tests.
    std::sort(ys.rbegin(), ys.rend());
    std::vector<TextItem> items;
    for (int i = 0; i < 200; ++i) items.push_back(item("t", pos(rng), pos(rng), 3));
    GridFill g = fill_grid_from_edges(items, xs, ys, 1);
    // Walks the returned indices in step with the items. This works because the fill reports them
    // in ascending input order.
    std::size_t k = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float cx = items[i].x + items[i].width * 0.5f;
      // The edge count stands for "not found": a real column or row index is at most the count
      // minus 2. The loops also test it to stop at the first match.
      std::size_t col = xs.size(), row = ys.size();
      for (std::size_t j = 0; j + 1 < xs.size() && col == xs.size(); ++j) {
        // Widened intervals overlap, so the order of search matters. With edges 100, 101 and 102,
        // a centre of 101 lies in both columns and belongs to the first.
        if (xs[j] - 2 <= cx && cx <= xs[j + 1] + 2) col = j;
      }
      for (std::size_t r = 0; r + 1 < ys.size() && row == ys.size(); ++r) {
        // Row r runs from ys[r + 1] at its foot up to ys[r] at its top, so the slack is taken off
        // the later edge and added to the earlier one.
        if (ys[r + 1] - 2 <= items[i].y && items[i].y <= ys[r] + 2) row = r;
      }
      if (col == xs.size() || row == ys.size()) continue;
      // An assertion that ends the test, because the next line would otherwise read past the end
      // of the indices.
      ASSERT_LT(k, g.item_indices.size());
      EXPECT_EQ(g.item_indices[k++], i);
      // The items all carry the text "t", so this shows that the expected cell received something,
      // not which item it was. The index check above identifies the item.
      EXPECT_NE(g.cells[row][col].find('t'), std::string::npos);
    }
    // Catches surplus entries: an item outside the grid must not be reported as placed.
    EXPECT_EQ(k, g.item_indices.size());
  }
}

// One edge bounds no interval. A single row edge gives no rows at all, while a single column edge
// gives a row without cells.
TEST(TablesGrid, FillWithSingleEdgeGivesEmptyDimension) {
  std::vector<TextItem> items = {item("x", 100, 100)};
  const std::vector<float> one = {0};
  const std::vector<float> two = {0, 500};
  EXPECT_TRUE(fill_grid_from_edges(items, two, one, 1).cells.empty());
  // The baseline 100 lies within the row from 500 to 0, but there is no column to take the item,
  // so it is not claimed either.
  GridFill g = fill_grid_from_edges(items, one, std::vector<float>{500, 0}, 1);
  ASSERT_EQ(g.cells.size(), 1u);
  EXPECT_TRUE(g.cells[0].empty());
  EXPECT_TRUE(g.item_indices.empty());
}

// The input may be unsorted, and a value at exactly the tolerance is dropped. With tolerance 6,
// {0, 6, 12} loses 6 but keeps 12, which is measured from 0 and not from the dropped 6. In {0, 4,
// 8, 12}, 8 is kept and 12 then lies only 4 from it.
TEST(TablesGrid, DedupThinsAgainstLastKept) {
  struct Case {
    std::vector<float> in;
    float tol;
    std::vector<float> out;
  } cases[] = {
      {{10, 3, 3.5f, 20}, 3, {3, 10, 20}},
      {{0, 6, 12}, 6, {0, 12}},
      {{0, 4, 8, 12}, 6, {0, 8}},
      {{}, 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(dedup_coordinates(c.in, c.tol), c.out);
}

TEST(TablesGrid, BuildComputesListLike) {
  EXPECT_FALSE(build_detected_table({}, {}, {}, {}).list_like);
  Grid toc(10, {"Preface .......", "7"});
  // The arguments are columns, rows, cells and item indices, in that order. The flag is worked out
  // from the cells; the caller does not pass it.
  DetectedTable t = build_detected_table({1, 2}, {3}, toc, {4});
  EXPECT_TRUE(t.list_like);
  EXPECT_EQ(t.item_indices, std::vector<std::size_t>{4});
  // Labels with leaders before columns of figures: a table once it has more
  // columns than a contents page sets.
  Grid figures(10, {"All ages .......", "84", "12.0", "0.2", "38", "12.6"});
  EXPECT_FALSE(build_detected_table({}, {}, figures, {}).list_like);
  // The same rows with one figure column fewer: five columns may still be a contents page, six may
  // not.
  figures = Grid(10, {"All ages .......", "84", "12.0", "0.2", "38"});
  EXPECT_TRUE(build_detected_table({}, {}, figures, {}).list_like);
}

TEST(TablesListTest, Cases) {
  auto rows = [](std::size_t n, std::vector<std::string> row) { return Grid(n, row); };
  struct Case {
    const char* name;
    Grid grid;
    bool list;
  } cases[] = {
      {"empty", {}, false},
      {"all rows empty", rows(5, {}), false},
      {"trailing leaders", rows(10, {"Preface .......", "7"}), true},
      {"dots glued to the word", rows(10, {"Preface.......", "7"}), false},
      {"leader cell after letters", rows(3, {"Preface", "..........", "7"}), true},
      {"leader cell before letters", rows(3, {"..........", "Preface", "7"}), false},
      {"outline",
       {{"1.1 Scope", "3"}, {"1.2 Terms", "4"}, {"2.1 Design", "9"}, {"2.2 Tests", "12"}},
       true},
      {"single-level numbers",
       {{"1 Scope", "3"}, {"2 Terms", "4"}, {"3 Design", "9"}, {"4 Tests", "12"}},
       false},
  };
  // The near misses fix the rule: dots count when a space parts them from the word or when their
  // cell follows one with letters, and outline numbers need two levels, as in "1.1".
  for (const auto& c : cases) EXPECT_EQ(looks_like_list_or_toc(c.grid), c.list) << c.name;

  // Exactly 3 of 10 rows counted by the leader rule is enough.
  Grid share(7, {"Apple", "Pear"});
  // Seven plain rows and these three make ten, a share of 0.3.
  for (int i = 0; i < 3; ++i) share.push_back({"Intro .....", "4"});
  EXPECT_TRUE(looks_like_list_or_toc(share));
}

TEST(TablesListTest, HangingIndentList) {
  struct Case {
    const char* name;
    Grid grid;
    bool list;
  } cases[] = {
      {"numbered, with a continuation line",
       {{"1.", "Transitory communications;"}, {"2.", "System caching;"}, {"", "and"}}, true},
      {"letters, roman numerals, brackets and bullets",
       {{"(a)", "First"}, {"iv.", "Second"}, {"B)", "Third"}, {"•", "Fourth"}}, true},
      {"row numbers without a mark", {{"1", "Apples"}, {"2", "Pears"}}, false},
      {"figures beside the markers", {{"1.", "12.5"}, {"2.", "13.0"}}, false},
      {"a third column", {{"1.", "Apples", "3"}, {"2.", "Pears", "4"}}, false},
      {"one item only", {{"1.", "Apples"}, {"", "and pears"}}, false},
      {"text in the first column", {{"1.", "Apples"}, {"Total", "Pears"}}, false},
      {"bullets with numbered sub-items on tab stops",
       {{"• Fruit of the season", "", ""}, {"", "1.", "Apples"}, {"", "2.", "Pears"},
        {"• Vegetables", "", ""}, {"", "a)", "Leeks"}},
       true},
      {"markers joined to their text, sub-items beside their markers",
       {{"• Fruit of the season", ""}, {"1.", "Apples"}, {"2.", "Pears"}}, true},
      {"a marker with two cells after it", {{"", "1.", "Apples", "3"}, {"", "2.", "Pears", "4"}},
       false},
      {"a marker apart from its text", {{"1.", "", "Apples"}, {"2.", "", "Pears"}}, false},
  };
  // A marker needs its punctuation or bullet, its text in the very next cell and no further cell
  // after that. Two items at least are needed, and figures beside the markers make the grid a
  // table.
  for (const auto& c : cases) EXPECT_EQ(looks_like_hanging_list(c.grid), c.list) << c.name;
}

TEST(TablesListTest, ListsSideBySide) {
  struct Case {
    const char* name;
    Grid grid;
    bool lists;
  } cases[] = {
      {"a slide's three columns",
       {{"Items", "Enumerations", "Descriptions"},
        {"• Milk", "1. First,", "PowerPoint Meeh."},
        {"• Eggs", "2. Second and", "Beamer Yeeeha."},
        {"• Potatos", "3. Last.", ""}},
       true},
      {"one list beside a table's column",
       {{"Step", "Time"}, {"1. Mix", "10"}, {"2. Bake", "40"}, {"3. Cool", "15"}}, false},
      {"row numbers are no markers",
       {{"No", "Name"}, {"1.", "Alpha"}, {"2.", "Beta"}, {"3.", "Gamma"}}, false},
      {"a cell without a marker",
       {{"A", "B"}, {"• one", "• two"}, {"• three", "four"}, {"• five", "• six"}}, false},
      {"one row under the heads",
       {{"A", "B"}, {"• one", "• two"}}, false},
  };
  // The first row may be heads without markers. Below it, two or more columns must hold marked
  // items, and one unmarked cell in such a column ("four") is enough to refuse.
  for (const auto& c : cases) EXPECT_EQ(looks_like_lists_side_by_side(c.grid), c.lists) << c.name;
}

TEST(TablesListTest, DotLeaders) {
  // This grid and the next hold the same three cells with leaders. The fourth cell, "Notes", makes
  // the difference: with three cells in all the answer is no.
  EXPECT_TRUE(has_dot_leaders({{"Intro ...... 3", "Scope ...... 5"}, {"Terms ...... 9", "Notes"}}));
  EXPECT_FALSE(has_dot_leaders({{"Intro ...... 3", "Scope ...... 5"}, {"Terms ...... 9"}}));
  // One cell in four is enough when an amount follows the dots, with its currency sign, comma and
  // decimals. In the next case a word stands between the dots and the number, and the cell does
  // not count.
  EXPECT_TRUE(has_dot_leaders({{"Total ....... $1,200.50", "a", "b", "c"}}));
  EXPECT_FALSE(has_dot_leaders({{"Total ....... approx. 12", "a", "b", "c"}}));
  EXPECT_FALSE(has_dot_leaders({}));
}

// Sets just the cells and the list flag, so the expected strings below depend on nothing measured
// on a page.
std::string md(Grid cells, bool list_like) {
  DetectedTable t;
  t.cells = std::move(cells);
  t.list_like = list_like;
  return format_table(t);
}

TEST(TablesFormat, ListForm) {
  struct Case {
    std::vector<std::string> row;
    std::string out;
  } cases[] = {
      {{"Preface", ".........", "vii"}, "Preface vii\n"},
      {{"Scope", ".........", "7"}, "Scope\t7\n"},
      {{"12", "", ""}, "12\n"},
      {{"", "12"}, "12\n"},
      {{"Annex", "12345"}, "Annex 12345\n"},
      {{"Annex", "2024"}, "Annex\t2024\n"},
      {{" ", ""}, ""},
      {{"", "......"}, ""},
  };
  // A number of up to four digits at the end of a row is set off by a tab like a page number,
  // while "vii" and "12345" follow a space. Cells of dots are left out, a number alone gets no
  // tab, and a row without text writes no line.
  for (const auto& c : cases) EXPECT_EQ(md({c.row}, true), c.out);
}

TEST(TablesFormat, PipeInCellKeepsTheColumns) {
  // Unescaped, the bar in "a|b" would open a third cell in a two-column table.
  EXPECT_EQ(md({{"Flag", "Meaning"}, {"a|b", "either"}}, false),
            "|Flag|Meaning|\n|---|---|\n|a\\|b|either|\n");
}

TEST(TablesFormat, PipeForm) {
  EXPECT_EQ(md({{"Name", "Qty"}, {"Apple", "3"}, {"(1) Fresh only", ""}}, false),
            "|Name|Qty|\n|---|---|\n|Apple|3|\n\n(1) Fresh only\n");
  // "green" has no price beside it, so it is read as the wrapped end of "Tea". The next case does
  // the same in the second column, where the first cell is empty.
  EXPECT_EQ(md({{"Item", "Price"}, {"Tea", "4.50"}, {"green", ""}}, false),
            "|Item|Price|\n|---|---|\n|Tea green|4.50|\n");
  EXPECT_EQ(md({{"A", "B"}, {"c", "d"}, {"e", "f"}, {"", "continued text"}}, false),
            "|A|B|\n|---|---|\n|c|d|\n|e|f continued text|\n");
  // A grid of notes alone writes its notes as lines.
  EXPECT_EQ(md({{"(1) a", "x"}, {"2) b", ""}, {"Note: c"}}, false), "(1) a x\n2) b\nNote: c\n");
  // An empty first row yields no output, even with text in the row below.
  EXPECT_EQ(md({{}, {"text"}}, false), "");
  EXPECT_EQ(md({}, false), "");
  // The separator follows the first row; longer rows are not cut.
  EXPECT_EQ(md({{"A", "B"}, {"ab", "c", "d"}}, false), "|A|B|\n|---|---|\n|ab|c|d|\n");
  // Empty rows are dropped; NOTES in any case is a note.
  EXPECT_EQ(md({{"A", "B"}, {"", ""}, {"NOTES: x", ""}}, false), "|A|B|\n|---|---|\n\nNOTES: x\n");
  // A row below the notes still joins the table; a line that no row takes
  // goes on with the note above it.
  EXPECT_EQ(md({{"Name", "Qty"}, {"Apple", "3"}, {"1) Fresh", ""}, {"Note: dried", ""},
                {"Pear", "4"}},
               false),
            "|Name|Qty|\n|---|---|\n|Apple|3|\n|Pear|4|\n\n1) Fresh\nNote: dried\n");
  // "growers in 2020" has the shape of a wrapped cell, text in the first column and nothing beside
  // it, but the line above it is a note, so it goes there and not into the "Apple" row.
  EXPECT_EQ(md({{"Name", "Qty"}, {"Apple", "3"}, {"Source: survey of", ""}, {"growers in 2020", ""}},
               false),
            "|Name|Qty|\n|---|---|\n|Apple|3|\n\nSource: survey of\ngrowers in 2020\n");
}

// The columns as a reader takes them: gaps between a grid's edges go, a
// label column split where its labels start at different places is one,
// and a table in a right-to-left script starts at its right.
TEST(TablesFormat, ColumnsAsRead) {
  struct Case {
    const char* name;
    Grid cells;
    std::string out;
  } cases[] = {
      {"an empty column goes",
       {{"", "Name", "Qty", "Cost"}, {"", "Apple", "3", "1.20"}, {"", "Pear", "4", "2.10"}},
       "|Name|Qty|Cost|\n|---|---|---|\n|Apple|3|1.20|\n|Pear|4|2.10|\n"},
      {"a label column split in two",
       {{"", "State", "n", "Rate"}, {"Kerala", "", "2400", "7.2"},
        {"", "Andhra Pradesh", "2400", "54.0"}, {"Orissa", "", "2405", "33.2"}},
       "|State|n|Rate|\n|---|---|---|\n|Kerala|2400|7.2|\n|Andhra Pradesh|2400|54.0|\n"
       "|Orissa|2405|33.2|\n"},
      {"a word set apart after some labels",
       {{"Model", "", "dev", "test"}, {"TAPAS", "", "72.8", "72.3"}, {"TAPAS", "inter", "78.4", "77.9"},
        {"Former", "", "75.1", "75.0"}, {"Other", "", "70.1", "71.0"}},
       "|Model|dev|test|\n|---|---|---|\n|TAPAS|72.8|72.3|\n|TAPAS inter|78.4|77.9|\n"
       "|Former|75.1|75.0|\n|Other|70.1|71.0|\n"},
      {"a head set further right and words set apart after some labels",
       {{"", "Model", "dev", "test"},
        {"Herzig et al.", "", "48.8", "49.1"},
        {"TAPAS", "", "23.6", "24.1"},
        {"TAPAS", "inter-sqa", "44.8", "45.1"},
        {"Former", "", "34.4", "34.8"},
        {"Former", "inter-sqa", "46.7", "46.5"}},
       "|Model|dev|test|\n|---|---|---|\n|Herzig et al.|48.8|49.1|\n|TAPAS|23.6|24.1|\n"
       "|TAPAS inter-sqa|44.8|45.1|\n|Former|34.4|34.8|\n|Former inter-sqa|46.7|46.5|\n"},
      {"two label columns with a head each stay apart",
       {{"Plan Type", "County", "Plan", "Total"},
        {"", "", "Anthem", "164"},
        {"", "Sacramento", "Kaiser", "74"},
        {"GMC", "", "Community", "264"}},
       "|Plan Type|County|Plan|Total|\n|---|---|---|---|\n|||Anthem|164|\n"
       "||Sacramento|Kaiser|74|\n|GMC||Community|264|\n"},
      {"values with a currency sign stay apart",
       {{"Item", "", "2020", "2021"}, {"Stock", "", "12", "13"}, {"Total", "\xC2\xA5 175", "\xC2\xA5 12", "14"},
        {"Dividends", "", "(7)", "(8)"}},
       "|Item||2020|2021|\n|---|---|---|---|\n|Stock||12|13|\n|Total|\xC2\xA5 175|\xC2\xA5 12|14|\n"
       "|Dividends||(7)|(8)|\n"},
      {"two label columns filled side by side stay apart",
       {{"Name", "City", "Age"}, {"Ann", "Oslo", "31"}, {"Bob", "Rome", "42"}},
       "|Name|City|Age|\n|---|---|---|\n|Ann|Oslo|31|\n|Bob|Rome|42|\n"},
      {"right to left",
       {{"\xD9\x86\xD8\xA7\xD9\x85", "20300"}, {"\xD8\xAA\xD8\xA7\xD8\xB1", "436"}},
       "|20300|\xD9\x86\xD8\xA7\xD9\x85|\n|---|---|\n|436|\xD8\xAA\xD8\xA7\xD8\xB1|\n"},
      {"dot leaders go",
       {{"Company", "Code", "Dose"},
        {"Bioline Labs .........", "00719", "8.00"},
        {"Hawthorne Inc . . . .", "........", "246.67"},
        {"Acme Inc.", "12", "1.5"},
        {"Tedral S.A. ......", "07", "8.0"},
        {"Robbery. . . . . .", "08", "9.1"}},
       "|Company|Code|Dose|\n|---|---|---|\n|Bioline Labs|00719|8.00|\n|Hawthorne Inc||246.67|\n"
       "|Acme Inc.|12|1.5|\n|Tedral S.A.|07|8.0|\n|Robbery|08|9.1|\n"},
      {"text after leaders",
       {{"Offense", "Total", "Male"},
        {"Violent crime. . . . . . . Murder and nonnegligent", "467.9", "69.1"},
        {"manslaughter", "10.0", "0.9"},
        {"Stolen property . . . . . . 1", "84.3", "15.1"}},
       "|Offense|Total|Male|\n|---|---|---|\n|Violent crime|467.9|69.1|\n"
       "|Murder and nonnegligent manslaughter|10.0|0.9|\n|Stolen property 1|84.3|15.1|\n"},
  };
  // Merged labels are joined with a space ("TAPAS inter"). In the last case the text after the
  // leaders moves down: "Murder and nonnegligent" joins "manslaughter" in the next row, while
  // "Violent crime" keeps its own figures. A lone "1" after leaders stays in its label.
  for (const auto& c : cases) EXPECT_EQ(md(c.cells, false), c.out) << c.name;
}

TEST(TablesFormat, RuledRowsAreNeverMerged) {
  // The rows that the text alone would take for wrapped lines of the row
  // above stay rows when rules bound them; notes and empty rows still go.
  DetectedTable t;
  // "Tea" and "green" are the rows that PipeForm expects to merge into "Tea green"; here they
  // differ only in the flag set below.
  t.cells = {{"Item", "Price"}, {"Tea", "4.50"}, {"green", ""}, {"", "continued text"},
             {"", ""}, {"(1) Fresh only", ""}};
  t.ruled_rows = true;
  // "green" and "continued text" keep rows of their own with an empty cell beside them. The blank
  // row is dropped, and the note still moves below the table.
  EXPECT_EQ(format_table(t),
            "|Item|Price|\n|---|---|\n|Tea|4.50|\n|green||\n||continued text|\n\n(1) Fresh only\n");
}

}  // namespace
}  // namespace tarnwick::pdf::tables
