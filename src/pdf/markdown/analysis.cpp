#include "pdf/markdown/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <limits>
#include <unordered_map>

#include "pdf/float_order.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/classify.hpp"
#include "pdf/markdown/line_text.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

using text::TextLine;

std::string plain_text(const TextLine& line) { return std::string(trim(line_text(line, false, false))); }

std::int32_t size_key(float size) {
  float v = size * 10.0f;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

float body_size_from(const std::map<std::int32_t, std::uint64_t>& histogram) {
  std::int32_t best = 0;
  std::uint64_t best_count = 0;
  for (const auto& [key, count] : histogram) {
    if (count > best_count) {
      best = key;
      best_count = count;
    }
  }
  if (best_count == 0) return 12.0f;
  return static_cast<float>(best) / 10.0f;
}

namespace {

// Rounds halves away from zero into a saturating 32-bit integer; NaN is 0.
std::int64_t round_key(float v) {
  if (std::isnan(v)) return 0;
  float r = std::round(v);
  if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Folds each drop cap into the line it begins. The kept lines are
// compacted to the front of `lines` in place; for each only whether its
// plain text is empty and whether it opens in lower case is remembered.
void fold_drop_caps(std::vector<TextLine>& lines, float body_size) {
  struct Lead {
    bool empty = true;
    bool lower = false;
  };
  auto lead_of = [](const std::string& t) {
    return Lead{t.empty(), !t.empty() && is_lower(first_char(t))};
  };
  std::size_t kept = 0;  // lines [0, kept) are the kept ones
  std::vector<Lead> leads;
  // Per page the kept lines i >= 1 that could take a letter, so that each
  // drop cap finds its line in log time.
  std::map<std::uint32_t, std::set<std::size_t>> open_targets;
  auto qualifies = [&](std::size_t i) {
    return i >= 1 && leads[i].lower && !leads[i - 1].empty && !leads[i - 1].lower;
  };
  auto refresh = [&](std::size_t i) {
    if (i == 0 || i >= kept) return;
    auto& set = open_targets[lines[i].page];
    if (qualifies(i)) {
      set.insert(i);
    } else {
      set.erase(i);
    }
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    TextLine& line = lines[n];
    std::string text = plain_text(line);
    bool drop_cap = (text.size() == 1 || text.size() == 2) && !line.items.empty() &&
                    line_size(line, body_size) >= 2.5f * body_size && is_upper(first_char(text));
    if (!drop_cap) {
      if (kept != n) lines[kept] = std::move(line);
      ++kept;
      leads.push_back(lead_of(text));
      refresh(kept - 1);
      continue;
    }
    std::optional<std::size_t> target;
    if (kept > 0 && lines[0].page == line.page && leads[0].lower) {
      target = 0;
    } else {
      auto it = open_targets.find(line.page);
      if (it != open_targets.end() && !it->second.empty()) target = *it->second.begin();
    }
    if (!target || lines[*target].items.empty()) continue;
    auto& item = lines[*target].items[0];
    item.text = text + std::string(trim(item.text));
    leads[*target] = lead_of(plain_text(lines[*target]));
    refresh(*target);
    refresh(*target + 1);
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
}

// A title broken over lines in one face that steps down a little in size
// (33 then 30 points) at the same left edge and at its line spacing: one
// heading over two levels. A numbered line below opens a section of its own,
// and so does a line further down than a title's line spacing.
bool one_title(const TextLine& upper, const TextLine& lower, float body) {
  if (upper.items.empty() || lower.items.empty()) return false;
  const float up = line_size(upper, body);
  const float low = line_size(lower, body);
  const std::string text = plain_text(lower);
  return low <= up && low >= 0.85f * up && upper.y - lower.y < 1.5f * low &&
         upper.items[0].base_font == lower.items[0].base_font &&
         std::fabs(upper.items[0].x - lower.items[0].x) <= 2.0f && !text.empty() &&
         !is_ascii_digit(first_char(text)) && !is_list_item(text);
}

// A bold line that stops mid-phrase, and the bold line of its size that
// finishes the phrase: one heading set over two lines near the body size.
// Within a run of bold phrases (which heads nothing) only a phrase cut on an
// article or a conjunction is joined.
bool bold_phrase_goes_on(const TextLine& upper, const TextLine& lower, float body, bool in_run) {
  if (!line_all_bold(upper) || !line_all_bold(lower) ||
      line_size(upper, body) != line_size(lower, body)) {
    return false;
  }
  const std::string text = plain_text(upper);
  return ends_mid_phrase(text) || (!in_run && ends_on_preposition(text));
}

// Bold lines in capitals of one size set one under the other at one indent:
// one heading in capitals wrapped over lines.
bool bold_capitals_go_on(const TextLine& upper, const TextLine& lower, float body) {
  return line_all_bold(upper) && line_all_bold(lower) &&
         line_size(upper, body) == line_size(lower, body) && !upper.items.empty() &&
         !lower.items.empty() && std::fabs(upper.items[0].x - lower.items[0].x) <= 5.0f &&
         in_capitals(plain_text(upper)) && in_capitals(plain_text(lower));
}

}  // namespace

std::pair<std::vector<TextLine>, LineAnalysis> analyse_lines(std::vector<TextLine> lines,
                                                             const MarkdownOptions& options,
                                                             const StructRoleMap* roles) {
  LineAnalysis a;
  // 1. Body size: the size that sets most of the text, weighed by the
  // characters of each line (a page of short index entries does not
  // outweigh the prose). Small print does not decide it; TeX's 9 points
  // (8.966 of the page's points) is running text. A document set in small
  // type throughout (most of its text below that) is measured by all its
  // text: its headings stand out from its own text. The histogram of line
  // sizes, for the rarity of a size, counts the same lines.
  std::map<std::int32_t, std::uint64_t> chars;
  std::uint64_t small_chars = 0;
  std::uint64_t counted_chars = 0;
  for (const auto& line : lines) {
    if (line.items.empty()) continue;
    const float size = line_size(line, 0.0f);
    std::uint64_t n = 0;
    for (const auto& item : line.items) n += visible_char_count(item.text);
    if (!(size >= 8.95f)) {
      if (size > 0.0f) small_chars += n;
      continue;
    }
    ++a.size_histogram[size_key(size)];
    ++a.total;
    chars[size_key(size)] += n;
    counted_chars += n;
  }
  if (small_chars > counted_chars) {
    for (const auto& line : lines) {
      if (line.items.empty()) continue;
      const float size = line_size(line, 0.0f);
      if (size > 0.0f && !(size >= 8.95f)) {
        ++a.size_histogram[size_key(size)];
        ++a.total;
        for (const auto& item : line.items) chars[size_key(size)] += visible_char_count(item.text);
      }
    }
  }
  a.body_size = body_size_from(chars);
  if (options.base_font_size) a.body_size = *options.base_font_size;
  const float body = a.body_size;

  // 2. Drop caps.
  std::vector<TextLine> kept = std::move(lines);
  fold_drop_caps(kept, body);

  // 3. Heading sizes.
  std::vector<float> sizes;
  for (const auto& line : kept) {
    if (!line.items.empty() && size_ratio(line_size(line, body), body) >= kLayout.heading_size_ratio) {
      sizes.push_back(line_size(line, body));
    }
  }
  std::sort(sizes.begin(), sizes.end(), [](float x, float y) { return total_less(y, x); });
  // Sorted descending, a size near any retained one is near the last retained.
  for (float s : sizes) {
    if (a.heading_sizes.empty() || !(std::fabs(a.heading_sizes.back() - s) <= 0.5f)) {
      a.heading_sizes.push_back(s);
    }
  }
  a.level_count = std::min<std::size_t>(a.heading_sizes.size(), 4);

  // 3b. Runs of bold phrases. A heading heads text: bold short lines of one
  // size that follow each other on a page as three phrases or more (a
  // sidebar's key points) head nothing, so none of them is a heading. A
  // phrase may wrap over lines set at the run's closest pitch; a wider gap
  // parts two phrases, so one heading wrapped over three lines is no run.
  // Found on the lines as laid out, before broken headings are joined.
  std::vector<bool> in_run(kept.size(), false);
  auto phrase = [&](const TextLine& line) {
    return !line.items.empty() && line_all_bold(line) && count_words(plain_text(line)) <= 8;
  };
  for (std::size_t i = 0; i < kept.size();) {
    std::size_t j = i + 1;
    if (phrase(kept[i])) {
      const float size = line_size(kept[i], body);
      float pitch = std::numeric_limits<float>::infinity();
      while (j < kept.size() && kept[j].page == kept[i].page && phrase(kept[j]) &&
             line_size(kept[j], body) == size) {
        const float dy = kept[j - 1].y - kept[j].y;
        if (dy > 0.0f) pitch = std::min(pitch, dy);
        ++j;
      }
      std::size_t phrases = 1;
      for (std::size_t k = i + 1; k < j; ++k) {
        const float dy = kept[k - 1].y - kept[k].y;
        phrases += !(dy > 0.0f && dy <= 1.5f * pitch);
      }
      if (phrases >= 3) std::fill(in_run.begin() + i, in_run.begin() + j, true);
    }
    i = j;
  }

  // 4. Headings broken over consecutive lines, joined in place: the lines
  // that stay are compacted to the front.
  std::size_t merged_count = 0;
  std::size_t prev_words = 0;
  float last_y = 0.0f;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    TextLine& line = kept[n];
    auto [is_heading, level] = heading_level(line, a.heading_sizes, a.level_count, roles, body);
    std::size_t words = count_words(plain_text(line));
    if (merged_count > 0 && (is_heading || line_all_bold(line))) {
      TextLine& prev = kept[merged_count - 1];
      auto [prev_heading, prev_level] =
          heading_level(prev, a.heading_sizes, a.level_count, roles, body);
      // Measured from the last line joined, so a heading wrapped over three
      // lines or more stays whole.
      float dy = last_y - line.y;
      float size = line_size(line, body);
      if (prev.page == line.page && dy > 0.0f && dy < 2.0f * size && prev_words + words < 21 &&
          ((is_heading && prev_heading && (prev_level == level || one_title(prev, line, body))) ||
           bold_phrase_goes_on(prev, line, body, in_run[n]) ||
           bold_capitals_go_on(prev, line, body))) {
        if (!line.items.empty()) {
          auto& first = line.items[0].text;
          first = " " + std::string(trim_start(first));
        }
        last_y = line.y;
        for (auto& item : line.items) prev.items.push_back(std::move(item));
        prev_words = count_words(plain_text(prev));
        if (in_run[n]) a.phrase_runs.insert(merged_count - 1);
        continue;
      }
    }
    last_y = line.y;
    if (merged_count != n) kept[merged_count] = std::move(line);
    ++merged_count;
    prev_words = words;
    if (in_run[n]) a.phrase_runs.insert(merged_count - 1);
  }
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(merged_count), kept.end());
  std::vector<TextLine> merged = std::move(kept);

  // 5. Paragraph gap.
  std::vector<float> gaps;
  for (std::size_t i = 1; i < merged.size(); ++i) {
    if (merged[i].page != merged[i - 1].page) continue;
    float gap = merged[i - 1].y - merged[i].y;
    if (gap > 0.0f && gap < 10.0f * body) gaps.push_back(gap);
  }
  if (gaps.size() > 4) {
    std::sort(gaps.begin(), gaps.end(), total_less);
    float median = gaps[gaps.size() / 2];
    a.para_gap = std::max(kLayout.para_gap_median_ratio * median, kLayout.para_gap_min_sizes * body);
  } else {
    a.para_gap = kLayout.para_gap_default_sizes * body;
  }

  // 6. Short isolated lines that may be headings.
  static constexpr std::string_view kStopWords[] = {
      "the", "a",    "an",   "and",  "or",   "of",   "in",    "to",  "for", "with",
      "by",  "on",   "at",   "from", "as",   "is",   "are",   "was", "were", "be",
      "that", "this", "their", "its", "our", "your", "has",   "have", "had", "not"};
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> per_page;  // lines, candidates
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const TextLine& line = merged[i];
    ++per_page[line.page].first;
    std::string text = plain_text(line);
    auto words = split_words(text);
    if (words.empty() || words.size() > 6 || text.size() <= 3) continue;
    if (line.items.empty() || !(line_size(line, body) >= 0.95f * body)) continue;
    if ((is_list_item(text) && !opens_with_section_number(text)) || is_caption(text)) continue;
    char32_t last = last_char(text);
    if (last == ';' || last == ',' || last == '-') continue;
    std::string last_word = lower(words.back());
    bool stop = false;
    for (std::string_view w : kStopWords) stop = stop || last_word == w;
    if (stop) continue;
    bool above = i == 0 || merged[i - 1].page != line.page ||
                 std::fabs(merged[i - 1].y - line.y) > a.para_gap;
    bool below = i + 1 == merged.size() || merged[i + 1].page != line.page ||
                 std::fabs(line.y - merged[i + 1].y) > a.para_gap;
    if (above && below) {
      a.short_headings.insert(i);
      ++per_page[line.page].second;
    }
  }
  for (auto it = a.short_headings.begin(); it != a.short_headings.end();) {
    const auto& [count, candidates] = per_page[merged[*it].page];
    if (static_cast<float>(candidates) / static_cast<float>(count) > 0.25f) {
      it = a.short_headings.erase(it);
    } else {
      ++it;
    }
  }

  // 7. Heading levels the tags use too often to be trusted.
  if (roles) {
    std::size_t n = 0;
    std::size_t per_level[7] = {};
    for (const auto& line : merged) {
      auto role = line_struct_role(line, roles);
      if (!role) continue;
      ++n;
      int level = role_heading_level(*role);
      if (level > 0) ++per_level[level];
    }
    if (n >= 20) {
      for (int level = 1; level <= 6; ++level) {
        if (static_cast<float>(per_level[level]) / static_cast<float>(n) > 0.15f) {
          a.suppressed_levels.insert(level);
        }
      }
    }
  }

  // 8. Page margins.
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> edges;
  for (const auto& line : merged) {
    if (line.items.size() < 3) continue;
    const auto& last = line.items.back();
    edges[line.page].emplace_back(line.items[0].x, last.x + last.width);
  }
  for (auto& [page, list] : edges) {
    const std::size_t n = list.size();
    if (n < 3) continue;
    std::map<std::int64_t, std::size_t> keys;
    for (const auto& [left, right] : list) ++keys[round_key(left / 5.0f)];
    std::int64_t best = 0;
    std::size_t best_count = 0;
    for (const auto& [key, count] : keys) {
      if (count > best_count) {
        best = key;
        best_count = count;
      }
    }
    PageMargins m;
    m.left = static_cast<float>(best) * 5.0f;
    std::size_t near = 0;
    for (const auto& [key, count] : keys) {
      if (std::llabs(key - best) <= 2) near += count;
    }
    m.left_share = static_cast<float>(near) / static_cast<float>(n);
    std::size_t need = static_cast<std::size_t>(std::ceil(0.2 * static_cast<double>(n)));
    std::optional<std::int64_t> prev;
    for (const auto& [key, count] : keys) {
      if (count < need) continue;
      if (prev && (key - *prev) * 5 >= 120) m.two_left_margins = true;
      prev = key;
    }
    std::vector<float> rights;
    rights.reserve(n);
    for (const auto& e : list) rights.push_back(e.second);
    std::sort(rights.begin(), rights.end(), total_less);
    float r = rights[n * 9 / 10];
    m.width = std::max(r - m.left, 1.0f);
    m.centre = m.left + m.width * 0.5f;
    a.page_margins[page] = m;
  }
  return {std::move(merged), std::move(a)};
}

}  // namespace tarnwick::pdf::markdown
