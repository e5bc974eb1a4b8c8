// Code maps, ToUnicode CMaps, text CID CMaps and binary CMap files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts_fixtures.hpp"
#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/tounicode.hpp"

namespace tarnwick::pdf::fonts {
namespace {

using testing::bc_num;
using testing::bc_str;
using testing::BcmapDir;

std::string text_of(const CodeMap& m, std::uint16_t code) {
  auto t = lookup_code(m, code);
  return t ? *t : "<none>";
}

// ---------- code maps ----------

TEST(FontsCodeMap, LookupPrefersSinglesAndChecksRanges) {
  CodeMap m;
  m.singles[0x41] = "x";
  m.singles[0x42] = "";
  m.ranges = {{0x10, 0x50, 0x61}, {0x60, 0x70, 0xD800}, {0x80, 0x70, 0x41},
              {0x90, 0x95, 0x10FFFE}, {0xA0, 0xA0, 0xFFFFFFFFu}};
  sort_ranges(m);
  EXPECT_EQ(text_of(m, 0x41), "x");
  EXPECT_EQ(text_of(m, 0x42), "");  // an empty single is a result
  EXPECT_EQ(text_of(m, 0x10), "a");
  EXPECT_EQ(text_of(m, 0x60), "<none>");  // surrogate value, previous range does not cover
  EXPECT_EQ(text_of(m, 0x80), "<none>");  // end below start
  EXPECT_EQ(text_of(m, 0x91), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(text_of(m, 0x92), "<none>");  // above U+10FFFF
  EXPECT_EQ(text_of(m, 0xA0), "<none>");  // no wrap-around of base + offset
  EXPECT_EQ(entry_count(m), 7u);
}

TEST(FontsCodeMap, SurrogateRangeFallsBackToThePreviousRange) {
  CodeMap m;
  m.ranges = {{0x00, 0xFF, 0x41}, {0x20, 0x30, 0xD800}};
  EXPECT_EQ(text_of(m, 0x20), "a");  // range at 0x20 gives nothing; the one before covers it
}

TEST(FontsCodeMap, MergeLetsTheNamingMapWin) {
  CodeMap base, other;
  base.singles = {{0x41, "A"}, {0x42, "B"}};
  base.ranges = {{0x100, 0x1FF, 0x100}};
  base.code_width = 2;
  other.singles = {{0x41, "a"}};
  other.ranges = {{0x10, 0x20, 0x30}};
  other.code_width = 1;
  CodeMap m = merge_code_maps(std::move(base), std::move(other));
  EXPECT_EQ(text_of(m, 0x41), "a");
  EXPECT_EQ(text_of(m, 0x42), "B");
  EXPECT_EQ(text_of(m, 0x150), "\xC5\x90");
  EXPECT_EQ(text_of(m, 0x10), "0");
  EXPECT_EQ(m.code_width, 2);
  ASSERT_EQ(m.ranges.size(), 2u);
  EXPECT_EQ(m.ranges[0].start, 0x10);
}

// ---------- ToUnicode ----------

std::string cmap(const std::string& body, const std::string& space = "") {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" +
         (space.empty() ? "" : "1 begincodespacerange\n" + space + "\nendcodespacerange\n") +
         body + "\nendcmap\n";
}

TEST(FontsToUnicode, HexReaders) {
  struct Case {
    const char* text;
    int code;  // -1: none
  } cases[] = {{"0041", 0x41}, {"41", 0x41}, {"000041", 0x41}, {" 41 ", 0x41}, {"+41", 0x41},
               {"10000", -1},  {"", -1},     {"+", -1},         {"-1", -1},    {"4 1", -1}};
  for (const auto& c : cases) {
    auto v = parse_hex_code(c.text);
    EXPECT_EQ(v ? int(*v) : -1, c.code) << c.text;
  }
  EXPECT_EQ(hex_dest_to_string("00660069").value_or("<none>"), "fi");
  EXPECT_EQ(hex_dest_to_string("D835DC00").value_or("<none>"), "\U0001D400");  // a pair joins
  EXPECT_EQ(hex_dest_to_string("D835").value_or("<none>"), "<none>");          // a lone one drops
  EXPECT_EQ(hex_dest_to_string("DC000041D8350042").value_or("<none>"), "AB");
  EXPECT_EQ(hex_dest_to_string("41").value_or("<none>"), "<none>");
  EXPECT_EQ(hex_dest_to_string("004100").value_or("<none>"), "A");
  EXPECT_EQ(hex_dest_to_string("+041").value_or("<none>"), "A");
  // A destination far longer than any glyph's text is cut.
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "0041";
  EXPECT_EQ(hex_dest_to_string(huge).value_or("<none>"), std::string(kMaxDestUnits, 'A'));
}

TEST(FontsToUnicode, CharacterEntries) {
  auto m = parse_tounicode_cmap(cmap(
      "3 beginbfchar\n<0041> <0061>\n<0042> <00660069>\n<0043> <D835DC00>\n<0044> <41>\n"
      "<0045> <004100>\n<010000> <0041>\n<000046> <0047>\nendbfchar\n"
      "1 beginbfchar\n<0050> /A\n<0051> <0052>\nendbfchar\n"
      "beginbfchar <0060> <0062> endbfchar"));
  ASSERT_TRUE(m);
  EXPECT_EQ(text_of(*m, 0x41), "a");
  EXPECT_EQ(text_of(*m, 0x42), "fi");
  EXPECT_EQ(text_of(*m, 0x43), "\U0001D400");  // mathematical bold A, a surrogate pair
  EXPECT_EQ(text_of(*m, 0x44), "<none>");
  EXPECT_EQ(text_of(*m, 0x45), "A");
  EXPECT_EQ(text_of(*m, 0x00), "<none>");  // <010000> dropped, not truncated
  EXPECT_EQ(text_of(*m, 0x46), "G");
  EXPECT_EQ(text_of(*m, 0x51), "<none>");  // the name ended that section
  EXPECT_EQ(text_of(*m, 0x60), "b");       // later sections are still read
  EXPECT_EQ(m->code_width, 2);
}

TEST(FontsToUnicode, RangeEntries) {
  auto m = parse_tounicode_cmap(cmap(
      "4 beginbfrange\n<0020> <007E> <0020>\n<0100> <0102> [<0041> <0042> <0043> <0044>]\n"
      "<0105> <0103> [<0041> <0042>]\n<0200> <02FF> <00410042>\n<0300> <0301> [<0058>]\n"
      "endbfrange"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ranges.size(), 1u);  // the spelled-out range became singles
  EXPECT_EQ(text_of(*m, 0x20), " ");
  EXPECT_EQ(text_of(*m, 0x7E), "~");
  EXPECT_EQ(text_of(*m, 0x100), "A");
  EXPECT_EQ(text_of(*m, 0x102), "C");
  EXPECT_EQ(text_of(*m, 0x103), "<none>");  // the fourth element is ignored
  EXPECT_EQ(text_of(*m, 0x105), "A");       // low above high: only the first element
  EXPECT_EQ(text_of(*m, 0x106), "<none>");
  EXPECT_EQ(text_of(*m, 0x200), "AB");      // several characters spell each code out
  EXPECT_EQ(text_of(*m, 0x201), "AC");
  EXPECT_EQ(text_of(*m, 0x300), "X");       // reading went on after the closing bracket
}

TEST(FontsToUnicode, RangeDestinationsBeyondTheFirstPlane) {
  // Math italic letters sit beyond U+FFFF: the destination is a surrogate pair.
  auto m = parse_tounicode_cmap(cmap(
      "3 beginbfrange\n<0010> <0012> <D835DC56>\n<0020> <0020> <00660066>\n"
      "<0030> <0031> <D835>\nendbfrange"));
  ASSERT_TRUE(m);
  EXPECT_EQ(text_of(*m, 0x10), "\xF0\x9D\x91\x96");  // U+1D456
  EXPECT_EQ(text_of(*m, 0x12), "\xF0\x9D\x91\x98");
  EXPECT_EQ(text_of(*m, 0x20), "ff");
  EXPECT_EQ(text_of(*m, 0x30), "<none>");  // a lone surrogate maps nothing
}

TEST(FontsToUnicode, RangeDestinationWrittenAsANumberMapsAsANumber) {
  // Text only in whole UTF-16 units none of which is 0000; a number otherwise.
  struct Case {
    const char* dest;
    const char* j;
    const char* k;
  } cases[] = {
      {"<00000061>", "a", "b"},   {"<000061>", "a", "b"},     {"<61>", "a", "b"},
      {"<0061>", "a", "b"},       {"<00610066>", "af", "ag"}, {"<D835DC56>", "\U0001D456", "\U0001D457"},
      {"<00610000>", "<none>", "<none>"},  // the number 0x610000 is no character
  };
  for (const auto& c : cases) {
    auto m = parse_tounicode_cmap(
        cmap(std::string("1 beginbfrange <6A> <6B> ") + c.dest + " endbfrange"));
    ASSERT_TRUE(m) << c.dest;
    EXPECT_EQ(text_of(*m, 'j'), c.j) << c.dest;
    EXPECT_EQ(text_of(*m, 'k'), c.k) << c.dest;
  }
}

TEST(FontsToUnicode, ArrayElementsBeatCharacterEntriesWhereverTheyStand) {
  auto m = parse_tounicode_cmap(cmap(
      "1 beginbfrange\n<0041> <0041> [<0062>]\nendbfrange\n"
      "1 beginbfchar\n<0041> <0061>\n<0042> <0063>\nendbfchar\n"
      "1 beginbfrange\n<0042> <0042> <0064>\nendbfrange"));
  ASSERT_TRUE(m);
  EXPECT_EQ(text_of(*m, 0x41), "b");
  EXPECT_EQ(text_of(*m, 0x42), "c");  // a single beats a range
}

TEST(FontsToUnicode, CodeWidth) {
  struct Case {
    std::string space, body;
    int width;
  } cases[] = {
      {"<00> <FF>", "1 beginbfchar\n<0041> <0041>\nendbfchar", 1},
      {"<0000> <FFFF>", "1 beginbfchar\n<41> <0041>\nendbfchar", 1},
      {"<0000> <FFFF>", "1 beginbfchar\n<0020> <0041>\nendbfchar", 2},
      {"", "1 beginbfrange\n<0020> <0030> <0041>\nendbfrange", 2},
      {"", "1 beginbfchar\n<20> <0041>\nendbfchar", 1},
      {"<000000> <FFFFFF>", "1 beginbfchar\n<20> <0041>\nendbfchar", 3},
      // Mixed lengths read as two-byte codes split by lead byte, whatever the order.
      {"<8140> <9FFC>\n<00> <80>", "1 beginbfchar\n<2020> <0041>\nendbfchar", 2},
      // A 514-digit code space is no one-byte code space.
      {"<00> <" + std::string(514, '0') + ">", "1 beginbfchar\n<20> <0041>\nendbfchar", 255},
  };
  for (const auto& c : cases) {
    auto m = parse_tounicode_cmap(cmap(c.body, c.space));
    ASSERT_TRUE(m) << c.body;
    EXPECT_EQ(m->code_width, c.width) << c.space << " / " << c.body;
  }
}

TEST(FontsToUnicode, MixedCodeSpace) {
  auto m = parse_tounicode_cmap(cmap("2 beginbfchar\n<41> <0041>\n<8140> <3000>\nendbfchar",
                                     "<00> <80>\n<8140> <9FFC>"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code_width, 2);
  ASSERT_EQ(m->lead_widths.size(), 256u);
  EXPECT_EQ(m->lead_widths[0x41], 1);
  EXPECT_EQ(m->lead_widths[0x81], 2);
}

TEST(FontsToUnicode, HostileRangesStayBounded) {
  // A range over the whole code space is one entry; one past 16 bits is dropped.
  std::string body = "1 beginbfrange\n<00000000> <FFFFFFFF> <0041>\n";
  for (int i = 0; i < 20000; ++i) body += "<0000> <FFFF> <0041>\n<0000> <FFFF> [<0041>]\n";
  body += "endbfrange";
  auto m = parse_tounicode_cmap(cmap(body));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ranges.size(), 20000u);
  EXPECT_EQ(text_of(*m, 0x0001), "B");
  // Ranges spelled out code by code share one budget of the code space's size.
  std::string spelled = "1 beginbfrange\n";
  for (int i = 0; i < 300; ++i) spelled += "<0000> <00FF> <00410041>\n";
  spelled += "<0100> <0100> <00410042>\nendbfrange";
  auto s = parse_tounicode_cmap(cmap(spelled));
  ASSERT_TRUE(s);
  EXPECT_EQ(text_of(*s, 0x0001), "AB");
  EXPECT_EQ(text_of(*s, 0x0100), "<none>");
}

TEST(FontsToUnicode, EmptyGarbageAndTruncatedInput) {
  EXPECT_FALSE(parse_tounicode_cmap(""));
  EXPECT_FALSE(parse_tounicode_cmap("\xFF\xFE garbage <<>> beginbfchar"));
  auto bad = parse_tounicode_cmap("beginbfchar <00\xFF\x41> <0041> <0042> <0043> endbfchar");
  ASSERT_TRUE(bad);  // the invalid byte spoils only its own token
  EXPECT_EQ(text_of(*bad, 0x42), "C");
  std::string full = cmap("2 beginbfchar\n<0041> <0061>\n<0042> <0062>\nendbfchar\n"
                          "1 beginbfrange\n<0050> <0052> [<0041> <0042> <0043>]\nendbfrange",
                          "<0000> <FFFF>");
  for (std::size_t n = 0; n <= full.size(); ++n) (void)parse_tounicode_cmap(full.substr(0, n));
}

// ---------- text CID CMaps ----------

TEST(FontsCidCMap, Entries) {
  auto m = parse_cid_cmap(
      "begincidrange\n<20> <7E> 1\n<1000> <10FF> 65500\n<2000> <1000> 5\n<3000> x <3001> 1\n"
      "endcidrange\nbegincidchar\n<00000141> 5\n<00010000> 6\n<0142> +7\n<0143> -1\n<0041> 3\n"
      "endcidchar");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cids.at(0x20), 1);
  EXPECT_EQ(m->cids.at(0x7E), 95);
  EXPECT_EQ(m->cids.at(0x1023), 65535);
  EXPECT_EQ(m->cids.at(0x10FF), 65535);
  EXPECT_EQ(m->cids.count(0x2000), 0u);
  EXPECT_EQ(m->cids.at(0x41), 34);  // range sections are read last and win
  EXPECT_EQ(m->cids.at(0x141), 5);
  EXPECT_EQ(m->cids.at(0x142), 7);
  EXPECT_EQ(m->cids.count(0x143), 0u);
  EXPECT_EQ(m->code_width, 2);  // longest token of 8 bytes
  EXPECT_FALSE(m->identity);
}

TEST(FontsCidCMap, SectionEndsAndWidth) {
  auto m = parse_cid_cmap("begincidchar\n<0041> 34<0042> 35\nendcidchar");
  EXPECT_FALSE(m);
  auto c = parse_cid_cmap("begincidchar\n<41> 3\n% comment\n<42> 4\nendcidchar");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cids.size(), 1u);
  EXPECT_EQ(c->code_width, 1);
  auto w = parse_cid_cmap("begincodespacerange <00> <80> endcodespacerange\n"
                          "begincidchar\n<0041> 3\nendcidchar");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->code_width, 1);
  EXPECT_TRUE(w->lead_widths.empty());
  // Mixed lengths, in either order: lead bytes tell them apart.
  for (std::string space : {"<00> <80> <8140> <9FFC>", "<8140> <9FFC> <00> <80>"}) {
    auto mixed = parse_cid_cmap("begincodespacerange " + space + " endcodespacerange\n"
                                "begincidrange\n<20> <7E> 1\n<8140> <8142> 633\nendcidrange");
    ASSERT_TRUE(mixed) << space;
    EXPECT_EQ(mixed->code_width, 2) << space;
    ASSERT_EQ(mixed->lead_widths.size(), 256u) << space;
    EXPECT_EQ(mixed->lead_widths[0x41], 1) << space;
    EXPECT_EQ(mixed->lead_widths[0x81], 2) << space;
  }
}

TEST(FontsCidCMap, OverlappingHostileRangesPaintEachCodeOnce) {
  std::string body = "begincidrange\n";
  for (int i = 0; i < 20000; ++i) body += "<0000> <FFFF> " + std::to_string(i % 60000) + "\n";
  body += "endcidrange";
  auto m = parse_cid_cmap(body);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cids.size(), 65536u);
  EXPECT_EQ(m->cids.at(0), 19999);  // the last range wins
  EXPECT_EQ(m->cids.at(10), 20009);
}

