// Font dictionaries of a document: encodings and widths tables, composite
// CMaps, the ranked Unicode maps of both roads and the font cache.
#include <cstdio>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts_fixtures.hpp"
#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/embedded_maps.hpp"
#include "pdf/fonts/font_maps.hpp"
#include "pdf/fonts/font_tables.hpp"
#include "pdf/fonts/glyph_names.hpp"
#include "pdf/fonts/show_string.hpp"
#include "pdf/fonts/simple_encodings.hpp"
#include "pdf/fonts/tounicode.hpp"
#include "pdf/fonts/type1_encoding.hpp"
#include "pdf_fixtures.hpp"

namespace tarnwick::pdf::fonts {
namespace {

using testing::BcmapDir;
using testing::make_pdf;
using testing::stream;

struct Doc {
  std::shared_ptr<std::string> bytes;
  PdfDocument doc;
  Object obj(std::uint32_t n) const { return doc.fetch({n, 0}); }
};

// Objects from 2 on; object 1 is a catalog.
Doc load(std::vector<std::string> objs) {
  objs.insert(objs.begin(), "<< /Type /Catalog >>");
  auto bytes = std::make_shared<std::string>(make_pdf(objs));
  auto d = PdfDocument::load(*bytes, bytes, nullptr);
  EXPECT_TRUE(d);
  return Doc{bytes, std::move(*d)};
}

std::string text_of(const CodeMap& m, std::uint16_t code) {
  auto t = lookup_code(m, code);
  return t ? *t : "<none>";
}

std::string tounicode(int entries, int first_code = 0x41) {
  std::string body = std::to_string(entries) + " beginbfchar\n";
  for (int i = 0; i < entries; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "<%04X> <%04X>\n", first_code + i, 0x61 + i);
    body += line;
  }
  return body + "endbfchar\n";
}

// ---------- encodings and widths ----------

TEST(FontsTables, Differences) {
  struct Case {
    std::string diffs;
    std::vector<std::pair<int, char32_t>> want;
    unsigned gids;
  } cases[] = {
      {"[65 /A /B 255 /C /D]", {{65, 'A'}, {66, 'B'}, {255, 'C'}, {0, 'D'}}, 0},
      {"[/A]", {{0, 'A'}}, 0},
      {"[300 /A]", {{44, 'A'}}, 0},
      {"[65 /A 65 /B]", {{65, 'B'}}, 0},
      {"[65 /A 66.0 /B]", {{65, 'A'}, {66, 'B'}}, 0},
      {"[32 /gid17 /gid18 /gid /gid12a /gidx]", {}, 2},
      {"[1 /zzz /A]", {{2, 'A'}}, 0},
      // Glyphs numbered by their own codes (TeX bitmap fonts) are no dingbats.
      {"[16 /a16 /a17 44 /a44 45 /B 159 /a159 225 /a225]",
       {{16, U'\u201C'}, {17, U'\u201D'}, {44, ','}, {45, 'B'}, {225, U'\u00E1'}}, 0},
      // Their control codes follow the layout the named codes point to: ligatures at
      // 27-31 (with accent pieces at 11-12 showing nothing) ...
      {"[12 /a12 21 /a21 27 /a27 /a28 /a29 /a30 /a31 97 /a97 243 /a243]",
       {{21, U'\u2013'}, {27, U'\uFB00'}, {28, U'\uFB01'}, {29, U'\uFB02'}, {30, U'\uFB03'},
        {31, U'\uFB04'}, {97, 'a'}, {243, U'\u00F3'}}, 0},
      {"[28 /a28 105 /a105]", {{28, U'\uFB01'}, {105, 'i'}}, 0},
      // ... or, with fi at 12 and nothing above 127, ligatures at 11-15 and letters at 25-31.
      {"[11 /a11 /a12 16 /a16 27 /a27 /a28 97 /a97]",
       {{11, U'\uFB00'}, {12, U'\uFB01'}, {27, U'\u0153'}, {28, U'\u00F8'}, {97, 'a'}}, 0},
      // Dingbat names away from their own numbers keep their values.
      {"[33 /a1 /a2 65 /a65]", {{33, U'\u2701'}, {34, U'\u2702'}, {65, U'\u2746'}}, 0},
  };
  for (const auto& c : cases) {
    Doc d = load({"<< /Differences " + c.diffs + " >>"});
    auto r = parse_differences(d.doc, d.obj(2));
    ASSERT_TRUE(r) << c.diffs;
    EXPECT_EQ(r->gid_name_count, c.gids) << c.diffs;
    EXPECT_EQ(r->map.size(), c.want.size()) << c.diffs;
    for (auto [code, u] : c.want) {
      auto it = r->map.find(static_cast<std::uint8_t>(code));
      ASSERT_NE(it, r->map.end()) << c.diffs << " code " << code;
      EXPECT_EQ(it->second, u) << c.diffs;
    }
  }
}

TEST(FontsTables, EncodingsTable) {
  Doc d = load({"<< /Type /Font /Subtype /Type1 /Encoding << /Differences [65 /B] >> >>",
                "<< /Type /Font /Subtype /Type1 /Encoding 5 0 R >>",
                "<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>",
                "<< /Differences [32 /gid3] >>",
                "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding >> >>"});
  FontDicts fonts{{"F1", d.obj(2)}, {"F2", d.obj(3)}, {"F3", d.obj(4)}, {"F4", d.obj(6)}};
  auto r = build_font_encodings(d.doc, fonts);
  EXPECT_TRUE(r.has_gid_glyph_names);
  EXPECT_EQ(r.encodings.size(), 1u);  // F2's map is empty, F3 has a name, F4 no Differences
  EXPECT_EQ(r.encodings.at("F1").at(65), U'B');

  // Read once per document, the tables serve every page; past the bound a
  // page reads its own.
  for (std::uint64_t spent : {std::uint64_t{0}, kMaxSharedEncodingEntries}) {
    SharedFontEncodings shared;
    shared.entries = spent;
    for (const auto& [name, font] : fonts) share_font_encoding(d.doc, font, shared);
    EXPECT_EQ(shared.by_object.size(), spent == 0 ? 4u : 0u);
    auto again = build_font_encodings(d.doc, fonts, &shared);
    EXPECT_TRUE(again.has_gid_glyph_names);
    EXPECT_EQ(again.encodings, r.encodings);
  }
  SharedFontEncodings lent;
  lent.by_object.emplace(2, std::make_shared<const FontEncoding>(FontEncoding{{{65, U'Z'}}, false}));
  EXPECT_EQ(build_font_encodings(d.doc, {{"F1", d.obj(2)}}, &lent).encodings.at("F1").at(65), U'Z');
}

TEST(FontsTables, DifferencesOverANamedBaseEncoding) {
  // Codes the Differences array leaves alone keep the base encoding's
  // characters (0x96 is an en dash in WinAnsi, not a control character); a
  // code it names keeps its own glyph, even one without a Unicode value.
  Doc d = load({"<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding "
                "/Differences [31 /f_i 150 /gid7] >> >>",
                "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /MacRomanEncoding "
                "/Differences [31 /f_i] >> >>",
                "<< /Type /Font /Subtype /Type1 /Encoding << /Differences [31 /f_i] >> >>"});
  FontDicts fonts{{"Win", d.obj(2)}, {"Mac", d.obj(3)}, {"None", d.obj(4)}};
  auto r = build_font_encodings(d.doc, fonts);
  const auto& win = r.encodings.at("Win");
  EXPECT_EQ(win.at(0x1F), glyph_name_to_unicode("f_i"));
  EXPECT_EQ(win.at(0x93), U'\u201C');
  EXPECT_EQ(win.count(0x96), 0u);  // named /gid7
  EXPECT_EQ(win.at(0x41), U'A');
  EXPECT_EQ(win.count(0x81), 0u);  // undefined in WinAnsi
  EXPECT_EQ(r.encodings.at("Mac").at(0x96), U'\u00F1');
  EXPECT_EQ(r.encodings.at("None").size(), 1u);  // no base named: the array alone

  FontMapCache cache;
  SlotChoiceCache choice;
  auto shown = [&](std::string_view font, std::string_view bytes) {
    return decode_show_bytes(bytes, font, std::nullopt, cache, {}, {}, r.encodings, {}, choice)
        .value_or("<none>");
  };
  EXPECT_EQ(shown("Mac", "\x96" "a \x1F" "nal"), "\xC3\xB1" "a " + utf8_of(*glyph_name_to_unicode("f_i")) + "nal");
}

TEST(FontsTables, CidWidths) {
  struct Case {
    std::string w;
    std::vector<std::pair<int, int>> want;
    std::size_t size = 0;  // entries in the table; 0: as many as `want`
  } cases[] = {
      {"[1 [500 /x 600]]", {{1, 500}, {3, 600}}},
      {"[1 5 300]", {{1, 300}, {5, 300}}, 5},
      // A later entry wins; an element that is no width leaves the earlier one.
      {"[1 5 300 3 [400 /x 450]]", {{1, 300}, {3, 400}, {4, 300}, {5, 450}}, 5},
      {"[0 65535 7 10 20 9 15 [8]]", {{0, 7}, {10, 9}, {15, 8}, {20, 9}, {21, 7}}, 65536},
      {"[5 1 300]", {}},
      {"[1 5]", {}},
      {"[7]", {}},
      {"[/x 1 [500]]", {{1, 500}}},
      {"[65535 [1 2]]", {{65535, 1}, {0, 2}}},
      {"[0 65535 7]", {{0, 7}, {65535, 7}}, 65536},
      // Later entries win, whichever form they take.
      {"[0 9 100 5 [200] 3 4 300]", {{0, 100}, {3, 300}, {4, 300}, {5, 200}, {9, 100}}, 10},
  };
  // Thousands of entries that each span the whole code space: the last wins.
  std::string wide = "[";
  for (int i = 0; i < 3000; ++i) wide += "0 65535 " + std::to_string(i + 1) + " ";
  {
    Doc d = load({"<< /Type /Font /Subtype /Type0 /DescendantFonts [3 0 R] >>",
                  "<< /Type /Font /Subtype /CIDFontType2 /W " + wide + "2 [9]] >>"});
    auto fw = cid_font_widths(d.doc, d.obj(2));
    ASSERT_TRUE(fw);
    EXPECT_EQ(fw->widths.size(), 65536u);
    EXPECT_EQ(fw->widths.at(0), 3000);
    EXPECT_EQ(fw->widths.at(2), 9);
    EXPECT_EQ(fw->widths.at(65535), 3000);
  }
  for (const auto& c : cases) {
    Doc d = load({"<< /Type /Font /Subtype /Type0 /DescendantFonts [3 0 R] >>",
                  "<< /Type /Font /Subtype /CIDFontType2 /W " + c.w + " >>"});
    auto fw = cid_font_widths(d.doc, d.obj(2));
    ASSERT_TRUE(fw) << c.w;
    EXPECT_EQ(fw->widths.size(), c.size ? c.size : c.want.size()) << c.w;
    for (auto [code, width] : c.want) EXPECT_EQ(fw->widths.at(std::uint16_t(code)), width) << c.w;
    EXPECT_TRUE(fw->is_cid_font);
    EXPECT_EQ(fw->default_width, 1000);
  }
}

TEST(FontsTables, SpaceWidths) {
  struct Case {
    std::string font;
    int space;
    float scale;
  } cases[] = {
      {"/Subtype /Type0 /DescendantFonts [<< /DW 2000 >>]", 500, 0.001f},
      {"/Subtype /Type0 /DescendantFonts [<< /DW 0 >>]", 250, 0.001f},
      {"/Subtype /Type0 /DescendantFonts [<< /W [32 [0]] >>]", 0, 0.001f},
      {"/Subtype /Type0 /DescendantFonts [<< /W [3 [278]] >>]", 278, 0.001f},
      {"/Subtype /TrueType /FirstChar 32 /LastChar 34 /Widths [250 333 408 500]", 250, 0.001f},
      {"/Subtype /Type1 /FirstChar 32 /LastChar 33 /Widths [0 500]", 250, 0.001f},
      {"/Subtype /Type3 /FirstChar 33 /LastChar 34 /Widths [40 60] "
       "/FontMatrix [0.01 0 0 0.01 0 0]",
       22, 0.01f},
      {"/Subtype /Type1 /FirstChar 5 /LastChar 4 /Widths [1]", 250, 0.001f},
      {"/Subtype /Type1 /FirstChar 65 /LastChar 66 /Widths [1 2] /FontMatrix [-0.001 0 0 1 0 0]",
       250, 0.001f},
  };
  for (const auto& c : cases) {
    Doc d = load({"<< /Type /Font " + c.font + " >>"});
    auto table = build_font_widths(d.doc, {{"F1", d.obj(2)}});
    ASSERT_EQ(table.count("F1"), 1u) << c.font;
    EXPECT_EQ(table.at("F1")->space_width, c.space) << c.font;
    EXPECT_FLOAT_EQ(table.at("F1")->scale, c.scale) << c.font;
  }
}

TEST(FontsTables, SimpleWidthValuesAndSkippedFonts) {
  Doc d = load({"<< /Subtype /Type1 /FirstChar 10 /LastChar 13 /Widths [-1 -1.0 70000 /x] >>",
                "<< /Subtype /Type1 /FirstChar 10 /Widths [1] >>",
                "<< /Subtype /CIDFontType2 /W [1 [2]] >>"});
  auto table = build_font_widths(d.doc, {{"A", d.obj(2)}, {"B", d.obj(3)}, {"C", d.obj(4)}});
  ASSERT_EQ(table.size(), 1u);
  const auto& w = table.at("A")->widths;
  EXPECT_EQ(w.at(10), 65535);
  EXPECT_EQ(w.at(11), 0);
  EXPECT_EQ(w.at(12), 4464);
  EXPECT_EQ(w.count(13), 0u);
  EXPECT_FALSE(table.at("A")->is_cid_font);

  // Widths given by reference count; codes wrap past 65535 while LastChar
  // allows, and stop past it however long the array.
  Doc r = load({"<< /Subtype /TrueType /FirstChar 65 /LastChar 66 /Widths [3 0 R 4 0 R 9] >>",
                "300", "2.5",
                "<< /Subtype /Type1 /FirstChar 65535 /LastChar 65535 /Widths [1 2 3] >>",
                "<< /Subtype /Type0 /DescendantFonts [7 0 R] >>",
                "<< /Subtype /CIDFontType2 /W [3 0 R [3 0 R 5] 10 3 0 R 8 0 R] >>", "[7]"});
  auto refs = build_font_widths(r.doc, {{"A", r.obj(2)}, {"B", r.obj(5)}, {"C", r.obj(6)}});
  EXPECT_EQ(refs.at("A")->widths, (std::unordered_map<std::uint16_t, std::uint16_t>{{65, 300}, {66, 2}}));
  EXPECT_EQ(refs.at("B")->widths,
            (std::unordered_map<std::uint16_t, std::uint16_t>{{65535, 1}, {0, 2}, {1, 3}}));
  const auto& cid = refs.at("C")->widths;
  EXPECT_EQ(cid.at(300), 300);
  EXPECT_EQ(cid.at(301), 5);
  EXPECT_EQ(cid.count(10), 0u);  // a reference to an array is no width
}

// A base font named without widths is measured with its own metrics,
// through its encoding; its own Widths, where given, win.
TEST(FontsTables, BaseFontsWithoutWidthsTakeTheirOwnMetrics) {
  Doc d = load({"<< /Subtype /Type1 /BaseFont /Helvetica >>",
                "<< /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>",
                "<< /Subtype /TrueType /BaseFont /ABCDEF+Arial,Bold /Encoding << "
                "/Differences [65 /zero] >> >>",
                "<< /Subtype /Type1 /BaseFont /Courier-Oblique >>",
                "<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 65 /Widths [9] >>",
                "<< /Subtype /Type1 /BaseFont /Garamond >>"});
  auto table = build_font_widths(d.doc, {{"H", d.obj(2)}, {"T", d.obj(3)}, {"A", d.obj(4)},
                                         {"C", d.obj(5)}, {"W", d.obj(6)}, {"G", d.obj(7)}});
  const auto& h = *table.at("H");
  EXPECT_EQ(h.widths.at('A'), 667);
  EXPECT_EQ(h.widths.at('i'), 222);
  EXPECT_EQ(h.space_width, 278);
  EXPECT_EQ(h.widths.count(0x80), 0u);  // StandardEncoding leaves it undefined
  EXPECT_FALSE(h.is_cid_font);
  const auto& t = *table.at("T");
  EXPECT_EQ(t.widths.at('A'), 722);
  EXPECT_EQ(t.widths.at(0x80), 500);  // WinAnsi's Euro
  const auto& a = *table.at("A");
  EXPECT_EQ(a.widths.at('A'), 556);  // named zero by the Differences, in the bold face
  EXPECT_EQ(a.widths.at('B'), 722);
  EXPECT_EQ(table.at("C")->widths.at('m'), 600);
  EXPECT_EQ(table.at("W")->widths,
            (std::unordered_map<std::uint16_t, std::uint16_t>{{65, 9}}));
  EXPECT_EQ(table.count("G"), 0u);
}

// Widths read once for the document serve every page; a font past the bound
// is read per page as before, with the same result.
TEST(FontsTables, SharedWidthsServePages) {
  Doc d = load({"<< /Subtype /Type0 /DescendantFonts [3 0 R] >>",
                "<< /Subtype /CIDFontType2 /DW 700 /W [1 10 300 20 [400 410]] >>",
                "<< /Subtype /Type1 /FirstChar 65 /LastChar 65 /Widths [610] >>"});
  SharedFontWidths shared;
  share_font_widths(d.doc, d.obj(2), shared);
  share_font_widths(d.doc, d.obj(2), shared);
  ASSERT_EQ(shared.by_object.size(), 1u);
  auto table = build_font_widths(d.doc, {{"A", d.obj(2)}, {"B", d.obj(4)}}, &shared);
  EXPECT_EQ(table.at("A").get(), shared.by_object.at(2).get());
  EXPECT_EQ(table.at("A")->widths.at(10), 300);
  EXPECT_EQ(table.at("A")->widths.at(21), 410);
  EXPECT_EQ(table.at("B")->widths.at(65), 610);

  SharedFontWidths full;
  full.entries = kMaxSharedWidthEntries;
  share_font_widths(d.doc, d.obj(2), full);
  EXPECT_TRUE(full.by_object.empty());
  auto alone = build_font_widths(d.doc, {{"A", d.obj(2)}}, &full);
  EXPECT_EQ(alone.at("A")->widths, table.at("A")->widths);
  EXPECT_EQ(alone.at("A")->default_width, 700);
}

// The document's width budget counts the code tables held beside the map:
// one width far up a composite font's codes still holds a thousand slots, a
// simple font 256; a font without widths holds no table.
TEST(FontsTables, SharedWidthBudgetCountsCodeTables) {
  Doc d = load({"<< /Subtype /Type0 /DescendantFonts [3 0 R] >>",
                "<< /Subtype /CIDFontType2 /W [1000 [1]] >>",
                "<< /Subtype /Type1 /FirstChar 65 /LastChar 65 /Widths [610] >>"});
  SharedFontWidths shared;
  share_font_widths(d.doc, d.obj(2), shared);
  ASSERT_EQ(shared.by_object.at(2)->code_widths.size(), 1001u);
  EXPECT_EQ(shared.entries, 1u + 1u + 1001u / 16);
  share_font_widths(d.doc, d.obj(4), shared);
  EXPECT_EQ(shared.entries, (1u + 1u + 1001u / 16) + (1u + 1u + 256u / 16));

  FontWidths bare;
  bare.default_width = 0;
  bare.fill_byte_widths();
  EXPECT_TRUE(bare.byte_widths.empty());
  EXPECT_EQ(bare.held_entries(), 1u);
}

// The W array is by CID: under a CMap other than Identity a code's width is
// that of the CID the CMap gives it.
TEST(FontsTables, CompositeWidthsGoByTheCidOfEachCode) {
  const std::string cmap =
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
      "2 begincidchar\n<0041> 5\n<0042> 6\nendcidchar";
  Doc d = load({"<< /Subtype /Type0 /Encoding 4 0 R /DescendantFonts [5 0 R] >>",
                "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
                stream(cmap),
                "<< /Subtype /CIDFontType2 /DW 1000 /W [5 [300 400]] >>"});
  auto mapped = cid_font_widths(d.doc, d.obj(2));
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->widths.at(0x41), 300);
  EXPECT_EQ(mapped->widths.at(0x42), 400);
  EXPECT_EQ(mapped->widths.count(5), 0u);
  EXPECT_EQ(mapped->default_width, 1000);
  auto identity = cid_font_widths(d.doc, d.obj(3));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->widths.at(5), 300);
  EXPECT_EQ(identity->widths.at(6), 400);
}

