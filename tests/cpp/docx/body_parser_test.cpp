/*
 * Feeds small pieces of WordprocessingML to the DOCX body and comment parsers. The helpers doc and
 * p build the markup, and dump turns the parsed story back into a short string, so a whole
 * structure can be compared in one check. Link targets and comments are passed in by the test,
 * because the body refers to them only by id. Further tests cover malformed and truncated XML,
 * very deep nesting, the limit on table cells and the text of hyperlink fields.
 */
#include "docx/body_parser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "docx/comments.hpp"

namespace tarnwick::docx {
namespace {

// Compact dump: P[...] paragraphs, "text", link(display>target#rel),
// T{row|row} tables with cells as (para;para).
std::string dump_para(const core::IrParagraph& p) {
  std::string out = "P[";
  bool first = true;
  for (const auto& in : p.inlines) {
    if (!first) out += ' ';
    first = false;
    // An inline is either plain text or a boxed hyperlink, so whatever is not a string is read as
    // a link.
    if (auto* s = std::get_if<std::string>(&in)) {
      out += '"' + *s + '"';
    } else {
      const auto& l = *std::get<core::IrHyperlinkBox>(in);
      out += "link(" + l.display + ">" + l.target + (l.rel_id ? "#" + *l.rel_id : "") + ")";
    }
  }
  return out + "]";
}

std::string dump(const DocxStory& story) {
  std::string out;
  for (const auto& b : story.blocks) {
    if (!out.empty()) out += ' ';
    if (auto* p = std::get_if<core::IrParagraph>(&b)) {
      out += dump_para(*p);
      continue;
    }
    out += "T{";
    bool first_row = true;
    for (const auto& row : std::get<DocxTable>(b).rows) {
      // The bar stands between rows, so T{|} is a table of two rows without cells, while T{} has
      // no rows. In the same way () is a cell without paragraphs and (P[]) one with an empty
      // paragraph.
      if (!first_row) out += '|';
      first_row = false;
      for (const auto& cell : row) {
        out += '(';
        for (std::size_t i = 0; i < cell.paragraphs.size(); ++i) {
          if (i) out += ';';
          out += dump_para(cell.paragraphs[i]);
        }
        out += ')';
      }
    }
    out += '}';
  }
  return out;
}

// Closes every element it opens, so the body passed in must be balanced itself unless a test wants
// an error.
std::string doc(const std::string& body) {
  return "<w:document xmlns:w=\"w\" xmlns:r=\"r\" xmlns:mc=\"mc\"><w:body>" + body +
         "</w:body></w:document>";
}

// The text goes into the markup as it is, so characters such as & and < must already be escaped.
std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

struct Case {
  const char* name;
  std::string body;
  std::string expected;
};

// Neighbouring text runs fold into one inline, and empty paragraphs outside tables are dropped. A
// text box does not split the paragraph around it: X, box Y, Z gives XZ first and then Y. Of
// alternate content only the first choice is read, or the fallback if there is no choice, so a
// text box stored in both forms appears once.
TEST(DocxBodyParser, BlocksAndInlines) {
  // Only rId5 can be resolved. A link through rId6 turns into plain text, which joins the text
  // after it but not the text before it, hence "a" "bc". An empty link is kept when it has a
  // target and vanishes when it has none.
  const HyperlinkTargets targets{{"rId5", "https://x.test/"}};
  // A complex field becomes a link only if its instruction gave a target before the separate mark;
  // the text up to the end mark is then its display. A field that ends without a separate mark
  // must drop its target, or the next field, such as PAGE, would inherit it. Each instrText is
  // judged alone, so an instruction split over two elements gives no link.
  const Case cases[] = {
      {"runs fold", "<w:p><w:r><w:t xml:space=\"preserve\">Hello </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p>",
       "P[\"Hello world\"]"},
      {"break", "<w:p><w:r><w:t xml:space=\"preserve\">Hello </w:t></w:r><w:r><w:br/><w:t>world</w:t></w:r></w:p><w:p/>",
       "P[\"Hello \nworld\"]"},
      {"empty paragraph dropped", "<w:p/><w:p></w:p><w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>", "P[\" \"]"},
      {"text outside t ignored", "<w:p>loose<w:r><w:t>a</w:t><w:instrText>HYPERLINK x</w:instrText></w:r></w:p>", "P[\"a\"]"},
      {"cdata ignored", "<w:p><w:r><w:t><![CDATA[zz]]>a</w:t></w:r></w:p>", "P[\"a\"]"},
      {"entity", "<w:p><w:r><w:t>a&amp;b&#x41;</w:t></w:r></w:p>", "P[\"a&bA\"]"},
      {"tab stops add no tab",
       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1\"/><w:tab w:val=\"left\" w:pos=\"2\"/></w:tabs></w:pPr><w:r><w:tab/><w:t>A</w:t></w:r></w:p>",
       "P[\"\tA\"]"},
      {"hyperlink", "<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink r:id=\"rId5\"><w:r><w:t>b</w:t></w:r></w:hyperlink><w:r><w:t>c</w:t></w:r></w:p>",
       "P[\"a\" link(b>https://x.test/#rId5) \"c\"]"},
      {"hyperlink without target is text", "<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink r:id=\"rId6\"><w:r><w:t>b</w:t></w:r></w:hyperlink><w:r><w:t>c</w:t></w:r></w:p>",
       "P[\"a\" \"bc\"]"},
      {"empty hyperlink", "<w:p><w:hyperlink r:id=\"rId5\"/><w:hyperlink r:id=\"rId6\"/><w:hyperlink w:anchor=\"x\"></w:hyperlink></w:p>",
       "P[link(>https://x.test/#rId5) link(>#x)]"},
      {"anchors: in the document, and in the linked target",
       "<w:p><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>see</w:t></w:r></w:hyperlink>"
       "<w:hyperlink r:id=\"rId5\" w:anchor=\"part2\"><w:r><w:t>there</w:t></w:r></w:hyperlink></w:p>",
       "P[link(see>#_Toc1) link(there>https://x.test/#part2#rId5)]"},
      {"simple field", "<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;https://z.test/&quot; \"><w:r><w:t>z</w:t></w:r></w:fldSimple></w:p>",
       "P[link(z>https://z.test/)]"},
      {"simple field not a link", "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>3</w:t></w:r></w:fldSimple></w:p>", "P[\"3\"]"},
      {"complex field, empty fldChar",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"https://c.test/\" </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>click</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t> after</w:t></w:r></w:p>",
       "P[link(click>https://c.test/) \" after\"]"},
      {"pending target never reaches a later field",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>HYPERLINK \"https://stale.test/\"</w:instrText><w:fldChar w:fldCharType=\"end\"/></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> PAGE </w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>7</w:t><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       "P[\"7\"]"},
      {"split instruction is no link",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>HYPERLINK</w:instrText><w:instrText> \"https://s.test/\"</w:instrText>"
       "<w:fldChar w:fldCharType=\"separate\"/><w:t>s</w:t><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       "P[\"s\"]"},
      {"table padded later", "<w:tbl><w:tr><w:tc>" + p("a") + "</w:tc><w:tc>" + p("b") +
           "</w:tc></w:tr><w:tr><w:tc><w:p/></w:tc><w:tc/><w:tc>" + p("e") + "</w:tc></w:tr></w:tbl>",
       "T{(P[\"a\"])(P[\"b\"])|(P[])()(P[\"e\"])}"},
      {"empty table", "<w:tbl/><w:tbl><w:tr/><w:tr/></w:tbl>", "T{} T{|}"},
      // Every cell stands in the grid column where it starts: a span fills
      // the columns it covers, skipped columns before and after are empty.
      {"grid spans and skipped columns",
       "<w:tbl><w:tr><w:tc>" + p("h0") + "</w:tc><w:tc>" + p("h1") + "</w:tc><w:tc>" + p("h2") + "</w:tc><w:tc>" + p("h3") +
           "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + p("a") + "</w:tc><w:tc>" + p("b") +
           "</w:tc><w:tc>" + p("c") + "</w:tc></w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:gridAfter w:val=\"1\"/></w:trPr><w:tc>" +
           p("d") + "</w:tc><w:tc>" + p("e") + "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"x\"/></w:tcPr>" + p("f") +
           "</w:tc></w:tr></w:tbl>",
       "T{(P[\"h0\"])(P[\"h1\"])(P[\"h2\"])(P[\"h3\"])|(P[\"a\"])()(P[\"b\"])(P[\"c\"])|()(P[\"d\"])(P[\"e\"])()|(P[\"f\"])}"},
      {"cell with two paragraphs", "<w:tbl><w:tr><w:tc>" + p("a") + p("b|c") + "</w:tc></w:tr></w:tbl>" + p("a|b"),
       "T{(P[\"a\"];P[\"b|c\"])} P[\"a|b\"]"},
      {"nested table flattens into its cell, outer table kept",
       "<w:tbl><w:tr><w:tc>" + p("o1") + "</w:tc><w:tc>" + p("o2") + "<w:tbl><w:tr><w:tc>" + p("i1") + "</w:tc><w:tc>" + p("i2") +
           "</w:tc></w:tr></w:tbl>" + p("o3") + "</w:tc></w:tr><w:tr><w:tc>" + p("o4") + "</w:tc></w:tr></w:tbl>" + p("after"),
       "T{(P[\"o1\"])(P[\"o2\"];P[\"i1\"];P[\"i2\"];P[\"o3\"])|(P[\"o4\"])} P[\"after\"]"},
      {"text box keeps the rest of its paragraph",
       "<w:p><w:r><w:t>X</w:t></w:r><w:r><w:drawing><w:txbxContent>" + p("Y") + "</w:txbxContent></w:drawing></w:r><w:r><w:t>Z</w:t></w:r></w:p>" + p("next"),
       "P[\"XZ\"] P[\"Y\"] P[\"next\"]"},
      {"alternate content read once",
       "<w:p><w:r><w:t>X</w:t></w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:txbxContent>" + p("Y") +
           "</w:txbxContent></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" + p("Y") +
           "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent><w:r><w:t>Z</w:t></w:r></w:p>",
       "P[\"XZ\"] P[\"Y\"]"},
      {"of several choices only the first is read",
       "<mc:AlternateContent><mc:Choice Requires=\"a\">" + p("A") + "</mc:Choice><mc:Choice Requires=\"b\">" + p("B") +
           "</mc:Choice><mc:Fallback>" + p("F") + "</mc:Fallback></mc:AlternateContent>" + p("next"),
       "P[\"A\"] P[\"next\"]"},
      {"fallback alone is read",
       "<w:p><mc:AlternateContent><mc:Fallback>" + p("F") + "</mc:Fallback></mc:AlternateContent></w:p>", "P[\"F\"]"},
      {"text box table inside a cell",
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r><w:txbxContent><w:tbl><w:tr><w:tc>" + p("in") +
           "</w:tc></w:tr></w:tbl></w:txbxContent></w:p></w:tc></w:tr></w:tbl>",
       "T{(P[\"c\"];P[\"in\"])}"},
      {"paragraph outside cells kept",
       "<w:tbl>" + p("stray") + "<w:tr><w:tc>" + p("a") + "</w:tc></w:tr></w:tbl>", "T{(P[\"stray\"])|(P[\"a\"])}"},
      {"unclosed elements close at end", "<w:p><w:r><w:t>open", "P[\"open\"]"},
  };
  // In the grid case the cell with a span of 2 fills column 0 and leaves column 1 empty, so b and
  // c land in columns 2 and 3 under h2 and h3. gridBefore and gridAfter add one empty cell at
  // either end, and a span that is not a number counts as 1. Rows of different length are left as
  // they are at this stage. Paragraphs of a nested table join the outer cell in reading order, and
  // a stray paragraph between rows gets a row of its own.
  for (const Case& c : cases) {
    // The unclosed case is recognised by how its body starts and is passed without the wrapper,
    // whose end tags would not match the open elements and would cause an error. A new case
    // starting with the same text would skip the wrapper as well.
    auto story = parse_docx_body(c.body.rfind("<w:p><w:r><w:t>open", 0) == 0 ? c.body : doc(c.body),
                                 targets, {});
    ASSERT_TRUE(story) << c.name << ": " << story.error().display();
    EXPECT_EQ(dump(*story), c.expected) << c.name;
  }
}

TEST(DocxBodyParser, CommentAnchors) {
  // The map is keyed by the id as written in the XML, while the stored comment gets the id with a
  // c in front and a trimmed author. Markers and results use that second form.
  DocxCommentMap comments;
  comments.emplace("0", new_docx_comment("0", " Ann ", "note"));
  comments.emplace("7", new_docx_comment("7", "", "seven"));
  const std::string body = doc(
      "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>x</w:t></w:r><w:r><w:commentReference w:id=\"0\"/></w:r>"
      "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:commentReference w:id=\"99\"/></w:r></w:p>"
      "<w:p><w:hyperlink r:id=\"rId5\"><w:r><w:t>ab</w:t></w:r><w:r><w:commentReference w:id=\"7\"/></w:r><w:r><w:t>cd</w:t></w:r></w:hyperlink></w:p>"
      "<w:commentReference w:id=\"7\"/>");
  auto story = parse_docx_body(body, {{"rId5", "https://x.test/"}}, comments);
  ASSERT_TRUE(story);
  // Each known reference inside a paragraph writes a marker, even when repeated; the range start
  // and the unknown id 99 write nothing. A reference inside a hyperlink ends the link, so cd
  // follows as plain text after the marker instead of joining ab.
  EXPECT_EQ(dump(*story), "P[\"x[^c0][^c0]\"] P[link(ab>https://x.test/#rId5) \"[^c7]cd\"]");
  // Comment 0 is referenced twice and comment 7 once more outside any paragraph, yet each is
  // listed once, here in the order of first reference.
  ASSERT_EQ(story->comments.size(), 2u);
  EXPECT_EQ(story->comments[0].id, "c0");
  EXPECT_EQ(story->comments[0].author, "Ann");
  EXPECT_EQ(story->comments[1].id, "c7");
}

TEST(DocxBodyParser, Errors) {
  // In turn: an unknown entity in text that is read, an end tag that does not match, input that
  // stops inside a tag, and text that is no XML. Elements merely left open at the end of the input
  // are accepted, as the unclosed case above shows.
  const std::string bad[] = {
      doc("<w:p><w:r><w:t>&nbsp;</w:t></w:r></w:p>"),
      doc("<w:p><w:r></w:p>"),
      "<w:document><w:body",
      "garbage <<<",
  };
  for (const auto& text : bad) {
    auto r = parse_docx_body(text, {}, {});
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind, core::DocxError::Kind::Xml);
    EXPECT_EQ(r.error().display().rfind("XML parse error: ", 0), 0u);
  }
  // The same entity outside t and instrText is not read, so no error.
  EXPECT_TRUE(parse_docx_body(doc("<w:p>&nbsp;<w:r><w:t>a</w:t></w:r></w:p>"), {}, {}));
  // Nor inside a fallback that is skipped.
  EXPECT_TRUE(parse_docx_body(
      doc("<w:p><mc:AlternateContent><mc:Choice/><mc:Fallback><w:t>&nbsp;</w:t></mc:Fallback></mc:AlternateContent></w:p>"), {}, {}));
}

TEST(DocxBodyParser, TruncatedPrefixesNeverCrash) {
  const std::string full = doc(
      "<w:p><w:hyperlink r:id=\"rId5\"><w:r><w:t>a&amp;</w:t></w:r></w:hyperlink><w:fldSimple w:instr=\"HYPERLINK x\"/></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:txbxContent>" + p("t") + "</w:txbxContent></w:p></w:tc></w:tr></w:tbl>");
  // Cuts at every byte, and so also inside tags, attribute values and the entity. A prefix may
  // parse or fail, so the result is ignored and only the return matters. The view has more text
  // behind it, which means the parser must go by its length.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    auto r = parse_docx_body(std::string_view(full).substr(0, n), {{"rId5", "u"}}, {});
    (void)r;
  }
}

TEST(DocxBodyParser, DeepNestingIsBounded) {
  // Tables nested in text boxes and tables nested in cells, far past the
  // nesting bound: every x survives, flattened into the outermost cell.
  const std::pair<const char*, const char*> shapes[] = {
      {"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r>", "</w:p></w:tc></w:tr></w:tbl>"},
      {"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p>", "</w:tc></w:tr></w:tbl>"},
  };
  // Each level leaves four elements open in the first shape and three in the second, so the parser
  // meets up to 400,000 open elements. One call per level would risk running out of stack, in the
  // parser as well as when the story is destroyed.
  for (const auto& [open, close] : shapes) {
    std::string body;
    const int depth = 100000;
    for (int i = 0; i < depth; ++i) body += open;
    for (int i = 0; i < depth; ++i) body += close;
    auto story = parse_docx_body(doc(body), {}, {});
    ASSERT_TRUE(story);
    // The inner tables must not become blocks of their own; only the outermost table remains.
    ASSERT_EQ(story->blocks.size(), 1u);
    std::size_t xs = 0;
    // The dump adds no x itself when there are no links, so each x counted comes from the text of
    // one level.
    for (char ch : dump(*story)) xs += ch == 'x';
    EXPECT_EQ(xs, static_cast<std::size_t>(depth)) << open;
  }
}

TEST(DocxBodyParser, TooManyCellsFails) {
  // Cells, and rows without cells (each pads to one), count before any shaping.
  for (const char* unit : {"<w:tc/>", "<w:tr/>"}) {
    // Cells need a surrounding row, whereas the empty rows go straight into the table.
    std::string body = "<w:tbl><w:tr>";
    if (std::string(unit) == "<w:tr/>") body = "<w:tbl>";
    // The <= writes one unit more than the limit, 4000001, which is the smallest number that must
    // be refused.
    for (std::uint64_t i = 0; i <= kMaxDocumentTableCells; ++i) body += unit;
    body += std::string(unit) == "<w:tr/>" ? "</w:tbl>" : "</w:tr></w:tbl>";
    auto r = parse_docx_body(doc(body), {}, {});
    ASSERT_FALSE(r) << unit;
    EXPECT_EQ(r.error().display(),
              "XML parse error: tables too large: 4000001 cells exceed the limit of 4000000");
  }
}

TEST(DocxBodyParser, HyperlinkInstruction) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {" HYPERLINK \\l \"_Toc1\" ", "_Toc1"},
      {"hyperlink \"\"", ""},
      {"HYPERLINK http://a.test/x \\o tip", "http://a.test/x"},
      {"HYPERLINK mailto:a@b.test", "mailto:a@b.test"},
      {"HYPERLINK HTTP://a.test/", std::nullopt},
      {"XHYPERLINKhttps://glued", "https://glued"},
      {"PAGEREF _Toc1", std::nullopt},
      {"HYPERLINK", std::nullopt},
      {"HYPERLINK\xE3\x80\x80https://ideo.test/\xE3\x80\x80x", "https://ideo.test/"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(parse_hyperlink_instruction(in), want) << in;
}

TEST(DocxComments, TextAndIds) {
  const std::string text =
      "<w:comments xmlns:w=\"w\">"
      "<w:comment w:id=\"7\" w:author=\"  Ann \"><w:p><w:r><w:t>A</w:t></w:r></w:p><w:p><w:pPr><w:tabs><w:tab w:pos=\"1\"/></w:tabs></w:pPr><w:r><w:t>B</w:t><w:br/><w:t>C</w:t><w:tab/><w:t>D</w:t></w:r></w:p></w:comment>"
      "<w:comment w:author=\"x\"><w:p><w:r><w:t>lost</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"1\"><w:p></w:p><w:p><w:r><w:t>B</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"2\"/>"
      "<w:comment w:id=\"3\"><w:p><w:r><w:t>first</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"3\"><w:p><w:r><w:t><![CDATA[cd]]>second</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"4\"><w:p><w:r><w:t>open"
      "</w:t></w:r></w:p></w:comments>";
  // The last comment's end tag is missing: a mismatched end tag is an error.
  EXPECT_FALSE(parse_docx_comments(text));
  // Cuts the text before the unfinished comment and closes the root element again, so the
  // remaining comments can be checked.
  const std::string good = text.substr(0, text.find("<w:comment w:id=\"4\"")) + "</w:comments>";
  auto map = parse_docx_comments(good);
  ASSERT_TRUE(map) << map.error().display();
  // Six comments are left but only four entries: the one without an id is dropped, and the second
  // comment 3 replaces the first.
  EXPECT_EQ(map->size(), 4u);
  EXPECT_EQ(map->at("7").id, "c7");
  EXPECT_EQ(map->at("7").author, "Ann");
  // Paragraphs and w:br both give a newline and w:tab gives a tab, but the tab stop defined in the
  // paragraph properties adds nothing.
  EXPECT_EQ(map->at("7").text, "A\nB\nC\tD");
  // The empty paragraph before B leaves no leading newline.
  EXPECT_EQ(map->at("1").text, "B");
  EXPECT_EQ(map->at("2").text, "");
  // The later duplicate wins, and its CDATA part is skipped just as in the body.
  EXPECT_EQ(map->at("3").text, "second");
}

}  // namespace
}  // namespace tarnwick::docx
