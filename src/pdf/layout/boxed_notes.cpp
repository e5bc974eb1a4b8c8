// Boxed notes: which text a drawn box sets apart as a note beside the page's
// text (a sidebar), and where that note is read: as one block, after the
// paragraph of the text beside it in which the note ends, never line by line
// with the rows beside it.
#include "pdf/layout/boxed_notes.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <string_view>
#include <utility>
#include <optional>
#include <span>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/item_extent.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/page_parts.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/layout/prose.hpp"
#include "pdf/layout/sidebars.hpp"
#include "pdf/layout/skip_nan.hpp"

namespace tarnwick::pdf::text {

namespace {

using layout_detail::max_skip_nan;
using layout_detail::min_skip_nan;

constexpr float kInf = std::numeric_limits<float>::infinity();
// The word gap a page without a measured one is laid out with.
constexpr float kDefaultWordGap = 0.1f;

// Distinct baselines (at least a line height apart) among `ys`.
std::size_t baseline_count(std::vector<float> ys) {
  std::sort(ys.begin(), ys.end());
  std::size_t n = 0;
  float last = -kInf;
  for (float y : ys) {
    if (y - last >= kLayout.note_line_step) {
      ++n;
      last = y;
    }
  }
  return n;
}

float item_right(const TextItem& item) { return item.x + estimated_item_width(item); }

float line_left(const TextLine& line) {
  float left = kInf;
  for (const TextItem& item : line.items) left = min_skip_nan(left, item.x);
  return left;
}

float line_right(const TextLine& line) {
  float right = -kInf;
  for (const TextItem& item : line.items) right = max_skip_nan(right, item_right(item));
  return right;
}

// Whether the item is in the note's type (any type when it is not known).
bool in_type(const TextItem& item, float type_size) {
  return !(type_size > 0.0f) || std::fabs(item.font_size - type_size) < kLayout.note_type_tolerance;
}

// Whether an item stands inside the box.
bool is_inside(const TextItem& item, const NoteBox& box) {
  const float slack = kLayout.note_edge_slack;
  return item.y > box.bottom && item.y < box.top && item.x >= box.left - slack &&
         item_right(item) <= box.right + slack && in_type(item, box.type_size);
}

// The type most of the items' characters are set in (0 without items).
float common_type(std::span<const TextItem> items, const std::vector<std::size_t>& which) {
  TextLine all;
  for (std::size_t i : which) all.items.push_back(items[i]);
  return layout_detail::line_type_size(all);
}

// Whether no two lines stand side by side at one height.
// Sorted heights: two lines are that close exactly when two neighbours in
// the sorted order are, so a page of many lines stays n log n.
bool one_column(std::span<const TextLine> lines) {
  std::vector<float> ys;
  ys.reserve(lines.size());
  for (const TextLine& line : lines) {
    if (!std::isnan(line.y)) ys.push_back(line.y);
  }
  std::sort(ys.begin(), ys.end());
  for (std::size_t i = 1; i < ys.size(); ++i) {
    if (std::fabs(ys[i] - ys[i - 1]) < kLayout.note_line_step) return false;
  }
  return true;
}

// Whether a line stands beside the box: at its heights, clear of it.
bool is_beside(const TextLine& line, const NoteBox& box) {
  return line.y > box.bottom && line.y < box.top &&
         (line_right(line) <= box.left || line_left(line) >= box.right);
}

// The boxes set beside `box`, clear of it across and at its heights: boxes
// side by side are the page's columns, each the other's neighbour, not notes
// beside its running text. An item in one of them is no text beside `box`.
std::vector<NoteBox> boxes_beside(const NoteBox& box, std::span<const NoteBox> boxes) {
  std::vector<NoteBox> beside;
  for (const NoteBox& other : boxes) {
    const bool apart = other.right <= box.left || other.left >= box.right;
    if (apart && other.bottom < box.top && other.top > box.bottom) beside.push_back(other);
  }
  return beside;
}

bool in_box_beside(const TextItem& item, std::span<const NoteBox> beside) {
  return std::any_of(beside.begin(), beside.end(),
                     [&](const NoteBox& other) { return is_inside(item, other); });
}

// Whether the items read as a note: some line of them is running text, or
// most of its lines are phrases, as many as a note holds (a list of short
// items). A figure's frame round its axis holds figures and labels spread
// along it, a word or two of a title or a legend among them.
bool reads_as_note(std::span<const TextItem> items, const std::vector<std::size_t>& inside) {
  std::vector<TextItem> copies;
  copies.reserve(inside.size());
  for (std::size_t i : inside) copies.push_back(items[i]);
  const std::vector<TextLine> lines = group_items_into_lines(std::move(copies), kDefaultWordGap);
  if (std::any_of(lines.begin(), lines.end(), [](const TextLine& line) { return is_running_prose(line); })) {
    return true;
  }
  const auto phrases = std::count_if(lines.begin(), lines.end(), [](const TextLine& line) { return is_phrase(line); });
  const auto count = static_cast<std::size_t>(phrases);
  return count >= kLayout.note_min_lines && 2 * count > lines.size();
}

// The line pitch of the text around line `at` of `lines[first..]`: the
// median of the drops from line to line within `note_edge_lines` lines of
// it (a paragraph's wider gap is the odd one out); 0 without one.
float line_pitch_near(const std::vector<TextLine>& lines, std::size_t first, std::size_t at) {
  std::vector<float> drops;
  const std::size_t from = at >= first + kLayout.note_edge_lines ? at - kLayout.note_edge_lines : first;
  const std::size_t to = std::min(lines.size(), at + kLayout.note_edge_lines + 1);
  for (std::size_t k = from; k + 1 < to; ++k) {
    const float drop = lines[k].y - lines[k + 1].y;
    if (drop > 0.0f) drops.push_back(drop);
  }
  if (drops.empty()) return 0.0f;
  std::nth_element(drops.begin(), drops.begin() + static_cast<std::ptrdiff_t>((drops.size() - 1) / 2), drops.end());
  return drops[(drops.size() - 1) / 2];
}

// The line after which a note goes when it closes a column of its own:
// the lowest line above the box over its width, when the lines over its
// width that run on above that one at a line's pitch keep within the box's
// sides (the column the box stands in, not text across the page or
// wrapping round the box) and come before `beside` (the last line beside
// the box) in reading order. Nothing otherwise.
std::optional<std::size_t> column_above(const std::vector<TextLine>& lines, std::size_t first,
                                        std::size_t beside, const NoteBox& box) {
  std::vector<std::size_t> over;
  for (std::size_t k = first; k < lines.size(); ++k) {
    const TextLine& line = lines[k];
    if (line.y >= box.top && line_right(line) > box.left && line_left(line) < box.right) {
      over.push_back(k);
    }
  }
  if (over.size() < kLayout.note_min_lines) return std::nullopt;
  std::stable_sort(over.begin(), over.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(lines[a].y) < total_order_key(lines[b].y);
  });
  const std::size_t foot = over.front();
  if (foot >= beside) return std::nullopt;
  float size = 0.0f;
  for (const TextItem& item : lines[foot].items) size = max_skip_nan(size, item.font_size);
  const float slack = kLayout.note_side_slack_sizes * size;
  std::size_t column = 0;
  for (std::size_t j = 0; j < over.size(); ++j) {
    const TextLine& line = lines[over[j]];
    if (j > 0 && !(line.y - lines[over[j - 1]].y <= kLayout.note_column_gap * size)) break;
    if (line_left(line) < box.left - slack || line_right(line) > box.right + slack) {
      return std::nullopt;
    }
    ++column;
  }
  if (column < kLayout.note_min_lines) return std::nullopt;
  // The text beside the box is a column running alongside that one: from
  // the last line beside the box, its lines at the same left go on upwards
  // at a line's pitch to the column's foot or higher. Text that starts
  // beside the box below the foot (a section under a band across the page)
  // is read first, the note after it.
  const TextLine& side = lines[beside];
  std::vector<float> ys;
  for (std::size_t k = first; k < lines.size(); ++k) {
    if (std::fabs(line_left(lines[k]) - line_left(side)) <= size && lines[k].y >= side.y) {
      ys.push_back(lines[k].y);
    }
  }
  std::sort(ys.begin(), ys.end());
  float reach = side.y;
  for (float y : ys) {
    if (!(y - reach <= kLayout.note_column_gap * size)) break;
    reach = y;
  }
  if (!(reach >= lines[foot].y)) return std::nullopt;
  return foot;
}

}  // namespace

