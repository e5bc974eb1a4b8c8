/*
 * Builds small DOCX packages in memory, runs them through extract_docx and compares the resulting
 * sections, comments, properties or errors. Two tests go below that level and call parse_docx_body
 * and story_to_section directly, because both take a running count from the caller. Presetting
 * that count near its limit reaches the boundary without a huge input, and the same counter must
 * be passed on for later calls to see what earlier ones used.
 */
#include "docx/extract.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../opc/zip_fixture.hpp"
#include "docx/body_parser.hpp"

namespace tarnwick::docx {
namespace {

using opc::testing::as_bytes;
using opc::testing::make_zip;

// The body is inserted as it stands, so callers pass finished XML. The prefix w is bound to the
// short URI "w", which is enough for the parser to match these elements.
std::string part(const std::string& root, const std::string& body) {
  return "<w:" + root + " xmlns:w=\"w\">" + body + "</w:" + root + ">";
}
std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

TEST(DocxExtract, SectionNames) {
  // The last path component counts, up to its ".xml" ending: "word/headerX/a.xml" gives "a", not
  // "headerX". A path ending in "/" gives an empty name, and a name without an ending stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"word/header1.xml", "header1"}, {"word/headerX/a.xml", "a"}, {"footer2.xml.xml", "footer2"},
      {"word/", ""},                   {"plain", "plain"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(section_name_from_part(in), want) << in;
}

TEST(DocxExtract, SectionsInOrderWithCommentsAndProperties) {
  const std::string zip = make_zip({
      {"word/footer1.xml", part("ftr", p("F"))},
      {"word/header2.xml", part("hdr", p("H2"))},
      {"word/header10.xml", part("hdr", "<w:p><w:commentReference w:id=\"1\"/></w:p>")},
      {"word/header1.xml", part("hdr", "<w:p/>")},
      {"word/_rels/header1.xml.rels", "<Relationships/>"},
      {"word/document.xml", part("document", "<w:body>" + p("B") + "<w:p><w:commentReference w:id=\"1\"/></w:p></w:body>")},
      {"word/comments.xml", part("comments", "<w:comment w:id=\"1\" w:author=\"A\">" + p("note") + "</w:comment>")},
      {"word/endnotes.xml", part("endnotes", "")},
      {"docProps/app.xml", "<Properties><Pages>3</Pages></Properties>"},
  });
  auto doc = extract_docx(as_bytes(zip));
  ASSERT_TRUE(doc) << doc.error().display();
  std::vector<std::string> names;
  for (const auto& s : doc->sections) names.push_back(s.name);
  // The order is by role, not by place in the archive, where footer1 comes first. Headers compare
  // as text, so header10 precedes header2. The relationships, comments and property parts give no
  // section.
  EXPECT_EQ(names, (std::vector<std::string>{"body", "header1", "header10", "header2", "footer1", "endnotes"}));
  // An empty header still makes a section; a comment is listed in every part anchoring it.
  EXPECT_TRUE(doc->sections[1].blocks.empty());
  ASSERT_EQ(doc->sections[0].comments.size(), 1u);
  ASSERT_EQ(doc->sections[2].comments.size(), 1u);
  EXPECT_EQ(doc->sections[2].comments[0].text, "note");
  ASSERT_TRUE(doc->properties);
  EXPECT_EQ(doc->properties->app.at("Pages"), "3");
}

TEST(DocxExtract, ErrorsNameTheFailingPart) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string prefix;
  };
  // One part is malformed in each package: an unclosed element, an undeclared entity, then a
  // mismatched end tag. The last two packages hold no word/document.xml and must still report the
  // XML error.
  const Case cases[] = {
      {{{"word/document.xml", part("document", "")}, {"word/_rels/document.xml.rels", "<Relationships><Relationship></Relationships>"}},
       "XML parse error: "},
      {{{"docProps/custom.xml", "<Properties><property name=\"a\">&bogus;</property></Properties>"}}, "XML parse error: "},
      {{{"docProps/core.xml", "<cp:coreProperties><dc:title>x</dc:creator></cp:coreProperties>"}}, "XML parse error: "},
  };
  for (const Case& c : cases) {
    const std::string zip = make_zip(c.parts);
    auto doc = extract_docx(as_bytes(zip));
    ASSERT_FALSE(doc);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(doc.error().display().rfind(c.prefix, 0), 0u) << doc.error().display();
  }
  auto junk = extract_docx(as_bytes(std::string("junk")));
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().kind, core::DocxError::Kind::Zip);
}

