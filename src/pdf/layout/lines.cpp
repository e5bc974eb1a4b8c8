#include "pdf/layout/lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "pdf/float_order.hpp"
#include "pdf/layout/column_ranges.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/layout/skip_nan.hpp"
#include "pdf/interpret/run_merge.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

using layout_detail::max_skip_nan;


namespace {

// Items whose order runs up and down the page too often are read top down.
bool order_jumps(const std::vector<TextItem>& items) {
  if (items.size() < 5) return false;
  std::size_t up = 0;
  std::size_t down = 0;
  for (std::size_t k = 0; k + 1 < items.size(); ++k) {
    float d = items[k + 1].y - items[k].y;
    if (d > 50.0f) ++up;
    if (d < -50.0f) ++down;
  }
  if (up + down < 3) return false;
  return static_cast<float>(up) / static_cast<float>(up + down) > 0.4f;
}

}  // namespace

bool raised_mark(const TextItem& base, const TextItem& mark) {
  const float size = base.font_size;
  if (!(mark.font_size > 0.0f) || !(mark.font_size <= kLayout.mark_size_ratio * size)) return false;
  const float rise = mark.y - base.y;
  if (!(rise > 0.0f && rise < kLayout.mark_max_rise * size)) return false;
  return utf8_count(trim_white_space(mark.text)) <= 20;
}

bool lowered_mark(const TextItem& base, const TextItem& mark) {
  const float size = base.font_size;
  if (!(mark.font_size > 0.0f) || !(mark.font_size <= kLayout.mark_size_ratio * size)) return false;
  const float drop = base.y - mark.y;
  if (!(drop > 0.0f && drop < kLayout.mark_max_drop * size)) return false;
  return utf8_count(trim_white_space(mark.text)) <= 20;
}

namespace {

// `mark` starts where `base` ends: less than half of `size` after its
// glyphs, a slight overlap allowed.
bool mark_follows(const TextItem& base, const TextItem& mark, float size) {
  const float gap = mark.x - ink_span(base).right;
  return gap > -0.2f * size && gap < 0.5f * size;
}

// Appends a raised mark to the text of the item it follows, as it reads:
// "browser.[9]", "modem.1", "mc2". A number set visibly apart from a word
// keeps a space before it, and so does a raised number after a number (an
// exponent or a unit mark): glued, the two would read as one other number.
void attach_mark(TextItem& base, const TextItem& mark) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string_view lead = trim_white_space(mark.text);
  const bool number_after_number =
      !base.text.empty() && is_digit(base.text.back()) && !lead.empty() && is_digit(lead.front());
  if ((number_after_number || digit_mark_set_apart(base, mark)) && !base.text.empty() &&
      base.text.back() != ' ') {
    base.text.push_back(' ');
  }
  base.text += mark.text;
  base.width = max_skip_nan(base.width, mark.x + estimated_item_width(mark) - base.x);
}

