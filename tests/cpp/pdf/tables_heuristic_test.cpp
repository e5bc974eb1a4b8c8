// Tables from aligned text: the validation tests, the grid and the two passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/tables/detect_heuristic.hpp"
#include "pdf/tables/format.hpp"
#include "pdf/tables/grid_rows.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "pdf/tables/heuristic_grid.hpp"
#include "pdf/tables/table_text.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;
using Grid = std::vector<std::vector<std::string>>;

// Words counted or split up to a bound: the bound is reached exactly, and
// below it the count is the whole text's (white space of any kind parts).
TEST(TablesText, WordsUpToABound) {
  struct Case {
    const char* text;
    std::size_t most;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"", 3, 0},
      {"one", 0, 0},
      {"one two three four", 2, 2},
      {"one two three four", 4, 4},
      {"one two three four", 9, 4},
      {"  one\ttwo\u00A0three  ", 3, 3},
      {"one\u2003two", 5, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::count_white_space_words(c.text, c.most), c.count) << c.text << " " << c.most;
    const auto words = detail::split_white_space(c.text, c.most);
    EXPECT_EQ(words.size(), c.count) << c.text << " " << c.most;
    const auto all = detail::split_white_space(c.text);
    EXPECT_TRUE(std::equal(words.begin(), words.end(), all.begin())) << c.text;
  }
  EXPECT_EQ(detail::count_white_space_words("one two three four"), 4u);
}

TEST(TablesChecks, NumericAndValueCells) {
  for (const char* yes : {" -1,234.5 ", "+3"}) EXPECT_TRUE(is_numeric_cell(yes)) << yes;
  for (const char* no : {"--", "12%", ""}) EXPECT_FALSE(is_numeric_cell(no)) << no;
  // With three or more non-empty cells of which one is a value cell, the
  // share 1/3 passes the small-print test (> 0.2): check each cell alone in
  // a two-column grid instead, where the share is all that counts.
  auto value = [](const std::string& t) { return has_technical_value_cells({{t, ""}}, false); };
  for (const char* yes : {"12.5", "2024-01-31", "12/31/2024", "A12", "5V", "3.3 V", "100 kHz",
                          "(12)", "-40 to 85 \u00B0C", "\u00B0C to \u00B0F"}) {
    EXPECT_TRUE(value(yes)) << yes;
  }
  for (const char* no : {"Hz", "Yes", "N/A", "\u00B0C / \u00B0F"}) EXPECT_FALSE(value(no)) << no;
}

TEST(TablesChecks, TechnicalValuesByPass) {
  // Two columns, value share 0.25: the small-print pass lets it through; the
  // body-size pass only when the body cells are short.
  Grid g = {{"Name", "Role"}, {"Ann", "12"}, {"Bob", "14"}, {"Cy", "dev"}};
  EXPECT_TRUE(has_technical_value_cells(g, false));
  EXPECT_TRUE(has_technical_value_cells(g, true));
  for (int r = 1; r < 4; ++r) g[r][0] = std::string(60, 'x');
  g[3][1] = std::string(60, 'y');
  EXPECT_FALSE(has_technical_value_cells(g, true));
  EXPECT_FALSE(has_technical_value_cells({}, false));
  EXPECT_TRUE(has_technical_value_cells({{"a", "b", "c"}}, true));
}

TEST(TablesChecks, FormLayout) {
  Grid form(10, {"Name:", "x", ""});
  EXPECT_TRUE(looks_like_form_layout(form));
  for (auto& row : form) row.resize(7);
  EXPECT_FALSE(looks_like_form_layout(form));
  auto labels = [](const std::string& first) {
    return looks_like_form_layout(Grid(4, {first, "v", ""}));
  };
  // Two columns with a label and its value on every row are a key/value
  // table; one label without its value makes the block a form again.
  Grid key_values(4, {"Total:", "v"});
  EXPECT_FALSE(looks_like_form_layout(key_values));
  key_values[2][1] = "";
  EXPECT_TRUE(looks_like_form_layout(key_values));
  for (const char* yes : {"TOTAL", "NOTES (A)", ":"}) EXPECT_TRUE(labels(yes)) << yes;
  for (const char* no : {"TYPE 2", "Total", "ABC"}) EXPECT_FALSE(labels(no)) << no;
  EXPECT_FALSE(looks_like_form_layout({}));
}

TEST(TablesChecks, RowFill) {
  EXPECT_TRUE(has_consistent_row_fill({}));
  // Counts 3, 3, 2, 2: mode 3 (the larger of the tie), all within slack 2.
  EXPECT_TRUE(has_consistent_row_fill({{"a", "b", "c", ""}, {"a", "b", "c", ""}, {"a", "b", "", ""},
                                       {"a", "b", "", ""}}));
  // Mode 6, slack 2: only the two full rows are consistent (2 of 6).
  Grid g(6, std::vector<std::string>(6, ""));
  for (int c = 0; c < 6; ++c) g[0][c] = g[1][c] = "x";
  g[2][0] = g[3][0] = g[4][0] = g[5][0] = "x";
  g[2][1] = g[3][1] = "y";
  EXPECT_FALSE(has_consistent_row_fill(g));
  // Sixteen columns: slack 4 and a share above 0.25 needed.
  Grid wide(20, std::vector<std::string>(16, "x"));
  for (int r = 5; r < 20; ++r) {
    for (int c = 0; c < 10; ++c) wide[r][c] = "";
  }
  EXPECT_TRUE(has_consistent_row_fill(wide));
}

TEST(TablesChecks, Prose) {
  // Lines that break a word with a hyphen make prose, however short; a word
  // broken in a cell that wraps on into the row below does not.
  Grid hyphen;
  for (int i = 0; i < 20; ++i) hyphen.push_back({"cell", "word"});
  hyphen[0][0] = "a line that breaks inter-";
  EXPECT_FALSE(looks_like_prose_grid(hyphen));  // 1 of 40
  hyphen[1][0] = "a line that breaks exam-";
  EXPECT_TRUE(looks_like_prose_grid(hyphen));  // 2 of 40
  hyphen[1][0] = "a line that ends at 12-";
  EXPECT_FALSE(looks_like_prose_grid(hyphen));
  hyphen[1][0] = "Coun-";
  EXPECT_TRUE(looks_like_prose_grid(hyphen));
  hyphen.push_back({"cell", "word"});
  EXPECT_TRUE(looks_like_prose_grid(hyphen));  // 2 of 42
  hyphen[1][0] = "one that wraps in its exam-";
  hyphen[2] = {"ple", ""};
  EXPECT_FALSE(looks_like_prose_grid(hyphen));
  hyphen[2] = {"ple", "word"};  // the row below fills every column: prose
  EXPECT_TRUE(looks_like_prose_grid(hyphen));

  Grid sparse(12, std::vector<std::string>(4, ""));
  for (int i = 0; i < 20; ++i) sparse[i / 4 * 2 % 12][i % 4] = "v" + std::to_string(i);
  EXPECT_TRUE(looks_like_prose_grid(sparse));
  Grid ten(10, std::vector<std::string>(4, ""));
  for (int r = 0; r < 10; ++r) ten[r][0] = "v";
  EXPECT_FALSE(looks_like_prose_grid(ten));

  Grid spaced(10, {"12", "13"});
  spaced[0][0] = "S U M M A R Y";
  spaced[1][0] = "N O T E S";
  EXPECT_TRUE(looks_like_prose_grid(spaced));

  Grid long_cells(10, {"12", "13"});
  for (int r = 0; r < 7; ++r) long_cells[r][0] = std::string(61, 'x');
  EXPECT_TRUE(looks_like_prose_grid(long_cells));
  EXPECT_FALSE(looks_like_prose_grid({{"a", "b"}, {"c", ""}}));
}

TEST(TablesChecks, SentencesCarriedDownTheColumnsAreProse) {
  // The last lines of columns of prose: each column's sentence runs on from
  // row to row, or ends where the next begins in a capital.
  const Grid three = {{"permit clearly", "processes", "strong company"},
                      {"affects design.", "determine guide. A", "under the model."},
                      {"Several general", "signal ignores the", ""}};
  EXPECT_TRUE(looks_like_prose_grid(three));
  // Justified lines cut at their widest gap, one set across both columns.
  const Grid justified = {{"guages", "provide"},
                          {"their estimates, and", ""},
                          {"many", "industries"},
                          {"slowly", "produce"}};
  EXPECT_TRUE(looks_like_prose_grid(justified));
  const std::vector<std::pair<Grid, const char*>> tables = {
      // Lower-case cells of a table that never break off mid-sentence.
      {{{"verbose", "prints more detail"}, {"quiet", "prints nothing"}, {"debug", "traces calls"}},
       "no cell ends on a function word"},
      // A header starts the columns in capitals, the rows stop at their ends.
      {{{"Option", "Meaning"}, {"verbose", "prints all of the"}, {"quiet", "prints nothing"}},
       "a capital under an open cell"},
      {{{"costs of the", "rise"}, {"12", "14"}, {"13", "15"}}, "figures under the words"},
  };
  for (const auto& [grid, why] : tables) EXPECT_FALSE(looks_like_prose_grid(grid)) << why;
  // More rows than the tail of columns: judged by the other tests.
  Grid longer = justified;
  for (int i = 0; i < 3; ++i) longer.push_back({"slowly", "produce"});
  EXPECT_FALSE(looks_like_prose_grid(longer));
}

TEST(TablesGridText, JoinCellText) {
  auto join = [](std::vector<TextItem> items) {
    std::vector<const TextItem*> ptrs;
    for (const auto& it : items) ptrs.push_back(&it);
    return join_cell_text(ptrs);
  };
  EXPECT_EQ(join({item("inter-", 0, 0), item("national", 0, 0)}), "inter-national");
  // A word broken at the end of the cell's line above joins whole; a
  // compound keeps its hyphen.
  EXPECT_EQ(join({item("inter-", 0, 10), item("national", 0, 0)}), "international");
  EXPECT_EQ(join({item("Jean-", 0, 10), item("Paul", 0, 0)}), "Jean-Paul");
  EXPECT_EQ(join({item("5", 0, 100, 5, 10), item("2", 5, 103, 3, 6)}), "52");
  EXPECT_EQ(join({item("A", 0, 0), item("B", 0, 0)}), "A B");
  EXPECT_EQ(join({item(" A ", 0, 0), item("  ", 0, 0), item("B", 0, 0)}), "A B");
  EXPECT_EQ(join({}), "");
}

// A grid of items: one item per cell at the given column x positions and
// row baselines (top first).
std::vector<TextItem> grid_items(const Grid& texts, const std::vector<float>& xs, float top,
                                 float pitch = 14, float size = 8) {
  std::vector<TextItem> out;
  for (std::size_t r = 0; r < texts.size(); ++r) {
    for (std::size_t c = 0; c < texts[r].size(); ++c) {
      if (texts[r][c].empty()) continue;
      out.push_back(item(texts[r][c], xs[c], top - pitch * static_cast<float>(r), 20, size));
    }
  }
  return out;
}

std::optional<DetectedTable> grid_of(const std::vector<TextItem>& items, bool body) {
  std::vector<IndexedItem> entries;
  for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i * 10, &items[i]);
  return build_heuristic_grid(entries, body);
}

