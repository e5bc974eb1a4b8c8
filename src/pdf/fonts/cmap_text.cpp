/*
 * Picks numbers, bracketed tokens and code-space data out of CMap text by scanning it directly.
 * Positions are byte offsets that always move by whole characters or past an ASCII delimiter. The
 * views handed back point into the caller's text, which must outlive them. codespace_width and
 * codespace_ranges each search for the first code-space section on their own, one for a single
 * width, the other for lead-byte ranges.
 */
#include "pdf/fonts/cmap_text.hpp"

#include <algorithm>

#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/tounicode.hpp"

namespace tarnwick::pdf::fonts::cmap_text {

std::optional<std::uint64_t> parse_number(std::string_view s, unsigned base, std::uint64_t max) {
  // One sign is dropped: "+" alone is then empty and gives none, and "++1" fails at the second
  // sign.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (d >= base) return std::nullopt;
    // Leading zeros are allowed in any number; stop as soon as max is passed.
    v = v * base + d;
    // Testing after each digit keeps v within max before it is multiplied again. With base 10 and
    // max 0xFFFF, "65536" fails at its last digit, when 6553 becomes 65536.
    if (v > max) return std::nullopt;
  }
  return v;
}

bool is_space_at(std::string_view s, std::size_t pos) {
  // False at the end as well, so a loop that runs until a space must check the position itself, as
  // read_word does.
  if (pos >= s.size()) return false;
  return is_unicode_white_space(utf8_at(s, pos).first);
}

std::size_t skip_space(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    auto [c, len] = utf8_at(s, pos);
    if (!is_unicode_white_space(c)) break;
    // U+3000 takes three bytes; a step of one would land inside the character.
    pos += len;
  }
  return pos;
}

std::string_view trim(std::string_view s) {
  std::size_t b = skip_space(s, 0);
  s.remove_prefix(b);
  // Trailing: walk back over whole characters.
  while (!s.empty()) {
    // Continuation bytes look like 10xxxxxx, so backing over them puts k on the first byte of the
    // last character, where utf8_at has to start.
    std::size_t k = s.size() - 1;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    if (!is_unicode_white_space(utf8_at(s, k).first)) break;
    s = s.substr(0, k);
  }
  return s;
}

std::string_view read_token(std::string_view s, std::size_t& pos) {
  std::size_t close = s.find('>', pos);
  // An unclosed token takes the rest of the text, and pos at the end makes the callers' loops
  // stop.
  if (close == std::string_view::npos) {
    std::string_view t = s.substr(pos);
    pos = s.size();
    return t;
  }
  std::string_view t = s.substr(pos, close - pos);
  pos = close + 1;
  return t;
}

std::optional<std::size_t> codespace_width(std::string_view text) {
  std::size_t b = text.find("begincodespacerange");
  if (b == std::string_view::npos) return std::nullopt;
  b += std::string_view("begincodespacerange").size();
  std::size_t e = text.find("endcodespacerange", b);
  if (e == std::string_view::npos) return std::nullopt;
  // Each closing bracket with digits before it overwrites this, so <00> <FFFF> gives 2. An odd
  // count rounds up: <123> also gives 2.
  std::optional<std::size_t> width;
  bool open = false;
  std::size_t digits = 0;
  for (std::size_t i = b; i < e; ++i) {
    char c = text[i];
    if (c == '<') {
      open = true;
      digits = 0;
    } else if (c == '>') {
      // Capped so the width still fits a byte: a longer token is no one-byte code.
      if (open && digits > 0) width = std::min<std::size_t>((digits + 1) / 2, 255);
      open = false;
    } else if (open && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                        (c >= 'A' && c <= 'F'))) {
      ++digits;
    }
  }
  return width;
}

std::vector<CodeSpaceRange> codespace_ranges(std::string_view text) {
  std::vector<CodeSpaceRange> out;
  std::size_t b = text.find("begincodespacerange");
  if (b == std::string_view::npos) return out;
  b += std::string_view("begincodespacerange").size();
  std::size_t e = text.find("endcodespacerange", b);
  if (e == std::string_view::npos) return out;
  // Tokens in pairs, low then high; only their first byte and length count.
  std::string digits;
  std::optional<CodeSpaceRange> low;
  for (std::size_t i = b; i < e; ++i) {
    char c = text[i];
    if (c == '<') {
      // Also drops digits met between tokens, which this loop collects without tracking brackets.
      digits.clear();
    } else if (c == '>') {
      if (digits.empty() || digits.size() > 8) {
        // An empty token or one over four bytes discards a waiting low end too, so pairing starts
        // afresh at the next token.
        low.reset();
        continue;
      }
      // <123> becomes 0123: first byte 01, two bytes long.
      if (digits.size() % 2 == 1) digits.insert(digits.begin(), '0');
      // At least two digits are present and all are hexadecimal, so this always has a value and
      // can be dereferenced below.
      auto first = parse_number(std::string_view(digits).substr(0, 2), 16, 0xFF);
      auto bytes = static_cast<std::uint8_t>(digits.size() / 2);
      if (!low) {
        low = CodeSpaceRange{static_cast<std::uint8_t>(*first), 0, bytes};
      } else {
        // <8140> <FEFE> gives lead bytes 0x81 to 0xFE with two bytes each.
        if (low->bytes == bytes && *first >= low->first_low) {
          low->first_high = static_cast<std::uint8_t>(*first);
          out.push_back(*low);
        }
        // Cleared whether or not the pair was kept, so a mismatched pair uses up both of its
        // tokens.
        low.reset();
      }
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
      digits.push_back(c);
    }
  }
  return out;
}

}  // namespace tarnwick::pdf::fonts::cmap_text
