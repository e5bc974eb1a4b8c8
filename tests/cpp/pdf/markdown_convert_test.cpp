#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/convert.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::text_line;

std::string convert(std::vector<text::TextLine> lines, BlocksByPage tables = {},
                    BlocksByPage images = {}, const MarkdownOptions& options = {}) {
  return convert_lines(std::move(lines), options, std::move(tables), std::move(images), {}, nullptr);
}

TEST(ConvertLines, Empty) {
  EXPECT_EQ(convert({}), "");
}

TEST(ConvertLines, PagesParagraphsAndLists) {
  std::vector<text::TextLine> lines{
      text_line("Hello world", 72, 700), text_line("second line", 72, 688),
      text_line("- one", 72, 700, 2),    text_line("- two", 72, 688, 2),
      text_line("• three", 72, 676, 2),
  };
  EXPECT_EQ(convert(lines),
            "<!-- Page 1 -->\n\nHello world second line\n\n<!-- Page 2 -->\n\n- one\n- two\n- "
            "three\n");
  MarkdownOptions no_markers;
  no_markers.page_markers = false;
  EXPECT_EQ(convert(lines, {}, {}, no_markers),
            "Hello world second line\n\n- one\n- two\n- three\n");
}

TEST(ConvertLines, ItemSetAsAParagraphRunsOnAtTheMargin) {
  MarkdownOptions no_markers;
  no_markers.page_markers = false;
  // A numbered item indented like a paragraph's first line, its sentence
  // running on at the margin left of its marker: one item. The next
  // paragraph, indented again, stands apart.
  std::vector<text::TextLine> lines{
      text_line("(1) In the Operating Procedures chapter,", 80, 700),
      text_line("revise the General paragraph to include", 72, 689),
      text_line("the information in figure 1.", 72, 678),
      text_line("For service information identified here,", 80, 667),
      text_line("contact the maker.", 72, 656),
  };
  EXPECT_EQ(convert(lines, {}, {}, no_markers),
            "- (1) In the Operating Procedures chapter, revise the General paragraph to include "
            "the information in figure 1.\n\nFor service information identified here, contact "
            "the maker.\n");
  // An item whose line ends a phrase: the line at the margin is a paragraph.
  lines = {text_line("- Fax: 555-0100.", 80, 700), text_line("Other text follows here.", 72, 689)};
  EXPECT_EQ(convert(lines, {}, {}, no_markers), "- Fax: 555-0100.\n\nOther text follows here.\n");
}

TEST(ConvertLines, BlocksGoAboveTheFirstLineBelowThem) {
  BlocksByPage tables;
  tables[1].push_back({650, "| a |\n|---|\n"});
  tables[1].push_back({600, "| b |\n|---|\n"});  // same y as the line: waits for the flush
  std::vector<text::TextLine> lines{text_line("Above text", 72, 700),
                                    text_line("Below text", 72, 600)};
  EXPECT_EQ(convert(lines, tables),
            "<!-- Page 1 -->\n\nAbove text\n\n| a |\n|---|\n\nBelow text\n\n| b |\n|---|\n");
}

// Two columns read one after the other: left at x 72, right at x 320, lines
// 12 units apart from `top` down.
std::vector<text::TextLine> two_columns(float left_top, float right_top) {
  std::vector<text::TextLine> lines;
  for (int k = 0; k < 6; ++k) {
    lines.push_back(text_line("left " + std::to_string(k + 1), 72, left_top - 12.0f * k));
  }
  for (int k = 0; k < 6; ++k) {
    lines.push_back(text_line("right " + std::to_string(k + 1), 320, right_top - 12.0f * k));
  }
  return lines;
}