// ---------- composite fonts ----------

TEST(FontsComposite, PredefinedMaps) {
  BcmapDir dir;
  // CID 1 is A; CID 2 follows it (no gap) with the next character (no difference).
  dir.write("Adobe-Test-UCS2",
            "\x04" + testing::bc_record(4, false, 2, 2,
                                         testing::bc_raw(1, 2) + testing::bc_raw('A', 2) +
                                             testing::bc_num(0) + testing::bc_signed(0)));
  std::string cid_cmap = "begincidchar\n<41> 2\n<42> 1\n<43> 7\nendcidchar";
  Doc d = load({
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [7 0 R] >>",      // 2
      "<< /Subtype /Type0 /Encoding /Identity-h /DescendantFonts [7 0 R] >>",      // 3
      "<< /Subtype /Type0 /Encoding 9 0 R /DescendantFonts [7 0 R] >>",            // 4
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [8 0 R] >>",      // 5
      "<< /Subtype /Type0 /Encoding 10 0 R /DescendantFonts [7 0 R] >>",           // 6
      "<< /Subtype /CIDFontType2 /CIDSystemInfo << /Ordering (Test) >> >>",       // 7
      "<< /Subtype /CIDFontType2 /CIDSystemInfo << /Ordering /Test >> >>",        // 8
      "/Identity-H",                                                              // 9
      stream(cid_cmap),                                                           // 10
  });
  auto identity = build_predefined_cmap_map(d.obj(2), d.doc);
  ASSERT_TRUE(identity);
  EXPECT_EQ(text_of(*identity, 1), "A");
  EXPECT_EQ(identity->code_width, 2);
  EXPECT_FALSE(build_predefined_cmap_map(d.obj(3), d.doc));  // no file "Identity-h"
  EXPECT_FALSE(build_predefined_cmap_map(d.obj(4), d.doc));  // a reference to a name
  EXPECT_FALSE(build_predefined_cmap_map(d.obj(5), d.doc));  // Ordering as a name
  auto composed = build_predefined_cmap_map(d.obj(6), d.doc);
  ASSERT_TRUE(composed);
  EXPECT_EQ(text_of(*composed, 0x41), "B");
  EXPECT_EQ(text_of(*composed, 0x42), "A");
  EXPECT_EQ(text_of(*composed, 0x43), "<none>");
  EXPECT_EQ(composed->code_width, 1);
}

