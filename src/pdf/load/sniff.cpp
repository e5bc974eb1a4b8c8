/*
 * Decides from the leading bytes whether input may go on as a PDF, and otherwise picks the reason
 * for refusing it. The header test runs first, then guesses run from specific to general, and the
 * first match returns. Markup and JSON are judged after any byte-order mark and whitespace, image
 * and ZIP signatures at the very first byte.
 */
#include "pdf/load/sniff.hpp"

#include <algorithm>
#include <cstddef>

namespace tarnwick::pdf {

namespace {

bool starts_with_bom(std::string_view b) {
  return b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF";
}

std::size_t skip_space(std::string_view b, std::size_t i) {
  while (i < b.size() && is_ascii_space(static_cast<unsigned char>(b[i]))) ++i;
  return i;
}

// Only `s` is lowercased, so `prefix` must be given in lowercase.
bool istarts_with(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(s[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (a != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

bool magic(std::string_view b, std::string_view m) { return b.substr(0, m.size()) == m; }

}  // namespace

bool has_pdf_header(std::string_view bytes) {
  std::string_view window = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024));
  // The mark counts towards the 1,024 bytes, and the whole "%PDF-" must fit inside them.
  if (starts_with_bom(bytes)) window.remove_prefix(3);
  std::size_t i = skip_space(window, 0);
  return window.size() - i >= 5 && window.substr(i, 5) == "%PDF-";
}

Result<void, PdfError> sniff_pdf_input(std::string_view bytes) {
  if (bytes.empty()) return unexpected(PdfError::not_pdf("file is empty"));
  if (has_pdf_header(bytes)) return {};

  std::string_view rest = bytes;
  if (starts_with_bom(rest)) rest.remove_prefix(3);
  rest.remove_prefix(skip_space(rest, 0));

  // Must precede the XML test, which would claim these too, as they also begin with "<".
  if (istarts_with(rest, "<!doctype html") || istarts_with(rest, "<body") ||
      istarts_with(rest, "<head") || istarts_with(rest, "<html")) {
    return unexpected(PdfError::not_pdf("file appears to be HTML"));
  }
  // A lone "<" counts as XML, while "<%" falls through to the later tests.
  if (!rest.empty() && rest[0] == '<' && (rest.size() == 1 || rest[1] != '%')) {
    return unexpected(PdfError::not_pdf("file appears to be XML"));
  }
  if (!rest.empty() && (rest[0] == '{' || rest[0] == '[')) {
    return unexpected(PdfError::not_pdf("file appears to be JSON"));
  }
  if (magic(bytes, "\x89PNG")) return unexpected(PdfError::not_pdf("file appears to be a PNG image"));
  if (magic(bytes, "\xFF\xD8\xFF")) {
    return unexpected(PdfError::not_pdf("file appears to be a JPEG image"));
  }
  if (magic(bytes, std::string_view("PK\x03\x04", 4))) {
    return unexpected(
        PdfError::not_pdf("file appears to be a ZIP archive (possibly an Office document)"));
  }
  std::size_t n = std::min<std::size_t>(bytes.size(), 512);
  std::size_t printable = 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if ((c >= 0x21 && c <= 0x7E) || is_ascii_space(c)) ++printable;
  }
  // Strictly more than three quarters must be printable: 385 of 512 bytes, or 8 of 10. Bytes of
  // 0x80 and above count against it.
  if (printable > (3 * n) / 4) return unexpected(PdfError::not_pdf("file appears to be plain text"));
  return unexpected(PdfError::not_pdf("file is not a PDF"));
}

}  // namespace tarnwick::pdf
