#include "xlsx/render.hpp"

#include <algorithm>
#include <utility>

#include "csv/csv_document.hpp"
#include "opc/package.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/workbook_context.hpp"

namespace tarnwick::xlsx {
namespace {

const char* flag(bool b) { return b ? "true" : "false"; }

// A line break in a one-line construct becomes a space.
void write_one_line(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(' ');
    } else if (c == '\n') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

void write_escaped_cell(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '|' && c != '\n' && c != '\r') continue;
    out.append(text.data() + start, i - start);
    if (c == '|') {
      out += "\\|";
    } else {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<br>";
    }
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

void write_separator_row(std::string& out, std::size_t columns) {
  out.push_back('|');
  for (std::size_t i = 0; i < columns; ++i) out += " --- |";
  out.push_back('\n');
}

void write_table_row(std::string& out, const std::vector<std::string>& row, std::size_t columns) {
  out.push_back('|');
  for (std::size_t i = 0; i < columns; ++i) {
    out.push_back(' ');
    if (i < row.size()) write_escaped_cell(out, row[i]);
    out += " |";
  }
  out.push_back('\n');
}

void trim_empty_edges(SheetGrid& grid) {
  auto all_empty = [](const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& s) { return s.empty(); });
  };
  while (!grid.rows.empty() && all_empty(grid.rows.back())) grid.rows.pop_back();
  if (grid.rows.empty()) {
    grid.width = 0;
    return;
  }
  std::size_t new_width = 0;
  for (const auto& row : grid.rows) {
    for (std::size_t i = row.size(); i > new_width; --i) {
      if (!row[i - 1].empty()) {
        new_width = i;
        break;
      }
    }
  }
  if (new_width < grid.width) {
    for (auto& row : grid.rows) {
      if (row.size() > new_width) row.resize(new_width);
    }
    grid.width = new_width;
  }
}

Result<void, core::ExtractError> count_grid_cells(std::uint64_t& total, std::uint64_t cells) {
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
  std::vector<std::pair<std::string, std::string>> properties;
  if (settings.include_document_properties) {
    TW_TRY_ASSIGN(auto core_map, read_xlsx_properties_map(pkg, "docProps/core.xml"));
    TW_TRY_ASSIGN(auto app_map, read_xlsx_properties_map(pkg, "docProps/app.xml"));
    for (auto& kv : core_map) properties.emplace_back(kv.first, std::move(kv.second));
    for (auto& kv : app_map) properties.emplace_back(kv.first, std::move(kv.second));
    std::sort(properties.begin(), properties.end());
  }
  const bool human = settings.markdown_style == core::MarkdownStyle::human;

  std::string out;
  if (settings.include_frontmatter) {
    out += "<!-- tarnwick: kind=xlsx profile=";
    out += core::markdown_style_name(settings.markdown_style);
    out += " first_row_as_header=";
    out += flag(settings.use_first_row_as_header);
    out += " formulas=";
    out += flag(settings.include_formulas);
    out += " headers_footers=";
    out += flag(settings.include_headers_footers);
    out += " properties=";
    out += flag(settings.include_document_properties);
    out += " -->\n\n";
  }
  if (!properties.empty()) {
    if (human) {
      out += "### Document Properties\n";
      for (const auto& [key, value] : properties) {
        out += "- ";
        out += key;
        out += ": ";
        write_escaped_cell(out, value);
        out.push_back('\n');
      }
      out += "\n---\n\n";
    } else {
      out += "properties: ";
      for (std::size_t i = 0; i < properties.size(); ++i) {
        if (i > 0) out += "; ";
        out += properties[i].first;
        out.push_back('=');
        write_escaped_cell(out, properties[i].second);
      }
      out += "\n\n";
    }
  }

  std::uint64_t total_cells = 0;
  SheetReadBudget budget;
  for (std::size_t n = 0; n < sheets.size(); ++n) {
    TW_TRY_ASSIGN(auto grid, read_sheet_cells(pkg, sheets[n].path, ctx, false, budget));
    TW_TRY(count_grid_cells(total_cells, grid.rows.size() * grid.width));
    if (!human) trim_empty_edges(grid);
    const std::size_t width = static_cast<std::size_t>(std::max<std::uint64_t>(grid.width, 1));
    const std::size_t rows = std::max<std::size_t>(grid.rows.size(), 1);

    out += "## Sheet: ";
    write_one_line(out, sheets[n].name);
    out += "\n\n### ";
    out += csv::table_caption(n + 1, rows, width);
    out.push_back('\n');
    if (grid.rows.empty()) {
      out += "|  |\n";
      write_separator_row(out, 1);
    } else if (settings.use_first_row_as_header) {
      write_table_row(out, grid.rows[0], width);
      write_separator_row(out, width);
      for (std::size_t r = 1; r < grid.rows.size(); ++r) write_table_row(out, grid.rows[r], width);
    } else {
      out.push_back('|');
      for (std::size_t i = 1; i <= width; ++i) {
        out += " Col";
        out += std::to_string(i);
        out += " |";
      }
      out.push_back('\n');
      write_separator_row(out, width);
      for (const auto& row : grid.rows) write_table_row(out, row, width);
    }
    out.push_back('\n');
    grid.rows.clear();
    grid.rows.shrink_to_fit();

    if (settings.include_formulas && !grid.formulas.empty()) {
      if (human) out += "### Formulas\n";
      std::size_t k = 0;
      for (const auto& f : grid.formulas) {
        std::string_view text = f.formula;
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
        write_one_line(out, text);
        out += "`\n";
      }
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace tarnwick::xlsx
