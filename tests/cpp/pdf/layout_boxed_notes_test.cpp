// Boxed notes: a note framed by a drawn box beside the text is one block,
// read after the paragraph (or the column of text) beside which it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_fixtures.hpp"
#include "pdf/layout/boxed_notes.hpp"
#include "pdf/layout/page.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::dump;
using testing::item;

constexpr const char* kNote = " of the note";

// A note of four 9-point lines of running text, "N0 of the note".."N3 of
// the note" (dumped "N0".."N3" below), at x 380..540 in a box from y 545
// to y 625, beside six lines of text "B0".."B5" at x 50..340 from y 620
// down, 14 apart. Below the box the text goes on with `after`.
std::vector<TextItem> page_with_note(const std::vector<TextItem>& after) {
  std::vector<TextItem> items;
  for (int r = 0; r < 6; ++r) {
    items.push_back(item("B" + std::to_string(r), 50, 620 - 14.0f * r, 290));
  }
  for (int r = 0; r < 4; ++r) {
    items.push_back(item("N" + std::to_string(r) + kNote, 385, 612 - 18.0f * r, 150, 1, 9));
  }
  items.insert(items.end(), after.begin(), after.end());
  return items;
}

// A dump with the notes' lines shortened to their first word.
std::string short_dump(const std::vector<TextLine>& lines) {
  std::string out = dump(lines);
  for (std::size_t at; (at = out.find(kNote)) != std::string::npos;) out.erase(at, std::string(kNote).size());
  return out;
}

std::string read(std::vector<TextItem> items, bool boxed, NoteBox box = {380, 540, 545, 625}) {
  NoteBoxesByPage boxes;
  if (boxed) boxes[1] = {box};
  return short_dump(layout_page(std::move(items), {}, {}, {}, boxes));
}

TEST(BoxedNotes, NoteIsReadAfterTheParagraphBesideWhichItEnds) {
  // Text wrapping round the note: its paragraph runs on below the box across
  // the page ("W0" full, "W1" short: the paragraph ends), then "P0" starts
  // the next one. The note comes between them, whole.
  const std::vector<TextItem> wrap = {item("W0", 50, 536, 490), item("W1", 50, 522, 120),
                                      item("P0", 50, 508, 490), item("P1", 50, 494, 490)};
  EXPECT_EQ(read(page_with_note(wrap), true), "B0|B1|B2|B3|B4|B5|W0|W1|N0|N1|N2|N3|P0|P1");
  // The paragraph after the one the note ends beside may open below the
  // box yet clear of its side (in the box's margin) before it runs on
  // under the box: the note still goes before it.
  const std::vector<TextItem> margin = {item("W0", 50, 536, 290), item("W1", 50, 522, 120),
                                        item("P0", 60, 508, 280), item("P1", 50, 494, 490)};
  EXPECT_EQ(read(page_with_note(margin), true), "B0|B1|B2|B3|B4|B5|W0|W1|N0|N1|N2|N3|P0|P1");
  // Text in a column of its own beside the note: the column goes on below
  // the box ("C0", "C1" clear of its side) and the note follows the column,
  // even past a paragraph end inside it.
  const std::vector<TextItem> column = {item("C0", 50, 536, 100), item("C1", 50, 522, 290),
                                        item("P0", 50, 500, 490), item("P1", 50, 486, 490)};
  EXPECT_EQ(read(page_with_note(column), true), "B0|B1|B2|B3|B4|B5|C0|C1|N0|N1|N2|N3|P0|P1");
  // The column's lines under the box may reach a little past the box's
  // side (a box widened by its padding over the column's margin).
  const std::vector<TextItem> reaching = {item("C0", 50, 536, 336), item("C1", 50, 522, 200),
                                          item("P0", 50, 500, 490), item("P1", 50, 486, 490)};
  EXPECT_EQ(read(page_with_note(reaching), true), "B0|B1|B2|B3|B4|B5|C0|C1|N0|N1|N2|N3|P0|P1");
}

