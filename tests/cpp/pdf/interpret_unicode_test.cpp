// Characters counted eight bytes at a time agree with a count byte by byte,
// for every mix of sequence lengths and every place of a word boundary.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {
namespace {

std::size_t count_bytewise(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(Utf8Count, AgreesWithByteByByte) {
  // One, two, three and four bytes; a stray continuation byte counts for none.
  const std::string_view pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xFF"};
  for (std::size_t lead = 0; lead < 9; ++lead) {
    std::string s(lead, 'x');
    for (int round = 0; round < 5; ++round) {
      for (std::string_view p : pieces) {
        s += p;
        EXPECT_EQ(utf8_count(s), count_bytewise(s)) << lead << " " << s.size();
      }
    }
  }
  EXPECT_EQ(utf8_count(std::string(64, '\x80')), 0u);
  EXPECT_EQ(utf8_count(std::string(64, 'a')), 64u);
}

}  // namespace
}  // namespace tarnwick::pdf::text
