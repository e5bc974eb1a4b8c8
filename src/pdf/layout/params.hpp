// The named thresholds that page layout and the Markdown block rules compare
// against: gaps, ratios and counts, each with what it separates. Lengths are
// in PDF units, sizes in points. A rule tuned on a page shows up here as a
// change to a named value, and every stage reads the one record.
#pragma once

#include <cstddef>

namespace tarnwick::pdf {

struct LayoutParams {
  // Column ranges (layout/column_ranges.cpp).
  // Text narrower than this, from its leftmost to its rightmost glyph, is
  // one column.
  float column_min_span = 200.0f;
  // A page of fewer items than this is one column.
  std::size_t column_min_items = 20;
  // A histogram bin holding at most this share of the fullest bin's text is
  // blank: part of a gutter.
  float gutter_blank_share = 0.15f;
  // A gutter's centre lies at least this share of the text's width from
  // either edge of it: a ragged margin is no gutter.
  float gutter_edge_share = 0.05f;
  // A blank strip this wide parts two columns (the narrowest real gutter);
  // across a strip of blank bins narrower than this, the strip measured to
  // the glyphs must reach `gutter_measured_width` from `gutter_measured_bins`.
  float gutter_min_width = 8.0f;
  float gutter_measured_bins = 6.0f;
  float gutter_measured_width = 7.5f;
  // Text narrower than this between two blank strips is no column: the
  // strips are one gutter (a mark of a line across the page stands in it).
  float gutter_sliver_width = 6.0f;
  // A narrower strip, at least `column_gutter_min` wide between the glyphs,
  // is a gutter where `column_edge_lines` lines or more, each at least
  // `column_line_ems` type sizes wide (a column's line, not a word or a
  // cell), start at its right edge and as many end at its left.
  float column_gutter_min = 5.0f;
  std::size_t column_edge_lines = 5;
  float column_line_ems = 8.0f;
  // The widest horizontal gap splits a page in two only when it is at least
  // this wide, and this share of the text's width away from either edge, and
  // the two halves share this share of their height.
  float widest_gap_min = 15.0f;
  float widest_gap_edge_share = 0.1f;
  float widest_gap_shared_height = 0.2f;
  // A column of running text is at least this wide; at least
  // `column_wide_lines` of its lines are wide (reach `column_wide_line` of
  // its width), and its lines hold at most `column_items_per_line` items on
  // average. Tables and label columns fail.
  float column_min_width = 120.0f;
  float column_wide_line = 0.45f;
  float column_wide_lines = 0.4f;
  float column_items_per_line = 3.5f;
  // Gutters of one set of columns stand one pitch apart, within this: the
  // gutter of a short last column (which shares the baselines of the column
  // beside it) counts when it keeps the pitch of two other gutters.
  float column_pitch_slack = 4.0f;

  // Lines (layout/lines.cpp). An item whose baseline lies `line_break_height`
  // or more from its line's opens a line of its own; one off it by more
  // than `line_drift` does so when it starts within `line_margin_slack` of
  // the line's first item (the next line of a paragraph) or more than
  // `line_wrap_back` left of its last (the text has wrapped).
  float line_break_height = 3.0f;
  float line_drift = 0.5f;
  float line_margin_slack = 5.0f;
  float line_wrap_back = 10.0f;
  // Marks (layout/lines.cpp, markdown/line_text.cpp): a raised or lowered
  // mark (a note's number, a sub- or superscript) is set smaller than the
  // text it belongs to, at most `mark_size_ratio` of its size (more than a
  // size's rounding apart), raised less than `mark_max_rise` or lowered less
  // than `mark_max_drop` of that size: farther off it is a line of its own.
  float mark_size_ratio = 0.98f;
  float mark_max_rise = 0.6f;
  float mark_max_drop = 0.5f;
  // A mark set at most `mark_join_ratio` of the size of the text beside it,
  // off its baseline, joins the word it follows in the line text
  // (markdown/line_text.cpp).
  float mark_join_ratio = 0.85f;
  // A mark inside a run with no space within 0.75 of the run's size is
  // put at a gap of two spaces or more (the room left for it) within this
  // many sizes: the spaces' places are estimated, and drift over a line.
  float mark_gap_reach = 1.5f;
  // Columns (layout/column_ranges.cpp): a short column beside the text of
  // another lies within that text's height, its first and last baselines
  // no more than this past the other's (the two set side by side differ by
  // a hair, a chart's label beside a reference).
  float short_side_overhang = 3.0f;
  // A mark looks for its text among at most `mark_seat_budget` items within
  // reach of its height (a page line holds far fewer), so a line of
  // countless items costs no pass over the line for each of them.
  std::size_t mark_seat_budget = 200;
  // Right-to-left words shown as items of their own inside a left-to-right
  // line read from the right when at most `rtl_phrase_gap` type sizes part
  // them (word spaces, however wide a justified line sets them); a wider
  // gap parts two phrases (cells of a table, columns).
  float rtl_phrase_gap = 2.0f;

