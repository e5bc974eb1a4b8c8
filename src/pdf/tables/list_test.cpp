/*
 * Decides from cell texts alone whether a grid is a list, an index or a table of contents. Small
 * helpers judge one text at a time; the public functions count the hits over rows or columns and
 * hold the count against a share or a minimum. looks_like_list_or_toc falls back on
 * has_dot_leaders, and the two list tests share is_item_marker. Nothing is kept between calls, so
 * the tests can run in any order.
 */
#include "pdf/tables/list_test.hpp"

#include <algorithm>
#include <string_view>

#include "pdf/tables/params.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

using detail::trim;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ‘12’, ‘A-7’ (digits, "-" and capitals with a digit) or ‘12, 15, 102’.
bool is_reference_cell(std::string_view t) {
  if (t.empty()) return false;
  bool digit = false;
  bool plain = true;
  for (char c : t) {
    if (is_digit(c)) {
      digit = true;
    } else if (c != '-' && !(c >= 'A' && c <= 'Z')) {
      plain = false;
      break;
    }
  }
  // A text without a digit, such as ‘A-B’, goes on to the list form and fails there at its first
  // letter. ‘12345’ passes here: the limit of four digits binds only the comma-separated form
  // below.
  if (plain && digit) return true;
  std::size_t start = 0;
  while (true) {
    std::size_t at = t.find(", ", start);
    std::string_view part = t.substr(start, at == std::string_view::npos ? t.npos : at - start);
    if (part.empty() || part.size() > 4) return false;
    for (char c : part) {
      if (!is_digit(c)) return false;
    }
    if (at == std::string_view::npos) return true;
    start = at + 2;
  }
}

// Dots are weighed against the length in bytes, so wide gaps disqualify: ‘. . . .’ has 4 dots in 7
// bytes and passes (7 / 2 is 3), while 3 dots spread over 7 bytes fail.
bool is_leader_only_cell(std::string_view t) {
  if (t.empty()) return false;
  std::size_t dots = 0;
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = detail::next_code_point(t, i);
    if (c == U'.') {
      ++dots;
    } else if (!detail::is_white_space(c)) {
      return false;
    }
  }
  return dots >= 3 && dots > t.size() / 2;
}

bool is_trailing_leader_cell(std::string_view t) {
  std::size_t end = t.size();
  std::size_t run = 0;
  while (run < end && t[end - 1 - run] == '.') ++run;
  // A cell of dots alone must leave here: with `run` equal to `end`, the index on the next line
  // would wrap around.
  if (run < 3 || run == end) return false;
  if (t[end - run - 1] != ' ') return false;
  return detail::has_letter(trim(t.substr(0, end - run)));
}

// ‘1.2’, ‘3.1.4.’: 2 to 6 parts of 1 to 3 digits once trailing dots are gone.
bool is_section_number(std::string_view t) {
  while (!t.empty() && t.back() == '.') t.remove_suffix(1);
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t at = t.find('.', start);
    std::string_view part = t.substr(start, at == std::string_view::npos ? t.npos : at - start);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (!is_digit(c)) return false;
    }
    ++parts;
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  // A lone number is no section number: ‘3.’ loses its dot and leaves one part, ‘3.1.4.’ leaves
  // three.
  return parts >= 2 && parts <= 6;
}

bool all_digits_pieces(std::string_view t) {
  auto pieces = detail::split_white_space(t);
  if (pieces.empty()) return false;
  for (auto p : pieces) {
    for (char c : p) {
      if (!is_digit(c)) return false;
    }
  }
  return true;
}

