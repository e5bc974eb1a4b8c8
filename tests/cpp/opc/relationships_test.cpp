/*
 * Checks how the relationships of a package part are found, read and turned into part names. The
 * path and target rules run from plain tables. The reading tests build an archive in memory, open
 * it as a package and ask for the relationships of a source part; the resulting list then feeds
 * the map from id to resolved target.
 */
#include "opc/relationships.hpp"

#include <gtest/gtest.h>

#include "zip_fixture.hpp"

namespace tarnwick::opc {
namespace {

using testing::as_bytes;
using testing::make_zip;

// One leading slash or two make no difference, and an empty or bare "/" source stands for the
// package itself.
TEST(Relationships, RelsPathFor) {
  const std::pair<const char*, const char*> cases[] = {
      {"word/document.xml", "word/_rels/document.xml.rels"},
      {"/ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels"},
      {"//a.xml", "_rels/a.xml.rels"},
      {"", "_rels/.rels"},
      {"/", "_rels/.rels"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(rels_path_for(in), want) << in;
}

TEST(Relationships, ResolveTarget) {
  struct Case {
    const char* source;
    const char* target;
    std::optional<std::string> mode;
    const char* want;
  };
  // Targets are joined to the folder of the source, with exceptions. One that already starts with
  // "ppt/" is not joined a second time, and a ".." with no folder left to remove is dropped, so
  // three of them from ppt/slides give x.xml. The mode must equal "External" in full but in any
  // letter case. An upper-case scheme is not recognised and is joined like a file name, and ".."
  // inside an absolute target stays.
  const Case cases[] = {
      {"ppt/slides/slide1.xml", "../media/image1.png", {}, "ppt/media/image1.png"},
      {"ppt/slides/slide1.xml", "slide2.xml", {}, "ppt/slides/slide2.xml"},
      {"ppt/slides/slide1.xml", "./x.xml", {}, "ppt/slides/x.xml"},
      {"ppt/slides/slide1.xml", "/ppt/notesSlides/notesSlide1.xml", {}, "ppt/notesSlides/notesSlide1.xml"},
      {"ppt/slides/slide1.xml", "ppt/slides/slide3.xml", {}, "ppt/slides/slide3.xml"},
      {"ppt/slides/slide1.xml", "../../../x.xml", {}, "x.xml"},
      {"ppt/slides/slide1.xml", "https://example.com/a", {}, "https://example.com/a"},
      {"ppt/slides/slide1.xml", "file.docx", "External", "file.docx"},
      {"word/document.xml", "a.docx", "eXTERNAL", "a.docx"},
      {"word/document.xml", "a.docx", "Externally", "word/a.docx"},
      {"word/document.xml", "HTTP://x.org", {}, "word/HTTP://x.org"},
      {"word/document.xml", "mailto:a@b", {}, "mailto:a@b"},
      // A fragment names a place in the source, not a part.
      {"ppt/slides/slide1.xml", "#_ftnref1", {}, "#_ftnref1"},
      {"ppt/slides/slide1.xml", "#", {}, "#"},
      {"word/document.xml", "", {}, "word/"},
      {"word/document.xml", "/word/../x.xml", {}, "word/../x.xml"},
      {"word/document.xml", "///", {}, ""},
      {"/", "media/a.png", {}, "media/a.png"},
      {"document.xml", ".hidden/a.xml", {}, ".hidden/a.xml"},
  };
  for (const auto& c : cases) {
    Relationship rel{"rId1", "t", c.target, c.mode};
    EXPECT_EQ(resolve_target(c.source, rel), c.want) << c.source << " + " << c.target;
  }
}

TEST(Relationships, ReadsRecordsInOrder) {
  std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"x\">"
      "<Relationship Id=\"rId1\" Type=\"t/a\" Target=\"a&amp;b.xml\"/>"
      "<pr:Relationship Id=\"rId2\" Type=\"t/b\" Target=\"http://x\" TargetMode=\"External\"></pr:Relationship>"
      "<Relationship Id=\"rId3\" Type=\"t/c\" r:Id=\"no\" Id=\"dup\"/>"
      "<Relationship Id=\"rId1\" Type=\"t/d\" Target=\"bad&x;\" />"
      "</Relationships>";
  std::string zip = make_zip({{"word/_rels/document.xml.rels", rels}, {"_rels/.rels", "<Relationships/>"}});
  auto p = open_package(as_bytes(zip));
  ASSERT_TRUE(p);
  auto list = read_relationships(*p, "/word/document.xml");
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 4u);
  const auto& l = *list;
  EXPECT_EQ(l[0].target, "a&b.xml");
  EXPECT_FALSE(l[0].target_mode);
  EXPECT_EQ(l[1].target_mode, "External");
  EXPECT_EQ(l[2].id, "rId3");
  // A record without a Target is kept with an empty one, which later resolves to the bare folder
  // "word/".
  EXPECT_EQ(l[2].target, "");
  EXPECT_EQ(l[3].target, "bad&x;");
  auto map = relationship_targets(l, "word/document.xml");
  // Four records share three ids: rId1 occurs twice and the later record wins.
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map["rId1"], "word/bad&x;");
  EXPECT_EQ(map["rId2"], "http://x");
  EXPECT_EQ(map["rId3"], "word/");
  EXPECT_TRUE(read_relationships(*p, "")->empty());
  // A source whose relationships part does not exist has an empty list, not an error.
  EXPECT_TRUE(read_relationships(*p, "xl/workbook.xml")->empty());
  // The counter sums the unpacked sizes of the two parts read; "<Relationships/>" is 16 bytes and
  // the absent part adds nothing.
  EXPECT_EQ(p->bytes_read, rels.size() + 16);
}

TEST(Relationships, IllFormedPartIsXmlError) {
  std::string zip = make_zip({{"_rels/.rels", "<Relationships><Relationship></Relationships>"}});
  auto p = open_package(as_bytes(zip));
  ASSERT_TRUE(p);
  auto list = read_relationships(*p, "/");
  ASSERT_FALSE(list);
  // The offset is that of the end tag: 15 bytes of <Relationships> plus 14 of <Relationship> give
  // 29.
  EXPECT_EQ(list.error().display(),
            "XML parse error: end tag </Relationships> does not match start tag <Relationship> at byte 29");
}

}  // namespace
}  // namespace tarnwick::opc
