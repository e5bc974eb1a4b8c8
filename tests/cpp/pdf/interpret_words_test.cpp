// Words as a page shows them: where items join, where spaces fall, and the
// reading order of turned and right-to-left text, through the whole page
// interpretation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/interpret/extract.hpp"
#include "pdf/interpret/interpreter.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/run_merge.hpp"
#include "pdf/interpret/tj_runs.hpp"
#include "pdf/interpret/unicode.hpp"
#include "interpret_fixtures.hpp"
#include "item_fixtures.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::open_pdf;
using testing::text_pdf;

// F1 (object 3) has width 500 for printable codes and 250 for the space.
std::vector<std::string> page_texts(const std::string& content,
                                    const std::vector<std::string>& objects = {},
                                    const std::string& resources = "<< /Font << /F1 3 0 R >> >>") {
  auto pdf = open_pdf(text_pdf({{content, resources}}, objects));
  FontCache cache = load_all_fonts(*pdf.doc);
  auto r = interpret_page_content(*pdf.doc, ObjectKey{testing::page_object(objects.size(), 0), 0},
                                  1, cache, false);
  EXPECT_TRUE(r) << r.error().display();
  std::vector<std::string> out;
  if (r) {
    for (const TextItem& it : r->items) out.push_back(it.text);
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(Words, JustifiedSpaceThenNextWordJoinsTheRun) {
  // "abcd " is widened to 177.5 by the word spacing, but its ink ends at 92.
  EXPECT_EQ(page_texts("BT /F1 10 Tf 155 Tw 72 700 Td (abcd ) Tj ET "
                       "BT /F1 10 Tf 0 Tw 97 700 Td (efghijk) Tj ET"),
            Texts{"abcd efghijk"});
}

TEST(Words, TjSpaceThreshold) {
  auto font = [](std::uint16_t space, std::uint16_t others) {
    fonts::FontWidths w;
    w.space_width = space;
    w.widths[32] = space;
    for (std::uint16_t c = 33; c < 127; ++c) w.widths[c] = others;
    return w;
  };
  EXPECT_FLOAT_EQ(tj_space_threshold(nullptr), 120.0f);
  auto plain = font(250, 500), none = font(0, 500), visible = font(500, 500), mono = font(600, 600);
  EXPECT_FLOAT_EQ(tj_space_threshold(&plain), 100.0f);
  EXPECT_FLOAT_EQ(tj_space_threshold(&none), 80.0f);
  // A space glyph as wide as the font's glyphs counts at 0.6 of their mean.
  EXPECT_NEAR(tj_space_threshold(&visible), 0.4f * 0.6f * (500.0f * 94 + 500) / 95, 0.01f);
  EXPECT_NEAR(tj_space_threshold(&mono), 144.0f, 0.01f);
}

TEST(Words, TjAdjustmentsKerningOrSpace) {
  // 4: code 32 is a visible-space glyph as wide as every other glyph (500).
  std::string widths = "[500";
  for (int c = 33; c <= 126; ++c) widths += " 500";
  std::string mono = "[600";
  for (int c = 33; c <= 126; ++c) mono += " 600";
  const std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Termes /FirstChar 32 /LastChar 126 /Widths " +
          widths + "] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 126 /Widths " +
          mono + "] >>"};
  const std::string resources = "<< /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >>";
  struct Case {
    std::string content;
    Texts expected;
  };
  for (const Case& c : std::vector<Case>{
           // Condensed text pulled apart after every glyph: -111 is kerning, -487 a space.
           {"BT -0.0835 Tc 10 0 0 10 72 700 Tm /F1 1 Tf [(p) -111 (e) -84 (r) -487 (to)] TJ ET",
            {"per to"}},
           {"BT /F1 10 Tf 72 700 Td [(p) -111 (e)] TJ ET", {"p e"}},
           // Wide spacing pulled back after every glyph: the glyph that is not pulled back
           // far stands apart.
           {"BT 2.6 Tc 5 0 0 5 72 700 Tm /F1 1 Tf [(0) 2610 (5) 246 (1) 2610 (4)] TJ ET",
            {"05", "14"}},
           // ... and glyphs of one string set apart by that spacing alone stand apart too.
           {"BT 0.23 Tc 10 0 0 10 72 700 Tm /F1 1 Tf [(S) 230 (i) 230 (g) 230 (n) 230 (e) 230 "
            "(do) 230 (na) 230 (s) 9 (A)] TJ ET",
            {"Signed on as A"}},
           // Plain tracking is the text's letter distance: kerning stays kerning.
           {"BT 1 Tc /F1 10 Tf 72 700 Td [(t) -30 (r) -20 (a) -150 (c) 20 (k)] TJ ET", {"tra ck"}},
           // A space glyph as wide as the letters does not set the threshold at 200.
           {"BT /F2 10 Tf 72 700 Td [(tical) -186 (galaxy) -60 (s)] TJ ET", {"tical galaxys"}},
           // The wider gap between capitals holds only before another capital.
           {"BT /F1 10 Tf 72 700 Td [(FRB) -130 (2019) -130 (MHZ) -130 (X) -60 -60 (y)] TJ ET",
            {"FRB 2019 MHZX y"}},
           // Monospaced code: a space drawn as an adjustment, or one word per show.
           {"BT /F3 10 Tf 72 700 Td [(int) -600 (main\\(\\))] TJ ET", {"int main()"}},
           {"BT /F3 10 Tf 72 700 Td (int) Tj 24 0 Td (main) Tj ET", {"int main"}},
           // An adjustment before the first glyph places the item at that glyph.
           {"BT /F1 10 Tf 72 700 Td [(Figures)] TJ [-318 (2)] TJ [-318 (and)] TJ ET",
            {"Figures 2 and"}},
           // Negative spacing after the last glyph does not cut its ink short.
           {"BT /F1 14 Tf -3 Tc 72 700 Td (R) Tj 0 Tc 7 0 Td (S) Tj ET", {"RS"}},
           // Letter spacing is no word gap: tracked text shown a piece at a time, in one text
           // object or in two, is one word where the next piece starts at the pen.
           {"BT /F1 12 Tf 2 Tc 72 700 Td (abc) Tj ET BT /F1 12 Tf 2 Tc 96 700 Td (def) Tj ET",
            {"abcdef"}},
           {"BT /F1 10 Tf 2 Tc 72 700 Td (ABST) Tj (RACT) Tj ET", {"ABSTRACT"}},
           // A spaced-out word keeps its spacing after its last letter: text that goes on
           // from the pen, its spacing set back to none, goes on with the word; the spacing
           // set holds from one text object to the next.
           {"BT /F1 12 Tf 72 700 Td 2 Tc (abc) Tj 0 Tc (def) Tj ET BT /F1 12 Tf 115 700 Td (ghi) Tj ET",
            {"abcdefghi"}},
           {"BT /F1 12 Tf 2 Tc 72 720 Td (x) Tj ET BT 72 700 Td (abc) Tj ET "
            "BT /F1 12 Tf 0 Tc 97 700 Td (def) Tj ET",
            {"x", "abcdef"}},
           {"BT /F1 10 Tf 2 Tc 72 700 Td [(ABST)] TJ [(RACT)] TJ ET", {"ABSTRACT"}},
           // A word space beyond the tracking still parts the words.
           {"BT /F1 10 Tf 2 Tc 72 700 Td (ABST) Tj ET BT /F1 10 Tf 2 Tc 103 700 Td (RACT) Tj ET",
            {"ABST RACT"}},
           // Tracking that only the text before the gap keeps is part of the gap: dots spaced
           // out by their own tracking before untracked text.
           {"BT /F1 10 Tf 72 700 Td (ability) Tj ET BT /F1 10 Tf 2.5 Tc 109.5 700 Td (...) Tj ET "
            "BT /F1 10 Tf 0 Tc 132 700 Td (to) Tj ET",
            {"ability... to"}},
       }) {
    EXPECT_EQ(page_texts(c.content, objects, resources), c.expected) << c.content;
  }
}

TEST(Words, GlyphsSetApartBySpacingArePartedWhereTheyStand) {
  // F1's glyphs are 0.5 wide at size 1; under a text matrix of scale 5.76 a
  // spacing of 4.8 sets each figure in a column of its own, 30.53 apart.
  const std::string figures = "BT 4.8 Tc 5.76 0 0 5.76 72 700 Tm /F1 1 Tf ";
  struct Case {
    std::string content;
    Texts expected;
  };
  for (const Case& c : std::vector<Case>{
           {figures + "(0000) Tj ET", {"0", "0", "0", "0"}},
           {figures + "10 TL (00) ' ET", {"0", "0"}},
           // Adjustments that pull the spacing back part the figures only where they do not.
           {figures + "[(00) 1172 (0) 214 (0) 627 (0)] TJ ET", {"0", "0", "0", "0", "0"}},
           {"BT 4.444 Tc 5.76 0 0 5.76 72 700 Tm /F1 1 Tf [(01) 4458 (,) 4431 (2) 4458 (5) "
            "4458 (2)] TJ ET",
            {"0", "1,252"}},
           // Spaces between parted glyphs make no items, nor do blanks set apart as tab stops.
           {figures + "(0 0) Tj ET", {"0", "0"}},
           {"BT 2.352 Tc 14 0 0 14 252 378 Tm /F1 1 Tf [( ) 1 ( ) 1 ( )] TJ ET", {}},
           // A glyph parted from its copy drawn over a word reads once.
           {"BT 1.5 Tc 10 0 0 10 72 700 Tm /F1 1 Tf (P1) Tj ET "
            "BT 0 Tc 10 0 0 10 72 700 Tm /F1 1 Tf (P) Tj (roc) Tj (1) Tj (:) Tj ET",
            {"Proc1:"}},
           // Letter-spaced titles stay whole, their word spaces drawn or adjusted.
           {"BT 3 Tc /F1 10 Tf 72 700 Td (LETTER SPACED) Tj ET", {"LETTER SPACED"}},
           {"BT 3 Tc /F1 10 Tf 72 700 Td [(LETTER) -250 (SPACED)] TJ ET", {"LETTER SPACED"}},
       }) {
    EXPECT_EQ(page_texts(c.content), c.expected) << c.content;
  }
  // Each part starts at its glyph's origin and is as wide as its ink.
  auto pdf = open_pdf(text_pdf({{figures + "(0000) Tj ET", "<< /Font << /F1 3 0 R >> >>"}}));
  FontCache cache = load_all_fonts(*pdf.doc);
  auto r = interpret_page_content(*pdf.doc, ObjectKey{testing::page_object(0, 0), 0}, 1, cache,
                                  false);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->items.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r->items[i].x, 72.0f + 5.3f * 5.76f * static_cast<float>(i), 0.01f);
    EXPECT_NEAR(r->items[i].width, 0.5f * 5.76f, 0.01f);
  }
}

