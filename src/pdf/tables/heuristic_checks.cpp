#include "pdf/tables/heuristic_checks.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "pdf/layout/params.hpp"
#include "pdf/tables/params.hpp"
#include "pdf/tables/region_kinds.hpp"
#include "pdf/tables/table_text.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::tables {
namespace {

using detail::trim;

std::size_t column_count(const CellGrid& cells) { return cells.empty() ? 0 : cells[0].size(); }

bool is_label(std::string_view t) {
  if (t.empty()) return false;
  if (t.back() == ':') return true;
  if (t.size() < 4) return false;
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = detail::next_code_point(t, i);
    if (c == U'(' || c == U')' || detail::is_white_space(c)) continue;
    if (!detail::is_uppercase(c)) return false;
  }
  return true;
}

bool contains(std::string_view t, std::string_view what) {
  return t.find(what) != std::string_view::npos;
}

bool is_value_cell(std::string_view t) {
  if (is_numeric_cell(t)) return true;
  bool digit = false;
  for (char c : t) digit = digit || (c >= '0' && c <= '9');
  if (t.size() <= 10) {
    std::size_t digits = 0;
    bool date_chars = true;
    for (char c : t) {
      if (c >= '0' && c <= '9') {
        ++digits;
      } else if (c != '-' && c != '/') {
        date_chars = false;
      }
    }
    if (digits >= 4 && (contains(t, "/") || contains(t, "-")) && date_chars) return true;
    bool alnum = true;
    for (std::size_t i = 0; i < t.size();) {
      char32_t c = detail::next_code_point(t, i);
      if (!detail::is_alphabetic(c) && !detail::is_numeric_property(c)) {
        alnum = false;
        break;
      }
    }
    if (alnum && digit) return true;
  }
  static constexpr std::string_view kUnits[] = {"°", "V", "A", "Hz", "mA", "µ", "pin", "MHz", "kHz"};
  bool unit = false;
  for (auto u : kUnits) unit = unit || contains(t, u);
  if (unit && digit) return true;
  if (contains(t, "(") && contains(t, ")") && digit) return true;
  if (contains(t, "°C") || contains(t, "°F")) return contains(t, "to");
  return false;
}

// Letters and single spaces alternating: ‘S U M M A R Y’.
bool is_letter_spaced(std::string_view t) {
  auto cps = detail::code_points(t);
  if (cps.size() < 9) return false;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (i % 2 == 0) {
      if (!detail::is_alphabetic(cps[i])) return false;
    } else if (cps[i] != U' ') {
      return false;
    }
  }
  return true;
}

// A cell of running text: three words or more.
bool is_wordy(std::string_view t) { return detail::count_white_space_words(t, 3) >= 3; }

// Columns of running prose set side by side: at least two columns filled on
// at least half of the rows, cells of several words, most rows filled in
// every such column, and lines that carry on the sentence of the line above
// (a wordy cell starting in lower case under a wordy cell). A table whose
// cells wrap leaves the shorter cells of a row empty, so its rows are rarely
// full.
bool looks_like_column_prose(const CellGrid& cells) {
  const std::size_t rows = cells.size();
  const std::size_t ncols = column_count(cells);
  if (rows < 2 || ncols < 2) return false;
  auto cell = [&](std::size_t r, std::size_t c) {
    return c < cells[r].size() ? trim(cells[r][c]) : std::string_view{};
  };
  std::vector<std::size_t> main;
  for (std::size_t c = 0; c < ncols; ++c) {
    std::size_t filled = 0;
    for (std::size_t r = 0; r < rows; ++r) filled += cell(r, c).empty() ? 0 : 1;
    if (2 * filled >= rows) main.push_back(c);
  }
  if (main.size() < 2) return false;

  std::size_t non_empty = 0;
  std::size_t wordy = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < ncols; ++c) {
      std::string_view t = cell(r, c);
      if (t.empty()) continue;
      ++non_empty;
      wordy += is_wordy(t) ? 1 : 0;
    }
  }
  if (static_cast<float>(wordy) < 0.75f * static_cast<float>(non_empty)) return false;

  std::size_t full = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    full += std::all_of(main.begin(), main.end(), [&](std::size_t c) { return !cell(r, c).empty(); })
                ? 1
                : 0;
  }
  if (2 * full < rows) return false;

  std::size_t pairs = 0;
  std::size_t carried = 0;
  for (std::size_t c : main) {
    for (std::size_t r = 0; r + 1 < rows; ++r) {
      std::string_view above = cell(r, c);
      std::string_view below = cell(r + 1, c);
      if (above.empty() || below.empty()) continue;
      ++pairs;
      std::size_t i = 0;
      if (is_wordy(above) && is_wordy(below) && text::is_lowercase(detail::next_code_point(below, i))) {
        ++carried;
      }
    }
  }
  return pairs > 0 && static_cast<float>(carried) >= 0.4f * static_cast<float>(pairs);
}

