#include "pdf/tables/detect_heuristic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include "pdf/interpret/code_faces.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/heuristic_grid.hpp"
#include "pdf/interpret/run_merge.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

using detail::trim;

// A joined run of items, or one piece of a split run.
struct WorkingItem {
  TextItem item;
  // Its items: a stretch of the source list `working_items` fills, which
  // holds indices into the caller's items.
  std::size_t first_source = 0;
  std::size_t source_count = 0;
};

// Groups keyed by the y of their first member; a value joins the earliest
// group within `distance`. Group keys are pairwise at least `distance`
// apart, so only the keys next to a value can qualify: each lookup is
// logarithmic instead of a walk over every group.
class FirstWithin {
 public:
  explicit FirstWithin(float distance) : distance_(distance) {}

  // The group of `y`, opening a new one when none is within the distance.
  std::size_t assign(float y) {
    std::optional<std::size_t> best;
    // A value that is not finite never lies within the distance of anything.
    if (std::isfinite(y)) {
      // A window twice as wide as needed keeps rounding at the bounds harmless.
      auto it = keys_.lower_bound(y - 2.0f * distance_);
      for (; it != keys_.end() && !(it->first - y >= 2.0f * distance_); ++it) {
        if (std::fabs(it->first - y) < distance_ && (!best || it->second < *best)) best = it->second;
      }
    }
    if (best) return *best;
    const std::size_t id = count_++;
    if (std::isfinite(y)) keys_.emplace(y, id);
    return id;
  }
  std::size_t size() const { return count_; }

 private:
  struct Less {
    bool operator()(float a, float b) const { return detail::total_less(a, b); }
  };
  float distance_;
  std::multimap<float, std::size_t, Less> keys_;
  std::size_t count_ = 0;
};

bool has_two_letters_in_a_row(std::string_view text) {
  bool prev = false;
  for (std::size_t i = 0; i < text.size();) {
    const bool letter = detail::is_alphabetic(detail::next_code_point(text, i));
    if (letter && prev) return true;
    prev = letter;
  }
  return false;
}

bool is_figure_token(std::string_view t) {
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '%' && c != '(' && c != ')' && c != '+' && c != ',' && c != '-' && c != '.') {
      return false;
    }
  }
  return digit;
}

bool is_dash_token(std::string_view t) {
  return t == "-" || t == "\u2014" || t == "\u2013" || t == "\u2012";
}

// The tokens of a run of figures shown as one string; nothing when some
// token is not a figure, a dash or a "$" before a figure.
std::optional<std::vector<std::string>> figure_tokens(std::string_view text) {
  auto pieces = detail::split_white_space(text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto t = pieces[i];
    if (t == "$" && i + 1 < pieces.size() && is_figure_token(pieces[i + 1])) {
      out.push_back(std::string(t) + " " + std::string(pieces[i + 1]));
      ++i;
    } else if (is_figure_token(t) || is_dash_token(t)) {
      out.emplace_back(t);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

bool is_leader_token(std::string_view t) {
  return t.size() >= 3 && t.find_first_not_of('.') == std::string_view::npos;
}

// A row of a table set as one string with spaces for its gutters (a
// typewriter layout): a label, leader dots perhaps, then figures. Each piece
// with its offset in code points; the leaders are left out. Nothing unless
// the label stands apart from the figures by leaders or two spaces or more,
// and at least `min_figures` figures follow it.
struct Piece {
  std::string text;
  std::size_t offset = 0;
  std::size_t length = 0;
};
// The words of `text`, each with its offset and length in code points: views
// into the text, as most rows are refused on their words before any piece is
// copied out.
struct Word {
  std::string_view text;
  std::size_t offset = 0;
  std::size_t length = 0;
};
std::vector<Word> words_at(std::string_view text) {
  std::vector<Word> words;
  std::size_t cp = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = detail::next_code_point(text, i);
    if (detail::is_white_space(c)) {
      ++cp;
      continue;
    }
    Word p{{}, cp, 0};
    std::size_t end = start;
    std::size_t j = start;
    while (j < text.size()) {
      const std::size_t at = j;
      if (detail::is_white_space(detail::next_code_point(text, j))) {
        j = at;
        break;
      }
      ++p.length;
      end = j;
    }
    p.text = text.substr(start, end - start);
    cp += p.length;
    i = end;
    words.push_back(p);
  }
  return words;
}

std::optional<std::vector<Piece>> labelled_figures(const std::vector<Word>& words) {
  std::size_t first = words.size();
  while (first > 0 && (is_figure_token(words[first - 1].text) || is_dash_token(words[first - 1].text))) {
    --first;
  }
  if (first == 0 || words.size() - first < kTables.labelled_row_figures) return std::nullopt;
  std::size_t label_end = first;
  while (label_end > 0 && is_leader_token(words[label_end - 1].text)) --label_end;
  if (label_end == 0) return std::nullopt;
  const Word& last_label = words[label_end - 1];
  const bool leaders = label_end < first;
  const bool apart = words[first].offset >= last_label.offset + last_label.length + 2;
  if (!leaders && !apart) return std::nullopt;
  Piece label{std::string(words[0].text), words[0].offset, 0};
  for (std::size_t k = 1; k < label_end; ++k) {
    label.text.append(words[k].offset - (words[k - 1].offset + words[k - 1].length), ' ');
    label.text += words[k].text;
  }
  label.length = last_label.offset + last_label.length - label.offset;
  std::vector<Piece> out{std::move(label)};
  for (std::size_t k = first; k < words.size(); ++k) {
    out.push_back(Piece{std::string(words[k].text), words[k].offset, words[k].length});
  }
  return out;
}

// A row typed with two spaces or more, or leaders, between its cells: the
// cells, each with its offset; the leaders are left out.
std::optional<std::vector<Piece>> typed_cells(const std::vector<Word>& words) {
  std::vector<Piece> cells;
  std::size_t cell_words = 0;
  bool after_leaders = false;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const Word& w = words[k];
    if (is_leader_token(w.text)) {
      after_leaders = true;
      continue;
    }
    const bool apart =
        k == 0 || after_leaders || w.offset >= words[k - 1].offset + words[k - 1].length + 2;
    after_leaders = false;
    if (apart) {
      cells.push_back(Piece{std::string(w.text), w.offset, w.length});
      cell_words = 1;
      continue;
    }
    if (++cell_words > kTables.typed_cell_words) return std::nullopt;
    Piece& c = cells.back();
    c.text.append(w.offset - (c.offset + c.length), ' ');
    c.text += w.text;
    c.length = w.offset + w.length - c.offset;
  }
  if (cells.size() < kTables.typed_row_cells) return std::nullopt;
  // A justified line of prose set with two spaces between its words parts
  // the same way: its pieces are words in lower case, its gaps even.
  std::size_t widest = 0;
  std::size_t words_in_lower = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) {
      widest = std::max(widest, cells[k].offset - (cells[k - 1].offset + cells[k - 1].length));
    }
    const auto cps = detail::code_points(cells[k].text);
    const bool digit =
        std::any_of(cps.begin(), cps.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
    words_in_lower += !digit && text::is_lowercase(cps.front()) ? 1 : 0;
  }
  if (widest < 3 || 2 * words_in_lower >= cells.size()) return std::nullopt;
  return cells;
}

