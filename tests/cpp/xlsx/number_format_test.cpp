/*
 * Checks how a stored number becomes the text a cell shows: a format code and its id are sorted
 * into a class, and the value is then written by that class. The main table runs both steps
 * together through one helper, while a style table test covers the way from style index to format
 * id to class. The remaining tests call the single steps directly: stripping literals, counting
 * decimals, fixed notation and date serials, with their rounding and non-finite edges.
 */
#include "xlsx/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnwick::xlsx {
namespace {

using Kind = CellNumberFormat::Kind;

// The text a number shows under a code: "(stored)" when the class keeps the
// stored text.
std::string shown(std::string_view code, std::uint32_t id, double v, bool date1904 = false) {
  CellNumberFormat f = classify_format_code(code, id);
  // A General class ends here without formatting, which is how text codes and fractions also come
  // to show "(stored)".
  if (f.kind == Kind::General) return "(stored)";
  return format_value(v, f, date1904);
}

// Exact ties round to the even digit: 0.125 gives "0.12", 2.5 gives "2" and 1234.5 gives "1,234".
// Bracketed units count elapsed time instead of a clock, so 1.5 days under [h]:mm:ss is
// "36:00:00". A symbol of 63 letters and a three-byte euro sign loses the sign whole, not part of
// its bytes.
TEST(NumberFormat, ShownTextByCode) {
  struct Case {
    std::string code;
    std::uint32_t id;
    double value;
    std::string want;
  };
  const Case cases[] = {
      // Built-in codes.
      {"mm-dd-yy", 14, 45000, "2023-03-15"},
      {"m/d/yy h:mm", 22, 45000.5, "2023-03-15 12:00"},
      {"h:mm:ss", 21, 0.75, "1899-12-30 18:00:00"},
      {"0.00%", 10, 0.1234, "12.34%"},
      {"#,##0.00", 4, -1234567.891, "-1,234,567.89"},
      {"#,##0", 3, 1234.5, "1,234"},
      {"#,##0", 3, 1e20, "100,000,000,000,000,000,000"},
      {"0.00", 2, -0.0, "0.00"},
      {"0.00", 2, 0.125, "0.12"},
      {"0", 1, 2.5, "2"},
      {"General", 0, 12, "(stored)"},
      {"@", 49, 12, "(stored)"},
      // Exponent formats keep their notation.
      {"0.00E+00", 11, 1.5e-7, "1.50E-07"},
      {"0.00E+00", 11, 123456, "1.23E+05"},
      {"0.0E+0", 164, -0.00042, "-4.2E-4"},
      // Fractions show the stored decimal instead of rounding it away.
      {"# ?/?", 12, 1.5, "(stored)"},
      // Custom number codes.
      {"0.0#;[Red]-0.0#", 164, 1.5, "1.50"},
      {"[Red]0.00", 164, 3, "3.00"},
      {"0.0,,", 164, 2, "2.0"},
      {"#,##0.00 \"h\"", 164, 1234, "1,234.00"},
      {"0.0000000000000000000000000000000000000000000000000", 164, 1.0 / 3,
       "0.333333333333333314829616256247"},
      // Currency: the symbol the code names, where it stands.
      {"\"$\"#,##0", 164, 1234, "$1,234"},
      {"$#,##0.00", 164, -5, "$-5.00"},
      {"#,##0.00 [$\xE2\x82\xAC-407]", 164, 1234.5, "1,234.50 \xE2\x82\xAC"},
      {"[$\xC2\xA3-809]#,##0.00", 164, 7, "\xC2\xA3" "7.00"},
      {"\\\xE2\x82\xAC #,##0", 164, 7, "\xE2\x82\xAC 7"},
      {"_-* #,##0.00\\ \"\xE2\x82\xAC\"_-", 164, 3, "3.00 \xE2\x82\xAC"},
      {"[$-409]#,##0.00", 164, 3, "3.00"},
      {"[$" + std::string(63, 'x') + "\xE2\x82\xAC-1]0", 164, 1, std::string(63, 'x') + "1"},
      // Custom date and time codes.
      {"d-mmm", 164, 45000, "2023-03-15"},
      {"mmm-yy", 164, 45000, "2023-03-15"},
      {"[$-409]mmmm d, yyyy", 164, 45000, "2023-03-15"},
      {"yyyy-mm-dd hh:mm:ss", 164, 45000.75, "2023-03-15 18:00:00"},
      {"mm:ss", 45, 1.0 / 96, "15:00"},
      {"[h]:mm:ss", 46, 1.5, "36:00:00"},
      {"mmss.0", 47, 61.5 / 86400, "0101.5"},
      {"[mm]:ss", 164, 2.0 / 24, "120:00"},
      {"mm:ss", 164, 1.0 / 96, "15:00"},
      {"h:mm AM/PM", 18, 0.75, "1899-12-30 18:00"},
      // The 1900 date system counts a 29 February 1900.
      {"mm-dd-yy", 14, 1, "1900-01-01"},
      {"mm-dd-yy", 14, 59, "1900-02-28"},
      {"mm-dd-yy", 14, 60, "1900-02-29"},
      {"mm-dd-yy", 14, 61, "1900-03-01"},
      {"mm-dd-yy", 14, -1, "1899-12-29"},
      {"mm-dd-yy", 14, std::numeric_limits<double>::infinity(), "(any)"},
  };
  for (const auto& c : cases) {
    // Formatting comes before the "(any)" test, so the infinite value still goes through it.
    std::string got = shown(c.code, c.id, c.value);
    if (c.want == "(any)") continue;  // only must not crash
    EXPECT_EQ(got, c.want) << c.code << " id " << c.id << " value " << c.value;
  }
  // The same serial falls 1462 days later in the 1904 system, whose day 0 is 1 January 1904.
  EXPECT_EQ(shown("mm-dd-yy", 14, 0, true), "1904-01-01");
  EXPECT_EQ(shown("mm-dd-yy", 14, 45000, true), "2027-03-16");
}

TEST(NumberFormat, ClassOfBuiltinAndCustomIds) {
  XlsxStyles styles;
  styles.custom_formats[164] = "0.0#;[Red]-0.0#";
  styles.custom_formats[10] = "0.000";  // a workbook may redefine a built-in id
  // The position in this list is the style index used below, so styles 4 and 6 share id 164, and
  // 999 has no code at all.
  styles.num_fmt_ids = {0, 14, 10, 4, 164, 999, 164};
  styles.classify_all();
  EXPECT_EQ(styles.format_for_style(0)->kind, Kind::General);
  EXPECT_EQ(styles.format_for_style(1)->kind, Kind::DateTime);
  EXPECT_EQ(styles.format_for_style(2)->kind, Kind::Number);
  // Three decimals prove that the workbook's own code for id 10 won over the built-in 0.00%.
  EXPECT_EQ(styles.format_for_style(2)->decimals, 3u);
  EXPECT_TRUE(styles.format_for_style(3)->thousands);
  EXPECT_EQ(styles.format_for_style(4)->decimals, 2u);
  EXPECT_EQ(styles.format_for_style(5)->kind, Kind::General);
  EXPECT_EQ(styles.format_for_style(6), styles.format_for_style(4));  // shared class
  EXPECT_EQ(styles.format_for_style(7), nullptr);
}

TEST(NumberFormat, LiteralsAndDecimals) {
  // Quoted text, the escaped m and the bracketed colour go, but the space before the quote and the
  // unpaired closing bracket stay.
  EXPECT_EQ(strip_format_literals("#,##0 \"h\"\\m[Red]0]"), "#,##0 0]");
  // Inside brackets a quote is an ordinary character, so the bracket closes; the next quote is
  // never closed and swallows the rest.
  EXPECT_EQ(strip_format_literals("[\"]\"x"), "");
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"0.00", 2}, {"0.0#?", 2}, {"#,##0", 0}, {"0.00E+00", 2}, {"0.\"00\"0;0.000", 1}};
  // Only the first section counts, quoted zeros and exponent digits do not, and in "0.0#?" the ?
  // adds nothing.
  for (const auto& [code, want] : cases) EXPECT_EQ(count_decimal_places(code), want) << code;
}

