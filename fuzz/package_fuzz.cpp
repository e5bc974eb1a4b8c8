// Fuzz target: open a package and read everything in it the way the readers do.
#include <cstddef>
#include <cstdint>
#include <span>

#include "opc/package.hpp"
#include "opc/relationships.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::opc;
  auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size);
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
