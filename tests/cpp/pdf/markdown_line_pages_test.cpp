// A document's lines held page by page: packed or not, the pages give their
// lines back as they were put, and the Markdown written from them is the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/convert.hpp"
#include "pdf/markdown/line_pages.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::styled;
using testing::text_line;

// Pages of prose with a drop cap, a heading broken over two lines, a short
// heading, a list that goes on over a page break and a page without lines.
std::vector<text::TextLine> document() {
  std::vector<text::TextLine> lines;
  lines.push_back(text_line("he first page opens with a letter set large", 100, 700));
  lines.push_back(text_line("T", 72, 700, 1, 36));
  for (std::uint32_t page = 1; page <= 6; ++page) {
    if (page == 4) continue;
    lines.push_back(line({styled(item("A heading set over", 72, 660, 160, 16, page), true, false)}));
    lines.push_back(line({styled(item("two lines", 72, 642, 80, 16, page), true, false)}));
    for (int k = 0; k < 8; ++k) {
      const float y = 620.0f - 12.0f * static_cast<float>(k);
      lines.push_back(text_line("running text of the page that goes on and on " + std::to_string(k), 72, y, page));
    }
    lines.push_back(text_line("Short Heading", 72, 480, page));
    lines.back().rise = 2.5f;
    lines.back().drop = 1.5f * static_cast<float>(page);
    lines.push_back(text_line("- an item of a list at the foot of the page", 72, 400, page));
    lines.push_back(text_line("that wraps onto the next line", 80, 388, page));
  }
  return lines;
}

TEST(LinePages, PagesComeBackAsPut) {
  const std::vector<text::TextLine> lines = document();
  for (bool packed : {false, true}) {
    LinePages pages = LinePages::of(lines, packed);
    ASSERT_EQ(pages.size(), 5u) << packed;
    std::size_t at = 0;
    for (std::size_t s = 0; s < pages.size(); ++s) {
      const std::vector<text::TextLine> copy = pages.copy(s);
      std::vector<text::TextLine> taken = pages.take(s);
      ASSERT_EQ(taken.size(), pages.line_count(s));
      EXPECT_EQ(pages.page(s), lines[at].page);
      for (const auto& l : taken) {
        const text::TextLine& want = lines[at++];
        EXPECT_EQ(l.page, want.page);
        EXPECT_EQ(l.y, want.y);
        EXPECT_EQ(l.word_gap, want.word_gap);
        EXPECT_EQ(l.rise, want.rise);
        EXPECT_EQ(l.drop, want.drop);
        ASSERT_EQ(l.items.size(), want.items.size());
        EXPECT_EQ(l.items[0].text, want.items[0].text);
      }
      EXPECT_EQ(copy.size(), taken.size());
      taken.pop_back();
      pages.put(s, std::move(taken));
      EXPECT_EQ(pages.take(s).size(), copy.size() - 1);
    }
    EXPECT_EQ(at, lines.size());
  }
}

TEST(LinePages, PackedPagesWriteTheSameMarkdown) {
  const std::vector<text::TextLine> lines = document();
  SizeTally tally;
  for (const auto& l : lines) tally.add(SizeTally::of(l));
  const std::string held = convert_lines(lines, {}, {}, {}, {}, nullptr);
  EXPECT_EQ(convert_pages(LinePages::of(lines, true), tally, {}, {}, {}, {}, {}, nullptr, false), held);
  // The drop cap, the joined heading and the list over the break are there.
  EXPECT_NE(held.find("The first page"), std::string::npos) << held;
  EXPECT_NE(held.find("A heading set over two lines"), std::string::npos) << held;
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
