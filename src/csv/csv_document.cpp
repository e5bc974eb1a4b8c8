#include "csv/csv_document.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "csv/csv_reader.hpp"

namespace tarnwick::csv {
namespace {

core::IrCell text_cell(std::string text) {
  core::IrCell cell;
  cell.content.emplace_back();
  cell.content.back().inlines.emplace_back(std::in_place_index<0>, std::move(text));
  return cell;
}

// A byte taken as the code point of the same value, as UTF-8.
std::string byte_as_char(std::uint8_t b) {
  std::string s;
  if (b < 0x80) {
    s.push_back(static_cast<char>(b));
  } else {
    s.push_back(static_cast<char>(0xC0 | (b >> 6)));
    s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
  return s;
}

}  // namespace

std::string CsvConvertError::display() const {
  return (kind == Kind::Csv ? "CSV parse error: " : "JSON serialization error: ") + message;
}

void append_column_letters(std::string& out, std::uint64_t column) {
  char buf[16];
  int len = 0;
  std::uint64_t n = column;
  while (true) {
    std::uint64_t d = n - 1;
    buf[len++] = static_cast<char>('A' + d % 26);
    n = d / 26;
    if (d < 26) break;
  }
  while (len > 0) out.push_back(buf[--len]);
}

std::string column_letters(std::uint64_t column) {
  std::string s;
  append_column_letters(s, column);
  return s;
}

std::string table_caption(std::uint64_t number, std::uint64_t rows, std::uint64_t width) {
  std::string s = "Table " + std::to_string(number) + " (rows 1\u2013" + std::to_string(rows) +
                  ", cols A\u2013";
  append_column_letters(s, width);
  s.push_back(')');
  return s;
}

Result<core::DocumentIr, CsvConvertError> csv_to_document(std::span<const std::byte> content,
                                                          CsvOptions options) {
  CsvReader reader(content, CsvReaderOptions{options.delimiter, options.flexible});
  core::IrSheet sheet;
  sheet.name = std::move(options.sheet_name);
  std::vector<std::vector<core::IrCell>> rows;
  std::vector<std::string> fields;
  std::uint64_t width = 0;
  while (true) {
    auto more = reader.next(fields);
    if (!more) return unexpected(CsvConvertError{CsvConvertError::Kind::Csv, more.error().message});
    if (!*more) break;
    width = std::max<std::uint64_t>(width, fields.size());
    const std::uint64_t row_count = rows.size() + 1;
    if (width > kMaxCsvTableCells / row_count) {
      return unexpected(CsvConvertError{
          CsvConvertError::Kind::Csv,
          "table exceeds maximum size (" + std::to_string(row_count) + " rows x " +
              std::to_string(width) + " columns > " + std::to_string(kMaxCsvTableCells) +
              " cells)"});
    }
    std::vector<core::IrCell> row;
    row.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string& f = fields[i];
      if (!f.empty() && f[0] == '=') {
        std::string_view rest = core::trim_unicode_white_space(std::string_view(f).substr(1));
        if (!rest.empty()) {
          core::IrFormula formula;
          append_column_letters(formula.cell_ref, i + 1);
          formula.cell_ref += std::to_string(row_count);
          formula.formula = std::string(rest);
          sheet.formulas.push_back(std::move(formula));
        }
      }
      row.push_back(text_cell(std::move(f)));
    }
    rows.push_back(std::move(row));
  }
  if (width == 0) width = 1;
  for (auto& row : rows) {
    while (row.size() < width) row.push_back(text_cell(std::string()));
  }
  if (rows.empty()) rows.emplace_back().push_back(text_cell(std::string()));

  core::IrTable table;
  table.caption = table_caption(1, rows.size(), width);
  table.headers = core::default_column_names(width);
  table.rows = std::move(rows);
  table.synthetic_headers = true;
  sheet.tables.push_back(std::move(table));

  core::DocumentIr doc;
  doc.kind = core::IrKind::Xlsx;
  if (options.include_document_properties) {
    core::IrProperties props;
    props.custom["source_format"] = "csv";
    props.custom["delimiter"] = byte_as_char(options.delimiter);
    doc.properties = std::move(props);
  }
  doc.sheets.push_back(std::move(sheet));
  return doc;
}

}  // namespace tarnwick::csv
