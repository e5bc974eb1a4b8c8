// Page selection, page tests, the classification table and the OCR list,
// checked end to end on small generated documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pdf/load/classify.hpp"
#include "pdf/load/pipeline.hpp"
#include "pdf_fixtures.hpp"

namespace tarnwick::pdf {
namespace {

// Checks how pages are picked, judged and turned into a document class, at different depths. Some
// tests call the rules directly with hand-filled counters and page scans; the later ones build a
// PDF in memory, run it through inspect_pdf and compare the whole diagnostics JSON with an
// expected string. The small helpers build page lists and those two strings. The tests share no
// state, so their order does not matter.
std::vector<std::uint32_t> range(std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TEST(PdfPageSelection, Strategies) {
  using V = std::vector<std::uint32_t>;
  // The expected pages fit a whole-number step of (100 - 1) / 7 = 14 from page 1; the eighth pick
  // would land on 99, so the last entry is page 100 itself. With 10 pages the step is 9 / 7 = 1,
  // hence 1 to 7 and then 10.
  EXPECT_EQ(select_pages(PageStrategy::sample(8), 100).pages, (V{1, 15, 29, 43, 57, 71, 85, 100}));
  V ten = range(1, 7);
  ten.push_back(10);
  EXPECT_EQ(select_pages(PageStrategy::sample(8), 10).pages, ten);
  V nine = range(1, 7);
  nine.push_back(9);
  EXPECT_EQ(select_pages(PageStrategy::sample(8), 9).pages, nine);
  EXPECT_EQ(select_pages(PageStrategy::sample(8), 8).pages, range(1, 8));
  EXPECT_EQ(select_pages(PageStrategy::sample(0), 10).pages, V{});
  EXPECT_EQ(select_pages(PageStrategy::sample(1), 10).pages, V{1});
  EXPECT_EQ(select_pages(PageStrategy::sample(2), 5).pages, (V{1, 5}));
  V all_but_9 = range(1, 8);
  all_but_9.push_back(10);
  EXPECT_EQ(select_pages(PageStrategy::sample(9), 10).pages, all_but_9);
  EXPECT_EQ(select_pages(PageStrategy::sample(10), 10).pages, range(1, 10));
  // An explicit list comes back sorted, without the repeated 3 and without 0 and 99, which lie
  // outside pages 1 to 10.
  EXPECT_EQ(select_pages(PageStrategy::list({3, 0, 3, 99, 1}), 10).pages, (V{1, 3}));
  for (auto s : {PageStrategy::quick(), PageStrategy::full(), PageStrategy::sample(8),
                 PageStrategy::list({1})}) {
    EXPECT_TRUE(select_pages(s, 0).pages.empty());
  }
  EXPECT_TRUE(select_pages(PageStrategy::quick(), 3).quick);
  EXPECT_EQ(filtered_page_list(5, std::set<std::uint32_t>{0, 2, 9}), V{2});
  EXPECT_EQ(filtered_page_list(3, std::nullopt), range(1, 3));
  EXPECT_TRUE(filtered_page_list(3, std::set<std::uint32_t>{7}).empty());
}

std::uint32_t float_bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The Mixed rows at the top fit 0.5 + 0.3 * text / scanned: 7 of 8 gives 0.7625 and 1 of 2 gives
// 0.65. The next two rows use the ratio itself, 7 / 8 = 0.875, and 3 of 5 shows that meeting the
// 0.6 limit exactly is enough. The remaining rows expect fixed values.
TEST(PdfClassify, CountersTable) {
  struct Case {
    ScanCounters c;
    PdfClassification cls;
    float conf;
  } cases[] = {
      {{8, 7, 1, 1, 0, 21}, PdfClassification::Mixed, 0.76250005f},
      {{8, 6, 2, 2, 0, 18}, PdfClassification::Mixed, 0.725f},
      {{8, 1, 7, 7, 0, 3}, PdfClassification::Mixed, 0.5375f},
      {{2, 1, 1, 1, 0, 3}, PdfClassification::Mixed, 0.65f},
      {{8, 7, 0, 0, 0, 21}, PdfClassification::TextBased, 0.875f},
      {{5, 3, 0, 0, 0, 9}, PdfClassification::TextBased, 0.6f},
      {{1, 0, 0, 0, 0, 2}, PdfClassification::TextBased, 0.5f},   // row 3
      {{0, 0, 0, 0, 0, 0}, PdfClassification::Scanned, 0.9f},      // row 4
      {{1, 0, 1, 1, 0, 0}, PdfClassification::Scanned, 0.95f},     // row 5
      {{1, 0, 0, 1, 0, 1}, PdfClassification::ImageBased, 0.8f},   // row 6
      {{1, 0, 0, 0, 1, 4}, PdfClassification::ImageBased, 0.8f},   // row 6, vector text
      {{5, 2, 0, 0, 0, 6}, PdfClassification::TextBased, 0.5f},    // row 7
      {{5, 2, 0, 1, 0, 6}, PdfClassification::Mixed, 0.7f},        // row 9
  };
  for (const auto& c : cases) {
    Classification got = classify_counters(c.c, 0.6f);
    EXPECT_EQ(got.classification, c.cls) << c.c.scanned << "/" << c.c.text;
    // Comparing bits pins the exact float, so a change in the order of the arithmetic that moves
    // the last digit fails here.
    EXPECT_EQ(float_bits(got.confidence), float_bits(c.conf)) << got.confidence;
  }
  // Rows 7 and 8 differ only when nothing counts as text operators.
  EXPECT_EQ(classify_counters({5, 2, 0, 0, 0, 0}, 0.6f).classification, PdfClassification::Scanned);
  // With a ratio of 0 an empty document is text-based with confidence 0.
  EXPECT_EQ(classify_counters({}, 0.0f).classification, PdfClassification::TextBased);
}

TEST(PdfClassify, PageTests) {
  PageScan ocr;
  ocr.large_images = true;
  ocr.image_count = 1;
  ocr.has_images = true;
  ocr.text_ops = 49;
  EXPECT_TRUE(is_ocr_page(ocr));
  // A Unicode font lowers the amount of text that clears a page: 49 operators are now enough,
  // while 9 are still too few.
  ocr.has_unicode_font = true;
  EXPECT_FALSE(is_ocr_page(ocr));
  ocr.text_ops = 9;
  EXPECT_TRUE(is_ocr_page(ocr));

  PageScan text;
  text.text_ops = 3;
  text.distinct_bytes = 5;
  EXPECT_TRUE(is_text_page(text, 3));
  text.image_count = 1;  // with images the threshold is 10
  EXPECT_FALSE(is_text_page(text, 3));
  text.text_ops = 10;
  EXPECT_TRUE(is_text_page(text, 3));
  text.type3_only = true;
  EXPECT_FALSE(is_text_page(text, 3));

  PageScan heavy;
  heavy.image_count = 11;
  heavy.text_ops = 3;
  EXPECT_TRUE(is_image_heavy(heavy));
  heavy.text_ops = 4;
  EXPECT_FALSE(is_image_heavy(heavy));
}

std::string inspect(const std::string& pdf, PdfOptions options = {}) {
  auto r = inspect_pdf(pdf, std::move(options));
  if (!r) return r.error().display();
  std::string out;
  append_diagnostics_json(out, diagnostics_of(*r));
  return out;
}

// The result is compared as one string, so key order, the lack of spaces and the number text all
// count; that is why the confidence is passed as text, such as 1.0 and not 1.
std::string diag(const char* cls, const char* conf, int pages, const std::string& ocr) {
  return std::string("{\"classification\":\"") + cls + "\",\"confidence\":" + conf +
         ",\"page_count\":" + std::to_string(pages) + ",\"pages_needing_ocr\":[" + ocr +
         "],\"has_encoding_issues\":false}";
}

std::string joined(const std::vector<std::uint32_t>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

TEST(PdfClassify, Documents) {
  using testing::pages;
  using testing::text_and_scans;
  EXPECT_EQ(inspect(text_and_scans(1, {1})), diag("Scanned", "0.95", 1, "1"));
  EXPECT_EQ(inspect(testing::empty_pdf()), diag("Scanned", "0.9", 0, ""));
  EXPECT_EQ(inspect(pages({"BT /F1 12 Tf 72 720 Td (Hi) Tj ET q 10 0 0 10 0 0 cm /Im0 Do Q"},
                          {testing::kF1Img}, {testing::image(10, 10)})),
            diag("ImageBased", "0.8", 1, "1"));
  EXPECT_EQ(inspect(text_and_scans(2, {2})), diag("Mixed", "0.65", 2, "2"));
  EXPECT_EQ(inspect(text_and_scans(8, {8})), diag("Mixed", "0.76250005", 8, "8"));
  // The eight pages of the default sample are all scans, so the 92 text pages between them do not
  // affect the class, and every page is listed.
  EXPECT_EQ(inspect(text_and_scans(100, {1, 15, 29, 43, 57, 71, 85, 100})),
            diag("Scanned", "0.95", 100, joined(range(1, 100))));
  // Moving one scan from page 15 to 14 leaves text on a sampled page: 1 of 8 gives 0.5 + 0.3 / 8 =
  // 0.5375. Page 14 is outside the sample but is still listed, so a Mixed result looks at the
  // other pages too.
  EXPECT_EQ(inspect(text_and_scans(100, {1, 14, 29, 43, 57, 71, 85, 100})),
            diag("Mixed", "0.5375", 100, "1,14,29,43,57,71,85,100"));
  // A text-based document whose Markdown is this short asks for OCR of every page.
  EXPECT_EQ(inspect(text_and_scans(3, {})), diag("TextBased", "1.0", 3, "1,2,3"));
}

TEST(PdfClassify, FontFlagsReachTheOcrList) {
  using testing::pages;
  const std::string t3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << >> /Encoding << /Differences [65 /A /B /C /D /E] >> /FirstChar 65 "
      "/LastChar 69 /Widths [500 500 500 500 500] >>";
  // The extra objects of pages() start at number 4, which is what /T1 refers to. The page has
  // three text operators and five different bytes, but its one font is Type3, so it does not count
  // as a text page and the confidence stays at 0.5.
  EXPECT_EQ(inspect(pages({"BT /T1 12 Tf (ABCDE) Tj (EDCBA) Tj (ABCDE) Tj ET"},
                          {"<< /Font << /T1 4 0 R >> >>"}, {t3})),
            diag("TextBased", "0.5", 1, "1"));
  // The composite font has neither a /ToUnicode map nor an embedded program, so its two-byte codes
  // cannot be turned into characters.
  const std::vector<std::string> t0 = {
      "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /W [1 [500 500 500 500 500 500]] >>"};
  const std::string hex = "BT /C0 12 Tf <000100020003> Tj <000400050006> Tj <000100030005> Tj ET";
  EXPECT_EQ(inspect(pages({hex}, {"<< /Font << /C0 4 0 R >> >>"}, t0)),
            diag("TextBased", "1.0", 1, "1"));
  // Helvetica text on the same page takes it off the list: one undecodable font beside a readable
  // one is not enough.
  EXPECT_EQ(inspect(pages({hex + " " + testing::kText}, {"<< /Font << /C0 4 0 R /F1 3 0 R >> >>"}, t0)),
            diag("TextBased", "1.0", 1, ""));

  // Unsampled pages are still scanned for the font flags: page 50 of 100.
  std::vector<std::string> contents(100, testing::kText), res(100, testing::kF1);
  contents[49] = hex;
  res[49] = "<< /Font << /C0 4 0 R >> >>";
  EXPECT_EQ(inspect(pages(contents, res, t0)), diag("TextBased", "1.0", 100, "50"));
}

TEST(PdfClassify, MixedListPastTheSample) {
  // 100 pages, scans on the sampled ones. Past the sample, page 40 draws
  // vector text and page 50 rich text in a Type3 font: both listed; page 52
  // draws the same and then a form in Helvetica, page 60 shows rich text
  // before many paths and page 70 draws its text in a form beside an image:
  // none of these listed.
  const std::set<int> scans = {1, 14, 29, 43, 57, 71, 85, 100};
  std::vector<std::string> contents, res;
  for (int p = 1; p <= 100; ++p) {
    contents.push_back(scans.count(p) ? testing::kScan : testing::kText);
    res.push_back(scans.count(p) ? testing::kF1Img : testing::kF1);
  }
  std::string paths;
  for (int i = 0; i < 600; ++i) paths += "0 0 m 1 1 l\n";
  // Order matters here: 600 path segments come first and a single text operator follows, while
  // contents[59] holds the same paths after its text and stays off the list.
  contents[39] = paths + "BT /F1 12 Tf (abc) Tj ET";
  contents[49] = "BT /T1 12 Tf (The quick brown fox jumps over the lazy dog 0123) Tj (x) Tj (y) Tj ET";
  res[49] = "<< /Font << /T1 5 0 R >> >>";
  contents[51] = contents[49] + " /Fm0 Do";
  // Objects 4, 5 and 6 are the image, the Type3 font and the form, in the order they are passed to
  // pages() below; reordering them would break these references.
  res[51] = "<< /Font << /T1 5 0 R >> /XObject << /Fm0 6 0 R >> >>";
  contents[59] = testing::kText + " BT (0 1 2) Tj ET " + paths;
  // The page itself has no text operator, so the scan has to follow the form, which finds /F1 in
  // its own /Resources.
  contents[69] = "/Fm0 Do /Im0 Do";
  res[69] = "<< /XObject << /Fm0 6 0 R /Im0 4 0 R >> >>";
  const std::string t3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << >> /Encoding << /Differences [65 /A /B /C /D /E] >> /FirstChar 65 "
      "/LastChar 69 /Widths [500 500 500 500 500] >>";
  const std::string form =
      "<< /Type /XObject /Subtype /Form /Resources << /Font << /F1 3 0 R >> >> /Length " +
      std::to_string(testing::kText.size()) + " >>\nstream\n" + testing::kText + "\nendstream";
  EXPECT_EQ(inspect(testing::pages(contents, res, {testing::image(1000, 1000), t3, form})),
            diag("Mixed", "0.5375", 100, "1,14,29,40,43,50,57,71,85,100"));
}

TEST(PdfClassify, VectorTextBoundary) {
  auto vector = [](int tj) {
    std::string c;
    for (int i = 0; i < 500; ++i) c += "0 0 m 1 1 l\n";
    c += "BT /F1 12 Tf";
    for (int i = 0; i < tj; ++i) c += " (abcdef) Tj";
    return testing::pages({c + " ET"}, {testing::kF1});
  };
  // After 500 path segments, four text operators still count as vector text and five count as real
  // text, so a change to that limit shows up in one of these two lines.
  EXPECT_EQ(inspect(vector(4)), diag("ImageBased", "0.8", 1, "1"));
  EXPECT_EQ(inspect(vector(5)), diag("TextBased", "1.0", 1, "1"));  // short Markdown
}

TEST(PdfClassify, QuickStopsAtFirstImagePage) {
  PdfOptions quick;
  quick.page_strategy = PageStrategy::quick();
  // Page 1 is a scan: the scan stops there, and that page decides.
  EXPECT_EQ(inspect(testing::text_and_scans(4, {1}), quick), diag("Scanned", "0.95", 4, "1,2,3,4"));
  PdfOptions none;
  // With no page scanned all counters stay zero, which the table turns into Scanned with 0.9,
  // although these ten pages hold text.
  none.page_strategy = PageStrategy::sample(0);
  EXPECT_EQ(inspect(testing::text_and_scans(10, {}), none),
            diag("Scanned", "0.9", 10, joined(range(1, 10))));
}

TEST(PdfClassify, SharedContentStreamDecodedOnce) {
  // 50 pages drawing one shared, compressed content stream.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                   testing::stream("78 9C 0B C9 C8 2C 56 00 A2 44 85 92 CA 74 00 00 2A 07 05 29>",
                                                   " /Filter [/ASCIIHexDecode /FlateDecode]")};
  std::string kids;
  for (int i = 0; i < 50; ++i) {
    kids += std::to_string(5 + i) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>");
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 50 >>";
  auto loaded = load_document(testing::make_pdf(objs));
  ASSERT_TRUE(loaded);
  PdfOptions full;
  full.page_strategy = PageStrategy::full();
  ASSERT_TRUE(process_document(*loaded, full));
  // All 50 pages point at object 4, so its decoded bytes have to be kept and reused; a second
  // decode by any step would raise this count.
  EXPECT_EQ(loaded->document.decode_count(), 1u);
}

}  // namespace
}  // namespace tarnwick::pdf
