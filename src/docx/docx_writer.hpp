// Writes one section of a document IR as a new, minimal WordprocessingML
// package: the main document part, a comments part when the section has
// comments, the main part's relationships, the content types and the package
// relationships. The section written is the one named exactly "body", else the
// first; without sections the body is one empty paragraph.
//
// Everything written is well-formed and opens in word processors: characters
// that XML 1.0 cannot carry are dropped from all text, a table with no cells
// writes only its caption, and comment ids that are not small decimal numbers
// (or repeat) are renumbered from 0 everywhere they appear. The same IR gives
// the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "opc/relationships.hpp"

namespace tarnwick::docx {

// The package bytes, or the package layer's error as a DocxError.
Result<std::string, core::DocxError> write_docx_document(const core::DocumentIr& ir);

// Appends one "w:p" for `paragraph` to `out`. Each link takes the id
// "rId{counter}" (then the counter grows by 1) and appends an external
// hyperlink relationship to `rels`.
void write_docx_runs(std::string& out, const core::IrParagraph& paragraph,
                     std::vector<opc::Relationship>& rels, std::uint64_t& counter);

}  // namespace tarnwick::docx
