#include "pdf/text/tj_runs.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/text/item_text.hpp"
#include "pdf/text/unicode.hpp"

namespace tarnwick::pdf::text {

float tj_space_threshold(const fonts::FontWidths* widths) {
  if (!widths) return 120.0f;
  float space = static_cast<float>(widths->space_width);
  double sum = 0.0;
  std::size_t n = 0;
  for (const auto& [code, w] : widths->widths) {
    if (w == 0) continue;
    sum += w;
    ++n;
  }
  if (n > 0) space = std::min(space, 0.6f * static_cast<float>(sum / static_cast<double>(n)));
  float t = space * widths->scale * 1000.0f * 0.4f;
  return std::fmax(t, 80.0f);
}

TjRunSplitter::TjRunSplitter(float threshold, float font_size, float char_spacing,
                             float largest_adjustment, bool hidden, bool capitals_rule)
    : threshold_(threshold), font_size_(font_size), char_spacing_(char_spacing),
      spacing_gap_(0.0f), hidden_(hidden), capitals_rule_(capitals_rule) {
  // The gap a reader sees between two glyphs is the character spacing less
  // the adjustment. Condensed text, and text whose wide spacing the
  // adjustments pull back, are judged by that; plain tracking is the text's
  // own letter distance and adds nothing.
  if (font_size_ > 0.0f) {
    float spacing = char_spacing * 1000.0f / font_size_;
    if (spacing < 0.0f || largest_adjustment >= 0.5f * spacing) spacing_gap_ = spacing;
  }
}

void TjRunSplitter::adjust(float n) {
  float adv = n / -1000.0f * font_size_;
  if (cur_.text.empty()) {
    // Before its first glyph a run starts where that glyph will be drawn.
    cur_.end = cur_.end + adv;
    cur_.start = cur_.end;
    return;
  }
  // Adjustments in a row make one gap, judged when the next glyph comes.
  if (!gap_open_) {
    gap_open_ = true;
    gap_from_ = cur_.end;
    gap_ = 0.0f;
  }
  gap_ += -n;
  cur_.end = cur_.end + adv;
}

void TjRunSplitter::close_gap(const std::string* next) {
  if (!gap_open_) return;
  gap_open_ = false;
  if (hidden_) return;
  float gap = gap_ + spacing_gap_;
  if (gap > 4.0f * threshold_) {
    close_run(gap_from_);
    float end = cur_.end;
    cur_ = TjRun{};
    cur_.start = cur_.end = end;
    has_ink_ = false;
    return;
  }
  // Capitals kern wider: between two capitals and a third the gap must be larger.
  bool capitals = capitals_rule_ && ends_with_two_capitals(cur_.text) && next &&
                  !next->empty() && (*next)[0] >= 'A' && (*next)[0] <= 'Z';
  float limit = capitals ? 1.6f * threshold_ : threshold_;
  // A combining mark is placed on the letter before it, not after a space.
  std::size_t len = 0;
  if (next && !next->empty() && is_nonspacing_mark(utf8_at(*next, 0, len))) return;
  if (gap > limit && cur_.text.back() != ' ') cur_.text.push_back(' ');
}

void TjRunSplitter::show(float advance, const std::string* text, std::size_t codes) {
  close_gap(text);
  cur_.end = cur_.end + advance;
  if (advance != 0.0f) {
    ink_end_ = ink_advance(cur_.end, char_spacing_);
    has_ink_ = true;
  }
  if (hidden_ || !text) return;
  if (spacing_gap_ > threshold_ && codes >= 2 && utf8_count(*text) == codes) {
    // Glyphs set that far apart by the spacing alone are words of their own.
    for (std::size_t i = 0, len = 0; i < text->size(); i += len) {
      char32_t c = utf8_at(*text, i, len);
      if (i > 0 && c != ' ' && !cur_.text.empty() && cur_.text.back() != ' ') cur_.text.push_back(' ');
      cur_.text.append(*text, i, len);
    }
    return;
  }
  cur_.text += *text;
}

void TjRunSplitter::close_run(float end) {
  runs_.push_back(TjRun{cur_.text, cur_.start, has_ink_ ? ink_end_ : end});
}

std::vector<TjRun> TjRunSplitter::finish() {
  close_gap(nullptr);
  if (!hidden_ && !trim_white_space(cur_.text).empty()) close_run(cur_.end);
  return std::move(runs_);
}

}  // namespace tarnwick::pdf::text
