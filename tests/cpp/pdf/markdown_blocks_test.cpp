// Block boundaries, headings and code lines of the Markdown writer on small
// hand-built lines: each case is a page shape that once came out wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/classify.hpp"
#include "pdf/markdown/convert.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::text_line;

std::string convert(std::vector<text::TextLine> lines, const StructRoleMap* roles = nullptr) {
  MarkdownOptions options;
  options.page_markers = false;
  return convert_lines(std::move(lines), options, {}, {}, {}, roles);
}

text::TextLine font_line(const char* text, float x, float y, const char* base_font) {
  auto l = text_line(text, x, y);
  l.items[0].font_name = "F1";
  l.items[0].base_font = base_font;
  return l;
}

TEST(MarkdownBlocks, TextAfterAListQuoteFenceOrCaptionStartsABlock) {
  StructRoleMap roles;
  auto quote = text_line("Quoted words", 72, 700);
  quote.items[0].mcid = 1;
  roles[1][1] = StructRole::standard(StructRole::Kind::BlockQuote);
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
    const char* expected;
  };
  const Case cases[] = {
      {"list item", {text_line("- one", 72, 700), text_line("After text", 150, 688)},
       "- one\n\nAfter text\n"},
      // Below a paragraph gap, text at the item's indent is no continuation.
      {"list item, then a gap", {text_line("- one", 72, 700), text_line("After text", 72, 670)},
       "- one\n\nAfter text\n"},
      {"list item, then a heading",
       {text_line("- one item of the list", 72, 700), text_line("Big Title", 72, 680, 1, 20)},
       "- one item of the list\n\n# Big Title\n"},
      {"list item, then its wrapped line",
       {text_line("- one", 72, 700), text_line("goes on", 80, 688)}, "- one goes on\n"},
      // Set clearly lower than the item's own lines follow each other (10),
      // text at the item's indent is a paragraph of its own.
      {"list item, then a line half a pitch lower",
       {text_line("- one", 72, 700), text_line("goes on", 80, 690),
        text_line("New paragraph", 80, 675), text_line("runs on", 72, 665)},
       "- one goes on\n\nNew paragraph runs on\n"},
      {"tagged quote", {quote, text_line("After text", 72, 688)}, "> Quoted words\n\nAfter text\n"},
      {"code fence",
       {font_line("x = 1", 72, 700, "Courier"), text_line("After text", 72, 688)},
       "```\nx = 1\n```\n\nAfter text\n"},
      // The caption also ends the list: the line after it is no continuation.
      {"caption in a list",
       {text_line("- one", 72, 700), text_line("Figure 1: A chart", 72, 688),
        text_line("more text", 72, 676)},
       "- one\n\nFigure 1: A chart\n\nmore text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.lines, &roles), c.expected);
  }
}

// The line under test in the flow of 9-point body lines, 12 units apart.
std::string with_body(text::TextLine probe) {
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("plain body text line", 72, 700 - 12 * static_cast<float>(i), 1, 9));
  }
  probe.y = 628;
  for (auto& it : probe.items) it.y = 628;
  lines.push_back(probe);
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("more body text here", 72, 616 - 12 * static_cast<float>(i), 1, 9));
  }
  return convert(lines);
}

TEST(MarkdownBlocks, HeadingsComeFromMostOfTheText) {
  // A checkbox glyph set larger than its option does not make a heading.
  auto checkbox =
      line({item("\u2610", 72, 600, 10, 13), item("Yes, at the national level", 86, 600, 120, 9)});
  EXPECT_EQ(with_body(checkbox).find('#'), std::string::npos) << with_body(checkbox);
  // Text set larger than the body is a heading, whatever glyph leads it.
  auto title = line({item("1", 72, 600, 6, 9), item("Big section title", 80, 600, 150, 16)});
  EXPECT_NE(with_body(title).find("# 1 Big section title\n"), std::string::npos)
      << with_body(title);
  // A page footer is never a heading, however large or isolated.
  auto footer = text_line("Page 3", 72, 600, 1, 16);
  EXPECT_EQ(with_body(footer).find('#'), std::string::npos) << with_body(footer);
}

TEST(MarkdownBlocks, FormOptionsAndRareSizeParagraphsAreNoHeadings) {
  // Body text, a line set apart by gaps above and below it, more body text.
  auto around = [](std::vector<text::TextLine> probe) {
    std::vector<text::TextLine> lines;
    float y = 700;
    for (int i = 0; i < 100; ++i, y -= 12) {
      lines.push_back(text_line("plain body text line", 72, y, 1, 9));
    }
    y -= 30;
    for (text::TextLine& l : probe) {
      for (auto& it : l.items) it.y = y;
      l.y = y;
      lines.push_back(std::move(l));
      y -= 13;
    }
    y -= 30;
    for (int i = 0; i < 100; ++i, y -= 12) {
      lines.push_back(text_line("plain body text line", 72, y, 1, 9));
    }
    return convert(lines);
  };
  // A ballot box that a symbol font leads with unmapped codes is a form's
  // option, not a heading.
  std::string md =
      around({text_line("\u0084\u0084 \u2610There is no such limitation", 72, 0, 1, 9)});
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  // A paragraph set in a size of its own (a sidebar's text) is a paragraph:
  // its first line runs on into the next, so it heads nothing.
  std::vector<text::TextLine> sidebar;
  for (const char* t : {"Our books are written", "by a team of experts", "from around the world",
                        "with timely advice", "for you."}) {
    sidebar.push_back(text_line(t, 72, 0, 1, 10));
  }
  md = around(sidebar);
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  EXPECT_NE(md.find("Our books are written by a team of experts"), std::string::npos) << md;
}

