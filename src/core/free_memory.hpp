// Handing memory a finished stage released back to the system.
#pragma once

#include <cstddef>

namespace tarnwick::core {

// Returns the allocator's free pages to the system. A long document's
// stages each release a large working set in many small pieces that stay
// mapped; the next stage's own growth would otherwise come on top of them.
// Costs a walk over the allocator's free lists: called between stages of
// large conversions only. Does nothing where the allocator offers no way.
// While other conversions run beside the caller's (a batch's threads) it
// does nothing at once: the walk locks every thread's heap in turn and the
// pages it hands back fault in again, so the threads would wait for each
// other. The last conversion to end then returns the memory once.
void return_free_memory() noexcept;

// Marks a conversion running on this thread for the lifetime of the object
// (nested ones on the same thread count once). When the last running
// conversion ends, memory whose return was put off is returned.
class RunningConversion {
 public:
  RunningConversion() noexcept;
  ~RunningConversion();
  RunningConversion(const RunningConversion&) = delete;
  RunningConversion& operator=(const RunningConversion&) = delete;
};

// The size of a result (a Markdown text, say) from which on the memory its
// making released is worth handing back before the next stage: below it, a
// conversion leaves too little behind to matter.
inline constexpr std::size_t kReturnMemoryFromBytes = std::size_t{64} << 10;

}  // namespace tarnwick::core
