// Blocks side by side: a stretch of a page not set in columns whose text
// parts, at clear strips down its whole height, into blocks that keep
// baselines of their own (a letterhead: a large title, the sender's address
// and an invoice's dates beside one another), or that are lists side by side
// (a slide's), is read block by block, left to right. Lines formed across
// such blocks join words a reader sees apart.
#include "pdf/layout/page_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/item_extent.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/prose.hpp"
#include "pdf/layout/skip_nan.hpp"

namespace tarnwick::pdf::text::layout_detail {

namespace {

float median_size(std::span<const TextItem* const> items) {
  std::vector<float> sizes;
  for (const TextItem* item : items) {
    if (item->font_size > 0.0f) sizes.push_back(item->font_size);
  }
  if (sizes.empty()) return 0.0f;
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                   sizes.end());
  return sizes[sizes.size() / 2];
}

// The x of each clear strip down the whole stretch at least
// `side_block_gutter_sizes` type sizes wide: the middle of the strip.
std::vector<float> block_gutters(std::span<const TextItem* const> items) {
  std::vector<InkSpan> inks;
  for (const TextItem* item : items) {
    const InkSpan ink = ink_span(*item);
    if (!ink.blank && !std::isnan(ink.left) && !std::isnan(ink.right)) inks.push_back(ink);
  }
  std::vector<float> gutters;
  if (inks.size() < 2) return gutters;
  std::sort(inks.begin(), inks.end(), [](const InkSpan& a, const InkSpan& b) {
    return total_order_key(a.left) < total_order_key(b.left);
  });
  // Without a usable type size every gap would pass for a gutter.
  const float size = median_size(items);
  if (!(size > 0.0f) || !std::isfinite(size)) return gutters;
  const float wide = kLayout.side_block_gutter_sizes * size;
  float right = inks.front().right;
  for (std::size_t k = 1; k < inks.size(); ++k) {
    if (inks[k].left - right >= wide) gutters.push_back(0.5f * (right + inks[k].left));
    right = max_skip_nan(right, inks[k].right);
  }
  return gutters;
}

float line_size(const TextLine& line) {
  float size = 0.0f;
  for (const TextItem& item : line.items) size = max_skip_nan(size, item.font_size);
  return size;
}

// Whether a block's lines (top down) follow one another closer than the
// blank that parts two stretches of a page (`stretch_blank_sizes` of the
// larger type of the two): lines farther apart are no one block, and text
// scattered so (a page's foot, centred line under line) stands in none.
bool one_block(const std::vector<TextLine>& block) {
  std::vector<const TextLine*> lines;
  lines.reserve(block.size());
  for (const TextLine& line : block) lines.push_back(&line);
  std::stable_sort(lines.begin(), lines.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_key(a->y) > total_order_key(b->y);
  });
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    const float size = max_skip_nan(line_size(*lines[k]), line_size(*lines[k + 1]));
    if (!(lines[k]->y - lines[k + 1]->y < kLayout.stretch_blank_sizes * size)) return false;
  }
  return true;
}

// The height a block spans, from its lowest baseline to its highest.
std::pair<float, float> block_height(const std::vector<TextLine>& lines) {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (const TextLine& line : lines) {
    low = min_skip_nan(low, line.y);
    high = max_skip_nan(high, line.y);
  }
  return {low, high};
}

// Whether a block is a list: two of its lines or more, and at least
// `list_column_share` of them, open an item.
bool list_block(const std::vector<TextLine>& lines) {
  std::size_t items = 0;
  for (const TextLine& line : lines) items += opens_list_item(line);
  return items >= 2 &&
         static_cast<float>(items) >= kLayout.list_column_share * static_cast<float>(lines.size());
}

