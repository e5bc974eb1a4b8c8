// The tables IR functions: the cells of an XLSX workbook or of a CSV file as IR JSON.
#include "call.hpp"
#include "core/docling.hpp"
#include "core/ir.hpp"
#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
#include "csv/csv_document.hpp"
#include "functions.hpp"
#include "spreadsheet.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/table_ir.hpp"

namespace tarnwick::bindings {

// ---- spreadsheet workers of the conversion functions ----

WorkerResult<std::string> xlsx_outline_ir_json(std::span<const std::byte> content) {
  // The JSON and Docling versions build the same outline document and differ only in the writer
  // that turns it into text.
  auto doc = xlsx::xlsx_outline_document(content);
  if (!doc) return unexpected(core::format_extract_error(doc.error()));
  return core::write_ir_json(*doc);
}

WorkerResult<std::string> xlsx_outline_docling(std::span<const std::byte> content) {
  auto doc = xlsx::xlsx_outline_document(content);
  if (!doc) return unexpected(core::format_extract_error(doc.error()));
  return core::write_docling_json(*doc);
}

// Has no failing path; the result type only gives it the same shape as the workbook version.
WorkerResult<std::string> csv_outline_ir_json() {
  return core::write_ir_json(core::csv_placeholder_document());
}

WorkerResult<std::string> csv_outline_docling() {
  return core::write_docling_json(core::csv_placeholder_document());
}

WorkerResult<std::string> xlsx_markdown(std::span<const std::byte> content,
                                        const core::RenderSettings& settings) {
  auto md = xlsx::render_xlsx_markdown(content, settings);
  if (!md) return unexpected(core::format_extract_error(md.error()));
  // Moves the text out of the result instead of copying a possibly large string; the result is not
  // used again.
  return std::move(md).value();
}

WorkerResult<std::string> csv_markdown(std::span<const std::byte> content,
                                       const core::RenderSettings& settings) {
  csv::CsvOptions options;
  // The flag exists in both the CSV options and the render settings, and both are passed on, so it
  // is copied to keep them in agreement. The delimiter stays at the default of CsvOptions, as the
  // settings carry none.
  options.include_document_properties = settings.include_document_properties;
  auto md = csv::csv_markdown(content, options, settings);
  // CSV errors have their own display text and do not go through format_extract_error as the
  // workbook errors do.
  if (!md) return unexpected(md.error().display());
  return std::move(md).value();
}

WorkerResult<std::vector<std::string>> xlsx_sheet_names(std::span<const std::byte> content) {
  auto names = xlsx::read_sheet_names(content);
  if (!names) return unexpected(core::format_extract_error(names.error()));
  return std::move(names).value();
}

namespace {

// ---- workers ----

WorkerResult<std::string> xlsx_tables_worker(std::span<const std::byte> content,
                                             bool style_aware_values, bool streaming_rows,
                                             bool include_document_properties) {
  (void)streaming_rows;  // accepted; changes nothing
  auto json = xlsx::xlsx_tables_ir_json(content, style_aware_values, include_document_properties);
  if (!json) return unexpected(core::format_extract_error(json.error()));
  return std::move(json).value();
}

// Hands the JSON to `piece` as it is written: the result can be several
// times the input, and is never held whole before it becomes the str.
WorkerResult<bool> csv_tables_worker(std::span<const std::byte> content, char delimiter,
                                     bool include_document_properties, const TextPiece& piece) {
  csv::CsvOptions options;
  options.include_document_properties = include_document_properties;
  // The entry below lets through only values up to 127, so the cast keeps the value whether char
  // is signed or not.
  options.delimiter = static_cast<std::uint8_t>(delimiter);
  auto json = csv::CsvTablesJson::read(content, std::move(options));
  // Reading is finished and checked before the first piece is written, so a read error is returned
  // with no output sent.
  if (!json) return unexpected(json.error().display());
  json->write(piece);
  // Only marks success; the text itself has already gone out through the piece callback.
  return true;
}

// ---- entries ----

constexpr FunctionSpec kTablesSpec{
    "extract_tables_ir_json",
    "extract_tables_ir_json(content, style_aware_values=False, streaming_rows=False, "
    "include_document_properties=False)\n--\n\n",
    {"content", "style_aware_values", "streaming_rows", "include_document_properties"},
    4,
    1,
    CallKind::Fast};
// The order of the names fixes the slots the entry reads: a[0] is the content, a[1] the delimiter
// and a[2] the properties flag. Reordering them here means changing those indexes too.
constexpr FunctionSpec kCsvTablesSpec{
    "extract_csv_tables_ir_json",
    "extract_csv_tables_ir_json(content, delimiter=',', include_document_properties=False)"
    "\n--\n\n",
    {"content", "delimiter", "include_document_properties"},
    3,
    1,
    CallKind::Fast};

PyObject* py_extract_tables_ir_json(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  BoundArgs a;
  if (!bind_fast(kTablesSpec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  bool style_aware = false;
  bool streaming = false;
  bool properties = false;
  // Converts in parameter order and stops at the first failure, so when several arguments are
  // wrong the leftmost one is reported.
  if (!arg_bytes(a[0], "content", content) ||
      !arg_bool(a[1], "style_aware_values", false, style_aware) ||
      !arg_bool(a[2], "streaming_rows", false, streaming) ||
      !arg_bool(a[3], "include_document_properties", false, properties)) {
    return nullptr;
  }
  // Taken while the lock is still held, because the worker reads the bytes after it has been
  // released.
  Bytes copy = copy_bytes(content);
  return return_str(without_gil(
      [&] { return xlsx_tables_worker(as_span(copy), style_aware, streaming, properties); }));
}

// The number of code points in valid UTF-8 text, and the first of them.
std::size_t count_code_points(std::string_view text, char32_t& first) {
  std::size_t count = 0;
  first = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Continuation bytes have the form 10xxxxxx and are skipped, so only the bytes that begin a
    // code point are counted. For "é", bytes C3 A9, C3 counts and sets first to 0x80, then A9 is
    // skipped, giving a count of 1. Empty text gives a count of 0 and leaves first at 0.
    if ((b & 0xC0) == 0x80) continue;
    if (count == 0) first = b < 0x80 ? b : 0x80;  // any non-ASCII lead counts as above 127
    ++count;
  }
  return count;
}

PyObject* py_extract_csv_tables_ir_json(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  BoundArgs a;
  if (!bind_fast(kCsvTablesSpec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  if (!arg_bytes(a[0], "content", content)) return nullptr;
  // Stays a comma when the slot is null, that is, when the argument was not given. Otherwise it is
  // a view of text it does not own, so it is reduced to a single value before the work starts.
  std::string_view delimiter_text = ",";
  if (a[1] != nullptr && !arg_str(a[1], "delimiter", delimiter_text)) return nullptr;
  char32_t delimiter = 0;
  // Counts characters, not bytes: "" gives 0 and "ab" gives 2, and both fail here. "é" gives 1 and
  // passes, to be refused by the range check further down with a different message.
  if (count_code_points(delimiter_text, delimiter) != 1) {
    value_error_from("expected a string of length 1");
    return nullptr;
  }
  bool properties = false;
  // Converted between the two delimiter checks, which fixes the order of errors: with "é" as
  // delimiter and a bad flag, the flag's error is the one raised.
  if (!arg_bool(a[2], "include_document_properties", false, properties)) return nullptr;
  // A non-ASCII character arrives as 0x80, which is 128, so it fails here; ";" arrives as 59 and
  // passes.
  if (delimiter > 127) {
    value_error_from("delimiter must be a single-byte character");
    return nullptr;
  }
  Bytes copy = copy_bytes(content);
  const char byte = static_cast<char>(delimiter);
  // The worker is given a sink for its pieces instead of returning the whole text. The lambda
  // captures the copy and the flags by reference, so they must stay alive until this call has
  // returned.
  return str_from_pieces([&](const TextPiece& piece) {
    return csv_tables_worker(as_span(copy), byte, properties, piece);
  });
}

}  // namespace

// Each function is registered with the same spec object its entry binds arguments with, so the
// published signature and the accepted names come from one place.
const ModuleFunction kExtractTablesIrJson{kTablesSpec, entry_of<&py_extract_tables_ir_json>()};
const ModuleFunction kExtractCsvTablesIrJson{kCsvTablesSpec,
                                             entry_of<&py_extract_csv_tables_ir_json>()};

}  // namespace tarnwick::bindings