TEST(Words, TurnedPagesReadInTheirOwnOrder) {
  // Two lines of two shows each, turned a quarter either way; the second line follows the first
  // in the direction the text's own "down" points.
  const std::string lines = "/F1 10 Tf (first) Tj ( line) Tj ET BT {m2} Tm /F1 10 Tf (next) Tj "
                            "( one) Tj ET";
  auto page = [&](const std::string& m1, const std::string& m2) {
    std::string c = "BT " + m1 + " Tm " + lines;
    c.replace(c.find("{m2}"), 4, m2);
    return page_texts(c);
  };
  EXPECT_EQ(page("0 1 -1 0 100 100", "0 1 -1 0 112 100"), (Texts{"first line", "next one"}));
  EXPECT_EQ(page("0 -1 1 0 100 700", "0 -1 1 0 88 700"), (Texts{"first line", "next one"}));
}

TEST(Words, ReplacementTextIsAsWideAsItsGlyphs) {
  // Under a scaled text matrix the span is as wide as its one space glyph (2.25), so the word
  // 18 units on stays apart.
  EXPECT_EQ(page_texts("BT 9 0 0 9 72 700 Tm /F1 1 Tf /Span << /ActualText (y) >> BDC ( ) Tj EMC "
                       "2 0 Td (Children) Tj ET"),
            (Texts{"y", "Children"}));
}