// A bold item of a header line.
TextItem bold(std::string text, float x, float y, float width, float size = 8.1f) {
  TextItem it = item(std::move(text), x, y, width, size);
  it.bold = true;
  return it;
}

// Five rows of a label and figures at size 8.1, 14.1 apart from `top`: the
// label at `label_x`, figure column c (its x and width in `columns`) showing
// text(c, r) in row r.
void add_figure_rows(std::vector<TextItem>& items, const std::vector<std::string>& labels,
                     float label_x, float top, const std::vector<std::pair<float, float>>& columns,
                     const std::function<std::string(std::size_t, int)>& text) {
  for (int r = 0; r < static_cast<int>(labels.size()); ++r) {
    const float y = top - 14.1f * static_cast<float>(r);
    items.push_back(item(labels[static_cast<std::size_t>(r)], label_x, y, 50, 8.1f));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      items.push_back(item(text(c, r), columns[c].first, y, columns[c].second, 8.1f));
    }
  }
}

TEST(TablesHeuristicGrid, FiguresTable) {
  auto items = grid_items({{"Year", "Sales", "Cost"}, {"2021", "10.5", "3.2"},
                           {"2022", "11.0", "3.9"}, {"2023", "12.5", "4.1"}},
                          {100, 200, 300}, 700);
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->columns, (std::vector<float>{100, 200, 300}));
  EXPECT_EQ(t->rows.front(), 700);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Year", "Sales", "Cost"}));
  EXPECT_EQ(t->item_indices.size(), 12u);
  EXPECT_EQ(t->item_indices[1], 10u);  // the entries' own indices
}

// Figures set flush right in narrow columns: a dash of one column begins
// nearer the next column's figures than its own. The right ends tell the
// columns apart; a wrapped header line across two columns under the first
// header row stays with the column that holds most of it.
TEST(TablesHeuristicGrid, FlushRightColumns) {
  struct Cell {
    std::string text;
    float x, width;
  };
  auto figure = [](const std::string& t, float right) {
    const float w = t == "-" ? 3.0f : 4.4f * static_cast<float>(t.size());
    return Cell{t, right - w, w};
  };
  const std::vector<std::vector<std::string>> values = {
      {"-", "3.26", "4.4"}, {"-", "-", "0.13"}, {"-", "2.41", "0.26"}, {"-", "-", "-1.42"},
      {"-", "1.05", "2.2"}, {"-", "-", "3.91"}, {"-", "0.77", "1.1"}, {"-", "-", "0.58"}};
  const float rights[] = {321.7f, 361.4f, 401.1f};
  std::vector<TextItem> items;
  items.push_back(item("States", 99.2f, 745.8f, 27, 9));
  items.push_back(item("NSSF", 300.6f, 745.8f, 21, 9));
  items.push_back(item("WMA", 333.3f, 745.8f, 24.7f, 9));
  items.push_back(item("Loans", 370.9f, 745.8f, 29, 9));
  items.push_back(item("from", 334.4f, 735.0f, 22.5f, 9));
  items.push_back(item("from", 374.1f, 735.0f, 22.5f, 9));
  items.push_back(item("RBI", 336.7f, 724.2f, 15.5f, 9));
  items.push_back(item("Banks", 370.6f, 724.2f, 29.5f, 9));
  items.push_back(item("1", 99.2f, 695.5f, 5, 9));
  items.push_back(item("4", 316.7f, 695.5f, 5, 9));
  items.push_back(item("5", 356.4f, 695.5f, 5, 9));
  items.push_back(item("6=", 390.9f, 695.5f, 10, 9));
  items.push_back(item("(7 to 13)", 367.6f, 684.7f, 33.5f, 9));
  for (std::size_t r = 0; r < values.size(); ++r) {
    const float y = 664.0f - 16.5f * static_cast<float>(r);
    items.push_back(item("State " + std::to_string(r), 99.2f, y, 40, 9));
    for (std::size_t c = 0; c < 3; ++c) {
      const Cell cell = figure(values[r][c], rights[c]);
      items.push_back(item(cell.text, cell.x, y, cell.width, 9));
    }
  }
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->columns.size(), 4u);
  const auto& rows = t->cells;
  EXPECT_EQ(rows[rows.size() - 8], (std::vector<std::string>{"State 0", "-", "3.26", "4.4"}));
  EXPECT_EQ(rows[rows.size() - 7], (std::vector<std::string>{"State 1", "-", "-", "0.13"}));
  EXPECT_EQ(rows[rows.size() - 5], (std::vector<std::string>{"State 3", "-", "-", "-1.42"}));
}

// Header lines that repeat a name over several columns (‘Loans from’ over
// each source) name the columns: they are the table's header, one row, not
// a title cut off above it.
TEST(TablesHeuristicGrid, HeaderLinesRepeatingANameStay) {
  std::vector<TextItem> items;
  const float xs[] = {100, 200, 260, 320, 380};
  const char* first[] = {"States", "Total", "Loans", "Loans", "Loans"};
  const char* second[] = {"", "Debt", "from LIC", "from GIC", "from SBI"};
  for (std::size_t c = 0; c < 5; ++c) {
    items.push_back(bold(first[c], xs[c], 745.8f, 30, 9));
    if (*second[c]) items.push_back(bold(second[c], xs[c], 735.0f, 36, 9));
  }
  for (int r = 0; r < 6; ++r) {
    const float y = 715.0f - 14.0f * static_cast<float>(r);
    items.push_back(item("State " + std::to_string(r), 100, y, 40, 9));
    for (std::size_t c = 1; c < 5; ++c) {
      items.push_back(item(std::to_string(10 + r) + "." + std::to_string(c), xs[c], y, 18, 9));
    }
  }
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"States", "Total Debt", "Loans from LIC",
                                                   "Loans from GIC", "Loans from SBI"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"State 0", "10.1", "10.2", "10.3", "10.4"}));
}

// A table typed with spaces for its gutters, one string a row: a label,
// leader dots, then figures. Each row splits into its cells where its
// characters stand; the label column steps evenly (0.95, 0.90, ...) beside
// rows of figures, no chart's scale, and the grid is too wide to be a list.
TEST(TablesHeuristicGrid, RowsTypedWithSpacesSplitIntoCells) {
  const std::vector<std::string> lines = {
      "Proportion           1.0   1.1   1.2   1.3   1.4   1.5",
      "0.95 ..............  160   176   192   208   224   240",
      "0.90 ..............   80    88    96   104   112   120",
      "0.85 ..............   53    59    64    69    75    80",
      "0.80 ..............   40    44    48    52    56    60",
      "0.75 ..............   32    35    38    42    45    48",
      "0.70 ..............   30    33    36    39   142    45"};
  std::vector<TextItem> items;
  for (std::size_t r = 0; r < lines.size(); ++r) {
    items.push_back(item(lines[r], 72, 700 - 12.0f * static_cast<float>(r),
                         6.0f * static_cast<float>(lines[r].size()), 10));
  }
  auto tables = detect_heuristic_tables(items, false, 10);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_FALSE(tables[0].list_like);
  EXPECT_EQ(tables[0].cells[0],
            (std::vector<std::string>{"Proportion", "1.0", "1.1", "1.2", "1.3", "1.4", "1.5"}));
  EXPECT_EQ(tables[0].cells[2],
            (std::vector<std::string>{"0.90", "80", "88", "96", "104", "112", "120"}));
  EXPECT_EQ(tables[0].item_indices.size(), lines.size());
  // Rows typed in a fixed-pitch face, one string a row: each piece stands
  // where its characters do, whatever it holds (a code beside a figure, a
  // row of names); a justified line with two spaces between its words
  // stays whole.
  const std::vector<std::string> typed = {
      "        DAY       OCT      NOV      DEC      JAN",
      "          1      2460     2630     6510     6150",
      "          2     e2230     2950     5490     5480",
      "          3      3950     2100     7330     5880",
      "          4      1870    e2900     7580     6160",
      "          5       902     3060     8210     4710",
      "Indicators  of  performance-based  funding  for  upper  secondary"};
  std::vector<TextItem> rows;
  for (std::size_t r = 0; r < typed.size(); ++r) {
    rows.push_back(item(typed[r], 54, 500 - 7.0f * static_cast<float>(r),
                        4.2f * static_cast<float>(typed[r].size()), 7));
  }
  auto typed_tables = detect_heuristic_tables(rows, false, 10);
  ASSERT_EQ(typed_tables.size(), 1u);
  EXPECT_EQ(typed_tables[0].cells.size(), 6u);
  EXPECT_EQ(typed_tables[0].cells[0],
            (std::vector<std::string>{"DAY", "OCT", "NOV", "DEC", "JAN"}));
  EXPECT_EQ(typed_tables[0].cells[2],
            (std::vector<std::string>{"2", "e2230", "2950", "5490", "5480"}));
  // A line of prose with figures at its end stays whole.
  std::vector<TextItem> prose;
  for (int r = 0; r < 6; ++r) {
    const std::string t = "The totals for the years were 12 14 16 and";
    prose.push_back(item(t, 72, 700 - 12.0f * static_cast<float>(r), 6.0f * t.size(), 10));
  }
  EXPECT_TRUE(detect_heuristic_tables(prose, false, 10).empty());
}

TEST(TablesHeuristicGrid, Refusals) {
  // Six entries at one x: one column.
  std::vector<TextItem> same;
  for (int i = 0; i < 6; ++i) same.push_back(item("1", 100, 700 - 14.0f * i));
  EXPECT_FALSE(grid_of(same, false));
  // A 201-row grid.
  Grid many;
  for (int r = 0; r < 201; ++r) many.push_back({std::to_string(r), "1.5"});
  EXPECT_FALSE(grid_of(grid_items(many, {100, 200}, 5000), false));
  // Ten rows with 14 filled cells (1.4 per row).
  Grid sparse;
  for (int r = 0; r < 10; ++r) sparse.push_back({std::to_string(r), r < 4 ? "1.5" : ""});
  EXPECT_FALSE(grid_of(grid_items(sparse, {100, 200}, 700), false));
}

// Two figures side by side: their captions on one line, the titles of the
// figures below on the next, line up in two columns and make no table; the
// same grid with one caption over each row's labels is one.
TEST(TablesHeuristicGrid, CaptionsSideBySideAreNoTable) {
  auto grid = [](const std::string& left, const std::string& right) {
    return grid_items({{left, right},
                       {"Italy vs Germany (bp)", "France vs Germany (bp)"},
                       {"Spain 2010 (bp)", "Greece 2010 (bp)"}},
                      {100, 330}, 500);
  };
  EXPECT_FALSE(grid_of(grid("Figure 15 (data until 7 July 2010)", "Fig. 16 (data until 7 July 2010)"), true));
  EXPECT_TRUE(grid_of(grid("Figure 15 (data until 7 July 2010)", "Spread 16 (data until 7 July 2010)"), true));
}

