#include <gtest/gtest.h>

#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/convert.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::text_line;

std::string convert(std::vector<text::TextLine> lines, BlocksByPage tables = {},
                    BlocksByPage images = {}, const MarkdownOptions& options = {}) {
  return convert_lines(std::move(lines), options, std::move(tables), std::move(images), {}, nullptr);
}

TEST(ConvertLines, Empty) {
  EXPECT_EQ(convert({}), "");
}

TEST(ConvertLines, PagesParagraphsAndLists) {
  std::vector<text::TextLine> lines{
      text_line("Hello world", 72, 700), text_line("second line", 72, 688),
      text_line("- one", 72, 700, 2),    text_line("- two", 72, 688, 2),
      text_line("• three", 72, 676, 2),
  };
  EXPECT_EQ(convert(lines),
            "<!-- Page 1 -->\n\nHello world second line\n\n<!-- Page 2 -->\n\n- one\n- two\n- "
            "three\n");
  MarkdownOptions no_markers;
  no_markers.page_markers = false;
  EXPECT_EQ(convert(lines, {}, {}, no_markers),
            "Hello world second line\n\n- one\n- two\n- three\n");
}

TEST(ConvertLines, BlocksGoAboveTheFirstLineBelowThem) {
  BlocksByPage tables;
  tables[1].push_back({650, "| a |\n|---|\n"});
  tables[1].push_back({600, "| b |\n|---|\n"});  // same y as the line: waits for the flush
  std::vector<text::TextLine> lines{text_line("Above text", 72, 700),
                                    text_line("Below text", 72, 600)};
  EXPECT_EQ(convert(lines, tables),
            "<!-- Page 1 -->\n\nAbove text\n\n| a |\n|---|\n\nBelow text\n\n| b |\n|---|\n");
}

TEST(ConvertLines, BlocksOfPagesWithoutLines) {
  BlocksByPage tables;
  tables[2].push_back({500, "| t |\n|---|\n"});
  BlocksByPage images;
  images[2].push_back({700, "![Image: x](image)\n"});
  images[5].push_back({700, "![Image: y](image)\n"});
  std::vector<text::TextLine> lines{text_line("One text", 72, 700, 1),
                                    text_line("Three text", 72, 700, 3)};
  EXPECT_EQ(convert(lines, tables, images),
            "<!-- Page 1 -->\n\nOne text\n\n<!-- Page 2 -->\n\n| t |\n|---|\n\n![Image: "
            "x](image)\n\n<!-- Page 3 -->\n\nThree text\n\n<!-- Page 5 -->\n\n![Image: "
            "y](image)\n");
  // No lines at all: the blocks alone under their pages' markers, tables
  // before images.
  EXPECT_EQ(convert({}, tables, images),
            "<!-- Page 2 -->\n\n| t |\n|---|\n\n![Image: x](image)\n\n<!-- Page 5 "
            "-->\n\n![Image: y](image)\n");
}

TEST(ConvertLines, CodeFontsAndTableOfContents) {
  auto code = [](const char* t, float y) {
    auto l = text_line(t, 72, y);
    l.items[0].font_name = "CourierNew";
    return l;
  };
  std::vector<text::TextLine> lines{
      text_line("Intro text", 72, 700), text_line("Chapter 1 ..... 5", 72, 688),
      text_line("Chapter 2 ..... 9", 72, 676), code("int  x = 1;", 664),
      code("return x;", 652), text_line("After the code", 72, 640)};
  EXPECT_EQ(convert(lines),
            "<!-- Page 1 -->\n\nIntro text\nChapter 1 ... 5\nChapter 2 ... 9\n\n```\nint x = "
            "1;\nreturn x;\n```\n\nAfter the code\n");
}

TEST(ConvertLines, HeadingsBySize) {
  std::vector<text::TextLine> lines{text_line("Big Title Here", 72, 750, 1, 24)};
  for (int i = 0; i < 6; ++i) {
    lines.push_back(text_line("body text line", 72, 700 - 12 * static_cast<float>(i)));
  }
  std::string md = convert(lines);
  EXPECT_EQ(md.substr(0, 35), "<!-- Page 1 -->\n\n# Big Title Here\n\n");
}

TEST(ConvertLines, BoldBulletBecomesHyphenItem) {
  auto l = line({testing::styled(item("• Bold item", 72, 700, 60), true, false)});
  EXPECT_EQ(convert({l}), "<!-- Page 1 -->\n\n- **Bold item**\n");
  EXPECT_EQ(convert({text_line("1. First", 72, 700)}), "<!-- Page 1 -->\n\n1. First\n");
}

TEST(ConvertLines, SplitPageColumnJumpStartsAParagraph) {
  std::vector<text::TextLine> lines{text_line("left column text", 72, 700),
                                    text_line("right column text", 320, 700)};
  EXPECT_EQ(convert_lines(lines, {}, {}, {}, {1}, nullptr),
            "<!-- Page 1 -->\n\nleft column text\n\nright column text\n");
  EXPECT_EQ(convert(lines), "<!-- Page 1 -->\n\nleft column text right column text\n");
}

TEST(ConvertLines, OverusedHeadingRoleIsNoHeading) {
  auto tagged = [](int h2_every) {
    StructRoleMap roles;
    std::vector<text::TextLine> lines;
    for (int i = 0; i < 20; ++i) {
      auto it = item("tagged line " + std::to_string(i), 72, 700 - 12 * static_cast<float>(i), 70);
      it.mcid = i;
      roles[1][i] = StructRole::standard(i % h2_every == 0 ? StructRole::Kind::H2
                                                           : StructRole::Kind::P);
      lines.push_back(line({it}));
    }
    return convert_lines(lines, {}, {}, {}, {}, &roles);
  };
  std::string trusted = tagged(7);  // 3 of 20 lines are H2
  EXPECT_NE(trusted.find("## tagged line 7\n"), std::string::npos) << trusted;
  std::string overused = tagged(5);  // 4 of 20
  EXPECT_EQ(overused.find("## "), std::string::npos) << overused;
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
