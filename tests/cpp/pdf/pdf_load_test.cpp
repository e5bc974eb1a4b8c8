// Sniffing, error texts, loading with repairs and the page-tree walk.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdf/load/loader.hpp"
#include "pdf/load/pdf_error.hpp"
#include "pdf/load/pipeline.hpp"
#include "pdf/load/sniff.hpp"
#include "pdf_fixtures.hpp"
#include "qpdf_fixture.hpp"

namespace tarnwick::pdf {
namespace {

using testing::make_pdf;

// Follows input bytes through the stages of loading: the sniff that rejects other file types, the
// repairs tried on damaged files, the load itself with its error texts, and the page tree with
// inherited resources. Small helpers flatten a result into a string, so success and failure can be
// compared in one table. Documents are built in memory, some packed in object streams, encrypted
// or cut short, to drive the same loading code.
std::string sniff_text(const std::string& bytes) {
  auto r = sniff_pdf_input(bytes);
  return r ? std::string("ok") : r.error().display();
}

// The header has to fit within the first 1,024 bytes: after 1,019 blanks its five characters end
// exactly there, after 1,020 they do not. A byte order mark is skipped before the HTML check but
// not before the PNG one. Of 512 bytes, 128 control bytes (a quarter) make the input binary and
// 127 leave it plain text.
TEST(PdfSniff, Table) {
  const std::string plain = "Not a PDF: file appears to be plain text";
  const std::string xml = "Not a PDF: file appears to be XML";
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", "Not a PDF: file is empty"},
      {"%PDF", plain},
      {"%PDF-", "ok"},
      {"\xEF\xBB\xBF\r\n \t%PDF-1.7", "ok"},
      {std::string(1019, ' ') + "%PDF-", "ok"},
      {std::string(1020, ' ') + "%PDF-", plain},
      {std::string(1100, ' ') + "%PDF-1.4", plain},
      {"\xEF\xBB\xBF<!DOCTYPE html><p>x", "Not a PDF: file appears to be HTML"},
      {"<HTML>", "Not a PDF: file appears to be HTML"},
      {"<!DOCTYPE HTML PUBLIC", "Not a PDF: file appears to be HTML"},
      {"<svg/>", xml},
      {"<!DOCTYPE svg>", xml},
      {"<", xml},
      {"<% x %>", plain},
      {"{\"a\":1}", "Not a PDF: file appears to be JSON"},
      {"[1]", "Not a PDF: file appears to be JSON"},
      {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(8, '\0'),
       "Not a PDF: file appears to be a PNG image"},
      {std::string("\xEF\xBB\xBF\x89PNG\r\n\x1a\n", 11) + std::string(8, '\0'),
       "Not a PDF: file is not a PDF"},
      {std::string("\xFF\xD8\xFF\xE0", 4) + std::string(16, '\0'),
       "Not a PDF: file appears to be a JPEG image"},
      {std::string("PK\x03\x04", 4) + std::string(20, '\0'),
       "Not a PDF: file appears to be a ZIP archive (possibly an Office document)"},
      {std::string(128, '\x01') + std::string(384, 'a'), "Not a PDF: file is not a PDF"},
      {std::string(127, '\x01') + std::string(385, 'a'), plain},
      {"\xEF\xBB\xBF", "Not a PDF: file is not a PDF"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_text(c.input), c.expected) << c.input;
}

TEST(PdfError, DisplayTexts) {
  EXPECT_EQ(PdfError(PdfError::Kind::Io, "disk").display(), "IO error: disk");
  EXPECT_EQ(PdfError(PdfError::Kind::Parse, "bad").display(), "PDF parsing error: bad");
  EXPECT_EQ(PdfError(PdfError::Kind::Encrypted).display(), "PDF is encrypted");
  EXPECT_EQ(PdfError(PdfError::Kind::InvalidStructure).display(), "Invalid PDF structure");
  EXPECT_EQ(PdfError::not_pdf("file is empty").display(), "Not a PDF: file is empty");
  EXPECT_EQ(PdfError(PdfError::Kind::Pdf, "lib says").display(), "lib says");
  EXPECT_EQ(PdfError(PdfError::Kind::Json, "x").display(), "JSON serialization error: x");
}

TEST(PdfError, LoadFailureMapping) {
  using K = LoadFailure::Kind;
  EXPECT_EQ(map_pdf_load_error({K::Password, "invalid password"}).display(), "PDF is encrypted");
  // This failure and the next are both of the Unsupported kind; the message decides, and one about
  // encryption is reported as an encrypted file.
  EXPECT_EQ(map_pdf_load_error({K::Unsupported, "unsupported encryption filter"}).display(),
            "PDF is encrypted");
  EXPECT_EQ(map_pdf_load_error({K::Unsupported, "something else"}).display(),
            "PDF parsing error: something else");
  // The detail is dropped for these two kinds, so callers see the same text for a damaged file and
  // a bad page tree.
  EXPECT_EQ(map_pdf_load_error({K::Damaged, "x"}).display(), "Invalid PDF structure");
  EXPECT_EQ(map_pdf_load_error({K::Pages, "x"}).display(), "Invalid PDF structure");
  EXPECT_EQ(map_pdf_load_error({K::System, "no such file"}).display(), "IO error: no such file");
  EXPECT_EQ(map_pdf_load_error({K::Other, "odd"}).display(), "PDF parsing error: odd");
}

std::string repaired(const std::string& s) {
  auto r = repair_struct_type_names(s);
  return r ? *r : std::string("<none>");
}

// The slash is added for a known name after exactly one space, if the name is followed by a space,
// a newline, a slash, > or the end of the input. Hence P1, a double space and a tab leave the text
// as it is. The 17-byte padding lifts the short inputs over the 15-byte minimum, so each row tests
// its own rule.
TEST(PdfRepair, StructTypeNames) {
  const std::string pad = "%PDF-1.7 padding ";
  struct Case {
    std::string input, expected;
  } cases[] = {
      {pad + "<< /S P>>", pad + "<< /S /P>>"},
      {pad + "/S H1 /K 0", pad + "/S /H1 /K 0"},
      {pad + "/S P", pad + "/S /P"},
      {pad + "/S /P>>", "<none>"},
      {pad + "/S Para>>", "<none>"},
      {pad + "/S  P>>", "<none>"},
      {pad + "/S P1>>", "<none>"},
      {pad + "/S P\t>>", "<none>"},
      {pad + "/S Sect /S TD\n/S Figure/", pad + "/S /Sect /S /TD\n/S /Figure/"},
      {"/S P /S P", "<none>"},  // shorter than 15 bytes
      // Stream bodies are left alone; the dictionary after them is not.
      {pad + "<< /Length 4 >>\nstream\n/S P\nendstream /S P>>",
       pad + "<< /Length 4 >>\nstream\n/S P\nendstream /S /P>>"},
  };
  for (const auto& c : cases) EXPECT_EQ(repaired(c.input), c.expected) << c.input;
}

TEST(PdfRepair, EofMarker) {
  // Trailing blank lines go first, then the F and one newline are added.
  EXPECT_EQ(repair_eof_marker("%PDF-1.4 x\n%%EO\n\n"), std::optional<std::string>("%PDF-1.4 x\n%%EOF\n"));
  EXPECT_EQ(repair_eof_marker("%PDF-1.4 x %%EO"), std::optional<std::string>("%PDF-1.4 x %%EOF\n"));
  // A complete marker near the end means there is nothing to repair, even with a cut-off one after
  // it.
  EXPECT_EQ(repair_eof_marker("%PDF-1.4 %%EOF trailing junk %%EO"), std::nullopt);
  EXPECT_EQ(repair_eof_marker("%PDF-1.4 x\n"), std::nullopt);
  EXPECT_EQ(repair_eof_marker("   \n"), std::nullopt);
  // A marker further back than 1,024 bytes does not count.
  EXPECT_TRUE(repair_eof_marker("%%EOF" + std::string(1100, 'x') + "%%EO").has_value());
}

TEST(PdfRepair, CandidateOrderAndDuplicates) {
  std::string body = "%PDF-1.4\nbroken\n%%EO\n";
  // The input has both faults, leading bytes and a cut-off marker. The candidates come in the
  // order marker completed, leading bytes removed, then both.
  auto list = repair_candidates("\xEF\xBB\xBF\n" + body);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], "\xEF\xBB\xBF\n%PDF-1.4\nbroken\n%%EOF\n");
  EXPECT_EQ(list[1], body);
  EXPECT_EQ(list[2], "%PDF-1.4\nbroken\n%%EOF\n");
  // Nothing to trim and nothing to complete: no candidates.
  EXPECT_TRUE(repair_candidates("%PDF-1.4\nbroken\n").empty());
  std::vector<std::string> l;
  push_unique_candidate(l, std::string("a"), "b");
  // Three ways to be refused follow: already in the list, equal to the original given as the last
  // argument, and no candidate at all.
  push_unique_candidate(l, std::string("a"), "c");
  push_unique_candidate(l, std::string("b"), "b");
  push_unique_candidate(l, std::nullopt, "b");
  EXPECT_EQ(l, std::vector<std::string>{"a"});
}

