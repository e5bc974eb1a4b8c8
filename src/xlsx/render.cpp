/*
 * Turns a workbook held in memory into one Markdown string, reading a sheet's grid, writing it and
 * freeing its cells before the next sheet is read. The package, the workbook context and the sheet
 * list are opened first, since each sheet is read through them. One cell total and one read budget
 * run through the whole loop, so the limits bind the workbook and not the single sheet. Each table
 * goes through the same template twice, first into a byte counter and then into the string.
 */
#include "xlsx/render.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/markdown_render.hpp"
#include "csv/csv_document.hpp"
#include "opc/huge_pages.hpp"
#include "opc/package.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/workbook_context.hpp"

namespace tarnwick::xlsx {

// Narrows the grid in place; leading and inner empty rows or columns stay. With text only at (0,0)
// and (1,1) of a 3 x 3 grid, rows falls to 2 and new_width to 2, the cell at index 4 moves to
// index 3, and 4 cells remain.
void trim_empty_edges(SheetGrid& grid) {
  const std::size_t width = static_cast<std::size_t>(grid.width);
  std::size_t rows = grid.row_count();
  auto empty_row = [&](std::size_t r) {
    for (std::size_t c = 0; c < width; ++c) {
      if (grid.cells[r * width + c].length() != 0) return false;
    }
    return true;
  };
  while (rows > 0 && empty_row(rows - 1)) --rows;
  std::size_t new_width = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    // Stops at new_width: columns left of it are kept already, so only a cell further right can
    // matter.
    for (std::size_t c = width; c > new_width; --c) {
      if (grid.cells[r * width + c - 1].length() != 0) {
        new_width = c;
        break;
      }
    }
  }
  // Rows move towards the front as they narrow; each lands at or before its old place.
  for (std::size_t r = 0; r < rows && new_width < width; ++r) {
    for (std::size_t c = 0; c < new_width; ++c) {
      grid.cells[r * new_width + c] = grid.cells[r * width + c];
    }
  }
  grid.cells.resize(rows * new_width);
  grid.width = rows == 0 ? 0 : new_width;
}

namespace {

// The pipe table of one sheet's grid: header row, separator and body rows.
template <class Out>
void write_grid_table(Out& out, const SheetGrid& grid, std::size_t width, bool first_row_as_header) {
  auto row = [&](std::size_t r) {
    core::append_table_row(out, width, [&](std::uint64_t c) {
      return core::TableCellText{grid.at(r, c), grid.plain_at(r, c)};
    });
  };
  const std::size_t rows = grid.row_count();
  // An empty grid still yields a one-column table, which agrees with the caller's clamping of rows
  // and width to 1.
  if (rows == 0) {
    out += "|  |\n";
    core::append_separator_row(out, 1);
    return;
  }
  std::size_t body = 0;
  if (first_row_as_header) {
    row(0);
    body = 1;
  } else {
    // The grid's first row stays a body row here, because body is still 0.
    core::append_synthetic_header_row(out, width);
  }
  core::append_separator_row(out, width);
  for (std::size_t r = body; r < rows; ++r) row(r);
}

}  // namespace

void reserve_for_sheet(std::string& out, std::size_t more) {
  if (out.capacity() - out.size() >= more) return;
  const std::size_t need = out.size() + more;
  // The eighth is taken of the whole needed size: a need of 80,000 gets the 65,536 minimum, one of
  // 2,000,000 gets 250,000.
  out.reserve(need + std::max<std::size_t>(need / 8, 65536));
  opc::advise_huge_pages(out.data(), out.capacity());
}

Result<void, core::ExtractError> count_grid_cells(std::uint64_t& total, std::uint64_t cells) {
  // Compares with the room left instead of adding first, so a huge count cannot wrap; on failure
  // total is unchanged.
  if (cells > kMaxGridCells - std::min(total, kMaxGridCells)) {
    return unexpected(core::ExtractError::xml(
        "Workbook exceeds maximum size (more than " + std::to_string(kMaxGridCells) +
        " grid cells)"));
  }
  total += cells;
  return {};
}

Result<std::string, core::ExtractError> render_xlsx_markdown(std::span<const std::byte> content,
                                                             const core::RenderSettings& settings) {
  TW_TRY_ASSIGN(auto pkg, opc::open_package(content));
  TW_TRY_ASSIGN(auto ctx, read_workbook_context(pkg));
  TW_TRY_ASSIGN(auto sheets, list_sheets(pkg));
  core::IrProperties properties;
  if (settings.include_document_properties) {
    TW_TRY_ASSIGN(properties.core, read_xlsx_properties_map(pkg, "docProps/core.xml"));
    TW_TRY_ASSIGN(properties.app, read_xlsx_properties_map(pkg, "docProps/app.xml"));
  }
  const bool human = settings.markdown_style == core::MarkdownStyle::human;

  std::string out;
  if (settings.include_frontmatter) core::append_front_matter(out, "xlsx", settings);
  core::render_properties_markdown(properties, settings.markdown_style, out);

  std::uint64_t total_cells = 0;
  SheetReadBudget budget;
  for (std::size_t n = 0; n < sheets.size(); ++n) {
    TW_TRY_ASSIGN(auto grid, read_sheet_cells(pkg, sheets[n].path, ctx, false, budget));
    // Counted before trimming, so empty edge cells use up the limit too.
    TW_TRY(count_grid_cells(total_cells, grid.row_count() * grid.width));
    if (!human) trim_empty_edges(grid);
    const std::size_t width = static_cast<std::size_t>(std::max<std::uint64_t>(grid.width, 1));
    const std::size_t rows = std::max<std::size_t>(grid.row_count(), 1);

    out += "## Sheet: ";
    core::append_heading_text(out, sheets[n].name);
    out += "\n\n### ";
    out += csv::table_caption(n + 1, rows, width);
    out.push_back('\n');
    core::ByteCount size;
    write_grid_table(size, grid, width, settings.use_first_row_as_header);
    // The extra byte is for the newline after the table. The count holds only while both
    // write_grid_table calls get the same arguments.
    reserve_for_sheet(out, size.n + 1);
    {
      // Must follow the reservation, which may move the buffer this pointer is taken from.
      opc::PageFiller filler(out.data() + out.size(), size.n);
      write_grid_table(out, grid, width, settings.use_first_row_as_header);
    }
    out.push_back('\n');
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::string().swap(grid.text);
    std::vector<TextSpan>().swap(grid.cells);

    if (settings.include_formulas && !grid.formulas.empty()) {
      if (human) out += "### Formulas\n";
      std::size_t k = 0;
      for (const auto& f : grid.formulas) {
        std::string_view text = f.formula;
        // The output writes its own equals sign, so =B2 and B2 both come out as =B2.
        if (!text.empty() && text[0] == '=') text.remove_prefix(1);
        if (human) {
          out += "[^f";
          out += std::to_string(++k);
          out += "]: ";
          out += f.cell_ref;
          out += " = `=";
        } else {
          out += f.cell_ref;
          out += "=`=";
        }
        core::append_heading_text(out, text);
        out += "`\n";
      }
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace tarnwick::xlsx
