#include "pdf/markdown/bars.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "pdf/float_order.hpp"
#include "pdf/interpret/item_extent.hpp"

namespace tarnwick::pdf::markdown {

namespace {

// More boxes than this are a page of cells or a drawing, not one of bars;
// the cap also bounds the pairwise test of touching bands.
constexpr std::size_t kMaxBoxes = 400;
// The tallest band that is a bar, and how much wider than tall one is.
constexpr float kMaxBarHeight = 40.0f;
constexpr float kBarAspect = 3.0f;
// How far apart two bands may stand and still touch (one row under the
// other), and how far a line's ends may reach past its bar's.
constexpr float kTouch = 1.5f;
constexpr float kReach = 1.0f;
// The bar's height against the line's size: at least a line of it, at most
// three.
constexpr float kMinHeightSizes = 0.8f;
constexpr float kMaxHeightSizes = 3.0f;
// How much wider than its text a bar is, in the text's size.
constexpr float kBandReachSizes = 3.0f;

// A piece of text by its baseline and extent across; `line` is its line's
// index, or none for text the page's tables took.
struct Ink {
  float y = 0.0f;
  float left = 0.0f;
  float right = 0.0f;
  std::size_t line = 0;
};
constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();

// For each query (lo, hi, v): how many pieces of `inks` (sorted by
// baseline) stand above `lo` and below `hi` with a `key` no more than `v`.
// One sweep up the page with a tree of counts over the keys, so that many
// bars over one band of much text cost no more than a sort.
struct BandQuery {
  float lo = 0.0f;
  float hi = 0.0f;
  float v = 0.0f;
};
std::vector<std::size_t> count_in_bands(const std::vector<Ink>& inks, float (*key)(const Ink&),
                                        const std::vector<BandQuery>& queries) {
  std::vector<float> keys;
  keys.reserve(inks.size());
  for (const Ink& ink : inks) keys.push_back(key(ink));
  std::sort(keys.begin(), keys.end());
  std::vector<std::size_t> tree(keys.size() + 1, 0);
  // Each query twice: the pieces below `hi` counted in, those up to `lo` out.
  struct Point {
    std::size_t pos = 0;
    std::size_t query = 0;
    bool in = false;
  };
  std::vector<Point> points;
  points.reserve(2 * queries.size());
  auto below = [&](float y, bool strict) {
    return static_cast<std::size_t>(
        (strict ? std::partition_point(inks.begin(), inks.end(), [&](const Ink& i) { return i.y < y; })
                : std::partition_point(inks.begin(), inks.end(), [&](const Ink& i) { return i.y <= y; })) -
        inks.begin());
  };
  for (std::size_t q = 0; q < queries.size(); ++q) {
    points.push_back({below(queries[q].hi, true), q, true});
    points.push_back({below(queries[q].lo, false), q, false});
  }
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.pos < b.pos; });
  std::vector<std::size_t> counts(queries.size(), 0);
  std::size_t added = 0;
  for (const Point& p : points) {
    for (; added < p.pos; ++added) {
      const std::size_t at = static_cast<std::size_t>(
          std::lower_bound(keys.begin(), keys.end(), key(inks[added])) - keys.begin());
      for (std::size_t t = at + 1; t < tree.size(); t += t & (~t + 1)) ++tree[t];
    }
    std::size_t n = 0;
    const auto upto = static_cast<std::size_t>(
        std::upper_bound(keys.begin(), keys.end(), queries[p.query].v) - keys.begin());
    for (std::size_t t = upto; t > 0; t -= t & (~t + 1)) n += tree[t];
    if (p.in) {
      counts[p.query] += n;
    } else {
      counts[p.query] -= n;
    }
  }
  return counts;
}

bool finite_box(const text::NoteBox& b) {
  return std::isfinite(b.left) && std::isfinite(b.right) && std::isfinite(b.bottom) &&
         std::isfinite(b.top);
}

}  // namespace

