// The raw content scanner, the page scan and the composite-font tests.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "pdf/fonts/cid_widths.hpp"
#include "pdf/load/content_scan.hpp"
#include "pdf/load/loader.hpp"
#include "pdf/load/page_scan.hpp"
#include "pdf_fixtures.hpp"

namespace tarnwick::pdf {
namespace {

// Checks PDF content scanning in layers: raw operator and byte counts first, then the CID width
// test, then whole pages and stream decoding. The first tests pass literal content to the scanner.
// The later ones build small documents in memory, load them and ask a PageScanner or the document
// itself. A scanner and its document both remember streams they have met, so some tests depend on
// the order of their calls and on how long one scanner is kept. Object numbers in the document
// strings follow the position of each object in its list, counted from 1.
struct ScanOut {
  ContentCounts counts;
  std::string bytes;  // distinct bytes in ascending order
  std::set<std::string> names;
};

// Flattens the scanner's two output sets into forms a test can compare directly. Walking the byte
// values from 0 to 255 yields each shown byte once, in unsigned order, and std::set makes the
// order of the names irrelevant.
ScanOut scan(const std::string& content) {
  ByteSet set;
  FontNameSet names;
  ScanOut out;
  out.counts = scan_content_bytes(content, set, names);
  for (int b = 0; b < 256; ++b) {
    if (set.test(static_cast<std::size_t>(b))) out.bytes.push_back(static_cast<char>(b));
  }
  out.names.insert(names.begin(), names.end());
  return out;
}

TEST(PdfScanContent, OperatorsAndShownBytes) {
  // Expected bytes are raw bytes, not decoded text: (\101) yields 0, 1 and the backslash. Tab,
  // line feed and space are left out, while 0C and 0D are kept. In hex strings a leftover digit
  // adds nothing, so <414> gives only A. In "/F1 Tf" the digit next to the operator is taken as
  // the size, which leaves the name F.
  struct Case {
    std::string content;
    std::uint32_t text, path, tf;
    std::string bytes;
    std::set<std::string> names;
  } cases[] = {
      {"0 0 m 100 0 l S", 0, 3, 0, "", {}},
      {"1 0 0 1 0 0 cm", 0, 0, 0, "", {}},
      {"q 0 0 10 10 re f Q", 0, 2, 0, "", {}},
      {"0 0 10 10 re f* B* b n W", 0, 2, 0, "", {}},
      {"BT /F1 12 Tf (Hello) Tj ET", 1, 0, 1, "Hello", {"F1"}},
      {"(a b) Tj", 1, 0, 0, "ab", {}},
      {"(a b) TjET", 0, 0, 0, "", {}},
      {"(\\101) Tj", 1, 0, 0, "01\\", {}},
      {"<0041 0042> Tj", 1, 0, 0, "AB", {}},
      {"<0041> Tj", 1, 0, 0, "A", {}},
      {"<414> Tj", 1, 0, 0, "A", {}},
      {"<41zz42> Tj", 1, 0, 0, "AB", {}},
      {"<090A0C0D20> Tj", 1, 0, 0, "\x0C\x0D", {}},
      {"[(Hel) -120 (lo)] TJ", 1, 0, 0, "Hello", {}},
      {"[<4142> 5 (c\\)d)] TJ", 1, 0, 0, ")ABcd\\", {}},
      {"(a (b) c) Tj", 1, 0, 0, "()abc", {}},
      {"(x\\) Tj", 1, 0, 0, "x\\", {}},  // the closing byte itself is not tested for escapes
      {"Tj", 1, 0, 0, "", {}},
      {"   Tj", 1, 0, 0, "", {}},
      {"/F1 9.5 Tf", 0, 0, 1, "", {"F1"}},
      {"/F1 Tf", 0, 0, 1, "", {"F"}},
      {"12 Tf", 0, 0, 1, "", {}},
      {"/F2 12 Tf/F3 1 Tf(x)Tj", 1, 0, 2, "x", {"F2", "F3"}},
      {"(a)/F 1 Tf", 0, 0, 1, "", {"F"}},
      {"(/F 1) Tf", 0, 0, 1, "", {}},
      {"/F1 12 Tfx", 0, 0, 0, "", {}},
  };
  for (const auto& c : cases) {
    ScanOut out = scan(c.content);
    EXPECT_EQ(out.counts.text_ops, c.text) << c.content;
    EXPECT_EQ(out.counts.path_ops, c.path) << c.content;
    EXPECT_EQ(out.counts.font_selects, c.tf) << c.content;
    EXPECT_EQ(out.counts.image_count, 0u) << c.content;
    // A case lists its bytes in reading order with repeats, so they are sorted and made unique to
    // match scan(): "Hello" becomes "Helo". Keep the cases in ASCII, because where char is signed
    // this sort puts bytes from 0x80 up first, while scan() puts them last.
    std::string expected = c.bytes;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(out.bytes, expected) << c.content;
    EXPECT_EQ(out.names, c.names) << c.content;
  }
}

// Content that makes naive look-backs quadratic; each must finish quickly
// with the same answer as a small instance.
TEST(PdfScanContent, HostileLookBacksStayLinear) {
  auto repeat = [](const std::string& s, std::size_t times) {
    std::string out;
    out.reserve(s.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += s;
    return out;
  };
  // About 4 MiB holding 699,050 closing brackets and no opening one. A search for the start of
  // each string finds nothing, yet the operators still count.
  ScanOut a = scan(repeat("x) Tj ", (4 << 20) / 6));
  EXPECT_EQ(a.counts.text_ops, static_cast<std::uint32_t>((4 << 20) / 6));
  EXPECT_EQ(a.bytes, "");
  // The size touches Tf and the next < ends the operator, so each copy counts as a font selection.
  // With no slash anywhere, a fresh search for the name would run back to the start each time.
  ScanOut b = scan(repeat("1Tf<", 1 << 20));
  EXPECT_EQ(b.counts.font_selects, 1u << 20);
  EXPECT_TRUE(b.names.empty());
  // The same single < is the only possible start for all 500,000 closing marks. The text between
  // them has no further hex digits, so the only byte is 0x41.
  ScanOut c = scan("<41" + repeat("> Tj ", 500000));
  EXPECT_EQ(c.counts.text_ops, 500000u);
  EXPECT_EQ(c.bytes, "A");
  // The brackets balance, so each later Tj shows a longer string that contains the earlier ") Tj "
  // pieces. That is why T, j and the brackets themselves count as shown bytes here.
  ScanOut d = scan(repeat("(", 200000) + "ab" + repeat(") Tj ", 200000));
  EXPECT_EQ(d.bytes, "()Tabj");
  ScanOut e = scan("[" + repeat("(q) ] TJ ", 300000));
  EXPECT_EQ(e.bytes, "q");  // ], T and J lie outside the strings
  ScanOut f = scan("/" + repeat("a", 1000) + repeat(" 1Tf", 200000));
  EXPECT_EQ(f.counts.font_selects, 200000u);
}

// Splices w unescaped into the font dictionary, object 3; object 4 is the array that a case can
// name as 4 0 R. The document is moved into holder so that it outlives this function together with
// the returned Object.
Object parse_w(const std::string& w, LoadedPdf& holder) {
  std::string doc = testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [] /Count 0 >>",
                                       "<< /Type /Font /Subtype /CIDFontType2 /W " + w + " >>",
                                       "[1 2 3]"});
  auto r = load_document(doc);
  EXPECT_TRUE(r);
  holder = std::move(*r);
  return holder.document.fetch({3, 0});
}

TEST(PdfCidWidths, MedianTable) {
  // The boundary lies between 64 and 65: a lone 65 passes and a lone 64 fails. The range 64 to 65
  // holds two CIDs and passes, so the upper of the two middle values decides.
  struct Case {
    std::string w;
    bool expected;
  } cases[] = {
      {"[1 [500 500] 20 30 600]", false},
      {"[64 65 500]", true},
      {"[100 [500] 200 [600]]", true},
      {"[]", false},
      {"4 0 R", false},
      {"[/a (b)]", false},
      {"[65]", true},
      {"[64]", false},
      {"[10 4 0 R 70 71 72]", true},  // a reference (to an array) is neither integer nor array
      {"[65600 65600 500]", false},         // integers wrap to 16 bits: 64
      {"[65535 2 500]", true},              // last below c: only c
  };
  for (const auto& c : cases) {
    // The empty document only fills the holder until parse_w replaces it. Declared before font,
    // the holder is also destroyed after it.
    LoadedPdf holder = *load_document(testing::empty_pdf());
    Object font = parse_w(c.w, holder);
    EXPECT_EQ(fonts::w_cids_look_like_unicode(font), c.expected) << c.w;
  }
}

// 100,000 ranges of 65,536 CIDs make 6,553,600,000 entries, too many to list one by one and more
// than a 32-bit counter holds. The median lies near 32,767, far above the boundary, hence true.
TEST(PdfCidWidths, HugeRangesAreCounted) {
  std::string w = "[";
  for (int i = 0; i < 100000; ++i) w += "0 65535 500 ";
  w += "]";
  LoadedPdf holder = *load_document(testing::empty_pdf());
  EXPECT_TRUE(fonts::w_cids_look_like_unicode(parse_w(w, holder)));
}

TEST(PdfCidWidths, FontFileOf) {
  std::string doc = testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
       "<< /FontFile2 5 0 R /FontFile3 6 0 R >>", "<< /FontFile3 6 0 R >>", testing::stream("x"),
       testing::stream("y")});
  auto r = load_document(doc);
  ASSERT_TRUE(r);
  Object both = r->document.fetch({3, 0});
  Object only3 = r->document.fetch({4, 0});
  // A reference passed in wins over the dictionary's /FontFile3; the next check passes none and
  // falls back to that entry, object 6.
  EXPECT_EQ(fonts::font_file_of(both.get("FontFile2").reference(), both)->number, 5u);
  EXPECT_EQ(fonts::font_file_of(std::nullopt, only3)->number, 6u);
  EXPECT_FALSE(fonts::font_file_of(std::nullopt, r->document.fetch({5, 0}).stream_dict()));
}

