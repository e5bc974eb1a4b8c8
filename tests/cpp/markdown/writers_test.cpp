// The DOCX, XLSX and PPTX writers, fed IR built in code or parsed from Markdown.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "docx/docx_writer.hpp"
#include "markdown/create_document.hpp"
#include "opc/zip.hpp"
#include "pptx/pptx_writer.hpp"
#include "xlsx/xlsx_writer.hpp"

namespace tarnwick {
namespace {

// The names keep the archive order, which a map would lose. Looking up an absent part with []
// inserts an empty string, so tests for absence use count or the name list.
struct Package {
  std::vector<std::string> names;
  std::map<std::string, std::string> parts;
};

// A package that does not open is recorded as a failure and gives an empty result, so later
// comparisons fail instead of crashing. An unreadable entry throws from value().
Package unzip(const std::string& bytes) {
  Package p;
  auto archive = opc::ZipArchive::open(std::as_bytes(std::span(bytes.data(), bytes.size())));
  EXPECT_TRUE(archive.has_value());
  if (!archive) return p;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    p.names.push_back(*archive->name(i));
    p.parts[p.names.back()] = archive->read(i).value();
  }
  return p;
}

// The message asks for error() only after a failure, because a successful result holds no error to
// read.
Package create(std::string_view md, std::string_view format) {
  auto r = markdown::create_document_from_markdown(md, format);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  return r ? unzip(*r) : Package{};
}

// Works on the first occurrence of the opening text. If the closing text is absent, the length
// wraps to a huge number and substr cuts it at the end of the string, so the rest is returned. An
// absent opening text gives a marker that cannot be mistaken for an empty match.
std::string between(const std::string& s, std::string_view open, std::string_view close) {
  std::size_t a = s.find(open);
  if (a == std::string::npos) return "<missing>";
  a += open.size();
  return s.substr(a, s.find(close, a) - a);
}

core::IrParagraph para(std::string text) { return core::IrParagraph{{core::IrInline(std::move(text))}}; }

TEST(CreateDocument, ErrorsAndFormatNames) {
  struct Case {
    std::string_view md, format, error;
  };
  // The Markdown is parsed before the format is looked at: empty text with "odt" reports the parse
  // error. A refused format is quoted exactly as given, blanks and dot included.
  const Case cases[] = {
      {"", "docx", "failed to parse markdown: cannot determine document kind from markdown content"},
      {"", "odt", "failed to parse markdown: cannot determine document kind from markdown content"},
      {"## Section: a\n", "csv", "format must be one of: docx, xlsx, pptx (got csv)"},
      {"## Section: a\n", "", "format must be one of: docx, xlsx, pptx (got )"},
      {"## Section: a\n", " .PDF", "format must be one of: docx, xlsx, pptx (got  .PDF)"},
  };
  for (const Case& c : cases) {
    auto r = markdown::create_document_from_markdown(c.md, c.format);
    ASSERT_FALSE(r.has_value()) << c.format;
    EXPECT_EQ(r.error(), c.error);
  }
  // Surrounding blanks, a leading dot and letter case are ignored in a format name.
  for (std::string_view f : {" .DOCX ", "Docx", ".pptx", "XLSX"}) {
    EXPECT_TRUE(markdown::create_document_from_markdown("## Section: a\n", f).has_value()) << f;
  }
}

TEST(CreateDocument, OutputIsDeterministicAndCrlfBlind) {
  std::string md = "## Section: body\n\nA [l](u)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
  std::string crlf;
  for (char c : md) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Whole packages are compared byte by byte, so anything that varies between runs, such as the
  // current time in an archive entry, would break this. The same section text goes to all three
  // writers, since a format that does not match the kind is no error.
  for (std::string_view f : {"docx", "xlsx", "pptx"}) {
    auto a = markdown::create_document_from_markdown(md, f);
    auto b = markdown::create_document_from_markdown(md, f);
    auto c = markdown::create_document_from_markdown(crlf, f);
    EXPECT_EQ(*a, *b) << f;
    EXPECT_EQ(*a, *c) << f;
  }
}

TEST(DocxWriter, SectionChoiceAndEmptyBodies) {
  // Each section holds one paragraph with its own name, so the output shows which section was
  // written.
  auto body_of = [](std::vector<std::string> names) {
    core::DocumentIr ir;
    for (const std::string& n : names) ir.sections.push_back({n, {core::IrBlock(para(n))}, {}});
    Package p = unzip(docx::write_docx_document(ir).value());
    return between(p.parts["word/document.xml"], "<w:body>", "<w:sectPr/>");
  };
  auto runs = [](std::string t) { return R"(<w:p><w:r><w:t xml:space="preserve">)" + t + "</w:t></w:r></w:p>"; };
  // One section is written: "body" wherever it stands, otherwise the first. The match is exact, so
  // "Body" on the next line does not count and "intro" is taken. Without sections the body gets
  // one empty paragraph.
  EXPECT_EQ(body_of({"header1", "body"}), runs("body"));
  EXPECT_EQ(body_of({"intro", "outro", "Body"}), runs("intro"));
  EXPECT_EQ(body_of({}), "<w:p/>");

  // Markdown of another kind gives an empty body and no relationships part.
  Package p = create("## Sheet: S\n| a |\n", "docx");
  EXPECT_EQ(between(p.parts["word/document.xml"], "<w:body>", "<w:sectPr/>"), "<w:p/>");
  // The exact list shows that no relationships part for the document is written when there are no
  // links or comments.
  EXPECT_EQ(p.names, (std::vector<std::string>{"word/document.xml", "[Content_Types].xml", "_rels/.rels"}));
}

TEST(DocxWriter, TablesWithoutCellsWriteOnlyTheirCaption) {
  struct Case {
    std::string_view md;
    std::string body;
  };
  const std::string caption = R"(<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr><w:r><w:t xml:space="preserve">Notes</w:t></w:r></w:p>)";
  const std::string open = R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>)";
  // With the setting false the table has neither headers nor rows, so its caption is all that
  // remains.
  const Case cases[] = {
      {"<!-- tarnwick: kind=docx first_row_as_header=false -->\n## Section: body\n\n### Notes\n", caption},
      // Synthetic headers count for the width: one padded row under a one-column grid.
      {"## Section: body\n\n### Notes\n",
       caption + open + "<w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"},
  };
  for (const Case& c : cases) {
    Package p = create(c.md, "docx");
    EXPECT_EQ(between(p.parts["word/document.xml"], "<w:body>", "<w:sectPr/>"), c.body) << c.md;
  }
  EXPECT_EQ(open.size(), 88u);