TEST(TablesHeuristicGrid, LinesAcrossTheColumnsBetweenRowsAreProse) {
  // Rows of three cells with lines set across all three between them: a
  // justified column of prose whose widest word gaps line up. `across`
  // gives, per gap between rows, how many lines cross; the lines of a
  // caption below the rows leave the table standing.
  const Grid rows = {{"Tea", "2", "4.50"}, {"Milk", "1", "1.20"}, {"Bread", "3", "2.10"},
                     {"Jam", "1", "3.30"}, {"Rice", "4", "0.90"}};
  auto build = [&](const std::vector<int>& across, int caption) {
    std::vector<TextItem> items;
    float y = 700;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < 3; ++c) {
        items.push_back(item(rows[r][c], 100.0f + 70.0f * static_cast<float>(c), y, 20, 8));
      }
      y -= 11;
      const int lines = r < across.size() ? across[r] : 0;
      for (int k = 0; k < lines; ++k, y -= 11) {
        items.push_back(item("and the line runs on across", 100, y, 170, 8));
      }
    }
    for (int k = 0; k < caption; ++k, y -= 11) {
      items.push_back(item("Table 1. Prices of the shop and their notes", 100, y, 170, 8));
    }
    return grid_of(items, false).has_value();
  };
  EXPECT_TRUE(build({}, 2));
  EXPECT_FALSE(build({1, 0, 1, 1}, 0));  // three runs
  EXPECT_FALSE(build({0, 3}, 0));        // three lines in eight rows of the body
  EXPECT_TRUE(build({0, 1}, 2));
}

TEST(TablesHeuristicGrid, CentredColumnsStayWhole) {
  // Figures centred under a wide header, and a column of languages centred
  // on one line whose left ends differ by up to 36 units: the header joins
  // its figures, and the languages stay one column.
  auto centred = [](std::string text, float centre, float y, float width) {
    return item(std::move(text), centre - 0.5f * width, y, width);
  };
  struct Row {
    const char* country;
    const char* figure;
    const char* capital;
    const char* language;
    float language_width;
  };
  const std::vector<Row> rows = {{"Austria", "8.9", "Vienna", "German", 36},
                                 {"Belgium", "11.5", "Brussels", "Dutch, French, German", 108},
                                 {"Czechia", "10.7", "Prague", "Czech", 28},
                                 {"Denmark", "5.8", "Copenhagen", "Danish", 32},
                                 {"Finland", "5.5", "Helsinki", "Finnish, Swedish", 80}};
  std::vector<TextItem> items = {item("Country", 60, 700, 40), centred("Population (millions)", 185, 700, 110),
                                 item("Capital", 300, 700, 36), centred("Official Language", 440, 700, 84)};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float y = 686.0f - 12.0f * static_cast<float>(r);
    items.push_back(item(rows[r].country, 60, y, 40));
    items.push_back(centred(rows[r].figure, 185, y, 16));
    items.push_back(item(rows[r].capital, 300, y, 50));
    items.push_back(centred(rows[r].language, 440, y, rows[r].language_width));
  }
  const std::size_t table_items = items.size();
  // A caption reaching across two columns stays out of the table.
  items.push_back(item("Table 1: Countries", 60, 714, 200));
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  Grid expected{{"Country", "Population (millions)", "Capital", "Official Language"}};
  for (const auto& r : rows) expected.push_back({r.country, r.figure, r.capital, r.language});
  EXPECT_EQ(t->cells, expected);
  EXPECT_EQ(t->item_indices.size(), table_items);
}

TEST(TablesHeuristicGrid, TitleRowIsDropped) {
  Grid g = {{"Table 3: Results", "", ""}, {"Year", "Sales", "Cost"}, {"2021", "10.5", "3.2"},
            {"2022", "11.0", "3.9"}, {"2023", "12.5", "4.1"}};
  auto items = grid_items(g, {100, 200, 300}, 700, 20);
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows.size(), 4u);
  EXPECT_EQ(t->cells[0][0], "Year");
  EXPECT_EQ(t->item_indices.front(), 10u);  // the title's entry is left out
  // Rows set closer than 15: the header row under the dropped title keeps its
  // entries, so it is not written again as text above the table.
  auto tight = grid_of(grid_items(g, {100, 200, 300}, 700, 12), false);
  ASSERT_TRUE(tight);
  EXPECT_EQ(tight->cells[0][0], "Year");
  EXPECT_EQ(tight->item_indices,
            (std::vector<std::size_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  // A repeated header text above a row of figures is a title too.
  Grid q = {{"Q1", "Q1", ""}, {"2021", "10.5", "3.2"}, {"2022", "11.0", "3.9"},
            {"2023", "12.5", "4.1"}};
  auto tq = grid_of(grid_items(q, {100, 200, 300}, 700, 20), false);
  ASSERT_TRUE(tq);
  EXPECT_EQ(tq->cells[0][0], "2021");
  // A repeated mark is no title: the header row stays.
  Grid marks = {{"#", "#", "Cost"}, {"2021", "10.5", "3.2"}, {"2022", "11.0", "3.9"},
                {"2023", "12.5", "4.1"}};
  auto tm = grid_of(grid_items(marks, {100, 200, 300}, 700, 20), false);
  ASSERT_TRUE(tm);
  EXPECT_EQ(tm->cells[0], (std::vector<std::string>{"#", "#", "Cost"}));
  // The last line of a caption over the table, flush with its first column
  // and running on over the second, is no row of it; a short heading of the
  // first column, or a line that ends no sentence and follows no caption
  // line, stays.
  for (const auto& [line, width, kept] :
       std::vector<std::tuple<std::string, float, bool>>{
           {"in heat stressed plants compared to control plants.", 180, false},
           {"Measured values.", 60, true},
           {"in heat stressed plants compared to control plants", 180, true}}) {
    auto items = grid_items({{"Year", "Sales", "Cost"}, {"2021", "10.5", "3.2"},
                             {"2022", "11.0", "3.9"}, {"2023", "12.5", "4.1"}},
                            {100, 200, 300}, 686, 14);
    items.insert(items.begin(), item(line, 100, 700, width, 8));
    auto tc = grid_of(items, false);
    ASSERT_TRUE(tc) << line;
    EXPECT_EQ(tc->cells[0][0] == "Year", !kept) << line;
  }
  // A page's running head, its two parts over the first and last columns,
  // set four rows' pitch above the table (a caption stood between): no row
  // of it. One pitch above, such a line is the table's first row.
  for (const auto& [above, kept] : std::vector<std::pair<float, bool>>{{56, false}, {14, true}}) {
    auto items = grid_items({{"Year", "Sales", "Cost"}, {"2021", "10.5", "3.2"},
                             {"2022", "11.0", "3.9"}, {"2023", "12.5", "4.1"}},
                            {100, 200, 300}, 686, 14);
    items.push_back(item("Process of Root", 100, 686 + above, 60, 8));
    items.push_back(item("Preprint", 300, 686 + above, 30, 8));
    auto th = grid_of(items, false);
    ASSERT_TRUE(th) << above;
    EXPECT_EQ(th->cells[0][0] == "Process of Root", kept) << above;
    EXPECT_EQ(th->cells.size(), kept ? 5u : 4u) << above;
  }
}

TEST(TablesHeuristicGrid, HeaderCellOnTwoLinesIsOneRow) {
  // "Unit cost" set on two lines 9 apart over rows 18 apart: one header row.
  auto header = [](float second_line) {
    std::vector<TextItem> items = {item("Item", 100, 700, 20, 8), item("Unit", 200, 700, 20, 8),
                                   item("Count", 300, 700, 20, 8),
                                   item("cost", 200, second_line, 20, 8)};
    auto body = grid_items({{"Tea", "4.50", "2"}, {"Milk", "1.20", "1"}, {"Jam", "3.30", "5"}},
                           {100, 200, 300}, 673, 18);
    items.insert(items.end(), body.begin(), body.end());
    return grid_of(items, false);
  };
  auto t = header(691);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 4u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Item", "Unit cost", "Count"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Tea", "4.50", "2"}));
  // A second line as far down as the rows are apart is a row of its own.
  auto apart = header(682);
  ASSERT_TRUE(apart);
  EXPECT_EQ(apart->cells[0], (std::vector<std::string>{"Item", "Unit", "Count"}));
}

TEST(TablesHeuristicGrid, BoldHeaderLinesAreOneHeaderRow) {
  // Column headers set bold on up to three lines (type size 9) over plain
  // rows 18 apart; `lines` gives each header line's offset under the first.
  struct Case {
    const char* name;
    std::vector<float> lines;
    bool bold_body;
    std::vector<std::string> head;
    std::size_t rows;
  };
  const std::vector<std::string> joined = {"Item name", "Unit cost (EUR)", "Count of units"};
  const std::vector<Case> cases = {
      {"three lines one leading apart", {0, 11, 22}, false, joined, 4},
      {"lines at a looser leading", {0, 12.7f, 25.4f}, false, joined, 4},
      // A row of its own as far above the next line as the rows are apart.
      {"a row of its own above", {0, 18, 29}, false, {"Item", "Unit", "Count"}, 5},
      // All bold: no header stands out from the body.
      {"bold body", {0, 12.7f, 25.4f}, true, {"Item", "Unit", "Count"}, 6},
  };
  const std::vector<std::vector<std::string>> header = {
      {"Item", "Unit", "Count"}, {"name", "cost", "of"}, {"", "(EUR)", "units"}};
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (std::size_t r = 0; r < header.size(); ++r) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (header[r][k].empty()) continue;
        items.push_back(item(header[r][k], 100.0f + 100.0f * k, 700 - c.lines[r], 20, 9));
        items.back().bold = true;
      }
    }
    auto body = grid_items({{"Tea", "4.50", "2"}, {"Milk", "1.20", "1"}, {"Jam", "3.30", "5"}},
                           {100, 200, 300}, 700 - c.lines.back() - 18, 18, 9);
    for (auto& it : body) it.bold = c.bold_body;
    items.insert(items.end(), body.begin(), body.end());
    auto t = grid_of(items, false);
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->cells[0], c.head) << c.name;
    EXPECT_EQ(t->cells.size(), c.rows) << c.name;
  }
}

TEST(TablesHeuristicGrid, FlushRightFiguresBeforeTextAreTwoColumns) {
  // Figures set flush right at 160 and a text column starting at 175: their
  // left ends cluster as one column, but a gap holds between them on every
  // row, so they stay two columns. A header wider than its figures, set
  // over them flush right, may cross that gap: it stays over its figures.
  for (const auto& [head, width] : std::vector<std::pair<std::string, float>>{{"Count", 20},
                                                                              {"Counted", 34}}) {
    std::vector<TextItem> items = {item("Name", 100, 700, 25, 8),
                                   item(head, 160 - width + 12, 700, width, 8),
                                   item("Kind", 175, 700, 20, 8), item("Code", 240, 700, 20, 8)};
    const std::vector<std::pair<std::string, float>> figures = {{"9", 4}, {"120", 12}, {"743", 12},
                                                                {"57", 8}};
    const std::vector<std::string> kinds = {"Column", "Film", "Plan", "Valley"};
    for (std::size_t r = 0; r < figures.size(); ++r) {
      const float y = 686.0f - 14.0f * static_cast<float>(r);
      items.push_back(item("Row" + std::to_string(r), 100, y, 25, 8));
      items.push_back(item(figures[r].first, 160.0f - figures[r].second, y, figures[r].second, 8));
      items.push_back(item(kinds[r], 175, y, 25, 8));
      items.push_back(item("E" + std::to_string(r), 240, y, 10, 8));
    }
    auto t = grid_of(items, false);
    ASSERT_TRUE(t) << head;
    ASSERT_EQ(t->columns.size(), 4u) << head;
    EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Name", head, "Kind", "Code"}));
    EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Row0", "9", "Column", "E0"}));
    EXPECT_EQ(t->cells[3], (std::vector<std::string>{"Row2", "743", "Plan", "E2"}));
  }
}

