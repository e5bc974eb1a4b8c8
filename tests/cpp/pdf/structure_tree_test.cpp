// The structure-tree reader on tiny tagged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/load/loader.hpp"
#include "pdf/load/structure_tree.hpp"
#include "pdf_fixtures.hpp"
#include "qpdf_fixture.hpp"

namespace tarnwick::pdf {
namespace {

using Kind = StructRole::Kind;

StructureTree read_file(const std::string& bytes) {
  auto pdf = load_document(bytes);
  EXPECT_TRUE(pdf);
  if (!pdf) return {};
  return read_structure_tree(*pdf);
}

bool same_tables(const std::vector<TaggedTable>& a, const std::vector<TaggedTable>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t t = 0; t < a.size(); ++t) {
    if (a[t].rows.size() != b[t].rows.size()) return false;
    for (std::size_t r = 0; r < a[t].rows.size(); ++r) {
      const auto &x = a[t].rows[r], &y = b[t].rows[r];
      if (x.size() != y.size()) return false;
      for (std::size_t c = 0; c < x.size(); ++c) {
        if (x[c].mcids != y[c].mcids || x[c].is_header != y[c].is_header) return false;
      }
    }
  }
  return true;
}

// Objects 1 catalog, 2 pages, 3 and 4 two pages, 5 the tree root with
// `root_extra` inside, then `elements` as objects 6, 7, ... The tree is read
// three times, from objects stored on their own, from the root and elements
// kept in an object stream, and from the library's rewrite of the file into
// compressed object streams (which the load decodes and keeps when large);
// all readings must agree.
StructureTree read(const std::string& root_extra, const std::vector<std::string>& elements = {},
                   bool rewrite = true) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Type /StructTreeRoot " + root_extra + " >>"};
  objs.insert(objs.end(), elements.begin(), elements.end());
  StructureTree loose = read_file(testing::make_pdf(objs));
  StructureTree packed = read_file(testing::make_packed_pdf(objs, 5));
  EXPECT_EQ(loose.roles, packed.roles);
  EXPECT_TRUE(same_tables(loose.tables, packed.tables));
  if (rewrite) {
    StructureTree rewritten = read_file(testing::pack_objects(testing::make_pdf(objs)));
    EXPECT_EQ(loose.roles, rewritten.roles);
    EXPECT_TRUE(same_tables(loose.tables, rewritten.tables));
  }
  return loose;
}

std::optional<StructRole> role(const StructureTree& t, std::uint32_t page, std::int64_t mcid) {
  if (!t.roles) return std::nullopt;
  auto p = t.roles->find(page);
  if (p == t.roles->end()) return std::nullopt;
  auto m = p->second.find(mcid);
  if (m == p->second.end()) return std::nullopt;
  return m->second;
}

TEST(StructureTree, RolesThroughRoleMap) {
  auto t = read(
      "/RoleMap << /Heading1 /H1 /Heading2 /Title /A /B /B /A /P /H1 /Bad 5 >> /Pg 3 0 R "
      "/K [ << /S /H1 /K 0 >> << /S /h1 /K 1 >> << /S /Heading1 /K 2 >> << /S /Heading2 /K 3 >> "
      "<< /S /A /K 4 >> << /S /P /K 5 >> << /S /Bad /K 6 >> ]");
  EXPECT_EQ(role(t, 1, 0), StructRole::standard(Kind::H1));
  EXPECT_EQ(role(t, 1, 1), StructRole::custom_name("h1"));
  EXPECT_EQ(role(t, 1, 2), StructRole::standard(Kind::H1));
  EXPECT_EQ(role(t, 1, 3), StructRole::custom_name("Title"));
  EXPECT_EQ(role(t, 1, 4), StructRole::custom_name("A"));
  EXPECT_EQ(role(t, 1, 5), StructRole::standard(Kind::P));
  EXPECT_EQ(role(t, 1, 6), StructRole::custom_name("Bad"));
}