// Builds a new scanner for each call, so nothing remembered from one document reaches the next. A
// failed load is recorded as a test failure and gives a default PageScan. Pages are numbered from
// 1.
PageScan scan_first_page(const std::string& pdf) {
  auto r = load_document(pdf);
  EXPECT_TRUE(r);
  if (!r) return {};
  PageScanner scanner(*r);
  return scanner.scan_page(1);
}

TEST(PdfPageScan, ImagesAndArea) {
  auto page_with_image = [](long w, long h) {
    return testing::pages({"q /Im0 Do Q"}, {testing::kF1Img}, {testing::image(w, h)});
  };
  // 1000 x 500 is exactly 500,000 and counts as large; one column less gives 499,500 and does not.
  PageScan big = scan_first_page(page_with_image(1000, 500));
  EXPECT_TRUE(big.has_images);
  EXPECT_TRUE(big.large_images);
  EXPECT_EQ(big.image_area, 500000u);
  EXPECT_EQ(big.image_count, 1u);
  PageScan small = scan_first_page(page_with_image(999, 500));
  EXPECT_FALSE(small.large_images);
  EXPECT_EQ(small.image_area, 499500u);

  // The width is written as the real number 1000.0. The image still counts, but no area is
  // expected, where integers would give 1,000,000.
  std::string real_width = testing::pages(
      {"q /Im0 Do Q"}, {testing::kF1Img},
      {"<< /Type /XObject /Subtype /Image /Width 1000.0 /Height 1000 /Length 1 >>\nstream\n\x00\nendstream"});
  PageScan rw = scan_first_page(real_width);
  EXPECT_TRUE(rw.has_images);
  EXPECT_EQ(rw.image_area, 0u);
  EXPECT_FALSE(rw.large_images);

  // An image only inherited from the page tree: counted, no area.
  std::string inherited = testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 4 0 R >>",
       "<< /Type /Page /Parent 2 0 R >>", "<< /XObject << /Im0 5 0 R >> >>",
       testing::image(2000, 2000)});
  PageScan inh = scan_first_page(inherited);
  EXPECT_EQ(inh.image_count, 1u);
  EXPECT_TRUE(inh.has_images);
  EXPECT_EQ(inh.image_area, 0u);

  // An image in a tiling pattern's resources: area, but no image count.
  std::string pattern = testing::pages(
      {"q /Pattern cs /P0 scn 0 0 10 10 re f Q"}, {"<< /Pattern << /P0 4 0 R >> >>"},
      {"<< /PatternType 1 /Resources << /XObject << /Im0 5 0 R >> >> /Length 0 >>\nstream\n\nendstream",
       testing::image(1000, 1000)});
  PageScan pat = scan_first_page(pattern);
  EXPECT_EQ(pat.image_count, 0u);
  // Area alone sets has_images here, just as the count alone did for the inherited image, so the
  // flag does not imply that either number is nonzero.
  EXPECT_TRUE(pat.has_images);
  EXPECT_EQ(pat.image_area, 1000000u);
}

