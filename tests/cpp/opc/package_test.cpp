/*
 * Checks the reading of OPC packages by building ZIP archives in memory, damaging some of them,
 * and comparing parsed results and exact error texts. open() keeps the archive bytes beside the
 * package made from them, while open_error() reduces an opening attempt to a string. Successful
 * part reads raise the package's bytes_read count, which later reads are checked against, so the
 * order of reads inside a test matters. The last tests cover attribute lookup, lossy UTF-8
 * decoding and truncated archives.
 */
#include "opc/package.hpp"

#include <gtest/gtest.h>

#include "opc/xml_events.hpp"
#include "zip_fixture.hpp"

namespace tarnwick::opc {
namespace {

using testing::as_bytes;
using testing::make_zip;
using testing::Parts;

// Packs several parsing cases into one part: an upper-case extension, a prefixed element, an
// escaped ampersand, a Default without a ContentType, and two Overrides for the same part name.
const std::string kCt =
    "<?xml version=\"1.0\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "content-types\">\n  <Default Extension=\"XML\" ContentType=\"application/xml\"/>"
    "<ct:Default Extension=\"rels\" ContentType=\"r&amp;s\"/><Default Extension=\"png\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"doc\"></Override>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"doc2\"/></Types>";

// Keeps the archive bytes alive next to the package that borrows them.
struct Pkg {
  // Declared before pkg so that it is destroyed after it; members are destroyed in reverse order.
  std::string bytes;
  OpcPackage pkg;
};

// Returns null after recording a test failure, so callers assert on the result before using it.
std::unique_ptr<Pkg> open(const Parts& parts) {
  // The empty archive only fills the field until the real package is moved in. The real one is
  // opened after the bytes have reached their final place on the heap, because moving a short
  // string would change the address the package borrows.
  auto holder = std::make_unique<Pkg>(Pkg{make_zip(parts), {ZipArchive::open(as_bytes(make_zip({}))).value(), {}, {}, 0}});
  auto p = open_package(as_bytes(holder->bytes));
  if (!p) {
    ADD_FAILURE() << p.error().display();
    return nullptr;
  }
  holder->pkg = std::move(p).value();
  return holder;
}

// Success becomes the marker "<opened>", so one string comparison covers both outcomes.
std::string open_error(const std::string& bytes) {
  auto p = open_package(as_bytes(bytes));
  return p ? "<opened>" : p.error().display();
}

TEST(OpenPackage, ParsesContentTypes) {
  auto h = open({{"[Content_Types].xml", kCt}, {"word/document.xml", "<w/>"}});
  ASSERT_TRUE(h);
  const ContentTypes& ct = h->pkg.content_types;
  // The extension is lower-cased, the ct: prefix is ignored, and the png entry is dropped because
  // it has no content type.
  EXPECT_EQ(ct.defaults, (std::map<std::string, std::string>{{"xml", "application/xml"}, {"rels", "r&s"}}));
  // The later Override for a part name replaces the earlier one.
  EXPECT_EQ(ct.overrides, (std::map<std::string, std::string>{{"/word/document.xml", "doc2"}}));
  // Parsing the content types while opening does not use up the package's read budget.
  EXPECT_EQ(h->pkg.bytes_read, 0u);
}

TEST(OpenPackage, WithoutContentTypesOpensEmpty) {
  auto h = open({{"word/document.xml", "<w/>"}});
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->pkg.content_types.defaults.empty());
  EXPECT_TRUE(h->pkg.content_types.overrides.empty());
}

TEST(OpenPackage, ErrorTexts) {
  // Invalid UTF-8 is an error here, unlike in read_part_text, which substitutes replacement
  // characters.
  EXPECT_EQ(open_error(make_zip({{"[Content_Types].xml", "<Types>\xFF</Types>"}})),
            "IO error: stream did not contain valid UTF-8");
  // The offset points at the end tag: <Types> takes 7 bytes and <Default> takes 9, so </Types>
  // starts at byte 16.
  EXPECT_EQ(open_error(make_zip({{"[Content_Types].xml", "<Types><Default></Types>"}})),
            "XML parse error: end tag </Types> does not match start tag <Default> at byte 16");
  EXPECT_TRUE(open_error("").starts_with("ZIP error: invalid Zip archive: "));
  EXPECT_TRUE(open_error("just some text, not an archive").starts_with("ZIP error: invalid Zip archive: "));

  std::string encrypted = make_zip({{"[Content_Types].xml", kCt}});
  // Bit 0 of the ZIP flags marks an entry as encrypted.
  testing::set_flags(encrypted, "[Content_Types].xml", 1);
  EXPECT_TRUE(open_error(encrypted).starts_with("ZIP error: ")) << open_error(encrypted);

  std::string corrupt = make_zip({{"[Content_Types].xml", kCt}});
  auto [start, size] = testing::data_of(corrupt, "[Content_Types].xml");
  // Changes one byte in the middle of the entry's stored data and leaves the archive's structure
  // intact, so the failure comes from reading the entry and is an IO error, not a ZIP error.
  corrupt[start + size / 2] = static_cast<char>(corrupt[start + size / 2] ^ 0x55);
  EXPECT_TRUE(open_error(corrupt).starts_with("IO error: ")) << open_error(corrupt);

  // The entry declares 100 bytes but expands to far more; reading must stop with an error instead
  // of trusting the declared size.
  std::string bomb = testing::zero_bomb("[Content_Types].xml", 200u << 20, 100);
  EXPECT_EQ(open_error(bomb),
            "IO error: entry '[Content_Types].xml' is larger than its declared size (100 bytes)");
}

TEST(OpenPackage, ContentTypesSizeLimitIsOnDeclaredSize) {
  // "<Types/>" is 8 bytes, so the padding brings the part to exactly 67,108,864 bytes. The limit
  // is inclusive, and one more space is refused.
  std::string exact = "<Types/>" + std::string(kMaxPartUncompressedSize - 8, ' ');
  EXPECT_EQ(open_error(make_zip({{"[Content_Types].xml", exact}})), "<opened>");
  std::string over = make_zip({{"[Content_Types].xml", exact + " "}});
  EXPECT_EQ(open_error(over),
            "XML parse error: Part '[Content_Types].xml' exceeds maximum uncompressed size "
            "(67108865 bytes > 67108864 bytes)");
}

TEST(ReadPartText, NamesAndAbsence) {
  // The literal is split after \xFF because a hex escape would otherwise take in the following b
  // as another digit.
  auto h = open({{"word/document.xml", "doc"}, {"bad.xml", "a\xFF" "b\xE2\x82"}});
  ASSERT_TRUE(h);
  OpcPackage& pkg = h->pkg;
  // A null expectation means the part is absent, which is a successful read with an empty
  // optional. One leading slash is dropped, a second is not, and names are case-sensitive.
  const std::pair<const char*, const char*> cases[] = {
      {"word/document.xml", "doc"}, {"/word/document.xml", "doc"}, {"Word/Document.xml", nullptr},
      {"//word/document.xml", nullptr}, {"", nullptr}, {"bad.xml", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}};
  for (const auto& [name, want] : cases) {
    auto r = read_part_text(pkg, name);
    ASSERT_TRUE(r) << name;
    if (want == nullptr) {
      EXPECT_FALSE(*r) << name;
    } else {
      EXPECT_EQ(r->value_or("<absent>"), want) << name;
    }
  }
  // The same part counts again on its second read, and absent parts add nothing. bad.xml counts
  // its 5 stored bytes, not the 8 bytes of its repaired text.
  EXPECT_EQ(pkg.bytes_read, 3u + 3u + 5u);
  EXPECT_TRUE(has_part(pkg, "/word/document.xml"));
  EXPECT_FALSE(has_part(pkg, "word/Document.xml"));
  EXPECT_FALSE(has_part(pkg, "/"));
}

TEST(ReadPartText, PartLimitLeavesCountUnchanged) {
  std::string exact(kMaxPartUncompressedSize, 'a');
  auto h = open({{"exact.bin", exact}, {"over.bin", exact + "a"}});
  ASSERT_TRUE(h);
  // The oversized part is read first so that the count can be seen still at zero after the
  // refusal.
  auto over = read_part_text(h->pkg, "/over.bin");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(),
            "XML parse error: Part 'over.bin' exceeds maximum uncompressed size (67108865 bytes > "
            "67108864 bytes)");
  EXPECT_EQ(h->pkg.bytes_read, 0u);
  auto ok = read_part_text(h->pkg, "exact.bin");
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)->size(), kMaxPartUncompressedSize);
  EXPECT_EQ(h->pkg.bytes_read, kMaxPartUncompressedSize);
}

