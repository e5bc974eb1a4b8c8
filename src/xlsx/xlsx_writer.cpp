/*
 * Writes a DocumentIr as an XLSX package. Sheet names are settled first, since both error messages
 * and the workbook part use them; then each sheet's tables go one below the other into its own
 * worksheet part. Non-numeric cell texts are interned in one string table shared by all sheets,
 * except in formula cells, so the shared-strings part can be written only after the last sheet.
 * The workbook part and its relationships follow, tied to the sheets by position, and finishing
 * the package gives the bytes.
 */
#include "xlsx/xlsx_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "opc/package_writer.hpp"
#include "opc/xml_chars.hpp"
#include "opc/xml_escape.hpp"

namespace tarnwick::xlsx {

namespace {

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::uint64_t kMaxRows = 1048576;
constexpr std::size_t kMaxColumns = 16384;
constexpr std::size_t kMaxSheetName = 31;  // UTF-16 code units

using opc::xml_chars;
using Forbidden = opc::XmlForbidden;

// Characters that XML forbids are dealt with first, as `mode` says, and the result is then escaped
// as markup.
void append_text(std::string& out, std::string_view s, Forbidden mode) {
  opc::append_xml_text(out, xml_chars(s, mode));
}

// A cell's text: its paragraphs' inline texts (a link gives its display),
// joined by line feeds.
std::string cell_text(const core::IrCell& cell) {
  std::string out;
  for (std::size_t i = 0; i < cell.content.size(); ++i) {
    if (i > 0) out.push_back('\n');
    for (const core::IrInline& in : cell.content[i].inlines) {
      if (const auto* t = std::get_if<std::string>(&in)) {
        out += *t;
      } else {
        // An inline that is not a string must be a link: std::get throws for any other
        // alternative.
        out += std::get<core::IrHyperlinkBox>(in)->display;
      }
    }
  }
  return out;
}

// Moves `i` past the digits as well, so the caller goes on at the first character that is not one.
std::size_t count_digits(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i - start;
}

// Decimal exponent of the leading significant digit of a number already known
// to match the grammar, saturating; meaningful only for a non-zero mantissa.
long long decimal_magnitude(std::string_view t) {
  // The result m places the value as 0.d... x 10^m with a non-zero first digit d: "123.4" gives 3,
  // "0.5" gives 0, "0.05" gives -1. A positive m therefore means a value of at least 1, and zero
  // or less a value below 1, ignoring the sign.
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  long long mag = 0;
  bool found = false;
  long long int_digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (!found && t[i] != '0') found = true;
    if (found) ++int_digits;
  }
  mag = int_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (found) continue;
      // Each zero between the point and the first significant digit lowers the magnitude by one;
      // once that digit is found, further decimals change nothing.
      if (t[i] != '0') found = true; else --mag;
    }
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    long long e = 0;
    // Capped at each step, so an exponent of any length cannot overflow: the largest intermediate
    // value is 10,000,000,009.
    for (; i < t.size(); ++i) e = std::min<long long>(e * 10 + (t[i] - '0'), 1'000'000'000);
    mag += neg ? -e : e;
  }
  return mag;
}

std::string utf16_cut(std::string_view s, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A four-byte UTF-8 sequence takes a surrogate pair in UTF-16. Stepping by whole sequences
    // means no character is split: with 30 of 31 units used, such a character is left out and the
    // name ends at 30.
    std::size_t u = len == 4 ? 2 : 1;
    if (units + u > max_units) break;
    units += u;
    i += len;
  }
  return std::string(s.substr(0, i));
}

// Spreadsheet programs compare sheet names without regard to case, in every
// script: the key folds each code point (simple case folding).
std::string fold_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    UChar32 c = 0;
    // A code point takes at most four bytes, so the window is capped there, which also keeps the
    // length within int32_t for a string of any size.
    auto len = static_cast<int32_t>(std::min<std::size_t>(s.size() - i, 4));
    int32_t k = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data() + i), k, len, c);
    i += static_cast<std::size_t>(k);
    // U8_NEXT gives a negative value for ill-formed bytes; they are left out of the key, which
    // serves for comparison only.
    if (c < 0) continue;
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::string row_limit_message(std::string_view sheet) {
  return "worksheet '" + std::string(sheet) + "' needs more than 1048576 rows";
}

}  // namespace

std::size_t SharedStringTable::index_of(const std::string& text) {
  // An existing entry keeps its index; a new text gets the next one, which is its position in
  // order_. That list points at the map's own keys, so index_ must be a container that never moves
  // them.
  auto [it, inserted] = index_.try_emplace(text, order_.size());
  if (inserted) order_.push_back(&it->first);
  return it->second;
}

std::string column_letters(std::size_t index) {
  std::string letters;
  while (true) {
    letters.insert(letters.begin(), static_cast<char>('A' + index % 26));
    if (index < 26) break;
    // The letters have no zero digit, hence the minus one. Index 26 gives "A", then 26 / 26 - 1 =
    // 0 gives another "A", so "AA"; 701 gives "ZZ" and 702 "AAA".
    index = index / 26 - 1;
  }
  return letters;
}

