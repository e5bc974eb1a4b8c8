// Markdown of an XLSX workbook, written straight from one sheet grid at a
// time (no document IR): front matter, properties, and per sheet a heading, a
// captioned pipe table and its formulas.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/render_settings.hpp"
#include "core/result.hpp"
#include "xlsx/sheet_reader.hpp"

namespace tarnwick::xlsx {

// Reads `content` (borrowed for the call) and renders it under `settings`.
// Sheets are read without style-aware number formatting. Fails with the
// package, workbook, sheet-list, property and sheet errors, and when the
// sheets together exceed kMaxGridCells grid cells.
Result<std::string, core::ExtractError> render_xlsx_markdown(std::span<const std::byte> content,
                                                             const core::RenderSettings& settings);

// Drops trailing rows whose cells are all empty, then trailing columns empty in
// every remaining row.
void trim_empty_edges(SheetGrid& grid);

// Makes room for `more` bytes after the end of `out`, with headroom (an
// eighth more, at least 64 KiB) so that the smaller sheets that usually
// follow a large one are written without moving what is already there.
// Reserved pages that are never written cost no memory.
void reserve_for_sheet(std::string& out, std::size_t more);

// Adds `cells` to `total` or fails once the conversion's grids together would
// exceed kMaxGridCells.
Result<void, core::ExtractError> count_grid_cells(std::uint64_t& total, std::uint64_t cells);

}  // namespace tarnwick::xlsx
