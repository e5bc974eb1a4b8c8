/*
 * Maps Markdown styles to their names and back; whatever name the first function gives, the parser
 * accepts as the same style, while the two llm spellings are input only and come back as
 * "compact".
 */
#include "core/render_settings.hpp"

#include <string>

#include "core/text.hpp"

namespace tarnwick::core {

const char* markdown_style_name(MarkdownStyle style) {
  return style == MarkdownStyle::human ? "human" : "compact";
}

std::optional<MarkdownStyle> parse_markdown_style_name(std::string_view text) {
  std::string name(trim_unicode_white_space(text));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (name == "compact" || name == "llm_compact" || name == "llm-compact") {
    return MarkdownStyle::compact;
  }
  if (name == "human") return MarkdownStyle::human;
  return std::nullopt;
}

}  // namespace tarnwick::core
