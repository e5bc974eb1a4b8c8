#include "pdf/tables/region_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/column_ranges.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/tables/heuristic_checks.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/layout/prose.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

// Lone figures past which a table is no chart's scale: its ticks number a few
// dozen, and each is set against every other.
constexpr std::size_t kMaxScaleFigures = 1000;
// Item-and-box tests past which a table's items are not taken for labels in
// boxes: a page of that many stays a table rather than costing their product.
constexpr std::size_t kMaxBoxedLabelTests = 4'000'000;

using detail::trim;

// The line's text in reading order (left to right) and its ink extent.
struct LineText {
  std::string text;
  float left = 0.0f;
  float right = 0.0f;
  float y = 0.0f;
  std::size_t words = 0;
};

// `words` only when `count_words` asks for it.
LineText line_text(const RegionLine& line, bool count_words = false) {
  auto left_of = [](const TextItem* a, const TextItem* b) { return detail::total_less(a->x, b->x); };
  // A line most often comes in reading order already: then it is read as it is.
  std::vector<const TextItem*> sorted;
  if (!std::is_sorted(line.begin(), line.end(), left_of)) {
    sorted = line;
    std::stable_sort(sorted.begin(), sorted.end(), left_of);
  }
  const RegionLine& items = sorted.empty() ? line : sorted;
  LineText out;
  bool any = false;
  for (const TextItem* it : items) {
    std::string_view t = trim(it->text);
    if (t.empty()) continue;
    if (!out.text.empty()) out.text += ' ';
    out.text += t;
    if (count_words) out.words += detail::count_white_space_words(t);
    const float right = it->x + std::max(it->width, 0.0f);
    out.y = any ? std::max(out.y, it->y) : it->y;
    out.left = any ? std::min(out.left, it->x) : it->x;
    out.right = any ? std::max(out.right, right) : right;
    any = true;
  }
  return out;
}

// The value of the one figure token of a line (digits with an optional
// decimal point), if it holds exactly one.
std::optional<double> sole_figure(const std::string& text) {
  std::optional<double> value;
  for (auto token : detail::split_white_space(text)) {
    bool digit = false;
    bool figure = true;
    for (char c : token) {
      digit = digit || (c >= '0' && c <= '9');
      figure = figure && ((c >= '0' && c <= '9') || c == '.');
    }
    if (!figure || !digit) continue;
    if (value) return std::nullopt;
    value = std::strtod(std::string(token).c_str(), nullptr);
  }
  return value;
}

}  // namespace

bool ends_open(std::string_view text) { return text::ends_open(text); }

bool starts_lower(std::string_view text) { return text::starts_lower(text); }

bool is_figure_label_cluster(std::span<const RegionLine> lines) {
  struct Tick {
    double value;
    float y;
  };
  std::vector<Tick> ticks;
  for (const auto& line : lines) {
    LineText t = line_text(line);
    if (t.text.empty()) continue;
    if (auto v = sole_figure(t.text)) ticks.push_back({*v, t.y});
  }
  // A run of ticks that count down by one step at one spacing; `run` is the
  // length of the run that ends at tick i.
  std::size_t run = 1;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double step = ticks[i - 1].value - ticks[i].value;
    const float gap = ticks[i - 1].y - ticks[i].y;
    if (!(step > 0.0) || !(gap > 0.0f)) {
      run = 1;
      continue;
    }
    if (run >= 2) {
      const double prev_step = ticks[i - 2].value - ticks[i - 1].value;
      const float prev_gap = ticks[i - 2].y - ticks[i - 1].y;
      const bool same = std::fabs(step - prev_step) <= 1e-6 * std::max(1.0, std::fabs(step)) &&
                        std::fabs(gap - prev_gap) <= kLayout.axis_spacing_slack * prev_gap;
      run = same ? run + 1 : 2;
    } else {
      run = 2;
    }
    if (run >= kLayout.axis_ticks) return true;
  }
  return false;
}

std::vector<const TextItem*> chart_scale(const DetectedTable& t, std::span<const TextItem> items) {
  std::vector<const TextItem*> taken;
  for (std::size_t i : t.item_indices) {
    if (i < items.size()) taken.push_back(&items[i]);
  }
  // The figures that stand alone on their line of the table.
  std::vector<const TextItem*> lone;
  for (const RegionLine& line : lines_down_column(std::move(taken))) {
    if (line.size() == 1 && is_numeric_cell(line.front()->text)) lone.push_back(line.front());
  }
  if (lone.size() > kMaxScaleFigures) return {};
  for (const TextItem* edge : lone) {
    std::vector<const TextItem*> flush;
    for (const TextItem* f : lone) {
      if (std::fabs((f->x + f->width) - (edge->x + edge->width)) <=
          kTables.scale_flush_slack * f->font_size) {
        flush.push_back(f);
      }
    }
    if (flush.size() >= kLayout.axis_ticks && is_figure_label_cluster(lines_down_column(flush))) {
      return flush;
    }
  }
  return {};
}

