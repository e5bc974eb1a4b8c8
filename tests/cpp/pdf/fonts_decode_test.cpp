// Show-string decoding: candidate maps, the per-page choice, the byte-level
// fallbacks and symbol fonts.
#include <gtest/gtest.h>

#include <string>

#include "pdf/fonts/show_string.hpp"
#include "pdf/fonts/tounicode.hpp"

namespace tarnwick::pdf::fonts {
namespace {

CodeMap singles(std::initializer_list<std::pair<const std::uint16_t, std::string>> s,
                std::uint8_t width) {
  CodeMap m;
  m.singles = s;
  m.code_width = width;
  return m;
}

struct Tables {
  FontMapCache cache;
  FontKeys keys;
  PageFontMaps maps;
  FontEncodings encodings;
  LibraryEncodings library;
  SlotChoiceCache choice;
  std::optional<std::string> base_font;
  ByteTextCache* texts = nullptr;

  std::string decode(const std::string& bytes, const std::string& font = "F1") {
    auto t = decode_show_bytes(std::string_view(bytes), font,
                               base_font ? std::optional<std::string_view>(*base_font)
                                         : std::nullopt,
                               cache, keys, maps, encodings, library, choice, texts);
    return t ? *t : "<none>";
  }
};

TEST(FontsDecode, EnglishScore) {
  struct Case {
    std::string text;
    int score;
  } cases[] = {{"", 0},           {"the cat", 18},          {"abcdefghijklmnop", 1},
               {"\t", -6},        {"\xC3\xA9", -2},         {"\xE6\xBC\xA2\xE5\xAD\x97", 2},
               {"Tjf", 3},        {"The", 13},              {"\x01\x02", -12}};
  for (const auto& c : cases) EXPECT_EQ(english_score(c.text), c.score) << c.text;
}

TEST(FontsDecode, SymbolFolding) {
  EXPECT_EQ(fold_symbol_private_use("\xEF\x81\x81\xEF\x82\xB7\xEF\x80\x8A"),
            "A\xE2\x80\xA2\xEF\x80\x8A");
  Tables t;
  t.base_font = "WingDings-Regular";
  EXPECT_EQ(t.decode("\x9F\xA7\xFC"), "\xC2\x9F\xE2\x80\xA2\xE2\x9C\x93");
}

TEST(FontsDecode, OneByteCodes) {
  Tables t;
  FontUnicodeMaps maps{singles({{0x41, "x"}, {0x05, std::string(1, '\0')}, {0x46, ""}}, 1),
                       std::nullopt, singles({{0x41, "A"}}, 1)};
  t.maps.emplace("F1", maps);
  EXPECT_EQ(t.decode("A"), "A");      // the letter-case check rejects x
  EXPECT_EQ(t.decode("\x05" "E"), "E");  // U+0000 rejected, no text below 0x20
  EXPECT_EQ(t.decode("FE"), "E");      // an empty text ends the code
  FontUnicodeMaps plain{singles({{0x41, "x"}}, 1), std::nullopt, std::nullopt};
  t.maps["F1"] = plain;
  t.encodings["F1"] = {{0x41, U'\u00C6'}};
  EXPECT_EQ(t.decode("A"), "\xC3\x86");  // the Differences value
  t.encodings.clear();
  EXPECT_EQ(t.decode("A"), "A");
  FontUnicodeMaps pass{singles({{0x41, "AB"}, {0x61, "b"}}, 1), std::nullopt, std::nullopt};
  t.maps["F1"] = pass;
  EXPECT_EQ(t.decode("Aa"), "ABb");
}

TEST(FontsDecode, OneByteCodesTryEveryMapInRankOrder) {
  // A small ToUnicode map ranked second behind an embedded font's map: the
  // ligature only it knows still shows, and the first map keeps the codes
  // both know.
  Tables t;
  t.maps.emplace("F1", FontUnicodeMaps{singles({{0x41, "A"}, {0x42, "B"}}, 1),
                                       singles({{0x1F, "fi"}, {0x41, "Z"}}, 1),
                                       singles({{0x1E, "fl"}, {0x1F, "ff"}}, 1)});
  EXPECT_EQ(t.decode("\x1F" "A\x1E" "B"), "fiAflB");
}

TEST(FontsDecode, ShownCodesAreRememberedPerMapsAndDifferences) {
  // Two fonts share one ToUnicode map but not their Differences.
  Tables t;
  ByteTextCache texts;
  t.texts = &texts;
  t.cache.emplace(7, FontUnicodeMaps{singles({{0x41, "x"}, {0x42, "B"}}, 1), std::nullopt,
                                     singles({{0x41, "A"}}, 1)});
  t.keys = {{"F1", 7}, {"F2", 7}};
  t.encodings["F2"] = {{0x43, U'\u00C6'}};
  // A font with Differences and no maps.
  t.encodings["F3"] = {{0x41, U'\u00C6'}};
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(t.decode("ABC\x05"), "ABC");
    EXPECT_EQ(t.decode("ABC", "F2"), "AB\xC3\x86");
    EXPECT_EQ(t.decode("AB\x05", "F3"), "\xC3\x86" "B");
    EXPECT_EQ(t.decode("\xE2\x82\xAC", "F3"), "\xE2\x82\xAC");  // no code it names: UTF-8
  }
  EXPECT_EQ(texts.size(), 3u);
}

TEST(FontsDecode, ToUnicodeLettersAreTakenAsStated) {
  // A subset font numbers its glyphs freely: capital-letter codes may show
  // lower-case letters, and its ToUnicode map says which.
  auto tu = parse_tounicode_cmap("beginbfchar <43> <0061> <44> <0062> endbfchar");
  ASSERT_TRUE(tu);
  Tables t;
  t.maps.emplace("F1", FontUnicodeMaps{*tu, std::nullopt, std::nullopt});
  EXPECT_EQ(t.decode("CDCD"), "abab");
}

TEST(FontsDecode, UnmappedOneByteCodesAreNoControlCharacters) {
  Tables t;
  t.maps.emplace("F1", FontUnicodeMaps{singles({{0x41, "A"}}, 1), std::nullopt, std::nullopt});
  EXPECT_EQ(t.decode("A\x85\x7F\x9F" "B\xA0"), "AB\xC2\xA0");
  CodeMap one = singles({{0x41, "A"}, {0x42, "B"}, {0x43, "C"}}, 1);
  EXPECT_EQ(decode_codes(one, "AB\x81" "C"), "ABC");
  t.encodings["F2"] = {{0x41, U'\u00C6'}};
  EXPECT_EQ(t.decode("A\x90" "b", "F2"), "\xC3\x86" "b");
}

TEST(FontsDecode, MixedCodeLengths) {
  CodeMap m = singles({{0x41, "A"}, {0x82A0, "\xE3\x81\x82"}}, 2);
  m.lead_widths = lead_widths_of({{0x00, 0x80, 1}, {0x81, 0x9F, 2}});
  EXPECT_EQ(decode_codes(m, "A\x82\xA0" "A"), "A\xE3\x81\x82" "A");
  EXPECT_EQ(decode_codes(m, "A\x82"), "A");  // a code cut off at the end is a miss
  Tables t;
  t.maps.emplace("F1", FontUnicodeMaps{m, std::nullopt, std::nullopt});
  EXPECT_EQ(t.decode("\x82\xA0" "A"), "\xE3\x81\x82" "A");  // odd length, read as codes
}

TEST(FontsDecode, TwoByteCodes) {
  CodeMap unicode;
  unicode.unmapped_codes_are_unicode = true;
  unicode.code_width = 2;
  EXPECT_EQ(decode_codes(unicode, std::string("\x00\x48\x00\x69", 4)), "Hi");
  EXPECT_EQ(decode_codes(unicode, std::string("\x00\x09\x00\x0A\x00\x07\xD8\x00", 8)), "\t\n");
  EXPECT_EQ(decode_codes(unicode, std::string("\x00\x07\xD8\x00\x00\x41", 6)), "");
  CodeMap four = singles({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, 2);
  std::string eight("\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08", 16);
  EXPECT_EQ(decode_codes(four, eight), "abcd");
  CodeMap three = singles({{1, "a"}, {2, "b"}, {3, "c"}}, 2);
  EXPECT_EQ(decode_codes(three, eight), "");

  // An odd length is first tried code by code.
  Tables t;
  t.maps.emplace("F1", FontUnicodeMaps{singles({{0x41, "A"}, {0x4142, "Z"}}, 2), std::nullopt,
                                       std::nullopt});
  EXPECT_EQ(t.decode("AAA"), "AAA");
  EXPECT_EQ(t.decode("ABC"), "A");
  EXPECT_EQ(t.decode("AB"), "Z");
}

TEST(FontsDecode, ChoiceBetweenTheFirstTwoMaps) {
  Tables t;
  // d1 reads "Tjf", d2 reads "The": the second wins by more than 3.
  FontUnicodeMaps maps{singles({{1, "T"}, {2, "j"}, {3, "f"}}, 2),
                       singles({{1, "T"}, {2, "h"}, {3, "e"}}, 2), std::nullopt};
  t.maps.emplace("F1", maps);
  std::string s("\x00\x01\x00\x02\x00\x03", 6);
  EXPECT_EQ(t.decode(s), "The");
  // Equal scores keep the first.
  FontUnicodeMaps tie{singles({{1, "x"}}, 2), singles({{1, "y"}}, 2), std::nullopt};
  Tables u;
  u.maps.emplace("F1", tie);
  EXPECT_EQ(u.decode(std::string("\x00\x01", 2)), "x");
}

TEST(FontsDecode, ChoiceIsTakenAfter240Bytes) {
  Tables t;
  // Primary reads prose; secondary reads junk but wins single strings on score.
  FontUnicodeMaps maps{singles({{1, "the "}, {2, "q"}}, 2), singles({{1, "x"}, {2, "the"}}, 2),
                       std::nullopt};
  t.maps.emplace("F1", maps);
  std::string one("\x00\x01", 2), two("\x00\x02", 2);
  for (int i = 0; i < 119; ++i) EXPECT_EQ(t.decode(one), "the ");
  EXPECT_EQ(t.choice.at(0).bytes_seen, 238u);
  EXPECT_EQ(t.choice.at(0).choice, SlotDecision::Undecided);
  EXPECT_EQ(t.decode(one), "the ");  // 240 bytes: decided for the primary
  EXPECT_EQ(t.choice.at(0).choice, SlotDecision::Primary);
  EXPECT_EQ(t.decode(two), "q");  // settled: no more scoring
}

TEST(FontsDecode, TertiaryRule) {
  CodeMap third = singles({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}}, 2);
  std::string s("\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06", 12);
  struct Case {
    CodeMap primary;
    std::string want;
  } cases[] = {
      // 2 characters for 12 bytes (4 < 6): the tertiary text without scoring.
      {singles({{1, "x"}, {2, ""}, {3, ""}, {4, "y"}, {5, ""}, {6, ""}}, 2), "abcdef"},
      // 3 characters (6, not < 6): by score, and 6 is not above 3 + 3.
      {singles({{1, "xyz"}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}}, 2), "xyz"},
      // A primary that misses most codes gives no text; the tertiary is not asked,
      // and the last resort shows no control characters.
      {singles({{1, "x"}}, 2), ""},
  };
  for (const auto& c : cases) {
    Tables t;
    t.maps.emplace("F1", FontUnicodeMaps{c.primary, std::nullopt, third});
    EXPECT_EQ(t.decode(s), c.want);
  }
}

