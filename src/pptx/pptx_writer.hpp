// Writes the slides of a document IR as a new, minimal PresentationML package:
// one fixed slide master and blank layout, a slide per IR slide with a title
// shape and a content shape, a notes slide for each slide with notes, the
// presentation part, the relationship parts, the content types and the
// package relationships. Slides are numbered by position; the IR's slide
// numbers and comments are not written.
//
// Characters that XML 1.0 cannot carry are dropped from all text, so every
// part is well-formed. The same IR gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "opc/relationships.hpp"

namespace tarnwick::pptx {

// The package bytes, or an ExtractError: the package layer's, or
// slide_index_error for a slide position beyond 32 bits.
Result<std::string, core::ExtractError> write_pptx_presentation(const core::DocumentIr& ir);

// Appends one "a:p" for `paragraph`. Each link takes the id "rId{counter}"
// (then the counter grows by 1) and appends an external hyperlink
// relationship to `rels`.
void write_pptx_paragraph(std::string& out, const core::IrParagraph& paragraph,
                          std::vector<opc::Relationship>& rels, std::uint64_t& counter);

// A position in one slide's blocks, for next_content_block.
struct ContentBlockCursor {
  std::size_t next = 0;
};

// The next block of `slide` to write into its content shape, or nullptr at the
// end. The first block is skipped when it is a paragraph repeating the title
// (both compared with white space trimmed); every other block is given out.
const core::IrBlock* next_content_block(ContentBlockCursor& cursor, const core::IrSlide& slide);

// Xml "slide index does not fit in u32".
core::ExtractError slide_index_error();

}  // namespace tarnwick::pptx