// The last word of `t`, lower-cased, without the punctuation after it.
std::string last_word(std::string_view t) {
  const auto words = detail::split_white_space(t);
  if (words.empty()) return {};
  std::string_view w = words.back();
  while (!w.empty() && std::string_view(",;:").find(w.back()) != std::string_view::npos) {
    w.remove_suffix(1);
  }
  return detail::to_lower(w);
}

bool ends_a_sentence(std::string_view t) {
  return !t.empty() && std::string_view(".?!").find(t.back()) != std::string_view::npos;
}

// A stop, a space and a capital: one sentence ends inside the cell.
bool ends_a_sentence_inside(std::string_view t) {
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i] == '.' && t[i + 1] == ' ' && t[i + 2] >= 'A' && t[i + 2] <= 'Z') return true;
  }
  return false;
}

// The last lines of columns of prose, a few rows of them: read down, every
// column starts in lower case (going on from the lines above the grid) and
// carries its sentence on from each cell to the next filled one (the cell
// above ends open, the one below starts in lower case) or ends it where the
// next begins in a capital, and some cell ends a sentence inside or breaks
// off on a function word. A table's header starts its columns in capitals,
// and its rows stop at their cells' ends.
bool carries_sentences_down(const CellGrid& cells) {
  const std::size_t rows = cells.size();
  const std::size_t ncols = column_count(cells);
  if (rows < 2 || rows > kTables.carried_prose_rows || ncols < 2) return false;
  std::size_t carried = 0;
  bool prose = false;
  for (std::size_t c = 0; c < ncols; ++c) {
    std::string_view above;
    std::size_t column_pairs = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      std::string_view t = c < cells[r].size() ? trim(cells[r][c]) : std::string_view{};
      if (t.empty()) continue;
      prose = prose || ends_a_sentence_inside(t) || detail::is_stop_word(last_word(t));
      // The top line goes on with the column above the grid.
      if (above.empty() && !starts_lower(t)) return false;
      if (!above.empty()) {
        if (ends_open(above) && starts_lower(t)) {
          ++carried;
        } else if (!ends_a_sentence(above) || starts_lower(t)) {
          return false;
        }
        ++column_pairs;
      }
      above = t;
    }
    if (column_pairs == 0) return false;
  }
  return prose && carried >= kTables.carried_prose_pairs;
}

// A page reference of an index: ‘164’, ‘321n’, ‘280–82’, ‘329n–30n’, or an
// open range ‘167–’ whose end wrapped to the next line.
bool is_page_reference(std::string_view t) {
  auto cps = detail::code_points(t);
  std::size_t i = 0;
  auto number = [&] {
    const std::size_t start = i;
    while (i < cps.size() && cps[i] >= U'0' && cps[i] <= U'9') ++i;
    if (i == start || i - start > 4) return false;
    // A note or figure suffix: ‘n’, ‘f’, ‘ff’.
    std::size_t letters = 0;
    while (i < cps.size() && letters < 2 && cps[i] >= U'a' && cps[i] <= U'z') ++i, ++letters;
    return true;
  };
  if (!number()) return false;
  if (i == cps.size()) return true;
  if (cps[i] != U'-' && cps[i] != U'\u2013') return false;
  ++i;
  return i == cps.size() || (number() && i == cps.size());
}

// How an index entry reads: a term followed by its page references
// (‘Aibo robotic dog, 153–55, 156’), or only references carried over from
// the entry above (‘68, 321n’). Trailing commas of a wrapped line are
// ignored.
struct EntryShape {
  bool term = false;        // letters before the references
  bool references = false;  // ends in at least one page reference
};

