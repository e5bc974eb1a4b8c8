#include "pdf/markdown/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "pdf/float_order.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/markdown/block_rules.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/classify.hpp"
#include "pdf/markdown/line_pages.hpp"
#include "pdf/markdown/line_text.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

using text::TextLine;

std::string plain_text(const TextLine& line) {
  std::string text = line_text(line, false, false);
  const std::string_view trimmed = trim(text);
  // Mostly nothing to trim: the text is handed back as it is.
  if (trimmed.size() == text.size()) return text;
  return std::string(trimmed);
}

std::int32_t size_key(float size) {
  float v = size * 10.0f;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

namespace {

// The key of a tally with the highest count, with that count; the smallest
// key wins a tie, and an empty tally gives a zero count.
template <typename Tally>
std::pair<typename Tally::key_type, typename Tally::mapped_type> most_common(const Tally& tally) {
  std::pair<typename Tally::key_type, typename Tally::mapped_type> best{};
  for (const auto& [key, count] : tally) {
    if (count > best.second) best = {key, count};
  }
  return best;
}

}  // namespace

float body_size_from(const std::map<std::int32_t, std::uint64_t>& histogram) {
  const auto [best, best_count] = most_common(histogram);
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

// Folds each drop cap into the line it begins, page by page in reading
// order. The kept lines are compacted to the front of the page's lines in
// place; for each only whether its plain text is empty and whether it opens
// in lower case is remembered. A page's first line may take a letter by the
// last kept line of the page before it, and a drop cap anywhere on the page
// of the document's first line goes to that line when it opens in lower case.
class DropCapFolder {
 public:
  explicit DropCapFolder(float body_size) : body_size_(body_size) {}

  void fold(std::vector<TextLine>& lines) {
    const bool doc_first_here = !any_kept_;
    std::size_t kept = 0;  // lines [0, kept) are the kept ones
    leads_.clear();
    // The kept lines that could take a letter, so that each drop cap finds
    // its line in log time.
    std::set<std::size_t> open_targets;
    // Whether kept line i follows another kept line of the document.
    auto follows = [&](std::size_t i) { return i >= 1 || !doc_first_here; };
    auto lead_before = [&](std::size_t i) { return i >= 1 ? leads_[i - 1] : prev_; };
    auto qualifies = [&](std::size_t i) {
      return follows(i) && leads_[i].lower && !lead_before(i).empty && !lead_before(i).lower;
    };
    auto refresh = [&](std::size_t i) {
      if (!follows(i) || i >= kept) return;
      if (qualifies(i)) {
        open_targets.insert(i);
      } else {
        open_targets.erase(i);
      }
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
      TextLine& line = lines[n];
      std::string text = plain_text(line);
      bool drop_cap = (text.size() == 1 || text.size() == 2) && !line.items.empty() &&
                      line_size(line, body_size_) >= 2.5f * body_size_ && is_upper(first_char(text));
      if (!drop_cap) {
        if (kept != n) lines[kept] = std::move(line);
        ++kept;
        leads_.push_back(lead_of(text));
        refresh(kept - 1);
        continue;
      }
      std::optional<std::size_t> target;
      if (doc_first_here && kept > 0 && leads_[0].lower) {
        target = 0;
      } else if (!open_targets.empty()) {
        target = *open_targets.begin();
      }
      if (!target || lines[*target].items.empty()) continue;
      auto& item = lines[*target].items[0];
      item.text = text + std::string(trim(item.text));
      leads_[*target] = lead_of(plain_text(lines[*target]));
      refresh(*target);
      refresh(*target + 1);
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
    if (kept > 0) {
      any_kept_ = true;
      prev_ = leads_.back();
    }
  }

 private:
  struct Lead {
    bool empty = true;
    bool lower = false;
  };
  static Lead lead_of(const std::string& t) {
    return Lead{t.empty(), !t.empty() && is_lower(first_char(t))};
  }

  float body_size_;
  bool any_kept_ = false;  // a line of an earlier page was kept
  Lead prev_;              // the last kept line's, on an earlier page
  std::vector<Lead> leads_;
};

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

// A line broken off inside a word or a title: on a hyphen after a letter
// ("chem-" over "ical preparations"), or on a dash set apart ("The Buried
// Moon -" over "An English Fairy Tale").
bool breaks_off(std::string_view text) {
  if (text::line_join(text, {}).hyphen > 0) return true;
  for (std::string_view dash : {" -", " \u2013", " \u2014"}) {
    if (ends_with(text, dash)) return true;
  }
  return false;
}

// A section's number of two levels or more ("1.2.1", "4.2."), or a
// paragraph sign's ("§ 12"), not an item's "4.".
bool number_label(std::string_view text) {
  text = trim(text);
  const bool sign = starts_with(text, "\u00A7");
  if (sign) text = trim(text.substr(2));
  const std::string_view levels = text.substr(0, text.size() - (ends_with(text, ".") ? 1 : 0));
  return !levels.empty() && is_ascii_digit(levels.front()) && is_ascii_digit(levels.back()) &&
         (sign || levels.find('.') != std::string_view::npos) &&
         std::all_of(levels.begin(), levels.end(), [](char c) { return is_ascii_digit(c) || c == '.'; });
}

// Where the title of a line opened by a section's number starts across: the
// next item where the number is a piece of its own, or the share of the
// first item's width that the number and its spaces take; NaN where the
// line opens with no such number.
float title_start(const TextLine& line) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  if (line.items.empty()) return none;
  const text::TextItem& first = line.items[0];
  if (number_label(first.text)) return line.items.size() >= 2 ? line.items[1].x : none;
  const std::string_view text = trim_start(first.text);
  std::size_t end = text.find(' ', starts_with(text, "\u00A7") ? 3 : 0);
  if (end == std::string_view::npos || !number_label(text.substr(0, end))) return none;
  while (end < text.size() && text[end] == ' ') ++end;
  const std::size_t all = char_count(text);
  if (end == text.size() || all == 0 || !(first.width > 0.0f)) return none;
  return first.x + first.width * static_cast<float>(char_count(text.substr(0, end))) / static_cast<float>(all);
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
  return ends_mid_phrase(text) || (!in_run && (ends_on_preposition(text) || breaks_off(text)));
}

// Bold lines of one size set one under the other at their line pitch: one
// heading wrapped over lines, whose second line is no wider than its first
// (a stack of title lines that widen, a subtitle under a title, stay apart).
// A heading in capitals wraps at one left edge or centred on one middle;
// other headings wrap at their left edge (centred lines in small letters
// are as often a stack of titles). Lines in capitals at one indent are one
// title whatever their widths. A run of bold phrases (a sidebar's key
// points) is no heading; a line that ends a sentence, or a numbered line
// under it, opens a new one.
bool bold_lines_go_on(const TextLine& upper, const TextLine& lower, float body, bool in_run) {
  if (upper.items.empty() || lower.items.empty() || !line_all_bold(upper) || !line_all_bold(lower) ||
      line_size(upper, body) != line_size(lower, body)) {
    return false;
  }
  const std::string up = plain_text(upper);
  const std::string low = plain_text(lower);
  const bool capitals = in_capitals(up) && in_capitals(low);
  const float slack = 5.0f;
  const float left_up = blocks::left_edge(upper);
  const float left_low = blocks::left_edge(lower);
  const float right_up = blocks::right_edge(upper);
  const float right_low = blocks::right_edge(lower);
  // A numbered heading wraps right of its number, at most as far in as its
  // title ("1.2.1" apart, then "Document flow ..." over "certificate"; "§
  // 1308.23 Exemption of certain" over a line hung in from the sign).
  const float title_x = title_start(upper);
  const bool under_title = left_low > left_up + slack && left_low <= title_x + slack;
  const bool one_left = std::fabs(left_up - left_low) <= slack || under_title;
  if (one_left && capitals) return true;
  if (in_run || !(right_low - left_low <= right_up - left_up + slack)) return false;
  const bool one_middle = std::fabs((left_up + right_up) - (left_low + right_low)) <= 2.0f * slack;
  if (!one_left && !(capitals && one_middle)) return false;
  return !up.empty() && !low.empty() && !blocks::ends_with_any(up, ".;!?") &&
         !is_ascii_digit(first_char(low)) && !is_list_item(low) &&
         (under_title || !is_lower(first_char(low)));
}

}  // namespace

SizeTally::Entry SizeTally::of(const TextLine& line) {
  Entry e;
  if (line.items.empty()) return e;
  e.counted = true;
  e.size = line_size(line, 0.0f);
  for (const auto& item : line.items) e.chars += visible_char_count(item.text);
  const std::string text = plain_text(line);
  e.drop_cap_shape = (text.size() == 1 || text.size() == 2) && is_upper(first_char(text));
  return e;
}

void SizeTally::change(const Entry& e, bool add) {
  if (!e.counted) return;
  auto bump = [&](std::map<std::int32_t, std::uint64_t>& map, std::int32_t key, std::uint64_t n) {
    if (add) {
      map[key] += n;
      return;
    }
    auto it = map.find(key);
    it->second -= n;
    if (it->second == 0) map.erase(it);
  };
  auto sum = [&](std::uint64_t& total, std::uint64_t n) { total = add ? total + n : total - n; };
  if (add) {
    ++line_sizes_[e.size];
    if (e.drop_cap_shape && e.size > drop_cap_size_) drop_cap_size_ = e.size;
  } else {
    auto it = line_sizes_.find(e.size);
    if (--it->second == 0) line_sizes_.erase(it);
  }
  const std::int32_t key = size_key(e.size);
  if (!(e.size >= 8.95f)) {
    if (e.size > 0.0f) sum(small_chars_, e.chars);
    return;
  }
  bump(lines_, key, 1);
  bump(chars_, key, e.chars);
  sum(total_, 1);
  sum(counted_chars_, e.chars);
}

void SizeTally::measure(LineAnalysis& a, const MarkdownOptions& options) const {
  // The body size: the size that sets most of the text, weighed by the
  // characters of each line (a page of short index entries does not
  // outweigh the prose). Small print never decides it, however much of it
  // there is; TeX's 9 points (8.966 of the page's points) is running text.
  // The histogram of line sizes, for the rarity of a size, counts the same
  // lines.
  a.size_histogram = lines_;
  a.total = total_;
  for (const auto& [size, count] : line_sizes_) {
    a.all_sizes[size_key(size)] += count;
    a.all_total += count;
  }
  const std::map<std::int32_t, std::uint64_t>& chars = chars_;
  a.small_print = small_chars_ > counted_chars_;
  a.body_size = body_size_from(chars);
  if (options.base_font_size) a.body_size = *options.base_font_size;
}

namespace {

// Faces whose runs of Latin text nearly all advance the same width per
// character (within `kLayout.monospace_advance_spread`): monospaced faces
// whose names do not say so. Long runs of any face advance nearly alike on
// average: a few headings of a bold serif fall within 2% of each other, but
// not within half a percent. A face that sets most of the document's text
// is its body, never code. Tallied page by page.
class MonospaceTally {
 public:
  void add(const std::vector<TextLine>& lines) {
    for (const auto& line : lines) {
      for (const auto& item : line.items) {
        auto found = faces_.find(item.base_font);
        if (found == faces_.end()) found = faces_.emplace(item.base_font, Face{}).first;
        Face& face = found->second;
        const std::size_t n = visible_char_count(item.text);
        face.chars += n;
        all_ += n;
        const std::string& t = item.text;
        if (!(item.width > 0.0f) || !(item.font_size > 0.0f) || t.size() < 8) continue;
        std::size_t letters = 0;
        bool ascii = true;
        for (unsigned char c : t) {
          ascii = ascii && c >= 0x20 && c < 0x7F;
          letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }
        // Digits share one width in most faces: they say nothing. A banner
        // repeated on every page counts once.
        if (!ascii || 2 * letters < t.size()) continue;
        if (!face.seen.insert(std::hash<std::string_view>{}(t)).second) continue;
        face.advances.push_back(item.width / (item.font_size * static_cast<float>(t.size())));
      }
    }
  }

  std::set<std::string> faces() {
    std::set<std::string> out;
    for (auto& [name, face] : faces_) {
      std::vector<float>& v = face.advances;
      if (v.size() < 4 || 2 * face.chars > all_) continue;
      std::sort(v.begin(), v.end(), total_less);
      const float median = v[v.size() / 2];
      std::size_t near = 0;
      for (float a : v) near += std::fabs(a - median) <= kLayout.monospace_advance_spread * median;
      if (5 * near >= 4 * v.size()) out.emplace(name);
    }
    return out;
  }

 private:
  struct Face {
    std::size_t chars = 0;
    std::unordered_set<std::size_t> seen;  // hashes of the sampled texts
    std::vector<float> advances;
  };
  std::unordered_map<std::string, Face> faces_;
  std::size_t all_ = 0;
};

// Runs of bold phrases. A heading heads text: bold short lines of one size
// that follow each other on a page as three phrases or more (a sidebar's key
// points) head nothing, so none of them is a heading. A phrase may wrap over
// lines set at the run's closest pitch; a wider gap parts two phrases, so
// one heading wrapped over three lines is no run. Found on the lines as laid
// out, before broken headings are joined; one page's lines.
std::vector<bool> bold_phrase_runs(const std::vector<TextLine>& kept, float body) {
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
  return in_run;
}

// Headings broken over consecutive lines of one page, joined in place: the
// lines that stay are compacted to the front. Lines of a run of bold phrases
// are entered in `phrase_runs`, numbered from `offset`.
void join_broken_headings(std::vector<TextLine>& kept, const LineAnalysis& a, const StructRoleMap* roles,
                          std::size_t offset, std::set<std::size_t>& phrase_runs) {
  const float body = a.body_size;
  const std::vector<bool> in_run = bold_phrase_runs(kept, body);
  // In a document in small print throughout a page's heads stand out from
  // the page's own text, not from the body size a few larger lines set: a
  // bold line as much larger than that text as a heading is than the body.
  // One such head wraps onto a line of its size at its left edge; heads
  // centred one under another (a form's title block) stay apart.
  const PageTextSize page_text = page_text_size(kept, body);
  const float page_body = page_text.size;
  // Most lines of a page set in one size larger than the document's body
  // are that page's running text: two of them are no heading's lines by
  // their size.
  const bool page_runs_large = size_key(page_body) > size_key(body);
  auto heads_small_page = [&](const TextLine& line) {
    return a.small_print && page_body > 0.0f && page_body < body && !line.items.empty() &&
           line_all_bold(line) &&
           size_ratio(line_size(line, body), page_body) >= kLayout.heading_size_ratio;
  };
  auto small_page_head_wraps = [&](const TextLine& upper, const TextLine& lower, std::size_t n) {
    return heads_small_page(upper) && heads_small_page(lower) && !in_run[n] &&
           size_key(line_size(upper, body)) == size_key(line_size(lower, body)) &&
           std::fabs(upper.items[0].x - lower.items[0].x) <= 2.0f;
  };
  std::size_t merged_count = 0;
  // For each line kept: its words, and the baseline of the last line
  // joined to it.
  std::vector<std::size_t> kept_words(kept.size(), 0);
  std::vector<float> last_ys(kept.size(), 0.0f);
  // Whether `line` goes on the heading of kept line m.
  auto goes_on = [&](std::size_t m, const TextLine& line, std::size_t n, bool is_heading, int level,
                     std::size_t words) {
    const TextLine& prev = kept[m];
    if (prev.page != line.page || kept_words[m] + words >= 21) return false;
    auto [prev_heading, prev_level] = heading_level(prev, a.heading_sizes, a.level_count, roles, body);
    // Measured from the last line joined, so a heading wrapped over three
    // lines or more stays whole.
    const float dy = last_ys[m] - line.y;
    const float size = line_size(line, body);
    // Pieces of one heading level on one baseline, the later to the
    // right ("SECTION 2", a wide gap, "DIESEL ENGINES"): one line, read
    // whole (whether it holds two heads is judged when it is written).
    const bool beside = std::fabs(dy) <= 0.2f * size && !prev.items.empty() && !line.items.empty() &&
                        blocks::left_edge(line) > blocks::right_edge(prev);
    const bool below = dy > 0.0f && dy < 2.0f * size;
    return (beside && is_heading && prev_heading && prev_level == level) ||
           (below && ((is_heading && prev_heading && (prev_level == level || one_title(prev, line, body)) &&
                       !(page_runs_large && page_runs_at(page_text, size))) ||
                      small_page_head_wraps(prev, line, n) ||
                      bold_phrase_goes_on(prev, line, body, in_run[n]) ||
                      bold_lines_go_on(prev, line, body, in_run[n])));
  };
  // A line of another column, read between a heading's two lines where
  // their baselines interleave (a side column's title beside a two-line
  // head in bold, a court's caption beside its title): it stands clear of
  // both across, and is set in another size or in no bold.
  auto apart_across = [](const TextLine& a_line, const TextLine& b_line) {
    return !a_line.items.empty() && !b_line.items.empty() &&
           (blocks::right_edge(a_line) < blocks::left_edge(b_line) ||
            blocks::right_edge(b_line) < blocks::left_edge(a_line));
  };
  auto interleaved = [&](const TextLine& between, const TextLine& upper, const TextLine& lower) {
    return between.page == lower.page && line_all_bold(upper) && line_all_bold(lower) &&
           apart_across(between, upper) && apart_across(between, lower) &&
           (size_key(line_size(between, body)) != size_key(line_size(lower, body)) ||
            !std::any_of(between.items.begin(), between.items.end(),
                         [](const text::TextItem& it) { return it.bold; })) &&
           count_words(plain_text(between)) >= 2;
  };
  for (std::size_t n = 0; n < kept.size(); ++n) {
    TextLine& line = kept[n];
    auto [is_heading, level] = heading_level(line, a.heading_sizes, a.level_count, roles, body);
    std::size_t words = count_words(plain_text(line));
    if (merged_count > 0 && (is_heading || line_all_bold(line))) {
      std::size_t m = merged_count - 1;
      bool joins = goes_on(m, line, n, is_heading, level, words);
      if (!joins && merged_count > 1 && interleaved(kept[m], kept[m - 1], line) &&
          goes_on(m - 1, line, n, is_heading, level, words)) {
        joins = true;
        --m;
      }
      if (joins) {
        TextLine& prev = kept[m];
        // A word broken over the lines is one word again: the piece that
        // ends it goes on the item that holds its start.
        // (Only where the last item ends on the hyphen and the first item
        // holds the rest of the word.)
        const std::string_view end_text =
            prev.items.empty() ? std::string_view{} : trim_end(prev.items.back().text);
        const std::string_view piece_text =
            line.items.empty() ? std::string_view{} : trim(line.items.front().text);
        const text::LineJoin join = piece_text.empty() ? text::LineJoin{} : text::line_join(end_text, piece_text);
        if (join.breaks_word) {
          std::string word(end_text.substr(0, end_text.size() - join.hyphen));
          word += piece_text;
          prev.items.back().text = std::move(word);
          line.items.erase(line.items.begin());
        } else if (!line.items.empty()) {
          auto& first = line.items[0].text;
          first = " " + std::string(trim_start(first));
        }
        last_ys[m] = line.y;
        for (auto& item : line.items) prev.items.push_back(std::move(item));
        kept_words[m] = count_words(plain_text(prev));
        if (in_run[n]) phrase_runs.insert(offset + m);
        continue;
      }
    }
    last_ys[merged_count] = line.y;
    kept_words[merged_count] = words;
    if (merged_count != n) kept[merged_count] = std::move(line);
    ++merged_count;
    if (in_run[n]) phrase_runs.insert(offset + merged_count - 1);
  }
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(merged_count), kept.end());
}

}  // namespace