TEST(PdfPageScan, FormsScannedOnceAndDeepChainsBounded) {
  std::string twice = testing::pages(
      {"/Fm0 Do /Fm0 Do"}, {"<< /XObject << /Fm0 4 0 R /Fm1 4 0 R >> >>"},
      {"<< /Type /XObject /Subtype /Form /Length 11 >>\nstream\n(abc) Tj Tj\nendstream"});
  PageScan s = scan_first_page(twice);
  // The form is object 4, reachable under two names and drawn twice, yet its two Tj operators
  // count once: 2, not 4 or more.
  EXPECT_EQ(s.text_ops, 2u);
  EXPECT_EQ(s.distinct_bytes, 3u);

  // 20,000 nested forms, each naming the next.
  const int depth = 20000;
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /X 4 0 R >> >> >>"};
  for (int i = 0; i < depth; ++i) {
    // Three objects come before the forms, so form i is object 4 + i and names object 5 + i; the
    // last one has no resources and ends the chain.
    int self = 4 + i;
    std::string res = i + 1 < depth ? "/Resources << /XObject << /X " + std::to_string(self + 1) +
                                          " 0 R >> >> "
                                    : "";
    objs.push_back("<< /Type /XObject /Subtype /Form " + res + "/Length 5 >>\nstream\n(z)Tj\nendstream");
  }
  PageScan deep = scan_first_page(testing::make_pdf(objs));
  // One Tj per form. The page has no content and no form draws another, so the forms are reached
  // through their resources alone. A walk that recursed for each form would nest 20,000 calls
  // deep.
  EXPECT_EQ(deep.text_ops, static_cast<std::uint32_t>(depth));
}

