// Writes the sheets of a document IR as a new, minimal SpreadsheetML package:
// one worksheet per sheet, the shared strings (always), the workbook, its
// relationships, the content types and the package relationships. Cells that
// read as finite numbers are numeric; other texts go to the shared strings;
// formulas are written into the table cells they name.
//
// Everything written opens in spreadsheet programs: characters XML 1.0 cannot
// carry are written as "_xHHHH_"; "nan", "inf" or "1e999" are texts, not
// numbers; sheet names are made valid and unique (forbidden characters
// replaced, at most 31 characters, " (2)" suffixes); an IR without sheets
// gives one empty "Sheet1"; a sheet beyond the grid of 1,048,576 rows by
// 16,384 columns is an error rather than a workbook that will not open.
// The same IR gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"

namespace tarnwick::xlsx {

// The distinct cell texts of a workbook in order of first use; the index of a
// text is its shared-string index. Lookups hash the whole text.
class SharedStringTable {
 public:
  std::size_t index_of(const std::string& text);
  const std::vector<const std::string*>& texts() const { return order_; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<const std::string*> order_;  // keys of index_, stable while it lives
};

// Cell reference to formula text, a later formula replacing an earlier one.
using FormulaMap = std::unordered_map<std::string, std::string>;

// The package bytes, or an ExtractError: the package layer's, or Xml for a
// sheet larger than the worksheet grid.
Result<std::string, core::ExtractError> write_xlsx_workbook(const core::DocumentIr& ir);

// Appends one "c" element for the cell at `row` (from 1) and `column` (from 0).
void write_xlsx_cell(std::string& out, std::uint64_t row, std::size_t column,
                     std::string_view text, SharedStringTable& strings, const FormulaMap& formulas);

// Column letters of a 0-based index: 0 gives A, 25 Z, 26 AA, 702 AAA.
std::string column_letters(std::size_t index);

// Whether `text` is written as a numeric cell: a complete finite decimal
// floating-point number, and no leading-zero literal such as "007" or "-01".
bool is_numeric_cell_text(std::string_view text);

// Valid, unique sheet names for `sheets`, in order.
std::vector<std::string> workbook_sheet_names(const std::vector<core::IrSheet>& sheets);

}  // namespace tarnwick::xlsx
