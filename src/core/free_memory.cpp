/*
 * Counts running conversions across threads and postpones the heap trim while more than one is
 * active. `depth` is per thread, so nested objects leave the shared count alone, and `owed` hands
 * a postponed trim to the conversion that brings the count to zero.
 */
#include "core/free_memory.hpp"

#include <atomic>
#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick::core {
namespace {

std::atomic<std::size_t> running{0};
std::atomic<bool> owed{false};
thread_local std::size_t depth = 0;

void trim() noexcept {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace

void return_free_memory() noexcept {
  if (running.load(std::memory_order_acquire) > 1) {
    owed.store(true, std::memory_order_release);
    return;
  }
  trim();
}

RunningConversion::RunningConversion() noexcept {
  if (depth++ == 0) running.fetch_add(1, std::memory_order_acq_rel);
}

RunningConversion::~RunningConversion() {
  if (--depth != 0) return;
  // fetch_sub returns the count before the subtraction, so 1 means none is left; the exchange
  // clears the debt as it reads it.
  if (running.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
      owed.exchange(false, std::memory_order_acq_rel)) {
    trim();
  }
}

}  // namespace tarnwick::core
