#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/interpret/unicode.hpp"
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

TEST(MarkdownChars, HanAndKanaCountAWordForEachCharacter) {
  struct Case {
    std::string_view text;
    std::size_t count;
  };
  // Hangul is written with spaces between words: its words count as usual,
  // and so do full-width Latin letters. Han counts beyond its main block.
  for (const Case& c : {Case{"two words", 2}, Case{"教育经历", 4}, Case{"测试", 2}, Case{"微软 培训课程", 6},
                        Case{"项目名称一1", 6}, Case{"Geomagic进行成果", 5}, Case{"ひらがな", 4},
                        Case{"서비스 제공 기준", 3}, Case{"\u3400\u4DB5", 2}, Case{"ラーメン", 4},
                        Case{"\uFF21\uFF22\uFF23 \uFF24\uFF25", 2}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count_reading_words(c.text), c.count);
  }
  EXPECT_EQ(count_reading_words("项目经验项目经验项目经验", 3), 3u);
}

TEST(MarkdownChars, VisibleCharactersAndLastWord) {
  // Every ASCII byte at every offset of an eight-byte stretch, and text
  // with characters beyond ASCII (a no-break space is white space) and a
  // stray continuation byte between ASCII stretches.
  std::string ascii;
  for (int b = 0; b < 128; ++b) ascii.push_back(static_cast<char>(b));
  std::vector<std::string> texts;
  for (std::size_t lead = 0; lead < 8; ++lead) texts.push_back(std::string(lead, 'x') + ascii + ascii);
  texts.push_back("caf\u00E9 au lait\u00A0\u00A0et cr\u00E8me \x80 br\u00FBl\u00E9e\tcinq mots");
  texts.push_back(" \r\n\t\v\f  ");
  for (const char* t : {"one two", "  solo  ", "mot\u00A0final", "\u00A0seul", "x \u00E9t\u00E9",
                        "\u00E9t\u00E9 x ", "a\x80 b", "\x80"}) {
    texts.push_back(t);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::size_t visible = 0;
    for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
      visible += is_space_char(text::utf8_at(text, i, len)) ? 0 : 1;
    }
    EXPECT_EQ(visible_char_count(text), visible);
    const std::vector<std::string_view> words = split_words(text);
    std::size_t count = 0;
    EXPECT_EQ(last_word(text, count), words.empty() ? std::string_view{} : words.back());
    EXPECT_EQ(count, words.size());
    bool more = false;
    EXPECT_EQ(final_word(text, more), words.empty() ? std::string_view{} : words.back());
    EXPECT_EQ(more, words.size() >= 2);
    // Counted up to a limit, the count stops at it wherever the eight-byte
    // stretches fall.
    for (std::size_t enough : {1u, 2u, 3u, 5u, 17u, 40u}) {
      EXPECT_EQ(count_words(text, enough), std::min<std::size_t>(words.size(), enough));
    }
    EXPECT_EQ(count_words(text), words.size());
  }
  EXPECT_EQ(visible_char_count(std::string(3, 'x') + ascii), 3u + 122u);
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
