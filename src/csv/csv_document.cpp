/*
 * Turns CSV bytes into a one-sheet, one-table document, as an in-memory IR, as IR JSON in pieces,
 * or as Markdown. Each conversion first runs a measuring pass that reports parse and size errors
 * and finds the record count and the widest record. Later passes parse the same bytes again with
 * the same options and write row by row, padding short records to that width, so the JSON and
 * Markdown paths do not hold the parsed table in memory. Input without records becomes a table of
 * one empty cell.
 */
#include "csv/csv_document.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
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
    // Byte 0xA7 becomes C2 A7: the top two bits go into the lead byte and the low six into the
    // continuation byte.
    s.push_back(static_cast<char>(0xC0 | (b >> 6)));
    s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
  return s;
}

}  // namespace

std::string CsvConvertError::display() const {
  return (kind == Kind::Csv ? "CSV parse error: " : "JSON serialization error: ") + message;
}

// Letters count from A = 1 with no zero digit, hence the subtraction before each division. Column
// 28 gives d = 27, letter B and n = 1, then d = 0 and letter A; read backwards from the buffer
// that is "AB". `column` must be at least 1, since 0 would wrap around. Sixteen characters are
// enough, as a 64-bit number needs at most 14 letters.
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

// Three rows of width 2 as table 1 give "Table 1 (rows 1–3, cols A–B)". `width` must be at least
// 1, because it is turned into a column letter.
std::string table_caption(std::uint64_t number, std::uint64_t rows, std::uint64_t width) {
  std::string s = "Table " + std::to_string(number) + " (rows 1\u2013" + std::to_string(rows) +
                  ", cols A\u2013";
  append_column_letters(s, width);
  s.push_back(')');
  return s;
}

namespace {

using CsvShape = CsvTablesJson::Shape;

CsvReader reader_of(std::span<const std::byte> content, const CsvOptions& options) {
  return CsvReader(content, CsvReaderOptions{options.delimiter, options.flexible});
}

void add_formulas(std::vector<core::IrFormula>& formulas, const CsvRecord& record,
                  std::uint64_t row);

// Reads every record once: all errors of the conversion come from here, so
// that later passes over the same input cannot fail. Collects the formulas
// into `formulas` when given.
Result<CsvShape, CsvConvertError> measure(std::span<const std::byte> content,
                                          const CsvOptions& options,
                                          std::vector<core::IrFormula>* formulas) {
  CsvReader reader = reader_of(content, options);
  CsvRecord record;
  CsvShape shape;
  while (true) {
    auto more = reader.next(record);
    if (!more) return unexpected(CsvConvertError{CsvConvertError::Kind::Csv, more.error().message});
    if (!*more) return shape;
    shape.width = std::max<std::uint64_t>(shape.width, record.size());
    const std::uint64_t row_count = shape.records + 1;
    // Checks rows times widest record, since every row is padded to that width. Dividing avoids an
    // overflow in the product, and row_count is at least 1. Were the limit 100, three rows could
    // be 33 wide, but 34 would be refused.
    if (shape.width > kMaxCsvTableCells / row_count) {
      return unexpected(CsvConvertError{
          CsvConvertError::Kind::Csv,
          "table exceeds maximum size (" + std::to_string(row_count) + " rows x " +
              std::to_string(shape.width) + " columns > " + std::to_string(kMaxCsvTableCells) +
              " cells)"});
    }
    // Counted only after the size check, so the shape never holds a table above the limit.
    shape.records = row_count;
    if (formulas != nullptr) add_formulas(*formulas, record, row_count);
  }
}

// Calls fn(row number, record) for every row of the table: each record, or
// one empty record when there is none. Only after `measure` succeeded.
template <class Fn>
void for_each_row(std::span<const std::byte> content, const CsvOptions& options,
                  const CsvShape& shape, Fn&& fn) {
  CsvRecord record;
  if (shape.records == 0) {
    // Matches the minimum of one row and one column that table_rows and table_width report, so
    // captions and contents agree.
    fn(std::uint64_t{1}, record);
    return;
  }
  CsvReader reader = reader_of(content, options);
  for (std::uint64_t row = 1; row <= shape.records; ++row) {
    (void)reader.next(record);
    // The same record object is refilled for each row, so `fn` must copy whatever it keeps beyond
    // the call.
    fn(row, record);
  }
}

// The formulas of one record: fields that start with "=" and hold more than
// white space after it.
void add_formulas(std::vector<core::IrFormula>& formulas, const CsvRecord& record,
                  std::uint64_t row) {
  // "=A1+B1 " in the third field of row 5 gives cell C5 and formula "A1+B1", without the sign and
  // the outer white space. A field with a space before the "=" is not a formula.
  for (std::size_t i = 0; i < record.size(); ++i) {
    std::string_view f = record[i];
    if (f.empty() || f[0] != '=') continue;
    std::string_view rest = core::trim_unicode_white_space(f.substr(1));
    if (rest.empty()) continue;
    core::IrFormula& formula = formulas.emplace_back();
    append_column_letters(formula.cell_ref, i + 1);
    formula.cell_ref += std::to_string(row);
    formula.formula = std::string(rest);
  }
}

std::optional<core::IrProperties> properties_of(const CsvOptions& options) {
  if (!options.include_document_properties) return std::nullopt;
  core::IrProperties props;
  props.custom["source_format"] = "csv";
  props.custom["delimiter"] = byte_as_char(options.delimiter);
  return props;
}

// The minimum of 1 keeps the column letters valid when nothing was read: the caption then ends in
// "(rows 1–1, cols A–A)".
std::uint64_t table_width(const CsvShape& shape) { return std::max<std::uint64_t>(shape.width, 1); }
std::uint64_t table_rows(const CsvShape& shape) { return std::max<std::uint64_t>(shape.records, 1); }

// The field of column `i`, or the empty padding beyond the record's end.
std::string_view field_or_empty(const CsvRecord& record, std::uint64_t i) {
  return i < record.size() ? record[static_cast<std::size_t>(i)] : std::string_view();
}

// Hands the text gathered in `out` to `piece` once it holds a megabyte, or
// at the end when `last`; the text then starts anew.
void flush_piece(std::string& out, const std::function<void(std::string_view)>& piece, bool last) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // The last call passes on a remainder of any size, but never an empty piece.
  if (out.size() < kPiece && !(last && !out.empty())) return;
  // The view points into `out`, which is cleared right after, so the receiver must use or copy the
  // text before it returns.
  piece(out);
  out.clear();
}

