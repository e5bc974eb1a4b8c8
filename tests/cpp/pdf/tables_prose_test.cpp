// Columns of running prose set side by side are refused as aligned-text
// tables; tables whose cells wrap are kept.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pdf/layout/lines.hpp"
#include "pdf/tables/detect_heuristic.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "pdf/tables/region_kinds.hpp"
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

// Rows of three runs of two lower-case words in small print, each run
// ending mid-phrase, the runs of a row `gap` apart.
std::vector<text::TextItem> phrase_rows(float gap) {
  const char* words[] = {"small part", "used on", "left side", "then fitted", "by hand",
                         "old tool"};
  std::vector<text::TextItem> items;
  for (int r = 0; r < 8; ++r) {
    float x = 60.0f;
    for (int c = 0; c < 3; ++c) {
      items.push_back(testing::item(words[(r + 2 * c) % 6], x, 700.0f - 10.0f * r, 44.0f, 8.0f));
      x += 44.0f + gap;
    }
  }
  return items;
}

TEST(TablesProse, RunningProseIsFilledEvenAndRunsOn) {
  // Lines of one column, 12 apart, that run on as sentences and fill the
  // measure; a table's descriptions broken at its rows' padding, or ending
  // raggedly, are no prose.
  auto lines_of = [](const std::vector<std::pair<std::string, float>>& texts,
                     const std::vector<float>& ys, std::vector<TextItem>& store) {
    store.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      store.push_back(testing::item(texts[i].first, 100, ys[i], texts[i].second));
    }
    std::vector<RegionLine> lines;
    for (const auto& it : store) lines.push_back({&it});
    return lines;
  };
  const std::vector<std::pair<std::string, float>> prose = {
      {"The morning team created many manual", 200}, {"collections, and the table defined all", 195},
      {"indirect topics over our winter and", 198}, {"the damage locates this history.", 170}};
  std::vector<TextItem> store;
  EXPECT_TRUE(is_running_prose(lines_of(prose, {700, 688, 676, 664}, store)));
  // The same lines at a table's rhythm: a wrapped line 10 under its first,
  // the next row 18 further.
  EXPECT_FALSE(is_running_prose(lines_of(prose, {700, 690, 672, 662}, store)));
  // Ragged lines: descriptions of differing length.
  const std::vector<std::pair<std::string, float>> ragged = {
      {"the future market defined standard user", 200}, {"each voice recovered", 90},
      {"their highways visited", 95}, {"its answer slowly visits those judges", 180}};
  EXPECT_FALSE(is_running_prose(lines_of(ragged, {700, 688, 676, 664}, store)));
  // Lines that end their sentences.
  const std::vector<std::pair<std::string, float>> ends = {
      {"The morning team created manuals.", 200}, {"Collections defined all the topics.", 195},
      {"Indirect topics over our winter.", 198}, {"The damage locates this history.", 190}};
  EXPECT_FALSE(is_running_prose(lines_of(ends, {700, 688, 676, 664}, store)));
}

TEST(TablesProse, ChartScaleIsAFigureNotATable) {
  // One label a line: an axis counting down 500, 375, ... 0 at one spacing,
  // a label beside its top and bottom ticks, is a chart's; years counting
  // up, or a scale that breaks its step, are a table's column.
  auto lines_of = [](const std::vector<std::string>& texts, float pitch,
                     std::vector<TextItem>& store) {
    store.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      store.push_back(testing::item(texts[i], 100, 700 - pitch * static_cast<float>(i), 30));
    }
    std::vector<RegionLine> lines;
    for (const auto& it : store) lines.push_back({&it});
    return lines;
  };
  std::vector<TextItem> store;
  EXPECT_TRUE(is_figure_label_cluster(
      lines_of({"Detail garden 500", "375", "250", "125", "0 plate"}, 22, store)));
  EXPECT_TRUE(is_figure_label_cluster(lines_of({"1.0", "0.8", "0.6", "0.4"}, 30, store)));
  EXPECT_FALSE(is_figure_label_cluster(lines_of({"2019", "2020", "2021", "2022"}, 14, store)));
  EXPECT_FALSE(is_figure_label_cluster(lines_of({"500", "375", "250", "100"}, 22, store)));
  EXPECT_FALSE(is_figure_label_cluster(lines_of({"500", "375", "250"}, 22, store)));
}

}  // namespace

// Columns of lines at 10 points, 12 apart from y 700, the columns `pitch`
// apart from x 60, each line as wide as its text (5 a character).
std::vector<text::TextItem> set_in_columns(const std::vector<std::vector<std::string>>& columns,
                                           float pitch) {
  std::vector<text::TextItem> items;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (std::size_t r = 0; r < columns[c].size(); ++r) {
      const std::string& t = columns[c][r];
      items.push_back(testing::item(t, 60.0f + pitch * static_cast<float>(c),
                                    700.0f - 12.0f * static_cast<float>(r),
                                    5.0f * static_cast<float>(t.size()), 10.0f));
    }
  }
  return items;
}

