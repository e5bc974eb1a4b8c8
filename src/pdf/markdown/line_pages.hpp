// The lines of a document held page by page between the passes that measure
// and write them. A long document's pages wait packed, a fraction of what
// the records take, so that only the page being worked on is held as lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

class LinePages {
 public:
  // With `packed`, each page's lines are packed while they wait.
  explicit LinePages(bool packed) : packed_(packed) {}

  // The lines of `lines` as pages: each run of lines of one page is one.
  static LinePages of(std::vector<text::TextLine> lines, bool packed);

  // Adds the next page (its lines all of one page, in reading order).
  void push(std::uint32_t page, std::vector<text::TextLine> lines);

  std::size_t size() const noexcept { return slots_.size(); }
  bool packed() const noexcept { return packed_; }
  std::uint32_t page(std::size_t slot) const { return slots_[slot].page; }
  std::size_t line_count(std::size_t slot) const { return slots_[slot].count; }

  // The lines of a page, taken out; the page is empty until they are put back.
  std::vector<text::TextLine> take(std::size_t slot);
  // The lines of a page, left in place.
  std::vector<text::TextLine> copy(std::size_t slot) const;
  void put(std::size_t slot, std::vector<text::TextLine> lines);

 private:
  // A line's own fields, with the number of its items.
  struct Head {
    float y = 0.0f;
    float word_gap = 0.0f;
    float rise = 0.0f;
    float drop = 0.0f;
    std::uint32_t page = 0;
    std::uint32_t items = 0;
  };
  struct Slot {
    std::uint32_t page = 0;
    std::size_t count = 0;
    std::vector<text::TextLine> lines;  // when not packed
    std::vector<Head> heads;            // when packed: a head per line
    text::PackedItems items;            // and the items of every line
  };
  std::vector<text::TextLine> unpack(const Slot& slot) const;

  bool packed_;
  std::vector<Slot> slots_;
};

}  // namespace tarnwick::pdf::markdown