// Where a raised mark set inside the run of `base` goes in its text: the
// space it stands in, right after the word it marks (a writer that shows
// the marks apart leaves a space for each in the run of words). The
// positions of the spaces are estimated from the run's width, a CJK
// character counted a full em, a space a third and any other a half.
// Returns the byte offset of the space, or npos when the mark stands at no
// space of the run. A run longer than a line ever is takes no mark inside:
// each mark would cost its whole length, and a page of many marks over one
// huge run would cost their product.
std::size_t space_slot(const TextItem& base, const TextItem& mark) {
  constexpr std::size_t kNone = std::string::npos;
  constexpr std::size_t kMaxRunBytes = 512;
  const float size = base.font_size;
  if (base.text.size() > kMaxRunBytes) return kNone;
  const InkSpan ink = ink_span(base);
  if (ink.blank || !(size > 0.0f) || !(mark.x > ink.left && mark.x < ink.right - 0.2f * size)) {
    return kNone;
  }
  auto weight = [](char32_t c) { return is_cjk(c) ? 1.0f : is_white_space(c) ? 0.33f : 0.5f; };
  const std::string_view text = base.text;
  float total = 0.0f;
  for (char32_t c : utf8_chars(text)) total += weight(c);
  if (!(total > 0.0f)) return kNone;
  const float scale = estimated_item_width(base) / total;
  std::size_t best = kNone;
  float best_distance = 0.75f * size;
  // A gap of two spaces or more is the room a writer left for a mark; the
  // estimate drifts over a long run, so it is sought farther off, and taken
  // over a single space unless that lies nearer by the reach of a space.
  std::size_t gap = kNone;
  float gap_distance = kLayout.mark_gap_reach * size;
  float before = 0.0f;
  bool after_word = false;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len == 0 ? 1 : len) {
    const char32_t c = utf8_at(text, i, len);
    const bool space = is_white_space(c);
    const float at = base.x + before * scale;
    if (at - mark.x >= std::max(best_distance, gap_distance)) break;  // past the mark
    if (space && after_word) {
      const float distance = std::fabs(at - mark.x);
      if (distance < best_distance) {
        best_distance = distance;
        best = i;
      }
      std::size_t next_len = 0;
      if (distance < gap_distance && i + len < text.size() &&
          is_white_space(utf8_at(text, i + len, next_len))) {
        gap_distance = distance;
        gap = i;
      }
    }
    after_word = !space;
    before += weight(c);
  }
  if (gap != kNone && (best == kNone || gap_distance <= best_distance + 0.75f * size)) return gap;
  return best;
}

// Puts raised marks into the text of `base`, each at its place: a byte
// offset of a space inside the text (from space_slot) or npos for its end.
// The marks come in order of x; those at the end are appended as
// attach_mark does. One in the room of two spaces that its run left for it
// takes the first of them, on the word before it ("N2 late"), unless a
// number would follow a figure. Others inside stand apart from the words on
// both sides as the run's space stood: in a lone space the mark may as well
// stand after the word's own space ("hurt 1) or").
struct MarkPlace {
  const TextItem* mark;
  std::size_t at;
};

void place_marks(TextItem& base, const std::vector<MarkPlace>& places) {
  std::string text;
  std::size_t from = 0;
  for (const MarkPlace& p : places) {
    if (p.at == std::string::npos) continue;
    const std::size_t at = std::max(p.at, from);
    text.append(base.text, from, at - from);
    from = at;
    const std::string_view lead = trim_white_space(p.mark->text);
    if (lead.empty()) continue;
    const bool room = at + 1 < base.text.size() && base.text[at] == ' ' && base.text[at + 1] == ' ';
    const bool figures = !text.empty() && text.back() >= '0' && text.back() <= '9' &&
                         lead.front() >= '0' && lead.front() <= '9';
    if (room && !figures && !text.empty() && text.back() != ' ') {
      text += lead;
      from = at + 1;
      continue;
    }
    if (!text.empty() && text.back() != ' ') text.push_back(' ');
    text += lead;
  }
  text.append(base.text, from, std::string::npos);
  base.text = std::move(text);
  for (const MarkPlace& p : places) {
    if (p.at == std::string::npos) attach_mark(base, *p.mark);
  }
}

// A line made only of raised marks that all belong to `item`, shown before
// it: set one after the other from where `item` ends, or each in a space
// of its run. Fills `places` with each mark's place (the line's items put in
// order of x); false when some mark has none.
bool marks_of(TextLine& line, const TextItem& item, std::vector<MarkPlace>& places) {
  if (item.page != line.page) return false;
  for (const TextItem& mark : line.items) {
    if (!raised_mark(item, mark)) return false;
  }
  std::stable_sort(line.items.begin(), line.items.end(), [](const TextItem& a, const TextItem& b) {
    return total_order_key(a.x) < total_order_key(b.x);
  });
  places.clear();
  const TextItem* before = &item;
  std::size_t before_at = std::string::npos;
  for (const TextItem& mark : line.items) {
    std::size_t at = std::string::npos;
    if (mark_follows(*before, mark, item.font_size)) {
      if (before != &item) at = before_at;  // on from the mark before, in its place
    } else if (!mark_follows(item, mark, item.font_size)) {  // not after the text's end
      at = space_slot(item, mark);
      if (at == std::string::npos) return false;
    }
    places.push_back({&mark, at});
    before = &mark;
    before_at = at;
  }
  return true;
}