// ---------- binary CMap files ----------

using testing::bc_raw;
using testing::bc_record;
using testing::bc_signed;

std::string hex_of(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string u16(std::initializer_list<unsigned> units) {
  std::string out;
  for (unsigned u : units) out += bc_raw(u, 2);
  return out;
}

// A Unicode single record (two-byte destinations) storing the pairs in order
// as the files do: gaps between codes, differences between destinations.
std::string unicode_singles(const std::vector<std::pair<unsigned, unsigned>>& items) {
  std::string body;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto [code, dest] = items[i];
    if (i == 0) {
      body += bc_raw(code, 2) + bc_raw(dest, 2);
      continue;
    }
    int diff = static_cast<int>((dest - items[i - 1].second - 1) & 0xFFFF);
    if (diff >= 0x8000) diff -= 0x10000;
    body += bc_num(code - items[i - 1].first - 1) + bc_signed(diff);
  }
  return bc_record(4, false, 2, static_cast<unsigned>(items.size()), body);
}

TEST(FontsBcmap, UnicodeSingles) {
  std::string f =
      "\x04" +
      // Gaps and signed differences: A, then +0xA7 to é, then back down to a backslash.
      bc_record(4, false, 2, 3,
                bc_raw(1, 2) + bc_raw(0x41, 2) + bc_num(0) + bc_signed(0xA7) + bc_num(3) +
                    bc_signed(0x5C - 0xEA)) +
      // Differences wrap within the destination's bytes: U+FFFD then U+00A5.
      bc_record(4, false, 2, 2, bc_raw(0x10, 2) + bc_raw(0xFFFD, 2) + bc_num(0) + bc_signed(0xA7)) +
      // A run: consecutive codes, no gaps stored.
      bc_record(4, true, 2, 3, bc_raw(0x20, 2) + bc_raw(0x3042, 2) + bc_signed(1) + bc_signed(0)) +
      // One-byte destinations; a difference needing more bits than the destination holds.
      bc_record(4, false, 1, 3,
                bc_raw(0x30, 2) + "A" + bc_num(0) + bc_signed(150) + bc_num(0) + bc_signed(-0xDB)) +
      // Four-byte destinations: a surrogate pair, a lone high surrogate, two lone lows.
      bc_record(4, false, 4, 3,
                bc_raw(0x40, 2) + u16({0xD835, 0xDC00}) + bc_num(0) +
                    bc_signed(0xD8350041LL - 0xD835DC01LL) + bc_num(0) +
                    bc_signed(0xDC00DC00LL - 0xD8350042LL)) +
      // Several characters per destination, stepped as one number.
      bc_record(4, false, 6, 2,
                bc_raw(0x50, 2) + u16({'s', 'e', 'c'}) + bc_num(0) +
                    bc_signed(0x006D0069006ELL - 0x007300650064LL));
  auto m = parse_bcmap(f);
  ASSERT_TRUE(m) << m.error();
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{1, "A"},
                                         {2, "\xC3\xA9"},
                                         {3, "<none>"},
                                         {6, "\\"},
                                         {0x10, "\xEF\xBF\xBD"},
                                         {0x11, "\xC2\xA5"},
                                         {0x20, "\xE3\x81\x82"},
                                         {0x21, "\xE3\x81\x84"},
                                         {0x22, "\xE3\x81\x85"},
                                         {0x30, "A"},
                                         {0x31, "\xC3\x98"},  // 0x42 + 150 = U+00D8
                                         {0x32, "\xC3\xBE"},  // 0xD9 - 0xDB wraps to U+00FE
                                         {0x40, "\xF0\x9D\x90\x80"},
                                         {0x41, "A"},
                                         {0x42, "<none>"},
                                         {0x50, "sec"},
                                         {0x51, "min"}}) {
    EXPECT_EQ(text_of(*m, c.code), c.text) << c.code;
  }
}

