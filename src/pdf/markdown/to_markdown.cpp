#include "pdf/markdown/to_markdown.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "pdf/float_order.hpp"
#include "pdf/markdown/analysis.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/convert.hpp"
#include "pdf/markdown/preprocess.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/tables/page_tables.hpp"

namespace tarnwick::pdf::markdown {

using text::TextItem;
using text::TextItemKind;
using text::TextLine;

FontSizeStats compute_font_size_stats(std::span<const TextItem> items) {
  FontSizeStats stats;
  for (const auto& item : items) {
    if (!(item.font_size >= 9.0f)) continue;
    ++stats.histogram[size_key(item.font_size)];
  }
  stats.body_size = body_size_from(stats.histogram);
  return stats;
}

namespace {

// The body size of one page's tables: a page set in its own size (an index
// in small print beside chapters in a larger one) is measured on its own
// when it holds enough text to tell; otherwise the document's size holds.
float page_body_size(const std::vector<tables::IndexedItem>& page_items, float document_size) {
  FontSizeStats stats;
  std::size_t counted = 0;
  for (const auto& [index, item] : page_items) {
    if (!(item->font_size >= 9.0f)) continue;
    ++stats.histogram[size_key(item->font_size)];
    ++counted;
  }
  if (counted < kLayout.page_body_size_items) return document_size;
  return body_size_from(stats.histogram);
}

// The letters and digits of a text, lower-cased: "Male" and "MALE" give
// "male".
std::u32string name_key(std::string_view s) {
  std::u32string key;
  for (char32_t c : text::utf8_chars(text::to_lower(s))) {
    if (is_alnum(c)) key.push_back(c);
  }
  return key;
}

// The page prints the field's value itself at its box: a flattened form's
// text inside the box, or the option beside a check box or radio button
// whose value names it. The value is then not written twice.
bool printed_at_box(const TextItem& field, const TextItem& printed) {
  constexpr std::size_t kCompared = 1024;
  if (field.text.size() > kCompared || printed.text.size() > kCompared) return false;
  const std::u32string key = name_key(field.text);
  return !key.empty() && key == name_key(printed.text);
}

// Form-field values come after every page's text; each is moved to follow
// the text it stands beside, so the page reads it where its box is: after
// the nearest text to its left on the box's row (its label), else after
// the nearest line above the box, else (a box above all the page's text)
// before the page's text. A field with no box, or on a page without text,
// keeps its place at the end. A value the page already prints at its box
// is not written twice.
void place_form_fields(std::vector<TextItem>& items) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  // Text items of each page, by baseline from the bottom up.
  struct At {
    float y;
    float x;
    std::size_t index;
  };
  // Most documents have no field with a box: nothing to place.
  if (std::none_of(items.begin(), items.end(), [](const TextItem& item) {
        return item.kind == TextItemKind::FormField && item.height > 0.0f;
      })) {
    return;
  }
  std::map<std::uint32_t, std::vector<At>> by_page;
  // The page's first text item: a box above all its text reads before it.
  std::map<std::uint32_t, std::size_t> page_first;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& item = items[i];
    if (item.kind != TextItemKind::FormField && !std::isnan(item.y) && !std::isnan(item.x)) {
      by_page[item.page].push_back({item.y, item.x, i});
      page_first.try_emplace(item.page, i);
    }
  }
  for (auto& [page, list] : by_page) {
    std::stable_sort(list.begin(), list.end(), [](const At& a, const At& b) { return a.y < b.y; });
  }
  // after[i] / before[i]: the fields that follow / precede item i, in their own order.
  std::map<std::size_t, std::vector<std::size_t>> after;
  std::map<std::size_t, std::vector<std::size_t>> before;
  std::vector<bool> moved(items.size(), false);
  // The anchor of the line that starts at an entry of a page's list.
  std::unordered_map<const At*, std::size_t> line_last;
  for (std::size_t f = 0; f < items.size(); ++f) {
    const TextItem& field = items[f];
    // A box somewhere on the page: a field without one keeps its place.
    const bool boxed = field.height > 0.0f && std::isfinite(field.height) &&
                       std::isfinite(field.x) && std::isfinite(field.y);
    if (field.kind != TextItemKind::FormField || !boxed) continue;
    auto page = by_page.find(field.page);
    if (page == by_page.end()) continue;
    const std::vector<At>& list = page->second;
    const float bottom = field.y - 2.0f;
    const float top = field.y + field.height;
    auto lower = std::lower_bound(list.begin(), list.end(), bottom,
                                  [](const At& a, float y) { return a.y < y; });
    std::size_t anchor = kNone;
    float best_x = -std::numeric_limits<float>::infinity();
    // The text at the box: the first that starts inside it or just after it.
    std::size_t at_box = kNone;
    float at_box_x = field.x + field.width + std::max(field.height, 6.0f);
    // The label: on the box's row, left of it. A bounded scan: a row holds
    // few items, and a crowded one only costs its own length once per box.
    std::size_t scanned = 0;
    auto it = lower;
    for (; it != list.end() && it->y <= top && scanned < 512; ++it, ++scanned) {
      if (it->x < field.x && it->x >= best_x) {
        best_x = it->x;
        anchor = it->index;
      }
      if (it->x >= field.x - 1.0f && it->x <= at_box_x) {
        at_box_x = it->x;
        at_box = it->index;
      }
    }
    if (anchor != kNone) {
      // The value reads on its label's line: a box's bottom edge lies a few
      // points below the baseline of the text beside it.
      items[f].y = items[anchor].y;
    } else {
      // The nearest line above the box: its last item in reading order,
      // found once per line however many boxes stand under it.
      it = std::partition_point(it, list.end(), [&](const At& a) { return a.y <= top; });
      if (it != list.end()) {
        auto [known, fresh] = line_last.try_emplace(&*it, kNone);
        if (fresh) {
          const float line_y = it->y;
          for (; it != list.end() && it->y <= line_y + 0.5f; ++it) {
            known->second = known->second == kNone ? it->index : std::max(known->second, it->index);
          }
        }
        anchor = known->second;
      }
    }
    if (at_box != kNone && printed_at_box(items[f], items[at_box])) {
      moved[f] = true;  // printed: nothing to add
      continue;
    }
    if (anchor == kNone) {
      // No text on the box's row to its left and no line above it: the box
      // stands above the page's text and reads first, not after it.
      before[page_first.at(field.page)].push_back(f);
    } else {
      after[anchor].push_back(f);
    }
    moved[f] = true;
  }
  if (std::find(moved.begin(), moved.end(), true) == moved.end()) return;
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (moved[i]) continue;
    if (auto b = before.find(i); b != before.end()) {
      for (std::size_t f : b->second) out.push_back(std::move(items[f]));
    }
    out.push_back(std::move(items[i]));
    auto a = after.find(i);
    if (a == after.end()) continue;
    for (std::size_t f : a->second) out.push_back(std::move(items[f]));
  }
  items = std::move(out);
}