// A line made only of raised marks set one after the other up to where
// `item` begins: a note's number or symbol before the note's text. The
// line's items are put in order of x.
bool marks_before(TextLine& line, const TextItem& item) {
  if (item.page != line.page) return false;
  for (const TextItem& mark : line.items) {
    if (!raised_mark(item, mark) || !is_note_key(mark.text)) return false;
  }
  std::stable_sort(line.items.begin(), line.items.end(), [](const TextItem& a, const TextItem& b) {
    return total_order_key(a.x) < total_order_key(b.x);
  });
  for (std::size_t k = 0; k + 1 < line.items.size(); ++k) {
    if (!mark_follows(line.items[k], line.items[k + 1], item.font_size)) return false;
  }
  const float gap = ink_span(item).left - ink_span(line.items.back()).right;
  return gap > -0.2f * item.font_size && gap < 0.5f * item.font_size;
}

// A line of small text that may yet prove to be raised marks of the text
// below it: every item smaller than `item` as a mark is, and short. (A line
// keeps the height of its first item, and marks on one line share it.)
bool only_small_marks(const TextLine& line, const TextItem& item) {
  for (const TextItem& mark : line.items) {
    if (!(mark.font_size > 0.0f) || !(mark.font_size <= kLayout.mark_size_ratio * item.font_size) ||
        utf8_count(trim_white_space(mark.text)) > 20) {
      return false;
    }
  }
  return !line.items.empty();
}

// How many of a line's last items a raised mark set inside a run is
// matched against: a mark is shown near the text it marks.
constexpr std::size_t kMarkReach = 8;

// Puts a subscript into the line whose text it is set against, among the
// line's last few items: right after an item's glyphs (within 0.75 of its
// size, room for a width only estimated) as an item of its own, so the text
// that goes on at the baseline after it joins the line too; or in a space of
// an item's run, as a raised mark goes. False when it stands against none.
bool place_lowered_mark(TextLine& line, TextItem& item) {
  const std::size_t first = line.items.size() > kMarkReach ? line.items.size() - kMarkReach : 0;
  for (std::size_t k = line.items.size(); k-- > first;) {
    TextItem& base = line.items[k];
    if (!lowered_mark(base, item)) continue;
    const float gap = item.x - ink_span(base).right;
    if (gap > -0.2f * base.font_size && gap < 0.75f * base.font_size) {
      line.items.push_back(std::move(item));
      return true;
    }
    const std::size_t at = space_slot(base, item);
    if (at != std::string::npos) {
      place_marks(base, {{&item, at}});
      return true;
    }
  }
  return false;
}

bool starts_new_line(const TextLine& line, const TextItem& item) {
  if (item.page != line.page) return true;
  // Tilted text crosses the lines it meets: a line of its own.
  if (item.tilted || line.items.back().tilted) return true;
  const TextItem& opening = line.items.front();
  float dy = std::fabs(line.y - item.y);
  if (dy >= kLayout.line_break_height) return true;
  if (dy > kLayout.line_drift) {
    const TextItem& latest = line.items.back();
    // Same left margin as the line: the next line of a paragraph.
    if (std::fabs(item.x - opening.x) < kLayout.line_margin_slack) return true;
    // Well left of the previous item: the text has wrapped.
    if (item.x < latest.x - kLayout.line_wrap_back) return true;
  }
  return false;
}

// Records how far the marks kept as items of a line (subscripts, marks
// before a note, small text set a little off the baseline) reach above and
// below its baseline; those merged into a text recorded theirs as they were.
// A mark stands beside its text: it is weighed against the items next to it.
void note_marks_reach(TextLine& line) {
  const std::vector<TextItem>& items = line.items;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const TextItem& item = items[k];
    for (std::size_t n : {k - 1, k + 1}) {
      if (n >= items.size()) continue;  // k - 1 wraps round at the first item
      if (raised_mark(items[n], item)) line.rise = max_skip_nan(line.rise, item.y - line.y);
      if (lowered_mark(items[n], item)) line.drop = max_skip_nan(line.drop, line.y - item.y);
    }
  }
}

}  // namespace

