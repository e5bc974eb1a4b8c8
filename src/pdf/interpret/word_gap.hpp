// Per-page word-gap threshold and the repair of letter-spaced text ("H e l l
// o" set as one string, or a page set one letter per item), run on each
// page's items before they join the document's result.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// Gap between consecutive items, in units of font size, that separates
// words on this page: 0.1 when too few usable gaps were measured, else a
// value in [0.5, 2.0].
float word_gap_threshold(const std::vector<TextItem>& items);

// Removes the spaces inside letter-spaced items and stores the page's
// threshold in `word_gaps` when the page is letter-spaced and one was
// measured. Changes only item texts.
void repair_letter_spacing(std::vector<TextItem>& items, std::uint32_t page,
                           std::map<std::uint32_t, float>& word_gaps);

}  // namespace tarnwick::pdf::text