TEST(NumberFormat, FixedNotation) {
  struct Case {
    double x;
    std::uint64_t decimals;
    bool thousands;
    const char* want;
  };
  // Rounding can add a group, as 999.999 becomes "1,000.00", and an excessive count of decimals is
  // cut to 30.
  const Case cases[] = {
      {-0.004, 2, false, "0.00"},
      {-0.0004, 3, false, "-0.000"},
      {1234567.5, 0, true, "1,234,568"},
      {999.999, 2, true, "1,000.00"},
      {std::numeric_limits<double>::infinity(), 2, false, "inf"},
      {std::nan(""), 2, false, "NaN"},
      {1.0, 65535, false, "1.000000000000000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.x, c.decimals, c.thousands), c.want);
  EXPECT_EQ(group_thousands("1234567"), "1,234,567");
  EXPECT_EQ(group_thousands("123"), "123");
}

TEST(NumberFormat, DateTextEdges) {
  // A billionth below a whole day carries into the next day.
  EXPECT_EQ(format_serial_date(2 - 1e-9, true, true, false), "1900-01-02 00:00:00");
  // NaN shows the date of serial 0.
  EXPECT_EQ(format_serial_date(std::nan(""), false, false, false), "1899-12-30");
  // The sign takes one of the four places of the year, so year -17 is "-017".
  EXPECT_EQ(format_serial_date(-700000, false, false, false), "-017-06-18");
  EXPECT_FALSE(format_serial_date(1e300, true, true, false).empty());
  EXPECT_FALSE(format_serial_date(-1e300, true, true, true).empty());
}

}  // namespace
}  // namespace tarnwick::xlsx
