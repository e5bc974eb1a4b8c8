// Maps from embedded font programs: cmap subtables and glyph names.
#include <gtest/gtest.h>

#include <string>

#include "fonts_fixtures.hpp"
#include "pdf/fonts/embedded_maps.hpp"

namespace tarnwick::pdf::fonts {
namespace {

using testing::cmap_format0;
using testing::cmap_format4;
using testing::cmap_format4_pairs;
using testing::post_table;
using testing::sfnt_font;

// The two failure strings differ so that a failed comparison tells a reader that returned no map
// at all from a map that merely lacks the code.
std::string text_of(const std::optional<CodeMap>& m, std::uint16_t code) {
  if (!m) return "<no map>";
  auto t = lookup_code(*m, code);
  return t ? *t : "<none>";
}

TEST(FontsEmbedded, MacRomanSubtableWinsAndCoversOnly32To255) {
  // Glyphs 1, 2, 3 are U+0041, U+0042, U+0010 in the Unicode subtable.
  std::string font = sfnt_font({{3, 1, cmap_format4({0x41, 0x42, 0x10})},
                                {1, 0, cmap_format0({{0x61, 1}, {0x62, 2}, {0x10, 3}})}});
  auto m = read_embedded_font_cmap(font);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code_width, 1);
  // Two steps lead here: the (1,0) subtable sends code 0x61 to glyph 1, and the (3,1) subtable
  // names glyph 1 as U+0041, so a lower-case code shows a capital.
  EXPECT_EQ(text_of(m, 0x61), "A");
  EXPECT_EQ(text_of(m, 0x62), "B");
  EXPECT_EQ(text_of(m, 0x41), "<none>");  // the (3,1) subtable is not used for codes
  // Code 0x10 has a complete path through glyph 3 to U+0010, so only the lower bound on codes can
  // remove it.
  EXPECT_EQ(text_of(m, 0x10), "<none>");  // codes below 32 never come from a subtable
}

TEST(FontsEmbedded, SymbolSubtableFoldsPrivateUse) {
  std::string font = sfnt_font({{3, 0, cmap_format4({0xF041, 0xF0B7})}});
  auto simple = read_embedded_font_cmap(font);
  EXPECT_EQ(text_of(simple, 0x41), "A");
  // U+F0B7 folds to its low byte, U+00B7, and not to the bullet that fold_symbol_private_use gives
  // for the same character.
  EXPECT_EQ(text_of(simple, 0xB7), "\xC2\xB7");
  auto cid = parse_embedded_font(font);
  ASSERT_TRUE(cid);
  EXPECT_EQ(cid->code_width, 2);
  EXPECT_EQ(text_of(cid, 1), "\xEF\x81\x81");  // U+F041 kept for the glyph
}

TEST(FontsEmbedded, ChosenSubtableThatReachesNothingGivesNoMap) {
  // The (1,0) subtable maps code 0x41 to glyph 3, which no Unicode subtable names.
  std::string font = sfnt_font({{0, 3, cmap_format4({0x41})}, {1, 0, cmap_format0({{0x41, 3}})}});
  // The subtable choice is final: there is no retreat to keying by glyph, which the (0,3) subtable
  // would give if it stood alone.
  EXPECT_FALSE(read_embedded_font_cmap(font));
}

TEST(FontsEmbedded, UnicodeOnlySubtableKeysByGlyph) {
  std::string font = sfnt_font({{0, 3, cmap_format4_pairs({{0x41, 36}})}}, true, 40);
  auto m = read_embedded_font_cmap(font);
  EXPECT_EQ(text_of(m, 36), "A");
  EXPECT_EQ(text_of(m, 0x41), "<none>");
}

TEST(FontsEmbedded, GlyphNamesWithoutCmap) {
  // Glyph i is named names[i], so the codes in the cases are indexes into this list. A suffix
  // after a dot is dropped, parts joined by underscores are read one by one (x_1 is x1), and an
  // empty part, as in T_ or _T, voids the name.
  std::vector<std::string> names = {".notdef", "a.sc", "T_h", "c_t", "x_1", "T_", "_T",
                                    "tt.alt",  "ti",   "zz",  "f_i"};
  std::string font = sfnt_font({}, false, unsigned(names.size()), {post_table(names)});
  auto m = read_embedded_font_cmap(font);
  ASSERT_TRUE(m);
  struct Case {
    std::uint16_t code;
    std::string want;
  } cases[] = {{0, "<none>"}, {1, "a"},       {2, "Th"},     {3, "ct"},
               {4, "x1"},     {5, "<none>"},  {6, "<none>"}, {7, "tt"},
               {8, "ti"},     {9, "<none>"},  {10, "\xEF\xAC\x81"}};
  for (const auto& c : cases) EXPECT_EQ(text_of(m, c.code), c.want) << c.code;
  // The glyph-id path takes names through the lookup alone: T_h has no value.
  auto cid = parse_embedded_font(font);
  EXPECT_EQ(text_of(cid, 1), "a");
  EXPECT_EQ(text_of(cid, 2), "<none>");
  // f_i has a value of its own in the lookup, the single character U+FB01, so it survives where
  // T_h does not.
  EXPECT_EQ(text_of(cid, 10), "\xEF\xAC\x81");
}

TEST(FontsEmbedded, UnreadablePrograms) {
  EXPECT_FALSE(read_embedded_font_cmap(""));
  EXPECT_FALSE(parse_embedded_font("\x01\x00\x04\x02garbage"));  // a bare CFF header
  std::string font = sfnt_font({{3, 1, cmap_format4({0x41, 0x42})}});
  // A cut font may or may not still give a map, so the results are ignored; the loop asks only
  // that both readers return at lengths 0, 7, 14 and so on.
  for (std::size_t n = 0; n < font.size(); n += 7) {
    (void)read_embedded_font_cmap(font.substr(0, n));
    (void)parse_embedded_font(font.substr(0, n));
  }
}

TEST(FontsEmbedded, CidToGidLists) {
  EXPECT_FALSE(be_u16_values("\x01"));
  // The explicit length keeps the leading zero byte. The pairs 00 05 and 01 00 give 5 and 256, and
  // the odd fifth byte is dropped.
  auto v = be_u16_values(std::string("\x00\x05\x01\x00\x07", 5));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<std::uint16_t>{5, 256}));
  CodeMap g;
  g.singles = {{5, "x"}};
  g.code_width = 2;
  // The position in the list is the code and the element is its glyph, so codes 1 and 2 both reach
  // glyph 5, while code 0 goes to glyph 0, which g lacks.
  auto m = map_codes_through_gids(g, {0, 5, 5});
  EXPECT_EQ(text_of(m, 1), "x");
  EXPECT_EQ(text_of(m, 2), "x");
  EXPECT_EQ(text_of(m, 0), "<none>");
  EXPECT_FALSE(map_codes_through_gids(g, {1, 2}));
}

TEST(FontsEmbedded, Korea1TableRows) {
  const auto& t = korea1_table();
  // One slot for each CID from 0 to 18154, with -1 for a CID without a row; at() below throws if a
  // row lies past the end.
  std::vector<long> by_cid(18155, -1);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i > 0) {
      // Strictly ascending order also rules out duplicate CIDs, so no slot is written twice.
      EXPECT_LT(t[i - 1].cid, t[i].cid);
    }
    EXPECT_FALSE(t[i].code_point >= 0xD800 && t[i].code_point <= 0xDFFF);
    by_cid.at(t[i].cid) = t[i].code_point;
  }
  struct Row {
    int cid;
    long u;
  } rows[] = {{1, 0x20},     {61, 0x5C},     {95, 0x7E},     {96, -1},       {101, 0x3000},
              {264, 0xFF01}, {322, 0xFF3B},  {358, 0x3131},  {408, 0x3163},  {851, 0x3041},
              {933, 0x3093}, {934, 0x30A1},  {1019, 0x30F6}, {18154, 0xD7A3}};
  for (const auto& r : rows) EXPECT_EQ(by_cid[r.cid], r.u) << r.cid;
}

}  // namespace
}  // namespace tarnwick::pdf::fonts
