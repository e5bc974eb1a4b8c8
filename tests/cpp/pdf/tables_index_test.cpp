// Columns of index entries (a term and its page references) are read one
// after the other, not paired into the rows of a table; tables whose
// columns hold different kinds of content stay tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/tables/detect_heuristic.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using Grid = std::vector<std::vector<std::string>>;

const Grid kIndex = {
    {"ABC, 164, 321n", "Anello, Douglas, 60"},
    {"academic journals, 262, 280–82", "animated cartoons, 21–24"},
    {"advertising, 36, 45–46, 127, 145–46, 167–", "Apple Corporation, 203, 264, 302"},
    {"68, 321n", "architecture, constraint effected through,"},
    {"Africa, medications for HIV patients in,", "122, 123, 124, 318n"},
    {"257–61", "archive.org, 112"},
    {"Agee, Michael, 223–24, 225", "artists:"},
    {"agricultural patents, 313n", "recording industry payments to, 52,"},
    {"Aibo robotic dog, 153–55, 156, 157, 160", "58–59, 74, 195, 329n–30n"},
    {"AIDS medications, 257–60", "Arrow, Kenneth, 232"},
};

TEST(TablesIndex, EntryColumns) {
  struct Case {
    const char* what;
    Grid grid;
    bool entries;
  };
  Grid three = kIndex;  // a third column of the same kind
  for (auto& row : three) row.push_back(row[0]);
  Grid page_column = kIndex;  // a term column beside a column of bare page numbers
  for (auto& row : page_column) row[1] = "164";
  Grid names = kIndex;  // a table of names and places: no page references
  for (std::size_t r = 0; r < names.size(); ++r) {
    names[r] = {"Smith, John " + std::to_string(r), "London, England"};
  }
  Grid figures = {{"Austria", "8.9", "83,879"},
                  {"Belgium", "11.5", "30,689"},
                  {"Czech Republic", "10.7", "78,866"},
                  {"Denmark", "5.8", "42,951"},
                  {"Finland", "5.5", "338,424"}};
  Grid one_index = kIndex;  // index entries beside a column of prose
  for (auto& row : one_index) row[1] = "Novitas Solutions Inc";
  const Case cases[] = {
      {"two index columns", kIndex, true},
      {"three index columns", three, true},
      {"term and page number", page_column, false},
      {"names and places", names, false},
      {"figures", figures, false},
      {"one index column", one_index, false},
      {"too few rows", Grid(kIndex.begin(), kIndex.begin() + 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_entry_columns(c.grid), c.entries) << c.what;
}

TEST(TablesIndex, IndexPageIsNoTable) {
  // Two columns of index lines set smaller than the body text.
  std::vector<text::TextItem> items;
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t r = 0; r < kIndex.size(); ++r) {
      items.push_back(testing::item(kIndex[r][c], 60.0f + 200.0f * static_cast<float>(c),
                                    600.0f - 11.0f * static_cast<float>(r), 150.0f, 8.0f));
    }
  }
  EXPECT_TRUE(detect_heuristic_tables(items, false, 10.0f).empty());
}

}  // namespace
}  // namespace tarnwick::pdf::tables
