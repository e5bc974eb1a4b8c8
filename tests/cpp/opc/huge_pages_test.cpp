#include "opc/huge_pages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::opc {
namespace {

// The hints never change what a buffer holds: a large buffer filled while a
// helper maps its pages in, or after advice and prefaulting, keeps exactly
// the bytes written to it, and small or empty buffers are left alone.
TEST(HugePages, HintsLeaveTheBytesAlone) {
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{24} << 20}) {
    std::string buffer;
    buffer.reserve(size);
    advise_huge_pages(buffer.data(), buffer.capacity());
    prefault_pages(buffer.data(), size / 4);
    {
      PageFiller filler(buffer.data(), buffer.capacity());
      for (std::size_t i = 0; i < size; ++i) buffer.push_back(static_cast<char>('a' + i % 26));
    }
    ASSERT_EQ(buffer.size(), size);
    for (std::size_t i = 0; i < size; i += 4093) {
      ASSERT_EQ(buffer[i], static_cast<char>('a' + i % 26)) << i;
    }
  }
}

}  // namespace
}  // namespace tarnwick::opc
