// Decoding of PDF text strings (titles and other document strings) to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf {

// Each pair of bytes as one big-endian unit; an odd last byte is ignored.
std::vector<std::uint16_t> utf16be_units(std::string_view bytes);

// UTF-16 units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::vector<std::uint16_t>& units);

// UTF-8 with each invalid sequence (maximal subpart) replaced by U+FFFD.
using fonts::lossy_utf8;

// Single bytes in PDFDocEncoding; undefined codes become U+FFFD.
std::string pdfdoc_to_utf8(std::string_view bytes);

// A PDF text string: FE FF starts UTF-16BE, EF BB BF starts UTF-8, anything
// else is PDFDocEncoding.
std::string decode_text_string(std::string_view bytes);

}  // namespace tarnwick::pdf