bool ends_in_letter(std::string_view text) {
  const auto cps = detail::code_points(trim(text));
  return !cps.empty() && detail::is_alphabetic(cps.back());
}

bool is_one_word_of_letters(std::string_view text) {
  const auto cps = detail::code_points(trim(text));
  return !cps.empty() && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
    return detail::is_alphabetic(c) || c == U'-';
  });
}

// Whether a run's text may part into typed cells or a labelled row of
// figures: both need a gap of two white-space characters or more between
// words, or a leader. Running text with single spaces is passed over on its
// characters, without reading its words.
bool may_part_in_cells(std::string_view text) {
  bool blank_before = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    bool now;
    if (b < 0x80) {  // an ASCII byte is its own character: nothing to decode
      now = b == ' ' || (b >= '\t' && b <= '\r');
      ++i;
    } else {
      now = detail::is_white_space(detail::next_code_point(text, i));
    }
    if (now && blank_before) return true;
    blank_before = now;
  }
  return text.find("...") != std::string_view::npos;
}

// Adds the run `w` to `out`: whole, or as the cells of a row laid out by
// spaces, or as the figures of a run of figures shown as one string.
void add_pieces(std::vector<WorkingItem>& out, WorkingItem w) {
  const TextItem& it = w.item;
  if (it.width > 20.0f * it.font_size && may_part_in_cells(it.text)) {
    // Pieces stand where their characters do: the row was laid out by
    // spaces, one character width each.
    const std::vector<Word> words = words_at(it.text);
    auto pieces = typed_cells(words);
    if (!pieces) pieces = labelled_figures(words);
    if (pieces) {
      const float chars = static_cast<float>(detail::code_point_count(it.text));
      const float step = it.width / chars;
      for (const Piece& piece : *pieces) {
        WorkingItem p = w;
        p.item.text = piece.text;
        p.item.x = it.x + static_cast<float>(piece.offset) * step;
        p.item.width = static_cast<float>(piece.length) * step;
        out.push_back(std::move(p));
      }
      return;
    }
  }
  std::optional<std::vector<std::string>> tokens;
  if (it.width > 20.0f * it.font_size && !has_two_letters_in_a_row(it.text)) {
    tokens = figure_tokens(it.text);
  }
  if (!tokens || tokens->size() < 3) {
    out.push_back(std::move(w));
    return;
  }
  const float piece = it.width / static_cast<float>(tokens->size());
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    WorkingItem p = w;
    p.item.text = (*tokens)[i];
    p.item.x = it.x + static_cast<float>(i) * piece + 0.5f * piece;
    p.item.width = 0.9f * piece;
    out.push_back(std::move(p));
  }
}

