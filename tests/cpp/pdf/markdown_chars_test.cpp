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

}  // namespace
}  // namespace tarnwick::pdf::markdown