TEST(ReadPartText, PackageLimitCountsWhatWasRead) {
  // Reading the same 60 MiB part four times reaches 251,658,240 bytes; a fifth is refused.
  auto h = open({{"[Content_Types].xml", kCt}, {"big.bin", std::string(62914560, 'z')}});
  ASSERT_TRUE(h);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(read_part_text(h->pkg, "big.bin"));
  EXPECT_EQ(h->pkg.bytes_read, 251658240u);
  auto fifth = read_part_text(h->pkg, "big.bin");
  ASSERT_FALSE(fifth);
  // The size in the message is the total the read would have reached: 251,658,240 + 62,914,560 =
  // 314,572,800.
  EXPECT_EQ(fifth.error().display(),
            "XML parse error: Package exceeds maximum uncompressed size (314572800 bytes > "
            "268435456 bytes)");
  EXPECT_EQ(h->pkg.bytes_read, 251658240u);
}

TEST(ReadPartText, DamagedEntries) {
  std::string zip = make_zip({{"a.xml", "some text that is long enough"}, {"b.xml", "x"}});
  testing::set_declared_size(zip, "a.xml", 4);
  testing::set_flags(zip, "b.xml", 1);
  // Opening succeeds because the damage concerns single entries and only shows when they are read.
  auto p = open_package(as_bytes(zip));
  ASSERT_TRUE(p);
  auto a = read_part_text(*p, "a.xml");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().display(), "IO error: entry 'a.xml' is larger than its declared size (4 bytes)");
  EXPECT_EQ(p->bytes_read, 0u);
  auto b = read_part_text(*p, "b.xml");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().display(), "ZIP error: unsupported Zip archive: encrypted entries are not supported");
  // An encrypted entry gives an error when read, yet has_part reports it as not there.
  EXPECT_FALSE(has_part(*p, "b.xml"));
}