bool frames_chart_scale(const DetectedTable& t, std::span<const TextItem> items) {
  return !chart_scale(t, items).empty();
}

std::vector<std::size_t> chart_area_items(const DetectedTable& t, std::span<const TextItem> items,
                                          std::span<const TextItem* const> scale) {
  if (scale.empty()) return {};
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float scale_left = std::numeric_limits<float>::infinity();
  std::vector<float> sizes;
  for (const TextItem* f : scale) {
    scale_left = std::min(scale_left, f->x);
    sizes.push_back(f->font_size);
  }
  std::sort(sizes.begin(), sizes.end(), detail::total_less);
  const float gutter = kTables.chart_gutter_sizes * sizes[sizes.size() / 2];
  // The extents of the table's text left of the scale, in x order.
  std::vector<std::pair<float, float>> spans;
  for (std::size_t i : t.item_indices) {
    if (i >= items.size()) continue;
    const TextItem& it = items[i];
    const float end = it.x + std::max(it.width, 0.0f);
    if (!std::isfinite(it.x) || !std::isfinite(end)) continue;
    left = std::min(left, it.x);
    right = std::max(right, end);
    if (it.x < scale_left) spans.emplace_back(it.x, end);
  }
  // A chart beside the table stands at its right, its scale on its left
  // edge: the scale's ticks lie in the table's right half.
  if (!(scale_left > 0.5f * (left + right)) || spans.empty()) return {};
  std::sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return detail::total_less(a.first, b.first); });
  // The gutter nearest the scale on its left, clear down the whole table:
  // the chart's own area begins past it.
  std::optional<float> cut;
  float reach = spans.front().second;
  for (std::size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].first - reach >= gutter) cut = 0.5f * (reach + spans[k].first);
    reach = std::max(reach, spans[k].second);
  }
  if (scale_left - reach >= gutter) cut = 0.5f * (reach + scale_left);
  if (!cut) return {};
  std::vector<std::size_t> out;
  for (std::size_t i : t.item_indices) {
    if (i < items.size() && items[i].x >= *cut) out.push_back(i);
  }
  return out;
}

bool opens_with_caption_label(std::string_view text) {
  const std::vector<std::string_view> words = detail::split_white_space(text, 2);
  if (words.size() < 2) return false;
  static constexpr std::string_view kLabels[] = {"Figure", "FIGURE", "Fig.", "Fig", "Table",
                                                 "TABLE", "Chart", "Graph", "Exhibit"};
  if (std::find(std::begin(kLabels), std::end(kLabels), words[0]) == std::end(kLabels)) return false;
  return std::any_of(words[1].begin(), words[1].end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool holds_captions_side_by_side(std::span<const std::vector<RegionLine>> rows) {
  for (const auto& row : rows) {
    std::size_t captions = 0;
    for (const RegionLine& cell : row) captions += opens_with_caption_label(line_text(cell).text);
    if (captions >= 2) return true;
  }
  return false;
}

bool is_running_prose(std::span<const RegionLine> lines) {
  std::vector<LineText> texts;
  for (const auto& line : lines) {
    LineText t = line_text(line, true);
    if (!t.text.empty()) texts.push_back(std::move(t));
  }
  if (texts.size() < 3) return false;
  std::size_t words = 0;
  float widest = 0.0f;
  for (const auto& t : texts) {
    words += t.words;
    widest = std::max(widest, t.right - t.left);
  }
  // Three words a line or more on average.
  if (words < kLayout.table_prose_words * texts.size() || !(widest > 0.0f)) return false;
  std::size_t full = 0;
  std::size_t run_on = 0;
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    full += texts[i].right - texts[i].left >= kLayout.table_prose_fill * widest ? 1 : 0;
    run_on += ends_open(texts[i].text) && starts_lower(texts[i + 1].text) ? 1 : 0;
  }
  const std::size_t pairs = texts.size() - 1;
  const float fpairs = static_cast<float>(pairs);
  if (static_cast<float>(full) < kLayout.table_prose_filled_share * fpairs || 2 * run_on < pairs) {
    return false;
  }
  // Evenly spaced: lines of prose follow at one leading, where the wrapped
  // cells of a table's column break at its rows' padding.
  std::vector<float> gaps;
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) gaps.push_back(texts[i].y - texts[i + 1].y);
  const float pitch = detail::median(gaps);
  if (!(pitch > 0.0f)) return false;
  std::size_t even = 0;
  for (float g : gaps) even += std::fabs(g - pitch) <= kLayout.table_prose_even_slack * pitch ? 1 : 0;
  return static_cast<float>(even) >= kLayout.table_prose_even_share * fpairs;
}

