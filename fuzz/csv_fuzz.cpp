// Fuzz target: CSV text to the document IR with the first byte as delimiter,
// strict and flexible record lengths.
#include <cstddef>
#include <cstdint>
#include <span>

#include "csv/csv_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::csv;
  if (size == 0) return 0;
  auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data) + 1, size - 1);
  CsvOptions options;
  options.delimiter = data[0];
  options.include_document_properties = true;
  (void)csv_to_document(bytes, options);
  options.flexible = false;
  (void)csv_to_document(bytes, options);
  return 0;
}
