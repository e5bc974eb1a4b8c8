// The tables IR JSON written straight from the sheet grids gives the bytes of
// the IR document it stands in for.
#include <gtest/gtest.h>

#include "core/ir_json.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx_fixture.hpp"

namespace tarnwick::xlsx {
namespace {

using namespace testing;

// Each workbook goes through both paths, the IR document serialized by write_ir_json and the
// direct JSON writer, and the strings are compared byte for byte.
TEST(TablesJson, IsThatOfTheDocument) {
  // Rows and cells are listed out of order, and shared string 1 holds a newline and a tab that
  // need JSON escapes.
  Parts several = workbook_parts(
      {{"A|&quot;b&quot;", "<row r=\"2\"><c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"A2\"><f>B1*2</f>"
                   "<v>4</v></c></row><row r=\"1\"><c r=\"B1\" s=\"1\"><v>45000</v></c></row>"},
       {"Empty", ""},
       {"Gone", ""}},
      {shared_strings({"x", "line\nbreak\ttab &amp;"}), sample_styles(),
       {"docProps/core.xml",
        "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\"><dc:title>T</dc:title>"
        "</cp:coreProperties>"}});
  // Only the part goes; the workbook still lists "Gone" and its relationship still points there.
  std::erase_if(several, [](const auto& p) { return p.first == "xl/worksheets/sheet3.xml"; });
  for (const std::string& zip : {zip_of(several), xlsx({}, {})}) {
    for (int variant = 0; variant < 4; ++variant) {
      // Bit 0 is styled and bit 1 is props, so variant 2 means properties without styling.
      const bool styled = variant & 1, props = variant & 2;
      auto doc = build_xlsx_tables_ir(as_bytes(zip), styled, false, props);
      auto json = xlsx_tables_ir_json(as_bytes(zip), styled, props);
      ASSERT_TRUE(doc && json) << (doc ? json.error().display() : doc.error().display());
      EXPECT_EQ(*json, core::write_ir_json(*doc)) << variant;
    }
  }
  std::string junk = "junk";
  auto doc = build_xlsx_tables_ir(as_bytes(junk), false, false, false);
  auto json = xlsx_tables_ir_json(as_bytes(junk), false, false);
  // Both must fail, or an error() call below would have no error to read.
  ASSERT_FALSE(doc || json);
  EXPECT_EQ(json.error().display(), doc.error().display());
}

}  // namespace
}  // namespace tarnwick::xlsx
