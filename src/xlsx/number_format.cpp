/*
 * Turns spreadsheet format codes into format classes, and numbers into text under those classes.
 * XlsxStyles::classify_all resolves each distinct format id to a code, the workbook's own or a
 * built-in one, and classify_format_code tests that code for date and time tokens before percent,
 * exponent, currency and plain digits. format_value then picks a renderer by the stored class;
 * just the Time class still walks its code while rendering. The functions share no state beyond
 * the XlsxStyles tables, and a style lookup finds a class only after classify_all has run.
 */
#include "xlsx/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace tarnwick::xlsx {
namespace {

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Returns a view into `code`, valid only as long as that text lives; a code without ";" is one
// section.
std::string_view first_section(std::string_view code) {
  std::size_t semi = code.find(';');
  return semi == std::string_view::npos ? code : code.substr(0, semi);
}

// Length of the UTF-8 sequence that starts with byte `c` (1 for stray bytes).
std::size_t utf8_len(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// The shift drops the length bits of the lead byte: for the euro sign E2 82 AC, 0xE2 & 0x0F gives
// 2, and adding six bits from each later byte gives 0x82, then 0x20AC.
std::uint32_t decode_utf8(std::string_view s, std::size_t i, std::size_t len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (len == 1) return b(0);
  // A sequence cut off by the end of the text becomes U+FFFD, which is no currency sign, and no
  // byte past the end is read.
  if (i + len > s.size()) return 0xFFFD;
  std::uint32_t cp = b(0) & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return cp;
}

// Matches single signs only. A letter code such as USD is not found here; find_currency takes it
// from a "[$USD-409]" part instead.
bool is_currency_code_point(std::uint32_t cp) {
  return cp == '$' || (cp >= 0xA2 && cp <= 0xA5) || cp == 0x58F || cp == 0x60B || cp == 0x9F2 ||
         cp == 0x9F3 || cp == 0xE3F || cp == 0x17DB || (cp >= 0x20A0 && cp <= 0x20C0) ||
         cp == 0xFDFC || cp == 0xFE69 || cp == 0xFF04 || cp == 0xFFE0 || cp == 0xFFE1 ||
         cp == 0xFFE5 || cp == 0xFFE6;
}

bool contains_currency_char(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = utf8_len(static_cast<unsigned char>(s[i]));
    if (is_currency_code_point(decode_utf8(s, i, len))) return true;
    // For a sequence cut off at the end this steps past s.size(), which the loop test `<` ends
    // cleanly.
    i += len;
  }
  return false;
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The date and time tokens of a code section that stand outside literals.
struct TokenScan {
  bool date = false;     // y, d, or m meaning month
  bool time = false;     // h, s, m meaning minutes, or an elapsed [h]/[m]/[s]
  // An "h" outside brackets: classify_format_code then picks DateTime, not Time, even when no date
  // part is present.
  bool plain_hour = false;
};

// Works in two passes because "m" is ambiguous: the first writes one letter per token run, the
// second settles each "m" by its neighbours. "m/d/yy h:mm" becomes "mdyhm"; the first m has no
// token before it and d after it, so it is the month, while the last follows h and means minutes.
TokenScan scan_tokens(std::string_view s) {
  std::string kinds;  // one letter per token run: h m s y d, E for elapsed
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // The character after a backslash, "_" or "*" is never a token, so it is skipped as a whole
    // UTF-8 character; "\\d" therefore does not make a code a date.
    if (c == '\\' || c == '_' || c == '*') {
      i += 1;
      if (i < s.size()) i += utf8_len(static_cast<unsigned char>(s[i]));
      continue;
    }
    if (c == '"') {
      std::size_t end = s.find('"', i + 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
      continue;
    }
    // Only a bracket holding one repeated letter h, m or s is an elapsed-time token. "[hh]"
    // counts, while "[Red]" and "[$-409]" add nothing. An unclosed bracket reaches to the end of
    // the section.
    if (c == '[') {
      std::size_t end = s.find(']', i + 1);
      std::string_view inner =
          s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
      if (!inner.empty()) {
        char first = ascii_lower(inner[0]);
        bool same = first == 'h' || first == 'm' || first == 's';
        for (char ch : inner) same = same && ascii_lower(ch) == first;
        // Elapsed tokens are kept in upper case so that the second pass can tell "[h]" from "h":
        // both make a neighbouring "m" minutes, but only the plain one sets plain_hour.
        if (same) kinds.push_back(first == 'h' ? 'H' : first == 'm' ? 'M' : 'S');
      }
      continue;
    }
    char l = ascii_lower(c);
    // The AM/PM marker is consumed whole; otherwise the "m" letters inside it would be read as
    // month or minute tokens.
    if (l == 'a') {
      std::string_view rest = s.substr(i);
      auto starts = [&](std::string_view p) {
        if (rest.size() < p.size()) return false;
        for (std::size_t k = 0; k < p.size(); ++k)
          if (ascii_lower(rest[k]) != p[k]) return false;
        return true;
      };
      if (starts("am/pm")) {
        kinds.push_back('a');
        i += 5;
        continue;
      }
      if (starts("a/p")) {
        kinds.push_back('a');
        i += 3;
        continue;
      }
    }
    if (l == 'y' || l == 'd' || l == 'h' || l == 'm' || l == 's') {
      while (i < s.size() && ascii_lower(s[i]) == l) ++i;
      kinds.push_back(l);
      continue;
    }
    ++i;
  }
  TokenScan scan;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    char t = kinds[k];
    switch (t) {
      case 'y':
      case 'd':
        scan.date = true;
        break;
      case 'h':
        scan.time = scan.plain_hour = true;
        break;
      case 's':
      case 'H':
      case 'M':
      case 'S':
        scan.time = true;
        break;
      case 'm': {
        // Minutes when next to an hour or a seconds token, else the month.
        char prev = 0, next = 0;
        // The 'a' markers are passed over in both directions, so in "h AM/PM mm" the hour still
        // counts as the token before "mm".
        for (std::size_t j = k; j-- > 0;)
          if (kinds[j] != 'a') {
            prev = kinds[j];
            break;
          }
        for (std::size_t j = k + 1; j < kinds.size(); ++j)
          if (kinds[j] != 'a') {
            next = kinds[j];
            break;
          }
        // An hour counts only before the "m" and seconds only after it: "mm:ss" gives minutes
        // through the following s, and "h:mm" through the preceding h.
        if (prev == 'h' || prev == 'H' || next == 's' || next == 'S') {
          scan.time = true;
        } else {
          scan.date = true;
        }
        break;
      }
      default:
        break;
    }
  }
  return scan;
}

// The currency text of a code section, with where it stands.
struct CurrencyScan {
  std::string symbol;
  // Set when a digit placeholder stands somewhere before the symbol.
  bool after = false;
  bool spaced = false;
};

// Reduces the section to one letter per piece, then reads the symbol's place from the order of the
// letters. For 0.00 "€" the pieces are "PoPP C": the symbol is at 5, the last placeholder before
// it at 3, and the space at 4 lies between them, so both `after` and `spaced` become true. `out`
// is written only when a symbol was found.
bool find_currency(std::string_view s, CurrencyScan& out) {
  // Pieces: 'P' placeholder, ' ' space, 'C' currency, 'o' anything else.
  std::string pieces;
  std::string symbol;
  std::size_t symbol_piece = std::string::npos;
  // Only the first symbol is kept, later ones just add a piece. The index is taken before the
  // push, so it is the position of the symbol's own 'C'.
  auto found = [&](std::string_view sym) {
    if (symbol_piece == std::string::npos) {
      // At most 64 bytes, cut on a character boundary.
      std::size_t cut = std::min<std::size_t>(sym.size(), 64);
      // Steps back while the cut would fall on a continuation byte (10xxxxxx), so a character that
      // straddles byte 64 is dropped whole.
      while (cut < sym.size() && cut > 0 && (static_cast<unsigned char>(sym[cut]) & 0xC0) == 0x80) {
        --cut;
      }
      symbol = std::string(sym.substr(0, cut));
      symbol_piece = pieces.size();
    }
    pieces.push_back('C');
  };
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      std::size_t end = s.find('"', i + 1);
      std::string_view lit =
          s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
      if (contains_currency_char(lit)) {
        // Spaces at the edges of the literal are trimmed from the symbol but kept as pieces of
        // their own, so a quoted " €" still yields a gap between number and symbol.
        if (!lit.empty() && lit.front() == ' ') pieces.push_back(' ');
        found(trim_spaces(lit));
        if (!lit.empty() && lit.back() == ' ') pieces.push_back(' ');
      } else {
        pieces.push_back(lit.find(' ') != std::string_view::npos ? ' ' : 'o');
      }
      continue;
    }
    if (c == '[') {
      std::size_t end = s.find(']', i + 1);
      std::string_view inner =
          s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
      if (!inner.empty() && inner[0] == '$') {
        // The symbol runs from "$" to the first "-", or to the end of the bracket: "[$USD-409]"
        // gives "USD". "[$-409]" names only a locale, so its empty symbol is not recorded. Since
        // inner[0] is "$", the "-" is at index 1 or later and the subtraction cannot wrap.
        std::string_view sym = inner.substr(1, inner.find('-') == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : inner.find('-') - 1);
        if (!sym.empty()) found(sym);
      }
      continue;
    }
    // The character after "_" or "*" is a width or fill character, not text to show, so a currency
    // sign there is not taken as the symbol.
    if (c == '_' || c == '*') {
      i += 1;
      if (i < s.size()) i += utf8_len(static_cast<unsigned char>(s[i]));
      pieces.push_back('o');
      continue;
    }
    if (c == '\\') {
      i += 1;
      if (i >= s.size()) break;
      std::size_t len = utf8_len(static_cast<unsigned char>(s[i]));
      if (is_currency_code_point(decode_utf8(s, i, len))) {
        found(s.substr(i, len));
      } else {
        pieces.push_back(s[i] == ' ' ? ' ' : 'o');
      }
      i += len;
      continue;
    }
    if (c == '0' || c == '#' || c == '?') {
      pieces.push_back('P');
      ++i;
      continue;
    }
    if (c == ' ') {
      pieces.push_back(' ');
      ++i;
      continue;
    }
    std::size_t len = utf8_len(static_cast<unsigned char>(c));
    if (is_currency_code_point(decode_utf8(s, i, len))) {
      found(s.substr(i, len));
    } else {
      pieces.push_back('o');
    }
    i += len;
  }
  if (symbol_piece == std::string::npos) return false;
  out.symbol = symbol;
  std::size_t placeholder_before = pieces.rfind('P', symbol_piece);
  out.after = placeholder_before != std::string::npos;
  if (out.after) {
    // With no space after the placeholder, find returns npos, which is not below symbol_piece, so
    // the result is false.
    out.spaced = pieces.find(' ', placeholder_before) < symbol_piece;
  } else {
    std::size_t next_placeholder = pieces.find('P', symbol_piece);
    std::size_t space = pieces.find(' ', symbol_piece);
    // next_placeholder may be npos when no digits follow the symbol; then a space anywhere after
    // it counts.
    out.spaced = space != std::string::npos && space < next_placeholder;
  }
  return true;
}

