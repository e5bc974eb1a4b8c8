// Advice to back a large buffer with huge pages. Filling tens of megabytes of
// fresh memory one 4 KiB page fault at a time costs about as much as parsing
// it; 2 MiB pages cut the faults (and the unmapping on free) 512-fold.
#pragma once

#include <cstddef>
#include <thread>

namespace tarnwick::opc {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size)
// with huge pages when they are first touched. Only a hint: smaller buffers,
// other systems and a refusal change nothing.
void advise_huge_pages(const void* data, std::size_t size);

// Maps in the whole pages of [data, data + size) for writing now, so that a
// thread about to fill the buffer finds them ready. Only a hint, like the
// above: where the kernel cannot, the pages come on first touch as usual.
void prefault_pages(void* data, std::size_t size);

// While one thread fills a large fresh buffer from its start, a helper maps
// in its pages from the end towards the middle, so that the filling thread
// finds the second half ready. The helper is joined when this is destroyed;
// the buffer must stay put until then.
class PageFiller {
 public:
  PageFiller(void* data, std::size_t size);
  ~PageFiller();
  PageFiller(const PageFiller&) = delete;
  PageFiller& operator=(const PageFiller&) = delete;

 private:
  std::thread helper_;
};

}  // namespace tarnwick::opc
