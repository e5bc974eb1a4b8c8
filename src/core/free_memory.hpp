// Handing memory a finished stage released back to the system.
#pragma once

#include <cstddef>

namespace tarnwick::core {

// Returns the allocator's free pages to the system. A long document's
// stages each release a large working set in many small pieces that stay
// mapped; the next stage's own growth would otherwise come on top of them.
// Costs a walk over the allocator's free lists: called between stages of
// large conversions only. Does nothing where the allocator offers no way.
void return_free_memory() noexcept;

// The size of a result (a Markdown text, say) from which on the memory its
// making released is worth handing back before the next stage: below it, a
// conversion leaves too little behind to matter.
inline constexpr std::size_t kReturnMemoryFromBytes = std::size_t{64} << 10;

}  // namespace tarnwick::core