TEST(ConvertLines, BlocksBesideAnotherColumnFollowTheirOwnColumn) {
  const char* table = "| t |\n|---|\n";
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
    PlacedBlock block;
    std::string expected;
  };
  // The table after the whole left column, or where the left column's
  // text reaches it.
  const std::string between_columns =
      "left 1 left 2 left 3 left 4 left 5 left 6\n\n| t |\n|---|\n\n"
      "right 1 right 2 right 3 right 4 right 5 right 6\n";
  const std::string inside_left =
      "left 1 left 2 left 3\n\n| t |\n|---|\n\nleft 4 left 5 left 6\n\n"
      "right 1 right 2 right 3 right 4 right 5 right 6\n";
  std::vector<text::TextLine> narrow;  // one column of short lines beside the block
  for (int k = 0; k < 6; ++k) {
    narrow.push_back(text_line("line " + std::to_string(k + 1), 72, 700.0f - 12.0f * k));
  }
  const Case cases[] = {
      {"right-column table below right text",
       two_columns(700, 700),
       {670, table, 320, 500},
       "left 1 left 2 left 3 left 4 left 5 left 6\n\nright 1 right 2 right 3\n\n| t |\n|---|\n\n"
       "right 4 right 5 right 6\n"},
      {"table opening the right column",
       two_columns(700, 660),
       {690, table, 320, 500},
       between_columns},
      // The left column ends above the table: it goes where the reading
      // moves on to the right column, also with nothing below it.
      {"table ending the left column",
       two_columns(700, 660),
       {630, table, 72, 200},
       between_columns},
      {"table ending the left column, nothing below it",
       two_columns(700, 900),
       {630, table, 72, 200},
       between_columns},
      {"left-column table",
       two_columns(700, 700),
       {670, table, 72, 200},
       inside_left},
      // Across both columns, and beside a single column, the block goes
      // before the first line below it.
      {"table across the columns",
       two_columns(700, 700),
       {670, table, 72, 500},
       inside_left},
      {"table beside one column",
       narrow,
       {670, table, 320, 500},
       "line 1 line 2 line 3\n\n| t |\n|---|\n\nline 4 line 5 line 6\n"},
      {"table without an x range",
       two_columns(700, 700),
       {670, table},
       inside_left},
  };
  MarkdownOptions options;
  options.page_markers = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlocksByPage tables;
    tables[1].push_back(c.block);
    EXPECT_EQ(convert(c.lines, tables, {}, options), c.expected);
  }
}

TEST(ConvertLines, BlocksOfPagesWithoutLines) {
  BlocksByPage tables;
  tables[2].push_back({500, "| t |\n|---|\n"});
  BlocksByPage images;
  images[2].push_back({700, "![Image: x](image)\n"});
  images[5].push_back({700, "![Image: y](image)\n"});
  std::vector<text::TextLine> lines{text_line("One text", 72, 700, 1),
                                    text_line("Three text", 72, 700, 3)};
  EXPECT_EQ(convert(lines, tables, images),
            "<!-- Page 1 -->\n\nOne text\n\n<!-- Page 2 -->\n\n| t |\n|---|\n\n![Image: "
            "x](image)\n\n<!-- Page 3 -->\n\nThree text\n\n<!-- Page 5 -->\n\n![Image: "
            "y](image)\n");
  // No lines at all: the blocks alone under their pages' markers, tables
  // before images.
  EXPECT_EQ(convert({}, tables, images),
            "<!-- Page 2 -->\n\n| t |\n|---|\n\n![Image: x](image)\n\n<!-- Page 5 "
            "-->\n\n![Image: y](image)\n");
}

TEST(ConvertLines, CodeFontsAndTableOfContents) {
  auto code = [](const char* t, float y) {
    auto l = text_line(t, 72, y);
    l.items[0].font_name = "CourierNew";
    return l;
  };
  std::vector<text::TextLine> lines{
      text_line("Intro text", 72, 700), text_line("Chapter 1 ..... 5", 72, 688),
      text_line("Chapter 2 ..... 9", 72, 676), code("int  x = 1;", 664),
      code("return x;", 652), text_line("After the code", 72, 640)};
  EXPECT_EQ(convert(lines),
            "<!-- Page 1 -->\n\nIntro text\nChapter 1 ... 5\nChapter 2 ... 9\n\n```\nint x = "
            "1;\nreturn x;\n```\n\nAfter the code\n");
}

