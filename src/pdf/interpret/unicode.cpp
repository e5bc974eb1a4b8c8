#include "pdf/interpret/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "core/text.hpp"

namespace tarnwick::pdf::text {

char32_t utf8_at_multibyte(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  if (c0 < 0x80) {
    len = 1;
    return c0;
  }
  if ((c0 & 0xE0) == 0xC0 && cont(i + 1)) {
    len = 2;
    return static_cast<char32_t>(((c0 & 0x1F) << 6) | (b(i + 1) & 0x3F));
  }
  if ((c0 & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
    len = 3;
    return static_cast<char32_t>(((c0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F));
  }
  if ((c0 & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    len = 4;
    return static_cast<char32_t>(((c0 & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) |
                                 ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F));
  }
  len = 1;
  return 0xFFFD;
}

std::vector<char32_t> utf8_chars(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) out.push_back(utf8_at(s, i, len));
  return out;
}

std::size_t utf8_count(std::string_view s) {
  // Every byte but a continuation byte (10xxxxxx) starts a character; eight
  // bytes are tested at once, as layout measures every item many times.
  // The continuation bytes leave a 1 at the top of their byte; those ones,
  // moved to the bottom of each byte, are summed by one multiplication into
  // the top byte (at most 8: no carry), where a build for any x86-64 would
  // call a library function for a population count.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t continuation = (w & ~(w << 1) & kHighBits) >> 7;
    n += 8 - static_cast<std::size_t>((continuation * kLowBits) >> 56);
  }
  for (; i < s.size(); ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
  return n;
}

bool is_alphabetic_beyond_ascii(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_uppercase_beyond_ascii(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

bool is_lowercase_beyond_ascii(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0;
}

namespace {

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    char32_t c = utf8_at(s, i, len);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string from_utf16(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace

std::string to_lower(std::string_view s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::u16string src = to_utf16(s);
  std::u16string dst(src.size() * 3 + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToLower(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                           reinterpret_cast<const UChar*>(src.data()),
                           static_cast<int32_t>(src.size()), "", &status);
  if (U_FAILURE(status) || n < 0) return std::string(s);
  dst.resize(static_cast<std::size_t>(n));
  return from_utf16(dst);
}

namespace {

std::string normalize(const UNormalizer2* norm, UErrorCode status, std::string_view s) {
  if (U_FAILURE(status)) return std::string(s);
  std::u16string src = to_utf16(s);
  // NFKC expands a character to at most 18 units; grow once if needed.
  std::u16string dst(src.size() * 4 + 16, u'\0');
  int32_t n = unorm2_normalize(norm, reinterpret_cast<const UChar*>(src.data()),
                               static_cast<int32_t>(src.size()), reinterpret_cast<UChar*>(dst.data()),
                               static_cast<int32_t>(dst.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && n > 0) {
    status = U_ZERO_ERROR;
    dst.assign(static_cast<std::size_t>(n), u'\0');
    n = unorm2_normalize(norm, reinterpret_cast<const UChar*>(src.data()),
                         static_cast<int32_t>(src.size()), reinterpret_cast<UChar*>(dst.data()),
                         static_cast<int32_t>(dst.size()), &status);
  }
  if (U_FAILURE(status) || n < 0) return std::string(s);
  dst.resize(static_cast<std::size_t>(n));
  return from_utf16(dst);
}

}  // namespace

std::string to_nfkc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* norm = unorm2_getNFKCInstance(&status);
  return normalize(norm, status, s);
}

std::string to_nfc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* norm = unorm2_getNFCInstance(&status);
  return normalize(norm, status, s);
}

char32_t combining_accent(char32_t c) {
  switch (c) {
    case 0x00A8: return 0x0308;
    case 0x00B4: return 0x0301;
    case 0x00AF: return 0x0304;
    case 0x00B8: return 0x0327;
    case 0x02C6: return 0x0302;
    case 0x02C7: return 0x030C;
    case 0x02D8: return 0x0306;
    case 0x02D9: return 0x0307;
    case 0x02DA: return 0x030A;
    case 0x02DB: return 0x0328;
    case 0x02DC: return 0x0303;
    case 0x02DD: return 0x030B;
    default: return 0;
  }
}


bool is_nonspacing_mark(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

namespace {

enum class Dir : std::uint8_t { Left, Right, Neutral };

Dir direction_of(char32_t c) {
  if (c == 0xFEFF) return Dir::Neutral;  // a zero-width no-break space, though in an Arabic block
  if (is_rtl(c)) return Dir::Right;
  if ((c >= '0' && c <= '9') || (!is_cjk(c) && is_alphabetic(c))) return Dir::Left;
  return Dir::Neutral;
}

bool is_hebrew_final(char32_t c) {
  return c == 0x05DA || c == 0x05DD || c == 0x05DF || c == 0x05E3 || c == 0x05E5;
}

// Letters whose place in a word tells the order it is stored in: Hebrew
// final forms and Arabic teh marbuta and alef maksura only close words.
// Positive: the words read in logical order.
int logical_evidence(const std::vector<char32_t>& cs) {
  int score = 0;
  std::size_t i = 0;
  while (i < cs.size()) {
    if (!is_rtl(cs[i]) || is_nonspacing_mark(cs[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < cs.size() && is_rtl(cs[j])) ++j;
    std::vector<char32_t> word;
    for (std::size_t k = i; k < j; ++k) {
      if (!is_nonspacing_mark(cs[k])) word.push_back(cs[k]);
    }
    i = j;
    if (word.size() < 2) continue;
    // Presentation forms included: the order is read before they are normalized.
    auto closing = [](char32_t c) {
      return is_hebrew_final(c) || c == 0x0629 || c == 0x0649 || c == 0xFE93 || c == 0xFE94 ||
             c == 0xFEEF || c == 0xFEF0;
    };
    if (closing(word.back())) ++score;
    if (closing(word.front())) --score;
  }
  return score;
}

char32_t mirrored(char32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    default: return c;
  }
}

}  // namespace

namespace {

// Bytes that can start a character that decodes into a right-to-left
// block (U+0590..U+08FF, U+FB1D..U+FEFF): two-byte leads D6..DF, three-byte
// leads E0 and EF, and F0, whose four bytes may spell any small code point
// when an overlong form is decoded as it stands.
constexpr std::array<bool, 256> kRightToLeftLead = [] {
  std::array<bool, 256> t{};
  for (int b = 0xD6; b <= 0xE0; ++b) t[static_cast<std::size_t>(b)] = true;
  t[0xEF] = t[0xF0] = true;
  return t;
}();

}  // namespace

bool may_hold_right_to_left(std::string_view text) {
  // Most text has none of these bytes.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return kRightToLeftLead[static_cast<unsigned char>(c)]; });
}

namespace {

// The direction of each character of text drawn left to right, and whether
// the text is to be turned at all (it holds right-to-left characters and
// its words do not read in logical order already) and, if so, whether it
// reads right to left as a whole. Digits run left to right but do not make
// the text's direction: letters do.
struct Directions {
  std::vector<Dir> dirs;
  bool turned = false;
  bool right_based = false;
};

Directions directions_of(const std::vector<char32_t>& cs) {
  Directions d;
  std::size_t right = 0, letters = 0;
  d.dirs.resize(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) {
    d.dirs[i] = direction_of(cs[i]);
    right += d.dirs[i] == Dir::Right;
    letters += d.dirs[i] == Dir::Left && !(cs[i] >= '0' && cs[i] <= '9');
  }
  d.turned = right > 0 && !(logical_evidence(cs) > 0);
  d.right_based = d.turned && right > letters;
  return d;
}

}  // namespace

std::string visual_to_logical(std::string_view text) {
  if (!may_hold_right_to_left(text)) return std::string(text);
  // White space at an edge parts the text from its neighbour there: in
  // text that reads right to left, what the page draws at its left edge
  // comes after its last word, and what it draws at its right edge before
  // its first.
  std::string_view core = trim_white_space(text);
  if (core.size() != text.size() && !core.empty()) {
    std::size_t lead = static_cast<std::size_t>(core.data() - text.data());
    std::string left(text.substr(0, lead));
    std::string right(text.substr(lead + core.size()));
    if (directions_of(utf8_chars(core)).right_based) std::swap(left, right);
    return left + visual_to_logical(core) + right;
  }
  std::vector<char32_t> cs = utf8_chars(text);
  Directions found = directions_of(cs);
  if (!found.turned) return std::string(text);
  std::vector<Dir>& dirs = found.dirs;
  const Dir base = found.right_based ? Dir::Right : Dir::Left;
  // Neutrals between two characters of one direction take it; others the base direction.
  for (std::size_t i = 0; i < cs.size();) {
    if (dirs[i] != Dir::Neutral) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < cs.size() && dirs[j] == Dir::Neutral) ++j;
    Dir before = i > 0 ? dirs[i - 1] : base;
    Dir after = j < cs.size() ? dirs[j] : base;
    Dir d = before == after ? before : base;
    for (std::size_t k = i; k < j; ++k) dirs[k] = d;
    i = j;
  }
  struct Run {
    std::size_t begin, end;
    bool right;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < cs.size();) {
    std::size_t j = i;
    while (j < cs.size() && dirs[j] == dirs[i]) ++j;
    runs.push_back({i, j, dirs[i] == Dir::Right});
    i = j;
  }
  if (base == Dir::Right) std::reverse(runs.begin(), runs.end());
  std::string out;
  out.reserve(text.size());
  for (const Run& r : runs) {
    if (r.right) {
      for (std::size_t k = r.end; k > r.begin; --k) append_utf8(out, mirrored(cs[k - 1]));
    } else {
      for (std::size_t k = r.begin; k < r.end; ++k) append_utf8(out, cs[k]);
    }
  }
  return out;
}

}  // namespace tarnwick::pdf::text