  // Page layout (layout/page.cpp).
  // A band of items at one height (within `band_height`) wider than this
  // times the widest column runs across the columns, unless it pauses (a gap
  // of `band_pause_gap` or more) within `band_boundary_reach` of a column
  // boundary.
  // Columns above and below a blank wider than `stack_blank` times the
  // median type size, whose boundaries lie further apart than
  // `stack_boundary_shift` (or whose counts differ), are two stacked
  // stretches of columns, each laid out alone.
  float stack_boundary_shift = 10.0f;
  float stack_blank = 1.8f;
  float band_height = 5.0f;
  // Sidebars (layout/sidebars.cpp): a block beside the page's text at most
  // `sidebar_narrow_ratio` as wide as each block of text it stands beside,
  // set apart from them by a drawn frame or by type at most
  // `sidebar_type_ratio` of each of theirs, is a note (a sidebar), read
  // after the text beside it. A framed note stands beside the page's text.
  float sidebar_narrow_ratio = 0.8f;
  float sidebar_type_ratio = 0.95f;
  float band_width_ratio = 1.3f;
  float band_pause_gap = 5.0f;
  float band_boundary_reach = 15.0f;
  // A gap at a boundary is no pause when every gap of the band, and at least
  // `band_even_gaps` on each side of it, lies within `band_even_gap_share` of
  // it: the even word spaces of a line spread to its measure.
  std::size_t band_even_gaps = 2;
  float band_even_gap_share = 0.25f;
  // The last line of a paragraph across the page, short of the gutter, is
  // across too when set in the size of the band above it, within this
  // much (a heading over a column is larger).
  float band_same_size = 0.5f;
  // The band across the page under the columns starts where a line across
  // them stands more than `band_gap_pitches` line pitches below the text of
  // the one column that goes on below it (a row at the pitch is amid it).
  float band_gap_pitches = 1.3f;
  // A band of columns at the page's foot lies, in every column, under a
  // gap wider than `foot_band_gap_pitches` of the column's line pitch,
  // `foot_band_min_lines` lines or more in smaller type than the column's
  // text, the columns' bands starting within `foot_band_top_sizes` of the
  // band's type size of one another.
  float foot_band_gap_pitches = 1.6f;
  std::size_t foot_band_min_lines = 2;
  float foot_band_top_sizes = 1.5f;
  // A heading over that band, short enough to fall in one column, holds at
  // most this many lines.
  std::size_t band_heading_lines = 3;
  // An item covers a column when it reaches more than this far, or this
  // share of the column's width, into it; an item that covers two runs
  // across them.
  float cover_min = 20.0f;
  float cover_share = 0.1f;
  // Lines of two columns within this height of each other are one row when
  // the columns are read row by row.
  float row_height = 3.0f;
  // A gap between a column's lines wider than `column_break_ratio` times
  // its median gap, and than `column_break_min`, cuts the column; a foot
  // line set lower than `column_foot_ratio` times the median gap is the
  // page's foot, not the column's end.
  float column_break_ratio = 3.0f;
  float column_break_min = 30.0f;
  float column_foot_ratio = 1.8f;
  // A line across the columns that stands between two lines of a column,
  // at least this share of the column's median line gap clear of each,
  // parts the column there; nearer, it crosses the column's text.
  float across_clearance = 0.8f;
  // Text left over below one column alone goes on in that column (beside a
  // shorter one) when it holds this many lines or more: fewer are a page's
  // number or footer under the columns.
  std::size_t column_goes_on_lines = 3;
  // Columns are read row by row when the shortest holds fewer than
  // `rows_min_lines`. From `rows_sidebar_lines` lines up they are read
  // column by column when their lengths are balanced (the shortest more
  // than `columns_balanced` of the longest) or when more than
  // `rows_partner_share` of the shortest's lines stand within
  // `rows_partner_height` of a line of another column.
  std::size_t rows_min_lines = 5;
  std::size_t rows_sidebar_lines = 15;
  float columns_balanced = 0.7f;
  // A table set in one column: at least `table_column_cells` pieces of
  // table text within the column (`table_column_slack` over its edges at
  // most) and `table_column_beside_lines` lines of another column at its
  // heights.
  std::size_t table_column_cells = 4;
  float table_column_slack = 2.0f;
  std::size_t table_column_beside_lines = 2;
  float rows_partner_height = 5.0f;
  float rows_partner_share = 0.5f;
  // Columns of about one width whose lines stand on baselines of their own
  // (at most `staggered_aligned_share` of each column's lines within
  // `staggered_aligned_height` of another column's) are read column by
  // column: side by side at pitches of their own, they share no rows.
  float staggered_aligned_height = 1.0f;
  float staggered_aligned_share = 0.4f;
  // A column of list items: at least this share of its lines open an item
  // (a marker of at most `list_marker_digits` digits, or a bullet).
  float list_column_share = 0.4f;
  // A drawn bullet (markdown/to_markdown.cpp): a square at most
  // `drawn_bullet_size` of its line's type size on a side, its sides at
  // least `drawn_bullet_squareness` of each other, its middle from
  // `drawn_bullet_drop` below the baseline to `drawn_bullet_rise` above it,
  // at most `drawn_bullet_gap` type sizes left of the line's first word.
  float drawn_bullet_size = 0.6f;
  float drawn_bullet_squareness = 0.5f;
  float drawn_bullet_drop = 0.1f;
  float drawn_bullet_rise = 0.7f;
  float drawn_bullet_gap = 2.0f;
  // Item visits the squares of a page may take together in the search for
  // their lines; a page of countless small squares stops trying past it.
  std::size_t drawn_bullet_scan_budget = 4'000'000;
  std::size_t list_marker_digits = 3;
  // Below `rows_sidebar_lines`, a sparse sidebar beside a long main column
  // of `sidebar_main_lines` lines or more is read column by column: at
  // least `sidebar_min_width` wide but narrower than `sidebar_width_ratio`
  // of the main column, with fewer than `sidebar_line_ratio` as many lines,
  // set at `sidebar_pitch_ratio` times the main column's line pitch or more.
  float sidebar_width_ratio = 0.5f;
  float sidebar_line_ratio = 0.35f;
  std::size_t sidebar_main_lines = 20;
  float sidebar_min_width = 160.0f;
  float sidebar_pitch_ratio = 2.5f;
  // Blocks side by side (layout/side_blocks.cpp): on a page not set in
  // columns, a stretch parted by clear strips at least
  // `side_block_gutter_sizes` median type sizes wide down its whole height
  // into blocks of `side_block_min_lines` lines or more, each keeping
  // baselines of its own (as `staggered_aligned_share` says) or two of them
  // lists (as `list_column_share` says), is read block by block.
  float side_block_gutter_sizes = 3.0f;
  std::size_t side_block_min_lines = 2;