// Built-in ids that stay dates even if the workbook's code for them has no date or time token.
bool forced_date_id(std::uint32_t id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// `width` is a minimum: longer numbers are written in full, never cut.
void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  for (std::size_t k = digits.size(); k < width; ++k) out.push_back('0');
  out += digits;
}

// Renders a time-only code (no date parts) token by token.
std::string format_time_code(double v, std::string_view code) {
  std::string_view s = first_section(code);
  // Digits of fractional seconds: "ss.0", "ss.00", at most three.
  std::size_t frac_digits = 0;
  // The precision must be known before the value is rounded, so the code is searched for "s."
  // first. "ss.00" gives 2 digits and "ss." gives 0, which leaves its point to be copied as plain
  // text.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (ascii_lower(s[i]) == 's' && s[i + 1] == '.') {
      std::size_t k = i + 2;
      while (k < s.size() && s[k] == '0') ++k;
      frac_digits = std::min<std::size_t>(k - (i + 2), 3);
      break;
    }
  }
  std::string out;
  if (std::isnan(v)) v = 0;
  if (std::signbit(v) && v != 0) out.push_back('-');
  // The cap keeps the product below within a 64-bit integer: 1e9 days x 86400 x 1000 is 8.64e16.
  double mag = std::min(std::fabs(v), 1e9);
  std::uint64_t scale = 1;
  for (std::size_t k = 0; k < frac_digits; ++k) scale *= 10;
  // Rounds once, in the smallest unit shown, and derives every field from that result so that
  // carries reach the minutes and hours. 59.96 seconds with one decimal are 600 tenths, which show
  // as one minute and 0.0 seconds, not as 60.0.
  auto units = static_cast<std::uint64_t>(std::llround(mag * 86400.0 * static_cast<double>(scale)));
  std::uint64_t secs = units / scale;
  std::uint64_t frac = units % scale;
  std::uint64_t hours_total = secs / 3600;
  std::uint64_t minutes_total = secs / 60;
  std::string lower;
  for (char c : s) lower.push_back(ascii_lower(c));
  // The whole section is searched beforehand because the marker usually stands after the hour it
  // changes.
  bool ampm = lower.find("am/pm") != std::string::npos || lower.find("a/p") != std::string::npos;
  std::uint64_t hour = hours_total % 24;
  // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
  if (ampm) hour = hour % 12 == 0 ? 12 : hour % 12;
  bool pm = (hours_total % 24) >= 12;

  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    char l = ascii_lower(c);
    if (c == '"') {
      std::size_t end = s.find('"', i + 1);
      std::size_t stop = end == std::string_view::npos ? s.size() : end;
      out.append(s.substr(i + 1, stop - i - 1));
      i = end == std::string_view::npos ? s.size() : end + 1;
      continue;
    }
    if (c == '\\') {
      ++i;
      if (i < s.size()) {
        std::size_t len = utf8_len(static_cast<unsigned char>(s[i]));
        out.append(s.substr(i, len));
        i += len;
      }
      continue;
    }
    if (c == '_' || c == '*') {
      ++i;
      if (i < s.size()) i += utf8_len(static_cast<unsigned char>(s[i]));
      continue;
    }
    if (c == '[') {
      std::size_t end = s.find(']', i + 1);
      std::string_view inner =
          s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
      if (!inner.empty()) {
        char f = ascii_lower(inner[0]);
        // Elapsed fields use the running totals and do not wrap: 1.5 days under "[h]:mm:ss" show
        // as "36:00:00".
        if (f == 'h') append_padded(out, hours_total, inner.size() > 1 ? 2 : 1);
        if (f == 'm') append_padded(out, minutes_total, inner.size() > 1 ? 2 : 1);
        if (f == 's') append_padded(out, secs, inner.size() > 1 ? 2 : 1);
      }
      continue;
    }
    if (l == 'a') {
      std::string head;
      for (std::size_t k = i; k < s.size() && k < i + 5; ++k) head.push_back(ascii_lower(s[k]));
      // rfind with position 0 matches only at the start of `head`, so this is a prefix test.
      if (head.rfind("am/pm", 0) == 0) {
        out += pm ? "PM" : "AM";
        i += 5;
        continue;
      }
      if (head.rfind("a/p", 0) == 0) {
        out += pm ? "P" : "A";
        i += 3;
        continue;
      }
    }
    if (l == 'h' || l == 'm' || l == 's') {
      std::size_t run = 0;
      while (i < s.size() && ascii_lower(s[i]) == l) {
        ++i;
        ++run;
      }
      std::size_t width = run > 1 ? 2 : 1;
      if (l == 'h') append_padded(out, hour, width);
      // "m" can only mean minutes here, since classify_format_code makes every code with a month
      // token a DateTime.
      if (l == 'm') append_padded(out, minutes_total % 60, width);
      if (l == 's') {
        append_padded(out, secs % 60, width);
        if (frac_digits > 0 && i < s.size() && s[i] == '.') {
          out.push_back('.');
          ++i;
          std::size_t zeros = 0;
          while (i < s.size() && s[i] == '0') {
            ++i;
            ++zeros;
          }
          // The fraction needs leading zeros up to frac_digits: 50 thousandths are "050". Zeros in
          // the code beyond the three computed digits are then filled in, so 1.25 seconds under
          // "ss.0000" show as "01.2500".
          std::string f = std::to_string(frac);
          for (std::size_t k = f.size(); k < frac_digits; ++k) out.push_back('0');
          out += f;
          for (std::size_t k = frac_digits; k < zeros; ++k) out.push_back('0');
        }
      }
      continue;
    }
    std::size_t len = utf8_len(static_cast<unsigned char>(c));
    out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