TEST(PartNames, PrefixSortedAndOpenableOnly) {
  std::string zip = make_zip({{"word/header2.xml", ""}, {"word/header10.xml", ""},
                              {"word/_rels/header1.xml.rels", ""}, {"word/header1.xml", ""},
                              {"word/headerX/a.xml", ""}, {"word/header3.XML", ""},
                              {"word/header4.xml", ""}, {"word/footer1.xml", ""}});
  testing::set_flags(zip, "word/header4.xml", 1);
  auto p = open_package(as_bytes(zip));
  ASSERT_TRUE(p);
  // Order is by byte, so header10 comes before header2. The prefix is plain text and may run into
  // a folder name, as in headerX/a.xml. The encrypted header4.xml is left out, and so is
  // header3.XML, whose ending differs in case.
  EXPECT_EQ(part_names_with_prefix(*p, "/word/header"),
            (std::vector<std::string>{"word/header1.xml", "word/header10.xml", "word/header2.xml",
                                      "word/headerX/a.xml"}));
}

TEST(PropertiesMap, FlatTrimmedUnescaped) {
  auto h = open({{"docProps/core.xml",
                  "<cp:coreProperties xmlns:dc=\"x\"><dc:title>  My Title  </dc:title><dc:subject/>"
                  "<dc:creator>A &amp; B</dc:creator><dc:description></dc:description>"
                  "<vt:vector><vt:lpstr>one</vt:lpstr><vt:lpstr>two</vt:lpstr></vt:vector>"
                  "<x>a<!--c-->b</x></cp:coreProperties>"},
                 {"docProps/bad.xml", "<p><t>&nope;</t></p>"},
                 {"docProps/broken.xml", "<p><t>x</p>"}});
  ASSERT_TRUE(h);
  auto m = read_properties_map(h->pkg, "docProps/core.xml");
  ASSERT_TRUE(m);
  // Keys are local names, and elements without text get no entry. Each later text replaces the
  // earlier one under the same key: "two" replaces "one", and the comment splits x into "a" and
  // "b", leaving "b".
  EXPECT_EQ(*m, (std::map<std::string, std::string>{
                    {"title", "My Title"}, {"creator", "A & B"}, {"lpstr", "two"}, {"x", "b"}}));
  // A missing part gives an empty map, not an error.
  EXPECT_TRUE(read_properties_map(h->pkg, "docProps/none.xml")->empty());
  EXPECT_EQ(read_properties_map(h->pkg, "docProps/bad.xml").error().display(),
            "XML parse error: undefined entity '&nope;' at byte 6");
  EXPECT_EQ(read_properties_map(h->pkg, "docProps/broken.xml").error().display(),
            "XML parse error: end tag </p> does not match start tag <t> at byte 7");
}

