// Scanning helpers shared by the text CMap parsers (ToUnicode and CID): the
// text is valid UTF-8 (undecodable bytes already replaced), keywords are
// found by plain substring search, whitespace is Unicode White_Space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts::cmap_text {

// An optional '+' and one or more digits of `base` (16 or 10), nothing else,
// value at most `max`.
std::optional<std::uint64_t> parse_number(std::string_view s, unsigned base, std::uint64_t max);

std::string_view trim(std::string_view s);
std::size_t skip_space(std::string_view s, std::size_t pos);
bool is_space_at(std::string_view s, std::size_t pos);

// After a '<' at pos - 1: the token up to the next '>' (consumed) or the end.
std::string_view read_token(std::string_view s, std::size_t& pos);

// Code-space width: the last <..> token with a digit inside the first
// begincodespacerange..endcodespacerange gives (digits + 1) / 2, at most 255.
std::optional<std::size_t> codespace_width(std::string_view text);

// The ranges of the first code-space section, as far as their first byte
// goes; pairs of unequal length, or out of order, are left out.
std::vector<CodeSpaceRange> codespace_ranges(std::string_view text);

// Calls `section(body)` for each begin..end section of the text in order.
template <class F>
void for_each_section(std::string_view text, std::string_view begin, std::string_view end,
                      F&& section) {
  std::size_t from = 0;
  while (true) {
    std::size_t b = text.find(begin, from);
    if (b == std::string_view::npos) return;
    std::size_t body = b + begin.size();
    std::size_t e = text.find(end, body);
    if (e == std::string_view::npos) return;
    section(text.substr(body, e - body));
    from = e;
  }
}

}  // namespace tarnwick::pdf::fonts::cmap_text