TEST(TablesProse, NarrowColumnsOfProseSideBySideAreNoTable) {
  // Three ragged columns of running sentences, their lines at one leading:
  // they line up as a grid, but every column runs on as prose.
  const char* lines[] = {"Many rich trades shape",  "each general coast. These", "safe problems mostly",
                         "return every double",     "limit. The different",      "insects quickly update",
                         "office signal along",     "those distances. The",      "absolute loan images",
                         "study several animal"};
  std::vector<std::vector<std::string>> columns(3);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 10; ++r) columns[c].push_back(lines[(r + 3 * c) % 10]);
  }
  EXPECT_TRUE(detect_heuristic_tables(set_in_columns(columns, 130.0f), false, 10.0f).empty());
  // The same grid of phrases with no sentence inside any line stays a table.
  EXPECT_EQ(detect_heuristic_tables(phrase_rows(40.0f), false, 11.0f).size(), 1u);
}

TEST(TablesProse, LinesThatStopMidSentence) {
  const std::pair<const char*, bool> cases[] = {
      {"needs the abso\u2010", true},  // a hyphen breaks the word at the line end
      {"needs the abso\u00AD", true},  // a soft hyphen does too
      {"needs the abso\u2011", true},  // and a non-breaking hyphen
      {"needs the abso-", true},     {"the school,", true}, {"the school", true},
      {"the school.", false},        {"empty code 10", false}, {"", false}};
  for (const auto& [text, open] : cases) EXPECT_EQ(ends_open(text), open) << text;
}

TEST(TablesProse, MarksSeatedOnTheirLinesKeepColumnsProse) {
  // Four narrow columns of running text in short sentences. A line ends now
  // and then in a superscript ("10" and a raised "8") or a subscript ("O"
  // and a lowered "3") set smaller. On lines of their own the marks stop
  // the sentences four lines in a row, as a table's rows do; seated on the
  // lines of their text, the columns read as prose.
  const std::vector<std::string> lines = {
      "Short threads", "checked the fair", "history phases.", "Every code 10",
      "Rain fell.", "Most carts waited", "by the gate, and", "the careful school.",
      "The year O", "Rain fell.", "Most carts waited", "by the house. The",
      "domains apply", "although cycle in\u2010", "volves these relat\u2010", "ive funds across",
      "every smooth", "step. Survey spe\u2010", "cifies one shift.", "House generally"};
  std::vector<text::TextItem> items;
  for (int col = 0; col < 4; ++col) {
    const float x = 60.0f + 114.0f * static_cast<float>(col);
    for (int row = 0; row < 20; ++row) {
      const std::string& text = lines[static_cast<std::size_t>(row + 5 * col) % lines.size()];
      const float y = 700.0f - 12.6f * static_cast<float>(row);
      const float width = 5.0f * static_cast<float>(text.size());
      items.push_back(testing::item(text, x, y, width, 10.0f));
      if (text.ends_with("10")) items.push_back(testing::item("8", x + width, y + 4.5f, 4, 7.0f));
      if (text.ends_with("O")) items.push_back(testing::item("3", x + width, y - 2.5f, 4, 7.0f));
    }
  }
  auto prose = [](const std::vector<text::TextItem>& all) {
    std::vector<const TextItem*> refs;
    for (const auto& it : all) refs.push_back(&it);
    return is_prose_in_columns(refs);
  };
  EXPECT_FALSE(prose(items));
  text::seat_marks(items);
  EXPECT_TRUE(prose(items));
}

TEST(TablesProse, ShortSectionInColumnsIsNoTable) {
  // A section set in four narrow columns under a heading: ten lines in the
  // first three, four in the last (filled column by column). Its sentences
  // end mostly with a line or at the column's foot, seldom inside a line.
  const char* text[] = {"Every memory",       "raised a protein.",  "This program clearly",
                        "determines the",     "values through one", "narrow century",
                        "weather. This",      "possible note",      "ensures one",
                        "standard impact."};
  std::vector<std::vector<std::string>> columns(4);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < (c == 3 ? 4 : 10); ++r) columns[c].push_back(text[r]);
  }
  columns[3][3] = "ends the section.";
  EXPECT_TRUE(detect_heuristic_tables(set_in_columns(columns, 120.0f), false, 10.0f).empty());
  // Three rows of a label and lower-case descriptions run on from row to
  // row too, but the labels stop at every row: still a table.
  const char* rows[][3] = {{"Problem tool", "some points modified", "the fair garden"},
                           {"Position border", "a natural level", "visits some districts"},
                           {"Animal original", "a culture joined", "these styles along"}};
  std::vector<std::vector<std::string>> table(3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) table[c].push_back(rows[r][c]);
  }
  EXPECT_EQ(detect_heuristic_tables(set_in_columns(table, 140.0f), false, 10.0f).size(), 1u);
}

}  // namespace tarnwick::pdf::tables

