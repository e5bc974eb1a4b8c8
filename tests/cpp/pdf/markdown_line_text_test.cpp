/*
 * Pins how the text of one line is put together from its placed items. Most of the weight is on
 * needs_space, which takes the previous item, the next item, the text written so far and the
 * line's word gap, and answers whether a space goes between them. The line_text tests then run
 * whole lines through the same joining, with the emphasis marks switched on or off. Positions are
 * in page units and items are size 10 unless a case says otherwise, so a gap of 3 is 0.3 of the
 * type size.
 */
#include <gtest/gtest.h>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/line_text.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::styled;

struct JoinCase {
  const char* name;
  text::TextItem prev;
  text::TextItem cur;
  float word_gap;
  bool space;
};

// The gap is the next item's x less the previous item's right end. With word_gap 0.6 at size 10,
// gaps of 5 and 7 fall on either side of 0.6 * 10 = 6. With 0.1 a gap of 1.5 still joins, so the
// limit there is not simply word_gap times the size. Items of width 0 have no right end to measure
// from, and their cases pin the outcome by distance between starts.
TEST(NeedsSpace, Table) {
  auto with_font = [](text::TextItem it, const char* font) {
    it.font_name = font;
    return it;
  };
  auto raised = [](text::TextItem it, float dy, float size) {
    it.y += dy;
    it.font_size = size;
    return it;
  };
  const JoinCase cases[] = {
      {"lower-case words 3 apart", item("Hello", 0, 0, 30), item("world", 33, 0, 30), 0.1f, true},
      {"lower-case words 1.5 apart", item("Hello", 0, 0, 30), item("world", 31.5f, 0, 30), 0.1f,
       false},
      {"comma after a word", item("word", 0, 0, 24), item(",", 40, 0, 3), 0.1f, false},
      {"opening parenthesis follows the gap", item("word", 0, 0, 24), item("(x)", 27, 0, 18),
       0.1f, true},
      {"thousands", item("1,", 0, 0, 10), item("000", 11, 0, 18), 0.1f, false},
      {"decimal point closes", item("3", 0, 0, 6), item(".14", 20, 0, 18), 0.1f, false},
      {"colon then number", item("Total:", 0, 0, 36), item("42", 36, 0, 12), 0.1f, true},
      {"superscript", item("x", 0, 0, 6), raised(item("2", 8, 0, 4, 6), 3, 6), 0.1f, false},
      {"closing punctuation at any gap", item("left", 0, 0, 24), item(".x", 100, 0, 12), 0.1f,
       false},
      {"more than three sizes apart", item("ab", 0, 0, 12), item("cd", 43, 0, 12), 0.6f, true},
      {"overlap by more than a size", item("abc", 0, 0, 40), item("def", 20, 0, 18), 0.6f, true},
      {"C0 font, two words, touching", with_font(item("two words", 0, 0, 54), "C0_F1"),
       item("next", 54, 0, 24), 0.1f, true},
      {"C0 font, three words, touching", with_font(item("one two three", 0, 0, 78), "C0_F1"),
       item("next", 78, 0, 24), 0.1f, false},
      {"no width: camel then Case", item("camel", 0, 0, 0), item("Case", 22.5f, 0, 0), 0.1f,
       true},
      {"no width: lower fragments close", item("ab", 0, 0, 0), item("cd", 9.3f, 0, 0), 0.1f,
       false},
      {"no width: lower fragments at 0.8 unit", item("ab", 0, 0, 0), item("cd", 13.0f, 0, 0),
       0.1f, true},
      {"wide word gap", item("Hello", 0, 0, 30), item("world", 35, 0, 30), 0.6f, false},
      {"wide word gap, past it", item("Hello", 0, 0, 30), item("world", 37, 0, 30), 0.6f, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(needs_space(c.prev, c.cur, c.prev.text, c.word_gap), c.space) << c.name;
  }
}

// The gap is 60 - 24 = 36, well past any word gap, so a refusal must come from the characters. The
// third argument differs from the first item's own text to show that the end of the text written
// so far counts. The last check is the control: the same gap with nothing against it gives a
// space.
TEST(NeedsSpace, Vetoes) {
  auto a = item("word", 0, 0, 24);
  EXPECT_FALSE(needs_space(a, item("next", 60, 0, 24), "text-", 0.1f));
  EXPECT_FALSE(needs_space(a, item("next", 60, 0, 24), "text ", 0.1f));
  EXPECT_FALSE(needs_space(a, item(" next", 60, 0, 24), "text", 0.1f));
  EXPECT_FALSE(needs_space(a, item("-", 60, 0, 6), "word", 0.1f));
  EXPECT_TRUE(needs_space(a, item("next", 60, 0, 24), "word", 0.1f));
}

TEST(LineText, Plain) {
  EXPECT_EQ(line_text(line({}), false, false), "");
  auto l = line({item("Hello", 0, 0, 30), item("world", 33, 0, 30), item(".", 63, 0, 3)});
  EXPECT_EQ(line_text(l, false, false), "Hello world.");
}

TEST(LineText, EmphasisMarks) {
  auto l = line({styled(item("Important", 0, 0, 54), true, false), item("note", 60, 0, 24)});
  EXPECT_EQ(line_text(l, true, true), "**Important** note");
  EXPECT_EQ(line_text(l, false, false), "Important note");
  // A run of spaces writes nothing; bold and italic nest bold outside.
  auto m = line({styled(item("both", 0, 0, 24), true, true), item("   ", 30, 0, 6),
                 styled(item("it", 40, 0, 12), false, true)});
  // Italic runs on from the first item to the last, so the bold pair closes right after "both" and
  // the single asterisk waits for the end of the line.
  EXPECT_EQ(line_text(m, true, true), "***both** it*");
}

// The underscore is part of the prefix: "C2_" alone passes, "C0" without it does not.
TEST(LineText, C0C2Prefix) {
  EXPECT_TRUE(has_c0_c2_font_prefix("C0_x"));
  EXPECT_TRUE(has_c0_c2_font_prefix("C2_"));
  EXPECT_FALSE(has_c0_c2_font_prefix("C1_x"));
  EXPECT_FALSE(has_c0_c2_font_prefix("C0"));
  EXPECT_TRUE(is_cjk_char(U'漢'));
  EXPECT_FALSE(is_cjk_char(U'a'));
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
