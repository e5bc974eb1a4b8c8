// The named thresholds the interpreter's run merge compares against: when
// two runs of one line are one word, two words of one item, or two items
// (a column's gutter, a table's cell gap). Lengths are in type sizes (ems)
// unless named otherwise; PDF units where they say so.
#pragma once

#include <cstddef>

namespace tarnwick::pdf::text {

struct InterpretParams {
  // Runs of one line (interpret/run_merge.cpp). A gap wider than
  // `merge_gap_ems` parts two items (a tab stop, a table's cell gap, a
  // column's gutter); a narrower one joins them.
  float merge_gap_ems = 0.75f;
  // A joined gap wider than `word_gap_ems` is a word space; before closing
  // punctuation it must exceed `word_gap_punct_ems`, and between two
  // capitals `word_gap_capitals_ems` (tracked capitals are one word).
  float word_gap_ems = 0.13f;
  float word_gap_punct_ems = 0.25f;
  float word_gap_capitals_ems = 0.18f;
  // A shown string that opens with a space and starts more than
  // `ligature_space_overlap_ems` back inside the run before it, where the
  // run ends in a ligature's letters: the space is drawn under the ligature
  // glyph (a placeholder for its second letter), so the word goes on.
  float ligature_space_overlap_ems = 0.2f;
  // A run of this many single capitals or more, one space apart, is one
  // letter-spaced word.
  std::size_t spaced_capitals_min = 5;
  // Runs whose sizes differ by more than this share of the size are set in
  // another size (small capitals, a sub- or superscript), not the same type.
  float merge_size_share = 0.2f;

  // Narrow gutters: a joined gap is a gutter between columns when a band of
  // white runs through it across the lines above and below. The band runs
  // through `gutter_min_lines` lines or more, looked for up to
  // `gutter_reach` lines each way, on lines at most `gutter_line_pitch_ems`
  // apart; `gutter_edge_lines` of them start text at the band's right edge
  // (within `gutter_edge_slack` units), or end it where the gap's own line
  // does (right-aligned figures under a table's header cell), and as many
  // hold text left of it.
  // Glyphs may reach into the band by `gutter_slack_share` of the gap, at
  // most `gutter_slack_max` units (a justified line's last glyphs may be
  // set a unit or more past its column's edge). Each side of the gap reads
  // as a column's line: two words or more, `gutter_side_ems` wide or more
  // (a label, a number, leader dots are no column of prose).
  std::size_t gutter_min_lines = 4;
  std::size_t gutter_edge_lines = 3;
  std::size_t gutter_reach = 12;
  float gutter_line_pitch_ems = 3.0f;
  float gutter_edge_slack = 1.0f;
  float gutter_slack_share = 0.25f;
  float gutter_slack_max = 2.0f;
  float gutter_side_ems = 4.0f;
  // The words of such a line stand at most `gutter_side_gap_ems` apart (the
  // wide word spaces of a narrow justified line).
  float gutter_side_gap_ems = 3.0f;

  // Drop caps (interpret/run_merge.cpp): a lone capital set at least
  // `drop_cap_size_ratio` times the size of the text beside it, whose
  // lines start within `drop_cap_reach_ems` of its own size after it and
  // stand between its baseline and its top, begins the word of the
  // topmost of those lines.
  float drop_cap_size_ratio = 2.0f;
  float drop_cap_reach_ems = 0.5f;

  // Paths (interpret/paths.cpp): a rectangle filled as a path a unit or
  // less across but at least this long (PDF units) is a hairline rule; a
  // stroked outline with a slanted side this long is a figure's shape.
  float hairline_rule_length = 10.0f;
  // A stroked side is slanted when it runs across by more than this share of
  // its run along (tan 2 degrees, the slope a ruling line may have).
  float slant_share = 0.03492077f;
  // A transformation whose scale entries are under this share of its
  // turning entries is a quarter turn: rectangles keep their turned sides.
  float quarter_turn_slack = 0.01f;
};

// The parameters the interpreter uses.
inline constexpr InterpretParams kInterpret{};

}  // namespace tarnwick::pdf::text