TEST(FontsDecode, DocumentCacheAndFallbacks) {
  Tables t;
  t.keys["F2"] = 7;
  t.cache.emplace(7, FontUnicodeMaps{singles({{0x41, "Q"}}, 1), std::nullopt, std::nullopt});
  EXPECT_EQ(t.decode("A", "F2"), "Q");
  EXPECT_EQ(t.decode(std::string("\xFE\xFF\x00\x41\x00\x42", 6)), "AB");
  EXPECT_EQ(t.decode(std::string("\xFE\xFF\x00\x41\x00", 5)), "A");
  EXPECT_EQ(t.decode(std::string("\xFE\xFF\xD8\x00", 4)), "\xEF\xBF\xBD");
  EXPECT_EQ(t.decode(std::string("\x00\x48\x00\x69\x00\x21\x00\x20", 8)), "Hi! ");
  EXPECT_EQ(t.decode(std::string("\x00\x01\x00\x02", 4)), "");  // controls show nothing
  EXPECT_EQ(t.decode("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(t.decode("AB"), "AB");
  EXPECT_EQ(t.decode(""), "");
  EXPECT_EQ(decode_show_bytes(std::nullopt, "F1", std::nullopt, t.cache, t.keys, t.maps,
                              t.encodings, t.library, t.choice),
            std::nullopt);
  t.encodings["F1"] = {{0x80, U'\u20AC'}};
  EXPECT_EQ(t.decode("\x01\x80x"), "\xE2\x82\xAC" "x");
}

TEST(FontsDecode, LibraryEncodingWithReplacementCharacters) {
  Tables t;
  LibraryEncoding tu;
  tu.kind = LibraryEncoding::Kind::ToUnicode;
  tu.cmap = std::make_shared<const CodeMap>(singles({{0x41, "A"}}, 1));
  t.library["F1"] = tu;
  t.library["F2"] = tu;
  t.keys["F2"] = 3;  // a key without a cache entry
  EXPECT_EQ(t.decode("\x01\x41"), "A");  // printable? no: falls to Latin-1, less the control
  EXPECT_EQ(t.decode("\x01\x41", "F2"), "<none>");
  EXPECT_EQ(t.decode("BC", "F2"), "BC");  // printable ASCII
  LibraryEncoding win;
  win.base = BaseEncoding::WinAnsi;
  t.library["F3"] = win;
  EXPECT_EQ(t.decode("\x93" "a\x94", "F3"), "\xE2\x80\x9C" "a\xE2\x80\x9D");
  LibraryEncoding named;
  named.kind = LibraryEncoding::Kind::Named;
  named.name = "Foo-H";
  t.library["F4"] = named;
  EXPECT_EQ(t.decode("\x01Z\x85\xE9", "F4"), "Z\xC3\xA9");  // an error goes to the last resort
}

}  // namespace
}  // namespace tarnwick::pdf::fonts
