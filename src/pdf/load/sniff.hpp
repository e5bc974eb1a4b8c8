// Refuses input that is not a PDF before the object library sees it, with a
// short reason that says what the bytes look like instead.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "pdf/load/pdf_error.hpp"

namespace tarnwick::pdf {

// True when "%PDF-" starts within the first 1,024 bytes, after an optional
// UTF-8 byte-order mark and ASCII whitespace.
bool has_pdf_header(std::string_view bytes);

// Nothing when the bytes start like a PDF, else PdfError NotPdf with the
// reason ("file is empty", "file appears to be HTML", ...). Reads only the
// bytes given.
Result<void, PdfError> sniff_pdf_input(std::string_view bytes);

// The five ASCII whitespace bytes of sniffing and repairs (VT and NUL are not).
constexpr bool is_ascii_space(unsigned char c) {
  return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

}  // namespace tarnwick::pdf
