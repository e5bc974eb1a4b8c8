// The PDF inspection on arbitrary bytes: sniffing, loading with its repairs,
// page scan and classification, once as inspect_pdf_json runs it and once
// over every page with extraction forced, then as the document IR and its
// writers. Errors are rendered to their display text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/docling.hpp"
#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
#include "pdf/load/pdf_error.hpp"
#include "pdf/load/pdf_ir.hpp"
#include "pdf/load/pipeline.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto r = pdf::inspect_pdf(bytes, pdf::PdfOptions{})) {
    std::string json;
    pdf::append_diagnostics_json(json, pdf::diagnostics_of(*r));
  } else {
    (void)pdf::fmt_pdf_error(r.error());
  }
  pdf::PdfOptions all;
  all.page_strategy = pdf::PageStrategy::full();
  all.force_extraction = true;
  (void)pdf::inspect_pdf(bytes, all);
  if (auto doc = pdf::pdf_to_document(bytes, false)) {
    (void)core::render_document_markdown(*doc, core::RenderSettings{});
    (void)core::write_ir_json(*doc);
    (void)core::write_docling_json(*doc);
  }
  return 0;
}