TEST(PdfPageScan, ScanToAGoal) {
  // Four shown strings bring 32 distinct letters and digits; paths follow.
  const std::string text = testing::kText + " BT (0 1 2) Tj (more) Tj ET 0 0 m 1 1 l S";
  const std::string head = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> ";
  // Pages 1 and 2 share one stream; page 3 draws it and then a second one.
  auto loaded = load_document(testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", testing::stream(text),
       testing::stream("BT (late) Tj ET"), head + "/Contents 4 0 R >>", head + "/Contents 4 0 R >>",
       head + "/Contents [4 0 R 5 0 R] >>"}));
  ASSERT_TRUE(loaded);
  ScanGoal goal;
  // Both limits must be met: the third string satisfies text_ops, but the scan goes on to the
  // fourth, which brings the letters and digits past 30. It then stops before the fifth string and
  // the paths.
  goal.text_ops = 3;
  goal.alnum = 30;
  ScanGoal far = goal;
  // No page has more than 6 text operators, so this goal is never met and the page is read to its
  // end.
  far.text_ops = 10;
  // One call and the totals expected from it; a null goal asks for the whole page. The shared
  // stream holds 5 text and 3 path operators, and the second stream of page 3 adds 1 text
  // operator.
  struct Step {
    std::uint32_t page;
    const ScanGoal* goal;
    std::uint32_t text_ops, path_ops;
  };
  // The stream stopped short at its goal is read whole when met again, and a
  // page whose first stream reaches the goal leaves the second unread.
  for (const auto& steps : std::vector<std::vector<Step>>{
           {{1, &goal, 4, 0}, {2, nullptr, 5, 3}, {1, &goal, 5, 3}},
           {{1, &goal, 4, 0}, {2, &goal, 5, 3}},
           {{1, &far, 5, 3}, {3, &goal, 6, 3}},
           {{3, &goal, 4, 0}, {3, nullptr, 6, 3}},
           {{3, &far, 6, 3}}}) {
    // Steps in one list share a scanner because they test what it remembers. Each list needs a new
    // one: after a full read, page 1 with the same goal gives 5 and 3 instead of 4 and 0.
    PageScanner scanner(*loaded);
    for (const Step& step : steps) {
      PageScan s = scanner.scan_page(step.page, step.goal);
      EXPECT_EQ(s.text_ops, step.text_ops) << "page " << step.page;
      EXPECT_EQ(s.path_ops, step.path_ops) << "page " << step.page;
    }
  }
}