TEST(FontsBcmap, UnicodeRangesAfterSkippedRecords) {
  std::string f =
      "\x04\xE0" + bc_str("comment") +
      // A codespace and a notdef range: read and dropped.
      bc_record(0, false, 2, 2, bc_raw(0, 2) + bc_num(0xD7FF) + bc_num(0x800) + bc_num(0x1FFF)) +
      bc_record(1, false, 1, 1, bc_raw(0, 1) + bc_num(0x1F) + bc_num(1)) +
      // Later starts follow the previous end plus a gap; destinations are stored whole.
      bc_record(5, false, 2, 3,
                bc_raw(0x20, 2) + bc_num(0x5E) + bc_raw(0x20, 2) + bc_num(1) + bc_num(2) +
                    bc_raw(0x3000, 2) + bc_num(0) + bc_num(0) + bc_raw(0x41, 2)) +
      // A run of ranges: no gaps stored.
      bc_record(5, true, 2, 2, bc_raw(0x100, 2) + bc_num(1) + bc_raw('a', 2) + bc_num(0) +
                                   bc_raw('z', 2)) +
      bc_record(6, false, 1, 3, "") +
      // Two characters spread over the codes; a surrogate pair as a range base.
      bc_record(5, false, 4, 2,
                bc_raw(0x120, 2) + bc_num(2) + u16({'f', 'i'}) + bc_num(0x0E) + bc_num(1) +
                    u16({0xD840, 0xDC00})) +
      // An end that wraps below its start.
      bc_record(5, false, 2, 1, bc_raw(0xFFF0, 2) + bc_num(0x20) + bc_raw('x', 2));
  auto m = parse_bcmap(f);
  ASSERT_TRUE(m) << m.error();
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{0x20, " "},
                                         {0x7E, "~"},
                                         {0x7F, "<none>"},
                                         {0x80, "\xE3\x80\x80"},
                                         {0x82, "\xE3\x80\x82"},
                                         {0x83, "A"},
                                         {0x101, "b"},
                                         {0x102, "z"},
                                         {0x120, "f"},
                                         {0x121, "i"},
                                         {0x122, "<none>"},
                                         {0x131, "\xF0\xA0\x80\x80"},
                                         {0x132, "\xF0\xA0\x80\x81"},
                                         {0xFFF5, "<none>"}}) {
    EXPECT_EQ(text_of(*m, c.code), c.text) << c.code;
  }
  // The skipped records hold no CIDs either.
  auto cid = parse_cid_bcmap(f);
  ASSERT_TRUE(cid);
  EXPECT_TRUE(cid->cids.empty());
}