  core::DocumentIr ir;
  // Three synthetic headers and no rows: nothing to put in a row, so no table.
  core::IrTable synthetic{std::nullopt, {"Col1", "Col2", "Col3"}, {}, true};
  ir.sections.push_back({"body", {core::IrBlock(synthetic)}, {}});
  Package p = unzip(docx::write_docx_document(ir).value());
  // The body is then wholly empty, unlike that of a document without sections, which gets an empty
  // paragraph.
  EXPECT_EQ(between(p.parts["word/document.xml"], "<w:body>", "<w:sectPr/>"), "");
}

TEST(DocxWriter, CommentIdsAndRelationshipNumbering) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> written;
  };
  // Numbers are kept when all ids of the document share one form, bare or with a leading "c", and
  // differ as numbers. One id that breaks this renumbers the whole list from 0, so a kept number
  // cannot collide with a new one.
  const Case cases[] = {
      {{"1", "5"}, {"1", "5"}},
      {{"c1", "5"}, {"0", "1"}},        // not a number: all renumbered
      {{"c3", "c10"}, {"3", "10"}},     // the DOCX reader's own form keeps its number
      {{"c3", "c03"}, {"0", "1"}},
      {{"note"}, {"0"}},
      {{"3", "03"}, {"0", "1"}},        // the same number twice
      {{"1234567890"}, {"0"}},          // beyond a 32-bit id
  };
  for (const Case& c : cases) {
    core::DocumentIr ir;
    core::IrSection s{"body", {}, {}};
    // The apostrophe in the author checks escaping inside an attribute, where it must become
    // &apos;.
    for (const std::string& id : c.ids) s.comments.push_back({id, "A'", "t"});
    ir.sections.push_back(s);
    Package p = unzip(docx::write_docx_document(ir).value());
    std::string starts, ends, refs, comments;
    for (const std::string& id : c.written) {
      starts += R"(<w:commentRangeStart w:id=")" + id + R"("/>)";
      ends += R"(<w:commentRangeEnd w:id=")" + id + R"("/>)";
      refs += R"(<w:r><w:commentReference w:id=")" + id + R"("/></w:r>)";
      comments += R"(<w:comment w:id=")" + id + R"(" w:author="A&apos;">)";
    }
    // The section has no blocks to anchor to. All range starts come first, then all range ends,
    // and the references share one added paragraph.
    EXPECT_EQ(between(p.parts["word/document.xml"], "<w:body>", "<w:sectPr/>"),
              starts + ends + "<w:p>" + refs + "</w:p>");
    std::string part = p.parts["word/comments.xml"];
    for (const std::string& id : c.written) {
      EXPECT_NE(part.find(R"(<w:comment w:id=")" + id + R"(" w:author="A&apos;">)"), std::string::npos);
    }
  }

  // Two links and a comment: rId1, rId2 hyperlinks, then rId3 comments; a link in a table cell counts.
  Package p = create("## Section: body\n[a](x) [b](y)\n| [c](z) |\n### Comments\n[^c1]: hi\n", "docx");
  const std::string& rels = p.parts["word/_rels/document.xml.rels"];
  // The link in the table cell is the third one and takes rId3, so the comments part moves on to
  // rId4. A writer that numbered paragraph links alone would give both the same id.
  EXPECT_NE(rels.find(R"(Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="z" TargetMode="External")"), std::string::npos);
  EXPECT_NE(rels.find(R"(Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>)"), std::string::npos);
}

