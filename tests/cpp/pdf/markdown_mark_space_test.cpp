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
  // A mark is a word of its own beside a word or a figure, however tight it
  // is set ("CO" and "2", "x" and "2", "10" and "6"); after punctuation, and
  // before it, the gap decides as between any two items.
  EXPECT_TRUE(needs_space(mark, item("used", 105.4f, 0, 50, 9), "AFM 14", 0.1f));
  EXPECT_FALSE(needs_space(mark, item(",", 105.4f, 0, 3, 9), "AFM 14", 0.1f));
  for (auto [before, mark_text, x, space] :
       {std::tuple{"AFM", "14", 96.2f, true}, {"x", "2", 97.5f, true}, {"10", "6", 96.2f, true},
        {"AFM", "a", 97.5f, true}, {"AFM,", "14", 96.2f, false}}) {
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
