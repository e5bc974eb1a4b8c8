// Fuzz target: every XLSX reading path (sheet names, outline, Markdown in
// both profiles, tables IR with and without number formats) on one input,
// structured "S\0" inputs zipped first.
// The tables IR JSON written straight from the grids must be the bytes of the
// IR document's writer, and fail exactly when building the document fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/ir_json.hpp"
#include "core/render_settings.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/table_ir.hpp"
#include "zip_pairs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  std::string storage;
  const auto bytes = fuzz::package_bytes(data, size, storage);
  (void)xlsx::read_sheet_names(bytes);
  (void)xlsx::xlsx_outline_document(bytes);
  core::RenderSettings settings;
  settings.include_document_properties = true;
  (void)xlsx::render_xlsx_markdown(bytes, settings);
  settings.markdown_style = core::MarkdownStyle::human;
  settings.use_first_row_as_header = false;
  (void)xlsx::render_xlsx_markdown(bytes, settings);
  for (bool styled : {true, false}) {
    auto doc = xlsx::build_xlsx_tables_ir(bytes, styled, false, styled);
    auto json = xlsx::xlsx_tables_ir_json(bytes, styled, styled);
    if (doc.has_value() != json.has_value()) std::abort();
    if (doc && *json != core::write_ir_json(*doc)) std::abort();
  }
  return 0;
}
