// Sidebars: whether a block of text set beside the page's text is a note
// apart from it, read after the text it stands beside rather than with it.
// One decision, asked of a note framed by a drawn box (layout/boxed_notes)
// and of a column of a page in columns (layout/page).
#pragma once

#include <span>

namespace tarnwick::pdf::text {

// A block of text as the sidebar decision sees it: its width, the type size
// of most of its characters (0 when unknown), and whether a drawn box frames it.
struct SideBlock {
  float width = 0.0f;
  float type_size = 0.0f;
  bool framed = false;
};

// Whether `block` is a sidebar beside the text `beside` (each block of text
// it stands beside): set apart from that text, by a frame or by type clearly
// smaller than each of theirs, and clearly narrower than each of them.
// A block beside nothing is no sidebar.
bool is_sidebar(const SideBlock& block, std::span<const SideBlock> beside);

}  // namespace tarnwick::pdf::text