// The IR JSON of the document, in pieces that end between rows.
void write_json(const std::function<void(std::string_view)>& piece,
                std::span<const std::byte> content, const CsvOptions& options,
                const CsvShape& shape, const std::vector<core::IrFormula>& formulas) {
  const std::uint64_t width = table_width(shape);
  std::string out;
  core::write_ir_json_spreadsheet_start(out, properties_of(options));
  core::write_ir_json_sheet_start(out, options.sheet_name);
  // The caption and the column count come before the rows, so the shape has to be known before the
  // first row is written.
  core::write_ir_json_table_start(
      out, std::optional<std::string>(table_caption(1, table_rows(shape), width)), width);
  for_each_row(content, options, shape, [&](std::uint64_t row, const CsvRecord& record) {
    if (row > 1) out.push_back(',');
    out.push_back('[');
    for (std::uint64_t i = 0; i < width; ++i) {
      if (i > 0) out.push_back(',');
      core::write_ir_json_text_cell(out, field_or_empty(record, i));
    }
    out.push_back(']');
    // Checked only after a row is closed, so a piece can exceed a megabyte by as much as one row.
    flush_piece(out, piece, false);
  });
  core::write_ir_json_table_end(out, true);
  core::write_ir_json_sheet_end(out, formulas, {});
  core::write_ir_json_spreadsheet_end(out);
  flush_piece(out, piece, true);
}

// The sheet's table, as the Markdown renderer writes it.
template <class Out>
void write_markdown_table(Out& out, std::span<const std::byte> content, const CsvOptions& options,
                          const CsvShape& shape, bool first_row_as_header) {
  // `Out` is either the string or a byte counter. Both go through the same calls, which makes the
  // counted size fit the text written later.
  const std::uint64_t width = table_width(shape);
  if (!first_row_as_header) {
    core::append_synthetic_header_row(out, width);
    core::append_separator_row(out, width);
  }
  for_each_row(content, options, shape, [&](std::uint64_t row, const CsvRecord& record) {
    core::append_table_row(out, width, [&](std::uint64_t i) { return field_or_empty(record, i); });
    // The first record becomes the header simply by having the separator after it. For input
    // without records, the single empty row takes that place.
    if (row == 1 && first_row_as_header) core::append_separator_row(out, width);
  });
}

}  // namespace

