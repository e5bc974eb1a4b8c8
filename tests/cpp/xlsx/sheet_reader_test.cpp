/*
 * Checks the reader that turns worksheet XML into a grid of cell texts, along two routes: parsing
 * XML held in memory and reading a part out of a package. The in-memory route is pinned first,
 * with literal expectations for grid shapes, references, formulas, size limits and bad input. It
 * then serves as the yardstick for package reads, which must give the same cells or the same error
 * even when the part is large, cut or damaged. Grids from both routes are copied into plain rows
 * before they are compared.
 */
#include "xlsx/sheet_reader.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "opc/package.hpp"
#include "xlsx_fixture.hpp"

namespace tarnwick::xlsx {
namespace {

using testing::sheet_xml;
using Rows = std::vector<std::vector<std::string>>;

// Goes only through row_count, width and at, so dense and sparse grids read alike. Every row comes
// out at full width, with gaps as empty strings, and the texts are copied out of the grid.
Rows rows_of(const SheetGrid& grid) {
  Rows rows(grid.row_count());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < grid.width; ++c) rows[r].emplace_back(grid.at(r, c));
  }
  return rows;
}

SheetGrid grid_of(const std::string& sheet_data, bool style_aware = false) {
  WorkbookContext ctx;
  // Shared string 0 is "x", which is what a cell of type s with value 0 shows.
  ctx.shared_strings.push_back("x");
  auto grid = parse_sheet_cells(sheet_xml(sheet_data), ctx, style_aware);
  EXPECT_TRUE(grid) << (grid ? "" : grid.error().display());
  // A conditional expression gets no implicit move, so without std::move the whole grid would be
  // copied. After a failed parse the caller goes on with an empty grid, the failure being already
  // recorded.
  return grid ? std::move(*grid) : SheetGrid{};
}

// The text goes in unescaped, so it must already be valid XML. An empty ref writes r="", which the
// cases treat like a cell without a reference.
std::string cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The grid starts at the first used row and column, not at A1: B2 and D4 give three rows of three
// with "b" in the corner. When the spanned rectangle is too large, only the used rows and columns
// are kept, so A1 and XFD1048576 give a 2 x 2 grid.
TEST(SheetReader, GridShapes) {
  struct Case {
    std::string data;
    Rows want;
  };
  // A cell's own reference beats the row it stands in: A7 inside row 5 lands in row 7, and since
  // B3 is the topmost cell, "seven" comes out in the fifth row. A reference also moves the
  // counter, so the cell after E1 is F1. Dollar signs and lower case are accepted, a repeated
  // reference overwrites, and an empty cell still widens the grid.
  const Case cases[] = {
      {"<row r=\"1\">" + cell("A1", "a") + "</row><row r=\"3\">" + cell("C3", "c") + "</row>",
       {{"a", "", ""}, {"", "", ""}, {"", "", "c"}}},
      {"<row>" + cell("B2", "b") + cell("D4", "d") + "</row>",
       {{"b", "", ""}, {"", "", ""}, {"", "", "d"}}},
      {cell("A1", "a") + cell("XFD1048576", "z"), {{"a", ""}, {"", "z"}}},
      {cell("A1", "a") + cell("A2000001", "z"), {{"a"}, {"z"}}},
      // Rows and cells without references count from the counters.
      {"<row><c t=\"inlineStr\"><is><t>1</t></is></c><c/>" + cell("E1", "e") +
           "<c t=\"inlineStr\"><is><t>f</t></is></c></row><row><c/></row>",
       {{"1", "", "", "", "e", "f"}, {"", "", "", "", "", ""}}},
      {"<row r=\"0\">" + cell("", "r0") + "</row><row/><row>" + cell("", "r2") + "</row>",
       {{"r0"}, {""}, {"r2"}}},
      {"<row r=\"5\"><c r=\"A7\" t=\"inlineStr\"><is><t>seven</t></is></c></row>" +
           cell("$B$3", "b3") + cell("b4", "b4"),
       {{"", "b3"}, {"", "b4"}, {"", ""}, {"", ""}, {"seven", ""}}},
      {cell("A1", "first") + cell("A1", "second"), {{"second"}}},
      {"<c r=\"B2\" s=\"1\"/><c r=\"C2\" t=\"b\"/>", {{"", "false"}}},
      // A cell's own t elements count only in an inline-string cell.
      {"<c r=\"A1\" t=\"s\"><v>0</v><t>ignored</t></c>"
       "<c r=\"B1\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r>"
       "<rPh><t>reading</t></rPh></is></c>",
       {{"x", "ab"}}},
      {"<x:row><x:c x:r=\"A1\" x:t=\"s\"><x:v>0</x:v></x:c></x:row>", {{"x"}}},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<1&2>]]></t></is></c>", {{"<1&2>"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SheetGrid grid = grid_of(c.data);
    EXPECT_EQ(rows_of(grid), c.want) << c.data;
    // An empty grid gives no rows to compare, so only this check sees its width.
    EXPECT_EQ(grid.width, c.want.empty() ? 0u : c.want[0].size()) << c.data;
  }
}