  // Sections and stretches (layout/sections.cpp).
  // A blank strip across a split page taller than `section_blank_sizes`
  // times the median type size and than `section_blank_min` cuts it into
  // sections (a figure between two stretches of text).
  float section_blank_sizes = 3.0f;
  float section_blank_min = 36.0f;
  // Text under such a strip that keeps within one column, this far over
  // its edges at most, while the lowest text above the strip is that
  // column's, is that column going on past a figure: the strip cuts
  // nothing. At the page's foot it takes this many lines of running text
  // (a page's number or running foot is a line).
  float section_column_slack = 2.0f;
  std::size_t section_goes_on_lines = 2;
  // On a page not split as a whole, a blank strip taller than this times
  // the median type size bounds a stretch that may be set in columns.
  float stretch_blank_sizes = 2.5f;
  // Failing that, a strip taller than this (the space above a heading or
  // between paragraphs, not between the lines of one) bounds a stretch,
  // so that columns under text across the page are still found.
  // Columns found so are of about one width: each at least
  // `stretch_width_ratio` as wide as the widest.
  float stretch_heading_blank_sizes = 1.7f;
  float stretch_width_ratio = 0.75f;
  // A section stacked under another within the page's columns, each filled
  // column by column, opens with a heading atop its first column and its
  // next column's first line within `flow_section_top_sizes` type sizes of
  // that heading's height (a column of one flow resumes past a figure or a
  // gap at any height).
  float flow_section_top_sizes = 2.0f;
  // A stretch below a stretch in columns whose text keeps within those
  // columns, `stretch_column_slack` over their edges at most, is read with
  // them: a long column goes on past a gap beside a short one.
  float stretch_column_slack = 1.0f;
  // A clear strip across a stretch narrower than `gutter_min_width` (but
  // `column_gutter_min` wide) parts its columns where this many lines start
  // at its right edge.
  std::size_t stretch_edge_lines = 3;
  // On a page parted into columns as a whole, a stretch set in columns of
  // its own (of one type, parted where the page is not) is read on its own
  // when their count differs from the page's or is at least this, or when
  // they are narrower than `stretch_width_ratio` of the page's columns.
  std::size_t stretch_own_columns = 3;