TEST(TablesHeuristicGrid, WrappedCellIsOneRow) {
  // Two cells wrap onto a second line under their first, one in the first
  // column and one in the third: each stays one cell. Rows 13 apart with
  // lines 10 apart (a line and some padding), or rows 11.3 apart with lines
  // 10.6 apart (rows padded by less than a tenth of a line) under a bold
  // header of two lines set at the cells' leading.
  struct Case {
    float pitch, leading;
    bool two_line_header;
  };
  for (const Case& c : {Case{13, 10, false}, Case{11.3f, 10.6f, true}}) {
    std::vector<TextItem> items = {bold("Name", 100, 700, 25, 8), bold("Qty", 200, 700, 20, 8),
                                   bold("Kind", 300, 700, 20, 8)};
    float y = 700 - c.pitch;
    if (c.two_line_header) {
      items.push_back(bold("given", 100, 700 - c.leading, 25, 8));
      items.push_back(bold("(kg)", 200, 700 - c.leading, 20, 8));
      y -= c.leading;
    }
    const std::vector<std::vector<std::string>> rows = {
        {"Tea", "12", "Green leaf", ""}, {"Sheet uniform", "148", "Block", "document"},
        {"Milk", "20", "Condition", "order"}, {"Jam", "7", "Fruit", ""}};
    for (const auto& r : rows) {
      items.push_back(item(r[0], 100, y, 40, 8));
      items.push_back(item(r[1], 200, y, 15, 8));
      items.push_back(item(r[2], 300, y, 40, 8));
      if (!r[3].empty()) {
        items.push_back(item(r[3], r[0] == "Sheet uniform" ? 100 : 300, y - c.leading, 35, 8));
      }
      y -= r[3].empty() ? c.pitch : c.pitch + c.leading;
    }
    auto t = grid_of(items, false);
    ASSERT_TRUE(t) << c.pitch;
    ASSERT_EQ(t->cells.size(), 5u) << c.pitch;
    EXPECT_EQ(t->cells[0][0], c.two_line_header ? "Name given" : "Name");
    EXPECT_EQ(t->cells[2], (std::vector<std::string>{"Sheet uniform document", "148", "Block"}));
    EXPECT_EQ(t->cells[3], (std::vector<std::string>{"Milk", "20", "Condition order"}));
  }
}

TEST(TablesHeuristicGrid, LineRunningUnderTheColumnsIsNoWrappedCell) {
  // A line set a leading under the last row that runs on under the other
  // columns is a note under the table, not the rest of the row's first cell.
  auto items = grid_items({{"Item", "Unit", "Count"}, {"Tea", "4.50", "2"}, {"Milk", "1.20", "1"},
                           {"Jam", "3.30", "5"}},
                          {100, 200, 300}, 700, 18);
  items.push_back(item("Figures are rounded to whole units", 100, 636, 230, 8));
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells[3], (std::vector<std::string>{"Jam", "3.30", "5"}));
}

TEST(TablesHeuristicGrid, FlushRightHeadersAndTextBelow) {
  // Figures set flush right every 40 units under flush-right headers much
  // wider than they are: each header begins nearer the column before. Below
  // the table, set in the same print after a wider gap, a caption and two
  // columns of running text.
  auto right = [](std::string text, float end, float y, float width) {
    return item(std::move(text), end - width, y, width);
  };
  const char* heads[] = {"Loops", "Trees", "Traces", "Aborts", "Flushes", "Loop", "Tree"};
  std::vector<TextItem> items = {item("Name", 40, 700, 30)};
  for (int c = 0; c < 7; ++c) items.push_back(right(heads[c], 160.0f + 40.0f * c, 700, 30));
  for (int r = 1; r <= 6; ++r) {
    const float y = 700.0f - 10.0f * static_cast<float>(r);
    items.push_back(item("bench" + std::to_string(r), 40, y, 40));
    for (int c = 0; c < 7; ++c) {
      items.push_back(right(std::to_string((r + c) % 10), 160.0f + 40.0f * c, y, 5));
    }
  }
  const std::size_t table_items = items.size();
  items.push_back(item("Figure 1. Trace statistics of the benchmarks.", 100, 620, 200));
  for (int r = 0; r < 4; ++r) {
    const float y = 600.0f - 10.0f * static_cast<float>(r);
    items.push_back(item("running text of the left column goes on", 40, y, 150));
    items.push_back(item("and the right column reads on as well", 230, y, 150));
  }
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Name", "Loops", "Trees", "Traces", "Aborts",
                                                   "Flushes", "Loop", "Tree"}));
  EXPECT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells.back()[0], "bench6");
  EXPECT_EQ(t->item_indices.size(), table_items);
}

TEST(TablesHeuristicGrid, FlushRightHeaderUnderASpanningHeading) {
  // A header set flush right on two lines over figures set flush right, the
  // header much wider, under a row of headings that span columns: the
  // header and its figures are one column, and no column is left empty.
  auto right = [](std::string text, float end, float y, float width) {
    return item(std::move(text), end - width, y, width);
  };
  std::vector<TextItem> items = {
      item("Sales", 130, 716, 26),     item("Stock levels", 300, 716, 60),
      item("Name", 60, 700, 30),       item("Code", 130, 700, 24),
      right("Original", 250, 700, 70), item("Notes", 270, 700, 28),
      item("Team", 360, 700, 26),      item("Size", 440, 700, 20),
      right("value (%)", 250, 690, 55)};
  const char* names[] = {"Tea", "Milk", "Jam", "Salt", "Rice"};
  for (int r = 0; r < 5; ++r) {
    const float y = 674.0f - 14.0f * static_cast<float>(r);
    items.push_back(item(names[r], 60, y, 24));
    items.push_back(item("C" + std::to_string(r + 1), 130, y, 12));
    items.push_back(right(std::to_string(100 + 37 * r) + ",5" + std::to_string(r), 250, y, 30));
    items.push_back(item(r % 2 ? "kept dry" : "in stock", 270, y, 40));
    items.push_back(item(r % 2 ? "North" : "South", 360, y, 30));
    items.push_back(item(std::to_string(r + 2), 440, y, 6));
  }
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 7u);  // the headings over the header, the header, five rows
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Name", "Code", "Original value (%)", "Notes",
                                                   "Team", "Size"}));
  EXPECT_EQ(t->cells[2], (std::vector<std::string>{"Tea", "C1", "100,50", "in stock", "South", "2"}));
}

TEST(TablesHeuristicGrid, LastLineOfAParagraphAboveIsNoTitleRow) {
  // The short last line of a paragraph in the body's size (11) stands over
  // a table set smaller (9.9), its caption (9.4) under it: they are the
  // running text, not the table's title or last row. A title line in the
  // table's own size stays.
  auto table = [](float size_above) {
    std::vector<TextItem> items = {item("the paragraph ends here.", 50, 724, 120, size_above),
                                   item("Name", 56, 700, 30, 9.9f), item("Code", 230, 700, 30, 9.9f),
                                   item("Notes", 311, 700, 30, 9.9f)};
    const char* names[] = {"Tea", "Milk", "Jam", "Salt"};
    for (int r = 0; r < 4; ++r) {
      const float y = 684.0f - 14.0f * static_cast<float>(r);
      items.push_back(item(names[r], 56, y, 20, 9.9f));
      items.push_back(item("E" + std::to_string(r + 10), 230, y, 14, 9.9f));
      items.push_back(item(r % 2 ? "kept dry" : "in stock", 311, y, 40, 9.9f));
    }
    items.push_back(item("Table 2. Stock by name", 50, 628, 110, 9.4f));
    return grid_of(items, true);
  };
  const auto body = table(11.0f);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->cells[0], (std::vector<std::string>{"Name", "Code", "Notes"}));
  EXPECT_EQ(body->cells.back()[0], "Salt");
  EXPECT_EQ(body->item_indices.front(), 10u);
  const auto same = table(9.9f);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->cells[0][0], "the paragraph ends here.");
}

TEST(TablesHeuristicGrid, HeadingsSpanningColumnsStandInTheirFirstColumn) {
  // Bold headings centred over two columns each, above a bold header set
  // on two lines (figures and their headers flush right): a row of the
  // table, each heading in the first column it spans. A bold title set
  // from the table's left edge is no such row.
  auto table = [&](bool spanning) {
    std::vector<TextItem> items;
    if (spanning) {
      items = {bold("Stock levels", 207.8f, 537, 50), bold("Prices", 364.8f, 537, 25)};
    } else {
      items = {bold("Stock and prices", 76, 537, 80)};
    }
    for (const auto& it : {bold("Name of", 76, 522.6f, 42), bold("Shelf", 157.5f, 522.9f, 31),
                           bold("Units in the", 226.8f, 522.9f, 81), bold("Code", 318.1f, 522.9f, 23),
                           bold("Unit price", 381.8f, 522.9f, 55), bold("the item", 76, 512.5f, 59),
                           bold("place", 157.5f, 512.8f, 34), bold("store", 267.2f, 512.8f, 41),
                           bold("list", 318.1f, 512.8f, 37), bold("(cents)", 412.3f, 512.8f, 24)}) {
      items.push_back(it);
    }
    const char* names[] = {"Tea leaves", "Milk", "Jam", "Salt", "Rice"};
    for (int r = 0; r < 5; ++r) {
      const float y = 498.0f - 14.1f * static_cast<float>(r);
      items.push_back(item(names[r], 76, y, 50, 8.1f));
      items.push_back(item("H" + std::to_string(20 + r), 157.5f, y, 15, 8.1f));
      items.push_back(item(std::to_string(11 + r) + ".15", 287.4f, y, 20.7f, 8.1f));
      items.push_back(item("A" + std::to_string(40 + r), 318.1f, y, 15, 8.1f));
      items.push_back(item(std::to_string(51 + r) + ".60", 415.7f, y, 20.7f, 8.1f));
    }
    return grid_of(items, false);
  };
  const auto spans = table(true);
  ASSERT_TRUE(spans);
  EXPECT_EQ(spans->cells[0], (std::vector<std::string>{"", "Stock levels", "", "Prices", ""}));
  EXPECT_EQ(spans->cells[1], (std::vector<std::string>{"Name of the item", "Shelf place",
                                                       "Units in the store", "Code list",
                                                       "Unit price (cents)"}));
  const auto title = table(false);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->cells[0][0], "Name of the item");
}

