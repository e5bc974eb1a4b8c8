/*
 * Runs whole Markdown texts through parse_markdown_document and inspects the resulting document.
 * The kind comes from a comment at the very start or, failing that, from a heading; it decides
 * whether sections, sheets, slides or pages are filled. The tests check that choice first, then
 * the content rules of each kind, the properties, and finally inputs built to strain the parser.
 * Parses expected to succeed go through parse_ok, and blocks are compared as dump strings.
 */
#include "markdown/markdown_parser.hpp"

#include <gtest/gtest.h>

#include "ir_dump.hpp"
#include "markdown/dialect_patterns.hpp"

namespace tarnwick::markdown {
namespace {

using core::IrKind;
using testing::dump;

// A failed parse is recorded, but an empty document is returned and the test goes on. Callers
// therefore check sizes or use at() before they index.
core::DocumentIr parse_ok(std::string_view md) {
  auto r = parse_markdown_document(md);
  EXPECT_TRUE(r.has_value()) << md;
  return r ? std::move(r).value() : core::DocumentIr{};
}

TEST(MarkdownParser, CannotDetermineKind) {
  // An unknown kind in the comment is no error by itself: it leaves the kind open, and no heading
  // here settles it.
  for (std::string_view md : {"", "### A\n## Notes\n", "hello\n", "<!-- tarnwick: kind=odt -->\n"}) {
    auto r = parse_markdown_document(md);
    ASSERT_FALSE(r.has_value()) << md;
    EXPECT_EQ(format_markdown_parse_error(r.error()),
              "cannot determine document kind from markdown content");
  }
}

TEST(MarkdownParser, KindAndSettings) {
  struct Case {
    std::string_view md;
    IrKind kind;
    std::string first_block;  // dump of the first block of the first section or slide, or ""
  };
  // Without first_row_as_header the headers are synthetic; the values "yes" and "false" both turn
  // the first row into headers. Text right after "-->" is read as a line of its own. A heading can
  // fix the kind without opening anything: "## Sheet:x" gives Xlsx, although a sheet heading needs
  // a blank after the colon.
  const Case cases[] = {
      {"<!-- tarnwick: kind=docx profile=human -->\n\n## Section: body\n\nHello\n", IrKind::Docx,
       "p[\"Hello\"]"},
      // Upper-case kind value: the comment is ignored and the heading decides.
      {"<!-- tarnwick: kind=XLSX -->\n## Section: a\n\n| A |\n", IrKind::Docx,
       "table(h=[Col1]* rows=[[A]])"},
      {"<!-- tarnwick: kind=pptx first_row_as_header=yes -->\n## Slide 1\n| A |\n", IrKind::Pptx,
       "table(h=[A] rows=[])"},
      {"<!-- tarnwick: kind=pptx -->\n## Slide 1\n| A |\n", IrKind::Pptx,
       "table(h=[Col1]* rows=[[A]])"},
      {"<!--tarnwick:kind=pptx first_row_as_header=false-->## Slide 1\n| A |\n", IrKind::Pptx,
       "table(h=[A] rows=[])"},
      // Not on the first line, or behind a byte-order mark: ordinary text.
      {"x\n<!-- tarnwick: kind=pptx -->\n## Section: s\n", IrKind::Docx, ""},
      {"\xEF\xBB\xBF<!-- tarnwick: kind=pptx -->\n## Section: s\n", IrKind::Docx, ""},
      {"## Sheet:x\n## Section: s\n", IrKind::Xlsx, ""},
      {"## Page:\n", IrKind::Pdf, ""},
      {"## Slide x\n## Section: s\n", IrKind::Pptx, ""},
  };
  for (const Case& c : cases) {
    core::DocumentIr ir = parse_ok(c.md);
    EXPECT_EQ(ir.kind, c.kind) << c.md;
    std::string first;
    // The guards leave the string empty when there is no block, which is what the cases with ""
    // expect.
    if (!ir.sections.empty() && !ir.sections[0].blocks.empty()) first = dump(ir.sections[0].blocks[0]);
    if (!ir.slides.empty() && !ir.slides[0].blocks.empty()) first = dump(ir.slides[0].blocks[0]);
    EXPECT_EQ(first, c.first_block) << c.md;
  }
  core::DocumentIr xlsx = parse_ok("<!-- tarnwick: kind=xlsx -->");
  EXPECT_TRUE(xlsx.sheets.empty());
  // The page holder is set for the PDF kind even when there are no pages, and stays unset for
  // other kinds.
  EXPECT_FALSE(xlsx.pdf);
  core::DocumentIr pdf = parse_ok("<!-- tarnwick: kind=pdf -->");
  ASSERT_TRUE(pdf.pdf);
  EXPECT_TRUE(pdf.pdf->pages.empty());
}

TEST(MarkdownParser, FrontmatterPattern) {
  EXPECT_EQ(match_frontmatter("<!-- tarnwick: kind=docx a=b -->tail").value_or("-"), "kind=docx a=b");
  // At least one character must be captured, so a lone blank is returned, while blanks around real
  // settings are trimmed.
  EXPECT_EQ(match_frontmatter("<!-- tarnwick: -->").value_or("-"), " ");
  // For the same reason the first "-->" cannot close the comment here: it is captured itself, and
  // the later one closes.
  EXPECT_EQ(match_frontmatter("<!-- tarnwick:-->x-->").value_or("-"), "-->x");
  EXPECT_FALSE(match_frontmatter("<!-- tarnwick: kind=docx"));
  EXPECT_FALSE(match_frontmatter(" <!-- tarnwick: kind=docx -->"));
}

TEST(MarkdownParser, SectionsBlocksAndComments) {
  // Text before the first section is dropped. A repeated section name opens a second section
  // instead of extending the first, and "## Other" closes that one, so "z" ends up nowhere.
  core::DocumentIr ir = parse_ok(
      "intro text\n## Section: body\n\nSee [a](u) x\n---\n--- \n### Cap\n| A |\n|---|\n| 1 |\n"
      "after\n### Comments\nnot a comment\n[^c1|Ann]: Hi\n### Comments\n[^c2]: Yo\n"
      "## Section: body\n\n## Other\nz\n");
  ASSERT_EQ(ir.sections.size(), 2u);
  EXPECT_EQ(ir.sections[0].name, "body");
  // A rule must be exactly "---"; with a trailing blank it is a paragraph.
  EXPECT_EQ(dump(ir.sections[0].blocks),
            "p[\"See \" link(a>u) \" x\"] --- p[\"--- \"] table(cap=Cap h=[Col1]* rows=[[A],[1]]) "
            "p[\"after\"]");
  // A second comments block adds to the first, and a line in it that is no comment is skipped.
  ASSERT_EQ(ir.sections[0].comments.size(), 2u);
  EXPECT_EQ(ir.sections[0].comments[0].author, "Ann");
  EXPECT_EQ(ir.sections[0].comments[1].id, "c2");
  EXPECT_TRUE(ir.sections[1].blocks.empty());
}

TEST(MarkdownParser, CrlfGivesSameContent) {
  std::string lf = "## Section: body\n\nA [l](t)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(dump(parse_ok(lf).sections.at(0).blocks), dump(parse_ok(crlf).sections.at(0).blocks));
  // A lone CR is no line end.
  EXPECT_EQ(dump(parse_ok("## Section: s\na\rb\n").sections.at(0).blocks), "p[\"a\rb\"]");
}

TEST(MarkdownParser, Sheets) {
  core::DocumentIr ir = parse_ok(
      "## Sheet: Data \n\n| A |\n| 1 |\nA1=`=SUM(B1:B2)`\n### Formulas\nB1=`=1`\n| C1=`=2` |\n\n"
      "C2=`=3`\n## Sheet:x\n| z |\n");
  // "## Sheet:x" opens no sheet but does end "Data", so the table below it is not added there.
  ASSERT_EQ(ir.sheets.size(), 1u);
  const core::IrSheet& s = ir.sheets[0];
  EXPECT_EQ(s.name, "Data");
  ASSERT_EQ(s.tables.size(), 1u);
  std::string formulas;
  for (const auto& f : s.formulas) formulas += f.cell_ref + "=" + f.formula + ";";
  // In a formulas block a "|" line is no table; it is dropped as no formula.
  EXPECT_EQ(formulas, "A1=SUM(B1:B2);B1=1;C2=3;");

  core::DocumentIr human = parse_ok(
      "<!-- tarnwick: kind=xlsx profile=human -->\n## Sheet: S\nA1=`=1`\n[^f1]: B2 = `=2`\n");
  // In the human profile the bare A1 line is not a formula, so just the footnote form is left.
  ASSERT_EQ(human.sheets.at(0).formulas.size(), 1u);
  EXPECT_EQ(human.sheets[0].formulas[0].cell_ref, "B2");
}

TEST(MarkdownParser, Slides) {
  core::DocumentIr ir = parse_ok(
      "## Slide 3\nbody\n### Notes\nfirst\n### Notes\n\nsecond [l](u)\n### x\n### Comments\n"
      "[^c1]: hi\nplain\n"
      "## Slide 2 - A \\| B\n## Slide 7 - A - B\n### Notes\n"
      "## Slide 3 -\n## Slide x\n"
      "## Slide 99999999999999999999 - Big\n## Slide 4 - \n");
  // Seven headings follow the slide pattern more or less closely, but "## Slide 3 -" and "## Slide
  // x" open no slide, which leaves five.
  ASSERT_EQ(ir.slides.size(), 5u);
  EXPECT_EQ(ir.slides[0].number, 3u);
  EXPECT_FALSE(ir.slides[0].title);
  EXPECT_EQ(dump(ir.slides[0].blocks), "p[\"body\"]");
  ASSERT_TRUE(ir.slides[0].notes);
  // A later notes block replaces an earlier one, so "first" is gone. The heading "### x" ends the
  // notes.
  ASSERT_EQ(ir.slides[0].notes->size(), 1u);
  EXPECT_EQ(dump((*ir.slides[0].notes)[0]), "p[\"second \" link(l>u)]");
  EXPECT_EQ(ir.slides[0].comments.size(), 1u);
  EXPECT_EQ(ir.slides[1].title.value_or("-"), "A | B");
  EXPECT_FALSE(ir.slides[1].notes);
  // The title starts after the first " - "; later ones belong to it.
  EXPECT_EQ(ir.slides[2].title.value_or("-"), "A - B");
  // A notes heading with nothing below gives an empty list, which differs from having no notes, as
  // on the slide before.
  ASSERT_TRUE(ir.slides[2].notes);
  EXPECT_TRUE(ir.slides[2].notes->empty());
  // A number too large to hold becomes 0, and the slide is kept.
  EXPECT_EQ(ir.slides[3].number, 0u);
  // The title is present but empty; an absent one would show as "-".
  EXPECT_EQ(ir.slides[4].title.value_or("-"), "");
}

TEST(MarkdownParser, PdfPages) {
  std::string md = "<!-- tarnwick: kind=pdf -->\nlost\n## Page: 1\r\n\r\nA\r\n## Sub\r\nB\r\n\r\n"
                   "## Page: 2x\r\n## Page: 99999999999999999999\r\nC\r\n## Page: 3\r\n";
  core::DocumentIr ir = parse_ok(md);
  ASSERT_TRUE(ir.pdf);
  // An overflowing page number gives no page, unlike on slides. Its heading still ends page 1, and
  // its text "C" is dropped.
  ASSERT_EQ(ir.pdf->pages.size(), 2u);
  EXPECT_EQ(ir.pdf->pages[0].number, 1u);
  // Page text is kept raw, with its CRLF line ends and foreign headings; just the blank lines
  // around it are trimmed. "## Page: 2x" has no valid number and stays text.
  EXPECT_EQ(ir.pdf->pages[0].markdown, "A\r\n## Sub\r\nB\r\n\r\n## Page: 2x");
  EXPECT_EQ(ir.pdf->pages[1].number, 3u);
  EXPECT_EQ(ir.pdf->pages[1].markdown, "");
}

TEST(MarkdownParser, Properties) {
  struct Case {
    std::string_view md;
    std::string want;  // "k=v;" pairs, or "absent"
  };
  // In the human profile a line needs "- " and ": ", and splits at the first ": ", so the title is
  // "A: B". The block runs on past "### Formulas" and ends at "---" or a "## " heading. Otherwise
  // the first "properties:" line with pairs wins: "none" is passed over, "b" lacks "=" and is
  // dropped, and z=9 comes too late. Results are listed in key order.
  const Case cases[] = {
      {"<!-- tarnwick: kind=docx profile=human -->\n## Section: s\n### Document Properties\n"
       "- title: A: B\n-title: x\n- t:x\n- a: x \\| y\n### Formulas\n- b: 2\n---\n- c: 3\n",
       "a=x | y;b=2;title=A: B;"},
      {"<!-- tarnwick: kind=docx profile=human -->\n## Section: s\n### Document Properties\n"
       "- a: 1\n## Next\n- b: 2\n",
       "a=1;"},
      {"<!-- tarnwick: kind=docx -->\nproperties: none\nproperties: a=1; b; c=x=y; d=p\\|q\n"
       "properties: z=9\n## Section: s\n",
       "a=1;c=x=y;d=p|q;"},
      {"## Section: s\nproperties: a=1\n", "absent"},
      {"<!-- tarnwick: kind=docx -->\n## Section: s\n### Document Properties\n- a: 1\n", "absent"},
  };
  for (const Case& c : cases) {
    core::DocumentIr ir = parse_ok(c.md);
    std::string got = "absent";
    if (ir.properties) {
      got.clear();
      for (const auto& [k, v] : ir.properties->core) got += k + "=" + v + ";";
      EXPECT_TRUE(ir.properties->app.empty() && ir.properties->custom.empty());
    }
    EXPECT_EQ(got, c.want) << c.md;
  }
}

TEST(MarkdownParser, HostileInputParsesWithoutCrashing) {
  using namespace std::string_literals;
  // The case with a NUL needs the s suffix: built from a plain character pointer, the string would
  // stop at that NUL and the bytes after it would not be tested.
  const std::string cases[] = {
      std::string(10'000'000, 'x').insert(0, "## Section: s\n"),
      "## Section: s\n" + std::string(100000, '|'),
      "### a\n### b\n###\n",
      "## Section: s\n\0\x01[(\r\r[a](\n<http://\n"s,
      "## Section: s\r## Slide 1\r",
      "## Slide 1\n" + std::string(100000, '\n') + "### Notes",
  };
  // Whether a parse succeeds does not matter here, only that it returns, so the result is
  // discarded.
  for (const std::string& md : cases) (void)parse_markdown_document(md);
}

}  // namespace
}  // namespace tarnwick::markdown