std::string load_text(const std::string& bytes) {
  auto r = load_document(bytes);
  return r ? "pages " + std::to_string(r->page_count) : r.error().display();
}

TEST(PdfLoad, FailuresMapToLoadTexts) {
  EXPECT_EQ(load_text("%PDF-"), "Invalid PDF structure");
  EXPECT_EQ(load_text("%PDF-1.4\n" + std::string(200, 'x')), "Invalid PDF structure");
}

TEST(PdfLoad, RandomBytesAfterHeaderEndInLoadText) {
  // The seed is fixed and the standard defines the sequence of std::mt19937, so every run sees the
  // same 2 MiB.
  std::mt19937 rng(7);
  std::string bytes = "%PDF-1.4\n";
  for (int i = 0; i < (2 << 20); ++i) bytes.push_back(static_cast<char>(rng() & 0xFF));
  auto r = load_document(bytes);
  // Opening is allowed too; the test limits which kinds of error may come back if it fails.
  if (!r) {
    auto k = r.error().kind;
    EXPECT_TRUE(k == PdfError::Kind::InvalidStructure || k == PdfError::Kind::Parse ||
                k == PdfError::Kind::Encrypted || k == PdfError::Kind::Io)
        << r.error().display();
  }
}

TEST(PdfLoad, RepairsAndLeniency) {
  std::string good = testing::pages({testing::kText}, {testing::kF1});
  EXPECT_EQ(load_text(good), "pages 1");
  // The seven extra bytes shift every object away from its offset in the cross-reference table,
  // and the load still has to find them.
  EXPECT_EQ(load_text("\xEF\xBB\xBF\r\n \t" + good), "pages 1");
  std::string eo = good.substr(0, good.size() - 2) + "\n\n";  // "%%EO" + blank lines
  EXPECT_EQ(load_text(eo), "pages 1");
  // A tagged file with bare structure names still loads.
  std::string tagged = testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
       "<< /Type /StructTreeRoot /K 5 0 R >>", "<< /Type /StructElem /S P /P 4 0 R >>"});
  EXPECT_EQ(load_text(tagged), "pages 1");
}

