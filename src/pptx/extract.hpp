// The PPTX reader: a PresentationML package to a document of kind Pptx.
//
// Follows the package's own links: the slide list of ppt/presentation.xml and
// its relationships, the comment authors, the document properties, then per
// slide the slide part, its notes slide and its comments part. Layouts,
// masters, themes and media are never opened.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"

namespace tarnwick::pptx {

// Reads every slide of the slide list. Missing required parts (the
// presentation, a listed slide, a notes or comments part a slide names) fail
// with MissingPart; package errors convert to ExtractError.
Result<core::DocumentIr, core::ExtractError> extract_pptx(std::span<const std::byte> content);

// extract_pptx followed by the IR JSON writer.
Result<std::string, core::ExtractError> extract_pptx_ir_json(std::span<const std::byte> content);

using AuthorMap = std::unordered_map<std::string, std::string>;

// Author id -> name. Ill-formed XML ends the reading; what was read is kept.
AuthorMap read_comment_authors(std::string_view xml);

// The comments of one slide, ids "c1", "c2", ... Ill-formed XML ends the
// reading; what was read is kept.
std::vector<core::IrComment> read_slide_comments(std::string_view xml, const AuthorMap& authors);
// The same, counting the author names it copies in `copied_bytes`; past
// kMaxCopiedBytes names are no longer copied and the caller fails.
std::vector<core::IrComment> read_slide_comments(std::string_view xml, const AuthorMap& authors,
                                                 std::uint64_t& copied_bytes);

}  // namespace tarnwick::pptx
