/*
 * Feeds single lines or short runs of lines to the Markdown readers and compares the results as
 * short strings. Tables, inlines and cells are rendered with dump; formula and comment fields are
 * joined with "|", and a refused line shows as "-". Table cases also check how many lines were
 * consumed, since that count tells a caller where to go on reading.
 */
#include "markdown/line_readers.hpp"

#include <gtest/gtest.h>

#include "ir_dump.hpp"

namespace tarnwick::markdown {
namespace {

using testing::dump;

// The count is optional, so a caller interested only in the table can leave it out.
std::string table_of(std::vector<std::string_view> lines, bool first_row_as_header,
                     std::size_t* consumed = nullptr) {
  TableBlock t = parse_table_block(lines, first_row_as_header);
  if (consumed) *consumed = t.consumed;
  return dump(t.table);
}

TEST(TableBlock, HeaderRowDelimiterAndEnd) {
  struct Case {
    std::vector<std::string_view> lines;
    bool first_row_as_header;
    std::string want;
    std::size_t consumed;
  };
  // With the flag true the first row stays data under synthetic headers; with false it supplies
  // the headers. A blank line, or a line not starting with "|", ends the table, so the first case
  // consumes 3 of its 5 lines. One delimiter row is dropped even after a data row, and a second
  // one becomes data. Synthetic headers follow the first row's width, and ragged rows keep their
  // own lengths.
  const Case cases[] = {
      {{"| A | B |", "|---|---|", "| 1 | 2 |", "", "| x |"}, false, "table(h=[A,B] rows=[[1,2]])", 3},
      {{"| A | B |", "|---|---|", "| 1 | 2 |", "", "| x |"}, true,
       "table(h=[Col1,Col2]* rows=[[A,B],[1,2]])", 3},
      {{"| a | b |", "| c | d |"}, false, "table(h=[a,b] rows=[[c,d]])", 2},
      {{"| a |", "| b |", "|---|", "|---|"}, false, "table(h=[a] rows=[[b],[---]])", 4},
      {{"### Sales"}, false, "table(cap=Sales h=[] rows=[])", 1},
      {{"### Sales", "other"}, true, "table(cap=Sales h=[Col1]* rows=[[]])", 1},
      {{"### "}, false, "table(cap= h=[] rows=[])", 1},
      {{"| a | b |", "|-|-|", "| 1 | 2 | 3 |", "| 4 |"}, true,
       "table(h=[Col1,Col2]* rows=[[a,b],[1,2,3],[4]])", 4},
      {{"| a |", " | b |"}, false, "table(h=[a] rows=[])", 1},
      // Delimiter rows: only "-", ":" and blanks, at least one "-" per piece.
      {{"| h |", "| :---: |", "| x |"}, false, "table(h=[h] rows=[[x]])", 3},
      {{"| h |", "| --- | x |"}, false, "table(h=[h] rows=[[---,x]])", 2},
      {{"| h |", "| |"}, false, "table(h=[h] rows=[[]])", 2},
      {{"| h |", "|||"}, false, "table(h=[h] rows=[[,]])", 2},
      // A header cell is unescaped once more than a data cell.
      {{"| x\\\\|y |", "| x\\\\|y |"}, false, "table(h=[x|y] rows=[[x\\|y]])", 2},
  };
  for (const Case& c : cases) {
    std::size_t consumed = 0;
    EXPECT_EQ(table_of(c.lines, c.first_row_as_header, &consumed), c.want) << c.lines[0];
    EXPECT_EQ(consumed, c.consumed) << c.lines[0];
  }
}

TEST(TableBlock, SplitRow) {
  struct Case {
    std::string_view line;
    std::vector<std::string> want;
  };
  // One bar is removed from each end before splitting, so "|| a ||" becomes "| a |" and gives
  // three pieces. A lone "|" gives one empty cell, and a backslash is kept unless a bar follows
  // it.
  const Case cases[] = {
      {"| a \\| b | c |", {"a | b", "c"}},
      {"a | b", {"a", "b"}},
      {"|| a ||", {"", "a", ""}},
      {"|", {""}},
      {"| a \\b |", {"a \\b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_table_row(c.line), c.want) << c.line;
}

TEST(Inlines, LinksAutolinksAndCells) {
  struct Case {
    std::string_view text;
    std::string want;
  };
  const Case cases[] = {
      {"see [docs](page.html) now", "p[\"see \" link(docs>page.html) \" now\"]"},
      {"<https://x.org/a>", "p[link(>https://x.org/a)]"},
      {"[](x)", "p[link(>x)]"},
      {"![Image: p](image)", "p[\"!\" link(Image: p>image)]"},
      {"[a]", "p[\"[a]\"]"},
      {"[a](b(c))", "p[link(a>b(c) \")\"]"},
      {"<ftp://x> <http://>", "p[\"<ftp://x> <http://>\"]"},
      {"", "p[\"\"]"},
      {"[a] [b](c)", "p[\"[a] \" link(b>c)]"},
      {"x <http://a[b](c)> y", "p[\"x \" link(>http://a[b](c)) \" y\"]"},
      {"[a](<http://x>)", "p[link(a><http://x>)]"},
      {"[[[a](b)", "p[link([[a>b)]"},
      {"[a](b", "p[\"[a](b\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(parse_inlines(c.text)), c.want) << c.text;

  EXPECT_EQ(dump(parse_cell_text("a<br>b")), "p[\"a\"]/p[\"b\"]");
  // A trailing break still opens a second, empty paragraph.
  EXPECT_EQ(dump(parse_cell_text("a<br>")), "p[\"a\"]/p[\"\"]");
  // The break tag is matched in lower case, so this remains one plain text and prints bare.
  EXPECT_EQ(dump(parse_cell_text("a<BR>b")), "a<BR>b");
}

TEST(Inlines, HostileInputStaysLinear) {
  // Every autolink opener lacks its ">": a matcher that searched afresh after
  // each link would rescan the rest of the line for each one.
  std::string text;
  // Each round adds one link and one text, hence 100000 inlines. At 14 characters a round,
  // rescanning to the end for each opener would take about 17 billion steps.
  for (int i = 0; i < 50000; ++i) text += "[x](y)<http://";
  std::vector<core::IrInline> in = parse_inlines(text);
  ASSERT_EQ(in.size(), 100000u);
  EXPECT_EQ(dump(in[0]), "link(x>y)");
  EXPECT_EQ(dump(in[99999]), "\"<http://\"");
}

TEST(FormulaAndCommentLines, Forms) {
  struct FormulaCase {
    std::string_view line;
    bool human;
    std::string want;  // "ref|formula" or "-"
  };
  // The two profiles refuse each other's form. The text in backticks must start with "=", which is
  // dropped, and needs at least one more character and no inner backtick. The reference is not
  // checked as a cell address: "A1==`=1`" gives "A1=", though a blank inside it is refused.
  const FormulaCase formulas[] = {
      {"[^f1]: A1 = `=SUM(B1:B2)`", true, "A1|SUM(B1:B2)"},
      {"[^f1]: A1 = `=SUM(B1:B2)`", false, "-"},
      {"A1=`=SUM(B1:B2)`", false, "A1|SUM(B1:B2)"},
      {"A1=`=SUM(B1:B2)`", true, "-"},
      {"A1=`SUM(B1)`", false, "-"},
      {"[^f1]: A1=`SUM(B1)`", true, "-"},
      {"[^f12]:A1==`=1`", true, "A1=|1"},
      {"[^f]: A1 = `=1`", true, "-"},
      {"A 1=`=1`", false, "-"},
      {"A1=`=`", false, "-"},
      {"A1=`=a`b`", false, "-"},
      {"`x=`=1`", false, "`x|1"},
  };
  for (const FormulaCase& c : formulas) {
    auto f = parse_formula_line(c.line, c.human);
    EXPECT_EQ(f ? f->cell_ref + "|" + f->formula : "-", c.want) << c.line;
  }

  struct CommentCase {
    std::string_view line;
    std::string want;  // "id|author|text" or "-"
  };
  // An id needs at least one character, so in "[^|a]" the bar belongs to the id instead of
  // starting the author. Escaped bars are restored in author and text, and trailing blanks of the
  // text survive.
  const CommentCase comments[] = {
      {"[^c1|Reviewer]: Hello", "c1|Reviewer|Hello"},
      {"[^c1]: Hello", "c1||Hello"},
      {"[^c1|]: Hi", "c1||Hi"},
      {"[^c1|A \\| B]: x \\| y  ", "c1|A | B|x | y  "},
      {"[^|a]: x", "|a||x"},
      {"[^c1]:", "c1||"},
      {"note: x", "-"},
      {"[^]: x", "-"},
      {"[^c1] x", "-"},
  };
  for (const CommentCase& c : comments) {
    auto m = parse_comment_line(c.line);
    EXPECT_EQ(m ? m->id + "|" + m->author + "|" + m->text : "-", c.want) << c.line;
  }

  EXPECT_EQ(unescape_pipes("a\\|b"), "a|b");
  // The literal is a\\|b. The first backslash precedes another backslash and stays; the second
  // precedes the bar and goes, leaving a\|b.
  EXPECT_EQ(unescape_pipes("a\\\\|b"), "a\\|b");
  EXPECT_EQ(unescape_pipes("a\\b"), "a\\b");
}

}  // namespace
}  // namespace tarnwick::markdown
