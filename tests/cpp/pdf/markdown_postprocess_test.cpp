/*
 * Runs whole Markdown strings through postprocess_markdown and compares the complete result, so a
 * change in one repair shows up wherever it touches another. The first two tables use the default
 * options, where joining spaced hyphens, removing page numbers and linking addresses are on. A
 * further test turns those three off, and the last one checks the page number test on bare lines,
 * apart from the blank lines or rules that decide whether such a line is dropped.
 */
#include <gtest/gtest.h>

#include "pdf/markdown/postprocess.hpp"

namespace tarnwick::pdf::markdown {
namespace {

std::string run(std::string text) { return postprocess_markdown(std::move(text), MarkdownOptions{}); }

// The result ends in one newline even for empty input, and a run of blank lines shrinks to one. In
// "a - b - c" the first join uses up the "b", so the second hyphen keeps its spaces. A number goes
// when blank lines part it from the text or a rule follows it, but stays between two lines of
// prose. Trimming the whole text takes the indent of a first line, while a later line keeps its
// own.
TEST(Postprocess, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "\n"},
      {"  \n\n text \n\n", "text\n"},
      {"Chapter 1 ..... 5", "Chapter 1 ... 5\n"},
      {"Wait...", "Wait...\n"},
      {"a well - known fact", "a well-known fact\n"},
      {"a - b - c", "a-b - c\n"},
      {"1 - 2", "1 - 2\n"},
      {"ação - única", "ação-única\n"},
      {"Para\n\n12\n\nNext", "Para\n\nNext\n"},
      {"line one\n12\nline two", "line one\n12\nline two\n"},
      {"Para\n\nPage 3 of 10\n\nNext", "Para\n\nNext\n"},
      {"Para\n\n3 of 10\n\nNext", "Para\n\nNext\n"},
      {"Para\n\n- 7 -\n\nNext", "Para\n\nNext\n"},
      {"Para\n\n12345\n\nNext", "Para\n\n12345\n\nNext\n"},
      {"text\n42\n---\nmore", "text\n---\nmore\n"},
      {"text\n42\n\n---", "text\n\n---\n"},
      {"See https://example.com/a.", "See [https://example.com/a](https://example.com/a).\n"},
      {"[site](https://example.com)", "[site](https://example.com)\n"},
      {"[see https://example.com", "[see https://example.com\n"},
      {"(http://x.org/p), next", "([http://x.org/p](http://x.org/p)), next\n"},
      {"http://", "http://\n"},
      {"a\n\n\n\n\nb", "a\n\nb\n"},
      {"    indented  text   here", "indented text here\n"},
      {"x\n    code  spaced", "x\n    code spaced\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(run(in), out) << in;
}

TEST(Postprocess, TableCellsKeepTheirText) {
  const std::pair<const char*, const char*> cases[] = {
      // Running-text repairs leave table rows alone; only space runs shrink.
      {"|Victoria - PJ|Chapter 1 ..... 5|a  b|\n|---|---|---|",
       "|Victoria - PJ|Chapter 1 ..... 5|a b|\n|---|---|---|\n"},
      // ...and still apply to the text around them.
      {"Victoria - PJ\n|x - y|\nwell - known", "Victoria-PJ\n|x - y|\nwell-known\n"},
      // Joins follow one another, after and before letters beyond ASCII,
      // but a letter already joined joins nothing more.
      {"a - b - c, caf\u00E9 - bar, x - \u00E9t\u00E9 - y, 1 - 2", "a-b - c, caf\u00E9-bar, x-\u00E9t\u00E9-y, 1 - 2\n"},
      // An address ends at the bar of its cell, escaped or not.
      {"|https://example.com/a|ok|",
       "|[https://example.com/a](https://example.com/a)|ok|\n"},
      {"|see http://x.org/p\\|q|", "|see [http://x.org/p](http://x.org/p)\\|q|\n"},
      {"at https://x.org/a|b", "at [https://x.org/a](https://x.org/a)|b\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(run(in), out) << in;
}

// The input holds one candidate for each switch, so the added final newline is the sole change
// left.
TEST(Postprocess, SwitchesOff) {
  MarkdownOptions off;
  off.join_spaced_hyphens = false;
  off.remove_page_numbers = false;
  off.link_urls = false;
  EXPECT_EQ(postprocess_markdown("well - known\n\n12\n\nhttp://a.b", off),
            "well - known\n\n12\n\nhttp://a.b\n");
}

// This looks at the words alone: "12" passes here, yet postprocessing keeps it between two lines
// of prose. Case does not matter, "Page" must end as a word, and dashes need a figure between
// them.
TEST(PageNumberLine, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"12", true},         {"12345", false},    {"Page", true},       {"page 4", true},
      {"PAGE 2 OF 9", true}, {"Page of", true},  {"Pages", false},     {"Paged view", false},
      {"3 of 10", true},    {"x of 10", false},  {"-7-", true},        {"- -", false},
      {"", false},          {"Page 1 of", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_page_number_line(text), expected) << text;
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