TEST(TablesHeuristicGrid, HeadingOverFlushRightColumns) {
  // A bold heading over two columns of figures set flush right, under
  // headers set flush right too: the second column's header on two lines
  // is wider than its figures and begins far left of them, its second line
  // nearer them. The heading is centred over the columns' cells (the first
  // begins midway across the gutter before it), not over their text.
  std::vector<TextItem> items = {
      bold("Manual Roads", 238.5f, 327.7f, 57.9f), bold("File and", 172.4f, 313.6f, 33),
      bold("Load Walls Absolute Spaces of Quick", 236.4f, 313.6f, 149.9f),
      bold("Chart Area", 61, 303.4f, 45.1f), bold("Article", 177.1f, 303.4f, 28.2f),
      bold("Roots (days)", 336.2f, 303.4f, 50.1f)};
  add_figure_rows(items, {"Topic program", "Document", "Moment", "Central morning", "Frame"},
                  61, 289.3f, {{182.5f, 22.9f}, {372.7f, 13.6f}}, [](std::size_t c, int r) {
                    return c == 0 ? std::to_string(20 + r) + ".6%" : std::to_string(135 + r);
                  });
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"", "Manual Roads", ""}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Chart Area", "File and Article",
                                                   "Load Walls Absolute Spaces of Quick Roots (days)"}));
  EXPECT_EQ(t->cells[2], (std::vector<std::string>{"Topic program", "20.6%", "135"}));
}

TEST(TablesHeuristicGrid, FlushRightHeadersOnTwoLinesKeepTheirColumns) {
  // Columns of figures set flush right under headers on two lines, flush
  // right too: a header's second line, wider, reaches left under the header
  // before; once it stands over its figures, each header and its figures
  // are one column.
  std::vector<TextItem> items = {
      bold("Levels Poor", 56, 486.3f, 47.7f),      bold("Likely", 143.9f, 486.3f, 25.3f),
      bold("Economic Genes", 181.2f, 486.3f, 66.9f), bold("Films in", 275.6f, 486.3f, 33),
      bold("Roots", 56, 476.2f, 22.9f),            bold("Chapters", 132.2f, 476.2f, 37),
      bold("Late Street", 203.2f, 476.2f, 44.9f),  bold("Energy (ms)", 259.3f, 476.2f, 49.3f)};
  add_figure_rows(items, {"Sharp", "Trail forest", "Profile service", "Group", "Concept"}, 56,
                  451.3f, {{140, 29.2f}, {234.5f, 13.6f}, {285.8f, 22.9f}},
                  [](std::size_t c, int r) {
                    if (c == 0) return std::to_string(100 + r) + ",709";
                    return c == 1 ? std::to_string(403 + r) : std::to_string(10 + r) + ".1%";
                  });
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 6u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Levels Poor Roots", "Likely Chapters",
                                                   "Economic Genes Late Street",
                                                   "Films in Energy (ms)"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Sharp", "100,709", "403", "10.1%"}));
}

TEST(TablesHeuristicGrid, JustifiedHeaderWordsJoinTheColumnBelow) {
  // A header cell justified over two lines above figures set flush right:
  // its first words begin left of every figure, clear of all columns, and
  // one word stands in the gutter alone. Each word goes to the column it
  // stands over, and the cell reads in order.
  std::vector<TextItem> items = {
      bold("Label", 54, 720, 30),       bold("Short", 274, 720, 26.2f),
      bold("Distance ", 311.5f, 720, 44.5f), bold("for ", 363.7f, 720, 17.3f),
      bold("Option", 420, 720, 33),     bold("Company (km)", 490, 720, 68),
      bold("External Fields", 304.2f, 710.2f, 72.7f)};
  add_figure_rows(items, {"Organ", "Device", "Plant", "Position", "Period"}, 54, 690,
                  {{363, 14.2f}, {439, 14.2f}, {527, 31}}, [](std::size_t c, int r) {
                    if (c == 2) return std::to_string(674 - r) + ",353";
                    return std::to_string(c == 0 ? 110 + r : 812 - r);
                  });
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 6u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Label", "Short Distance for External Fields",
                                                   "Option", "Company (km)"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Organ", "110", "812", "674,353"}));
}

TEST(TablesHeuristicGrid, JustifiedAndHyphenatedCellsKeepTheirColumns) {
  // Cells set justified in narrow columns: a first cell's words stand a wide
  // space apart ("Text" and "stan-", broken with a hyphen), past where the
  // header's words of the next column begin; a header word ("cal") stands
  // as near the column before as its own. Each word stays in its cell: no
  // column opens for the broken word, and the header word joins the column
  // whose cells reach it (the column before is set flush right and ends
  // short of it).
  std::vector<TextItem> items = {
      bold("User", 55.5f, 464.4f, 25.7f, 9),    bold("of", 100, 464.4f, 12.4f, 9),
      bold("Cold", 115.8f, 464.4f, 25.9f, 9),   bold("Re-", 154.2f, 464.4f, 16.8f, 9),
      bold("Rapid", 200.7f, 464.4f, 28.5f, 9),  bold("Chemi-", 256.9f, 464.4f, 34.6f, 9),
      bold("Absolute", 55.5f, 451.8f, 45.9f, 9), bold("sponse", 115.8f, 451.8f, 34.9f, 9),
      bold("in", 159.9f, 451.8f, 12.7f, 9),     bold("Matter", 195.7f, 451.8f, 33.5f, 9),
      bold("cal", 236.2f, 451.8f, 16.8f, 9),    bold("Board", 260.5f, 451.8f, 32.6f, 9),
      bold("Issue", 55.5f, 439.2f, 23.7f, 9),   bold("Dose", 146, 439.2f, 23, 9),
      bold("(mm)", 262.9f, 439.2f, 26.6f, 9)};
  struct Row {
    float y;
    std::vector<std::pair<std::string, float>> first;  // words and their left ends
    float first_width;
    std::string a, b, c;
  };
  const std::vector<Row> rows = {
      {425.7f, {{"Guide", 55.5f}}, 24.7f, "67.8", "289,271", "744"},
      {412.3f, {{"Crop circuit", 55.5f}}, 56.4f, "91.6", "179,197", "195"},
      {399.7f, {{"link", 55.5f}}, 15.5f, "", "", ""},
      {386.2f, {{"Impact trial", 55.5f}}, 56.4f, "67.819", "347,333", "824"},
      {373.6f, {{"object", 55.5f}}, 25.2f, "", "", ""},
      {360.2f, {{"Text", 55.5f}, {"stan-", 90}}, 20.5f, "14.2", "50,162", "242"},
      {347.6f, {{"dard", 55.5f}}, 18.9f, "", "", ""},
      {334.1f, {{"Tower new", 55.5f}}, 44.4f, "45.964", "821,282", "351"},
      {320.7f, {{"Tunnel field", 55.5f}}, 56.4f, "65.911", "832,293", "328"},
      {308.1f, {{"study", 55.5f}}, 22.9f, "", "", ""},
      {294.6f, {{"Total", 55.5f}}, 21.8f, "87.534", "501,462", "377"}};
  for (const Row& r : rows) {
    for (const auto& [word, x] : r.first) items.push_back(item(word, x, r.y, r.first_width, 9));
    // Figures set flush right in each column.
    auto right = [&](const std::string& t, float end) {
      if (t.empty()) return;
      const float w = 4.7f * static_cast<float>(t.size());
      items.push_back(item(t, end - w, r.y, w, 9));
    };
    right(r.a, 169);
    right(r.b, 229.2f);
    right(r.c, 289.5f);
  }
  auto t = grid_of(items, false);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 8u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"User of Absolute Issue", "Cold Response in Dose",
                                                   "Rapid Matter", "Chemical Board (mm)"}));
  EXPECT_EQ(t->cells[2], (std::vector<std::string>{"Crop circuit link", "91.6", "179,197", "195"}));
  EXPECT_EQ(t->cells[4], (std::vector<std::string>{"Text standard", "14.2", "50,162", "242"}));
}

// A word of a grid placed by hand: its text and position, whether it is
// bold, and the row and column it was placed in.
struct PlacedWord {
  std::string text;
  float x, width, y;
  bool bold;
  std::size_t row, col;
};

// Settles and judges a grid of `columns` and `rows` holding `words` as
// placed, at type size `size`.
std::optional<DetectedTable> finish_placed(const std::vector<float>& columns,
                                           const std::vector<float>& rows,
                                           const std::vector<PlacedWord>& words, float size) {
  std::vector<TextItem> items;
  for (const PlacedWord& w : words) {
    items.push_back(item(w.text, w.x, w.y, w.width, size));
    items.back().bold = w.bold;
  }
  grid::PlacedGrid g;
  g.columns = columns;
  g.rows = rows;
  g.grid.assign(rows.size(), std::vector<std::vector<const TextItem*>>(columns.size()));
  for (std::size_t k = 0; k < items.size(); ++k) {
    g.grid[words[k].row][words[k].col].push_back(&items[k]);
    g.placed.emplace_back(k, &items[k]);
    g.placed_row.push_back(words[k].row);
    g.placed_col.push_back(words[k].col);
  }
  return grid::finish_grid(std::move(g), false);
}

TEST(TablesHeuristicGrid, HeadingOverAWideFlushRightHeaderStays) {
  // Header cells wider than the figures under them, set flush right, begin
  // nearer the column before and are placed there by their left ends; a
  // heading over them, alone on its line, is the table's first row once the
  // headers stand over their own columns.
  std::vector<PlacedWord> words = {
      {"Packages", 516.8f, 32, 644.2f, true, 0, 2},
      {"Separate Parks", 386.3f, 52.8f, 631.8f, true, 1, 1},
      {"Special Numbers Entries of", 454.1f, 96.6f, 631.8f, true, 1, 1},
      {"Transfers", 308.6f, 33.1f, 621.3f, true, 2, 0},
      {"Payments Contracts", 478.8f, 69.9f, 621.3f, true, 2, 2}};
  const std::vector<std::string> labels = {"Building storm valley", "Short judge", "Careful",
                                           "Full manual", "Figure canal note"};
  std::vector<float> rows = {645.0f, 632.5f, 621.6f};
  for (std::size_t r = 0; r < labels.size(); ++r) {
    const float y = 609.0f - 12.3f * static_cast<float>(r);
    rows.push_back(y);
    words.push_back({labels[r], 308.6f, 4.5f * static_cast<float>(labels[r].size()), y, false, r + 3, 0});
    words.push_back({std::to_string(10 + 17 * r) + ".3%", 418.2f, 21, y, false, r + 3, 1});
    words.push_back({std::to_string(26 + 13 * r) + ".395", 526.5f, 22.3f, y, false, r + 3, 2});
  }
  auto t = finish_placed({306.0f, 419.0f, 526.9f}, rows, words, 8.1f);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"", "", "Packages"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Transfers", "Separate Parks",
                                                   "Special Numbers Entries of Payments Contracts"}));
}