TEST(PdfLoad, PageTreeWalk) {
  // Root -> [Pages(Kids p1 p2), p3]: three pages in tree order, the nodes
  // written in the file or stored in an object stream.
  const std::vector<std::string> tree = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>"};
  // Packing from object 2 on leaves the catalog alone outside the object stream, so the walk has
  // to read every tree node from it.
  for (const std::string& nested : {make_pdf(tree), testing::make_packed_pdf(tree, 2)}) {
    auto r = load_document(nested);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->page_count, 3u);
    EXPECT_EQ(r->pages.find(1)->number, 4u);
    EXPECT_EQ(r->pages.find(2)->number, 5u);
    EXPECT_EQ(r->pages.find(3)->number, 6u);
    // Page numbers start at 1, so 0 and the number after the last page find nothing.
    EXPECT_FALSE(r->pages.find(0));
    EXPECT_FALSE(r->pages.find(4));
  }

  // A /Kids array holding its own node, and a page listed twice.
  std::string loop = make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [2 0 R 3 0 R 3 0 R] /Count 9 >>",
                               "<< /Type /Page /Parent 2 0 R >>"});
  // The count comes from the walk and not from /Count 9; the node does not enter itself again and
  // the repeated page is counted once.
  EXPECT_EQ(load_text(loop), "pages 1");

  // A chain of 100,000 nested nodes: bounded depth, no crash.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int i = 2; i < 100002; ++i) {
    objs.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 1) + " 0 R] /Count 1 >>");
  }
  objs.push_back("<< /Type /Page >>");
  // The single page, object 100002, lies deeper than the walk goes, so the load succeeds with no
  // pages.
  EXPECT_EQ(load_text(make_pdf(objs)), "pages 0");
}

TEST(PdfLoad, InheritedResourcesNearestFirst) {
  std::string doc = make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 5 0 R >>",
                              "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /Resources 6 0 R >>",
                              "<< /Type /Page /Parent 3 0 R /Resources << /Font << >> >> >>",
                              "<< >>", "<< >>"});
  auto r = load_document(doc);
  ASSERT_TRUE(r);
  // The last argument is an index from 0, while find in the test above counts pages from 1.
  PageResources res = page_resources(r->document, r->pages, 0);
  EXPECT_TRUE(res.own.has_value());
  ASSERT_EQ(res.inherited.size(), 2u);
  // Object 6 belongs to the page's direct parent and object 5 to the root, so the nearer one comes
  // first.
  EXPECT_EQ(res.inherited[0].number, 6u);
  EXPECT_EQ(res.inherited[1].number, 5u);
}