std::vector<BarLine> lines_alone_on_bars(std::span<const text::PdfRect> rects, std::uint32_t page,
                                         std::span<const text::TextLine> lines,
                                         std::span<const text::SetApartText> table_text) {
  std::vector<BarLine> out;
  if (lines.empty()) return out;
  std::vector<text::NoteBox> boxes;
  for (const text::PdfRect& raw : rects) {
    if (raw.page != page) continue;
    if (boxes.size() == kMaxBoxes) return out;
    const text::PdfRect r = text::normalised(raw);
    boxes.push_back({r.x, r.x + r.width, r.y, r.y + r.height});
  }
  // The bands: wide and low, touching no band above or below.
  std::vector<text::NoteBox> bars;
  for (const text::NoteBox& b : boxes) {
    const float height = b.top - b.bottom;
    if (!finite_box(b) || !(height > 0.0f && height <= kMaxBarHeight) ||
        !(b.right - b.left >= kBarAspect * height)) {
      continue;
    }
    const bool touches = std::any_of(boxes.begin(), boxes.end(), [&](const text::NoteBox& o) {
      if (!finite_box(o) || !(o.top - o.bottom <= kMaxBarHeight)) return false;
      const float across = std::min(b.right, o.right) - std::max(b.left, o.left);
      if (!(across > 0.5f * std::min(b.right - b.left, o.right - o.left))) return false;
      return std::fabs(b.bottom - o.top) <= kTouch || std::fabs(o.bottom - b.top) <= kTouch;
    });
    if (!touches) bars.push_back(b);
  }
  if (bars.empty()) return out;
  // By their lower edges: a line looks only at the bars low enough to hold
  // it and no lower than the tallest bar reaches.
  std::sort(bars.begin(), bars.end(),
            [](const text::NoteBox& a, const text::NoteBox& b) { return a.bottom < b.bottom; });
  // Every piece of text of the page by its baseline.
  std::vector<Ink> inks;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    for (const text::TextItem& item : lines[k].items) {
      const text::InkSpan ink = text::ink_span(item);
      if (ink.blank || !std::isfinite(item.y)) continue;
      if (std::isnan(ink.left) || std::isnan(ink.right)) continue;
      inks.push_back({item.y, std::min(ink.left, ink.right), std::max(ink.left, ink.right), k});
    }
  }
  for (const text::SetApartText& t : table_text) {
    if (std::isfinite(t.y) && !std::isnan(t.left) && !std::isnan(t.right)) {
      inks.push_back({t.y, std::min(t.left, t.right), std::max(t.left, t.right), kNoLine});
    }
  }
  // Each line with the bar that holds it, and where it spans.
  struct Fit {
    std::size_t line = 0;
    const text::NoteBox* bar = nullptr;
    float left = 0.0f;
  };
  std::vector<Fit> fits;
  std::sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) { return a.y < b.y; });
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const text::TextLine& line = lines[k];
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    float size = 0.0f;
    for (const text::TextItem& item : line.items) {
      const text::InkSpan ink = text::ink_span(item);
      if (ink.blank) continue;
      left = std::min(left, ink.left);
      right = std::max(right, ink.right);
      size = std::max(size, item.font_size);
    }
    if (!(right > left) || !(size > 0.0f) || !std::isfinite(line.y)) continue;
    const auto lowest = std::partition_point(bars.begin(), bars.end(), [&](const text::NoteBox& b) {
      return b.bottom < line.y - kMaxBarHeight;
    });
    for (auto at = lowest; at != bars.end() && at->bottom <= line.y + 0.25f * size; ++at) {
      const text::NoteBox& b = *at;
      const float height = b.top - b.bottom;
      if (!(height >= kMinHeightSizes * size && height <= kMaxHeightSizes * size)) continue;
      if (!(left >= b.left - kReach && right <= b.right + kReach)) continue;
      // A band reaching well past the text: a rectangle that hugs it is a
      // highlight over a line of running text.
      if (!((b.right - b.left) - (right - left) >= kBandReachSizes * size)) continue;
      // The line's letters stand inside the bar: its baseline no lower than
      // its descenders allow, its capitals no higher than the bar's top.
      if (!(line.y >= b.bottom - 0.25f * size && line.y + 0.6f * size <= b.top + 0.25f * size)) continue;
      fits.push_back({k, &b, left});
      break;
    }
  }
  // No other text on the bar: the pieces on it are the line's own. Those
  // across the bar's band that reach into it are all in the band less those
  // ending left of it and those starting right of it.
  std::vector<BandQuery> ends_left;
  std::vector<BandQuery> starts_right;
  for (const Fit& f : fits) {
    ends_left.push_back({f.bar->bottom, f.bar->top, f.bar->left});
    starts_right.push_back({f.bar->bottom, f.bar->top, -f.bar->right});
  }
  const std::vector<std::size_t> left_of =
      count_in_bands(inks, [](const Ink& i) { return i.right; }, ends_left);
  const std::vector<std::size_t> right_of =
      count_in_bands(inks, [](const Ink& i) { return -i.left; }, starts_right);
  for (std::size_t f = 0; f < fits.size(); ++f) {
    const text::NoteBox& b = *fits[f].bar;
    const text::TextLine& line = lines[fits[f].line];
    std::size_t own = 0;
    for (const text::TextItem& item : line.items) {
      const text::InkSpan ink = text::ink_span(item);
      if (ink.blank || !std::isfinite(item.y) || std::isnan(ink.left) || std::isnan(ink.right)) continue;
      own += item.y > b.bottom && item.y < b.top && std::max(ink.left, ink.right) > b.left &&
                     std::min(ink.left, ink.right) < b.right
                 ? 1
                 : 0;
    }
    const auto band_end =
        std::partition_point(inks.begin(), inks.end(), [&](const Ink& ink) { return ink.y < b.top; });
    const auto band_start =
        std::partition_point(inks.begin(), inks.end(), [&](const Ink& ink) { return ink.y <= b.bottom; });
    const auto in_band = static_cast<std::size_t>(std::max<std::ptrdiff_t>(band_end - band_start, 0));
    if (in_band - left_of[f] - right_of[f] == own) {
      out.push_back({line.y, fits[f].left, b.right - b.left});
    }
  }
  std::sort(out.begin(), out.end(), [](const BarLine& a, const BarLine& b) {
    return total_less(a.y, b.y) || (!total_less(b.y, a.y) && total_less(a.left, b.left));
  });
  return out;
}

const BarLine* alone_on_bar(std::span<const BarLine> bars, const text::TextLine& line) {
  if (bars.empty() || line.items.empty()) return nullptr;
  auto it = std::lower_bound(bars.begin(), bars.end(), line.y,
                             [](const BarLine& b, float y) { return total_less(b.y, y); });
  for (; it != bars.end() && !total_less(line.y, it->y); ++it) {
    for (const text::TextItem& item : line.items) {
      const text::InkSpan ink = text::ink_span(item);
      if (!ink.blank && std::fabs(ink.left - it->left) <= 0.01f) return &*it;
    }
  }
  return nullptr;
}

}  // namespace tarnwick::pdf::markdown
