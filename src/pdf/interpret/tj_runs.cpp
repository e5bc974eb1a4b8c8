#include "pdf/interpret/tj_runs.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/unicode.hpp"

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
      spacing_gap_(0.0f), last_spacing_(per_mille(char_spacing)), hidden_(hidden),
      capitals_rule_(capitals_rule) {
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
  // Glyphs that stand a break apart, tracking and all, are parted whatever
  // part of that the spacing makes (figures of neighbouring columns set in
  // one array by a wide character spacing).
  bool spaced_apart = gap_ + last_spacing_ > 4.0f * threshold_;
  if (gap > 4.0f * threshold_ || spaced_apart) {
    // Spaces that the spacing alone sets apart (tab stops drawn as spaced
    // blanks) make no run; a break the adjustments make keeps its run.
    if (gap > 4.0f * threshold_ || !trim_white_space(cur_.text).empty()) close_run(gap_from_);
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

bool TjRunSplitter::may_part_glyphs(float word_spacing) const {
  if (hidden_) return false;
  float widest = std::fmax(char_spacing_, char_spacing_ + word_spacing);
  return per_mille(widest) > 4.0f * threshold_;
}

void TjRunSplitter::show(float advance, const std::string* text, std::size_t codes,
                         std::span<const GlyphStep> glyphs) {
  close_gap(text);
  float origin = cur_.end;
  cur_.end = cur_.end + advance;
  last_spacing_ = per_mille(glyphs.empty() ? char_spacing_ : glyphs.back().spacing);
  if (advance != 0.0f) {
    ink_end_ = ink_advance(cur_.end, char_spacing_);
    has_ink_ = true;
  }
  if (hidden_ || !text) return;
  if (glyphs.size() >= 2 && utf8_count(*text) == glyphs.size()) {
    bool apart = std::any_of(glyphs.begin(), glyphs.end() - 1, [&](const GlyphStep& g) {
      return per_mille(g.spacing) > 4.0f * threshold_;
    });
    if (apart) {
      part_glyphs(origin, *text, glyphs);
      return;
    }
  }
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

void TjRunSplitter::part_glyphs(float origin, const std::string& text,
                                std::span<const GlyphStep> glyphs) {
  float pen = origin;
  std::size_t k = 0;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len, ++k) {
    char32_t c = utf8_at(text, i, len);
    if (k > 0) {
      const GlyphStep& before = glyphs[k - 1];
      float gap = per_mille(before.spacing);
      if (gap > 4.0f * threshold_) {
        // A glyph that far from the one before starts a run at its own
        // origin; a run of spaces alone is dropped.
        if (!trim_white_space(cur_.text).empty()) {
          runs_.push_back(TjRun{std::move(cur_.text), cur_.start, pen - before.spacing});
        }
        cur_.text.clear();
        cur_.start = pen;
      } else if (spacing_gap_ > threshold_ && c != ' ' && !cur_.text.empty() &&
                 cur_.text.back() != ' ') {
        cur_.text.push_back(' ');
      }
    }
    if (!(cur_.text.empty() && c == ' ')) cur_.text.append(text, i, len);
    if (cur_.text.empty()) cur_.start = pen + glyphs[k].advance;
    pen += glyphs[k].advance;
  }
  ink_end_ = cur_.end - glyphs.back().spacing;
  has_ink_ = true;
}

// The run's text moves out: the run is started afresh or done after this.
void TjRunSplitter::close_run(float end) {
  runs_.push_back(TjRun{std::move(cur_.text), cur_.start, has_ink_ ? ink_end_ : end});
}

std::vector<TjRun> TjRunSplitter::finish() {
  close_gap(nullptr);
  if (!hidden_ && !trim_white_space(cur_.text).empty()) close_run(cur_.end);
  return std::move(runs_);
}

}  // namespace tarnwick::pdf::text
