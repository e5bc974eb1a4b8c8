/*
 * Checks text edits on the XML parts of office documents, from the bottom up. The scanner finds
 * the inner ranges of elements; the preserving replacement uses it to match text that runs across
 * several text nodes of a paragraph. Above that come edits on whole parts in a part map, which add
 * to a shared report, then the document title, the choice of parts by scope and the report as
 * JSON. Edits change the map in place, so later checks in a test see the results of earlier ones.
 */
#include "patch/edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/drivers.hpp"
#include "patch/element_scan.hpp"

namespace tarnwick::patch {
namespace {

// Collects only the content between the tags; the scanner's offsets count from the start of
// `text`.
std::vector<std::string> scan_all(std::string_view text, const ElementPattern& p) {
  std::vector<std::string> out;
  ElementScanner s(text, p);
  while (auto m = s.next()) {
    out.emplace_back(text.substr(m->inner_start, m->inner_end - m->inner_start));
  }
  return out;
}

using V = std::vector<std::string>;

TEST(ElementScanner, StartTagsAndSelfClosingElements) {
  // The name must end right after "w:t": neither <w:tab/> nor <w:tbl> is taken for a text node,
  // and the "</w:t>" after "c" has no opener to pair with.
  EXPECT_EQ(scan_all("<w:t>a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t><w:tbl>c</w:t>",
                     kDocxText),
            (V{"a", "b"}));
  // A self-closing element is no node, and does not swallow the next one.
  EXPECT_EQ(scan_all("<w:t xml:space=\"preserve\"/><w:r><w:t>x</w:t>", kDocxText), (V{"x"}));
  EXPECT_EQ(scan_all("<w:p w:rsidR=\"1\"/><w:p><w:t>x</w:t></w:p>", kDocxParagraph),
            (V{"<w:t>x</w:t>"}));
  // Nested paragraphs: the outer unit ends at the inner closing tag.
  EXPECT_EQ(scan_all("<w:p>a<w:p>b</w:p>c</w:p>", kDocxParagraph), (V{"a<w:p>b"}));
  // For this pattern a <t> with the attribute x="1" is no match, so "c" is missing from the
  // result.
  EXPECT_EQ(scan_all("<t>a</t><t xml:space=\"preserve\">b</t><t x=\"1\">c</t><t/>", kXlsxText),
            (V{"a", "b"}));
  EXPECT_EQ(scan_all("<definedNames><definedName name=\"a\">X!A1</definedName>"
                     "<definedName name=\"b\"/></definedNames>",
                     kDefinedName),
            (V{"X!A1"}));
  // Neither the self-closing formula nor the prefixed <c:f> counts as a cell formula.
  EXPECT_EQ(scan_all("<f t=\"shared\" si=\"0\"/><v>9</v><f>A1</f><c:f>B</c:f>", kCellFormula),
            (V{"A1"}));
  // The chart pattern takes the bare tag and passes over the one with an attribute.
  EXPECT_EQ(scan_all("<c:f>B</c:f><c:f x=\"1\">C</c:f>", kChartFormula), (V{"B"}));
  EXPECT_EQ(scan_all("<w:p>unclosed<w:p", kDocxParagraph), V{});
}

// None of these openers has an end. Searching the remaining text afresh for each would take
// quadratic time: 200000 openers over a megabyte are about 100 billion byte steps. The second text
// does the same to the search for the ">" of a start tag. There is no time limit in the test, so a
// slow scan shows only as a long run.
TEST(ElementScanner, HostileUnclosedOpenersScanInOnePass) {
  std::string hostile;
  for (int i = 0; i < 200000; ++i) hostile += "<w:p>";
  EXPECT_TRUE(scan_all(hostile, kDocxParagraph).empty());
  std::string attrs;
  for (int i = 0; i < 100000; ++i) attrs += "<w:p a=\"1\" ";
  EXPECT_TRUE(scan_all(attrs, kDocxParagraph).empty());
}

// Runs one preserving replacement over a paragraph built from node texts.
struct UnitCase {
  // The texts are given unescaped, before and after.
  std::vector<std::string> nodes;
  std::string from, to;
  MatchPolicy policy;
  ReplaceMode mode;
  std::vector<std::string> expected;  // node texts after; empty: no match
};

std::vector<std::string> run_unit(const UnitCase& c) {
  std::string unit = "<w:p>";
  // Escaping here and unescaping the result below lets the cases be written as plain text, such as
  // "A & B".
  for (const auto& n : c.nodes) unit += "<w:r><w:t>" + escape_xml(n) + "</w:t></w:r>";
  unit += "</w:p>";
  auto matcher = LiteralMatcher::build(c.from, c.policy);
  std::string out;
  // The limit is the number of replacements allowed: one for First, in effect no limit for All.
  std::size_t n = replace_in_unit(unit, kDocxText, *matcher, c.to,
                                  c.mode == ReplaceMode::First ? 1 : SIZE_MAX, out);
  // An empty list marks "no match", which an unchanged list of texts would not show.
  if (n == 0) return {};
  std::vector<std::string> texts;
  for (auto& t : scan_all(out, kDocxText)) texts.push_back(unescape_xml(t));
  return texts;
}

TEST(PreservingReplace, MatchesAcrossNodes) {
  const auto kE = MatchPolicy::Exact;
  const auto kAll = ReplaceMode::All;
  // The replacement goes into the node where the match starts, and the other nodes lose only their
  // matched part. For "bcde" over "ab", "cd", "ef" that gives "aX", "" and "f"; emptied nodes
  // stay. A match that starts at a node border belongs to the later node, past any empty one. Word
  // limits are judged on the joined text, so "cat" after "con" is no whole word. "$0" in the
  // replacement is plain text.
  UnitCase cases[] = {
      {{"Hel", "lo world"}, "Hello", "Bye", kE, kAll, {"Bye", " world"}},
      {{"ab", "cd", "ef"}, "bcde", "X", kE, kAll, {"aX", "", "f"}},
      {{"ab", "", "cd"}, "cd", "X", kE, kAll, {"ab", "", "X"}},
      {{"ab", "cd"}, "ab", "X", kE, kAll, {"X", "cd"}},
      {{"a a a"}, "a", "bb", kE, kAll, {"bb bb bb"}},
      {{"a a a"}, "a", "bb", kE, ReplaceMode::First, {"bb a a"}},
      {{"con", "cat"}, "cat", "dog", MatchPolicy::WholeWord, kAll, {}},
      {{"HEL", "lo"}, "hello", "$0", MatchPolicy::CaseInsensitive, kAll, {"$0", ""}},
      {{"A & B"}, "A & B", "a<b", kE, kAll, {"a<b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_unit(c), c.expected) << c.from;
  }
}

TEST(PreservingReplace, WritesBackEscapedAndKeepsReferencesMeaning) {
  PartMap parts;
  // The match runs over "&amp;", so it is made on the decoded text, not on the markup.
  parts["word/document.xml"] =
      "<w:body><w:p><w:r><w:t xml:space=\"preserve\"/></w:r><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>&#169; Acme &amp; Co's</w:t></w:r></w:p><w:p><w:t>x &gt; y</w:t></w:p></w:body>";
  TextReplace r;
  r.from = "Acme & Co";
  r.to = "B<C";
  PatchReport report;
  EXPECT_TRUE(replace_in_paragraphs(parts, {"word/document.xml", "word/missing.xml"},
                                    kDocxParagraph, kDocxText, r, report));
  // The changed node is written anew from its decoded text: &#169; turns into the character itself
  // and the apostrophe into &apos;. The self-closing node before it is left alone.
  EXPECT_EQ(parts["word/document.xml"],
            "<w:body><w:p><w:r><w:t xml:space=\"preserve\"/></w:r><w:r><w:rPr><w:b/></w:rPr>"
            "<w:t>\xC2\xA9 B&lt;C&apos;s</w:t></w:r></w:p><w:p><w:t>x &gt; y</w:t></w:p></w:body>");
  // The missing part counts as scanned and is not an error.
  EXPECT_EQ(report.parts_scanned, 2u);
  EXPECT_EQ(report.parts_modified, 1u);
  EXPECT_EQ(report.replacements_applied, 1u);

  PatchReport none;
  EXPECT_FALSE(replace_in_paragraphs(parts, {}, kDocxParagraph, kDocxText, r, none));
  EXPECT_EQ(none.parts_scanned, 0u);
}

TEST(RawEdits, PartsAndCounters) {
  PartMap parts{{"word/header1.xml", "<h>a a</h>"}, {"word/header2.xml", "<h>a</h>"}};
  TextReplace r;
  r.from = "a";
  r.to = "Smith & Sons";
  r.mode = ReplaceMode::First;
  PatchReport report;
  ASSERT_TRUE(replace_in_parts(parts, {"word/header1.xml", "word/header2.xml", "x"}, r, report));
  // First applies to each part separately, so both headers get one replacement and the second "a"
  // here stays. The replacement text is escaped on the way in.
  EXPECT_EQ(parts["word/header1.xml"], "<h>Smith &amp; Sons a</h>");
  EXPECT_EQ(report.parts_scanned, 3u);
  EXPECT_EQ(report.parts_modified, 2u);
  EXPECT_EQ(report.replacements_applied, 2u);

  r.from = "zzz";
  // It is an error only when none of the parts holds the text; the message then lists the parts
  // asked for, joined by commas.
  auto e = replace_in_parts(parts, {"word/header1.xml", "word/header2.xml"}, r, report);
  EXPECT_EQ(e.error().display(), "text not found in word/header1.xml,word/header2.xml: zzz");
  EXPECT_EQ(replace_in_parts(parts, {}, r, report).error().display(), "text not found in : zzz");
  // Editing a single named part is stricter than editing a list: here a missing part is an error.
  EXPECT_EQ(replace_in_part(parts, "word/nope.xml", r, report).error().display(),
            "missing part: word/nope.xml");
  // An empty search text counts as not found instead of matching at every position.
  r.from = "";
  EXPECT_EQ(replace_in_part(parts, "word/header2.xml", r, report).error().display(),
            "text not found in word/header2.xml: ");
}

TEST(CoreTitle, PlacesExactlyOneTitle) {
  const std::string cp =
      "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  struct Case {
    std::string core;
    // An existing title is replaced as a whole, so its xml:lang goes too. <dc:titles/> is not
    // mistaken for a title, and a new title goes right before the closing tag of the root. If the
    // part does not declare the dc prefix, the new element declares it itself. An opened but
    // unclosed title is an error that names the tag not found.
    std::string expected;  // whole part, or the error text
  } cases[] = {
      {cp + "<dc:title/></cp:coreProperties>", cp + "<dc:title>Q&amp;A</dc:title></cp:coreProperties>"},
      {cp + "<dc:title></dc:title></cp:coreProperties>",
       cp + "<dc:title>Q&amp;A</dc:title></cp:coreProperties>"},
      {cp + "<dc:title>Old</dc:title></cp:coreProperties>",
       cp + "<dc:title>Q&amp;A</dc:title></cp:coreProperties>"},
      {cp + "</cp:coreProperties>", cp + "<dc:title>Q&amp;A</dc:title></cp:coreProperties>"},
      {cp + "<dc:title xml:lang=\"en\">Old</dc:title></cp:coreProperties>",
       cp + "<dc:title>Q&amp;A</dc:title></cp:coreProperties>"},
      {cp + "<dc:titles/></cp:coreProperties>",
       cp + "<dc:titles/><dc:title>Q&amp;A</dc:title></cp:coreProperties>"},
      {"<cp:coreProperties xmlns:cp=\"c\"></cp:coreProperties>",
       "<cp:coreProperties xmlns:cp=\"c\"><dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
       "Q&amp;A</dc:title></cp:coreProperties>"},
      {cp + "<dc:title>Old</cp:coreProperties>",
       "text not found in docProps/core.xml: </dc:title>"},
      {"<c/>", "text not found in docProps/core.xml: </cp:coreProperties>"},
  };
  for (const auto& c : cases) {
    PartMap parts{{"docProps/core.xml", c.core}};
    PatchReport report;
    auto r = apply_core_title(parts, std::string("Q&A"), report);
    EXPECT_EQ(r ? parts["docProps/core.xml"] : r.error().display(), c.expected) << c.core;
    // The part counts as scanned even when the edit fails.
    EXPECT_EQ(report.parts_scanned, 1u);
  }
  PartMap empty;
  PatchReport report;
  // With no title to set, a missing core part does not matter and nothing is counted.
  EXPECT_TRUE(apply_core_title(empty, std::nullopt, report));
  EXPECT_EQ(report.parts_scanned, 0u);
  EXPECT_EQ(apply_core_title(empty, std::string("T"), report).error().display(),
            "missing part: docProps/core.xml");
}

TEST(Scopes, ExtensionTestAndByteOrder) {
  std::vector<std::string> names = {"docProps/app.xml",       "word/document.xml",
                                    "word/footer1.xml.rels",  "word/header10.xml",
                                    "word/header2.xml",       "word/header3.XML",
                                    "word/header4.",          "word/headerx/.xml"};
  // Order is by bytes, so header10 comes before header2. The extension is compared without regard
  // to case, but "header4." has an empty one and a file called just ".xml" has none.
  EXPECT_EQ(docx_scope_parts(names, DocxScope::Headers),
            (V{"word/header10.xml", "word/header2.xml", "word/header3.XML"}));
  // The extension of "footer1.xml.rels" is rels, so it is no footer part.
  EXPECT_EQ(docx_scope_parts(names, DocxScope::Footers), V{});
  EXPECT_EQ(docx_scope_parts(names, DocxScope::AllText),
            (V{"docProps/app.xml", "word/document.xml", "word/header10.xml", "word/header2.xml",
               "word/header3.XML"}));
  EXPECT_FALSE(has_xml_extension("a/.xml"));
  EXPECT_FALSE(has_xml_extension(".."));
  // A trailing slash is ignored when the extension is looked up.
  EXPECT_TRUE(has_xml_extension("a/b.xml/"));
}

TEST(ReportJson, ExactText) {
  PatchOutcome o;
  // The explicit length keeps the zero byte from ending the string early. The byte 0xff has to
  // come out as 255, not as a negative number.
  o.content = std::string("\x50\x00\xff\x0a", 4);
  // The last value is 2 to the power of 32, one more than a 32-bit counter could hold.
  o.report = {2, 1, 4294967296ULL};
  EXPECT_EQ(write_patch_report_json(o),
            "{\"content\":[80,0,255,10],\"report\":{\"parts_scanned\":2,\"parts_modified\":1,"
            "\"replacements_applied\":4294967296}}");
  PatchOutcome e;
  EXPECT_EQ(write_patch_reports_json({e, e}),
            "[{\"content\":[],\"report\":{\"parts_scanned\":0,\"parts_modified\":0,"
            "\"replacements_applied\":0}},{\"content\":[],\"report\":{\"parts_scanned\":0,"
            "\"parts_modified\":0,\"replacements_applied\":0}}]");
  EXPECT_EQ(write_patch_reports_json({}), "[]");
}

}  // namespace
}  // namespace tarnwick::patch
