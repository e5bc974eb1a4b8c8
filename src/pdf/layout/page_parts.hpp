// The parts of page layout that its files share (not part of the stage's
// interface): page furniture, sections and stretches, form sections, and
// the column order they hand lines back to. Each is defined, with what it
// decides, in the file named beside it; running prose has a header of its
// own (prose.hpp), as any stage may ask it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <span>
#include <vector>

#include "pdf/interpret/page_text.hpp"
#include "pdf/layout/column_ranges.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/layout/prose.hpp"

namespace tarnwick::pdf::text::layout_detail {

// The page's top and bottom margins, where running heads, feet and page
// numbers stand.
inline constexpr float kTopMargin = kLayout.top_margin;
inline constexpr float kBottomMargin = kLayout.bottom_margin;

// furniture.cpp
bool is_bare_number(const TextItem& item);
void remove_page_numbers(std::vector<TextItem>& items);
// Takes out of `lines[first..]` the lines that are a dotted rule: nothing but
// a row of full stops (dots, ellipses), `dotted_rule_min_dots` or more.
void remove_dotted_rules(std::vector<TextLine>& lines, std::size_t first);
void take_footer_rows(std::vector<std::vector<TextLine>>& columns, std::vector<TextLine>& footer);
void tally_type_sizes(const TextLine& line, std::map<int, std::size_t>& chars);
float most_common_size(const std::map<int, std::size_t>& chars);
float line_type_size(const TextLine& line);
void carry_notes_on(std::vector<std::vector<TextLine>>& bodies);
// The notes at the foot of each of two columns or more (the last lines of
// a column's text and of what is left over of it below the others'), taken
// off them, column by column: the page's notes, read after its columns,
// never between one column's text and the next's. Only notes that open with
// a note's mark (one to three figures or signs before the words) are taken:
// a caption in small type at a column's foot stays where it stands.
std::vector<TextLine> take_foot_notes(std::vector<std::vector<TextLine>>& bodies,
                                      std::vector<std::vector<TextLine>>& leftovers);

// sections.cpp
// Where a page set in stacked stretches of different columns, or a head
// across the page over columns of running text, is cut into an upper and a
// lower stretch, each laid out alone; nothing when the page reads as one
// set of columns.
std::optional<float> stacked_column_cut(const std::vector<TextItem>& items, std::uint32_t page);

std::vector<std::size_t> page_sections(const std::vector<TextItem>& items, float sizes_tall,
                                       float at_least, std::span<const SetApartText> set_apart,
                                       const std::vector<ColumnRange>& ranges, std::size_t& count,
                                       bool every_strip = false);
// Sections stacked within a page's columns, each filled column by column:
// the sections of `section` parted further where one such begins.
std::vector<std::size_t> flowing_sections(const std::vector<TextItem>& items,
                                          const std::vector<std::size_t>& section,
                                          std::span<const SetApartText> set_apart,
                                          const std::vector<ColumnRange>& ranges,
                                          std::size_t& count);
bool layout_column_stretches(std::vector<TextItem>& items, float word_gap,
                             std::vector<TextLine>& out);
// How a run of stretches not set in columns is laid out.
using StretchLayout = std::function<void(std::vector<TextItem>)>;
// On a page parted into columns as a whole (`page_ranges`), a stretch set
// in columns of running text of its own (four short columns under a
// paragraph across the page, above a table): the stretches top first, such
// stretches read column after column, each run of the others laid out by
// `rest`. Returns false, leaving `items` as they were, when no stretch is
// set in columns other than the page's.
bool layout_column_stretches_beside(std::vector<TextItem>& items,
                                    const std::vector<ColumnRange>& page_ranges, float word_gap,
                                    const StretchLayout& rest, std::vector<TextLine>& out);

// side_blocks.cpp
// Lays out a page not set in columns when some stretch of it (parted from
// the rest by blank strips) stands in blocks side by side, with baselines of
// their own or as lists: the stretches top first, such a stretch block
// after block, left to right, every other stretch as plain lines. Returns false, leaving
// `items` as they were, when no stretch does.
bool layout_side_blocks(std::vector<TextItem>& items, float word_gap, std::vector<TextLine>& out);
// The lines of each block of one stretch, block after block, left to right,
// or nothing when its text stands in no such blocks.
std::vector<std::vector<TextLine>> side_block_lines(std::span<const TextItem* const> items,
                                                    float word_gap);

// form_sections.cpp
bool append_form_sections(std::vector<TextLine>& full, std::vector<std::vector<TextLine>>& columns,
                          std::span<const ColumnRange> ranges, std::vector<TextLine>& out);

// page.cpp: column order
void sort_top_down(std::vector<TextLine>& lines);
void insert_by_height(std::vector<TextLine>& lines, std::vector<TextLine> extra);
void append_columns(std::vector<TextLine> full, std::vector<std::vector<TextLine>> columns,
                    std::span<const ColumnRange> ranges, std::vector<TextLine>& out,
                    std::span<const SetApartText> set_apart = {});

}  // namespace tarnwick::pdf::text::layout_detail