bool TextColumn::in_type(const TextItem& item) const {
  return std::fabs(item.font_size - size) < kLayout.note_type_tolerance && item.base_font == face;
}

TextColumn text_column(std::span<const TextItem> items) {
  TextColumn column;
  std::map<std::pair<int, std::string_view>, std::size_t> types;
  for (const TextItem& item : items) {
    if (item.font_size > 0.0f && item.font_size < 1e4f) {
      const int half_points = static_cast<int>(std::lround(item.font_size * 2.0f));
      types[{half_points, item.base_font}] += item.text.size();
    }
  }
  if (types.empty()) return column;
  const auto main = std::max_element(
      types.begin(), types.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  column.size = static_cast<float>(main->first.first) * 0.5f;
  column.face = main->first.second;
  std::vector<float> lefts;
  std::vector<float> rights;
  for (const TextItem& item : items) {
    const InkSpan ink = ink_span(item);
    if (ink.blank || !column.in_type(item) || !std::isfinite(ink.left) ||
        !std::isfinite(ink.right)) {
      continue;
    }
    lefts.push_back(ink.left);
    rights.push_back(ink.right);
  }
  if (lefts.size() < kLayout.margin_text_min_items) return column;
  std::sort(lefts.begin(), lefts.end());
  std::sort(rights.begin(), rights.end());
  const std::size_t edge = lefts.size() / 20;
  column.left = lefts[edge];
  column.right = rights[rights.size() - 1 - edge];
  if (!(column.right - column.left > 0.0f)) return column;
  const float midway = column.left + kLayout.margin_midway_share * (column.right - column.left);
  const auto past = std::count_if(lefts.begin(), lefts.end(), [&](float l) { return l > midway; });
  const float most = kLayout.margin_columns_share * static_cast<float>(lefts.size());
  column.found = !(static_cast<float>(past) > most);
  return column;
}

std::vector<BoxedNote> find_boxed_notes(std::span<const TextItem> items,
                                        std::span<const NoteBox> boxes,
                                        const TextColumn* known_column) {
  std::vector<BoxedNote> notes;
  if (items.size() < 2 || boxes.empty()) return notes;
  float page_left = kInf;
  float page_right = -kInf;
  float page_bottom = kInf;
  float page_top = -kInf;
  for (const TextItem& item : items) {
    page_left = min_skip_nan(page_left, item.x);
    page_right = max_skip_nan(page_right, item_right(item));
    page_bottom = min_skip_nan(page_bottom, item.y);
    page_top = max_skip_nan(page_top, item.y);
  }
  // The items by height: a box looks only at the items of its own band.
  std::vector<std::size_t> by_y;
  by_y.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!std::isnan(items[i].y)) by_y.push_back(i);
  }
  std::stable_sort(by_y.begin(), by_y.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].y < items[b].y; });
  // Looking at every box of a page of countless painted rectangles is
  // bounded: past the budget no further box is tried.
  std::size_t scanned = 0;
  std::vector<bool> taken(items.size(), false);
  // Larger boxes first: a box drawn round a fill of the same note takes it once.
  std::vector<NoteBox> order(boxes.begin(), boxes.end());
  std::stable_sort(order.begin(), order.end(), [](const NoteBox& a, const NoteBox& b) {
    return total_order_key((a.right - a.left) * (a.top - a.bottom)) >
           total_order_key((b.right - b.left) * (b.top - b.bottom));
  });
  // A note boxed in the margin of a page's one column of text, clear of
  // the text's sides, follows the paragraph beside it as a note set there
  // unboxed does.
  const TextColumn column = items.size() < kLayout.margin_note_min_items ? TextColumn{}
                            : known_column                                 ? *known_column
                                                                           : text_column(items);
  auto in_margin = [&](const NoteBox& box) {
    return column.found && (box.right < column.left || box.left > column.right);
  };
  for (const NoteBox& box : order) {
    // The note stands beside the page's text, which runs round it.
    const SideBlock page_text{page_right - page_left, 0.0f, false};
    if (!is_sidebar({box.right - box.left, 0.0f, true}, {&page_text, 1})) continue;
    std::vector<std::size_t> inside;
    std::vector<float> beside_ys;
    std::vector<std::size_t> across;  // text running across the box's edge
    bool crossed = false;
    const auto lo = std::upper_bound(by_y.begin(), by_y.end(), box.bottom,
                                     [&](float y, std::size_t i) { return y < items[i].y; });
    const auto hi = std::lower_bound(lo, by_y.end(), box.top,
                                     [&](std::size_t i, float y) { return items[i].y < y; });
    std::vector<std::size_t> band(lo, hi);
    scanned += band.size();
    if (scanned > kLayout.note_scan_budget) break;
    // The boxes beside this one, gathered once it has text beside it; their
    // look-ups count against the budget as the items do.
    std::optional<std::vector<NoteBox>> beside_boxes;
    std::sort(band.begin(), band.end());  // the page's order, as the note keeps it
    for (std::size_t k = 0; k < band.size() && !crossed; ++k) {
      const std::size_t i = band[k];
      const TextItem& item = items[i];
      if (!(item.y > box.bottom && item.y < box.top)) continue;
      const float left = item.x;
      const float right = item_right(item);
      if (is_inside(item, box)) {
        if (taken[i]) {
          crossed = true;  // inside a note already taken: a box within a box
        } else {
          inside.push_back(i);
        }
      } else if (right <= box.left || left >= box.right) {
        if (!beside_boxes) {
          beside_boxes = boxes_beside(box, boxes);
          scanned += boxes.size();
        }
        scanned += beside_boxes->size();
        if (scanned > kLayout.note_scan_budget) break;
        if (!in_box_beside(item, *beside_boxes)) beside_ys.push_back(item.y);
      } else {
        across.push_back(i);
      }
    }
    if (scanned > kLayout.note_scan_budget) break;
    if (crossed) continue;
    // Text running across the box's edge makes it no note's frame, unless
    // as many lines as a note holds run across it, all in a type other than
    // the note's: the page's text printed over a note (a note run on from
    // the page before under the text). The text inside in that other type
    // is the page's too, and all of it stands at the note's heights as text
    // beside does.
    NoteBox frame = box;
    if (!across.empty()) {
      std::vector<float> across_ys;
      for (std::size_t i : across) across_ys.push_back(items[i].y);
      if (baseline_count(across_ys) < kLayout.note_min_lines) continue;
      frame.type_size = common_type(items, inside);
      std::vector<std::size_t> own;
      for (std::size_t i : inside) (in_type(items[i], frame.type_size) ? own : across).push_back(i);
      const bool apart = std::none_of(across.begin(), across.end(),
                                      [&](std::size_t i) { return in_type(items[i], frame.type_size); });
      if (!apart) continue;
      inside = std::move(own);
      for (std::size_t i : across) beside_ys.push_back(items[i].y);
    }
    std::vector<float> inside_ys;
    for (std::size_t i : inside) inside_ys.push_back(items[i].y);
    // A box as tall as all the page's text that holds a column's lines is
    // one of its panels (a folded leaflet's, a page whose columns each
    // stand on a fill of their own): a column read in its place, not a
    // note amid text that runs on above or below it.
    if (box.bottom <= page_bottom && box.top >= page_top &&
        baseline_count(inside_ys) >= kLayout.panel_min_lines) {
      continue;
    }
    if (baseline_count(inside_ys) < kLayout.note_min_lines ||
        baseline_count(beside_ys) < kLayout.note_min_lines || !reads_as_note(items, inside)) {
      continue;
    }
    BoxedNote note;
    note.box = frame;
    note.in_margin = in_margin(frame);
    for (std::size_t i : inside) {
      taken[i] = true;
      note.items.push_back(items[i]);
    }
    notes.push_back(std::move(note));
  }
  // Notes in the order of their feet, top first, so that each is placed
  // among lines that hold the notes above it already.
  std::stable_sort(notes.begin(), notes.end(), [](const BoxedNote& a, const BoxedNote& b) {
    return total_order_key(a.box.bottom) > total_order_key(b.box.bottom);
  });
  return notes;
}


