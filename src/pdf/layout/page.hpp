// Page layout: the text items of a document (or any subset) become text lines
// in reading order, page after page. Per page, page-number items are dropped,
// the column ranges are found (a cut that falls inside text set out from one
// column and running on into the next is moved into the blank strip beside
// that text), and on a multi-column page runs merged across a narrow gutter
// are cut back into their columns and the items running across the columns
// are set apart. A split page cut by a blank strip across its whole width (a
// figure) is read section by section, top first; a strip beside a table that
// stands in some of the columns only cuts nothing. Each section is then read
// column by column (header block, each column's text, leftovers below every
// other column, trailing full-width lines and footer rows cut by the gutter,
// each column's piece of them as a block; a wide gap that recurs between
// groups of a column's lines is its own spacing and cuts nothing)
// when `columns_align_as_rows` says so, when every column holds running text
// or when a column of short phrases at a pitch of its own stands beside
// running text, and otherwise row by row across the columns. A page not split
// as a whole still reads a stretch of it set in columns of running text column
// by column, and a stretch whose text stands in blocks side by side (a
// letterhead's, at baselines of their own, or a slide's lists) block by
// block. Pure functions: nothing is kept between calls and nothing fails.
// A bare margin number in twice the running text's size or larger is a
// title's, not a page number; a line across the columns amid the text of the
// column it starts in is read there, at its height. A form whose narrow left
// column holds the section labels of the rows beside it is read section by
// section, each label with its rows, after the title band above them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "pdf/layout/column_ranges.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// Where a piece of text taken out of a page's running text stands (a table
// cell's text): its x extent and baseline.
struct SetApartText {
  float left = 0.0f;
  float right = 0.0f;
  float y = 0.0f;
  // The x extent of the table it belongs to (that of the text itself when
  // not known).
  float table_left = 0.0f;
  float table_right = 0.0f;
};
using SetApartByPage = std::map<std::uint32_t, std::vector<SetApartText>>;

// A box drawn on a page (a filled or framed rectangle) that may set a note
// apart from the text beside it.
struct NoteBox {
  float left = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
  // When set, the type of the note's text: text in another type printed
  // over the box is the page's, not the note's.
  float type_size = 0.0f;
};
using NoteBoxesByPage = std::map<std::uint32_t, std::vector<NoteBox>>;

// Lays out `items` (taken over; any pages, any order) into lines, pages in
// ascending order. `word_gaps` gives each page's word gap (0.1 for a page
// without an entry); on the pages of `gutters_only_pages` only clear gutters
// may split the page into columns. `set_apart` holds, by page, the text
// taken out of the items (tables): a blank strip that such text fills in
// some of the columns only does not cut the page into sections. A box of
// `boxes` that frames a note beside the text has its text read as one block
// after the paragraph beside which it ends. Every item that is not a page
// number ends up in exactly one line.
std::vector<TextLine> layout_page(std::vector<TextItem> items,
                                  const std::map<std::uint32_t, float>& word_gaps,
                                  const std::set<std::uint32_t>& gutters_only_pages,
                                  const SetApartByPage& set_apart = {},
                                  const NoteBoxesByPage& boxes = {});

// Whether a page split into columns is read column after column (true) or
// merged back into rows across the page (false), from the lines of each
// column (in column order) and the column ranges.
bool columns_align_as_rows(std::span<const std::vector<TextLine>> column_lines,
                           std::span<const ColumnRange> ranges);

// (greatest y - smallest y) / (lines - 1) of one column; 0 below two lines.
float mean_line_gap(std::span<const TextLine> lines);

}  // namespace tarnwick::pdf::text