TEST(FontsComposite, FontsWrittenInTheResourcesGetAKeyOfWhatTheyAreBuiltFrom) {
  // Without an object of its own, a font with a CMap Encoding is keyed by its
  // CMap and ordering on both roads: fonts built alike share the maps, the
  // others do not, and no key can be an object number.
  Doc d = load({
      "<< /Font << /A << /Subtype /Type0 /Encoding /GBK-EUC-H /DescendantFonts [3 0 R] >> "
      "/B << /Subtype /Type0 /Encoding /GBK-EUC-H /DescendantFonts [3 0 R] >> "
      "/C << /Subtype /Type0 /Encoding /GBK-EUC-V /DescendantFonts [3 0 R] >> "
      "/D << /Subtype /Type0 /Encoding 4 0 R /DescendantFonts [3 0 R] >> >> >>",  // 2
      "<< /Subtype /CIDFontType0 /CIDSystemInfo << /Ordering (GB1) >> >>",     // 3
      stream("begincidchar\n<41> 2\nendcidchar"),                              // 4
  });
  FontDicts fonts;
  for (auto& [name, font] : d.obj(2).get("Font").entries()) fonts.emplace(name, font);
  std::map<std::string, std::uint32_t> keys;
  for (auto& [name, font] : fonts) {
    auto k = embedded_font_file(d.doc, font);
    ASSERT_TRUE(k) << name;
    EXPECT_GE(*k, 0x80000000u) << name;
    keys[name] = *k;
  }
  EXPECT_EQ(keys["A"], keys["B"]);
  EXPECT_NE(keys["A"], keys["C"]);
  EXPECT_NE(keys["A"], keys["D"]);
  FontMapCache cache;
  load_font_maps(fonts, d.doc, cache);
  EXPECT_EQ(cache.size(), 3u);
  for (auto& [name, k] : keys) EXPECT_EQ(cache.count(k), 1u) << name;
}

