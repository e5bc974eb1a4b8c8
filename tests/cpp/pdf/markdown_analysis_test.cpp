#include <gtest/gtest.h>

#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/analysis.hpp"
#include "pdf/markdown/line_text.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::text_line;

LineAnalysis analyse(std::vector<text::TextLine>& lines, const StructRoleMap* roles = nullptr) {
  auto [out, a] = analyse_lines(std::move(lines), MarkdownOptions{}, roles);
  lines = std::move(out);
  return a;
}

TEST(AnalyseLines, DropCapFoldsIntoItsLine) {
  std::vector<text::TextLine> lines{text_line("he quick brown fox", 100, 700),
                                    text_line("T", 72, 690, 1, 40),
                                    text_line("jumps over", 72, 688)};
  analyse(lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(line_text(lines[0], false, false), "The quick brown fox");

  // No line of its page starts in lower case: the letter is dropped.
  std::vector<text::TextLine> alone{text_line("Upper start", 100, 700),
                                    text_line("W", 72, 690, 1, 40),
                                    text_line("lower on page two", 72, 688, 2)};
  analyse(alone);
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_EQ(line_text(alone[0], false, false), "Upper start");
  EXPECT_EQ(line_text(alone[1], false, false), "lower on page two");
}

TEST(AnalyseLines, BrokenHeadingMerged) {
  auto body = [](float y) { return text_line("plain body text", 72, y); };
  std::vector<text::TextLine> lines{text_line("One two three four", 72, 740, 1, 18),
                                    text_line("five six seven eight nine", 72, 720, 1, 18),
                                    body(690), body(678), body(666)};
  analyse(lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(line_text(lines[0], false, false), "One two three four five six seven eight nine");

  std::vector<text::TextLine> long_ones{
      text_line("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11", 72, 740, 1, 18),
      text_line("v1 v2 v3 v4 v5 v6 v7 v8 v9 v10", 72, 720, 1, 18), body(690), body(678)};
  analyse(long_ones);
  EXPECT_EQ(long_ones.size(), 4u);
}

TEST(AnalyseLines, TitleSteppingDownInSizeMerged) {
  auto body = [](float y) { return text_line("plain body text", 72, y); };
  auto title = [](const char* text, float x, float y, float size, const char* face) {
    auto l = text_line(text, x, y, 1, size);
    l.items[0].base_font = face;
    return l;
  };
  struct Case {
    const char* name;
    text::TextLine lower;
    std::size_t lines;
  };
  const Case cases[] = {
      {"same face, a little smaller", title("Support in DB2", 72, 700, 30, "Cond-Bold"), 4},
      {"much smaller: a subtitle", title("Support in DB2", 72, 700, 24, "Cond-Bold"), 5},
      {"another face", title("Support in DB2", 72, 700, 30, "Serif"), 5},
      {"another left edge", title("Support in DB2", 120, 700, 30, "Cond-Bold"), 5},
      {"larger below", title("Support in DB2", 72, 700, 36, "Cond-Bold"), 5},
      {"further down than its spacing", title("Support in DB2", 72, 690, 30, "Cond-Bold"), 5},
      {"a numbered section below", title("2.1 Support in DB2", 72, 700, 30, "Cond-Bold"), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<text::TextLine> lines{title("Row and Column Access", 72, 738, 33, "Cond-Bold"),
                                      c.lower, body(650), body(638), body(626)};
    analyse(lines);
    EXPECT_EQ(lines.size(), c.lines);
    if (c.lines == 4) {
      EXPECT_EQ(line_text(lines[0], false, false), "Row and Column Access Support in DB2");
    }
  }
}

TEST(AnalyseLines, BoldPhraseOverTwoLinesMerged) {
  auto bold = [](const char* text, float x, float y) {
    return line({testing::styled(item(text, x, y, 300, 11), true, false)});
  };
  auto body = [](float y) { return text_line("plain body text", 72, y); };
  // Near the body size, so no heading by size: the phrase decides.
  std::vector<text::TextLine> lines{bold("Information Residing on Systems at the", 108, 700),
                                    bold("Direction of Users", 144, 686), body(660), body(648),
                                    body(636)};
  analyse(lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(line_text(lines[0], false, false),
            "Information Residing on Systems at the Direction of Users");
  // A bold line that ends its phrase stays a line of its own.
  std::vector<text::TextLine> whole{bold("Information Residing on Systems", 108, 700),
                                    bold("Direction of Users", 144, 686), body(660), body(648),
                                    body(636)};
  analyse(whole);
  EXPECT_EQ(whole.size(), 5u);
}

TEST(AnalyseLines, BodySizeCountsTexNinePointText) {
  // A paper set in TeX's 9 points (8.966 of the page's points) with section
  // heads at 10.9: the running text is the body, not the heads.
  std::vector<text::TextLine> paper{text_line("1. Introduction", 72, 720, 1, 10.9f)};
  for (int k = 0; k < 6; ++k) {
    paper.push_back(text_line("running text of the paper", 72, 700 - 10 * k, 1, 8.9664f));
  }
  EXPECT_NEAR(analyse(paper).body_size, 8.9f, 1e-4);
  // Smaller print decides nothing, however much of it there is: without a
  // line of 9 points or more the body is 12, and a lone larger line sets it.
  std::vector<text::TextLine> notes{text_line("body text here", 72, 720, 1, 10.0f)};
  for (int k = 0; k < 6; ++k) notes.push_back(text_line("a footnote", 72, 100 - 9 * k, 1, 8.0f));
  EXPECT_FLOAT_EQ(analyse(notes).body_size, 10.0f);
  std::vector<text::TextLine> small;
  for (int k = 0; k < 6; ++k) small.push_back(text_line("running text", 72, 700 - 10 * k, 1, 8.0f));
  EXPECT_FLOAT_EQ(analyse(small).body_size, 12.0f);
  small.push_back(text_line("a line of eight words set large here", 72, 720, 1, 14.4f));
  const LineAnalysis a = analyse(small);
  EXPECT_FLOAT_EQ(a.body_size, 14.4f);
  EXPECT_EQ(a.total, 1u);
  // The size is weighed by the text of the lines: a page of many short index
  // entries does not outweigh fewer lines of prose.
  std::vector<text::TextLine> index;
  for (int k = 0; k < 5; ++k) {
    index.push_back(text_line("One memory generally follows all fresh surveys. An owner changes", 72,
                              700 - 14 * k, 1, 12.0f));
  }
  for (int k = 0; k < 12; ++k) index.push_back(text_line("bank card, 113", 72, 700 - 10 * k, 2, 9.0f));
  EXPECT_FLOAT_EQ(analyse(index).body_size, 12.0f);
}

TEST(AnalyseLines, ParagraphGap) {
  std::vector<text::TextLine> few{text_line("a b", 72, 700), text_line("c d", 72, 688)};
  EXPECT_FLOAT_EQ(analyse(few).para_gap, 18.0f);
  std::vector<text::TextLine> lines;
  float y = 700;
  for (float gap : {0.0f, 12.0f, 12.0f, 13.0f, 14.0f, 30.0f}) {
    y -= gap;
    lines.push_back(text_line("body words here", 72, y));
  }
  EXPECT_NEAR(analyse(lines).para_gap, 16.9f, 1e-4);
  // Minutes: paragraphs of a line or two, so that most gaps part them. The
  // median (27) is a paragraph's gap, more than 1.5 times the gap a quarter
  // of the way up (13.4, the lines' pitch), which sets the paragraph gap.
  lines.clear();
  y = 700;
  for (float gap : {0.0f, 13.4f, 27.0f, 13.4f, 27.0f, 13.4f, 27.0f, 27.0f}) {
    y -= gap;
    lines.push_back(text_line("body words here", 72, y, 1, 11.0f));
  }
  EXPECT_NEAR(analyse(lines).para_gap, 1.3f * 13.4f, 1e-3);
}

// Where a table is written between two lines the space it fills is no
// gap between lines; a table set across from neither line leaves the gap.
TEST(AnalyseLines, ParagraphGapSkipsTheRoomOfATable) {
  auto lines_with_table = [] {
    std::vector<text::TextLine> lines;
    float y = 700;
    for (float gap : {0.0f, 12.0f, 12.0f, 13.0f, 14.0f, 30.0f, 90.0f}) {
      y -= gap;
      lines.push_back(text_line("body words here", 72, y));
    }
    return lines;
  };
  const float table_top = 700 - 81 - 5;  // just below the sixth line
  struct Case {
    const char* name;
    PlacedBlock table;
    float para_gap;
  };
  const Case cases[] = {{"under the lines", {table_top, "| a |", 72, 300}, 16.9f},
                        {"of no known extent", {table_top, "| a |"}, 16.9f},
                        {"in another column", {table_top, "| a |", 320, 540}, 1.3f * 14.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlocksByPage tables{{1u, {c.table}}};
    const BlocksByPage* placed[] = {&tables};
    auto [out, a] = analyse_lines(lines_with_table(), MarkdownOptions{}, nullptr, placed);
    EXPECT_NEAR(a.para_gap, c.para_gap, 1e-3);
  }
}

TEST(AnalyseLines, ShortHeadings) {
  std::vector<text::TextLine> lines;
  lines.push_back(text_line("Results Overview", 72, 760));
  lines.push_back(text_line("Notes on the", 72, 720));
  lines.push_back(text_line("Items, more,", 72, 680));
  // A section number of two levels numbers a heading; a measure or a
  // one-level number opens a list item.
  lines.push_back(text_line("5.1 Hyper Parameter Optimization", 72, 620));
  lines.push_back(text_line("3.5 kg of flour", 72, 580));
  lines.push_back(text_line("2. Second Step", 72, 540));
  lines.push_back(text_line("2.1.7 Verifying usage", 72, 500));
  for (int i = 0; i < 20; ++i) {
    lines.push_back(text_line("a long body line of text", 72, 460 - 12 * static_cast<float>(i)));
  }
  auto a = analyse(lines);
  EXPECT_EQ(a.short_headings, (std::set<std::size_t>{0, 3, 6}));

  // More than a quarter of the page: none counts.
  std::vector<text::TextLine> crowded{text_line("First Heading", 72, 760),
                                      text_line("Second Heading", 72, 700),
                                      text_line("body line one", 72, 640),
                                      text_line("body line two", 72, 628)};
  EXPECT_TRUE(analyse(crowded).short_headings.empty());
}

TEST(AnalyseLines, OverusedHeadingRolesSuppressed) {
  StructRoleMap roles;
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 20; ++i) {
    auto it = item("tagged text line", 72, 700 - 12 * static_cast<float>(i), 96);
    it.mcid = i;
    roles[1][i] = StructRole::standard(i % 5 == 0 ? StructRole::Kind::H2 : StructRole::Kind::P);
    lines.push_back(line({it}));
  }
  EXPECT_EQ(analyse(lines, &roles).suppressed_levels, (std::set<int>{2}));
  // 3 of 20 is not more than 15 %.
  ASSERT_EQ(lines.size(), 20u);
  roles[1][5] = StructRole::standard(StructRole::Kind::P);
  EXPECT_TRUE(analyse(lines, &roles).suppressed_levels.empty());
}

TEST(AnalyseLines, PageMargins) {
  auto three = [](float x, float y, float right) {
    return line({item("a", x, y, 10), item("b", x + 20, y, 10), item("c", right - 10, y, 10)});
  };
  std::vector<text::TextLine> lines{three(72, 700, 500), three(73, 688, 510), three(150, 676, 400),
                                    three(72, 664, 520), text_line("two items only", 10, 650, 2),
                                    three(72, 640, 500)};
  lines.back().page = 2;
  for (auto& it : lines.back().items) it.page = 2;
  auto a = analyse(lines);
  ASSERT_EQ(a.page_margins.count(1), 1u);
  EXPECT_EQ(a.page_margins.count(2), 0u);
  const PageMargins& m = a.page_margins[1];
  EXPECT_FLOAT_EQ(m.left, 70.0f);  // keys 14, 15, 30, 14: 14 wins
  EXPECT_FLOAT_EQ(m.left_share, 0.75f);
  EXPECT_FLOAT_EQ(m.width, 520.0f - 70.0f);
  EXPECT_FLOAT_EQ(m.centre, 70.0f + 225.0f);
  EXPECT_FALSE(m.two_left_margins);
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