std::string format_scientific(double x, std::uint64_t decimals, std::uint32_t exp_digits,
                              bool exp_plus) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buf[128];
  int precision = static_cast<int>(std::min(decimals, kMaxDecimals));
  // With the precision capped at kMaxDecimals the text always fits the buffer. The output has the
  // form "1.23e+04" and is taken apart below, because the format code sets its own exponent sign
  // and width.
  auto res = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::scientific, precision);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = text.find('e');
  std::string out(text.substr(0, e));
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  bool negative = !exp_text.empty() && exp_text[0] == '-';
  // std::from_chars does not accept a leading "+", so the sign is removed first and written back
  // separately.
  if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  out.push_back('E');
  if (negative) {
    out.push_back('-');
  } else if (exp_plus) {
    out.push_back('+');
  }
  // 12345 with two decimals shows as "1.23E+04" for two exponent digits and as "1.23E+4" for one.
  // The width is capped at 8 so that a long run of zeros in the code cannot inflate the text.
  append_padded(out, static_cast<std::uint64_t>(exponent), std::min<std::uint32_t>(exp_digits, 8));
  return out;
}

// Proleptic Gregorian date of a day number counted from 1970-01-01.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Shifts the origin to 0000-03-01. Years that begin in March have their leap day last, so month
  // lengths follow one formula whether or not the year is a leap year.
  z += 719468;
  // An era is 400 years or 146097 days. The adjustment for negative z makes the division round
  // down, which keeps `doe` in 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  // Removes the leap days from the day count so that dividing by 365 gives the year within the
  // era, 0 to 399.
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March = 0. For 1970-01-01, doy is 306, mp is 10 and d is 1, so m becomes
  // 1.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February end the March-based year, so they belong to the next calendar year; in
  // the example above 1969 becomes 1970.
  if (m <= 2) ++y;
}