std::vector<BoxedNote> take_margin_notes(std::vector<TextItem>& items,
                                         std::span<const NoteBox> framed,
                                         const TextColumn* known_column) {
  std::vector<BoxedNote> notes;
  if (items.size() < kLayout.margin_note_min_items) return notes;
  const TextColumn column = known_column ? *known_column : text_column(items);
  if (!column.found) return notes;
  const float size = column.size;
  const float left = column.left;
  const float right = column.right;
  auto in_text_type = [&](const TextItem& item) { return column.in_type(item); };
  // The margin's items: clear of the text's sides by `margin_note_gap_sizes`
  // of its type, in a type of their own.
  struct Mark {
    std::size_t item;
    bool left_side;
  };
  std::vector<Mark> marks;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& item = items[i];
    const InkSpan ink = ink_span(item);
    if (ink.blank || in_text_type(item) || std::isnan(item.y) || in_note(item, framed)) continue;
    const float gap = kLayout.margin_note_gap_sizes * size;
    if (ink.right < left - gap) {
      marks.push_back({i, true});
    } else if (ink.left > right + gap) {
      marks.push_back({i, false});
    }
  }
  if (marks.empty()) return notes;
  std::stable_sort(marks.begin(), marks.end(), [&](const Mark& a, const Mark& b) {
    if (a.left_side != b.left_side) return a.left_side;
    return items[a.item].y > items[b.item].y;
  });
  // The baselines of the text, ascending: a block whose lines stand on
  // them is a column of labels in rows with the text, not a note.
  std::vector<float> text_ys;
  for (const TextItem& item : items) {
    if (in_text_type(item) && std::isfinite(item.y)) text_ys.push_back(item.y);
  }
  std::sort(text_ys.begin(), text_ys.end());
  auto on_text_line = [&](float y) {
    const float reach = kLayout.staggered_aligned_height;
    return std::lower_bound(text_ys.begin(), text_ys.end(), y + reach) -
               std::upper_bound(text_ys.begin(), text_ys.end(), y - reach) > 0;
  };
  // The heights of the ink between the text's sides, ascending: a block
  // has the text's lines beside it when one stands within its heights.
  std::vector<float> between_ys;
  for (const TextItem& item : items) {
    const InkSpan ink = ink_span(item);
    if (!ink.blank && ink.right > left && ink.left < right && !std::isnan(item.y)) {
      between_ys.push_back(item.y);
    }
  }
  std::sort(between_ys.begin(), between_ys.end());
  // Blocks: marks of one side whose lines follow one another closely.
  std::vector<bool> taken(items.size(), false);
  for (std::size_t k = 0; k < marks.size();) {
    std::size_t end = k + 1;
    while (end < marks.size() && marks[end].left_side == marks[k].left_side &&
           items[marks[end - 1].item].y - items[marks[end].item].y <=
               kLayout.margin_note_pitch_sizes * items[marks[end - 1].item].font_size) {
      ++end;
    }
    NoteBox box{kInf, -kInf, kInf, -kInf, 0.0f};
    bool worded = false;
    float block_size = 0.0f;
    std::size_t aligned = 0;
    for (std::size_t j = k; j < end; ++j) {
      const TextItem& item = items[marks[j].item];
      const InkSpan ink = ink_span(item);
      box.left = std::min(box.left, ink.left);
      box.right = std::max(box.right, ink.right);
      box.bottom = std::min(box.bottom, item.y);
      box.top = std::max(box.top, item.y);
      block_size = std::max(block_size, item.font_size);
      aligned += on_text_line(item.y);
      TextLine line;
      line.items.push_back(item);
      worded = worded || has_word(line);
    }
    box.bottom -= kLayout.margin_note_descent * block_size;
    box.top += block_size;
    // The text's lines beside it, at its heights.
    const auto above_foot = std::upper_bound(between_ys.begin(), between_ys.end(), box.bottom);
    const bool beside = above_foot != between_ys.end() && *above_foot < box.top;
    const bool rows = static_cast<float>(aligned) >
                      kLayout.staggered_aligned_share * static_cast<float>(end - k);
    if (worded && beside && !rows && end - k >= kLayout.margin_note_min_lines &&
        box.right - box.left <= kLayout.margin_note_width_share * (right - left)) {
      BoxedNote note;
      note.box = box;
      note.in_margin = true;
      for (std::size_t j = k; j < end; ++j) {
        taken[marks[j].item] = true;
        note.items.push_back(items[marks[j].item]);
      }
      notes.push_back(std::move(note));
    }
    k = end;
  }
  if (notes.empty()) return notes;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (taken[i]) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
  std::stable_sort(notes.begin(), notes.end(), [](const BoxedNote& a, const BoxedNote& b) {
    return total_order_key(a.box.bottom) > total_order_key(b.box.bottom);
  });
  return notes;
}

