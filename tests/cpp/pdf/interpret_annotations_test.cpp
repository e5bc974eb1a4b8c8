// Link and form-field items, and the extraction driver around pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/interpret/annotations.hpp"
#include "pdf/interpret/extract.hpp"
#include "pdf/interpret/interpreter.hpp"
#include "interpret_fixtures.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::open_pdf;
using testing::PageSpec;
using testing::text_pdf;

std::vector<std::string> texts(const std::vector<TextItem>& items) {
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(it.text);
  return out;
}

TEST(LinkItems, UriActionsWithUsableRects) {
  // 4: a referenced action; annotations follow in Annots order.
  std::vector<std::string> objs = {"<< /S /URI /URI (https://b.example) >>"};
  // Five annotations go in and two links come out. The last three each lack one thing: the third
  // has a Dest instead of a URI action, the fourth has a Rect of three numbers, and the fifth is
  // not a Link.
  std::string annots =
      "/Annots [ << /Subtype /Link /Rect [10 20 110 40] /A << /S /URI /URI (https://a.example) >> >>"
      " << /Subtype /Link /Rect [110 40 10 20] /A 4 0 R >>"
      " << /Subtype /Link /Rect [0 0 1 1] /Dest [1 0 R /Fit] >>"
      " << /Subtype /Link /Rect [0 0 1] /A 4 0 R >>"
      " << /Subtype /Text /Rect [0 0 1 1] /A 4 0 R >> ]";
  auto pdf = open_pdf(text_pdf({{"", "<< >>", annots}}, objs));
  ExtractionBudget budget;
  auto links = collect_link_items(*pdf.doc, ObjectKey{testing::page_object(1, 0), 0}, 1, budget);
  ASSERT_EQ(texts(links), (std::vector<std::string>{"https://a.example", "https://b.example"}));
  EXPECT_EQ(links[0].kind, TextItemKind::Link);
  EXPECT_FLOAT_EQ(links[0].width, 100.0f);
  EXPECT_FLOAT_EQ(links[1].x, 110.0f);
  // The second Rect names its corners in reverse. A link keeps the signed differences: 10 - 110 =
  // -100 and 20 - 40 = -20.
  EXPECT_FLOAT_EQ(links[1].width, -100.0f);
  EXPECT_FLOAT_EQ(links[1].height, -20.0f);
  EXPECT_TRUE(links[1].font_name.empty());
  EXPECT_FALSE(links[1].mcid);
}

// A form whose fields are objects 4.. and whose first page is object 4 + n.
std::vector<TextItem> fields_of(const std::vector<std::string>& fields, const std::string& list) {
  // The list goes into the Fields array as raw PDF text, so a caller can also put in things that
  // are not references.
  auto pdf = open_pdf(text_pdf({{""}}, fields, "/AcroForm << /Fields [" + list + "] >>"));
  PageMap pages{{ObjectKey{testing::page_object(fields.size(), 0), 0}, 1}};
  return collect_form_field_items(*pdf.doc, pages);
}

