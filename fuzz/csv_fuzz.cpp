// Fuzz target: CSV text to the document IR with the first byte as delimiter,
// strict and flexible record lengths. The IR JSON and Markdown written
// straight from the records must be the bytes of that document's writers,
// and fail exactly when the document fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
#include "csv/csv_document.hpp"

namespace {

using namespace tarnwick;

void check_writers(std::span<const std::byte> bytes, const csv::CsvOptions& options, std::uint8_t variant) {
  auto doc = csv::csv_to_document(bytes, options);
  core::RenderSettings settings;
  settings.include_document_properties = options.include_document_properties;
  settings.include_formulas = true;
  settings.use_first_row_as_header = (variant & 1) != 0;
  settings.include_frontmatter = (variant & 2) != 0;
  if ((variant & 4) != 0) settings.markdown_style = core::MarkdownStyle::human;
  auto json = csv::csv_tables_ir_json(bytes, options);
  auto md = csv::csv_markdown(bytes, options, settings);
  if (doc.has_value() != json.has_value() || doc.has_value() != md.has_value()) std::abort();
  if (!doc) {
    if (json.error().display() != doc.error().display()) std::abort();
    if (md.error().display() != doc.error().display()) std::abort();
    return;
  }
  if (*json != core::write_ir_json(*doc)) std::abort();
  if (*md != core::render_document_markdown(*doc, settings)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data) + 1, size - 1);
  csv::CsvOptions options;
  options.delimiter = data[0];
  options.include_document_properties = true;
  check_writers(bytes, options, data[0]);
  options.flexible = false;
  options.include_document_properties = false;
  check_writers(bytes, options, static_cast<std::uint8_t>(data[0] >> 3));
  return 0;
}
