#include "pdf/tables/format.hpp"

#include <algorithm>
#include <utility>
#include <string_view>

#include "pdf/interpret/item_text.hpp"
#include "pdf/tables/table_text.hpp"

namespace tarnwick::pdf::tables {
namespace {

using detail::trim;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A page number or code: ‘12’, ‘A-12’, ‘IV2’; not ‘12345’, ‘iv’ or ‘A-B’.
bool is_code_token(std::string_view t) {
  if (t.empty() || t.size() > 8) return false;
  std::size_t digits = 0;
  bool only_digits = true;
  bool code_chars = true;
  for (char c : t) {
    if (is_digit(c)) {
      ++digits;
    } else {
      only_digits = false;
      if (c != '-' && !(c >= 'A' && c <= 'Z')) code_chars = false;
    }
  }
  if (only_digits) return digits <= 4;
  return code_chars && digits > 0;
}

bool is_dot_leader_cell(std::string_view t) {
  std::size_t dots = 0;
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = detail::next_code_point(t, i);
    if (c == U'.') {
      ++dots;
    } else if (!detail::is_white_space(c)) {
      return false;
    }
  }
  return dots >= 3;
}

// ‘(1) …’, ‘() …’, ‘1) …’, ‘Note: …’, ‘Notes: …’, ‘Source: …’, ‘Sources: …’.
bool is_note_row(const std::vector<std::string>& row) {
  if (row.empty()) return false;
  std::string_view f = trim(row[0]);
  if (!f.empty() && f[0] == '(') {
    std::size_t i = 1;
    while (i < f.size() && is_digit(f[i])) ++i;
    if (i < f.size() && f[i] == ')') return true;
  }
  std::size_t i = 0;
  while (i < f.size() && is_digit(f[i])) ++i;
  if (i > 0 && i < f.size() && f[i] == ')') return true;
  std::string lower = detail::to_lower(f);
  std::string_view l = lower;
  return l.starts_with("note:") || l.starts_with("notes:") || l.starts_with("source:") ||
         l.starts_with("sources:");
}

bool is_numeric_cell(std::string_view t) {
  for (char c : t) {
    if (!is_digit(c) && c != ',' && c != '-' && c != '.' && c != ' ') return false;
  }
  return true;
}

// The first letter or digit of `t` is an upper-case letter.
bool starts_upper(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = detail::next_code_point(t, i);
    if (detail::is_alphabetic(c)) return detail::is_uppercase(c);
    if (detail::is_numeric_property(c)) return false;
  }
  return false;
}

// A "|" in a cell would end the cell and shift every later column; a line
// break would end the row. Both are written so the row stays one row; a tab
// of the text layer is the space between two words.
void append_cell_text(std::string& out, std::string_view cell) {
  for (char c : cell) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += ' ';
    } else {
      out += c;
    }
  }
}

std::string list_form(const DetectedTable& table) {
  std::string out;
  for (const auto& row : table.cells) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    std::size_t last = row.size();
    for (std::size_t j = 0; j < row.size(); ++j) {
      cells.emplace_back(trim(row[j]));
      if (!cells.back().empty()) last = j;
    }
    if (last == row.size()) continue;
    auto pieces = detail::split_white_space(cells[last]);
    bool code = !pieces.empty();
    for (auto p : pieces) code = code && is_code_token(p);
    std::vector<std::string> body;
    std::string code_text;
    if (code && last > 0) {
      body.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(last));
      code_text = cells[last];
    } else {
      body.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      code = false;
    }
    std::string text;
    for (const auto& b : first_non_leader_cell(body)) {
      if (!text.empty()) text += ' ';
      text += b;
    }
    if (text.empty() && !code) continue;
    out += text;
    if (code) {
      if (!text.empty()) out += '\t';
      out += code_text;
    }
    out += '\n';
  }
  return out;
}

// The text of a cell on either side of the dot leaders in it, which run
// from a label to the next column (a price list or a register set with
// leaders): the first run of dots and spaces with four dots or more.
// Without one, the whole text is before it.
std::pair<std::string, std::string> split_at_leaders(std::string_view t) {
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '.' && t.substr(i, 3) != kEllipsis) {
      ++i;
      continue;
    }
    std::size_t end = i;
    std::size_t dots = 0;
    while (end < t.size()) {
      if (t[end] == '.') {
        ++dots;
        ++end;
      } else if (t.substr(end, 3) == kEllipsis) {
        dots += 3;
        end += 3;
      } else if (t[end] == ' ') {
        ++end;
      } else {
        break;
      }
    }
    if (dots < 4) {
      i = end;
      continue;
    }
    std::size_t cut = i;
    // The stop that ends an abbreviation of stops (‘S.A.’) stays with it; a
    // stop after a plain word (‘Robbery. . . .’) is the leaders' first.
    if (t[cut] == '.') {
      const std::size_t word = t.substr(0, cut).find_last_of(' ');
      const std::size_t from = word == std::string_view::npos ? 0 : word + 1;
      if (t.substr(from, cut - from).find('.') != std::string_view::npos) ++cut;
    }
    return {std::string(trim(t.substr(0, cut))), std::string(trim(t.substr(end)))};
  }
  return {std::string(t), std::string()};
}

