/*
 * Tests the format helpers, mostly by tables of input and expected result: parsing a format name,
 * the dotted extension of a format, and spotting a PDF header near the start of the content. The
 * last test goes through detect_document_format with bytes that are no Zip package.
 */
#include "core/format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::core {
namespace {

// The span borrows the string's memory. A temporary argument lives only to the end of the full
// expression, so the span must not be kept beyond it.
std::span<const std::byte> bytes(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

TEST(ParseFormatName, AcceptedSpellings) {
  // Outer white space goes, then one leading dot, and ASCII case is ignored. Some literals are
  // split because a hex escape would otherwise take a following letter such as c or d as a digit.
  const std::pair<const char*, DocumentFormat> cases[] = {
      {"docx", DocumentFormat::Docx},
      {"DOCX", DocumentFormat::Docx},
      {" .Docx ", DocumentFormat::Docx},
      {".xlsx", DocumentFormat::Xlsx},
      {"\tCsV\n", DocumentFormat::Csv},
      {"pptx", DocumentFormat::Pptx},
      {".pdf", DocumentFormat::Pdf},
      {"Pdf", DocumentFormat::Pdf},
      {"\xC2\xA0pdf\xC2\xA0", DocumentFormat::Pdf},              // no-break space
      {"\xE3\x80\x80" "docx" "\xE3\x80\x80", DocumentFormat::Docx},  // ideographic space
      {"\xC2\x85" "csv\v\f\r", DocumentFormat::Csv},                // NEL, VT, FF, CR
      {"\xE2\x80\xAF" "xlsx" "\xE2\x81\x9F", DocumentFormat::Xlsx},  // U+202F, U+205F
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(parse_format_name(name), expected) << name;
  }
}

TEST(ParseFormatName, RefusedSpellings) {
  for (const char* name :
       {"", " ", ".", "..pdf", "doc", "xls", "docx.", "d o c x", "txt", "pd f", ".pdf.",
        "\xE2\x80\x8B" "pdf",  // zero-width space is not White_Space
        "\xC4\xB0" "pdf",      // no case folding beyond ASCII
        "p\xC3\xA4" "df", "\xC2" "pdf", "pdf\xE3\x80"}) {
    EXPECT_EQ(parse_format_name(name), std::nullopt) << name;
  }
}

TEST(FormatExtension, DottedNames) {
  EXPECT_EQ(format_extension(DocumentFormat::Docx), ".docx");
  EXPECT_EQ(format_extension(DocumentFormat::Xlsx), ".xlsx");
  EXPECT_EQ(format_extension(DocumentFormat::Csv), ".csv");
  EXPECT_EQ(format_extension(DocumentFormat::Pptx), ".pptx");
  EXPECT_EQ(format_extension(DocumentFormat::Pdf), ".pdf");
}

TEST(HasPdfHeader, Window) {
  // The marker must end within the first 1024 bytes: 1019 spaces plus its 5 bytes make 1024 and
  // pass, 1020 spaces fail. A byte order mark counts towards this, 3 + 1016 + 5 = 1024, and only
  // one is skipped.
  const std::pair<std::string, bool> cases[] = {
      {"%PDF-1.7", true},
      {"%PDF-", true},
      {"\xEF\xBB\xBF\r\n \t\f%PDF-1.4", true},
      {std::string(1019, ' ') + "%PDF-", true},
      {std::string(1019, ' ') + "%PDF-" + std::string(4000, 'x'), true},
      {std::string(1020, ' ') + "%PDF-", false},
      {"\xEF\xBB\xBF" + std::string(1016, '\n') + "%PDF-", true},
      {"\xEF\xBB\xBF" + std::string(1017, '\n') + "%PDF-", false},
      {"", false},
      {"\xEF\xBB\xBF", false},
      {"\xEF\xBB", false},
      {"%PDF", false},
      {"\v%PDF-1.7", false},
      {"\xEF\xBB\xBF\xEF\xBB\xBF%PDF-", false},
      {std::string("\0%PDF-", 6), false},
      {"x%PDF-", false},
  };
  for (const auto& [content, expected] : cases) {
    EXPECT_EQ(has_pdf_header(bytes(content)), expected) << content.size();
  }
}

TEST(DetectDocumentFormat, PdfNeedsNoPackage) {
  auto r = detect_document_format(bytes("\n%PDF-2.0\n"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, DocumentFormat::Pdf);
}

}  // namespace
}  // namespace tarnwick::core
