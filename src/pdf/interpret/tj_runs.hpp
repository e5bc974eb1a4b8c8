// Word breaks inside a TJ array: its position adjustments are kerning, a
// word space, or a gap wide enough to start a new run of text. The decision
// reads the font's own space (or, where code 32 is no plausible space, its
// average glyph) and the character spacing that the adjustments may undo.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pdf/fonts/font_tables.hpp"
#include "pdf/interpret/item_text.hpp"

namespace tarnwick::pdf::text {

// The adjustment, in thousandths of the font size, above which a TJ number
// opens a word space (four times this breaks the run): 0.4 of the space
// width, at least 80; 120 for a font without widths. A code-32 glyph wider
// than 0.6 of the font's mean glyph (a visible-space glyph in some encodings,
// or any glyph of a monospaced font) counts at that 0.6.
float tj_space_threshold(const fonts::FontWidths* widths);

// How far a shown string's ink reaches, from its advance: the character
// spacing after the last glyph moves the pen, not the ink.
inline float ink_advance(float advance, float char_spacing) { return advance - char_spacing; }

// The letter spacing that shown text keeps between its own letters
// (tracking), in text space: positive character spacing short of a break
// under `threshold` (tj_space_threshold); 0 for negative spacing and for
// spacing that sets glyphs in columns of their own.
inline float tracking_of(float char_spacing, float font_size, float threshold) {
  if (!(char_spacing > 0.0f) || !(font_size > 0.0f)) return 0.0f;
  return char_spacing * 1000.0f / font_size > 4.0f * threshold ? 0.0f : char_spacing;
}

// One run of a TJ array: its text and its offsets along the line, in text
// space from the text matrix at which the TJ began. The end is that of the
// run's ink, not moved by the character spacing after its last glyph.
struct TjRun {
  std::string text;
  float start = 0.0f;
  float end = 0.0f;
};

// Walks one TJ array, element by element, into runs.
class TjRunSplitter {
 public:
  // `threshold` from tj_space_threshold. `char_spacing` is Tc in unscaled
  // text space; `largest_adjustment` the largest number of the array (a
  // generator that places each glyph pulls a wide Tc back after every one).
  // `hidden`: nothing is gathered, only offsets move. `capitals_rule`:
  // between two capitals and a third a space needs 1.6 times the gap.
  TjRunSplitter(float threshold, float font_size, float char_spacing, float largest_adjustment,
                bool hidden, bool capitals_rule);

  // A number of the array.
  void adjust(float n);
  // A string of the array: its advance (0 without widths), its decoded text
  // (none when it could not be decoded, or when hidden) and its number of
  // codes (0 when unknown). Where the character spacing alone parts glyphs
  // by more than a space, a text of one character per code is spaced too.
  // `glyphs`, the steps of its codes where may_part_glyphs holds: glyphs of
  // a text of one character per code that the spacing sets as far apart as
  // a break go into runs of their own.
  void show(float advance, const std::string* text, std::size_t codes = 0,
            std::span<const GlyphStep> glyphs = {});
  // Whether the spacing after a glyph, the word spacing after a space
  // included, can reach the break: only then are a string's steps needed.
  bool may_part_glyphs(float word_spacing) const;
  // The tracking of the runs (tracking_of), in text space: none where the
  // adjustments pull the spacing back, which then counts in the gaps.
  float tracking() const {
    return spacing_gap_ != 0.0f ? 0.0f : tracking_of(char_spacing_, font_size_, threshold_);
  }
  // Closes the last run and hands the runs over.
  std::vector<TjRun> finish();
  // The offset after everything so far: where the text matrix moves.
  float end() const { return cur_.end; }

 private:
  void close_gap(const std::string* next);
  void close_run(float end);
  void part_glyphs(float origin, const std::string& text, std::span<const GlyphStep> glyphs);
  // A text-space length in thousandths of the font size.
  float per_mille(float v) const { return font_size_ > 0.0f ? v * 1000.0f / font_size_ : 0.0f; }

  float threshold_;
  float font_size_;
  float char_spacing_;
  float spacing_gap_;  // what the character spacing adds to a gap, in thousandths of the size
  float last_spacing_;  // the whole spacing after the last glyph shown, likewise
  float ink_end_ = 0.0f;  // where the current run's last glyph ends
  bool has_ink_ = false;  // a string of the current run was measured
  bool gap_open_ = false;  // adjustments since the last string
  float gap_ = 0.0f;       // their sum, in thousandths of the size
  float gap_from_ = 0.0f;  // the offset where they began
  bool hidden_;
  bool capitals_rule_;
  std::vector<TjRun> runs_;
  TjRun cur_;
};

}  // namespace tarnwick::pdf::text
