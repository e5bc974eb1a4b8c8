// The Markdown rendering options that the renderers obey. The Python layer
// builds the record from keyword arguments; the defaults below are the
// system's defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick::core {

enum class MarkdownStyle : std::uint8_t { compact = 0, human = 1 };

struct RenderSettings {
  bool include_document_properties = false;
  bool include_headers_footers = true;
  bool include_formulas = true;
  bool include_frontmatter = true;
  bool use_first_row_as_header = true;
  MarkdownStyle markdown_style = MarkdownStyle::compact;
};

// "compact" or "human", as the front matter names the profile.
const char* markdown_style_name(MarkdownStyle style);

// Parses a style name: Unicode White_Space trimmed from both ends, ASCII
// letters compared without case; "compact", "llm_compact", "llm-compact" and
// "human" are accepted. nullopt for anything else (the empty text included).
// `text` must be UTF-8.
std::optional<MarkdownStyle> parse_markdown_style_name(std::string_view text);

}  // namespace tarnwick::core
