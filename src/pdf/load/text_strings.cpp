/*
 * Turns the raw bytes of a PDF string into UTF-8. The leading bytes choose the decoder: UTF-16 is
 * first paired into units and then joined into code points, while unmarked text is mapped byte by
 * byte through the tables below. No state is kept between calls, and undecodable input yields
 * replacement characters instead of an error.
 */
#include "pdf/load/text_strings.hpp"

#include "core/text.hpp"

namespace tarnwick::pdf {

namespace {

using core::append_utf8;

constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding where it differs from Latin-1 (ISO 32000-1, Annex D).
constexpr char32_t kPdfDocHigh[32] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 80-87
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 88-8F
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 90-97
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, kReplacement};  // 98-9F
constexpr char32_t kPdfDocAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                        0x02DD, 0x02DB, 0x02DA, 0x02DC};  // 18-1F

char32_t pdfdoc_char(unsigned char b) {
  if (b >= 0x18 && b <= 0x1F) return kPdfDocAccents[b - 0x18];
  // Of the low control codes only tab, line feed and carriage return survive.
  if (b < 0x18) return (b == 0x09 || b == 0x0A || b == 0x0D) ? b : kReplacement;
  if (b == 0x7F || b == 0xAD) return kReplacement;
  // For example, 0x85 reads entry 5, the en dash U+2013.
  if (b >= 0x80 && b <= 0x9F) return kPdfDocHigh[b - 0x80];
  if (b == 0xA0) return 0x20AC;
  return b;
}

}  // namespace

std::vector<std::uint16_t> utf16be_units(std::string_view bytes) {
  std::vector<std::uint16_t> units;
  units.reserve(bytes.size() / 2);
  // Written as i + 1 < size because size - 1 would wrap around on empty input.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                               static_cast<unsigned char>(bytes[i + 1])));
  }
  return units;
}

std::string utf16_to_utf8(const std::vector<std::uint16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // Only this one unit is consumed, so the next is still decoded on its own.
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string pdfdoc_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) append_utf8(out, pdfdoc_char(static_cast<unsigned char>(ch)));
  return out;
}

std::string decode_text_string(std::string_view bytes) {
  // The mark itself is dropped; FE FF alone gives an empty string.
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    return utf16_to_utf8(utf16be_units(bytes.substr(2)));
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return lossy_utf8(bytes.substr(3));
  return pdfdoc_to_utf8(bytes);
}

}  // namespace tarnwick::pdf