TEST(FormFieldItems, ValuesNamesAndTypes) {
  // Twelve field objects, 4 to 15, make the page object 16. The 12 is written by hand and has to
  // follow the list below when an entry is added or removed, or field 5's P would no longer name
  // the page.
  std::string page_ref = std::to_string(testing::page_object(12, 0)) + " 0 R";
  // How twelve objects give six items: 4 has no value and lends its name to 5; 6 has no T, so its
  // value stands alone; 7 turns /1 into Yes; 8 (Off), 10 (no strings) and 11 (a signature) give
  // nothing; 9 joins its strings with a comma; 13 adds neither an item nor a name part to 12; 14
  // lists itself as a kid, which must not loop, and 15 takes its type from 14. The bare 3 at the
  // end of Fields is no reference and is passed over.
  auto items = fields_of(
      {
          "<< /T (person) /Kids [5 0 R] >>",                                        // 4
          "<< /T (name) /FT /Tx /V (Ann) /Rect [110 40 10 20] /P " + page_ref + " >>",  // 5
          "<< /FT /Tx /V (Ann) >>",                                                 // 6
          "<< /T (ok) /FT /Btn /V /1 >>",                                           // 7
          "<< /T (no) /FT /Btn /V /Off >>",                                         // 8
          "<< /T (pick) /FT /Ch /V [(a) (b)] >>",                                   // 9
          "<< /T (nums) /FT /Ch /V [1 2] >>",                                       // 10
          "<< /T (sig) /FT /Sig /V (x) >>",                                         // 11
          "<< /T (radio) /FT /Btn /V /On /Kids [13 0 R] >>",                        // 12
          "<< /Rect [0 0 5 5] >>",                                                  // 13 (a widget)
          "<< /T (loop) /FT /Tx /Kids [14 0 R 15 0 R] >>",                          // 14
          "<< /T (in) /V (deep) /P 99 0 R >>",                                      // 15
      },
      "4 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 14 0 R 3");
  // Each value after its full name: the partial names down the tree.
  EXPECT_EQ(texts(items), (std::vector<std::string>{"person.name: Ann", "Ann", "ok: Yes",
                                                    "pick: a, b", "radio: On", "loop.in: deep"}));
  EXPECT_EQ(items[0].kind, TextItemKind::FormField);
  EXPECT_FLOAT_EQ(items[0].x, 110.0f);
  EXPECT_FLOAT_EQ(items[0].y, 20.0f);
  // Unlike a link's, a field's size is positive whichever corner comes first: |10 - 110| = 100 and
  // |20 - 40| = 20.
  EXPECT_FLOAT_EQ(items[0].width, 100.0f);
  EXPECT_FLOAT_EQ(items[0].height, 20.0f);
  EXPECT_EQ(items[0].page, 1u);
  EXPECT_FLOAT_EQ(items[1].width, 0.0f);  // no Rect
  // A P that leads to no known page falls back to page 1.
  EXPECT_EQ(items[5].page, 1u);           // P names no page
}

// A field whose kids are widgets gives one item, placed at one of them: for sex the widget whose
// AS equals the value, for town, whose widgets have no AS, the first in Kids order. The value Off
// gives no item.
TEST(FormFieldItems, ValueOnAFieldWithWidgetKidsStandsAtItsWidget) {
  auto items = fields_of(
      {
          "<< /T (sex) /FT /Btn /V /F /Kids [5 0 R 6 0 R] >>",          // 4: a radio group
          "<< /AS /Off /Rect [10 10 20 20] >>",                         // 5
          "<< /AS /F /Rect [50 60 60 70] >>",                           // 6: the one turned on
          "<< /T (town) /FT /Tx /V (Oslo) /Kids [8 0 R 9 0 R] >>",      // 7: shown twice
          "<< /Rect [100 200 180 215] >>",                              // 8
          "<< /Rect [100 100 180 115] >>",                              // 9
          "<< /T (own) /FT /Btn /V /A /Kids [11 0 R] >>",               // 10
          "<< /V /A /AS /A /Rect [0 0 5 5] >>",                         // 11: holds its value
          "<< /T (off) /FT /Btn /V /Off /Kids [13 0 R] >>",             // 12
          "<< /AS /Off /Rect [0 0 5 5] >>",                             // 13
      },
      "4 0 R 7 0 R 10 0 R 12 0 R");
  // The widget that holds a value of its own shows it; its field adds nothing.
  ASSERT_EQ(texts(items), (std::vector<std::string>{"sex: F", "town: Oslo", "own: A"}));
  EXPECT_FLOAT_EQ(items[0].x, 50.0f);
  EXPECT_FLOAT_EQ(items[0].y, 60.0f);
  EXPECT_FLOAT_EQ(items[1].y, 200.0f);  // the first widget
}

