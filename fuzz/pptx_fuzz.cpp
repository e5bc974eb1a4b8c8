// The PPTX reader on arbitrary bytes: as a package (structured "S\0" inputs
// zipped first) through extraction and all three writers, and as the bare XML
// of a slide, a notes slide and a comments part, so the slide parser is
// reached without a valid archive too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/docling.hpp"
#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
#include "pptx/extract.hpp"
#include "pptx/slide_parser.hpp"
#include "zip_pairs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  std::string storage;
  if (auto doc = pptx::extract_pptx(fuzz::package_bytes(data, size, storage))) {
    (void)core::render_document_markdown(*doc, core::RenderSettings{});
    (void)core::write_ir_json(*doc);
    (void)core::write_docling_json(*doc);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pptx::RelTargets targets{{"rId1", "https://x.test/"}, {"rId2", "slide2.xml"}};
  (void)pptx::parse_slide_xml(text, targets, true, true);
  (void)pptx::parse_slide_xml(text, targets, false, false);
  const pptx::AuthorMap authors = pptx::read_comment_authors(text);
  (void)pptx::read_slide_comments(text, authors);
  return 0;
}