std::vector<WorkingItem> working_items(std::span<const TextItem> items,
                                       std::vector<std::size_t>& sources) {
  FirstWithin groups(5.0f);
  std::vector<std::vector<std::size_t>> members;
  std::vector<float> group_y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t g = groups.assign(items[i].y);
    if (g == members.size()) {
      members.emplace_back();
      group_y.push_back(items[i].y);
    }
    members[g].push_back(i);
  }
  for (auto& m : members) {
    std::stable_sort(m.begin(), m.end(), [&](std::size_t a, std::size_t b) {
      return detail::total_less(items[a].x, items[b].x);
    });
  }
  std::vector<std::size_t> order(members.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return detail::total_greater(group_y[a], group_y[b]);
  });

  // Each run is parted into the pieces it lays out by spaces as it is made.
  std::vector<WorkingItem> out;
  out.reserve(items.size());
  sources.clear();
  sources.reserve(items.size());
  for (std::size_t g : order) {
    const auto& m = members[g];
    // A run's items are a stretch of its group's, in this order.
    const std::size_t base = sources.size();
    sources.insert(sources.end(), m.begin(), m.end());
    std::size_t k = 0;
    while (k < m.size()) {
      const TextItem& first = items[m[k]];
      WorkingItem run{first, base + k, 1};
      const float s = first.font_size;
      float end = first.x + first.width;
      std::size_t next = k + 1;
      while (next < m.size()) {
        const TextItem& it = items[m[next]];
        const float gap = it.x - end;
        // A word in a smaller size set against the end of a word belongs to
        // it: a subscript (‘TAPAS’ with ‘BASE’ below) or the rest of a word
        // set in small capitals.
        const bool script = it.font_size < 0.8f * s && it.font_size > 0.0f && gap >= -0.1f * s &&
                            gap <= kTables.script_gap * s && ends_in_letter(run.item.text) &&
                            is_one_word_of_letters(it.text);
        if (!script &&
            (!(std::fabs(it.font_size - s) <= 0.2f * s) || !(gap >= -0.5f * s && gap <= 0.75f * s) ||
             text::parts_after_figure(run.item.text, it, gap, s))) {
          break;
        }
        // Runs marked as two pieces of tagged content are two cells, however
        // close the document sets them (a header wider than its column).
        const TextItem& prev = items[m[next - 1]];
        if (prev.mcid && it.mcid && *prev.mcid != *it.mcid) break;
        if (gap > 0.13f * s) run.item.text += ' ';
        run.item.text += it.text;
        end = it.x + it.width;
        ++run.source_count;
        ++next;
      }
      run.item.width = end - first.x;
      k = next;
      add_pieces(out, std::move(run));
    }
  }
  return out;
}

std::vector<IndexedItem> as_entries(const std::vector<WorkingItem>& work,
                                    const std::vector<std::size_t>& indices) {
  std::vector<IndexedItem> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) out.emplace_back(i, &work[i].item);
  return out;
}

bool is_figure_like(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty()) return false;
  auto cps = detail::code_points(t);
  std::size_t figure = 0;
  for (char32_t c : cps) {
    if ((c >= U'0' && c <= U'9') || c == U'$' || c == U'%' || c == U'(' || c == U')' ||
        c == U'+' || c == U',' || c == U'-' || c == U'.' || c == U'\u20AC' || c == U'\u00A3' ||
        c == U'\u00A5') {
      ++figure;
    }
  }
  return static_cast<float>(figure) / static_cast<float>(cps.size()) >= 0.6f;
}

// Adds a header row printed in a larger font just above the table.
void add_header_row(DetectedTable& table, const std::vector<WorkingItem>& work,
                    const std::vector<std::size_t>& by_y, float body_font_size) {
  const float top = table.rows[0];
  float spacing = 30.0f;
  if (table.rows.size() > 1) {
    spacing = 2.0f * (table.rows[0] - table.rows.back()) / static_cast<float>(table.rows.size() - 1);
    if (!(spacing >= 10.0f)) spacing = 10.0f;
    if (spacing > 40.0f) spacing = 40.0f;
  }
  const float limit = top + spacing;
  // `by_y` holds the working indices ascending by y: the items above the
  // table are one contiguous stretch of it.
  auto lo = std::upper_bound(by_y.begin(), by_y.end(), top, [&](float v, std::size_t i) {
    return detail::total_less(v, work[i].item.y);
  });
  std::vector<std::size_t> header;
  for (auto it = lo; it != by_y.end() && work[*it].item.y <= limit; ++it) {
    const TextItem& t = work[*it].item;
    if (t.font_size > 0.9f * body_font_size && top < t.y) header.push_back(*it);
  }
  if (header.empty()) return;
  std::sort(header.begin(), header.end());
  std::stable_sort(header.begin(), header.end(), [&](std::size_t a, std::size_t b) {
    return detail::total_greater(work[a].item.y, work[b].item.y);
  });
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i : header) {
    bool joined = false;
    for (auto& g : groups) {
      if (std::fabs(work[g[0]].item.y - work[i].item.y) < 5.0f) {
        g.push_back(i);
        joined = true;
        break;
      }
    }
    if (!joined) groups.push_back({i});
  }
  const auto& group = groups.back();
  const auto& cols = table.columns;
  float min_gap = cols[1] - cols[0];
  for (std::size_t i = 1; i + 1 < cols.size(); ++i) min_gap = std::min(min_gap, cols[i + 1] - cols[i]);
  float tolerance = 0.5f * min_gap;
  if (!(tolerance >= 25.0f)) tolerance = 25.0f;
  if (tolerance > 50.0f) tolerance = 50.0f;

  std::vector<std::string> texts(cols.size());
  std::vector<std::size_t> noted;
  for (std::size_t i : group) {
    const TextItem& t = work[i].item;
    std::size_t best = 0;
    for (std::size_t c = 1; c < cols.size(); ++c) {
      if (std::fabs(cols[c] - t.x) < std::fabs(cols[best] - t.x)) best = c;
    }
    std::string_view text = trim(t.text);
    if (!(std::fabs(t.x - cols[best]) < tolerance) || text.empty()) continue;
    if (!texts[best].empty()) texts[best] += ' ';
    texts[best] += text;
    noted.push_back(i);
  }
  std::size_t filled = 0;
  for (const auto& t : texts) filled += t.empty() ? 0 : 1;
  if (noted.size() < 2 || filled < 2) return;
  table.rows.insert(table.rows.begin(), work[group[0]].item.y);
  table.cells.insert(table.cells.begin(), std::move(texts));
  table.item_indices.insert(table.item_indices.end(), noted.begin(), noted.end());
}

