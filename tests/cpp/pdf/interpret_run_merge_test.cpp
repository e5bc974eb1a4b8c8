#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "item_fixtures.hpp"
#include "pdf/interpret/run_merge.hpp"

namespace tarnwick::pdf::text {
namespace {

TextItem item(std::string text, float x, float y, float width, float size = 10.0f) {
  return pdf::testing::placed_item(std::move(text), x, y, width, size);
}

std::vector<TextItem> merge(std::vector<TextItem> items, std::uint32_t vertical = 0,
                            std::uint32_t horizontal = 1) {
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segs;
  run_page_passes(items, rects, segs, vertical, horizontal);
  return items;
}

std::vector<std::string> texts(const std::vector<TextItem>& items) {
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(it.text);
  return out;
}

TEST(RunMerge, LettersEdgeToEdgeBecomeOneItem) {
  std::vector<TextItem> in;
  for (int i = 0; i < 5; ++i) in.push_back(item(std::string(1, "Hello"[i]), 100.0f + 6.0f * i, 700, 6));
  auto out = merge(in);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "Hello");
  EXPECT_FLOAT_EQ(out[0].x, 100.0f);
  EXPECT_FLOAT_EQ(out[0].width, 30.0f);
}

TEST(RunMerge, GapDecidesSpaceJoinOrSplit) {
  struct Case {
    std::string first, second;
    float gap;
    float second_size;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"two", "words", 1.5f, 10, {"two words"}},
           {"two", "words", 1.0f, 10, {"twowords"}},
           {"two", "words", 8.0f, 10, {"two", "words"}},
           {"word", ",", 2.0f, 10, {"word,"}},
           {"word", ",", 2.6f, 10, {"word ,"}},
           {"AB", "CD", 1.5f, 10, {"ABCD"}},
           {"ab", "cd", 1.5f, 10, {"ab cd"}},
           {"ab", "cd", 1.5f, 12.5f, {"ab", "cd"}},
           {"ab", "cd", 0.0f, 12.0f, {"abcd"}},
           {"ab", "cd", -5.1f, 10, {"ab", "cd"}},
           // Another size touching on the baseline goes on with the word (small
           // capitals), but not after a label's colon: a figure there is a word of its own.
           {"AB", "CDE", 0.5f, 7.5f, {"ABCDE"}},
           {"Total:", "42", 1.0f, 12.5f, {"Total:", "42"}},
       }) {
    auto out = merge({item(c.first, 100, 700, 20), item(c.second, 120 + c.gap, 700, 20, c.second_size)});
    EXPECT_EQ(texts(out), c.expected) << c.first << "|" << c.second << " gap " << c.gap;
  }
}

// A right-aligned amount and the next column's label shown with a leading
// space: the space sits in the gap, the glyphs lie apart as two cells do.
// Elsewhere the leading space keeps joining as before.
TEST(RunMerge, FigureAndSpacedStringAfterItStayApartWhenTheirGlyphsAre) {
  struct Case {
    std::string first, second;
    float gap;
    std::vector<std::string> expected;
  };
  // The second string is 16 characters over 64 units: 4 per character.
  for (const Case& c : std::vector<Case>{
           {"$12,000", " 3rd Quarter 201", 3.6f, {"$12,000", " 3rd Quarter 201"}},
           {"$12,000", " 3rd Quarter 201", 3.0f, {"$12,000  3rd Quarter 201"}},
           {"$12,000", "3rd Quarter 2011", 3.6f, {"$12,000 3rd Quarter 2011"}},
           {"Total", " 3rd Quarter 201", 3.6f, {"Total  3rd Quarter 201"}},
           {"12,000 ", "more words here.", 3.6f, {"12,000  more words here."}},
       }) {
    auto out = merge({item(c.first, 100, 700, 20), item(c.second, 120 + c.gap, 700, 64)});
    EXPECT_EQ(texts(out), c.expected) << c.first << "|" << c.second << " gap " << c.gap;
  }
}