// Lines one pitch apart from y 700 down, each at its own x.
std::vector<text::TextLine> column(std::vector<std::pair<const char*, float>> rows) {
  std::vector<text::TextLine> lines;
  float y = 700.0f;
  for (const auto& [text, x] : rows) {
    lines.push_back(text_line(text, x, y));
    y -= 12.0f;
  }
  return lines;
}

std::string convert_plain(std::vector<text::TextLine> lines) {
  MarkdownOptions options;
  options.page_markers = false;
  return convert(std::move(lines), {}, {}, options);
}

TEST(ConvertLines, SpacedDotLeadersAreContentsLines) {
  // Spaced leaders mark contents lines; a full stop and a spaced ellipsis
  // inside a sentence do not.
  const auto lines = column({{"Notices . . . . . . . . vii", 72},
                             {"Trademarks . . . . . . viii", 72},
                             {"He said it was wrong. . . . He is not", 72},
                             {"a tree hugger.", 72}});
  EXPECT_EQ(convert_plain(lines),
            "Notices . . . . . . . . vii\nTrademarks . . . . . . viii\n"
            "He said it was wrong. . . . He is not a tree hugger.\n");
}

TEST(ConvertLines, HeadingsBySize) {
  std::vector<text::TextLine> lines{text_line("Big Title Here", 72, 750, 1, 24)};
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("body text line", 72, 700 - 12 * static_cast<float>(i)));
  }
  std::string md = convert(lines);
  EXPECT_EQ(md.substr(0, 35), "<!-- Page 1 -->\n\n# Big Title Here\n\n");
}

TEST(ConvertLines, RunOfBoldPhrasesMakesNoHeadings) {
  // Bold 12-point lines over 10-point running text. Wrapped at a pitch of
  // 14 with wider gaps between them, they make three phrases in a row (a
  // sidebar's key points): none heads any text, none is a heading. One
  // heading wrapped over three lines at one pitch stays a heading.
  auto bold = [](std::string text, float y) {
    return line({testing::styled(item(std::move(text), 27, y, 100, 12), true, false)});
  };
  auto page = [&](std::vector<std::pair<std::string, float>> phrases) {
    std::vector<text::TextLine> lines;
    for (auto& [text, y] : phrases) lines.push_back(bold(text, y));
    for (int i = 0; i < 12; ++i) {
      lines.push_back(text_line("running text of the page goes on", 150,
                                380 - 12 * static_cast<float>(i)));
    }
    return convert(lines);
  };
  std::string md = page({{"Implement roles and", 541},
                         {"separation of duties", 527},
                         {"Leverage row", 499},
                         {"permissions on the", 485},
                         {"database", 471},
                         {"Protect columns by", 443},
                         {"defining column", 429},
                         {"masks", 415}});
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  EXPECT_NE(md.find("**Implement roles and separation of duties**"), std::string::npos) << md;
  md = page({{"Explanation of Certain Provisions for", 541},
             {"Alternative Methods of Compliance", 527},
             {"Approved for This Proposal", 513}});
  EXPECT_NE(md.find("# Explanation of Certain Provisions for"), std::string::npos) << md;
}

