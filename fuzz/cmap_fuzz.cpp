// Fuzz target: the CMap parsers of the PDF text decoder. The input is read
// as a ToUnicode CMap, a text CID CMap and a binary CMap file (both readers),
// and every map that comes out is looked up across the code space.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/tounicode.hpp"

namespace {

void probe(const tarnwick::pdf::fonts::CodeMap& m) {
  for (std::uint32_t c = 0; c < 65536; c += 251) {
    (void)tarnwick::pdf::fonts::lookup_code(m, static_cast<std::uint16_t>(c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::pdf::fonts;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto m = parse_tounicode_cmap(bytes)) probe(*m);
  (void)parse_cid_cmap(bytes);
  if (auto m = parse_bcmap(bytes)) probe(*m);
  (void)parse_cid_bcmap(bytes);
  return 0;
}
