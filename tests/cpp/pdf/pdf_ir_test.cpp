// PDF to document IR: the page split, marker parsing, the properties and
// the title.
#include <gtest/gtest.h>

#include <string>

#include "core/ir_json.hpp"
#include "pdf/load/pdf_ir.hpp"
#include "pdf/load/text_strings.hpp"
#include "pdf_fixtures.hpp"

namespace tarnwick::pdf {
namespace {

// Offsets of every line that parses as a marker: what the converter reports
// for Markdown it wrote itself.
std::vector<std::size_t> marker_lines(std::string_view md) {
  std::vector<std::size_t> offs;
  std::size_t pos = 0;
  while (pos < md.size()) {
    std::size_t lf = md.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? md.size() : lf;
    std::string_view line = md.substr(pos, end - pos);
    // A Windows line end leaves a \r at the end of the line, which must go before the marker is
    // parsed.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The offset kept is the start of the line, leading blanks included. parse_page_marker returns
    // an optional, so page 0 counts as a marker as well.
    if (parse_page_marker(line)) offs.push_back(pos);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return offs;
}

std::string dump(const std::vector<PagePair>& pairs) {
  std::string s;
  for (auto& [p, t] : pairs) s += "[" + std::to_string(p) + ":" + t + "]";
  return s;
}

std::string split(const std::string& md, std::uint64_t n) {
  return dump(split_pages(md, marker_lines(md), n));
}

// With several pages, each number from 1 to the count gets one entry: the first match or an empty
// text. So a second Page 2 is dropped, and text before the first marker, filed as page 1,
// displaces the marked page 1. Numbers past the count follow at the end, repeats included, which
// is why a count of 0 keeps both entries for page 2. When page 1 is the sole number found, nothing
// is filled in: one page of five stays [1:only].
TEST(PdfSplit, Table) {
  struct Case {
    std::string md;
    std::uint64_t count;
    std::string expected;
  } cases[] = {
      {"<!-- Page 1 -->\n\na\n<!-- Page 2 -->\n\nb\n<!-- Page 3 -->\n\nc\n", 5,
       "[1:a][2:b][3:c][4:][5:]"},
      {"<!-- Page 7 -->\n\nx\n", 5, "[1:][2:][3:][4:][5:][7:x]"},
      {"<!-- Page 1 -->\n\nonly\n", 5, "[1:only]"},
      {"no markers\nat all\n", 5, "[1:no markers\nat all]"},
      {"  \n\n", 5, ""},
      {"", 5, ""},
      {"<!-- Page 2 -->\nfirst\n<!-- Page 2 -->\nsecond\n", 3, "[1:][2:first][3:]"},
      {"\n \n<!-- Page 1 -->\nx\n", 2, "[1:x]"},
      {"pre\n<!-- Page 1 -->\nx\n", 2, "[1:pre][1:x]"},
      {"pre\n<!-- Page 1 -->\nx\n<!-- Page 2 -->\ny", 2, "[1:pre][2:y]"},
      {"<!--Page 2-->\na\n  <!-- Page +2 -->  \nb\n", 0, "[2:a][2:b]"},
      {"<!-- page 2 -->\n<!-- Page  2 -->\n<!-- Page 2 --> x\n<!-- Page -1 -->\n"
       "<!-- Page 18446744073709551616 -->\n",
       3,
       "[1:<!-- page 2 -->\n<!-- Page  2 -->\n<!-- Page 2 --> x\n<!-- Page -1 -->\n"
       "<!-- Page 18446744073709551616 -->]"},
      {"<!-- Page 1 -->\r\na\r\nb\r\n<!-- Page 2 -->\r\nc\rd\r\n", 2, "[1:a\nb][2:c\rd]"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.md, c.count), c.expected) << c.md;
}

TEST(PdfSplit, OnlyConverterMarkersSplit) {
  // Page text that looks like a marker stays text of its page.
  std::string md = "<!-- Page 1 -->\n\nintro\n<!-- Page 3 -->\nmore\n<!-- Page 2 -->\n\nnext\n";
  // Here marker_lines would also report the Page 3 line, so the two real offsets are given by
  // hand.
  std::vector<std::size_t> written = {0, md.find("<!-- Page 2")};
  EXPECT_EQ(dump(split_pages(md, written, 2)), "[1:intro\n<!-- Page 3 -->\nmore][2:next]");
}

TEST(PdfIr, MarkerAndConfidenceForms) {
  // This is the largest 64-bit number; one more, as in the table above, is refused and the line
  // stays text.
  EXPECT_EQ(parse_page_marker("<!-- Page 18446744073709551615 -->"), UINT64_MAX);
  EXPECT_EQ(parse_page_marker("\t<!-- Page 0 -->"), 0u);
  EXPECT_FALSE(parse_page_marker("<!-- Page + -->"));
  EXPECT_FALSE(parse_page_marker("<!-- Page 3a -->"));
  EXPECT_FALSE(parse_page_marker("<!---->"));
  EXPECT_EQ(format_confidence(0.6f), "0.6000");
  EXPECT_EQ(format_confidence(1.0f), "1.0000");
  EXPECT_EQ(format_confidence(0.95f), "0.9500");
  EXPECT_EQ(format_confidence(0.76250005f), "0.7625");
}

TEST(PdfIr, ScannedDocument) {
  auto doc = pdf_to_document(testing::text_and_scans(3, {1, 2, 3}), false);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->kind, core::IrKind::Pdf);
  ASSERT_TRUE(doc->properties);
  core::IrPropertyMap expected = {{"classification", "Scanned"},
                                  {"confidence", "0.9500"},
                                  {"page_count", "3"},
                                  {"pages_needing_ocr", "1,2,3"},
                                  {"has_encoding_issues", "false"}};
  EXPECT_EQ(doc->properties->core, expected);
  EXPECT_TRUE(doc->properties->app.empty());
  EXPECT_TRUE(doc->properties->custom.empty());
  ASSERT_TRUE(doc->pdf);
  EXPECT_TRUE(doc->pdf->pages.empty());
  // The same list is kept twice: as numbers here and as comma-joined text in the properties.
  EXPECT_EQ(doc->pdf->diagnostics.pages_needing_ocr, (std::vector<std::uint64_t>{1, 2, 3}));
  std::string json = core::write_ir_json(*doc);
  EXPECT_EQ(json.substr(json.size() - 3), "}}}");

  auto empty = pdf_to_document(testing::empty_pdf(), false);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->properties->core.at("pages_needing_ocr"), "");
  auto err = pdf_to_document("<html>", false);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().display(), "Not a PDF: file appears to be HTML");
}