std::string convert_document(std::vector<TextItem> items, const MarkdownOptions& options,
                             std::span<const text::PdfRect> rects,
                             std::span<const text::PdfSegment> segments,
                             const std::map<std::uint32_t, float>& word_gaps,
                             const StructRoleMap* struct_roles,
                             std::span<const TaggedTable> tagged_tables, bool tag_markers);

}  // namespace

std::string to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                        std::span<const text::PdfRect> rects,
                        std::span<const text::PdfSegment> segments,
                        const std::map<std::uint32_t, float>& word_gaps,
                        const StructRoleMap* struct_roles,
                        std::span<const TaggedTable> tagged_tables) {
  return convert_document(std::move(items), options, rects, segments, word_gaps, struct_roles,
                          tagged_tables, false);
}

MarkdownDocument to_markdown_document(std::vector<TextItem> items, const MarkdownOptions& options,
                                      std::span<const text::PdfRect> rects,
                                      std::span<const text::PdfSegment> segments,
                                      const std::map<std::uint32_t, float>& word_gaps,
                                      const StructRoleMap* struct_roles,
                                      std::span<const TaggedTable> tagged_tables) {
  // The tag byte is a control character that shown text never keeps; drop
  // it from the other items too so that only real markers carry it.
  for (auto& item : items) {
    if (item.text.find(kMarkerTag) != std::string::npos) {
      item.text.erase(std::remove(item.text.begin(), item.text.end(), kMarkerTag), item.text.end());
    }
  }
  std::string tagged = convert_document(std::move(items), options, rects, segments, word_gaps,
                                        struct_roles, tagged_tables, true);
  MarkdownDocument doc;
  doc.markdown.reserve(tagged.size());
  for (char c : tagged) {
    if (c == kMarkerTag) {
      doc.page_marker_offsets.push_back(doc.markdown.size());
    } else {
      doc.markdown.push_back(c);
    }
  }
  return doc;
}

