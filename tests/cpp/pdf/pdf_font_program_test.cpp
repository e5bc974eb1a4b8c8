// Embedded font programs: which ones count as mapping Unicode, alone and
// through the page scan's composite-font test.
#include <gtest/gtest.h>

#include "pdf/fonts/face.hpp"
#include "pdf/load/page_scan.hpp"
#include "pdf_fixtures.hpp"
#include "sfnt_fixtures.hpp"

namespace tarnwick::pdf {
namespace {

using testing::cmap_format4;
using testing::sfnt_font;

// Decides when a character map inside a font file counts as a route to Unicode. The first test
// passes built font bytes straight to font_program_maps_unicode; the second puts the same kind of
// bytes in a one-page PDF and reads the flags that PageScanner derives. A usable map needs a
// Unicode or Windows platform entry, here (0, 3), (3, 0) or (3, 1), with at least one mapping; the
// damaged and empty inputs give false.
TEST(PdfFontProgram, UnicodeCmapTable) {
  struct Case {
    const char* what;
    std::string program;
    bool expected;
  } cases[] = {
      {"windows unicode", sfnt_font({{3, 1, cmap_format4({0x41, 0x42})}}), true},
      {"windows symbol", sfnt_font({{3, 0, cmap_format4({0xF041})}}), true},
      {"unicode platform", sfnt_font({{0, 3, cmap_format4({0x41})}}), true},
      {"mac roman only", sfnt_font({{1, 0, cmap_format4({0x41})}}), false},
      {"windows ucs-4 in format 4", sfnt_font({{3, 10, cmap_format4({0x41})}}), false},
      {"mapping nothing", sfnt_font({{3, 1, cmap_format4({})}}), false},
      {"mac first, then unicode", sfnt_font({{1, 0, cmap_format4({0x41})}, {3, 1, cmap_format4({0x41})}}),
       true},
      {"no cmap table", sfnt_font({}, false), false},
      {"bare CFF", std::string("\x01\x00\x04\x01", 4) + std::string(60, '\0'), false},
      {"truncated", sfnt_font({{3, 1, cmap_format4({0x41})}}).substr(0, 40), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fonts::font_program_maps_unicode(c.program), c.expected) << c.what;
  }
}

PageScan scan_type0_with_program(const std::string& program) {
  // The references run from 4 to 7: the Type0 font, its descendant, the descriptor and the font
  // program, so the order of these strings fixes the numbers they use.
  std::string pdf = testing::pages(
      {"BT /C0 12 Tf <000100020003> Tj ET"}, {"<< /Font << /C0 4 0 R >> >>"},
      {"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /W [1 [500 500 500]] /FontDescriptor 6 0 R >>",
       "<< /Type /FontDescriptor /FontName /X /FontFile2 7 0 R >>",
       // Unfiltered: the program's own bytes are its content.
       testing::stream(program)});
  auto loaded = load_document(pdf);
  EXPECT_TRUE(loaded);
  PageScanner scanner(*loaded);
  return scanner.scan_page(1);
}

TEST(PdfFontProgram, EmbeddedCmapMakesType0Decodable) {
  PageScan with_cmap = scan_type0_with_program(sfnt_font({{3, 1, cmap_format4({0x41})}}));
  EXPECT_FALSE(with_cmap.undecodable_fonts_only);
  EXPECT_TRUE(with_cmap.has_unicode_font);
  // The same subtable for 0x41 is now filed under Mac Roman (1, 0), so the platform entry alone
  // flips both flags.
  PageScan mac_only = scan_type0_with_program(sfnt_font({{1, 0, cmap_format4({0x41})}}));
  EXPECT_TRUE(mac_only.undecodable_fonts_only);
  EXPECT_FALSE(mac_only.has_unicode_font);
}

}  // namespace
}  // namespace tarnwick::pdf