TEST(FormFieldItems, LongNamesAndSharedKidsStayBounded) {
  // A chain of fields with 5,000-byte names: the full name is cut short.
  const std::string name(5000, 'n');
  std::vector<std::string> chain;
  // Objects 4 to 33 each point to the next, and object 34 holds the value. In full, thirty names
  // and their dots would come to 150,029 bytes.
  for (int i = 0; i < 30; ++i) {
    chain.push_back("<< /T (" + name + ") /Kids [" + std::to_string(5 + i) + " 0 R] >>");
  }
  chain.push_back("<< /FT /Tx /V (v) >>");
  auto items = fields_of(chain, "4 0 R");
  ASSERT_EQ(items.size(), 1u);
  // The expected text is a run of n without a dot, which holds while kMaxFieldNameBytes is at most
  // 5,000; a higher cap would let in the dot before the second name.
  EXPECT_EQ(items[0].text, name.substr(0, kMaxFieldNameBytes) + ": v");

  // Every level names its one child twice: 2^20 paths to the leaf value.
  std::vector<std::string> dag;
  for (int i = 0; i < 20; ++i) {
    std::string kid = std::to_string(5 + i) + " 0 R";
    dag.push_back("<< /T (" + std::string(1000, 'd') + ") /Kids [" + kid + " " + kid + "] >>");
  }
  dag.push_back("<< /FT /Tx /V (v) >>");
  items = fields_of(dag, "4 0 R");
  std::size_t bytes = 0;
  for (const auto& it : items) bytes += it.text.size();
  // More than one item shows that a shared kid is read again on another path, so the bound below
  // is not met simply by visiting each field once.
  EXPECT_GT(items.size(), 1u);
  // The total may run past kMaxFieldTextBytes, but by less than 64 KiB.
  EXPECT_LT(bytes, kMaxFieldTextBytes + 64 * 1024);
}

// The page set limits links and lines, while form fields come from the whole document: with page 2
// asked for, the field on page 3 still comes out, after the page's own items.
TEST(Extraction, PageFilterKeepsAllFormFields) {
  std::vector<std::string> objs = {"<< /T (f) /FT /Tx /V (v) /P 9 0 R >>"};  // page 3 is object 9
  std::string link = "/Annots [<< /Subtype /Link /Rect [0 0 1 1] /A << /URI (u) >> >>]";
  std::vector<PageSpec> specs(3, PageSpec{"0 0 m 1 1 l S", "<< >>", link});
  auto pdf = open_pdf(text_pdf(specs, objs, "/AcroForm << /Fields [4 0 R] >>"));
  FontCache cache = load_all_fonts(*pdf.doc);
  auto two = extract_items(*pdf.doc, cache, std::set<std::uint32_t>{2}, false);
  ASSERT_TRUE(two);
  ASSERT_EQ(texts(two->items), (std::vector<std::string>{"u", "f: v"}));
  EXPECT_EQ(two->items[0].page, 2u);
  EXPECT_EQ(two->items[1].page, 3u);
  ASSERT_EQ(two->segments.size(), 1u);
  EXPECT_EQ(two->segments[0].page, 2u);

  // An empty set asks for no page, unlike std::nullopt, which asks for all of them.
  auto none = extract_items(*pdf.doc, cache, std::set<std::uint32_t>{}, false);
  ASSERT_TRUE(none);
  EXPECT_EQ(texts(none->items), std::vector<std::string>{"f: v"});
  EXPECT_TRUE(none->segments.empty());
  EXPECT_TRUE(none->word_gaps.empty());

  auto all = extract_items(*pdf.doc, cache, std::nullopt, false);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->items.size(), 4u);
  EXPECT_EQ(all->segments.size(), 3u);
}

// A widget without a P entry naming a page of the document stands on the
// page whose Annots array lists it (the first such page), else on page 1.
TEST(Extraction, FormFieldsOnThePageThatListsTheirWidget) {
  // The fields are objects 4 to 6 and the pages 7, 9 and 11. Field b's P names object 4, a field,
  // so it is treated as if it had no P.
  std::vector<std::string> objs = {"<< /T (a) /FT /Tx /V (1) >>",
                                   "<< /T (b) /FT /Tx /V (2) /P 4 0 R >>",
                                   "<< /T (c) /FT /Tx /V (3) >>"};
  std::vector<PageSpec> specs = {PageSpec{"", "<< >>", ""}, PageSpec{"", "<< >>", "/Annots [4 0 R]"},
                                 PageSpec{"", "<< >>", "/Annots [5 0 R 4 0 R]"}};
  auto pdf = open_pdf(text_pdf(specs, objs, "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >>"));
  FontCache cache = load_all_fonts(*pdf.doc);
  auto text = extract_items(*pdf.doc, cache, std::nullopt, false);
  ASSERT_TRUE(text);
  // Items follow the Fields list, not the page numbers. Pages 2 and 3 both list object 4, and the
  // earlier one wins for a.
  ASSERT_EQ(texts(text->items), (std::vector<std::string>{"a: 1", "b: 2", "c: 3"}));
  EXPECT_EQ(text->items[0].page, 2u);
  EXPECT_EQ(text->items[1].page, 3u);
  EXPECT_EQ(text->items[2].page, 1u);
}