bool runs_on_as_sentences(std::span<const RegionLine> lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines) {
    LineText t = line_text(line);
    if (!t.text.empty()) texts.push_back(std::move(t.text));
  }
  return text::runs_on_as_sentences(texts);
}

std::vector<RegionLine> lines_down_column(std::vector<const TextItem*> column) {
  std::stable_sort(column.begin(), column.end(), [](const TextItem* a, const TextItem* b) {
    return detail::total_less(b->y, a->y);
  });
  std::vector<RegionLine> lines;
  for (const TextItem* it : column) {
    if (lines.empty() || !(std::fabs(lines.back().front()->y - it->y) < kLayout.row_height)) {
      lines.emplace_back();
    }
    lines.back().push_back(it);
  }
  return lines;
}

bool is_prose_in_columns(std::span<const TextItem* const> items) {
  if (items.empty()) return false;
  const std::vector<text::ColumnRange> ranges =
      text::detect_column_ranges(items, items.front()->page, true);
  if (ranges.size() < 2) return false;
  std::vector<std::vector<const TextItem*>> columns(ranges.size());
  for (const TextItem* it : items) {
    const text::InkSpan ink = text::ink_span(*it);
    if (ink.blank) continue;
    const float centre = (ink.left + ink.right) * 0.5f;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      if (centre < ranges[r].second || r + 1 == ranges.size()) {
        columns[r].push_back(it);
        break;
      }
    }
  }
  for (auto& column : columns) {
    const std::vector<RegionLine> lines = lines_down_column(std::move(column));
    if (!runs_on_as_sentences(lines)) return false;
    // Rows of a table set in one of the columns stop line after line.
    std::size_t stops = 0;
    LineText above;
    for (const RegionLine& line : lines) {
      LineText t = line_text(line);
      if (t.text.empty()) continue;
      if (!above.text.empty()) {
        stops = ends_open(above.text) && starts_lower(t.text) ? 0 : stops + 1;
        if (stops > kLayout.prose_column_stops) return false;
      }
      above = std::move(t);
    }
  }
  return true;
}

bool is_boxed_labels(std::span<const TextItem* const> items, std::span<const text::PdfRect> rects) {
  if (items.empty() || rects.empty()) return false;
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  for (const TextItem* it : items) {
    left = std::min(left, it->x);
    right = std::max(right, it->x + std::max(it->width, 0.0f));
  }
  std::vector<text::PdfRect> boxes;
  for (const auto& r : rects) {
    const text::PdfRect n = text::normalised(r);
    if (n.width >= 5.0f && n.height >= 5.0f) boxes.push_back(n);
  }
  if (items.size() * boxes.size() > kMaxBoxedLabelTests) return false;
  auto contains = [](const text::PdfRect& outer, const text::PdfRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
  };
  // A box apart: no other box within 2 units of it, but a frame around it.
  auto apart = [&](std::size_t b) {
    const text::PdfRect& a = boxes[b];
    for (std::size_t o = 0; o < boxes.size(); ++o) {
      const text::PdfRect& c = boxes[o];
      if (o == b || contains(c, a)) continue;
      if (c.x <= a.x + a.width + 2.0f && a.x <= c.x + c.width + 2.0f &&
          c.y <= a.y + a.height + 2.0f && a.y <= c.y + c.height + 2.0f) {
        return false;
      }
    }
    return true;
  };
  std::size_t boxed = 0;
  std::vector<std::size_t> used;
  for (const TextItem* it : items) {
    const float cx = it->x + 0.5f * std::max(it->width, 0.0f);
    const float cy = it->y + 0.3f * it->font_size;
    // The smallest box around the item's middle.
    std::optional<std::size_t> best;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      const text::PdfRect& r = boxes[b];
      if (!(r.x <= cx && cx <= r.x + r.width && r.y <= cy && cy <= r.y + r.height)) continue;
      if (!best || r.width * r.height < boxes[*best].width * boxes[*best].height) best = b;
    }
    if (!best || !(boxes[*best].width < 0.5f * (right - left)) || !apart(*best)) continue;
    ++boxed;
    if (std::find(used.begin(), used.end(), *best) == used.end()) used.push_back(*best);
  }
  return used.size() >= kTables.boxed_labels &&
         static_cast<float>(boxed) >= kTables.boxed_label_share * static_cast<float>(items.size());
}

}  // namespace tarnwick::pdf::tables