TEST(SheetReader, LettersAndDigitsAnywhereInReference) {
  // The cell at A1 pins the corner of the grid; without it the grid would start at the second cell
  // and its position could not be seen.
  SheetGrid grid = grid_of(cell("A1", "origin") + cell("A1B2", "x"));
  // A1B2 reads as AB12: row 11, column 27 (0-based).
  ASSERT_EQ(grid.row_count(), 12u);
  ASSERT_EQ(grid.width, 28u);
  EXPECT_EQ(grid.at(11, 27), "x");
}

TEST(SheetReader, DenseUpToTheLimit) {
  // 1,000,000 rows x 2 columns is exactly 2,000,000 cells, the most that still keeps its empty
  // rows. One column down to row 2,000,001 already falls back to the used rows, as the grid shapes
  // show.
  SheetGrid grid = grid_of(cell("A1", "a") + cell("B1000000", "b"));
  ASSERT_EQ(grid.row_count(), 1000000u);
  EXPECT_EQ(grid.width, 2u);
  EXPECT_EQ(grid.at(999999, 1), "b");
}

TEST(SheetReader, DiagonalDoesNotAllocateSquareGrid) {
  std::string data;
  for (int i = 1; i <= 20000; ++i) data += "<c r=\"" + std::string(1, 'A') + std::to_string(i) + "\"/>";
  // A column of 20,000 cells is fine: 20,000 x 1.
  EXPECT_EQ(grid_of(data).row_count(), 20000u);
  // Cell i stands in column i and row 50 x i, so no two cells share a row or a column and the
  // spanned rectangle is far larger than the number of cells.
  auto diagonal = [](std::uint64_t count) {
    std::string out;
    for (std::uint64_t i = 1; i <= count; ++i) {
      std::string ref;
      std::uint64_t n = i;
      while (n > 0) {
        // Column letters have no zero digit, hence the n - 1 in both steps: 26 gives Z and stops,
        // while 27 gives A, leaves 1 and ends as AA.
        ref.insert(ref.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
      }
      out += "<c r=\"" + ref + std::to_string(i * 50) + "\"/>";
    }
    return sheet_xml(out);
  };
  WorkbookContext ctx;
  // The sparse grid is bounded by the number of cell elements (with a floor
  // of the dense limit): 2,000 cells may not become 4,000,000.
  const std::pair<std::uint64_t, std::string> refused[] = {
      {20000, "20000 rows x 20000 columns > 2000000 cells"},
      {2000, "2000 rows x 2000 columns > 2000000 cells"}};
  for (const auto& [count, message] : refused) {
    auto grid = parse_sheet_cells(diagonal(count), ctx, false);
    ASSERT_FALSE(grid) << count;
    EXPECT_EQ(grid.error().display(),
              "XML parse error: Sheet grid exceeds maximum size (" + message + ")");
  }
  // Within the bound the sparse form keeps only the used rows and columns.
  auto kept = parse_sheet_cells(diagonal(1000), ctx, false);
  ASSERT_TRUE(kept);
  // The used cells make 1000 x 1000 = 1,000,000, within the bound, though the span from row 50 to
  // row 50000 would not be.
  EXPECT_EQ(kept->row_count(), 1000u);
  EXPECT_EQ(kept->width, 1000u);
}

TEST(SheetReader, FormulasInDocumentOrder) {
  SheetGrid grid = grid_of(
      "<row r=\"4\"><c r=\"A4\"><f>SUM(A1:A3)</f><v>6</v></c><c r=\"AB4\"><f> ==1 </f><v/></c>"
      "<c r=\"AC4\"><f>   </f><v>1</v></c></row><row r=\"4\"><c r=\"A4\"><f>B1</f></c></row>");
  // Four f elements hold text but only three formulas are kept: the blank one at AC4 is skipped.
  // Both formulas of A4 stay in the list, although the cell itself holds only the later result.
  ASSERT_EQ(grid.formulas.size(), 3u);
  EXPECT_EQ(grid.formulas[0].cell_ref, "A4");
  EXPECT_EQ(grid.formulas[0].formula, "SUM(A1:A3)");
  EXPECT_EQ(grid.formulas[1].cell_ref, "AB4");
  // Outer spaces and a single leading equals sign are removed, so " ==1 " keeps its second sign.
  EXPECT_EQ(grid.formulas[1].formula, "=1");
  EXPECT_EQ(grid.formulas[2].formula, "B1");
  ASSERT_EQ(grid.row_count(), 1u);
  // Columns A to AC are 29.
  ASSERT_EQ(grid.width, 29u);
  EXPECT_EQ(grid.at(0, 0), "");  // the later A4 wins
  EXPECT_EQ(grid.at(0, 28), "1");
}

TEST(SheetReader, BadTextFailsTheRead) {
  WorkbookContext ctx;
  // Text directly inside a row is not cell content, yet a bad byte or an undefined entity there
  // fails the read just as it does inside a value. The last two inputs break the markup itself.
  const char* cases[] = {
      "<c r=\"A1\"><v>&nbsp;</v></c>",
      "<c r=\"A1\"><v>\xff</v></c>",
      "<row r=\"1\">\xff</row>",
      "<row r=\"1\">&nbsp;</row>",
      "<c r=\"A1\"><v>1</c>",
      "<c r=\"A1\"",
  };
  for (const char* data : cases) {
    auto grid = parse_sheet_cells(sheet_xml(data), ctx, false);
    ASSERT_FALSE(grid) << data;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the detail of the message open.
    EXPECT_EQ(grid.error().display().rfind("XML parse error: ", 0), 0u);
  }
  // Invalid UTF-8 inside CDATA is skipped, not fatal.
  auto grid = parse_sheet_cells(
      sheet_xml("<c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[\xff]]>ok</t></is></c>"), ctx, false);
  ASSERT_TRUE(grid);
  EXPECT_EQ(rows_of(*grid), (Rows{{"ok"}}));
}

TEST(SheetReader, EveryPrefixOfASheetReadsOrFails) {
  // The shared string index 0 has no entry in the empty context, and some cuts fall between the
  // two bytes of the accented letter, so these paths are run along with the cut tags.
  std::string xml = sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"0\" t=\"s\"><v>0</v></c><c r=\"B1\">"
                              "<f>A1&amp;\"x\"</f><v>1.5</v></c></row><row><c t=\"inlineStr\">"
                              "<is><t>\xC3\xA9</t></is></c></row>");
  WorkbookContext ctx;
  for (std::size_t n = 0; n <= xml.size(); ++n) {
    auto grid = parse_sheet_cells(std::string_view(xml).substr(0, n), ctx, true);
    if (grid) {
      // A read that succeeds must leave a full rectangle, because cells are found by row and
      // width.
      EXPECT_EQ(grid->cells.size(), grid->row_count() * grid->width);
    }
  }
}