std::vector<TextLine> group_items_into_lines(std::vector<TextItem> items, float word_gap) {
  std::vector<TextLine> lines;
  if (items.empty()) return lines;
  if (order_jumps(items)) {
    std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
      std::uint32_t ya = total_order_key(a.y);
      std::uint32_t yb = total_order_key(b.y);
      if (ya != yb) return ya > yb;
      return total_order_key(a.x) < total_order_key(b.x);
    });
  }
  std::vector<MarkPlace> places;
  for (TextItem& item : items) {
    const bool opens = lines.empty() || starts_new_line(lines.back(), item);
    // A raised mark joins the text it is set against, shown before or after
    // it; its own baseline would cut the line in three. Only an item that
    // would open a line is taken for a mark: one set close enough to the
    // baseline joins the line anyway.
    if (opens && !lines.empty() && lines.back().page == item.page && !item.tilted &&
        !lines.back().items.back().tilted) {
      TextLine& line = lines.back();
      TextItem& latest = line.items.back();
      if (raised_mark(line.items.front(), item) && raised_mark(latest, item) &&
          mark_follows(latest, item, latest.font_size)) {
        line.rise = max_skip_nan(line.rise, item.y - line.y);
        attach_mark(latest, item);
        continue;
      }
      // Set inside the run of a text of the line, at a space: shown after
      // the words it marks. Only the last few items are looked at.
      const std::size_t first = line.items.size() > kMarkReach ? line.items.size() - kMarkReach : 0;
      std::size_t within = line.items.size();
      std::size_t at = std::string::npos;
      if (raised_mark(line.items.front(), item)) {
        for (std::size_t k = line.items.size(); k-- > first && within == line.items.size();) {
          if (!raised_mark(line.items[k], item)) continue;
          at = space_slot(line.items[k], item);
          if (at != std::string::npos) within = k;
        }
      }
      if (within < line.items.size()) {
        line.rise = max_skip_nan(line.rise, item.y - line.y);
        place_marks(line.items[within], {{&item, at}});
        continue;
      }
      // A subscript stays where it stands in the text it indexes: on a line
      // of its own it would be read after its line, and cut the paragraph.
      const float lowered = line.y - item.y;
      if (place_lowered_mark(line, item)) {
        line.drop = max_skip_nan(line.drop, lowered);
        continue;
      }
      const bool few = line.items.size() <= kMaxLineOfMarks;
      if (few && marks_of(line, item, places)) {
        place_marks(item, places);
        line.rise = max_skip_nan(line.rise, line.y - item.y);
        line.items.clear();
        line.y = item.y;
        line.items.push_back(std::move(item));
        continue;
      }
      // Marks that head the text: they stay items of their own, before it.
      if (few && marks_before(line, item)) {
        line.y = item.y;
        line.items.push_back(std::move(item));
        continue;
      }
      // Text that goes on with the line above a line of small marks set
      // below it (marks shown before the rest of that line's text, raised
      // over the next line's words) joins that line: the marks wait for
      // their own text.
      if (few && lines.size() >= 2 && line.y < lines[lines.size() - 2].y - 0.5f &&
          only_small_marks(line, item) && !starts_new_line(lines[lines.size() - 2], item) &&
          item.x > lines[lines.size() - 2].items.back().x) {
        lines[lines.size() - 2].items.push_back(std::move(item));
        continue;
      }
    }
    if (opens) {
      TextLine line;
      line.y = item.y;
      line.page = item.page;
      line.word_gap = word_gap;
      line.items.push_back(std::move(item));
      lines.push_back(std::move(line));
    } else {
      lines.back().items.push_back(std::move(item));
    }
  }
  for (TextLine& line : lines) {
    order_line_items(line.items);
    note_marks_reach(line);
  }
  return lines;
}

