/*
 * Finds headers and footers that recur across a document's pages and removes their later
 * occurrences, leaving the first in place. preprocess_lines() makes two passes: scan() records
 * keys and heights for lines near the top and bottom of each page, decide() judges which keys
 * recur on enough pages at a steady height, and remove() then deletes the matching lines page by
 * page. Every scan() must come before decide(), which releases the key tables, and a page's slot
 * is its position in the order of scan() calls. Documents under three pages pass through
 * unchanged.
 */
#include "pdf/markdown/preprocess.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "pdf/float_order.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/line_pages.hpp"
#include "pdf/markdown/line_text.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

using text::TextLine;

// Digits are stripped from the two ends only, so a page number beside a running title does not
// split the key: "12 Annual Report" and "Annual Report 13" both give "Annual Report". Inner digits
// stay, and a lone number gives an empty key.
std::string normalize_line_key(std::string_view text) {
  std::string joined;
  for (std::string_view w : split_words(text)) {
    if (!joined.empty()) joined.push_back(' ');
    joined.append(w);
  }
  std::string_view k = joined;
  while (!k.empty() && k.front() >= '0' && k.front() <= '9') k.remove_prefix(1);
  k = trim_start(k);
  while (!k.empty() && k.back() >= '0' && k.back() <= '9') k.remove_suffix(1);
  k = trim_end(k);
  return std::string(k);
}

// A word holding any digit becomes a single kFigureMark, punctuation included, so "Page 3 of 10"
// and "Page 4 of 10" share a key; normalize_line_key() would keep them apart as "Page 3 of" and
// "Page 4 of".
std::string figure_free_key(std::string_view text) {
  std::string joined;
  for (std::string_view w : split_words(text)) {
    if (!joined.empty()) joined.push_back(' ');
    if (std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      joined.push_back(kFigureMark);
    } else {
      joined.append(w);
    }
  }
  return joined;
}

bool is_repeated_char_line(std::string_view text) {
  if (text.empty()) return false;
  std::size_t len = 0;
  char32_t first = text::utf8_at(text, 0, len);
  // The utf8_at() call in the body rewrites `len` before the loop's step uses it. A line of one
  // character never enters the loop and counts as repeated.
  for (std::size_t i = len; i < text.size(); i += len) {
    if (text::utf8_at(text, i, len) != first) return false;
  }
  return true;
}

bool starts_with_list_or_heading_marker(std::string_view raw) {
  std::string_view t = trim_start(raw);
  if (t.empty()) return false;
  if (starts_with(t, "#") || starts_with(t, "- ") || starts_with(t, "* ") || starts_with(t, "• ")) {
    return true;
  }
  // The ". " or ") " may stand anywhere after the leading digit, so "3 apples. Two pears" matches
  // as well as "3. Apples".
  return t[0] >= '0' && t[0] <= '9' &&
         (t.find(". ") != std::string_view::npos || t.find(") ") != std::string_view::npos);
}

