#include "pdf/interpret/page_text.hpp"

#include <cstdint>
#include <cstring>

namespace tarnwick::pdf::text {

namespace {

// A field added to the record must be packed too.
static_assert(sizeof(TextItem) == 152, "TextItem changed: pack its new fields");

enum Flag : std::uint8_t {
  kBold = 1,
  kItalic = 2,
  kMixedBold = 4,
  kMixedItalic = 8,
  kTilted = 16,
  kMcid = 32,
};

template <class T>
void put(std::string& out, const T& v) {
  char buf[sizeof(T)];
  std::memcpy(buf, &v, sizeof(T));
  out.append(buf, sizeof(T));
}

void put_text(std::string& out, const std::string& s) {
  std::size_t n = s.size();
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
  out.append(s);
}

struct Reader {
  const char* p;

  template <class T>
  T get() {
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
  }

  std::string text() {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = static_cast<std::uint8_t>(*p++);
      n |= static_cast<std::size_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    std::string s(p, n);
    p += n;
    return s;
  }
};

}  // namespace

PackedItems::PackedItems(const std::vector<TextItem>& items) : count_(items.size()) {
  std::size_t bytes = 0;
  for (const TextItem& item : items) {
    bytes += 48 + item.text.size() + item.font_name.size() + item.base_font.size();
  }
  bytes_.reserve(bytes);
  for (const TextItem& item : items) {
    std::uint8_t flags = (item.bold ? kBold : 0) | (item.italic ? kItalic : 0) |
                         (item.mixed_bold ? kMixedBold : 0) |
                         (item.mixed_italic ? kMixedItalic : 0) | (item.tilted ? kTilted : 0) |
                         (item.mcid ? kMcid : 0);
    has_mcid_ = has_mcid_ || item.mcid.has_value();
    put(bytes_, static_cast<std::uint8_t>(item.kind));
    put(bytes_, flags);
    for (float f : {item.x, item.y, item.width, item.height, item.font_size, item.tracking}) {
      put(bytes_, f);
    }
    put(bytes_, item.page);
    if (item.mcid) put(bytes_, *item.mcid);
    put_text(bytes_, item.text);
    put_text(bytes_, item.font_name);
    put_text(bytes_, item.base_font);
  }
  bytes_.shrink_to_fit();
}

void PackedItems::release() noexcept {
  std::string().swap(bytes_);
  count_ = 0;
  has_mcid_ = false;
}

std::vector<TextItem> PackedItems::unpack() const {
  std::vector<TextItem> items(count_);
  Reader r{bytes_.data()};
  for (TextItem& item : items) {
    item.kind = static_cast<TextItemKind>(r.get<std::uint8_t>());
    const auto flags = r.get<std::uint8_t>();
    item.bold = flags & kBold;
    item.italic = flags & kItalic;
    item.mixed_bold = flags & kMixedBold;
    item.mixed_italic = flags & kMixedItalic;
    item.tilted = flags & kTilted;
    for (float* f : {&item.x, &item.y, &item.width, &item.height, &item.font_size, &item.tracking}) {
      *f = r.get<float>();
    }
    item.page = r.get<std::uint32_t>();
    if (flags & kMcid) item.mcid = r.get<std::int64_t>();
    item.text = r.text();
    item.font_name = r.text();
    item.base_font = r.text();
  }
  return items;
}

}  // namespace tarnwick::pdf::text