TEST(FontsComposite, AlternateMapRenumbersCodes) {
  std::string t3 = "beginbfchar\n<0003> <0041>\n<0005> <0042>\n<0009> <0043>\nendbfchar";
  struct Case {
    std::string tounicode, w;
    bool alternate;
  } cases[] = {
      {t3, "[1 [500 500 500]]", true},
      {"beginbfchar\n<0002> <0041>\n<0005> <0042>\nendbfchar", "[1 [500 500 500]]", false},
      {t3, "[5 [500]]", false},
      {t3, "[1 9 500]", false},
  };
  for (const auto& c : cases) {
    Doc d = load({"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [3 0 R] >>",
                  "<< /Subtype /CIDFontType2 /W " + c.w + " /CIDToGIDMap /Identity >>"});
    auto t = parse_tounicode_cmap(c.tounicode);
    ASSERT_TRUE(t);
    auto [a, b] = build_type0_alternate_map(std::move(*t), d.obj(2), d.doc);
    EXPECT_EQ(entry_count(a), c.tounicode == t3 ? 3u : 2u);
    ASSERT_EQ(b.has_value(), c.alternate) << c.w;
    if (b) {
      EXPECT_EQ(text_of(*b, 1), "A");
      EXPECT_EQ(text_of(*b, 2), "B");
      EXPECT_EQ(text_of(*b, 3), "C");
    }
  }
  // Ranges expand (a surrogate run takes no number); a huge range stays cheap.
  Doc d = load({"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [3 0 R] >>",
                "<< /Subtype /CIDFontType2 /W [0 [1]] >>"});
  CodeMap t;
  t.ranges = {{0x10, 0x12, 0xD7FF}, {0x20, 0xFFFF, 0x41}};
  auto [a, b] = build_type0_alternate_map(std::move(t), d.obj(2), d.doc);
  ASSERT_TRUE(b);
  EXPECT_EQ(text_of(*b, 1), "\xED\x9F\xBF");
  EXPECT_EQ(text_of(*b, 2), "A");
  EXPECT_EQ(b->singles.size(), 1u + (0xFFFF - 0x20 + 1) - 0x800);  // surrogate values left out
  // Numbers follow the codes in order; a later range wins over an earlier
  // one and a single over both.
  CodeMap mixed;
  mixed.ranges = {{0x10, 0x14, 0x61}, {0x12, 0x13, 0x41}};
  mixed.singles = {{0x20, "Z"}, {0x11, "X"}};
  auto [m, renumbered] = build_type0_alternate_map(std::move(mixed), d.obj(2), d.doc);
  ASSERT_TRUE(renumbered);
  std::string seq;
  for (std::uint16_t k = 1; k <= 7; ++k) seq += text_of(*renumbered, k) + " ";
  EXPECT_EQ(seq, "a X A B e Z <none> ");
}