std::vector<float> seated_heights(std::span<const TextItem> items) {
  std::vector<float> heights;
  heights.reserve(items.size());
  std::vector<std::size_t> by_y;
  float largest = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    heights.push_back(items[i].y);
    if (items[i].tilted) continue;
    by_y.push_back(i);
    largest = max_skip_nan(largest, items[i].font_size);
  }
  std::stable_sort(by_y.begin(), by_y.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(items[a].y) < total_order_key(items[b].y);
  });
  // A mark lies within this height of its text's baseline.
  const float reach = std::max(kLayout.mark_max_rise, kLayout.mark_max_drop) * largest;
  for (std::size_t m : by_y) {
    const TextItem& mark = items[m];
    if (!(mark.font_size > 0.0f) || trim_white_space(mark.text).empty() ||
        utf8_count(trim_white_space(mark.text)) > 20) {
      continue;
    }
    auto lo = std::lower_bound(by_y.begin(), by_y.end(), mark.y - reach, [&](std::size_t i, float y) {
      return total_order_key(items[i].y) < total_order_key(y);
    });
    const TextItem* seat = nullptr;
    // A line of countless items puts them all within reach: the search
    // stops after a named number of them, lowest first.
    std::size_t visited = 0;
    for (auto it = lo; it != by_y.end() && !(items[*it].y > mark.y + reach) &&
                       visited < kLayout.mark_seat_budget;
         ++it, ++visited) {
      const TextItem& base = items[*it];
      if (*it == m || base.page != mark.page) continue;
      if (!raised_mark(base, mark) && !lowered_mark(base, mark)) continue;
      const float gap = mark.x - ink_span(base).right;
      const bool follows = gap > -0.2f * base.font_size && gap < 0.75f * base.font_size;
      if (!follows && space_slot(base, mark) == std::string::npos) continue;
      // Of two texts it could belong to, the nearer baseline.
      if (seat == nullptr || std::fabs(base.y - mark.y) < std::fabs(seat->y - mark.y)) seat = &base;
    }
    if (seat != nullptr) heights[m] = seat->y;
  }
  return heights;
}

void seat_marks(std::vector<TextItem>& items) {
  const std::vector<float> heights = seated_heights(items);
  for (std::size_t i = 0; i < items.size(); ++i) items[i].y = heights[i];
}

bool mark_of(const TextItem& base, const TextItem& mark) {
  return raised_mark(base, mark) && (mark_follows(base, mark, base.font_size) ||
                                     space_slot(base, mark) != std::string::npos);
}

bool is_note_key(std::string_view text) {
  const std::string_view key = trim_white_space(text);
  if (key.empty()) return false;
  for (std::size_t i = 0, len = 0; i < key.size(); i += len) {
    const char32_t c = utf8_at(key, i, len);
    if (!(c >= '0' && c <= '9') && c != '*' && c != '#' && c != '^' && c != 0x2020 &&
        c != 0x2021 && c != 0xA7 && c != 0xB6) {
      return false;
    }
  }
  return true;
}

void order_line_items(std::vector<TextItem>& items) {
  if (items.size() < 2) return;
  if (!reads_right_to_left(items)) {
    auto by_x = [](const TextItem& a, const TextItem& b) {
      return total_order_key(a.x) < total_order_key(b.x);
    };
    // Mostly in order already: sorted only when not.
    if (!std::is_sorted(items.begin(), items.end(), by_x)) std::stable_sort(items.begin(), items.end(), by_x);
    // A phrase of right-to-left words, an item each, reads from its right end.
    for (std::size_t i = 0; i < items.size();) {
      std::size_t j = i;
      while (j < items.size() && holds_right_to_left_words(items[j]) &&
             (j == i || items[j].x - (items[j - 1].x + std::max(items[j - 1].width, 0.0f)) <=
                            kLayout.rtl_phrase_gap * std::max(items[j - 1].font_size, 1.0f))) {
        ++j;
      }
      if (j - i > 1) {
        std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i),
                     items.begin() + static_cast<std::ptrdiff_t>(j));
      }
      i = j == i ? i + 1 : j;
    }
    return;
  }
  std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
    return total_order_key(a.x) > total_order_key(b.x);
  });
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i;
    while (j < items.size() && reads_left_to_right(items[j])) ++j;
    if (j - i > 1) std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j));
    i = j == i ? i + 1 : j;
  }
}

}  // namespace tarnwick::pdf::text