TEST(SheetReader, PackageReadsCountEveryTime) {
  using namespace testing;
  std::string zip = zip_of({{"xl/worksheets/sheet1.xml", sheet_xml(cell("A1", "a"))}});
  auto pkg = opc::open_package(as_bytes(zip));
  ASSERT_TRUE(pkg);
  WorkbookContext ctx;
  // The leading slash is optional: this path and the one without it below name the same part.
  auto first = read_sheet_cells(*pkg, "/xl/worksheets/sheet1.xml", ctx, false);
  ASSERT_TRUE(first);
  const std::uint64_t after_first = pkg->bytes_read;
  EXPECT_GT(after_first, 0u);
  auto second = read_sheet_cells(*pkg, "xl/worksheets/sheet1.xml", ctx, false);
  ASSERT_TRUE(second);
  EXPECT_EQ(rows_of(*second), rows_of(*first));
  // Reading a part again is charged again, so repeated reads also use up the package limit.
  EXPECT_EQ(pkg->bytes_read, 2 * after_first);
  auto missing = read_sheet_cells(*pkg, "xl/worksheets/nope.xml", ctx, false);
  // A part that is not in the package is no error; it reads as an empty grid.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->row_count(), 0u);
  EXPECT_EQ(missing->width, 0u);

  // With 10 bytes left, the next read must go over. The message gives the total the read would
  // have reached, which is the preset count plus the size of the part.
  pkg->bytes_read = opc::kMaxPackageUncompressedSize - 10;
  auto over = read_sheet_cells(*pkg, "xl/worksheets/sheet1.xml", ctx, false);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(),
            "XML parse error: Package exceeds maximum uncompressed size (" +
                std::to_string(opc::kMaxPackageUncompressedSize - 10 + after_first) +
                " bytes > 268435456 bytes)");
}

}  // namespace
}  // namespace tarnwick::xlsx