TEST(FontsBcmap, ErrorsAndStrings) {
  EXPECT_EQ(parse_bcmap("").error(), "unexpected EOF in bcmap header");
  EXPECT_EQ(parse_bcmap("\x04\x80").error(), "unexpected EOF in bcmap");
  EXPECT_EQ(parse_bcmap("\x04" + bc_record(4, false, 2, 2, bc_raw(1, 2) + bc_raw(0x41, 2))).error(),
            "unexpected EOF in bcmap");
  // A string length far beyond the data is a truncation, not an allocation.
  EXPECT_EQ(parse_bcmap("\x04\xE0" + bc_num(0xFFFFFFF) + "a").error(), "unexpected EOF in bcmap");
  EXPECT_EQ(parse_bcmap("\x04\xE0" + bc_str("ok\xC3")).error(),
            "incomplete utf-8 byte sequence from index 2");
  EXPECT_EQ(parse_bcmap("\x04\xE1" + bc_str("o\xFFk")).error(),
            "invalid utf-8 sequence of 1 bytes from index 1");
  // A count far beyond the data ends at the data's end.
  EXPECT_EQ(parse_bcmap("\x04" + bc_record(2, true, 1, 0xFFFFFFF, "\x01" + bc_num(5))).error(),
            "unexpected EOF in bcmap");
  BcmapReader r{"\x81\x80\x05", 0};
  auto v = read_bcmap_value(r, 2);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::string("\x40\x05", 2));
  EXPECT_EQ(bcmap_dest_to_string("").value_or("<none>"), "<none>");
  EXPECT_EQ(bcmap_dest_to_string("\xE9").value_or("<none>"), "\xC3\xA9");
  EXPECT_EQ(bcmap_dest_to_string(u16({0xDBFF, 0xDFFF})).value_or("<none>"), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(bcmap_dest_to_string(u16({0xDC00, 0xD800})).value_or("<none>"), "<none>");
}

