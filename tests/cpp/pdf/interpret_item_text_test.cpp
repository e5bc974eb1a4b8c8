#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/interpret/item_text.hpp"

namespace tarnwick::pdf::text {
namespace {

TEST(ItemText, CleanText) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"a\x01" "b\tc", "ab\tc"},
           {"a\x7F" "b", "a\x7F" "b"},
           {"\xEF\xAC\x81le", "file"},                      // U+FB01
           {"\xEF\xAC\x80", "ff"},                          // U+FB00
           {"\xEF\xAC\x85\xEF\xAC\x86", "stst"},            // U+FB05 U+FB06
           {"a\xC2\xAD" "b", "ab"},                         // soft hyphen
           {"mu\xC2\xAD", "mu-"},                           // drawn at a line's end
           {"\xC2\xAD", "-"},
           {"a\xE2\x80\x83" "b", "a b"},                    // U+2003
           {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},              // U+00A0 stays
           {"a\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF" "b", "ab"},
           {"\xD7\xA9\xD7\x9C", "\xD7\xA9\xD7\x9C"},        // Hebrew: untouched
           // Arabic presentation forms: NFKC; the reading order is shown_text's.
           {"\xEF\xBA\x8D\xEF\xBB\x9F", "\xD8\xA7\xD9\x84"},  // U+FE8D U+FEDF -> U+0627 U+0644
           {"\xEF\xBA\x8D ABC 123", "\xD8\xA7 ABC 123"},
       }) {
    EXPECT_EQ(clean_text(c.in), c.out) << c.in;
  }
}

