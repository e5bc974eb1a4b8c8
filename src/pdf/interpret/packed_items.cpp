#include "pdf/interpret/page_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace tarnwick::pdf::text {

namespace {

// A field added to the record must be packed too.
static_assert(sizeof(TextItem) == 136, "TextItem changed: pack its new fields");

enum Flag : std::uint8_t {
  kBold = 1,
  kItalic = 2,
  kMixedBold = 4,
  kMixedItalic = 8,
  kTilted = 16,
  kMcid = 32,
  kHeightIsSize = 64,  // height equals font_size, bit for bit: not stored
  kNoTracking = 128,   // tracking is +0: not stored
};

// Font-name pairs numbered per buffer: a short list, searched in turn.
constexpr std::size_t kFontTable = 32;

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Writes at `p`, which the caller made room at; each returns the end.
struct Writer {
  char* p;

  template <class T>
  void put(const T& v) {
    std::memcpy(p, &v, sizeof(T));
    p += sizeof(T);
  }

  void varint(std::uint64_t n) {
    while (n >= 0x80) {
      *p++ = static_cast<char>((n & 0x7F) | 0x80);
      n >>= 7;
    }
    *p++ = static_cast<char>(n);
  }

  void text(const std::string& s) {
    varint(s.size());
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  }
};

// The most an item's fields take packed besides its three texts: two bytes,
// six floats, an id and five numbers of at most ten bytes each (the page,
// three lengths and a font's number).
constexpr std::size_t kMaxPackedFields = 2 + 6 * 4 + 8 + 5 * 10;

struct Reader {
  const char* p;

  template <class T>
  T get() {
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
  }

  std::uint64_t varint() {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = static_cast<std::uint8_t>(*p++);
      n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    return n;
  }

  std::string_view view() {
    const auto n = static_cast<std::size_t>(varint());
    std::string_view s(p, n);
    p += n;
    return s;
  }

  std::string text() { return std::string(view()); }
};

}  // namespace

char* PackedItems::add(char* at, const TextItem& item, FontRefs& fonts) {
  Writer w{at};
  const bool height_is_size = same_bits(item.height, item.font_size);
  const bool no_tracking = same_bits(item.tracking, 0.0f);
  std::uint8_t flags = (item.bold ? kBold : 0) | (item.italic ? kItalic : 0) |
                       (item.mixed_bold ? kMixedBold : 0) |
                       (item.mixed_italic ? kMixedItalic : 0) | (item.tilted ? kTilted : 0) |
                       (item.mcid ? kMcid : 0) | (height_is_size ? kHeightIsSize : 0) |
                       (no_tracking ? kNoTracking : 0);
  has_mcid_ = has_mcid_ || item.mcid.has_value();
  w.put(static_cast<std::uint8_t>(item.kind));
  w.put(flags);
  w.put(item.x);
  w.put(item.y);
  w.put(item.width);
  if (!height_is_size) w.put(item.height);
  w.put(item.font_size);
  if (!no_tracking) w.put(item.tracking);
  w.varint(item.page);
  if (item.mcid) w.put(*item.mcid);
  w.text(item.text);
  // A page sets its text in a few fonts: each pair of names is written once,
  // then named by its number (0: the names follow, and are numbered while
  // there is room in the table).
  auto same = [&](const auto& f) { return *f.first == item.font_name && *f.second == item.base_font; };
  // Items in a row mostly share their font: the last one met is asked first.
  auto& pairs = fonts.pairs;
  auto known = pairs.end();
  if (fonts.last < pairs.size() && same(pairs[fonts.last])) {
    known = pairs.begin() + static_cast<std::ptrdiff_t>(fonts.last);
  } else {
    known = std::find_if(pairs.begin(), pairs.end(), same);
  }
  if (known != pairs.end()) {
    fonts.last = static_cast<std::size_t>(known - pairs.begin());
    w.varint(fonts.last + 1);
  } else {
    w.varint(0);
    w.text(item.font_name);
    w.text(item.base_font);
    if (pairs.size() < kFontTable) pairs.emplace_back(&item.font_name, &item.base_font);
  }
  ++count_;
  return w.p;
}

