/*
 * Turns loader failures into the component's own error, and that error into display text. The
 * mapping settles encryption first and then goes by the failure's kind; the display text depends
 * on the error's kind, with the message added where that kind shows one.
 */
#include "pdf/load/pdf_error.hpp"

namespace tarnwick::pdf {

std::string PdfError::display() const {
  switch (kind) {
    case Kind::Io: return "IO error: " + message;
    case Kind::Parse: return "PDF parsing error: " + message;
    // A message held by this kind or by InvalidStructure is not shown.
    case Kind::Encrypted: return "PDF is encrypted";
    case Kind::InvalidStructure: return "Invalid PDF structure";
    case Kind::NotPdf: return "Not a PDF: " + message;
    case Kind::Pdf: return message;
    case Kind::Json: return "JSON serialization error: " + message;
  }
  return message;
}

namespace {

bool contains(const std::string& s, const char* needle) {
  return s.find(needle) != std::string::npos;
}

}  // namespace

bool is_encryption_error(const LoadFailure& failure) {
  if (failure.kind == LoadFailure::Kind::Password) return true;
  // The library reports encryption it cannot handle as a missing feature.
  return failure.kind == LoadFailure::Kind::Unsupported &&
         (contains(failure.message, "encrypt") || contains(failure.message, "security handler"));
}

PdfError map_pdf_load_error(const LoadFailure& failure) {
  // Must precede the switch: a password or unsupported-encryption failure has no case there and
  // would end up as Parse.
  if (is_encryption_error(failure)) return PdfError(PdfError::Kind::Encrypted);
  switch (failure.kind) {
    case LoadFailure::Kind::Damaged:
    case LoadFailure::Kind::Pages: return PdfError(PdfError::Kind::InvalidStructure);
    case LoadFailure::Kind::System: return PdfError(PdfError::Kind::Io, failure.message);
    default: return PdfError(PdfError::Kind::Parse, failure.message);
  }
}

}  // namespace tarnwick::pdf
