// Columns of running prose set side by side are refused as aligned-text
// tables; tables whose cells wrap are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/tables/detect_heuristic.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// `rows` rows of `cols` columns of short prose: each line carries on the
// sentence of the line above, in lower case.
Grid prose(std::size_t rows, std::size_t cols) {
  Grid g(rows, std::vector<std::string>(cols));
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      g[r][c] = (r == 0 ? "The line " : "and line ") + std::to_string(r) + " goes on";
    }
  }
  return g;
}

TEST(TablesProse, ColumnsOfRunningText) {
  struct Case {
    const char* what;
    Grid grid;
    bool prose;
  };
  Grid wrapped = prose(12, 3);  // a table whose cells wrap: short cells leave rows part empty
  for (std::size_t r = 0; r < 12; ++r) {
    if (r % 3 != 0) wrapped[r][r % 2 == 0 ? 0 : 2].clear();
    if (r % 3 == 2) wrapped[r][1].clear();
  }
  Grid capitals = prose(12, 3);  // entries of their own, each starting a sentence
  for (auto& row : capitals) {
    for (auto& cell : row) cell[0] = 'A';
  }
  Grid one_main = prose(12, 3);  // terms beside wrapped descriptions: one column filled
  for (std::size_t r = 0; r < 12; ++r) {
    if (r % 3 != 0) one_main[r][0].clear();
    if (r % 3 != 0) one_main[r][2].clear();
  }
  Grid terse = prose(12, 3);  // one- and two-word cells: not running text
  for (auto& row : terse) row[1] = "and so";
  for (auto& row : terse) row[2] = "done";
  const Case cases[] = {
      {"three columns", prose(45, 3), true},
      {"four columns", prose(10, 4), true},
      {"two columns", prose(45, 2), true},
      {"wrapped cells", wrapped, false},
      {"capitals", capitals, false},
      {"one main column", one_main, false},
      {"terse cells", terse, false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_prose_grid(c.grid), c.prose) << c.what;
}

TEST(TablesProse, ThreeColumnsOfProseAreNoTable) {
  // Three columns of 45 lines of short prose at the body size.
  std::vector<text::TextItem> items;
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 45; ++k) {
      std::string text = (k == 0 ? "The c" : "and c") + std::to_string(c) + "l" + std::to_string(k) +
                         " goes on here";
      items.push_back(testing::item(text, 40.0f + 190.0f * c, 740.0f - 10.0f * k, 100.0f, 9.0f));
    }
  }
  EXPECT_TRUE(detect_heuristic_tables(items, false, 9.0f).empty());
}

}  // namespace
}  // namespace tarnwick::pdf::tables
