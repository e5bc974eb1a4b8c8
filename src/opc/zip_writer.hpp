// Writes a ZIP archive into memory with the one set of entry settings every
// package this system produces uses, so that the same calls give the same bytes.
//
// Each entry is Deflate-compressed at level 6 as it is added, dated
// 1980-01-01 00:00 (DOS date 0x0021, time 0), marked as made on Unix with mode
// 0100644, and carries the UTF-8 flag when its name has a byte of 0x80 or
// above. Sizes and CRC go into the local header (no data descriptors); ZIP64
// records are used only where a size, offset or count needs them. An archive
// with no entries is the 22-byte end record alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/result.hpp"
#include "opc/zip.hpp"

namespace tarnwick::opc {

class ZipWriter {
 public:
  ZipWriter() = default;

  // Compresses `data` and appends it as the entry `name`. A name already
  // written fails with the Zip error "invalid Zip archive: Duplicate filename";
  // a compression failure is an Io error. A failed add leaves the archive as it was.
  Result<void, ZipError> add(std::string_view name, std::string_view data);

  // Whether an entry of that name was written.
  bool contains(std::string_view name) const;

  // Appends the central directory and end records and returns the archive.
  // The writer is empty afterwards.
  Result<std::string, ZipError> finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
  };
  std::string out_;
  std::vector<Entry> entries_;
  std::unordered_set<std::string> names_;
};

}  // namespace tarnwick::opc
