#include <gtest/gtest.h>

#include <string_view>

#include "pdf/markdown/chars.hpp"

namespace tarnwick::pdf::markdown {
namespace {

TEST(MarkdownChars, WordsBetweenWhiteSpace) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::string_view first;
  };
  for (const Case& c : {Case{"", 0, ""}, Case{"   ", 0, ""}, Case{"one", 1, "one"},
                        Case{"  two words ", 2, "two"}, Case{"a\u00A0b\tc", 3, "a"},
                        Case{"\u3000全角 text", 2, "全角"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count_words(c.text), c.count);
    EXPECT_EQ(count_words(c.text), split_words(c.text).size());
    EXPECT_EQ(first_word(c.text), c.first);
  }
}

TEST(MarkdownChars, LowerStartsWithAgreesWithLowerCasing) {
  // Non-ASCII text in the prefix is lower-cased in full: "\u212A" (the
  // Kelvin sign) lower-cases to "k", "\u0130" to "i" and a combining dot.
  for (std::string_view text : {"Page 3", "PAGE of", "pag", "", "Pa\u0301ge", "\u212Aey",
                                "\u0130tem", "page\u00E9", "Ünit", "Fig", "TABLE 2"}) {
    for (std::string_view prefix : {"page", "key", "item", "table ", ""}) {
      SCOPED_TRACE(std::string(text) + " / " + std::string(prefix));
      EXPECT_EQ(lower_starts_with(text, prefix), starts_with(lower(text), prefix));
    }
  }
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
