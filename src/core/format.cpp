/*
 * Turns a caller's name or a document's bytes into a DocumentFormat. Names are trimmed from both
 * ends with a small UTF-8 decoder and then looked up in a fixed table. Content is tested for the
 * PDF header first and opened as a package only when that test fails, so content with the header
 * never reaches the ZIP code.
 */
#include "core/format.hpp"

#include <array>
#include <cstdint>

#include "opc/package.hpp"

namespace tarnwick::core {
namespace {

constexpr std::string_view kPdfHeader = "%PDF-";

// The Unicode White_Space property; format names are trimmed by it.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence at s[i]; sets `len` (at least 1). Malformed input
// decodes as U+FFFD, which is never white space.
char32_t decode_utf8(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  // Number of continuation bytes the lead byte asks for; a stray continuation byte (0x80 to 0xBF)
  // gives 0 and counts as malformed.
  std::size_t need = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  if (need == 0 || i + need >= s.size()) return 0xFFFD;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three continuation
  // bytes. E3 80 80 starts with 3 and ends as U+3000.
  char32_t c = b0 & (0x3F >> need);
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
  }
  // Set only after the whole sequence has been checked, so malformed input keeps a length of 1.
  len = need + 1;
  return c;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t len = 0;
    if (!is_white_space(decode_utf8(s, begin, len))) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = end - 1;
    // Steps back over at most three continuation bytes to the lead byte, the longest tail a UTF-8
    // sequence can have.
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    std::size_t len = 0;
    const char32_t c = decode_utf8(s, start, len);
    // The decoded character must end exactly at `end`. For a space followed by a stray 0x80 the
    // step back finds the space with length 1, which falls short, so trimming stops and the stray
    // byte is kept.
    if (start + len != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

// `lower` must already be in lower case, as only `a` is folded; other bytes must match exactly.
bool equals_ascii_fold(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view format_extension(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Docx:
      return ".docx";
    case DocumentFormat::Xlsx:
      return ".xlsx";
    case DocumentFormat::Csv:
      return ".csv";
    case DocumentFormat::Pptx:
      return ".pptx";
    case DocumentFormat::Pdf:
      return ".pdf";
  }
  return {};
}

std::optional<DocumentFormat> parse_format_name(std::string_view name) {
  std::string_view s = trim_white_space(name);
  // Removes one dot after trimming, so " .PDF " matches but "..pdf" and ". pdf" do not.
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  static constexpr std::array<std::pair<std::string_view, DocumentFormat>, 5> kNames{{
      {"docx", DocumentFormat::Docx},
      {"xlsx", DocumentFormat::Xlsx},
      {"csv", DocumentFormat::Csv},
      {"pptx", DocumentFormat::Pptx},
      {"pdf", DocumentFormat::Pdf},
  }};
  for (const auto& [text, format] : kNames) {
    if (equals_ascii_fold(s, text)) return format;
  }
  return std::nullopt;
}

bool has_pdf_header(std::span<const std::byte> content) {
  const std::size_t window = content.size() < kSniffWindow ? content.size() : kSniffWindow;
  std::size_t i = 0;
  if (content.size() >= 3 && content[0] == std::byte{0xEF} && content[1] == std::byte{0xBB} &&
      content[2] == std::byte{0xBF}) {
    i = 3;
  }
  while (i < window) {
    const auto b = static_cast<unsigned char>(content[i]);
    if (b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D && b != 0x20) break;
    ++i;
  }
  // `i` cannot pass `window`, so the unsigned difference does not wrap. In long content a header
  // at offset 1019 ends at 1024 and fits; at 1020 only four bytes are left.
  if (window - i < kPdfHeader.size()) return false;
  for (std::size_t k = 0; k < kPdfHeader.size(); ++k) {
    if (static_cast<char>(content[i + k]) != kPdfHeader[k]) return false;
  }
  return true;
}

Result<DocumentFormat, std::string> detect_document_format(std::span<const std::byte> content) {
  if (has_pdf_header(content)) return DocumentFormat::Pdf;
  auto package = opc::open_package(content);
  if (!package) return unexpected(package.error().display());
  static constexpr std::array<std::pair<std::string_view, DocumentFormat>, 3> kProbes{{
      {"word/document.xml", DocumentFormat::Docx},
      {"xl/workbook.xml", DocumentFormat::Xlsx},
      {"ppt/presentation.xml", DocumentFormat::Pptx},
  }};
  for (const auto& [part, format] : kProbes) {
    if (opc::has_part(*package, part)) return format;
  }
  return unexpected(std::string(
      "Could not detect format from file content (supported: .docx, .xlsx, .csv, .pptx, .pdf; "
      "csv requires explicit format)"));
}

}  // namespace tarnwick::core
