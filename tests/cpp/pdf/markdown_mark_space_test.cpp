// Spaces around raised or lowered marks in smaller type (footnote numbers).
#include <gtest/gtest.h>

#include <tuple>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/line_text.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;

text::TextItem shifted(text::TextItem it, float dy, float size) {
  it.y += dy;
  it.font_size = size;
  return it;
}

TEST(NeedsSpace, AroundSmallMarks) {
  // "AFM" (size 9), a footnote "14" (size 7, raised 2.3) 1.5 after it, then "used" 2.5 on:
  // a reader sees a word, a raised number and the next word.
  auto word = item("AFM", 0, 0, 96, 9);
  auto mark = shifted(item("14", 97.5f, 0, 7.8f, 9), 2.3f, 7);
  auto next = item("used", 107.8f, 0, 50, 9);
  EXPECT_TRUE(needs_space(word, mark, "AFM", 0.1f));
  EXPECT_TRUE(needs_space(mark, next, "AFM 14", 0.1f));
  // The text after a mark is spaced by its gap at its own size: set right
  // against the mark it joins it ("CO", "2", "rose" reads "CO2rose" only
  // when nothing parts them).
  EXPECT_FALSE(needs_space(mark, item("used", 105.4f, 0, 50, 9), "AFM 14", 0.1f));
  EXPECT_FALSE(needs_space(mark, item(",", 105.4f, 0, 3, 9), "AFM 14", 0.1f));
  // A mark set tight against the word, or after punctuation or a symbol of
  // one or two letters, belongs to what it follows ("mc2", "CO2"); a raised
  // number after a figure stays apart, lest the two read as one other number.
  for (auto [before, mark_text, x, space] :
       {std::tuple{"AFM", "14", 96.2f, false}, {"x", "2", 97.5f, false}, {"mc", "2", 97.5f, false},
        {"10", "6", 96.2f, true},
        {"AFM", "a", 97.5f, false}, {"AFM,", "14", 96.2f, false}}) {
    EXPECT_EQ(needs_space(item(before, 0, 0, 96, 9), shifted(item(mark_text, x, 0, 4, 9), 2.3f, 7),
                          before, 0.1f),
              space)
        << before << " " << mark_text;
  }
  // A small shifted item far along the line is not a mark of the word before it.
  EXPECT_TRUE(needs_space(item("06AUP1", 0, 0, 24, 6.5f), shifted(item("EP06", 168, 0, 0, 6.5f), -2, 4),
                          "06AUP1", 0.1f));
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