TEST(FontsComposite, CidFontMapSources) {
  std::string program = testing::sfnt_font({{3, 1, testing::cmap_format4({0x41, 0x42})}});
  Doc d = load({
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [3 0 R] >>",  // 2
      "<< /Subtype /CIDFontType0 /CIDSystemInfo << /Ordering (Korea1) >> "
      "/FontDescriptor << /FontFile3 4 0 R >> >>",                             // 3
      stream("\x01\x00\x04\x02 bare CFF"),                                  // 4
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [6 0 R] >>",  // 5
      "<< /Subtype /CIDFontType2 /CIDToGIDMap 8 0 R "
      "/FontDescriptor << /FontFile2 7 0 R >> >>",                             // 6
      stream(program),                                                         // 7
      stream(std::string("\x00\x09\x00\x02", 4)),                            // 8
      "<< /Subtype /CIDFontType2 /CIDToGIDMap 10 0 R "
      "/FontDescriptor << /FontFile2 7 0 R >> >>",                             // 9
      stream(std::string("\x00\x07\x00\x08", 4)),                            // 10
      "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [9 0 R] >>",  // 11
  });
  // A bare CFF program does not parse: the built-in Korea1 collection serves.
  auto korea = build_cid_font_map(d.obj(2), d.doc);
  ASSERT_TRUE(korea);
  EXPECT_EQ(text_of(*korea, 101), "\xE3\x80\x80");
  // Through CIDToGIDMap: CID 1 is glyph 2, which is U+0042.
  auto mapped = build_cid_font_map(d.obj(5), d.doc);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(text_of(*mapped, 1), "B");
  EXPECT_EQ(text_of(*mapped, 0), "<none>");
  // Glyphs the program does not know: the glyph-keyed map itself.
  auto by_glyph = build_cid_font_map(d.obj(11), d.doc);
  ASSERT_TRUE(by_glyph);
  EXPECT_EQ(text_of(*by_glyph, 1), "A");
  // The document road, for fonts without ToUnicode, reads the same maps. The
  // two descendants share one program but number its glyphs differently, so
  // each files under its own object, the key the page road gives it too.
  FontMapCache cache;
  load_font_maps({{"F1", d.obj(5)}, {"F2", d.obj(11)}}, d.doc, cache);
  ASSERT_EQ(cache.count(6), 1u);
  ASSERT_EQ(cache.count(9), 1u);
  EXPECT_EQ(text_of(cache.at(6).primary, 1), "B");
  EXPECT_EQ(text_of(cache.at(9).primary, 1), "A");
  EXPECT_EQ(embedded_font_file(d.doc, d.obj(5)), 6u);
  EXPECT_EQ(embedded_font_file(d.doc, d.obj(11)), 9u);
}

// ---------- ranked maps and the font cache ----------