EntryShape entry_shape(std::string_view text) {
  std::string_view t = trim(text);
  while (!t.empty() && t.back() == ',') t = trim(t.substr(0, t.size() - 1));
  EntryShape shape;
  while (!t.empty()) {
    const std::size_t comma = t.rfind(", ");
    const std::string_view last = trim(comma == std::string_view::npos ? t : t.substr(comma + 2));
    if (!is_page_reference(last)) break;
    shape.references = true;
    t = comma == std::string_view::npos ? std::string_view{} : t.substr(0, comma);
  }
  shape.term = shape.references && detail::has_letter(t);
  return shape;
}

}  // namespace

bool is_numeric_cell(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty()) return false;
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '+' && c != ',' && c != '-' && c != '.') {
      return false;
    }
  }
  return digit;
}

std::size_t count_filled_cells(const CellGrid& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) n += c.empty() ? 0 : 1;
  }
  return n;
}

// A form scatters labels over a wide sparse grid; a block of two columns
// with a label and its value on every row is a key/value table and stays.
bool looks_like_form_layout(const CellGrid& cells) {
  if (cells.empty()) return false;
  if (column_count(cells) == 2 &&
      std::all_of(cells.begin(), cells.end(), [](const std::vector<std::string>& row) {
        return row.size() == 2 && !trim(row[0]).empty() && !trim(row[1]).empty();
      })) {
    return false;
  }
  std::size_t sparse = 0;
  std::size_t labels = 0;
  for (const auto& row : cells) {
    std::size_t filled = 0;
    for (const auto& c : row) filled += c.empty() ? 0 : 1;
    if (filled < 3) ++sparse;
    if (!row.empty() && is_label(trim(row[0]))) ++labels;
  }
  const float rows = static_cast<float>(cells.size());
  return column_count(cells) < 7 && static_cast<float>(sparse) / rows > 0.7f &&
         static_cast<float>(labels) / rows > 0.5f;
}

bool has_consistent_row_fill(const CellGrid& cells) {
  if (cells.size() < 3) return true;
  std::vector<std::size_t> counts;
  std::map<std::size_t, std::size_t> freq;
  for (const auto& row : cells) {
    std::size_t filled = 0;
    for (const auto& c : row) filled += c.empty() ? 0 : 1;
    counts.push_back(filled);
    ++freq[filled];
  }
  std::size_t mode = 0;
  std::size_t best = 0;
  for (const auto& [count, times] : freq) {
    if (times >= best) {
      best = times;
      mode = count;
    }
  }
  const std::size_t ncols = column_count(cells);
  const std::size_t slack = ncols >= 16 ? ncols / 4 : 2;
  const std::size_t low = slack > mode ? 0 : mode - slack;
  std::size_t consistent = 0;
  for (std::size_t c : counts) {
    if (c >= low && c <= mode + slack) ++consistent;
  }
  const float share = static_cast<float>(consistent) / static_cast<float>(cells.size());
  return ncols >= 16 ? share > 0.25f : share > 0.4f;
}

bool has_technical_value_cells(const CellGrid& cells, bool body_size_pass) {
  std::size_t non_empty = 0;
  std::size_t values = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) {
      std::string_view t = trim(c);
      if (t.empty()) continue;
      ++non_empty;
      if (is_value_cell(t)) ++values;
    }
  }
  if (non_empty == 0) return false;
  const float share = static_cast<float>(values) / static_cast<float>(non_empty);
  const std::size_t ncols = column_count(cells);
  if (!body_size_pass) return ncols >= 3 || share > 0.2f;
  if (ncols >= 3 || share > 0.3f) return true;
  if (ncols != 2) return false;
  std::size_t total = 0;
  std::size_t count = 0;
  for (std::size_t r = 1; r < cells.size(); ++r) {
    for (const auto& c : cells[r]) {
      std::string_view t = trim(c);
      if (t.empty()) continue;
      total += t.size();
      ++count;
    }
  }
  if (count == 0) return false;
  return total / count < 26;
}