// Tagged table cells set a word space apart (a right-aligned figure and the
// next column's label): the tags part them, and text outside every cell
// stays apart from a cell's; words of one cell, or untagged, still join.
TEST(RunMerge, TextOfTwoTaggedCellsStaysApart) {
  const CellOfMcid cells{{1, 10}, {2, 11}, {3, 11}};
  struct Case {
    std::optional<std::int64_t> first_mcid, second_mcid;
    bool with_cells;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{
           {1, 2, true, {"32.622", "K36"}},
           {2, 3, true, {"32.622 K36"}},
           {1, 2, false, {"32.622 K36"}},
           {1, 7, true, {"32.622", "K36"}},
           {7, 8, true, {"32.622 K36"}},
           {std::nullopt, std::nullopt, true, {"32.622 K36"}},
       }) {
    std::vector<TextItem> items{item("32.622", 100, 700, 30), item("K36", 136, 700, 15)};
    items[0].mcid = c.first_mcid;
    items[1].mcid = c.second_mcid;
    std::vector<PdfRect> rects;
    std::vector<PdfSegment> segs;
    run_page_passes(items, rects, segs, 0, 1, 0, c.with_cells ? &cells : nullptr);
    EXPECT_EQ(texts(items), c.expected)
        << c.first_mcid.value_or(-1) << "/" << c.second_mcid.value_or(-1) << " " << c.with_cells;
  }
}

// A word processor's ligature: the glyph, then the pen moved back inside it
// and a space shown in place of the ligature's second letter.
TEST(RunMerge, SpaceShownUnderALigatureGlyphIsNoWordBreak) {
  struct Case {
    std::string first, second;
    float gap;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"Infl", " uenza", -3.0f, "Influenza"},
           {"Defi", " cit", -2.5f, "Deficit"},
           // Set back less than a fifth of the size: a space of its own.
           {"Infl", " uenza", -1.5f, "Infl uenza"},
           // No ligature's letters before it, or no letter after it.
           {"word", " next", -3.0f, "word next"},
           {"staff", " 12", -3.0f, "staff 12"},
       }) {
    auto out = merge({item(c.first, 100, 700, 40), item(c.second, 140 + c.gap, 700, 40)});
    ASSERT_EQ(out.size(), 1u) << c.first << c.second;
    EXPECT_EQ(out[0].text, c.expected);
  }
}

// Accents that TeX shows in a word's own string before their letter go
// onto that letter; an acute or grave set as an apostrophe does not.
TEST(RunMerge, AccentShownBeforeItsLetterGoesOntoIt) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"Mart\u00B4\u0131", "Mart\u00ED"},       // acute over a dotless i
           {"C\u00B4esar", "C\u00E9sar"},
           {"Th`anh", "Th\u00E0nh"},
           {"K\u00A8ubler", "K\u00FCbler"},
           {"St\u02C7ep\u00B4anek", "St\u011Bp\u00E1nek"},  // a caron on a consonant too
           {"one`s", "one`s"},                        // an apostrophe before a consonant
           {"one\u00B4s", "one\u00B4s"},
           {"x\u00B4", "x\u00B4"},                       // nothing after it
       }) {
    auto out = merge({item(c.in, 100, 700, 60)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, c.out) << c.in;
  }
}

// A heading set letter-spaced, a space shown between its capitals, reads
// as one word; initials, a list of letters and words among them do not.
TEST(RunMerge, LetterSpacedCapitalsAreOneWord) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"A N E X O ", "ANEXO "},
           {"E X P O N E:", "EXPONE:"},
           {"J R R T", "J R R T"},  // initials: four letters are too few
           {"A B C", "A B C"},
           {"S O L I C I T A  please", "S O L I C I T A  please"},
           {"A  N E X O", "A  N E X O"},  // spaces of their own part words
           {"a n e x o", "a n e x o"},
       }) {
    auto out = merge({item(c.in, 100, 700, 60)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, c.out) << c.in;
  }
}