bool is_numeric_cell_text(std::string_view t) {
  std::string_view u = t;
  if (!u.empty() && u[0] == '-') u.remove_prefix(1);
  // Text such as "007" or "-012" stays text, because a number cell would lose its leading zeros.
  // "0" and "0.5" pass.
  if (u.size() >= 2 && u[0] == '0' && u[1] != '.') return false;

  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t int_digits = count_digits(t, i);
  std::size_t frac_digits = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    frac_digits = count_digits(t, i);
  }
  // Digits on one side of the point are enough, so "5." and ".5" pass. Empty text ends here, which
  // is what allows t[0] to be read further down.
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (count_digits(t, i) == 0) return false;
  }
  // The whole text must match, so surrounding spaces, units or words such as "nan" make it text.
  if (i != t.size()) return false;

  // Only finite values are numbers: "1e999" would go out as an infinite cell value.
  std::string_view digits = t[0] == '+' ? t.substr(1) : t;
  // The plus sign is cut off because from_chars does not accept one.
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars reports this error for values too large and too small alike. The magnitude tells
  // them apart: "1e-400" gives -399 and counts as a number, "1e999" gives 1000 and does not.
  if (ec == std::errc::result_out_of_range) return decimal_magnitude(t) <= 0;
  return ec == std::errc() && ptr == digits.data() + digits.size() && std::isfinite(value);
}

void write_xlsx_cell(std::string& out, std::uint64_t row, std::size_t column,
                     std::string_view text, SharedStringTable& strings, const FormulaMap& formulas) {
  std::string ref = column_letters(column) + std::to_string(row);
  if (!formulas.empty()) {
    // Formulas are matched by the exact reference, such as "B3", so one is written only if its
    // cell is written too.
    auto f = formulas.find(ref);
    if (f != formulas.end()) {
      // The text goes along as the formula's stored result. A non-numeric one is marked t="str"
      // and stands in the cell itself, not in the shared strings.
      bool number = is_numeric_cell_text(text);
      out += R"(<c r=")" + ref + (number ? R"("><f>)" : R"(" t="str"><f>)");
      append_text(out, f->second, Forbidden::Drop);
      out += "</f><v>";
      if (number) {
        // Needs no escaping: the numeric check admits only digits, signs, a point and an exponent
        // letter.
        out += text;
      } else {
        append_text(out, text, Forbidden::Escape);
      }
      out += "</v></c>";
      return;
    }
  }
  if (text.empty()) {
    out += R"(<c r=")" + ref + R"("/>)";
  } else if (is_numeric_cell_text(text)) {
    out += R"(<c r=")" + ref + R"("><v>)";
    out += text;
    out += "</v></c>";
  } else {
    std::size_t index = strings.index_of(std::string(text));
    out += R"(<c r=")" + ref + R"(" t="s"><v>)" + std::to_string(index) + "</v></c>";
  }
}

std::vector<std::string> workbook_sheet_names(const std::vector<core::IrSheet>& sheets) {
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> taken;  // folded name -> next suffix to try
  for (std::size_t n = 0; n < sheets.size(); ++n) {
    // Dropping comes before the test for an empty name, so a name made only of forbidden
    // characters also gets the "Sheet" fallback.
    std::string name = xml_chars(sheets[n].name, Forbidden::Drop);
    for (char& c : name) {
      if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
    }
    if (name.empty()) name = "Sheet" + std::to_string(n + 1);
    // Cut before the apostrophe check, since the cut can bring an apostrophe to the end of the
    // name.
    name = utf16_cut(name, kMaxSheetName);
    // Spreadsheet programs refuse a name that begins or ends with an apostrophe.
    if (name.front() == '\'') name.front() = '_';
    if (name.back() == '\'') name.back() = '_';
    std::string key = fold_case(name);
    auto found = taken.find(key);
    if (found != taken.end()) {
      // The next suffix is kept per folded name, so repeats do not start over: "Data", "data",
      // "DATA" become "Data", "data (2)", "DATA (3)". The loop steps past a candidate that is
      // itself taken.
      std::size_t& next = found->second;
      std::string candidate;
      std::string candidate_key;
      do {
        std::string suffix = " (" + std::to_string(next++) + ")";
        // Shortens the name to make room for the suffix: " (2)" is four units and leaves 27 for
        // the name. The suffix is ASCII, so its byte size equals its UTF-16 length.
        candidate = utf16_cut(name, kMaxSheetName - suffix.size()) + suffix;
        candidate_key = fold_case(candidate);
      } while (taken.count(candidate_key) != 0);
      name = std::move(candidate);
      key = std::move(candidate_key);
    }
    taken.emplace(key, 2);
    names.push_back(std::move(name));
  }
  return names;
}

