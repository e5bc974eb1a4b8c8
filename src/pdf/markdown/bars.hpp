// Lines set alone on a bar: a filled band or a frame a little taller than
// its text and far wider than tall, holding that one line and no other
// text. Reports, forms and cheat sheets set their section titles so (white
// on a dark band, a title on a shaded strip): the bar sets the line apart
// as space or size would. Bands that touch another band above or below
// them are the rows of a striped table or a lined form, no title's.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "pdf/interpret/page_text.hpp"
#include "pdf/layout/page.hpp"

namespace tarnwick::pdf::markdown {

// The line alone on a bar, by its height and left edge, with the bar's
// width.
struct BarLine {
  float y = 0.0f;
  float left = 0.0f;
  float bar_width = 0.0f;
};
using BarLinesByPage = std::map<std::uint32_t, std::vector<BarLine>>;

// The lines of one page (its laid-out `lines`) that stand alone on one of
// its painted rectangles (`rects` of other pages are passed over; a frame
// stroked as four lines is a box round a note, no bar); `table_text` is
// the page's text that its tables took, which shares a bar as any text
// does. Sorted by height. Bounded: a page of more rectangles than a page of
// bars holds is not looked at.
std::vector<BarLine> lines_alone_on_bars(std::span<const text::PdfRect> rects, std::uint32_t page,
                                         std::span<const text::TextLine> lines,
                                         std::span<const text::SetApartText> table_text);

// The entry of `bars` (sorted as returned above) that holds `line`, or null.
const BarLine* alone_on_bar(std::span<const BarLine> bars, const text::TextLine& line);

}  // namespace tarnwick::pdf::markdown