  // A line of nothing but this many dots or more is a dotted rule drawn in
  // type, no text (layout/furniture.cpp).
  std::size_t dotted_rule_min_dots = 8;

  // Notes at a column's foot stand under text in a larger type of at least
  // this many times their lines (layout/furniture.cpp).
  float foot_note_text_share = 1.0f;

  // Boxed notes (layout/boxed_notes.cpp).
  // A drawn box sets a note apart when at least `note_min_lines` lines of
  // text (baselines `note_line_step` apart), one of them running text or most
  // of them phrases (a list of short items), stand
  // inside it, within `note_edge_slack` of its edges, as many stand beside
  // it, and the box is a sidebar beside the page's text (above).
  std::size_t note_min_lines = 3;
  // A box as tall as all the page's text with `panel_min_lines` lines or
  // more inside is a panel of the page (one of its columns), not a note.
  std::size_t panel_min_lines = 12;
  // Notes in a page's margin (layout/boxed_notes.cpp): on a page of
  // `margin_note_min_items` items or more, `margin_text_min_items` of them
  // in the text's type, clear of the text's sides by
  // `margin_note_gap_sizes` of its type; `margin_note_min_lines` lines or
  // more (a lone line in the margin reads as a side title), at most
  // `margin_note_pitch_sizes` type sizes apart make one note, no wider than
  // `margin_note_width_share` of the text; its box reaches
  // `margin_note_descent` of its type below its lowest baseline.
  std::size_t margin_note_min_items = 20;
  std::size_t margin_text_min_items = 20;
  float margin_note_gap_sizes = 0.5f;
  std::size_t margin_note_min_lines = 2;
  float margin_note_pitch_sizes = 2.5f;
  float margin_note_width_share = 0.5f;
  float margin_note_descent = 0.3f;
  // A note in the margin follows the paragraph beside its first line: a
  // line of text within `margin_note_first_line_sizes` of its type below
  // that line's baseline, or above it within the type.
  float margin_note_first_line_sizes = 0.5f;
  // A page whose lines of text start past `margin_midway_share` of the
  // text's width more often than `margin_columns_share` of the time is set
  // in columns: its margins hold no notes.
  float margin_midway_share = 0.4f;
  float margin_columns_share = 0.2f;
  float note_line_step = 3.0f;
  float note_edge_slack = 1.0f;
  // Text across the box's edge in a type this far or more from the note's
  // is the page's text printed over the note, not a sign of no note.
  float note_type_tolerance = 0.5f;
  // Item and box visits all boxes of a page may take together (the boxes
  // beside a box counted with the items beside it); a page of countless
  // painted rectangles stops trying boxes past it.
  std::size_t note_scan_budget = 4'000'000;
  // The note is read after the paragraph beside which it ends: that
  // paragraph goes on while the next line follows within `note_pitch_slack`
  // times the line pitch and the line ends within `note_short_line_sizes`
  // type sizes of the right edge of the text within `note_edge_lines` lines.
  // Text in a column of its own beside the note goes on below it while its
  // lines stay clear of the note's side, `note_column_gap` line pitches
  // apart at most, and the note follows that column.
  // With the note taken out, a column cut within `note_cut_reach` of the
  // box's side, with no text on the note's side at its heights, and text
  // across it within `note_wrap_reach_sizes` type sizes under or over the
  // box, is no gutter.
  float note_cut_reach = 20.0f;
  float note_wrap_reach_sizes = 4.0f;
  // A line counts as clear of the note's side while it ends within
  // `note_side_slack_sizes` type sizes of the box's edge.
  float note_side_slack_sizes = 1.0f;
  float note_pitch_slack = 1.25f;
  float note_column_gap = 3.0f;
  float note_short_line_sizes = 5.0f;
  std::size_t note_edge_lines = 3;