TEST(AttributeByLocalName, FirstMatchUnescapedOrRaw) {
  XmlReader r("<e r:id=\"a&amp;b\" id=\"second\" bad=\"x&undefined;\xFF\"/>");
  // The reader must be advanced onto the element before its attributes can be looked up.
  ASSERT_TRUE(r.next());
  EXPECT_EQ(attribute_by_local_name(r, "id"), "a&b");
  // An undefined entity does not fail the lookup: the value comes back without unescaping, with
  // its invalid byte replaced.
  EXPECT_EQ(attribute_by_local_name(r, "bad"), "x&undefined;\xEF\xBF\xBD");
  EXPECT_FALSE(attribute_by_local_name(r, "ID"));
}

// A cut-off but so far valid sequence becomes one replacement character, while bytes that can't
// begin or continue a sequence are replaced one by one. ED A0 80 therefore gives three, because A0
// may not follow ED.
TEST(Utf8, LossyReplacesMaximalInvalidSubparts) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii text", "plain ascii text"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {"\xE2\x82z", "\xEF\xBF\xBDz"},              // truncated sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(utf8_lossy(in), want);
    // Text is valid exactly when the lossy conversion leaves it unchanged, which holds because no
    // input here already contains a replacement character.
    EXPECT_EQ(is_valid_utf8(in), in == want);
  }
}

// Cuts the archive at each length from zero to one byte short of complete. A cut that still opens
// is accepted, provided that a failing read then carries a message.
TEST(OpenPackage, EveryTruncationFailsCleanly) {
  std::string zip = make_zip({{"[Content_Types].xml", kCt}, {"docProps/core.xml", "<p><t>x</t></p>"}});
  for (std::size_t n = 0; n < zip.size(); ++n) {
    std::string cut = zip.substr(0, n);
    auto p = open_package(as_bytes(cut));
    if (!p) {
      EXPECT_TRUE(p.error().display().starts_with("ZIP error: ") ||
                  p.error().display().starts_with("IO error: "))
          << p.error().display();
      continue;
    }
    auto m = read_properties_map(*p, "docProps/core.xml");
    if (!m) {
      EXPECT_FALSE(m.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace tarnwick::opc
