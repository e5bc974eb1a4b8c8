// Code maps, ToUnicode CMaps, text CID CMaps and binary CMap files.
#include <gtest/gtest.h>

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
  EXPECT_EQ(hex_dest_to_string("D835DC00").value_or("<none>"), "<none>");
  EXPECT_EQ(hex_dest_to_string("41").value_or("<none>"), "<none>");
  EXPECT_EQ(hex_dest_to_string("004100").value_or("<none>"), "A");
  EXPECT_EQ(hex_dest_to_string("+041").value_or("<none>"), "A");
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
  EXPECT_EQ(text_of(*m, 0x43), "<none>");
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
  EXPECT_EQ(m->ranges.size(), 2u);
  EXPECT_EQ(text_of(*m, 0x20), " ");
  EXPECT_EQ(text_of(*m, 0x7E), "~");
  EXPECT_EQ(text_of(*m, 0x100), "A");
  EXPECT_EQ(text_of(*m, 0x102), "C");
  EXPECT_EQ(text_of(*m, 0x103), "<none>");  // the fourth element is ignored
  EXPECT_EQ(text_of(*m, 0x105), "A");       // low above high: only the first element
  EXPECT_EQ(text_of(*m, 0x106), "<none>");
  EXPECT_EQ(text_of(*m, 0x200), "<none>");  // several units make one base that maps nothing
  EXPECT_EQ(text_of(*m, 0x300), "X");       // reading went on after the closing bracket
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
      {"<8140> <9FFC>\n<00> <80>", "1 beginbfchar\n<2020> <0041>\nendbfchar", 1},
  };
  for (const auto& c : cases) {
    auto m = parse_tounicode_cmap(cmap(c.body, c.space));
    ASSERT_TRUE(m) << c.body;
    EXPECT_EQ(m->code_width, c.width) << c.space << " / " << c.body;
  }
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

// A Unicode-reader record: byte, count, items.
std::string record(unsigned type, bool seq, unsigned n, unsigned count, const std::string& items) {
  std::string r(1, static_cast<char>((type << 5) | (seq ? 0x10 : 0) | (n - 1)));
  return r + bc_num(count) + items;
}

std::string code2(unsigned v) { return bc_num(v); }

TEST(FontsBcmap, UnicodeSingles) {
  std::string f = "\x01" + record(4, false, 2, 2, code2(1) + std::string("\x00\x41", 2) +
                                                      code2(2) + std::string("\x00\xE9", 2)) +
                  record(4, false, 1, 1, code2(3) + "A") +
                  record(4, false, 4, 1, code2(4) + std::string("\xD8\x35\xDC\x00", 4));
  auto m = parse_bcmap(f);
  ASSERT_TRUE(m);
  EXPECT_EQ(text_of(*m, 1), "A");
  EXPECT_EQ(text_of(*m, 2), "\xC3\xA9");
  EXPECT_EQ(text_of(*m, 3), "A");
  EXPECT_EQ(text_of(*m, 4), "<none>");
}

TEST(FontsBcmap, UnicodeRanges) {
  std::string f = "\x01" +
                  record(5, false, 2, 1, code2(0x20) + code2(0x5E) + std::string("\x00\x20", 2)) +
                  record(5, false, 4, 1,
                         code2(0x120) + code2(2) + std::string("\x00\x66\x00\x69", 4)) +
                  record(5, false, 2, 2,
                         code2(0xF0) + code2(0x20) + std::string("\x00\x41", 2) + code2(0xFFF0) +
                             code2(0x20) + std::string("\x00\x41", 2)) +
                  record(6, false, 1, 3, "");
  auto m = parse_bcmap(f);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(text_of(*m, 0x7E), "~");
  EXPECT_EQ(text_of(*m, 0x120), "f");
  EXPECT_EQ(text_of(*m, 0x121), "i");
  EXPECT_EQ(text_of(*m, 0x122), "<none>");
  bool carried = false, wrapped = false;
  for (const auto& r : m->ranges) {
    carried = carried || (r.start == 0xF0 && r.end == 0x110);
    wrapped = wrapped || (r.start == 0xFFF0 && r.end == 0x10);
  }
  EXPECT_TRUE(carried);
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(text_of(*m, 0xFFF5), "<none>");
}

TEST(FontsBcmap, ErrorsAndStrings) {
  EXPECT_EQ(parse_bcmap("").error(), "unexpected EOF in bcmap header");
  EXPECT_EQ(parse_bcmap("\x01\x80").error(), "unexpected EOF in bcmap");
  EXPECT_EQ(parse_bcmap("\x01" + record(4, false, 2, 2, code2(1) + "\x00\x41")).error(),
            "unexpected EOF in bcmap");
  // A string length far beyond the data is a truncation, not an allocation.
  EXPECT_EQ(parse_bcmap("\x01\xE0" + bc_num(0xFFFFFFF) + "a").error(), "unexpected EOF in bcmap");
  EXPECT_EQ(parse_bcmap("\x01\xE0" + bc_str("ok\xC3")).error(),
            "incomplete utf-8 byte sequence from index 2");
  EXPECT_EQ(parse_bcmap("\x01\xE0" + bc_str("o\xFFk")).error(),
            "invalid utf-8 sequence of 1 bytes from index 1");
  BcmapReader r{"\x81\x80\x05", 0};
  auto v = read_bcmap_value(r, 2);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::string("\x40\x05", 2));
  EXPECT_EQ(bcmap_dest_to_string("").value_or("<none>"), "<none>");
  EXPECT_EQ(bcmap_dest_to_string("\xE9").value_or("<none>"), "\xC3\xA9");
}

