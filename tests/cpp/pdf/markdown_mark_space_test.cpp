// Spaces around raised or lowered marks in smaller type (footnote numbers).
#include <gtest/gtest.h>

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
  // "AFM" (size 9), a footnote "14" (size 7, raised 2.3) 1.5 after it, then "used" 2.5 on.
  auto word = item("AFM", 0, 0, 96, 9);
  auto mark = shifted(item("14", 97.5f, 0, 7.8f, 9), 2.3f, 7);
  auto next = item("used", 107.8f, 0, 50, 9);
  EXPECT_FALSE(needs_space(word, mark, "AFM", 0.1f));
  EXPECT_TRUE(needs_space(mark, next, "AFM14", 0.1f));
  // A word set right against the mark still joins it.
  EXPECT_FALSE(needs_space(mark, item("used", 105.4f, 0, 50, 9), "AFM14", 0.1f));
  // A small shifted item far along the line is not a mark of the word before it.
  EXPECT_TRUE(needs_space(item("06AUP1", 0, 0, 24, 6.5f), shifted(item("EP06", 168, 0, 0, 6.5f), -2, 4),
                          "06AUP1", 0.1f));
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
