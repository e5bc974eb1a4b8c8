// Our own single-byte font encodings (Standard, WinAnsi, MacRoman, MacExpert,
// PDFDoc) and the text encoding derived from a font dictionary, which the
// show-string decoder tries after the font's own maps. Bytes an encoding
// leaves undefined are dropped; codes a ToUnicode map lacks give U+FFFD.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"
#include "pdf/fonts/code_map.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

// Code to scalar value; 0 marks an undefined code.
using ByteEncodingTable = std::array<char32_t, 256>;

enum class BaseEncoding : std::uint8_t { Standard, WinAnsi, MacRoman, MacExpert, PdfDoc };

const ByteEncodingTable& base_encoding_table(BaseEncoding encoding);
// "StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding",
// "MacExpertEncoding", "PDFDocEncoding".
std::optional<BaseEncoding> base_encoding_named(std::string_view name);

struct LibraryEncoding {
  enum class Kind : std::uint8_t { OneByte, Named, ToUnicode };
  Kind kind = Kind::OneByte;
  BaseEncoding base = BaseEncoding::Standard;  // OneByte
  std::string name;                            // Named: a CMap name
  std::shared_ptr<const CodeMap> cmap;         // ToUnicode
};

// A font's text encoding: its ToUnicode map when one parses; else its
// Encoding name or dictionary BaseEncoding among the five base encodings
// (StandardEncoding when absent); else a predefined CMap name. An Encoding of
// any other kind is an error. A ToUnicode stream found in `parsed` (by object
// number; null when it did not parse) is not parsed again: every page that
// shows the font asks.
using ParsedToUnicodeMaps = std::unordered_map<std::uint32_t, std::shared_ptr<const CodeMap>>;
Result<LibraryEncoding, std::string> library_encoding_of(
    const PdfDocument& doc, const Object& font, const ParsedToUnicodeMaps* parsed = nullptr);

// Decodes with the encoding. Named: UniGB-UCS2-H and UniGB-UTF16-H as UTF-16BE,
// any other name is an error.
Result<std::string, std::string> decode_with_library_encoding(const LibraryEncoding& encoding,
                                                              std::string_view bytes);

// UTF-16BE units to UTF-8, unpaired surrogates as U+FFFD, a last odd byte
// ignored.
std::string utf16be_to_utf8(std::string_view bytes);

}  // namespace tarnwick::pdf::fonts