TEST(StructureTree, McidReferencesAndPages) {
  auto t = read(
      "/K [ << /S /P /Pg 3 0 R /K [0 1 << /Type /MCR /MCID 2 /Pg 4 0 R >> "
      "<< /Type /MCR /MCID 3.0 >> << /Type /OBJR /Obj 3 0 R >> (text)] >> "
      "<< /K [ << /S /H1 /Pg 3 0 R /K 7 >> ] >> "
      "<< /S /Span /K 9 >> 8 0 R (string) << /Type /OBJR >> ]");
  EXPECT_EQ(role(t, 1, 0), StructRole::standard(Kind::P));
  EXPECT_EQ(role(t, 1, 1), StructRole::standard(Kind::P));
  EXPECT_EQ(role(t, 2, 2), StructRole::standard(Kind::P));
  EXPECT_FALSE(role(t, 1, 3));  // a real MCID is dropped
  EXPECT_FALSE(role(t, 1, 7));  // the parent has no /S: its subtree is lost
  EXPECT_FALSE(role(t, 1, 9));  // no page anywhere on the way up
  EXPECT_EQ(t.roles->size(), 2u);
}

TEST(StructureTree, RootKidIntegerAndLaterElementWins) {
  auto t = read("/Pg 4 0 R /K [ 5 << /S /P /K 5 >> << /S /H2 /K 5 >> ]");
  EXPECT_EQ(role(t, 2, 5), StructRole::standard(Kind::H2));
  auto span = read("/Pg 4 0 R /K 5");
  EXPECT_EQ(role(span, 2, 5), StructRole::standard(Kind::Span));
}

TEST(StructureTree, NoTreeOrNoElements) {
  EXPECT_FALSE(read("").roles);
  EXPECT_FALSE(read("/K (x)").roles);
  auto objr = read("/K [ << /Type /OBJR >> ]");
  EXPECT_FALSE(objr.roles);
  EXPECT_TRUE(objr.tables.empty());
  // Elements without any page give no role map at all.
  EXPECT_FALSE(read("/K << /S /P /K 0 >>").roles);
}

// A chain of `levels` nested elements (objects 6, 7, ...), the innermost
// holding MCID 1 on page 1.
std::vector<std::string> chain(int levels) {
  std::vector<std::string> out;
  for (int i = 0; i < levels; ++i) {
    const std::string k = i + 1 < levels ? std::to_string(7 + i) + " 0 R" : "1";
    out.push_back("<< /S /Div /Pg 3 0 R /K " + k + " >>");
  }
  return out;
}

TEST(StructureTree, DepthLimit) {
  EXPECT_TRUE(role(read("/K 6 0 R", chain(64)), 1, 1));
  EXPECT_FALSE(role(read("/K 6 0 R", chain(65)), 1, 1));
}

TEST(StructureTree, BackReferencesAndSharingStayBounded) {
  // An element listing itself and its parent among its kids.
  auto cyclic = read("/K 6 0 R", {"<< /S /Div /Pg 3 0 R /K [7 0 R 0] >>",
                                  "<< /S /P /Pg 3 0 R /K [6 0 R 7 0 R 1] >>"});
  EXPECT_EQ(role(cyclic, 1, 0), StructRole::standard(Kind::Div));
  EXPECT_EQ(role(cyclic, 1, 1), StructRole::standard(Kind::P));
  // Each level lists the next one twice: 2^30 paths without a bound.
  std::vector<std::string> shared;
  for (int i = 0; i < 30; ++i) {
    shared.push_back(i + 1 < 30 ? "<< /S /Div /Pg 3 0 R /K [" + std::to_string(7 + i) + " 0 R " +
                                      std::to_string(7 + i) + " 0 R] >>"
                                : "<< /S /P /Pg 3 0 R /K 1 >>");
  }
  auto bounded = read("/K 6 0 R", shared);
  EXPECT_EQ(role(bounded, 1, 1), StructRole::standard(Kind::P));
  // A /K array whose own elements list that array again: 2^63 paths.
  auto shared_array = read("/K 6 0 R", {"<< /S /Div /Pg 3 0 R /K 7 0 R >>",
                                        "[ << /S /P /K 7 0 R >> << /S /P /K 7 0 R >> 0 ]"});
  EXPECT_EQ(role(shared_array, 1, 0), StructRole::standard(Kind::P));
}

