/*
 * Measures text items from their stored width and their characters, keeping no state and changing
 * no item. The ink extent starts from the estimated width and trims it by character counts, not
 * bytes. The direction tests share one UTF-8 walker whose callback can stop it early: two judge a
 * single item, the third weighs a whole line.
 */
#include "pdf/interpret/item_extent.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

float estimated_item_width(const TextItem& item) {
  if (item.width > 0.0f) return item.width;
  float chars = static_cast<float>(utf8_count(item.text));
  float w = chars * item.font_size;
  return w * 0.5f;
}

InkSpan ink_span(const TextItem& item) {
  const float w = estimated_item_width(item);
  const std::string_view text = item.text;
  const std::string_view glyphs = trim_white_space(text);
  // Empty text also leaves here, not marked blank, so the division below never meets it.
  if (glyphs.size() == text.size()) return {item.x, item.x + w, false};
  if (glyphs.empty()) return {item.x, item.x, true};
  const auto lead_bytes = static_cast<std::size_t>(glyphs.data() - text.data());
  // Five characters 50 wide give 10 each: with two leading spaces and one trailing, the span runs
  // from x + 20 to x + 40.
  const float per_char = w / static_cast<float>(utf8_count(text));
  const auto lead = static_cast<float>(utf8_count(text.substr(0, lead_bytes)));
  const auto trail = static_cast<float>(utf8_count(text.substr(lead_bytes + glyphs.size())));
  return {item.x + lead * per_char, item.x + w - trail * per_char, false};
}

namespace {

// Calls `fn` on each character of `s` until it returns false.
template <class Fn>
void for_each_char(std::string_view s, Fn&& fn) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    char32_t c = utf8_at(s, i, len);
    // A zero length still moves one byte on, or the loop would never end.
    i += len == 0 ? 1 : len;
    if (!fn(c)) return;
  }
}

// A letter of a left-to-right script (CJK counts for neither direction).
bool is_ltr_letter(char32_t c) { return !is_cjk(c) && is_alphabetic(c); }

}  // namespace

bool reads_right_to_left(const std::vector<TextItem>& items) {
  const auto rtl_lead = [](const TextItem& it) { return may_hold_right_to_left(it.text); };
  if (std::none_of(items.begin(), items.end(), rtl_lead)) return false;
  std::size_t rtl = 0;
  std::size_t ltr = 0;
  for (const TextItem& item : items) {
    for_each_char(item.text, [&](char32_t c) {
      if (is_rtl(c)) {
        ++rtl;
      } else if (is_ltr_letter(c)) {
        ++ltr;
      }
      return true;
    });
  }
  // A tie reads left to right.
  return rtl > 0 && rtl > ltr;
}

bool reads_left_to_right(const TextItem& item) {
  bool strong = false;
  bool rtl = false;
  for_each_char(item.text, [&](char32_t c) {
    // Plain assignment is enough: the walk stops at the first right-to-left character, so a true
    // value is never overwritten.
    rtl = is_rtl(c);
    strong = strong || (c >= '0' && c <= '9') || is_ltr_letter(c);
    return !rtl;
  });
  return strong && !rtl;
}

bool holds_right_to_left_words(const TextItem& item) {
  if (!may_hold_right_to_left(item.text)) return false;
  bool rtl = false;
  bool ltr = false;
  for_each_char(item.text, [&](char32_t c) {
    rtl = rtl || is_rtl(c);
    ltr = !is_rtl(c) && is_ltr_letter(c);
    return !ltr;
  });
  return rtl && !ltr;
}

}  // namespace tarnwick::pdf::text