TEST(ConvertLines, LinesOfRunningTextAreNoHeadings) {
  // A page of 12-point prose in a document whose many 9-point lines (an
  // index) set the body size: the prose's first line, carried on in lower
  // case by the line below, is running text, not a heading by its size.
  std::vector<text::TextLine> lines{
      text_line("Weight of Absolute Plant", 47, 765, 1, 24),
      text_line("One memory generally follows all fresh surveys. An owner changes dry", 47, 736, 1, 12),
      text_line("primary plant applied this train within every delay, and some more", 47, 721.6f, 1, 12),
      text_line("dark codes within this minute.", 47, 707.2f, 1, 12)};
  for (int i = 0; i < 12; ++i) {
    lines.push_back(text_line("absolute land, 85", 47, 738 - 10.8f * static_cast<float>(i), 2, 9));
  }
  std::string md = convert(lines);
  EXPECT_NE(md.find("# Weight of Absolute Plant\n\nOne memory generally follows all fresh surveys. "
                    "An owner changes dry primary plant"),
            std::string::npos)
      << md;
  // Bold lines at the body size: a lead that ends on a full stop and runs
  // into its paragraph, and a line opening in lower case, head nothing; a
  // bold line on its own over its paragraph does.
  auto bold = [](std::string text, float y) {
    return line({testing::styled(item(std::move(text), 72, y, 130), true, false)});
  };
  auto body = [](float top, int n) {
    std::vector<text::TextLine> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(text_line("Text of the paragraph goes on", 72, top - 12 * static_cast<float>(i)));
    }
    return out;
  };
  for (const auto& [lead, heading] : std::vector<std::pair<std::string, bool>>{
           {"Periods Ancient Library.", false}, {"locates the plain packages", false},
           {"Periods Ancient Library", true},
           // One bold word over its paragraph is a section's title; a label is not.
           {"Results", true}, {"Total:", false}}) {
    std::vector<text::TextLine> page = body(760, 4);
    page.push_back(bold(lead, 700));
    for (auto& l : body(686, 4)) page.push_back(std::move(l));
    md = convert(page);
    EXPECT_EQ(md.find("# " + lead) != std::string::npos, heading) << md;
  }
}

TEST(ConvertLines, LineBackAtTheBulletOpensAParagraph) {
  // Bulleted items whose bullet stands in one run with their text; the line
  // after the last item, back at the bullet and one pitch below, is a
  // paragraph of its own once the item ended its sentence.
  std::vector<text::TextLine> lines{
      text_line("\u2022 All cycles showed its piece from a full degree.", 55, 773.5f),
      text_line("\u2022 Its measure received those private waters.", 55, 757),
      text_line("Regional motor mentions the article, because a modern cloud", 55, 740.5f),
      text_line("expresses our public soil between all late frames.", 55, 724)};
  std::string md = convert(lines);
  EXPECT_NE(md.find("- Its measure received those private waters.\n\nRegional motor"),
            std::string::npos)
      << md;
  // So is the line after an item of a few words that ends no sentence
  // (phrases in a list), but not the line an item wrapped into at the
  // block's edge.
  lines[1] = text_line("\u2022 Its measure of private waters", 55, 757);
  md = convert(lines);
  EXPECT_NE(md.find("- Its measure of private waters\n\nRegional motor"), std::string::npos) << md;
  lines[1] = text_line("\u2022 Its measure received those private waters of the bright", 55, 757);
  md = convert(lines);
  EXPECT_NE(md.find("- Its measure received those private waters of the bright Regional motor"),
            std::string::npos)
      << md;
  // An item that goes on in lower case at the bullet is still one item.
  lines[1] = text_line("\u2022 Its measure received those private waters.", 55, 757);
  lines[2] = text_line("and the regional motor mentions the article", 55, 740.5f);
  md = convert(lines);
  EXPECT_NE(md.find("- Its measure received those private waters. and the regional motor"),
            std::string::npos)
      << md;
}

TEST(ConvertLines, BoldBulletBecomesHyphenItem) {
  auto l = line({testing::styled(item("• Bold item", 72, 700, 60), true, false)});
  EXPECT_EQ(convert({l}), "<!-- Page 1 -->\n\n- **Bold item**\n");
  EXPECT_EQ(convert({text_line("1. First", 72, 700)}), "<!-- Page 1 -->\n\n1. First\n");
}

TEST(ConvertLines, SplitPageColumnJumpStartsAParagraph) {
  std::vector<text::TextLine> lines{text_line("left column text", 72, 700),
                                    text_line("right column text", 320, 700)};
  EXPECT_EQ(convert_lines(lines, {}, {}, {}, {1}, nullptr),
            "<!-- Page 1 -->\n\nleft column text\n\nright column text\n");
  EXPECT_EQ(convert(lines), "<!-- Page 1 -->\n\nleft column text right column text\n");
}