// Adds a column of row labels printed left of an all-figures table.
void add_label_column(DetectedTable& table, const std::vector<WorkingItem>& work,
                      const std::vector<std::size_t>& band_entries,
                      const std::unordered_set<std::size_t>& used) {
  if (table.columns.size() < 2 || table.columns.size() > 3 || table.rows.size() < 5 ||
      table.cells.empty()) {
    return;
  }
  std::size_t non_empty = 0;
  std::size_t figures = 0;
  for (const auto& row : table.cells) {
    for (const auto& c : row) {
      if (trim(c).empty()) continue;
      ++non_empty;
      figures += is_figure_like(c) ? 1 : 0;
    }
  }
  if (non_empty == 0 ||
      static_cast<float>(figures) / static_cast<float>(non_empty) < 0.7f) {
    return;
  }
  std::unordered_set<std::size_t> in_table(table.item_indices.begin(), table.item_indices.end());
  const float left = table.columns[0] - 10.0f;
  std::vector<std::vector<std::size_t>> labels(table.rows.size());
  std::size_t rows_with_labels = 0;
  std::optional<float> min_x;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t i : band_entries) {
      const TextItem& t = work[i].item;
      if (used.count(i) || in_table.count(i)) continue;
      if (std::fabs(t.y - table.rows[r]) < 5.0f && t.x < left) {
        labels[r].push_back(i);
        if (!min_x || detail::total_less(t.x, *min_x)) min_x = t.x;
      }
    }
    std::stable_sort(labels[r].begin(), labels[r].end(), [&](std::size_t a, std::size_t b) {
      return detail::total_less(work[a].item.x, work[b].item.x);
    });
    rows_with_labels += labels[r].empty() ? 0 : 1;
  }
  if (!min_x || rows_with_labels < 2 * table.rows.size() / 5) return;
  table.columns.insert(table.columns.begin(), *min_x);
  for (std::size_t r = 0; r < table.cells.size(); ++r) {
    std::string text;
    if (r < labels.size()) {
      for (std::size_t k = 0; k < labels[r].size(); ++k) {
        if (k > 0) text += ' ';
        text += work[labels[r][k]].item.text;
      }
    }
    table.cells[r].insert(table.cells[r].begin(), std::move(text));
  }
  for (const auto& row : labels) table.item_indices.insert(table.item_indices.end(), row.begin(), row.end());
}

// A row holding a run of a sentence's words that reaches over a gutter of
// its group, a stretch that no shorter text of its other rows covers, and
// nothing else in the group's columns, is a line of prose over or under a
// table, whose rows never run across their own gutters: such rows at either
// end of the group are left out. A header set flush right over figures
// reaches over their starts, never over the gutter before them.
// The body-size candidates of each row, stored flat: row r holds entries
// [start[r], start[r + 1]), in candidate order.
struct RowLists {
  std::vector<std::size_t> start;
  std::vector<float> xs;
  std::vector<std::pair<float, float>> spans;  // each item's left and right end
  // Each item's words, counted up to `prose_line_words`: only whether a run
  // reaches that many matters.
  std::vector<std::size_t> words;

  std::span<const float> xs_of(std::size_t r) const {
    return {xs.data() + start[r], start[r + 1] - start[r]};
  }
  std::span<const std::pair<float, float>> spans_of(std::size_t r) const {
    return {spans.data() + start[r], start[r + 1] - start[r]};
  }
  std::span<const std::size_t> words_of(std::size_t r) const {
    return {words.data() + start[r], start[r + 1] - start[r]};
  }
};

template <typename Row>
std::vector<std::vector<const Row*>> trim_prose_lines(
    const std::vector<std::vector<const Row*>>& groups, const RowLists& rows) {
  auto has_long_run = [&](std::size_t r) {
    const auto words = rows.words_of(r);
    return std::any_of(words.begin(), words.end(),
                       [](std::size_t n) { return n >= kTables.prose_line_words; });
  };
  std::vector<std::vector<const Row*>> out;
  for (const auto& g : groups) {
    // The gutters: gaps between the spans of the rows without a long run.
    // Two such rows at the least: one row's word gaps are no gutters.
    std::vector<std::pair<float, float>> spans;
    std::size_t short_rows = 0;
    for (const Row* row : g) {
      if (!has_long_run(row->row)) {
        const auto row_spans = rows.spans_of(row->row);
        spans.insert(spans.end(), row_spans.begin(), row_spans.end());
        ++short_rows;
      }
    }
    // Total order: a NaN end from a hostile page must not break the sort.
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
      if (detail::total_less(a.first, b.first)) return true;
      if (detail::total_less(b.first, a.first)) return false;
      return detail::total_less(a.second, b.second);
    });
    std::vector<std::pair<float, float>> gutters;
    for (std::size_t k = 1; short_rows >= 2 && k < spans.size(); ++k) {
      if (spans[k].first > spans[k - 1].second) {
        gutters.emplace_back(spans[k - 1].second, spans[k].first);
      } else {
        spans[k].second = std::max(spans[k].second, spans[k - 1].second);
      }
    }
    auto over_gutter = [&](std::size_t r, std::size_t k) {
      if (rows.words_of(r)[k] < kTables.prose_line_words) return false;
      const auto [left, right] = rows.spans_of(r)[k];
      return std::any_of(gutters.begin(), gutters.end(),
                         [&](const auto& gap) { return left < gap.first && right > gap.second; });
    };
    // The row's other runs stand in no column of the other rows: a cell
    // there keeps the row (a table beside the prose in a column of its own).
    auto in_a_column = [&](const Row* row, float x) {
      return std::any_of(g.begin(), g.end(), [&](const Row* other) {
        return other != row && std::any_of(other->starts.begin(), other->starts.end(),
                                           [&](float s) { return std::fabs(s - x) < 10.0f; });
      });
    };
    auto across = [&](const Row* row) {
      const std::size_t r = row->row;
      bool over = false;
      const auto row_spans = rows.spans_of(r);
      for (std::size_t k = 0; k < row_spans.size(); ++k) {
        if (over_gutter(r, k)) {
          over = true;
        } else if (in_a_column(row, row_spans[k].first)) {
          return false;
        }
      }
      return over;
    };
    std::size_t first = 0;
    std::size_t last = g.size();
    while (first < last && across(g[first])) ++first;
    while (last > first && across(g[last - 1])) --last;
    // A group mostly of such lines is running text with a few rows among
    // them: the grid's checks judge it whole.
    if (g.size() - (last - first) > last - first) {
      first = 0;
      last = g.size();
    }
    out.emplace_back(g.begin() + static_cast<std::ptrdiff_t>(first),
                     g.begin() + static_cast<std::ptrdiff_t>(last));
  }
  return out;
}

