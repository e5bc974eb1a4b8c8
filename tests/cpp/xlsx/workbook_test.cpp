/*
 * Checks the workbook-wide tables and the cell text built from them. The first tests feed small
 * XML strings straight to the parsers for shared strings, styles and the date flag, with no ZIP
 * around them. The later ones fill a WorkbookContext by hand and turn raw cells into text through
 * it, so a parser fault can't hide a formatting fault. Cells refer to shared strings and styles by
 * zero-based position, which is why entries that are empty or lack attributes must still keep
 * their slot.
 */
#include <gtest/gtest.h>

#include "xlsx/cell_text.hpp"
#include "xlsx/workbook_context.hpp"
#include "xlsx_fixture.hpp"

namespace tarnwick::xlsx {
namespace {

using testing::kNsX;

// Wraps the items in a namespaced root and copies the entries out, since the table is gone on
// return. A parse failure is recorded as nonfatal and gives an empty list.
std::vector<std::string> strings_of(const std::string& body) {
  auto table = parse_shared_strings(std::string("<sst ") + kNsX + ">" + body + "</sst>");
  EXPECT_TRUE(table) << (table ? "" : table.error().display());
  std::vector<std::string> out;
  if (table) {
    for (std::size_t i = 0; i < table->size(); ++i) out.emplace_back(table->at(i));
  }
  return out;
}

TEST(SharedStrings, EntriesKeepTextExactly) {
  // An entry without any text still takes a slot; skipping it would shift the index of each later
  // string. Spaces are kept even without xml:space.
  EXPECT_EQ(strings_of("<si/><si><t/></si><si><t>  a </t></si>"),
            (std::vector<std::string>{"", "", "  a "}));
  EXPECT_EQ(strings_of("<si><r><t>a</t></r><r><rPr/><t>b</t></r></si>"),
            (std::vector<std::string>{"ab"}));
  // References are decoded in normal text, giving "&A", but CDATA stays literal, so its &amp; is
  // not decoded. A t element outside an si adds nothing.
  EXPECT_EQ(strings_of("<si><t>&amp;&#65;<![CDATA[<&amp;>]]></t></si><t>stray</t>"),
            (std::vector<std::string>{"&A<&amp;>"}));
  EXPECT_EQ(strings_of("<x:si><x:t>p</x:t></x:si>"), (std::vector<std::string>{"p"}));
}

TEST(SharedStrings, PhoneticReadingIsNotAppended) {
  // The reading sits in a t element of its own inside rPh, so collecting each t under si would
  // append it to the base text.
  EXPECT_EQ(strings_of("<si><t>\xE6\x9D\xB1\xE4\xBA\xAC</t><rPh sb=\"0\" eb=\"2\">"
                       "<t>\xE3\x83\x88\xE3\x82\xA6\xE3\x82\xAD\xE3\x83\xA7\xE3\x82\xA6</t>"
                       "</rPh><phoneticPr fontId=\"1\"/></si>"),
            (std::vector<std::string>{"\xE6\x9D\xB1\xE4\xBA\xAC"}));
}

TEST(SharedStrings, UndefinedEntityFails) {
  // nbsp is an HTML entity that XML does not predefine. Unlike sheet names, shared strings fail on
  // it instead of keeping it as written.
  auto table = parse_shared_strings("<sst><si><t>a&nbsp;b</t></si></sst>");
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().display().rfind("XML parse error: ", 0), 0u);
  EXPECT_FALSE(parse_shared_strings("<sst><si><t>a</si></sst>"));
}

TEST(Styles, NumFmtAndCellXfs) {
  // For a repeated id the last code wins, so 164 ends as 0.000. Entries with no code, or with an
  // id that is negative, empty, led by a space or equal to 2^32, are dropped, while 4294967295
  // still fits 32 bits. Id 170 is picked up although it sits inside a dxf.
  auto styles = parse_styles(
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
      "<numFmt numFmtId=\"164\" formatCode=\"0.000\"/><numFmt numFmtId=\"165\"/>"
      "<numFmt numFmtId=\"-1\" formatCode=\"x\"/><numFmt numFmtId=\"\" formatCode=\"x\"/>"
      "<numFmt numFmtId=\" 166\" formatCode=\"x\"/>"
      "<numFmt numFmtId=\"4294967296\" formatCode=\"x\"/>"
      "<numFmt numFmtId=\"4294967295\" formatCode=\"y\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"9\"/></cellStyleXfs>"
      "<cellXfs count=\"3\"><xf/><xf numFmtId=\"+14\"><alignment/></xf><xf numFmtId=\"164\"/>"
      "</cellXfs><dxfs><dxf><numFmt numFmtId=\"170\" formatCode=\"0%\"/></dxf></dxfs>"
      "</styleSheet>");
  ASSERT_TRUE(styles);
  EXPECT_EQ(styles->custom_formats, (std::map<std::uint32_t, std::string>{
                                        {164, "0.000"}, {170, "0%"}, {4294967295u, "y"}}));
  // Only cellXfs counts, so the 9 from cellStyleXfs is absent. An xf without an id gets 0, and a
  // leading plus sign is accepted.
  EXPECT_EQ(styles->num_fmt_ids, (std::vector<std::uint32_t>{0, 14, 164}));
  // Style 2 leads to id 164 and on to 0.000, the later of its two codes, hence three decimals.
  EXPECT_EQ(styles->format_for_style(2)->decimals, 3u);
}

TEST(Workbook, Date1904Flag) {
  // TRUE matches in any case shown, and yes does not count. When the element is repeated the first
  // one decides, so 0 followed by 1 gives false.
  const std::pair<const char*, bool> cases[] = {
      {"<workbook><workbookPr date1904=\"TRUE\"/></workbook>", true},
      {"<workbook><workbookPr date1904=\"1\"/></workbook>", true},
      {"<workbook><workbookPr date1904=\"yes\"/></workbook>", false},
      {"<workbook><workbookPr date1904=\"0\"/><workbookPr date1904=\"1\"/></workbook>", false},
      {"<workbook><x:workbookPr x:date1904=\"true\"></x:workbookPr></workbook>", true},
      {"<workbook/>", false},
  };
  for (const auto& [xml, want] : cases) {
    auto got = parse_date1904(xml);
    ASSERT_TRUE(got) << xml;
    EXPECT_EQ(*got, want) << xml;
  }
}

// Holds the same formats as sample_styles in the fixture, plus three strings. classify_all comes
// last, once the ids and codes it works from are in place.
WorkbookContext sample_context() {
  WorkbookContext ctx;
  for (const char* s : {"zero", "one", "two"}) ctx.shared_strings.push_back(s);
  ctx.styles.num_fmt_ids = {0, 14, 10, 4, 164};
  ctx.styles.custom_formats[164] = "0.0#;[Red]-0.0#";
  ctx.styles.classify_all();
  return ctx;
}

TEST(CellText, ByTypeAndStyle) {
  struct Case {
    const char* type;  // nullptr: no t attribute
    std::optional<std::uint64_t> style;
    std::string value;
    std::string plain;
    std::string styled;
  };
  // Style 99 is out of range and leaves the number as it is. 1e400 overflows a double, so styling
  // gives inf while the plain text keeps the digits. Only a trimmed 1 is true, so TRUE gives
  // false. A shared index may have spaces or a plus sign, but an unusable one stays as raw text,
  // and type S is not s.
  const Case cases[] = {
      {nullptr, 1, "45000", "2023-03-15", "2023-03-15"},  // dates never vanish
      {nullptr, 2, "0.1234", "0.1234", "12.34%"},
      {nullptr, 3, "-1234567.891", "-1234567.891", "-1,234,567.89"},
      {nullptr, 3, "1234.5", "1234.5", "1,234.50"},
      {nullptr, 0, " 12 ", " 12 ", " 12 "},
      {nullptr, 4, "1.5", "1.5", "1.50"},
      {nullptr, 99, "7", "7", "7"},
      {nullptr, std::nullopt, "abc", "abc", "abc"},
      {nullptr, 1, " \t", "", ""},
      {"n", 4, "1e400", "1e400", "inf"},
      {"d", 1, "2024-01-31", "2024-01-31", "2024-01-31"},
      {"b", std::nullopt, "1", "true", "true"},
      {"b", std::nullopt, " 1 ", "true", "true"},
      {"b", std::nullopt, "TRUE", "false", "false"},
      {"b", std::nullopt, "", "false", "false"},
      {"e", std::nullopt, "#N/A", "#N/A", "#N/A"},
      {"str", 4, "1.5", "1.5", "1.5"},
      {"s", std::nullopt, "7", "7", "7"},
      {"s", std::nullopt, " 2 ", "two", "two"},
      {"s", std::nullopt, "+1", "one", "one"},
      {"s", std::nullopt, "-1", "-1", "-1"},
      {"S", std::nullopt, "1", "1", "1"},
  };
  WorkbookContext ctx = sample_context();
  for (const auto& c : cases) {
    RawCell cell;
    if (c.type) cell.cell_type = c.type;
    cell.style = c.style;
    cell.value = c.value;
    EXPECT_EQ(cell_text(cell, ctx, false), c.plain) << c.value;
    EXPECT_EQ(cell_text(cell, ctx, true), c.styled) << c.value;
  }
  // Style 0 points at nothing in an empty context, so even with styling on the number comes out
  // unchanged.
  WorkbookContext no_styles;
  RawCell cell;
  cell.value = "45000";
  cell.style = 0;
  EXPECT_EQ(cell_text(cell, no_styles, true), "45000");
}

TEST(CellText, FormulaRecordedBeforeValue) {
  WorkbookContext ctx = sample_context();
  SheetCells cells;
  std::vector<core::IrFormula> formulas;
  auto add = [&](std::uint64_t row, std::uint64_t col, std::string formula) {
    RawCell cell;
    cell.row = row;
    cell.col = col;
    cell.formula = std::move(formula);
    cell_display_text(cells, formulas, cell, ctx, false);
  };
  // Rows and columns count from zero: column 26 is AA, so 27 is AB, and row 0 gives AB1. The
  // formula is trimmed and loses one leading equals sign, which is why ==1 keeps its second.
  add(0, 27, " =SUM(A1:A2) ");
  add(3, 0, " ==1 ");
  // A formula of nothing but whitespace is not recorded, but its cell still gets an entry: three
  // cells, two formulas.
  add(4, 0, " \n ");
  ASSERT_EQ(formulas.size(), 2u);
  EXPECT_EQ(formulas[0].cell_ref, "AB1");
  EXPECT_EQ(formulas[0].formula, "SUM(A1:A2)");
  EXPECT_EQ(formulas[1].cell_ref, "A4");
  EXPECT_EQ(formulas[1].formula, "=1");
  ASSERT_EQ(cells.entries.size(), 3u);
  EXPECT_EQ(cells.entries[0].text.size, 0u);
}

}  // namespace
}  // namespace tarnwick::xlsx