namespace {

std::string convert_document(std::vector<TextItem> items, const MarkdownOptions& options,
                        std::span<const text::PdfRect> rects,
                        std::span<const text::PdfSegment> segments,
                             const std::map<std::uint32_t, float>& word_gaps,
                             const StructRoleMap* struct_roles,
                             std::span<const TaggedTable> tagged_tables, bool tag_markers) {
  if (items.empty()) return std::string();

  // Items by kind; link items are set aside and never written.
  std::vector<TextItem> text_items;
  std::vector<TextItem> image_items;
  text_items.reserve(static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [](const TextItem& item) {
        return item.kind == TextItemKind::Text || item.kind == TextItemKind::FormField;
      })));
  for (auto& item : items) {
    switch (item.kind) {
      case TextItemKind::Text:
      case TextItemKind::FormField:
        text_items.push_back(std::move(item));
        break;
      case TextItemKind::Image:
        image_items.push_back(std::move(item));
        break;
      case TextItemKind::Link:
        break;
    }
  }
  items.clear();
  items.shrink_to_fit();
  place_form_fields(text_items);

  const float body_size = options.base_font_size
                              ? *options.base_font_size
                              : compute_font_size_stats(text_items).body_size;

  BlocksByPage images_by_page;
  if (options.image_placeholders) {
    for (const auto& item : image_items) {
      std::string_view name = item.text;
      if (name.size() > 8 && name.substr(0, 8) == "[Image: " && name.back() == ']') {
        name = name.substr(8, name.size() - 9);
      }
      images_by_page[item.page].push_back(
          PlacedBlock{item.y, "![Image: " + std::string(name) + "](image)\n", item.x,
                      item.x + item.width});
    }
  }
  image_items.clear();

  // The items that tables may take: tilted text (a watermark across a
  // table) is no cell's text and stays with the running text.
  std::map<std::uint32_t, std::vector<tables::IndexedItem>> items_by_page;
  std::uint32_t last_page = 0;
  for (std::size_t i = 0; i < text_items.size(); ++i) {
    last_page = std::max(last_page, text_items[i].page);
    if (text_items[i].tilted) continue;
    items_by_page[text_items[i].page].emplace_back(i, &text_items[i]);
  }
  const std::uint32_t page_count =
      text_items.empty()
          ? 1
          : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                static_cast<std::uint64_t>(last_page) + 1, std::numeric_limits<std::uint32_t>::max()));

  BlocksByPage tables_by_page;
  std::set<std::size_t> used_items;
  std::map<std::uint32_t, std::vector<tables::ColumnRange>> column_ranges_by_page;
  for (const auto& [page, page_items] : items_by_page) {
    tables::PageTables found = tables::detect_page_tables(
        page, page_items, rects, segments, tagged_tables,
        options.base_font_size ? body_size : page_body_size(page_items, body_size));
    for (auto& t : found.tables) {
      tables_by_page[page].push_back(PlacedBlock{t.top, std::move(t.markdown), t.left, t.right});
    }
    used_items.merge(found.used_items);
    if (!found.column_ranges.empty()) column_ranges_by_page[page] = std::move(found.column_ranges);
  }

  // The tags are trusted when they reach at least half of the items.
  const StructRoleMap* roles = nullptr;
  if (struct_roles && !text_items.empty()) {
    std::size_t matched = 0;
    for (const auto& item : text_items) {
      if (!item.mcid) continue;
      auto page = struct_roles->find(item.page);
      if (page != struct_roles->end() && page->second.count(*item.mcid)) ++matched;
    }
    if (static_cast<float>(matched) / static_cast<float>(text_items.size()) >= 0.5f) {
      roles = struct_roles;
    }
  }

  std::vector<TextItem> remaining;
  remaining.reserve(text_items.size() - std::min(text_items.size(), used_items.size()));
  text::SetApartByPage table_text;
  for (std::size_t i = 0; i < text_items.size(); ++i) {
    const TextItem& item = text_items[i];
    if (used_items.count(i)) {
      table_text[item.page].push_back({item.x, item.x + text::estimated_item_width(item), item.y});
    } else {
      remaining.push_back(std::move(text_items[i]));
    }
  }
  // Released now rather than at the end: layout and the Markdown writing
  // that follow hold the document's lines.
  items_by_page.clear();
  std::vector<TextItem>().swap(text_items);

  std::set<std::uint32_t> table_pages;
  for (const auto& [page, blocks] : tables_by_page) table_pages.insert(page);

  std::set<std::uint32_t> split_pages;
  for (const auto& [page, ranges] : column_ranges_by_page) split_pages.insert(page);

  // Painted rectangles that may frame a note beside the text.
  text::NoteBoxesByPage boxes;
  for (const text::PdfRect& r : rects) {
    const float x2 = r.x + r.width;
    const float y2 = r.y + r.height;
    boxes[r.page].push_back({std::min(r.x, x2), std::max(r.x, x2), std::min(r.y, y2), std::max(r.y, y2)});
  }

  std::vector<TextLine> lines;
  if (split_pages.empty()) {
    lines = text::layout_page(std::move(remaining), word_gaps, table_pages, table_text, boxes);
  } else {
    std::map<std::uint32_t, std::vector<TextItem>> set_apart;
    std::vector<TextItem> others;
    for (auto& item : remaining) {
      if (split_pages.count(item.page)) {
        set_apart[item.page].push_back(std::move(item));
      } else {
        others.push_back(std::move(item));
      }
    }
    remaining.clear();
    std::vector<TextLine> other_lines =
        text::layout_page(std::move(others), word_gaps, table_pages, table_text, boxes);
    std::map<std::uint32_t, std::vector<TextLine>> split_lines;
    for (std::uint32_t page : split_pages) {
      auto items_it = set_apart.find(page);
      if (items_it == set_apart.end()) continue;  // every item of the page went into tables
      auto ranges_it = column_ranges_by_page.find(page);
      if (ranges_it == column_ranges_by_page.end()) throw std::logic_error("no entry found for key");
      std::vector<TextLine> page_lines;
      for (const auto& [left, right] : ranges_it->second) {
        std::vector<TextItem> in_range;
        for (const auto& item : items_it->second) {
          if (left - 2.0f <= item.x && item.x < right + 2.0f) in_range.push_back(item);
        }
        if (in_range.empty()) continue;
        for (auto& line :
             text::layout_page(std::move(in_range), word_gaps, table_pages, table_text)) {
          page_lines.push_back(std::move(line));
        }
      }
      if (page_lines.size() >= 2) {
        std::stable_sort(page_lines.begin(), page_lines.end(),
                         [](const TextLine& a, const TextLine& b) { return total_less(b.y, a.y); });
      }
      split_lines[page] = std::move(page_lines);
    }
    // Other pages' lines and the split pages' lines, in ascending page order.
    auto next_split = split_lines.begin();
    for (auto& line : other_lines) {
      while (next_split != split_lines.end() && next_split->first < line.page) {
        for (auto& l : next_split->second) lines.push_back(std::move(l));
        ++next_split;
      }
      lines.push_back(std::move(line));
    }
    for (; next_split != split_lines.end(); ++next_split) {
      for (auto& l : next_split->second) lines.push_back(std::move(l));
    }
  }

  if (options.strip_headers_footers) lines = preprocess_lines(std::move(lines), page_count);
  return convert_lines(std::move(lines), options, std::move(tables_by_page),
                       std::move(images_by_page), split_pages, roles, tag_markers);
}

}  // namespace

}  // namespace tarnwick::pdf::markdown
