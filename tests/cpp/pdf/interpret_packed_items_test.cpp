// A page's items packed while the rest of the document is extracted come
// back field for field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {
namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same(const std::vector<TextItem>& items, const std::vector<TextItem>& back) {
  ASSERT_EQ(back.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& a = items[i];
    const TextItem& b = back[i];
    EXPECT_EQ(a.mcid, b.mcid) << i;
    EXPECT_EQ(a.text, b.text) << i;
    EXPECT_EQ(a.font_name, b.font_name) << i;
    EXPECT_EQ(a.base_font, b.base_font) << i;
    EXPECT_EQ(a.kind, b.kind) << i;
    for (auto [x, y] : {std::pair{a.x, b.x}, {a.y, b.y}, {a.width, b.width}, {a.height, b.height},
                        {a.font_size, b.font_size}, {a.tracking, b.tracking}}) {
      EXPECT_TRUE(same_bits(x, y)) << i;
    }
    EXPECT_EQ(a.page, b.page) << i;
    EXPECT_EQ(std::tuple(a.bold, a.italic, a.mixed_bold, a.mixed_italic, a.tilted),
              std::tuple(b.bold, b.italic, b.mixed_bold, b.mixed_italic, b.tilted))
        << i;
  }
}

TEST(PackedItems, EveryFieldComesBack) {
  TextItem plain;
  plain.text = "word";
  TextItem full;
  full.mcid = -7;
  full.text = std::string(300, 'x') + "\xC3\xA9";  // a length past one byte of its count
  full.font_name = "F1";
  full.base_font = "Courier-Bold";
  full.kind = TextItemKind::FormField;
  full.x = -12.5f;
  full.y = std::numeric_limits<float>::quiet_NaN();
  full.width = std::numeric_limits<float>::infinity();
  full.height = 9.75f;
  full.font_size = 9.75f;
  full.tracking = 0.25f;
  full.page = 4000000000u;
  full.bold = full.mixed_italic = full.tilted = true;
  TextItem link = plain;
  link.kind = TextItemKind::Link;
  link.text.clear();
  link.mcid = 0;
  link.italic = link.mixed_bold = true;
  const std::vector<TextItem> items{plain, full, link};

  const PackedItems packed(items);
  EXPECT_EQ(packed.size(), 3u);
  EXPECT_TRUE(packed.has_mcid());
  EXPECT_FALSE(PackedItems(std::vector<TextItem>{plain}).has_mcid());
  EXPECT_TRUE(PackedItems().unpack().empty());
  PackedItems released(items);
  released.release();
  EXPECT_TRUE(released.empty());
  EXPECT_TRUE(released.unpack().empty());

  expect_same(items, packed.unpack());
}

// The fields left out when they repeat another (a height equal to the size,
// no tracking, a font pair met before) come back bit for bit, and so do the
// near misses; past the table of font pairs the names are written out.
TEST(PackedItems, ShortenedFieldsComeBackBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<TextItem> items;
  auto add = [&](float height, float size, float tracking, std::string font, std::string base) {
    TextItem item;
    item.text = "t" + std::to_string(items.size());
    item.height = height;
    item.font_size = size;
    item.tracking = tracking;
    item.font_name = std::move(font);
    item.base_font = std::move(base);
    item.page = static_cast<std::uint32_t>(items.size() * 1000);
    items.push_back(item);
  };
  add(10.0f, 10.0f, 0.0f, "F1", "Helvetica");
  add(10.0f, 10.5f, -0.0f, "F1", "Helvetica");
  add(-0.0f, 0.0f, nan, "F1", "Times");
  add(nan, -nan, 0.0f, "F2", "Helvetica");
  // More font pairs than the table numbers, each met twice.
  for (int round = 0; round < 2; ++round) {
    for (int f = 0; f < 40; ++f) add(8.0f, 8.0f, 0.0f, "F" + std::to_string(f), "Face" + std::to_string(f));
  }
  add(10.0f, 10.0f, 0.0f, "F1", "Helvetica");
  expect_same(items, PackedItems(items).unpack());

  // Packed from lines: the items of every line, in order.
  std::vector<TextLine> lines(3);
  lines[0].items.assign(items.begin(), items.begin() + 2);
  lines[2].items.assign(items.begin() + 2, items.end());
  expect_same(items, PackedItems(lines).unpack());
}

}  // namespace
}  // namespace tarnwick::pdf::text