void append_year(std::string& out, std::int64_t year) {
  std::string digits = std::to_string(year < 0 ? -year : year);
  // The minus sign takes one of the four places: year -5 is written "-005".
  std::size_t width = year < 0 ? 3 : 4;
  if (year < 0) out.push_back('-');
  for (std::size_t k = digits.size(); k < width; ++k) out.push_back('0');
  out += digits;
}

}  // namespace

std::string_view builtin_format_code(std::uint32_t id) {
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return "mm-dd-yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 49: return "@";
    // Empty means that no code is known for the id; classify_number_format relies on this to fall
    // back.
    default: return {};
  }
}

std::string strip_format_literals(std::string_view section) {
  std::string out;
  bool in_quotes = false;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (c == '\\') {
      // Skips one byte, not one character. The remaining bytes of an escaped multi-byte character
      // stay in the result, where they cannot match the ASCII tokens that callers search for.
      ++i;
      continue;
    }
    if (c == '"') {
      in_quotes = !in_quotes;
      continue;
    }
    if (c == '[') {
      if (!in_quotes) ++depth;
      continue;
    }
    if (c == ']') {
      // Brackets nest by depth, and inside quotes they are ordinary dropped text. A "]" that
      // closes nothing is kept.
      if (depth > 0 && !in_quotes) {
        --depth;
        continue;
      }
      if (depth > 0 || in_quotes) continue;
      out.push_back(c);
      continue;
    }
    if (depth == 0 && !in_quotes) out.push_back(c);
  }
  return out;
}

