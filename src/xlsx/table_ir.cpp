/*
 * Turns the sheets of an XLSX package into IR tables, either as a DocumentIr or directly as its
 * JSON. Both public functions run the same loop, read_tables, which opens the package, loads the
 * workbook context and passes one grid at a time to a callback. A grid lives only for its own
 * iteration, so a callback copies or moves out what it keeps. The text budget and the running cell
 * total span the whole loop, and the first error ends it and discards the partial result.
 */
#include "xlsx/table_ir.hpp"

#include <algorithm>
#include <utility>

#include "core/ir_json.hpp"
#include "csv/csv_document.hpp"
#include "opc/huge_pages.hpp"
#include "opc/package.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/workbook_context.hpp"

namespace tarnwick::xlsx {
namespace {

// Wraps the text as a single inline in a single content block. Index 0 picks the string
// alternative of the inline variant by position, so the order of its alternatives matters here.
core::IrCell text_cell(std::string text) {
  core::IrCell cell;
  cell.content.emplace_back();
  cell.content.back().inlines.emplace_back(std::in_place_index<0>, std::move(text));
  return cell;
}

// Reads every sheet's grid in turn and hands it to
// sheet(n, sheet ref, grid, width); returns the properties when asked for.
template <class SheetFn>
Result<std::optional<core::IrProperties>, core::ExtractError> read_tables(
    std::span<const std::byte> content, bool style_aware_values, bool include_document_properties,
    SheetFn&& sheet) {
  TW_TRY_ASSIGN(auto pkg, opc::open_package(content));
  TW_TRY_ASSIGN(auto ctx, read_workbook_context(pkg));
  TW_TRY_ASSIGN(auto sheets, list_sheets(pkg));
  std::uint64_t total_cells = 0;
  SheetReadBudget budget;
  for (std::size_t n = 0; n < sheets.size(); ++n) {
    TW_TRY_ASSIGN(auto grid,
                  read_sheet_cells(pkg, sheets[n].path, ctx, style_aware_values, budget));
    const std::size_t width = static_cast<std::size_t>(std::max<std::uint64_t>(grid.width, 1));
    // Checked before the callback runs, so a workbook over the limit fails before this sheet's
    // table is built. A grid of 3 rows and 4 columns counts 12; a sheet with no cells counts as
    // the one cell it is padded to below.
    TW_TRY(count_grid_cells(total_cells, std::max<std::size_t>(grid.row_count(), 1) * width));
    // A sheet without rows still yields a table, so callbacks can rely on at least one row.
    if (grid.row_count() == 0) {
      grid.width = 1;
      grid.cells.assign(1, TextSpan{});
    }
    sheet(n, sheets[n], grid, width);
  }
  std::optional<core::IrProperties> props;
  if (include_document_properties) {
    props.emplace();
    TW_TRY_ASSIGN(props->core, read_xlsx_properties_map(pkg, "docProps/core.xml"));
    TW_TRY_ASSIGN(props->app, read_xlsx_properties_map(pkg, "docProps/app.xml"));
  }
  return props;
}

// One sheet's object of the IR JSON.
template <class Out>
void write_sheet_json(Out& out, std::size_t n, const SheetRef& ref, const SheetGrid& grid,
                      std::size_t width) {
  // Runs once to count bytes and once to write them, so both output types must take the same path
  // through this code.
  core::write_ir_json_sheet_start(out, ref.name);
  core::write_ir_json_table_start(
      out, std::optional<std::string>(csv::table_caption(n + 1, grid.row_count(), width)), width);
  for (std::size_t r = 0; r < grid.row_count(); ++r) {
    if (r > 0) out.push_back(',');
    out.push_back('[');
    for (std::size_t i = 0; i < width; ++i) {
      if (i > 0) out.push_back(',');
      core::write_ir_json_text_cell(out, grid.at(r, i), grid.plain_at(r, i));
    }
    out.push_back(']');
  }
  core::write_ir_json_table_end(out, true);
  core::write_ir_json_sheet_end(out, grid.formulas, {});
}

}  // namespace

Result<core::DocumentIr, core::ExtractError> build_xlsx_tables_ir(
    std::span<const std::byte> content, bool style_aware_values, bool /*streaming_rows*/,
    bool include_document_properties) {
  core::DocumentIr doc;
  doc.kind = core::IrKind::Xlsx;
  auto props = read_tables(
      content, style_aware_values, include_document_properties,
      [&](std::size_t n, SheetRef& ref, SheetGrid& grid, std::size_t width) {
        core::IrTable table;
        table.rows.reserve(grid.row_count());
        for (std::size_t r = 0; r < grid.row_count(); ++r) {
          std::vector<core::IrCell>& cells = table.rows.emplace_back();
          cells.reserve(width);
          // Copied, because grid.at returns a view into storage that goes away with the grid.
          for (std::size_t i = 0; i < width; ++i) cells.push_back(text_cell(std::string(grid.at(r, i))));
        }
        table.caption = csv::table_caption(n + 1, table.rows.size(), width);
        table.headers = core::default_column_names(width);
        // Tells write_xlsx_workbook to leave these names out instead of writing them as a row.
        table.synthetic_headers = true;
        core::IrSheet& sheet = doc.sheets.emplace_back();
        sheet.name = std::move(ref.name);
        sheet.tables.push_back(std::move(table));
        sheet.formulas = std::move(grid.formulas);
      });
  if (!props) return unexpected(std::move(props.error()));
  doc.properties = std::move(*props);
  return doc;
}

Result<std::string, core::ExtractError> xlsx_tables_ir_json(std::span<const std::byte> content,
                                                            bool style_aware_values,
                                                            bool include_document_properties) {
  // Without properties the document's head is known at once. The
  // properties are read after the sheets, so their head is put in front at
  // the end.
  std::string out;
  if (!include_document_properties) core::write_ir_json_spreadsheet_start(out, std::nullopt);
  auto props = read_tables(
      content, style_aware_values, include_document_properties,
      [&](std::size_t n, SheetRef& ref, SheetGrid& grid, std::size_t width) {
        core::ByteCount size;
        write_sheet_json(size, n, ref, grid, width);
        // The extra byte is for the comma between two sheets.
        reserve_for_sheet(out, size.n + 1);
        if (n > 0) out.push_back(',');
        // Built after the reserve and the comma: it takes a raw address into `out`, so the range
        // must start where the sheet's first byte goes and the string must not reallocate during
        // the write.
        opc::PageFiller filler(out.data() + out.size(), size.n);
        write_sheet_json(out, n, ref, grid, width);
      });
  if (!props) return unexpected(std::move(props.error()));
  if (include_document_properties) {
    std::string head;
    core::write_ir_json_spreadsheet_start(head, *props);
    out.insert(0, head);
  }
  core::write_ir_json_spreadsheet_end(out);
  return out;
}

}  // namespace tarnwick::xlsx