TEST(FontsBcmap, TruncatedAndGarbageFiles) {
  // Every proper prefix of a one-record file is cut inside the record.
  const std::vector<std::string> records = {
      "\xE1" + bc_str("Base"),
      bc_record(0, false, 2, 2, bc_raw(0, 2) + bc_num(0x80) + bc_num(1) + bc_num(0x200)),
      bc_record(2, false, 2, 2, bc_raw(0x8140, 2) + bc_num(700) + bc_num(0x100) + bc_signed(-300)),
      bc_record(2, true, 3, 2, bc_raw(0x8EA1A1, 3) + bc_num(700) + bc_signed(0)),
      bc_record(3, false, 2, 2, bc_raw(0x8140, 2) + bc_num(0x3E) + bc_num(633) + bc_num(1) +
                                    bc_num(0x2C) + bc_num(696)),
      bc_record(3, true, 2, 2, bc_raw(0x875F, 2) + bc_num(1) + bc_num(7585) + bc_num(0) +
                                   bc_num(8038)),
      unicode_singles({{1, 0x41}, {0x300, 0x4E00}}),
      bc_record(5, true, 2, 2, bc_raw(1, 2) + bc_num(5) + bc_raw(0x20, 2) + bc_num(5) +
                                   bc_raw(0x3000, 2)),
  };
  for (const auto& rec : records) {
    std::string f = "\x02" + rec;
    ASSERT_TRUE(parse_bcmap(f)) << hex_of(rec);
    ASSERT_TRUE(parse_cid_bcmap(f)) << hex_of(rec);
    for (std::size_t n = 2; n < f.size(); ++n) {
      EXPECT_FALSE(parse_bcmap(f.substr(0, n))) << hex_of(rec) << " cut at " << n;
      EXPECT_FALSE(parse_cid_bcmap(f.substr(0, n))) << hex_of(rec) << " cut at " << n;
    }
  }
  // Garbage ends in a map or an error, never in a crash or a hang.
  std::uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    std::string g(1 + i % 97, '\0');
    for (char& c : g) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 24);
    }
    (void)parse_bcmap(g);
    (void)parse_cid_bcmap(g);
  }
}