TEST(RunMerge, EffectiveWidthOfWideSpacedItems) {
  EXPECT_FLOAT_EQ(effective_item_width(item("abcd efgh", 0, 0, 200)), 54.0f);
  EXPECT_FLOAT_EQ(effective_item_width(item("abcdefghi", 0, 0, 200)), 200.0f);
  EXPECT_FLOAT_EQ(effective_item_width(item("abcd \xE6\xBC\xA2", 0, 0, 200)), 200.0f);
}

TEST(RunMerge, NarrowGutterPartsTheColumnsOfALine) {
  // Two columns of 11-point lines (x 67..289.7 and 295.7..518.4) with a
  // 6-unit gutter, closer than the gap the merge bridges: the band of white
  // runs through every line, so each line keeps its two columns apart.
  // Lines across the columns above stop the band but part nothing.
  auto page = [](float gutter, int rows, const char* right_text) {
    std::vector<TextItem> in;
    in.push_back(item("a title line that runs across both of the columns", 67, 720, 451, 11));
    for (int r = 0; r < rows; ++r) {
      const float y = 700 - 16.5f * r;
      in.push_back(item("left column line of words", 67, y, 222.7f, 11));
      in.push_back(item(right_text, 289.7f + gutter, y, 222.7f, 11));
    }
    return merge(in);
  };
  EXPECT_EQ(page(6, 6, "right column line of words").size(), 13u);
  // A single line of two such pieces is no column: it merges.
  EXPECT_EQ(page(6, 1, "right column line of words").size(), 2u);
  // A label or a number beside the gap is no column of prose: it merges too.
  EXPECT_EQ(page(6, 6, "61").size(), 7u);
  // A lone word beside a column's line (a justified line's first word, its
  // wide spaces setting it apart from the next) opens the next column.
  EXPECT_EQ(page(6, 6, "fully").size(), 13u);
  // A gap wider than the merge bridges parts the pieces anyway.
  EXPECT_EQ(page(9, 6, "right column line of words").size(), 13u);
  // Justified lines of which every other one reaches a unit and a half
  // into an 8-unit gutter (its last glyphs set a little wide) still leave
  // the band clear: each line keeps its columns apart.
  std::vector<TextItem> over{
      item("a title line that runs across both of the columns", 67, 720, 451, 11)};
  for (int r = 0; r < 6; ++r) {
    const float y = 700 - 16.5f * r;
    over.push_back(item("left column line of words", 67, y, r % 2 ? 224.2f : 222.7f, 11));
    over.push_back(item("right column line of words", 297.7f, y, 222.7f, 11));
  }
  EXPECT_EQ(merge(over).size(), 13u);

  // Narrow justified columns: each word a piece of its own, its wide spaces
  // (10 units, wider than the merge bridges) setting it apart. The left
  // column's line still reads as one, and the gutter parts it from the
  // right column's first word: nothing merges.
  std::vector<TextItem> in{item("a title line that runs across both of the columns", 67, 720, 300, 11)};
  for (int r = 0; r < 6; ++r) {
    const float y = 700 - 16.5f * r;
    in.push_back(item("boards", 67, y, 40, 11));
    in.push_back(item("along", 117, y, 40, 11));
    in.push_back(item("all", 167, y, 20, 11));
    in.push_back(item("prepared", 193, y, 50, 11));
    in.push_back(item("several", 253, y, 50, 11));
  }
  EXPECT_EQ(merge(in).size(), 31u);
}