TEST(MarkdownBlocks, HeadingsWrappedOverLinesStayWhole) {
  auto page = [](std::vector<text::TextLine> head) {
    std::vector<text::TextLine> lines = std::move(head);
    for (int i = 0; i < 30; ++i) {
      const float y = 600 - 12 * static_cast<float>(i);
      lines.push_back(text_line("plain body text line", 72, y, 1, 9));
    }
    return convert(lines);
  };
  // A large title wrapped over three lines at a pitch a little over its size.
  std::string md = page({text_line("Employer's Tax Guide", 72, 700, 1, 16),
                         text_line("for the Year", 72, 682, 1, 16),
                         text_line("and the Next", 72, 664, 1, 16)});
  EXPECT_NE(md.find("# Employer's Tax Guide for the Year and the Next\n"), std::string::npos) << md;
  // A bold heading in capitals wrapped after a full word.
  auto bold = [](const char* t, float y) {
    return line({testing::styled(item(t, 72, y, 120, 9), true, false)});
  };
  md = page({bold("PART 39\u2014AIRWORTHINESS", 640), bold("DIRECTIVES", 629)});
  EXPECT_NE(md.find("# PART 39\u2014AIRWORTHINESS DIRECTIVES\n"), std::string::npos) << md;
  // Bold headings at the body size wrapped over two lines: at their left
  // edge, the second line narrower; in capitals, centred. Centred lines
  // that widen are a stack of titles, each its own heading.
  auto bold_at = [](const char* t, float x, float y, float width) {
    return line({testing::styled(item(t, x, y, width, 9), true, false)});
  };
  md = page({bold_at("Module One: Introduction to Product", 72, 640, 180),
             bold_at("Development and Quality Assurance", 72, 629, 160)});
  EXPECT_NE(md.find("# Module One: Introduction to Product Development and Quality Assurance\n"),
            std::string::npos)
      << md;
  md = page({bold_at("ESTIMATES OF MARKETABLE SURPLUS OF RICE", 72, 640, 240),
             bold_at("DURING 2012-13", 152, 629, 80)});
  EXPECT_NE(md.find("# ESTIMATES OF MARKETABLE SURPLUS OF RICE DURING 2012-13\n"), std::string::npos)
      << md;
  md = page({bold_at("Universal Society", 160, 640, 80),
             bold_at("Sample Indirect Cost Rate Proposal", 120, 629, 160)});
  EXPECT_NE(md.find("# Universal Society\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, HeadingsBrokenOffHungOrInterleavedStayWhole) {
  // Bold heads at the body size over two lines, above a page of text: each
  // case is the head's lines and the one heading they make.
  auto bold = [](std::vector<text::TextItem> items) {
    for (auto& it : items) it = testing::styled(std::move(it), true, false);
    return line(std::move(items));
  };
  auto page = [](std::vector<text::TextLine> head) {
    std::vector<text::TextLine> lines = std::move(head);
    for (int i = 0; i < 30; ++i) {
      lines.push_back(text_line("plain body text line", 72, 600 - 12 * static_cast<float>(i), 1, 9));
    }
    return convert(lines);
  };
  struct Case {
    const char* shape;
    std::vector<text::TextLine> head;
    const char* heading;
  };
  const Case cases[] = {
      // A word broken on a hyphen, the second line hung in from the first.
      {"hyphen",
       {bold({item("\u00A7 1308.23", 72, 640, 40, 9), item("Exemption of certain chem-", 120, 640, 130, 9)}),
        bold({item("ical preparations; application.", 88, 629, 140, 9)})},
       "\u00A7 1308.23 Exemption of certain chemical preparations; application."},
      // A title broken after a dash set apart, set flush right: the second
      // line is the wider.
      {"dash",
       {bold({item("The Buried Moon -", 190, 640, 90, 9)}), bold({item("An English Fairy Tale", 180, 629, 100, 9)})},
       "The Buried Moon-An English Fairy Tale"},
      // A numbered head wrapped under its title, right of its number.
      {"hung under the number",
       {bold({item("1.2.1", 72, 640, 25, 9), item("Document flow for obtaining a type approval", 105, 640, 190, 9)}),
        bold({item("certificate", 105, 629, 45, 9)})},
       "1.2.1 Document flow for obtaining a type approval certificate"},
      // The same with the number in the title's piece: where the title
      // starts is read off the piece's width.
      {"hung under the title of one piece",
       {bold({item("2.4  Approval of the documents", 72, 640, 150, 9)}),
        bold({item("for the engine type", 93, 629, 90, 9)})},
       "2.4 Approval of the documents for the engine type"},
      // A paragraph sign's head whose second line is hung in from the sign,
      // short of the title.
      {"hung in from the sign",
       {bold({item("\u00A7 1308.24 Exempt chemical preparations", 72, 640, 200, 9)}),
        bold({item("in mixtures", 88, 629, 50, 9)})},
       "\u00A7 1308.24 Exempt chemical preparations in mixtures"},
      // A head in the right column whose lines interleave with a larger
      // head of the left column, read between them, under the page's title.
      {"interleaved",
       {bold({item("Your Cat's Environmental Needs", 60, 680, 240, 21)}),
        bold({item("UNDERSTANDING THE NEEDS OF YOUR CAT AND", 320, 640, 200, 10)}),
        bold({item("Practical Tips for Pet Owners", 80, 635, 180, 14)}),
        bold({item("THEIR BEHAVIOR", 320, 629, 70, 10)})},
       "UNDERSTANDING THE NEEDS OF YOUR CAT AND THEIR BEHAVIOR"},
  };
  for (const Case& c : cases) {
    const std::string md = page(c.head);
    EXPECT_NE(md.find(std::string(" ") + c.heading + "\n"), std::string::npos) << c.shape << "\n" << md;
    EXPECT_NE(md.find("# "), std::string::npos) << c.shape << "\n" << md;
  }
  // A hyphen followed by an item of white space alone: the lines join
  // without taking the word apart.
  const std::string spaced = page({bold({item("Exemption of certain chem-", 72, 640, 130, 9), item(" ", 202, 640, 3, 9)}),
                                   bold({item("ical preparations", 72, 629, 90, 9)})});
  EXPECT_NE(spaced.find("ical preparations"), std::string::npos) << spaced;
  // A numbered item's label over its value, hung under the label, stays
  // apart from it ("1." is an item's number, not a section's).
  const std::string md = page({bold({item("1.", 72, 640, 10, 9), item("Tender Number:", 90, 640, 80, 9)}),
                               bold({item("1295", 90, 629, 25, 9)})});
  EXPECT_EQ(md.find("Tender Number: 1295"), std::string::npos) << md;
}

TEST(MarkdownBlocks, PageRunningLargerThanTheBodyKeepsItsHeadsApart) {
  // A document of 10-point text whose page runs at 12 points: the page's
  // lines are no heading's lines by their size, so an italic head between
  // a bold one and the text stays a head of its own.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 40; ++i) {
    lines.push_back(text_line("the running text of the first page goes on", 72, 700 - 12 * static_cast<float>(i)));
  }
  lines.push_back(line({testing::styled(item("Involvement in North Pacific Fisheries", 90, 529.4f, 200, 12), true, false)}));
  lines.push_back(line({testing::styled(item("Commercial Fishing", 90, 515.7f, 102, 12), false, true)}));
  for (int i = 0; i < 10; ++i) {
    lines.push_back(text_line("In 2000 there were no vessels owned by residents", i == 0 ? 126.0f : 90.0f,
                              502 - 13.8f * static_cast<float>(i), 1, 12));
  }
  for (auto& l : lines) {
    if (l.y < 530.0f && l.items[0].x != 72.0f) {
      l.page = 2;
      for (auto& it : l.items) it.page = 2;
    }
  }
  const std::string md = convert(lines);
  EXPECT_NE(md.find("# Commercial Fishing\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("Fisheries Commercial"), std::string::npos) << md;
}

TEST(MarkdownBlocks, BoldParagraphIsNoRunOfHeadings) {
  // A summary box set in bold: each long line wraps into the next.
  std::vector<text::TextLine> lines;
  const char* box[] = {"this summary box is set in bold type from its first line on",
                       "and goes on over several lines that wrap like any paragraph",
                       "until it ends here."};
  for (int i = 0; i < 3; ++i) {
    lines.push_back(line({testing::styled(item(box[i], 72, 700 - 12 * static_cast<float>(i), 300),
                                          true, false)}));
  }
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("plain body text line", 72, 640 - 12 * static_cast<float>(i)));
  }
  std::string md = convert(lines);
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  std::string expected = "**" + std::string(box[0]) + "** **" + box[1] + "** **" + box[2] +
                         "**\n\nplain body text line";
  EXPECT_EQ(md.substr(0, expected.size()), expected);
}

TEST(MarkdownBlocks, WrappedBoldLeadAndContentsEntriesAreNoHeadings) {
  auto bold = [](const char* t, float y) {
    return line({testing::styled(item(t, 72, y, 250), true, false)});
  };
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
  };
  const Case cases[] = {
      {"bold lead broken inside a word",
       {bold("Social security tax for 2013. The em-", 700),
        text_line("ployee tax rate is 6.2 percent of the wages paid.", 72, 688)}},
      {"long bold lead",
       {bold("Eligibility for employment. You must verify that each new", 700),
        text_line("employee is legally eligible to work in the country.", 72, 688)}},
      {"contents entry", {bold("2. Who Are Employees? .................... 11", 700)}},
      {"bold phrase filling a line of running text",
       {text_line("should be sent to the person identified", 72, 712),
        bold("in the FOR FURTHER INFORMATION", 700),
        text_line("CONTACT section. Any commentary that", 72, 688)}},
      {"bold sentence going on from the line above",
       {text_line("Title I, the WIPO Copyright and Phonograms", 72, 712),
        bold("Treaties Implementation Act, implements the", 700),
        text_line("treaties.", 72, 688)}},
      {"bold lead stopping on a preposition",
       {bold("Federal employers. The information in", 700),
        text_line("this guide applies to federal agencies.", 72, 688)}},
      {"bold run-in head set as a paragraph's indented first line, justified",
       {line({testing::styled(item("Secondary Degree of Reader.", 86, 700, 236), true, false)}),
        line({item("Slow journal restores all tunnels through the", 72, 688, 250)}),
        line({item("central package.", 72, 676, 80)})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string md = convert(c.lines);
    EXPECT_EQ(md.find('#'), std::string::npos) << md;
  }
  // A bold heading near the body size wrapped after a preposition is one
  // heading.
  std::string broken = convert({bold("Assumption of Obligations upon Transfers of Rights in", 700),
                                bold("Motion Pictures", 686),
                                text_line("Section 416 addresses concerns.", 72, 660)});
  EXPECT_EQ(broken.rfind("## Assumption of Obligations upon Transfers of Rights in Motion "
                         "Pictures\n\nSection",
                         0),
            0u)
      << broken;
  // Under a line that closes its sentence, a bold line at the line pitch is
  // a heading.
  std::string after_stop = convert({text_line("This sentence ends here.", 72, 712),
                                    bold("Who Are Employees", 700),
                                    text_line("Anyone who performs services.", 72, 688)});
  EXPECT_NE(after_stop.find("\n## Who Are Employees\n"), std::string::npos) << after_stop;
  after_stop = convert({text_line("\u516c\u53f8\u5b8c\u6574\u3002", 72, 712),
                        bold("\u7b2c\u4e8c\u8282 \u57fa\u672c\u60c5\u51b5", 700),
                        text_line("\u516c\u53f8\u662f\u5426\u9700", 72, 688)});
  EXPECT_NE(after_stop.find("\n## \u7b2c\u4e8c\u8282"), std::string::npos) << after_stop;
  // A short bold line above its paragraph is still a heading.
  std::string md = convert({bold("Who Are Employees", 700),
                            text_line("Anyone who performs services is an employee.", 72, 688)});
  EXPECT_EQ(md.substr(0, 21), "## Who Are Employees\n") << md;
}

TEST(MarkdownBlocks, ItalicLeadLineIsAHeading) {
  auto italic = [](const char* t, float y) {
    return line({testing::styled(item(t, 321, y, 130), false, true)});
  };
  auto body = [](const char* t, float y) { return text_line(t, 321, y); };
  // Set apart above, its paragraph right below in the upright face.
  std::string md = convert({body("insert to be compressed when the nut is tightened.", 700),
                            italic("Elastic Stop Nut", 675),
                            body("The elastic stop nut is a standard nut with the", 660),
                            body("height increased to accommodate a collar.", 648)});
  EXPECT_NE(md.find("\n## Elastic Stop Nut\n\nThe elastic"), std::string::npos) << md;
  // Its paragraph may open with an indented first line, or stand a little
  // further down than the paragraph gap.
  md = convert({body("insert to be compressed when the nut is tightened.", 700),
                italic("Current Economy", 675),
                text_line("The elastic stop nut is a standard nut with the", 350, 662),
                body("height increased to accommodate a collar.", 650)});
  EXPECT_NE(md.find("# Current Economy\n"), std::string::npos) << md;
  md = convert({body("insert to be compressed when the nut is tightened.", 700),
                body("a second line of the paragraph above the lead.", 688),
                body("a third line of the paragraph above the lead.", 676),
                body("a fourth line of the paragraph above the lead.", 664),
                body("a fifth line of the paragraph above the lead.", 652), italic("A. Google DeepDream", 620),
                body("The gradient descent algorithm which optimizes", 600),
                body("most of the parameters in networks is known.", 588)});
  EXPECT_NE(md.find("# A. Google DeepDream\n"), std::string::npos) << md;
  std::string quoted = "(He cries no more, he howls.)";
  for (int k = 0; k < 1000000; ++k) quoted += "\u2019";
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
  };
  const Case cases[] = {
      {"italic paragraph",
       {italic("Quoted words open this", 700), italic("italic paragraph here.", 688)}},
      {"italic sentence", {italic("This is said in passing.", 700), body("Then more.", 688)}},
      // An aside in brackets ends its sentence inside them.
      {"italic aside in brackets",
       {body("insert to be compressed when the nut is tightened.", 700),
        italic("(He cries no more, he howls.)", 675), body("Then more words follow it.", 660)}},
      // ... with any number of closing quotes after it.
      {"italic aside before a million closing quotes",
       {body("insert to be compressed when the nut is tightened.", 700),
        italic(quoted.c_str(), 675), body("Then more words follow it.", 660)}},
      {"italic line alone", {italic("Elastic Stop Nut", 700)}},
      {"italic phrase wrapping into the next line",
       {line({testing::styled(item("Rather than the Bracket Method or Percentage", 321, 700, 240),
                              false, true)}),
        body("Method described above, you can use another", 688)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    md = convert(c.lines);
    EXPECT_EQ(md.find('#'), std::string::npos) << md;
  }
}

TEST(MarkdownBlocks, LabelOverSmallPrintIsNoHeading) {
  // A figure: bold labels at 11.5 points, callouts at 9 under each, in a
  // document of 10-point text.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 8; ++i) {
    lines.push_back(text_line("plain body text line", 72, 740 - 12 * static_cast<float>(i)));
  }
  auto label = [](const char* t, float y) {
    return line({testing::styled(item(t, 148, y, 190, 11.5f), true, false)});
  };
  lines.push_back(text_line("Names the row permission", 300, 620, 1, 9));
  lines.push_back(label("CREATE PERMISSION <name>", 600));
  lines.push_back(text_line("Identifies the table", 300, 580, 1, 9));
  lines.push_back(label("Column mask", 540));
  lines.push_back(text_line("A column mask is a database object that", 72, 525));
  lines.push_back(text_line("manifests a column value access rule.", 72, 513));
  std::string md = convert(lines);
  EXPECT_EQ(md.find("# CREATE"), std::string::npos) << md;
  // The same kind of line over body text stays a heading.
  EXPECT_NE(md.find("# Column mask\n"), std::string::npos) << md;
  // So does one over a footnote mark alone.
  lines[9 + 1] = text_line("3)", 300, 580, 1, 9);
  md = convert(lines);
  EXPECT_NE(md.find("# CREATE PERMISSION <name>\n"), std::string::npos) << md;
  // A bold line at the body's size (9.96 points where the body is counted
  // as 9.9) over a table's caption in small print is a heading.
  std::vector<text::TextLine> doc;
  for (int i = 0; i < 8; ++i) {
    doc.push_back(text_line("plain body text line", 72, 740 - 12 * static_cast<float>(i), 1, 9.96f));
  }
  doc.push_back(line({testing::styled(item("120.4.4 ENGINE ECU ERROR CODES", 72, 620, 170, 9.96f),
                                      true, false)}));
  doc.push_back(text_line("Table 92. ENGINE ECU CODES", 200, 604, 1, 8));
  md = convert(doc);
  EXPECT_NE(md.find("# 120.4.4 ENGINE ECU ERROR CODES\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, FieldsAndPhraseFragmentsAreNoHeadings) {
  auto bold = [](const char* t, float y, float size = 10) {
    return line({testing::styled(item(t, 72, y, 150, size), true, false)});
  };
  // A bold field among the fields of a record.
  std::string md = convert({text_line("Report ID: SPARSE-1234", 72, 700),
                            bold("Report Date: 2024-11-15", 688),
                            text_line("Prepared By: Sarah Martinez", 72, 676)});
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  // Set apart from the lines around it, it still states a value; a bold
  // label that names what follows is a heading there.
  md = convert({text_line("Report ID: SPARSE-1234", 72, 700), bold("Report Date: 2024-11-15", 660),
                text_line("Prepared By: Sarah Martinez", 72, 648)});
  EXPECT_EQ(md.find("# Report Date"), std::string::npos) << md;
  md = convert({text_line("Report ID: SPARSE-1234", 72, 700), bold("Report Summary: Sparse Data", 660),
                text_line("Prepared By: Sarah Martinez", 72, 648)});
  EXPECT_NE(md.find("# Report Summary: Sparse Data\n"), std::string::npos) << md;
  // Bold labels each right over its value (a letterhead's dates) are
  // fields; one such pair alone, over the text it heads, is a heading.
  md = convert({bold("Invoice Date", 700), text_line("Jun 3, 2013", 72, 690),
                bold("Invoice Number", 672), text_line("INV-0046", 72, 662)});
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  md = convert({bold("Invoice Date", 700), text_line("Jun 3, 2013", 72, 690),
                text_line("Payment is due within thirty days of this date.", 72, 660)});
  EXPECT_NE(md.find("# Invoice Date\n"), std::string::npos) << md;
  // A field of words right under a field that states a value, a little
  // further down than lines of text, is one of a record's fields; alone
  // over the text it heads, a bold label with its name is a heading.
  auto notice = [](text::TextLine above) {
    std::vector<text::TextLine> lines;
    for (int k = 0; k < 4; ++k) {
      lines.push_back(text_line("An organizational meeting of the creditors has been set", 72,
                                760 - 14 * static_cast<float>(k), 1, 12));
    }
    lines.push_back(std::move(above));
    lines.push_back(line({testing::styled(item("Location: United States Trustee Office", 72, 679, 200, 12),
                                          true, false)}));
    for (int k = 0; k < 4; ++k) {
      lines.push_back(text_line("The Trustee seeks to appoint a committee of the creditors", 72,
                                640 - 14 * static_cast<float>(k), 1, 12));
    }
    return convert(lines);
  };
  md = notice(text_line("Date: Friday, March 13, 2009", 72, 700, 1, 12));
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  md = notice(text_line("The meeting is open to every creditor of the case", 72, 700, 1, 12));
  EXPECT_NE(md.find("# Location: United States Trustee Office\n"), std::string::npos) << md;
  // A label with the blank left to fill in after it is a form's field;
  // the same label with a value written in heads what follows.
  md = with_body(bold("File number: ___________", 0, 12));
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  md = with_body(bold("File number: XK-2 archive", 0, 12));
  EXPECT_NE(md.find("# File number: XK-2 archive\n"), std::string::npos) << md;
  // A large line that stops on an article is a fragment of a wrapped label.
  md = with_body(bold("permissions on the", 0, 12));
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  md = with_body(bold("Permissions on the database", 0, 12));
  EXPECT_NE(md.find("# Permissions on the database\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, NumbersAndBylinesAreNoHeadings) {
  // Large text with more digits or more marks than letters is a number, a
  // code or a row of marks; one with more letters is a heading.
  struct Case {
    const char* text;
    bool heading;
  };
  const Case cases[] = {{"(605) 574-2307 fax", false},
                        {"2018 \u5e74 04 \u6708", false},
                        {"\uc81c1695\ud638", false},
                        {"\u275a\u2758\u2759\u275a \u2758\u2759\u275a", false},
                        {"sw | \\ + =", false},  // marks read off a scan
                        {"14 CFR Part 39", true},
                        // A dateline, alone or after a name: a byline.
                        {"December 1998", false},
                        {"Avram Lyon Monday, December 5, 2011", false},
                        {"Rapport final 5 juin 2023", false},
                        {"The Budget for 2024", true},
                        // An amount, an address or a time opens with a
                        // figure that numbers no section.
                        {"\u20b967,845 crore", false},
                        {"1309 S. Mary Avenue 7:30 a.m.", false},
                        {"12 Angry Men", true},
                        {"02148000 WATEREE RIVER NEAR CAMDEN, SC", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string md = with_body(text_line(c.text, 72, 0, 1, 16));
    EXPECT_EQ(md.find('#') != std::string::npos, c.heading) << md;
  }
  // A page whose text is set larger than the document's body: its lines
  // are its running text.
  std::vector<text::TextLine> doc;
  for (int i = 0; i < 30; ++i) {
    doc.push_back(text_line("plain body text line", 72, 700 - 12 * static_cast<float>(i), 1, 9));
  }
  for (int i = 0; i < 5; ++i) {
    doc.push_back(text_line("a statement set in larger type", 72, 700 - 31 * static_cast<float>(i),
                            2, 14));
  }
  std::string page_md = convert(doc);
  EXPECT_EQ(page_md.find('#'), std::string::npos) << page_md;
  doc.resize(32);  // two such lines alone are headings
  page_md = convert(doc);
  EXPECT_NE(page_md.find("# a statement"), std::string::npos) << page_md;
  // A short bold line set apart, in a page of text 72 to 540 across.
  auto page = [](float x, float next_x, const char* name = "John Smith*") {
    std::vector<text::TextLine> lines;
    for (int i = 0; i < 6; ++i) {
      lines.push_back(line({item("a line of the running text of the page", 72,
                                 700 - 12 * static_cast<float>(i), 468)}));
    }
    lines.push_back(line({testing::styled(item(name, x, 600, 60), true, false)}));
    for (float y : {570.0f, 558.0f}) {
      lines.push_back(line({item("a line of the running text", next_x, y, 540 - next_x)}));
    }
    return convert(lines);
  };
  // Flush right, clear of the text's left edge: a byline.
  std::string md = page(480, 72);
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  // At the left edge of the text below it: a heading of that column.
  md = page(480, 480);
  EXPECT_NE(md.find("# John Smith*\n"), std::string::npos) << md;
  md = page(72, 72);
  EXPECT_NE(md.find("# John Smith*\n"), std::string::npos) << md;
  // Right-to-left text starts at the right.
  md = page(480, 72, "\u05de\u05d1\u05d5\u05d0 \u05db\u05dc\u05dc\u05d9");
  EXPECT_NE(md.find("# \u05de\u05d1\u05d5\u05d0"), std::string::npos) << md;
}

TEST(MarkdownBlocks, LineSetApartHeadsTextOnlyWhereItStandsOut) {
  struct Case {
    const char* text;
    bool bold;
    bool heading;
  };
  const Case cases[] = {
      {"CALL proc1", false, false},  // a label in a figure, in the body's face and size
      {"Column mask", true, true},
      {"5.1 Hyper Parameter Optimization", false, true},
      {"GENERAL PROVISIONS", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<text::TextLine> lines;
    for (int i = 0; i < 8; ++i) {
      lines.push_back(text_line("plain body text line", 72, 700 - 12 * static_cast<float>(i)));
    }
    lines.push_back(line({testing::styled(item(c.text, 72, 580, 100), c.bold, false)}));
    for (int i = 0; i < 8; ++i) {
      lines.push_back(text_line("more body text here", 72, 550 - 12 * static_cast<float>(i)));
    }
    std::string md = convert(lines);
    EXPECT_EQ(md.find("# ") != std::string::npos, c.heading) << md;
  }
}

// Body text of 10 points from `top` down, `n` lines at a 12-unit pitch.
std::vector<text::TextLine> body_lines(float top, int n, std::uint32_t page = 1) {
  std::vector<text::TextLine> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(text_line("Body text of the section runs on here", 72,
                            top - 12 * static_cast<float>(i), page));
  }
  return out;
}

TEST(MarkdownBlocks, SectionHeadsSetAtTheBodySizeAreHeadings) {
  auto bold = [](std::string text, float x, float y, float size = 10.0f) {
    return testing::styled(item(std::move(text), x, y, 8.0f * static_cast<float>(text.size()), size),
                           true, false);
  };
  struct Case {
    const char* name;
    text::TextLine head;
    float gap_above;
    const char* heading;
  };
  const Case cases[] = {
      // Small capitals: the capitals at the body size, the rest smaller.
      {"small capitals", line({bold("IV. C", 130, 0), bold("ONCLUSIONS", 170, 0, 9.0f)}), 30,
       "IV. CONCLUSIONS"},
      // A bold head a size below the body, centred between gaps.
      {"bold apart", line({bold("Acknowledgements", 130, 0, 9.0f)}), 30, "Acknowledgements"},
      // A word in capitals right under the text above (a rule between them)
      // and over a gap.
      {"capitals under a rule", line({bold("DIGEST", 72, 0)}), 13, "DIGEST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<text::TextLine> lines = body_lines(700, 6);
    lines.back().items[0].text = "and the paragraph ends.";
    text::TextLine head = c.head;
    head.y = lines.back().y - c.gap_above;
    for (auto& it : head.items) it.y = head.y;
    lines.push_back(head);
    for (auto& l : body_lines(head.y - 30, 6)) lines.push_back(std::move(l));
    const std::string md = convert(lines);
    EXPECT_NE(md.find("# " + std::string(c.heading) + "\n"), std::string::npos) << md;
  }
  // A bold row of cells set a size smaller between gaps is a table's header.
  std::vector<text::TextLine> lines = body_lines(700, 6);
  lines.back().items[0].text = "and the paragraph ends.";
  lines.push_back(line({bold("Special register", 72, 610, 9.0f), bold("Corresponding value", 260, 610, 9.0f)}));
  for (auto& l : body_lines(580, 6)) lines.push_back(std::move(l));
  const std::string md = convert(lines);
  EXPECT_EQ(md.find("# "), std::string::npos) << md;
}

TEST(MarkdownBlocks, HeadsSideBySideOverTwoColumnsAreTwoHeadings) {
  auto head = [](std::vector<std::pair<const char*, float>> parts) {
    std::vector<text::TextItem> items;
    for (const auto& [text, x] : parts) {
      items.push_back(testing::styled(item(text, x, 640, 60, 14), true, false));
    }
    std::vector<text::TextLine> lines = body_lines(700, 4);
    lines.push_back(line(std::move(items)));
    for (auto& l : body_lines(610, 4)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = head({{"Methods", 72}, {"Results", 320}});
  EXPECT_NE(md.find("# Methods\n\n# Results\n"), std::string::npos) << md;
  // Pieces close together are one head; more than two far apart are a row
  // of a table's header, kept whole.
  md = head({{"Methods", 72}, {"of Work", 140}});
  EXPECT_NE(md.find("# Methods of Work\n"), std::string::npos) << md;
  md = head({{"Item", 72}, {"Quantity", 200}, {"Price", 330}});
  EXPECT_EQ(md.find("# Quantity"), std::string::npos) << md;
}

TEST(MarkdownBlocks, TitleOfAHeadBandSpreadOverThePageIsAHeading) {
  // A band at the page's head: pieces set far apart on one baseline, the
  // first at the left; 14-point over 10-point text.
  auto band = [](std::vector<std::pair<const char*, bool>> pieces) {
    std::vector<text::TextItem> items;
    float x = 20;
    for (const auto& [text, bold] : pieces) {
      const float width = 7.0f * static_cast<float>(std::string(text).size());
      items.push_back(testing::styled(item(text, x, 740, width, 14), bold, false));
      x += width + 120;
    }
    std::vector<text::TextLine> lines{line(std::move(items))};
    for (auto& l : body_lines(700, 6)) lines.push_back(std::move(l));
    return convert(lines);
  };
  // Read whole, the title with a date and a publisher far to its right is
  // too long for a heading; the title alone heads the page, the rest is text.
  std::string md = band({{"National Weekly Agricultural Energy Round-Up", true},
                         {"Friday, February 24, 2017", true},
                         {"Livestock, Poultry and Grain Market News Service", true}});
  EXPECT_NE(md.find("# National Weekly Agricultural Energy Round-Up\n"), std::string::npos) << md;
  EXPECT_NE(md.find("Friday, February 24, 2017"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Friday"), std::string::npos) << md;
  // So is a title with the date far to its right, which it would end on.
  md = band({{"Weekly Energy Review", true}, {"February 2017", true}});
  EXPECT_NE(md.find("# Weekly Energy Review\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# February"), std::string::npos) << md;
  // No band, though the line is too long to head anything whole: a lone
  // word beside another (a form's labels), a title and its page number, a
  // bold term with its plain description, a row of four cells.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> pieces;
    const char* not_heading;
  };
  const Case cases[] = {
      {"labels",
       {{"Seller", true},
        {"Buyer, the agents and the parties of the sale named in the contract set out below", true}},
       "# Seller"},
      {"page number",
       {{"Introduction to the methods and the measures of the study of the pages never shown", true},
        {"12", true}},
       "# Introduction"},
      {"term",
       {{"FOR ROWS", true},
        {"Specifies a condition that can be true, false or unknown for each row it reads", false}},
       "# FOR ROWS"},
      {"row",
       {{"Crude soybean oil in cents", true},
        {"Last week of the month", true},
        {"Year ago in the same week", true},
        {"Report link on the web", true}},
       "# Crude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    md = band(c.pieces);
    EXPECT_EQ(md.find(c.not_heading), std::string::npos) << md;
  }
}

TEST(MarkdownBlocks, PageFootAndRunningTextAreNoHeadings) {
  // A bold line set apart at the foot of the page heads nothing.
  std::vector<text::TextLine> lines = body_lines(700, 8);
  lines.push_back(line({testing::styled(item("To appear in OSDI 2004", 250, 560, 110), true, false)}));
  std::string md = convert(lines);
  EXPECT_EQ(md.find("# "), std::string::npos) << md;
  // Nor does a bold line over the page's number at its head.
  lines = {line({testing::styled(item("Appendix 5", 72, 760, 60), true, false)}),
           line({testing::styled(item("Page 8 of 11", 72, 748, 70), true, false)})};
  for (auto& l : body_lines(700, 8)) lines.push_back(std::move(l));
  md = convert(lines);
  EXPECT_EQ(md.find("# Appendix"), std::string::npos) << md;
  // A bold line below a list item, lower than the item's lines follow each
  // other, is no next line of the item: it heads the text below.
  lines = body_lines(700, 4);
  lines.push_back(text_line("1. Only data specified as fresh are included. Data on meat", 72, 640, 1, 7));
  lines.push_back(text_line("products are not included", 80, 632, 1, 7));
  lines.push_back(line({testing::styled(item("Fresh bovine meat", 72, 612, 90), true, false)}));
  for (auto& l : body_lines(596, 4)) lines.push_back(std::move(l));
  md = convert(lines);
  EXPECT_NE(md.find("# Fresh bovine meat\n"), std::string::npos) << md;
  // A line opening in lower case under a line that ends no sentence goes on
  // with it, however large it is set.
  lines = body_lines(700, 4);
  lines.push_back(text_line("and each of them keeps its", 72, 652));
  lines.push_back(text_line("behaviour unchanged", 72, 639, 1, 14));
  for (auto& l : body_lines(610, 4)) lines.push_back(std::move(l));
  md = convert(lines);
  EXPECT_EQ(md.find("# "), std::string::npos) << md;
}

TEST(MarkdownBlocks, RunningHeadsAtHeadingSizeAreNoHeadings) {
  // The page's first line: a 12-point probe over 10-point text 72 to 540
  // across.
  auto page = [](std::vector<text::TextItem> head) {
    std::vector<text::TextLine> lines{line(std::move(head))};
    for (auto& l : body_lines(700, 8)) {
      l.items[0].width = 468;
      lines.push_back(std::move(l));
    }
    return convert(lines);
  };
  auto bold = [](const char* t, float x, float width) {
    return testing::styled(item(t, x, 760, width, 12), true, false);
  };
  struct Case {
    const char* name;
    std::vector<text::TextItem> head;
    bool heading;
  };
  const Case cases[] = {
      // A running head with the page's number set apart at its end.
      {"number apart", {bold("DIAGNOSTIC TOOLS AND SOFTWARE", 300, 180), bold("120.", 530, 24)}, false},
      {"number near", {bold("Results of the trial in", 72, 140), bold("2020", 216, 24)}, true},
      // A section's number set apart at the start is a section's.
      {"section number", {bold("2.", 72, 10), bold("BACKGROUND", 108, 90)}, true},
      // A running head in the page's top right corner.
      {"corner", {bold("Campylobacter | 3.2.", 430, 110)}, false},
      {"left", {bold("Campylobacter | 3.2.", 72, 110)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string md = page(c.head);
    EXPECT_EQ(md.rfind("# ", 0) == 0, c.heading) << md;
  }
}

TEST(MarkdownBlocks, ReferencesAndBracketedNumbersAreListItems) {
  std::vector<text::TextLine> lines = body_lines(700, 4);
  lines.push_back(text_line("[1] Hu W., Barkana, R. Phys. Rev. Lett. 85, 1158 (2000).", 72, 640));
  lines.push_back(text_line("[2] Matos T. Class. Quant. Grav. 17, L9 (2000).", 72, 628));
  lines.push_back(text_line("(12) Storage is provided by inexpensive disks.", 72, 616));
  const std::string md = convert(lines);
  EXPECT_NE(md.find("\n- [1] Hu W., Barkana, R. Phys. Rev. Lett. 85, 1158 (2000).\n"
                    "- [2] Matos T. Class. Quant. Grav. 17, L9 (2000).\n"
                    "- (12) Storage is provided by inexpensive disks.\n"),
            std::string::npos)
      << md;
  // A numbered item opening with a bold lead-in keeps its number as the
  // list's marker, before the bold.
  lines = body_lines(700, 4);
  for (const auto& [n, y] : {std::pair{"1. Scope.", 640.0f}, std::pair{"2. Terms.", 628.0f}}) {
    lines.push_back(line({testing::styled(item(n, 72, y, 50), true, false),
                          item("The rules apply to every page.", 125, y, 170)}));
  }
  const std::string lead = convert(lines);
  EXPECT_NE(lead.find("\n1. **Scope.** The rules apply to every page.\n"
                      "2. **Terms.** The rules apply to every page.\n"),
            std::string::npos)
      << lead;
}

TEST(MarkdownBlocks, OcrTextLayerIsTextNotCode) {
  // The invisible text an OCR program lays over a scanned page: a face
  // without a telling name whose glyphs all advance alike.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 8; ++i) {
    auto l = text_line("Scanned words of the page read back", 72, 700 - 12 * static_cast<float>(i));
    l.items[0].font_name = "F1";
    l.items[0].base_font = "GlyphLessFont";
    lines.push_back(std::move(l));
  }
  const std::string md = convert(lines);
  EXPECT_EQ(md.find("```"), std::string::npos) << md;
  EXPECT_EQ(md.rfind("Scanned words of the page read back", 0), 0u) << md;
}

TEST(MarkdownBlocks, BoldLineOverAPageOfSmallTypeIsAHeading) {
  // A document in 10-point text with a brochure page in 7.5-point type, on
  // which a bold 9.4-point line stands over the text.
  auto document = [](bool bold) {
    std::vector<text::TextLine> lines;
    for (int i = 0; i < 20; ++i) {
      lines.push_back(text_line("plain body text line", 72, 700 - 12 * static_cast<float>(i)));
    }
    for (int i = 0; i < 6; ++i) {
      lines.push_back(text_line("small print of the brochure", 72, 700 - 9 * static_cast<float>(i),
                                2, 7.5f));
    }
    lines.push_back(
        line({testing::styled(item("We build satisfied clients", 72, 620, 120, 9.4f, 2), bold,
                              false)}));
    for (int i = 0; i < 6; ++i) {
      lines.push_back(text_line("small print of the brochure", 72, 605 - 9 * static_cast<float>(i),
                                2, 7.5f));
    }
    return convert(lines);
  };
  EXPECT_NE(document(true).find("# We build satisfied clients\n"), std::string::npos)
      << document(true);
  EXPECT_EQ(document(false).find("# "), std::string::npos) << document(false);
}

TEST(MarkdownBlocks, HeavierLinesSetApartOnALeafletInSmallPrintAreHeadings) {
  // A leaflet: two 16-point title lines (the only lines that count for the
  // body), its text at 8 points a line every 12 units, and sub-heads in a
  // heavier weight of the text's face set apart by 16 units or more.
  auto leaflet = [](const char* head_face) {
    auto set = [](text::TextLine l, const char* face) {
      for (auto& it : l.items) it.base_font = face;
      return l;
    };
    const char* text_face = "ABCDEF+YoonGothicPro740";
    std::vector<text::TextLine> lines{
        set(text_line("Discount shops", 72, 760, 1, 16), "ABCDEF+SDGothic-fBd"),
        set(text_line("1.5% points earned", 72, 738, 1, 16), "ABCDEF+SDGothic-fBd")};
    for (int i = 0; i < 8; ++i) {
      lines.push_back(set(text_line("running text of the leaflet in small print", 72,
                                    700 - 12 * static_cast<float>(i), 1, 8),
                          text_face));
    }
    lines.push_back(set(text_line("Service terms", 72, 596, 1, 8), head_face));
    lines.push_back(set(text_line("Monthly spending basis", 72, 577.6f, 1, 8), head_face));
    for (int i = 0; i < 3; ++i) {
      lines.push_back(set(text_line("spending from the first to the last day of the month", 72,
                                    561.3f - 12 * static_cast<float>(i), 1, 8),
                          text_face));
    }
    lines.push_back(set(text_line("\uae30\ud0c0", 72, 505, 1, 8), head_face));
    lines.push_back(set(text_line("* points are earned when the sale is made", 72, 487, 1, 8),
                        text_face));
    lines.push_back(set(text_line("* points expire after five years", 72, 475, 1, 8), text_face));
    return convert(lines);
  };
  std::string md = leaflet("ABCDEF+YoonGothicPro780");
  for (const char* head : {"# Service terms\n", "# Monthly spending basis\n", "# \uae30\ud0c0\n"}) {
    EXPECT_NE(md.find(head), std::string::npos) << head << "\n" << md;
  }
  // The title lines are the body by their size, and the lines of the text
  // set apart stand out by nothing.
  EXPECT_EQ(md.find("# Discount"), std::string::npos) << md;
  EXPECT_EQ(md.find("# spending"), std::string::npos) << md;
  // In the text's own weight the same lines head nothing.
  md = leaflet("ABCDEF+YoonGothicPro740");
  EXPECT_EQ(md.find("# "), std::string::npos) << md;
}

TEST(MarkdownBlocks, OneWordTitleOfMinutesIsAHeading) {
  // Minutes: entries of a line or two 27 apart, lines 13.4 apart within
  // them, and a bold one-word title 28 below the line above it and 19.4
  // above its first entry's label.
  std::vector<text::TextLine> lines{
      text_line("Public session held in the council hall", 72, 828, 1, 11),
      line({testing::styled(item("Attendance", 72, 800, 60, 12), true, false)}),
      text_line("Members:", 72, 780.6f, 1, 11)};
  float y = 780.6f;
  for (int k = 0; k < 4; ++k) {
    lines.push_back(text_line("Mr Gagne, councillor of the town", 72, y -= 13.4f, 1, 11));
    lines.push_back(text_line("WHEREAS the request concerns the building", 72, y -= 27.0f, 1, 11));
    lines.push_back(text_line("Ms Belanger, clerk", 72, y -= 27.0f, 1, 11));
  }
  const std::string md = convert(lines);
  EXPECT_NE(md.find("\n## Attendance\n"), std::string::npos) << md;
  // A bold word centred over a much wider bold line right under it: the
  // wider line could have begun on the word's line, so the word is no
  // title wrapped over two lines but a heading of its own. A line under it
  // no wider than a wrap leaves goes on with it.
  auto title = [&](const char* under, float under_width) {
    std::vector<text::TextLine> doc{
        line({testing::styled(item("MINUTES", 259, 842, 93, 12), true, false)}),
        line({testing::styled(item(under, 305.5f - under_width / 2, 827, under_width, 12), true, false)})};
    for (std::size_t k = 2; k < lines.size(); ++k) doc.push_back(lines[k]);
    return convert(doc);
  };
  std::string wide = title("Public session held on 20 June at 4 pm in the council hall", 360);
  EXPECT_NE(wide.find("# MINUTES\n"), std::string::npos) << wide;
  // The wide line, as long as a sentence, is the title's subtitle.
  EXPECT_EQ(wide.find("# Public session"), std::string::npos) << wide;
  std::string wrap = title("OF COUNCIL", 80);
  EXPECT_EQ(wrap.find("# MINUTES\n"), std::string::npos) << wrap;
}

TEST(MarkdownBlocks, TextOpeningWithHashIsNoHeading) {
  EXPECT_EQ(convert({text_line("# of layers in the encoder", 72, 700)}),
            "\\# of layers in the encoder\n");
}

TEST(MarkdownBlocks, MarkerGlyphOpensAListItem) {
  // A glyph of a symbol font, at its own size, close before the text.
  auto marked = [](const char* glyph, const char* text, float glyph_size = 13,
                   float text_x = 90) {
    auto mark = item(glyph, 72, 700, 8, glyph_size);
    mark.base_font = "Wingdings";
    auto rest = item(text, text_x, 700, 150, 9);
    rest.base_font = "Myriad";
    return line({mark, rest});
  };
  struct Case {
    const char* name;
    text::TextLine line;
    bool marker;
  };
  const Case cases[] = {
      {"checkbox", marked("\u2610", "Yes, at the national level"), true},
      {"glyph before a ballot box", marked("\xC2\x84", "\u2610There is no such limitation"), true},
      {"decoded as control codes", marked("\xC2\x84\xC2\x84", "They work in parallel"), true},
      {"small bullet read as a letter", marked("r", "Database performance", 5), true},
      {"same size", marked("\u2610", "Yes, at the national level", 9.5f), false},
      {"drop cap", marked("T", "he quick brown fox", 30), false},
      {"letter before lower case", marked("s", "was used here", 6), false},
      {"fraction", marked("\u2044", "4 inch to 1", 6), false},
      {"brace of a form", marked("}", "on lines 6a and 6b", 20), false},
      {"stray glyph far to the left", marked("!", "Excellence can help", 6, 200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(opens_with_marker_glyph(c.line), c.marker);
  }
  // The item keeps its glyph: a checkbox shows its state.
  EXPECT_EQ(convert({marked("\u2610", "Yes, at the national level"),
                     marked("\u2612", "No, not at all", 13, 90)}),
            "- \u2610 Yes, at the national level\n- \u2612 No, not at all\n");
}

TEST(MarkdownBlocks, RepeatedGlyphOfAnotherFontMarksItems) {
  // A bullet of a font whose map reads it as a letter ("ï"), at the text's
  // own size, before lines set in another font, aligned on it.
  auto marked = [](const char* glyph, const char* font, float x, float y, const char* text,
                   float glyph_size = 9) {
    auto mark = item(glyph, x, y, 3, glyph_size);
    mark.base_font = font;
    auto rest = item(text, x + 13.4f, y, 150, 9);
    rest.base_font = "Montserrat-Light";
    return line({mark, rest});
  };
  auto body = [](const char* text, float y) {
    auto l = text_line(text, 50.6f, y, 1, 9);
    l.items[0].base_font = "Montserrat-Light";
    return l;
  };
  std::vector<text::TextLine> page{
      body("I give my consent to enquiries being made to:", 700),
      marked("ï", "Arial-Black", 55.2f, 676, "Individuals named as references."),
      marked("ï", "Arial-Black", 55.2f, 664, "Any significant ex-partners."),
      marked("ï", "Arial-Black", 55.2f, 652, "The Local Authority where we live."),
  };
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
    std::vector<bool> marked;
  };
  const Case cases[] = {
      {"aligned repeats", page, {false, true, true, true}},
      {"a lone glyph proves nothing", {page[0], page[1]}, {false, false}},
      {"not aligned",
       {page[1], marked("ï", "Arial-Black", 80, 664, "Any significant ex-partners.")},
       {false, false}},
      {"another glyph", {page[1], marked("ø", "Arial-Black", 55.2f, 664, "Any partner.")},
       {false, false}},
      // Numbers and capitals ("Q", "A") label, in whatever font.
      {"capitals", {marked("Q", "Arial-Black", 55.2f, 676, "What is it?"),
                    marked("Q", "Arial-Black", 55.2f, 664, "Who asks?")}, {false, false}},
      {"digits", {marked("1", "Arial-Black", 55.2f, 676, "First"),
                  marked("1", "Arial-Black", 55.2f, 664, "Again")}, {false, false}},
      {"same font and size", {marked("ï", "Montserrat-Light", 55.2f, 676, "One"),
                              marked("ï", "Montserrat-Light", 55.2f, 664, "Two")},
       {false, false}},
      // A formula's variable in its own font, before its operator.
      {"formula lines", {marked("f", "CMMI10", 55.2f, 676, "= sin x + cos x"),
                         marked("f", "CMMI10", 55.2f, 664, "(x) = cos x")}, {false, false}},
      // A word's own letter, run close into the word, is no bullet.
      {"touching its text",
       {line({item("A", 55.2f, 676, 6, 12), item("nother", 61.2f, 676, 40, 9)}),
        line({item("A", 55.2f, 664, 6, 12), item("gain", 61.2f, 664, 40, 9)})},
       {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repeated_marker_glyphs(c.lines), c.marked);
  }
  // The misread glyph gives way to the Markdown marker, with the emphasis
  // that held it alone.
  for (std::size_t k = 1; k < page.size(); ++k) page[k].items[0].bold = true;
  EXPECT_EQ(convert(page),
            "I give my consent to enquiries being made to:\n\n- Individuals named as "
            "references.\n- Any significant ex-partners.\n- The Local Authority where we live.\n");
  // So does a code decoded to the replacement character.
  for (std::size_t k = 1; k < page.size(); ++k) page[k].items[0].text = "\uFFFD";
  EXPECT_EQ(convert(page).find("\uFFFD"), std::string::npos) << convert(page);
}

TEST(MarkdownBlocks, NumberedRunsAreItemsNotHeadings) {
  auto bold = [](const char* text, float x, float y, float size = 10.8f) {
    auto l = text_line(text, x, y, 1, size);
    l.items[0].bold = true;
    return l;
  };
  auto body = [](const char* text, float y) { return text_line(text, 104, y, 1, 9.8f); };
  // An agenda: bold numbered items, two of them straight under each other.
  std::vector<text::TextLine> agenda{
      body("The public may address the Board on any item of the agenda.", 460),
      body("Comments are limited to three minutes for each speaker.", 448),
      bold("1.  CALL TO ORDER", 76.6f, 423),
      bold("2.  PUBLIC COMMENT", 76.6f, 398),
      body("The public may address the Board on any agenda item and any item not", 386),
      body("on the agenda. The Board president will only call on those present.", 374),
      bold("3.  CLOSED SESSION", 76.6f, 349),
      body("By law, closed sessions are not open to the public at any time.", 337),
      text_line("2.1 Public Employee Performance Evaluation - Pursuant to", 106.6f, 313, 1,
                10.8f),
      text_line("Government Code Section 54957", 128.5f, 300, 1, 10.8f),
      bold("4.  ADJOURNMENT", 76.6f, 275),
  };
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
    std::vector<bool> items;
  };
  const Case cases[] = {
      {"agenda", agenda,
       {false, false, true, true, false, false, true, false, false, false, true}},
      // A paper's numbered headings each stand over their text.
      {"numbered headings",
       {bold("1. Introduction", 72, 700), body("Body text of the first section.", 688),
        bold("2. Methods", 72, 660), body("Body text of the second section.", 648),
        bold("3. Results", 72, 620)},
       {false, false, false, false, false}},
      {"two items", {bold("1. One", 72, 700), bold("2. Two", 72, 688)}, {false, false}},
      {"not counting", {bold("1. One", 72, 700), bold("3. Three", 72, 688), bold("4. Four", 72, 676)},
       {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbered_run_items(c.lines), c.items);
  }
  // The items are written as items; a title alone in its item heads the
  // paragraph under it, set in another size, and the numbered sub-item
  // past that paragraph is an item again.
  const std::string md = convert(agenda);
  EXPECT_EQ(md.find('#'), std::string::npos) << md;
  for (const char* want :
       {"\n1. **CALL TO ORDER**\n2. **PUBLIC COMMENT**\n\nThe public may address",
        "\n3. **CLOSED SESSION**\n\nBy law", "\n- 2.1 Public Employee",
        "\n4. **ADJOURNMENT**\n"}) {
    EXPECT_NE(md.find(want), std::string::npos) << want << "\n" << md;
  }
}

TEST(MarkdownBlocks, BulletsBesideTheirLinesAndDroppedNumerals) {
  // A bullet set as a line of its own, on a baseline a little above its
  // item's larger text.
  auto bullet = [](float y) { return line({item("\u2588", 587.5f, y + 3.5f, 9.8f, 10)}); };
  auto question = [](const char* text, float y) {
    return line({item(text, 604.5f, y, 200, 16)});
  };
  EXPECT_EQ(convert({bullet(386.7f), question("When is a PDF accessible?", 386.7f), bullet(360.2f),
                     question("What should developers know?", 360.2f)}),
            "- When is a PDF accessible?\n- What should developers know?\n");
  // Far from any text, the bullet is text of its own.
  EXPECT_EQ(convert({bullet(386.7f), line({item("Far away", 604.5f, 300, 60, 16)})}),
            "\u2588\n\nFar away\n");
  // A numeral dropped beside the first two lines of an item numbers it.
  auto item_line = [](std::vector<text::TextItem> items) { return line(std::move(items)); };
  const std::vector<text::TextLine> dropped{
      item_line({item("Provide a safe place. Every cat needs a safe and secure", 119.5f, 466.2f,
                      181.5f, 9)}),
      item_line({item("1", 108, 457.6f, 11.2f, 21.6f),
                 item("place where it can retreat to so that it feels protected.", 119.9f, 457.6f,
                      171.5f, 7.9f)}),
  };
  EXPECT_EQ(drop_numeral(dropped[0], dropped[1]), "1");
  EXPECT_EQ(drop_numeral(dropped[1], dropped[0]), "");
  EXPECT_EQ(convert(dropped),
            "1. Provide a safe place. Every cat needs a safe and secure place where it can "
            "retreat to so that it feels protected.\n");
}

TEST(MarkdownBlocks, BracketedNumberRunningOnAnItemIsNoItem) {
  // An item wrapped to the right edge (540) of its column; the line it ran
  // into opens with "(1)" on the same margin.
  auto at = [](const char* text, float x, float y, float right = 540) {
    return line({item(text, x, y, right - x, 10.9f)});
  };
  const std::string md = convert({
      at("1. Relation Extraction: For each verb v in s,", 321.9f, 310.7f),
      at("find the longest sequence of words r such that", 335, 297.2f),
      at("(1) r starts at v, (2) r satisfies the syntactic", 335, 283.6f),
      at("constraint, and (3) r satisfies the lexical con-", 335, 270.1f),
      at("straint.", 335, 256.5f, 370),
      at("2. Argument Extraction: For each relation phrase", 321.9f, 243),
      at("r identified in Step 1, find the nearest phrase.", 335, 229.5f, 520),
  });
  EXPECT_NE(md.find("such that (1) r starts at v"), std::string::npos) << md;
  EXPECT_NE(md.find("\n2. Argument Extraction"), std::string::npos) << md;
  // A lettered item after an item's wrapped line, back at the labels'
  // margin, is an item of its own.
  const std::string items = convert({
      at("(a) the first option, which runs over to the", 321.9f, 310.7f),
      at("next line where it goes on without a stop", 335, 297.2f),
      at("(b) the second option", 321.9f, 283.6f, 430),
  });
  EXPECT_NE(items.find("\n- (b) the second option"), std::string::npos) << items;
}

TEST(MarkdownBlocks, LabelsThatNeedAMarkdownMarker) {
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
    const char* expected;
  };
  const Case cases[] = {
      {"letters and roman numerals before small letters",
       {text_line("a) main propulsion engines", 72, 700),
        text_line("(ii) beliefs about their diagnosis", 72, 688),
        text_line("(iv) the role of the GP", 72, 676)},
       "- a) main propulsion engines\n- (ii) beliefs about their diagnosis\n- (iv) the role of "
       "the GP\n"},
      {"a number set close against its text",
       {text_line("9. Dragonslayers, four at the northwest.", 72, 700),
        text_line("10.They begged mercy from the woman.", 72, 688)},
       "9. Dragonslayers, four at the northwest.\n10. They begged mercy from the woman.\n"},
      {"a section number under an open item",
       {text_line("3. CLOSED SESSION", 72, 700),
        text_line("2.1 Public Employee Performance Evaluation", 100, 676)},
       "3. CLOSED SESSION\n- 2.1 Public Employee Performance Evaluation\n"},
      {"section numbers of a contents list stay",
       {text_line("2.1 Mathematics . . . . . . . . 1", 72, 700),
        text_line("2.2 Lists . . . . . . . . . . . 1", 72, 688)},
       "2.1 Mathematics . . . . . . . . 1\n2.2 Lists . . . . . . . . . . . 1\n"},
      {"a numbered clause opening a paragraph stays",
       {text_line("1.1.1 Diesel engines listed below are to be designed.", 72, 700)},
       "1.1.1 Diesel engines listed below are to be designed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.lines), c.expected);
  }
}

TEST(MarkdownBlocks, BulletsAndHungDashesOpenListItems) {
  // A dash item hung before its text, a word space or more apart.
  auto dashed = [](const char* dash, float gap, float y) {
    return line({item(dash, 152, y, 5.5f), item("Employees can see their own ID.", 157.5f + gap, y,
                                                  200)});
  };
  struct Case {
    const char* name;
    std::vector<text::TextLine> lines;
    const char* expected;
  };
  const Case cases[] = {
      {"en dashes hung before the items",
       {dashed("\u2013", 8, 700), dashed("\u2013", 8, 688)},
       "- Employees can see their own ID.\n- Employees can see their own ID.\n"},
      // A dash led by a word space ("– " as one run) marks an item as well,
      // unless the paragraph above wraps into its line: a sentence's dash.
      {"dash at a word space",
       {dashed("\u2013", 2.5f, 700)},
       "- Employees can see their own ID.\n"},
      {"dash at a word space that a paragraph wraps into",
       {line({item("The committee made several appointments, with a few", 152, 712, 205.5f)}),
        dashed("\u2013", 2.5f, 700)},
       "The committee made several appointments, with a few \u2013 Employees can see their own "
       "ID.\n"},
      {"pointers give way to the marker",
       {text_line("\u25BA Security fundamentals", 72, 700),
        text_line("\u25BA Current state of security", 72, 688)},
       "- Security fundamentals\n- Current state of security\n"},
      {"letters and bracketed labels keep their place under a marker",
       {text_line("(a) Comments Due Date", 72, 700), text_line("b) Affected rules", 72, 688),
        text_line("c. Income tax withholding", 72, 676), text_line("1. Numbered", 72, 664)},
       "- (a) Comments Due Date\n- b) Affected rules\n- c. Income tax withholding\n1. Numbered\n"},
      // A capital and a full stop may be an initial, a bracket a reference.
      {"initials and references stay text",
       {text_line("D. Brandeis, The Right to Privacy", 72, 700)},
       "D. Brandeis, The Right to Privacy\n"},
      {"a check mark stays",
       {text_line("\u2713 Plan d'action", 72, 700), text_line("\u2713 Vision", 72, 688)},
       "- \u2713 Plan d'action\n- \u2713 Vision\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.lines), c.expected);
  }
}

TEST(MarkdownBlocks, LineSizeAndBoldCountVisibleText) {
  auto l = line({item("\u2610", 72, 600, 10, 13), item("  ", 82, 600, 4, 20),
                 item("an option", 86, 600, 50, 9)});
  EXPECT_EQ(line_size(l, 12), 9);
  EXPECT_EQ(line_size(line({item("  ", 72, 600, 4, 20)}), 12), 20);
  EXPECT_EQ(line_size(text::TextLine{}, 12), 12);
  // An unstyled run of spaces does not make a bold line plain.
  auto bold = line({testing::styled(item("Bold", 72, 600, 20), true, false), item(" ", 92, 600, 3),
                    testing::styled(item("words", 95, 600, 25), true, false)});
  EXPECT_TRUE(line_all_bold(bold));
  bold.items[2].bold = false;
  EXPECT_FALSE(line_all_bold(bold));
  // A run bold by most of its text only is not wholly bold.
  bold.items[2].bold = true;
  bold.items[2].mixed_bold = true;
  EXPECT_FALSE(line_all_bold(bold));
}

TEST(MarkdownBlocks, CodeFontsByTheirBaseFont) {
  // Resource names say nothing; the BaseFont names the typeface.
  for (const char* face : {"Courier", "ABCDEF+Consolas-Bold", "XYZ+CMTT9", "NimbusMonL-Regu",
                           "DejaVuSansMono"}) {
    SCOPED_TRACE(face);
    EXPECT_EQ(convert({font_line("for (i = 0; i < n; ++i)", 72, 700, face),
                       font_line("  sum += i;", 72, 688, face)}),
              "```\nfor (i = 0; i < n; ++i)\nsum += i;\n```\n");
  }
  // A code word inside a prose line leaves the line prose.
  auto mixed = line({item("The", 72, 700, 18), item("primes", 92, 700, 36),
                     item("array holds the flags of every number", 130, 700, 200)});
  mixed.items[1].base_font = "CMTT9";
  EXPECT_EQ(convert({mixed}), "The primes array holds the flags of every number\n");
  // A short isolated listing line is code, not a heading.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("plain body text line", 72, 700 - 12 * static_cast<float>(i)));
  }
  lines.push_back(font_line("CHGFCNUSG FCNID(X) USAGE(Y)", 72, 600, "Courier"));
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("more body text here", 72, 560 - 12 * static_cast<float>(i)));
  }
  std::string md = convert(lines);
  EXPECT_NE(md.find("```\nCHGFCNUSG FCNID(X) USAGE(Y)\n```\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, LineOfAMonospacedFaceIsNoHeading) {
  // The face's name says nothing; its runs all advance half an em per
  // character, unlike the body face's.
  auto run = [](const char* text, float y, const char* face, float advance) {
    auto l = text_line(text, 72, y);
    l.items[0].base_font = face;
    l.items[0].width = advance * 10.0f * static_cast<float>(l.items[0].text.size());
    return l;
  };
  const char* prose[] = {"plain body text line of the manual", "more words in the body",
                         "another body line here", "and it goes on for a while"};
  const char* listing[] = {"SELECT function_id,", "user_name, usage", "FROM function_usage",
                           "WHERE usage = 'ALLOWED'"};
  for (float jitter : {0.0f, 0.08f}) {
    SCOPED_TRACE(jitter);
    std::vector<text::TextLine> lines;
    float y = 740;
    for (int para = 0; para < 3; ++para) {
      for (int i = 0; i < 4; ++i, y -= 12) {
        lines.push_back(run(prose[i], y, "Helvetica", 0.45f + 0.03f * static_cast<float>(i)));
      }
      y -= 20;
    }
    for (int i = 0; i < 4; ++i, y -= 12) {
      float advance = 0.5f + (i % 2 ? jitter : -jitter) * 0.5f;
      lines.push_back(run(listing[i], y, "BookMasterGothic", advance));
    }
    y -= 20;
    lines.push_back(run("CHGFCNUSG FCNID(X) USER(Y) USAGE(Z)", y, "BookMasterGothic", 0.5f));
    y -= 24;
    for (int i = 0; i < 4; ++i, y -= 12) {
      lines.push_back(run(prose[i], y, "Helvetica", 0.45f + 0.03f * static_cast<float>(i)));
    }
    std::string md = convert(lines);
    // Only a face of runs that vary in width leaves the command a heading.
    EXPECT_EQ(md.find("# CHGFCNUSG") != std::string::npos, jitter > 0.0f) << md;
  }
}

TEST(MarkdownBlocks, HeadingsOfAFaceThatAdvancesAlikeByChanceStayHeadings) {
  // A bold face that sets only the headings, their runs advancing within a
  // hair of one width per character, as a few title-case runs of one face
  // can: set larger than the body, they head the text all the same.
  auto run = [](const char* text, float y, const char* face, float size, float advance) {
    auto l = text_line(text, 72, y, 1, size);
    l.items[0].base_font = face;
    l.items[0].bold = std::string_view(face).ends_with("Bold");
    l.items[0].width = advance * size * static_cast<float>(l.items[0].text.size());
    return l;
  };
  const char* prose[] = {"plain body text line of the report goes", "on with more words in the body",
                         "and another body line here that runs", "on for a while to its end."};
  const std::pair<const char*, float> heads[] = {{"Target Total Museum for Plain Loans", 20.0f},
                                                 {"Chemical Page Large Stone of Test", 14.5f},
                                                 {"Original Chapters", 12.0f},
                                                 {"Limitations", 14.5f}};
  std::vector<text::TextLine> lines;
  float y = 740;
  for (const auto& [head, size] : heads) {
    lines.push_back(run(head, y, "Sans-Bold", size, 0.519f + 0.0002f * (size - 14.0f)));
    y -= 2.0f * size;
    for (int i = 0; i < 4; ++i, y -= 12) {
      lines.push_back(run(prose[i], y, "Sans", 10.0f, 0.45f + 0.03f * static_cast<float>(i)));
    }
    y -= 20;
  }
  const std::string md = convert(lines);
  for (const auto& [head, size] : heads) {
    EXPECT_NE(md.find("# " + std::string(head) + "\n"), std::string::npos) << md;
  }
}

TEST(MarkdownBlocks, HeadingsOfAProportionalFaceAreNoListing) {
  // A paper's title and section heads in a bold serif: their runs advance
  // within a few hundredths of an em per character of each other, as long
  // runs of any face do, but their widths follow their letters (the title's
  // narrow letters make it the narrowest), not their count: no listing.
  auto head = [](const char* text, float y, float size, float width) {
    auto l = line({testing::styled(item(text, 72, y, width, size), true, false)});
    l.items[0].base_font = "VVCMGP+NotoSerif-Bold";
    return l;
  };
  std::vector<text::TextLine> lines{head("Budget for Practical Step", 740, 16, 200.9f)};
  float y = 700;
  for (const auto& [text, width] : std::vector<std::pair<const char*, float>>{
           {"1 Introduction", 88.18f}, {"2 Evaluation", 76.46f}, {"3 Conclusion", 77.68f},
           {"4 Conclusions", 84.1f}}) {
    lines.push_back(head(text, y, 12, width));
    for (int i = 1; i <= 6; ++i) {
      lines.push_back(text_line("Running text of the paper goes on here", 72, y - 14 * static_cast<float>(i)));
    }
    y -= 120;
  }
  std::string md = convert(lines);
  EXPECT_EQ(md.find("```"), std::string::npos) << md;
  EXPECT_NE(md.find("# Budget for Practical Step\n"), std::string::npos) << md;
  EXPECT_NE(md.find("# 2 Evaluation\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, RightColumnIsNoBlockQuote) {
  // Left column lines of several runs give the page margins; the right
  // column's lines start far right of them and run to the page's right edge.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 6; ++i) {
    float y = 700 - 12 * static_cast<float>(i);
    lines.push_back(line({item("left", 54, y, 20), item("column", 76, y, 30),
                          item("words here", 108, y, 180)}));
  }
  for (int i = 0; i < 6; ++i) {
    float y = 620 - 12 * static_cast<float>(i);
    lines.push_back(text_line("right column text runs to the edge of page", 318, y));
  }
  std::string md = convert(lines);
  EXPECT_EQ(md.find("> "), std::string::npos) << md;
  // Nor when lines across the whole page make the text as wide as both
  // columns: the right column starts past the text's middle.
  std::vector<text::TextLine> wide = lines;
  for (int i = 0; i < 4; ++i) {
    float y = 540 - 12 * static_cast<float>(i);
    wide.push_back(line({item("note", 54, y, 20), item("across", 76, y, 30),
                         item("the whole page to its edge", 108, y, 450)}));
  }
  for (int i = 0; i < 6; ++i) {
    wide.push_back(text_line("right column text", 318, 480 - 12 * static_cast<float>(i)));
  }
  md = convert(wide);
  EXPECT_EQ(md.find("> "), std::string::npos) << md;
  // A line indented within the text block is still a quote.
  lines.push_back(text_line("an indented quotation of some length", 100, 548));
  md = convert(lines);
  EXPECT_NE(md.find("> an indented quotation of some length\n"), std::string::npos) << md;
}


// A document in small print throughout: 8.5-point text, whose body size a
// few 17-point lines set (none of the small print counts for it).
std::vector<text::TextLine> small_print_page(float top, int n, float pitch = 11.9f) {
  std::vector<text::TextLine> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(text_line("The small print of the running text goes on", 72,
                            top - pitch * static_cast<float>(i), 1, 8.5f));
  }
  return out;
}

text::TextLine bold_line(const char* text, float x, float y, float size) {
  return line({testing::styled(item(text, x, y, 0.55f * size * static_cast<float>(std::string(text).size()),
                                    size),
                               true, false)});
}

TEST(MarkdownBlocks, HeadsOfADocumentInSmallPrint) {
  // A bold 17-point title wrapped at its left edge is one heading; title
  // lines centred one under another stay apart.
  auto title = [](std::vector<text::TextLine> head) {
    std::vector<text::TextLine> lines = std::move(head);
    for (auto& l : small_print_page(690, 30)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = title({bold_line("Land Treatment in Key Organs", 72, 740, 17),
                          bold_line("in Typical Communities", 72, 719.6f, 17)});
  EXPECT_NE(md.find("# Land Treatment in Key Organs in Typical Communities\n"), std::string::npos)
      << md;
  md = title({bold_line("Universal Society", 200, 740, 17),
              bold_line("Simplified Allocation Method", 160, 719.6f, 17)});
  EXPECT_NE(md.find("# Universal Society\n"), std::string::npos) << md;
  EXPECT_NE(md.find("# Simplified Allocation Method\n"), std::string::npos) << md;
  // A bold lead-in at the text's own size, over a gap, heads its section;
  // a bold row of cells set far apart there is a table's header.
  auto section = [](text::TextLine head) {
    std::vector<text::TextLine> lines{bold_line("Title of the Paper", 72, 760, 17)};
    for (auto& l : small_print_page(730, 8)) lines.push_back(std::move(l));
    head.y = lines.back().y - 16.2f;
    for (auto& it : head.items) it.y = head.y;
    lines.push_back(head);
    for (auto& l : small_print_page(head.y - 12.7f, 8)) lines.push_back(std::move(l));
    return convert(lines);
  };
  md = section(bold_line("Answer Shape Plate", 72, 0, 8.5f));
  EXPECT_NE(md.find("# Answer Shape Plate\n"), std::string::npos) << md;
  text::TextLine cells = line({testing::styled(item("Compound", 72, 0, 40, 8.5f), true, false),
                               testing::styled(item("Pathway involved", 200, 0, 70, 8.5f), true, false)});
  md = section(cells);
  EXPECT_EQ(md.find("# Compound"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Pathway"), std::string::npos) << md;
}

// A CV set in small print: each entry is a date line, a title set a size
// larger, then the entry's text, over gaps only a little wider than the
// text's own pitch (so many short blocks that the paragraph gap reads
// wider than they). The title opens a block of its own and heads its entry,
// also a title of two Han characters; the date opens no list.
TEST(MarkdownBlocks, EntryTitlesOfACvInSmallPrintAreHeadings) {
  const char* titles[] = {"项目名称一1", "测试", "研发", "项目名称二", "微软"};
  const std::string text = "项目描述：负责四川省甘孜州丹巴磨子电站引水隧洞爆破方案优化设计及爆破震动监测工作。";
  std::vector<text::TextLine> lines;
  float y = 800;
  auto cjk = [](const std::string& s, float x, float y, float size) {
    const float chars = static_cast<float>(s.size()) / 3.0f;
    return line({item(s, x, y, chars * size, size)});
  };
  for (const char* title : titles) {
    lines.push_back(text_line("2020.01 - 2020.05", 72, y, 1, 7.5f));
    y -= 20.4f;
    lines.push_back(cjk(title, 72, y, 9.7f));
    y -= 18.8f;
    for (int k = 0; k < 3; ++k, y -= 13.4f) lines.push_back(cjk(text, 72, y, 7.5f));
    y -= 25.8f - 13.4f;
  }
  // Entries whose title has its details set smaller far right on its
  // baseline (more of them than of the title), the last closing the page:
  // the title heads the entry, the details are its text.
  const std::pair<std::string, std::string> banded[] = {
      {"北京师范大学珠海分校", "计算机科学与技术（应用技术） 本科"}, {"微软", "培训课程： 名模意义一些有意义一些"}};
  for (const auto& [title, details] : banded) {
    lines.push_back(text_line("2018.05 - 2020.05", 72, y, 1, 7.5f));
    y -= 18.8f;
    text::TextLine band = cjk(title, 72, y, 9.7f);
    band.items.push_back(cjk(details, 300, y, 8.6f).items[0]);
    lines.push_back(band);
    y -= 26.3f;
  }
  const std::string md = convert(lines);
  for (const char* title : titles) {
    EXPECT_NE(md.find(std::string("# ") + title + "\n"), std::string::npos) << title << "\n" << md;
  }
  for (const auto& [title, details] : banded) {
    EXPECT_NE(md.find("# " + title + "\n\n" + details), std::string::npos) << title << "\n" << md;
  }
  EXPECT_NE(md.find("\n2020.01 - 2020.05\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, ParagraphsAndListItemsOfADocumentInSmallPrint) {
  auto numbered = [](const char* text, float y, float x = 76) {
    return line({item(text, x, y, 0.5f * 8 * static_cast<float>(std::string(text).size()), 8)});
  };
  // The last item of a list, then a paragraph a little left of it below a
  // wider gap than the items follow each other at: the paragraph is no
  // line of the item.
  std::vector<text::TextLine> lines{bold_line("Title of the Paper", 72, 760, 17),
                                    bold_line("A Section", 72, 730, 12)};
  for (int i = 0; i < 8; ++i) {
    lines.push_back(line({item("the running text of the section goes on here at length", 72,
                               712 - 11.2f * static_cast<float>(i), 240, 8)}));
  }
  lines.push_back(numbered("4. General level in partial transfer", 610));
  lines.push_back(numbered("5. Block for stones concept", 597.6f));
  lines.push_back(line({item("Every small treatment determines our likely moment", 72, 581.6f, 240, 8)}));
  lines.push_back(line({item("on several memories and a site.", 72, 570.4f, 140, 8)}));
  std::string md = convert(lines);
  EXPECT_NE(md.find("5. Block for stones concept\n\nEvery small treatment"), std::string::npos) << md;
  // Items wrapped at a pitch a little over one and a half times the type
  // (looser than the gap the body size would part paragraphs by, scaled to
  // the small print) stay whole, and so do the paragraphs.
  lines = {bold_line("Title of the Paper", 72, 760, 17)};
  for (int i = 0; i < 12; ++i) {
    const float y = 730 - 12.75f * static_cast<float>(i);
    lines.push_back(i % 2 == 0 ? numbered(i == 0 ? "1. A river position develops the" : "2. Diet school daily block", y, 56)
                               : line({item("negative element funds.", 64.4f, y, 100, 8.4f)}));
  }
  for (auto& l : lines) {
    for (auto& it : l.items) {
      if (it.font_size == 8.0f) it.font_size = 8.4f;
    }
  }
  md = convert(lines);
  EXPECT_NE(md.find("1. A river position develops the negative element funds.\n"), std::string::npos)
      << md;
  // A paragraph under a list of short items, whose last line in the left
  // column breaks a word that the right column's first line finishes: its
  // lines at that pitch are one block of prose, not entries like the items
  // above, and the paragraph runs on into the next column.
  auto small = [](const char* text, float x, float y, float width) {
    return line({item(text, x, y, width, 8.4f)});
  };
  lines = {bold_line("Title of the Paper", 50, 760, 17)};
  for (int i = 0; i < 4; ++i) {
    lines.push_back(small("- a short item", 50, 730 - 12.75f * static_cast<float>(i), 60));
  }
  const char* prose[] = {"A harvest clearly mentions all tickets", "of a careful city. An old pattern",
                         "examines every absolute mission", "near chain, but a global effort ig-"};
  float y = 730 - 12.75f * 3 - 17.85f;
  for (const char* t : prose) {
    lines.push_back(small(t, 50, y, 150));
    y -= 12.75f;
  }
  lines.push_back(small("nores each journal before one", 210, 730, 150));
  lines.push_back(small("bridge. The text goes on and on.", 210, 717.25f, 150));
  md = convert(lines);
  EXPECT_NE(md.find("A harvest clearly mentions all tickets of a careful city. An old pattern examines "
                    "every absolute mission near chain, but a global effort ignores each journal"),
            std::string::npos)
      << md;
}

TEST(MarkdownBlocks, BoldLineCloseOverATableIsItsTitle) {
  // A bold line a little under the body size, set apart from the text
  // above, with a table right under it: the table's title, no heading. Set
  // apart below as well, it heads what follows.
  auto page = [](float table_gap) {
    std::vector<text::TextLine> lines = body_lines(700, 6);
    lines.back().items[0].text = "and the paragraph ends.";
    lines.push_back(bold_line("Banks for Climate", 120, 620, 9));
    for (auto& l : body_lines(620 - table_gap - 120, 6)) lines.push_back(std::move(l));
    BlocksByPage tables;
    tables[1].push_back(PlacedBlock{620 - table_gap, "| a | b |\n|---|---|\n", 72, 500});
    MarkdownOptions options;
    options.page_markers = false;
    return convert_lines(std::move(lines), options, std::move(tables), {}, {}, nullptr);
  };
  std::string md = page(15);
  EXPECT_EQ(md.find("# Banks"), std::string::npos) << md;
  EXPECT_NE(md.find("Banks for Climate**\n\n| a | b |"), std::string::npos) << md;
  md = page(40);
  EXPECT_NE(md.find("# Banks for Climate\n"), std::string::npos) << md;
}


TEST(MarkdownBlocks, CoverLabelsAndWebAddressesAreNoHeadings) {
  // A cover: a label set aside over the larger title, the title, body
  // text, and an imprint opening with a web address in a heading's size.
  auto cover = [](float label_x) {
    std::vector<text::TextLine> lines{
        bold_line("Front cover", label_x, 746, 24),
        bold_line("Row and Column Access Control", 36, 677, 43)};
    for (auto& l : body_lines(600, 8)) lines.push_back(std::move(l));
    lines.push_back(line({item("ibm.com/redbooks", 37, 300, 120, 15), item("Redpaper", 200, 300, 200, 15)}));
    for (auto& l : body_lines(280, 8)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = cover(288);
  EXPECT_NE(md.find("# Row and Column Access Control\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Front cover"), std::string::npos) << md;
  EXPECT_EQ(md.find("# ibm.com"), std::string::npos) << md;
  // A label at the title's left edge ("Chapter 3" over its title) is a
  // heading of its own.
  md = cover(36);
  EXPECT_NE(md.find("# Front cover\n"), std::string::npos) << md;
  // A lone mark set between the label and the title ("®" by a logo) leaves
  // the label set aside over the title.
  {
    std::vector<text::TextLine> lines{bold_line("Back cover", 288, 746, 24),
                                      text_line("\u00AE", 558, 739, 1, 10),
                                      bold_line("Row and Column Access Control", 27, 695, 33)};
    for (auto& l : body_lines(600, 8)) lines.push_back(std::move(l));
    md = convert(lines);
    EXPECT_EQ(md.find("# Back cover"), std::string::npos) << md;
    EXPECT_NE(md.find("# Row and Column Access Control\n"), std::string::npos) << md;
  }
  struct Case {
    const char* text;
    bool heading;
  };
  const Case cases[] = {
      {"www.example.org Contact", false},
      {"https://example.org/docs", false},
      {"Results and Discussion", true},
      {"Input/Output Devices", true},
      {"3.5/4.0 Release Notes", true},
      // A brand's mark set alone, as a logo's text.
      {"Redpaper\u2122", false},
      {"Acme\u00AE", false},
      {"Redpaper\u2122 Series Overview", true},
      // A notice of more words than a heading holds, ending on a full stop.
      {"Applications should be submitted two full weeks before the date.", false},
      {"Applications should be submitted two full weeks before the date", true},
      {"2.1. Model design.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<text::TextLine> lines{bold_line(c.text, 72, 740, 18)};
    for (auto& l : body_lines(700, 8)) lines.push_back(std::move(l));
    EXPECT_EQ(convert(lines).rfind("# ", 0) == 0, c.heading) << convert(lines);
  }
}

TEST(MarkdownBlocks, FieldsLeadsAndCallsToActionAreNoHeadings) {
  // An invoice's foot in 9-point text: a bold "Label: value" line set
  // larger over the terms it leads, and a link's call to action set
  // larger, alone (the page's only other sizes are its 24-point titles).
  auto page = [](text::TextLine lead, std::vector<text::TextLine> below) {
    std::vector<text::TextLine> lines{text_line("INVOICE", 28, 657, 1, 24)};
    for (int i = 0; i < 6; ++i) {
      lines.push_back(text_line("Item line of the invoice body", 28, 600 - 12 * static_cast<float>(i), 1, 9));
    }
    lines.push_back(std::move(lead));
    for (auto& l : below) lines.push_back(std::move(l));
    lines.push_back(text_line("PAYMENT ADVICE", 31, 170, 1, 24));
    for (int i = 0; i < 3; ++i) {
      lines.push_back(text_line("Address line of the advice", 60, 150 - 13 * static_cast<float>(i), 1, 9));
    }
    return convert(lines);
  };
  auto big_bold = [](const char* t, float y) { return bold_line(t, 28, y, 10.8f); };
  const std::vector<text::TextLine> terms{
      text_line("When paying by check, please complete this payment advice and post it.", 28, 349, 1, 9),
      text_line("Electronic payment preferred; use the link to pay by card.", 28, 338, 1, 9),
      text_line("Pay online now (you will be taken to the online invoice)", 28, 309, 1, 10.8f)};
  std::string md = page(big_bold("Due Date: Jun 3, 2013", 360), terms);
  EXPECT_EQ(md.find("# Due Date"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Pay online"), std::string::npos) << md;
  EXPECT_NE(md.find("# INVOICE\n"), std::string::npos) << md;
  EXPECT_NE(md.find("# PAYMENT ADVICE\n"), std::string::npos) << md;
  // A title over the same text, with no value in figures, heads it; so
  // does a short plain line at that size, and a long one in bold.
  md = page(big_bold("Terms of Payment", 360), terms);
  EXPECT_NE(md.find("# Terms of Payment\n"), std::string::npos) << md;
  md = page(big_bold("Due Date: Jun 3, 2013", 360),
            {text_line("Payment terms", 28, 349, 1, 9), text_line("Pay online now", 28, 309, 1, 10.8f)});
  EXPECT_NE(md.find("# Pay online now\n"), std::string::npos) << md;
  md = page(big_bold("Pay online now (you will be taken to the online invoice)", 360), {});
  EXPECT_NE(md.find("# Pay online now (you"), std::string::npos) << md;
  // A label with a colon right over its lone value is a field set over two
  // lines; over a paragraph it heads the paragraph.
  auto label = [&](std::vector<text::TextLine> below) {
    std::vector<text::TextLine> lines{bold_line("For more information:", 72, 205, 10)};
    for (auto& l : below) lines.push_back(std::move(l));
    std::vector<text::TextLine> doc = body_lines(700, 8);
    for (auto& l : lines) doc.push_back(std::move(l));
    return convert(doc);
  };
  md = label({text_line("ibm.com/redbooks", 72, 193)});
  EXPECT_EQ(md.find("# For more"), std::string::npos) << md;
  md = label(body_lines(190, 4));
  EXPECT_NE(md.find("# For more information:\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, ProseSetLargerThanTheBodyIsNoHeading) {
  // A paper's page: a long abstract in 9 points sets the body size, the
  // text after it runs in 12 points at its own pitch. Each line of that
  // text, as long as a sentence, is prose; a short head over it is not.
  auto page = [](std::vector<text::TextLine> text) {
    std::vector<text::TextLine> lines;
    for (int i = 0; i < 16; ++i) {
      lines.push_back(text_line("Abstract text of the paper set small and running on at length here", 72,
                                700 - 11 * static_cast<float>(i), 1, 9));
    }
    lines.push_back(bold_line("1 Introduction", 72, 500, 14.4f));
    for (auto& l : text) lines.push_back(std::move(l));
    return convert(lines);
  };
  const char* kLong = "Since their introduction these curves have been shown to be a secure method";
  std::vector<text::TextLine> prose;
  for (int i = 0; i < 4; ++i) prose.push_back(text_line(kLong, 72, 470 - 18.7f * static_cast<float>(i), 1, 12));
  std::string md = page(prose);
  EXPECT_NE(md.find("# 1 Introduction\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Since"), std::string::npos) << md;
  // Lines of that size standing apart, one under another far below, head
  // what follows them: no block of prose.
  std::vector<text::TextLine> apart;
  apart.push_back(text_line("A title set large of a few more words than most", 72, 470, 1, 12));
  for (int i = 0; i < 4; ++i) apart.push_back(text_line(kLong, 72, 440 - 11 * static_cast<float>(i), 1, 9));
  md = page(apart);
  EXPECT_NE(md.find("# A title set large"), std::string::npos) << md;
}

TEST(MarkdownBlocks, BoldMarksNothingOnAPageSetInBold) {
  // A disclosure form set in bold throughout: questions, each over its
  // boxed answer. Neither is a heading; a bold line set larger than the bold
  // text is.
  auto form = [] {
    std::vector<text::TextLine> lines{bold_line("Disclosure of Contract", 130, 770, 16),
                                      bold_line("Larger Bold Section", 75, 735, 13)};
    const char* rows[][2] = {{"Particulars of any related body corporate of the contractor or any other",
                              "Name: Acme Pty Ltd"},
                             {"Particulars of the project to be undertaken, the goods or services to be",
                              "Supply of Parking Ticket Machines"},
                             {"Description of any provisions under which the amount payable may be",
                              "Payment by Monthly Instalments"},
                             {"Description of any provision with respect to the renegotiation of the",
                              "Renegotiation Clause Applies"}};
    float y = 700;
    for (const auto& row : rows) {
      lines.push_back(bold_line(row[0], 75, y, 11));
      lines.push_back(bold_line("private sector entity in which the contractor has an interest, that", 93,
                                y - 12.6f, 11));
      lines.push_back(bold_line("will be involved:", 93, y - 25.2f, 11));
      lines.push_back(bold_line(row[1], 99, y - 45.2f, 11));
      y -= 71.2f;
    }
    lines.push_back(bold_line("Open Tender", 99, y, 11));
    lines.push_back(text_line("Signed on behalf of the council by its officer", 75, y - 60, 1, 11));
    return convert(lines);
  };
  std::string md = form();
  EXPECT_EQ(md.find("# Supply"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Renegotiation"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Open Tender"), std::string::npos) << md;
  EXPECT_NE(md.find("# Disclosure of Contract\n"), std::string::npos) << md;
  EXPECT_NE(md.find("# Larger Bold Section\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, ValueFieldsAndAddressStacksAreNoHeadings) {
  // A notice in 12 points: bold "Label: value" lines whose value is a
  // figure or a date state a record's values; a bold label naming what
  // follows heads it.
  auto notice = [](const char* lead) {
    std::vector<text::TextLine> lines{bold_line("NOTICE OF MEETING OF CREDITORS", 150, 760, 14)};
    for (int i = 0; i < 6; ++i) {
      lines.push_back(text_line("Running text of the notice that tells the creditors what to do", 72,
                                730 - 14 * static_cast<float>(i), 1, 12));
    }
    lines.push_back(bold_line(lead, 72, 620, 12));
    for (int i = 0; i < 4; ++i) {
      lines.push_back(text_line("The meeting takes place at the office of the trustee in the city", 72,
                                595 - 14 * static_cast<float>(i), 1, 12));
    }
    return convert(lines);
  };
  for (const char* field : {"Case No.: 09-13654 (JHW)", "Date: Friday, March 13, 2009",
                            "Budget Authority: +5,561,000"}) {
    const std::string md = notice(field);
    EXPECT_EQ(md.find("# " + std::string(field).substr(0, 6)), std::string::npos) << md;
  }
  std::string md = notice("Step 1: Concept Development");
  EXPECT_NE(md.find("# Step 1: Concept Development\n"), std::string::npos) << md;
  // An invoice's address block set a size above its 10-point text, beside a
  // column of labels that interleaves it in reading order: no heading; a
  // title alone at that size is one.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("Item line of the invoice body with its amount", 56, 500 - 12 * static_cast<float>(i)));
  }
  const char* address[] = {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"};
  const char* labels[] = {"Bij navraag vermelden", "Deb.nr. 2056981", "Factuurdatum"};
  std::vector<text::TextLine> page;
  page.push_back(text_line("Factuur Overzicht", 300, 700, 1, 12));
  for (int k = 0; k < 3; ++k) {
    page.push_back(text_line(address[k], 56, 667 - 12 * static_cast<float>(k), 1, 12));
    page.push_back(text_line(labels[k], 307, 663 - 12 * static_cast<float>(k), 1, 8));
  }
  for (auto& l : lines) page.push_back(std::move(l));
  md = convert(page);
  EXPECT_EQ(md.find("# Supertape"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Postbus"), std::string::npos) << md;
  EXPECT_NE(md.find("# Factuur Overzicht\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, ContentsEntriesAndFigureLabelsAreNoHeadings) {
  auto page = [](std::vector<text::TextLine> mid) {
    std::vector<text::TextLine> lines = body_lines(740, 6);
    for (auto& l : mid) lines.push_back(std::move(l));
    for (auto& l : body_lines(mid.back().y - 40, 6)) lines.push_back(std::move(l));
    return convert(lines);
  };
  // Bold contents entries: a section's number, its title and its page set
  // apart at the right, without leader dots.
  auto entry = [](const char* number, const char* title, const char* page_no, float y) {
    const float w = 6.0f * static_cast<float>(std::string(title).size());
    return line({testing::styled(item(number, 72, y, 6), true, false),
                 testing::styled(item(title, 84, y, w), true, false),
                 testing::styled(item(page_no, 400, y, 6), true, false)});
  };
  std::string md = page({bold_line("Contents", 72, 640, 14), entry("1", "Introduction", "1", 600),
                         entry("3", "Citations", "2", 570)});
  EXPECT_NE(md.find("# Contents\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# 1 Introduction"), std::string::npos) << md;
  EXPECT_EQ(md.find("# 3 Citations"), std::string::npos) << md;
  // A small bold label right over the figure it names, set large.
  md = page({bold_line("BY NET PROFIT", 72, 620, 10), text_line("67,845 crore", 72, 593, 1, 24)});
  EXPECT_EQ(md.find("# BY NET PROFIT"), std::string::npos) << md;
  md = page({bold_line("BY NET PROFIT", 72, 620, 10), text_line("Body text of the section runs on here", 72, 606)});
  EXPECT_NE(md.find("# BY NET PROFIT\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, HanHeadingOfOneSpacelessWordIsAHeading) {
  // A curriculum vitae in Chinese: a section's name of four characters set
  // larger than the text, apart above and below.
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("负责四川省甘孜州丹巴磨子电站引水隧洞爆破方案优化设计及爆破震动监测工作", 72,
                              740 - 13 * static_cast<float>(i), 1, 7.5f));
  }
  lines.push_back(text_line("教育经历", 72, 640, 1, 10.8f));
  for (int i = 0; i < 3; ++i) {
    lines.push_back(text_line("北京师范大学珠海分校计算机科学与技术应用技术本科学位", 72,
                              606 - 13 * static_cast<float>(i), 1, 7.5f));
  }
  const std::string md = convert(lines);
  EXPECT_NE(md.find("# 教育经历\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, RunningHeadOverThePageTitleIsNoHeading) {
  // A rule book's page: a bold running head ("Pt C, Ch 1, Sec 2") over the
  // page's title set much larger. The title heads the page; the running
  // head nothing. A bold first line with no larger head right under it is
  // a heading.
  auto page = [](std::vector<text::TextLine> top) {
    std::vector<text::TextLine> lines = std::move(top);
    for (auto& l : body_lines(700, 10)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = page({bold_line("Pt C, Ch 1, Sec 2", 72, 790, 10), bold_line("DIESEL ENGINES", 72, 750, 16)});
  EXPECT_NE(md.find("# DIESEL ENGINES\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# Pt C"), std::string::npos) << md;
  md = page({bold_line("Broad Topics of the Page", 72, 730, 10)});
  EXPECT_NE(md.find("# Broad Topics of the Page\n"), std::string::npos) << md;
  // A letterhead's name set a size above the text, a dated line under it,
  // and the title further down: the name is the page's running head.
  md = page({bold_line("UNION SCHOOL DISTRICT", 72, 790, 12), text_line("Report of March 2016", 72, 774, 1, 10),
             text_line("Prepared by the board", 72, 760, 1, 10), bold_line("Second Interim Report", 72, 735, 18)});
  EXPECT_NE(md.find("# Second Interim Report\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# UNION"), std::string::npos) << md;
  // A short label at a heading's size right over the title ("Chapter 3")
  // stays a heading.
  md = page({bold_line("Chapter 3", 72, 790, 12), bold_line("Second Interim Report", 72, 765, 18)});
  EXPECT_NE(md.find("# Chapter 3\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, HeadingCutAtAWideGapOnItsBaselineIsOneHeading) {
  // A chapter's head set as a label and a title on one baseline, far apart:
  // one heading. Two heads side by side over two columns stay two.
  auto page = [](std::vector<text::TextLine> pieces) {
    text::TextLine head = std::move(pieces[0]);
    head.items.push_back(pieces[1].items[0]);
    std::vector<text::TextLine> lines{std::move(head)};
    for (auto& l : body_lines(700, 10)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = page({bold_line("SECTION 2", 72, 750, 16), bold_line("DIESEL ENGINES", 300, 750, 16)});
  EXPECT_NE(md.find("# SECTION 2 DIESEL ENGINES\n"), std::string::npos) << md;
  // Laid out as two lines on the baseline, the pieces are joined all the same.
  {
    std::vector<text::TextLine> lines{bold_line("SECTION 2", 72, 750, 16), bold_line("DIESEL ENGINES", 300, 750, 16)};
    for (auto& l : body_lines(700, 10)) lines.push_back(std::move(l));
    md = convert(lines);
    EXPECT_NE(md.find("# SECTION 2 DIESEL ENGINES\n"), std::string::npos) << md;
  }
  for (const char* label : {"Part IV", "Chapter 12"}) {
    md = page({bold_line(label, 72, 750, 16), bold_line("DIESEL ENGINES", 300, 750, 16)});
    EXPECT_NE(md.find(std::string("# ") + label + " DIESEL ENGINES\n"), std::string::npos) << md;
  }
  md = page({bold_line("Results", 72, 750, 16), bold_line("Discussion", 300, 750, 16)});
  EXPECT_NE(md.find("# Results\n"), std::string::npos) << md;
  EXPECT_NE(md.find("# Discussion\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, AuthorLinesAndSignedNamesAreNoHeadings) {
  // Under a paper's title, its authors set a size above the text; on a
  // consent form, a name signed and dated in a larger face. Neither heads
  // anything; a title of capitalised words in that place does.
  auto page = [](const char* under_title) {
    std::vector<text::TextLine> lines{text_line("Efficient Arithmetic in Finite Fields", 90, 720, 1, 17)};
    lines.push_back(text_line(under_title, 150, 660, 1, 12));
    for (auto& l : body_lines(620, 10)) lines.push_back(std::move(l));
    return convert(lines);
  };
  for (const char* line : {"Daniel V. Bailey1 and Christof Paar2", "Md. Khalid Hossain , Md. Aslam Hossain and Mohammad A. Rashid",
                           "Sarah Jane Norris 06/20/2025"}) {
    const std::string md = page(line);
    EXPECT_EQ(md.find("# " + std::string(line).substr(0, 8)), std::string::npos) << md;
  }
  const std::string md = page("Methods and Results of the Study");
  EXPECT_NE(md.find("# Methods and Results of the Study\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, BoldWordOverAQuotedParagraphIsAHeading) {
  std::vector<text::TextLine> lines = body_lines(740, 5);
  lines.push_back(bold_line("Abomination", 72, 650, 10));
  lines.push_back(text_line("\"We arrived in the dead of night. We had been tracking him", 100, 630));
  lines.push_back(text_line("for days and finally had him cornered, or so we thought.", 100, 618));
  const std::string md = convert(lines);
  EXPECT_NE(md.find("# Abomination\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, WordSetApartInItalicsOrAFaceOfItsOwnHeadsItsParagraph) {
  // A report set in one face at one size: paragraphs 12 apart, a word 28
  // below the paragraph above it, then a paragraph whose first line is
  // indented (24) or flush.
  auto set_in = [](text::TextLine l, const char* face) {
    for (auto& it : l.items) it.base_font = face;
    return l;
  };
  struct Case {
    const char* name;
    text::TextLine word;
    float first_indent;
    const char* first_line;
    bool heading;
  };
  auto word = [&](const char* face, bool italic, float size = 10.0f) {
    return set_in(
        line({testing::styled(item("Governance", 72, 640, 60, size), false, italic)}), face);
  };
  const char* const opens = "Long Beach is a Charter City with";
  const Case cases[] = {
      {"italic, paragraph indented", word("Times-Italic", true), 24, opens, true},
      {"italic, paragraph flush", word("Times-Italic", true), 0, opens, true},
      {"face of its own", word("F2", false), 0, opens, true},
      {"set larger than the text", word("Times", false, 11), 0, opens, true},
      {"the text's face", word("Times", false), 0, opens, false},
      {"italic over a sentence going on", word("Times-Italic", true), 0,
       "and is a Charter City with", false},
      {"italic, paragraph far right", word("Times-Italic", true), 120, opens, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<text::TextLine> lines;
    for (auto& l : body_lines(740, 6)) lines.push_back(set_in(std::move(l), "Times"));
    lines.push_back(c.word);
    lines.push_back(set_in(text_line(c.first_line, 72 + c.first_indent, 626), "Times"));
    for (auto& l : body_lines(614, 4)) lines.push_back(set_in(std::move(l), "Times"));
    const std::string md = convert(lines);
    EXPECT_EQ(md.find("# Governance\n") != std::string::npos, c.heading) << md;
  }
}

TEST(MarkdownBlocks, ShortLineInCapitalsOverItsParagraphIsAHeading) {
  // A paper set in one face and size: a line in capitals 28 below the
  // paragraph above it, its paragraph right under it at the line pitch.
  auto page = [](const char* head, const char* opens) {
    std::vector<text::TextLine> lines = body_lines(740, 6);
    lines.push_back(text_line(head, 72, 652));
    lines.push_back(text_line(opens, 72, 640));
    for (auto& l : body_lines(628, 4)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = page("MATERIALS AND METHODS", "The leaves were collected in June.");
  EXPECT_NE(md.find("# MATERIALS AND METHODS\n"), std::string::npos) << md;
  struct Case {
    const char* name;
    const char* head;
    const char* opens;
  };
  const Case cases[] = {
      {"mixed case", "Materials and methods", "The leaves were collected in June."},
      {"over a sentence going on", "MATERIALS AND METHODS", "were collected in June."},
      // The first line of a title in capitals set over two lines.
      {"over a line in capitals", "UNITED STATES DISTRICT", "COURT OF APPEALS"},
      {"with figures", "FORM 1040 SCHEDULE", "The leaves were collected in June."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    md = page(c.head, c.opens);
    EXPECT_EQ(md.find("# "), std::string::npos) << md;
  }
  // A form: labels in capitals each over a short value, the fields 28
  // apart. A value alone is no block a label could head.
  std::vector<text::TextLine> form = body_lines(740, 6);
  float y = 680;
  for (const char* label : {"NAME OF APPLICANT", "PLACE OF BIRTH", "DATE OF ISSUE"}) {
    form.push_back(text_line(label, 72, y -= 28));
    form.push_back(text_line("Margaret Ellen Brown", 72, y -= 12));
  }
  md = convert(form);
  EXPECT_EQ(md.find("# "), std::string::npos) << md;
}

TEST(MarkdownBlocks, CentredSectionMarkBetweenParagraphsIsAHeading) {
  // A court opinion set double-spaced (28 apart) on a measure from 72 to
  // 540: a roman numeral or a lettered mark centred alone between a closed
  // sentence and an indented paragraph heads the section.
  auto page = [](const char* mark, float x, const char* above) {
    const char* const before = "The district court entered its judgment for the plaintiff";
    const char* const after = "hospital presenting with symptoms of a kind that were";
    std::vector<text::TextLine> lines;
    float y = 740;
    for (int k = 0; k < 4; ++k, y -= 28) lines.push_back(line({item(before, 72, y, 468)}));
    lines.push_back(line({item(above, 72, y, 200)}));
    lines.push_back(line({item(mark, x, y -= 28, 8)}));
    lines.push_back(line({item("Samuel sought admission to the room at the", 108, y -= 28, 432)}));
    for (int k = 0; k < 4; ++k) lines.push_back(line({item(after, 72, y -= 28, 468)}));
    return convert(lines);
  };
  for (const char* mark : {"II", "IV.", "B."}) {
    SCOPED_TRACE(mark);
    const std::string md = page(mark, 306 - 4, "of care.");
    EXPECT_NE(md.find("# " + std::string(mark) + "\n"), std::string::npos) << md;
  }
  // At the left margin, or after a sentence left open, it is no head.
  std::string md = page("II", 72, "of care.");
  EXPECT_EQ(md.find("# II"), std::string::npos) << md;
  md = page("II", 306 - 4, "of care and");
  EXPECT_EQ(md.find("# II"), std::string::npos) << md;
  md = page("BC", 306 - 4, "of care.");
  EXPECT_EQ(md.find("# BC"), std::string::npos) << md;
  // So short a line heads nothing by any other rule: not by its size, nor
  // set apart in bold (a large letter or numeral in a figure or a margin).
  for (const bool bold : {false, true}) {
    for (const char* mark : {"II", "B.", "X"}) {
      SCOPED_TRACE(std::string(mark) + (bold ? " bold" : " large"));
      std::vector<text::TextLine> lines = body_lines(740, 6);
      lines.push_back(line({testing::styled(item(mark, 72, 640, bold ? 8 : 16, bold ? 10 : 18), bold, false)}));
      for (auto& l : body_lines(610, 6)) lines.push_back(std::move(l));
      md = convert(lines);
      EXPECT_EQ(md.find("# "), std::string::npos) << md;
    }
  }
}

TEST(MarkdownBlocks, FigureInsideThePageCarriesNoRunningHead) {
  // A bold head set right over a superscript figure split off the line
  // under it, mid-page: no page number, so the head stands. At the page's
  // head the same figure is its number and the line over it a running head.
  auto page = [](float head_y) {
    std::vector<text::TextLine> lines = body_lines(740, 6);
    lines.push_back(
        line({testing::styled(item("MATERIALS AND METHODS", 72, head_y, 140), true, false)}));
    lines.push_back(line({item("1", 300, head_y - 13, 3, 6.5f)}));
    for (auto& l : body_lines(head_y - 18, 6)) lines.push_back(std::move(l));
    return convert(lines);
  };
  const std::string mid = page(660);
  EXPECT_NE(mid.find("# MATERIALS AND METHODS\n"), std::string::npos) << mid;
  std::vector<text::TextLine> lines{
      line({testing::styled(item("MATERIALS AND METHODS", 72, 770, 140), true, false)}),
      line({item("1", 300, 757, 3, 6.5f)})};
  for (auto& l : body_lines(740, 6)) lines.push_back(std::move(l));
  const std::string top = convert(lines);
  EXPECT_EQ(top.find("# MATERIALS"), std::string::npos) << top;
}

TEST(MarkdownBlocks, HeaderRowsOfCellsAndImprintsAreNoHeadings) {
  auto page = [](text::TextLine mid) {
    std::vector<text::TextLine> lines = body_lines(740, 6);
    lines.push_back(std::move(mid));
    for (auto& l : body_lines(640, 6)) lines.push_back(std::move(l));
    return convert(lines);
  };
  // An invoice's bold header row over its columns: pieces set far apart.
  auto cell = [](const char* t, float x) {
    return testing::styled(item(t, x, 680, 6.0f * static_cast<float>(std::string(t).size())), true, false);
  };
  std::string md = page(line({cell("Pos.", 56), cell("Materiaal", 100), cell("Aantal", 300), cell("Waarde", 450)}));
  EXPECT_EQ(md.find("# Pos."), std::string::npos) << md;
  md = page(line({cell("Materials and Quantities", 56)}));
  EXPECT_NE(md.find("# Materials and Quantities\n"), std::string::npos) << md;
  // A bold imprint carrying a web address.
  md = page(bold_line("PDF Association \u00B7 www.pdfa.org", 72, 680, 10));
  EXPECT_EQ(md.find("# PDF Association"), std::string::npos) << md;
}

TEST(MarkdownBlocks, NumberedSectionHeadsAtTheTextSize) {
  // A paper set in one size: "4. Results" apart above, its subsection's
  // number under it; "2.2 How to Use the Class" over its paragraph. Each is
  // a heading. A numbered line whose text hangs indented under its number
  // is an item.
  auto page = [](std::vector<text::TextLine> mid) {
    std::vector<text::TextLine> lines = body_lines(740, 6);
    for (auto& l : mid) lines.push_back(std::move(l));
    for (auto& l : body_lines(mid.back().y - 12, 5)) lines.push_back(std::move(l));
    return convert(lines);
  };
  std::string md = page({text_line("4. Results", 72, 650), text_line("4.1. Model evaluation", 72, 626)});
  EXPECT_NE(md.find("# 4. Results\n"), std::string::npos) << md;
  md = page({text_line("2.2 How to Use the Class", 72, 650), text_line("The class is invoked by name.", 72, 636)});
  EXPECT_NE(md.find("# 2.2 How to Use the Class\n"), std::string::npos) << md;
  md = page({text_line("2. Public Comment on Items", 72, 650), text_line("The public may address the board.", 100, 638)});
  EXPECT_EQ(md.find("# 2. Public"), std::string::npos) << md;
}

TEST(MarkdownBlocks, DeckBetweenTwoHeadsIsNoHeading) {
  // A title at 24 points, a deck under it at 16, then a head at 16 or 20
  // over the text: the deck heads no text of its own. A head of a lower
  // rank under the deck leaves it a heading (a section and its first
  // subsection).
  auto page = [](float below_size) {
    std::vector<text::TextLine> lines;
    lines.push_back(text_line("Annual Report", 72, 740, 1, 24));
    lines.push_back(text_line("A Year of Steady Work", 72, 704, 1, 16));
    lines.push_back(text_line("Our Members", 72, 650, 1, below_size));
    for (auto& l : body_lines(626, 12)) lines.push_back(std::move(l));
    return convert(lines);
  };
  for (float size : {16.0f, 20.0f}) {
    const std::string md = page(size);
    EXPECT_NE(md.find("# Annual Report\n"), std::string::npos) << md;
    EXPECT_EQ(md.find("# A Year"), std::string::npos) << md;
    EXPECT_NE(md.find("# Our Members\n"), std::string::npos) << md;
  }
  const std::string md = page(12.5f);
  EXPECT_NE(md.find("# A Year of Steady Work\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, LineBesideThePageFootHeadsNothing) {
  // A report's foot: "Prepared by" and the unit's name at the left, the
  // unit's logo in large type at their height at the right, nothing under
  // them. The logo heads nothing. A head alone at a page's foot, over
  // what the next page holds, or with a line under it beside the foot
  // block, stays a heading.
  auto page = [](float logo_x, bool under) {
    std::vector<text::TextLine> lines;
    lines.push_back(text_line("Weekly Report", 72, 740, 1, 24));
    for (auto& l : body_lines(700, 8)) lines.push_back(std::move(l));
    lines.push_back(text_line("Prepared by", 72, 100));
    lines.push_back(text_line("CompStat", logo_x, 96, 1, 20));
    lines.push_back(text_line("Police Statistics Unit", 72, 88));
    if (under) lines.push_back(text_line("Body text of the section runs on here", 72, 60));
    return convert(lines);
  };
  std::string md = page(480, false);
  EXPECT_NE(md.find("# Weekly Report\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("# CompStat"), std::string::npos) << md;
  md = page(480, true);
  EXPECT_NE(md.find("# CompStat\n"), std::string::npos) << md;
  std::vector<text::TextLine> lines = body_lines(700, 8);
  lines.push_back(text_line("Next Steps", 72, 80, 1, 20));
  for (auto& l : body_lines(740, 8, 2)) lines.push_back(std::move(l));
  md = convert(lines);
  EXPECT_NE(md.find("# Next Steps\n"), std::string::npos) << md;
}

TEST(MarkdownBlocks, ColonLeadInsAreNoHeadings) {
  // A line at 14 points ending in a colon, set apart over body text: a
  // short name heads its section; a clause, or a label over a title set no
  // smaller, heads nothing.
  struct Case {
    const char* name;
    const char* text;
    float below_size;  // a line of this size under it, 0 for none
    bool heading;
  };
  const Case cases[] = {
      {"a short name", "Assessment Area:", 0, true},
      {"a clause", "An old journal, much beloved:", 0, false},
      {"a label over a title", "Not To Be Published:", 18, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<text::TextLine> lines = body_lines(740, 6);
    lines.back().items[0].text = "and the paragraph ends.";
    lines.push_back(text_line(c.text, 72, 640, 1, 14));
    float top = 610;
    if (c.below_size > 0) {
      lines.push_back(text_line("The Court Rules", 72, 610, 1, c.below_size));
      top = 580;
    }
    for (auto& l : body_lines(top, 12)) lines.push_back(std::move(l));
    const std::string md = convert(lines);
    EXPECT_EQ(md.find("# " + std::string(c.text)) != std::string::npos, c.heading) << md;
  }
}

TEST(MarkdownBlocks, ListItemRunsOnIntoTheNextColumn) {
  // A two-column page: the left column ends in an item that wraps and stops
  // mid-sentence at its foot; the right column's first line finishes it.
  auto at = [](const char* text, float x, float y, float width) {
    return line({item(text, x, y, width, 10)});
  };
  std::vector<text::TextLine> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back(at("Running text of the left column fills it", 72, 700 - 12 * static_cast<float>(i), 226));
  }
  lines.push_back(at("\u2022 The degree islands defined our claim", 72, 620, 226));
  lines.push_back(at("in the colony. Chart often created every", 80, 608, 218));
  lines.push_back(at("chemical rate in the likely year, and", 80, 596, 218));
  lines.push_back(at("our steady layer door provided the genes.", 330, 700, 226));
  lines.push_back(at("\u2022 Negative sequences model for scale", 322, 688, 200));
  for (int i = 0; i < 4; ++i) {
    lines.push_back(at("Running text of the right column fills it", 322, 664 - 12 * static_cast<float>(i), 226));
  }
  const std::string md = convert(lines);
  EXPECT_NE(md.find("- The degree islands defined our claim in the colony. Chart often created every "
                    "chemical rate in the likely year, and our steady layer door provided the genes.\n"
                    "- Negative sequences model for scale\n"),
            std::string::npos)
      << md;
}


TEST(MarkdownBlocks, BoldHeadsAtTheLinePitchAfterASentenceOrAnItem) {
  // Bold heads set at the text's own line pitch: one that opens in lower
  // case (a program's name) under a sentence that ended, and one under a
  // list item, at the item's wrapped-line indent, whose last line ended its
  // sentence. Under a sentence or an item that goes on, the same bold
  // lines carry it on.
  auto bold = [](std::string text, float x, float y) {
    return line({testing::styled(item(std::move(text), x, y, 6.0f * static_cast<float>(text.size())),
                                 true, false)});
  };
  auto page = [&](const char* end_of_text, const char* end_of_item) {
    std::vector<text::TextLine> lines{
        text_line("Tests specifically for the engine run here.", 72, 700),
        text_line(end_of_text, 72, 688),
        bold("crashtest (C)", 72, 676),
        text_line("Really simple: open a page and see if it crashes.", 72, 664),
        text_line("\u2022 chrome: tests running with high privileges", 60, 652),
        text_line(end_of_item, 74, 640),
        bold("Talos (T)", 74, 628),
        text_line("Talos is a framework for performance testing.", 74, 616)};
    return convert(lines);
  };
  std::string md = page("They test every piece of it.", "that verify the chrome objects.");
  EXPECT_NE(md.find("# crashtest (C)\n"), std::string::npos) << md;
  EXPECT_NE(md.find("# Talos (T)\n"), std::string::npos) << md;
  md = page("They test every piece of the", "that verify the chrome objects and");
  EXPECT_EQ(md.find("# "), std::string::npos) << md;
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
