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

TjRunSplitter::TjRunSplitter(float threshold, float font_size, float char_spacing, bool hidden,
                             bool capitals_rule)
    : threshold_(threshold), font_size_(font_size), char_spacing_(char_spacing), condensed_(0.0f),
      hidden_(hidden), capitals_rule_(capitals_rule) {
  // Text set with negative character spacing is often pulled apart again by
  // an adjustment after every glyph: only what exceeds that undoing is a gap.
  if (char_spacing < 0.0f && font_size_ > 0.0f) condensed_ = char_spacing * 1000.0f / font_size_;
}

void TjRunSplitter::adjust(float n) {
  float adv = n / -1000.0f * font_size_;
  float gap = -n + condensed_;
  if (!hidden_ && !cur_.text.empty() && gap > 4.0f * threshold_) {
    close_run();
    float end = cur_.end + adv;
    cur_ = TjRun{};
    cur_.start = cur_.end = ink_end_ = end;
    return;
  }
  cur_.end = cur_.end + adv;
  // Before its first glyph a run starts where that glyph will be drawn.
  if (cur_.text.empty()) {
    cur_.start = cur_.end;
    return;
  }
  if (hidden_) return;
  float limit = capitals_rule_ && ends_with_two_capitals(cur_.text) ? 1.6f * threshold_ : threshold_;
  if (gap > limit && cur_.text.back() != ' ') cur_.text.push_back(' ');
}

void TjRunSplitter::show(float advance, const std::string* text) {
  cur_.end = cur_.end + advance;
  if (advance != 0.0f) ink_end_ = ink_advance(cur_.end, char_spacing_);
  if (!hidden_ && text) cur_.text += *text;
}

void TjRunSplitter::close_run() {
  runs_.push_back(cur_);
  runs_.back().end = std::fmax(cur_.end, ink_end_);
}

std::vector<TjRun> TjRunSplitter::finish() {
  if (!hidden_ && !trim_white_space(cur_.text).empty()) close_run();
  return std::move(runs_);
}

}  // namespace tarnwick::pdf::text