std::uint64_t count_decimal_places(std::string_view code) {
  // Literals go first so that a point in quoted text is not taken for the decimal point: "No.
  // "0.00 gives 2.
  std::string stripped = strip_format_literals(first_section(code));
  std::size_t dot = stripped.find('.');
  if (dot == std::string::npos) return 0;
  std::uint64_t n = 0;
  for (std::size_t i = dot + 1; i < stripped.size() && (stripped[i] == '0' || stripped[i] == '#');
       ++i) {
    ++n;
  }
  return n;
}

// The order of the tests decides the class: dates and times win over everything, percent and
// exponent over currency, and a plain number comes last. `id` matters only for codes without any
// date or time token.
CellNumberFormat classify_format_code(std::string_view code, std::uint32_t id) {
  using Kind = CellNumberFormat::Kind;
  if (code.size() > kMaxFormatCodeBytes) return CellNumberFormat::general();
  std::string_view section = first_section(code);
  std::string probe = strip_format_literals(section);
  for (char& c : probe) c = ascii_lower(c);
  bool spec_date = false;
  if (!probe.empty()) {
    // Searches the lower-cased code without its literals for typical date and hour fragments;
    // scan_tokens then catches the rest, such as "d-mmm", which holds none of them.
    for (std::string_view token : {"yy", "dd", "mm/", "/mm", "m/d", "d/m", "am/pm", "h"}) {
      if (probe.find(token) != std::string::npos) spec_date = true;
    }
  }
  TokenScan scan = scan_tokens(section);
  bool has_h = probe.find('h') != std::string::npos;
  bool has_s = probe.find('s') != std::string::npos;
  if (spec_date || scan.date) return CellNumberFormat::date_time(has_h, has_s);
  if (scan.time) {
    if (scan.plain_hour) return CellNumberFormat::date_time(true, has_s);
    CellNumberFormat f;
    f.kind = Kind::Time;
    // Only the first section is kept, since format_time_code renders no other.
    f.time_code = std::string(section);
    return f;
  }
  // Must come before the test for an empty code, so that an id from the date range stays a date
  // even with a code such as "0" or none at all.
  if (forced_date_id(id)) return CellNumberFormat::date_time(has_h, has_s);

  CellNumberFormat f;
  if (code.empty()) return f;
  f.decimals = std::min(count_decimal_places(code), kMaxDecimals);
  f.thousands = code.find(',') != std::string_view::npos;
  if (code.find('%') != std::string_view::npos) {
    f.kind = Kind::Percent;
    f.thousands = false;
    return f;
  }
  std::size_t e = probe.find("e+");
  if (e == std::string::npos) e = probe.find("e-");
  if (e != std::string::npos) {
    f.kind = Kind::Scientific;
    // Safe to index, as the match above guarantees a sign right after the "e".
    f.exponent_plus = probe[e + 1] == '+';
    std::uint32_t digits = 0;
    for (std::size_t k = e + 2; k < probe.size() && (probe[k] == '0' || probe[k] == '#'); ++k)
      ++digits;
    // At least one digit, even when the code ends after the sign.
    f.exponent_digits = std::max<std::uint32_t>(digits, 1);
    return f;
  }
  // Fractions ("# ?/?") are shown as the stored decimal rather than rounded.
  if (probe.find('/') != std::string::npos) return CellNumberFormat::general();
  CurrencyScan currency;
  // The whole code is tried when the first section names no currency. A failed call leaves
  // `currency` untouched, so the second one starts from defaults.
  if (find_currency(section, currency) || find_currency(code, currency)) {
    f.kind = Kind::Currency;
    f.symbol = std::move(currency.symbol);
    f.symbol_after = currency.after;
    f.symbol_spaced = currency.spaced;
    return f;
  }
  if (code.find('0') != std::string_view::npos || code.find('#') != std::string_view::npos) {
    f.kind = Kind::Number;
    return f;
  }
  // Reached by codes without digit placeholders such as "General" and "@"; the stored text is
  // shown.
  return CellNumberFormat::general();
}

