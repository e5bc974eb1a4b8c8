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
#include "pdf/markdown/line_text.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

using text::TextLine;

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

bool is_repeated_char_line(std::string_view text) {
  if (text.empty()) return false;
  std::size_t len = 0;
  char32_t first = text::utf8_at(text, 0, len);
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
  return t[0] >= '0' && t[0] <= '9' &&
         (t.find(". ") != std::string_view::npos || t.find(") ") != std::string_view::npos);
}

namespace {

std::int32_t row_height_key(float y) {
  float v = std::round(y * 10.0f);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// One occurrence of a candidate key: the page and height it stands at.
struct KeyUse {
  std::string_view key;
  std::uint32_t page = 0;
  float height = 0.0f;
};

// The keys that recur on at least `t` pages at nearly one height. `uses` in
// the order they were met: a key's heights are summed in that order.
std::set<std::string> repeated_keys(std::vector<KeyUse> uses, std::uint32_t t, float mean_span) {
  std::stable_sort(uses.begin(), uses.end(),
                   [](const KeyUse& a, const KeyUse& b) { return a.key < b.key; });
  std::set<std::string> out;
  std::vector<std::uint32_t> pages;
  for (std::size_t first = 0, last = 0; first < uses.size(); first = last) {
    last = first + 1;
    while (last < uses.size() && uses[last].key == uses[first].key) ++last;
    const std::string_view key = uses[first].key;
    pages.clear();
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
    if (s / mean_span < 0.05f) out.emplace(key);
  }
  return out;
}

}  // namespace

std::vector<TextLine> preprocess_lines(std::vector<TextLine> lines, std::uint32_t page_count) {
  if (page_count < 3 || lines.empty()) return lines;
  const std::size_t n = lines.size();

  std::map<std::uint32_t, std::vector<float>> heights;
  for (const auto& line : lines) heights[line.page].push_back(line.y);
  float span_sum = 0.0f;
  for (auto& [page, h] : heights) {
    std::sort(h.begin(), h.end(), total_less);
    h.erase(std::unique(h.begin(), h.end(), [](float a, float b) { return a == b; }), h.end());
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (float y : h) {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    span_sum += hi - lo;
  }
  const float mean_span = std::max(span_sum / static_cast<float>(heights.size()), 1.0f);
  // Per page, the range of the sorted heights that are not NaN.
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> finite_bounds;
  for (const auto& [page, h] : heights) {
    auto lo = std::find_if(h.begin(), h.end(), [](float v) { return !std::isnan(v); });
    auto hi = std::find_if(lo, h.end(), [](float v) { return std::isnan(v); });
    finite_bounds[page] = {static_cast<std::size_t>(lo - h.begin()),
                           static_cast<std::size_t>(hi - h.begin())};
  }

  auto near_edge = [&](const TextLine& line) {
    const auto& h = heights[line.page];
    if (h.size() < 11) return true;
    if (std::isnan(line.y)) return false;
    // The heights within 0.1 of y form one run of the sorted list; find its
    // start by bisection over the non-NaN part.
    const auto& bounds = finite_bounds[line.page];
    auto lo = h.begin() + static_cast<std::ptrdiff_t>(bounds.first);
    auto hi = h.begin() + static_cast<std::ptrdiff_t>(bounds.second);
    auto it = std::partition_point(
        lo, hi, [&](float v) { return v < line.y && !(std::fabs(v - line.y) < 0.1f); });
    if (it == hi || !(std::fabs(*it - line.y) < 0.1f)) return false;
    std::size_t i = static_cast<std::size_t>(it - h.begin());
    return i < 5 || i >= h.size() - 5;
  };

  std::vector<char> edge(n);
  for (std::size_t i = 0; i < n; ++i) edge[i] = near_edge(lines[i]);

  // Rows: the lines of one page at one rounded height, in order of page and
  // height, each row's lines in line order; held flat, a few bytes a line.
  std::vector<std::int32_t> row_key(n);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    row_key[i] = row_height_key(lines[i].y);
    order[i] = i;
  }
  auto same_row = [&](std::size_t a, std::size_t b) {
    return lines[a].page == lines[b].page && row_key[a] == row_key[b];
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (lines[a].page != lines[b].page) return lines[a].page < lines[b].page;
    if (row_key[a] != row_key[b]) return row_key[a] < row_key[b];
    return a < b;
  });
  // Where each row starts in that order, and a last entry at the end.
  std::vector<std::size_t> row_starts;
  for (std::size_t s = 0; s < n;) {
    std::size_t e = s + 1;
    while (e < n && same_row(order[e], order[s])) ++e;
    row_starts.push_back(s);
    s = e;
  }
  row_starts.push_back(n);
  const std::size_t row_count = row_starts.size() - 1;
  auto row = [&](std::size_t r) {
    return std::span<const std::size_t>(order.data() + row_starts[r], row_starts[r + 1] - row_starts[r]);
  };