TEST(TablesHeuristicGrid, JustifiedHeaderInNarrowColumnsReadsWhole) {
  // A small table whose header cells are justified over several lines in
  // narrow columns, words broken with hyphens ("Ini-" / "tial", "na-" /
  // "tional"): the words that stand apart where no body column begins stay
  // in their cells, and the lines of the last header, set flush left where
  // no body column begins, stand over the figures under them together.
  const std::vector<PlacedWord> words = {
      {"Minor Har-", 53.5f, 55.9f, 530.9f, true, 0, 0}, {"Original", 132.9f, 38, 530.9f, true, 0, 2},
      {"Wide", 206.8f, 25.1f, 530.9f, true, 0, 3},       {"Modern Fig-", 236.5f, 55.9f, 530.9f, true, 0, 4},
      {"vest", 53.5f, 19.3f, 518.7f, true, 1, 0},        {"Ini-", 93.6f, 15.8f, 518.7f, true, 1, 1},
      {"Circuit", 138.4f, 30.1f, 518.7f, true, 1, 2},    {"Minute", 198.5f, 33.4f, 518.7f, true, 1, 3},
      {"ure", 236.5f, 16.6f, 518.7f, true, 1, 4},        {"Rich", 270.5f, 22.4f, 518.7f, true, 1, 5},
      {"tial", 53.5f, 16.6f, 506.5f, true, 2, 0},        {"Clouds", 77.6f, 32.3f, 506.5f, true, 2, 1},
      {"(days)", 204.3f, 25.2f, 506.5f, true, 2, 3},     {"Seed", 236.5f, 21.8f, 506.5f, true, 2, 4},
      {"and", 274.6f, 18.3f, 506.5f, true, 2, 5},        {"Western", 53.5f, 37.8f, 494.2f, true, 3, 0},
      {"Poor", 236.5f, 22.7f, 494.2f, true, 3, 4},       {"Part-", 271, 21.4f, 494.2f, true, 3, 5},
      {"Node", 53.5f, 22.2f, 482, true, 4, 0},           {"ner (ms)", 255.1f, 35.4f, 482, true, 4, 4},
      {"Program", 53.5f, 35.7f, 468.8f, false, 5, 0},    {"na-", 96.6f, 12.7f, 468.8f, false, 5, 1},
      {"71.2", 153.2f, 15.3f, 468.8f, false, 5, 2},      {"302", 216.3f, 13.2f, 468.8f, false, 5, 3},
      {"35.11", 270.8f, 19.7f, 468.8f, false, 5, 5},     {"tional", 53.5f, 22.2f, 456.4f, false, 6, 0},
      {"Option", 53.5f, 27, 443.2f, false, 7, 0},        {"3.7", 157.6f, 10.9f, 443.2f, false, 7, 2},
      {"182", 216.3f, 13.2f, 443.2f, false, 7, 3},       {"37.373", 266.4f, 24.1f, 443.2f, false, 7, 5},
      {"Supply", 53.5f, 26.8f, 430, false, 8, 0},        {"38.61", 148.8f, 19.7f, 430, false, 8, 2},
      {"650", 216.3f, 13.2f, 430, false, 8, 3},          {"29.8", 275.2f, 15.3f, 430, false, 8, 5}};
  auto t = finish_placed({55.9f, 95.1f, 146.2f, 209.8f, 240.2f, 271.4f},
                         {530.9f, 518.7f, 506.5f, 494.2f, 482, 468.8f, 456.4f, 443.2f, 430}, words,
                         9.4f);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 4u);
  EXPECT_EQ(t->cells[0],
            (std::vector<std::string>{"Minor Harvest Initial Clouds Western Node", "Original Circuit",
                                      "Wide Minute (days)",
                                      "Modern Figure Rich Seed and Poor Partner (ms)"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Program national", "71.2", "302", "35.11"}));
}

TEST(TablesHeuristicGrid, HeaderSetAtTheFootOfItsCellsUnderAHeading) {
  // Header cells of several lines set at the foot of their cells, justified
  // words of one of them beginning where no body column does, under a
  // heading centred over two columns: each header line stays in its column
  // (a line within one column's text is no heading over a run, however
  // centred over one it stands), and the heading stands over the first
  // column of its run.
  std::vector<PlacedWord> words = {
      {"Steady Sheets", 429.9f, 66.5f, 498.5f, true, 0, 3},
      {"Responses", 386.5f, 52.4f, 485, true, 1, 1},      {"Summer", 456.7f, 43.3f, 485, true, 1, 3},
      {"of", 381.1f, 12.4f, 472.4f, true, 2, 1},          {"Player", 404.9f, 34, 472.4f, true, 2, 1},
      {"Heavy Dis-", 442.2f, 56.2f, 472.4f, true, 2, 2},  {"Typical", 400.1f, 38.8f, 459.8f, true, 3, 1},
      {"tricts", 471.3f, 25.1f, 459.8f, true, 3, 3},      {"Positive", 320, 41.1f, 447.2f, true, 4, 0},
      {"Skills", 381.1f, 28.8f, 447.2f, true, 4, 1},      {"and", 417.9f, 21, 447.2f, true, 4, 2},
      {"Negative", 515.6f, 45.5f, 447.2f, true, 4, 4},    {"Domain", 320, 37.2f, 434.5f, true, 5, 0},
      {"Highway", 394.3f, 40.9f, 434.5f, true, 5, 1},     {"Street", 528.6f, 28.9f, 434.5f, true, 5, 4}};
  // The body: a label (its lines, words set justified) and three figures.
  const std::vector<std::vector<PlacedWord>> body = {
      {{"Case", 320, 22.6f, 421.1f, false, 0, 0}, {"guide", 352.1f, 25.2f, 421.1f, false, 0, 0},
       {"59.60", 413.7f, 21.5f, 421.1f, false, 0, 2}, {"930", 482.2f, 14.2f, 421.1f, false, 0, 3},
       {"678", 543.3f, 14.2f, 421.1f, false, 0, 4}},
      {{"hospital", 320, 32.6f, 408.5f, false, 0, 0}},
      {{"Trial", 320, 19.7f, 395, false, 0, 0}, {"74.42", 413.7f, 21.5f, 395, false, 0, 2},
       {"212", 482.2f, 14.2f, 395, false, 0, 3}, {"653", 543.3f, 14.2f, 395, false, 0, 4}},
      {{"Relative", 320, 33.7f, 381.6f, false, 0, 0}, {"40.8", 418.4f, 16.8f, 381.6f, false, 0, 2},
       {"359", 482.2f, 14.2f, 381.6f, false, 0, 3}, {"284", 543.3f, 14.2f, 381.6f, false, 0, 4}},
      {{"Speaker", 320, 35.5f, 368.1f, false, 0, 0}, {"55.8", 418.4f, 16.8f, 368.1f, false, 0, 2},
       {"890", 482.2f, 14.2f, 368.1f, false, 0, 3}, {"764", 543.3f, 14.2f, 368.1f, false, 0, 4}},
      {{"pocket high-", 320, 55.9f, 355.5f, false, 0, 0}},
      {{"way", 320, 16, 342.9f, false, 0, 0}},
      {{"Hospital", 320, 37.6f, 329.5f, false, 0, 0}, {"54.9", 418.4f, 16.8f, 329.5f, false, 0, 2},
       {"263", 482.2f, 14.2f, 329.5f, false, 0, 3}, {"424", 543.3f, 14.2f, 329.5f, false, 0, 4}},
      {{"physical", 320, 33.1f, 316.9f, false, 0, 0}}};
  std::vector<float> rows = {498.5f, 485, 472.4f, 459.8f, 447.2f, 434.5f};
  for (const auto& line : body) {
    rows.push_back(line.front().y);
    for (PlacedWord w : line) {
      w.row = rows.size() - 1;
      words.push_back(w);
    }
  }
  auto t = finish_placed({320, 391.3f, 418.7f, 472.7f, 537.3f}, rows, words, 9.4f);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"", "Steady Sheets", "", ""}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Positive Domain",
                                                   "Responses of Player Typical Skills and Highway",
                                                   "Summer Heavy Districts", "Negative Street"}));
  EXPECT_EQ(t->cells[2], (std::vector<std::string>{"Case guide hospital", "59.60", "930", "678"}));
}

TEST(TablesHeuristicGrid, HeadingSpansTheColumnsItReaches) {
  // Columns of a label, figures set flush right, and four columns set
  // flush left. A heading over the figures and the next column is also
  // centred, by chance, over the run of the first five columns, whose first
  // cell it does not reach: it spans the two columns it reaches. A line
  // within one column's text is that column's header, no heading.
  auto box = [](float left, float right, bool flush_left, bool flush_right) {
    grid::ColumnBox b;
    b.left = left;
    b.right = right;
    b.flush_left = flush_left;
    b.flush_right = flush_right;
    return b;
  };
  const std::vector<grid::ColumnBox> boxes = {
      box(71, 143.2f, true, false),     box(175.1f, 209.7f, false, true),
      box(219.7f, 245.7f, true, false), box(264.7f, 293.7f, true, false),
      box(314, 341.9f, true, false),    box(363.1f, 393.7f, false, false)};
  const TextItem heading = bold("Loan for Hard Storm", 162.9f, 399.8f, 82.6f, 9);
  const TextItem* one[] = {&heading};
  auto spanned = grid::spanned_columns(one, boxes);
  ASSERT_TRUE(spanned);
  EXPECT_EQ(*spanned, (std::vector<std::size_t>{1}));
  const TextItem line = bold("Effects", 264.7f, 373.3f, 26.5f, 9);
  const TextItem* within[] = {&line};
  EXPECT_FALSE(grid::spanned_columns(within, boxes));
}

TEST(TablesHeuristic, TooFewItems) {
  EXPECT_TRUE(detect_heuristic_tables(grid_items({{"1", "2"}, {"3", "4"}, {"5", ""}}, {100, 200}, 700),
                                      false, 10)
                  .empty());
}

TEST(TablesHeuristic, SmallPrintTableWithHeaderRow) {
  // Small print (size 8, body 10) with a body-size header line just above.
  auto items = grid_items({{"2021", "10.5", "3.2"}, {"2022", "11.0", "3.9"}, {"2023", "12.5", "4.1"},
                           {"2024", "13.5", "4.4"}},
                          {100, 200, 300}, 700);
  items.push_back(item("Year", 100, 715, 20, 10));
  items.push_back(item("Sales", 200, 715, 20, 10));
  items.push_back(item("Body text far away", 100, 300, 200, 10));
  auto tables = detect_heuristic_tables(items, true, 10);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows.front(), 715);
  EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Year", "Sales", ""}));
  EXPECT_EQ(tables[0].item_indices,
            (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// A page set in 5.5 points (a statistical annex) has its table, measured
// against the page's own size; the same print among lines of a larger size
// is fine print below the least size and no table.
TEST(TablesHeuristic, PageSetInTinyPrint) {
  const Grid rows = {{"2021", "10.5", "3.2"}, {"2022", "11.0", "3.9"}, {"2023", "12.5", "4.1"},
                     {"2024", "13.5", "4.4"}, {"2025", "14.5", "4.9"}};
  auto items = grid_items(rows, {100, 200, 300}, 700, 8, 5.5f);
  items.push_back(item("Annex tables", 100, 760, 60, 12));
  auto tables = detect_heuristic_tables(items, false, 12);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.back(), (std::vector<std::string>{"2025", "14.5", "4.9"}));
  for (int r = 0; r < 12; ++r) {
    items.push_back(item("A line of running text in the body size of this page, set long enough", 100,
                         600 - 14.0f * static_cast<float>(r), 300, 10));
  }
  EXPECT_TRUE(detect_heuristic_tables(items, true, 12).empty());
}

// A word in a smaller size set against the end of a label is its
// subscript and stays with it (‘TAPAS’ with ‘BASE’ below), even set below
// the least size of a table's text; a smaller figure after a word is no
// such part, nor is a word set a space apart.
TEST(TablesHeuristic, SubscriptJoinsItsWord) {
  std::vector<TextItem> items;
  const std::vector<std::string> labels = {"TAPAS", "Former", "Herzig", "Model", "Other", "Last"};
  for (std::size_t r = 0; r < labels.size(); ++r) {
    const float y = 700 - 10.0f * static_cast<float>(r);
    items.push_back(item(labels[r], 100, y, 24.2f, 9));
    if (r == 0) items.push_back(item("BASE", 124.4f, y - 1, 15.1f, 5.98f));
    if (r == 1) items.push_back(item("7", 124.4f, y + 3, 3, 5.98f));
    if (r == 2) items.push_back(item("tail", 126.4f, y, 12, 5.98f));
    items.push_back(item(std::to_string(20 + r) + ".6", 220, y, 15.7f, 9));
    items.push_back(item(std::to_string(30 + r) + ".1", 260, y, 15.7f, 9));
  }
  auto tables = detect_heuristic_tables(items, true, 11);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[0][0], "TAPASBASE");
  EXPECT_EQ(tables[0].cells[1][0], "Former");
  EXPECT_EQ(tables[0].cells[2][0], "Herzig");
}

