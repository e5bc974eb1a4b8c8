// Fuzz target: the Markdown dialect parser. Any byte string must parse to an
// IR or to the one parse error, without crashing, hanging or growing memory
// beyond the input's size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markdown/markdown_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ir = tarnwick::markdown::parse_markdown_document(text);
  (void)ir;
  return 0;
}
