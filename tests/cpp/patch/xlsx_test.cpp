/*
 * Checks the renaming of worksheets, from single formulas up to whole workbooks held in memory as
 * a map from part name to XML. The first tests cover rewriting sheet names in formula text and
 * deciding when a name needs quotes. The later ones run a full rename on a small fixture, which
 * changes the sheet element and, on request, the formulas that refer to it, and compare the
 * resulting XML, the report counts and the refusals.
 */
#include "patch/xlsx.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::patch {
namespace {

// A reference matches only on the whole, case-sensitive name, so renaming Sheet1 leaves Sheet10!,
// XSheet1! and sheet1! alone. Quotes follow the new name: they appear for My Data and vanish for
// Data. An apostrophe inside quotes is doubled, so a sheet named ' is written '''' and three
// apostrophes do not match it.
TEST(SheetRefs, QuotingAndRewriting) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
    std::uint64_t count;
  } cases[] = {
      {"Sheet1!A1+Sheet10!B2+XSheet1!C3", "Sheet1", "Data", "Data!A1+Sheet10!B2+XSheet1!C3", 1},
      {"Data!A1", "Data", "My Data", "'My Data'!A1", 1},
      {"'My Data'!A1&\"x\"", "My Data", "Data", "Data!A1&\"x\"", 1},
      {"'It''s'!A1", "It's", "Q's", "'Q''s'!A1", 1},
      {"sheet1!A1", "Sheet1", "X", "sheet1!A1", 0},
      {"SUM(a.b!A1)", "a.b", "c", "SUM(c!A1)", 1},
      {"\xC3\xA9Sheet1!A1", "Sheet1", "X", "\xC3\xA9Sheet1!A1", 0},
      {"'Sheet1'!A1", "Sheet1", "Sheet1", "Sheet1!A1", 2},
      {"''''!x", "'", "y", "y!x", 1},
      {"'''!x", "'", "y", "'''!x", 0},
      {"'a'b'!A1", "b", "c", "'ac!A1", 1},
  };
  for (const auto& c : cases) {
    auto [text, count] = rewrite_sheet_refs(c.text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  EXPECT_EQ(quote_sheet_name(""), "''");
  EXPECT_EQ(quote_sheet_name("_a.1"), "_a.1");
  EXPECT_EQ(quote_sheet_name("1a"), "'1a'");
  EXPECT_EQ(quote_sheet_name("a-b"), "'a-b'");
}

// Both inputs look like the start of a name for about 400000 characters and never reach a "!".
// Rescanning from each position would take around 80 billion steps, so a quadratic search shows up
// as a very long run.
TEST(SheetRefs, HostileFormulasStayLinear) {
  std::string quotes = "'" + std::string(400000, '\'') + "x";
  EXPECT_EQ(rewrite_sheet_refs(quotes, "a", "b").second, 0u);
  std::string dots;
  for (int i = 0; i < 200000; ++i) dots += "a.";
  dots += "?";
  EXPECT_EQ(rewrite_sheet_refs(dots, "a", "b").second, 0u);
}

// B1 and B2 share a formula: B1 holds its text and B2 only points to it by si, so B2 has no text
// to rewrite. C1 has the sheet name already quoted, next to an escaped ampersand. Each call
// returns a new map that a test may change.
PartMap workbook_fixture() {
  return PartMap{
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
       "<sheet name=\"Other\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
       "<definedName name=\"rng\">Sheet1!$A$1:$B$5</definedName></definedNames></workbook>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>Sheet1!B1*2</f><v>2</v></c>"
       "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">Other!A1</f></c><c r=\"B2\"><f "
       "t=\"shared\" si=\"0\"/><v>9</v></c><c r=\"C1\"><f>'Sheet1'!A1&amp;\"x\"</f></c></row>"
       "</sheetData></worksheet>"},
      {"xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"c\"><c:f>Sheet1!$A$1:$A$3</c:f></c:chartSpace>"},
  };
}

