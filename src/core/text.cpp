/*
 * Encodes code points as UTF-8, trims Unicode white space from both ends of a text, and searches a
 * text for the first byte out of a small set. Trimming decodes forwards from the front and steps
 * back by code points from the end, and it stops at the first thing that is not well-formed white
 * space. The search narrows its stride as it goes, from 64 bytes to 16 to single bytes, and each
 * stage resumes at the index where the one before it stopped.
 */
#include "core/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TW_FIND_AVX2 1
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tarnwick::core {

// Picks the shortest form for the value. U+20AC falls in the three-byte range: 0xE0 | 2, 0x80 | 2
// and 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// Every White_Space code point is at most 3 bytes of UTF-8; decode exactly those.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  if (c0 < 0x80) {
    len = 1;
    return c0;
  }
  if ((c0 & 0xE0) == 0xC0 && i + 1 < s.size() && (b(i + 1) & 0xC0) == 0x80) {
    len = 2;
    return static_cast<char32_t>(((c0 & 0x1F) << 6) | (b(i + 1) & 0x3F));
  }
  if ((c0 & 0xF0) == 0xE0 && i + 2 < s.size() && (b(i + 1) & 0xC0) == 0x80 &&
      (b(i + 2) & 0xC0) == 0x80) {
    len = 3;
    return static_cast<char32_t>(((c0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) |
                                 (b(i + 2) & 0x3F));
  }
  // Malformed, cut-off and four-byte sequences all end here. U+FFFD is not white space, so either
  // trimming loop stops on it and keeps the bytes.
  len = 1;
  return 0xFFFD;
}

// Start of the code point that ends at `end` (exclusive); `end` > 0.
std::size_t start_before(std::string_view s, std::size_t end) {
  // Steps back over at most three continuation bytes. In broken UTF-8 the result may not be a real
  // start, so the caller must check that the decoded length reaches `end`.
  std::size_t i = end - 1;
  std::size_t steps = 0;
  while (i > 0 && steps < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
    --i;
    ++steps;
  }
  return i;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  // Most texts start and end with an ASCII character other than space:
  // nothing to decode.
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    if (first < 0x80 && last < 0x80 && !is_unicode_white_space(first) &&
        !is_unicode_white_space(last)) {
      return text;
    }
  }
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 0;
    if (!is_unicode_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = start_before(text, end);
    // Stray continuation bytes can lead the step back into the part already trimmed: in 20 80,
    // begin is 1 but the start found is 0.
    if (start < begin) break;
    std::size_t len = 0;
    char32_t c = decode_at(text, start, len);
    // The decoded character must fill the gap up to `end`. In 61 20 80 the step back reaches the
    // space at 1, whose length 1 ends at 2 and not 3, so the stray byte stays and so does the
    // space.
    if (start + len != end || !is_unicode_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

#if defined(TW_FIND_AVX2)
namespace {

// Sixty-four bytes a step where the processor has AVX2: cell texts run to
// megabytes, and the scan is most of the cost of writing them. Returns where
// the step-wise scan stopped; the caller looks at the rest.
__attribute__((target("avx2"))) std::size_t find_byte_of_avx2(const char* p, std::size_t n,
                                                              std::size_t i, char a, char b,
                                                              char c, unsigned char below) {
  const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b), vc = _mm256_set1_epi8(c);
  // With `below` 0 this wraps to 255 and would match every byte, which is why the range test is
  // skipped in that case.
  const __m256i vmax = _mm256_set1_epi8(static_cast<char>(below - 1));
  for (; i + 64 <= n; i += 64) {
    __m256i m[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32 * h));
      m[h] = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb)),
                             _mm256_cmpeq_epi8(x, vc));
      // The unsigned minimum equals x exactly when x <= below - 1. For `below` 0x20, byte 0x1F
      // matches and 0x20 does not.
      if (below != 0) m[h] = _mm256_or_si256(m[h], _mm256_cmpeq_epi8(_mm256_min_epu8(x, vmax), x));
    }
    const __m256i any = _mm256_or_si256(m[0], m[1]);
    if (_mm256_testz_si256(any, any)) continue;
    for (int h = 0; h < 2; ++h) {
      const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(m[h]));
      if (mask != 0) {
        // The lowest set bit is the earliest byte, and the lower half is tried first. Bit 5 of the
        // second half gives i + 37.
        return i + 32 * static_cast<std::size_t>(h) + static_cast<std::size_t>(__builtin_ctz(mask));
      }
    }
  }
  return i;
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace
#endif

std::size_t find_byte_of(std::string_view text, std::size_t i, char a, char b, char c,
                         unsigned char below) {
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(TW_FIND_AVX2)
  // The min keeps the subtraction from wrapping when `i` lies past the end.
  if (n - std::min(i, n) >= 64 && has_avx2()) {
    i = find_byte_of_avx2(p, n, i, a, b, c, below);
    // A scan without a hit ends only when i + 64 > n, so a smaller `i` must be a hit. A hit nearer
    // the end falls through and is found again at once: with n = 100 and a hit at 50, 114 > 100,
    // and the next scan starts at 50.
    if (i + 64 <= n) return i;  // stopped at a hit
  }
#endif
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  const __m128i vmax = _mm_set1_epi8(static_cast<char>(below - 1));
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                             _mm_cmpeq_epi8(x, vc));
    // x <= below - 1, unsigned.
    if (below != 0) m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(x, vmax), x));
    if (const int mask = _mm_movemask_epi8(m); mask != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; i < n; ++i) {
    const char ch = p[i];
    if (ch == a || ch == b || ch == c || static_cast<unsigned char>(ch) < below) return i;
  }
  return n;
}

}  // namespace tarnwick::core