// Passes the id along with a workbook code too, so the date ids keep their meaning. Ids with
// neither a workbook nor a built-in code, such as 5 when the workbook does not define it, end as
// General.
CellNumberFormat classify_number_format(const XlsxStyles& styles, std::uint32_t id) {
  auto it = styles.custom_formats.find(id);
  if (it != styles.custom_formats.end()) return classify_format_code(it->second, id);
  std::string_view builtin = builtin_format_code(id);
  if (!builtin.empty()) return classify_format_code(builtin, id);
  if (forced_date_id(id)) return CellNumberFormat::date_time(false, false);
  return CellNumberFormat::general();
}

// Call this after num_fmt_ids and custom_formats are filled, and again after either changes.
// Rebuilding clears `classes`, so pointers returned earlier by format_for_style become invalid.
void XlsxStyles::classify_all() {
  format_index.clear();
  classes.clear();
  format_index.reserve(num_fmt_ids.size());
  std::unordered_map<std::uint32_t, std::uint32_t> seen;
  for (std::uint32_t id : num_fmt_ids) {
    // The index is read before the class is appended, so it is the place the new class gets. Ids
    // {0, 14, 0} yield two classes and format_index {0, 1, 0}.
    auto [it, inserted] = seen.try_emplace(id, static_cast<std::uint32_t>(classes.size()));
    if (inserted) classes.push_back(classify_number_format(*this, id));
    format_index.push_back(it->second);
  }
}

