// The named thresholds that the table detectors and the choice among their
// candidates compare against. Lengths are in PDF units, sizes in points. A
// rule tuned on a page shows up here as a change to a named value, and every
// detector reads the one record.
#pragma once

#include <cstddef>

namespace tarnwick::pdf {

struct TableParams {
  // Drawn rules: tables built from painted rectangles and stroked segments.

  // Lines of a ruled row further apart than this many times the table's
  // line pitch stand a blank line apart: an entry starts below the gap.
  float blank_line_gap = 1.6f;
  // In a table ruled between groups only, rows whose lines that fill every
  // column stand more than this many times further apart than a partial
  // line stands under the line above: that line wraps the row's cells.
  float padded_row_gap = 1.25f;
  // A drawn rectangle thinner than this (and at least 10 long) is a rule.
  float bar_thickness = 3.0f;
  // Lines of text a column of row labels left of a grid needs, beside a
  // rule that runs on to them, to be the table's first column.
  std::size_t stub_lines = 3;
  // In a table framed by row rules alone, the band under the top rule whose
  // lines fill every column this many times or more, not all in bold, holds
  // entries, not the header.
  std::size_t body_top_lines = 3;
  // A drawn box far wider than the usual one is a background, unless it is
  // at most this many times as tall as the usual box: a section row.
  float section_row_height = 1.5f;
  // Tables framed by row rules alone: rules at least this long, of one
  // extent within this share of their length, with no line of text between
  // two of them wider than this share of them; their columns parted by
  // white space at least this wide down the body.
  float row_rule_length = 60.0f;
  float row_rule_slack = 0.05f;
  float prose_share = 0.6f;
  float column_gap = 6.0f;
  // Such a gap may be crossed by one line in this many of the body's lines
  // (a row set as one string).
  std::size_t gap_crossers = 4;
  // The lines such a table's body holds at the least.
  std::size_t body_lines = 3;
  // A cell of a grid of drawn boxes holding prose of this many words or
  // more is a paragraph the grid took in: the boxes are a chart's.
  std::size_t paragraph_words = 40;
  // Such a grid is a chart's only when fewer than this share of its cells
  // hold text: a filled table keeps a boxed note of that size.
  float chart_fill_share = 0.5f;
  // A grid of drawn boxes of `scattered_min_columns` columns or more is a
  // figure's when fewer than `scattered_fill` of its cells hold text,
  // `scattered_rows_share` of its rows with text hold one or two labels, and
  // a cell holds prose of `scattered_sentence_words` words or more (a
  // sentence beside the figure, cut across its columns).
  std::size_t scattered_min_columns = 4;
  float scattered_fill = 0.4f;
  float scattered_rows_share = 0.75f;
  std::size_t scattered_sentence_words = 8;
  // Figures of a grid of drawn boxes whose right ends lie within this share
  // of their type size stand flush down one edge (an axis's ticks).
  float scale_flush_slack = 0.3f;
  // A gutter at least this many times the scale's type size wide parts a
  // chart from the table that drawn boxes join it to.
  float chart_gutter_sizes = 1.5f;
  // Charts taken out of one page's grids of boxes, one a round. A line of
  // the table within `shared_line_reach` of its type size of the baseline
  // of a line in the chart's area runs across both.
  std::size_t chart_carves = 3;
  float shared_line_reach = 0.1f;
  // In a grid of drawn boxes of eleven columns or more, a box joins the text
  // of the rows it spans only when it spans at most this many.
  std::size_t wide_grid_span_rows = 3;
  // A column of a grid of drawn boxes narrower than this that holds no text
  // is a gutter between groups of columns, not a column of the table.
  float gutter_column_width = 10.0f;
  // A grid of drawn boxes of at most this many columns with the text of
  // other cells beside most of its lines is a shaded column of a table.
  std::size_t shaded_column_max = 2;
  // Labels in a ruled row's cell that spans columns, each in a column of its
  // own with baselines at most this far apart, stand side by side.
  float side_label_drift = 2.0f;
  // Items whose baselines lie within this share of the type size apart
  // stand on one line: a text's reach ends where the next one starts, when
  // that one starts past this share of the text's advance.
  float same_baseline = 0.2f;
  float overprint_share = 0.5f;
  // A run of this many spaces or more inside a string of a ruled table
  // parts the texts of two cells set as one string.
  std::size_t spaced_cell_gap = 4;

  // An item of a cell this share of its type size or more below the one
  // before stands on the cell's next line.
  float cell_line_drop = 0.5f;
  // Items of one line of a cell in different sizes, less than this share
  // of the larger size apart, are a sub- or superscript and its word.
  float mark_touch_gap = 0.25f;

