// The workbook-level readers: sheet list and names, Markdown, tables IR.
#include <gtest/gtest.h>

#include "core/ir_json.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx_fixture.hpp"

namespace tarnwick::xlsx {
namespace {

using namespace testing;

// Only A1 and B2 are filled, so the 2 by 2 grid has gaps at B1 and A2 that the readers must fill
// with empty cells.
const std::string kX1Data =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
    "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>y</t></is></c></row>";

std::string x1() { return xlsx({{"Data", kX1Data}}, {shared_strings({"x"})}); }

// A failed conversion is recorded as a nonfatal failure and yields an empty string, so the
// caller's own comparison still runs and the error text is in the log.
std::string markdown(const std::string& zip, core::RenderSettings settings = {}) {
  auto md = render_xlsx_markdown(as_bytes(zip), settings);
  EXPECT_TRUE(md) << (md ? "" : md.error().display());
  return md ? *md : std::string();
}

// An unexpected success comes back as a marker string, so the caller's comparison fails with a
// readable message and error() is not called on a good result.
std::string error_of_markdown(const std::string& zip) {
  auto md = render_xlsx_markdown(as_bytes(zip), {});
  return md ? "(no error)" : md.error().display();
}

// Takes just the first inline of the first content block of each cell, which must hold plain text.
// The at() calls and std::get throw on another shape, so a cell without content fails the test
// instead of passing as empty.
std::vector<std::string> texts(const core::IrSheet& sheet, std::size_t row) {
  std::vector<std::string> out;
  for (const auto& cell : sheet.tables.at(0).rows.at(row)) {
    out.push_back(std::get<0>(cell.content.at(0).inlines.at(0)));
  }
  return out;
}

// Listing names is more forgiving than converting: broken or foreign input gives the names that
// could be read, and only an archive that can't be opened is an error.
TEST(SheetNames, LenientAndPrefixAware) {
  auto names = read_sheet_names(as_bytes(xlsx({{"Data", ""}, {"A&amp;B", ""}, {"Hidden", ""}})));
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Data", "A&B", "Hidden"}));
  // "Two" has no relationship id and still counts, since only names are wanted. The third tag is
  // cut off inside its attribute, so it is dropped without an error.
  const std::string wb =
      "<workbook><sheets><sheet name=\"One\" r:id=\"rId1\"/><sheet name=\"Two\"/>"
      "<sheet name=\"Th";
  EXPECT_EQ(parse_sheet_names(wb), (std::vector<std::string>{"One", "Two"}));
  // The x: prefix is ignored when matching, but the rest of the name must match in full, so
  // sheetsX is not taken for a sheet.
  EXPECT_EQ(parse_sheet_names("<x:workbook><x:sheets><x:sheet name=\"P\" r:id=\"rId1\"/>"
                              "<sheetsX name=\"no\"/></x:sheets></x:workbook>"),
            (std::vector<std::string>{"P"}));
  // An entity that can't be resolved stays in the name as written.
  EXPECT_EQ(parse_sheet_names("<workbook><sheet name=\"a&bogus;\"/></workbook>"),
            (std::vector<std::string>{"a&bogus;"}));
  // A readable ZIP without a workbook part gives an empty list here, while the Markdown converter
  // reports the missing part for the same archive.
  auto none = read_sheet_names(as_bytes(zip_of({{"word/document.xml", "<w/>"}})));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  std::string junk = "junk";
  auto bad = read_sheet_names(as_bytes(junk));
  ASSERT_FALSE(bad);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the message open.
  EXPECT_EQ(bad.error().display().rfind("ZIP error: ", 0), 0u);
}

TEST(SheetList, PrefixedWorkbookConverts) {
  // Neither the row nor the cell has an r attribute, so their place has to come from their order:
  // the value lands in the first row and column.
  Parts parts = workbook_parts({{"P", "<row><c t=\"inlineStr\"><is><t>v</t></is></c></row>"}});
  for (auto& [name, data] : parts) {
    if (name == "xl/workbook.xml") {
      // The relationship namespace is bound to rel instead of the usual r, so the id can't be
      // found by looking for the literal name r:id. The value rId1 still resolves through the
      // untouched relationships part.
      data = "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<x:sheets><x:sheet name=\"P\" sheetId=\"1\" rel:id=\"rId1\"/></x:sheets>"
             "</x:workbook>";
    }
  }
  auto doc = build_xlsx_tables_ir(as_bytes(zip_of(parts)), false, false, false);
  ASSERT_TRUE(doc) << doc.error().display();
  ASSERT_EQ(doc->sheets.size(), 1u);
  EXPECT_EQ(doc->sheets[0].name, "P");
  EXPECT_EQ(texts(doc->sheets[0], 0), std::vector<std::string>{"v"});
}

TEST(SheetList, Errors) {
  EXPECT_EQ(error_of_markdown(zip_of({{"word/document.xml", "<w/>"}})),
            "Missing required part: xl/workbook.xml");
  Parts parts = workbook_parts({{"S", ""}});
  for (auto& [name, data] : parts) {
    if (name == "xl/workbook.xml") {
      // The relationships part defines only rId1, so rId9 has no target. The entry without an id
      // must not change which error is reported.
      data = std::string("<workbook ") + kNsR + "><sheets><sheet name=\"S\" r:id=\"rId9\"/>"
             "<sheet name=\"no id\"/></sheets></workbook>";
    }
  }
  EXPECT_EQ(error_of_markdown(zip_of(parts)), "XML parse error: Missing target for rId9");
  // The first sheet is complete and resolvable, yet the cut-off second tag fails the whole
  // conversion. parse_sheet_names accepts the same kind of damage.
  for (auto& [name, data] : parts) {
    if (name == "xl/workbook.xml") data = "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/><sh";
  }
  EXPECT_EQ(error_of_markdown(zip_of(parts)).rfind("XML parse error: ", 0), 0u);
}

TEST(TablesIr, TwoCellSheetJsonExactly) {
  auto doc = build_xlsx_tables_ir(as_bytes(x1()), false, false, false);
  ASSERT_TRUE(doc);
  // With synthetic headers, Col1 and Col2 are made up and "x" stays in the first data row. Gaps
  // are written as an empty Text inline, not as an empty content list.
  EXPECT_EQ(core::write_ir_json(*doc),
            "{\"kind\":\"Xlsx\",\"properties\":null,\"sheets\":[{\"name\":\"Data\",\"tables\":[{"
            "\"caption\":\"Table 1 (rows 1\u20132, cols A\u2013B)\",\"headers\":[\"Col1\",\"Col2\"],"
            "\"rows\":[[{\"content\":[{\"inlines\":[{\"Text\":\"x\"}]}]},{\"content\":[{"
            "\"inlines\":[{\"Text\":\"\"}]}]}],[{\"content\":[{\"inlines\":[{\"Text\":\"\"}]}]},"
            "{\"content\":[{\"inlines\":[{\"Text\":\"y\"}]}]}]],\"synthetic_headers\":true}],"
            "\"formulas\":[],\"hyperlinks\":[]}],\"slides\":[],\"sections\":[]}");
  // Turning on the third argument must leave the output unchanged, so the earlier document serves
  // as the expected value.
  auto streamed = build_xlsx_tables_ir(as_bytes(x1()), false, true, false);
  ASSERT_TRUE(streamed);
  EXPECT_EQ(core::write_ir_json(*streamed), core::write_ir_json(*doc));
}

TEST(TablesIr, StyleAwareValuesAndDates) {
  // The s attributes index the sample styles: 1 is the date format 14, 2 the percent format 10, 3
  // the grouped format 4 and 4 the custom format 164. H1 asks for shared string 7 while the table
  // has one entry, so its raw index is expected as text.
  const std::string row =
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"B1\" s=\"2\"><v>0.1234</v></c>"
      "<c r=\"C1\" s=\"3\"><v>-1234567.891</v></c><c r=\"D1\" s=\"0\"><v> 12 </v></c>"
      "<c r=\"E1\" s=\"4\"><v>1.5</v></c><c r=\"F1\" t=\"b\"><v>1</v></c>"
      "<c r=\"G1\" t=\"e\"><v>#N/A</v></c><c r=\"H1\" t=\"s\"><v>7</v></c></row>";
  std::string zip = xlsx({{"S", row}}, {shared_strings({"x"}), sample_styles()});
  auto styled = build_xlsx_tables_ir(as_bytes(zip), true, false, false);
  ASSERT_TRUE(styled);
  EXPECT_EQ(texts(styled->sheets[0], 0),
            (std::vector<std::string>{"2023-03-15", "12.34%", "-1,234,567.89", " 12 ", "1.50",
                                      "true", "#N/A", "7"}));
  // Without styling, numbers keep their source digits, but the date is still converted: a bare
  // 45000 would not be recognizable as a day.
  auto plain = build_xlsx_tables_ir(as_bytes(zip), false, false, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(texts(plain->sheets[0], 0),
            (std::vector<std::string>{"2023-03-15", "0.1234", "-1234567.891", " 12 ", "1.5",
                                      "true", "#N/A", "7"}));
  // In the 1904 date system serial 0 is 1 January 1904, so this result shows that the workbook
  // flag reaches the cell formatting.
  std::string zip1904 = xlsx({{"S", "<c r=\"A1\" s=\"1\"><v>0</v></c>"}}, {sample_styles()},
                             "<workbookPr date1904=\"TRUE\"/>");
  auto d1904 = build_xlsx_tables_ir(as_bytes(zip1904), true, false, false);
  ASSERT_TRUE(d1904);
  EXPECT_EQ(texts(d1904->sheets[0], 0), std::vector<std::string>{"1904-01-01"});
}

TEST(TablesIr, EmptyAndMissingSheetsAndProperties) {
  Parts parts = workbook_parts({{"Empty", ""}, {"Gone", ""}},
                               {{"docProps/core.xml",
                                 "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\">"
                                 "<dc:title> Budget </dc:title><dc:subject/></cp:coreProperties>"}});
  // The second sheet stays listed but loses its part. It must convert like the empty first sheet
  // instead of failing the document.
  std::erase_if(parts, [](const auto& p) { return p.first == "xl/worksheets/sheet2.xml"; });
  auto doc = build_xlsx_tables_ir(as_bytes(zip_of(parts)), false, false, true);
  ASSERT_TRUE(doc) << doc.error().display();
  ASSERT_EQ(doc->sheets.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& table = doc->sheets[i].tables.at(0);
    // Table numbers run on across sheets, so the second sheet holds Table 2. A sheet without cells
    // still gives a 1 by 1 grid with one empty cell.
    EXPECT_EQ(table.caption, "Table " + std::to_string(i + 1) + " (rows 1\u20131, cols A\u2013A)");
    EXPECT_EQ(texts(doc->sheets[i], 0), std::vector<std::string>{""});
  }
  ASSERT_TRUE(doc->properties);
  // The title is trimmed, and the empty subject is left out instead of being stored as an empty
  // value.
  EXPECT_EQ(doc->properties->core, (core::IrPropertyMap{{"dc:title", "Budget"}}));
  EXPECT_TRUE(doc->properties->app.empty());
  EXPECT_TRUE(doc->properties->custom.empty());
}

TEST(Markdown, TwoCellSheet) {
  const std::string table = "## Sheet: Data\n\n### Table 1 (rows 1\u20132, cols A\u2013B)\n";
  // By default the first row becomes the header, so "x" stands above the separator and only the
  // second row is left as body.
  EXPECT_EQ(markdown(x1()),
            "<!-- tarnwick: kind=xlsx profile=compact first_row_as_header=true formulas=true "
            "headers_footers=true properties=false -->\n\n" +
                table + "| x |  |\n| --- | --- |\n|  | y |\n\n");
  // With the header option off, generated names fill the header and both rows move to the body.
  // The caption still counts 2 rows, so the generated header is not part of the range.
  core::RenderSettings plain;
  plain.include_frontmatter = false;
  plain.use_first_row_as_header = false;
  EXPECT_EQ(markdown(x1(), plain),
            table + "| Col1 | Col2 |\n| --- | --- |\n| x |  |\n|  | y |\n\n");
}

// Empty sheets take up a table number too: A and B use 1 and 2, so C starts at 3. A workbook
// without sheets gives no text at all once the front matter is off.
TEST(Markdown, EmptySheetsAndNumbering) {
  core::RenderSettings s;
  s.include_frontmatter = false;
  EXPECT_EQ(markdown(xlsx({{"A", ""}, {"B", ""}, {"C", "<c r=\"A1\"><v>1</v></c>"}}), s),
            "## Sheet: A\n\n### Table 1 (rows 1\u20131, cols A\u2013A)\n|  |\n| --- |\n\n"
            "## Sheet: B\n\n### Table 2 (rows 1\u20131, cols A\u2013A)\n|  |\n| --- |\n\n"
            "## Sheet: C\n\n### Table 3 (rows 1\u20131, cols A\u2013A)\n| 1 |\n| --- |\n\n");
  EXPECT_EQ(markdown(xlsx({}), s), "");
}

TEST(Markdown, FormulasInBothProfiles) {
  // The only row is row 4, yet the caption says rows 1–1: it counts grid rows, while the formula
  // list keeps the sheet references A4 and B4. B4 has an empty value, so the compact profile trims
  // column B but still lists its formula.
  const std::string data =
      "<row r=\"4\"><c r=\"A4\"><f>SUM(A1:A3)</f><v>6</v></c><c r=\"B4\"><f>B1*2</f><v/></c></row>";
  core::RenderSettings s;
  s.include_frontmatter = false;
  EXPECT_EQ(markdown(xlsx({{"F", data}}), s),
            "## Sheet: F\n\n### Table 1 (rows 1\u20131, cols A\u2013A)\n| 6 |\n| --- |\n\n"
            "A4=`=SUM(A1:A3)`\nB4=`=B1*2`\n\n");
  // The human profile keeps the empty column B, so the caption grows to A–B, and the formulas
  // become numbered footnotes under their own heading.
  s.markdown_style = core::MarkdownStyle::human;
  EXPECT_EQ(markdown(xlsx({{"F", data}}), s),
            "## Sheet: F\n\n### Table 1 (rows 1\u20131, cols A\u2013B)\n| 6 |  |\n| --- | --- |\n\n"
            "### Formulas\n[^f1]: A4 = `=SUM(A1:A3)`\n[^f2]: B4 = `=B1*2`\n\n");
  s.include_formulas = false;
  EXPECT_EQ(markdown(xlsx({{"F", data}}), s).find("Formulas"), std::string::npos);
}

TEST(Markdown, CellsStayOnTheirRow) {
  core::RenderSettings s;
  s.include_frontmatter = false;
  // The pipe would end the table cell and a line break would end the row, so the first is escaped
  // and the second becomes a br tag. CRLF must give one break, not two. Column AA is the 27th,
  // which covers two-letter names in the caption.
  std::string data = "<c r=\"A1\" t=\"inlineStr\"><is><t>a|b</t></is></c>"
                     "<c r=\"AA1\" t=\"inlineStr\"><is><t>line 1\nline 2\r\nline 3</t></is></c>";
  std::string md = markdown(xlsx({{"S", data}}), s);
  EXPECT_NE(md.find("cols A\u2013AA)"), std::string::npos);
  EXPECT_NE(md.find("| a\\|b |"), std::string::npos);
  EXPECT_NE(md.find("| line 1<br>line 2<br>line 3 |\n"), std::string::npos);
}

TEST(Markdown, CompactTrimsEmptyEdgesHumanKeepsThem) {
  // Column D and row 3 hold only empty values and are trimmed. Row 2 stays because a single space
  // counts as content, and B1 stays because trimming works from the outer edge and C1 is filled.
  std::string data =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c><c r=\"D1\"><v></v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t> </t></is></c></row><row r=\"3\"><c r=\"B3\"><v></v></c></row>";
  core::RenderSettings s;
  s.include_frontmatter = false;
  EXPECT_EQ(markdown(xlsx({{"T", data}}), s),
            "## Sheet: T\n\n### Table 1 (rows 1\u20132, cols A\u2013C)\n| 1 |  | 3 |\n"
            "| --- | --- | --- |\n|   |  |  |\n\n");
  // The same data in the human profile keeps the empty edge, so the range grows from 2 rows and
  // columns A–C to 3 rows and A–D.
  s.markdown_style = core::MarkdownStyle::human;
  EXPECT_NE(markdown(xlsx({{"T", data}}), s).find("(rows 1\u20133, cols A\u2013D)"),
            std::string::npos);
}

TEST(Markdown, PropertiesBlock) {
  core::RenderSettings s;
  s.include_frontmatter = false;
  s.include_document_properties = true;
  std::string with = xlsx({}, {{"docProps/core.xml",
                                "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\">"
                                "<dc:title> Budget </dc:title><dc:creator>A|B</dc:creator>"
                                "</cp:coreProperties>"},
                               {"docProps/app.xml", "<Properties><Application>X</Application>"
                                                    "</Properties>"}});
  // Application, from the app part, comes first, and dc:creator precedes dc:title although the XML
  // has them the other way round. The pipe is escaped here as in table cells.
  EXPECT_EQ(markdown(with, s), "properties: Application=X; dc:creator=A\\|B; dc:title=Budget\n\n");
  s.markdown_style = core::MarkdownStyle::human;
  EXPECT_EQ(markdown(with, s),
            "### Document Properties\n- Application: X\n- dc:creator: A\\|B\n- dc:title: Budget\n"
            "\n---\n\n");
  // The front matter reports the settings, not the content: properties=true appears although this
  // workbook has no property parts and so no block follows.
  s.include_frontmatter = true;
  EXPECT_EQ(markdown(xlsx({}), s),
            "<!-- tarnwick: kind=xlsx profile=human first_row_as_header=true formulas=true "
            "headers_footers=true properties=true -->\n\n");
}

TEST(Workbook, RepeatedSheetEntriesAreBounded) {
  // One tiny sheet listed thousands of times, each a dense 2,000,000-cell grid:
  // the conversion stops once its grids together pass the limit.
  Parts parts = workbook_parts({{"S", "<c r=\"A1\"><v>1</v></c><c r=\"B1000000\"><v>2</v></c>"}});
  std::string sheets;
  // Every entry shares rId1, so the archive stays tiny while the requested grids add up. One grid
  // has 1,000,000 rows by 2 columns; eight make 16,000,000 cells and fit under 16,777,216, and the
  // ninth would reach 18,000,000.
  for (int i = 0; i < 10000; ++i) sheets += "<sheet name=\"S\" r:id=\"rId1\"/>";
  for (auto& [name, data] : parts) {
    if (name == "xl/workbook.xml") {
      data = std::string("<workbook ") + kNsR + "><sheets>" + sheets + "</sheets></workbook>";
    }
  }
  EXPECT_EQ(error_of_markdown(zip_of(parts)),
            "XML parse error: Workbook exceeds maximum size (more than 16777216 grid cells)");
}

TEST(Workbook, TruncatedAndGarbageInputFailsCleanly) {
  std::string zip = xlsx({{"Data", kX1Data}}, {shared_strings({"x"}), sample_styles()});
  // Cuts at every seventh length fall inside headers, part data and the directory at the end of
  // the ZIP.
  for (std::size_t n = 0; n < zip.size(); n += 7) {
    std::string cut = zip.substr(0, n);
    auto md = render_xlsx_markdown(as_bytes(cut), {});
    auto ir = build_xlsx_tables_ir(as_bytes(cut), true, false, true);
    auto names = read_sheet_names(as_bytes(cut));
    // Below 100 bytes the three readers must not all succeed. From 100 on the condition holds
    // whatever they return, so those cuts check only that the calls come back.
    EXPECT_FALSE(md && ir && names && n < 100);
  }
  std::string garbage = zip;
  // XOR with a nonzero value changes each byte it touches. Starting at 40 leaves the first local
  // file header intact, so the damage begins further in. The results are discarded because either
  // outcome is acceptable; the calls just have to return.
  for (std::size_t i = 40; i < garbage.size(); i += 13) garbage[i] = static_cast<char>(garbage[i] ^ 0x5A);
  (void)render_xlsx_markdown(as_bytes(garbage), {});
  (void)build_xlsx_tables_ir(as_bytes(garbage), true, false, true);
}

}  // namespace
}  // namespace tarnwick::xlsx