TEST(FontsBcmap, TruncatedFilesGiveNothing) {
  std::string f = "\x01" + record(4, false, 2, 3,
                                  code2(1) + std::string("\x00\x41", 2) + code2(2) +
                                      std::string("\x00\x42", 2) + code2(3) +
                                      std::string("\x00\x43", 2));
  for (std::size_t n = 2; n < f.size(); ++n) {
    EXPECT_FALSE(parse_bcmap(f.substr(0, n))) << n;
    EXPECT_FALSE(parse_cid_bcmap(f.substr(0, n))) << n;
  }
}

TEST(FontsBcmap, LoadersAndUsecmap) {
  BcmapDir dir;
  dir.write("Adobe-Test-UCS2",
            "\x01" + record(4, false, 2, 2, code2(0x41) + std::string("\x00\x41", 2) + code2(0x42) +
                                                std::string("\x00\x42", 2)));
  dir.write("Mine-UCS2", "\x01\xE1" + bc_str("Adobe-Test-UCS2") +
                             record(4, false, 2, 1, code2(0x41) + std::string("\x00\x61", 2)));
  dir.write("Self-UCS2", "\x01\xE1" + bc_str("Self-UCS2") +
                             record(4, false, 2, 1, code2(1) + std::string("\x00\x61", 2)));
  dir.write("PingA-UCS2", "\x01\xE1" + bc_str("PingB-UCS2") +
                              record(4, false, 2, 1, code2(1) + std::string("\x00\x61", 2)));
  dir.write("PingB-UCS2", "\x01\xE1" + bc_str("PingA-UCS2") +
                              record(4, false, 2, 1, code2(2) + std::string("\x00\x62", 2)));
  dir.write("Adobe-One-UCS2", "\x01");
  dir.write("Tiny", "\x01");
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
  auto cid_record = [](unsigned type, bool seq, unsigned n, unsigned count,
                       const std::string& items) { return record(type, seq, n, count, items); };
  std::string seq = cid_record(2, true, 1, 3, bc_num(0x10) + bc_num(5) + bc_num(0x99) +
                                                  bc_num(6) + bc_num(0x99) + bc_num(7));
  std::string plain = cid_record(2, false, 1, 3, bc_num(0x20) + bc_num(5) + bc_num(0x99) +
                                                     bc_num(6) + bc_num(0x99) + bc_num(7));
  std::string range = cid_record(3, false, 2, 2, bc_num(0x8140) + bc_num(2) + bc_num(633) +
                                                     bc_num(0x9000) + bc_num(0xFFFF) + bc_num(1));
  auto m = parse_cid_bcmap("\x01" + seq + plain + range);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cids.at(0x10), 5);
  EXPECT_EQ(m->cids.at(0x12), 7);
  EXPECT_EQ(m->cids.at(0x20), 5);
  EXPECT_EQ(m->cids.at(0x99), 7);
  EXPECT_EQ(m->cids.at(0x8142), 635);
  EXPECT_EQ(m->cids.count(0x9000), 0u);  // end wrapped below start
  EXPECT_EQ(m->code_width, 2);

  dir.write("Base", "\x01" + cid_record(2, false, 1, 2, bc_num(1) + bc_num(10) + bc_num(2) +
                                                             bc_num(20)));
  dir.write("Top", "\x01\xE1" + bc_str("Base") +
                       cid_record(2, false, 1, 1, bc_num(2) + bc_num(99)));
  dir.write("Loop", "\x01\xE1" + bc_str("Loop") + cid_record(2, false, 1, 1, bc_num(2) + bc_num(9)));
  auto top = load_cid_bcmap("Top");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->cids.at(1), 10);
  EXPECT_EQ(top->cids.at(2), 99);
  EXPECT_TRUE(load_cid_bcmap("Loop"));
}

TEST(FontsBcmap, VendoredFilesLoadWithoutFault) {
  // A smoke run over the built-in data: every file gives a map or nothing.
  ASSERT_TRUE(bcmap_directory());
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(*bcmap_directory())) {
    if (e.path().extension() != ".bcmap") continue;
    ++files;
    std::string name = e.path().stem().string();
    (void)load_cid_bcmap(name);
    (void)load_named_bcmap(name);
  }
  EXPECT_GT(files, 100u);
}

}  // namespace
}  // namespace tarnwick::pdf::fonts
