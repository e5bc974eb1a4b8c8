#include "pdf/markdown/chars.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

bool is_upper(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';  // ASCII text never needs the tables
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}
bool is_alnum(char32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  if (is_letter(c)) return true;
  auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
  return type != U_NT_NONE;
}
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_number_category(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';  // ASCII has only the decimal digits
  auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    char32_t c = text::utf8_at(s, i, len);
    if (!is_space_char(c)) break;
    i += len;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::string_view t = trim(s);
  if (t.empty()) return t;
  std::size_t start = static_cast<std::size_t>(t.data() - s.data());
  return s.substr(0, start + t.size());
}

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    char32_t c = text::utf8_at(s, i, len);
    if (is_space_char(c)) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

std::string_view last_word(std::string_view s, std::size_t& count) {
  count = 0;
  std::size_t start = std::string_view::npos;
  std::string_view last;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    char32_t c = text::utf8_at(s, i, len);
    if (is_space_char(c)) {
      if (start != std::string_view::npos) {
        last = s.substr(start, i - start);
        ++count;
      }
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) {
    last = s.substr(start);
    ++count;
  }
  return last;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kTop = 0x80 * kOnes;
constexpr std::uint64_t kLow = 0x7F * kOnes;

// Of eight ASCII bytes, the top bit of each that is a space or one of tab
// to carriage return. A space leaves a zero after the xor, a byte from 9 to
// 13 reaches 0x80 when 0x77 is added but not when 0x72 is; no byte below
// 0x80 carries into the next.
std::uint64_t ascii_blanks(std::uint64_t v) {
  const std::uint64_t x = v ^ (0x20 * kOnes);
  const std::uint64_t space = ~(((x & kLow) + kLow) | x | kLow);
  const std::uint64_t control = (v + 0x77 * kOnes) & ~(v + 0x72 * kOnes);
  return (space | control) & kTop;
}

}  // namespace

std::size_t count_words(std::string_view s, std::size_t enough) {
  // Eight ASCII bytes are tested at once (every line's words are counted):
  // a word starts at a byte that is no blank after one that is. A block
  // that would reach `enough` is read byte by byte, so the count stops
  // where it always did.
  std::size_t n = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < s.size() && n < enough;) {
    if (i + 8 <= s.size()) {
      std::uint64_t v;
      std::memcpy(&v, s.data() + i, 8);
      if ((v & kTop) == 0) {
        const std::uint64_t blank = ascii_blanks(v);
        const std::uint64_t word = ~blank & kTop;
        const std::uint64_t starts = word & ((blank << 8) | (in_word ? 0 : 0x80));
        const auto count = static_cast<std::size_t>(std::popcount(starts));
        if (n + count < enough) {
          n += count;
          in_word = (word >> 63) != 0;
          i += 8;
          continue;
        }
      }
    }
    std::size_t len = 0;
    const bool space = is_space_char(text::utf8_at(s, i, len));
    n += !space && !in_word ? 1 : 0;
    in_word = !space;
    i += len;
  }
  return n;
}

std::size_t count_reading_words(std::string_view s, std::size_t enough) {
  // Han and kana are written without spaces between words: each of their
  // characters (a syllable, most often a word or half of one) counts as
  // one, so a heading of two characters ("研发") is no lone word. Hangul
  // puts spaces between its words, which count as any others, and so do
  // full-width Latin letters. The scripts a character is written in count,
  // so the long-vowel mark of kana and the iteration marks count as well.
  auto syllable = [](char32_t c) {
    const auto u = static_cast<UChar32>(c);
    return uscript_hasScript(u, USCRIPT_HAN) || uscript_hasScript(u, USCRIPT_HIRAGANA) ||
           uscript_hasScript(u, USCRIPT_KATAKANA);
  };
  std::size_t n = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < s.size() && n < enough;) {
    std::size_t len = 0;
    const char32_t c = text::utf8_at(s, i, len);
    i += len == 0 ? 1 : len;
    if (is_space_char(c)) {
      in_word = false;
    } else if (is_letter(c) && syllable(c)) {
      ++n;
      in_word = false;
    } else {
      if (!in_word) ++n;
      in_word = true;
    }
  }
  return std::min(n, enough);
}

std::string_view final_word(std::string_view s, bool& more) {
  // Read back from the end while the bytes are ASCII, where a byte is its
  // own character; past any other byte the text is read forward instead.
  auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(s[i]) < 0x80; };
  auto blank = [&](std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    return b == ' ' || (b >= '\t' && b <= '\r');
  };
  std::size_t i = s.size();
  while (i > 0 && ascii(i - 1) && blank(i - 1)) --i;
  const std::size_t end = i;
  while (i > 0 && ascii(i - 1) && !blank(i - 1)) --i;
  const std::size_t start = i;
  while (i > 0 && ascii(i - 1) && blank(i - 1)) --i;
  if (i > 0 && !ascii(i - 1)) {
    std::size_t count = 0;
    const std::string_view last = last_word(s, count);
    more = count >= 2;
    return last;
  }
  more = i > 0;
  return s.substr(start, end - start);
}

std::string_view first_word(std::string_view s) {
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    const bool space = is_space_char(text::utf8_at(s, i, len));
    if (space && start != std::string_view::npos) return s.substr(start, i - start);
    if (!space && start == std::string_view::npos) start = i;
    i += len;
  }
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

char32_t first_char(std::string_view s, bool* ok) {
  if (ok) *ok = !s.empty();
  if (s.empty()) return 0;
  std::size_t len = 0;
  return text::utf8_at(s, 0, len);
}

char32_t last_char(std::string_view s, bool* ok) {
  if (ok) *ok = !s.empty();
  if (s.empty()) return 0;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && s.size() - i < 4) --i;
  std::size_t len = 0;
  char32_t c = text::utf8_at(s, i, len);
  if (i + len != s.size()) {
    // Not a well-formed last sequence: the last byte stands alone.
    return 0xFFFD;
  }
  return c;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    text::utf8_at(s, i, len);
    ++n;
  }
  return n;
}

std::string lower(std::string_view s) { return text::to_lower(s); }

bool lower_starts_with(std::string_view s, std::string_view prefix) {
  // An ASCII character lower-cases to one ASCII character whatever follows
  // it, so ASCII bytes decide; past a non-ASCII byte the full lower-casing
  // does.
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (i >= s.size()) return false;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) return starts_with(lower(s), prefix);
    const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    if (l != prefix[i]) return false;
  }
  return true;
}

bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::size_t visible_char_count(std::string_view s) {
  // Eight ASCII bytes are tested at once (text is counted many times over):
  // each byte that is neither a space nor one of tab to carriage return
  // counts.
  std::size_t n = 0;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    if (i + 8 <= s.size()) {
      std::uint64_t v;
      std::memcpy(&v, s.data() + i, 8);
      if ((v & kTop) == 0) {
        const std::uint64_t blank = ascii_blanks(v);
        n += 8 - static_cast<std::size_t>(((blank >> 7) * kOnes) >> 56);
        len = 8;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {  // an ASCII byte is its own character: nothing to decode
      len = 1;
      n += b == ' ' || (b >= '\t' && b <= '\r') ? 0 : 1;
      continue;
    }
    char32_t c = text::utf8_at(s, i, len);
    bool space = c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : is_space_char(c);
    if (!space) ++n;
  }
  return n;
}

}  // namespace tarnwick::pdf::markdown