namespace tarnwick::xlsx {
namespace {

// Texts read where they stand in the package's XML equal the texts copied
// from XML in memory, whatever the text is made of.
TEST(SheetReader, TextsPointedToInThePartEqualCopiedTexts) {
  using namespace testing;
  // Only some of these texts stand in the XML as one unbroken run. An entity, a comment in the
  // middle or several t elements mean that the shown text has to be put together: E1 joins "in"
  // and "line" and leaves out the phonetic "ph". The spaces around 12 are kept.
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>plain</v></c>"
      "<c r=\"B1\" t=\"str\"><v>a &amp; b</v></c>"
      "<c r=\"C1\" t=\"str\"><v>one<!-- split -->two</v></c>"
      "<c r=\"D1\" t=\"str\"><v><![CDATA[<cdata>]]></v></c>"
      "<c r=\"E1\" t=\"inlineStr\"><is><t>in</t><rPh><t>ph</t></rPh><t>line</t></is></c>"
      "<c r=\"F1\" t=\"inlineStr\"><is><t>whole</t></is></c>"
      "<c r=\"G1\"><v> 12 </v></c><c r=\"H1\" t=\"s\"><v>0</v></c><c r=\"I1\" t=\"b\"><v>1</v></c>"
      "</row><row r=\"2\"><c r=\"A2\" t=\"str\"><v>later</v></c></row>";
  const std::string xml = sheet_xml(data);
  WorkbookContext ctx;
  ctx.shared_strings.push_back("shared");
  auto copied = parse_sheet_cells(xml, ctx, false);
  ASSERT_TRUE(copied);
  EXPECT_EQ(rows_of(*copied),
            (Rows{{"plain", "a & b", "onetwo", "<cdata>", "inline", "whole", " 12 ", "shared", "true"},
                  {"later", "", "", "", "", "", "", "", ""}}));
  const std::string zip = zip_of({{"xl/worksheets/sheet1.xml", xml}});
  auto pkg = opc::open_package(as_bytes(zip));
  ASSERT_TRUE(pkg);
  auto pointed = read_sheet_cells(*pkg, "xl/worksheets/sheet1.xml", ctx, false);
  ASSERT_TRUE(pointed);
  EXPECT_EQ(rows_of(*pointed), rows_of(*copied));
  // Equal rows alone would not show that this grid came from a package part.
  EXPECT_NE(pointed->sheet, nullptr);
}

}  // namespace
}  // namespace tarnwick::xlsx

#include "../opc/zip_fixture.hpp"