// A note of short list items beside text whose paragraph beside the box's
// foot opens a line pitch and a paragraph's gap under the one above: the
// note is one block after that paragraph, however near the text's right
// edge its last line ends, and the next paragraph follows it.
TEST(BoxedNotes, NoteOfShortItemsFollowsTheParagraphItEndsBeside) {
  std::vector<TextItem> items;
  for (int r = 0; r < 4; ++r) items.push_back(item("B" + std::to_string(r), 50, 620 - 14.0f * r, 290));
  const float para[][2] = {{556, 290}, {542, 490}, {528, 490}, {514, 450}, {492, 490}, {478, 490}};
  const char* names[] = {"Q0", "Q1", "Q2", "Q3", "R0", "R1"};
  for (int r = 0; r < 6; ++r) items.push_back(item(names[r], 50, para[r][0], para[r][1]));
  const char* phrases[] = {"Red apples", "Green pears", "Plums", "Blue grapes", "Cherries"};
  for (int r = 0; r < 5; ++r) items.push_back(item(phrases[r], 385, 612 - 14.0f * r, 60, 1, 9));
  NoteBoxesByPage boxes;
  boxes[1] = {{380, 540, 545, 625}};
  EXPECT_EQ(dump(layout_page(std::move(items), {}, {}, {}, boxes)),
            "B0|B1|B2|B3|Q0|Q1|Q2|Q3|Red apples|Green pears|Plums|Blue grapes|Cherries|R0|R1");
}

// A note at the left of the text, whose paragraph wraps round it: beside
// the box the text stands right of a blank, under it the paragraph runs on
// across the page. The text reads top down, the short last lines of its
// paragraphs in place, and the note follows the paragraph it ends beside.
TEST(BoxedNotes, TextWrappingRoundANoteAtTheLeftReadsOn) {
  std::vector<TextItem> items = {item("Running head", 480, 760, 75, 1, 8),
                                 item("I0 opens the page across", 64, 700, 491),
                                 item("I1 and ends it short", 64, 686, 200),
                                 item("Heading", 64, 650, 150, 1, 12)};
  for (int r = 0; r < 12; ++r) {
    items.push_back(item("B" + std::to_string(r) + " beside the note", 281, 620 - 14.0f * r, 274));
  }
  for (int r = 0; r < 8; ++r) {
    items.push_back(item("N" + std::to_string(r) + kNote, 70, 612 - 18.0f * r, 180, 1, 9));
  }
  items.push_back(item("W0 runs across the page", 64, 452, 491));
  items.push_back(item("W1 ends the paragraph", 64, 438, 220));
  for (int r = 0; r < 15; ++r) {  // paragraphs across the page, each ending short
    items.push_back(item("P" + std::to_string(r) + " across the page", 64, 424 - 14.0f * r, r % 5 == 4 ? 150 : 491));
  }
  NoteBoxesByPage boxes;
  boxes[1] = {{64, 258, 465, 625}};
  std::string expected = "Running head|I0 opens the page across|I1 and ends it short|Heading";
  for (int r = 0; r < 12; ++r) expected += "|B" + std::to_string(r) + " beside the note";
  expected += "|W0 runs across the page|W1 ends the paragraph";
  for (int r = 0; r < 8; ++r) expected += "|N" + std::to_string(r);
  for (int r = 0; r < 15; ++r) expected += "|P" + std::to_string(r) + " across the page";
  EXPECT_EQ(short_dump(layout_page(std::move(items), {}, {}, {}, boxes)), expected);
}

TEST(BoxedNotes, PageOfOneColumnWithoutItsNoteReadsTopDown) {
  // Lines as a column order gave them: the text beside the note (x 230..540)
  // first, then the note's column, a heading over the note (at the left
  // margin, above the box) with the note's lines. Without the note the page
  // is one column: the heading goes back on top, the note after the text.
  auto line = [](std::vector<TextItem> items) {
    TextLine l;
    l.y = items.front().y;
    l.items = std::move(items);
    return l;
  };
  std::vector<TextItem> note_items;
  std::vector<TextLine> lines;
  for (int r = 0; r < 6; ++r) lines.push_back(line({item("B" + std::to_string(r), 230, 620 - 14.0f * r, 310)}));
  lines.push_back(line({item("Hd", 45, 650, 60, 1, 12)}));
  for (int r = 0; r < 3; ++r) {
    note_items.push_back(item("N" + std::to_string(r) + kNote, 45, 612 - 18.0f * r, 150, 1, 9));
    lines.push_back(line({note_items.back()}));
  }
  lines.push_back(line({item("P0", 45, 520, 495)}));
  const NoteBox box{40, 210, 560, 625};
  std::vector<TextItem> page = note_items;
  for (const TextLine& l : lines) {
    if (l.items.front().text[0] == 'B') page.push_back(l.items.front());
  }
  std::vector<BoxedNote> notes = find_boxed_notes(page, std::vector<NoteBox>{box});
  ASSERT_EQ(notes.size(), 1u);
  place_boxed_notes(lines, 0, std::move(notes), 0.1f);
  EXPECT_EQ(short_dump(lines), "Hd|B0|B1|B2|B3|B4|B5|N0|N1|N2|P0");
}