bool starts_lower(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = detail::next_code_point(t, i);
    if (detail::is_alphabetic(c)) return !detail::is_uppercase(c);
    if (!detail::is_white_space(c)) return false;
  }
  return false;
}

// The cells freed of their leaders. Text after the leaders of a row's
// label came from its next line: the first line of a label that wraps into
// the next row (whose label goes on in lower case) moves there; other text
// (a note mark) stays with the label, one space after it.
void drop_leaders(std::vector<std::vector<std::string>>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool values = std::any_of(rows[r].begin() + (rows[r].empty() ? 0 : 1), rows[r].end(),
                                    [](const std::string& c) { return !c.empty(); });
    for (std::size_t j = 0; j < rows[r].size(); ++j) {
      auto [before, after] = split_at_leaders(rows[r][j]);
      while (!after.empty()) {
        auto [more, rest] = split_at_leaders(after);
        if (j == 0 && values && rest.empty() && detail::has_letter(more) && r + 1 < rows.size() &&
            !rows[r + 1].empty() && starts_lower(rows[r + 1][0])) {
          rows[r + 1][j] = more + ' ' + rows[r + 1][j];
          break;
        }
        if (!before.empty() && !more.empty()) before += ' ';
        before += more;
        after = std::move(rest);
      }
      rows[r][j] = std::move(before);
    }
  }
}

// The columns of the rows as a reader takes them. A column empty in every
// row is a gap between the grid's edges, not a column of the table. Two
// first columns that never hold text in the same row are one label column
// split where its labels start at different places (names set under a
// centred or indented head): they become one. A table whose text reads
// right to left begins at its right: its columns are written from there.
void arrange_columns(std::vector<std::vector<std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  auto filled = [&](std::size_t j) {
    std::size_t n = 0;
    for (const auto& row : rows) n += j < row.size() && !row[j].empty() ? 1 : 0;
    return n;
  };
  auto erase_column = [&](std::size_t j) {
    for (auto& row : rows) {
      if (j < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(j));
    }
    --width;
  };
  for (std::size_t j = width; j-- > 0;) {
    if (width > 2 && filled(j) == 0) erase_column(j);
  }
  // A label holds a word: figures with a currency sign or in brackets are
  // values.
  auto label_cell = [](const std::string& c) {
    if (c.empty()) return true;
    std::size_t letters = 0;
    for (char32_t ch : detail::code_points(c)) letters += detail::is_alphabetic(ch) ? 1 : 0;
    return letters >= 2;
  };
  // A second column that holds the ends of some first-column labels (a
  // word set apart after a name, going on in lower case) and perhaps the
  // labels that start further right, in fewer rows than the first, belongs
  // to the first.
  while (width > 2 && filled(0) > 0 && filled(1) > 0) {
    bool apart = true;
    bool tails = true;
    std::size_t both = 0;
    std::size_t any = 0;
    for (const auto& row : rows) {
      if (row.size() < 2) continue;
      const bool labels = label_cell(row[0]) && label_cell(row[1]);
      apart = apart && (row[0].empty() || row[1].empty()) && labels;
      const bool pair = !row[0].empty() && !row[1].empty();
      tails = tails && labels && (!pair || starts_lower(row[1]));
      both += pair ? 1 : 0;
      any += !row[0].empty() || !row[1].empty() ? 1 : 0;
    }
    if (!apart && !(tails && 2 * both < any)) break;
    for (auto& row : rows) {
      if (row.size() < 2) continue;
      if (row[0].empty()) {
        row[0] = std::move(row[1]);
      } else if (!row[1].empty()) {
        row[0] += ' ';
        row[0] += row[1];
      }
      row.erase(row.begin() + 1);
    }
    --width;
  }
  std::size_t rtl = 0;
  std::size_t ltr = 0;
  for (const auto& row : rows) {
    for (const auto& c : row) {
      for (char32_t ch : detail::code_points(c)) {
        rtl += detail::is_rtl_char(ch) ? 1 : 0;
        ltr += detail::is_ltr_letter(ch) ? 1 : 0;
      }
    }
  }
  if (rtl > ltr) {
    for (auto& row : rows) std::reverse(row.begin(), row.end());
  }
}

