#include "pdf/markdown/to_markdown.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/free_memory.hpp"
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
    stats.histogram[size_key(item.font_size)] += visible_char_count(item.text);
  }
  stats.body_size = body_size_from(stats.histogram);
  return stats;
}

namespace {

using ItemPages = std::vector<std::vector<TextItem>>;

// The body size of all the items: the tally of their sizes, summed page by page.
float document_body_size(const ItemPages& pages) {
  std::map<std::int32_t, std::uint64_t> histogram;
  for (const auto& page : pages) {
    for (const auto& [key, count] : compute_font_size_stats(page).histogram) histogram[key] += count;
  }
  return body_size_from(histogram);
}

bool has_boxed_field(const ItemPages& pages) {
  return std::any_of(pages.begin(), pages.end(), [](const std::vector<TextItem>& page) {
    return std::any_of(page.begin(), page.end(), [](const TextItem& item) {
      return item.kind == TextItemKind::FormField && item.height > 0.0f;
    });
  });
}

// The items of runs that follow each other, regrouped by page with each
// page's items in their order. A run that holds one page's items alone
// becomes that page's list whole; every run is released once taken.
std::map<std::uint32_t, std::vector<TextItem>> group_by_page(ItemPages runs) {
  std::map<std::uint32_t, std::vector<TextItem>> pages;
  for (auto& run : runs) {
    if (run.empty()) continue;
    const std::uint32_t first = run.front().page;
    const bool one_page = std::all_of(run.begin(), run.end(),
                                      [&](const TextItem& item) { return item.page == first; });
    auto& group = pages[first];
    if (one_page && group.empty()) {
      group = std::move(run);
      continue;
    }
    for (auto& item : run) pages[item.page].push_back(std::move(item));
    std::vector<TextItem>().swap(run);
  }
  return pages;
}

// The body size of one page's tables: a page set in its own size (an index
// in small print beside chapters in a larger one) is measured on its own
// when it holds enough text to tell; otherwise the document's size holds.
float page_body_size(const std::vector<tables::IndexedItem>& page_items, float document_size) {
  FontSizeStats stats;
  std::size_t counted = 0;
  for (const auto& [index, item] : page_items) {
    if (!(item->font_size >= 9.0f)) continue;
    stats.histogram[size_key(item->font_size)] += visible_char_count(item->text);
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

std::string convert_document(ItemPages item_pages, const MarkdownOptions& options,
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
  ItemPages pages;
  pages.push_back(std::move(items));
  return convert_document(std::move(pages), options, rects, segments, word_gaps, struct_roles,
                          tagged_tables, false);
}

MarkdownDocument to_markdown_document(std::vector<TextItem> items, const MarkdownOptions& options,
                                      std::span<const text::PdfRect> rects,
                                      std::span<const text::PdfSegment> segments,
                                      const std::map<std::uint32_t, float>& word_gaps,
                                      const StructRoleMap* struct_roles,
                                      std::span<const TaggedTable> tagged_tables) {
  ItemPages pages;
  pages.push_back(std::move(items));
  return to_markdown_document(std::move(pages), options, rects, segments, word_gaps, struct_roles,
                              tagged_tables);
}

MarkdownDocument to_markdown_document(std::vector<std::vector<TextItem>> item_pages,
                                      const MarkdownOptions& options,
                                      std::span<const text::PdfRect> rects,
                                      std::span<const text::PdfSegment> segments,
                                      const std::map<std::uint32_t, float>& word_gaps,
                                      const StructRoleMap* struct_roles,
                                      std::span<const TaggedTable> tagged_tables) {
  // The tag byte is a control character that shown text never keeps; drop
  // it from the other items too so that only real markers carry it.
  for (auto& page : item_pages) {
    for (auto& item : page) {
      if (item.text.find(kMarkerTag) != std::string::npos) {
        item.text.erase(std::remove(item.text.begin(), item.text.end(), kMarkerTag),
                        item.text.end());
      }
    }
  }
  std::string tagged = convert_document(std::move(item_pages), options, rects, segments, word_gaps,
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

// The conversion of the items, held as consecutive runs of the document's
// item list (a page each, or one run of all). Each page's items are laid
// out on their own and released once their lines are made, so that the
// items of the document and their lines are never held twice.
std::string convert_document(ItemPages item_pages, const MarkdownOptions& options,
                             std::span<const text::PdfRect> rects,
                             std::span<const text::PdfSegment> segments,
                             const std::map<std::uint32_t, float>& word_gaps,
                             const StructRoleMap* struct_roles,
                             std::span<const TaggedTable> tagged_tables, bool tag_markers) {
  if (std::all_of(item_pages.begin(), item_pages.end(),
                  [](const std::vector<TextItem>& page) { return page.empty(); })) {
    return std::string();
  }

  // Items by kind, sorted in place: image items are set aside, link items
  // are never written.
  std::vector<TextItem> image_items;
  for (auto& page : item_pages) {
    for (auto& item : page) {
      if (item.kind == TextItemKind::Image) image_items.push_back(std::move(item));
    }
    std::erase_if(page, [](const TextItem& item) {
      return item.kind != TextItemKind::Text && item.kind != TextItemKind::FormField;
    });
  }
  // Form-field values placed beside their labels: the one step that moves
  // items between pages' runs works on the document's list.
  if (has_boxed_field(item_pages)) {
    std::vector<TextItem> all;
    std::size_t total = 0;
    for (const auto& page : item_pages) total += page.size();
    all.reserve(total);
    for (auto& page : item_pages) {
      for (auto& item : page) all.push_back(std::move(item));
      std::vector<TextItem>().swap(page);
    }
    place_form_fields(all);
    item_pages.clear();
    item_pages.push_back(std::move(all));
  }

  const float body_size =
      options.base_font_size ? *options.base_font_size : document_body_size(item_pages);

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

  std::map<std::uint32_t, std::vector<TextItem>> pages = group_by_page(std::move(item_pages));
  std::size_t item_count = 0;
  for (const auto& [page, items] : pages) item_count += items.size();

  // The items that tables may take: tilted text (a watermark across a
  // table) is no cell's text and stays with the running text. Items are
  // numbered in page order.
  std::map<std::uint32_t, std::vector<tables::IndexedItem>> items_by_page;
  std::size_t index = 0;
  for (auto& [page, items] : pages) {
    for (const TextItem& item : items) {
      if (!item.tilted) items_by_page[page].emplace_back(index, &item);
      ++index;
    }
  }
  const std::uint32_t page_count =
      pages.empty() ? 1
                    : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                          static_cast<std::uint64_t>(pages.rbegin()->first) + 1,
                          std::numeric_limits<std::uint32_t>::max()));

  BlocksByPage tables_by_page;
  std::set<std::size_t> used_items;
  // The x extent of the table that took each used item.
  std::map<std::size_t, std::pair<float, float>> table_extent;
  std::map<std::uint32_t, std::vector<tables::ColumnRange>> column_ranges_by_page;
  for (const auto& [page, page_items] : items_by_page) {
    tables::PageTables found = tables::detect_page_tables(
        page, page_items, rects, segments, tagged_tables,
        options.base_font_size ? body_size : page_body_size(page_items, body_size));
    for (auto& t : found.tables) {
      if (t.right > t.left) {
        for (std::size_t i : t.items) table_extent.emplace(i, std::make_pair(t.left, t.right));
      }
      tables_by_page[page].push_back(PlacedBlock{t.top, std::move(t.markdown), t.left, t.right});
    }
    used_items.merge(found.used_items);
    if (!found.column_ranges.empty()) column_ranges_by_page[page] = std::move(found.column_ranges);
  }

  // The tags are trusted when they reach at least half of the items.
  const StructRoleMap* roles = nullptr;
  if (struct_roles && item_count > 0) {
    std::size_t matched = 0;
    for (const auto& [page, items] : pages) {
      auto page_roles = struct_roles->find(page);
      if (page_roles == struct_roles->end()) continue;
      for (const auto& item : items) matched += item.mcid && page_roles->second.count(*item.mcid);
    }
    if (static_cast<float>(matched) / static_cast<float>(item_count) >= 0.5f) {
      roles = struct_roles;
    }
  }

  // The items no table took stay, in place and in order.
  items_by_page.clear();
  text::SetApartByPage table_text;
  index = 0;
  for (auto& [page, items] : pages) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i, ++index) {
      const TextItem& item = items[i];
      if (used_items.count(index)) {
        const float right = item.x + text::estimated_item_width(item);
        auto extent = table_extent.find(index);
        table_text[item.page].push_back(
            {item.x, right, item.y, extent == table_extent.end() ? item.x : extent->second.first,
             extent == table_extent.end() ? right : extent->second.second});
      } else {
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
      }
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
  }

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

  // Lines page by page; each page's items are released once laid out. A
  // split page is laid out per column range, its lines merged top down.
  // Room for a line per item at most: taken at once, as the pages' lines
  // arrive, rather than moved along as a growing list; room no line uses
  // is never touched.
  std::vector<TextLine> lines;
  lines.reserve(item_count);
  for (auto& [page, items] : pages) {
    if (!split_pages.count(page)) {
      for (auto& line : text::layout_page(std::move(items), word_gaps, table_pages, table_text, boxes)) {
        lines.push_back(std::move(line));
      }
      continue;
    }
    auto ranges_it = column_ranges_by_page.find(page);
    if (ranges_it == column_ranges_by_page.end()) throw std::logic_error("no entry found for key");
    std::vector<TextLine> page_lines;
    for (const auto& [left, right] : ranges_it->second) {
      std::vector<TextItem> in_range;
      for (const auto& item : items) {
        if (left - 2.0f <= item.x && item.x < right + 2.0f) in_range.push_back(item);
      }
      if (in_range.empty()) continue;
      for (auto& line : text::layout_page(std::move(in_range), word_gaps, table_pages, table_text)) {
        page_lines.push_back(std::move(line));
      }
    }
    std::vector<TextItem>().swap(items);
    if (page_lines.size() >= 2) {
      std::stable_sort(page_lines.begin(), page_lines.end(),
                       [](const TextLine& a, const TextLine& b) { return total_less(b.y, a.y); });
    }
    for (auto& line : page_lines) lines.push_back(std::move(line));
  }
  pages.clear();
  // What the layout of the pages released goes back before the document-wide passes.
  if (lines.size() >= kLargeDocumentLines) core::return_free_memory();

  if (options.strip_headers_footers) lines = preprocess_lines(std::move(lines), page_count);
  return convert_lines(std::move(lines), options, std::move(tables_by_page),
                       std::move(images_by_page), split_pages, roles, tag_markers);
}

}  // namespace

}  // namespace tarnwick::pdf::markdown
