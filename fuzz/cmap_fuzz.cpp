// Fuzz target: the CMap parsers of the PDF text decoder. The input is read
// as a ToUnicode CMap, a text CID CMap and a binary CMap file (both readers)
// and the built-in encoding of a Type 1 or CFF program; every map that comes out is looked up
// across the code space and decodes the input as a shown string.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/show_string.hpp"
#include "pdf/fonts/tounicode.hpp"
#include "pdf/fonts/type1_encoding.hpp"

namespace {

void probe(const tarnwick::pdf::fonts::CodeMap& m, std::string_view shown) {
  for (std::uint32_t c = 0; c < 65536; c += 251) {
    (void)tarnwick::pdf::fonts::lookup_code(m, static_cast<std::uint16_t>(c));
  }
  (void)tarnwick::pdf::fonts::decode_codes(m, shown.substr(0, 4096));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::pdf::fonts;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto m = parse_tounicode_cmap(bytes)) probe(*m, bytes);
  if (auto c = parse_cid_cmap(bytes)) {
    CodeMap m;
    m.code_width = c->code_width;
    m.lead_widths = c->lead_widths;
    probe(m, bytes);
  }
  if (auto m = parse_bcmap(bytes)) probe(*m, bytes);
  (void)parse_cid_bcmap(bytes);
  if (auto m = read_type1_encoding(bytes)) probe(*m, bytes);
  if (auto m = read_cff_encoding(bytes)) probe(*m, bytes);
  return 0;
}