TEST(ConvertLines, OverusedHeadingRoleIsNoHeading) {
  auto tagged = [](int h2_every) {
    StructRoleMap roles;
    std::vector<text::TextLine> lines;
    for (int i = 0; i < 20; ++i) {
      auto it = item("tagged line " + std::to_string(i), 72, 700 - 12 * static_cast<float>(i), 70);
      it.mcid = i;
      roles[1][i] = StructRole::standard(i % h2_every == 0 ? StructRole::Kind::H2
                                                           : StructRole::Kind::P);
      lines.push_back(line({it}));
    }
    return convert_lines(lines, {}, {}, {}, {}, &roles);
  };
  std::string trusted = tagged(7);  // 3 of 20 lines are H2
  EXPECT_NE(trusted.find("## tagged line 7\n"), std::string::npos) << trusted;
  std::string overused = tagged(5);  // 4 of 20
  EXPECT_EQ(overused.find("## "), std::string::npos) << overused;
}

TEST(ConvertLines, IndexEntriesStandApartAndWrappedLinesJoinThem) {
  // Entries at x 72, sub-entries at 82, wrapped lines at 92: a wrap follows
  // a comma or an open parenthesis; "Brown" ends near the edge but on a
  // page number.
  const auto lines = column({{"Barlow, Joel, 8", 72},
                             {"Barnes & Noble, 147", 72},
                             {"books:", 72},
                             {"English copyright law developed for,", 82},
                             {"85-94", 92},
                             {"on Internet, 143, 144", 82},
                             {"British Parliament, 86, 87, 89-90, 91-92,", 72},
                             {"94", 92},
                             {"advertising, 36, 45-46, 127, 145-46, 167\u2013", 72},
                             {"68, 321n", 92},
                             {"Brown, John Seely, 45, 46, 47, 127", 72},
                             {"Bromberg, Dan, 230", 72},
                             {"CARP (Copyright Arbitration Royalty", 72},
                             {"Panel), 324n", 92},
                             {"Casablanca, 148", 72}});
  // The groups of entries above and below a gap, of lines of about one
  // length, take the edge of the list beside them.
  std::vector<text::TextLine> groups{text_line("Bunyan, John, 93", 72, 760),
                                     text_line("Burdick, Quentin, 60", 72, 748)};
  groups.insert(groups.end(), lines.begin(), lines.end());
  float y = groups.back().y - 36.0f;
  for (const char* entry : {"Olafson, Steve, 310n", "Olson, Theodore, 240", "Oppenheimer, Matt, 51",
                            "Orwell, George, 1089"}) {
    groups.push_back(text_line(entry, 72, y));
    y -= 12.0f;
  }
  EXPECT_EQ(convert_plain(groups),
            "Bunyan, John, 93\n\nBurdick, Quentin, 60\n\n"
            "Barlow, Joel, 8\n\nBarnes & Noble, 147\n\nbooks:\n\n"
            "English copyright law developed for, 85-94\n\non Internet, 143, 144\n\n"
            "British Parliament, 86, 87, 89-90, 91-92, 94\n\n"
            "advertising, 36, 45-46, 127, 145-46, 167\u2013 68, 321n\n\n"
            "Brown, John Seely, 45, 46, 47, 127\n\nBromberg, Dan, 230\n\n"
            "CARP (Copyright Arbitration Royalty Panel), 324n\n\nCasablanca, 148\n\n"
            "Olafson, Steve, 310n\n\nOlson, Theodore, 240\n\nOppenheimer, Matt, 51\n\n"
            "Orwell, George, 1089\n");
}

// A column of lines (text and x) and the Markdown it gives.
struct ColumnCase {
  const char* name;
  std::vector<std::pair<const char*, float>> rows;
  std::string expected;
};

