// Turns the bytes of a PDF that passed sniffing into a loaded document and
// its page map. Before loading, structure-type values written as bare words
// (/S P) are repaired in tagged files; an encryption failure is retried with
// the empty password; a failed load is retried on repaired copies (completed
// end-of-file marker, leading byte-order mark and whitespace removed) before
// the first failure is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "pdf/load/page_tree.hpp"
#include "pdf/load/pdf_error.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf {

struct LoadedPdf {
  PdfDocument document;
  PageTree pages;
  std::uint32_t page_count = 0;
  // Loaded from the input bytes as given (no structure-type repair, no
  // repaired copy): a plain load of the same bytes gives the same document.
  bool plain = false;
};

// Loads `bytes` (borrowed for the call; the document keeps its own copy).
// Errors are Encrypted, InvalidStructure, Io or Parse.
Result<LoadedPdf, PdfError> load_document(std::string_view bytes);
// The same without copying `bytes`, which must outlive the document: for a
// caller whose buffer lasts as long (saves a copy of the whole file).
Result<LoadedPdf, PdfError> load_document_borrowed(std::string_view bytes);

// One load with no password, and on an encryption failure a second with the
// empty password (the library reads no password as the empty one, so one
// load gives both results). `keep_alive` as for PdfDocument::load.
Result<PdfDocument, LoadFailure> load_pdf_with_retry(std::string_view bytes,
                                                     std::shared_ptr<const void> keep_alive);

// "/S P" becomes "/S /P" for the standard structure types; stream bodies are
// left untouched. Nothing when no repair applies (or the input is shorter
// than 15 bytes).
std::optional<std::string> repair_struct_type_names(std::string_view bytes);

// Completes a final "%%EO" to "%%EOF\n" when no "%%EOF" is in the last 1,024
// bytes; nothing otherwise.
std::optional<std::string> repair_eof_marker(std::string_view bytes);

// Appends `buffer` unless absent, equal to `source` or already listed.
void push_unique_candidate(std::vector<std::string>& list, std::optional<std::string> buffer,
                           std::string_view source);

// The repaired copies tried after a failed load, in trial order.
std::vector<std::string> repair_candidates(std::string_view bytes);

}  // namespace tarnwick::pdf
