/*
 * Checks reading and writing of Zip archives against each other. Most archives come from the
 * writer; the reader tests then change single header fields or data bytes to get entries that are
 * damaged, mislabelled or at odds with their headers. Entries are read in two ways, directly and
 * through a stream filled on another thread, and both must give the same bytes or the same error.
 * Faults in the headers or structure are reported as Zip errors, faults found while unpacking the
 * data as Io errors.
 */
#include "opc/zip.hpp"

#include <gtest/gtest.h>

#include "opc/zip_writer.hpp"
#include "zip_fixture.hpp"

namespace tarnwick::opc {
namespace {

using testing::as_bytes;
using testing::make_zip;

ZipArchive open_ok(const std::string& zip) {
  auto a = ZipArchive::open(as_bytes(zip));
  // ADD_FAILURE is used because the ASSERT macros return without a value and so do not compile in
  // a function that returns one.
  if (!a) ADD_FAILURE() << a.error().message;
  return std::move(a).value();
}

std::string read_named(const ZipArchive& a, std::string_view name) {
  auto idx = a.locate(name);
  // locate() has two levels: the outer result fails when the entry cannot be used, the inner
  // optional is empty when there is no such name. Both become "<missing>" here.
  if (!idx || !*idx) return "<missing>";
  auto data = a.read(**idx);
  return data ? *data : "ERR:" + data.error().message;
}

TEST(ZipArchive, ReadsWhatTheWriterWrote) {
  std::string big(300000, 'x');
  // Each seventh byte is replaced by a letter that depends on its position, such as 'h' at 7, so
  // that bytes put in the wrong place would show up.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  std::string zip = make_zip({{"[Content_Types].xml", "<Types/>"}, {"empty", ""},
                              {"word/\xC3\xBC.xml", "umlaut"}, {"big.bin", big}});
  ZipArchive a = open_ok(zip);
  ASSERT_EQ(a.entry_count(), 4u);
  EXPECT_EQ(a.entry(2)->name, "word/\xC3\xBC.xml");
  EXPECT_EQ(a.entry(3)->size, big.size());
  EXPECT_EQ(read_named(a, "[Content_Types].xml"), "<Types/>");
  EXPECT_EQ(read_named(a, "empty"), "");
  EXPECT_EQ(read_named(a, "word/\xC3\xBC.xml"), "umlaut");
  EXPECT_EQ(read_named(a, "big.bin"), big);
  // Lookup is case-sensitive, and an unknown name is a successful call with an empty optional, not
  // an error.
  EXPECT_FALSE(*a.locate("Empty"));
  EXPECT_FALSE(a.entry(4));
}

TEST(ZipArchive, NameWithoutUtf8FlagIsCodePage437) {
  std::string zip = make_zip({{"\xC3\xBC.xml", "x"}});
  auto [c, l] = testing::headers_of(zip, "\xC3\xBC.xml");
  // Clearing the flags removes bit 0x0800, which marks a name as UTF-8 and which the writer sets
  // for names outside ASCII. The central and the local header are changed alike so that they still
  // agree.
  testing::set16(zip, c + 8, 0);
  testing::set16(zip, l + 6, 0);
  ZipArchive a = open_ok(zip);
  // 0xC3 and 0xBC are box-drawing characters in code page 437.
  EXPECT_EQ(a.entry(0)->name, "\xE2\x94\x9C\xE2\x95\x9D.xml");
  // Lookup goes by the decoded name, so the raw bytes no longer find the entry.
  EXPECT_FALSE(*a.locate("\xC3\xBC.xml"));
}

TEST(ZipArchive, RepeatedNamesOpenAndTheFirstWins) {
  std::string zip = make_zip({{"a.xml", "first"}, {"b.xml", "second"}});
  auto [c, l] = testing::headers_of(zip, "b.xml");
  // The writer refuses repeated names, so the second entry is renamed afterwards. Names start 46
  // bytes into the central header and 30 into the local one; the new name has the same length, so
  // no offset moves.
  zip[c + 46] = 'a';
  zip[l + 30] = 'a';
  ZipArchive a = open_ok(zip);
  EXPECT_EQ(a.entry_count(), 2u);
  EXPECT_EQ(read_named(a, "a.xml"), "first");
}

TEST(ZipArchive, NonArchivesFailToOpen) {
  // The last input is a full end record of 22 bytes with all its fields set to ones. It is
  // recognised as an archive and therefore refused as unsupported, while the others are invalid.
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid Zip archive: "},
      {"PK", "invalid Zip archive: "},
      {std::string(100, 'x'), "invalid Zip archive: "},
      {"Hello, this is a plain text file and not an archive at all.\n", "invalid Zip archive: "},
      {std::string("PK\x05\x06") + std::string(18, '\xFF'), "unsupported Zip archive: "},
  };
  for (const auto& [in, prefix] : cases) {
    auto a = ZipArchive::open(as_bytes(in));
    ASSERT_FALSE(a) << in;
    EXPECT_EQ(a.error().kind, ZipError::Kind::Zip);
    EXPECT_TRUE(a.error().message.starts_with(prefix)) << a.error().message;
  }
}

