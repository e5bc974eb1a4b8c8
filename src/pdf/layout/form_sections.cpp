// Form sections: whether a split page is a form whose narrow left column
// labels the sections of rows beside it, and if so reads it section by
// section, each label with its rows.
#include "pdf/layout/page_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <span>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/layout/skip_nan.hpp"

namespace tarnwick::pdf::text::layout_detail {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

namespace {

// The type size of most of the characters of a stretch's lines: its running
// text's.
float running_type_size(const std::vector<std::vector<TextLine>>& columns,
                        const std::vector<TextLine>& full) {
  std::map<int, std::size_t> chars;
  for (const auto& lines : columns) {
    for (const TextLine& line : lines) tally_type_sizes(line, chars);
  }
  for (const TextLine& line : full) tally_type_sizes(line, chars);
  return most_common_size(chars);
}

}  // namespace

// A form set as a narrow left column of section labels beside a wide column
// of the form's rows: read section by section, each label with the notes
// under it and then the rows beside it, after the title band above the first
// section. Column order would read every label before the first row, row
// order would cut the labels' notes into the rows. The narrow column is at
// most a third as wide as the other and holds short lines (five words at
// most); three or more of its lines open a section: a line in type at least
// 1.2 times the running text's (a label) under a line that is no label. Each
// opening label stands at the height of a row that begins its section (at
// most a label's size above its baseline, or 1 below it); most rows are
// broken into fields or leaders (no running text). A section's rows run from
// that row down to the next section's; lines across the columns go with the
// rows at their height. Returns false, leaving the lines as they were, when
// the page is not such a form.
bool append_form_sections(std::vector<TextLine>& full, std::vector<std::vector<TextLine>>& columns,
                          std::span<const ColumnRange> ranges, std::vector<TextLine>& out) {
  if (columns.size() != 2 || ranges.size() != 2) return false;
  std::vector<TextLine>& labels = columns[0];
  std::vector<TextLine>& rows = columns[1];
  const float narrow = ranges[0].second - ranges[0].first;
  const float wide = ranges[1].second - ranges[1].first;
  if (!(narrow > 0.0f) || !(kLayout.form_label_width_ratio * narrow <= wide) || labels.size() < 3 ||
      rows.size() < kLayout.form_min_rows) {
    return false;
  }
  for (const TextLine& line : labels) {
    if (word_count(line, kLayout.form_label_max_words + 1) > kLayout.form_label_max_words) return false;
  }
  std::size_t fields = 0;
  for (const TextLine& line : rows) fields += !is_running_prose(line);
  if (2 * fields < rows.size()) return false;
  const float running = running_type_size(columns, full);
  if (!(running > 0.0f)) return false;
  // The narrow column top down; the labels that open a section.
  std::vector<std::size_t> down(labels.size());
  for (std::size_t k = 0; k < down.size(); ++k) down[k] = k;
  std::stable_sort(down.begin(), down.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(labels[a].y) > total_order_key(labels[b].y);
  });
  std::vector<float> heights;  // the rows' baselines, ascending
  for (const TextLine& r : rows) {
    if (!std::isnan(r.y)) heights.push_back(r.y);
  }
  std::sort(heights.begin(), heights.end());
  std::vector<float> opens;  // baselines of the opening labels, top down
  std::vector<float> cuts;   // baselines of the rows that begin their sections
  bool after_label = false;
  for (std::size_t k : down) {
    // A line without a word (a letter of text set down the column, a mark)
    // neither opens a section nor parts a label's lines.
    if (!has_word(labels[k])) continue;
    const float size = line_type_size(labels[k]);
    const bool label = size >= kLayout.form_label_size_ratio * running;
    if (label && !after_label) {
      const float y = labels[k].y;
      auto row = std::lower_bound(heights.begin(), heights.end(), y - 1.0f);
      if (row == heights.end() || !(*row <= y + size) || (!cuts.empty() && !(*row < cuts.back()))) {
        return false;
      }
      opens.push_back(y);
      cuts.push_back(*row);
    }
    after_label = label;
  }
  if (opens.size() < kLayout.form_min_sections) return false;
  // Section of a line: the number of section openings (top down) at or
  // below its height.
  auto section = [](const std::vector<float>& at, float y) {
    return static_cast<std::size_t>(
        std::partition_point(at.begin(), at.end(), [&](float a) { return !(a < y); }) - at.begin());
  };
  const std::size_t count = opens.size() + 1;
  std::vector<std::vector<TextLine>> label_lines(count);
  std::vector<std::vector<TextLine>> row_lines(count);
  std::vector<std::vector<TextLine>> across(count);
  for (TextLine& line : labels) label_lines[section(opens, line.y)].push_back(std::move(line));
  for (TextLine& line : rows) row_lines[section(cuts, line.y)].push_back(std::move(line));
  for (TextLine& line : full) across[section(cuts, line.y)].push_back(std::move(line));
  for (std::size_t k = 0; k < count; ++k) {
    // Lines across the columns above the section's labels (a title over the
    // whole form) come first.
    float top = -kInf;
    for (const TextLine& line : label_lines[k]) top = max_skip_nan(top, line.y);
    std::vector<TextLine> over;
    std::vector<TextLine> beside;
    for (TextLine& line : across[k]) (line.y > top ? over : beside).push_back(std::move(line));
    sort_top_down(over);
    insert_by_height(row_lines[k], std::move(beside));
    for (std::vector<TextLine>* lines : {&over, &label_lines[k], &row_lines[k]}) {
      for (TextLine& line : *lines) out.push_back(std::move(line));
    }
  }
  return true;
}

}  // namespace tarnwick::pdf::text::layout_detail
