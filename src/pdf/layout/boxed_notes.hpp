// Boxed notes: text that a drawn box sets apart beside the page's text (a
// sidebar), taken out of the page and read as one block after the paragraph
// beside which it ends.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/interpret/page_text.hpp"
#include "pdf/layout/page.hpp"

namespace tarnwick::pdf::text {

// The items of one boxed note and the box round them.
struct BoxedNote {
  NoteBox box;
  std::vector<TextItem> items;
  // Set in the page's margin: the text beside it is the page's one column,
  // and the note follows the paragraph beside which it ends.
  bool in_margin = false;
};

// The notes among the items of one page: the items of every box in `boxes`
// that frames a note beside the text: at least a few lines of text wholly inside
// it, as many lines of text beside it at its heights, no text across its
// edges (but for the page's text printed over it line after line in a type
// of its own), and narrower than the page's text. Returns the notes, the
// one whose foot is highest first.
// The page's one column of text: the type of most of its characters (size
// and face) and the sides where nearly all the lines in that type start and
// end. Not `found` on a page of too little text, or whose text stands in
// columns (its lines start midway across as often as at its left side).
// `face` borrows the items' text.
struct TextColumn {
  bool found = false;
  float size = 0.0f;
  std::string_view face;
  float left = 0.0f;
  float right = 0.0f;
  bool in_type(const TextItem& item) const;
};
TextColumn text_column(std::span<const TextItem> items);

// `column`, where given, is the `text_column` of `items`, worked out once
// for this and `take_margin_notes`.
std::vector<BoxedNote> find_boxed_notes(std::span<const TextItem> items,
                                        std::span<const NoteBox> boxes,
                                        const TextColumn* column = nullptr);

// The notes set in a page's margin beside a single column of text: blocks
// of two lines or more clear of the text's sides, in a type of their own
// (another size or face), narrower than half the text, holding a word,
// with the text's lines beside them but on baselines of their own (labels
// on the text's baselines are in rows with it). Their items are taken out of
// `items`; each note comes with the box round its lines, to be read as a
// boxed note is. Nothing on a page whose text is set in columns.
// Items inside a box of `framed` (notes found already) are none of them.
// `column`, where given, is the `text_column` of `items`.
std::vector<BoxedNote> take_margin_notes(std::vector<TextItem>& items,
                                         std::span<const NoteBox> framed = {},
                                         const TextColumn* column = nullptr);

// Whether an item stands inside one of the boxes.
bool in_note(const TextItem& item, std::span<const NoteBox> boxes);

// Takes the notes' items out of the page's lines `lines[first..]` (laid out
// with them, in reading order) and inserts each note's lines as one block: after the last line beside the box, carried on to the
// end of that line's paragraph; a note with nothing beside it (or with the
// page's text printed over it) is read where its top stands.
void place_boxed_notes(std::vector<TextLine>& lines, std::size_t first,
                       std::vector<BoxedNote> notes, float word_gap);

}  // namespace tarnwick::pdf::text