// Expects digits only, as a sign or point would be counted like a digit.
std::string group_thousands(std::string_view digits) {
  if (digits.size() <= 3) return std::string(digits);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: for "1234567" before index 1
    // (six left) and index 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_number(double x, std::uint64_t decimals, bool thousands) {
  char buf[512];
  std::string_view text;
  if (std::isnan(x)) {
    text = "NaN";
  } else if (std::isinf(x)) {
    text = "inf";
  } else {
    int precision = static_cast<int>(std::min(decimals, kMaxDecimals));
    // Formats the magnitude and leaves the sign to the code below, so grouping never has to step
    // over a "-". The largest double has 309 integer digits, which with the point and 30 decimals
    // fits the buffer.
    auto res = std::to_chars(buf, buf + sizeof(buf), std::fabs(x), std::chars_format::fixed,
                             precision);
    text = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
  }
  const bool minus = std::signbit(x) && text != "0" && text != "0.0" && text != "0.00";
  std::string out;
  out.reserve(text.size() + text.size() / 3 + 1);
  if (minus) out.push_back('-');
  if (!thousands) {
    out.append(text);
    return out;
  }
  // Only the part before the point is grouped: "1234.50" has its point at 4, so one comma goes
  // before index 1, giving "1,234.50". "inf" and "NaN" have three characters and get none.
  const std::size_t dot = std::min(text.find('.'), text.size());
  for (std::size_t i = 0; i < dot; ++i) {
    if (i > 0 && dot > 3 && (dot - i) % 3 == 0) out.push_back(',');
    out.push_back(text[i]);
  }
  out.append(text.substr(dot));
  return out;
}