// In ‘Wages .... 7’ the dots are found at 6, the fourth is skipped, ‘7’ is the number and ‘Wages ’
// the label. The label may be missing, but one without a letter fails, as in ‘12 ... 7’.
bool is_dot_leader_cell(std::string_view t) {
  std::size_t p = t.find("...");
  if (p == std::string_view::npos) return false;
  if (p != 0 && t[p - 1] != ' ') return false;
  std::string_view after = t.substr(p + 3);
  while (!after.empty() && after.front() == '.') after.remove_prefix(1);
  if (after.empty() || after.front() != ' ') return false;
  std::string_view num = trim(after);
  if (num.empty()) return false;
  bool digit = false;
  for (char c : num) {
    if (is_digit(c)) {
      digit = true;
    } else if (c != ' ' && c != '$' && c != ',' && c != '-' && c != '.') {
      return false;
    }
  }
  if (!digit) return false;
  std::string_view before = t.substr(0, p);
  return before.empty() || detail::has_letter(before);
}

}  // namespace

bool has_dot_leaders(const CellGrid& cells) {
  std::size_t non_empty = 0;
  std::size_t leaders = 0;
  for (const auto& row : cells) {
    for (const auto& cell : row) {
      std::string_view t = trim(cell);
      if (t.empty()) continue;
      ++non_empty;
      if (is_dot_leader_cell(t)) ++leaders;
    }
  }
  // The minimum of four also keeps an all-empty grid from dividing by zero.
  return non_empty >= 4 &&
         static_cast<float>(leaders) / static_cast<float>(non_empty) >= 0.25f;
}

bool looks_like_list_or_toc(const CellGrid& cells) {
  const std::size_t n = cells.size();
  if (n == 0) return false;

  std::size_t counted = 0;
  for (const auto& row : cells) {
    bool reference = false;
    bool leader = false;
    bool letters_before = false;
    for (const auto& cell : row) {
      std::string_view t = trim(cell);
      if (t.empty()) continue;
      if (is_reference_cell(t)) reference = true;
      if (is_trailing_leader_cell(t)) leader = true;
      // Dots in a cell of their own lead from words only if an earlier cell of the row held a
      // letter.
      if (is_leader_only_cell(t) && letters_before) leader = true;
      if (detail::has_letter(t)) letters_before = true;
    }
    if (reference && leader) ++counted;
  }
  // The share is of all rows, blank ones included: 2 of 6 pass, 1 of 4 does not.
  if (static_cast<float>(counted) / static_cast<float>(n) >= 0.3f) return true;

  if (has_dot_leaders(cells)) return true;

  if (n < 4 || cells[0].size() < 2) return false;
  std::size_t outline = 0;
  for (const auto& row : cells) {
    for (const auto& cell : row) {
      std::string_view t = trim(cell);
      if (t.empty()) continue;
      auto pieces = detail::split_white_space(t);
      if (!pieces.empty() && is_section_number(pieces[0])) ++outline;
      // Only the row's first filled cell may carry the section number.
      break;
    }
  }
  // The first row sets which column is last; the check above for two cells keeps this from
  // wrapping. Shorter rows are skipped below.
  const std::size_t k = cells[0].size() - 1;
  std::size_t examined = 0;
  std::size_t numeric = 0;
  for (const auto& row : cells) {
    if (row.size() <= k) continue;
    std::string_view t = trim(row[k]);
    if (t.empty()) continue;
    ++examined;
    if (all_digits_pieces(t)) ++numeric;
  }
  // Outline numbers are measured against all rows, page numbers only against filled last cells.
  // With 5 rows, 3 section numbers give 0.6 and pass; 3 numeric cells of 4 filled give 0.75 and
  // pass.
  return examined >= 3 &&
         static_cast<float>(outline) / static_cast<float>(n) >= 0.6f &&
         static_cast<float>(numeric) / static_cast<float>(examined) >= 0.7f;
}

