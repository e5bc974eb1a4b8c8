// Unicode services of the text stages: UTF-8 walking, the character
// properties that extraction and layout test, lower-casing and NFKC. The
// properties come from ICU; this file and its .cpp are the stages' only
// door to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"

namespace tarnwick::pdf::text {

// Decodes the character at `i` (valid UTF-8 assumed; an invalid byte reads
// as U+FFFD of length 1) and sets `len`. The ASCII case is inline: the
// stages walk text character by character, and most of it is ASCII.
char32_t utf8_at_multibyte(std::string_view s, std::size_t i, std::size_t& len);
inline char32_t utf8_at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c0 = static_cast<unsigned char>(s[i]);
  if (c0 < 0x80) {
    len = 1;
    return c0;
  }
  return utf8_at_multibyte(s, i, len);
}
// The characters of `s`, in order.
std::vector<char32_t> utf8_chars(std::string_view s);
std::size_t utf8_count(std::string_view s);
using core::append_utf8;

// White_Space, Alphabetic, Lowercase and Uppercase; ASCII answered inline
// (in ASCII these are the blanks and the letters), the rest by ICU.
inline bool is_white_space(char32_t c) { return core::is_unicode_white_space(c); }
bool is_alphabetic_beyond_ascii(char32_t c);
bool is_lowercase_beyond_ascii(char32_t c);
bool is_uppercase_beyond_ascii(char32_t c);
inline bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return is_alphabetic_beyond_ascii(c);
}
inline bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return is_lowercase_beyond_ascii(c);
}
inline bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return is_uppercase_beyond_ascii(c);
}
// Full Unicode lower-casing of UTF-8 text.
std::string to_lower(std::string_view s);
// Normalization Form KC of UTF-8 text.
std::string to_nfkc(std::string_view s);
// Normalization Form C of UTF-8 text.
std::string to_nfc(std::string_view s);
// The combining mark of a spacing accent (diaeresis, acute, macron, cedilla,
// circumflex, caron, breve, dot above, ring, ogonek, tilde, double acute),
// or 0 for any other character.
char32_t combining_accent(char32_t c);

// `s` without White_Space characters at either end.
// Text that starts and ends with an ASCII character other than white space
// (most of it) is answered here, without a call.
inline std::string_view trim_white_space(std::string_view s) {
  if (!s.empty()) {
    const auto first = static_cast<unsigned char>(s.front());
    const auto last = static_cast<unsigned char>(s.back());
    if (first < 0x80 && last < 0x80 && !core::is_unicode_white_space(first) &&
        !core::is_unicode_white_space(last)) {
      return s;
    }
  }
  return core::trim_unicode_white_space(s);
}

// The CJK set of the text stages (Hangul Jamo, CJK symbols, kana, Hangul
// compatibility Jamo, unified ideographs, Hangul syllables, compatibility
// ideographs, half- and full-width forms).
inline bool is_cjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
         (c >= 0x3130 && c <= 0x318F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}
// Characters of right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, NKo,
// Samaritan, Mandaic and their presentation forms).
inline bool is_rtl(char32_t c) {
  return (c >= 0x0590 && c <= 0x085F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB1D && c <= 0xFB4F) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}
// Combining marks that take no room of their own (Unicode category Mn).
bool is_nonspacing_mark(char32_t c);

// Text of one shown string, whose glyphs the page draws left to right, in
// reading order: right-to-left runs are reversed (their mirrored brackets
// swapped) while Latin words and numbers inside keep their order; in text
// that is mostly right-to-left the runs themselves are reversed too. Text
// without right-to-left characters, or whose words already read in logical
// order (more words closed than opened by a letter that only ends words:
// Hebrew final forms, Arabic teh marbuta and alef maksura), comes back
// unchanged.
std::string visual_to_logical(std::string_view text);
// False when `text` holds no byte that starts a right-to-left character:
// visual_to_logical then gives it back unchanged.
bool may_hold_right_to_left(std::string_view text);

}  // namespace tarnwick::pdf::text
