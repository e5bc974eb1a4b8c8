/*
 * Steps through UTF-8 in either direction and answers the case and word questions of literal
 * matching. ASCII is settled by plain comparisons and the rest goes to ICU; no state is kept, so
 * the caller carries the byte position.
 */
#include "patch/unicode_props.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tarnwick::patch {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  UChar32 c;
  // Work on a window so that offsets fit the 32-bit index ICU's macros use.
  std::size_t avail = text.size() - pos;
  // U8_NEXT reads its first byte without a bounds check, so pos must be below the text size.
  int32_t len = avail > 4 ? 4 : static_cast<int32_t>(avail);
  U8_NEXT(s + pos, i, len, c);
  pos += static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t previous_code_point(std::string_view text, std::size_t pos) {
  // No UTF-8 sequence is longer than four bytes, so this window is wide enough. pos must be above
  // 0, because U8_PREV steps back before it looks.
  std::size_t begin = pos >= 4 ? pos - 4 : 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + begin);
  int32_t i = static_cast<int32_t>(pos - begin);
  UChar32 c;
  U8_PREV(s, 0, i, c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t simple_fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || u_hasBinaryProperty(cp, UCHAR_JOIN_CONTROL)) {
    return true;
  }
  switch (u_charType(cp)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

}  // namespace tarnwick::patch