TEST(StructureTree, LargeTreeWithoutSharingIsReadWhole) {
  // 100,000 paragraphs of ten marked-content references each ahead of the
  // heading: no element is shared, so the size alone never stops the reading.
  std::string kids;
  kids.reserve(100'000 * 32);
  for (int i = 0; i < 100'000; ++i) kids += "<</S/P/K[0 0 0 0 0 0 0 0 0 0]>>";
  auto t = read("/K [ << /S /Div /K [" + kids + "] >> << /S /H1 /Pg 3 0 R /K 1 >> ]", {}, false);
  EXPECT_EQ(role(t, 1, 1), StructRole::standard(Kind::H1));
}

TEST(StructureTree, ElementsInLargeCompressedObjectStreams) {
  // Elements with text that packs poorly, so that their object streams
  // are large enough to be decoded at load (and the data kept for the tree).
  std::vector<std::string> elements;
  std::string kids;
  std::uint32_t x = 12345;
  for (int i = 0; i < 600; ++i) {
    std::string alt;
    for (int k = 0; k < 48; ++k) {
      x = x * 1103515245u + 12345u;
      alt += "0123456789abcdef"[(x >> 16) & 15];
    }
    elements.push_back("<< /S /" + std::string(i % 3 ? "P" : "H2") + " /Pg " +
                       std::to_string(3 + i % 2) + " 0 R /K " + std::to_string(i) + " /Alt (" +
                       alt + ") >>");
    kids += std::to_string(6 + i) + " 0 R ";
  }
  auto t = read("/K [" + kids + "]", elements);
  EXPECT_EQ(role(t, 1, 0), StructRole::standard(Kind::H2));
  EXPECT_EQ(role(t, 2, 599), StructRole::standard(Kind::P));
}

TEST(StructureTree, TaggedTables) {
  auto t = read(
      "/Pg 3 0 R /RoleMap << /Cell /TD >> /K [ "
      // A single row: not collected.
      "<< /S /Table /K << /S /TR /K << /S /TD /K 0 >> >> >> "
      // Two rows, one empty; a nested table inside a cell is not collected.
      "<< /S /Div /K << /S /Table /K [ << /S /TR /K [ << /S /TH /K 1 >> << /S /Cell /K [2 "
      "<< /S /Span /Pg 4 0 R /K 3 >>] >> << /S /P /K 9 >> ] >> << /S /TR >> "
      "<< /S /Caption /K 10 >> ] >> >> "
      // THead and TBody rows in tree order; a TD without page keeps no pairs.
      "<< /S /Table /K [ << /S /THead /K << /S /TR /K << /S /TH /K 4 >> >> >> "
      "<< /S /TBody /K [ << /S /TR /K << /S /TD /K 5 >> >> << /S /TR /K << /S /TD >> >> ] >> ] >> ]");
  ASSERT_EQ(t.tables.size(), 2u);
  const auto& a = t.tables[0];
  ASSERT_EQ(a.rows.size(), 2u);
  ASSERT_EQ(a.rows[0].size(), 2u);
  EXPECT_TRUE(a.rows[0][0].is_header);
  EXPECT_FALSE(a.rows[0][1].is_header);
  using Pairs = std::vector<std::pair<std::int64_t, std::uint32_t>>;
  EXPECT_EQ(a.rows[0][1].mcids, (Pairs{{2, 1}, {3, 2}}));
  EXPECT_TRUE(a.rows[1].empty());
  const auto& b = t.tables[1];
  ASSERT_EQ(b.rows.size(), 3u);
  EXPECT_EQ(b.rows[0][0].mcids, (Pairs{{4, 1}}));
  EXPECT_EQ(b.rows[1][0].mcids, (Pairs{{5, 1}}));
  EXPECT_TRUE(b.rows[2][0].mcids.empty());
}

TEST(StructureTree, DecodeTextString) {
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\x00\x41", 4)), "A");
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\xD8\x00", 4)), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\x00\x41\x00", 5)), "A");
  EXPECT_EQ(decode_pdf_text_string("A\xE9"), "A\xC3\xA9");
  EXPECT_EQ(decode_pdf_text_string(std::string("\x80", 1)), "\xC2\x80");
  EXPECT_EQ(decode_pdf_text_string(""), "");
}

TEST(StructureTree, GarbageAndTruncatedFilesReadNothing) {
  const std::string good = testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
       "<< /Type /StructTreeRoot /K << /S /Table /Pg 3 0 R /K [ << /S /TR /K << /S /TD /K 0 >> >> "
       "<< /S /TR /K << /S /TD /K 1 >> >> ] >> >>"});
  for (std::size_t n = 0; n <= good.size(); n += 7) {
    auto pdf = load_document(good.substr(0, n));
    if (pdf) (void)read_structure_tree(*pdf);
  }
  auto pdf = load_document(good);
  ASSERT_TRUE(pdf);
  EXPECT_EQ(read_structure_tree(*pdf).tables.size(), 1u);
}

}  // namespace
}  // namespace tarnwick::pdf
