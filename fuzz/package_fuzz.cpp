// Fuzz target: open a package and read everything in it the way the readers do.
#include <cstddef>
#include <cstdint>
#include <span>

#include <string>
#include <string_view>

#include "opc/package.hpp"
#include "opc/relationships.hpp"
#include "opc/zip_writer.hpp"

namespace {

using namespace tarnwick::opc;

// An input starting with "S\0" is a list of name\0content\0 pairs, zipped
// here, so the mutations reach the XML of the parts instead of the deflate data.
std::string zip_from_pairs(std::string_view in) {
  ZipWriter w;
  while (!in.empty()) {
    std::size_t a = in.find('\0');
    std::string_view name = in.substr(0, a);
    std::string_view content;
    if (a == std::string_view::npos) {
      in = {};
    } else {
      in.remove_prefix(a + 1);
      std::size_t b = in.find('\0');
      content = in.substr(0, b);
      in = b == std::string_view::npos ? std::string_view() : in.substr(b + 1);
    }
    (void)w.add(name, content);  // repeated names are refused; that is fine here
  }
  return *w.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string built;
  if (input.starts_with(std::string_view("S\0", 2))) {
    built = zip_from_pairs(input.substr(2));
    input = built;
  }
  auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(input.data()), input.size());
  auto pkg = open_package(bytes);
  if (!pkg) {
    (void)pkg.error().display();
    return 0;
  }
  (void)part_names_with_prefix(*pkg, "word/header");
  const std::size_t n = pkg->archive.entry_count();
  for (std::size_t i = 0; i < n && i < 64; ++i) {
    const std::string* name = pkg->archive.name(i);
    if (name == nullptr) continue;
    std::string part = *name;
    (void)has_part(*pkg, part);
    auto text = read_part_text(*pkg, "/" + part);
    if (!text) continue;
    auto props = read_properties_map(*pkg, part);
    (void)props;
    auto rels = read_relationships(*pkg, part);
    if (rels) (void)relationship_targets(*rels, part);
  }
  auto root = read_relationships(*pkg, "");
  if (root) (void)relationship_targets(*root, "");
  return 0;
}
