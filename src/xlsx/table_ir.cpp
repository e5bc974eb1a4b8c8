#include "xlsx/table_ir.hpp"

#include <algorithm>
#include <utility>

#include "csv/csv_document.hpp"
#include "opc/package.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/workbook_context.hpp"

namespace tarnwick::xlsx {
namespace {

core::IrCell text_cell(std::string text) {
  core::IrCell cell;
  cell.content.emplace_back();
  cell.content.back().inlines.emplace_back(std::in_place_index<0>, std::move(text));
  return cell;
}

}  // namespace

Result<core::DocumentIr, core::ExtractError> build_xlsx_tables_ir(
    std::span<const std::byte> content, bool style_aware_values, bool /*streaming_rows*/,
    bool include_document_properties) {
  TW_TRY_ASSIGN(auto pkg, opc::open_package(content));
  TW_TRY_ASSIGN(auto ctx, read_workbook_context(pkg));
  TW_TRY_ASSIGN(auto sheets, list_sheets(pkg));
  core::DocumentIr doc;
  doc.kind = core::IrKind::Xlsx;
  std::uint64_t total_cells = 0;
  for (std::size_t n = 0; n < sheets.size(); ++n) {
    TW_TRY_ASSIGN(auto grid, read_sheet_cells(pkg, sheets[n].path, ctx, style_aware_values));
    const std::size_t width = static_cast<std::size_t>(std::max<std::uint64_t>(grid.width, 1));
    TW_TRY(count_grid_cells(total_cells, std::max<std::size_t>(grid.rows.size(), 1) * width));
    core::IrTable table;
    table.rows.reserve(std::max<std::size_t>(grid.rows.size(), 1));
    for (auto& row : grid.rows) {
      std::vector<core::IrCell> cells;
      cells.reserve(width);
      for (std::size_t i = 0; i < width; ++i) {
        auto& paragraph = cells.emplace_back().content.emplace_back();
        paragraph.inlines.emplace_back(std::in_place_index<0>,
                                       i < row.size() ? std::move(row[i]) : std::string());
      }
      table.rows.push_back(std::move(cells));
      std::vector<std::string>().swap(row);
    }
    if (table.rows.empty()) table.rows.emplace_back().push_back(text_cell(std::string()));
    table.caption = csv::table_caption(n + 1, table.rows.size(), width);
    table.headers = core::default_column_names(width);
    table.synthetic_headers = true;

    core::IrSheet sheet;
    sheet.name = std::move(sheets[n].name);
    sheet.tables.push_back(std::move(table));
    sheet.formulas = std::move(grid.formulas);
    doc.sheets.push_back(std::move(sheet));
  }
  if (include_document_properties) {
    core::IrProperties props;
    TW_TRY_ASSIGN(props.core, read_xlsx_properties_map(pkg, "docProps/core.xml"));
    TW_TRY_ASSIGN(props.app, read_xlsx_properties_map(pkg, "docProps/app.xml"));
    doc.properties = std::move(props);
  }
  return doc;
}

}  // namespace tarnwick::xlsx