TEST(FontsMaps, RankingOnBothRoads) {
  BcmapDir dir;
  // CIDs 1 to 40 are U+4E01 to U+4E28: a run of consecutive codes and characters.
  std::string items = testing::bc_raw(1, 2) + testing::bc_raw(0x4E01, 2);
  for (unsigned cid = 2; cid <= 40; ++cid) items += testing::bc_signed(0);
  dir.write("Adobe-Test-UCS2", "\x04" + testing::bc_record(4, true, 2, 40, items));
  for (int entries : {9, 10}) {
    Doc d = load({"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [3 0 R] "
                  "/ToUnicode 4 0 R >>",
                  "<< /Subtype /CIDFontType2 /CIDSystemInfo << /Ordering (Test) >> >>",
                  stream(tounicode(entries))});
    auto page = build_font_unicode_maps(tounicode(entries), d.obj(2), d.doc);
    ASSERT_TRUE(page);
    FontMapCache cache;
    load_font_maps({{"F1", d.obj(2)}}, d.doc, cache);
    ASSERT_EQ(cache.count(4), 1u);
    const FontUnicodeMaps& doc = cache.at(4);
    if (entries == 9) {
      EXPECT_EQ(entry_count(page->primary), 40u);
      EXPECT_EQ(entry_count(*page->secondary), 9u);
      EXPECT_EQ(entry_count(doc.first()), 40u);
    } else {
      // 40 entries in the predefined map beat the ToUnicode map only with an alternate.
      EXPECT_EQ(entry_count(page->primary), 10u);
      EXPECT_FALSE(page->secondary);
      EXPECT_EQ(entry_count(*page->tertiary), 40u);
      EXPECT_EQ(entry_count(doc.primary), 10u);
      ASSERT_TRUE(doc.third());
      EXPECT_EQ(entry_count(*doc.third()), 40u);
    }
  }
}

TEST(FontsMaps, IdentityFontWithUnicodeLikeCids) {
  Doc d = load({"<< /Subtype /Type0 /Encoding /Identity-V /DescendantFonts [3 0 R] >>",
                "<< /Subtype /CIDFontType2 /FontDescriptor << /FontName /X >> "
                "/W [19968 [1000 1000] 20000 20010 1000] >>"});
  FontMapCache cache;
  load_font_maps({{"F1", d.obj(2)}}, d.doc, cache);
  ASSERT_EQ(cache.count(3), 1u);
  EXPECT_TRUE(cache.at(3).primary.unmapped_codes_are_unicode);
  EXPECT_EQ(embedded_font_file(d.doc, d.obj(2)), 3u);
  FontKeys keys{{"F1", 3}};
  SlotChoiceCache choice;
  auto t = decode_show_bytes(std::string_view("\x4E\x00\x4E\x8C", 4), "F1", std::nullopt, cache,
                             keys, {}, {}, {}, choice);
  EXPECT_EQ(t.value_or(""), "\xE4\xB8\x80\xE4\xBA\x8C");
}

// Every font of a document may name the same built-in collection and would
// get its own copy of the map: the document's budget for them runs out.
TEST(FontsMaps, BuiltInCollectionMapsAreBudgeted) {
  Doc d = load({"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [4 0 R] >>",
                "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
                "<< /Subtype /CIDFontType0 /CIDSystemInfo << /Ordering (Korea1) >> "
                "/FontDescriptor << /FontName /X >> >>",
                "<< /Subtype /CIDFontType0 /CIDSystemInfo << /Ordering (Korea1) >> "
                "/FontDescriptor << /FontName /X >> >>"});
  FontMapCache cache;
  cache.built_in_work = kMaxBuiltInMapWork - 1;
  load_font_maps({{"F1", d.obj(2)}, {"F2", d.obj(3)}}, d.doc, cache);
  ASSERT_EQ(cache.count(4), 1u);  // the last one the budget allows
  EXPECT_EQ(cache.built_in_work,
            kMaxBuiltInMapWork - 1 + kBuiltInLoadWork + entry_count(cache.at(4).first()));
  EXPECT_EQ(cache.count(5), 0u);
}

TEST(FontsMaps, SimpleFontPrograms) {
  std::string program = testing::sfnt_font({{3, 1, testing::cmap_format4({0x41, 0x42})}});
  Doc d = load({"<< /Subtype /TrueType /FontDescriptor 4 0 R >>",
                "<< /Subtype /TrueType /Encoding /WinAnsiEncoding /FontDescriptor 4 0 R >>",
                "<< /FontFile2 5 0 R >>", stream(program),
                "<< /Subtype /TrueType /FontDescriptor << /FontFile2 (x) /FontFile3 5 0 R >> >>"});
  FontMapCache cache;
  load_font_maps({{"F2", d.obj(3)}}, d.doc, cache);
  EXPECT_TRUE(cache.empty());  // an Encoding name keeps pass 3 away
  load_font_maps({{"F1", d.obj(2)}}, d.doc, cache);
  ASSERT_EQ(cache.count(5), 1u);
  EXPECT_EQ(text_of(cache.at(5).primary, 0x41), "A");
  EXPECT_EQ(embedded_font_file(d.doc, d.obj(6)), 5u);
  auto simple = build_simple_font_map(d.obj(6), d.doc);
  ASSERT_TRUE(simple);
  EXPECT_EQ(text_of(*simple, 0x42), "B");
}

TEST(FontsMaps, Type1BuiltInEncoding) {
  const std::string program =
      "%!PS-AdobeFont-1.0: CMR10\n/FontName /CMR10 def\n/Encoding 256 array\n"
      "0 1 255 {1 index exch /.notdef put} for\n"
      "dup 12 /fi put\ndup 65/A put\ndup 32 /suppress put % no character\ndup 66 /T_h put\n"
      "dup 300 /B put\nreadonly def\ncurrentfile eexec\ndup 67 /C put";
  auto m = read_type1_encoding(program);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code_width, 1);
  EXPECT_EQ(text_of(*m, 12), "\xEF\xAC\x81");
  EXPECT_EQ(text_of(*m, 65), "A");
  EXPECT_EQ(text_of(*m, 66), "Th");  // glyph names read as in other programs
  EXPECT_EQ(m->singles.size(), 3u);  // no value, no byte code, or past eexec
  EXPECT_FALSE(read_type1_encoding("/FontName /X def /Encoding StandardEncoding def eexec"));
  EXPECT_FALSE(read_type1_encoding("/FontName /X def eexec"));

  // A font without Encoding entry gets its program's encoding on both roads.
  Doc d = load({"<< /Subtype /Type1 /FontDescriptor 4 0 R >>",
                "<< /Subtype /Type1 /Encoding /WinAnsiEncoding /FontDescriptor 4 0 R >>",
                "<< /FontFile 5 0 R >>", stream(program)});
  FontMapCache cache;
  load_font_maps({{"F2", d.obj(3)}}, d.doc, cache);
  EXPECT_TRUE(cache.empty());
  load_font_maps({{"F1", d.obj(2)}}, d.doc, cache);
  ASSERT_EQ(embedded_font_file(d.doc, d.obj(2)), 5u);
  FontKeys keys{{"F1", 5}};
  SlotChoiceCache choice;
  auto t = decode_show_bytes(std::string_view("\x0C" "lled"), "F1", std::nullopt, cache, keys, {},
                             {}, {}, choice);
  EXPECT_EQ(t.value_or(""), "\xEF\xAC\x81lled");
}

