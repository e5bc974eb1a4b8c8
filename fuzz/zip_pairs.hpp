// Structured package inputs for the reader fuzz targets: an input starting
// with "S\0" is a list of name\0content\0 pairs, zipped by the target, so that
// mutations reach the XML of the parts instead of the deflate stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "opc/zip_writer.hpp"

namespace tarnwick::fuzz {

inline std::string zip_from_pairs(std::string_view in) {
  opc::ZipWriter w;
  while (!in.empty()) {
    const std::size_t a = in.find('\0');
    const std::string_view name = in.substr(0, a);
    std::string_view content;
    if (a == std::string_view::npos) {
      in = {};
    } else {
      in.remove_prefix(a + 1);
      const std::size_t b = in.find('\0');
      content = in.substr(0, b);
      in = b == std::string_view::npos ? std::string_view() : in.substr(b + 1);
    }
    (void)w.add(name, content);  // repeated or empty names are refused; that is fine here
  }
  auto zip = w.finish();
  return zip ? std::move(*zip) : std::string();
}

// The package bytes of a fuzz input: zipped from pairs when structured, the
// input itself otherwise. `storage` keeps a built archive alive.
inline std::span<const std::byte> package_bytes(const std::uint8_t* data, std::size_t size,
                                                std::string& storage) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with(std::string_view("S\0", 2))) {
    storage = zip_from_pairs(input.substr(2));
    return {reinterpret_cast<const std::byte*>(storage.data()), storage.size()};
  }
  return {reinterpret_cast<const std::byte*>(data), size};
}

}  // namespace tarnwick::fuzz
