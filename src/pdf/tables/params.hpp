// The named thresholds that the table detectors and the choice among their
// candidates compare against. Lengths are in PDF units, sizes in points. A
// rule tuned on a page shows up here as a change to a named value, and every
// detector reads the one record.
#pragma once

#include <cstddef>

namespace tarnwick::pdf {

struct TableParams {
  // Drawn rules: tables built from painted rectangles and stroked segments.

  // Aligned text: tables built from the alignment of the words.

  // Choice among the detectors' candidates (tables/page_tables.cpp).
};

inline constexpr TableParams kTables{};

}  // namespace tarnwick::pdf
