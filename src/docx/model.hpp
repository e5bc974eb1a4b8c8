// The DOCX model: what one story part (body, header, footer, notes) holds
// after parsing, before it is shaped into the document IR.
//
// Paragraphs and inlines are already IR values. Tables are kept as the part
// gives them: rows of any length, cells with any number of paragraphs
// (possibly none). Padding, the made-up empty cell and the synthetic headers
// are added when the story becomes an IR section, where the table-size limits
// are also enforced.
#pragma once

#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/ir.hpp"

namespace tarnwick::docx {

struct DocxCell {
  std::vector<core::IrParagraph> paragraphs;
};

struct DocxTable {
  std::vector<std::vector<DocxCell>> rows;
};

using DocxBlock = std::variant<core::IrParagraph, DocxTable>;

// One parsed story part: blocks in document order and the comments anchored
// in it, in order of first anchor.
struct DocxStory {
  std::vector<DocxBlock> blocks;
  std::vector<core::IrComment> comments;
};

// Raw comment id (as written in the comments part) -> comment, whose `id` is
// "c" followed by the raw id.
using DocxCommentMap = std::unordered_map<std::string, core::IrComment>;

// Relationship id -> resolved target of an external hyperlink.
using HyperlinkTargets = std::unordered_map<std::string, std::string>;

}  // namespace tarnwick::docx
