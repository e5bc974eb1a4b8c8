// The error of the whole PDF component: sniffing, loading, the pipeline and
// the fonts report return it; the Python module raises ValueError with
// display(). Sniffing, loading and inspect_pdf produce only the first five
// kinds.
#pragma once

#include <string>
#include <utility>

#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf {

struct PdfError {
  enum class Kind {
    Io,                // "IO error: {}"
    Parse,             // "PDF parsing error: {}"
    Encrypted,         // "PDF is encrypted"
    InvalidStructure,  // "Invalid PDF structure"
    NotPdf,            // "Not a PDF: {}" (message is the reason)
    Pdf,               // the object library's own message
    Json,              // "JSON serialization error: {}"
  };
  Kind kind = Kind::Parse;
  std::string message;

  PdfError() = default;
  PdfError(Kind k, std::string m = {}) : kind(k), message(std::move(m)) {}

  static PdfError not_pdf(std::string reason) { return {Kind::NotPdf, std::move(reason)}; }

  std::string display() const;
  friend bool operator==(const PdfError&, const PdfError&) = default;
};

inline std::string fmt_pdf_error(const PdfError& e) { return e.display(); }

// True for the loader failures that mean "this file is encrypted and cannot
// be opened": a wrong password, or an unsupported encryption feature.
bool is_encryption_error(const LoadFailure& failure);

// Maps a loader failure to one of the first five kinds: encryption to
// Encrypted, broken file or page structure to InvalidStructure, system
// failures to Io, anything else to Parse with the library's message.
PdfError map_pdf_load_error(const LoadFailure& failure);

}  // namespace tarnwick::pdf