  // Running prose (layout/prose.cpp).
  // A line reads as running text with at least `prose_min_words` words and
  // no gap between its items wider than `prose_gap_sizes` type sizes (a
  // wider gap parts cells or fields).
  std::size_t prose_min_words = 3;
  float prose_gap_sizes = 2.0f;
  // A gap with a space set in it (a word space of a justified line) may
  // reach this many type sizes in running text.
  float prose_spaced_gap_sizes = 4.0f;
  // A column is running text when at least `prose_line_share` of its lines
  // are prose lines at least `prose_width_share` as wide as its widest.
  float prose_line_share = 0.6f;
  float prose_width_share = 0.5f;
  // A column is filled as running text is when at least `filled_line_share`
  // of its lines before the last reach `filled_width_share` of its widest.
  float filled_line_share = 0.6f;
  float filled_width_share = 0.8f;

  // Page furniture (layout/furniture.cpp).
  // Heads, feet and page numbers stand above `top_margin` or below
  // `bottom_margin`.
  float top_margin = 720.0f;
  float bottom_margin = 100.0f;

  // Form sections (layout/form_sections.cpp).
  // A form's label column is at most 1/`form_label_width_ratio` as wide as
  // its rows' column, its lines hold at most `form_label_max_words` words,
  // a label is set `form_label_size_ratio` times the running text's size or
  // larger, and a form has `form_min_rows` rows and `form_min_sections`
  // sections at least.
  float form_label_width_ratio = 3.0f;
  std::size_t form_label_max_words = 5;
  float form_label_size_ratio = 1.2f;
  std::size_t form_min_rows = 10;
  std::size_t form_min_sections = 3;

  // Paragraph gap (markdown/analysis.cpp): the vertical gap that parts
  // paragraphs is `para_gap_median_ratio` times the median line gap, at
  // least `para_gap_min_sizes` body sizes; with four line gaps or fewer it
  // is `para_gap_default_sizes` body sizes.
  float para_gap_median_ratio = 1.3f;
  float para_gap_min_sizes = 1.5f;
  float para_gap_default_sizes = 1.8f;
  // A median line gap more than this many times the gap a quarter of the
  // way up the sorted gaps is itself a paragraph's gap: the lines' pitch is
  // the lower one.
  float para_gap_pitch_spread = 1.5f;

