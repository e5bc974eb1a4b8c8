// The DOCX reader: a WordprocessingML package to a document IR of kind Docx.
//
// Reads the comments part once, then the story parts in a fixed order (main
// document "body", headers and footers by byte order of their part names,
// footnotes, endnotes), each into one section, then the three document
// property parts. Styles, numbering, images and all other parts are never
// opened. Every part read counts toward the package size limits, so the order
// above decides where a large package is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "docx/model.hpp"
#include "opc/package.hpp"

namespace tarnwick::docx {

// Converts a DOCX package. Borrows `content` for the call. Errors: package
// errors converted to DocxError, XML errors of any part read, the table-size
// limits of the body parser. Nothing partial is returned with an error.
Result<core::DocumentIr, core::DocxError> extract_docx(std::span<const std::byte> content);

// extract_docx written as IR JSON.
Result<std::string, core::DocxError> docx_ir_json(std::span<const std::byte> content);

// The comment map of "word/comments.xml"; empty when the part is absent.
Result<DocxCommentMap, core::DocxError> read_docx_comments(opc::OpcPackage& pkg);

// External hyperlink relationships of `part`: id -> target.
Result<HyperlinkTargets, core::DocxError> read_hyperlink_targets(opc::OpcPackage& pkg,
                                                                std::string_view part);

// "word/header1.xml" -> "header1": the file name with every trailing ".xml" removed.
std::string section_name_from_part(std::string_view part);

// Shapes a parsed story into a section: tables padded to their widest row
// (at least one cell), cells without paragraphs made the empty cell,
// synthetic "ColN" headers. Fails when a table pads past kMaxTableCells or
// `document_cells` (the padded cells so far in this document) would pass
// kMaxDocumentTableCells.
Result<core::IrSection, core::DocxError> story_to_section(std::string name, DocxStory story,
                                                          std::uint64_t& document_cells);

}  // namespace tarnwick::docx