TEST(Extraction, FontsFromTheDocumentCacheAndFlaggedPages) {
  // Codes 01, 02 and 03 map to H, i and !, so the three bytes shown on page 1 read as Hi!. The
  // count before beginbfchar has to match the pairs that follow.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n10 beginbfchar\n"
      "<01> <0048> <02> <0069> <03> <0021> <04> <0041> <05> <0042> <06> <0043> <07> <0044>\n"
      "<08> <0045> <09> <0046> <0A> <0047>\nendbfchar endcmap CMapName currentdict /CMap "
      "defineresource pop end end";
  std::vector<std::string> objs = {
      testing::stream(cmap),                                                              // 4
      "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /ToUnicode 4 0 R >>",           // 5
      "<< /Type /Font /Subtype /Type1 /BaseFont /Gids /Encoding << /Differences [32 /gid17] >> >>",
  };
  auto pdf = open_pdf(text_pdf({{"BT /F3 10 Tf 72 700 Td <010203> Tj ET", "<< /Font << /F3 5 0 R >> >>"},
                                {"0 0 10 10 re f", "<< /Font << /G 6 0 R >> >>"}},
                               objs));
  FontCache cache = load_all_fonts(*pdf.doc);
  // The cache key is the number of the ToUnicode stream, object 4, not that of the font, object 5.
  EXPECT_EQ(cache.count(4), 1u);
  auto r = extract_items(*pdf.doc, cache, std::nullopt, false);
  ASSERT_TRUE(r);
  ASSERT_EQ(texts(r->items), std::vector<std::string>{"Hi!"});
  // Page 2 is flagged for the font in its resources, whose Differences name a glyph gid17,
  // although the page shows no text.
  EXPECT_EQ(r->flagged_pages, (std::set<std::uint32_t>{2}));
  ASSERT_EQ(r->rects.size(), 1u);
  EXPECT_EQ(r->rects[0].page, 2u);
  EXPECT_TRUE(r->word_gaps.empty());
  // The same cache gives the same result again.
  auto again = extract_items(*pdf.doc, cache, std::nullopt, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(texts(again->items), texts(r->items));
}

// The array and string left open on page 2 fail the whole call, and page 1's line is not handed
// back on its own. With page 2 outside the page set, its content does no harm and the call
// succeeds.
TEST(Extraction, OneBadPageFailsTheDocument) {
  auto pdf = open_pdf(text_pdf({{"0 0 m 1 1 l S"}, {"[ (open"}}));
  FontCache cache = load_all_fonts(*pdf.doc);
  auto r = extract_items(*pdf.doc, cache, std::nullopt, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PdfError::Kind::Parse);
  EXPECT_TRUE(extract_items(*pdf.doc, cache, std::set<std::uint32_t>{1}, false));
}

TEST(Extraction, EmptyAndGarbageDocuments) {
  auto pdf = open_pdf(testing::empty_pdf());
  // A document with nothing in it is a success with empty lists, not an error.
  auto r = extract_items(*pdf.doc, load_all_fonts(*pdf.doc), std::nullopt, false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->items.empty() && r->rects.empty() && r->segments.empty() &&
              r->word_gaps.empty() && r->flagged_pages.empty());
  // Every prefix of a page's content decodes or fails cleanly.
  std::string content =
      "q 1 0 0 1 5 5 cm BT /F1 12 Tf [(Hel) -300 (lo)] TJ ET /P <</MCID 2>> BDC 0 0 m 9 9 l S EMC "
      "BI /W 1 /H 1 ID x EI Q";
  FontCache cache;
  // The bound is inclusive, so the last round takes the whole content. Cuts fall inside strings,
  // the array, the dictionary and the inline image. The results are dropped because success and
  // error are both fine; a crash or a hang is what would fail here.
  for (std::size_t n = 0; n <= content.size(); ++n) {
    auto doc = open_pdf(text_pdf({{content.substr(0, n), "<< /Font << /F1 3 0 R >> >>"}}));
    (void)interpret_page_content(*doc.doc, ObjectKey{testing::page_object(0, 0), 0}, 1, cache,
                                 false);
  }
}

TEST(Extraction, SelfDrawingFormsAreBounded) {
  // Form 4 draws itself ten times: without a shared budget that is 10^6 calls.
  std::string body;
  for (int i = 0; i < 10; ++i) body += "/X Do ";
  std::vector<std::string> objs = {testing::stream(
      body, " /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X 4 0 R >> >>")};
  auto pdf = open_pdf(text_pdf({{"/X Do", "<< /XObject << /X 4 0 R >> >>"}}, objs));
  FontCache cache;
  auto r = interpret_page_content(*pdf.doc, ObjectKey{testing::page_object(1, 0), 0}, 1, cache,
                                  false);
  // Reaching the bound ends the drawing without an error. Nothing here shows text, so the list is
  // empty either way; a missing bound would show as a very long run.
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->items.empty());
}

}  // namespace
}  // namespace tarnwick::pdf::text

