// The spreadsheet workers (XLSX and CSV) that the conversion functions call
// for those two formats. Plain C++: they run without the interpreter lock and
// return the value or the error text the caller raises as ValueError.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "call.hpp"
#include "core/render_settings.hpp"

namespace tarnwick::bindings {

// extract_ir_json / docling_from_bytes: the sheet outline of a workbook.
WorkerResult<std::string> xlsx_outline_ir_json(std::span<const std::byte> content);
WorkerResult<std::string> xlsx_outline_docling(std::span<const std::byte> content);
// The same for CSV: one empty sheet "Sheet1"; the content is not read.
WorkerResult<std::string> csv_outline_ir_json();
WorkerResult<std::string> csv_outline_docling();

// markdown_from_bytes for a workbook and for CSV text.
WorkerResult<std::string> xlsx_markdown(std::span<const std::byte> content,
                                        const core::RenderSettings& settings);
WorkerResult<std::string> csv_markdown(std::span<const std::byte> content,
                                       const core::RenderSettings& settings);

// extract_sheet_names.
WorkerResult<std::vector<std::string>> xlsx_sheet_names(std::span<const std::byte> content);

}  // namespace tarnwick::bindings