// The least type size of a table's text: fixed, or lower on a page whose
// own text, counted by letters, is set smaller still.
float least_table_size(const std::vector<WorkingItem>& work) {
  std::map<std::int64_t, std::size_t> letters;  // by size in tenths of a point
  for (const WorkingItem& w : work) {
    const float fs = w.item.font_size;
    if (!(fs > 0.0f && fs < 1000.0f)) continue;
    letters[std::lround(fs * 10.0f)] += detail::code_point_count(w.item.text);
  }
  std::int64_t dominant = 0;
  std::size_t most = 0;
  for (const auto& [size, n] : letters) {
    if (n > most) {
      most = n;
      dominant = size;
    }
  }
  const float floor = kTables.least_table_size;
  if (most == 0) return floor;
  return std::min(floor, kTables.least_size_share * static_cast<float>(dominant) / 10.0f);
}

bool every_cell_filled(const std::vector<std::vector<std::string>>& cells) {
  for (const auto& row : cells) {
    for (const auto& c : row) {
      if (detail::trim(c).empty()) return false;
    }
  }
  return !cells.empty();
}

std::vector<DetectedTable> body_size_pass(const std::vector<WorkingItem>& work,
                                          const std::unordered_set<std::size_t>& used,
                                          float body_font_size, float least_size) {
  std::vector<DetectedTable> out;
  std::vector<std::size_t> cands;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const float fs = work[i].item.font_size;
    if (!used.count(i) && fs >= 0.85f * body_font_size && fs >= least_size &&
        fs <= 1.05f * body_font_size) {
      cands.push_back(i);
    }
  }
  if (cands.size() < 6) return out;

  FirstWithin row_of(8.0f);
  std::vector<float> row_y;
  std::vector<float> row_size;
  std::vector<std::size_t> cand_row(cands.size());
  for (std::size_t k = 0; k < cands.size(); ++k) {
    const TextItem& it = work[cands[k]].item;
    const std::size_t r = row_of.assign(it.y);
    if (r == row_y.size()) {
      row_y.push_back(it.y);
      row_size.push_back(0.0f);
    }
    cand_row[k] = r;
    row_size[r] = std::max(row_size[r], it.font_size);
  }
  RowLists rows;
  rows.start.assign(row_y.size() + 1, 0);
  for (std::size_t r : cand_row) ++rows.start[r + 1];
  for (std::size_t r = 0; r < row_y.size(); ++r) rows.start[r + 1] += rows.start[r];
  rows.xs.resize(cands.size());
  rows.spans.resize(cands.size());
  rows.words.resize(cands.size());
  {
    std::vector<std::size_t> next(rows.start.begin(), rows.start.end() - 1);
    for (std::size_t k = 0; k < cands.size(); ++k) {
      const TextItem& it = work[cands[k]].item;
      const std::size_t at = next[cand_row[k]]++;
      rows.xs[at] = it.x;
      rows.spans[at] = {it.x, it.x + std::max(it.width, 0.0f)};
      rows.words[at] = detail::count_white_space_words(it.text, kTables.prose_line_words);
    }
  }
  struct StartRow {
    std::size_t row;  // its body-size row
    float y;
    std::vector<float> starts;
    // Where the text begun at each start ends: flush-right columns agree
    // on these.
    std::vector<float> ends;
  };
  std::vector<StartRow> start_rows;
  std::vector<float> xs;
  for (std::size_t r = 0; r < row_y.size(); ++r) {
    // One item makes one start.
    if (rows.xs_of(r).size() < 2) continue;
    xs.assign(rows.xs_of(r).begin(), rows.xs_of(r).end());
    detail::sort_ascending(xs);
    std::vector<float> starts{xs[0]};
    for (std::size_t k = 1; k < xs.size(); ++k) {
      if (xs[k] > starts.back() + 20.0f) starts.push_back(xs[k]);
    }
    if (starts.size() < 2) continue;
    std::vector<float> ends(starts.size(), -std::numeric_limits<float>::infinity());
    for (const auto& [left, right] : rows.spans_of(r)) {
      std::size_t k = 0;
      while (k + 1 < starts.size() && !(left < starts[k + 1])) ++k;
      ends[k] = std::max(ends[k], right);
    }
    start_rows.push_back({r, row_y[r], std::move(starts), std::move(ends)});
  }
  if (start_rows.size() < 3) return out;
  std::stable_sort(start_rows.begin(), start_rows.end(), [](const StartRow& a, const StartRow& b) {
    return detail::total_less(a.y, b.y);
  });
  std::vector<float> dists;
  for (std::size_t i = 0; i + 1 < start_rows.size(); ++i) {
    dists.push_back(std::fabs(start_rows[i + 1].y - start_rows[i].y));
  }
  detail::sort_ascending(dists);
  const float spacing = std::max(3.0f * dists[dists.size() / 2], 25.0f);

  // Row `r` stands in the columns that begin at `starts`: each of its items
  // begins at one of them and ends before one of `column_starts` further
  // right begins (the wrapped lines of cells, not a line across the
  // columns).
  auto in_columns = [&](std::size_t r, const std::vector<float>& starts,
                        const std::vector<float>& column_starts) {
    for (const auto& [left, right] : rows.spans_of(r)) {
      const bool at = std::any_of(starts.begin(), starts.end(),
                                  [&](float x) { return std::fabs(left - x) < 10.0f; });
      if (!at) return false;
      for (float x : column_starts) {
        if (x > left + 20.0f && right > x) return false;
      }
    }
    return true;
  };
  // The rows of candidates between two rows of starts far apart carry the
  // table's columns down from one to the other when all of them stand in
  // the columns of the two and follow each other at less than the spacing
  // (the wrapped lines of a header or of a cell).
  auto bridged = [&](const StartRow& lower, const StartRow& upper) {
    std::vector<std::size_t> between;
    for (std::size_t r = 0; r < row_y.size(); ++r) {
      if (row_y[r] > lower.y + 1.0f && row_y[r] < upper.y - 1.0f) between.push_back(r);
    }
    if (between.empty()) return false;
    std::stable_sort(between.begin(), between.end(), [&](std::size_t a, std::size_t b) {
      return detail::total_less(row_y[a], row_y[b]);
    });
    std::vector<float> starts = lower.starts;
    starts.insert(starts.end(), upper.starts.begin(), upper.starts.end());
    float below = lower.y;
    for (std::size_t r : between) {
      if (!(row_y[r] - below <= spacing) || !in_columns(r, starts, starts)) return false;
      below = row_y[r];
    }
    return upper.y - below <= spacing;
  };

  std::vector<std::vector<const StartRow*>> groups{{&start_rows[0]}};
  for (std::size_t i = 1; i < start_rows.size(); ++i) {
    if (start_rows[i].y - start_rows[i - 1].y > spacing &&
        !bridged(start_rows[i - 1], start_rows[i])) {
      groups.emplace_back();
    }
    groups.back().push_back(&start_rows[i]);
  }
  groups = trim_prose_lines(groups, rows);
  auto matched = [](const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t n = 0;
    for (float x : a) {
      for (float y : b) {
        if (std::fabs(x - y) < 10.0f) {
          ++n;
          break;
        }
      }
    }
    return n;
  };
  // The region of a group of start rows that agree on their columns:
  // from its lowest row (or the wrapped lines under it) to its highest.
  auto region_of = [&](const std::vector<const StartRow*>& g)
      -> std::optional<std::pair<float, float>> {
    if (g.size() < 3) return std::nullopt;
    float total = 0.0f;
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
      for (std::size_t j = i + 1; j < g.size(); ++j) {
        // Two rows agree on their columns' left ends, or on their right
        // ends where the columns are set flush right (figures).
        const std::size_t a = std::max(matched(g[i]->starts, g[j]->starts),
                                       matched(g[i]->ends, g[j]->ends));
        const std::size_t b = std::max(matched(g[j]->starts, g[i]->starts),
                                       matched(g[j]->ends, g[i]->ends));
        total += static_cast<float>(a + b) /
                 static_cast<float>(g[i]->starts.size() + g[j]->starts.size());
        ++pairs;
      }
    }
    if (!(total / static_cast<float>(pairs) >= 0.5f)) return std::nullopt;
    // The wrapped lines of the last row's cells start at the group's columns
    // alone, one line's leading under the line above: the region takes them.
    // A column begins where two rows or more start (a heading over several
    // columns starts where none does).
    std::vector<float> starts;
    std::vector<float> column_starts;
    for (const StartRow* row : g) {
      for (float x : row->starts) {
        if (std::any_of(starts.begin(), starts.end(),
                        [&](float y) { return std::fabs(x - y) < 10.0f; })) {
          column_starts.push_back(x);
        }
        starts.push_back(x);
      }
    }
    float bottom = g.front()->y;
    float size = 0.0f;
    for (std::size_t r = 0; r < row_y.size(); ++r) {
      if (std::fabs(row_y[r] - bottom) < 1.0f) size = row_size[r];
    }
    for (bool extended = true; extended;) {
      extended = false;
      std::optional<std::size_t> next;  // the row right under the bottom
      for (std::size_t r = 0; r < row_y.size(); ++r) {
        if (row_y[r] < bottom && (!next || row_y[r] > row_y[*next])) next = r;
      }
      if (!next || !in_columns(*next, starts, column_starts) ||
          !(bottom - row_y[*next] <=
            kLayout.wrap_leading_sizes * std::max(size, row_size[*next]))) {
        break;
      }
      bottom = row_y[*next];
      size = row_size[*next];
      extended = true;
    }
    return std::pair<float, float>(bottom - 5.0f, g.back()->y + 5.0f);
  };
  // Two columns or more of a part (starts shared by two of its rows or
  // more) run on into the line right above it or into the line right below
  // it: the part is a stretch of columns of text, not a block of its own.
  std::vector<std::size_t> rows_up(row_y.size());  // the body-size rows, lowest first
  for (std::size_t r = 0; r < rows_up.size(); ++r) rows_up[r] = r;
  std::stable_sort(rows_up.begin(), rows_up.end(),
                   [&](std::size_t a, std::size_t b) { return detail::total_less(row_y[a], row_y[b]); });
  auto runs_on_beyond = [&](const std::vector<const StartRow*>& part,
                            std::pair<float, float> region) {
    std::vector<float> seen;
    std::vector<float> columns;
    for (const StartRow* row : part) {
      for (float x : row->starts) {
        const bool again = std::any_of(seen.begin(), seen.end(),
                                       [&](float y) { return std::fabs(x - y) < 10.0f; });
        const bool known = std::any_of(columns.begin(), columns.end(),
                                       [&](float y) { return std::fabs(x - y) < 10.0f; });
        if (again && !known) columns.push_back(x);
        seen.push_back(x);
      }
    }
    // The nearest rows above and below, by bisection of the rows by height.
    std::optional<std::size_t> above;
    std::optional<std::size_t> below;
    auto higher = std::upper_bound(rows_up.begin(), rows_up.end(), region.second,
                                   [&](float y, std::size_t r) { return detail::total_less(y, row_y[r]); });
    if (higher != rows_up.end()) above = *higher;
    auto lower = std::lower_bound(rows_up.begin(), rows_up.end(), region.first,
                                  [&](std::size_t r, float y) { return detail::total_less(row_y[r], y); });
    if (lower != rows_up.begin()) below = *std::prev(lower);
    for (auto r : {above, below}) {
      if (!r) continue;
      std::size_t running = 0;
      for (float x : columns) {
        const auto row_xs = rows.xs_of(*r);
        running += std::any_of(row_xs.begin(), row_xs.end(),
                               [&](float y) { return std::fabs(x - y) < 10.0f; });
      }
      if (running >= 2) return true;
    }
    return false;
  };
  auto grid_of = [&](std::pair<float, float> region) -> std::optional<DetectedTable> {
    const auto [lo, hi] = region;
    std::vector<std::size_t> entries;
    for (std::size_t i : cands) {
      const float y = work[i].item.y;
      if (y >= lo && y <= hi) entries.push_back(i);
    }
    if (entries.size() < 6) return std::nullopt;
    auto e = as_entries(work, entries);
    return build_heuristic_grid(e, true);
  };
  for (const auto& g : groups) {
    const auto region = region_of(g);
    if (region) {
      if (auto t = grid_of(*region)) {
        out.push_back(std::move(*t));
        continue;
      }
    }
    // A group refused whole may have joined blocks set in columns of their
    // own (a table over paragraphs beside side-heads): each run of
    // neighbouring rows that agree on their columns is tried on its own,
    // when its columns stop with it and it makes a grid of
    // `part_columns` columns or more.
    std::vector<std::vector<const StartRow*>> parts{{g.front()}};
    for (std::size_t i = 1; i < g.size(); ++i) {
      const StartRow& a = *g[i - 1];
      const StartRow& b = *g[i];
      const std::size_t agree = std::max(matched(a.starts, b.starts), matched(a.ends, b.ends));
      if (2 * agree < std::max(a.starts.size(), b.starts.size())) parts.emplace_back();
      parts.back().push_back(g[i]);
    }
    if (parts.size() < 2) continue;
    for (const auto& part : parts) {
      const auto r = region_of(part);
      if (!r || runs_on_beyond(part, *r)) continue;
      // Two columns of a part read as well as a label beside its text (a
      // chart's legend): they make a table only with every cell filled (a
      // block of names and their values).
      auto t = grid_of(*r);
      if (t && (t->columns.size() >= kTables.part_columns || every_cell_filled(t->cells))) {
        out.push_back(std::move(*t));
      }
    }
  }
  return out;
}

}  // namespace

