// Fuzz target: every XLSX reading path (sheet names, outline, Markdown in
// both profiles, tables IR with and without number formats) on one input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/render_settings.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/table_ir.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size);
  (void)xlsx::read_sheet_names(bytes);
  (void)xlsx::xlsx_outline_document(bytes);
  core::RenderSettings settings;
  settings.include_document_properties = true;
  (void)xlsx::render_xlsx_markdown(bytes, settings);
  settings.markdown_style = core::MarkdownStyle::human;
  settings.use_first_row_as_header = false;
  (void)xlsx::render_xlsx_markdown(bytes, settings);
  (void)xlsx::build_xlsx_tables_ir(bytes, true, false, true);
  (void)xlsx::build_xlsx_tables_ir(bytes, false, false, false);
  return 0;
}