TEST(RenameSheet, RewritesReferencesEverywhere) {
  PartMap parts = workbook_fixture();
  PatchReport report;
  ASSERT_TRUE(rename_sheet(parts, {"Sheet1", "My Data", true}, report));
  const std::string& wb = parts["xl/workbook.xml"];
  EXPECT_NE(wb.find("<sheet name=\"My Data\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
  EXPECT_NE(wb.find("<definedName name=\"rng\">&apos;My Data&apos;!$A$1:$B$5</definedName>"),
            std::string::npos);
  const std::string& sh = parts["xl/worksheets/sheet1.xml"];
  EXPECT_NE(sh.find("<f>&apos;My Data&apos;!B1*2</f>"), std::string::npos);
  EXPECT_NE(sh.find("<f t=\"shared\" si=\"0\"/><v>9</v>"), std::string::npos);
  // The literal quotes around x come back as &quot; because the changed formula is escaped again
  // as a whole.
  EXPECT_NE(sh.find("<f>&apos;My Data&apos;!A1&amp;&quot;x&quot;</f>"), std::string::npos);
  EXPECT_EQ(parts["xl/charts/chart1.xml"],
            "<c:chartSpace xmlns:c=\"c\"><c:f>&apos;My Data&apos;!$A$1:$A$3</c:f></c:chartSpace>");
  // The fixture has three parts, but the workbook counts twice, once for the sheet element and
  // once for the references. The five replacements are that element, the defined name, the
  // formulas in A1 and C1, and the chart.
  EXPECT_EQ(report.parts_scanned, 4u);
  EXPECT_EQ(report.parts_modified, 4u);
  EXPECT_EQ(report.replacements_applied, 5u);

  PatchReport back;
  ASSERT_TRUE(rename_sheet(parts, {"My Data", "Sheet1", true}, back));
  EXPECT_NE(parts["xl/worksheets/sheet1.xml"].find("<f>Sheet1!B1*2</f>"), std::string::npos);
}

TEST(RenameSheet, RefusalsAndOnlyTheElement) {
  PartMap parts = workbook_fixture();
  PatchReport report;
  // With update_references false only the sheet element changes, so one part is scanned and the
  // formulas keep the old name.
  ASSERT_TRUE(rename_sheet(parts, {"Sheet1", "Data", false}, report));
  EXPECT_EQ(report.parts_scanned, 1u);
  EXPECT_EQ(report.replacements_applied, 1u);
  EXPECT_NE(parts["xl/worksheets/sheet1.xml"].find("<f>Sheet1!B1*2</f>"), std::string::npos);

  struct Case {
    XlsxSheetRename rename;
    const char* error;
  } cases[] = {
      {{"Nope", "X", true}, "text not found in xl/workbook.xml: Nope"},
      {{"Data", "other", true}, "invalid sheet rename: cannot rename 'Data': a sheet named 'Other' already exists"},
      {{"Data", "", true}, "invalid sheet rename: cannot rename 'Data': the new name is empty"},
      {{"Data", "a/b", true},
       "invalid sheet rename: cannot rename 'Data': the new name 'a/b' contains one of [ ] : * ? / \\"},
      {{"Data", std::string(32, 'x'), true},
       "invalid sheet rename: cannot rename 'Data': the new name 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' "
       "is longer than 31 characters"},
  };
  // This must be a copy; a reference into the map would compare the part with itself.
  const std::string before = parts["xl/workbook.xml"];
  for (const auto& c : cases) {
    auto r = rename_sheet(parts, c.rename, report);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
    EXPECT_EQ(parts["xl/workbook.xml"], before);
  }
  // A new name that differs only in case collides with other sheets, as 'other' did with 'Other',
  // but not with the sheet being renamed.
  EXPECT_TRUE(rename_sheet(parts, {"Data", "DATA", true}, report));
  PartMap none;
  EXPECT_EQ(rename_sheet(none, {"a", "b", true}, report).error().display(),
            "missing part: xl/workbook.xml");
}

}  // namespace
}  // namespace tarnwick::patch
