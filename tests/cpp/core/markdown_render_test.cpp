/*
 * Fixes the exact Markdown produced for documents built in memory. Most tests pass a document and
 * settings to render_document_markdown and compare the whole string, so a changed newline,
 * separator or escape shows up at once. Tables and inline runs are also rendered on their own,
 * into a string that the caller provides. Settings decide which parts appear, and the front matter
 * echoes them, so many tests switch it off to let the expected text begin with the first section.
 */
#include "core/markdown_render.hpp"

#include <gtest/gtest.h>

#include "ir_builders.hpp"

namespace tarnwick::core {
namespace {

using namespace testing;

// Everything except the front matter keeps its default: compact style, first row as header,
// formulas and headers/footers on, document properties off. Changing one of those defaults changes
// what the tests built on this helper expect.
RenderSettings bare() {
  RenderSettings s;
  s.include_frontmatter = false;
  return s;
}

TEST(MarkdownRender, FrontMatterAndEmptyDocument) {
  EXPECT_EQ(render_document_markdown(body({para("Hello")}), RenderSettings{}),
            "<!-- tarnwick: kind=docx profile=compact first_row_as_header=true formulas=true "
            "headers_footers=true properties=false -->\n\n## Section: body\n\nHello\n");
  RenderSettings s;
  s.markdown_style = MarkdownStyle::human;
  s.use_first_row_as_header = false;
  s.include_formulas = false;
  s.include_headers_footers = false;
  s.include_document_properties = true;
  // A document without pages still gets its front matter, since that describes the settings and
  // not the content. Without front matter, as in the next check, an empty document renders to an
  // empty string.
  EXPECT_EQ(render_document_markdown(pdf({}), s),
            "<!-- tarnwick: kind=pdf profile=human first_row_as_header=false formulas=false "
            "headers_footers=false properties=true -->\n\n");
  EXPECT_EQ(render_document_markdown(docx({}), bare()), "");
}

TEST(MarkdownRender, Properties) {
  DocumentIr doc = body({para("Hello")});
  doc.properties = IrProperties{};
  RenderSettings s = bare();
  s.include_document_properties = true;
  // Present but empty: no block.
  EXPECT_EQ(render_document_markdown(doc, s), "## Section: body\n\nHello\n");
  // The three maps come out as one list ordered by key, and equal keys are not merged: k appears
  // twice, with a from custom before b|2 from core. Pipes are escaped and line breaks become <br>,
  // so each property stays on one line.
  doc.properties->core = {{"title", "My Title"}, {"creator", "Me"}, {"k", "b|2"}};
  doc.properties->custom = {{"k", "a"}};
  doc.properties->app = {{"kb", "z\nw"}};
  EXPECT_EQ(render_document_markdown(doc, s),
            "properties: creator=Me; k=a; k=b\\|2; kb=z<br>w; title=My Title\n\n"
            "## Section: body\n\nHello\n");
  s.markdown_style = MarkdownStyle::human;
  EXPECT_EQ(render_document_markdown(doc, s),
            "### Document Properties\n- creator: Me\n- k: a\n- k: b\\|2\n- kb: z<br>w\n- title: My Title\n"
            "\n---\n\n## Section: body\n\nHello\n");
}

TEST(MarkdownRender, Tables) {
  struct Case {
    const char* name;
    IrTable table;
    bool first_row;
    const char* want;
  };
  // The second row holds a cell without paragraphs and a cell with empty text, which must both
  // render as an empty cell.
  IrTable docx_table{std::nullopt, {"Col1", "Col2", "Col3"},
                     {{cell("a"), cell("b"), cell("")}, {IrCell{}, cell(""), cell("e")}}, true};
  // With first_row set, the first row takes the place of the headers and is not repeated below the
  // separator. If there are no rows, the table's own headers are used instead. Column counts are
  // not evened out: under the one-cell header h, the row 1, 2 keeps two cells and the empty row is
  // a lone pipe.
  const Case cases[] = {
      {"first row as header", docx_table, true, "| a | b |  |\n| --- | --- | --- |\n|  |  | e |\n"},
      {"synthetic headers", docx_table, false,
       "| Col1 | Col2 | Col3 |\n| --- | --- | --- |\n| a | b |  |\n|  |  | e |\n"},
      {"no rows uses headers", IrTable{"Cap", {"x|y"}, {}, false}, true,
       "### Cap\n| x\\|y |\n| --- |\n"},
      {"nothing at all", IrTable{}, true, "|\n|\n"},
      {"ragged rows stay ragged", IrTable{std::nullopt, {}, {{cell("h")}, {cell("1"), cell("2")}, {}}, false},
       true, "| h |\n| --- |\n| 1 | 2 |\n|\n"},
      {"paragraphs joined, pipes escaped",
       IrTable{std::nullopt, {"H"}, {{cell({para("a"), para("b|c")})}}, true}, false,
       "| H |\n| --- |\n| a<br>b\\|c |\n"},
      {"line breaks never split a row",
       IrTable{"two\nlines", {"h\r\nx"}, {{cell("l1\nl2\r\nl3\rl4")}, {cell({para({link("d\n", "t")})})}}, true},
       false, "### two lines\n| h<br>x |\n| --- |\n| l1<br>l2<br>l3<br>l4 |\n| [d<br>](t) |\n"},
  };
  for (const Case& c : cases) {
    RenderSettings s;
    s.use_first_row_as_header = c.first_row;
    std::string out;
    render_table_markdown(c.table, s, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(MarkdownRender, InlinesAndLinks) {
  struct Case {
    IrParagraph p;
    bool escape;
    const char* want;
  };
  // A link without a target shrinks to its display text, one without display text becomes an
  // autolink, and one with neither writes nothing. The escape flag covers the display text and the
  // target alike. Without it, pipes and line breaks pass through unchanged.
  const Case cases[] = {
      {para({IrInline{"a"}, link("b", "https://x.test/"), IrInline{"c"}}), false, "a[b](https://x.test/)c"},
      {para({link("shown", "")}), false, "shown"},
      {para({link("", "https://t/")}), false, "<https://t/>"},
      {para({link("", "")}), false, ""},
      {para({link("a|b", "u|v")}), true, "[a\\|b](u\\|v)"},
      {para("a|b\nc"), false, "a|b\nc"},
      {para({}), false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    render_inlines_markdown(c.p.inlines, c.escape, out);
    EXPECT_EQ(out, c.want);
  }
  EXPECT_EQ(escape_table_pipes("a\\|b|"), "a\\\\|b\\|");
}

TEST(MarkdownRender, DocxSections) {
  // Section names decide what counts as a header or footer: header1 and footer2 do, while head1
  // and Header1 do not, so the match is case-sensitive. The line break in the last name becomes a
  // space, which keeps the heading on one line.
  DocumentIr doc = docx({
      IrSection{"body", {para("a|b"), IrSeparator{}, para("x[^c7]")},
                {IrComment{"c7", "Ann", "Fix this"}, IrComment{"c8", "", "two\nlines | bar"}}},
      IrSection{"header1", {para("H")}, {IrComment{"c9", "", "gone"}}},
      IrSection{"head1", {para("kept")}, {}},
      IrSection{"Header1", {para("kept too")}, {}},
      IrSection{"footer2", {para("F")}, {}},
      IrSection{"foot\nnotes", {}, {}},
  });
  RenderSettings s = bare();
  // Leaving out a header section also leaves out its comments, so the text "gone" is missing here
  // and comes back once the setting is on.
  s.include_headers_footers = false;
  EXPECT_EQ(render_document_markdown(doc, s),
            "## Section: body\n\na|b\n---\n\nx[^c7]\n### Comments\n[^c7|Ann]: Fix this\n"
            "[^c8]: two<br>lines | bar\n\n"
            "\n## Section: head1\n\nkept\n"
            "\n## Section: Header1\n\nkept too\n"
            "\n## Section: foot notes\n\n");
  s.include_headers_footers = true;
  std::string all = render_document_markdown(doc, s);
  EXPECT_NE(all.find("\n## Section: header1\n\nH\n### Comments\n[^c9]: gone\n\n"), std::string::npos);
  EXPECT_NE(all.find("\n## Section: footer2\n\nF\n"), std::string::npos);
}

TEST(MarkdownRender, Slides) {
  // One paragraph repeating the title is left out of the body, ignoring outer spaces: of " A|B "
  // and "A|B" a single A|B remains. A link showing the title text is not taken for it and stays.
  IrSlide titled{1, "A|B",
                 {para(" A|B "), para("A|B"), para({IrInline{"x"}}), para({link("A|B", "u")})},
                 std::vector<IrParagraph>{para("n1"), para("n2")},
                 {IrComment{"1", "Bo|b", "c|d\ne"}}};
  // Notes that are present but empty give no Notes heading, just like absent notes.
  IrSlide link_first{2, "T", {para({link("T", "u")}), para("T"), para("T")}, std::vector<IrParagraph>{}, {}};
  IrSlide untitled{3, std::nullopt, {para("")}, std::nullopt, {}};
  // The heading turns the line break into a space, yet the paragraph with the original line break
  // is still recognised as the title and dropped.
  IrSlide broken_title{4, "Line 1\nLine 2", {para("Line 1\nLine 2"), para("rest")}, std::nullopt, {}};
  EXPECT_EQ(render_document_markdown(pptx({titled, link_first, untitled, broken_title}), bare()),
            "## Slide 1 - A\\|B\n\nA|B\nx\n[A|B](u)\n### Notes\nn1\nn2\n\n### Comments\n[^1|Bo\\|b]: c\\|d<br>e\n\n"
            "## Slide 2 - T\n\n[T](u)\nT\n"
            "## Slide 3\n\n\n"
            "## Slide 4 - Line 1 Line 2\n\nrest\n");
}

TEST(MarkdownRender, SheetsAndFormulas) {
  // An equals sign is added only where the formula lacks one, so =SUM and SUM render alike and ==X
  // keeps both signs. The sheet's hyperlink list has no output of its own.
  IrSheet sheet{"S1",
                {IrTable{std::nullopt, {"Col1"}, {{cell("v")}}, true}},
                {IrFormula{"A1", "=SUM(A1:A3)"}, IrFormula{"B2", "SUM(A1:A3)"}, IrFormula{"C3", "==X"}},
                {link("h", "t")}};
  IrSheet bare_sheet{"S2", {}, {}, {}};
  RenderSettings s = bare();
  EXPECT_EQ(render_document_markdown(xlsx({sheet, bare_sheet}), s),
            "## Sheet: S1\n\n| v |\n| --- |\n\nA1=`=SUM(A1:A3)`\nB2=`=SUM(A1:A3)`\nC3=`==X`\n\n"
            "## Sheet: S2\n\n");
  s.markdown_style = MarkdownStyle::human;
  // The same sheet twice shows that formula footnotes are numbered per sheet: the second one
  // starts again at f1.
  EXPECT_EQ(render_document_markdown(xlsx({sheet, sheet}), s),
            "## Sheet: S1\n\n| v |\n| --- |\n\n### Formulas\n[^f1]: A1 = `=SUM(A1:A3)`\n"
            "[^f2]: B2 = `=SUM(A1:A3)`\n[^f3]: C3 = `==X`\n\n"
            "## Sheet: S1\n\n| v |\n| --- |\n\n### Formulas\n[^f1]: A1 = `=SUM(A1:A3)`\n"
            "[^f2]: B2 = `=SUM(A1:A3)`\n[^f3]: C3 = `==X`\n\n");
  s.include_formulas = false;
  EXPECT_EQ(render_document_markdown(xlsx({sheet}), s), "## Sheet: S1\n\n| v |\n| --- |\n\n");
}

TEST(MarkdownRender, PdfPages) {
  // Page text gets a final newline only if it lacks one, so "a\n" and "b" end alike. An empty page
  // leaves just its heading.
  EXPECT_EQ(render_document_markdown(pdf({IrPdfPage{1, "a\n"}, IrPdfPage{2, ""}, IrPdfPage{3, "b"}}), bare()),
            "## Page: 1\n\na\n\n## Page: 2\n\n## Page: 3\n\nb\n\n");
}

// Rows are written as they are, so a hostile shape costs output linear in
// its cells rather than rows x widest row.
TEST(MarkdownRender, WideRowPlusManyShortRowsIsNotPadded) {
  IrTable t;
  t.rows.emplace_back(100000, IrCell{});
  for (int i = 0; i < 100000; ++i) t.rows.push_back({IrCell{}});
  std::string out;
  render_table_markdown(t, RenderSettings{}, out);
  // The first row serves as header: about 300,000 bytes for its cells and 600,000 for the
  // separator, plus 5 bytes for each of the 100,000 short rows, gives roughly 1.4 million. Padding
  // every row to 100,000 cells would take some 30 billion.
  EXPECT_LT(out.size(), 2'000'000u);
}

}  // namespace
}  // namespace tarnwick::core
