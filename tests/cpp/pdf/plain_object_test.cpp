// Objects read straight from object streams must read as the object library
// reads them; what the plain reader declines is read through the library.
#include <gtest/gtest.h>

#include <string>

#include "pdf/load/loader.hpp"
#include "pdf/load/plain_object.hpp"
#include "pdf_fixtures.hpp"
#include "qpdf_fixture.hpp"

namespace tarnwick::pdf {
namespace {

// Whether `a` (plain reader) and `b` (library) read alike, references
// compared by id.
bool same(const PlainHandle& a, const Object& b, bool top) {
  if (!top && a.reference() != b.reference()) return false;
  if (!top && a.reference()) return true;
  if (a.type() != b.type() || a.integer() != b.integer() || a.name() != b.name() ||
      a.string_bytes() != b.string_bytes() || a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a.at(i), b.at(i), false)) return false;
  }
  bool ok = true;
  for (const auto& [k, v] : b.entries()) ok = ok && same(a.get(k), b.get(k), false);
  a.for_each_entry([&](std::string_view k, const PlainHandle& v) {
    ok = ok && v.reference() == b.get(k).reference() && a.has_key(k) == b.has_key(k);
  });
  // Keys looked up at once, present or not, give what one lookup each gives.
  const std::string_view keys[] = {"A", "Alt", "B", "K", "Nil", "S", "Z", "Zz"};
  PlainHandle got[std::size(keys)];
  a.get_sorted(keys, got);
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    ok = ok && got[i].type() == a.get(keys[i]).type() &&
         got[i].reference() == a.get(keys[i]).reference() &&
         got[i].integer() == a.get(keys[i]).integer();
  }
  return ok;
}

TEST(PlainObject, ReadsAsTheLibraryDoes) {
  struct Case {
    std::string text;
    bool plain;  // read without the library
  };
  // Long dictionaries, keys in falling order: sorted by index, not pair by pair.
  auto falling_keys = [](int n, bool twice) {
    std::string s = "<<";
    for (int i = n; i > 0; --i) s += " /K" + std::to_string(100 + i) + " " + std::to_string(i);
    if (twice) s += " /K" + std::to_string(100 + n / 2) + " 0";
    return s + " >>";
  };
  const Case cases[] = {
      {"<< /S /P /K [1 2 0 R 3] /Pg 3 0 R /Gone 99 0 R /Nil null >>", true},
      {falling_keys(40, false), true},
      {"<</Alt(a\\(b\\)\\101\\\n c\\\\)/Lang<41 4>/T(x(y)z\\n\\t)>>", true},
      {"[ -5 +7 0.5 .5 -.5 007 true false null / /A-b.c [] << >> ]", true},
      {"<< /Z 1 /A << /B [ [ 1 ] << /C /D >> ] >> /M 2 >>", true},
      {"(\\0\\12\\377)", true},
      // Left to the library.
      {"<< /A#20B 1 >>", false},
      {"(a\rb)", false},
      {"<< /A 1 /A 2 >>", false},
      {falling_keys(40, true), false},
      {"% note\n<< /A 1 >>", false},
      {"<< /A >>", false},
      {"[1 2", false},
      {"<4G>", false},
      {"[1.2.3]", false},
      {"(\\8)", false},
      {"(\\400)", false},
      {"[0 0 R]", false},
      {"{ }", false},
      {"[ 12345678901234567890 ]", false},
      {std::string(300, '[') + std::string(300, ']'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainValues().parse(c.text, 0).has_value(), c.plain);
    auto pdf = load_document(testing::make_packed_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "<< >>", c.text},
        5));
    ASSERT_TRUE(pdf);
    PlainReader reader(pdf->document);
    EXPECT_TRUE(same(reader.object({5, 0}), pdf->document.fetch({5, 0}), true));
    // The same object written in the file, read with the file's objects.
    auto plain = load_document(testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "<< >>", c.text}));
    ASSERT_TRUE(plain);
    PlainReader file_reader(plain->document, true);
    EXPECT_TRUE(same(file_reader.object({5, 0}), plain->document.fetch({5, 0}), true));
  }
}

