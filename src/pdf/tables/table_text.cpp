/*
 * Text and number helpers for the table code. The text side rests on one UTF-8 decoder that moves
 * an index forward through the bytes; counting, splitting and letter search all loop over it, and
 * the character tests take the code points it yields. Those tests answer for ASCII directly where
 * they can and ask ICU for the rest. The number side gives a median and a minimum and maximum that
 * pass over NaN.
 */
#include "pdf/tables/table_text.hpp"

#include <array>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

namespace tarnwick::pdf::tables::detail {

// Reads the character at i and moves i past it; i must be less than the size. Every path advances
// by at least one byte, so loops over damaged text still end. Bytes C3 A9 give (3 << 6) | 0x29 =
// 0xE9.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  if (c0 < 0x80) {
    i += 1;
    return c0;
  }
  // Lead bytes C0 and C1 could only encode ASCII in two bytes, so they are refused.
  if ((c0 & 0xE0) == 0xC0 && c0 >= 0xC2 && cont(i + 1)) {
    char32_t c = static_cast<char32_t>(((c0 & 0x1F) << 6) | (b(i + 1) & 0x3F));
    i += 2;
    return c;
  }
  if ((c0 & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
    char32_t c = static_cast<char32_t>(((c0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) |
                                       (b(i + 2) & 0x3F));
    // Refuses overlong forms and surrogates. A refused sequence falls through to the end and gives
    // up one byte only, so E0 80 80 yields three replacement characters.
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      i += 3;
      return c;
    }
  }
  if ((c0 & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t c = static_cast<char32_t>(((c0 & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) |
                                       ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F));
    if (c >= 0x10000 && c <= 0x10FFFF) {
      i += 4;
      return c;
    }
  }
  i += 1;
  return 0xFFFD;
}

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  // A character takes at least one byte, so the byte count is an upper bound.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(next_code_point(s, i));
  return out;
}

// Gives the size code_points would return, without building the vector.
std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      next_code_point(s, i);
    }
  }
  return n;
}

bool is_white_space(char32_t c) { return core::is_unicode_white_space(c); }

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

bool is_numeric_property(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  // Wider than decimal digits: a fraction sign such as ½ has a numeric type too.
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

namespace {

constexpr std::array<std::string_view, 51> kStopWords = {
    "a",    "an",   "the",   "of",      "to",   "is",   "was",   "are",  "were",
    "be",   "been", "in",    "on",      "at",   "with", "for",   "by",   "as",
    "and",  "or",   "but",   "this",    "that", "these", "those", "from", "into",
    "has",  "have", "had",   "not",     "don't", "doesn't", "it's", "its", "it",
    "i",    "me",   "my",    "we",      "our",  "us",   "you",   "your", "they",
    "them", "their", "he",   "she",     "his",  "her"};

}  // namespace

// Compares bytes exactly against lower-case entries, so a capitalised word does not match.
bool is_stop_word(std::string_view w) {
  return std::find(kStopWords.begin(), kStopWords.end(), w) != kStopWords.end();
}

bool has_letter(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (is_alphabetic(next_code_point(s, i))) return true;
  }
  return false;
}

std::string to_lower(std::string_view s) {
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// The words are views into s, which must outlive them. At most `most` are returned, and the rest
// of the text is then left unread.
std::vector<std::string_view> split_white_space(std::string_view s, std::size_t most) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size() && out.size() < most;) {
    std::size_t at = i;
    char32_t c = next_code_point(s, i);
    if (is_white_space(c)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos && out.size() < most) out.push_back(s.substr(start));
  return out;
}

std::size_t count_white_space_words(std::string_view s, std::size_t most) {
  if (most == 0) return 0;
  std::size_t n = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    bool space;
    if (b < 0x80) {  // an ASCII byte is its own character: nothing to decode
      // The unsigned subtraction tests tab to carriage return in one comparison: bytes 9 to 13
      // give 0 to 4, while a smaller byte wraps round to a large value.
      space = b == ' ' || static_cast<unsigned char>(b - '\t') <= '\r' - '\t';
      ++i;
    } else {
      space = is_white_space(next_code_point(s, i));
    }
    // A word is counted at its first character, so the scan can stop without reading to its end.
    if (!space && !in_word && ++n == most) return n;
    in_word = !space;
  }
  return n;
}

// Tests whole ranges, so digits and marks inside them count as well as letters.
bool is_rtl_char(char32_t c) {
  return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) ||
         (c >= 0x0700 && c <= 0x074F) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x0780 && c <= 0x07FF) || (c >= 0x0800 && c <= 0x083F) ||
         (c >= 0x0840 && c <= 0x085F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB1D && c <= 0xFB4F) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

namespace {
bool is_cjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
         (c >= 0x3130 && c <= 0x318F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}
}  // namespace

// Fullwidth Latin letters fall in the ranges of is_cjk and so are not counted here.
bool is_ltr_letter(char32_t c) { return !is_rtl_char(c) && !is_cjk(c) && is_alphabetic(c); }

// Takes a copy because it sorts. An even count gives the upper middle value, so 10 and 20 give 20.
float median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  sort_ascending(v);
  return v[v.size() / 2];
}

// A NaN on one side yields the other value; the result is NaN only when both are.
float nan_min(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}

float nan_max(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

}  // namespace tarnwick::pdf::tables::detail