TEST(RunMerge, CellGapOverRightAlignedFiguresPartsAHeader) {
  // A table's header line: a cell's words, then 7 units on (closer than the
  // merge bridges) the next cell's. The figures of the rows below end right
  // where the first cell's words do, so the band of white between the cells
  // runs down the table and the two cells stay apart. Figures that end
  // elsewhere leave no such edge: the header merges as one item.
  auto header = [](float figures_end) {
    std::vector<TextItem> in{item("Short Distance for", 274, 720, 103),
                             item("Partial Option", 384, 720, 69)};
    for (int r = 1; r <= 5; ++r) {
      const float y = 720 - 14.0f * r;
      in.push_back(item("110", figures_end - 14, y, 14));
      in.push_back(item("812", 438, y, 14));
    }
    std::vector<std::string> line;
    for (const TextItem& it : merge(in)) {
      if (it.y == 720) line.push_back(it.text);
    }
    return line;
  };
  EXPECT_EQ(header(377), (std::vector<std::string>{"Short Distance for", "Partial Option"}));
  EXPECT_EQ(header(372), (std::vector<std::string>{"Short Distance for Partial Option"}));
}

TEST(RunMerge, LinesTopDown) {
  auto out = merge({item("low", 10, 100, 20), item("a", 10, 700, 5), item("b", 50, 704.9f, 5),
                    item("c", 10, 705.0f, 5)});
  // 704.9 shares the line opened at 700; 705.0 opens one of its own above it.
  EXPECT_EQ(texts(out), (std::vector<std::string>{"c", "b", "a", "low"}));
}

TEST(RunMerge, HebrewLineMergesRightToLeft) {
  auto out = merge({item("\xD7\x91", 99, 300, 1), item("\xD7\x90", 100, 300, 1)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "\xD7\x90\xD7\x91");
  auto ltr = merge({item("b", 99, 300, 1), item("a", 100, 300, 1)});
  EXPECT_EQ(ltr[0].text, "ba");
}

TEST(RunMerge, LatinWordsInAHebrewLineKeepTheirOrder) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const std::string olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
  // Right to left: Hebrew, then "hello world" (drawn left to right), then Hebrew.
  auto out = merge({item(shalom + shalom, 200, 300, 40), item("world", 170, 300, 25),
                    item("hello", 142, 300, 25), item(olam, 100, 300, 38)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, shalom + shalom + " hello world " + olam);

  // A long stretch of numbers reads in order and costs no insert per number.
  const std::size_t n = 100'000;
  std::vector<TextItem> items{item(shalom + shalom + shalom, 1e6f, 300, 60)};
  for (std::size_t k = 0; k < n; ++k) {
    items.push_back(item(std::to_string(k % 10), 1e6f - 9.0f * static_cast<float>(k + 1), 300, 5));
  }
  auto long_line = merge(std::move(items));
  ASSERT_EQ(long_line.size(), 1u);
  const std::string& text = long_line[0].text;
  ASSERT_EQ(text.size(), shalom.size() * 3 + 2 * n);
  EXPECT_EQ(text.substr(shalom.size() * 3, 6), " 9 8 7");
  EXPECT_EQ(text.substr(text.size() - 5), "2 1 0");
}

TEST(RunMerge, SubAndSuperscriptsJoinTheirWord) {
  // Marks set a little smaller (7.2 beside 8.5) and off the baseline join the
  // word they follow; the gap after them decides whether the text on the
  // baseline starts the next word. An ordinal's raised ending stays on its
  // number.
  auto mark = [](std::string text, float x, float dy) { return item(std::move(text), x, 700 + dy, 4, 7.2f); };
  auto word = [](std::string text, float x, float w) { return item(std::move(text), x, 700, w, 8.5f); };
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"exponent", {word("its cm", 100, 24), mark("2", 124.2f, 3.5f), word("total", 130.5f, 20)},
            "its cm2 total"},
           {"index", {word("H", 100, 6), mark("2", 106.1f, -1.7f), word("O rules.", 110.2f, 30)},
            "H2O rules."},
           {"ordinal", {word("the 1", 100, 14), mark("st", 114.1f, 3.5f), word("of May", 120, 24)},
            "the 1st of May"}}) {
    EXPECT_EQ(texts(merge(c.items)), std::vector<std::string>{c.expected}) << c.name;
  }
}