// A caption or a note set in the table's small type just over or under it
// falls in the table's band: a line of one piece of text across most of the
// band, in a sentence's words, where a table's rows are cells side by side.
// The band is cut at such lines, which are left out.
std::vector<std::vector<std::size_t>> split_at_lines_across(const std::vector<WorkingItem>& work,
                                                            std::vector<std::size_t> entries) {
  std::vector<std::vector<std::size_t>> parts;
  if (entries.size() < 2) {
    parts.push_back(std::move(entries));
    return parts;
  }
  float left = work[entries.front()].item.x;
  float right = left;
  for (std::size_t i : entries) {
    left = detail::nan_min(left, work[i].item.x);
    right = detail::nan_max(right, work[i].item.x + work[i].item.width);
  }
  const float span = right - left;
  auto words = [](std::string_view t) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < t.size(); ++k) n += t[k] != ' ' && (k == 0 || t[k - 1] == ' ') ? 1 : 0;
    return n;
  };
  auto across = [&](std::size_t i) {
    const TextItem& it = work[i].item;
    return span > 0.0f && it.width >= kLayout.table_edge_line_span * span &&
           words(it.text) >= kLayout.table_edge_line_words;
  };
  // Each entry's part, found top down; the parts keep the entries' order.
  std::vector<std::size_t> by_y(entries.size());
  for (std::size_t k = 0; k < by_y.size(); ++k) by_y[k] = k;
  std::stable_sort(by_y.begin(), by_y.end(), [&](std::size_t a, std::size_t b) {
    return detail::total_less(work[entries[b]].item.y, work[entries[a]].item.y);
  });
  constexpr std::size_t kLeftOut = static_cast<std::size_t>(-1);
  std::vector<std::size_t> part_of(entries.size(), kLeftOut);
  std::size_t part = 0;
  bool part_open = false;
  for (std::size_t k = 0; k < by_y.size();) {
    // The line from k: the entries within a row's height of its first.
    const float y = work[entries[by_y[k]]].item.y;
    std::size_t end = k + 1;
    while (end < by_y.size() && std::fabs(work[entries[by_y[end]]].item.y - y) < kLayout.row_height) {
      ++end;
    }
    if (end == k + 1 && across(entries[by_y[k]])) {
      if (part_open) ++part;
      part_open = false;
    } else {
      for (std::size_t m = k; m < end; ++m) part_of[by_y[m]] = part;
      part_open = true;
    }
    k = end;
  }
  parts.resize(part + (part_open ? 1 : 0));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (part_of[k] != kLeftOut) parts[part_of[k]].push_back(entries[k]);
  }
  return parts;
}

