/*
 * Tests small shared helpers: default column names, the placeholder document for CSV, parsing of
 * Markdown style names together with the RenderSettings defaults, and the trimming of Unicode
 * white space.
 */
#include "core/ir.hpp"

#include <gtest/gtest.h>

#include "core/render_settings.hpp"
#include "core/text.hpp"

namespace tarnwick::core {
namespace {

TEST(Ir, DefaultColumnNames) {
  EXPECT_TRUE(default_column_names(0).empty());
  EXPECT_EQ(default_column_names(1), std::vector<std::string>{"Col1"});
  // Names count from 1 without zero padding, so index 9 holds "Col10".
  auto twelve = default_column_names(12);
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve[0], "Col1");
  EXPECT_EQ(twelve[9], "Col10");
  EXPECT_EQ(twelve[11], "Col12");
}

TEST(Ir, CsvPlaceholderIsOneEmptySheet) {
  DocumentIr doc = csv_placeholder_document();
  EXPECT_EQ(doc.kind, IrKind::Xlsx);
  EXPECT_FALSE(doc.properties);
  EXPECT_FALSE(doc.pdf);
  ASSERT_EQ(doc.sheets.size(), 1u);
  EXPECT_EQ(doc.sheets[0].name, "Sheet1");
  EXPECT_TRUE(doc.sheets[0].tables.empty());
  EXPECT_TRUE(doc.slides.empty());
  EXPECT_TRUE(doc.sections.empty());
}

TEST(RenderSettings, StyleNames) {
  struct Case {
    const char* text;
    std::optional<MarkdownStyle> want;
  };
  // White space is trimmed at the ends only, ASCII case is ignored, and "llm-compact" passes with
  // a hyphen or an underscore as another name for compact.
  const Case cases[] = {
      {"compact", MarkdownStyle::compact},
      {" Human\t", MarkdownStyle::human},
      {"LLM-Compact", MarkdownStyle::compact},
      {"llm_compact", MarkdownStyle::compact},
      {"\xc2\xa0human\xe3\x80\x80", MarkdownStyle::human},  // U+00A0, U+3000
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"humane", std::nullopt},
      {"h u m a n", std::nullopt},
      {"\xc4\xb0human", std::nullopt},  // only ASCII folds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_markdown_style_name(c.text), c.want) << c.text;
  }
  RenderSettings d;
  EXPECT_FALSE(d.include_document_properties);
  EXPECT_TRUE(d.include_headers_footers && d.include_formulas && d.include_frontmatter &&
              d.use_first_row_as_header);
  EXPECT_EQ(d.markdown_style, MarkdownStyle::compact);
}

TEST(Text, TrimUnicodeWhiteSpace) {
  // Trimming takes whole UTF-8 sequences at both ends: the three-byte U+202F goes, while the space
  // between x and y stays.
  EXPECT_EQ(trim_unicode_white_space(" \t\n\v\f\r x y \xe2\x80\xaf"), "x y");
  EXPECT_EQ(trim_unicode_white_space("\xc2\x85\xe1\x9a\x80\xe2\x80\x8a"), "");
  // U+200B (zero width space) is not White_Space.
  EXPECT_EQ(trim_unicode_white_space("\xe2\x80\x8bx"), "\xe2\x80\x8bx");
  // A lone continuation byte or truncated sequence is never trimmed.
  EXPECT_EQ(trim_unicode_white_space("x\xa0"), "x\xa0");
  // These are the first two bytes of U+3000; without the third they form no character and stay.
  EXPECT_EQ(trim_unicode_white_space("\xe3\x80"), "\xe3\x80");
}

}  // namespace
}  // namespace tarnwick::core