namespace {

// Row `r + 1` goes on with the cell of row `r` in column `k`, as the next
// line of a wrapped cell does: it starts that cell in lower case and fills
// fewer cells than row `r`, none where row `r` leaves one empty. Lines of
// prose set side by side fill every column of both rows instead.
bool wraps_into_row_below(const CellGrid& cells, std::size_t r, std::size_t k) {
  if (r + 1 >= cells.size()) return false;
  const auto& row = cells[r];
  const auto& below = cells[r + 1];
  if (k >= below.size() || !starts_lower(below[k])) return false;
  std::size_t filled = 0;
  std::size_t filled_below = 0;
  for (std::size_t c = 0; c < below.size(); ++c) {
    const bool here = c < row.size() && !trim(row[c]).empty();
    const bool there = !trim(below[c]).empty();
    if (there && !here) return false;
    filled_below += there ? 1 : 0;
  }
  for (const auto& c : row) filled += trim(c).empty() ? 0 : 1;
  if (filled_below < filled) return true;
  // A cell of three lines or more: the row below is a line of it too when
  // it leaves cells empty that the table's rows fill.
  std::size_t widest = 0;
  for (const auto& other : cells) {
    std::size_t n = 0;
    for (const auto& c : other) n += trim(c).empty() ? 0 : 1;
    widest = std::max(widest, n);
  }
  return filled_below < widest;
}

}  // namespace

bool looks_like_prose_grid(const CellGrid& cells) {
  std::vector<std::string_view> texts;
  for (const auto& row : cells) {
    for (const auto& c : row) {
      std::string_view t = trim(c);
      if (!t.empty()) texts.push_back(t);
    }
  }
  const std::size_t n = texts.size();
  if (n <= 3) return false;
  const float fn = static_cast<float>(n);

  // Lines of prose that break a word at their end with a hyphen. A cell
  // that wraps on into the row below is a table's cell broken over two
  // lines.
  std::size_t hyphenated = 0;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    for (std::size_t k = 0; k < cells[r].size(); ++k) {
      std::string_view t = trim(cells[r][k]);
      if (t.size() < 2 || t.back() != '-') continue;
      auto cps = detail::code_points(t.substr(0, t.size() - 1));
      if (cps.empty() || !detail::is_alphabetic(cps.back())) continue;
      if (wraps_into_row_below(cells, r, k)) continue;
      ++hyphenated;
    }
  }
  if (static_cast<float>(hyphenated) / fn > 0.03f) return true;

  const std::size_t rows = cells.size();
  const std::size_t ncols = column_count(cells);
  if (rows >= 11 && rows * ncols > 0 &&
      1.0f - fn / static_cast<float>(rows * ncols) > 0.55f) {
    return true;
  }

  std::size_t spaced = 0;
  for (auto t : texts) spaced += is_letter_spaced(t) ? 1 : 0;
  if (spaced >= 1 && static_cast<float>(spaced) / fn > 0.08f) return true;

  std::size_t long_cells = 0;
  std::size_t total = 0;
  for (auto t : texts) {
    total += t.size();
    if (t.size() > 60) ++long_cells;
  }
  const float long_share = static_cast<float>(long_cells) / fn;
  if (long_share > 0.3f) return true;
  if (long_share > 0.2f && static_cast<float>(total) / fn > 40.0f) return true;
  return looks_like_column_prose(cells) || carries_sentences_down(cells);
}

bool looks_like_entry_columns(const CellGrid& cells) {
  const std::size_t rows = cells.size();
  const std::size_t ncols = column_count(cells);
  if (rows < 4 || ncols < 2) return false;
  std::size_t main = 0;
  for (std::size_t c = 0; c < ncols; ++c) {
    std::size_t filled = 0;
    std::size_t terms = 0;
    std::size_t shaped = 0;
    for (const auto& row : cells) {
      std::string_view t = c < row.size() ? trim(row[c]) : std::string_view{};
      if (t.empty()) continue;
      ++filled;
      const EntryShape shape = entry_shape(t);
      terms += shape.term ? 1 : 0;
      // A wrapped entry ends where its line breaks: after a comma, a colon
      // or a hyphen.
      const char last = t.back();
      shaped += shape.references || last == ',' || last == ':' || last == '-' ? 1 : 0;
    }
    if (2 * filled < rows) continue;
    // Every well-filled column holds the same kind of entry: a term with
    // its page references, or the wrapped lines of one.
    if (2 * terms < filled || 10 * shaped < 7 * filled) return false;
    ++main;
  }
  return main >= 2;
}

}  // namespace tarnwick::pdf::tables
