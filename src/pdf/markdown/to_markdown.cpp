#include "pdf/markdown/to_markdown.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/free_memory.hpp"
#include "pdf/float_order.hpp"
#include "pdf/markdown/analysis.hpp"
#include "pdf/markdown/bars.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/convert.hpp"
#include "pdf/markdown/line_pages.hpp"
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

// Small squares drawn just left of a line's first word, within the height
// of its letters: the bullets of a list drawn as shapes. Each becomes a
// bullet item of that line, so the list rules read the line as an item.
// A square as large as the type (a check box) or one amid a line's text
// is no bullet.
void add_drawn_bullets(std::vector<TextItem>& items, std::span<const text::PdfRect> rects) {
  if (items.empty() || rects.empty()) return;
  // The items by baseline, for the look-up of a square's line.
  std::vector<std::size_t> by_y(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) by_y[k] = k;
  std::stable_sort(by_y.begin(), by_y.end(), [&](std::size_t a, std::size_t b) {
    return total_less(items[a].y, items[b].y);
  });
  float largest = 0.0f;
  for (const TextItem& item : items) largest = std::max(largest, item.font_size);
  // Each bullet with the index of the item it opens.
  std::vector<std::pair<std::size_t, TextItem>> bullets;
  // The search over a page of countless squares is bounded: past the budget
  // no further square is tried.
  std::size_t scanned = 0;
  for (const text::PdfRect& raw : rects) {
    if (scanned > kLayout.drawn_bullet_scan_budget) break;
    const text::PdfRect r = text::normalised(raw);
    const float side = std::max(r.width, r.height);
    if (!(side > 0.0f) || !(side <= kLayout.drawn_bullet_size * largest) ||
        !(std::min(r.width, r.height) >= kLayout.drawn_bullet_squareness * side)) {
      continue;
    }
    const float middle = r.y + r.height * 0.5f;
    // Lines whose letters may hold the square's middle: baselines from a
    // type size below it to just above it.
    auto first = std::partition_point(by_y.begin(), by_y.end(), [&](std::size_t k) {
      return items[k].y < middle - largest;
    });
    const TextItem* owner = nullptr;
    std::size_t owner_index = 0;
    bool amid = false;
    const float lowest_top = middle + kLayout.drawn_bullet_drop * largest;
    for (auto it = first; it != by_y.end() && items[*it].y <= lowest_top; ++it) {
      ++scanned;
      const TextItem& item = items[*it];
      const float size = item.font_size;
      if (!(size > 0.0f) || !(middle >= item.y - kLayout.drawn_bullet_drop * size) ||
          !(middle <= item.y + kLayout.drawn_bullet_rise * size)) {
        continue;
      }
      const float right = item.x + text::estimated_item_width(item);
      // Text over the square or running on just left of it: the square is
      // amid the line (a mark in a sentence, a cell's shading).
      if (item.x < r.x + r.width && right > r.x - kLayout.drawn_bullet_gap * size) {
        amid = true;
        break;
      }
      const float gap = item.x - (r.x + r.width);
      if (gap >= 0.0f && gap <= kLayout.drawn_bullet_gap * size &&
          side <= kLayout.drawn_bullet_size * size && (!owner || item.x < owner->x)) {
        owner = &item;
        owner_index = *it;
      }
    }
    if (amid || !owner) continue;
    const std::string_view text = text::trim_white_space(owner->text);
    if (text.empty() || text.starts_with("\u2022")) continue;
    TextItem bullet = *owner;
    bullet.text = "\u2022";
    bullet.x = r.x;
    bullet.width = r.width;
    bullet.bold = false;
    bullet.italic = false;
    bullet.mixed_bold = false;
    bullet.mixed_italic = false;
    bullets.emplace_back(owner_index, std::move(bullet));
  }
  if (bullets.empty()) return;
  // Each goes just before the item it opens, as a bullet glyph shown in
  // front of its words would.
  std::stable_sort(bullets.begin(), bullets.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // A square painted twice (filled, then framed) opens its line once.
  bullets.erase(std::unique(bullets.begin(), bullets.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                bullets.end());
  std::vector<TextItem> out;
  out.reserve(items.size() + bullets.size());
  std::size_t next = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    for (; next < bullets.size() && bullets[next].first == k; ++next) {
      out.push_back(std::move(bullets[next].second));
    }
    out.push_back(std::move(items[k]));
  }
  items = std::move(out);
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

// The box that four stroked segments of one page draw, each along an axis
// and every end at a corner of their extent; none when they draw another
// shape.
std::optional<text::NoteBox> stroked_box(std::span<const text::PdfSegment> four) {
  constexpr float kCorner = 0.5f;
  float left = std::numeric_limits<float>::infinity();
  float right = -left;
  float bottom = left;
  float top = -left;
  for (const text::PdfSegment& s : four) {
    if (s.page != four[0].page) return std::nullopt;
    if (!(std::fabs(s.x1 - s.x2) < kCorner || std::fabs(s.y1 - s.y2) < kCorner)) return std::nullopt;
    left = std::fmin(left, std::fmin(s.x1, s.x2));
    right = std::fmax(right, std::fmax(s.x1, s.x2));
    bottom = std::fmin(bottom, std::fmin(s.y1, s.y2));
    top = std::fmax(top, std::fmax(s.y1, s.y2));
  }
  if (!(right - left > 1.0f && top - bottom > 1.0f)) return std::nullopt;
  auto at_edge = [&](float v, float lo, float hi) {
    return std::fabs(v - lo) < kCorner || std::fabs(v - hi) < kCorner;
  };
  for (const text::PdfSegment& s : four) {
    if (!at_edge(s.x1, left, right) || !at_edge(s.x2, left, right) || !at_edge(s.y1, bottom, top) ||
        !at_edge(s.y2, bottom, top)) {
      return std::nullopt;
    }
  }
  return text::NoteBox{left, right, bottom, top};
}

// The page prints the field's value itself at its box: a flattened form's
// text inside the box, or the option beside a check box or radio button
// whose value names it. The value is then not written twice. The field's
// text is its value, after its name and ": " where it has a name.
bool printed_at_box(const TextItem& field, const TextItem& printed) {
  constexpr std::size_t kCompared = 1024;
  if (field.text.size() > kCompared || printed.text.size() > kCompared) return false;
  const std::u32string key = name_key(printed.text);
  if (key.empty()) return false;
  const std::string_view text = field.text;
  if (name_key(text) == key) return true;
  for (std::size_t at = text.find(": "); at != std::string_view::npos; at = text.find(": ", at + 1)) {
    if (name_key(text.substr(at + 2)) == key) return true;
  }
  return false;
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

// The Markdown without its marker tags, and where the markers start.
MarkdownDocument untag(std::string tagged) {
  MarkdownDocument doc;
  // Closed up in place: the text is not held twice.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < tagged.size(); ++i) {
    if (tagged[i] == kMarkerTag) {
      doc.page_marker_offsets.push_back(kept);
    } else {
      tagged[kept++] = tagged[i];
    }
  }
  tagged.resize(kept);
  doc.markdown = std::move(tagged);
  return doc;
}

// A document's item runs as the conversion reads them: held as records, or
// packed as the extraction keeps them (read in place, and unpacked and freed
// when taken). Their text comes without the marker tag byte; a run taken
// keeps its text and form-field items only.
class ItemRuns {
 public:
  ItemRuns(ItemPages held, bool tag_markers) : held_(std::move(held)), tag_markers_(tag_markers) {}
  ItemRuns(std::vector<text::PackedItems> packed, bool tag_markers)
      : packed_(std::move(packed)), tag_markers_(tag_markers), is_packed_(true) {}

  std::size_t size() const { return is_packed_ ? packed_.size() : held_.size(); }

  // Calls `fn` with each item of run r in place, its text without the tag byte.
  template <class Fn>
  void scan(std::size_t r, Fn fn) {
    views_.clear();
    if (is_packed_) {
      packed_[r].scan(views_);
    } else {
      for (const TextItem& item : held_[r]) {
        views_.push_back({item.kind, item.x, item.y, item.width, item.height, item.font_size, item.tracking,
                          item.page, item.mcid, item.text});
      }
    }
    std::string untagged;
    for (text::PackedItems::View& v : views_) {
      if (tag_markers_ && v.text.find(kMarkerTag) != std::string_view::npos) {
        untagged.assign(v.text);
        untagged.erase(std::remove(untagged.begin(), untagged.end(), kMarkerTag), untagged.end());
        v.text = untagged;
      }
      fn(v);
    }
  }

  // Run r's items, taken out.
  std::vector<TextItem> take(std::size_t r) {
    std::vector<TextItem> items;
    if (is_packed_) {
      items = packed_[r].unpack();
      packed_[r].release();
    } else {
      items = std::exchange(held_[r], {});
    }
    clean(items);
    return items;
  }

 private:
  void clean(std::vector<TextItem>& items) const {
    // The tag byte is a control character that shown text never keeps; drop
    // it from the other items too so that only real markers carry it.
    if (tag_markers_) {
      for (auto& item : items) {
        if (item.text.find(kMarkerTag) != std::string::npos) {
          item.text.erase(std::remove(item.text.begin(), item.text.end(), kMarkerTag), item.text.end());
        }
      }
    }
    std::erase_if(items, [](const TextItem& item) {
      return item.kind != TextItemKind::Text && item.kind != TextItemKind::FormField;
    });
  }

  ItemPages held_;
  std::vector<text::PackedItems> packed_;
  std::vector<text::PackedItems::View> views_;  // of the run being read
  bool tag_markers_;
  bool is_packed_ = false;
};

// The conversion of the items, held as consecutive runs of the document's
// item list (a page each, or one run of all). A first pass over the runs
// measures what the tables need of the whole document; then each page's
// items are taken, their tables placed and their lines laid out, and the
// lines wait (packed, in a long document) with what the later passes need of
// them noted, so that no page's items and lines are held beside the others'.
std::string convert_document(ItemRuns runs, const MarkdownOptions& options,
                             std::span<const text::PdfRect> rects,
                             std::span<const text::PdfSegment> segments,
                             const std::map<std::uint32_t, float>& word_gaps,
                             const StructRoleMap* struct_roles,
                             std::span<const TaggedTable> tagged_tables, bool tag_markers) {
  // What the whole document's items tell, read in place: the body size by
  // their text, the page of each run, the items the tags reach, and the
  // image placeholders (image items are set apart, link items never written).
  BlocksByPage images_by_page;
  std::map<std::int32_t, std::uint64_t> histogram;
  bool boxed_field = false;
  bool one_page_runs = true;
  std::vector<std::pair<std::uint32_t, std::size_t>> run_pages;  // page, run
  std::set<std::uint32_t> run_page_set;
  std::size_t item_count = 0;
  std::size_t matched = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    bool any = false;
    std::uint32_t first = 0;
    runs.scan(r, [&](const text::PackedItems::View& v) {
      if (v.kind == TextItemKind::Image) {
        if (!options.image_placeholders) return;
        std::string_view name = v.text;
        if (name.size() > 8 && name.substr(0, 8) == "[Image: " && name.back() == ']') {
          name = name.substr(8, name.size() - 9);
        }
        images_by_page[v.page].push_back(
            PlacedBlock{v.y, "![Image: " + std::string(name) + "](image)\n", v.x, v.x + v.width});
        return;
      }
      if (v.kind != TextItemKind::Text && v.kind != TextItemKind::FormField) return;
      if (!any) {
        any = true;
        first = v.page;
      }
      one_page_runs = one_page_runs && v.page == first;
      ++item_count;
      if (v.font_size >= 9.0f) histogram[size_key(v.font_size)] += visible_char_count(v.text);
      boxed_field = boxed_field || (v.kind == TextItemKind::FormField && v.height > 0.0f);
      if (struct_roles && v.mcid) {
        auto page_roles = struct_roles->find(v.page);
        matched += page_roles != struct_roles->end() && page_roles->second.count(*v.mcid);
      }
    });
    if (!any) continue;
    one_page_runs = one_page_runs && run_page_set.insert(first).second;
    run_pages.emplace_back(first, r);
  }
  if (item_count == 0 && images_by_page.empty()) return std::string();
  const float body_size = options.base_font_size ? *options.base_font_size : body_size_from(histogram);

  // Pages in order, each with its items. Runs of one page each are read
  // one at a time; otherwise (form fields after every page's text, or all
  // the items in one run) the items are regrouped by page first, with
  // form-field values placed beside their labels: the one step that moves
  // items between pages works on the document's list.
  std::map<std::uint32_t, std::vector<TextItem>> regrouped;
  if (!one_page_runs || boxed_field) {
    ItemPages all_runs;
    for (const auto& [page, r] : run_pages) all_runs.push_back(runs.take(r));
    if (boxed_field) {
      std::vector<TextItem> all;
      all.reserve(item_count);
      for (auto& run : all_runs) {
        for (auto& item : run) all.push_back(std::move(item));
        std::vector<TextItem>().swap(run);
      }
      place_form_fields(all);
      all_runs.clear();
      all_runs.push_back(std::move(all));
    }
    regrouped = group_by_page(std::move(all_runs));
    run_pages.clear();
    for (const auto& [page, items] : regrouped) run_pages.emplace_back(page, 0);
  } else {
    std::stable_sort(run_pages.begin(), run_pages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  auto page_items = [&](std::uint32_t page, std::size_t r) {
    if (regrouped.empty()) return runs.take(r);
    return std::exchange(regrouped.at(page), {});
  };
  const std::uint32_t page_count =
      run_pages.empty() ? 1
                        : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                              static_cast<std::uint64_t>(run_pages.back().first) + 1,
                              std::numeric_limits<std::uint32_t>::max()));

  // The tags are trusted when they reach at least half of the items.
  const StructRoleMap* roles = nullptr;
  if (struct_roles && item_count > 0 && static_cast<float>(matched) / static_cast<float>(item_count) >= 0.5f) {
    roles = struct_roles;
  }

  // Painted rectangles that may frame a note beside the text.
  text::NoteBoxesByPage boxes;
  for (const text::PdfRect& r : rects) {
    const float x2 = r.x + r.width;
    const float y2 = r.y + r.height;
    boxes[r.page].push_back({std::min(r.x, x2), std::max(r.x, x2), std::min(r.y, y2), std::max(r.y, y2)});
  }
  // And boxes stroked as four lines, drawn one after the other.
  for (std::size_t k = 0; k + 4 <= segments.size(); ++k) {
    if (auto box = stroked_box(segments.subspan(k, 4))) {
      boxes[segments[k].page].push_back(*box);
      k += 3;
    }
  }

  // Page by page: the tables take their items (tilted text, a watermark
  // across a table, is no cell's text and stays with the running text;
  // items are numbered in page order), the rest is laid out into lines (a
  // split page per column range, its lines merged top down), and the lines
  // wait with what the document's passes need noted.
  // A page's tables look at its own rectangles and segments alone: where the
  // lists run in page order (as extraction leaves them), each page is handed
  // its own stretch of them instead of the whole document's.
  auto by_page = [](const auto& a, const auto& b) { return a.page < b.page; };
  const bool rects_in_order = std::is_sorted(rects.begin(), rects.end(), by_page);
  const bool segments_in_order = std::is_sorted(segments.begin(), segments.end(), by_page);
  auto page_stretch = [](auto all, bool in_order, std::uint32_t page) {
    if (!in_order) return all;
    auto first = std::partition_point(all.begin(), all.end(), [&](const auto& r) { return r.page < page; });
    auto last = std::partition_point(first, all.end(), [&](const auto& r) { return r.page <= page; });
    return all.subspan(static_cast<std::size_t>(first - all.begin()), static_cast<std::size_t>(last - first));
  };
  BlocksByPage tables_by_page;
  BarLinesByPage bar_lines;
  std::set<std::uint32_t> table_pages;
  std::set<std::uint32_t> split_pages;
  LinePages pages(item_count >= kLargeDocumentLines);
  RunningLines running(page_count);
  SizeTally tally;
  // The tally of the lines that may turn out to be running heads or feet.
  std::vector<std::vector<std::pair<std::size_t, SizeTally::Entry>>> pending;
  std::size_t line_count = 0;
  std::size_t index = 0;
  const tables::TaggedRowsByPage tagged_rows = tables::tagged_rows_by_page(tagged_tables);
  for (const auto& [page, r] : run_pages) {
    std::vector<TextItem> items = page_items(page, r);
    if (items.empty()) continue;
    std::vector<tables::IndexedItem> table_items;
    const std::size_t first_index = index;
    for (const TextItem& item : items) {
      if (!item.tilted) table_items.emplace_back(index, &item);
      ++index;
    }
    tables::PageTables found;
    if (!table_items.empty()) {
      found = tables::detect_page_tables(
          page, table_items, page_stretch(rects, rects_in_order, page),
          page_stretch(segments, segments_in_order, page), tables::tagged_rows_on(tagged_rows, page),
          options.base_font_size ? body_size : page_body_size(table_items, body_size));
    }
    table_items.clear();
    // The x extent of the table that took each used item.
    std::map<std::size_t, std::pair<float, float>> table_extent;
    for (auto& t : found.tables) {
      if (t.right > t.left) {
        for (std::size_t i : t.items) table_extent.emplace(i, std::make_pair(t.left, t.right));
      }
      tables_by_page[page].push_back(PlacedBlock{t.top, std::move(t.markdown), t.left, t.right});
    }
    if (!tables_by_page[page].empty()) table_pages.insert(page);
    else tables_by_page.erase(page);
    // The items no table took stay, in place and in order.
    text::SetApartByPage table_text;
    std::map<std::int64_t, TextLine> table_rows;
    if (!found.used_items.empty()) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = items[i];
        if (found.used_items.count(first_index + i)) {
          // The table's text is set in the page's sizes as well: its lines
          // count toward the body size, so that a page whose table holds
          // nearly all its text still tells its title from its body.
          if (std::isfinite(item.y) && std::fabs(item.y) < 1e9f) {
            TextLine& row = table_rows[static_cast<std::int64_t>(std::lround(item.y))];
            row.y = item.y;
            row.page = item.page;
            row.items.push_back(item);
          }
          const float right = item.x + text::estimated_item_width(item);
          auto extent = table_extent.find(first_index + i);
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
    for (const auto& [y, row] : table_rows) tally.add(SizeTally::of(row));
    add_drawn_bullets(items, page_stretch(rects, rects_in_order, page));
    std::vector<TextLine> lines;
    if (found.column_ranges.empty()) {
      lines = text::layout_page(std::move(items), word_gaps, table_pages, table_text, boxes);
    } else {
      split_pages.insert(page);
      for (const auto& [left, right] : found.column_ranges) {
        std::vector<TextItem> in_range;
        for (const auto& item : items) {
          if (left - 2.0f <= item.x && item.x < right + 2.0f) in_range.push_back(item);
        }
        if (in_range.empty()) continue;
        for (auto& line : text::layout_page(std::move(in_range), word_gaps, table_pages, table_text)) {
          lines.push_back(std::move(line));
        }
      }
      std::vector<TextItem>().swap(items);
      if (lines.size() >= 2 && !found.read_in_turn) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TextLine& a, const TextLine& b) { return total_less(b.y, a.y); });
      }
    }
    if (lines.empty()) continue;
    {
      auto taken = table_text.find(page);
      std::vector<BarLine> on_bars = lines_alone_on_bars(
          page_stretch(rects, rects_in_order, page), page, lines,
          taken == table_text.end() ? std::span<const text::SetApartText>{} : taken->second);
      if (!on_bars.empty()) bar_lines[page] = std::move(on_bars);
    }
    line_count += lines.size();
    std::vector<SizeTally::Entry> entries;
    entries.reserve(lines.size());
    for (const auto& line : lines) {
      entries.push_back(SizeTally::of(line));
      tally.add(entries.back());
    }
    if (options.strip_headers_footers) {
      running.scan(lines);
      pending.emplace_back();
      for (std::size_t k : running.candidates(pending.size() - 1)) pending.back().emplace_back(k, entries[k]);
    }
    pages.push(page, std::move(lines));
  }
  // What the layout of the pages released goes back before the document-wide passes.
  if (line_count >= kLargeDocumentLines) core::return_free_memory();

  // The running heads and feet: their lines leave the tally now, and each
  // page's when a pass first takes it.
  PagePrepare prepare;
  if (options.strip_headers_footers) {
    running.decide();
    for (std::size_t slot = 0; slot < pending.size(); ++slot) {
      const auto& entries = pending[slot];
      for (std::size_t k : running.removed(slot)) {
        auto it = std::lower_bound(entries.begin(), entries.end(), k,
                                   [](const auto& e, std::size_t v) { return e.first < v; });
        tally.remove(it->second);
      }
    }
    pending.clear();
    prepare = [&running](std::size_t slot, std::vector<TextLine>& lines) { running.remove(slot, lines); };
  }
  return convert_pages(std::move(pages), tally, prepare, options, std::move(tables_by_page),
                       std::move(images_by_page), split_pages, roles, tag_markers,
                       std::move(bar_lines));
}

}  // namespace

std::string to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                        std::span<const text::PdfRect> rects,
                        std::span<const text::PdfSegment> segments,
                        const std::map<std::uint32_t, float>& word_gaps,
                        const StructRoleMap* struct_roles,
                        std::span<const TaggedTable> tagged_tables) {
  ItemPages pages;
  pages.push_back(std::move(items));
  return convert_document(ItemRuns(std::move(pages), false), options, rects, segments, word_gaps,
                          struct_roles, tagged_tables, false);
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
  return untag(convert_document(ItemRuns(std::move(item_pages), true), options, rects, segments,
                                word_gaps, struct_roles, tagged_tables, true));
}

MarkdownDocument to_markdown_document(std::vector<text::PackedItems> item_pages,
                                      const MarkdownOptions& options,
                                      std::span<const text::PdfRect> rects,
                                      std::span<const text::PdfSegment> segments,
                                      const std::map<std::uint32_t, float>& word_gaps,
                                      const StructRoleMap* struct_roles,
                                      std::span<const TaggedTable> tagged_tables) {
  return untag(convert_document(ItemRuns(std::move(item_pages), true), options, rects, segments,
                                word_gaps, struct_roles, tagged_tables, true));
}

}  // namespace tarnwick::pdf::markdown
