// What a text item measures on the page: its estimated width, the x extent
// of its glyphs, and which way its script reads. The passes that end a
// page's interpretation and every layout stage measure items so.
#pragma once

#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// The item's `width` when that is greater than 0, else its character count
// x font size x 0.5.
float estimated_item_width(const TextItem& item);

// The x extent of an item's glyphs: its estimated width without the white
// space at either end of its text, each such character taken at the item's
// mean character width. Trailing spaces (widened by word spacing in
// justified text) would otherwise close the gutter between two columns. An
// item of white space only has no glyphs: `blank`, an empty span at its x.
struct InkSpan {
  float left = 0.0f;
  float right = 0.0f;
  bool blank = false;
};
InkSpan ink_span(const TextItem& item);

// The line holds more right-to-left characters than left-to-right letters,
// and at least one.
bool reads_right_to_left(const std::vector<TextItem>& items);

// An item of Latin words or numbers: no right-to-left character, some
// letter or digit.
bool reads_left_to_right(const TextItem& item);

// An item of right-to-left words: some right-to-left character and no
// left-to-right letter (digits may stand among them).
bool holds_right_to_left_words(const TextItem& item);

}  // namespace tarnwick::pdf::text