  auto usable = [](const std::string& key) { return key.size() >= 10 && !is_repeated_char_line(key); };
  auto plain = [&](std::size_t i) { return std::string(trim(line_text(lines[i], false, false))); };

  // The keys of the lines near an edge: only those that can be candidates
  // are kept (most lines of a long document are not near one), each in a
  // slot of its own.
  constexpr std::uint32_t kNoKey = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> key_slot(n, kNoKey);
  std::vector<std::string> line_keys;
  for (std::size_t i = 0; i < n; ++i) {
    if (!edge[i]) continue;
    std::string key = normalize_line_key(plain(i));
    if (!usable(key)) continue;
    key_slot[i] = static_cast<std::uint32_t>(line_keys.size());
    line_keys.push_back(std::move(key));
  }
  std::vector<KeyUse> line_uses;
  line_uses.reserve(line_keys.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (key_slot[i] != kNoKey) line_uses.push_back({line_keys[key_slot[i]], lines[i].page, lines[i].y});
  }

  struct RowCandidate {
    std::span<const std::size_t> members;
    std::string key;
  };
  std::vector<RowCandidate> row_candidates;
  for (std::size_t r = 0; r < row_count; ++r) {
    const auto members = row(r);
    if (members.size() < 2 || !edge[members[0]]) continue;
    std::string joined;
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (k) joined.push_back(' ');
      joined += plain(members[k]);
    }
    std::string key = normalize_line_key(joined);
    if (!usable(key)) continue;
    row_candidates.push_back({members, std::move(key)});
  }
  std::vector<KeyUse> row_uses;
  for (const auto& c : row_candidates) {
    row_uses.push_back({c.key, lines[c.members[0]].page, lines[c.members[0]].y});
  }

  const std::uint32_t t = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(3, static_cast<std::uint64_t>(page_count) * 30 / 100));
  const std::set<std::string> rep_lines = repeated_keys(std::move(line_uses), t, mean_span);
  const std::set<std::string> rep_rows = repeated_keys(std::move(row_uses), t, mean_span);
  if (rep_lines.empty() && rep_rows.empty()) return lines;

  std::vector<char> removed(n);
  bool any = false;
  std::map<std::string, std::uint32_t> first_page;
  for (std::size_t i = 0; i < n; ++i) {
    if (key_slot[i] == kNoKey || !rep_lines.count(line_keys[key_slot[i]])) continue;
    auto [it, fresh] = first_page.emplace(line_keys[key_slot[i]], lines[i].page);
    if (lines[i].page > it->second) {
      removed[i] = 1;
      any = true;
    }
  }
  std::map<std::string, std::uint32_t> row_first;
  for (const auto& c : row_candidates) {
    if (!rep_rows.count(c.key)) continue;
    std::uint32_t page = lines[c.members[0]].page;
    auto [it, fresh] = row_first.emplace(c.key, page);
    if (!fresh) it->second = std::min(it->second, page);
  }
  for (const auto& c : row_candidates) {
    if (!rep_rows.count(c.key)) continue;
    for (std::size_t i : c.members) {
      if (lines[i].page > row_first[c.key]) {
        removed[i] = 1;
        any = true;
      }
    }
  }
  if (any) {
    for (std::size_t r = 0; r < row_count; ++r) {
      const auto members = row(r);
      if (!edge[members[0]]) continue;
      bool marked = std::any_of(members.begin(), members.end(), [&](std::size_t i) { return removed[i]; });
      if (marked) {
        for (std::size_t i : members) removed[i] = 1;
      }
    }
  }
  // Kept lines close up in place: a second list of every line would double
  // what a long document holds here.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (removed[i]) continue;
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
  return lines;
}

}  // namespace tarnwick::pdf::markdown