// True when `t` holds a mark that program text uses and a table's cells do
// not: a statement's end or brace, an assignment, a comment's opening.
bool has_code_mark(std::string_view t) {
  for (std::string_view mark : {";", "{", "}", "=", "//", "/*", "->", "::"}) {
    if (t.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

// Small print mostly set in a typewriter face whose lines read as program
// text is a program listing, whose comments line up as if in columns: no
// table. The face alone proves nothing: reports printed on a line printer
// set their tables of figures in it too.
bool is_listing(const std::vector<WorkingItem>& work, const std::vector<std::size_t>& entries) {
  std::size_t code_face = 0;
  std::vector<std::pair<float, bool>> lines;  // baseline, holds a code mark
  for (std::size_t i : entries) {
    const TextItem& it = work[i].item;
    code_face += text::is_code_font(it.base_font) || text::is_code_font(it.font_name) ? 1 : 0;
    lines.emplace_back(it.y, has_code_mark(it.text));
  }
  if (!(2 * code_face > entries.size())) return false;
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return detail::total_less(a.first, b.first); });
  std::size_t count = 0;
  std::size_t coded = 0;
  for (std::size_t k = 0; k < lines.size();) {
    std::size_t end = k + 1;
    bool mark = lines[k].second;
    while (end < lines.size() && std::fabs(lines[end].first - lines[k].first) < kLayout.row_height) {
      mark = mark || lines[end].second;
      ++end;
    }
    ++count;
    coded += mark ? 1 : 0;
    k = end;
  }
  return 4 * coded >= count;
}

std::vector<DetectedTable> detect_heuristic_tables(std::span<const TextItem> items,
                                                   bool skip_body_size_pass,
                                                   float body_font_size) {
  std::vector<DetectedTable> out;
  if (items.size() < 6) return out;
  std::vector<std::size_t> work_sources;
  const std::vector<WorkingItem> work = working_items(items, work_sources);

  const float least_size = least_table_size(work);
  std::vector<std::size_t> small;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const float fs = work[i].item.font_size;
    if (fs >= least_size && fs <= 0.9f * body_font_size) small.push_back(i);
  }
  std::unordered_set<std::size_t> used;
  if (small.size() >= 6) {
    std::vector<float> ys;
    for (std::size_t i : small) ys.push_back(work[i].item.y);
    detail::sort_ascending(ys);
    std::vector<std::pair<float, float>> bands;
    std::size_t run_start = 0;
    for (std::size_t i = 1; i <= ys.size(); ++i) {
      if (i == ys.size() || ys[i] - ys[i - 1] > 30.0f) {
        if (i - run_start >= 4) bands.emplace_back(ys[run_start] - 5.0f, ys[i - 1] + 5.0f);
        run_start = i;
      }
    }
    std::vector<std::size_t> by_y(work.size());
    for (std::size_t i = 0; i < by_y.size(); ++i) by_y[i] = i;
    std::stable_sort(by_y.begin(), by_y.end(), [&](std::size_t a, std::size_t b) {
      return detail::total_less(work[a].item.y, work[b].item.y);
    });
    // Bands never overlap, so each candidate belongs to at most one.
    std::vector<std::vector<std::size_t>> in_band(bands.size());
    for (std::size_t i : small) {
      const float y = work[i].item.y;
      auto it = std::lower_bound(bands.begin(), bands.end(), y,
                                 [](const auto& b, float v) { return b.second < v; });
      for (; it != bands.end() && it->first <= y; ++it) {
        if (y <= it->second) in_band[static_cast<std::size_t>(it - bands.begin())].push_back(i);
      }
    }
    std::vector<std::vector<std::size_t>> band_entries;
    for (auto& entries : in_band) {
      for (auto& part : split_at_lines_across(work, std::move(entries))) {
        band_entries.push_back(std::move(part));
      }
    }
    for (std::size_t b = 0; b < band_entries.size(); ++b) {
      if (band_entries[b].size() < 6 || is_listing(work, band_entries[b])) continue;
      auto e = as_entries(work, band_entries[b]);
      auto table = build_heuristic_grid(e, false);
      if (!table) continue;
      add_header_row(*table, work, by_y, body_font_size);
      add_label_column(*table, work, band_entries[b], used);
      used.insert(table->item_indices.begin(), table->item_indices.end());
      out.push_back(std::move(*table));
    }
  }
  if (!skip_body_size_pass) {
    for (auto& t : body_size_pass(work, used, body_font_size, least_size)) out.push_back(std::move(t));
  }

  for (auto& t : out) {
    std::vector<std::size_t> sources;
    for (std::size_t w : t.item_indices) {
      const auto from = work_sources.begin() + static_cast<std::ptrdiff_t>(work[w].first_source);
      sources.insert(sources.end(), from, from + static_cast<std::ptrdiff_t>(work[w].source_count));
    }
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    t.item_indices = std::move(sources);
  }
  return out;
}

}  // namespace tarnwick::pdf::tables