TEST(PdfLoad, AncestorResourcesNearestFirst) {
  // Resources by reference and written in a node, the nodes in the file or
  // in an object stream; a node without Resources is passed over.
  const std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Page /Parent 3 0 R /Resources << /Font << /F0 7 0 R >> >> >>",
      "<< /Type /Pages /Parent 4 0 R /Kids [2 0 R] /Count 1 /Resources 6 0 R >>",
      "<< /Type /Pages /Parent 5 0 R /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 /Resources << /Font << /F2 7 0 R >> >> >>",
      "<< /Font << /F1 7 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (const std::string& file : {make_pdf(objs), testing::make_packed_pdf(objs, 3)}) {
    auto r = load_document(file);
    ASSERT_TRUE(r);
    Object page = r->document.fetch({2, 0});
    std::vector<Object> res = ancestor_resources(r->document, page, 256);
    // Node 3 gives /F1 through object 6, node 4 has none and node 5 gives /F2. The page's own /F0
    // is left out.
    ASSERT_EQ(res.size(), 2u);
    EXPECT_TRUE(res[0].get("Font").has_key("F1"));
    EXPECT_TRUE(res[1].get("Font").has_key("F2"));
    // The page counts as the first node.
    EXPECT_EQ(ancestor_resources(r->document, page, 2).size(), 1u);
  }
  // A /Parent loop ends the walk.
  auto loop = load_document(make_pdf({"<< /Type /Catalog /Pages 3 0 R >>",
                                      "<< /Type /Page /Parent 3 0 R >>",
                                      "<< /Type /Pages /Parent 3 0 R /Kids [2 0 R] /Resources 4 0 R >>",
                                      "<< >>"}));
  ASSERT_TRUE(loop);
  // Node 3 is its own parent and must be visited once; without a loop check its resources would
  // repeat up to the limit of 256 nodes.
  EXPECT_EQ(ancestor_resources(loop->document, loop->document.fetch({2, 0}), 256).size(), 1u);
}

TEST(PdfLoad, Encryption) {
  std::string good = testing::pages({testing::kText}, {testing::kF1});
  EXPECT_EQ(load_text(testing::encrypt_pdf(good, "upw", "opw")), "PDF is encrypted");
  EXPECT_EQ(load_text(testing::encrypt_pdf(good, "", "opw")), "pages 1");
}

// The empty password opens a document as its user or its owner password,
// and the key it yields reads the text, whatever the revision. (The writer
// of the RC4 revisions takes the user password for an empty owner one.)
TEST(PdfLoad, EmptyPassword) {
  std::string good = testing::pages({testing::kText}, {testing::kF1});
  struct Case {
    const char* user;
    const char* owner;
    bool opens_rc4, opens_aes256;
  } cases[] = {{"", "opw", true, true},
               {"upw", "", false, true},
               {"", "", true, true},
               {"upw", "opw", false, false}};
  for (int revision : {2, 3, -4, 4, 5, 6}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(revision) + " user '" + c.user + "' owner '" + c.owner + "'");
      auto r = inspect_pdf(testing::encrypt_pdf(good, c.user, c.owner, revision), PdfOptions{});
      // The expected result depends on the revision because of the empty owner password: with user
      // password upw, revisions 5 and 6 still open, while below 5 the owner password becomes upw
      // as well.
      if (!(revision >= 5 ? c.opens_aes256 : c.opens_rc4)) {
        EXPECT_EQ(r ? std::string("opened") : r.error().display(), "PDF is encrypted");
        continue;
      }
      // Recording the failure and moving on lets the other combinations run, and keeps the search
      // below from using missing Markdown.
      if (!r || !r->markdown) {
        ADD_FAILURE() << "not opened";
        continue;
      }
      // Finding the words proves the key: a document could open and still yield unreadable text.
      EXPECT_NE(r->markdown->find("The quick brown fox"), std::string::npos);
    }
  }
}

TEST(PdfLoad, TruncationSweepNeverCrashes) {
  std::string good = testing::text_and_scans(2, {2});
  for (std::size_t n = 0; n <= good.size(); n += 7) {
    std::string prefix = good.substr(0, n);
    // The empty prefix stops here; from seven bytes on the header is complete and the loader has
    // to cope.
    if (!sniff_pdf_input(prefix)) continue;
    auto r = load_document(prefix);
    if (r) {
      // A cut file may load or fail, but it must not report more pages than the whole one had.
      EXPECT_LE(r->page_count, 2u);
    }
  }
}

}  // namespace
}  // namespace tarnwick::pdf