TEST(Words, SmallCapitalsStayOneWord) {
  EXPECT_EQ(page_texts("BT /F1 14 Tf 72 700 Td (A) Tj /F1 11 Tf 7 0 Td (XES) Tj ET "
                       "BT /F1 14 Tf 100 700 Td (R) Tj /F1 11 Tf 7 0 Td (ESSOURCES) Tj ET"),
            (Texts{"AXES RESSOURCES"}));
  // A full-size capital after small capitals starts the next word; punctuation does not.
  EXPECT_EQ(page_texts("BT /F1 14 Tf 72 700 Td (F) Tj /F1 11 Tf 7 0 Td (ORCES) Tj /F1 14 Tf "
                       "27.5 0 Td (S) Tj /F1 11 Tf 7 0 Td (TACK) Tj ET"),
            (Texts{"FORCES STACK"}));
  EXPECT_EQ(page_texts("BT /F1 14 Tf 72 700 Td (A) Tj /F1 11 Tf 7 0 Td (XES D) Tj /F1 14 Tf 24.75 0 "
                       "Td (') Tj /F1 11 Tf 7 0 Td (EVALUATION) Tj ET"),
            (Texts{"AXES D\xE2\x80\x99" "EVALUATION"}));
  // A smaller item off the baseline, or apart from the word, stays on its own.
  EXPECT_EQ(page_texts("BT /F1 14 Tf 72 700 Td (A) Tj /F1 9 Tf 7 4 Td (bc) Tj ET"),
            (Texts{"A", "bc"}));
  EXPECT_EQ(page_texts("BT /F1 14 Tf 72 700 Td (A) Tj /F1 11 Tf 10 0 Td (b) Tj ET"),
            (Texts{"A", "b"}));
}