  // Headings (markdown/analysis.cpp, markdown/headings.cpp).
  // A line `heading_size_ratio` times the body size or larger is set as a
  // heading by its size; `heading_level*_ratio` give the levels when the
  // document names none. A line of more than `heading_max_words` words is
  // never a heading; below `heading_min_size_ratio` of the body size none
  // is scored as one.
  float heading_size_ratio = 1.2f;
  float heading_level1_ratio = 2.0f;
  float heading_level2_ratio = 1.5f;
  float heading_level3_ratio = 1.25f;
  std::size_t heading_max_words = 15;
  float heading_min_size_ratio = 0.95f;
  // In a document in small print throughout, a page in smaller type than
  // the body is read against its own text when less than this share of its
  // visible text is set at the body's size.
  float small_page_body_share = 0.25f;
  // A bold line set apart by a paragraph gap above and below it is scored
  // down to this share of the body size (a paper's section heads are often
  // set a size smaller than its text).
  float heading_apart_min_size_ratio = 0.9f;
  // Two heads side by side over two columns, on one line, stand further
  // apart than this many of their sizes: each is a heading of its own.
  float heading_split_gap_sizes = 4.0f;
  // A running head's page number stands apart from its text by more than
  // this many of its type sizes (a tab, not a word space).
  float running_number_gap_sizes = 2.0f;
  // A line that the line below it, in its size and no more than this many
  // of its sizes lower (or a paragraph gap, if that is more), carries on in
  // lower case is running text: no heading, however large or bold.
  float running_pitch_sizes = 1.5f;
  // A paragraph's first line is indented by up to this many of its type
  // sizes: a bold run-in head set so, filling the measure, is no heading.
  float first_line_indent_sizes = 3.0f;
  // A line in no emphasis of more than `heading_plain_max_words` words is a
  // sentence, not a heading by its rarity, nor by a size that is less than
  // `heading_level3_ratio` of the body's (a lead or a call to action set a
  // little larger); so is any line of more words ending on a full stop, and
  // one set right under a heading in its size is that heading's subtitle.
  std::size_t heading_plain_max_words = 8;
  // A block of lines of one size at one pitch whose longest line holds at
  // least `prose_line_words` words is prose: a line of it as long as a
  // sentence is running text, whatever its size against the body's.
  std::size_t prose_line_words = 12;
  // The pitch of such a block: at most `prose_pitch_sizes` of its size.
  float prose_pitch_sizes = 1.6f;
  // A page's first line is its running head when a heading set at least
  // `running_head_title_ratio` times its size comes below it.
  float running_head_title_ratio = 1.15f;
  // A numbered section head at the text's size holds at most
  // `heading_numbered_max_words` words.
  std::size_t heading_numbered_max_words = 10;
  // A page whose lines at its own text size are mostly bold (a form, a
  // notice set in bold throughout) is bold text: bold marks nothing on it.
  // Told only from at least `bold_page_min_lines` such lines.
  std::size_t bold_page_min_lines = 6;
  // A "Label: value" field right over a line of running text of at least
  // `field_lead_text_words` words is that text's lead, not its heading.
  std::size_t field_lead_text_words = 6;

  // Code (markdown/code_blocks.cpp): a face whose runs of Latin text nearly all
  // (four in five) advance per character within this share of their median
  // is monospaced, whatever its name says. Long runs of a proportional face
  // come within a few percent of each other on average, not within this.
  float monospace_advance_spread = 0.005f;

  // Lists (markdown/lists.cpp): a line continues an open list item when
  // it starts no more than `list_indent_slack` left of the item's text and
  // less than `list_reach` right of it, less than `list_gap_sizes` body
  // sizes below it and no more than `list_pitch_ratio` times the item's
  // line pitch.
  float list_indent_slack = 5.0f;
  // A bold word on a line of its own heads the paragraph below it when that
  // paragraph starts within this of its left edge (an indented or shifted
  // line under it is no section's text).
  float lone_heading_indent_slack = 5.0f;
  // A row of labels and values: a label of at most `key_value_label_words`
  // words, then a gap of `key_value_gap` type sizes or more (a tab, not a
  // word space), then the value.
  float key_value_gap = 2.0f;
  std::size_t key_value_label_words = 4;
  float list_reach = 50.0f;
  float list_gap_sizes = 7.0f;
  float list_pitch_ratio = 1.3f;

