// The records in which page content travels from extraction to layout, table
// detection and Markdown writing. Plain values: public fields, no behaviour.
// Coordinates are PDF user-space units (y grows upwards) as the content
// stream's transformations leave them; page numbers count from 1 in
// page-tree order.
#pragma once

#include <cstddef>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick::pdf::text {

struct TextLine;

// A font's name, shared by the items set in that font: copying an item
// copies no name, and an unpacked page holds each name once. Reads as the
// string it names; two names compare by their text.
class FontName {
 public:
  FontName() = default;
  FontName(std::string name)  // NOLINT: a name is written as the string it is
      : name_(name.empty() ? nullptr : std::make_shared<const std::string>(std::move(name))) {}
  FontName(std::string_view name) : FontName(std::string(name)) {}  // NOLINT
  FontName(const char* name) : FontName(std::string(name)) {}       // NOLINT

  const std::string& str() const noexcept { return name_ ? *name_ : empty_name(); }
  operator const std::string&() const noexcept { return str(); }  // NOLINT
  operator std::string_view() const noexcept { return str(); }    // NOLINT
  bool empty() const noexcept { return !name_; }
  std::size_t size() const noexcept { return str().size(); }

  friend bool operator==(const FontName& a, const FontName& b) noexcept {
    return a.name_ == b.name_ || a.str() == b.str();
  }
  friend bool operator==(const FontName& a, std::string_view b) noexcept { return a.str() == b; }
  friend bool operator==(const FontName& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const FontName& a, const char* b) noexcept { return a.str() == b; }
  friend std::strong_ordering operator<=>(const FontName& a, const FontName& b) noexcept {
    return a.str().compare(b.str()) <=> 0;
  }
  friend std::strong_ordering operator<=>(const FontName& a, std::string_view b) noexcept {
    return std::string_view(a.str()).compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const FontName& a, const std::string& b) noexcept {
    return a.str().compare(b) <=> 0;
  }

 private:
  static const std::string& empty_name() noexcept {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> name_;
};

enum class TextItemKind : std::uint8_t {
  Text,       // shown by a page's or form's content stream
  Image,      // a placeholder; nothing in extraction makes one
  Link,       // a link annotation; its target URI is the item's `text`
  FormField,  // the value of an interactive form field
};

// One positioned run of text, a form-field value or a link.
// Text items: `height` == `font_size`, (x, y) is the start of the baseline.
// Link and form-field items: empty `font_name` and `base_font`, `font_size`
// 0, not bold or italic, no `mcid`; position and size come from the
// annotation's Rect.
struct TextItem {
  std::optional<std::int64_t> mcid;  // innermost enclosing marked content with an MCID
  std::string text;
  std::string font_name;  // font resource name chosen by Tf (lossy UTF-8)
  // The font's BaseFont name, or its resource name where it has none (lossy
  // UTF-8; empty past 127 bytes): what tells the typeface, e.g. a monospace one.
  FontName base_font;
  TextItemKind kind = TextItemKind::Text;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;  // 0 where no width is known
  float height = 0.0f;
  float font_size = 0.0f;  // effective size in user space
  // The letter spacing the text keeps between its own letters (tracking),
  // in user space along the line; 0 where it keeps none. Text that goes on
  // at the same tracking after a gap of no more than it is the same word.
  float tracking = 0.0f;
  std::uint32_t page = 1;
  bool bold = false;
  bool italic = false;
  // Set on a merged run whose words are not all of one weight (or slant):
  // `bold` (`italic`) then tells the face of most of its text only.
  bool mixed_bold = false;
  bool mixed_italic = false;
  // Set at a tilt (a watermark drawn across the page), neither level nor
  // upright: its baseline crosses the lines of the page's other text.
  bool tilted = false;
};

// A page's items packed into one buffer, for the time between their
// extraction and their layout: a long document's pages wait so while the
// rest is extracted, at a fraction of what the records take.
class PackedItems {
 public:
  PackedItems() = default;
  explicit PackedItems(const std::vector<TextItem>& items);
  // The items of `lines`, line after line.
  explicit PackedItems(const std::vector<TextLine>& lines);

  // The items as they were packed, every field the same.
  std::vector<TextItem> unpack() const;

  // An item read in place: its text borrows the buffer, its font names are
  // not read.
  struct View {
    TextItemKind kind = TextItemKind::Text;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float font_size = 0.0f;
    float tracking = 0.0f;
    std::uint32_t page = 1;
    std::optional<std::int64_t> mcid;
    std::string_view text;
  };
  // The items read in place, into `views` (cleared first): the texts borrow
  // the buffer until it is released.
  void scan(std::vector<View>& views) const;

  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  // Whether any item carries a marked-content id.
  bool has_mcid() const noexcept { return has_mcid_; }
  // Frees the buffer; nothing is held any more.
  void release() noexcept;

 private:
  // The font-name pairs met so far (font_name, base_font), numbered from 1,
  // and the last one met.
  struct FontRefs {
    std::vector<std::pair<const std::string*, const FontName*>> pairs;
    std::size_t last = 0;
  };
  // Packs `item` at `at`, which has room for it; returns the end.
  char* add(char* at, const TextItem& item, FontRefs& fonts);
  template <class EachItem>
  void pack(EachItem each_item);

  std::string bytes_;
  std::size_t count_ = 0;
  bool has_mcid_ = false;
};

// The table cell that each marked-content id of one page falls in, as the
// document's tags declare it (cells numbered across the document). Text of
// two cells is never one run, however tight the gap between them.
using CellOfMcid = std::unordered_map<std::int64_t, std::uint32_t>;
// The same for every page that has tagged cells, by page number.
using CellMcidsByPage = std::map<std::uint32_t, CellOfMcid>;

// A painted rectangle. Width and height keep the sign that the painting
// transformation gave them; a negative extent reaches left of x or below y.
struct PdfRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::uint32_t page = 1;
};

// `r` with its origin moved so that both extents are positive.
inline PdfRect normalised(PdfRect r) {
  if (r.width < 0.0f) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0.0f) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

// A stroked straight segment, end points in path order.
struct PdfSegment {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  std::uint32_t page = 1;
};

// The extraction result of one document. Items of one page are contiguous
// (text items, then that page's links) in ascending page order; all
// form-field items come last.
struct PageText {
  std::vector<TextItem> items;
  // The same items held as consecutive runs of the list above, one per page
  // (form-field items in a last run), each packed, when the extraction was
  // asked to keep them so; `items` is then empty.
  std::vector<PackedItems> item_pages;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segments;
  // Word-gap threshold in units of font size, each in [0.5, 2.0]; only for
  // pages where one was measured.
  std::map<std::uint32_t, float> word_gaps;
  // Pages whose fonts name glyphs "gid" + digits: their text is not trusted.
  std::set<std::uint32_t> flagged_pages;
  // The page on which the document's extraction budget ran out: its content
  // is partial and the pages after it were not extracted. Absent when all fit.
  std::optional<std::uint32_t> cut_page;
};

// One visual line of a page, items in reading order.
struct TextLine {
  std::vector<TextItem> items;
  float y = 0.0f;  // y of the item that opened the line
  std::uint32_t page = 1;
  float word_gap = 0.1f;  // the page's word gap, 0.1 when none was measured
  // How far the line's raised marks (superscripts) stand above `y` and its
  // lowered marks (subscripts) below it: the room they take between lines.
  float rise = 0.0f;
  float drop = 0.0f;
};

}  // namespace tarnwick::pdf::text
