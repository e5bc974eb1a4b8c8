// The item passes that end a page's interpretation: a page whose text runs
// vertically is turned upright, items are grouped into lines and ordered,
// neighbouring runs of one line are merged into words and phrases, and
// small digit runs (footnote marks) are attached to the word they follow.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// The width the merge uses: a spaced item that claims more than 0.85 of its
// size per character is measured at 0.6 of its size per character.
float effective_item_width(const TextItem& item);

// Whether the shown string `next` starts a cell of its own after a run whose
// text ends in a figure, though the run's end and `next`'s x lie `gap` apart,
// within 0.75 of `size`: white space at the start of `next` is room in front
// of its glyphs, and counted as such the figure and the glyphs lie further
// apart than that (a right-aligned amount and the label of the next column).
bool parts_after_figure(std::string_view text, const TextItem& next, float gap, float size);

// Whether a small raised digit mark (a footnote or citation number) after a
// word reads apart from it: set a visible gap after a word of three letters
// or more, it is a mark of its own; set tight, or after a symbol of one or two
// letters (an exponent: "x2", "mc2", "cm2"), it is part of what it follows.
bool digit_mark_set_apart(const TextItem& word, const TextItem& mark);

// Runs the passes over one page's content in place; returns whether the page
// was turned. `vertical_shows` and `horizontal_shows` count the page's shown
// strings by the direction of their text rendering matrix; `downward_shows`
// are the vertical ones whose text runs down the page, which turn the page
// the other way. `cells`, where the document tags table cells on the page,
// keeps the text of two cells (or of a cell and what stands beside it) apart.
bool run_page_passes(std::vector<TextItem>& items, std::vector<PdfRect>& rects,
                     std::vector<PdfSegment>& segments, std::uint32_t vertical_shows,
                     std::uint32_t horizontal_shows, std::uint32_t downward_shows = 0,
                     const CellOfMcid* cells = nullptr);

}  // namespace tarnwick::pdf::text
