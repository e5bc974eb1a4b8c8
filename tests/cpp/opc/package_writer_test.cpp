/*
 * Checks the writing of OPC packages, from XML escaping and relationship markup up to whole
 * archives, which are reopened with the package reader to inspect their entries and text. A writer
 * collects content types and package relationships while parts are written straight away, and
 * finish_package then consumes it, adding the content types and root relationships as the last
 * entries.
 */
#include "opc/package_writer.hpp"

#include <gtest/gtest.h>

#include "opc/xml_escape.hpp"
#include "zip_fixture.hpp"

namespace tarnwick::opc {
namespace {

using testing::as_bytes;

constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Both forms escape <, > and &, but only the attribute form escapes quotes. Control characters and
// non-ASCII bytes pass through unchanged.
TEST(XmlEscape, AttrAndText) {
  EXPECT_EQ(escape_xml_attr("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  EXPECT_EQ(escape_xml_text("a<b & \"c\" 'd'>"), "a&lt;b &amp; \"c\" 'd'&gt;");
  EXPECT_EQ(escape_xml_attr("\t\n\x01\xC3\xA9"), "\t\n\x01\xC3\xA9");
  EXPECT_EQ(escape_xml_text("\t\n\x01\xC3\xA9"), "\t\n\x01\xC3\xA9");
}

TEST(PackageWriter, RelsXml) {
  std::string xml = write_rels_xml({{"rId1", "http://t/a", "doc.xml", std::nullopt},
                                    {"rId2", "http://t/h", "http://x/?a=1&b=\"2\"", "External"}});
  // The fixed head is 140 bytes: 56 for the declaration with its newline and 84 for the opening
  // Relationships tag.
  EXPECT_EQ(xml.substr(0, 140),
            std::string(kDecl) +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
  // TargetMode is written only when the relationship has a mode, so the first element lacks it.
  EXPECT_EQ(xml.substr(140),
            "<Relationship Id=\"rId1\" Type=\"http://t/a\" Target=\"doc.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://t/h\" Target=\"http://x/?a=1&amp;b=&quot;2&quot;\" "
            "TargetMode=\"External\"/></Relationships>");
}

std::string read(OpcPackage& p, std::string_view name) {
  auto t = read_part_text(p, name);
  return t && *t ? **t : "<none>";
}

TEST(PackageWriter, FinishedPackageReadsBack) {
  auto build = [] {
    PackageWriter w = new_package_writer();
    add_default_content_type(w, "XML", "application/xml");
    add_override_content_type(w, "word/document.xml", "doc");
    add_override_content_type(w, "/docProps/core.xml", "core&co");
    add_package_relationship(w, {"rId1", "http://t/doc", "word/document.xml", std::nullopt});
    EXPECT_TRUE(write_zip_entry(w, "word/document.xml", "<w:document/>"));
    // An empty list writes no entry. Otherwise the next call, for the same part, would collide
    // with it as a duplicate name.
    EXPECT_TRUE(write_part_rels(w, "word/document.xml", {}));
    EXPECT_TRUE(write_part_rels(w, "word/document.xml", {{"rId5", "t", "media/a.png", std::nullopt}}));
    return finish_package(std::move(w));
  };
  auto bytes = build();
  ASSERT_TRUE(bytes);
  // Building twice must give identical bytes, so the output may not depend on things such as the
  // current time.
  EXPECT_EQ(*bytes, *build());
  auto p = open_package(as_bytes(*bytes));
  ASSERT_TRUE(p);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < p->archive.entry_count(); ++i) names.push_back(p->archive.entry(i)->name);
  // Entries keep the order of writing, with the two closing parts at the end.
  EXPECT_EQ(names, (std::vector<std::string>{"word/document.xml", "word/_rels/document.xml.rels",
                                             "[Content_Types].xml", "_rels/.rels"}));
  // The extension is written in the case it was given and is lower-cased only on reading. Override
  // names gain a leading slash if they lack one.
  EXPECT_EQ(read(*p, "[Content_Types].xml"),
            std::string(kDecl) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"XML\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/word/document.xml\" ContentType=\"doc\"/>"
                "<Override PartName=\"/docProps/core.xml\" ContentType=\"core&amp;co\"/></Types>");
  EXPECT_EQ(p->content_types.defaults.at("xml"), "application/xml");
  // "/" names the package itself, so this reads _rels/.rels.
  auto rels = read_relationships(*p, "/");
  ASSERT_TRUE(rels);
  ASSERT_EQ(rels->size(), 1u);
  EXPECT_EQ((*rels)[0].target, "word/document.xml");
  EXPECT_EQ(read_relationships(*p, "word/document.xml")->at(0).id, "rId5");
}

TEST(PackageWriter, EmptyPackageStillHasClosingParts) {
  PackageWriter w = new_package_writer();
  auto bytes = finish_package(std::move(w));
  ASSERT_TRUE(bytes);
  auto p = open_package(as_bytes(*bytes));
  ASSERT_TRUE(p);
  EXPECT_EQ(read(*p, "_rels/.rels"),
            std::string(kDecl) +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "</Relationships>");
  // 132 bytes of declaration and opening Types tag, plus 8 for </Types>: no Default or Override is
  // added by itself.
  EXPECT_EQ(read(*p, "[Content_Types].xml").size(), 132u + 8u);
}

TEST(PackageWriter, DuplicateEntryNames) {
  PackageWriter w = new_package_writer();
  ASSERT_TRUE(write_zip_entry(w, "a.xml", "1"));
  auto dup = write_zip_entry(w, "a.xml", "2");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().display(), "ZIP error: invalid Zip archive: Duplicate filename");
  // The writer accepts further entries after the refused duplicate. Taking this name by hand
  // succeeds here but makes finish_package fail, since it writes its own entry under that name.
  ASSERT_TRUE(write_zip_entry(w, "[Content_Types].xml", "<Types/>"));
  auto fin = finish_package(std::move(w));
  ASSERT_FALSE(fin);
  EXPECT_EQ(fin.error().display(), "ZIP error: invalid Zip archive: Duplicate filename");
}

}  // namespace
}  // namespace tarnwick::opc