TEST(PdfPageScan, FontTests) {
  // The descendant is fixed as object 5, so cid must directly follow t0, which the pages name as
  // object 4.
  const std::string t0 =
      "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] >>";
  // Widths for CIDs 1 to 6, all below 65, so they do not look like code points.
  const std::string cid =
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /W [1 [500 500 500 500 500 500]] >>";
  const std::string hex = "BT /C0 12 Tf <000100020003> Tj ET";
  PageScan type0 = scan_first_page(testing::pages({hex}, {"<< /Font << /C0 4 0 R >> >>"}, {t0, cid}));
  EXPECT_TRUE(type0.undecodable_fonts_only);
  EXPECT_FALSE(type0.has_unicode_font);

  PageScan with_t1 = scan_first_page(testing::pages(
      {hex + " BT /F1 12 Tf (x) Tj ET"}, {"<< /Font << /C0 4 0 R /F1 3 0 R >> >>"}, {t0, cid}));
  // One readable font on the page is enough to clear the flag, even though the Type0 font is still
  // used.
  EXPECT_FALSE(with_t1.undecodable_fonts_only);
  EXPECT_TRUE(with_t1.has_unicode_font);

  const std::string t3 = "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /CharProcs << >> >>";
  PageScan with_t3 = scan_first_page(testing::pages(
      {hex + " BT /T3 12 Tf (x) Tj ET"}, {"<< /Font << /C0 4 0 R /T3 6 0 R >> >>"}, {t0, cid, t3}));
  // A Type3 font does not count as decodable, so the first flag stays set, but type3_only requires
  // that no other kind is used.
  EXPECT_TRUE(with_t3.undecodable_fonts_only);
  EXPECT_FALSE(with_t3.type3_only);

  PageScan only_t3 = scan_first_page(
      testing::pages({"BT /T3 12 Tf (ABCDE) Tj ET"}, {"<< /Font << /T3 4 0 R >> >>"}, {t3}));
  EXPECT_TRUE(only_t3.type3_only);
  EXPECT_FALSE(only_t3.undecodable_fonts_only);

  // Fonts given directly in /Font are not recorded: all flags false.
  PageScan direct = scan_first_page(testing::pages(
      {hex}, {"<< /Font << /C0 << /Subtype /Type0 /Encoding /Identity-H >> >> >>"}));
  EXPECT_FALSE(direct.undecodable_fonts_only || direct.type3_only || direct.has_unicode_font);

  // CIDs that look like code points make the Type0 font decodable.
  const std::string cid_unicode = "<< /Type /Font /Subtype /CIDFontType2 /W [65 [500 500 500]] >>";
  // The shown codes are still 1 to 3; only the widths changed, now covering CIDs 65 to 67. The
  // verdict therefore rests on /W, not on the text drawn.
  PageScan uni = scan_first_page(testing::pages({hex}, {"<< /Font << /C0 4 0 R >> >>"}, {t0, cid_unicode}));
  EXPECT_FALSE(uni.undecodable_fonts_only);
  EXPECT_TRUE(uni.has_unicode_font);
}

TEST(PdfPageScan, VectorTextBoundary) {
  // Draws 1,000 path operators, then the same text tj times. Repeating the text raises the
  // operator count without adding distinct characters, so the two limits can be tested apart.
  auto vector_page = [](int tj, const std::string& text) {
    std::string c;
    for (int i = 0; i < 500; ++i) c += "0 0 m 1 1 l\n";
    c += "BT /F1 12 Tf";
    for (int i = 0; i < tj; ++i) c += " (" + text + ") Tj";
    c += " ET";
    return testing::pages({c}, {testing::kF1});
  };
  // Four text operators still pass as vector text and five do not, with only 6 distinct letters in
  // both cases.
  EXPECT_TRUE(scan_first_page(vector_page(4, "abcdef")).vector_text);
  EXPECT_FALSE(scan_first_page(vector_page(5, "abcdef")).vector_text);
  // 26 lowercase letters and 3 capitals make 29 distinct characters; adding D makes 30, which ends
  // the vector verdict even with four operators.
  std::string alnum29 = "abcdefghijklmnopqrstuvwxyzABC";
  EXPECT_TRUE(scan_first_page(vector_page(4, alnum29)).vector_text);
  EXPECT_FALSE(scan_first_page(vector_page(4, alnum29 + "D")).vector_text);
}