TEST(ConvertLines, RunningTextOfShortLinesStaysOneParagraph) {
  const std::vector<ColumnCase> cases{
      // Ragged lines: the next first word would not have fitted.
      {"ragged",
       {{"The quick brown fox", 72},
        {"jumps over the lazy", 72},
        {"dog and then runs", 72},
        {"away to the woods.", 72}},
       "The quick brown fox jumps over the lazy dog and then runs away to the woods.\n"},
      // Room enough, but the sentence runs on in lower case.
      {"runs on",
       {{"A long opening line that sets the right edge here", 72},
        {"so see", 72},
        {"below for the details.", 72}},
       "A long opening line that sets the right edge here so see below for the details.\n"},
      // A footnote mark on a line of its own stays with its note.
      {"lone mark",
       {{"1", 72}, {"Pub. L. No. 105-304, 112 Stat. 2860 (Oct. 28, 1998).", 72}},
       "1 Pub. L. No. 105-304, 112 Stat. 2860 (Oct. 28, 1998).\n"},
      // A reference after a comma does not end the line's sentence.
      {"reference mark",
       {{"It is used in Thunderbird and in browsers such as", 72},
        {"Chrome,[14]", 72},
        {"Firefox for Android and SeaMonkey.", 72}},
       "It is used in Thunderbird and in browsers such as Chrome,[14] Firefox for Android and "
       "SeaMonkey.\n"},
      // A line that ends in a number, or holds only one, cuts no paragraph.
      {"number line",
       {{"para line one is here", 72}, {"12", 72}, {"para line three", 72}},
       "para line one is here 12 para line three\n"},
      {"label and figure",
       {{"Total:", 72}, {"42", 72}, {"para line three", 72}},
       "Total: 42 para line three\n"},
      {"figure broken at its comma",
       {{"1,", 72}, {"000", 72}, {"para line three", 72}},
       "1, 000 para line three\n"},
      // A shorter line that stops on a figure or a mark, carried on in lower case.
      {"line ending in a year",
       {{"The first line of a paragraph that runs along the page", 72},
        {"and the second line ends in the year 2012", 72},
        {"and a line below it that continues the sentence", 72}},
       "The first line of a paragraph that runs along the page and the second line ends in the "
       "year 2012 and a line below it that continues the sentence\n"},
      {"line ending in a label's figure",
       {{"Paragraph line above the text", 72}, {"Total: 42", 72},
        {"paragraph line below the text", 72}},
       "Paragraph line above the text Total: 42 paragraph line below the text\n"},
      {"line ending in a percentage",
       {{"The first line of a paragraph that runs along the page", 72},
        {"and the rate rose by 12%", 72},
        {"and a line below it that continues the sentence", 72}},
       "The first line of a paragraph that runs along the page and the rate rose by 12% and a "
       "line below it that continues the sentence\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_plain(column(c.rows)), c.expected) << c.name;
  }
  // A raised line (a superscript set on a line of its own) between two
  // lines of one paragraph.
  std::vector<text::TextLine> raised{text_line("para line one is here", 72, 700),
                                     text_line("2", 200, 694, 1, 6.0f),
                                     text_line("para line three", 72, 688)};
  EXPECT_EQ(convert_plain(raised), "para line one is here 2 para line three\n");
}

TEST(ConvertLines, HeadingsAndGapsAgainstTheBodySize) {
  // Two 18-point lines too long together to be one heading stay two headings.
  std::vector<text::TextLine> heads{
      text_line("One two three four five six seven eight nine ten eleven", 72, 760, 1, 18),
      text_line("one two three four five six seven eight nine ten", 72, 740, 1, 18)};
  for (int i = 0; i < 6; ++i) {
    heads.push_back(text_line("the body text of the page runs on", 72, 700 - 12 * static_cast<float>(i)));
  }
  const std::string md = convert_plain(heads);
  EXPECT_EQ(md.substr(0, md.find("the body")),
            "# One two three four five six seven eight nine ten eleven\n\n"
            "# one two three four five six seven eight nine ten\n\n");
  // Small print does not set the body size: a line of 14.4 points among
  // 8-point lines is the body, no heading; and without a size counted the
  // body is 12, so 8-point lines 20 apart are one paragraph.
  std::vector<text::TextLine> small;
  for (int i = 0; i < 4; ++i) {
    small.push_back(text_line("small print", 72, 700 - 20 * static_cast<float>(i), 1, 8));
  }
  EXPECT_EQ(convert_plain(small), "small print small print small print small print\n");
  small.insert(small.begin(), text_line("a line of eight words set large here", 72, 740, 1, 14.4f));
  EXPECT_EQ(convert_plain(small).find('#'), std::string::npos) << convert_plain(small);
}

TEST(ConvertLines, NumberOpeningAWrappedLineRunsOn) {
  const std::vector<ColumnCase> cases{
      // A full line wraps into a date at the paragraph's margin.
      {"date",
       {{"The employee tax rate for social security is", 72},
        {"2013. The employer rate remains the same and", 72},
        {"it ends.", 72}},
       "The employee tax rate for social security is 2013. The employer rate remains the same and "
       "it ends.\n"},
      // A paragraph's indented first line opened by a date wraps on at the
      // margin left of it.
      {"indented first line",
       {{"2020.3.30. At midnight the count of the cases", 82},
        {"stood at nine thousand six hundred and sixty", 72},
        {"one.", 72}},
       "2020.3.30. At midnight the count of the cases stood at nine thousand six hundred and "
       "sixty one.\n"},
      // A note's number hung out left of the margin opens the next note.
      {"hung note number",
       {{"ran on for fourteen years; see Act, 1 stat. 124.", 72},
        {"10. Few holders chose to renew a copyright then", 60},
        {"and so it ended.", 72}},
       "ran on for fourteen years; see Act, 1 stat. 124.\n\n"
       "10. Few holders chose to renew a copyright then and so it ended.\n"},
      // A list's first item, or an item after a colon, opens the list.
      {"first item",
       {{"The steps to take are set out here in order", 72},
        {"1. Open the box and take the parts out of it", 72}},
       "The steps to take are set out here in order\n\n1. Open the box and take the parts out of "
       "it\n"},
      {"after a colon",
       {{"The steps to take are set out here in order:", 72},
        {"2. Open the box and take the parts out of it", 72}},
       "The steps to take are set out here in order:\n\n2. Open the box and take the parts out of "
       "it\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_plain(column(c.rows)), c.expected) << c.name;
  }
}

TEST(ConvertLines, NotesOpenedByRaisedMarksStandApart) {
  // Each note opens with its raised number, in smaller type, a word space
  // before the note's text: a paragraph of its own.
  std::vector<text::TextLine> lines{
      text_line("The table gives the estimates for", 72, 712),
      line({item("1", 72, 703, 3, 6), item("2021 estimate", 76, 700, 60)}),
      line({item("2", 72, 691, 3, 6), item("2020 estimate", 76, 688, 60)}),
      line({item("\xE2\x80\xA0", 72, 679, 3, 6), item("Pub. L. No. 105", 76, 676, 70)}),
  };
  EXPECT_EQ(convert_plain(lines),
            "The table gives the estimates for\n\n1 2021 estimate\n\n2 2020 estimate\n\n"
            "\xE2\x80\xA0 Pub. L. No. 105\n");
  // Nor does a note go on with the list item above it.
  lines = {text_line("* Rates are set out above and", 72, 712),
           line({item("\xE2\x80\xA0", 72, 703, 3, 6), item("Products no longer sold", 76, 700, 70)})};
  EXPECT_EQ(convert_plain(lines),
            "* Rates are set out above and\n\n\xE2\x80\xA0 Products no longer sold\n");
}

// A short line on the page's middle is centred; the lines of a column that
// stands on the middle share an edge with their neighbours and stay text.
TEST(ConvertLines, CentredLinesButNotAColumnOnTheMiddle) {
  auto wide = [](float y) {
    return line({item("wide", 72, y, 200), item("text", 280, y, 120), item("runs", 410, y, 110)});
  };
  std::vector<text::TextLine> lines;
  for (int k = 0; k < 6; ++k) lines.push_back(wide(700.0f - 12.0f * static_cast<float>(k)));
  lines.push_back(line({item("Results", 275, 610, 40)}));
  // A wider centred line under it reaches as far right as it starts left.
  lines.push_back(line({item("of the survey", 265, 598, 60)}));
  for (int k = 0; k < 6; ++k) lines.push_back(wide(580.0f - 12.0f * static_cast<float>(k)));
  const std::string with_title = convert(lines);
  EXPECT_NE(with_title.find("<center>Results</center>"), std::string::npos) << with_title;
  EXPECT_NE(with_title.find("<center>of the survey</center>"), std::string::npos) << with_title;

  lines.resize(6);
  // Flush left and ragged right, then paragraphs with indented first lines.
  const float widths[] = {110, 96, 104, 60};
  for (int k = 0; k < 4; ++k) {
    lines.push_back(line({item("column words " + std::to_string(k), 240,
                               610.0f - 12.0f * static_cast<float>(k), widths[k])}));
  }
  lines.push_back(line({item("indented first", 250, 550, 100)}));
  lines.push_back(line({item("justified second", 240, 538, 110)}));
  // Ragged, with an indented first line.
  lines.push_back(line({item("indented and ragged", 250, 510, 90)}));
  lines.push_back(line({item("the next line", 240, 498, 90)}));
  const std::string column = convert(lines);
  EXPECT_EQ(column.find("<center>"), std::string::npos) << column;
}

TEST(ConvertLines, ShortLastLineEndsItsParagraphAtLinePitch) {
  // A paragraph's short last line, the next paragraph right under it.
  const auto lines = column({{"The first paragraph runs across the line", 72},
                             {"and ends here.", 72},
                             {"The second one follows at the same pitch", 72},
                             {"and ends too.", 72}});
  EXPECT_EQ(convert_plain(lines),
            "The first paragraph runs across the line and ends here.\n\n"
            "The second one follows at the same pitch and ends too.\n");
}

TEST(ConvertLines, ParagraphRunsOnFromColumnFootToNextColumnHead) {
  // Column one at x 72 (lines of 40 characters, 240 units wide), column
  // two at x 330 from the top again: the reading rises into the next column.
  struct Case {
    const char* name;
    const char* foot;  // the last line of column one
    const char* head;  // the first line of column two
    float head_size;
    const char* head_face;
    std::uint32_t head_page;
    bool one_paragraph;
    const char* marker = "";  // the Markdown marker written before the head
  };
  const std::vector<Case> cases{
      {"runs on in lower case", "made in various shapes. The wing type is", "the most common of them.",
       10.0f, "", 1, true},
      {"open parenthesis and comma", "it supersedes AD 2018-23-51 (83 FR 62697,",
       "December 6, 2018) in full.", 10.0f, "", 1, true},
      {"closed sentence", "made in various shapes. The wing type won.", "the most common of them.",
       10.0f, "", 1, false},
      {"capital after an open line", "made in various shapes. The wing type is",
       "Most common of them.", 10.0f, "", 1, false},
      {"smaller type", "made in various shapes. The wing type is", "the most common of them.",
       8.0f, "", 1, false},
      {"another face", "made in various shapes. The wing type is", "the most common of them.",
       10.0f, "Italic", 1, false},
      {"next page", "made in various shapes. The wing type is", "the most common of them.", 10.0f,
       "", 2, false},
      {"list item", "made in various shapes. The wing type is", "a) the most common of them.",
       10.0f, "", 1, false, "- "},
  };
  for (const auto& c : cases) {
    std::vector<text::TextLine> lines{text_line("Boots self-locking nuts are made of three", 72, 700),
                                      text_line("different spring styles, which are all of", 72, 688),
                                      text_line("one piece of steel and come in many sizes", 72, 676),
                                      text_line(c.foot, 72, 664)};
    auto head = item(c.head, 330, 700, 6.0f * static_cast<float>(std::string(c.head).size()),
                     c.head_size, c.head_page);
    head.base_font = c.head_face;
    lines.push_back(line({head}));
    auto below = head;
    below.text = "and so on down the column";
    below.y -= head.font_size * 1.2f;
    lines.push_back(line({below}));
    const std::string md = convert_plain(lines);
    const std::string seam =
        std::string(c.foot) + (c.one_paragraph ? " " : "\n\n") + c.marker + c.head;
    EXPECT_NE(md.find(seam), std::string::npos) << c.name << "\n" << md;
  }
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
