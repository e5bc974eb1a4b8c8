#include "pdf/load/pipeline.hpp"

#include "core/json_writer.hpp"
#include "pdf/load/classify.hpp"
#include "pdf/load/page_scan.hpp"
#include "pdf/load/sniff.hpp"
#include "pdf/load/text_strings.hpp"

namespace tarnwick::pdf {

std::optional<std::string> read_title(const PdfDocument& doc) {
  Object info_ref = doc.trailer().get("Info");
  auto id = info_ref.reference();
  if (!id) return std::nullopt;
  auto info = doc.fetch_dictionary(*id);
  if (!info) return std::nullopt;
  Object title = info->get("Title");
  if (title.reference()) return std::nullopt;
  auto bytes = title.string_bytes();
  if (!bytes) return std::nullopt;
  return decode_text_string(*bytes);
}

Result<PdfProcessResult, PdfError> process_document(const LoadedPdf& pdf,
                                                    const PdfOptions& options) {
  PdfProcessResult result;
  result.page_count = pdf.page_count;
  std::uint32_t n = static_cast<std::uint32_t>(pdf.pages.size());

  PageSelection selection = select_pages(options.page_strategy, n);
  PageScanner scanner(pdf);
  ClassifyResult verdict =
      classify_document(scanner, n, selection, options.min_text_ops, options.text_page_ratio);
  result.classification = verdict.verdict.classification;
  result.confidence = verdict.verdict.confidence;
  result.pages_needing_ocr = std::move(verdict.pages_needing_ocr);
  result.title = read_title(pdf.document);
  result.has_encoding_issues = false;

  // Extraction gate. Past it the text stages would run; until they exist
  // every run finishes without text, which keeps the lists and the
  // classification of the scan.
  return result;
}

Result<PdfProcessResult, PdfError> inspect_pdf(std::string_view bytes, PdfOptions options) {
  TW_TRY(sniff_pdf_input(bytes));
  TW_TRY_ASSIGN(LoadedPdf loaded, load_document(bytes));
  return process_document(loaded, options);
}

core::PdfDiagnostics diagnostics_of(const PdfProcessResult& r) {
  core::PdfDiagnostics d;
  d.classification = r.classification;
  d.confidence = r.confidence;
  d.page_count = r.page_count;
  d.pages_needing_ocr.assign(r.pages_needing_ocr.begin(), r.pages_needing_ocr.end());
  d.has_encoding_issues = r.has_encoding_issues;
  return d;
}

void append_diagnostics_json(std::string& out, const core::PdfDiagnostics& d) {
  out += "{\"classification\":";
  core::append_json_string(out, core::pdf_classification_name(d.classification));
  out += ",\"confidence\":";
  core::append_json_float(out, d.confidence);
  out += ",\"page_count\":";
  core::append_json_uint(out, d.page_count);
  out += ",\"pages_needing_ocr\":[";
  for (std::size_t i = 0; i < d.pages_needing_ocr.size(); ++i) {
    if (i) out.push_back(',');
    core::append_json_uint(out, d.pages_needing_ocr[i]);
  }
  out += "],\"has_encoding_issues\":";
  out += d.has_encoding_issues ? "true" : "false";
  out.push_back('}');
}

}  // namespace tarnwick::pdf