namespace {

// Heights in tenths: 72.26 and 72.34 both give 723. The bounds are tested before the cast because
// converting an out-of-range float to an integer is undefined.
std::int32_t row_height_key(float y) {
  float v = std::round(y * 10.0f);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Ids are dense, each the index of its key in keys_, so per-key results can live in plain vectors.
// Line, row and word keys share this numbering; their separate use lists keep the verdicts apart.
std::uint32_t RunningLines::intern(std::string key) {
  auto [it, fresh] = key_ids_.try_emplace(std::move(key), static_cast<std::uint32_t>(keys_.size()));
  if (fresh) keys_.push_back(&it->first);  // map nodes stay put
  return it->second;
}

// The keys that recur on at least `t` pages at nearly one height. `uses` in
// the order they were met: a key's heights are summed in that order.
std::vector<char> RunningLines::repeated(std::vector<KeyUse> uses, std::uint32_t t,
                                         float mean_span) const {
  std::stable_sort(uses.begin(), uses.end(),
                   [](const KeyUse& a, const KeyUse& b) { return a.key < b.key; });
  std::vector<char> out(keys_.size());
  std::vector<std::uint32_t> pages;
  for (std::size_t first = 0, last = 0; first < uses.size(); first = last) {
    last = first + 1;
    while (last < uses.size() && uses[last].key == uses[first].key) ++last;
    const std::string_view key = *keys_[uses[first].key];
    pages.clear();
    // Each page counts once: uses on pages 2, 2 and 5 make two pages, though all three heights
    // enter the deviation below.
    for (std::size_t k = first; k < last; ++k) pages.push_back(uses[k].page);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    if (pages.size() < t || starts_with_list_or_heading_marker(key)) continue;
    const float n = static_cast<float>(last - first);
    float sum = 0.0f;
    for (std::size_t k = first; k < last; ++k) sum += uses[k].height;
    const float m = sum / n;
    float sq = 0.0f;
    for (std::size_t k = first; k < last; ++k) sq += (uses[k].height - m) * (uses[k].height - m);
    const float s = std::sqrt(sq / n);
    // The standard deviation of the heights must stay under a twentieth of the mean page span:
    // under 35 for a span of 700. Text found equally often at heights 50 and 750 deviates by 350
    // and fails. A NaN height makes the comparison false, so its key is not marked.
    if (s / mean_span < 0.05f) out[uses[first].key] = 1;
  }
  return out;
}

void RunningLines::scan(const std::vector<TextLine>& lines) {
  // The slot is added before the early return, so slot numbers match the calls even for a page
  // without lines.
  pages_.emplace_back();
  PageScan& scan = pages_.back();
  if (page_count_ < 3 || lines.empty()) return;
  const std::size_t n = lines.size();
  const std::uint32_t page = lines.front().page;
  scan.page = page;

  std::vector<float> h;
  h.reserve(n);
  for (const auto& line : lines) h.push_back(line.y);
  // Plain < is not a valid ordering for std::sort once a NaN is present, hence total_less.
  std::sort(h.begin(), h.end(), total_less);
  h.erase(std::unique(h.begin(), h.end(), [](float a, float b) { return a == b; }), h.end());
  float lo_y = std::numeric_limits<float>::infinity();
  float hi_y = -std::numeric_limits<float>::infinity();
  for (float y : h) {
    // With the bound as first argument, a NaN height compares false and leaves the bound as it
    // was.
    lo_y = std::min(lo_y, y);
    hi_y = std::max(hi_y, y);
  }
  span_sum_ += hi_y - lo_y;
  ++pages_with_lines_;
  // The range of the sorted heights that are not NaN.
  const auto finite_lo = std::find_if(h.begin(), h.end(), [](float v) { return !std::isnan(v); });
  const auto finite_hi = std::find_if(finite_lo, h.end(), [](float v) { return std::isnan(v); });

  auto near_edge = [&](const TextLine& line) {
    // With ten or fewer distinct heights, the five lowest and five highest already cover them all.
    if (h.size() < 11) return true;
    if (std::isnan(line.y)) return false;
    // The heights within 0.1 of y form one run of the sorted list; find its
    // start by bisection over the non-NaN part.
    auto it = std::partition_point(
        finite_lo, finite_hi, [&](float v) { return v < line.y && !(std::fabs(v - line.y) < 0.1f); });
    if (it == finite_hi || !(std::fabs(*it - line.y) < 0.1f)) return false;
    std::size_t i = static_cast<std::size_t>(it - h.begin());
    // Distinct heights are counted, not lines, so side-by-side lines at one height use up one
    // place. With 40 heights, indexes 0 to 4 and 35 to 39 are near an edge.
    return i < 5 || i >= h.size() - 5;
  };

  std::vector<char> edge(n);
  for (std::size_t i = 0; i < n; ++i) edge[i] = near_edge(lines[i]);

  // Rows: the lines at one rounded height, in order of height, each row's
  // lines in line order.
  std::vector<std::int32_t> row_key(n);
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    row_key[i] = row_height_key(lines[i].y);
    order[i] = static_cast<std::uint32_t>(i);
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (row_key[a] != row_key[b]) return row_key[a] < row_key[b];
    return a < b;
  });

  // The length is in bytes. Short keys and rules such as "----------" are too common to identify a
  // running line.
  auto usable = [](const std::string& key) { return key.size() >= 10 && !is_repeated_char_line(key); };
  auto plain = [&](std::size_t i) { return std::string(trim(line_text(lines[i], false, false))); };