TEST(DocxExtract, ManyPartsCannotMultiplyOneLargeComment) {
  // Every header lists the comment it anchors: 40 copies of 8 MB would pass
  // the copy budget of the document.
  opc::testing::Parts parts{
      {"word/comments.xml", part("comments", "<w:comment w:id=\"1\">" + p(std::string(8 << 20, 'c')) +
                                                 "</w:comment>")}};
  // The limit of 268435456 bytes is 32 times the 8388608 bytes of the comment, so 40 anchoring
  // headers go past it although the package stores the text once.
  for (int i = 0; i < 40; ++i) {
    parts.emplace_back("word/header" + std::to_string(i) + ".xml",
                       part("hdr", "<w:p><w:commentReference w:id=\"1\"/></w:p>"));
  }
  const std::string zip = make_zip(parts);
  auto doc = extract_docx(as_bytes(zip));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().display(),
            "XML parse error: link targets and comments copied into the document exceed 268435456 "
            "bytes");
}

TEST(DocxExtract, LinkTargetsCountTowardTheCopyBudget) {
  DocxReadBudget budget;
  // Leaves room for four bytes. The target "abcd" lands exactly on the limit and is accepted; the
  // next call shares the budget, so its single byte "e" is one too many. The order of the two
  // calls matters.
  budget.copied_bytes = kMaxCopiedBytes - 4;
  const std::string body = "<w:p><w:hyperlink r:id=\"r\"/></w:p>";
  EXPECT_TRUE(parse_docx_body(body, {{"r", "abcd"}}, {}, budget));
  EXPECT_FALSE(parse_docx_body(body, {{"r", "e"}}, {}, budget));
}

TEST(DocxExtract, PaddedCellsBoundedPerTableAndPerDocument) {
  // One wide row beside many one-cell rows: small input, large padded shape.
  auto shape = [](std::size_t width, std::size_t rows) {
    DocxTable t;
    t.rows.emplace_back(width);
    for (std::size_t i = 1; i < rows; ++i) t.rows.emplace_back(1);
    return t;
  };
  std::uint64_t cells = 0;
  DocxStory at_limit;
  at_limit.blocks.emplace_back(shape(1000, 1000));
  auto ok = story_to_section("body", std::move(at_limit), cells);
  ASSERT_TRUE(ok);
  // The count is taken after padding: the input holds 1000 + 999 = 1999 cells, but 1000 rows
  // padded to width 1000 make 1000000, which is still allowed.
  EXPECT_EQ(cells, kMaxTableCells);
  const auto& rows = std::get<core::IrTable>(ok->blocks[0]).rows;
  EXPECT_EQ(rows.back().size(), 1000u);

  DocxStory over;
  over.blocks.emplace_back(shape(1000, 1001));
  // Back to zero, so that the limit for a single table is the one that rejects 1000 * 1001 cells.
  cells = 0;
  auto too_wide = story_to_section("body", std::move(over), cells);
  ASSERT_FALSE(too_wide);
  EXPECT_EQ(too_wide.error().display(),
            "XML parse error: tables too large: 1001000 cells exceed the limit of 1000000");

  // The padded cells of earlier tables (and parts) count toward the document.
  DocxStory one_more;
  one_more.blocks.emplace_back(shape(1000, 1000));
  // This table alone is within its own limit. Starting from 3000001 cells, its 1000000 bring the
  // total to 4000001, one over the document limit.
  cells = kMaxDocumentTableCells - kMaxTableCells + 1;
  auto too_many = story_to_section("body", std::move(one_more), cells);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().display(),
            "XML parse error: tables too large: 4000001 cells exceed the limit of 4000000");
}

}  // namespace
}  // namespace tarnwick::docx
