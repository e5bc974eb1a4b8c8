// The DOCX reader on arbitrary bytes: as a package (whole reader, Markdown
// rendering included) and as a bare story part, so that the body parser is
// reached without a valid ZIP archive too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/markdown_render.hpp"
#include "docx/body_parser.hpp"
#include "docx/comments.hpp"
#include "docx/extract.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  if (auto doc = docx::extract_docx(bytes)) {
    (void)core::render_document_markdown(*doc, core::RenderSettings{});
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  docx::DocxCommentMap comments;
  if (auto parsed = docx::parse_docx_comments(text)) comments = std::move(*parsed);
  if (auto story = docx::parse_docx_body(text, {{"rId1", "https://x.test/"}}, comments)) {
    std::uint64_t cells = 0;
    (void)docx::story_to_section("body", std::move(*story), cells);
  }
  return 0;
}