Result<core::DocumentIr, CsvConvertError> csv_to_document(std::span<const std::byte> content,
                                                          CsvOptions options) {
  // No formula list is passed, because the row loop below collects the formulas along with the
  // cells; doing both would parse for them twice.
  TW_TRY_ASSIGN(CsvShape shape, measure(content, options, nullptr));
  const std::uint64_t width = table_width(shape);
  core::IrSheet sheet;
  core::IrTable table;
  table.rows.reserve(static_cast<std::size_t>(table_rows(shape)));
  for_each_row(content, options, shape, [&](std::uint64_t row, const CsvRecord& record) {
    auto& cells = table.rows.emplace_back();
    cells.reserve(static_cast<std::size_t>(width));
    for (std::uint64_t i = 0; i < width; ++i) {
      cells.push_back(text_cell(std::string(field_or_empty(record, i))));
    }
    add_formulas(sheet.formulas, record, row);
  });
  // Must come before the table is moved into the sheet, as it reads the row count from it.
  table.caption = table_caption(1, table.rows.size(), width);
  table.headers = core::default_column_names(width);
  // The column names are generated, and the first record stays an ordinary data row.
  table.synthetic_headers = true;
  // Only the name is moved out of `options`; properties_of below still reads the delimiter and the
  // properties flag.
  sheet.name = std::move(options.sheet_name);
  sheet.tables.push_back(std::move(table));

  core::DocumentIr doc;
  doc.kind = core::IrKind::Xlsx;
  doc.properties = properties_of(options);
  doc.sheets.push_back(std::move(sheet));
  return doc;
}

Result<CsvTablesJson, CsvConvertError> CsvTablesJson::read(std::span<const std::byte> content,
                                                           CsvOptions options) {
  CsvTablesJson json;
  // Runs before `options` is moved into the object. On failure the error is returned and no object
  // comes out, so write works with a shape that was measured successfully.
  TW_TRY_ASSIGN(json.shape_, measure(content, options, &json.formulas_));
  json.content_ = content;
  json.options_ = std::move(options);
  return json;
}

// Changes nothing in the object, so it can be called repeatedly; each call parses the content
// again.
void CsvTablesJson::write(const std::function<void(std::string_view)>& piece) const {
  write_json(piece, content_, options_, shape_, formulas_);
}

Result<std::string, CsvConvertError> csv_tables_ir_json(std::span<const std::byte> content,
                                                        const CsvOptions& options) {
  TW_TRY_ASSIGN(CsvTablesJson json, CsvTablesJson::read(content, options));
  std::size_t size = 0;
  // A first run only adds up the piece sizes, so that the second fills a string reserved to the
  // full length and does not regrow it. The price is one more parse.
  json.write([&](std::string_view piece) { size += piece.size(); });
  std::string out;
  out.reserve(size);
  json.write([&](std::string_view piece) { out += piece; });
  return out;
}

Result<std::string, CsvConvertError> csv_markdown(std::span<const std::byte> content,
                                                  const CsvOptions& options,
                                                  const core::RenderSettings& settings) {
  std::vector<core::IrFormula> formulas;
  TW_TRY_ASSIGN(CsvShape shape, measure(content, options, &formulas));
  std::string out;
  if (settings.include_frontmatter) core::append_front_matter(out, "xlsx", settings);
  if (settings.include_document_properties) {
    // Properties appear only if both the render settings and the CSV options ask for them, since
    // properties_of returns nothing when the option is off.
    if (auto props = properties_of(options)) {
      core::render_properties_markdown(*props, settings.markdown_style, out);
    }
  }
  out += "## Sheet: ";
  core::append_heading_text(out, options.sheet_name);
  out += "\n\n### ";
  core::append_heading_text(out, table_caption(1, table_rows(shape), table_width(shape)));
  out.push_back('\n');
  // The table is written twice, first into a counter and then into the string. The header setting
  // must be the same in both calls, or the size would not match.
  core::ByteCount size;
  write_markdown_table(size, content, options, shape, settings.use_first_row_as_header);
  // Built ahead of the table, though it follows it in the output, so that its length can go into
  // the single reserve below.
  std::string tail;
  tail.push_back('\n');
  if (settings.include_formulas) {
    core::render_formulas_markdown(formulas, settings.markdown_style, tail);
  }
  out.reserve(out.size() + size.n + tail.size());
  write_markdown_table(out, content, options, shape, settings.use_first_row_as_header);
  out += tail;
  return out;
}

}  // namespace tarnwick::csv