// The page's text printed line after line over a note in a type of its
// own (a note run on from the page before under the text): the note is one
// block read where its top stands, and a piece of the page's text wholly
// inside the box stays in its line.
TEST(BoxedNotes, NoteUnderTextPrintedOverItIsReadWhereItsTopStands) {
  std::vector<TextItem> items;
  for (int r = 0; r < 6; ++r) {
    const std::string name = "T" + std::to_string(r);
    const float y = 620 - 14.0f * r;
    if (r == 2) {
      items.push_back(item(name + "a", 50, y, 300));
      items.push_back(item(name + "b", 400, y, 100));
    } else {
      items.push_back(item(name, 50, y, 490));
    }
  }
  for (int r = 0; r < 4; ++r) {
    items.push_back(item("N" + std::to_string(r) + kNote, 385, 612 - 18.0f * r, 150, 1, 9));
  }
  EXPECT_EQ(read(items, true), "N0|N1|N2|N3|T0|T1|T2a T2b|T3|T4|T5");
}

// Two boxes side by side, each with notes under its column's table: each
// box's only neighbour is the other box, so neither is a note beside the
// page's text. Lines of text beside the left box instead leave it a note.
// A framed note at the foot of the first of two columns of running text,
// under that column's text, closes that column: it is read before the
// column beside it. When the text beside the box starts below the
// column's foot (a section under a band across the page), the note
// follows that text.
TEST(BoxedNotes, NoteAtAColumnsFootClosesThatColumn) {
  const std::string prose = " runs on as a line of text in its column and";
  auto page = [&](float beside_top) {
    std::vector<TextItem> items;
    for (int r = 0; r < 6; ++r) {
      items.push_back(item("A" + std::to_string(r) + prose, 50, 700 - 12.0f * r, 150));
    }
    for (int r = 0; r < 4; ++r) {
      items.push_back(item("N" + std::to_string(r) + kNote, 55, 610 - 14.0f * r, 140, 1, 9));
    }
    for (int r = 0; beside_top - 12.0f * r > 540; ++r) {
      items.push_back(item("C" + std::to_string(r) + prose, 260, beside_top - 12.0f * r, 150));
    }
    return items;
  };
  auto read_page = [&](float beside_top) {
    NoteBoxesByPage boxes;
    boxes[1] = {{45, 205, 560, 622}};
    std::string out = short_dump(layout_page(page(beside_top), {}, {}, {}, boxes));
    for (std::size_t at; (at = out.find(prose)) != std::string::npos;) out.erase(at, prose.size());
    return out;
  };
  EXPECT_EQ(read_page(700),
            "A0|A1|A2|A3|A4|A5|N0|N1|N2|N3|C0|C1|C2|C3|C4|C5|C6|C7|C8|C9|C10|C11|C12|C13");
  EXPECT_EQ(read_page(615), "A0|A1|A2|A3|A4|A5|C0|C1|C2|C3|C4|C5|C6|N0|N1|N2|N3");
}

