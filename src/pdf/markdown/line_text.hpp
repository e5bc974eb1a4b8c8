// The text of one layout line: its items joined, with a space wherever the
// geometry and the characters on either side of a join call for one, and
// optionally "**" / "*" around bold and italic runs.
#pragma once

#include <string>
#include <string_view>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

using text::TextItem;
using text::TextLine;

// The line's text; `bold` / `italic` switch the emphasis marks on.
std::string line_text(const TextLine& line, bool bold, bool italic);

// Whether a space goes between `prev` and the following `cur`, given the
// text `out` written so far for the line and the page's word gap (a
// fraction of the font size).
bool needs_space(const TextItem& prev, const TextItem& cur, std::string_view out, float word_gap);

// The line opens with a note's mark: a short raised run (a number or a
// symbol) in smaller type than the text that follows it on the line.
bool opens_with_note_mark(const TextLine& line);

// The CJK set of the text stages.
bool is_cjk_char(char32_t c);

// Fonts named "C0_..." or "C2_..." set words as separate touching runs.
bool has_c0_c2_font_prefix(std::string_view font_name);

}  // namespace tarnwick::pdf::markdown