// The whole entry read on another thread, the way read() gives it.
Result<std::string, ZipError> read_in_background(const ZipArchive& a, std::size_t index) {
  auto stream = a.read_in_background(index);
  // An error can come from opening the stream or from finish(); both are passed on, so the result
  // can be compared directly with that of read().
  if (!stream) return unexpected(stream.error());
  return (*stream)->finish();
}

TEST(ZipArchive, EntriesThatLieOrAreDamagedAreIoErrors) {
  // The text is 26 bytes long, which puts the declared sizes 5 and 40 on either side of it.
  const std::string text = "hello, world, hello, world";
  struct Case {
    const char* what;
    void (*damage)(std::string&);
    const char* message;
  };
  const Case cases[] = {
      {"declares fewer bytes", [](std::string& z) { testing::set_declared_size(z, "p", 5); },
       "entry 'p' is larger than its declared size (5 bytes)"},
      {"declares more bytes", [](std::string& z) { testing::set_declared_size(z, "p", 40); },
       "entry 'p' is smaller than its declared size (26 bytes < 40 bytes)"},
      {"wrong checksum",
       [](std::string& z) {
         auto [c, l] = testing::headers_of(z, "p");
         // The checksum is changed in both headers, so they agree with each other and only the
         // unpacked data contradicts them.
         testing::set32(z, c + 16, 0x12345678);
         testing::set32(z, l + 14, 0x12345678);
       },
       "invalid checksum in entry 'p'"},
      {"corrupt deflate data",
       [](std::string& z) {
         auto [start, size] = testing::data_of(z, "p");
         // The first bits of 0xFF announce a block type that deflate reserves, so unpacking fails
         // at once. The length stays the same, which keeps all header offsets right.
         for (std::size_t i = 0; i < size; ++i) z[start + i] = '\xFF';
       },
       "corrupt compressed data in entry 'p'"},
  };
  for (const auto& c : cases) {
    std::string zip = make_zip({{"p", text}});
    c.damage(zip);
    // Opening has to succeed: damage of this kind shows only when the entry is read.
    ZipArchive a = open_ok(zip);
    for (bool background : {false, true}) {
      auto r = background ? read_in_background(a, 0) : a.read(0);
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().kind, ZipError::Kind::Io) << c.what;
      EXPECT_EQ(r.error().message, c.message) << c.what;
    }
  }
}

TEST(ZipArchive, InflationBombStopsAtDeclaredSize) {
  // 200 MB of zeros declared as 100 bytes: the read stops after 101 bytes.
  std::string zip = testing::zero_bomb("bomb.xml", 200u << 20, 100);
  ZipArchive a = open_ok(zip);
  // The size reported for an entry is the declared one, whatever the data holds.
  EXPECT_EQ(a.entry(0)->size, 100u);
  for (bool background : {false, true}) {
    auto r = background ? read_in_background(a, 0) : a.read(0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ZipError::Kind::Io);
    EXPECT_EQ(r.error().message, "entry 'bomb.xml' is larger than its declared size (100 bytes)");
  }
}

// An entry read on another thread arrives in order, ends with every byte, and
// its bytes do not move when it is finished.
TEST(ZipArchive, ReadInBackgroundArrivesWhole) {
  std::string text;
  // The rows are numbered, so a piece that arrived twice or out of order would not match. The text
  // ends with the first row that reaches 5 MiB.
  for (int i = 0; text.size() < (5u << 20); ++i) text += "<row r=\"" + std::to_string(i) + "\"/>";
  const std::string zip = make_zip({{"big.xml", text}});
  ZipArchive a = open_ok(zip);
  auto stream = a.read_in_background(0);
  ASSERT_TRUE(stream);
  EXPECT_EQ((*stream)->declared_size(), text.size());
  std::size_t seen = 0;
  const char* at = nullptr;
  while (true) {
    // Asking for one byte more than seen waits for progress. At the end that byte never comes, and
    // the call returns with `ended` set instead. The view covers the entry from its first byte,
    // not just the new part.
    auto p = (*stream)->wait_for(seen + 1);
    ASSERT_FALSE(p.failed) << (*stream)->finish().error().message;
    // Equal sizes are allowed, since the last call may report the end without bringing new bytes.
    ASSERT_GE(p.available.size(), seen);
    ASSERT_TRUE(p.available == std::string_view(text).substr(0, p.available.size()));
    at = p.available.data();
    seen = p.available.size();
    if (p.ended) break;
  }
  EXPECT_EQ(seen, text.size());
  auto bytes = (*stream)->finish();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, text);
  EXPECT_EQ(bytes->data(), at);
}

