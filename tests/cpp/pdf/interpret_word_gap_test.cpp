/*
 * Checks the gap, in font sizes, beyond which a page's items count as separate words, and the
 * removal of the spaces that letter-spaced text carries between its letters. Rows of items with
 * chosen gaps go straight to the threshold function or through the repair. The repair edits the
 * texts in place and may store a threshold under the page number in a map the caller owns. Tests
 * that expect 0.1 cover pages whose gaps give no usable measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item_fixtures.hpp"
#include "pdf/interpret/word_gap.hpp"

namespace tarnwick::pdf::text {
namespace {

TextItem item(std::string text, float x, float width = 10.0f, float size = 10.0f) {
  return pdf::testing::placed_item(std::move(text), x, 0.0f, width, size);
}

// n + 1 items of width 10 and size 10 separated by `gaps` (in font sizes).
std::vector<TextItem> spaced(const std::vector<float>& gaps, const std::string& text = "word") {
  std::vector<TextItem> items;
  float x = 0.0f;
  items.push_back(item(text, x));
  for (float g : gaps) {
    // A gap of 0.6 puts the next item 16 units on: 10 for the width, then 0.6 of size 10.
    x += 10.0f + g * 10.0f;
    items.push_back(item(text, x));
  }
  return items;
}

TEST(WordGap, Threshold) {
  // The result is 1.55 times the deciding gap, 0.6 x 1.55 = 0.93, but at most 2: gaps of 2.0 would
  // otherwise give 3.1.
  EXPECT_NEAR(word_gap_threshold(spaced(std::vector<float>(8, 0.6f))), 0.93f, 1e-4);
  EXPECT_FLOAT_EQ(word_gap_threshold(spaced(std::vector<float>(8, 2.0f))), 2.0f);
  EXPECT_NEAR(word_gap_threshold(spaced(std::vector<float>(8, 0.4f))), 0.62f, 1e-4);
  // The fifth of eight sorted samples decides.
  EXPECT_NEAR(word_gap_threshold(spaced({0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f})), 1.55f,
              1e-4);
  std::vector<float> low(8, 0.6f);
  // One sample under 0.4 is enough to drop the whole page to 0.1, though the other seven agree.
  low[3] = 0.39f;
  EXPECT_FLOAT_EQ(word_gap_threshold(spaced(low)), 0.1f);
  EXPECT_FLOAT_EQ(word_gap_threshold(spaced(std::vector<float>(7, 0.6f))), 0.1f);
  // Gaps beside East Asian text, wider than 3 sizes or negative are no samples.
  EXPECT_FLOAT_EQ(word_gap_threshold(spaced(std::vector<float>(8, 0.6f), "\xE6\xBC\xA2")), 0.1f);
  EXPECT_FLOAT_EQ(word_gap_threshold(spaced(std::vector<float>(8, 3.5f))), 0.1f);
  EXPECT_FLOAT_EQ(word_gap_threshold(spaced(std::vector<float>(8, -0.5f))), 0.1f);
  // A zero-width item starts no sample.
  auto items = spaced(std::vector<float>(8, 0.6f));
  // Nine items make eight gaps; losing the first leaves seven, one too few.
  items[0].width = 0.0f;
  EXPECT_FLOAT_EQ(word_gap_threshold(items), 0.1f);
}

TEST(WordGap, SingleSpacedItemsNeedFiveLettersAndLowercase) {
  std::vector<TextItem> items = {item("H e l l o", 0), item("T E S T S", 100),
                                 item("two words", 200), item("and more", 300),
                                 item("last one", 400)};
  std::map<std::uint32_t, float> gaps;
  // Only two of five items are spaced out, so each is judged by itself and no threshold is stored.
  repair_letter_spacing(items, 1, gaps);
  EXPECT_EQ(items[0].text, "Hello");
  EXPECT_EQ(items[1].text, "T E S T S");
  EXPECT_EQ(items[2].text, "two words");
  EXPECT_TRUE(gaps.empty());

  // Accented capitals collapse where the plain capitals of "T E S T S" did not.
  std::vector<TextItem> caps = {item("\xC3\x89 T \xC3\x89 S T", 0), item("a b c d", 50),
                                item("x y", 90)};
  repair_letter_spacing(caps, 1, gaps);
  EXPECT_EQ(caps[0].text, "\xC3\x89T\xC3\x89ST");
  EXPECT_EQ(caps[1].text, "a b c d");  // four letters only
}

TEST(WordGap, LetterSpacedPageCollapsesAllAndStoresThreshold) {
  // Four of six candidates are letter-spaced; a tab inside one survives.
  std::vector<TextItem> items = {item("A B C", 0),       item("\tD E F", 20),
                                 item("G H I", 40),      item("J K L", 60),
                                 item("plain text", 80), item("more text", 100)};
  std::map<std::uint32_t, float> gaps;
  repair_letter_spacing(items, 3, gaps);
  EXPECT_EQ(items[0].text, "ABC");
  EXPECT_EQ(items[1].text, "\tDEF");
  EXPECT_EQ(items[3].text, "JKL");
  EXPECT_EQ(items[4].text, "plain text");
  EXPECT_TRUE(gaps.empty());  // fewer than 8 gaps measured

  // Ten items give nine gaps, enough to measure.
  auto many = spaced(std::vector<float>(9, 0.6f), "a b c");
  repair_letter_spacing(many, 3, gaps);
  EXPECT_EQ(many[0].text, "abc");
  // Indexing the map would insert a zero for an absent page, so its entry is checked first.
  ASSERT_EQ(gaps.count(3), 1u);
  EXPECT_NEAR(gaps[3], 0.93f, 1e-4);
}

TEST(WordGap, PageOfSingleLetters) {
  // Single letters hold no spaces to remove, yet the page still gets its threshold.
  auto letters = spaced(std::vector<float>(11, 0.6f), "x");
  std::map<std::uint32_t, float> gaps;
  repair_letter_spacing(letters, 2, gaps);
  EXPECT_NEAR(gaps.at(2), 0.93f, 1e-4);
}

}  // namespace
}  // namespace tarnwick::pdf::text