namespace tarnwick::pdf::tables {
namespace {

// Four justified columns 106 wide and 23 apart, 24 lines each: every word
// is a run of its own, spread over the measure, so the word gaps wander
// from line to line; or, `joined`, each line is one run whose words stand
// two spaces apart. With `table_rows`, the last column ends in rows of a
// label and two figures instead.
std::vector<text::TextItem> justified_columns(std::size_t table_rows, bool joined = false) {
  const char* words[] = {"the", "board", "represented", "counties", "near", "island.", "The",
                         "metal", "produced", "a", "practical", "factor", "for", "our",
                         "range.", "Its", "protein", "updates", "many", "cables", "along",
                         "quiet", "soils,", "while", "visual", "ranges", "ensure", "design."};
  std::vector<text::TextItem> items;
  std::size_t next = 0;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 24; ++r) {
      const float y = 700.0f - 13.0f * static_cast<float>(r);
      const float left = 44.0f + 129.0f * static_cast<float>(c);
      if (c == 3 && r >= 24 - static_cast<int>(table_rows)) {
        items.push_back(testing::item("Label " + std::to_string(r), left, y, 40.0f, 11.0f));
        items.push_back(testing::item(std::to_string(r) + ".5%", left + 50.0f, y, 20.0f, 11.0f));
        items.push_back(testing::item(std::to_string(r + 7) + ".1%", left + 84.0f, y, 22.0f, 11.0f));
        continue;
      }
      const std::size_t count = 3 + static_cast<std::size_t>((r + c) % 2);
      std::vector<std::string> line;
      float ink = 0.0f;
      for (std::size_t k = 0; k < count; ++k) {
        line.push_back(words[next++ % std::size(words)]);
        ink += 5.5f * static_cast<float>(line.back().size());
      }
      if (joined) {
        std::string text = line[0];
        for (std::size_t k = 1; k < line.size(); ++k) text += "  " + line[k];
        items.push_back(testing::item(text, left, y, 106.0f, 11.0f));
        continue;
      }
      const float space = (106.0f - ink) / static_cast<float>(count - 1);
      float x = left;
      for (const std::string& w : line) {
        const float width = 5.5f * static_cast<float>(w.size());
        items.push_back(testing::item(w, x, y, width, 11.0f));
        x += width + space;
      }
    }
  }
  return items;
}

TEST(TablesProse, JustifiedColumnsWhoseWordsLineUpAreProse) {
  struct Case {
    std::size_t table_rows;
    bool joined;
    bool prose;
  };
  for (const Case& c : {Case{0, false, true}, Case{0, true, true}, Case{8, false, false}}) {
    const std::vector<text::TextItem> items = justified_columns(c.table_rows, c.joined);
    std::vector<const TextItem*> refs;
    for (const auto& it : items) refs.push_back(&it);
    EXPECT_EQ(is_prose_in_columns(refs), c.prose) << c.table_rows << " " << c.joined;
    if (c.prose) EXPECT_TRUE(detect_heuristic_tables(items, false, 11.0f).empty());
  }
}

// A footnote in small print, two lines set justified: one gap between its
// words, a wider one after a stop, a note mark raised before the first
// word. Its words line up by chance on the two lines: no table. The same
// words spread by a table's gutters, which follow the cells' widths, are a
// table.
TEST(TablesProse, JustifiedFootnoteIsNoTable) {
  using testing::item;
  const std::vector<std::vector<std::pair<std::string, float>>> lines = {
      {{"Estimated", 44}, {"on", 10}, {"the", 14}, {"basis", 21}, {"of", 8}, {"Deutsche", 40},
       {"Bundesbank", 53}, {"(2009):", 30}, {"Geldvermogen", 62}, {"und", 17}},
      {{"Verbindlichkeiten", 76}, {"der", 14}, {"privaten", 36}, {"Haushalte.", 46}, {"Tabelle", 32},
       {"aus", 14}, {"der", 14}, {"Finanzierung", 70}, {"in", 9}, {"Zahlen", 30}}};
  for (const bool justified : {true, false}) {
    std::vector<text::TextItem> items = {item("14", 82, 178.4f, 8, 7)};
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const float y = 174.8f - 12.0f * static_cast<float>(l);
      float x = 91;
      for (std::size_t w = 0; w < lines[l].size(); ++w) {
        const auto& [word, width] = lines[l][w];
        // Justified: 13 after a word, 24 after a stop; a table: columns 60 apart.
        const float at = justified ? x : 91.0f + 60.0f * static_cast<float>(w);
        items.push_back(item(word, at, y, width, 10));
        x = at + width + (word.back() == ':' || word.back() == '.' ? 24.0f : 13.0f);
      }
    }
    EXPECT_EQ(detect_heuristic_tables(items, false, 12.0f).empty(), justified) << justified;
  }
}

}  // namespace
}  // namespace tarnwick::pdf::tables