TEST(FontsMaps, PartialToUnicodeFallsBackOnTheType1ProgramsOwnEncoding) {
  // A TeX symbol font: its ToUnicode map covers ten codes but not the minus
  // at code 0, which the program's own encoding names.
  const std::string program =
      "%!PS-AdobeFont-1.0: txsys\n/FontName /txsys def\n/Encoding 256 array\n"
      "0 1 255 {1 index exch /.notdef put} for\ndup 0 /minus put\ndup 48 /prime put\n"
      "readonly def\ncurrentfile eexec\n";
  std::string cmap = "begincmap\n10 beginbfchar\n";
  for (int c = 0x41; c <= 0x4A; ++c) {
    char line[32];
    std::snprintf(line, sizeof line, "<%02X> <00%02X>\n", c, c);
    cmap += line;
  }
  cmap += "endbfchar\nendcmap\n";
  Doc d = load({"<< /Subtype /Type1 /FontDescriptor 4 0 R /ToUnicode 6 0 R >>",
                "<< /Subtype /Type1 /FontDescriptor 4 0 R /ToUnicode 7 0 R "
                "/Encoding << /Differences [0 /A] >> >>",
                "<< /FontFile 5 0 R >>", stream(program), stream(cmap), stream(cmap)});
  FontMapCache cache;
  load_font_maps({{"F1", d.obj(2)}, {"F2", d.obj(3)}}, d.doc, cache);
  FontKeys keys{{"F1", 6}, {"F2", 7}};
  SlotChoiceCache choice;
  auto text = [&](std::string_view bytes, const char* font) {
    return decode_show_bytes(bytes, font, std::nullopt, cache, keys, {}, {}, {}, choice);
  };
  EXPECT_EQ(text(std::string_view("\x00" "1A", 3), "F1").value_or(""), "\xE2\x88\x92" "1A");
  EXPECT_EQ(text("\x30", "F1").value_or(""), "\xE2\x80\xB2");
  // A font that names an encoding of its own does not read the program's.
  EXPECT_EQ(text(std::string_view("\x00" "A", 2), "F2").value_or(""), "A");
}

TEST(FontsMaps, ProgramMapWaitsForACodeTheToUnicodeMapLacks) {
  const std::string program =
      "%!PS-AdobeFont-1.0: txsys\n/FontName /txsys def\n/Encoding 256 array\n"
      "dup 0 /minus put\ndup 48 /prime put\nreadonly def\ncurrentfile eexec\n";
  std::string cmap = "begincmap\n10 beginbfchar\n";
  for (int c = 0x41; c <= 0x4A; ++c) {
    char line[32];
    std::snprintf(line, sizeof line, "<%02X> <00%02X>\n", c, c + 0x20);
    cmap += line;
  }
  cmap += "endbfchar\nendcmap\n";
  Doc d = load({"<< /Subtype /Type1 /FontDescriptor 3 0 R /ToUnicode 5 0 R >>",
                "<< /FontFile 4 0 R >>", stream(program), stream(cmap)});
  FontMapCache cache;
  load_font_maps({{"F1", d.obj(2)}}, d.doc, cache);
  FontKeys keys{{"F1", 5}};
  SlotChoiceCache choice;
  auto text = [&](std::string_view bytes) {
    return decode_show_bytes(bytes, "F1", std::nullopt, cache, keys, {}, {}, {}, choice);
  };
  const std::size_t decodes = d.doc.decode_count();
  EXPECT_EQ(text("AB").value_or(""), "ab");
  EXPECT_EQ(d.doc.decode_count(), decodes);  // the program is not read
  EXPECT_EQ(text(std::string_view("\x00" "A", 2)).value_or(""), "\xE2\x88\x92" "a");
  EXPECT_EQ(d.doc.decode_count(), decodes + 1);

  // The budget counts a waiting map at its least and most; a question the
  // two answer alike makes nothing, another makes it and charges what it gave.
  struct Case {
    std::uint64_t spent;
    bool left;
    std::uint64_t charged;  // 0: still waiting
  };
  for (const Case& c : {Case{0, true, 0}, Case{kMaxBuiltInMapWork - kBuiltInLoadWork, false, 0},
                        Case{kMaxBuiltInMapWork - kBuiltInLoadWork - 2, false, kBuiltInLoadWork + 2},
                        Case{kMaxBuiltInMapWork - kBuiltInLoadWork - 3, true, kBuiltInLoadWork + 2}}) {
    FontMapCache budgeted;
    load_font_maps({{"F1", d.obj(2)}}, d.doc, budgeted);
    ASSERT_EQ(budgeted.later_work.size(), 1u);
    budgeted.built_in_work = c.spent;
    EXPECT_EQ(built_in_work_left(budgeted), c.left) << c.spent;
    EXPECT_EQ(budgeted.later_work.empty(), c.charged != 0) << c.spent;
    EXPECT_EQ(budgeted.built_in_work, c.spent + c.charged) << c.spent;
  }
}

TEST(FontsMaps, CffBuiltInEncoding) {
  // A subset CFF program numbers its glyphs by its own encoding: code 14 is
  // the ffi ligature.
  const std::string program =
      testing::cff_font({"f_f_i", "quotedblleft", "uni2022", "g7"}, {0x0E, 0x22, 0x80, 0x41});
  auto m = read_cff_encoding(program);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code_width, 1);
  EXPECT_EQ(text_of(*m, 0x0E), "\xEF\xAC\x83");
  EXPECT_EQ(text_of(*m, 0x22), "\xE2\x80\x9C");
  EXPECT_EQ(text_of(*m, 0x80), "\xE2\x80\xA2");
  EXPECT_EQ(m->singles.size(), 3u);  // "g7" stands for no character
  // The same table inside an OpenType font; the standard encoding tells
  // nothing the library's own does not.
  std::string otf = testing::sfnt_font({}, false, 5, {{"CFF ", program}});
  otf.replace(0, 4, "OTTO");
  auto wrapped = read_cff_encoding(otf);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(text_of(*wrapped, 0x0E), "\xEF\xAC\x83");
  EXPECT_FALSE(read_cff_encoding(testing::cff_font({"f_f_i"}, {})));
  EXPECT_FALSE(read_cff_encoding("\x01\x00\x04\x02 garbage"));

  // A simple font without Encoding whose FontFile3 is that program.
  Doc d = load({"<< /Subtype /Type1 /FontDescriptor 3 0 R >>", "<< /FontFile3 4 0 R >>",
                stream(program)});
  FontMapCache cache;
  load_font_maps({{"F1", d.obj(2)}}, d.doc, cache);
  ASSERT_EQ(embedded_font_file(d.doc, d.obj(2)), 4u);
  FontKeys keys{{"F1", 4}};
  SlotChoiceCache choice;
  auto t = decode_show_bytes(std::string_view("e\x0E" "ciency"), "F1", std::nullopt, cache, keys,
                             {}, {}, {}, choice);
  EXPECT_EQ(t.value_or(""), "e\xEF\xAC\x83" "ciency");
}

