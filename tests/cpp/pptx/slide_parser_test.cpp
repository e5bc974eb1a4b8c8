/*
 * Parses small slide XML fragments and compares the outcome with a one-line text dump, so that a
 * case can state a whole slide as a string. Each fragment is wrapped in a slide root, parsed with
 * a single known link target, and then either dumped or turned into "error: " plus the message.
 * Separate tests check the limits on table cells, including a budget that the caller carries from
 * one call to the next, and the comment readers, where the author map from the first call feeds
 * the second.
 */
#include "pptx/slide_parser.hpp"

#include <gtest/gtest.h>

#include "pptx/extract.hpp"

namespace tarnwick::pptx {
namespace {

using core::IrBlock;
using core::IrHyperlinkBox;
using core::IrParagraph;

// Compact dump: p[Text|Link(display>target)] and tbl[WxH: cells].
std::string dump_inlines(const std::vector<core::IrInline>& inlines) {
  std::string out;
  for (const auto& in : inlines) {
    // Even an empty text adds its two quotes, so out is empty only before the first inline.
    if (!out.empty()) out += ",";
    if (const auto* t = std::get_if<std::string>(&in)) {
      out += "'" + *t + "'";
    } else {
      const auto& l = *std::get<IrHyperlinkBox>(in);
      out += "link('" + l.display + "'>" + l.target + ")";
    }
  }
  return out;
}

// A missing title prints as bare none, while a real title is quoted, so the two cannot be
// confused.
std::string dump(const SlideContent& c) {
  std::string out = "title=" + (c.title ? "'" + *c.title + "'" : std::string("none"));
  for (const IrBlock& b : c.blocks) {
    if (const auto* p = std::get_if<IrParagraph>(&b)) {
      out += " p[" + dump_inlines(p->inlines) + "]";
    } else if (const auto* t = std::get_if<core::IrTable>(&b)) {
      // The number is the header count, which shows the column count after padding; the header
      // texts are not dumped.
      out += " tbl" + std::to_string(t->headers.size()) + "[";
      for (const auto& row : t->rows) {
        out += "(";
        for (const auto& cell : row) {
          // The semicolon ends each paragraph, so '' before it shows a blank cell that still holds
          // one empty text.
          for (const auto& para : cell.content) out += dump_inlines(para.inlines) + ";";
        }
        out += ")";
      }
      out += "]";
    }
  }
  return out;
}

std::string sld(const std::string& shapes) {
  return "<p:sld xmlns:p=\"p\" xmlns:a=\"a\" xmlns:r=\"r\"><p:cSld><p:spTree>" + shapes +
         "</p:spTree></p:cSld></p:sld>";
}

std::string parse(const std::string& shapes, bool slide_mode = true) {
  // Only rId3 resolves, so any other id in a case is a link without a target and is expected as
  // plain text.
  RelTargets targets{{"rId3", "https://x.test/"}};
  auto r = parse_slide_xml(sld(shapes), targets, slide_mode, slide_mode);
  if (!r) return "error: " + r.error().display();
  return dump(*r);
}

TEST(SlideParser, Cases) {
  const std::string title_ph = "<p:nvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>";
  struct Case {
    std::string shapes;
    bool slide_mode;
    std::string expected;
  } cases[] = {
      {"<p:sp><p:txBody><a:p><a:r><a:t>Hello </a:t></a:r><a:r><a:t>World</a:t></a:r></a:p>"
       "</p:txBody></p:sp>",
       true, "title='Hello World' p['Hello ','World']"},
      {"<p:sp><p:txBody><a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:t>B</a:t></a:r></a:p>"
       "</p:txBody></p:sp>",
       true, "title='A\nB' p['A','\n','B']"},
      // blank and break-only paragraphs are dropped
      {"<p:sp><p:txBody><a:p><a:r><a:t>  </a:t></a:r></a:p><a:p><a:br/></a:p><a:p/></p:txBody></p:sp>",
       true, "title=none"},
      // the title placeholder wins over earlier text, and stays among the blocks
      {"<p:sp><p:txBody><a:p><a:r><a:t>body</a:t></a:r></a:p></p:txBody></p:sp><p:sp>" +
           title_ph + "<p:txBody><a:p><a:r><a:t>T1</a:t></a:r></a:p><a:p><a:r><a:t>T2</a:t>"
                      "</a:r></a:p></p:txBody></p:sp>",
       true, "title='T1' p['body'] p['T1'] p['T2']"},
      // links: known id, unknown id, link without text
      {"<p:sp><p:txBody><a:p><a:r><a:rPr><a:hlinkClick r:id=\"rId3\"/></a:rPr><a:t>go</a:t></a:r>"
       "<a:r><a:rPr><a:hlinkClick r:id=\"rId8\"/></a:rPr><a:t>no</a:t></a:r>"
       "<a:r><a:rPr><a:hlinkClick r:id=\"rId3\"/></a:rPr></a:r></a:p></p:txBody></p:sp>",
       true, "title='gonohttps://x.test/' p[link('go'>https://x.test/),'no',link(''>https://x.test/)]"},
      // tables: padded rows, blank cells, no title from cells
      {"<p:graphicFrame><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>a</a:t></a:r></a:p></a:txBody>"
       "</a:tc><a:tc/></a:tr><a:tr><a:tc/><a:tc/><a:tc><a:txBody><a:p><a:r><a:t>c</a:t></a:r>"
       "</a:p></a:txBody></a:tc></a:tr></a:tbl></p:graphicFrame>",
       true, "title=none tbl3[('a';'';'';)('';'';'c';)]"},
      {"<a:tbl></a:tbl>", true, "title=none tbl1[('';)]"},
      // notes mode: table paragraphs become top-level, no title
      {"<a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p></a:txBody></a:tc></a:tr>"
       "</a:tbl>",
       false, "title=none p['x']"},
      {"<p:sp><p:txBody><a:p><a:r><a:t>A&amp;B&#65;</a:t></a:r></a:p></p:txBody></p:sp>", true,
       "title='A&BA' p['A&BA']"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.shapes, c.slide_mode), c.expected) << c.shapes;
}

TEST(SlideParser, UndefinedEntityFailsThePart) {
  auto out = parse("<p:sp><p:txBody><a:p><a:r><a:t>&nbsp;</a:t></a:r></a:p></p:txBody></p:sp>");
  EXPECT_TRUE(out.starts_with("error: XML parse error: ")) << out;
}

TEST(SlideParser, HostileTableShapeIsRefused) {
  // One row of 3000 cells and 3000 rows of one cell are cheap to write, but padding every row to
  // the widest gives 3001 x 3000 = 9003000 cells.
  std::string wide = "<a:tr>";
  for (int i = 0; i < 3000; ++i) wide += "<a:tc/>";
  wide += "</a:tr>";
  std::string tall;
  for (int i = 0; i < 3000; ++i) tall += "<a:tr><a:tc/></a:tr>";
  auto out = parse("<a:tbl>" + wide + tall + "</a:tbl>");
  EXPECT_EQ(out, "error: XML parse error: tables too large: 9003000 cells exceed the limit of 1000000");

  // The document's budget is drawn down table by table, across parts.
  const std::string table = "<a:tbl><a:tr><a:tc/><a:tc/></a:tr><a:tr><a:tc/></a:tr></a:tbl>";
  // Each table pads to 2 x 2 = 4 cells, so the two together take 8 from the budget.
  std::size_t budget = kMaxDocumentTableCells - 8;
  ASSERT_TRUE(parse_slide_xml(sld(table + table), {}, true, true, budget));
  EXPECT_EQ(budget, kMaxDocumentTableCells - 16);
  // With 3 cells left, 3999997 count as used; the 4 of this table make the 4000001 in the message.
  budget = 3;
  auto refused = parse_slide_xml(sld(table), {}, true, true, budget);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "XML parse error: tables too large: 4000001 cells exceed the limit of 4000000");
}

TEST(Comments, AuthorsAndTextsSurviveBrokenParts) {
  // The entry without an id is dropped, and the broken tail does not cost the authors read before
  // it.
  auto authors = read_comment_authors(
      "<p:cmAuthorLst xmlns:p=\"p\"><p:cmAuthor id=\"0\" name=\"A&amp;B\"/><p:cmAuthor "
      "name=\"x\"/><p:cmAuthor id=\"1\" name=\"C\"/><broken");
  ASSERT_EQ(authors.size(), 2u);
  EXPECT_EQ(authors.at("0"), "A&B");
  auto comments = read_slide_comments(
      "<p:cmLst xmlns:p=\"p\"><p:cm authorId=\"0\"><p:text> one </p:text></p:cm><p:cm "
      "authorId=\"7\"><p:text>t</p:text><p:text>wo</p:text></p:cm><p:cm/><p:cm><p:text>&bad;x"
      "</p:text></p:cm><p:cm><p:text>lost",
      authors);
  // Ids count every finished cm element, even the empty third one; the unclosed fifth is lost. An
  // author id missing from the map, here 7, is shown as it stands.
  ASSERT_EQ(comments.size(), 4u);
  EXPECT_EQ(comments[0].id + "|" + comments[0].author + "|" + comments[0].text, "c1|A&B|one");
  EXPECT_EQ(comments[1].id + "|" + comments[1].author + "|" + comments[1].text, "c2|7|two");
  EXPECT_EQ(comments[2].id + "|" + comments[2].author + "|" + comments[2].text, "c3||");
  EXPECT_EQ(comments[3].text, "");  // the piece that cannot be unescaped is left out
}

}  // namespace
}  // namespace tarnwick::pptx
