// CSV text to the document IR: one sheet holding one table with every record
// as a row (padded to the widest record), plus the formulas of fields that
// start with "=". Also the spreadsheet column letters shared with the XLSX
// reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "core/render_settings.hpp"
#include "core/result.hpp"

namespace tarnwick::csv {

struct CsvOptions {
  std::string sheet_name = "Sheet1";
  bool flexible = true;
  bool include_document_properties = false;
  std::uint8_t delimiter = ',';
};

// Error of the CSV conversion: a reader error ("CSV parse error: {}") or a
// JSON writer message ("JSON serialization error: {}").
struct CsvConvertError {
  enum class Kind { Csv, Json };
  Kind kind = Kind::Csv;
  std::string message;
  std::string display() const;
};

// Largest rows x width of one table: padding ragged records to the widest one
// must not turn a few megabytes of input into billions of cells.
inline constexpr std::uint64_t kMaxCsvTableCells = 33554432;

// Reads `content` (borrowed for the call). Fails on invalid UTF-8, on a record
// of another length when `flexible` is off, and when the padded table would
// exceed kMaxCsvTableCells.
Result<core::DocumentIr, CsvConvertError> csv_to_document(std::span<const std::byte> content,
                                                          CsvOptions options);

// The IR JSON of the document csv_to_document reads (the bytes write_ir_json
// gives for it), written straight from the records: no IR cells are built
// and the output is sized before it is written. The input is read three
// times, the errors are those of csv_to_document.
Result<std::string, CsvConvertError> csv_tables_ir_json(std::span<const std::byte> content,
                                                        const CsvOptions& options);

// The same IR JSON for a caller that takes it in pieces rather than as one
// string, so that a result of hundreds of megabytes need not be held twice.
// `read` checks the whole input (the errors of csv_to_document) and keeps the
// table's shape and formulas; `write` hands the text to `piece` in
// consecutive parts of about a megabyte, each ending between two rows (never
// inside a character), and gives the same text every time it runs. The
// content stays borrowed for the life of the object.
class CsvTablesJson {
 public:
  static Result<CsvTablesJson, CsvConvertError> read(std::span<const std::byte> content,
                                                     CsvOptions options);
  void write(const std::function<void(std::string_view)>& piece) const;

  struct Shape {
    std::uint64_t records = 0;  // records read
    std::uint64_t width = 0;    // fields of the widest
  };

 private:
  std::span<const std::byte> content_;
  CsvOptions options_;
  Shape shape_;
  std::vector<core::IrFormula> formulas_;
};

// The Markdown of that document under `settings` (the bytes
// render_document_markdown gives for it), written the same way.
Result<std::string, CsvConvertError> csv_markdown(std::span<const std::byte> content,
                                                  const CsvOptions& options,
                                                  const core::RenderSettings& settings);

// Spreadsheet column letters of a 1-based column: 1 "A", 26 "Z", 27 "AA".
std::string column_letters(std::uint64_t column);
// Appends the letters to `out`.
void append_column_letters(std::string& out, std::uint64_t column);

// "Table {n} (rows 1–{rows}, cols A–{letters of width})" with en dashes.
std::string table_caption(std::uint64_t number, std::uint64_t rows, std::uint64_t width);

}  // namespace tarnwick::csv
