// The story-part parser: one forward pass over a WordprocessingML part (main
// document, header, footer, footnotes, endnotes) that collects paragraphs of
// plain text and links, tables, and the comments anchored in the part.
//
// Elements are matched by local name, so DrawingML text inside drawings reads
// like WordprocessingML text. No formatting is read. Nesting is kept on
// stacks: a text box inside a paragraph is emitted after that paragraph (the
// paragraph keeps its text after the box), and a table nested in a cell is
// flattened into that cell's paragraphs. Of an mc:AlternateContent only the
// first form is read (later Choices and the Fallback are skipped once a
// Choice was seen), so nothing appears twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "core/result.hpp"
#include "docx/model.hpp"

namespace tarnwick::docx {

// Open paragraphs and tables nested deeper than this are read as part of the
// innermost one kept; bounds the work of moving nested content outwards.
inline constexpr std::size_t kMaxBlockNesting = 64;

// Table cells of one document, counted after padding to the widest row, and
// of one table. Beyond them a conversion fails instead of exhausting memory
// (a row of 100,000 cells beside 100,000 one-cell rows would pad to 10^10).
inline constexpr std::uint64_t kMaxDocumentTableCells = 4000000;
inline constexpr std::uint64_t kMaxTableCells = 1000000;

// The message of a table over a cell limit.
std::string table_limit_message(std::uint64_t cells, std::uint64_t limit);

// Bytes that the story parts of one document may copy from other parts:
// relationship targets into links and comments into the sections anchoring
// them. Many small parts naming one large value must not multiply it.
inline constexpr std::uint64_t kMaxCopiedBytes = 268435456;

// What the story parts of one document have used up so far; shared by all
// parts of a document, so the limits hold for the document as a whole.
struct DocxReadBudget {
  std::uint64_t table_cells = 0;   // a row without cells counts as one
  std::uint64_t copied_bytes = 0;  // link targets and listed comments
};

// Parses one story part. Borrows `text`, `targets` and `comments` for the call
// only. Fails with DocxError Xml (the XML reader's message) on malformed XML,
// a mismatched end tag or an undefined entity in text that is read, and with
// a limit message when `budget` passes kMaxDocumentTableCells table cells or
// kMaxCopiedBytes copied bytes.
Result<DocxStory, core::DocxError> parse_docx_body(std::string_view text,
                                                   const HyperlinkTargets& targets,
                                                   const DocxCommentMap& comments,
                                                   DocxReadBudget& budget);
// The same with a budget of its own.
Result<DocxStory, core::DocxError> parse_docx_body(std::string_view text,
                                                   const HyperlinkTargets& targets,
                                                   const DocxCommentMap& comments);

// The target of a HYPERLINK field instruction: the first quoted text after
// the word (switches before it skipped), else the first word when it starts
// with "http" or "mailto:"; nullopt when the instruction is no hyperlink.
std::optional<std::string> parse_hyperlink_instruction(std::string_view instruction);

}  // namespace tarnwick::docx