TEST(Writers, CharactersXmlCannotCarry) {
  // Form feed, NUL-free controls and U+FFFF are dropped from DOCX and PPTX
  // text (and link targets); XLSX keeps them as _xHHHH_ escapes.
  std::string md = "## Section: body\n\nA\x0c" "B \x01<c>\xEF\xBF\xBF [l\x02](http://x/\x03)\n";
  // The literals above are split after \x0c because a hex escape swallows all hex digits that
  // follow, and "B" is one.
  Package d = create(md, "docx");
  // Dropping a character leaves the blanks around it: the blank before \x01 stays, and the blank
  // after U+FFFF becomes the end of the first run.
  EXPECT_EQ(between(d.parts["word/document.xml"], "<w:body>", "<w:sectPr/>"),
            R"(<w:p><w:r><w:t xml:space="preserve">AB &lt;c&gt; </w:t></w:r><w:hyperlink r:id="rId1"><w:r><w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr><w:t xml:space="preserve">l</w:t></w:r></w:hyperlink></w:p>)");
  EXPECT_NE(d.parts["word/_rels/document.xml.rels"].find(R"(Target="http://x/")"), std::string::npos);

  Package s = create("## Slide 1 - T\x0b\n\nA\x0c" "B\n### Notes\nn\x1f\n", "pptx");
  // The title shape is cut out so that the vertical tab is looked for in the title itself.
  EXPECT_EQ(between(s.parts["ppt/slides/slide1.xml"], "<p:ph type=\"title\"/>", "</p:sp>").find('\x0b'), std::string::npos);
  EXPECT_NE(s.parts["ppt/slides/slide1.xml"].find("<a:t>AB</a:t>"), std::string::npos);
  EXPECT_NE(s.parts["ppt/notesSlides/notesSlide1.xml"].find("<a:t>n</a:t>"), std::string::npos);

  Package x = create("## Sheet: S\x01[1]\n| a\x0c" "b | _x0041_ | \xEF\xBF\xBE |\n", "xlsx");
  // The text _x0041_ already looks like an escape and would be read back as "A". Writing its first
  // underscore as _x005F_ keeps it literal.
  EXPECT_EQ(between(x.parts["xl/sharedStrings.xml"], "uniqueCount=\"3\">", "</sst>"),
            "<si><t>a_x000C_b</t></si><si><t>_x005F_x0041_</t></si><si><t>_xFFFE_</t></si>");
  // Sheet names do not use these escapes: the control character is dropped, and both brackets
  // become underscores.
  EXPECT_NE(x.parts["xl/workbook.xml"].find(R"(<sheet name="S_1_" sheetId="1")"), std::string::npos);
}

TEST(XlsxWriter, NumberTest) {
  struct Case {
    std::string_view text;
    bool number;
  };
  // A zero followed by anything but a point makes the text no number, so "007" keeps its zeros as
  // text; a leading "+" lifts that rule. A value too large for a double is refused, while one too
  // small, such as 1e-999, is accepted. Blanks, group separators, hex and non-ASCII digits are
  // refused.
  const Case cases[] = {
      {"12", true},    {"-3.5", true},     {"1e3", true},   {"0", true},      {"0.5", true},
      {"+007", true},  {"-0", true},       {"-0.25", true}, {".5", true},     {"5.", true},
      {"1E-5", true},  {"1e-999", true},   {"007", false},  {"-01", false},   {"00", false},
      {"0e5", false},  {"nan", false},     {"inf", false},  {"-Infinity", false},
      {"1e999", false}, {"-1e999", false}, {" 1", false},   {"1 ", false},    {"1,000", false},
      {".", false},    {"e5", false},      {"1e", false},   {"+", false},     {"", false},
      {"0x10", false}, {"1e+", false},     {"١٢", false},
  };
  for (const Case& c : cases) EXPECT_EQ(xlsx::is_numeric_cell_text(c.text), c.number) << c.text;
}

TEST(XlsxWriter, ColumnsCellsAndLayout) {
  // Indexes start at 0 and the letters have no zero digit, so "AA" follows "Z". For 27, the
  // remainder 1 gives "B" and 27 / 26 - 1 = 0 gives "A". XFD is the last of 16384 columns.
  const std::pair<std::size_t, std::string_view> letters[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [i, want] : letters) EXPECT_EQ(xlsx::column_letters(i), want);

  xlsx::SharedStringTable strings;
  xlsx::FormulaMap formulas{{"B2", "SUM(A1:A2)&\"<\""}};
  std::string out;
  // Rows count from 1 and columns from 0, so (2, 1) is B2. A formula cell with empty text is typed
  // as a string with an empty value; with "3" it carries a plain number.
  xlsx::write_xlsx_cell(out, 2, 1, "", strings, formulas);
  xlsx::write_xlsx_cell(out, 2, 1, "3", strings, formulas);
  xlsx::write_xlsx_cell(out, 2, 0, "", strings, formulas);
  // The first text takes shared index 0, and the same text in A3 reuses it. The empty A2 before it
  // adds no string.
  xlsx::write_xlsx_cell(out, 2, 0, "x", strings, formulas);
  xlsx::write_xlsx_cell(out, 3, 0, "x", strings, formulas);
  EXPECT_EQ(out,
            R"(<c r="B2" t="str"><f>SUM(A1:A2)&amp;"&lt;"</f><v></v></c>)"
            R"(<c r="B2"><f>SUM(A1:A2)&amp;"&lt;"</f><v>3</v></c>)"
            R"(<c r="A2"/><c r="A2" t="s"><v>0</v></c><c r="A3" t="s"><v>0</v></c>)");

  // Two tables with real headers: rows 1-3, row 4 left out, rows 5-7; a later
  // formula for a cell replaces an earlier one; one outside the tables is dropped.
  Package p = create(
      "<!-- tarnwick: kind=xlsx first_row_as_header=false -->\n## Sheet: S\n"
      "| h | i |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n| j |\n|---|\n| 5 |\n| 6 |\n"
      "B2=`=1`\nB2=`=2`\nZ99=`=9`\n",
      "xlsx");
  const std::string& sheet = p.parts["xl/worksheets/sheet1.xml"];
  std::string rows;
  // The opening text is 8 characters long, so at + 8 is where the row number starts. Searching
  // again from at + 1 moves past the current match.
  for (std::size_t at = sheet.find("<row r=\""); at != std::string::npos; at = sheet.find("<row r=\"", at + 1)) {
    rows += sheet.substr(at + 8, sheet.find('"', at + 8) - at - 8) + ",";
  }
  EXPECT_EQ(rows, "1,2,3,5,6,7,");
  // The formula is the later of the two for B2, while the value is the table cell's own text, the
  // 2 in the first data row.
  EXPECT_NE(sheet.find(R"(<c r="B2"><f>2</f><v>2</v></c>)"), std::string::npos);
  EXPECT_EQ(sheet.find("Z99"), std::string::npos);
  // Just the headers h, i and j are shared strings; the numbers are written into their cells.
  EXPECT_NE(p.parts["xl/sharedStrings.xml"].find(R"(count="3" uniqueCount="3")"), std::string::npos);

  // A cell of two paragraphs is one text with a line feed; ten equal texts share one entry.
  Package q = create("## Sheet: S\n| a<br>b | r | r | r | r | r | r | r | r | r | r |\n", "xlsx");
  // The synthetic header is not written, or its text would be a third entry.
  EXPECT_EQ(between(q.parts["xl/sharedStrings.xml"], "uniqueCount=\"2\">", "</sst>"),
            "<si><t>a\nb</t></si><si><t>r</t></si>");
}

TEST(XlsxWriter, SheetNamesAreValidAndUnique) {
  auto names_of = [](std::vector<std::string> in) {
    std::vector<core::IrSheet> sheets;
    for (std::string& n : in) sheets.push_back(core::IrSheet{std::move(n), {}, {}, {}});
    return xlsx::workbook_sheet_names(sheets);
  };
  using V = std::vector<std::string>;
  // Names are compared without regard to case, but keep their own spelling. "data" becomes "data
  // (2)", so the number goes up to 3 for "DATA", and the input "Data (2)" now collides itself and
  // gets a suffix of its own.
  EXPECT_EQ(names_of({"Data", "data", "DATA", "Data (2)"}), (V{"Data", "data (2)", "DATA (3)", "Data (2) (2)"}));
  // An empty name becomes "Sheet1". Characters not allowed in sheet names turn into underscores,
  // as do apostrophes at either end.
  EXPECT_EQ(names_of({"", "a[b]:c*d?e/f\\g", "'q'"}), (V{"Sheet1", "a_b__c_d_e_f_g", "_q_"}));
  // Case is ignored beyond ASCII too: these are the upper and lower case forms of one letter.
  EXPECT_EQ(names_of({"\xC3\x9C" "bersicht", "\xC3\xBC" "bersicht"}), (V{"\xC3\x9C" "bersicht", "\xC3\xBC" "bersicht (2)"}));
  // The suffix has to fit within the 31 units, so the stem is cut to 27 characters before the 4 of
  // " (2)" are added.
  EXPECT_EQ(names_of({std::string(40, 'x'), std::string(40, 'x')}),
            (V{std::string(31, 'x'), std::string(27, 'x') + " (2)"}));
  // 31 UTF-16 units: a character beyond the BMP counts twice.
  std::string emoji = "\xF0\x9F\x98\x80";
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += emoji;
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += emoji;
  // Sixteen of these characters need 32 units, one too many. Cutting at 31 would split a pair, so
  // the name stops at fifteen characters, or 30 units.
  EXPECT_EQ(names_of({sixteen}), (V{fifteen}));

  // No sheets at all: one empty Sheet1.
  Package p = create("<!-- tarnwick: kind=docx -->\n## Section: s\n", "xlsx");
  EXPECT_NE(p.parts["xl/workbook.xml"].find(R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"), std::string::npos);
  EXPECT_EQ(p.parts["xl/worksheets/sheet1.xml"].find("<row"), std::string::npos);
}

TEST(XlsxWriter, GridLimitsAreErrors) {
  core::DocumentIr ir;
  ir.kind = core::IrKind::Xlsx;
  // One cell more than the 16384 columns of a worksheet. The error names the sheet and row, so a
  // user can find the table.
  core::IrTable wide{std::nullopt, {}, {std::vector<core::IrCell>(16385)}, true};
  ir.sheets.push_back({"W", {wide}, {}, {}});
  auto r = xlsx::write_xlsx_workbook(ir);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "XML parse error: worksheet 'W' row 1 has more than 16384 columns");

  // Exactly the row limit, which must still succeed. The rows hold no cells, which keeps the test
  // cheap.
  core::IrTable tall{std::nullopt, {}, std::vector<std::vector<core::IrCell>>(1048576), true};
  ir.sheets[0].tables = {tall};
  EXPECT_TRUE(xlsx::write_xlsx_workbook(ir).has_value());
  // A second table on the same sheet needs rows below the first, where none are left, so the limit
  // applies to the sheet and not to a single table.
  ir.sheets[0].tables.push_back(core::IrTable{std::nullopt, {}, {{}}, true});
  r = xlsx::write_xlsx_workbook(ir);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "XML parse error: worksheet 'W' needs more than 1048576 rows");
}

TEST(PptxWriter, SlidesShapesAndRelationships) {
  core::DocumentIr ir;
  core::IrSlide a;
  a.title = "Intro";
  // The first paragraph equals the title once its blanks are trimmed, so it is left out of the
  // body. The second also equals the title but stays, because just the first block is compared.
  a.blocks = {core::IrBlock(para(" Intro ")), core::IrBlock(para("Intro"))};
  core::IrSlide b;  // neither title nor blocks
  core::IrSlide c;
  c.title = "T";
  // The table has a caption, real headers and a cell of two paragraphs, to show how each becomes
  // text on a slide.
  c.blocks = {core::IrBlock(core::IrTable{
                  "Cap", {"Name", "Qty"}, {{core::IrCell{{para("Apple"), para("x")}}, core::IrCell{{para("3")}}}}, false}),
              core::IrBlock(para("T"))};
  // Notes are present but empty, which must not create a notes part.
  c.notes = std::vector<core::IrParagraph>{};
  ir.slides = {a, b, c};
  Package p = unzip(pptx::write_pptx_presentation(ir).value());

  const std::string& s1 = p.parts["ppt/slides/slide1.xml"];
  EXPECT_NE(s1.find(R"(<p:cNvPr id="3" name="Content 3"/>)"), std::string::npos);
  EXPECT_EQ(between(s1, R"(name="Content 3"/>)", "</p:spTree>"),
            R"(<p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph idx="1"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="457200" y="1600200"/><a:ext cx="8229600" cy="3268662"/></a:xfrm></p:spPr><p:txBody><a:bodyPr><a:normAutofit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>Intro</a:t></a:r></a:p></p:txBody></p:sp>)");
  // A slide without title and blocks has an empty shape tree, with no placeholder boxes.
  EXPECT_EQ(between(p.parts["ppt/slides/slide2.xml"], "<p:grpSpPr/>", "</p:spTree>"), "");
  // Uses count because [] would insert the part and hide its absence.
  EXPECT_EQ(p.parts.count("ppt/notesSlides/notesSlide3.xml"), 0u);
  const std::string& s3 = p.parts["ppt/slides/slide3.xml"];
  // A table becomes lines of text: caption and headers in bold, cells joined with " | ", and the
  // paragraphs of one cell joined with a blank, as in "Apple x".
  EXPECT_NE(s3.find(R"(<a:p><a:r><a:rPr lang="en-US" b="1"/><a:t>Cap</a:t></a:r></a:p><a:p><a:r><a:rPr lang="en-US" b="1"/><a:t>Name | Qty</a:t></a:r></a:p><a:p><a:r><a:rPr lang="en-US"/><a:t>Apple x | 3</a:t></a:r></a:p>)"), std::string::npos);
  // A first block that is a table keeps every block, the title-like paragraph included.
  EXPECT_NE(s3.find(R"(<a:t>T</a:t></a:r></a:p></p:txBody>)"), std::string::npos);
  // Slide ids start at 256, the lowest value the format allows, and their relationships start at
  // rId2. Both follow the slide order.
  EXPECT_NE(p.parts["ppt/presentation.xml"].find(
                R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId3"/><p:sldId id="258" r:id="rId4"/></p:sldIdLst>)"),
            std::string::npos);
  // Comparing the whole content shows that the layout is the one relationship of a slide without
  // links or notes.
  EXPECT_EQ(between(p.parts["ppt/slides/_rels/slide2.xml.rels"], "relationships\">", "</Relationships>"),
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" Target="../slideLayouts/slideLayout1.xml"/>)");

  // Without a link in the body the notes relationship is rId2; a link in the notes gets its own part.
  Package q = create("## Slide 1\nx\n### Notes\nsee [n](http://n)\n", "pptx");
  EXPECT_NE(q.parts["ppt/slides/_rels/slide1.xml.rels"].find(R"(Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide")"), std::string::npos);
  // Relationship ids belong to their part, so numbering starts again at rId1 for the notes.
  EXPECT_NE(q.parts["ppt/notesSlides/_rels/notesSlide1.xml.rels"].find(R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="http://n" TargetMode="External")"), std::string::npos);

  // No slides: master, layout, their relationships and an empty slide list.
  Package e = create("## Section: s\n", "pptx");
  // The exact count would reveal a stray slide or notes part.
  EXPECT_EQ(e.names.size(), 8u);
  EXPECT_NE(e.parts["ppt/presentation.xml"].find("<p:sldIdLst></p:sldIdLst>"), std::string::npos);
}

// Every box lies inside the slide, and a body too long for its box starts
// shrunk, so an office program shows all of it on the slide.
TEST(PptxWriter, BoxesFitTheSlide) {
  core::IrSlide slide;
  slide.title = "A title";
  // Forty long paragraphs are far more than the body box holds at full size, which forces the font
  // to shrink.
  for (int i = 0; i < 40; ++i) {
    slide.blocks.emplace_back(para("A line of body text that is long enough to wrap once on a slide, " + std::to_string(i)));
  }
  core::DocumentIr ir;
  ir.slides = {slide};
  core::IrSlide short_slide;
  short_slide.blocks.emplace_back(para("short"));
  ir.slides.push_back(short_slide);
  Package p = unzip(pptx::write_pptx_presentation(ir).value());

  const std::string& pres = p.parts["ppt/presentation.xml"];
  // The height is read from the output, so the check follows the slide size. If the pattern were
  // absent, stol would throw on "<missing>" and fail the test.
  const long slide_cy = std::stol(between(pres, R"(<p:sldSz cx="9144000" cy=")", R"(")"));
  const std::string& s1 = p.parts["ppt/slides/slide1.xml"];
  std::size_t at = 0;
  int boxes = 0;
  while ((at = s1.find("<a:off x=", at)) != std::string::npos) {
    // Cutting out one box keeps the searches below from running into the next. The offset comes
    // before the extent, so the first y=" is the position, although cy=" contains the same text.
    const std::string box = s1.substr(at, s1.find("</a:xfrm>", at) - at);
    const long y = std::stol(between(box, R"(y=")", R"(")"));
    const long cy = std::stol(between(box, R"(cy=")", R"(")"));
    EXPECT_LE(y + cy, slide_cy) << box;
    ++boxes;
    // Without this step the next search would find the same box again and the loop would not end.
    ++at;
  }
  // A title and a body box. The count also proves that the loop ran, since its checks would pass
  // unnoticed with no box found.
  EXPECT_EQ(boxes, 2);
  const long scale = std::stol(between(s1, R"(<a:normAutofit fontScale=")", R"(")"));
  // The scale is in thousandths of a percent, so the text must start at no less than 25 % and
  // below 60 % of its size.
  EXPECT_GE(scale, 25000);
  EXPECT_LT(scale, 60000);
  // Text that fits gets no scale at all, so short slides keep the full font size.
  EXPECT_NE(p.parts["ppt/slides/slide2.xml"].find("<a:bodyPr><a:normAutofit/></a:bodyPr>"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
