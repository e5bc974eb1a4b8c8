// Glyph names to Unicode.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pdf/fonts/glyph_names.hpp"

namespace tarnwick::pdf::fonts {
namespace {

// After uni, the first four characters count and the rest is ignored, so uni00410042 is 0x41.
// Values from the F0xx private range fold to their low byte there (uniF0FF is 0xFF, uniF100
// stays), but the u form keeps 0xF041 and takes no suffix.
TEST(FontsGlyphNames, Lookup) {
  struct Case {
    std::string name;
    long value;  // -1: no value
  } cases[] = {
      {"A", 0x41}, {"a", 0x61}, {"A.sc", 0x41}, {"A.sc.alt", 0x41}, {".notdef", -1}, {"", -1},
      {"uni0041", 0x41}, {"uni0041.alt", 0x41}, {"uni00410042", 0x41}, {"uniF041", 0x41},
      {"uniF0FF", 0xFF}, {"uniF100", 0xF100}, {"uni+041", 0x41}, {"uniD83D", -1},
      {"uni004", -1}, {"uniXYZW", -1}, {"uni\xC3\xA9\x30\x30", -1}, {"uni00\xE4\xB8\x80", -1},
      {"uni0041\xC3\xA9", 0x41}, {"u1F600", 0x1F600}, {"u+1F600", 0x1F600}, {"u0041", 0x41},
      {"u00000041", 0x41}, {"uF041", 0xF041}, {"u041", -1}, {"u0041.sc", -1},
      {"uD800", -1}, {"u110000", -1}, {"u100000000", -1}, {"controlSTX", 0x01},
      {"controlNULL", 0x00}, {"C21", 0x2265}, {"C25", 0x2248}, {"C19", 0x7E}, {"C24", 0x7E},
      {"a1", 0x2701}, {"f_f_i", 0xFB03}, {"ffi", 0xFB03}, {"Delta", 0x2206},
      {"Deltagreek", 0x394}, {"mu", 0xB5}, {"Asmall", 0xF761}, {"dalethatafpatah", -1},
      {"parenleftBigg", 0x28}, {"radicalvertex", 0x221A}, {"bracehtipupright", 0xFE38},
      // IBM identifiers of list markers.
      {"SM590000", 0x25BA}, {"SM570000", 0x2022}, {"SM590000.alt", 0x25BA}, {"SM590001", -1},
  };
  for (const auto& c : cases) {
    auto v = glyph_name_to_unicode(c.name);
    // Zero is a real answer, for controlNULL, so a missing value is turned into -1 and not into 0.
    EXPECT_EQ(v ? long(*v) : -1, c.value) << c.name;
  }
}

TEST(FontsGlyphNames, TableSizeAndEveryNameFound) {
  EXPECT_EQ(build_glyph_name_table().size(), 4528u);
  const GlyphNameTable table = init_glyph_name_table();
  EXPECT_EQ(table.size(), 4532u);
  // The table is searched by halves: every name, the first and last among
  // them, must be found with its own value.
  for (const auto* pairs : {&table.fixed, &table.added}) {
    // This also catches a name listed twice with different values, since find can return only one
    // of them.
    for (const GlyphPair& p : *pairs) EXPECT_EQ(table.find(p.name), char32_t(p.value)) << p.name;
  }
  // In byte order "0" comes before a name that starts with a letter and "zzzz" after one such as
  // zero, which drives the search towards either end without a match.
  EXPECT_FALSE(table.find("0").has_value());
  EXPECT_FALSE(table.find("zzzz").has_value());
  // C21 has a value in the Lookup test, yet the table as first built lacks it.
  EXPECT_FALSE(build_glyph_name_table().find("C21").has_value());
}

TEST(FontsGlyphNames, ConcurrentFirstUseAgrees) {
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and the vector never grows, so no lock is needed; the
  // slots are read after the joins.
  std::vector<long> got(8, 0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { got[i] = long(glyph_name_to_unicode("Omega").value_or(0)); });
  }
  for (auto& t : threads) t.join();
  for (long v : got) EXPECT_EQ(v, 0x2126);
}

}  // namespace
}  // namespace tarnwick::pdf::fonts
