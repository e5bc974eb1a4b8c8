// Reads Markdown in the system's own dialect (the one the Markdown renderers
// write) back into a document IR: the front-matter comment, the "## Sheet: ",
// "## Section: ", "## Slide " and "## Page: " headings, the "### Formulas",
// "### Comments", "### Notes" and "### Document Properties" blocks and pipe
// tables. Lines that fit no rule are dropped; the only failure is a text
// whose document kind cannot be told. Time and memory are linear in the text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ir.hpp"
#include "core/result.hpp"

namespace tarnwick::markdown {

struct MarkdownParseError {
  enum class Kind { CannotDetermineKind };
  Kind kind = Kind::CannotDetermineKind;
};

// "cannot determine document kind from markdown content".
std::string format_markdown_parse_error(const MarkdownParseError& e);

// Parses `markdown` (UTF-8, any length). The result owns all its strings.
Result<core::DocumentIr, MarkdownParseError> parse_markdown_document(std::string_view markdown);

// Heading chunks of `text`: each line of at least 3 bytes starting "## " and
// the text up to the next such line, trimmed. Text before the first heading
// is dropped. Both views point into `text`.
std::vector<std::pair<std::string_view, std::string_view>> split_heading_chunks(
    std::string_view text);

}  // namespace tarnwick::markdown
