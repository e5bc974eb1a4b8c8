/*
 * Covers CSV input in two stages. CsvReader splits bytes into records of text fields and checks
 * their UTF-8, and csv_to_document turns the records into a document with one sheet and one table,
 * padding short rows and listing formulas. The tests compare complete error messages, positions
 * included, and check that oversized, truncated or random input ends in a well-formed table or an
 * error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ir_json.hpp"
#include "csv/csv_document.hpp"
#include "csv/csv_reader.hpp"

namespace tarnwick::csv {
namespace {

using Records = std::vector<std::vector<std::string>>;

std::span<const std::byte> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

// Drives the reader to its end. Each call to next gives an error, false when no record is left, or
// true with fields filled in. The vector is reused between calls, so each record is copied out. An
// error discards the records read before it.
Result<Records, CsvError> read_all(std::string_view input, CsvReaderOptions options = {}) {
  CsvReader reader(bytes_of(input), options);
  Records out;
  std::vector<std::string> fields;
  while (true) {
    auto more = reader.next(fields);
    if (!more) return unexpected(more.error());
    if (!*more) return out;
    out.push_back(fields);
  }
}

// Takes the first inline of the first paragraph as plain text. at() throws on a cell without
// paragraphs, so this also checks that empty cells still carry an empty text inline.
std::string cell_text(const core::IrCell& cell) {
  return std::get<0>(cell.content.at(0).inlines.at(0));
}

TEST(CsvReader, RecordsAndFields) {
  struct Case {
    std::string input;
    char delimiter;
    Records want;
  };
  // Blank lines give no record, whereas a line with only a comma gives two empty fields. LF, CRLF
  // and a lone CR all end a record, but inside quotes they are kept as text. Quotes count only at
  // the start of a field: "ab"cd becomes abcd, while x"y" keeps its quotes. An unclosed quote runs
  // to the end of the input.
  const Case cases[] = {
      {"a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"\xEF\xBB\xBF" "a\n\n\"b\nc\"\n", ',', {{"a"}, {"b\nc"}}},
      {"a\r\nb\rc", ',', {{"a"}, {"b"}, {"c"}}},
      {"\"x\"\"y\",z", ',', {{"x\"y", "z"}}},
      {" =1, a \t", ',', {{" =1", " a \t"}}},
      {"", ',', {}},
      {"\n\r\n\r", ',', {}},
      {"a,\n,", ',', {{"a", ""}, {"", ""}}},
      {"\"ab\"cd,e", ',', {{"abcd", "e"}}},
      {"x\"y\",z", ',', {{"x\"y\"", "z"}}},
      {"\"open\nto the end", ',', {{"open\nto the end"}}},
      {"\"crlf\r\nkept\"", ',', {{"crlf\r\nkept"}}},
      {"a;b,c", ';', {{"a", "b,c"}}},
      {"a\tb", '\t', {{"a", "b"}}},
  };
  for (const auto& c : cases) {
    auto got = read_all(c.input, {static_cast<std::uint8_t>(c.delimiter), true});
    ASSERT_TRUE(got) << c.input << ": " << got.error().message;
    EXPECT_EQ(*got, c.want) << c.input;
  }
}

TEST(CsvReader, ErrorsGiveRecordLineFieldAndByte) {
  struct Case {
    std::string input;
    bool flexible;
    std::string want;
  };
  // Records and fields count from 0, lines from 1, and byte is the offset where the record starts:
  // a,b and its newline take 4 bytes, so record 1 starts at byte 4. Blank lines and line breaks
  // inside quotes advance the line but not the record. The index within a field leaves out the
  // opening quote, so the bad byte after ab is at index 2.
  const Case cases[] = {
      {"a,b\nc,\xff\n", true,
       "CSV parse error: record 1 (line 2, field: 1, byte: 4): invalid utf-8: invalid UTF-8 in "
       "field 1 near byte index 0"},
      {"\n\nx\n\"ab\xC3(\"", true,
       "CSV parse error: record 1 (line 4, field: 0, byte: 4): invalid utf-8: invalid UTF-8 in "
       "field 0 near byte index 2"},
      {"\"multi\nline\",ok\n\xE9t\xE9", true,
       "CSV parse error: record 1 (line 3, field: 0, byte: 16): invalid utf-8: invalid UTF-8 in "
       "field 0 near byte index 0"},
      {"a,b\n1\n", false,
       "CSV error: record 1 (line: 2, byte: 4): found record with 1 fields, but the previous "
       "record has 2 fields"},
  };
  for (const auto& c : cases) {
    auto got = read_all(c.input, {',', c.flexible});
    ASSERT_FALSE(got) << c.input;
    EXPECT_EQ(got.error().message, c.want);
  }
  EXPECT_TRUE(read_all("a,b\n1\n", {',', true}));
}

TEST(CsvDocument, SemicolonDocumentJson) {
  CsvOptions options;
  options.delimiter = ';';
  auto doc = csv_to_document(bytes_of("a;b\n1;2\n"), options);
  ASSERT_TRUE(doc);
  // CSV is presented as a workbook. The first record stays an ordinary row, and the headers Col1
  // and Col2 are generated, which synthetic_headers records for later rendering.
  EXPECT_EQ(core::write_ir_json(*doc),
            "{\"kind\":\"Xlsx\",\"properties\":null,\"sheets\":[{\"name\":\"Sheet1\",\"tables\":[{"
            "\"caption\":\"Table 1 (rows 1\u20132, cols A\u2013B)\",\"headers\":[\"Col1\",\"Col2\"],"
            "\"rows\":[[{\"content\":[{\"inlines\":[{\"Text\":\"a\"}]}]},{\"content\":[{"
            "\"inlines\":[{\"Text\":\"b\"}]}]}],[{\"content\":[{\"inlines\":[{\"Text\":\"1\"}]}]},"
            "{\"content\":[{\"inlines\":[{\"Text\":\"2\"}]}]}]],\"synthetic_headers\":true}],"
            "\"formulas\":[],\"hyperlinks\":[]}],\"slides\":[],\"sections\":[]}");
}

TEST(CsvDocument, EmptyInputIsOneEmptyCell) {
  auto doc = csv_to_document(bytes_of(""), {});
  ASSERT_TRUE(doc);
  const auto& table = doc->sheets.at(0).tables.at(0);
  EXPECT_EQ(table.caption, "Table 1 (rows 1\u20131, cols A\u2013A)");
  EXPECT_EQ(table.headers, std::vector<std::string>{"Col1"});
  ASSERT_EQ(table.rows.size(), 1u);
  ASSERT_EQ(table.rows[0].size(), 1u);
  EXPECT_EQ(cell_text(table.rows[0][0]), "");
  EXPECT_FALSE(doc->properties.has_value());
}

TEST(CsvDocument, RaggedRowsPaddedAndFormulasFound) {
  // The widest record has three fields, so the others are padded to three with empty cells.
  auto doc = csv_to_document(bytes_of("a,b\n1,2,3\nx,=SUM(A1:A2), =1\n=,= \t,\"=1+1\"\n"), {});
  ASSERT_TRUE(doc);
  const auto& sheet = doc->sheets.at(0);
  const auto& table = sheet.tables.at(0);
  EXPECT_EQ(table.caption, "Table 1 (rows 1\u20134, cols A\u2013C)");
  EXPECT_EQ(table.headers, (std::vector<std::string>{"Col1", "Col2", "Col3"}));
  for (const auto& row : table.rows) EXPECT_EQ(row.size(), 3u);
  EXPECT_EQ(cell_text(table.rows[0][2]), "");
  EXPECT_EQ(cell_text(table.rows[2][1]), "=SUM(A1:A2)");
  EXPECT_EQ(cell_text(table.rows[2][2]), " =1");
  // A formula must start with the equals sign and have something other than blanks after it, so "
  // =1", "=" and "= \t" do not count. Quotes are gone by then, which makes "=1+1" a formula in C4.
  // The list stores formulas without the sign, while the cell text keeps it.
  ASSERT_EQ(sheet.formulas.size(), 2u);
  EXPECT_EQ(sheet.formulas[0].cell_ref, "B3");
  EXPECT_EQ(sheet.formulas[0].formula, "SUM(A1:A2)");
  EXPECT_EQ(sheet.formulas[1].cell_ref, "C4");
  EXPECT_EQ(sheet.formulas[1].formula, "1+1");
}

TEST(CsvDocument, PropertiesNameDelimiterAndSource) {
  CsvOptions options;
  options.delimiter = '\t';
  options.include_document_properties = true;
  auto doc = csv_to_document(bytes_of("a\tb"), options);
  ASSERT_TRUE(doc && doc->properties);
  EXPECT_TRUE(doc->properties->core.empty());
  EXPECT_TRUE(doc->properties->app.empty());
  EXPECT_EQ(doc->properties->custom,
            (core::IrPropertyMap{{"delimiter", "\t"}, {"source_format", "csv"}}));
}

TEST(CsvDocument, InvalidUtf8FailsWithReaderText) {
  auto doc = csv_to_document(bytes_of("a,b\nc,\xff\n"), {});
  ASSERT_FALSE(doc);
  // The prefix stands twice because the document error puts its own in front of the reader's
  // message.
  EXPECT_EQ(doc.error().display(),
            "CSV parse error: CSV parse error: record 1 (line 2, field: 1, byte: 4): invalid "
            "utf-8: invalid UTF-8 in field 1 near byte index 0");
}

TEST(CsvDocument, WideRecordOverManyRowsIsRefusedNotPadded) {
  // One record of 1,000,000 fields and then one-field records: padding would
  // need rows x 1,000,000 cells.
  std::string input(999999, ',');
  input += "\n";
  for (int i = 0; i < 100; ++i) input += "x\n";
  auto doc = csv_to_document(bytes_of(input), {});
  ASSERT_FALSE(doc);
  // The limit applies to rows times widest record: 33 rows of 1,000,000 still fit under 33,554,432
  // cells, 34 do not. The message names 34 rows although the input has 101, so the conversion
  // gives up at the first row too many.
  EXPECT_EQ(doc.error().display(),
            "CSV parse error: table exceeds maximum size (34 rows x 1000000 columns > 33554432 "
            "cells)");
}

TEST(CsvDocument, EveryPrefixAndGarbageConvertsOrFailsCleanly) {
  const std::string sample = "\xEF\xBB\xBFh1,\"q\"\"uo\r\nted\",=A1\r\n\n\xC3\xA9,,\"x\"y\rlast";
  // The cuts fall inside the byte order mark, the quoted field, a CRLF and the two-byte character.
  // Either outcome is accepted, but a table that is returned must have as many cells in each row
  // as it has headers.
  for (std::size_t n = 0; n <= sample.size(); ++n) {
    auto doc = csv_to_document(bytes_of(sample.substr(0, n)), {});
    if (doc) {
      const auto& table = doc->sheets.at(0).tables.at(0);
      for (const auto& row : table.rows) EXPECT_EQ(row.size(), table.headers.size());
    }
  }
  std::string garbage;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
  // arithmetic wraps around by definition.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(seed >> 24));
  }
  auto doc = csv_to_document(bytes_of(garbage), {});
  if (!doc) {
    EXPECT_EQ(doc.error().display().rfind("CSV parse error: ", 0), 0u);
  }
}

TEST(ColumnLetters, BijectiveBase26) {
  // There is no digit for zero, so Z (26) is followed by AA (27), and 702 = 26 * 26 + 26 is ZZ.
  // XFD is 24 * 676 + 6 * 26 + 4 = 16384.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
      {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& [n, want] : cases) EXPECT_EQ(column_letters(n), want) << n;
}

}  // namespace
}  // namespace tarnwick::csv