TEST(TablesHeuristic, CaptionUnderASmallPrintTableIsNoRow) {
  // The caption in the table's small print under its last row, and a note
  // mark in the text below it that keeps the band of small print going.
  auto items = grid_items({{"Name", "Code", "Kind", "Count"},
                           {"Tower stable carbon", "M13", "Weak layer", "138"},
                           {"Office shape", "D63", "Soft", "267"},
                           {"Response future concept", "E27", "Formal", "733"}},
                          {48, 140, 280, 450}, 490);
  items.push_back(item("Table 1. Each large group treated each storm in their digital transfer",
                       43, 436, 430, 7));
  items.push_back(item("4", 300, 420, 4, 6));
  items.push_back(item("Body text far away", 100, 200, 200, 10));
  auto tables = detect_heuristic_tables(items, true, 10);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.size(), 4u);
  EXPECT_EQ(tables[0].cells.back(),
            (std::vector<std::string>{"Response future concept", "E27", "Formal", "733"}));
}

TEST(TablesHeuristic, TaggedCellsSetCloseStayApart) {
  // A header cell wider than its column ends 3 units before the next one
  // (closer than the runs of one cell): untagged they join into one run;
  // tagged as two pieces of content they stay two cells.
  for (const bool tagged : {false, true}) {
    std::vector<TextItem> items = {item("Bright Ports", 100, 700, 97, 8),
                                   item("Structure", 200, 700, 40, 8), item("Total", 300, 700, 20, 8)};
    for (int r = 0; r < 5; ++r) {
      const float y = 686 - 14.0f * static_cast<float>(r);
      items.push_back(item("Row" + std::to_string(r), 100, y, 30, 8));
      items.push_back(item(std::to_string(12 + r) + ".5", 200, y, 20, 8));
      items.push_back(item(std::to_string(7 + r), 300, y, 6, 8));
    }
    for (std::size_t k = 0; tagged && k < items.size(); ++k) items[k].mcid = static_cast<std::int64_t>(k);
    auto tables = detect_heuristic_tables(items, false, 10);
    ASSERT_EQ(tables.size(), 1u) << tagged;
    EXPECT_EQ(tables[0].cells[0][0], tagged ? "Bright Ports" : "Bright Ports Structure");
  }
}

TEST(TablesHeuristic, JoinedRunsAndSplitFigures) {
  // At size 10, 'A' and 'B' 7 apart join into one cell text; the wide
  // figure run splits into three pieces that each claim the run's items.
  std::vector<TextItem> items;
  for (int r = 0; r < 5; ++r) {
    const float y = 700 - 16.0f * r;
    items.push_back(item("A", 100, y, 20, 10));
    items.push_back(item("B", 127, y, 10, 10));
    items.push_back(item("1,200 3,400 5,600", 200, y, 240, 10));
  }
  auto tables = detect_heuristic_tables(items, true, 12);
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.columns.size(), 4u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"A B", "1,200", "3,400", "5,600"}));
  EXPECT_EQ(t.item_indices.size(), 15u);
}

TEST(TablesHeuristic, AmountAndNextLabelShownWithLeadingSpaceStayTwoCells) {
  // Each label after an amount is shown with a leading space that fills the
  // gap; the glyphs lie 8 apart at size 8, further than a run joins.
  std::vector<TextItem> items;
  for (int r = 0; r < 5; ++r) {
    const float y = 700 - 11.0f * r;
    const std::string q = "Q" + std::to_string(r + 1);
    items.push_back(item(q + " 2010", 100, y, 35, 8));
    items.push_back(item("12,000", 170, y, 30, 8));
    items.push_back(item(" " + q + " 2011", 203, y, 40, 8));
    items.push_back(item("15,000", 290, y, 30, 8));
  }
  auto tables = detect_heuristic_tables(items, true, 10);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].columns.size(), 4u);
  EXPECT_EQ(tables[0].cells[0], (std::vector<std::string>{"Q1 2010", "12,000", "Q1 2011", "15,000"}));
}

TEST(TablesHeuristic, LabelColumnLeftOfFigures) {
  // Two columns of figures, ten rows, with labels left of the first column
  // on four rows (2 x 10 / 5 = 4 needed).
  auto run = [](int labelled) {
    Grid g;
    for (int r = 0; r < 10; ++r) g.push_back({std::to_string(10 + r) + ".5", std::to_string(r) + ".25"});
    auto items = grid_items(g, {200, 300}, 700);
    // Labels too scattered to form a column of their own.
    for (int r = 0; r < labelled; ++r) {
      items.push_back(item("row", 50.0f * static_cast<float>(r), 700 - 14.0f * r, 20, 8));
    }
    return detect_heuristic_tables(items, true, 10);
  };
  auto with = run(4);
  ASSERT_EQ(with.size(), 1u);
  EXPECT_EQ(with[0].columns.front(), 0);
  EXPECT_EQ(with[0].cells[0], (std::vector<std::string>{"row", "10.5", "0.25"}));
  EXPECT_EQ(with[0].cells[9][0], "");
  auto without = run(3);
  ASSERT_EQ(without.size(), 1u);
  EXPECT_EQ(without[0].columns.size(), 2u);
}

TEST(TablesHeuristic, BodySizePassNeedsAgreeingRowGroups) {
  Grid g = {{"Item", "Qty", "Price"}, {"Tea", "2", "4.50"}, {"Milk", "1", "1.20"},
            {"Bread", "3", "2.10"}, {"Jam", "1", "3.30"}};
  auto items = grid_items(g, {100, 250, 400}, 700, 16, 10);
  auto tables = detect_heuristic_tables(items, false, 10);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.size(), 5u);
  EXPECT_TRUE(detect_heuristic_tables(items, true, 10).empty());
  // Start rows in pairs far apart form no group of three.
  std::vector<TextItem> pairs;
  for (int k = 0; k < 4; ++k) {
    for (int r = 0; r < 2; ++r) {
      const float y = 700 - 200.0f * k - 16.0f * r;
      pairs.push_back(item("a", 100, y));
      pairs.push_back(item("1", 250, y));
    }
  }
  EXPECT_TRUE(detect_heuristic_tables(pairs, false, 10).empty());
}

TEST(TablesHeuristic, BodySizeFiguresSetFlushRightAndTotalRows) {
  // An invoice in the body size: its figures set flush right, so the left
  // ends of a row's cells agree with the header's in the first column only;
  // a wrapped description; total rows under the last columns. The rows agree
  // on their right ends, and each total stays a row of its own.
  auto at = [](std::string text, float right, float y, float width) {
    return item(std::move(text), right - width, y, width, 9);
  };
  std::vector<TextItem> items = {
      item("Description", 31, 508, 43, 9), at("Quantity", 348.6f, 508, 33),
      at("Unit Price", 429.4f, 508, 36.5f), at("Tax", 483.3f, 508, 12.3f),
      at("Amount USD", 564, 508, 48), item("Project management and branding workshop", 31, 485, 222, 9),
      at("1.00", 348.6f, 485, 16), at("250.00", 429.4f, 485, 25), at("9.25%", 483.3f, 485, 22.4f),
      at("250.00", 564, 485, 25), item("with your team", 31, 474.3f, 56, 9),
      at("Subtotal", 483.3f, 451.4f, 30.5f), at("250.00", 564, 451.4f, 25),
      at("TOTAL SALES TAX 9.25%", 483.3f, 429.3f, 88), at("23.13", 564, 429.3f, 20.5f),
      at("TOTAL USD", 483.3f, 406.4f, 41), at("273.13", 564, 406.4f, 25)};
  auto tables = detect_heuristic_tables(items, false, 9);
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.cells.size(), 5u);
  ASSERT_EQ(t.cells[0].size(), 5u);
  EXPECT_EQ(t.cells[1][0], "Project management and branding workshop with your team");
  EXPECT_EQ(t.cells[2][4], "250.00");
  EXPECT_EQ(t.cells[4][4], "273.13");
  EXPECT_EQ(format_table(t).find("250.00 273.13"), std::string::npos);
}