namespace tarnwick::pdf::text {
namespace {

TEST(Extraction, DocumentBudgetCutsSharedPages) {
  // Every page shows three strings, draws a Form that shows one more, fills
  // a rectangle and lists the same two links: 7 records a page, taken in
  // that order; a text item costs 5 bytes ("abc" and font "F1"), a link 1.
  std::vector<std::string> objs = {
      "<< /Subtype /Link /Rect [0 0 1 1] /A << /URI (u) >> >>",  // 4
      testing::stream("BT /F1 9 Tf 1 1 Td (abc) Tj ET",
                      " /Type /XObject /Subtype /Form /BBox [0 0 9 9]"
                      " /Resources << /Font << /F1 3 0 R >> >>"),  // 5
      "<< /T (f) /FT /Tx /V (v) >>",                               // 6
  };
  // The rectangle is filled before /X Do, yet the Form's string is counted ahead of it, because a
  // page's text is taken before its rectangles.
  std::string content = "BT /F1 12 Tf 72 700 Td (abc) Tj 0 -20 Td (abc) Tj 0 -20 Td (abc) Tj ET "
                        "0 0 10 10 re f /X Do";
  PageSpec page{content, "<< /Font << /F1 3 0 R >> /XObject << /X 5 0 R >> >>",
                "/Annots [4 0 R 4 0 R]"};
  auto pdf = open_pdf(text_pdf(std::vector<PageSpec>(5, page), objs,
                               "/AcroForm << /Fields [6 0 R] >>"));
  FontCache cache = load_all_fonts(*pdf.doc);

  struct Case {
    const char* name;
    ExtractionLimits limits;
    std::size_t items;  // form field included
    std::size_t rects;
    std::optional<std::uint32_t> cut_page;
  };
  // A page costs 7 records and 4 * 5 + 2 = 22 bytes. 35 records fit five pages exactly: 30 items,
  // plus the field. With 16, two pages take 14 and page 3 gets two strings: 12 + 2 + 1 = 15. With
  // 4, the strings use up all the room. With 13, page 2 loses its second link: 6 + 5 + 1 = 12.
  // With 19 bytes, three strings take 15 and the Form's would need 20.
  const Case cases[] = {
      {"everything fits", {35, 200}, 31, 5, std::nullopt},
      {"records run out on page 3", {16, 200}, 15, 2, 3},
      {"a rectangle does not fit", {4, 200}, 5, 0, 1},
      {"a link does not fit", {13, 200}, 12, 2, 2},
      {"text runs out in the Form", {100, 19}, 4, 0, 1},
      {"nothing fits", {0, 0}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = extract_items(*pdf.doc, cache, std::nullopt, false, c.limits);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items.size(), c.items);
    EXPECT_EQ(r->rects.size(), c.rects);
    EXPECT_EQ(r->cut_page, c.cut_page);
    EXPECT_EQ(r->items.back().text, "f: v");  // form fields have their own bound
    for (const TextItem& item : r->items) {
      // Once a page is cut, later pages add nothing. The field has no P and no page lists it, so
      // it stands on page 1 and passes for each cut page.
      EXPECT_LE(item.page, c.cut_page.value_or(5));
    }
  }
}

}  // namespace
}  // namespace tarnwick::pdf::text
