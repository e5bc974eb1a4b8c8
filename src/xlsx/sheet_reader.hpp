// One worksheet part read into a text grid: the used cell range as rows of
// equal width, and the sheet's formulas. Streams the part once; memory follows
// the number of cell elements, and the grid is bounded whatever the shape.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "opc/package.hpp"
#include "opc/xml_events.hpp"
#include "xlsx/cell_text.hpp"
#include "xlsx/workbook_context.hpp"

namespace tarnwick::xlsx {

// The grid holds where each cell's text lies (eight bytes a cell): texts
// that stand verbatim in the sheet's XML are read there, the others are
// stored back to back in one buffer.
struct SheetGrid {
  std::string text;
  std::shared_ptr<const std::string> sheet;  // the XML, when cells point into it
  std::vector<TextSpan> cells;               // row after row, each `width` long
  std::vector<core::IrFormula> formulas;     // document order
  std::uint64_t width = 0;

  std::size_t row_count() const {
    return width == 0 ? 0 : cells.size() / static_cast<std::size_t>(width);
  }
  std::string_view at(std::size_t row, std::size_t col) const {
    const TextSpan& s = cells[row * static_cast<std::size_t>(width) + col];
    if (s.begin & TextSpan::kInSheet) {
      return std::string_view(*sheet).substr(s.begin & ~TextSpan::kInSheet, s.length());
    }
    return std::string_view(text).substr(s.begin, s.length());
  }
  bool plain_at(std::size_t row, std::size_t col) const {
    return cells[row * static_cast<std::size_t>(width) + col].plain();
  }
};

// Largest bounding rectangle kept whole; beyond it only used rows and columns
// stay.
inline constexpr std::uint64_t kMaxDenseSheetCells = 2000000;
// Largest grid (rows x width) of one sheet, and largest number of grid cells
// one conversion builds over all its sheets.
inline constexpr std::uint64_t kMaxGridCells = 16777216;
// A sparse grid holds at most this many grid cells per cell element (or
// kMaxDenseSheetCells, when that is more): N cells on a diagonal must not
// become N x N strings.
inline constexpr std::uint64_t kMaxSparseCellsPerElement = 16;
// Bytes of cell text one conversion may produce over all its sheets. Shared
// strings and number formats let a small sheet expand (one long string named
// by thousands of cells), so texts are counted as they are made.
inline constexpr std::uint64_t kMaxCellTextBytes = 268435456;

// What the sheets of one conversion have used up so far; shared by all its
// sheets, so the limit holds for the workbook as a whole.
struct SheetReadBudget {
  std::uint64_t text_bytes = 0;
};

// Reads worksheet `part_name` ("/" prefix allowed) of `pkg`. A part absent
// from the archive gives the empty grid. Every read, also of a part already in
// the package's cache, counts toward the package budget. Errors: ZIP and read
// errors, the part and package size limits, ill-formed XML, undefined
// entities, invalid UTF-8 in text, a grid over its bound (kMaxGridCells,
// and kMaxSparseCellsPerElement for the sparse form), and cell text beyond
// kMaxCellTextBytes counted in `budget`.
Result<SheetGrid, core::ExtractError> read_sheet_cells(opc::OpcPackage& pkg,
                                                       std::string_view part_name,
                                                       const WorkbookContext& ctx,
                                                       bool style_aware, SheetReadBudget& budget);

// Parses worksheet XML already in memory.
Result<SheetGrid, core::ExtractError> parse_sheet_cells(std::string_view xml,
                                                        const WorkbookContext& ctx,
                                                        bool style_aware, SheetReadBudget& budget);
// The same, each with a budget of its own.
Result<SheetGrid, core::ExtractError> read_sheet_cells(opc::OpcPackage& pkg,
                                                       std::string_view part_name,
                                                       const WorkbookContext& ctx,
                                                       bool style_aware);
Result<SheetGrid, core::ExtractError> parse_sheet_cells(std::string_view xml,
                                                        const WorkbookContext& ctx,
                                                        bool style_aware);

// A new cell of element `c`: its reference ("B3", "$B$3", "b3") or, when that
// is unusable, the current row and column counter; its style and type.
RawCell read_cell_attributes(const opc::XmlReader& element, std::uint64_t current_row,
                             std::uint64_t column_counter);

// The one-letter attribute as an unsigned 64-bit decimal ("+" allowed).
std::optional<std::uint64_t> attribute_as_integer(const opc::XmlReader& element,
                                                  std::string_view name);

}  // namespace tarnwick::xlsx
