// Removal of running page headers and footers: text near the top or bottom
// of its page that recurs, page numbers aside, on many pages at nearly the
// same height. The first occurrence stays; later ones go. A header split
// into parts at one height is judged as one row as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

// `lines` in ascending page order; `page_count` is the largest page + 1.
std::vector<text::TextLine> preprocess_lines(std::vector<text::TextLine> lines,
                                             std::uint32_t page_count);

// White space collapsed, leading and trailing page numbers removed.
std::string normalize_line_key(std::string_view text);

// Every character equals the first (rows of dashes, underscores ...).
bool is_repeated_char_line(std::string_view text);

bool starts_with_list_or_heading_marker(std::string_view text);

}  // namespace tarnwick::pdf::markdown