// Each buffer is packed in a scratch buffer of the thread, with room for the
// most the items may take, and then copied once at its size: a buffer
// reserved so and shrunk after would leave a hole in the heap for every page
// of a long document.
template <class EachItem>
void PackedItems::pack(EachItem each_item) {
  thread_local std::string scratch;
  std::size_t room = 0;
  each_item([&](const TextItem& item) {
    room += kMaxPackedFields + item.text.size() + item.font_name.size() + item.base_font.size();
  });
  if (scratch.size() < room) scratch.resize(room);
  char* const begin = scratch.data();
  char* end = begin;
  FontRefs fonts;
  each_item([&](const TextItem& item) { end = add(end, item, fonts); });
  bytes_.assign(begin, static_cast<std::size_t>(end - begin));
  // A large page's room is not kept for the thread's life.
  constexpr std::size_t kKeptScratch = std::size_t{256} << 10;
  if (scratch.size() > kKeptScratch) std::string().swap(scratch);
}

PackedItems::PackedItems(const std::vector<TextItem>& items) {
  pack([&](auto add_item) {
    for (const TextItem& item : items) add_item(item);
  });
}

PackedItems::PackedItems(const std::vector<TextLine>& lines) {
  pack([&](auto add_item) {
    for (const TextLine& line : lines) {
      for (const TextItem& item : line.items) add_item(item);
    }
  });
}

void PackedItems::release() noexcept {
  std::string().swap(bytes_);
  count_ = 0;
  has_mcid_ = false;
}

namespace {

// The fields of the next item up to its text, into `v`; returns its flags.
std::uint8_t read_head(Reader& r, PackedItems::View& v) {
  v.kind = static_cast<TextItemKind>(r.get<std::uint8_t>());
  const auto flags = r.get<std::uint8_t>();
  v.x = r.get<float>();
  v.y = r.get<float>();
  v.width = r.get<float>();
  if (!(flags & kHeightIsSize)) v.height = r.get<float>();
  v.font_size = r.get<float>();
  if (flags & kHeightIsSize) v.height = v.font_size;
  v.tracking = (flags & kNoTracking) ? 0.0f : r.get<float>();
  v.page = static_cast<std::uint32_t>(r.varint());
  v.mcid.reset();
  if (flags & kMcid) v.mcid = r.get<std::int64_t>();
  v.text = r.view();
  return flags;
}

}  // namespace

std::vector<TextItem> PackedItems::unpack() const {
  std::vector<TextItem> items(count_);
  // The page's items share each font's names.
  std::vector<std::pair<std::string, FontName>> fonts;
  Reader r{bytes_.data()};
  View v;
  for (TextItem& item : items) {
    const std::uint8_t flags = read_head(r, v);
    item.kind = v.kind;
    item.bold = flags & kBold;
    item.italic = flags & kItalic;
    item.mixed_bold = flags & kMixedBold;
    item.mixed_italic = flags & kMixedItalic;
    item.tilted = flags & kTilted;
    item.x = v.x;
    item.y = v.y;
    item.width = v.width;
    item.height = v.height;
    item.font_size = v.font_size;
    item.tracking = v.tracking;
    item.page = v.page;
    item.mcid = v.mcid;
    item.text = v.text;
    const std::uint64_t font = r.varint();
    if (font == 0) {
      item.font_name = r.text();
      item.base_font = r.text();
      if (fonts.size() < kFontTable) fonts.emplace_back(item.font_name, item.base_font);
    } else {
      item.font_name = fonts[font - 1].first;
      item.base_font = fonts[font - 1].second;
    }
  }
  return items;
}

void PackedItems::scan(std::vector<View>& views) const {
  views.resize(count_);
  Reader r{bytes_.data()};
  for (View& v : views) {
    read_head(r, v);
    if (r.varint() == 0) {
      r.view();
      r.view();
    }
  }
}

}  // namespace tarnwick::pdf::text
