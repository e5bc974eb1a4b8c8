// Every worksheet of an XLSX workbook as one IR table: the whole grid as
// read, synthetic "ColN" headers, a "Table n (rows 1–R, cols A–W)" caption,
// and the sheet's formulas.
#pragma once

#include <cstddef>
#include <span>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"

namespace tarnwick::xlsx {

// Reads `content` (borrowed for the call). `streaming_rows` is accepted and
// changes nothing. Properties (core and app maps, empty custom map) are added
// only when asked. Fails with the package, workbook, sheet-list, property and
// sheet errors, and when the tables together exceed kMaxGridCells cells.
Result<core::DocumentIr, core::ExtractError> build_xlsx_tables_ir(
    std::span<const std::byte> content, bool style_aware_values, bool streaming_rows,
    bool include_document_properties);

// The IR JSON of that document (the bytes write_ir_json gives for it),
// written straight from each sheet's grid without building IR cells.
Result<std::string, core::ExtractError> xlsx_tables_ir_json(std::span<const std::byte> content,
                                                            bool style_aware_values,
                                                            bool include_document_properties);

}  // namespace tarnwick::xlsx
