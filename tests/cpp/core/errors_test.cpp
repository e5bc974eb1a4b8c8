/*
 * Pins the display texts of DocxError, ExtractError and PatchError, usually a prefix chosen by the
 * kind and then the message, and the conversions from package errors. DocxError and ExtractError
 * share their prefixes, PatchError has lower-case ones. The last test sends an OpcError through
 * TW_TRY_ASSIGN to show that it reaches the caller as a DocxError.
 */
#include "core/errors.hpp"

#include <gtest/gtest.h>

#include "core/result.hpp"

namespace tarnwick::core {
namespace {

using opc::OpcError;

TEST(ErrorTexts, DocxAndExtractVariants) {
  using D = DocxError::Kind;
  using E = ExtractError::Kind;
  EXPECT_EQ(DocxError(D::Zip, "invalid Zip archive: x").display(), "ZIP error: invalid Zip archive: x");
  EXPECT_EQ(DocxError(D::Io, "short read").display(), "IO error: short read");
  EXPECT_EQ(DocxError(D::Xml, "bad").display(), "XML parse error: bad");
  EXPECT_EQ(DocxError(D::MissingPart, "word/x.xml").display(), "Missing required part: word/x.xml");
  EXPECT_EQ(DocxError(D::Json, "m").display(), "JSON error: m");
  EXPECT_EQ(ExtractError(E::Zip, "z").display(), "ZIP error: z");
  EXPECT_EQ(ExtractError(E::Io, "i").display(), "IO error: i");
  EXPECT_EQ(ExtractError(E::Xml, "Missing target for rId1").display(),
            "XML parse error: Missing target for rId1");
  EXPECT_EQ(ExtractError::missing_part("presentation rel for rId2").display(),
            "Missing required part: presentation rel for rId2");
}

TEST(ErrorTexts, PatchVariantsAreLowerCase) {
  using P = PatchError::Kind;
  EXPECT_EQ(PatchError(P::Zip, "z").display(), "zip error: z");
  EXPECT_EQ(PatchError(P::Io, "i").display(), "io error: i");
  EXPECT_EQ(PatchError(P::Json, "missing field `from` at line 1 column 4").display(),
            "json error: missing field `from` at line 1 column 4");
  EXPECT_EQ(PatchError(P::Regex, "Compiled regex exceeds size limit of 10 bytes.").display(),
            "regex error: Compiled regex exceeds size limit of 10 bytes.");
  EXPECT_EQ(PatchError(P::ThreadPool, "t").display(), "thread pool error: t");
  EXPECT_EQ(PatchError(P::MissingPart, "word/document.xml").display(),
            "missing part: word/document.xml");
  // Two values go in here: the part name joins the prefix and the sought text follows the colon,
  // so their order matters.
  EXPECT_EQ(PatchError::text_not_found("docProps/core.xml", "Old Title").display(),
            "text not found in docProps/core.xml: Old Title");
  // The kind inside the ZipError picks the prefix: an Io failure reads "io error" although it came
  // from the zip layer.
  EXPECT_EQ(PatchError(opc::ZipError{opc::ZipError::Kind::Io, "crc"}).display(), "io error: crc");
}

TEST(ErrorTexts, PackageErrorsConvertVariantByVariant) {
  const std::string big =
      "Part 'word/document.xml' exceeds maximum uncompressed size (70000000 bytes > 67108864 bytes)";
  // The kind, not the message, decides the prefix, so a size limit reported with kind Xml reads as
  // an XML parse error.
  EXPECT_EQ(DocxError(OpcError{OpcError::Kind::Xml, big}).display(), "XML parse error: " + big);
  EXPECT_EQ(ExtractError(OpcError{OpcError::Kind::Zip, "invalid Zip archive: eocd"}).display(),
            "ZIP error: invalid Zip archive: eocd");
  EXPECT_EQ(ExtractError(OpcError{OpcError::Kind::Io, "e"}).kind, ExtractError::Kind::Io);
  EXPECT_EQ(DocxError(OpcError{OpcError::Kind::Io, "e"}).kind, DocxError::Kind::Io);
}

Result<int, OpcError> failing_package_step() {
  return unexpected(OpcError{OpcError::Kind::Xml, "mismatched end tag"});
}

Result<int, DocxError> reader_step() {
  // On failure the macro returns from reader_step at once with the OpcError converted to a
  // DocxError, so `return v` runs only after success.
  TW_TRY_ASSIGN(int v, failing_package_step());
  return v;
}

TEST(ErrorTexts, TryPropagatesPackageErrorIntoReaderError) {
  auto r = reader_step();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "XML parse error: mismatched end tag");
}

}  // namespace
}  // namespace tarnwick::core