// A Flate stream far larger decoded than encoded: decoding stops at the cap
// and the page scan falls back to the raw bytes.
TEST(PdfPageScan, DecompressionBombIsCapped) {
  // Zeroed fields matter: deflateInit reads the allocator pointers, and null selects zlib's own.
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
  std::string zeros(1 << 20, ' '), out;
  char buf[1 << 16];
  // Feeds the same 1 MiB of spaces 256 times, 256 MiB in all. Only the last round passes Z_FINISH,
  // so the output is a single stream.
  for (int i = 0; i < 256; ++i) {
    zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
    zs.avail_in = static_cast<uInt>(zeros.size());
    int flush = i == 255 ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer may mean that more output is waiting, so deflate is called again until
    // it leaves room; by then the input has been used up.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      deflate(&zs, flush);
      out.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  std::string pdf = testing::pages({"x"}, {testing::kF1});
  // Replace the one content stream with the bomb.
  std::string bomb_obj = testing::stream(out, " /Filter /FlateDecode");
  std::string doc = testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", bomb_obj});
  auto r = load_document(doc);
  ASSERT_TRUE(r);
  Object stream = r->document.fetch({4, 0});
  EXPECT_EQ(r->document.decoded(stream), nullptr);
  EXPECT_LE(r->document.decoded_bytes(), kMaxDecodedStreamBytes);
  auto raw = r->document.content_or_raw(stream);
  ASSERT_NE(raw, nullptr);
  // The fallback returns the encoded bytes, so the size matches the compressed data and not the
  // 256 MiB.
  EXPECT_EQ(raw->size(), out.size());
  PageScanner scanner(*r);
  EXPECT_EQ(scanner.scan_page(1).text_ops, 0u);
  EXPECT_EQ(r->document.decode_count(), 1u);  // the failure is remembered
}

// Objects 3 to 5: an unfiltered stream, a broken Flate stream and a hex one.
std::string three_streams() {
  return testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
       testing::stream("plain bytes"), testing::stream("not flate", " /Filter /FlateDecode"),
       testing::stream("41 42>", " /Filter /ASCIIHexDecode")});
}

TEST(PdfPageScan, UnfilteredAndBrokenStreams) {
  auto r = load_document(three_streams());
  ASSERT_TRUE(r);
  auto plain = r->document.decoded(r->document.fetch({3, 0}));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(*plain, "plain bytes");
  EXPECT_EQ(r->document.decoded(r->document.fetch({4, 0})), nullptr);
  // The two calls differ on a failed filter: decoded gives null, while content_or_raw hands back
  // the stream's bytes as stored.
  EXPECT_EQ(*r->document.content_or_raw(r->document.fetch({4, 0})), "not flate");
  auto hex = r->document.decoded(r->document.fetch({5, 0}));
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(*hex, "AB");
}

TEST(PdfPageScan, DroppedStreamsComeBackUncharged) {
  auto r = load_document(three_streams());
  ASSERT_TRUE(r);
  const PdfDocument& d = r->document;
  const std::vector<std::pair<ObjectKey, std::string>> cases = {
      {{3, 0}, "plain bytes"}, {{4, 0}, "not flate"}, {{5, 0}, "AB"}};
  for (const auto& [key, bytes] : cases) EXPECT_EQ(*d.content_or_raw(d.fetch(key)), bytes);
  const std::size_t charged = d.decoded_bytes();
  // Dropping gives up the kept bytes but not the record that they were charged. Both rounds below
  // must return the same bytes and leave the total unchanged.
  for (const auto& [key, bytes] : cases) d.drop_kept_bytes(d.fetch(key));
  for (int round = 0; round < 2; ++round) {
    for (const auto& [key, bytes] : cases) EXPECT_EQ(*d.content_or_raw(d.fetch(key)), bytes);
  }
  EXPECT_EQ(d.decoded_bytes(), charged);
  EXPECT_EQ(d.decoded(d.fetch({4, 0})), nullptr);  // the failure is still remembered
  // Released, a stream is decoded and charged again.
  d.release_decoded(d.fetch({3, 0}));
  EXPECT_EQ(*d.content_or_raw(d.fetch({3, 0})), "plain bytes");
  // The total grows by the 11 bytes of the stream and did not shrink on release, so it measures
  // decoding work done and not memory held.
  EXPECT_EQ(d.decoded_bytes(), charged + std::string("plain bytes").size());
}

}  // namespace
}  // namespace tarnwick::pdf
