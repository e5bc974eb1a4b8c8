/*
 * Turns lines of the dialect into values of the core document model. Table reading takes an
 * optional caption line and the run of pipe lines after it. Header names stay plain strings, while
 * the cells of data rows are cut at "<br>" into paragraphs, and each piece goes to the inline
 * reader, which separates plain text from links. Formula and comment lines go through the pattern
 * matchers first, and the matched groups are then copied and adjusted. No state is kept between
 * calls.
 */
#include "markdown/line_readers.hpp"

#include <algorithm>
#include <utility>

#include "markdown/dialect_patterns.hpp"
#include "markdown/line_text.hpp"

namespace tarnwick::markdown {

namespace {

bool is_table_line(std::string_view line) { return !line.empty() && line[0] == '|'; }

// "| --- | :---: |": pipes at both ends, and between them pieces of "-", ":"
// and blanks, each with at least one "-".
bool is_delimiter_row(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() != '|' || t.back() != '|') return false;
  // All pipes at either end are dropped, not just one, so "|| --- ||" passes too, while an empty
  // piece further in, as in "| --- || --- |", fails the test below.
  std::size_t b = t.find_first_not_of('|');
  if (b == std::string_view::npos) return false;  // only pipes: one empty piece
  std::size_t e = t.find_last_not_of('|');
  std::string_view rest = t.substr(b, e - b + 1);
  std::size_t start = 0;
  while (true) {
    std::size_t bar = rest.find('|', start);
    std::string_view piece =
        trim(rest.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (piece.empty() || piece.find_first_not_of("-: ") != std::string_view::npos ||
        piece.find('-') == std::string_view::npos) {
      return false;
    }
    if (bar == std::string_view::npos) return true;
    start = bar + 1;
  }
}

std::vector<core::IrCell> parse_row(std::string_view line) {
  std::vector<core::IrCell> row;
  for (const std::string& cell : split_table_row(line)) row.push_back(parse_cell_text(cell));
  return row;
}

}  // namespace

TableBlock parse_table_block(std::span<const std::string_view> lines, bool first_row_as_header) {
  TableBlock out;
  std::size_t i = 0;
  if (!lines.empty() && lines[0].size() >= 4 && starts_with(lines[0], "### ")) {
    out.table.caption = std::string(lines[0].substr(4));
    i = 1;
  }
  std::optional<std::string_view> first_row;
  std::vector<std::string_view> data;
  bool delimiter_seen = false;
  for (; i < lines.size() && is_table_line(lines[i]); ++i) {
    // The first pipe line is taken as it is, even if it looks like a delimiter row. After it, the
    // first delimiter row found is dropped and later ones count as data.
    if (!first_row) {
      first_row = lines[i];
    } else if (!delimiter_seen && is_delimiter_row(lines[i])) {
      delimiter_seen = true;
    } else {
      data.push_back(lines[i]);
    }
  }
  out.consumed = i;

  core::IrTable& t = out.table;
  // With the flag set, the first pipe line stays in the data as row 0 and the headers are
  // generated from its cell count, with 1 as the minimum. A caption with no pipe line after it
  // still gets one empty row.
  if (first_row_as_header) {
    std::vector<core::IrCell> first;
    if (first_row) first = parse_row(*first_row);
    t.headers = core::default_column_names(std::max<std::size_t>(first.size(), 1));
    t.rows.push_back(std::move(first));
    t.synthetic_headers = true;
  } else if (first_row) {
    for (const std::string& cell : split_table_row(*first_row)) {
      t.headers.push_back(unescape_pipes(cell));
    }
  }
  t.rows.reserve(t.rows.size() + data.size());
  for (std::string_view line : data) t.rows.push_back(parse_row(line));
  return out;
}

std::vector<std::string> split_table_row(std::string_view line) {
  std::string_view s = trim(line);
  if (!s.empty() && s.front() == '|') s.remove_prefix(1);
  if (!s.empty() && s.back() == '|') s.remove_suffix(1);
  std::vector<std::string> cells;
  std::string cell;
  auto finish = [&] {
    // trim works on cell itself, so the new string has to be made before cell is cleared for
    // reuse.
    cells.emplace_back(trim(cell));
    cell.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // The escape is tested before the plain pipe, so "| a\|b | c |" gives the two cells "a|b" and
    // "c".
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == '|') {
      cell.push_back('|');
      ++i;
    } else if (c == '|') {
      finish();
    } else {
      cell.push_back(c);
    }
  }
  // The closing pipe is gone by now, so the last cell is still open here. A lone "|" arrives with
  // nothing collected and gives one empty cell.
  finish();
  return cells;
}

core::IrCell parse_cell_text(std::string_view text) {
  core::IrCell cell;
  std::size_t start = 0;
  while (true) {
    std::size_t br = text.find("<br>", start);
    // npos as the length means up to the end of the text. "a<br>" gives "a" and then an empty
    // piece, so a trailing break becomes an empty paragraph.
    std::string_view piece = text.substr(start, br == std::string_view::npos ? br : br - start);
    cell.content.push_back(core::IrParagraph{parse_inlines(piece)});
    if (br == std::string_view::npos) break;
    start = br + 4;
  }
  return cell;
}

std::vector<core::IrInline> parse_inlines(std::string_view text) {
  std::vector<core::IrInline> out;
  if (text.empty()) {
    out.emplace_back(std::string());
    return out;
  }
  InlineLinkScanner scanner(text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // pos goes from one match's end to the next call, so it meets the scanner's rule that the
    // offset must not decrease. "see [a](b)." gives the text "see ", the link and the text ".".
    std::optional<InlineLinkScanner::Match> m = scanner.next(pos);
    if (!m) {
      out.emplace_back(std::string(text.substr(pos)));
      break;
    }
    if (m->begin > pos) out.emplace_back(std::string(text.substr(pos, m->begin - pos)));
    out.emplace_back(core::IrHyperlink{std::string(m->display), std::string(m->target), std::nullopt});
    pos = m->end;
  }
  return out;
}

std::optional<core::IrFormula> parse_formula_line(std::string_view line, bool human) {
  std::optional<FormulaMatch> m = human ? match_formula_human(line) : match_formula_compact(line);
  if (!m) return std::nullopt;
  // Both patterns make this group start with "=" and hold at least one more character, so the cut
  // is in range and leaves a non-empty formula.
  return core::IrFormula{std::string(m->cell_ref), std::string(m->formula.substr(1))};
}

std::optional<core::IrComment> parse_comment_line(std::string_view line) {
  std::optional<CommentMatch> m = match_comment(line);
  if (!m) return std::nullopt;
  // A missing author becomes an empty string. The id is copied without unescaping.
  return core::IrComment{std::string(m->id), m->author ? unescape_pipes(*m->author) : std::string(),
                         unescape_pipes(m->text)};
}

std::string unescape_pipes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
      out.push_back('|');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace tarnwick::markdown