bool in_note(const TextItem& item, std::span<const NoteBox> boxes) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const NoteBox& box) { return is_inside(item, box); });
}

void place_boxed_notes(std::vector<TextLine>& lines, std::size_t first,
                       std::vector<BoxedNote> notes, float word_gap) {
  // The page was laid out with the notes in it, so that the text beside a
  // note keeps the order it had; now their items leave the page's lines.
  std::size_t kept = first;
  for (std::size_t k = first; k < lines.size(); ++k) {
    TextLine& line = lines[k];
    const std::size_t before = line.items.size();
    std::erase_if(line.items, [&](const TextItem& item) {
      return std::any_of(notes.begin(), notes.end(),
                         [&](const BoxedNote& note) { return is_inside(item, note.box); });
    });
    if (line.items.empty()) continue;
    if (line.items.size() != before) line.y = line.items.front().y;
    if (kept != k) lines[kept] = std::move(line);
    ++kept;
  }
  lines.resize(kept);
  // Without its notes a page of one column of text reads from the top
  // down: the order the notes' column gave it (a heading over a note read
  // with the note) no longer holds.
  if (one_column(std::span<const TextLine>(lines).subspan(first))) {
    std::stable_sort(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(),
                     [](const TextLine& a, const TextLine& b) { return total_order_key(a.y) > total_order_key(b.y); });
  }
  for (BoxedNote& note : notes) {
    std::vector<TextLine> note_lines = group_items_into_lines(std::move(note.items), word_gap);
    if (note_lines.empty()) continue;
    // The last line beside the box, in reading order. Text printed over
    // the note (its box knows the note's type) runs across it: the note
    // stands beside nothing.
    // A note in the margin goes with the paragraph beside its first line,
    // which it annotates.
    NoteBox reach = note.box;
    if (note.in_margin) {
      const float first_y = note_lines.front().y;
      reach.bottom = first_y - kLayout.margin_note_first_line_sizes * (reach.top - first_y);
    }
    std::size_t at = lines.size();
    for (const NoteBox& side : {reach, note.box}) {
      for (std::size_t k = first; k < lines.size() && !(note.box.type_size > 0.0f); ++k) {
        if (is_beside(lines[k], side)) at = k;
      }
      if (at != lines.size()) break;  // else beside any of its lines
    }
    // A note at the foot of a column of its own, under that column's
    // text (a framed note closing the first of three columns): read after
    // the column's last line above it, before the columns beside it.
    if (at != lines.size()) {
      if (const std::optional<std::size_t> foot = column_above(lines, first, at, note.box)) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*foot + 1),
                     std::make_move_iterator(note_lines.begin()),
                     std::make_move_iterator(note_lines.end()));
        continue;
      }
    }
    if (at == lines.size()) {
      // Nothing beside it: read the note where its top stands.
      at = first;
      while (at < lines.size() && lines[at].y > note.box.top) ++at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_move_iterator(note_lines.begin()),
                   std::make_move_iterator(note_lines.end()));
      continue;
    }
    // The paragraph goes on below the box while the next line follows at
    // the line pitch and the line before it runs to the text's right edge.
    const float pitch = line_pitch_near(lines, first, at);
    float size = 0.0f;
    for (const TextItem& item : lines[at].items) size = max_skip_nan(size, item.font_size);
    // The right edge of the text around line k on its own side: clear of
    // the box the text is narrower than where it runs on under the box.
    // A line under the box that reaches a little way past the box's side
    // (a box widened by its padding over its column's margin) still keeps
    // to its own side.
    const float slack = kLayout.note_side_slack_sizes * size;
    auto beside = [&](const TextLine& line) {
      return line_right(line) <= note.box.left + slack || line_left(line) >= note.box.right - slack;
    };
    auto edge = [&](std::size_t k) {
      const bool side = beside(lines[k]);
      float right = -kInf;
      const std::size_t from = k >= first + kLayout.note_edge_lines ? k - kLayout.note_edge_lines : first;
      const std::size_t to = std::min(lines.size(), k + kLayout.note_edge_lines + 1);
      for (std::size_t j = from; j < to; ++j) {
        if (beside(lines[j]) == side) right = max_skip_nan(right, line_right(lines[j]));
      }
      return right;
    };
    // Whether the text wraps round the note: going on at the line pitch from
    // the last line beside the box, it comes to a line that runs on under
    // the box. Text in a column of its own keeps clear of the box's side
    // until a wider gap ends it.
    bool wraps = note.in_margin;
    for (std::size_t k = at; k + 1 < lines.size() && pitch > 0.0f; ++k) {
      const float gap = lines[k].y - lines[k + 1].y;
      if (!(gap > 0.0f && gap <= kLayout.note_pitch_slack * pitch)) break;
      if (!beside(lines[k + 1])) {
        wraps = true;
        break;
      }
    }
    while (at + 1 < lines.size() && pitch > 0.0f) {
      const TextLine& line = lines[at];
      const TextLine& next = lines[at + 1];
      const float gap = line.y - next.y;
      if (!(gap > 0.0f)) break;
      // Text set in a column of its own beside the note goes on below it
      // clear of the note's side: the note follows that whole column.
      if (!wraps && beside(next) && gap <= kLayout.note_column_gap * pitch) {
        ++at;
        continue;
      }
      // Text wrapping round the note: the note follows the paragraph.
      if (!(gap <= kLayout.note_pitch_slack * pitch)) break;
      if (!(edge(at) - line_right(line) <= kLayout.note_short_line_sizes * size)) break;
      if (line_left(next) - line_left(line) > size) break;  // an indented first line
      ++at;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 std::make_move_iterator(note_lines.begin()),
                 std::make_move_iterator(note_lines.end()));
  }
}

}  // namespace tarnwick::pdf::text
