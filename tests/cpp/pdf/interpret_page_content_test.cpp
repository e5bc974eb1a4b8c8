// How a page's content reaches the operators: comments, the joining of
// several content streams, and the fonts of Forms found through references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/interpret/extract.hpp"
#include "pdf/interpret/interpreter.hpp"
#include "interpret_fixtures.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::open_pdf;

std::vector<std::string> texts(const std::vector<TextItem>& items) {
  std::vector<std::string> out;
  for (const TextItem& it : items) out.push_back(it.text);
  return out;
}

// One page whose Contents array lists `streams` in order; F1 is Helvetica.
PageContent page_of(const std::vector<std::string>& streams) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string contents;
  for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(5 + i) + " 0 R ";
  objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                 "/F1 3 0 R >> >> /Contents [" + contents + "] >>");
  for (const std::string& s : streams) objs.push_back(testing::stream(s));
  auto pdf = open_pdf(testing::make_pdf(objs));
  FontCache cache;
  auto r = detail::interpret_page_operators(*pdf.doc, ObjectKey{4, 0}, 1, cache, false);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : PageContent{};
}

TEST(PageContent, PercentInStringsAndImageDataIsNoComment) {
  struct Case {
    std::string content;
    std::vector<std::string> expected;
  };
  const std::string second = "\nBT /F1 12 Tf 72 680 Td (Next line) Tj ET";
  for (const Case& c : std::vector<Case>{
           // An escaped parenthesis does not close the string: the "%" after it is text.
           {"BT /F1 12 Tf 72 700 Td (1\\) Sales grew 5% this year) Tj ET" + second,
            {"1) Sales grew 5% this year", "Next line"}},
           {"BT /F1 12 Tf 72 700 Td (a\\\\) Tj (b % c) Tj ET" + second, {"a\\", "b % c", "Next line"}},
           // Inline-image data may hold any byte, "%" and "(" included.
           {"q BI /W 4 /H 1 /BPC 8 /CS /G ID %(\xff% EI Q" + second, {"Next line"}},
           // A ">" inside a string of a property list does not end the dictionary.
           {"/Span << /ActualText (x>y%z) >> BDC BT /F1 12 Tf (w) Tj ET EMC" + second,
            {"x>y%z", "Next line"}},
           // Comments still vanish, whatever they hold.
           {"% (not a string\nBT /F1 12 Tf (a) Tj ET %) Tj\n" + second, {"a", "Next line"}},
       }) {
    EXPECT_EQ(texts(page_of({c.content}).items), c.expected) << c.content;
  }
}

TEST(PageContent, StreamsAreJoinedAtALineFeed) {
  // Joined without a byte between them, "Tj" and "ET" would fuse into one
  // unknown operator and the first string would be lost.
  auto p = page_of({"BT /F1 12 Tf 72 700 Td (first) Tj", "ET BT /F1 12 Tf 72 680 Td (second) Tj",
                    "ET"});
  EXPECT_EQ(texts(p.items), (std::vector<std::string>{"first", "second"}));
  // An empty stream between two others changes nothing.
  p = page_of({"BT /F1 12 Tf (a) Tj ET", "", "BT (b) Tj ET"});
  EXPECT_EQ(texts(p.items), (std::vector<std::string>{"a", "b"}));
}

TEST(Extraction, FormWithReferencedResourcesGetsItsFonts) {
  // The font's ToUnicode maps codes 1..3 to "Hi!"; it is reached only
  // through the Form's Resources, which are an indirect object.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n3 beginbfchar\n"
      "<01> <0048> <02> <0069> <03> <0021>\nendbfchar endcmap CMapName currentdict /CMap "
      "defineresource pop end end";
  std::vector<std::string> objs = {
      testing::stream(cmap),                                                     // 4
      "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /ToUnicode 4 0 R >>",  // 5
      "<< /Font << /F3 5 0 R >> >>",                                            // 6
      testing::stream("BT /F3 10 Tf 72 700 Td <010203> Tj ET",
                      " /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources 6 0 R"),  // 7
  };
  auto pdf = open_pdf(testing::text_pdf({{"/Fm Do", "<< /XObject << /Fm 7 0 R >> >>"}}, objs));
  FontCache cache = load_all_fonts(*pdf.doc);
  EXPECT_EQ(cache.count(4), 1u);
  auto r = extract_items(*pdf.doc, cache, std::nullopt, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(texts(r->items), std::vector<std::string>{"Hi!"});
}

}  // namespace
}  // namespace tarnwick::pdf::text