TextItem at(std::string text, float x, float width) {
  return pdf::testing::placed_item(std::move(text), x, 700, width, 10);
}

// The texts of items after the page passes.
Texts merged(std::vector<TextItem> items) {
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segs;
  run_page_passes(items, rects, segs, 0, 1);
  Texts out;
  for (const TextItem& it : items) out.push_back(it.text);
  return out;
}

TEST(Words, SpacingAccentsGoOntoTheirLetter) {
  // Over the next letter (a dotless i under the accent is an i), or after its letter.
  EXPECT_EQ(merged({at("a na", 80, 30), at("\xC2\xA8", 109.5f, 3), at("\xC4\xB1ve", 110, 12)}),
            Texts{"a na\xC3\xAFve"});
  EXPECT_EQ(merged({at("caf", 100, 15), at("e", 115, 5), at("\xC2\xB4", 115.5f, 3), at("s", 120, 5)}),
            Texts{"caf\xC3\xA9s"});
  // Shown over the letter that the writer then steps back to (as TeX sets
  // it), the accent comes after that letter's item in x order and goes onto
  // the letter under its middle, not onto the item's last one.
  EXPECT_EQ(merged({at("Ure", 100, 15), at("na", 114.2f, 10), at("\xCB\x9C", 115, 3.3f)}),
            Texts{"Ure\xC3\xB1""a"});
  EXPECT_EQ(merged({at("L", 100, 6), at("opez,", 105.2f, 22), at("\xC2\xB4", 106, 3.3f)}),
            Texts{"L\xC3\xB3pez,"});
  // An accent off any letter stays as it is.
  EXPECT_EQ(merged({at("a", 100, 5), at("\xC2\xA8", 106, 3)}), Texts{"a\xC2\xA8"});
}

TEST(Words, OrdinalSuffixRaisedAfterANumber) {
  auto small = [](TextItem it, float dy) {
    it.y += dy;
    it.font_size = it.height = 6.5f;
    return it;
  };
  EXPECT_EQ(merged({at("Le 1", 90, 20), small(at("er", 110, 6), 3)}), Texts{"Le 1er"});
  // Apart from the number, or after a word, it is not a suffix.
  EXPECT_EQ(merged({at("Le 1", 90, 20), small(at("er", 113, 6), 3)}), (Texts{"Le 1", "er"}));
  EXPECT_EQ(merged({at("Le a", 90, 20), small(at("er", 110, 6), 3)}), (Texts{"Le a", "er"}));
}

