// Fuzz target: the Markdown dialect parser and the three package writers. Any
// byte string must parse to an IR or to the one parse error, without crashing,
// hanging or growing memory beyond the input's size. What parses is written as
// DOCX, XLSX and PPTX: every part must be valid UTF-8 free of the characters
// XML 1.0 forbids, and each package must read back through its own reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/markdown_render.hpp"
#include "docx/extract.hpp"
#include "markdown/create_document.hpp"
#include "markdown/markdown_parser.hpp"
#include "opc/package.hpp"
#include "pptx/extract.hpp"
#include "xlsx/render.hpp"

namespace {

using namespace tarnwick;

// The writers build whole packages; past this size an input only slows the
// search without reaching new code in them.
constexpr std::size_t kMaxWriterInput = 64 * 1024;

bool xml_safe(std::string_view s) {
  if (!opc::is_valid_utf8(s)) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
      return false;
    }
  }
  return true;
}

void check_package(const std::string& bytes, std::string_view format) {
  std::span<const std::byte> data(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
  auto pkg = opc::open_package(data);
  if (!pkg) std::abort();
  for (std::size_t i = 0; i < pkg->archive.entry_count(); ++i) {
    const std::string* name = pkg->archive.name(i);
    if (name == nullptr) std::abort();
    auto text = opc::read_part_text(*pkg, *name);
    if (!text || !*text || !xml_safe(**text)) std::abort();
  }
  bool read = format == "docx"   ? docx::extract_docx(data).has_value()
              : format == "pptx" ? pptx::extract_pptx(data).has_value()
                                 : xlsx::render_xlsx_markdown(data, core::RenderSettings{}).has_value();
  if (!read) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ir = markdown::parse_markdown_document(text);
  if (!ir || size > kMaxWriterInput) return 0;
  for (std::string_view format : {"docx", "xlsx", "pptx"}) {
    // A writer may refuse (a row wider than a worksheet); it must never write
    // a package its own reader cannot open.
    if (auto package = markdown::create_document_from_markdown(text, format)) {
      check_package(*package, format);
    }
  }
  return 0;
}