  // Quotes (markdown/paragraphs.cpp): a line set in more than `quote_indent_sizes`
  // body sizes from the page's left margin, on a page where more than
  // `quote_left_share` of the lines start at that margin, is a quote; one
  // set in by more than `quote_max_indent_share` of the text's width stands
  // in a column of its own.
  float quote_indent_sizes = 3.0f;
  float quote_left_share = 0.5f;
  float quote_max_indent_share = 0.4f;

  // Centred lines (markdown/paragraphs.cpp): a line whose neighbour in reading
  // order starts or ends within `centred_aligned_reach` of it, at most
  // `centred_pitch_sizes` type sizes above or below, belongs to a block of
  // lines set flush to a margin (a column standing on the page's middle),
  // not a centred line.
  float centred_aligned_reach = 1.0f;
  float centred_pitch_sizes = 2.0f;
  // Nor is a paragraph's indented first line or the line under it: the
  // lower starts left of the upper by at most this many type sizes, and not
  // by as much as it reaches right of it (a wider centred line).
  float centred_indent_sizes = 3.0f;

  // Split pages (markdown/paragraphs.cpp): on a page read by column ranges, a
  // line starting more than this across from the line before at no
  // paragraph gap ends the paragraph.
  float split_page_jump = 50.0f;

  // Table body size (markdown/to_markdown.cpp): a page with at least this
  // many items at 9 points or more measures the body size of its own tables.
  std::size_t page_body_size_items = 40;

  // Drawn-box tables (tables/detect_rects.cpp): a bare row added above or
  // below a striped table's stripes reaches this far past the baselines of
  // its text (beyond the grid's tolerance of 2 for a baseline on an edge),
  // so that a caption close by stays out of it.
  float zebra_band_slack = 3.0f;
  // A bare row's lines past the first follow one another at most
  // `zebra_wrap_leading` type sizes apart (the wrapped lines of its cells,
  // which may run past the height of the bare rows between the stripes).
  float zebra_wrap_leading = 1.5f;

  // Aligned-text tables (tables/heuristic_grid.cpp).
  // A cell's items on one baseline stand a gutter apart when more than
  // their type size lies between them; such pairs in at least
  // `gutter_pair_share` of a column's rows (two at least) split it.
  float gutter_pair_share = 0.4f;
  // A wrapped line of a cell lies at most `wrap_leading_sizes` type sizes
  // under the line above and closer than `wrap_pitch_share` of the row pitch
  // (the gap above the lines that fill a table row's cells); table text is
  // often set at 1.4 of its size. A table row
  // fills as many cells as `wrap_full_row_share` of the lines of two cells
  // or more fill at least (the wrapped lines of several cells fill fewer).
  float wrap_leading_sizes = 1.41f;
  float wrap_pitch_share = 0.85f;
  float wrap_full_row_share = 1.0f / 3.0f;
  // A column's entries are set flush left (or right) when their left (or
  // right) ends lie within `flush_edge_sizes` of their type size of the
  // column's.
  float flush_edge_sizes = 0.15f;
  // A bold line over a table's header that is centred over a run of
  // columns is a heading spanning them unless it is centred over one of
  // them alone closer by more than `heading_single_slack` of its type size.
  float heading_single_slack = 0.5f;
  // A bold header line continues the header line above when it lies at
  // most `header_leading_sizes` type sizes under it (one line's leading, at
  // the looser leading of some table styles) and closer to it than
  // `header_line_share` of the header's gap to the body; header rows of
  // their own (a row of spanning headings) stand as far apart as the rows.
  float header_leading_sizes = 1.45f;
  float header_line_share = 0.95f;