TEST(FontsBcmap, LoadersAndUsecmap) {
  BcmapDir dir;
  dir.write("Adobe-Test-UCS2", "\x04" + unicode_singles({{0x41, 'A'}, {0x42, 'B'}}));
  dir.write("Mine-UCS2", "\x04\xE1" + bc_str("Adobe-Test-UCS2") + unicode_singles({{0x41, 'a'}}));
  dir.write("Self-UCS2", "\x04\xE1" + bc_str("Self-UCS2") + unicode_singles({{1, 'a'}}));
  dir.write("PingA-UCS2", "\x04\xE1" + bc_str("PingB-UCS2") + unicode_singles({{1, 'a'}}));
  dir.write("PingB-UCS2", "\x04\xE1" + bc_str("PingA-UCS2") + unicode_singles({{2, 'b'}}));
  dir.write("Adobe-One-UCS2", "\x04");
  dir.write("Tiny", "\x02");
  auto ucs = load_ucs2_bcmap("Test");
  ASSERT_TRUE(ucs);
  EXPECT_EQ(ucs->code_width, 2);
  auto mine = load_named_bcmap("Mine-UCS2");
  ASSERT_TRUE(mine);
  EXPECT_EQ(text_of(*mine, 0x41), "a");
  EXPECT_EQ(text_of(*mine, 0x42), "B");
  EXPECT_TRUE(load_named_bcmap("Self-UCS2"));
  auto ping = load_named_bcmap("PingA-UCS2");
  ASSERT_TRUE(ping);
  EXPECT_EQ(text_of(*ping, 2), "b");
  EXPECT_FALSE(load_ucs2_bcmap("One"));
  EXPECT_FALSE(load_named_bcmap("Tiny"));  // not a UCS2 name
  EXPECT_FALSE(load_named_bcmap("Identity-H"));
  EXPECT_FALSE(load_ucs2_bcmap("../Test"));
  auto tiny = load_cid_bcmap("Tiny");
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->cids.empty());
  EXPECT_EQ(tiny->code_width, 1);

  // A ToUnicode CMap builds on the file: its own entries win, width at least 2.
  auto tu = parse_tounicode_cmap(
      "begincodespacerange <00> <FF> endcodespacerange\n/Adobe-Test-UCS2 usecmap\n"
      "beginbfchar <41> <0061> endbfchar");
  ASSERT_TRUE(tu);
  EXPECT_EQ(text_of(*tu, 0x41), "a");
  EXPECT_EQ(text_of(*tu, 0x42), "B");
  EXPECT_EQ(tu->code_width, 2);
  EXPECT_FALSE(parse_tounicode_cmap("/Adobe-Test-UCS2 usecmap"));
}