  // Aligned text: tables built from the alignment of the words.
  // A long run of text shown as one string is a row of a table laid out by
  // spaces when a label stands before `labelled_row_figures` figures or more.
  std::size_t labelled_row_figures = 3;
  // It is one too when two spaces or more part it into `typed_row_cells`
  // pieces or more of at most `typed_cell_words` words each (a typewriter
  // table of names, codes and figures; a sentence runs on in longer pieces).
  std::size_t typed_row_cells = 3;
  std::size_t typed_cell_words = 3;
  // Figures whose right ends lie within this many times their type size of
  // each other are set flush right in one column.
  float flush_right_slack = 0.3f;
  // A grid is a table of figures, whatever evenly stepped column it has (a
  // chart's scale otherwise), when `figure_rows` rows or more, and
  // `figure_rows_share` of its rows, hold figures in `figure_row_cells`
  // cells or more.
  std::size_t figure_row_cells = 3;
  std::size_t figure_rows = 4;
  float figure_rows_share = 0.5f;

  // A line of a cell under the row above wraps when it stands closer to it,
  // by `wrap_row_margin` of its type size, than any two full rows of the
  // table stand apart.
  float wrap_row_margin = 0.05f;

  // A line of `justified_words` words or more whose gaps differ by no more
  // than `justified_gap_spread` of the type size is set justified: prose.
  std::size_t justified_words = 4;
  float justified_gap_spread = 0.05f;

  // A grid whose text lies, for `boxed_label_share` of its items, in
  // `boxed_labels` drawn boxes or more set apart from one another is a
  // diagram's labels.
  std::size_t boxed_labels = 3;
  float boxed_label_share = 0.6f;

  // A grid of more than `list_columns` columns is never a list or a
  // contents page: its leaders and numbers are a table's labels and figures.
  std::size_t list_columns = 5;
  // A column of a grid is a list when this many cells or more below its
  // first open with an item marker ("•", "1.") and no cell there does not.
  std::size_t side_list_items = 2;

  // A word of a column that lies within the cells of the column to its
  // left, to `within_cell_slack` of its type size, in `within_cell_rows`
  // other rows, and follows a word of that column on its line, is that
  // column's: a word of a justified cell, or the end of one broken with a
  // hyphen, never a column of its own.
  float within_cell_slack = 0.2f;
  std::size_t within_cell_rows = 2;

  // A column of prose whose left edge a table's first column shares keeps
  // the table's cells beside the other columns' rows when there are
  // `beside_prose_cells` of them or more, none wider than
  // `beside_prose_width` of the column's widest line.
  std::size_t beside_prose_cells = 3;
  float beside_prose_width = 0.5f;

  // A run of this many words or more in a row of body-size text that
  // reaches over a gutter of the rows around it is a line of prose.
  std::size_t prose_line_words = 6;

  // A grid of at most `carried_prose_rows` rows whose every column, read
  // down, carries one sentence on from cell to cell (`carried_prose_pairs`
  // such steps or more, none that stops) is the tail of columns of prose.
  std::size_t carried_prose_rows = 6;
  std::size_t carried_prose_pairs = 3;

  // A top row of an aligned-text grid further above the next row than this
  // many times the widest gap between the lines below is set apart from the
  // table (a page's running head above the caption).
  float detached_row_gaps = 2.5f;
  // A smaller word within this many times the type size after a word is
  // its subscript, or the rest of it in small capitals.
  float script_gap = 0.15f;

  // A column that holds most of a body-size grid's entries keeps the grid
  // when at least `values_beside_share` of the other entries stand on its
  // lines (within `value_line_reach` of their type size): names with their
  // values, not indented lines of running text.
  float values_beside_share = 0.8f;
  float value_line_reach = 0.5f;
  // A part of a body-size region refused whole makes a table of its own
  // only with this many columns or more.
  std::size_t part_columns = 3;
  // A row typed in a typewriter face as one string parts into its cells at
  // runs of two spaces or more when it has this many cells or more.
  std::size_t typed_cells = 3;

  // Text below `least_table_size` points (superscripts, fine print) takes
  // no part in a grid of aligned text, unless the page is set that small
  // itself: then the least size is `least_size_share` of the page's own
  // dominant size (a statistical annex set in 5 or 6 points).
  float least_table_size = 6.0f;
  float least_size_share = 0.75f;

  // Choice among the detectors' candidates (tables/page_tables.cpp).
  // A tagged table is placed when its items make at least this share of its
  // slice's; a smaller one is left to the running text.
  float tagged_share = 0.5f;
};

inline constexpr TableParams kTables{};

}  // namespace tarnwick::pdf
