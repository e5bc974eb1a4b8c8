/*
 * Turns buffer ranges into madvise calls on Linux, and does nothing where the needed constant is
 * not defined. Ranges are rounded inward to whole pages, so neighbouring memory is left alone.
 * PageFiller runs the prefaulting on its own thread, backwards from the end of the buffer.
 */
#include "opc/huge_pages.hpp"

#include <algorithm>
#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarnwick::opc {

void advise_huge_pages(const void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  // Below a few huge pages the gain is small and the rounding large.
  if (data == nullptr || size < 4 * kHuge) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  // Start rounds up and end rounds down: 10 MiB at address 1 MiB gives 2 MiB to 10 MiB, so 8 MiB
  // are advised.
  const std::uintptr_t begin = (at + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (at + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void prefault_pages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (at + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (at + size) & ~(kPage - 1);
  if (data != nullptr && end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)size;
#endif
}

PageFiller::PageFiller(void* data, std::size_t size) {
  static constexpr std::size_t kStep = std::size_t{2} << 20;
  if (data == nullptr || size < 4 * kStep) return;
  char* begin = static_cast<char*>(data);
  try {
    helper_ = std::thread([begin, size] {
      // For 9 MiB the steps are 7 to 9, 5 to 7 and 4.5 to 5; max() stops the last one at the
      // middle.
      for (std::size_t end = size; end > size / 2;) {
        const std::size_t from = std::max(size / 2, end - std::min(end, kStep));
        prefault_pages(begin + from, end - from);
        end = from;
      }
    });
  } catch (const std::system_error&) {
    // The filling thread maps them in itself.
  }
}

PageFiller::~PageFiller() {
  // Not joinable when the buffer was small or the thread could not start. Destroying a joinable
  // std::thread would end the program.
  if (helper_.joinable()) helper_.join();
}

}  // namespace tarnwick::opc