TEST(FontsBcmap, CidRecordsAndUsecmap) {
  BcmapDir dir;
  std::string f =
      "\x02" +
      // A run: codes 0x10, 0x11, 0x12; CIDs step by one plus the difference.
      bc_record(2, true, 1, 3, bc_raw(0x10, 1) + bc_num(5) + bc_signed(0) + bc_signed(0)) +
      // Gaps between codes; differences up and down.
      bc_record(2, false, 1, 3, bc_raw(0x20, 1) + bc_num(5) + bc_num(0x78) + bc_signed(-1) +
                                    bc_num(0) + bc_signed(10)) +
      // Ranges: later starts follow the previous end plus a gap; CIDs stored whole.
      bc_record(3, false, 2, 2, bc_raw(0x8140, 2) + bc_num(2) + bc_num(633) + bc_num(0x3D) +
                                    bc_num(1) + bc_num(696)) +
      bc_record(3, true, 2, 2, bc_raw(0x875F, 2) + bc_num(1) + bc_num(7585) + bc_num(0) +
                                   bc_num(8038)) +
      // An end that wraps below its start maps nothing.
      bc_record(3, false, 2, 1, bc_raw(0xFFF0, 2) + bc_num(0x20) + bc_num(1)) +
      // A Unicode record in a CID file is read past.
      unicode_singles({{0x300, 0x41}});
  auto m = parse_cid_bcmap(f);
  ASSERT_TRUE(m);
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expect = {
      {0x10, 5},     {0x11, 6},     {0x12, 7},     {0x20, 5},     {0x99, 5},     {0x9A, 16},
      {0x8140, 633}, {0x8141, 634}, {0x8142, 635}, {0x8180, 696}, {0x8181, 697}, {0x875F, 7585}, {0x8760, 7586},
      {0x8761, 8038}};
  for (auto [code, cid] : expect) {
    ASSERT_EQ(m->cids.count(code), 1u) << code;
    EXPECT_EQ(m->cids.at(code), cid) << code;
  }
  EXPECT_EQ(m->cids.size(), expect.size());
  EXPECT_EQ(m->code_width, 2);

  // Codes of many bytes wrap within their bytes; the low two bytes are kept.
  auto wide = parse_cid_bcmap("\x02" + bc_record(3, false, 16, 2,
                                                 std::string(14, '\xFF') + bc_raw(0xFFFE, 2) +
                                                     bc_num(0) + bc_num(9) + bc_num(0x40) +
                                                     bc_num(0) + bc_num(70)));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->cids.at(0xFFFE), 9);
  EXPECT_EQ(wide->cids.at(0x3F), 70);
  EXPECT_EQ(wide->code_width, 16);

  dir.write("Base", "\x02" + bc_record(2, true, 1, 2, bc_raw(1, 1) + bc_num(10) + bc_signed(9)));
  dir.write("Top", "\x02\xE1" + bc_str("Base") + bc_record(2, false, 1, 1, bc_raw(2, 1) + bc_num(99)));
  dir.write("Loop", "\x02\xE1" + bc_str("Loop") + bc_record(2, false, 1, 1, bc_raw(2, 1) + bc_num(9)));
  auto top = load_cid_bcmap("Top");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->cids.at(1), 10);
  EXPECT_EQ(top->cids.at(2), 99);
  EXPECT_TRUE(load_cid_bcmap("Loop"));
}

// ---------- the vendored CMap files ----------

std::string read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FontsBcmap, VendoredFilesParseToTheEnd) {
  ASSERT_TRUE(bcmap_directory());
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(*bcmap_directory())) {
    if (e.path().extension() != ".bcmap") continue;
    ++files;
    std::string name = e.path().stem().string();
    std::string bytes = read_whole(e.path());
    ASSERT_FALSE(bytes.empty()) << name;
    auto unicode = parse_bcmap(bytes);
    ASSERT_TRUE(unicode) << name << ": " << unicode.error();
    if (bytes[0] == '\x04') {
      // Unicode maps: CID to text.
      EXPECT_GT(unicode->singles.size() + unicode->ranges.size(), 1000u) << name;
      EXPECT_TRUE(load_named_bcmap(name)) << name;
    } else {
      // Code-to-CID maps, horizontal (2) or vertical (3, built on a horizontal one).
      EXPECT_TRUE(bytes[0] == '\x02' || bytes[0] == '\x03') << name;
      auto cid = load_cid_bcmap(name);
      ASSERT_TRUE(cid) << name;
      EXPECT_FALSE(cid->cids.empty()) << name;
    }
  }
  EXPECT_EQ(files, 168u);
}

TEST(FontsBcmap, VendoredUnicodeMaps) {
  struct Case {
    const char* ordering;
    std::uint16_t cid;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"Japan1", 1, " "},
      {"Japan1", 34, "A"},
      {"Japan1", 61, "\xC2\xA5"},
      {"Japan1", 843, "\xE3\x81\x82"},
      {"Japan1", 1125, "\xE4\xBA\x9C"},
      {"Japan1", 7479, "\xE2\x94\x80"},
      {"Japan1", 7641, "\xF0\xA8\xB3\x9D"},  // U+28CDD
      {"Japan1", 8189, "sec"},
      {"GB1", 34, "A"},
      {"GB1", 4559, "\xE4\xB8\xAD"},
      {"GB1", 22048, "\xF0\xA0\x82\x87"},  // U+20087
      {"CNS1", 34, "A"},
      {"CNS1", 595, "\xE4\xB8\x80"},
      {"CNS1", 14000, "\xF0\xA0\x83\x8C"},  // U+200CC
      {"Korea1", 34, "A"},
      {"Korea1", 1086, "\xEA\xB0\x80"},
      {"Korea1", 8306, "[10]"},
  };
  for (const Case& c : cases) {
    auto m = load_ucs2_bcmap(c.ordering);
    ASSERT_TRUE(m) << c.ordering;
    EXPECT_EQ(text_of(*m, c.cid), c.text) << c.ordering << " " << c.cid;
  }
  // Every collection starts with the printable ASCII characters.
  for (const char* ordering : {"Japan1", "GB1", "CNS1", "Korea1"}) {
    auto m = load_ucs2_bcmap(ordering);
    ASSERT_TRUE(m);
    for (std::uint16_t cid = 1; cid <= 60; ++cid) {
      EXPECT_EQ(text_of(*m, cid), std::string(1, static_cast<char>(0x1F + cid)))
          << ordering << " " << cid;
    }
  }
}