std::string pipe_form(const DetectedTable& table) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> notes;
  for (std::size_t r = 0; r < table.cells.size(); ++r) {
    const auto& row = table.cells[r];
    const std::size_t n = row.size();
    std::vector<std::string> trimmed;
    trimmed.reserve(n);
    std::size_t cur = 0;
    for (const auto& c : row) {
      trimmed.emplace_back(trim(c));
      if (!trimmed.back().empty()) ++cur;
    }
    if (cur == 0) continue;
    auto as_line = [&trimmed] {
      std::string line;
      for (const auto& t : trimmed) {
        if (t.empty()) continue;
        if (!line.empty()) line += ' ';
        line += t;
      }
      return line;
    };
    if (is_note_row(row)) {
      notes.push_back(as_line());
      continue;
    }
    const std::string& f = trimmed[0];
    std::vector<const std::string*> others;
    for (std::size_t j = 1; j < n; ++j) {
      if (!trimmed[j].empty()) others.push_back(&trimmed[j]);
    }
    const std::size_t k = others.size();
    const bool single_short = k == 0 || (k == 1 && others[0]->size() < 6);
    bool numeric = false;
    if (k >= 2) {
      std::size_t total = 0;
      std::size_t nums = 0;
      for (const auto* o : others) {
        total += o->size();
        if (is_numeric_cell(*o)) ++nums;
      }
      float mean = static_cast<float>(total) / static_cast<float>(k);
      numeric = mean <= 10.0f && nums > k / 2;
    }
    bool header_like = false;
    bool continuation = false;
    if (f.empty()) {
      if (n >= 4 && k == n - 1) {
        std::size_t upper = 0;
        for (const auto* o : others) {
          if (starts_upper(*o)) ++upper;
        }
        header_like = upper + 1 >= k;
      }
      continuation = !single_short && !numeric && !header_like && rows.size() >= 2;
    }
    std::size_t first_count = n;
    if (!rows.empty()) {
      first_count = 0;
      for (const auto& c : rows[0]) {
        if (!c.empty()) ++first_count;
      }
    }
    const std::size_t threshold =
        first_count >= 5 ? first_count / 2 : (first_count == 0 ? 0 : first_count - 1);
    std::size_t last_count = 0;
    if (!rows.empty()) {
      for (const auto& c : rows.back()) {
        if (!c.empty()) ++last_count;
      }
    }
    const bool table_shaped = rows.size() < 2 || cur > threshold || numeric || header_like ||
                              (!rows.empty() && last_count <= cur);
    bool append;
    if (table_shaped) {
      append = !continuation;
    } else {
      append = single_short && k == 1 && !continuation;
    }
    const bool label = r < table.label_rows.size() && table.label_rows[r];
    if (append || rows.empty() || table.ruled_rows || label) {
      rows.push_back(std::move(trimmed));
      continue;
    }
    // Under a note, a line that no row of the table would take goes on
    // with the note: a wrapped note is no wrapped cell of the last row.
    if (!notes.empty()) {
      notes.push_back(as_line());
      continue;
    }
    auto& target = rows.back();
    for (std::size_t j = 0; j < n && j < target.size(); ++j) {
      if (trimmed[j].empty()) continue;
      text::join_wrapped_line(target[j], trimmed[j]);
    }
  }
  std::string out;
  if (rows.empty()) {
    // A grid of notes alone is text, not a table: its notes are written as
    // lines so that the text the grid took stays in the output.
    for (const auto& line : notes) {
      out += line;
      out += '\n';
    }
    return out;
  }
  drop_leaders(rows);
  arrange_columns(rows);
  const std::size_t width = rows[0].size();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += '|';
    for (const auto& c : rows[r]) {
      append_cell_text(out, c);
      out += '|';
    }
    out += '\n';
    if (r == 0) {
      out += '|';
      for (std::size_t j = 0; j < width; ++j) out += "---|";
      out += '\n';
    }
  }
  if (!notes.empty()) {
    out += '\n';
    for (const auto& line : notes) {
      out += line;
      out += '\n';
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> first_non_leader_cell(const std::vector<std::string>& cells) {
  std::vector<std::string> out;
  for (const auto& c : cells) {
    if (c.empty() || is_dot_leader_cell(c)) continue;
    out.push_back(c);
  }
  return out;
}

std::string format_table(const DetectedTable& table) {
  if (table.cells.empty() || table.cells[0].empty()) return {};
  return table.list_like ? list_form(table) : pipe_form(table);
}

}  // namespace tarnwick::pdf::tables