// Whether the blocks stand side by side: every block holds
// `side_block_min_lines` lines or more, at a block's pitch, and shares some
// height with the block beside it (blocks one above the other across the
// page are read top down); and either at most `staggered_aligned_share` of
// each block's lines stand within `staggered_aligned_height` of a line of
// another block, or two blocks or more are lists (a slide's lists side by
// side, each under its title, at one pitch), or the text of every block
// runs on from line to line (key figures side by side, each over a few
// lines that say what it counts). A table's or a form's columns, and a
// label beside its text, share their rows' baselines.
bool side_by_side(const std::vector<std::vector<TextLine>>& blocks) {
  for (const auto& block : blocks) {
    if (block.size() < kLayout.side_block_min_lines) return false;
  }
  bool staggered = true;
  bool running = true;
  std::size_t lists = 0;
  // Each block's baselines and all of them, ascending: a line has a partner
  // in another block when more baselines lie within reach of it over all
  // blocks than in its own, which keeps the search at N log N however many
  // blocks a page splits into.
  std::vector<std::vector<float>> heights(blocks.size());
  std::vector<float> all;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (const TextLine& line : blocks[b]) {
      if (!std::isnan(line.y)) heights[b].push_back(line.y);
    }
    std::sort(heights[b].begin(), heights[b].end());
    all.insert(all.end(), heights[b].begin(), heights[b].end());
  }
  std::sort(all.begin(), all.end());
  const float reach = kLayout.staggered_aligned_height;
  auto within = [reach](const std::vector<float>& sorted, float y) {
    return std::lower_bound(sorted.begin(), sorted.end(), y + reach) -
           std::upper_bound(sorted.begin(), sorted.end(), y - reach);
  };
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (!one_block(blocks[b])) return false;
    if (b > 0) {
      const auto [low, high] = block_height(blocks[b]);
      const auto [left_low, left_high] = block_height(blocks[b - 1]);
      if (!(low < left_high && left_low < high)) return false;
    }
    lists += list_block(blocks[b]);
    running = running && lines_run_on(blocks[b]);
    std::size_t aligned = 0;
    for (const TextLine& line : blocks[b]) {
      if (std::isnan(line.y)) continue;
      aligned += within(all, line.y) > within(heights[b], line.y);
    }
    const float most = kLayout.staggered_aligned_share * static_cast<float>(blocks[b].size());
    staggered = staggered && !(static_cast<float>(aligned) > most);
  }
  return staggered || lists >= 2 || running;
}

}  // namespace

std::vector<std::vector<TextLine>> side_block_lines(std::span<const TextItem* const> items,
                                                    float word_gap) {
  const std::vector<float> gutters = block_gutters(items);
  if (gutters.empty()) return {};
  std::vector<std::vector<TextItem>> members(gutters.size() + 1);
  for (const TextItem* item : items) {
    const InkSpan ink = ink_span(*item);
    const float middle = 0.5f * (ink.left + ink.right);
    std::size_t b = 0;
    while (b < gutters.size() && !(middle < gutters[b])) ++b;
    members[b].push_back(*item);
  }
  // A block holds no more lines than items: one too small for a block of
  // its own is told before any line is grouped.
  for (const auto& block : members) {
    if (block.size() < kLayout.side_block_min_lines) return {};
  }
  std::vector<std::vector<TextLine>> blocks;
  for (auto& block : members) blocks.push_back(group_items_into_lines(std::move(block), word_gap));
  if (!side_by_side(blocks)) return {};
  return blocks;
}

bool layout_side_blocks(std::vector<TextItem>& items, float word_gap, std::vector<TextLine>& out) {
  if (items.size() < 2 * kLayout.side_block_min_lines) return false;
  std::size_t count = 1;
  const std::vector<std::size_t> section =
      page_sections(items, kLayout.stretch_blank_sizes, 0.0f, {}, {}, count);
  // A page of one stretch is read by its lines.
  if (count < 2) return false;
  std::vector<std::vector<const TextItem*>> stretches(count);
  for (std::size_t i = 0; i < items.size(); ++i) stretches[section[i]].push_back(&items[i]);
  std::vector<std::vector<std::vector<TextLine>>> blocks(count);
  bool any = false;
  for (std::size_t s = 0; s < count; ++s) {
    blocks[s] = side_block_lines(stretches[s], word_gap);
    any = any || !blocks[s].empty();
  }
  if (!any) return false;
  // The stretches read by their lines, as copies: `items` still holds them.
  std::vector<std::vector<TextItem>> plain(count);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (blocks[section[i]].empty()) plain[section[i]].push_back(items[i]);
  }
  for (std::size_t s = 0; s < count; ++s) {
    if (blocks[s].empty()) {
      blocks[s].push_back(group_items_into_lines(std::move(plain[s]), word_gap));
    }
    for (auto& block : blocks[s]) {
      for (TextLine& line : block) out.push_back(std::move(line));
    }
  }
  items.clear();
  return true;
}

}  // namespace tarnwick::pdf::text::layout_detail