TEST(PlainObject, FileObjectsTheLibraryMustRead) {
  // A stream's dictionary is no object of its own.
  auto pdf = load_document(testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /X 3 0 R >>",
                                              "<< /Type /Pages /Kids [] /Count 0 >>",
                                              testing::stream("abc", " /S /P")}));
  ASSERT_TRUE(pdf);
  PlainReader reader(pdf->document, true);
  EXPECT_TRUE(reader.object({3, 0}).is_stream());
  EXPECT_EQ(reader.object({3, 0}).stream_dict().get("S").name(), "P");

  // An encrypted document's strings are read decrypted, through the library.
  std::string doc = testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /X 3 0 R >>",
                                       "<< /Type /Pages /Kids [] /Count 0 >>",
                                       "<< /Alt (hidden words) >>"});
  auto locked = load_document(testing::encrypt_pdf(doc, "", "owner"));
  ASSERT_TRUE(locked);
  PlainReader locked_reader(locked->document, true);
  PlainHandle x = locked_reader.wrap(locked->document.trailer().get("Root")).get("X");
  EXPECT_EQ(x.get("Alt").string_bytes(), "hidden words");
}

// The objects of an object stream are found by number through a table where
// the numbers are dense, and by search where a few objects carry high
// numbers; both ways find each object once, in its stream, and read it.
TEST(PlainObject, PackedPlaces) {
  struct Case {
    std::size_t objects, first_packed;
  };
  for (const Case c : {Case{40, 5}, Case{5000, 4990}}) {
    SCOPED_TRACE(c.objects);
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    while (objs.size() < c.objects) objs.push_back("<< /A " + std::to_string(objs.size() + 1) + " >>");
    auto pdf = load_document(testing::make_packed_pdf(objs, c.first_packed));
    ASSERT_TRUE(pdf);
    const PdfDocument& doc = pdf->document;
    const std::size_t packed = c.objects + 1 - c.first_packed;
    ASSERT_EQ(doc.packed_count(), packed);
    std::vector<bool> taken(packed, false);
    for (std::uint32_t n = 1; n <= c.objects + 3; ++n) {
      auto place = doc.packed_place({n, 0});
      const bool inside = n >= c.first_packed && n <= c.objects;
      ASSERT_EQ(place.has_value(), inside) << n;
      EXPECT_EQ(doc.object_stream_of({n, 0}), inside ? std::optional<std::uint32_t>(c.objects + 1)
                                                    : std::nullopt);
      EXPECT_FALSE(doc.packed_place({n, 1}));
      if (!place) continue;
      EXPECT_EQ(place->stream, c.objects + 1);
      ASSERT_LT(place->index, packed);
      EXPECT_FALSE(taken[place->index]);
      taken[place->index] = true;
    }
    PlainReader reader(pdf->document);
    const auto last = static_cast<std::uint32_t>(c.objects);
    EXPECT_EQ(reader.object({last, 0}).get("A").integer(), last);
    EXPECT_EQ(reader.object({last - 1, 0}).get("A").integer(), last - 1);
  }
}

TEST(PlainObject, StreamHeaders) {
  using Offsets = ObjectOffsets;
  EXPECT_EQ(object_stream_offsets("5 0 6 10 <<>>", 2, 9), (Offsets{{5, 9}, {6, 19}}));
  EXPECT_EQ(object_stream_offsets("6 10 5 0 <<>>", 2, 9), (Offsets{{5, 9}, {6, 19}}));
  EXPECT_EQ(object_stream_offsets("5 0 6 10 ", 0, 9), Offsets{});
  EXPECT_FALSE(object_stream_offsets("5 0 5 10 ", 2, 9));   // one number twice
  EXPECT_FALSE(object_stream_offsets("5 0 6 ", 2, 6));      // a pair short
  EXPECT_FALSE(object_stream_offsets("5 0 +6 10 ", 2, 9));  // signed
  EXPECT_FALSE(object_stream_offsets("5 0", 1, 40));        // First past the end
}

}  // namespace
}  // namespace tarnwick::pdf