  // The keys of the lines near an edge: only those that can be candidates
  // are kept (most lines of a long document are not near one).
  for (std::size_t i = 0; i < n; ++i) {
    if (!edge[i]) continue;
    const std::string text = plain(i);
    std::string words = figure_free_key(text);
    // Its words alone must make a usable key: "Page 3 of 10" does not.
    std::string bare = words;
    std::erase(bare, kFigureMark);
    // "Page 3 of 10" leaves "Page of", 7 bytes and so too short, while "Annual Report 2019 page 4"
    // leaves "Annual Report page". The key interned is the marked form, not this bare one.
    if (usable(normalize_line_key(bare))) {
      const std::uint32_t id = intern(std::move(words));
      scan.worded_lines.emplace_back(static_cast<std::uint32_t>(i), id);
      word_uses_.push_back({id, page, lines[i].y});
    }
    // One line may be recorded under both keys; decide() holds each kind to its own page
    // threshold.
    std::string key = normalize_line_key(text);
    if (!usable(key)) continue;
    const std::uint32_t id = intern(std::move(key));
    scan.keyed_lines.emplace_back(static_cast<std::uint32_t>(i), id);
    line_uses_.push_back({id, page, lines[i].y});
  }

  for (std::size_t s = 0; s < n;) {
    std::size_t e = s + 1;
    while (e < n && row_key[order[e]] == row_key[order[s]]) ++e;
    const std::uint32_t first = order[s];
    // The row's lowest-numbered line decides for the whole row. Rows without a key are stored too,
    // since candidates() and removed() read their members.
    if (edge[first]) {
      EdgeRow row;
      row.begin = static_cast<std::uint32_t>(scan.row_members.size());
      scan.row_members.insert(scan.row_members.end(), order.begin() + static_cast<std::ptrdiff_t>(s),
                              order.begin() + static_cast<std::ptrdiff_t>(e));
      row.end = static_cast<std::uint32_t>(scan.row_members.size());
      // Joining lets pieces too short alone form a key: "Chapter" and "Results" have 7 bytes each,
      // "Chapter Results" has 15.
      if (e - s >= 2) {
        std::string joined;
        for (std::size_t k = s; k < e; ++k) {
          if (k > s) joined.push_back(' ');
          joined += plain(order[k]);
        }
        std::string key = normalize_line_key(joined);
        if (usable(key)) {
          row.key = intern(std::move(key));
          row.keyed = true;
          row_uses_.push_back({row.key, page, lines[first].y});
        }
      }
      scan.rows.push_back(row);
    }
    s = e;
  }
}

void RunningLines::decide() {
  if (page_count_ < 3 || pages_with_lines_ == 0) return;
  // The floor of 1 keeps repeated() from dividing by zero when each page has a single height.
  const float mean_span = std::max(span_sum_ / static_cast<float>(pages_with_lines_), 1.0f);
  // Three pages at least, otherwise 30 percent rounded down: 20 pages need 6, while 9 pages would
  // give 2 and so need 3. The 64-bit product cannot overflow.
  const std::uint32_t t = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(3, static_cast<std::uint64_t>(page_count_) * 30 / 100));
  line_repeated_ = repeated(line_uses_, t, mean_span);
  row_repeated_ = repeated(row_uses_, t, mean_span);
  const std::uint32_t most = static_cast<std::uint32_t>(std::max<std::uint64_t>(
      3, static_cast<std::uint64_t>(page_count_) * kFigureFreeRunningPercent / 100));
  word_repeated_ = repeated(word_uses_, most, mean_span);
  // No page number is greater than kNone, so a key left at it can never pass the "later page" test
  // in removed().
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  line_first_.assign(keys_.size(), kNone);
  row_first_.assign(keys_.size(), kNone);
  word_first_.assign(keys_.size(), kNone);
  // Line and word keys take the page of their first use in scan order; row keys take the lowest
  // page number.
  for (const KeyUse& use : line_uses_) {
    if (line_repeated_[use.key] && line_first_[use.key] == kNone) line_first_[use.key] = use.page;
  }
  for (const KeyUse& use : row_uses_) {
    if (row_repeated_[use.key]) row_first_[use.key] = std::min(row_first_[use.key], use.page);
  }
  for (const KeyUse& use : word_uses_) {
    if (word_repeated_[use.key] && word_first_[use.key] == kNone) word_first_[use.key] = use.page;
  }
  any_ = std::find(line_repeated_.begin(), line_repeated_.end(), 1) != line_repeated_.end() ||
         std::find(word_repeated_.begin(), word_repeated_.end(), 1) != word_repeated_.end() ||
         std::find(row_repeated_.begin(), row_repeated_.end(), 1) != row_repeated_.end();
  // Swapping with an empty vector frees the memory, which clear() would not. Later calls need only
  // the per-key results and the page scans.
  std::vector<KeyUse>().swap(line_uses_);
  std::vector<KeyUse>().swap(row_uses_);
  std::vector<KeyUse>().swap(word_uses_);
  std::vector<const std::string*>().swap(keys_);
  std::unordered_map<std::string, std::uint32_t>().swap(key_ids_);
}