TEST(FontsMaps, FormResourcesAndVisitedSet) {
  std::string tu = stream(tounicode(1));
  Doc d = load({
      "<< /XObject << /A 3 0 R /B 4 0 R /Self 3 0 R >> >>",                                    // 2
      "<< /Length 0 /Subtype /Form /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Inner 6 0 R /Back 3 0 R >> >> >>\nstream\n\nendstream",                   // 3
      "<< /Length 0 /Subtype /Form /Resources 7 0 R >>\nstream\n\nendstream",                  // 4
      "<< /Subtype /Type1 /ToUnicode 8 0 R >>",                                                // 5
      "<< /Length 0 /Subtype /Form /Resources << /Font << /F2 9 0 R >> >> >>\nstream\n\nendstream",
      "<< /Font << /F3 10 0 R >> >>",                                                          // 7
      tu,                                                                                      // 8
      "<< /Subtype /Type1 /ToUnicode 11 0 R >>",                                               // 9
      "<< /Subtype /Type1 /ToUnicode 12 0 R >>",                                               // 10
      tu, tu});
  FontMapCache cache;
  VisitedObjects visited;
  collect_resource_fonts(d.obj(2), d.doc, cache, visited);
  EXPECT_EQ(cache.count(8), 1u);
  EXPECT_EQ(cache.count(11), 1u);   // a nested form
  EXPECT_EQ(cache.count(12), 1u);   // Resources given by reference
  EXPECT_EQ(visited.size(), 3u);
}

TEST(FontsMaps, SharedToUnicodeIsBuiltOnce) {
  Doc d = load({"<< /Subtype /Type1 /ToUnicode 4 0 R >>", "<< /Subtype /Type1 /ToUnicode 4 0 R >>",
                stream(tounicode(3))});
  FontMapCache cache;
  load_font_maps({{"F1", d.obj(2)}, {"F2", d.obj(3)}}, d.doc, cache);
  EXPECT_EQ(cache.size(), 1u);
  // Every page's library encoding lends the map parsed here.
  ASSERT_EQ(cache.tounicode.size(), 1u);
  for (std::uint32_t font : {2u, 3u}) {
    auto library = library_encoding_of(d.doc, d.obj(font), &cache.tounicode);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->cmap, cache.tounicode.at(4));
  }
  auto old = cache_font_maps(cache, 4, FontUnicodeMaps{});
  ASSERT_TRUE(old);
  EXPECT_EQ(entry_count(old->primary), 3u);

  // A stream that does not parse is remembered as such, on both counts.
  Doc bad = load({"<< /Subtype /Type1 /Encoding /WinAnsiEncoding /ToUnicode 3 0 R >>",
                  stream("begincmap 1 beginbfchar <zz> <qq> endbfchar endcmap")});
  FontMapCache bad_cache;
  load_font_maps({{"F1", bad.obj(2)}}, bad.doc, bad_cache);
  ASSERT_EQ(bad_cache.tounicode.count(3), 1u);
  EXPECT_EQ(bad_cache.tounicode.at(3), nullptr);
  auto library = library_encoding_of(bad.doc, bad.obj(2), &bad_cache.tounicode);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->kind, LibraryEncoding::Kind::OneByte);
  EXPECT_EQ(library->base, BaseEncoding::WinAnsi);
}

TEST(FontsMaps, WArrayCover) {
  Doc d = load({"<< /W [1 [10 10] 5 9 7 /x 20 [1]] >>", "<< /W 4 0 R >>", "[3 [1]]"});
  struct Case {
    int obj, cid;
    bool covered;
  } cases[] = {{2, 1, true}, {2, 2, true}, {2, 3, false}, {2, 9, true},
               {2, 20, false}, {3, 3, true}, {3, 4, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(w_array_covers_cid(d.obj(std::uint32_t(c.obj)), d.doc, std::uint16_t(c.cid)),
              c.covered)
        << c.obj << " " << c.cid;
  }
}

// ---------- the library encoding ----------

TEST(FontsLibraryEncoding, FromFontDictionaries) {
  Doc d = load({"<< /Subtype /Type1 >>", "<< /Subtype /Type1 /Encoding /MacRomanEncoding >>",
                "<< /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding >> >>",
                "<< /Subtype /Type0 /Encoding /UniGB-UCS2-H >>",
                "<< /Subtype /Type0 /Encoding /Foo >>", "<< /Subtype /Type1 /Encoding 3 >>",
                "<< /Subtype /Type1 /ToUnicode 9 0 R >>", stream(tounicode(1))});
  auto decode = [&](int obj, std::string_view bytes) -> std::string {
    auto enc = library_encoding_of(d.doc, d.obj(std::uint32_t(obj)));
    if (!enc) return "<error>";
    auto t = decode_with_library_encoding(*enc, bytes);
    return t ? *t : "<error>";
  };
  EXPECT_EQ(decode(2, "a'\xAE"), "a\xE2\x80\x99\xEF\xAC\x81");
  EXPECT_EQ(decode(3, "\x8E"), "\xC3\xA9");
  EXPECT_EQ(decode(4, "\x80\x81"), "\xE2\x82\xAC");  // undefined bytes dropped
  EXPECT_EQ(decode(5, std::string("\x4E\x00", 2)), "\xE4\xB8\x80");
  EXPECT_EQ(decode(6, "ab"), "<error>");
  EXPECT_EQ(decode(7, "ab"), "<error>");
  EXPECT_EQ(decode(8, std::string("\x00\x41\x00\x42", 4)), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarnwick::pdf::fonts
