// Sidebars: the one rule that says whether a block beside the page's text
// is a note set apart from it (a sidebar), for framed notes and columns alike.
#include "pdf/layout/sidebars.hpp"

#include "pdf/layout/params.hpp"

namespace tarnwick::pdf::text {

bool is_sidebar(const SideBlock& block, std::span<const SideBlock> beside) {
  if (beside.empty()) return false;
  for (const SideBlock& text : beside) {
    if (!(block.width <= kLayout.sidebar_narrow_ratio * text.width)) return false;
    // Unframed, only smaller type sets it apart (columns of one type are a
    // page's own columns).
    if (!block.framed && !(block.type_size > 0.0f && block.type_size <= kLayout.sidebar_type_ratio * text.type_size)) {
      return false;
    }
  }
  return true;
}

}  // namespace tarnwick::pdf::text
