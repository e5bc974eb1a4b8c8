// The pure tests of the pipeline's text stages and of the fonts report.
#include <gtest/gtest.h>

#include <string>

#include "pdf/load/fonts_report.hpp"
#include "pdf/load/pipeline.hpp"
#include "pdf_fixtures.hpp"

namespace tarnwick::pdf {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PdfTextStages, LooksGarbled) {
  // 60 counted characters, 31 of them symbols.
  EXPECT_TRUE(looks_garbled(repeat("§", 11) + repeat("¤", 10) + repeat("¦", 10) + repeat("a", 29)));
  EXPECT_FALSE(looks_garbled(repeat("ж", 31) + repeat("a", 29)));
  EXPECT_FALSE(looks_garbled(repeat("٣", 31) + repeat("§", 29)));  // Arabic-Indic digits count
  // Fewer than 50 counted characters: white space and # * - | are not counted.
  EXPECT_FALSE(looks_garbled(repeat("§", 49) + repeat("# * - |  ", 20)));
  EXPECT_TRUE(looks_garbled(repeat("§", 50)));
}

// A contents page or an indicator sheet: its leader dots and the points of
// its figures are layout, not undecodable characters.
TEST(PdfTextStages, LeadersAndFiguresAreNotGarbage) {
  const std::string row = "| Any Injury " + repeat(".", 60) + " | 1.9 | 2.1 |\n";
  EXPECT_FALSE(looks_garbled(repeat(row, 5)));
  EXPECT_FALSE(looks_garbled(repeat("Intro \xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6 3\n", 10)));  // ellipsis leaders
  EXPECT_FALSE(looks_garbled(repeat("Name ________ Date ____\n", 6)));
  EXPECT_FALSE(looks_garbled(repeat("2.1 Maths " + repeat(". ", 30) + "1\n", 5)));  // TeX's
  EXPECT_FALSE(looks_garbled(repeat("| 76.9 | 1,200 |", 10)));
  // Points that join no figures and stand in no leader still count.
  EXPECT_TRUE(looks_garbled(repeat("a.. ", 30)));
  EXPECT_TRUE(looks_garbled(repeat("!\"#$%&'()+,/", 5)));
}

TEST(PdfTextStages, PageTextGarbled) {
  EXPECT_FALSE(page_text_garbled("ÀÁÂ"));               // fewer than 5 characters
  EXPECT_TRUE(page_text_garbled("ÀÁÂÃÄÅ ab"));         // Latin-1 heavy, few ASCII letters
  EXPECT_FALSE(page_text_garbled("ÀÁÂ abcdefgh"));     // mostly ASCII letters
  EXPECT_TRUE(page_text_garbled("\xC2\x80" + repeat("word ", 4)));  // one C1 control in 17
  EXPECT_FALSE(page_text_garbled("Plain readable text"));
}

TEST(PdfTextStages, EncodingIssues) {
  EXPECT_TRUE(markdown_has_encoding_issues("bad \xEF\xBF\xBD char"));
  EXPECT_FALSE(markdown_has_encoding_issues(repeat("a$b ", 10)));  // 10 dollar signs
  // 11 dollar signs, 6 between letters: 2 x 6 > 11.
  EXPECT_TRUE(markdown_has_encoding_issues(repeat("a$b ", 6) + repeat("1$ ", 5)));
  EXPECT_FALSE(markdown_has_encoding_issues(repeat("a$b ", 5) + repeat("1$ ", 6)));
  EXPECT_FALSE(markdown_has_encoding_issues("Price: $5, $6"));
}

TEST(PdfTextStages, DropOnPages) {
  std::vector<text::TextItem> items(4);
  for (std::uint32_t i = 0; i < 4; ++i) {
    items[i].page = i % 2 + 1;
    items[i].text = std::to_string(i);
  }
  drop_items_on_pages(items, {2});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "0");
  EXPECT_EQ(items[1].text, "2");
}

// Whole runs: the retry for invisible text and pages whose fonts use
// numbered glyph names.
TEST(PdfTextStages, ProcessRuns) {
  using testing::kF1;
  using testing::pages;
  std::string hidden = testing::kText;
  hidden.replace(hidden.find("BT"), 2, "BT 3 Tr");
  auto run = inspect_pdf(pages({hidden}, {kF1}), PdfOptions{});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->classification, core::PdfClassification::TextBased);
  ASSERT_TRUE(run->markdown);
  EXPECT_NE(run->markdown->find("lazy dog"), std::string::npos);

  // Every page's font names its glyphs gid<n>: OCR for each, no Markdown.
  const std::string gid_font =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
      "/Encoding << /Differences [32 /gid17] >> >> >> >>";
  run = inspect_pdf(pages({testing::kText, testing::kText}, {gid_font}), PdfOptions{});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->classification, core::PdfClassification::TextBased);
  EXPECT_EQ(run->pages_needing_ocr, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(run->markdown);
}

TEST(FontsReport, NormalizeFontName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/ABCDEF+Helvetica", "Helvetica"}, {"  //Times-Roman ", "Times-Roman"},
      {"ABCDE+Foo", "ABCDE+Foo"},         {"abcdef+Foo", "abcdef+Foo"},
      {"ABCDEFG+Foo", "ABCDEFG+Foo"},     {"ABCDEF+", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_font_name(in), out) << in;
}

TEST(FontsReport, Json) {
  FontsReport r;
  r.diagnostics.classification = core::PdfClassification::TextBased;
  r.diagnostics.confidence = 1.0f;
  r.diagnostics.page_count = 2;
  r.fonts.push_back({"A\"b", {"X+A\"b"}, {"F1"}, {1, 2}, 7});
  std::string out;
  append_fonts_report_json(out, r);
  EXPECT_EQ(out,
            "{\"diagnostics\":{\"classification\":\"TextBased\",\"confidence\":1.0,\"page_count\":2,"
            "\"pages_needing_ocr\":[],\"has_encoding_issues\":false},\"fonts\":[{\"font_name\":"
            "\"A\\\"b\",\"raw_font_names\":[\"X+A\\\"b\"],\"resource_names\":[\"F1\"],\"pages\":[1,"
            "2],\"text_item_count\":7}]}");
}

}  // namespace
}  // namespace tarnwick::pdf