TEST(RunMerge, FootnoteDigitsAttachToWord) {
  struct Case {
    std::string word;
    float size;
    float gap;
    float rise;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"word", 7.4f, 0.5f, 3, {"word12"}},
           {"word.", 6, 0.5f, 3, {"word.", "12"}},
           {"word", 7.6f, 0.5f, 3, {"word", "12"}},
           // A raised number set visibly apart from a word is a mark of its own ...
           {"word", 6, 1.5f, 3, {"word 12"}},
           // ... but not after a symbol of one or two letters (an exponent: "x2", "mc2",
           // "cm2"), nor when it is lowered.
           {"x", 6, 1.5f, 3, {"x12"}},
           {"mc", 6, 1.5f, 3, {"mc12"}},
           {"the", 6, 1.5f, 3, {"the 12"}},
           {"word", 6, 1.5f, -2, {"word12"}},
           // A mark raised after a figure joins it with a space, lest they read as one number.
           {"1,250", 6, 0, 3, {"1,250 12"}},
           {"1,250", 6, 1.5f, 3, {"1,250 12"}}}) {
    auto out = merge({item(c.word, 100, 700, 40), item("12", 140 + c.gap, 700 + c.rise, 6, c.size)});
    EXPECT_EQ(texts(out), c.expected) << c.word << " " << c.size << " " << c.gap << " " << c.rise;
  }
}

TEST(RunMerge, MarkRaisedOverTheNextLineIsPassedOver) {
  // A line of the left column at 710.5 gathers a right-column line at 715
  // and a footnote mark raised over the line below (7.5 under 715, more
  // than a mark rises): the run goes on past the mark, which stays apart.
  auto out = merge({item("left", 10, 710.5f, 50, 9), item("in Figure", 100, 715, 40, 9),
                    item("7", 141, 707.5f, 3.6f, 7.3f), item("4. The", 142, 715, 30, 9)});
  EXPECT_EQ(texts(out), (std::vector<std::string>{"left", "in Figure 4. The", "7"}));
}

TEST(RunMerge, VerticalPageIsTurned) {
  std::vector<TextItem> in = {item("a", 100, 700, 0), item("b", 100, 695, 0)};
  std::vector<PdfRect> rects = {{10, 20, 30, -40, 1}};
  std::vector<PdfSegment> segs = {{1, 2, 3, 4, 1}};
  EXPECT_TRUE(run_page_passes(in, rects, segs, 2, 1));
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].text, "ba");
  EXPECT_FLOAT_EQ(in[0].y, -100.0f);
  EXPECT_FLOAT_EQ(rects[0].x, 20.0f);
  EXPECT_FLOAT_EQ(rects[0].y, -40.0f);
  EXPECT_FLOAT_EQ(rects[0].width, -40.0f);
  EXPECT_FLOAT_EQ(rects[0].height, 30.0f);
  EXPECT_EQ(segs[0].x1, 2.0f);
  EXPECT_EQ(segs[0].y2, -3.0f);
  // One item, or fewer than two thirds vertical: never turned.
  std::vector<TextItem> one = {item("a", 1, 2, 3)};
  EXPECT_FALSE(run_page_passes(one, rects, segs, 5, 0));
  std::vector<TextItem> two = {item("a", 1, 2, 3), item("b", 1, 50, 3)};
  EXPECT_FALSE(run_page_passes(two, rects, segs, 1, 1));
}

TEST(RunMerge, NanPositionsStayApart) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  auto out = merge({item("a", 10, nan, 5), item("b", 15, nan, 5), item("c", 10, 700, 5)});
  EXPECT_EQ(out.size(), 3u);
}

}  // namespace
}  // namespace tarnwick::pdf::text
