// Number formats of a workbook: the class of a format code, and the text a
// number shows under that class (fixed decimals, thousands separators,
// percent, currency with the symbol the code names, exponent notation, ISO
// dates and times). Pure functions; every class is computed once per cell
// style, never per cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::xlsx {

// Decimals are clamped to this many: a crafted code must not make every
// number kilobytes long.
inline constexpr std::uint64_t kMaxDecimals = 30;

struct CellNumberFormat {
  enum class Kind {
    DateTime,    // ISO date, with "HH:MM" or "HH:MM:SS" when has_time
    Percent,     // value x 100, then "%"
    Currency,    // symbol before or after the number
    Number,      // fixed decimals, optional thousands separators
    General,     // the stored text
    Scientific,  // mantissa with `decimals` digits, "E", signed exponent
    Time,        // a time-of-day or elapsed-time code without date parts
  };
  Kind kind = Kind::General;
  std::uint64_t decimals = 0;
  bool thousands = false;
  bool has_time = false;     // DateTime
  bool has_seconds = false;  // DateTime
  std::string symbol;        // Currency: the currency text of the code
  bool symbol_after = false;
  bool symbol_spaced = false;       // a space between number and symbol
  std::uint32_t exponent_digits = 2;  // Scientific: at least this many digits
  bool exponent_plus = true;          // Scientific: "+" for positive exponents
  std::string time_code;              // Time: the code section to render

  static CellNumberFormat general() { return {}; }
  static CellNumberFormat date_time(bool time, bool seconds) {
    CellNumberFormat f;
    f.kind = Kind::DateTime;
    f.has_time = time;
    f.has_seconds = seconds;
    return f;
  }
  bool is_date_or_time() const { return kind == Kind::DateTime || kind == Kind::Time; }
};

// The styles part of a workbook: the number-format id of every cell style
// (position = style index), its class, and the workbook's own format codes.
// Classes are kept once per distinct id: a styles part may list millions of
// cell styles that share a few formats.
struct XlsxStyles {
  std::vector<std::uint32_t> num_fmt_ids;
  std::vector<std::uint32_t> format_index;  // per cell style, into `classes`
  std::vector<CellNumberFormat> classes;
  std::map<std::uint32_t, std::string> custom_formats;

  // The class of cell style `style`, or nullptr beyond the cell styles.
  const CellNumberFormat* format_for_style(std::uint64_t style) const {
    if (style >= format_index.size()) return nullptr;
    return &classes[format_index[style]];
  }
  // Fills format_index and classes from num_fmt_ids and custom_formats.
  void classify_all();
};

// Format codes longer than this are not interpreted (spreadsheet programs
// allow 255 characters): the work per cell must stay small.
inline constexpr std::size_t kMaxFormatCodeBytes = 1024;

// The built-in code of `id`, or empty when the id has none.
std::string_view builtin_format_code(std::uint32_t id);

// The class of format `id`: the workbook's code for the id, else the built-in.
CellNumberFormat classify_number_format(const XlsxStyles& styles, std::uint32_t id);
// The class of a format code as it would be under `id`.
CellNumberFormat classify_format_code(std::string_view code, std::uint32_t id);

// The section without escaped characters, quoted literals and [bracketed] parts.
std::string strip_format_literals(std::string_view section);
// Digits ("0" or "#") after the first "." of the first section, literals removed.
std::uint64_t count_decimal_places(std::string_view code);

// `x` in fixed notation with `decimals` digits (clamped to kMaxDecimals),
// rounded half to even from the exact value; optional "," grouping.
std::string format_number(double x, std::uint64_t decimals, bool thousands);
// "1234567" -> "1,234,567".
std::string group_thousands(std::string_view digits);

// "YYYY-MM-DD", with " HH:MM" or " HH:MM:SS", of serial `v`. In the 1900
// system serials 1 to 60 follow the spreadsheet convention (1 is 1900-01-01,
// 60 is 1900-02-29); serial 0 is 1899-12-30, or 1904-01-01 in the 1904 system.
std::string format_serial_date(double v, bool has_time, bool has_seconds, bool date1904);

// The text of `x` under a non-General class.
std::string format_value(double x, const CellNumberFormat& format, bool date1904);

}  // namespace tarnwick::xlsx
