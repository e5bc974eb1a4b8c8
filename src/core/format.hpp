// Choosing the input format: by a caller's name ("docx", ".PDF", ...) or by
// sniffing the content (a PDF header near the start, else a ZIP package probed
// for its main part). CSV is chosen only by name, never sniffed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tarnwick::core {

enum class DocumentFormat { Docx, Xlsx, Csv, Pptx, Pdf };

// The PDF header must end within this many leading bytes.
inline constexpr std::size_t kSniffWindow = 1024;

// The dotted name shown to callers: ".docx", ".xlsx", ".csv", ".pptx", ".pdf".
std::string_view format_extension(DocumentFormat format);

// Trims Unicode White_Space at both ends and compares with the five names,
// with or without one leading ".", folding only ASCII A-Z. nullopt otherwise.
std::optional<DocumentFormat> parse_format_name(std::string_view name);

// True when "%PDF-" starts after an optional UTF-8 byte-order mark and the
// white space bytes tab, LF, FF, CR and space, ending within the first 1,024 bytes.
bool has_pdf_header(std::span<const std::byte> content);

// Pdf by its header, else Docx, Xlsx or Pptx by the first of "word/document.xml",
// "xl/workbook.xml", "ppt/presentation.xml" present in the package. The error
// is the package error text or the "Could not detect format" text. Reads only
// the first 1,024 bytes, the ZIP directory and [Content_Types].xml.
Result<DocumentFormat, std::string> detect_document_format(std::span<const std::byte> content);

}  // namespace tarnwick::core
