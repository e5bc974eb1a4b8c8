// Document-wide measurements taken before the lines are written, and two
// repairs of the line list: a drop cap folded into the line it begins, and a
// heading broken over consecutive lines joined into one.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "pdf/load/structure_tree.hpp"
#include "pdf/markdown/options.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

struct PageMargins {
  float left = 0.0f;    // most common left edge of lines, on a 5-unit grid
  float centre = 0.0f;  // left + width / 2
  float width = 1.0f;   // from left to the 90th percentile of right edges, at least 1
  float left_share = 0.0f;  // share of lines starting within two grid steps of left
  bool two_left_margins = false;  // two frequent left edges at least 120 apart
};

struct LineAnalysis {
  std::map<std::int32_t, std::uint64_t> size_histogram;  // size x 10 -> lines
  std::uint64_t total = 0;
  float body_size = 12.0f;
  std::vector<float> heading_sizes;  // descending, none within 0.5 of another
  std::size_t level_count = 0;       // min(heading sizes, 4)
  float para_gap = 0.0f;             // vertical distance that separates paragraphs
  std::set<std::size_t> short_headings;  // indices into the repaired lines
  // Lines of a run of bold short lines of one size, one after another, that
  // make three phrases or more (the key points of a sidebar): each heads no
  // text, so none is a heading. Indices into the repaired lines.
  std::set<std::size_t> phrase_runs;
  std::set<int> suppressed_levels;       // heading levels the tags use too often
  std::map<std::uint32_t, PageMargins> page_margins;
};

// Takes the lines, returns the repaired list and the measurements.
std::pair<std::vector<text::TextLine>, LineAnalysis> analyse_lines(
    std::vector<text::TextLine> lines, const MarkdownOptions& options, const StructRoleMap* roles);

// The trimmed line text without emphasis marks.
std::string plain_text(const text::TextLine& line);

// trunc(size x 10) as a saturating 32-bit integer.
std::int32_t size_key(float size);

// The key with the highest count (smaller key on ties) / 10; 12 when empty.
float body_size_from(const std::map<std::int32_t, std::uint64_t>& histogram);

}  // namespace tarnwick::pdf::markdown
