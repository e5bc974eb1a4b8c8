// Fuzz target: the page content interpreter. The input is one page's content
// stream in a small document that also offers a font with widths, a Form
// XObject that draws itself, and an image; the page is interpreted with and
// without invisible text, then letter spacing is repaired.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/load/qpdf_document.hpp"
#include "pdf/pdf_fixtures.hpp"
#include "pdf/interpret/extract.hpp"
#include "pdf/interpret/interpreter.hpp"
#include "pdf/interpret/word_gap.hpp"

namespace {

std::string page_document(const std::string& content) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R "
      "/Im 7 0 R >> >> /Contents 4 0 R >>",
      tarnwick::pdf::testing::stream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 34 "
      "/Widths [250 500 600] >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm 6 0 R >> >> /Length 33 >>\nstream\nBT /F1 9 Tf (ab) Tj ET /Fm Do q Q\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace "
      "/DeviceGray /Length 1 >>\nstream\n\x00\nendstream",
  };
  return tarnwick::pdf::testing::make_pdf(objs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::pdf;
  auto bytes = std::make_shared<std::string>(
      page_document(std::string(reinterpret_cast<const char*>(data), size)));
  auto doc = PdfDocument::load(*bytes, bytes, nullptr);
  if (!doc) return 0;
  text::FontCache cache = text::load_all_fonts(*doc);
  for (bool invisible : {false, true}) {
    auto page = text::interpret_page_content(*doc, ObjectKey{3, 0}, 1, cache, invisible);
    if (page && !page->items.empty()) {
      std::map<std::uint32_t, float> gaps;
      text::repair_letter_spacing(page->items, 1, gaps);
    }
  }
  return 0;
}