namespace {

// Whether a table or image is written between the two lines, the lower
// read next: set below the upper and above the lower line, across from
// either. The space it fills is no gap between lines of text.
bool block_between(const TextLine& upper, const TextLine& lower,
                   std::span<const BlocksByPage* const> placed) {
  for (const BlocksByPage* blocks : placed) {
    auto it = blocks->find(upper.page);
    if (it == blocks->end()) continue;
    for (const PlacedBlock& b : it->second) {
      if (!(b.y < upper.y && b.y > lower.y)) continue;
      if (!(b.right > b.left)) return true;
      for (const TextLine* line : {&upper, &lower}) {
        if (!line->items.empty() && blocks::left_edge(*line) < b.right &&
            blocks::right_edge(*line) > b.left) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

LineAnalysis analyse_pages(LinePages& pages, const SizeTally& tally, const MarkdownOptions& options,
                           const StructRoleMap* roles, const PagePrepare& prepare,
                           std::span<const BlocksByPage* const> placed) {
  LineAnalysis a;
  // 1. Body size.
  tally.measure(a, options);
  const float body = a.body_size;

  // Each page is prepared the first time a pass takes it.
  std::vector<char> prepared(pages.size());
  // A packed page is read in place and packed again only when it changed:
  // here a page changes only by losing lines (to the preparation, a drop cap
  // or a joined heading).
  auto take = [&](std::size_t slot) {
    std::vector<TextLine> lines = pages.packed() ? pages.copy(slot) : pages.take(slot);
    if (prepare && !prepared[slot]) prepare(slot, lines);
    prepared[slot] = 1;
    return lines;
  };
  auto put = [&](std::size_t slot, std::vector<TextLine> lines) {
    if (!pages.packed() || lines.size() != pages.line_count(slot)) pages.put(slot, std::move(lines));
  };

  // 2. Drop caps, and 3. the sizes of the lines that may be headings: a
  // pass over the pages where a line may be a drop cap, else the sizes as
  // tallied.
  SizeTally::SizeCounts sizes;
  if (!tally.may_hold_drop_cap(body)) {
    for (const auto& [size, count] : tally.line_sizes()) {
      if (size_ratio(size, body) >= kLayout.heading_size_ratio) sizes.emplace(size, count);
    }
  } else {
    DropCapFolder folder(body);
    for (std::size_t slot = 0; slot < pages.size(); ++slot) {
      std::vector<TextLine> lines = take(slot);
      folder.fold(lines);
      for (const auto& line : lines) {
        if (!line.items.empty() && size_ratio(line_size(line, body), body) >= kLayout.heading_size_ratio) {
          ++sizes[line_size(line, body)];
        }
      }
      put(slot, std::move(lines));
    }
  }
  // Descending, a size near any retained one is near the last retained.
  for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
    for (std::size_t k = 0; k < it->second; ++k) {
      if (a.heading_sizes.empty() || !(std::fabs(a.heading_sizes.back() - it->first) <= 0.5f)) {
        a.heading_sizes.push_back(it->first);
      }
    }
  }
  a.level_count = std::min<std::size_t>(a.heading_sizes.size(), 4);

  // 3b and 4. Runs of bold phrases, and headings broken over lines joined;
  // with the measures of the joined lines: the gaps between lines, the
  // heading levels of the tags, the faces set in one width, the text.
  std::vector<float> gaps;
  std::size_t tagged = 0;
  std::size_t per_level[7] = {};
  MonospaceTally monospace;
  for (std::size_t slot = 0; slot < pages.size(); ++slot) {
    std::vector<TextLine> merged = take(slot);
    join_broken_headings(merged, a, roles, a.line_count, a.phrase_runs);
    a.line_count += merged.size();
    for (std::size_t i = 1; i < merged.size(); ++i) {
      if (merged[i].page != merged[i - 1].page) continue;
      float gap = merged[i - 1].y - merged[i].y;
      if (gap > 0.0f && gap < 10.0f * body && !block_between(merged[i - 1], merged[i], placed)) {
        gaps.push_back(gap);
      }
    }
    if (roles) {
      for (const auto& line : merged) {
        auto role = line_struct_role(line, roles);
        if (!role) continue;
        ++tagged;
        int level = role_heading_level(*role);
        if (level > 0) ++per_level[level];
      }
    }
    if (options.detect_code) monospace.add(merged);
    for (const auto& line : merged) {
      a.text_bytes += 2;
      for (const auto& item : line.items) a.text_bytes += item.text.size() + 1;
    }
    put(slot, std::move(merged));
  }

  // 5. Paragraph gap.
  if (gaps.size() > 4) {
    std::sort(gaps.begin(), gaps.end(), total_less);
    float median = gaps[gaps.size() / 2];
    // Where most gaps part paragraphs (short paragraphs of a line or two,
    // the items of minutes or a form), the median is a paragraph's gap; the
    // lines' own pitch is then the gap a quarter of the way up.
    const float quarter = gaps[gaps.size() / 4];
    if (median > kLayout.para_gap_pitch_spread * quarter) median = quarter;
    a.pitch_gap = kLayout.para_gap_median_ratio * median;
    a.para_gap = std::max(a.pitch_gap, kLayout.para_gap_min_sizes * body);
  } else {
    a.para_gap = kLayout.para_gap_default_sizes * body;
  }

  // 7. Heading levels the tags use too often to be trusted.
  if (roles && tagged >= 20) {
    for (int level = 1; level <= 6; ++level) {
      if (static_cast<float>(per_level[level]) / static_cast<float>(tagged) > 0.15f) {
        a.suppressed_levels.insert(level);
      }
    }
  }
  if (options.detect_code) a.monospaced = monospace.faces();
  return a;
}

PageTextSize page_text_size(std::span<const TextLine> page_lines, float body) {
  std::map<std::int32_t, std::size_t> sizes;
  PageTextSize out{body, 0, 0, 0, 0};
  for (const auto& line : page_lines) {
    if (line.items.empty()) continue;
    const std::int32_t key = size_key(line_size(line, body));
    ++sizes[key];
    for (const auto& item : line.items) {
      const std::size_t n = visible_char_count(item.text);
      out.chars += n;
      if (key >= size_key(body)) out.chars_at_body += n;
    }
  }
  for (const auto& [key, count] : sizes) {
    out.lines += count;
    if (count > out.lines_at_size) {
      out.lines_at_size = count;
      out.size = static_cast<float>(key) / 10.0f;
    }
  }
  return out;
}

bool page_runs_at(const PageTextSize& page, float size) {
  return page.lines_at_size >= 4 && 2 * page.lines_at_size >= page.lines &&
         size_key(size) == size_key(page.size);
}

bool reads_small(const LineAnalysis& a, const PageTextSize& page) {
  return a.small_print && a.total > 0 && page.size > 0.0f && page.size < a.body_size &&
         static_cast<float>(page.chars_at_body) <
             kLayout.small_page_body_share * static_cast<float>(page.chars);
}

float page_para_gap(const LineAnalysis& a, float page_size) {
  return a.small_print && a.total > 0 && page_size > 0.0f && page_size < a.body_size
             ? std::max(a.para_gap * page_size / a.body_size, a.pitch_gap)
             : a.para_gap;
}

PageTextSize measure_page(const std::vector<TextLine>& merged, std::size_t offset, LineAnalysis& a) {
  // On a page in small print, the lines set apart are measured against
  // its own text.
  const PageTextSize page = page_text_size(merged, a.body_size);
  const bool small = reads_small(a, page);
  const float body = small ? page.size : a.body_size;
  const float para_gap = small ? page_para_gap(a, page.size) : a.para_gap;
  // Lines of one size larger than the small print they stand over run at
  // their own larger pitch (a title over two lines).
  auto apart = [&](const TextLine& upper, const TextLine& lower) {
    float gap = para_gap;
    const float size = line_size(upper, body);
    if (small && size > body && size_key(line_size(lower, body)) == size_key(size)) {
      gap *= size / body;
    }
    return std::fabs(upper.y - lower.y) > gap || apart_by_size_step(upper, lower, upper.y - lower.y, body);
  };
  // 6. Short isolated lines that may be headings: not where a page is made
  // of them.
  static constexpr std::string_view kStopWords[] = {
      "the", "a",    "an",   "and",  "or",   "of",   "in",    "to",  "for", "with",
      "by",  "on",   "at",   "from", "as",   "is",   "are",   "was", "were", "be",
      "that", "this", "their", "its", "our", "your", "has",   "have", "had", "not"};
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const TextLine& line = merged[i];
    std::string text = plain_text(line);
    // Counted up to seven: most lines are longer, and go at once.
    const std::size_t words = count_words(text, 7);
    if (words == 0 || words > 6 || text.size() <= 3) continue;
    std::size_t counted = 0;
    const std::string_view last_piece = last_word(text, counted);
    if (line.items.empty() || !(line_size(line, body) >= 0.95f * body)) continue;
    if ((is_list_item(text) && !opens_with_section_number(text)) || is_caption(text) ||
        numbers_or_symbols(text)) {
      continue;
    }
    char32_t last = last_char(text);
    if (last == ';' || last == ',' || last == '-') continue;
    const std::string last_lower = lower(last_piece);
    bool stop = false;
    for (std::string_view w : kStopWords) stop = stop || last_lower == w;
    if (stop) continue;
    bool above = i == 0 || merged[i - 1].page != line.page || apart(merged[i - 1], line);
    bool below = i + 1 == merged.size() || merged[i + 1].page != line.page ||
                 apart(line, merged[i + 1]);
    if (above && below) candidates.push_back(i);
  }
  if (!(static_cast<float>(candidates.size()) / static_cast<float>(merged.size()) > 0.25f)) {
    for (std::size_t i : candidates) a.short_headings.insert(offset + i);
  }

  // 8. Page margins.
  std::vector<std::pair<float, float>> list;
  for (const auto& line : merged) {
    if (line.items.size() < 3) continue;
    const auto& last = line.items.back();
    list.emplace_back(line.items[0].x, last.x + last.width);
  }
  const std::size_t n = list.size();
  if (n < 3) return page;
  std::map<std::int64_t, std::size_t> keys;
  for (const auto& [left, right] : list) ++keys[round_key(left / 5.0f)];
  const std::int64_t best = most_common(keys).first;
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
  a.page_margins[merged.front().page] = m;
  return page;
}

std::pair<std::vector<TextLine>, LineAnalysis> analyse_lines(
    std::vector<TextLine> lines, const MarkdownOptions& options, const StructRoleMap* roles,
    std::span<const BlocksByPage* const> placed) {
  SizeTally tally;
  for (const auto& line : lines) tally.add(SizeTally::of(line));
  LinePages pages = LinePages::of(std::move(lines), false);
  LineAnalysis a = analyse_pages(pages, tally, options, roles, {}, placed);
  std::vector<TextLine> out;
  for (std::size_t slot = 0; slot < pages.size(); ++slot) {
    std::vector<TextLine> page = pages.take(slot);
    if (!page.empty()) measure_page(page, out.size(), a);
    for (auto& line : page) out.push_back(std::move(line));
  }
  return {std::move(out), std::move(a)};
}

}  // namespace tarnwick::pdf::markdown