TEST(PdfIr, MarkdownSplitIntoPages) {
  PdfProcessResult r;
  r.page_count = 2;
  r.classification = core::PdfClassification::TextBased;
  r.confidence = 1.0f;
  r.markdown = "<!-- Page 1 -->\n\n# A\n\n<!-- Page 2 -->\n\nB\n";
  // The offsets have to match the start of each marker line in the Markdown, as the split relies
  // on them and does not search for markers itself.
  r.page_marker_offsets = {0, r.markdown->find("<!-- Page 2")};
  core::DocumentIr doc = document_from_result(r);
  ASSERT_EQ(doc.pdf->pages.size(), 2u);
  EXPECT_EQ(doc.pdf->pages[0].markdown, "# A");
  EXPECT_EQ(doc.pdf->pages[1].number, 2u);
  EXPECT_EQ(doc.properties->core.at("confidence"), "1.0000");
}

std::optional<std::string> title_of(const std::string& title_obj, bool direct = false) {
  // A direct /Info sits in the trailer itself; otherwise it is object 4, the first extra one.
  std::string pdf = direct ? testing::pages({testing::kText}, {testing::kF1}, {},
                                            "/Info << /Title " + title_obj + " >> ")
                           : testing::pages({testing::kText}, {testing::kF1},
                                            {"<< /Title " + title_obj + " >>"}, "/Info 4 0 R ");
  auto doc = pdf_to_document(pdf, false);
  EXPECT_TRUE(doc);
  if (!doc) return std::nullopt;
  auto it = doc->properties->core.find("title");
  // A missing title and an empty one are different results: <FEFF> below gives an empty string,
  // not std::nullopt.
  if (it == doc->properties->core.end()) return std::nullopt;
  return it->second;
}

TEST(PdfIr, Title) {
  EXPECT_EQ(title_of("(Caf\xe9)"), "Caf\xc3\xa9");                // PDFDocEncoding
  EXPECT_EQ(title_of("(\x93 \x80 \x18)"), "\xef\xac\x81 \xe2\x80\xa2 \xcb\x98");
  EXPECT_EQ(title_of("<FEFF00410042>"), "AB");
  // The odd last byte is half a UTF-16 unit and is dropped.
  EXPECT_EQ(title_of("<FEFF004100>"), "A");
  EXPECT_EQ(title_of("<FEFF>"), "");
  // D83D DE00 is a surrogate pair for one character; the lone D800 after it becomes U+FFFD.
  EXPECT_EQ(title_of("<FEFFD83DDE00D800>"), "\xf0\x9f\x98\x80\xef\xbf\xbd");
  EXPECT_EQ(title_of("<EFBBBF436166C3A9FF>"), "Caf\xc3\xa9\xef\xbf\xbd");  // UTF-8 marker
  EXPECT_EQ(title_of("(X)", true), std::nullopt);
  // Object 5 is the page dictionary here, not a string, so there is no title.
  EXPECT_EQ(title_of("5 0 R"), std::nullopt);
}

TEST(PdfText, LossyUtf8) {
  EXPECT_EQ(lossy_utf8("a\xC3\xA9"), "a\xC3\xA9");
  // A cut-off but so far valid sequence becomes one U+FFFD, while bytes that cannot start or
  // continue a character, as in the last two lines, are replaced one by one.
  EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xF0\x9F\x98x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarnwick::pdf
