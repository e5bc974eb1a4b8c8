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
  // Two cells of a line whose texts stand within `cut_word_gap` of the type
  // size of each other, no word space apart, split one word or phrase (for
  // text without widths: a line of `cut_word_words` words or more stopping
  // inside a word that the next cell finishes); a grid that does so on
  // `cut_word_rows` rows or more cuts through running text, which no
  // table's gutters do.
  float cut_word_gap = 0.08f;
  std::size_t cut_word_words = 3;
  std::size_t cut_word_rows = 2;

  // Choice among the detectors' candidates (tables/page_tables.cpp).
  // A tagged table is placed when its items make at least this share of its
  // slice's; a smaller one is left to the running text.
  float tagged_share = 0.5f;
};

inline constexpr TableParams kTables{};

}  // namespace tarnwick::pdf