TEST(Words, ShownRightToLeftTextInReadingOrder) {
  struct Case {
    std::u32string in, out;
  };
  for (const Case& c : std::vector<Case>{
           // Hebrew drawn left to right: reversed; its number keeps its digits' order.
           {U"\u05DD\u05D5\u05DC\u05E9 2024", U"2024 \u05E9\u05DC\u05D5\u05DD"},
           // Latin words inside keep their order; a mirrored bracket is turned back.
           {U"\u05D1\u05D0 OK \u05D3\u05D2\u05D4", U"\u05D4\u05D2\u05D3 OK \u05D0\u05D1"},
           {U"(\u05D2\u05D3)", U"(\u05D3\u05D2)"},
           // Space drawn at the left edge of Hebrew ends it, at the right edge opens it.
           {U" \u05D1\u05D0", U"\u05D0\u05D1 "},
           {U"\u05D1\u05D0 ", U" \u05D0\u05D1"},
           // In left-to-right text an edge space keeps its side.
           {U" OK \u05D1\u05D0", U" OK \u05D0\u05D1"},
           // A word of its own in left-to-right text.
           {U"habibi \u064A\u0628\u064A\u0628\u064E\u062D",
            U"habibi \u062D\u064E\u0628\u064A\u0628\u064A"},
           // Presentation forms, once normalized.
           {U"\uFE8D\uFEDF", U"\u0644\u0627"},
           // A lam-alef ligature is one glyph: its letters read lam, then alef.
           {U"\uFE94\uFEF3\uFEFB\uFEED", U"\u0648\u0644\u0627\u064A\u0629"},
           // Already in reading order: final letters close the words.
           {U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
            U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
           {U"plain", U"plain"},
       }) {
    std::string in, out;
    for (char32_t ch : c.in) append_utf8(in, ch);
    for (char32_t ch : c.out) append_utf8(out, ch);
    EXPECT_EQ(shown_text(in), out) << in;
  }
}

TEST(Words, RightToLeftLinesInLogicalOrder) {
  // Hebrew drawn in visual order in one show, then one word per show placed right to left with
  // two Latin words between: the line reads in logical order either way.
  const std::string objects_font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Hebrew /FirstChar 32 /LastChar 126 /Widths [250";
  std::string widths;
  for (int c = 33; c <= 126; ++c) widths += " 500";
  // Codes a..e show Hebrew letters alef..he; f..i the Arabic jeem, reh, meem, yeh; 1..4 digits.
  const std::vector<std::string> objects = {
      objects_font + widths + "] /ToUnicode 5 0 R >>",
      testing::stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                      "1 begincodespacerange <00> <FF> endcodespacerange 13 beginbfchar "
                      "<61> <05D0> <62> <05D1> <63> <05D2> <64> <05D3> <65> <05D4> "
                      "<66> <062C> <67> <0631> <68> <0645> <69> <064A> "
                      "<31> <0031> <32> <0032> <33> <0033> <34> <0034> endbfchar "
                      "endcmap end end")};
  const std::string res = "<< /Font << /F1 3 0 R /F2 4 0 R >> >>";
  // Visual: the line shows "ed cba" from the left: logically "abc de".
  EXPECT_EQ(page_texts("BT /F2 10 Tf 72 700 Td (ed cba) Tj ET", objects, res),
            (Texts{"\xD7\x90\xD7\x91\xD7\x92 \xD7\x93\xD7\x94"}));
  // One word per show, placed from the right; "OK NY" between them.
  EXPECT_EQ(page_texts("BT /F2 10 Tf 200 700 Td (cba) Tj ET BT /F1 10 Tf 187.5 700 Td (NY) Tj "
                       "ET BT /F1 10 Tf 175 700 Td (OK) Tj ET BT /F2 10 Tf 162.5 700 Td (ed) Tj ET",
                       objects, res),
            (Texts{"\xD7\x90\xD7\x91\xD7\x92 OK NY \xD7\x93\xD7\x94"}));
  // A number that opens the line (at its right end) shown one digit at a time keeps its
  // digits in order.
  std::string digits;
  for (int d = 0; d < 4; ++d) {
    digits += "BT /F2 10 Tf " + std::to_string(200 + 5 * d) + " 700 Td (" + std::to_string(d + 1) +
              ") Tj ET ";
  }
  EXPECT_EQ(page_texts(digits + "BT /F2 10 Tf 182.5 700 Td (cba) Tj ET", objects, res),
            (Texts{"1234 \xD7\x90\xD7\x91\xD7\x92"}));
  // An Arabic word in a left-to-right line, one glyph per show from its left end (its last
  // letter): read from its first letter.
  std::string arabic = "BT /F1 10 Tf 72 700 Td (Jeremy is) Tj ET ";
  const char* glyphs = "ihgf";  // yeh, meem, reh, jeem as drawn from the left
  for (int g = 0; g < 4; ++g) {
    arabic += "BT /F2 10 Tf " + std::to_string(117 + 5 * g) + " 700 Td (" + glyphs[g] + ") Tj ET ";
  }
  arabic += "BT /F1 10 Tf 139.5 700 Td (in Arabic) Tj ET";
  EXPECT_EQ(page_texts(arabic, objects, res),
            (Texts{"Jeremy is \xD8\xAC\xD8\xB1\xD9\x85\xD9\x8A in Arabic"}));
}

}  // namespace
}  // namespace tarnwick::pdf::text
