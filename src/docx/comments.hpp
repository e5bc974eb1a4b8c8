// The comments part of a DOCX package read into the comment map that every
// story parse consults for its anchors.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "docx/model.hpp"

namespace tarnwick::docx {

// The comment for raw id `id`: IR id "c" + id, author and text trimmed of
// Unicode white space.
core::IrComment new_docx_comment(std::string_view id, std::string_view author,
                                 std::string_view text);

// Parses the text of a comments part. Paragraphs are joined by "\n"; line
// breaks become "\n" and tabs "\t" (tab-stop definitions add none); a
// comment without an id, or left open at the end, yields nothing; a repeated
// id keeps the later comment. Fails with DocxError Xml on malformed XML or an
// undefined entity.
Result<DocxCommentMap, core::DocxError> parse_docx_comments(std::string_view text);

}  // namespace tarnwick::docx
