// Kinds of page region that line up like a table but are none: the table
// detectors ask these predicates before they take a region's lines as
// cells.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "pdf/tables/detected_table.hpp"

namespace tarnwick::pdf::tables {

// One line of a region: its items, in any order.
using RegionLine = std::vector<const TextItem*>;

// A text that stops mid-sentence: it ends in a letter, a comma or a hyphen
// (ASCII, Unicode or soft).
bool ends_open(std::string_view text);

// A text whose first character is a lower-case letter.
bool starts_lower(std::string_view text);

// Running prose: lines of several words that fill their measure (most reach
// three quarters of the widest), follow one another at one leading, and run
// on into the next line as sentences do (a line that stops mid-sentence
// before one that goes on in lower case). `lines` are the lines of one
// column, top first; empty lines are skipped. A table's column of
// descriptions ends raggedly, or breaks at its rows' padding, and fails.
bool is_running_prose(std::span<const RegionLine> lines);

// Sentences running down a column: of `lines` (one column, top first), two
// words a line or more on average, and most lines stop mid-sentence before a
// line that goes on in lower case. Unlike `is_running_prose` it asks nothing
// of the lines' measure, so a narrow ragged column of prose passes; a table's
// column breaks its sentences at its rows, and its wrapped cells are joined
// before this is asked.
bool runs_on_as_sentences(std::span<const RegionLine> lines);

// The lines of one column's items, top first: items within a row's height
// of one baseline make one line.
std::vector<RegionLine> lines_down_column(std::vector<const TextItem*> column);

// Columns of prose set side by side, whatever the grid their words make: the
// items (of one page), dealt into the columns that clear gutters down their
// whole height part, run on as sentences in every column. The word gaps of
// narrow justified lines wander from line to line and line up by chance
// into a grid of many columns; a gutter stays where it is. A table's
// columns are its cells' columns, and they break their sentences at its rows.
bool is_prose_in_columns(std::span<const TextItem* const> items);

// The labels of a chart: among `lines` (one column, top first) a scale of
// four or more figures, one a line, that count down by one step at one
// spacing (an axis's ticks, its highest value on top), whatever labels
// stand beside them. A table's column of years or ranks counts up, or
// breaks its step.
bool is_figure_label_cluster(std::span<const RegionLine> lines);

// A chart's drawn boxes or rules frame no table: the table `t` (indices into
// `items`) holds an axis's ticks, figures each alone on its line and flush
// right down one edge, that count down one step at one spacing. A table's
// figures stand beside their labels.
bool frames_chart_scale(const DetectedTable& t, std::span<const TextItem> items);

// The ticks of the chart's scale that `frames_chart_scale` finds in `t`
// (pointers into `items`), top first; empty when it finds none.
std::vector<const TextItem*> chart_scale(const DetectedTable& t, std::span<const TextItem> items);

// The items of `t` (indices into `items`) that lie in the area of the chart
// whose ticks are `scale`: a chart set beside a table, right of it, starts
// past the gutter nearest to the left of its scale that runs clear down
// the whole grid. Empty when no such gutter parts the two.
std::vector<std::size_t> chart_area_items(const DetectedTable& t, std::span<const TextItem> items,
                                          std::span<const TextItem* const> scale);

// True when `text` opens with a caption's label and its number ("Figure 15",
// "Table A4-12.", "Fig. 3").
bool opens_with_caption_label(std::string_view text);

// Figures (or tables) set side by side, their captions on one line: a row of
// `rows` (`rows[r][c]`, the items of one cell) with two cells or more that
// open with a caption's label. One table's grid holds one caption at most.
bool holds_captions_side_by_side(std::span<const std::vector<RegionLine>> rows);

// The labels of a diagram (a flow chart): of `items`, the share
// `boxed_label_share` or more lie each inside a drawn box narrower than half
// their extent that stands apart from every other box, in `boxed_labels`
// boxes or more. A ruled table's boxes touch one another, and its shaded
// rows run across the table.
bool is_boxed_labels(std::span<const TextItem* const> items, std::span<const text::PdfRect> rects);

}  // namespace tarnwick::pdf::tables
