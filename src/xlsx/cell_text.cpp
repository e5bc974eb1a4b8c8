/*
 * Works out the text a worksheet cell displays and records it for the sheet. display_text makes
 * the choice for both entry points: it either appends new text or names which of the cell's own
 * texts to use. cell_text returns that as a string, while cell_display_text adds an entry whose
 * span points into the sheet's own bytes where possible and into the shared text buffer otherwise.
 * Numbers are parsed to decide on formatting; a value that is not formatted keeps its stored
 * spelling.
 */
#include "xlsx/cell_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/text.hpp"
#include "csv/csv_document.hpp"

namespace tarnwick::xlsx {
namespace {

// Folds ASCII capitals in `a` alone, so `b` must be given in lower case.
bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != b[i]) return false;
  }
  return true;
}

// Unicode white space trimmed from both ends; text that starts and ends with
// a visible ASCII character is returned as it is without decoding.
std::string_view trim_ws(std::string_view text) {
  if (text.empty()) return text;
  // Bytes from 0x80 up may belong to a non-ASCII space such as U+00A0, so they take the decoding
  // path.
  auto plain = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; };
  if (plain(text.front()) && plain(text.back())) return text;
  return core::trim_unicode_white_space(text);
}

// The size of a cell's text for its span, with kPlain when it holds nothing
// that the writers escape; the text was just read, so the scan is cheap.
std::uint32_t span_size(std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  // The size shares its 32 bits with the kPlain flag. Empty text does not get the flag.
  if (text.empty() || core::find_byte_of(text, 0, '|', '"', '\\', 0x20) != text.size()) return size;
  return size | TextSpan::kPlain;
}

}  // namespace

// Takes the whole of `t` or nothing, so callers trim first. "5.", ".5" and "1e3" are numbers; ".",
// "1e" and "0x1F" are not.
std::optional<double> parse_cell_number(std::string_view t) {
  if (t.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = t;
  // from_chars refuses a leading '+', so the sign is taken off here and applied at the end. A
  // second sign, as in "+-5", then fails the digit check.
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (ieq(body, "inf") || ieq(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (ieq(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Check the shape first: from_chars accepts forms the cell grammar does not.
  std::size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  bool exp_negative = false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) exp_negative = body[i++] == '-';
    std::size_t exp_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), v,
                             std::chars_format::general);
  // One error code covers results too large and too small, and `v` is left unchanged, so the
  // exponent's sign picks the value: "1e999" gives infinity, "1e-999" gives 0.
  if (res.ec == std::errc::result_out_of_range) {
    v = exp_negative ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

// Which of the cell's own texts its display text is, or Written when the
// text was appended to `out` instead.
enum class DisplayFrom { Written, Value, Inline };

static DisplayFrom display_text(std::string& out, const RawCell& cell, const WorkbookContext& ctx,
                                bool style_aware) {
  if (cell.cell_type) {
    const std::string& type = *cell.cell_type;
    if (type == "b") {
      out += trim_ws(cell.value_text()) == "1" ? "true" : "false";
      return DisplayFrom::Written;
    }
    if (type == "e" || type == "str") return DisplayFrom::Value;
    if (type == "s") {
      auto index = parse_unsigned(trim_ws(cell.value_text()));
      // An index that is malformed or past the table falls back to the raw value text.
      if (!index || *index >= ctx.shared_strings.size()) return DisplayFrom::Value;
      out += ctx.shared_strings.at(static_cast<std::size_t>(*index));
      return DisplayFrom::Written;
    }
    if (type == "inlineStr") return DisplayFrom::Inline;
  }
  // Cells with no type or another type are handled as possible numbers. A blank value displays as
  // nothing.
  std::string_view trimmed = trim_ws(cell.value_text());
  if (trimmed.empty()) return DisplayFrom::Written;
  auto number = parse_cell_number(trimmed);
  const CellNumberFormat* format =
      number ? ctx.styles.format_for_style(cell.style.value_or(0)) : nullptr;
  // Dates and times are formatted in both modes, because their stored form is a bare serial
  // number. Other formats apply when style_aware is set and the kind is not General; otherwise the
  // value goes out as stored, untrimmed.
  if (format == nullptr ||
      (!format->is_date_or_time() &&
       (!style_aware || format->kind == CellNumberFormat::Kind::General))) {
    return DisplayFrom::Value;
  }
  out += format_value(*number, *format, ctx.date1904);
  return DisplayFrom::Written;
}

std::string cell_text(const RawCell& cell, const WorkbookContext& ctx, bool style_aware) {
  std::string out;
  switch (display_text(out, cell, ctx, style_aware)) {
    case DisplayFrom::Value: return std::string(cell.value_text());
    case DisplayFrom::Inline: return std::string(cell.inline_text_view());
    case DisplayFrom::Written: break;
  }
  return out;
}

void cell_display_text(SheetCells& cells, std::vector<core::IrFormula>& formulas,
                       const RawCell& cell, const WorkbookContext& ctx, bool style_aware) {
  std::string_view f = trim_ws(cell.formula);
  if (!f.empty()) {
    // Built in place: a sheet may hold a formula in every other cell.
    core::IrFormula& formula = formulas.emplace_back();
    // Row and column count from 0, the reference from 1: row 4, column 2 gives "C5".
    csv::append_column_letters(formula.cell_ref, cell.col + 1);
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, cell.row + 1).ptr;
    formula.cell_ref.append(digits, end);
    if (f[0] == '=') f.remove_prefix(1);
    formula.formula.assign(f);
  }
  // Taken before display_text can append, so the span made at the end covers exactly this cell's
  // text.
  const std::size_t begin = cells.text.size();
  const DisplayFrom from = display_text(cells.text, cell, ctx, style_aware);
  if (from != DisplayFrom::Written) {
    const std::string_view own =
        from == DisplayFrom::Value ? cell.value_text() : cell.inline_text_view();
    // Text standing verbatim in the sheet is not copied.
    const auto at = reinterpret_cast<std::uintptr_t>(own.data());
    // Compared as integers, since ordering pointers into unrelated buffers is unspecified in C++.
    const auto sheet = reinterpret_cast<std::uintptr_t>(cells.sheet.data());
    const bool verbatim = (from == DisplayFrom::Value ? cell.value_in_sheet : cell.inline_in_sheet)
                              .data() != nullptr;
    // The size test comes before the subtraction, which would otherwise wrap. In a sheet of 1,000
    // bytes, a text of 10 may start at offset 990 at most.
    if (verbatim && !own.empty() && own.size() <= cells.sheet.size() && at >= sheet &&
        at - sheet <= cells.sheet.size() - own.size()) {
      const auto offset = static_cast<std::uint32_t>(at - sheet);
      cells.entries.push_back(CellEntry{cell.row, cell.col,
                                        TextSpan{offset | TextSpan::kInSheet, span_size(own)}});
      return;
    }
    cells.text += own;
  }
  // A cell with no text still gets an entry, with a span of size 0.
  cells.entries.push_back(
      CellEntry{cell.row, cell.col,
                TextSpan{static_cast<std::uint32_t>(begin),
                         span_size(std::string_view(cells.text).substr(begin))}});
}

}  // namespace tarnwick::xlsx