Result<std::string, core::ExtractError> write_xlsx_workbook(const core::DocumentIr& ir) {
  // A workbook needs at least one sheet.
  std::vector<core::IrSheet> placeholder;
  if (ir.sheets.empty()) placeholder.push_back(core::IrSheet{"Sheet1", {}, {}, {}});
  const std::vector<core::IrSheet>& sheets = ir.sheets.empty() ? placeholder : ir.sheets;
  std::vector<std::string> names = workbook_sheet_names(sheets);

  opc::PackageWriter w = opc::new_package_writer();
  opc::add_default_content_type(w, "rels", "application/vnd.openxmlformats-package.relationships+xml");
  opc::add_default_content_type(w, "xml", "application/xml");
  opc::add_override_content_type(
      w, "/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");

  SharedStringTable strings;
  std::vector<opc::Relationship> rels;
  std::string part;
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    const core::IrSheet& sheet = sheets[s];
    FormulaMap formulas;
    // If a cell reference occurs twice, the later formula wins.
    for (const core::IrFormula& f : sheet.formulas) formulas[f.cell_ref] = f.formula;

    part.clear();
    part += kDecl;
    part += R"(<worksheet xmlns=")";
    part += kNsMain;
    part += R"("><sheetData>)";
    std::uint64_t row = 0;
    auto open_row = [&](std::size_t cells) -> Result<void, core::ExtractError> {
      // Rows count from 1 and run on through all tables of the sheet. Both limits are tested
      // before the row's tag is written, so an error ends the conversion without opening the row.
      if (++row > kMaxRows) return unexpected(core::ExtractError::xml(row_limit_message(names[s])));
      if (cells > kMaxColumns) {
        return unexpected(core::ExtractError::xml("worksheet '" + names[s] + "' row " +
                                                  std::to_string(row) +
                                                  " has more than 16384 columns"));
      }
      part += R"(<row r=")" + std::to_string(row) + R"(">)";
      return {};
    };
    for (std::size_t t = 0; t < sheet.tables.size(); ++t) {
      const core::IrTable& table = sheet.tables[t];
      // Synthetic names are not sheet content; writing them would push the data down by one row.
      if (!table.headers.empty() && !table.synthetic_headers) {
        TW_TRY(open_row(table.headers.size()));
        for (std::size_t c = 0; c < table.headers.size(); ++c) {
          write_xlsx_cell(part, row, c, table.headers[c], strings, formulas);
        }
        part += "</row>";
      }
      for (const auto& cells : table.rows) {
        TW_TRY(open_row(cells.size()));
        for (std::size_t c = 0; c < cells.size(); ++c) {
          write_xlsx_cell(part, row, c, cell_text(cells[c]), strings, formulas);
        }
        part += "</row>";
      }
      // One unwritten row between two tables.
      if (t + 1 < sheet.tables.size()) ++row;
    }
    part += "</sheetData></worksheet>";

    // The same one-based number names the part, its relationship and, in the workbook part below,
    // the sheetId and r:id. All of them must agree, or a sheet name would open another sheet's
    // cells.
    std::string n = std::to_string(s + 1);
    std::string entry = "xl/worksheets/sheet" + n + ".xml";
    opc::add_override_content_type(
        w, "/" + entry, "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    TW_TRY(opc::write_zip_entry(w, entry, part));
    rels.push_back({"rId" + n, std::string(kRelBase) + "worksheet", "worksheets/sheet" + n + ".xml",
                    std::nullopt});
  }

  // Takes the first id after the sheets: with three sheets, rId4.
  rels.push_back({"rId" + std::to_string(sheets.size() + 1), std::string(kRelBase) + "sharedStrings",
                  "sharedStrings.xml", std::nullopt});
  opc::add_override_content_type(
      w, "/xl/sharedStrings.xml",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
  part.clear();
  std::string count = std::to_string(strings.texts().size());
  part += kDecl;
  part += R"(<sst xmlns=")";
  part += kNsMain;
  part += R"(" count=")" + count + R"(" uniqueCount=")" + count + R"(">)";
  // Written in index order, because cells refer to these strings by position.
  for (const std::string* text : strings.texts()) {
    part += "<si><t>";
    append_text(part, *text, Forbidden::Escape);
    part += "</t></si>";
  }
  part += "</sst>";
  TW_TRY(opc::write_zip_entry(w, "xl/sharedStrings.xml", part));

  part.clear();
  part += kDecl;
  part += R"(<workbook xmlns=")";
  part += kNsMain;
  part += R"(" xmlns:r=")";
  part += kNsR;
  part += R"("><sheets>)";
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    std::string n = std::to_string(s + 1);
    part += R"(<sheet name=")";
    opc::append_xml_attr(part, names[s]);
    part += R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
  }
  part += "</sheets></workbook>";
  TW_TRY(opc::write_zip_entry(w, "xl/workbook.xml", part));
  TW_TRY(opc::write_part_rels(w, "xl/workbook.xml", rels));
  // This rId1 does not clash with the first sheet's: relationship ids are scoped to their source,
  // here the package and there the workbook part.
  opc::add_package_relationship(
      w, {"rId1", std::string(kRelBase) + "officeDocument", "xl/workbook.xml", std::nullopt});
  TW_TRY_ASSIGN(std::string bytes, opc::finish_package(std::move(w)));
  return bytes;
}

}  // namespace tarnwick::xlsx
