/*
 * Measures how far apart a page's items stand and uses that to undo letter spacing. The repair
 * first marks items whose characters alternate with spaces, then tries two page-wide tests, and
 * only when neither settles the page does it judge marked items one by one. Both page-wide tests
 * take their threshold from the gap measurement, where 0.1 means that no wide spacing was found.
 */
#include "pdf/interpret/word_gap.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

namespace {

bool is_east_asian(char32_t c) { return is_cjk(c); }

std::optional<char32_t> first_char(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::size_t len = 0;
  return utf8_at(s, 0, len);
}

std::optional<char32_t> last_char(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // Steps back over continuation bytes to the lead byte, so a multi-byte last character is decoded
  // whole.
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  std::size_t len = 0;
  return utf8_at(s, i, len);
}

// "a b c": odd length of at least 3, spaces exactly at the odd positions.
bool is_letter_spaced(std::string_view trimmed) {
  std::vector<char32_t> cs = utf8_chars(trimmed);
  if (cs.size() < 3) return false;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    // Even lengths fail here too: the last index is odd and would need a space, which trimmed text
    // cannot end with.
    if ((i % 2 == 0) == (cs[i] == U' ')) return false;
  }
  return true;
}

void remove_spaces(std::string& s) { s.erase(std::remove(s.begin(), s.end(), ' '), s.end()); }

bool is_listed_accent(char32_t c) {
  static constexpr std::u32string_view kAccents = U"ÀÂÄÇÈÉÊËÎÏÔÖÙÛÜàâäçèéêëîïôöùûü";
  return kAccents.find(c) != std::u32string_view::npos;
}

}  // namespace

float word_gap_threshold(const std::vector<TextItem>& items) {
  if (items.size() < 2) return 0.1f;
  std::vector<float> samples;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    const TextItem& p = items[i];
    const TextItem& n = items[i + 1];
    auto last = last_char(trim_white_space(p.text));
    auto first = first_char(trim_white_space(n.text));
    if ((last && is_east_asian(*last)) || (first && is_east_asian(*first))) continue;
    if (!(p.width > 0.0f && p.font_size > 0.0f)) continue;
    // Measured from whichever item stands further left; overlapping items give a negative gap,
    // dropped below.
    float gap = n.x >= p.x ? (n.x - (p.x + p.width)) / p.font_size
                           : (p.x - (n.x + n.width)) / p.font_size;
    if (gap >= 0.0f && gap <= 3.0f) samples.push_back(gap);
  }
  if (samples.size() < 8) return 0.1f;
  std::stable_sort(samples.begin(), samples.end());
  // One gap under 0.4 is enough to rule out a page of spread letters.
  if (samples.front() < 0.4f) return 0.1f;
  // A median gap of 0.6 gives 0.93; medians above about 1.29 are capped at 2.0.
  float t = samples[samples.size() / 2] * 1.55f;
  return std::min(std::max(t, 0.5f), 2.0f);
}

void repair_letter_spacing(std::vector<TextItem>& items, std::uint32_t page,
                           std::map<std::uint32_t, float>& word_gaps) {
  std::size_t candidates = 0, spaced = 0;
  std::vector<bool> is_spaced(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string_view t = trim_white_space(items[i].text);
    if (t.size() < 3) continue;
    ++candidates;
    if (is_letter_spaced(t)) {
      ++spaced;
      is_spaced[i] = true;
    }
  }
  // With four candidates, two spaced ones suffice.
  if (candidates > 3 && 2 * spaced >= candidates) {
    float t = word_gap_threshold(items);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (is_spaced[i]) remove_spaces(items[i].text);
    }
    if (t > 0.1f) word_gaps[page] = t;
    return;
  }
  std::size_t single = 0;
  for (const TextItem& it : items) single += utf8_count(trim_white_space(it.text)) == 1;
  if (items.size() >= 10 && 2 * single >= items.size()) {
    float t = word_gap_threshold(items);
    // An unmeasured threshold (0.1) falls through to the item-by-item repair.
    if (t > 0.4f) {
      word_gaps[page] = t;
      return;
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!is_spaced[i]) continue;
    std::size_t letters = 0;
    bool lower = false;
    for (char32_t c : utf8_chars(items[i].text)) {
      bool ascii = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!(ascii || (c > 0xA9 && is_alphabetic(c)))) continue;
      ++letters;
      if ((c >= 'a' && c <= 'z') || (c > 0xA9 && is_lowercase(c)) || is_listed_accent(c)) {
        lower = true;
      }
    }
    // "H e l l o" is joined; "A B C D E" has no lowercase letter and keeps its spaces.
    if (letters >= 5 && lower) remove_spaces(items[i].text);
  }
}

}  // namespace tarnwick::pdf::text
