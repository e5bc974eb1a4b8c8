#include "core/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::core {
namespace {

std::size_t find_slowly(std::string_view text, std::size_t from, char a, char b, char c,
                        unsigned char below) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == a || ch == b || ch == c || static_cast<unsigned char>(ch) < below) return i;
  }
  return text.size();
}

// The wide steps find the first byte sought wherever it stands: in either
// half of a step, across step ends, in the tail after the last step, or
// nowhere; bytes above 127 are never "below".
TEST(FindByteOf, FindsTheFirstByteSoughtAnywhere) {
  struct Sought {
    char a, b, c;
    unsigned char below;
  };
  const Sought sought[] = {{'|', '\n', '\r', 0}, {'"', '\\', '"', 0x20}};
  const char hits[] = {'|', '\n', '\r', '"', '\\', '\x01', '\x1f'};
  for (const auto& s : sought) {
    for (std::size_t size : {0, 1, 15, 16, 31, 32, 63, 64, 65, 127, 128, 200}) {
      std::string text(size, 'x');
      for (std::size_t k = 0; k < size; ++k) text[k] = k % 3 == 0 ? '\xC3' : 'a';
      for (std::size_t from : {0, 1, 33}) {
        EXPECT_EQ(find_byte_of(text, from, s.a, s.b, s.c, s.below),
                  find_slowly(text, from, s.a, s.b, s.c, s.below));
      }
      for (std::size_t at = 0; at < size; ++at) {
        for (char hit : hits) {
          std::string t = text;
          t[at] = hit;
          for (std::size_t from : {0, 1, 33}) {
            ASSERT_EQ(find_byte_of(t, from, s.a, s.b, s.c, s.below),
                      find_slowly(t, from, s.a, s.b, s.c, s.below))
                << "size " << size << " at " << at << " from " << from;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick::core