  // Running prose among table lines (tables/region_kinds.cpp): at least
  // `table_prose_words` words a line on average; at least
  // `table_prose_filled_share` of the lines reach `table_prose_fill` of the
  // widest; at least half run on into the next; at least
  // `table_prose_even_share` of the gaps lie within `table_prose_even_slack`
  // of the median gap.
  std::size_t table_prose_words = 3;
  float table_prose_fill = 0.75f;
  float table_prose_filled_share = 0.6f;
  float table_prose_even_share = 0.7f;
  float table_prose_even_slack = 0.15f;
  // Columns of prose set side by side (narrow, ragged) line up as a grid:
  // when every column of a grid has `table_sentence_lines` lines or more,
  // `table_sentence_words` words a line on average, and at least
  // `table_sentence_run_on_share` of its lines run on into the next as a
  // sentence, and `table_sentence_inner_ends` lines or more end one
  // sentence and begin the next (or end one with the line, the next line
  // beginning the next), the grid is prose, not a table. A shorter column,
  // of `table_sentence_short_lines` lines or more, is sentences when all its
  // lines but `table_sentence_short_stops` run on into the next (two at
  // least).
  std::size_t table_sentence_lines = 6;
  std::size_t table_sentence_short_lines = 3;
  std::size_t table_sentence_short_stops = 1;
  std::size_t table_sentence_inner_ends = 2;
  // A column where `table_sentence_run_on_most` of the lines run on needs
  // only `table_sentence_few_ends` sentence ends.
  float table_sentence_run_on_most = 0.75f;
  std::size_t table_sentence_few_ends = 1;
  std::size_t table_sentence_words = 2;
  float table_sentence_run_on_share = 0.5f;
  // Justified prose whose wide word gaps line up in columns: lines that
  // start in a grid's first column and run past the start of its last
  // stand between its rows of cells in at least `table_across_runs` runs,
  // or, once the rows above and below the body are cut off, at least
  // `table_across_rows` of them make `table_across_share` of the rows
  // between its first and last row of cells.
  std::size_t table_across_runs = 3;
  std::size_t table_across_rows = 2;
  float table_across_share = 0.3f;
  // A row of one cell above or below a table's rows whose type size
  // differs from the size most of the table's text takes by more than
  // `table_row_size_share` of it is the running text around the table (the
  // last line of a paragraph) or its caption, not a row of the table.
  float table_row_size_share = 0.05f;
  // Columns of prose side by side, however their words line up, are no
  // table when every column runs on as sentences with no more than
  // `prose_column_stops` lines in a row that stop (a heading, a paragraph's
  // end): the rows of a table set in one of them stop line after line.
  std::size_t prose_column_stops = 3;
  // A table found on a page read whole that lies across the gutter between
  // columns of running text is two columns' rows paired when this many
  // lines of text that it did not take stand beside it within its height.
  std::size_t table_beside_lines = 2;
  // A chart's scale: this many figures or more counting down one step at
  // one spacing (within `axis_spacing_slack` of it).
  std::size_t axis_ticks = 4;
  float axis_spacing_slack = 0.1f;
  // The shaded stripes of one table: clusters of boxes whose left and right
  // edges agree within `stripe_edge_slack` (the box edges of one drawn
  // grid); past `stripe_cluster_budget` clusters on a page (a drawing of
  // many boxes) no stripes are looked for.
  float stripe_edge_slack = 2.0f;
  // A rule drawn across the gutter between two columns splits no table
  // when both columns have text within `rule_line_reach` font sizes above
  // it and below it (a header rule between the header and the first row).
  float rule_line_reach = 2.0f;
  // A caption or note line over or under a table in the table's type: one
  // piece of text `table_edge_line_words` words or more, at least
  // `table_edge_line_span` as wide as the table's band.
  float table_edge_line_span = 0.6f;
  std::size_t table_edge_line_words = 6;
  std::size_t stripe_cluster_budget = 200;
};

// The parameters every stage uses.
inline constexpr LayoutParams kLayout{};

}  // namespace tarnwick::pdf
