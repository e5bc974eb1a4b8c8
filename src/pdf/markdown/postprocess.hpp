// The last pass over a document's Markdown: dot leaders shortened, words
// split around a spaced hyphen rejoined, lone page-number lines dropped,
// bare web addresses linked, runs of spaces and of blank lines collapsed,
// the text trimmed. Each step is one linear scan. Rows of pipe tables are
// document text, not running text: the repairs of dot leaders and spaced
// hyphens leave them as they are, and an address never runs past the bar of
// its cell.
#pragma once

#include <string>
#include <string_view>

#include "pdf/markdown/options.hpp"

namespace tarnwick::pdf::markdown {

// Always returns text ending in exactly one "\n".
std::string postprocess_markdown(std::string text, const MarkdownOptions& options);

// A line that holds only a page number ("12", "Page 3 of 10", "3 of 10", "- 7 -").
bool is_page_number_line(std::string_view line);

// The individual steps, exposed for tests.
std::string replace_dot_leaders(std::string_view text);
std::string join_spaced_hyphens(std::string_view text);
std::string remove_page_number_lines(std::string_view text);
std::string link_bare_urls(std::string_view text);
std::string collapse_space_runs(std::string_view text);
std::string collapse_blank_line_runs(std::string_view text);

}  // namespace tarnwick::pdf::markdown
