// Handing memory a finished stage released back to the system.
#pragma once

namespace tarnwick::core {

// Returns the allocator's free pages to the system. A long document's
// stages each release a large working set in many small pieces that stay
// mapped; the next stage's own growth would otherwise come on top of them.
// Costs a walk over the allocator's free lists: called between stages of
// large conversions only. Does nothing where the allocator offers no way.
void return_free_memory() noexcept;

}  // namespace tarnwick::core