TEST(ZipArchive, EntriesThatCannotBeOpenedAreZipErrors) {
  struct Case {
    void (*damage)(std::string&);
    const char* message;
  };
  const Case cases[] = {
      {[](std::string& z) { testing::set_flags(z, "p", 1); },
       "unsupported Zip archive: encrypted entries are not supported"},
      {[](std::string& z) { testing::set_method(z, "p", 6); },  // implode
       "unsupported Zip archive: compression method not supported"},
  };
  for (const auto& c : cases) {
    std::string zip = make_zip({{"ok", "fine"}, {"p", "data"}});
    c.damage(zip);
    ZipArchive a = open_ok(zip);
    // The name exists and the index is in range, yet all three calls refuse the entry with the
    // same error; locate() does not report it as missing.
    for (auto r : {a.locate("p").error(), a.entry(1).error(), a.read(1).error()}) {
      EXPECT_EQ(r.kind, ZipError::Kind::Zip);
      EXPECT_EQ(r.message, c.message);
    }
    // One unusable entry leaves the others readable.
    EXPECT_EQ(read_named(a, "ok"), "fine");
  }
}

TEST(ZipArchive, EveryTruncationFailsCleanly) {
  std::string zip = make_zip({{"[Content_Types].xml", "<Types><Default Extension='xml'/></Types>"},
                              {"word/document.xml", std::string(500, 'd')}});
  // The loop covers each proper prefix, from the empty one to one byte short. A cut archive may
  // fail to open or may fail on an entry; what counts is that a failure carries a message and
  // nothing crashes.
  for (std::size_t n = 0; n < zip.size(); ++n) {
    std::string cut = zip.substr(0, n);
    auto a = ZipArchive::open(as_bytes(cut));
    if (!a) {
      EXPECT_FALSE(a.error().message.empty());
      continue;
    }
    for (std::size_t i = 0; i < a->entry_count(); ++i) {
      auto r = a->read(i);
      if (!r) {
        EXPECT_FALSE(r.error().message.empty());
      }
    }
  }
}

TEST(ZipWriter, RefusesDuplicateNames) {
  ZipWriter w;
  ASSERT_TRUE(w.add("a.xml", "1"));
  auto r = w.add("a.xml", "2");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ZipError::Kind::Zip);
  EXPECT_EQ(r.error().message, "invalid Zip archive: Duplicate filename");
  // The refused entry does not spoil the writer, which still takes further ones.
  EXPECT_TRUE(w.add("A.xml", "3"));  // names are case-sensitive
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
  ZipWriter w;
  std::string zip = *w.finish();
  // The lengths are given explicitly because the record contains zero bytes: a 4-byte signature
  // and 18 bytes of zero counts, sizes and offset.
  EXPECT_EQ(zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  ZipArchive a = open_ok(zip);
  EXPECT_EQ(a.entry_count(), 0u);
}

TEST(ZipWriter, FixedEntrySettingsAndDeterministicBytes) {
  auto build = [] { return make_zip({{"ascii.xml", "<a/>"}, {"\xC3\xA9t\xC3\xA9.xml", "x"}}); };
  std::string zip = build();
  // Two builds in quick succession could agree even with clock times in the headers; the fixed
  // time and date checked below rule that out.
  EXPECT_EQ(zip, build());
  struct Expect {
    std::string name;
    std::uint16_t flags;
  };
  for (const auto& e : {Expect{"ascii.xml", 0}, Expect{"\xC3\xA9t\xC3\xA9.xml", 0x0800}}) {
    auto [c, l] = testing::headers_of(zip, e.name);
    EXPECT_EQ(testing::get16(zip, c + 4) >> 8, 3) << "made on Unix";
    EXPECT_EQ(testing::get16(zip, c + 8), e.flags);
    EXPECT_EQ(testing::get16(zip, c + 10), 8) << "deflate";
    EXPECT_EQ(testing::get16(zip, c + 12), 0x0000) << "time";
    // In the DOS date layout this is day 1, month 1, year 0, which stands for 1 January 1980.
    EXPECT_EQ(testing::get16(zip, c + 14), 0x0021) << "date";
    // The upper 16 bits hold the Unix mode, octal 100644: a regular file that its owner may write
    // and others may read.
    EXPECT_EQ(testing::get32(zip, c + 38), 0x81A40000u) << "mode";
    EXPECT_EQ(testing::get16(zip, l + 6), e.flags);
    EXPECT_EQ(testing::get16(zip, l + 10), 0x0000);
    EXPECT_EQ(testing::get16(zip, l + 12), 0x0021);
  }
}

}  // namespace
}  // namespace tarnwick::opc
