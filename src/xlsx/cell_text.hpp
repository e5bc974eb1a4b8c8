// The text one worksheet cell shows, by cell type and number format, and the
// per-sheet record of finished cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ir.hpp"
#include "xlsx/workbook_context.hpp"

namespace tarnwick::xlsx {

// One <c> element as the sheet reader collects it.
struct RawCell {
  std::uint64_t row = 0;  // 0-based
  std::uint64_t col = 0;  // 0-based
  std::optional<std::uint64_t> style;
  std::optional<std::string> cell_type;
  std::string value;
  std::string inline_text;
  std::string formula;
  // Set (not null) when the value or inline text is one run of the sheet's
  // XML without references: the text is that run, not copied into `value` or
  // `inline_text`, and a grid can point there.
  std::string_view value_in_sheet;
  std::string_view inline_in_sheet;

  std::string_view value_text() const {
    return value_in_sheet.data() != nullptr ? value_in_sheet : std::string_view(value);
  }
  std::string_view inline_text_view() const {
    return inline_in_sheet.data() != nullptr ? inline_in_sheet : std::string_view(inline_text);
  }
};

// Where one cell's text lies: in its sheet's text buffer, or, with
// kInSheet set in `begin`, in the sheet's XML. The sheet reader bounds a
// conversion's cell text far below 2 GiB (kMaxCellTextBytes) and points into
// XML of less than 2 GiB only.
// With kPlain set in `size`, the text holds no byte that the writers escape
// ("|", '"', "\\", control characters), so they copy it without a scan.
struct TextSpan {
  static constexpr std::uint32_t kInSheet = 0x80000000u;
  static constexpr std::uint32_t kPlain = 0x80000000u;
  std::uint32_t begin = 0;
  std::uint32_t size = 0;

  std::uint32_t length() const { return size & ~kPlain; }
  bool plain() const { return (size & kPlain) != 0; }
};

// Finished cells of one worksheet in the order they were finished; their
// texts are stored back to back in one buffer, not one string per cell.
struct CellEntry {
  std::uint64_t row;
  std::uint64_t col;
  TextSpan text;
};
struct SheetCells {
  std::string text;
  std::vector<CellEntry> entries;
  // The sheet's XML when entries may point into it (the cells' *_in_sheet
  // views lie in it); empty when every text is copied.
  std::string_view sheet;
};

// Records `cell`: its formula (trimmed, one leading "=" removed) when not
// empty, then its (row, col, text) entry. Never fails. Date and time cells
// show their date or time text in both modes; numbers of other classes show
// their stored text unless `style_aware` is set.
void cell_display_text(SheetCells& cells, std::vector<core::IrFormula>& formulas,
                       const RawCell& cell, const WorkbookContext& ctx, bool style_aware);

// The text alone (no recording), for tests and the function above.
std::string cell_text(const RawCell& cell, const WorkbookContext& ctx, bool style_aware);

// The value parsed as a number: sign, digits with an optional point, an
// optional exponent, or inf/infinity/nan in any case.
std::optional<double> parse_cell_number(std::string_view text);

}  // namespace tarnwick::xlsx