TEST(ItemText, WrappedLinesJoin) {
  struct Case {
    std::string head, next, out;
  };
  for (const Case& c : std::vector<Case>{
           {"appoint-", "ments", "appointments"},
           {"mu\xC2\xAD", "seum", "museum"},              // soft hyphen
           {"co\xE2\x80\x90", "operate", "cooperate"},    // U+2010
           {"\xC3\xA9t\xC3\xA9-", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9"},
           {"Jean-", "Paul", "Jean-Paul"},                 // a compound stays
           {"1990-", "2000", "1990-2000"},
           {"total -", "net", "total - net"},              // a dash after a space
           {"-", "x", "- x"},
           {"a line", "goes on", "a line goes on"},
           {"", "first", "first"},
       }) {
    std::string out = c.head;
    join_wrapped_line(out, c.next);
    EXPECT_EQ(out, c.out) << c.head << "|" << c.next;
  }
}

TEST(ItemText, FontStyleNames) {
  for (const char* bold : {"Helvetica-Bold", "ABCDEF+Arial-BoldMT", "Foo-Black", "Foo-Medium",
                           "Foo-Medium-Italic", "LubalinGraphStd-Demi", "AAAAAD+SFBX1000",
                           "CMBX12", "TACTGM+NimbusRomNo9L-Medi", "URWChanceryL-MediItal"}) {
    EXPECT_TRUE(is_bold_font_name(bold)) << bold;
  }
  for (const char* plain : {"Foo-MediumItalic", "Foo-Regular", "F1", "", "AAAAAD+SFRM1000",
                            "CMR10", "NimbusRomNo9L-Regu", "Foo-Mediaeval"}) {
    EXPECT_FALSE(is_bold_font_name(plain)) << plain;
  }
  for (const char* italic : {"Times-Italic", "Foo-Oblique", "Foo-It", "Foo_It", "Foo-Kursiv",
                             "NimbusRomNo9L-ReguItal", "NimbusMonL-BoldObli"}) {
    EXPECT_TRUE(is_italic_font_name(italic)) << italic;
  }
  for (const char* upright : {"Foo-Roman", "NimbusRomNo9L-Medi", "Digital-Regular"}) {
    EXPECT_FALSE(is_italic_font_name(upright)) << upright;
  }
}

TEST(ItemText, StringWidth) {
  fonts::FontWidths simple;
  simple.widths = {{'A', 600}, {' ', 250}};
  simple.scale = 0.001f;
  // (0.5 × 3 + 10 × (1.45)) + 2 × 1
  EXPECT_FLOAT_EQ(string_width("A A", simple, 10.0f, 0.5f, 2.0f), 16.0f + 2.0f);
  fonts::FontWidths empty;
  EXPECT_FLOAT_EQ(string_width("ab c", empty, 10.0f, 1.0f, 3.0f), 4.0f + 3.0f);
  EXPECT_FLOAT_EQ(string_width("", simple, 10.0f, 1.0f, 1.0f), 0.0f);
  fonts::FontWidths cid;
  cid.is_cid_font = true;
  cid.default_width = 1000;
  cid.widths = {{0x41, 500}};
  // 00 41 is one code; the odd last byte is ignored; 00 20 takes word spacing.
  EXPECT_FLOAT_EQ(string_width(std::string("\x00\x41\x00", 3), cid, 10.0f, 0.0f, 0.0f), 5.0f);
  EXPECT_FLOAT_EQ(string_width(std::string("\x00\x20", 2), cid, 10.0f, 0.0f, 4.0f), 14.0f);
}

TEST(ItemText, CompositeWidthsFromTheCodeTableAndWithout) {
  // Dense codes go to the flat table, sparse ones stay with the map: both
  // give each code its width, the default in gaps and past the last code.
  for (const bool sparse : {false, true}) {
    fonts::FontWidths cid;
    cid.is_cid_font = true;
    cid.default_width = 1000;
    cid.widths = {{0x0041, 500}, {0x0043, 200}};
    if (sparse) cid.widths.emplace(0xF000, 300);
    cid.fill_byte_widths();
    EXPECT_EQ(cid.code_widths.empty(), sparse);
    EXPECT_EQ(cid.width_of(0x0041), 500);
    EXPECT_EQ(cid.width_of(0x0042), 1000);
    EXPECT_EQ(cid.width_of(0x0043), 200);
    EXPECT_EQ(cid.width_of(0x0044), 1000);
    EXPECT_EQ(cid.width_of(0xF000), sparse ? 300 : 1000);
    EXPECT_FLOAT_EQ(string_width(std::string("\x00\x41\x00\x42\x00\x43", 6), cid, 10.0f, 0.0f, 0.0f),
                    17.0f);
  }
}

// A face's style read from its name, the same whether the name is short
// enough to be kept for the next ask or too long to be kept.
TEST(ItemText, FontNameStyleOfShortAndLongNames) {
  const std::string filler(200, 'x');
  const struct {
    std::string name;
    bool bold, italic;
  } cases[] = {
      {"Arial-BoldItalic", true, true},  {"Arial-BoldItalic", true, true},
      {"Times-Roman", false, false},     {"ABCDEF+" + filler + "-Bold", true, false},
      {filler + "-Italic", false, true}, {filler + "-Italic", false, true},
      {filler, false, false},
  };
  for (const auto& c : cases) {
    const FontNameStyle style = font_name_style(c.name);
    EXPECT_EQ(style.bold, c.bold) << c.name;
    EXPECT_EQ(style.italic, c.italic) << c.name;
  }
}

TEST(ItemText, MatricesAndCapitals) {
  Matrix m{2, 0.5f, -1, 3, 7, 9};
  EXPECT_EQ(multiply_matrices(Matrix{}, m), m);
  EXPECT_EQ(multiply_matrices(m, Matrix{}), m);
  Matrix moved = multiply_matrices(m, Matrix{1, 0, 0, 1, 10, 20});
  EXPECT_EQ(moved, (Matrix{2, 0.5f, -1, 3, 17, 29}));
  // m1 applies first: scale then translate differs from translate then scale.
  EXPECT_EQ(multiply_matrices(Matrix{1, 0, 0, 1, 5, 0}, Matrix{2, 0, 0, 2, 0, 0}),
            (Matrix{2, 0, 0, 2, 10, 0}));
  EXPECT_TRUE(ends_with_two_capitals("xAB"));
  EXPECT_FALSE(ends_with_two_capitals("A"));
  EXPECT_FALSE(ends_with_two_capitals(""));
  EXPECT_FALSE(ends_with_two_capitals("\xC3\x89\xC3\x89"));
  EXPECT_FALSE(ends_with_two_capitals("Ab"));
}

}  // namespace
}  // namespace tarnwick::pdf::text