// Every line that removed() could name, whatever decide() concludes; ascending and without
// duplicates.
std::vector<std::size_t> RunningLines::candidates(std::size_t slot) const {
  const PageScan& scan = pages_[slot];
  std::vector<std::size_t> out;
  for (const auto& [line, key] : scan.keyed_lines) out.push_back(line);
  for (const auto& [line, key] : scan.worded_lines) out.push_back(line);
  for (std::uint32_t m : scan.row_members) out.push_back(m);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::size_t> RunningLines::removed(std::size_t slot) const {
  std::vector<std::size_t> out;
  if (!any_) return out;
  const PageScan& scan = pages_[slot];
  std::vector<std::uint32_t> gone;
  // The strict comparison spares the page where the key first appeared, so its text survives once
  // in the output.
  for (const auto& [line, key] : scan.keyed_lines) {
    if (line_repeated_[key] && scan.page > line_first_[key]) gone.push_back(line);
  }
  for (const auto& [line, key] : scan.worded_lines) {
    if (word_repeated_[key] && scan.page > word_first_[key]) gone.push_back(line);
  }
  for (const EdgeRow& row : scan.rows) {
    if (!row.keyed || !row_repeated_[row.key] || !(scan.page > row_first_[row.key])) continue;
    gone.insert(gone.end(), scan.row_members.begin() + row.begin, scan.row_members.begin() + row.end);
  }
  if (gone.empty()) return out;
  // A row near an edge goes whole when any of its lines goes.
  std::sort(gone.begin(), gone.end());
  for (const EdgeRow& row : scan.rows) {
    const auto begin = scan.row_members.begin() + row.begin;
    const auto end = scan.row_members.begin() + row.end;
    if (std::any_of(begin, end, [&](std::uint32_t m) { return std::binary_search(gone.begin(), gone.end(), m); })) {
      gone.insert(gone.end(), begin, end);
    }
  }
  // A line can be named by several keys and rows, while remove() walks the list once and needs it
  // ascending and distinct.
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  out.assign(gone.begin(), gone.end());
  return out;
}

// `lines` must be the same lines in the same order as given to scan() for this slot, since removal
// goes by index.
void RunningLines::remove(std::size_t slot, std::vector<TextLine>& lines) const {
  const std::vector<std::size_t> gone = removed(slot);
  if (gone.empty()) return;
  // Kept lines close up in place.
  std::size_t kept = 0;
  for (std::size_t i = 0, g = 0; i < lines.size(); ++i) {
    if (g < gone.size() && gone[g] == i) {
      ++g;
      continue;
    }
    // The test avoids moving a line onto itself while nothing has been dropped yet.
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
}

std::vector<TextLine> preprocess_lines(std::vector<TextLine> lines, std::uint32_t page_count) {
  if (page_count < 3 || lines.empty()) return lines;
  LinePages pages = LinePages::of(std::move(lines), false);
  RunningLines running(page_count);
  // Scanning in ascending `s` makes each slot equal to the page index used in the second pass. No
  // line can be dropped before all pages are scanned, because the verdict depends on the whole
  // document.
  for (std::size_t s = 0; s < pages.size(); ++s) running.scan(pages.copy(s));
  running.decide();
  std::vector<TextLine> out;
  for (std::size_t s = 0; s < pages.size(); ++s) {
    std::vector<TextLine> page = pages.take(s);
    running.remove(s, page);
    for (auto& line : page) out.push_back(std::move(line));
  }
  return out;
}

}  // namespace tarnwick::pdf::markdown
