// The few Unicode facts the patch matcher needs: UTF-8 stepping, simple case
// folding and word characters. ICU answers the property questions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/text.hpp"

namespace tarnwick::patch {

// Decodes the code point at `pos` and advances `pos`. An invalid or truncated
// sequence yields U+FFFD and advances one byte.
char32_t next_code_point(std::string_view text, std::size_t& pos);
// Decodes the code point that ends right before `pos` (U+FFFD for invalid bytes).
char32_t previous_code_point(std::string_view text, std::size_t pos);

using core::append_utf8;

// Unicode simple case folding (one code point to one code point).
char32_t simple_fold(char32_t c);

// Word characters of a word boundary: letters (Alphabetic), marks, decimal
// digits, connector punctuation and the join controls.
bool is_word_char(char32_t c);

}  // namespace tarnwick::patch