namespace {

bool is_roman_letter(char c) {
  switch (c) {
    case 'i': case 'v': case 'x': case 'l': case 'I': case 'V': case 'X': case 'L':
      return true;
    default:
      return false;
  }
}

// The whole text is one item marker: ‘1.’, ‘12)’, ‘a.’, ‘B)’, ‘iv.’, ‘(3)’,
// ‘(c)’, ‘(xii)’ or a bullet.
bool is_item_marker(std::string_view t) {
  for (std::string_view bullet : {"•", "●", "○", "◦", "▪", "■", "-", "–", "*"}) {
    if (t == bullet) return true;
  }
  if (t.size() < 2) return false;
  std::string_view body;
  if (t.front() == '(' && t.back() == ')') {
    body = t.substr(1, t.size() - 2);
  } else if (t.back() == '.' || t.back() == ')') {
    body = t.substr(0, t.size() - 1);
  } else {
    return false;
  }
  // An empty body, as in ‘()’, would leave both flags below true. Five characters still admit
  // ‘xviii’.
  if (body.empty() || body.size() > 5) return false;
  bool digits = true;
  bool roman = true;
  for (char c : body) {
    digits = digits && is_digit(c);
    roman = roman && is_roman_letter(c);
  }
  const bool letter = body.size() == 1 && ((body[0] >= 'a' && body[0] <= 'z') ||
                                          (body[0] >= 'A' && body[0] <= 'Z'));
  // ‘123.’ is a marker, ‘2024.’ is not. A single letter covers ‘c.’, which the roman set leaves
  // out.
  return (digits && body.size() <= 3) || roman || letter;
}

}  // namespace

// Every row with text must fit an accepted shape; the first misfit rejects the whole grid.
bool looks_like_hanging_list(const CellGrid& cells) {
  std::size_t markers = 0;
  for (const auto& row : cells) {
    if (row.size() < 2 || row.size() > kTables.list_columns) return false;
    std::vector<std::size_t> filled;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (!trim(row[k]).empty()) filled.push_back(k);
    }
    if (filled.empty()) continue;
    const std::string_view first = trim(row[filled.front()]);
    if (filled.size() == 1) {
      // A line of an item's text under the item (no marker of its own), or
      // an item whose marker joined its text (one level of a nested list).
      const std::size_t space = first.find(' ');
      // ‘a. Scope’ counts in any column, the first included; other lone text passes only outside
      // the first column, and adds no marker.
      if (space != std::string_view::npos && is_item_marker(first.substr(0, space)) &&
          detail::has_letter(first.substr(space))) {
        ++markers;
      } else if (filled.front() == 0) {
        return false;
      }
      continue;
    }
    // A marker and the item's text in the cell right after it, each level
    // of a nested list setting its markers in a column of its own.
    if (filled.size() != 2 || filled[1] != filled[0] + 1) return false;
    // The text needs a letter, so ‘1.’ beside ‘250’ rejects the grid.
    if (!is_item_marker(first) || !detail::has_letter(row[filled[1]])) return false;
    ++markers;
  }
  return markers >= 2;
}

// Judges each column by itself: one filled cell that is not a marker, a space and words, such as a
// wrapped line, rules its column out but not the others.
bool looks_like_lists_side_by_side(const CellGrid& cells) {
  if (cells.size() < 3) return false;
  std::size_t width = 0;
  for (const auto& row : cells) width = std::max(width, row.size());
  if (width > kTables.list_columns) return false;
  std::size_t lists = 0;
  for (std::size_t c = 0; c < width; ++c) {
    std::size_t items = 0;
    bool all_items = true;
    // Below the first row, which may head the lists.
    for (std::size_t r = 1; r < cells.size() && all_items; ++r) {
      // Rows may differ in length; a missing cell reads as empty and is passed over.
      std::string_view t = c < cells[r].size() ? trim(cells[r][c]) : std::string_view{};
      if (t.empty()) continue;
      const std::size_t space = t.find(' ');
      all_items = space != std::string_view::npos && is_item_marker(t.substr(0, space)) &&
                  detail::has_letter(t.substr(space));
      ++items;
    }
    lists += all_items && items >= kTables.side_list_items ? 1 : 0;
  }
  return lists >= 2;
}

}  // namespace tarnwick::pdf::tables