namespace tarnwick::xlsx {
namespace {

// A sheet large enough to be read while it is inflated: its cells, formulas
// and errors are those of the same XML read in memory, and a damaged entry
// fails with its read error even when its XML is also broken.
TEST(SheetReader, LargePartReadWhileInflatedReadsAsInMemory) {
  using namespace testing;
  std::string data;
  // Growing by size instead of by row count puts the part past 6 MiB however long a row is. Each
  // row has a shared string, a formula with a value, and an inline text with an entity.
  for (int r = 1; data.size() < (6u << 20); ++r) {
    const std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) +
            "</v></c><c r=\"B" + n + "\"><f>A" + n + "*2</f><v>" + n + ".5</v></c>" +
            "<c r=\"C" + n + "\" t=\"inlineStr\"><is><t>text &amp; " + n + "</t></is></c></row>";
  }
  WorkbookContext ctx;
  ctx.shared_strings.push_back("zero");
  ctx.shared_strings.push_back("one");
  const std::string name = "xl/worksheets/sheet1.xml";
  struct Case {
    const char* what;
    std::string xml;
    bool damaged;
    std::string error;  // empty: the in-memory result
  };
  const std::string good = sheet_xml(data);
  // The fault stands after all the good rows, so a reader that parses while it inflates has met
  // every cell before it sees the error.
  const std::string broken = sheet_xml(data + "<row><c></row>");
  // A checksum can be judged only after the last byte, so a reader that hits the XML error first
  // must still inflate the rest before it knows which error to give.
  const std::string bad_crc = "IO error: invalid checksum in entry '" + name + "'";
  const Case cases[] = {
      {"whole", good, false, ""},
      {"broken XML", broken, false, ""},
      {"damaged", good, true, bad_crc},
      {"damaged and broken", broken, true, bad_crc},
  };
  for (const auto& c : cases) {
    std::string zip = zip_of({{name, c.xml}});
    if (c.damaged) {
      auto [central, local] = opc::testing::headers_of(zip, name);
      // The checksum sits at offset 16 of the central header and 14 of the local one. Both get the
      // same value, so the headers agree with each other and only the data contradicts them.
      opc::testing::set32(zip, central + 16, 0x12345678);
      opc::testing::set32(zip, local + 14, 0x12345678);
    }
    auto pkg = opc::open_package(as_bytes(zip));
    ASSERT_TRUE(pkg) << c.what;
    auto streamed = read_sheet_cells(*pkg, name, ctx, true);
    auto in_memory = parse_sheet_cells(c.xml, ctx, true);
    if (!c.error.empty()) {
      ASSERT_FALSE(streamed) << c.what;
      EXPECT_EQ(streamed.error().display(), c.error) << c.what;
      continue;
    }
    ASSERT_EQ(bool(streamed), bool(in_memory)) << c.what;
    if (!in_memory) {
      EXPECT_EQ(streamed.error().display(), in_memory.error().display()) << c.what;
      continue;
    }
    // Must stand before the second read, since reads add to this counter.
    EXPECT_EQ(pkg->bytes_read, c.xml.size());
    EXPECT_EQ(rows_of(*streamed), rows_of(*in_memory));
    ASSERT_EQ(streamed->formulas.size(), in_memory->formulas.size());
    // With equal counts, a matching last formula shows that the lists end at the same cell.
    EXPECT_EQ(streamed->formulas.back().cell_ref, in_memory->formulas.back().cell_ref);
    EXPECT_EQ(streamed->formulas.back().formula, in_memory->formulas.back().formula);
    // A second read of the same part comes from the package's cache.
    auto again = read_sheet_cells(*pkg, name, ctx, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(rows_of(*again), rows_of(*in_memory));
  }
}

// Large parts that are cut, damaged or lie about their size while they are
// read as they are inflated: each read ends as reading the part whole first
// would (its read error, else the error or cells of its XML), whatever the
// long events that straddle the arriving pieces.
TEST(SheetReader, DamagedLargePartsReadWhileInflatedEndAsInMemory) {
  using namespace testing;
  std::string rows;
  for (int r = 1; rows.size() < (9u << 20); ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
  }
  // A single text of 5 MiB makes one XML event far longer than any ordinary row.
  const std::string long_text(5u << 20, 'x');
  const std::string good = sheet_xml(rows);
  const std::string name = "xl/worksheets/sheet1.xml";
  auto declare = [&](std::int64_t by) {
    // The parameter by is gone once declare returns, so the inner function copies it; good and
    // name live to the end of the test and are held by reference.
    return [&, by](std::string& z) {
      opc::testing::set_declared_size(z, name, static_cast<std::uint32_t>(good.size() + by));
    };
  };
  struct Case {
    const char* what;
    std::string xml;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"cut inside a tag", good.substr(0, good.size() / 2 + 3), nullptr},
      {"garbage first", "<<" + good, nullptr},
      {"one long inline text",
       sheet_xml("<row><c t=\"inlineStr\"><is><t>" + long_text + "</t></is></c></row>"), nullptr},
      {"one long attribute", sheet_xml("<row><c r=\"A1\" s=\"" + long_text + "\"/></row>"), nullptr},
      {"text never closed", sheet_xml("<row><c t=\"inlineStr\"><is><t>" + long_text), nullptr},
      {"declares more bytes", good, declare(4096)},
      {"declares fewer bytes", good, declare(-4096)},
      {"corrupt data halfway",
       good,
       [&](std::string& z) {
         auto [start, size] = opc::testing::data_of(z, name);
         // Overwrites 64 bytes in the middle of the compressed data, so many rows inflate before
         // the fault is reached.
         for (std::size_t i = size / 2; i < size / 2 + 64; ++i) z[start + i] = '\xFF';
       }},
  };
  WorkbookContext ctx;
  for (const auto& c : cases) {
    std::string zip = zip_of({{name, c.xml}});
    // An empty std::function throws when called, so cases without damage must skip it.
    if (c.damage) c.damage(zip);
    auto pkg = opc::open_package(as_bytes(zip));
    ASSERT_TRUE(pkg) << c.what;
    auto streamed = read_sheet_cells(*pkg, name, ctx, true);
    // The expected outcome is computed, not written down: the entry is first read whole from the
    // archive, and whatever that gives decides what the streamed read must do.
    auto whole = pkg->archive.read(*pkg->archive.locate(name).value());
    if (!whole) {
      ASSERT_FALSE(streamed) << c.what;
      // Wraps the archive's error the way a package read reports it, so the two messages can be
      // compared as text.
      EXPECT_EQ(streamed.error().display(),
                core::ExtractError(opc::OpcError::from_zip(whole.error())).display())
          << c.what;
      continue;
    }
    // Parses the bytes the archive returned, not the XML of the case, because a wrong declared
    // size may change what is read.
    auto in_memory = parse_sheet_cells(*whole, ctx, true);
    ASSERT_EQ(bool(streamed), bool(in_memory)) << c.what;
    if (!in_memory) {
      EXPECT_EQ(streamed.error().display(), in_memory.error().display()) << c.what;
    } else {
      EXPECT_EQ(rows_of(*streamed), rows_of(*in_memory)) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarnwick::xlsx

namespace tarnwick::xlsx {
namespace {

// A cell is marked plain (written without a scan) only when its text holds
// none of the bytes that Markdown or JSON escape, whether the text points
// into the part or was copied (shared, unescaped).
TEST(SheetReader, PlainTextsAreThoseWithNothingToEscape) {
  using namespace testing;
  struct Case {
    const char* cell;  // the c element's type and value
    bool plain;
  };
  // The shown text decides, not its XML: "a &amp; b" is plain because a bare ampersand needs no
  // escape here, while "&#124;" becomes a pipe and is not. Letters outside ASCII stay plain. In
  // the inline case the pipe comes only with the second t element, so the mark must cover the
  // joined text.
  const Case cases[] = {
      {"t=\"str\"><v>plain text</v>", true},
      {"t=\"str\"><v>a|b</v>", false},
      {"t=\"str\"><v>say \"hi\"</v>", false},
      {"t=\"str\"><v>back\\slash</v>", false},
      {"t=\"str\"><v>two\nlines</v>", false},
      {"t=\"str\"><v>tab\there</v>", false},
      {"t=\"str\"><v>caf\xC3\xA9</v>", true},
      {"t=\"str\"><v>a &amp; b</v>", true},
      {"t=\"str\"><v>a &#124; b</v>", false},
      {"t=\"s\"><v>0</v>", true},
      {"t=\"s\"><v>1</v>", false},
      {"t=\"inlineStr\"><is><t>in</t><t>|line</t></is>", false},
      {"><v>12.5</v>", true},
  };
  WorkbookContext ctx;
  ctx.shared_strings.push_back("shared");
  // Differs from the first shared string only by its line end, which is enough to lose the mark.
  ctx.shared_strings.push_back("shared\r\n");
  for (const auto& c : cases) {
    // Each case begins inside the open c tag and supplies the closing bracket itself, which lets
    // the last one leave out the type.
    const std::string xml = sheet_xml(std::string("<row r=\"1\"><c r=\"A1\" ") + c.cell + "</c></row>");
    const std::string zip = zip_of({{"xl/worksheets/sheet1.xml", xml}});
    auto pkg = opc::open_package(as_bytes(zip));
    ASSERT_TRUE(pkg);
    auto pointed = read_sheet_cells(*pkg, "xl/worksheets/sheet1.xml", ctx, false);
    auto copied = parse_sheet_cells(xml, ctx, false);
    ASSERT_TRUE(pointed && copied) << c.cell;
    EXPECT_EQ(pointed->plain_at(0, 0), c.plain) << c.cell;
    EXPECT_EQ(copied->plain_at(0, 0), c.plain) << c.cell;
    EXPECT_EQ(pointed->at(0, 0), copied->at(0, 0)) << c.cell;
  }
}

}  // namespace
}  // namespace tarnwick::xlsx