// A note of a few lines in the page's margin, in a type of its own, beside
// one column of text: read after the paragraph beside its first line, not
// line by line with the rows beside it, framed or not. In the text's type,
// or a single line (a side title), it stays where its lines fall.
TEST(BoxedNotes, NoteInTheMarginFollowsTheParagraphBesideItsFirstLine) {
  const std::string text = " runs on as a line of the page's single column and";
  auto page = [&](float note_size, int note_lines) {
    std::vector<TextItem> items;
    for (int r = 0; r < 48; ++r) {
      // Paragraphs of six lines, each opening indented.
      const float x = r % 6 == 0 ? 145 : 130;
      const float width = r % 6 == 5 ? 200.0f : 350.0f - 5.0f * static_cast<float>(r % 3);
      items.push_back(item("P" + std::to_string(r) + text, x, 700 - 13.0f * r, width, 1, 10));
    }
    for (int r = 0; r < note_lines; ++r) {
      const float y = 632 - 15.0f * static_cast<float>(r);
      items.push_back(item("M" + std::to_string(r) + kNote, 520, y, 60, 1, note_size));
    }
    return items;
  };
  auto read_page = [&](float note_size, int note_lines) {
    std::string out = short_dump(layout_page(page(note_size, note_lines), {}, {}));
    for (std::size_t at; (at = out.find(text)) != std::string::npos;) out.erase(at, text.size());
    return out;
  };
  // The note's first line stands beside P5, the last line of the first
  // paragraph; its others beside the next paragraph.
  const std::string note_after = "P0|P1|P2|P3|P4|P5|M0|M1|M2|M3|P6|P7|P8|P9|P10";
  EXPECT_EQ(read_page(12, 4).substr(0, note_after.size()), note_after);
  // Framed in the margin, the note is read so too, not after the column.
  {
    std::vector<TextItem> items = page(12, 0);
    for (int r = 0; r < 4; ++r) {
      const float y = 632 - 15.0f * static_cast<float>(r);
      items.push_back(item("M" + std::to_string(r) + kNote, 25, y, 80, 1, 9));
    }
    NoteBoxesByPage boxes;
    boxes[1] = {{20, 110, 580, 645}};
    std::string out = short_dump(layout_page(std::move(items), {}, {}, {}, boxes));
    for (std::size_t at; (at = out.find(text)) != std::string::npos;) out.erase(at, text.size());
    EXPECT_EQ(out.substr(0, note_after.size()), note_after);
  }
  EXPECT_NE(read_page(10, 4).substr(0, note_after.size()), note_after);
  EXPECT_EQ(read_page(12, 1).find("M0|P6"), std::string::npos);
}

TEST(BoxedNotes, BoxesSideBySideAreColumnsNotNotes) {
  const NoteBox left{45, 235, 545, 625};
  const NoteBox right{355, 545, 545, 625};
  std::vector<TextItem> items;
  for (int r = 0; r < 4; ++r) {
    const float y = 612 - 18.0f * r;
    items.push_back(item("L" + std::to_string(r) + kNote, 50, y, 150, 1, 9));
    items.push_back(item("R" + std::to_string(r) + kNote, 360, y, 150, 1, 9));
  }
  const std::vector<NoteBox> both{left, right};
  EXPECT_TRUE(find_boxed_notes(items, both).empty());
  std::vector<NoteBox> one{left};
  std::vector<BoxedNote> notes = find_boxed_notes(items, one);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].items.front().text.substr(0, 2), "L0");
}

TEST(BoxedNotes, BoxThatFramesNoNoteBesideTextChangesNothing) {
  const std::vector<TextItem> below = {item("P0", 50, 500, 490), item("P1", 50, 486, 490)};
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    NoteBox box = {380, 540, 545, 625};
  };
  std::vector<TextItem> crossing = page_with_note(below);
  crossing.push_back(item("X", 300, 590, 150));  // text across the box's edge
  std::vector<TextItem> alone;                    // nothing beside the box
  for (const TextItem& it : page_with_note(below)) {
    if (it.text[0] != 'B') alone.push_back(it);
  }
  std::vector<TextItem> one_line;  // a single line in the box: a label, not a note
  for (const TextItem& it : page_with_note(below)) {
    if (it.text[0] != 'N' || it.text[1] == '0') one_line.push_back(it);
  }
  std::vector<TextItem> labels;  // a figure's frame round its axis labels
  for (const TextItem& it : page_with_note(below)) {
    labels.push_back(it);
    if (it.text[0] == 'N') labels.back().text = std::to_string(10 * (it.text[1] - '0'));
  }
  std::vector<TextItem> legend = labels;  // a scale under a title and a legend of words
  legend.push_back(item("Harvest", 385, 620, 40, 1, 9));
  legend.push_back(item("wheat", 480, 600, 30, 1, 9));
  // A panel as tall as all the page's text (a folded leaflet's): one of
  // its columns, not a note beside it.
  std::vector<TextItem> panel;
  for (int r = 0; r < 14; ++r) {
    const float y = 700 - 12.0f * r;
    panel.push_back(item("L" + std::to_string(r), 50, y, 290));
    panel.push_back(item("N" + std::to_string(r) + kNote, 385, y - 4, 150, 1, 9));
  }
  const Case cases[] = {{"text across its edge", crossing},
                        {"a panel as tall as all the text", panel, {380, 540, 500, 720}},
                        {"labels, no running text", labels},
                        {"labels, a title and a legend", legend},
                        {"nothing beside it", alone},
                        {"one line inside", one_line}};
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.items, true, c.box), read(c.items, false)) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick::pdf::text
