#include "pdf/text/layout_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "pdf/float_order.hpp"
#include "pdf/text/layout_columns.hpp"
#include "pdf/text/layout_float.hpp"
#include "pdf/text/run_merge.hpp"
#include "pdf/text/unicode.hpp"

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

// A superscript mark (a citation "[9]", a footnote number) set in a smaller
// size and raised above `base`, the text it belongs to: raised less than 0.6
// of the base size and at most 0.85 of its size. Short: a longer run of
// small raised text is a line of its own.
bool raised_mark(const TextItem& base, const TextItem& mark) {
  const float size = base.font_size;
  if (!(mark.font_size > 0.0f) || !(mark.font_size <= 0.85f * size)) return false;
  const float rise = mark.y - base.y;
  if (!(rise > 0.0f && rise < 0.6f * size)) return false;
  return utf8_count(trim_white_space(mark.text)) <= 20;
}

// `mark` starts where `base` ends: less than half of `size` after its
// glyphs, a slight overlap allowed.
bool mark_follows(const TextItem& base, const TextItem& mark, float size) {
  const float gap = mark.x - ink_span(base).right;
  return gap > -0.2f * size && gap < 0.5f * size;
}

// Appends a raised mark to the text of the item it follows, as it reads:
// "browser.[9]", "modem.1". A number set visibly apart from a word keeps a
// space before it, and so does a raised number after a number (an exponent
// or a unit mark): glued, the two would read as one other number.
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

// A line made only of raised marks, set one after the other from right
// where `item` ends: the marks of `item`, shown before it. The marks are
// put in order of x.
bool marks_of(TextLine& line, const TextItem& item) {
  if (item.page != line.page) return false;
  for (const TextItem& mark : line.items) {
    if (!raised_mark(item, mark)) return false;
  }
  std::stable_sort(line.items.begin(), line.items.end(), [](const TextItem& a, const TextItem& b) {
    return total_order_key(a.x) < total_order_key(b.x);
  });
  const TextItem* before = &item;
  for (const TextItem& mark : line.items) {
    if (!mark_follows(*before, mark, item.font_size)) return false;
    before = &mark;
  }
  return true;
}

bool starts_new_line(const TextLine& line, const TextItem& item) {
  if (item.page != line.page) return true;
  // Tilted text crosses the lines it meets: a line of its own.
  if (item.tilted || line.items.back().tilted) return true;
  const TextItem& opening = line.items.front();
  float dy = std::fabs(line.y - item.y);
  if (dy >= 3.0f) return true;
  if (dy > 0.5f) {
    const TextItem& latest = line.items.back();
    // Same left margin as the line: the next line of a paragraph.
    if (std::fabs(item.x - opening.x) < 5.0f) return true;
    // Well left of the previous item: the text has wrapped.
    if (item.x < latest.x - 10.0f) return true;
  }
  return false;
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
        attach_mark(latest, item);
        continue;
      }
      if (marks_of(line, item)) {
        for (const TextItem& mark : line.items) attach_mark(item, mark);
        line.items.clear();
        line.y = item.y;
        line.items.push_back(std::move(item));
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
  for (TextLine& line : lines) order_line_items(line.items);
  return lines;
}

bool reads_right_to_left(const std::vector<TextItem>& items) {
  std::size_t rtl = 0;
  std::size_t ltr = 0;
  for (const TextItem& item : items) {
    std::string_view s = item.text;
    for (std::size_t i = 0; i < s.size();) {
      std::size_t len = 1;
      char32_t c = utf8_at(s, i, len);
      i += len == 0 ? 1 : len;
      if (is_rtl(c)) {
        ++rtl;
      } else if (!is_cjk(c) && is_alphabetic(c)) {
        ++ltr;
      }
    }
  }
  return rtl > 0 && rtl > ltr;
}

bool reads_left_to_right(const TextItem& item) {
  bool strong = false;
  std::string_view s = item.text;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    char32_t c = utf8_at(s, i, len);
    i += len == 0 ? 1 : len;
    if (is_rtl(c)) return false;
    strong = strong || (c >= '0' && c <= '9') || (!is_cjk(c) && is_alphabetic(c));
  }
  return strong;
}

void order_line_items(std::vector<TextItem>& items) {
  if (items.size() < 2) return;
  if (!reads_right_to_left(items)) {
    std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
      return total_order_key(a.x) < total_order_key(b.x);
    });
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
