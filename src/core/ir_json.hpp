// The IR JSON: the machine-readable form of a DocumentIr, fixed byte for
// byte. Compact (no white space outside strings), members in declaration
// order, optional values as null except the top-level "pdf" member, which is
// left out when the document has no PDF part.
#pragma once

#include <string>

#include "core/ir.hpp"
#include "core/json_writer.hpp"

namespace tarnwick::core {

// The IR JSON of `doc`, written in one pass into one buffer. Total: never
// fails, never throws (beyond allocation failure), does not change `doc`.
std::string write_ir_json(const DocumentIr& doc);

// Pieces of the IR JSON of a spreadsheet document (kind Xlsx, no slides,
// sections or PDF part), for writers that go from a grid of cell texts
// straight to JSON instead of building IR cells. write_ir_json is made of the
// same pieces, so the bytes are the same as for the equivalent DocumentIr.
// In order: spreadsheet_start; per sheet (with "," between sheets)
// sheet_start, per table (with ",") table_start, rows as "[" cells "]" with
// "," between rows and cells, table_end; then sheet_end; spreadsheet_end.
// `Out` is std::string or ByteCount.
template <class Out>
void write_ir_json_spreadsheet_start(Out& out, const std::optional<IrProperties>& properties);
template <class Out>
void write_ir_json_sheet_start(Out& out, std::string_view name);
// The table's caption and its synthetic headers "Col1" to "Col{width}".
template <class Out>
void write_ir_json_table_start(Out& out, const std::optional<std::string>& caption,
                               std::uint64_t width);
// A cell of one paragraph holding one text inline. `plain`: the caller knows
// the text holds no byte that JSON escapes, so it is copied without a scan.
template <class Out>
void write_ir_json_text_cell(Out& out, std::string_view text, bool plain = false);
template <class Out>
void write_ir_json_table_end(Out& out, bool synthetic_headers);
template <class Out>
void write_ir_json_sheet_end(Out& out, const std::vector<IrFormula>& formulas,
                             const std::vector<IrHyperlink>& hyperlinks);
template <class Out>
void write_ir_json_spreadsheet_end(Out& out);

// Writes the member "diagnostics" (the diagnostics object) into the object
// that `w` is writing, preceded by "," unless it is the first member.
void write_pdf_diagnostics_json(JsonObjectWriter& w, const PdfDiagnostics& d);

}  // namespace tarnwick::core
