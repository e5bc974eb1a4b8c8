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

// Writes the member "diagnostics" (the diagnostics object) into the object
// that `w` is writing, preceded by "," unless it is the first member.
void write_pdf_diagnostics_json(JsonObjectWriter& w, const PdfDiagnostics& d);

}  // namespace tarnwick::core