TEST(TablesHeuristic, BodySizeTableWithTallHeaderAndWrappedCells) {
  // A table in the body size: a bold heading centred over its second and
  // third columns, a bold header whose cells take up to four lines (the
  // lines under the second take only some columns), and rows whose cells
  // wrap over up to four lines, the last row's too. Prose above and below.
  auto head = [](std::string text, float x, float y, float width) {
    return bold(std::move(text), x, y, width, 9.9f);
  };
  auto plain = [](std::string text, float x, float y, float width) {
    return item(std::move(text), x, y, width, 9.9f);
  };
  std::vector<TextItem> items = {
      plain("The board orders the direct height design and the survey", 69, 610, 300),
      plain("replaced its dry user, but the highway often detected", 69, 596, 290),
      plain("some shallow pipe delays of their classes.", 69, 582, 220),
      head("Global Week", 199.1f, 565.2f, 61.4f), head("Answer", 373.3f, 565.2f, 40),
      head("Cold Links Rare", 133.7f, 548.8f, 78), head("Negative", 245.8f, 548.8f, 45),
      head("Quick", 373.3f, 548.8f, 28.6f), head("Social", 412, 548.8f, 28.7f),
      head("Pipe and", 74, 536.4f, 42.7f), head("Speaker", 133.7f, 536.4f, 40),
      head("Highway Stones", 245.8f, 536.4f, 79.2f), head("Counties", 358.4f, 536.4f, 43.5f),
      head("Farmer for", 412, 536.4f, 53), head("Lands of", 74, 524.1f, 41.8f),
      head("in General Issue", 245.8f, 524.1f, 79.4f), head("Train and", 355.6f, 524.1f, 46.4f),
      head("Animal", 412, 524.1f, 35.1f), head("Issue", 74, 511.7f, 26),
      head("Idea", 380, 511.7f, 22), head("Mills", 412, 511.7f, 23.3f)};
  struct Row {
    std::vector<std::string> name, text;
    std::string kind, share, code;
  };
  const std::vector<Row> rows = {
      {{"Ticket", "formal", "node"},
       {"different parent", "reduces all similar", "markets from our", "owners"},
       "Summer quiet", "57.6%", "E30"},
      {{"Rule", "matter", "pipe"},
       {"the ancient phase", "combines one slow", "organ in one natural", "student"},
       "Soil text", "30.0%", "F31"},
      {{"Table", "quick local"}, {"street studied their", "cost"}, "Permit northern", "99.6%", "F15"},
      {{"Busy"}, {"the cloud clearly", "handles sensor over", "every meal"}, "Careful carbon",
       "95.8%", "K62"}};
  float y = 495.3f;
  for (const auto& r : rows) {
    for (std::size_t k = 0; k < r.name.size(); ++k) {
      items.push_back(plain(r.name[k], 74, y - 12.4f * static_cast<float>(k), 30));
    }
    for (std::size_t k = 0; k < r.text.size(); ++k) {
      items.push_back(plain(r.text[k], 133.7f, y - 12.4f * static_cast<float>(k), 90));
    }
    items.push_back(plain(r.kind, 245.8f, y, 70));
    items.push_back(plain(r.share, 374.1f, y, 27.9f));
    items.push_back(plain(r.code, 412, y, 17));
    y -= 12.4f * static_cast<float>(std::max(r.name.size(), r.text.size())) + 4;
  }
  items.push_back(plain("Weight supplies preserve a trail under the local culture", 69, 300, 300));
  items.push_back(plain("and a band processes several ancient flowers.", 69, 286, 240));
  auto tables = detect_heuristic_tables(items, false, 9.9f);
  ASSERT_EQ(tables.size(), 1u);
  const Grid want = {
      {"", "Global Week", "", "Answer", ""},
      {"Pipe and Lands of Issue", "Cold Links Rare Speaker", "Negative Highway Stones in General Issue",
       "Quick Counties Train and Idea", "Social Farmer for Animal Mills"},
      {"Ticket formal node", "different parent reduces all similar markets from our owners",
       "Summer quiet", "57.6%", "E30"},
      {"Rule matter pipe", "the ancient phase combines one slow organ in one natural student",
       "Soil text", "30.0%", "F31"},
      {"Table quick local", "street studied their cost", "Permit northern", "99.6%", "F15"},
      {"Busy", "the cloud clearly handles sensor over every meal", "Careful carbon", "95.8%", "K62"}};
  EXPECT_EQ(tables[0].cells, want);
}

TEST(TablesHeuristic, BodySizeTableEndsAtProseAcrossItsGutters) {
  // A borderless table in the body size, its figures flush right under a
  // bold header, right above justified prose whose lines break at a
  // footnote mark into runs in the table's columns. Each prose run reaches
  // over a gutter of the table's rows: the table ends above the prose, and
  // the wide header flush right over its figures keeps its column.
  auto plain = [](std::string text, float x, float y, float width) {
    return item(std::move(text), x, y, width, 10);
  };
  std::vector<TextItem> items = {
      bold("Eastern Policy of Tools", 52, 353.4f, 96.5f, 10),
      bold("Negative Plant", 174.1f, 353.4f, 61.9f, 10),
      bold("Error of Target and Single Service", 259.5f, 353.4f, 145.1f, 10)};
  const Grid body = {{"Harbor carbon", "98.7%", "66.18"},
                     {"Bridge exchange", "33.6%", "37.2"},
                     {"Clear central group", "68.5%", "55.1"}};
  for (std::size_t r = 0; r < body.size(); ++r) {
    const float y = 337 - 16.4f * static_cast<float>(r);
    const float width = 6.0f * static_cast<float>(body[r][0].size());
    items.push_back(plain(body[r][0], 52, y, width));
    items.push_back(plain(body[r][1], 210.4f, y, 25.6f));
    const float figure = 5.5f * static_cast<float>(body[r][2].size());
    items.push_back(plain(body[r][2], 404.6f - figure, y, figure));
  }
  const std::vector<TextItem> prose = {
      plain("A budget recorded the year hotel about every mission.", 47, 281.1f, 251.8f),
      item("3", 299, 285, 3, 6),
      plain("Several digital films display the city in the current mill,", 301.9f, 281.1f, 263),
      plain("although morning measures the full decisions about every park. Many", 47, 267.4f, 518),
      plain("block removes its structure by our digital solution, although many", 47, 253.6f, 450),
      plain("The likely film gathers most streets by the frames, because one", 47, 233.3f, 448),
      item("4", 495.5f, 237, 3, 6),
      plain("Their regional", 499.2f, 233.3f, 66),
      plain("slope shaped the shallow story over several separate pressures.", 47, 219.5f, 518)};
  items.insert(items.end(), prose.begin(), prose.end());
  auto tables = detect_heuristic_tables(items, false, 10);
  ASSERT_EQ(tables.size(), 1u);
  const Grid want = {{"Eastern Policy of Tools", "Negative Plant", "Error of Target and Single Service"},
                     body[0], body[1], body[2]};
  EXPECT_EQ(tables[0].cells, want);
}

TEST(TablesHeuristic, TypewriterFaceAloneMakesNoListing) {
  // A line printer's report sets its table of figures in a typewriter face:
  // still a table. The same face whose lines read as program text (ends of
  // statements, assignments) is a listing whose comments line up.
  auto typed = [](Grid g) {
    auto items = grid_items(g, {100, 200, 300}, 700);
    for (auto& it : items) it.font_name = "Courier";
    return items;
  };
  const auto figures = typed({{"DAY", "OCT", "NOV"}, {"1", "2460", "2630"}, {"2", "e2230", "2950"},
                              {"3", "3950", "2100"}, {"4", "1870", "2900"}});
  ASSERT_EQ(detect_heuristic_tables(figures, true, 10).size(), 1u);
  const auto listing = typed({{"x = 1;", "/* one", "*/"}, {"y = 2;", "/* two", "*/"},
                              {"z = x;", "/* three", "*/"}, {"w = y;", "/* four", "*/"}});
  EXPECT_TRUE(detect_heuristic_tables(listing, true, 10).empty());
}

TEST(TablesHeuristic, BodySizeListOfNamesWithValuesAndUnvaluedSubheads) {
  // A price list in the body size: section names and sub-heads in the
  // first column carry no price, so that column holds most of the entries;
  // every price stands on the line of a name. Lines of running text whose
  // indented lines stand on lines of their own stay text.
  std::vector<TextItem> items;
  float y = 700;
  for (const char* section : {"Whites", "Reds", "Roses"}) {
    items.push_back(item(section, 100, y, 60, 10));
    items.push_back(item("12.5 cl", 400, y, 30, 10));
    y -= 16;
    for (const char* area : {"Coast of the river", "Valley of the lake"}) {
      items.push_back(item(area, 100, y, 90, 10));
      y -= 16;
      items.push_back(item("Estate of the hill 2016", 100, y, 110, 10));
      items.push_back(item("9 EUR", 400, y, 30, 10));
      y -= 16;
    }
  }
  auto tables = detect_heuristic_tables(items, false, 10);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.front(), (std::vector<std::string>{"Whites", "12.5 cl"}));
  EXPECT_EQ(tables[0].cells[1], (std::vector<std::string>{"Coast of the river", ""}));
  EXPECT_EQ(tables[0].cells.size(), 15u);
  // Indented lines of running text on lines of their own.
  std::vector<TextItem> prose;
  for (int k = 0; k < 12; ++k) {
    const bool indented = k % 4 == 0;
    prose.push_back(item("the text of a paragraph runs on over this line", indented ? 140.0f : 100.0f,
                         700 - 14.0f * static_cast<float>(k), 250, 10));
  }
  prose.push_back(item("A short aside", 400, 700 - 14.0f * 5, 60, 10));
  EXPECT_TRUE(detect_heuristic_tables(prose, false, 10).empty());
}

TEST(TablesHeuristic, BodySizeRegionRefusedWholeIsTriedInParts) {
  // A table of four columns over paragraphs set beside side-heads: the
  // body-size pass takes both in one region, which holds no table; the
  // rows that agree on the table's columns make one on their own.
  std::vector<TextItem> items;
  const Grid table = {{"Definer", "Source", "Tax Per", "Result"},
                      {"W", "Y", "Y", "Quarterly information."},
                      {"Z", "Y", "N", "Audit history information"},
                      {"#", "N", "Y", "Refund checks of the period."}};
  for (std::size_t r = 0; r < table.size(); ++r) {
    const float y = 700 - 18.0f * static_cast<float>(r);
    const float xs[] = {150, 222, 300, 390};
    const float widths[] = {34, 36, 38, 150};
    for (std::size_t c = 0; c < 4; ++c) items.push_back(item(table[r][c], xs[c], y, widths[c], 10));
  }
  float y = 636;
  for (const char* head : {"2.3.59.7", "2.3.59.8", "2.3.59.9"}) {
    items.push_back(item(head, 40, y, 40, 10));
    items.push_back(item("(1)", 160, y, 12, 10));
    items.push_back(item("Abbreviated formats permit the user to omit input fields that", 180, y, 300, 10));
    y -= 12;
    items.push_back(item("(01-17-2010)", 40, y, 50, 10));
    items.push_back(item("are the same as the previous command, for instance the user", 180, y, 300, 10));
    y -= 12;
    for (int k = 0; k < 3; ++k) {
      items.push_back(item("may want to view another tax period for the same number and", 180, y, 300, 10));
      y -= 12;
    }
    y -= 12;
  }
  auto tables = detect_heuristic_tables(items, false, 10);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, table);
}

TEST(TablesHeuristic, TwoColumnPartOfARefusedRegionNeedsEveryCell) {
  // Over the same paragraphs beside side-heads, a block of names and their
  // values in two columns, every cell filled, is a table; a chart's legend
  // (a caption beside the first of its labels) is not.
  for (bool legend : {false, true}) {
    std::vector<TextItem> items;
    const Grid block = {{"motor type", "SSN40-1UVAR"}, {"rated power", "0,18 kW"},
                        {"rated torque", "1,27 Nm"}, {"rated speed", "1350 r/min"}};
    for (std::size_t r = 0; r < block.size(); ++r) {
      const float y = 700 - 14.0f * static_cast<float>(r);
      if (!legend || r == 0) items.push_back(item(block[r][0], 150, y, 55, 10));
      items.push_back(item(block[r][1], 330, y, 60, 10));
    }
    float y = 636;
    for (const char* head : {"2.3.59.7", "2.3.59.8", "2.3.59.9"}) {
      items.push_back(item(head, 40, y, 40, 10));
      items.push_back(item("(1)", 160, y, 12, 10));
      items.push_back(item("Abbreviated formats permit the user to omit input fields that", 180, y, 300, 10));
      y -= 12;
      items.push_back(item("(01-17-2010)", 40, y, 50, 10));
      items.push_back(item("are the same as the previous command, for instance the user", 180, y, 300, 10));
      y -= 12;
      for (int k = 0; k < 3; ++k) {
        items.push_back(item("may want to view another tax period for the same number and", 180, y, 300, 10));
        y -= 12;
      }
      y -= 12;
    }
    auto tables = detect_heuristic_tables(items, false, 10);
    if (legend) {
      EXPECT_TRUE(tables.empty());
      continue;
    }
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells, block);
  }
}

}  // namespace
}  // namespace tarnwick::pdf::tables
