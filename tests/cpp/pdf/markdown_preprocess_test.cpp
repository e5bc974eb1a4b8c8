#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/line_text.hpp"
#include "pdf/markdown/preprocess.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;
using testing::text_line;

// `pages` pages, each with a header line at 780 (from `header`), 12 body
// lines, and a footer line at 30.
std::vector<text::TextLine> document(std::uint32_t pages,
                                     const std::function<std::string(std::uint32_t)>& header,
                                     float header_jitter = 0.0f) {
  std::vector<text::TextLine> lines;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    float jitter = (p % 2 == 0) ? header_jitter : 0.0f;
    lines.push_back(text_line(header(p), 72, 780 + jitter, p));
    for (int i = 0; i < 12; ++i) {
      lines.push_back(text_line("body " + std::to_string(p) + " line " + std::to_string(i), 72,
                                700 - 14 * static_cast<float>(i), p));
    }
    lines.push_back(text_line("Page " + std::to_string(p), 300, 30, p));
  }
  return lines;
}

std::vector<std::string> texts(const std::vector<text::TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(line_text(l, false, false));
  return out;
}

std::size_t count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
}

TEST(NormalizeLineKey, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Annual   Report  12 ", "Annual Report"}, {"12 Annual Report", "Annual Report"},
      {"1. Introduction", ". Introduction"},      {"2024", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_line_key(in), out) << in;
  // Figures change from page to page; where they stand does not.
  EXPECT_EQ(figure_free_key("1ST  PASS PAGES"), figure_free_key("4TH PASS PAGES"));
  EXPECT_EQ(figure_free_key("Appendix 5 Page 8 of 11"), figure_free_key("Appendix 6 Page 1 of 9"));
  EXPECT_NE(figure_free_key("Publication 15 (2013)"), figure_free_key("Publication 15-A."));
  EXPECT_TRUE(is_repeated_char_line("-----"));
  EXPECT_FALSE(is_repeated_char_line("--=--"));
  EXPECT_TRUE(starts_with_list_or_heading_marker("  # Title"));
  EXPECT_TRUE(starts_with_list_or_heading_marker("3 items) here"));
  EXPECT_FALSE(starts_with_list_or_heading_marker(". Introduction"));
}

TEST(PreprocessLines, RunningHeaderKeptOnceOnly) {
  auto lines = document(5, [](std::uint32_t p) { return "Annual Report " + std::to_string(p); });
  auto out = texts(preprocess_lines(lines, 6));
  EXPECT_EQ(count(out, "Annual Report 1"), 1u);
  for (std::uint32_t p = 2; p <= 5; ++p) EXPECT_EQ(count(out, "Annual Report " + std::to_string(p)), 0u);
  // "Page N" has a 4-byte key and is never judged.
  EXPECT_EQ(count(out, "Page 3"), 1u);
  EXPECT_EQ(out.size(), lines.size() - 4);
}

TEST(PreprocessLines, Untouched) {
  auto same = [](std::uint32_t) { return std::string("Annual Report"); };
  // Too few pages for the threshold of 3.
  EXPECT_EQ(preprocess_lines(document(2, same), 3).size(), document(2, same).size());
  EXPECT_EQ(preprocess_lines(document(2, same), 2).size(), document(2, same).size());
  // Marker lines and rows of one character are kept.
  auto marker = [](std::uint32_t) { return std::string("- repeated list entry"); };
  EXPECT_EQ(preprocess_lines(document(5, marker), 6).size(), document(5, marker).size());
  auto dashes = [](std::uint32_t) { return std::string(40, '-'); };
  EXPECT_EQ(preprocess_lines(document(5, dashes), 6).size(), document(5, dashes).size());
  // Heights that wander: a deviation of 50 against a mean span of 800.
  auto jittered = document(6, same, 100.0f);
  EXPECT_EQ(preprocess_lines(jittered, 7).size(), jittered.size());
}

// A slug whose figures change ("1ST PASS PAGES", "4TH PASS PAGES") goes
// once it stands at one height on most pages; on fewer it stays.
TEST(PreprocessLines, FootWithChangingFiguresRemovedOnMostPages) {
  auto slug = [](std::uint32_t p) { return std::string(p % 3 == 0 ? "1ST" : "4TH") + " PASS PAGES"; };
  auto lines = document(6, slug);
  auto out = texts(preprocess_lines(lines, 7));
  EXPECT_EQ(count(out, "4TH PASS PAGES") + count(out, "1ST PASS PAGES"), 1u);
  EXPECT_EQ(out[0], "4TH PASS PAGES");
  // Page 8 of 11: the words recur, the page number alone would not do.
  auto appendix = [](std::uint32_t p) { return "Appendix 5 Page " + std::to_string(p) + " of 11"; };
  EXPECT_EQ(preprocess_lines(document(5, appendix), 6).size(), document(5, appendix).size() - 4);
  // On four pages of ten (under half) the words alone do not make it a
  // running line, though the same text would on as few.
  std::vector<text::TextLine> few = document(10, [](std::uint32_t p) {
    return p <= 4 ? "Table " + std::to_string(p) + " continued below" : "heading " + std::string(p, 'x');
  });
  EXPECT_EQ(preprocess_lines(few, 11).size(), few.size());
}

TEST(PreprocessLines, SplitHeaderRemovedAsRow) {
  std::vector<text::TextLine> lines;
  for (std::uint32_t p = 1; p <= 4; ++p) {
    lines.push_back(text_line("Acme", 72, 780, p));
    lines.push_back(text_line("Reports", 400, 780, p));
    for (int i = 0; i < 12; ++i) {
      lines.push_back(text_line("text " + std::to_string(p * 100 + static_cast<std::uint32_t>(i)),
                                72, 700 - 14 * static_cast<float>(i), p));
    }
  }
  auto out = texts(preprocess_lines(lines, 5));
  EXPECT_EQ(count(out, "Acme"), 1u);
  EXPECT_EQ(count(out, "Reports"), 1u);
  EXPECT_EQ(out[0], "Acme");
  EXPECT_EQ(out[1], "Reports");
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