std::string format_serial_date(double v, bool has_time, bool has_seconds, bool date1904) {
  // Just below the int64_t limit, so the casts of larger values stay defined. NaN is shown as
  // serial 0.
  constexpr double kMax = 9.0e18;
  std::int64_t days;
  if (std::isnan(v)) {
    days = 0;
  } else if (v >= kMax) {
    days = static_cast<std::int64_t>(kMax);
  } else if (v <= -kMax) {
    days = -static_cast<std::int64_t>(kMax);
  } else {
    // Rounding down keeps the time of day non-negative for negative serials: -0.25 is day -1 at
    // 18:00.
    days = static_cast<std::int64_t>(std::floor(v));
  }
  // A saturated day count has no meaningful time of day.
  double frac = std::fabs(v) < kMax ? v - static_cast<double>(days) : 0.0;
  double raw_seconds = std::round(frac * 86400.0);
  std::int64_t seconds = raw_seconds <= 0       ? 0
                         : raw_seconds >= 86400 ? 86400
                                                : static_cast<std::int64_t>(raw_seconds);
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which becomes midnight of the
  // next day. The carry must come before the test for serial 60, as 59.999999 turns into day 60.
  if (seconds >= 86400) {
    if (days < std::numeric_limits<std::int64_t>::max()) ++days;
    seconds = 0;
  }
  std::string out;
  // Serial 60 stays the 29 February 1900 that spreadsheet programs count.
  std::int64_t year = 1900;
  unsigned month = 2, day = 29;
  if (date1904 || days != 60) {
    // Keep the day number where the date arithmetic cannot overflow.
    constexpr std::int64_t kDayLimit = 100000000000LL;
    // Each base is the serial of 1970-01-01. In the 1900 system serials below 60 come before the
    // extra 29 February, so their base is one less: serial 1 gives day -25567, 1900-01-01, and
    // serial 61 gives -25508, 1900-03-01.
    std::int64_t base = date1904 ? 24107 : (days >= 1 && days < 60 ? 25568 : 25569);
    std::int64_t clamped = std::max(-kDayLimit, std::min(kDayLimit, days));
    civil_from_days(clamped - base, year, month, day);
  }
  append_year(out, year);
  out.push_back('-');
  append_padded(out, month, 2);
  out.push_back('-');
  append_padded(out, day, 2);
  if (has_time) {
    out.push_back(' ');
    append_padded(out, static_cast<std::uint64_t>(seconds / 3600), 2);
    out.push_back(':');
    append_padded(out, static_cast<std::uint64_t>((seconds % 3600) / 60), 2);
    if (has_seconds) {
      out.push_back(':');
      append_padded(out, static_cast<std::uint64_t>(seconds % 60), 2);
    }
  }
  return out;
}

// General returns an empty string, so callers must handle that class themselves by showing the
// stored text. `date1904` affects only DateTime.
std::string format_value(double x, const CellNumberFormat& f, bool date1904) {
  using Kind = CellNumberFormat::Kind;
  switch (f.kind) {
    case Kind::DateTime:
      return format_serial_date(x, f.has_time, f.has_seconds, date1904);
    case Kind::Time:
      return format_time_code(x, f.time_code);
    case Kind::Percent:
      return format_number(x * 100.0, f.decimals, false) + "%";
    case Kind::Currency: {
      // The number carries its own minus sign, so with a leading symbol -5 shows as "$-5.00".
      std::string number = format_number(x, f.decimals, f.thousands);
      const char* gap = f.symbol_spaced ? " " : "";
      return f.symbol_after ? number + gap + f.symbol : f.symbol + gap + number;
    }
    case Kind::Number:
      return format_number(x, f.decimals, f.thousands);
    case Kind::Scientific:
      return format_scientific(x, f.decimals, f.exponent_digits, f.exponent_plus);
    case Kind::General:
      break;
  }
  return {};
}

}  // namespace tarnwick::xlsx