// Built-in maps are parsed once and shared; a directory named by the
// environment is read on every call, so a file rewritten there is seen.
TEST(FontsBcmap, BuiltInMapsAreKeptNamedDirectoryIsReread) {
  auto first = shared_ucs2_bcmap("Japan1");
  ASSERT_TRUE(first);
  EXPECT_EQ(shared_ucs2_bcmap("Japan1").get(), first.get());
  EXPECT_EQ(text_of(*load_ucs2_bcmap("Japan1"), 34), "A");
  {
    BcmapDir dir;
    dir.write("Adobe-Japan1-UCS2", "\x04" + unicode_singles({{34, 'x'}}));
    EXPECT_EQ(text_of(*load_ucs2_bcmap("Japan1"), 34), "x");
    dir.write("Adobe-Japan1-UCS2", "\x04" + unicode_singles({{34, 'y'}}));
    EXPECT_EQ(text_of(*load_ucs2_bcmap("Japan1"), 34), "y");
    EXPECT_NE(shared_ucs2_bcmap("Japan1").get(), first.get());
  }
  EXPECT_EQ(shared_ucs2_bcmap("Japan1").get(), first.get());
}

TEST(FontsBcmap, MixedCodeLengths) {
  // EUC and Shift-JIS CMaps keep ASCII in one byte beside two-byte codes.
  auto gbk = load_cid_bcmap("GBK-EUC-H");
  ASSERT_TRUE(gbk);
  ASSERT_EQ(gbk->lead_widths.size(), 256u);
  EXPECT_EQ(gbk->lead_widths[0x41], 1);
  EXPECT_EQ(gbk->lead_widths[0xD6], 2);
  auto rksj = load_cid_bcmap("90ms-RKSJ-V");  // code space from its usecmap
  ASSERT_TRUE(rksj);
  ASSERT_EQ(rksj->lead_widths.size(), 256u);
  EXPECT_EQ(rksj->lead_widths[0x82], 2);
  EXPECT_EQ(rksj->lead_widths[0xB1], 1);  // half-width katakana
  EXPECT_TRUE(load_cid_bcmap("UniJIS-UCS2-H")->lead_widths.empty());
  auto widths = lead_widths_of({{0x00, 0x80, 1}, {0x81, 0xFE, 2}});
  ASSERT_EQ(widths.size(), 256u);
  EXPECT_EQ(widths[0x80], 1);
  EXPECT_EQ(widths[0x81], 2);
  EXPECT_EQ(widths[0xFF], 1);  // no range: one byte
  EXPECT_TRUE(lead_widths_of({{0x00, 0x7F, 2}, {0x80, 0xFF, 2}}).empty());
}

TEST(FontsBcmap, VendoredCidMaps) {
  struct Case {
    const char* name;
    std::uint16_t code;
    std::uint16_t cid;
  };
  const std::vector<Case> cases = {
      {"UniJIS-UCS2-H", 0x20, 1},     {"UniJIS-UCS2-H", 0x41, 34},
      {"UniJIS-UCS2-H", 0x3042, 843}, {"UniJIS-UCS2-H", 0x4E9C, 1125},
      {"90ms-RKSJ-H", 0x20, 231},     {"90ms-RKSJ-H", 0x41, 264},
      {"90ms-RKSJ-H", 0x8140, 633},   {"90ms-RKSJ-H", 0x889F, 1125},
      {"90ms-RKSJ-V", 0x8141, 7887},  {"90ms-RKSJ-V", 0x889F, 1125},  // through usecmap
      {"GBK-EUC-H", 0xB0A1, 940},     {"UniGB-UCS2-H", 0x554A, 940},
      {"KSCms-UHC-H", 0xB0A1, 1086},  {"UniKS-UCS2-H", 0xAC00, 1086},
      {"ETen-B5-H", 0xA440, 595},     {"UniCNS-UCS2-H", 0x4E00, 595},
  };
  for (const Case& c : cases) {
    auto m = load_cid_bcmap(c.name);
    ASSERT_TRUE(m) << c.name;
    ASSERT_EQ(m->cids.count(c.code), 1u) << c.name << " " << c.code;
    EXPECT_EQ(m->cids.at(c.code), c.cid) << c.name << " " << c.code;
  }
  EXPECT_EQ(load_cid_bcmap("90ms-RKSJ-H")->code_width, 2);
  EXPECT_EQ(load_cid_bcmap("UniJIS-UTF32-H")->code_width, 4);

  // Unicode to CID and back agrees for the bulk of each collection: a
  // misread difference would derail everything after it.
  const std::vector<std::pair<const char*, const char*>> pairs = {
      {"UniJIS-UCS2-H", "Japan1"},
      {"UniGB-UCS2-H", "GB1"},
      {"UniCNS-UCS2-H", "CNS1"},
      {"UniKS-UCS2-H", "Korea1"}};
  for (auto [cmap, ordering] : pairs) {
    auto to_cid = load_cid_bcmap(cmap);
    auto to_text = load_ucs2_bcmap(ordering);
    ASSERT_TRUE(to_cid && to_text);
    std::size_t total = 0, agree = 0;
    for (auto [code, cid] : to_cid->cids) {
      if (code >= 0xD800 && code <= 0xDFFF) continue;
      std::string expect;
      append_utf8(expect, code);
      ++total;
      agree += text_of(*to_text, cid) == expect;
    }
    EXPECT_GT(total, 9000u) << cmap;
    EXPECT_GT(agree * 100, total * 85) << cmap << ": " << agree << " of " << total;
  }
}

}  // namespace
}  // namespace tarnwick::pdf::fonts
