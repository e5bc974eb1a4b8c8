/*
 * Splits a document's lines into page slots and holds each slot either as plain lines or as a head
 * per line beside one packed list of all their items. The flag given at construction picks the
 * form for every slot, and put, take and copy all follow it. Taking a page leaves its count as it
 * was until the next put.
 */
#include "pdf/markdown/line_pages.hpp"

#include <iterator>
#include <utility>

namespace tarnwick::pdf::markdown {

using text::TextItem;
using text::TextLine;

// A field added to the line must be packed too.
static_assert(sizeof(TextLine) == 48, "TextLine changed: keep its new fields in the heads");

LinePages LinePages::of(std::vector<TextLine> lines, bool packed) {
  LinePages pages(packed);
  std::size_t start = 0;
  // Runs one step past the end so the last run is closed too: pages 1, 1, 2 close at i = 2 and i =
  // 3. Empty input gives no slots, and a page number that returns later gets a second slot.
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i < lines.size() && lines[i].page == lines[start].page) continue;
    std::vector<TextLine> run(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(start)),
                              std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(i)));
    // Read before the call, since the move into the argument could empty the run first.
    const std::uint32_t page = run.front().page;
    pages.push(page, std::move(run));
    start = i;
  }
  return pages;
}

void LinePages::push(std::uint32_t page, std::vector<TextLine> lines) {
  slots_.emplace_back();
  slots_.back().page = page;
  put(slots_.size() - 1, std::move(lines));
}

std::vector<TextLine> LinePages::unpack(const Slot& slot) const {
  std::vector<TextItem> items = slot.items.unpack();
  std::vector<TextLine> lines(slot.heads.size());
  auto next = items.begin();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Head& head = slot.heads[k];
    lines[k].y = head.y;
    lines[k].page = head.page;
    lines[k].word_gap = head.word_gap;
    lines[k].rise = head.rise;
    lines[k].drop = head.drop;
    // Heads with 2, 0 and 3 items take items 0-1, none and 2-4, so heads and items must keep the
    // same line order.
    lines[k].items.assign(std::make_move_iterator(next), std::make_move_iterator(next + head.items));
    next += head.items;
  }
  return lines;
}

std::vector<TextLine> LinePages::take(std::size_t slot) {
  Slot& s = slots_[slot];
  if (!packed_) return std::exchange(s.lines, {});
  std::vector<TextLine> lines = unpack(s);
  // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
  std::vector<Head>().swap(s.heads);
  s.items.release();
  return lines;
}

std::vector<TextLine> LinePages::copy(std::size_t slot) const {
  const Slot& s = slots_[slot];
  return packed_ ? unpack(s) : s.lines;
}

void LinePages::put(std::size_t slot, std::vector<TextLine> lines) {
  Slot& s = slots_[slot];
  s.count = lines.size();
  if (!packed_) {
    s.lines = std::move(lines);
    return;
  }
  s.heads.clear();
  s.heads.reserve(lines.size());
  for (const TextLine& line : lines) {
    // The values follow Head's field order; swapped floats would still compile.
    s.heads.push_back({line.y, line.word_gap, line.rise, line.drop, line.page,
                       static_cast<std::uint32_t>(line.items.size())});
  }
  s.items = text::PackedItems(lines);
}

}  // namespace tarnwick::pdf::markdown
