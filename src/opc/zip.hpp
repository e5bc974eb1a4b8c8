// ZIP archive reading over borrowed bytes (libzip behind this one file pair).
//
// An entry is trusted for nothing: a read takes at most its declared size plus
// one byte, and a stream that yields more or fewer bytes than declared, or
// fails its CRC, is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.hpp"

namespace tarnwick::opc {

// Error of the archive layer. `kind` tells whether the failure concerns the
// archive or an entry's metadata (Zip) or reading entry data (Io); `message`
// is the display text without any "ZIP error: " prefix, e.g.
// "invalid Zip archive: ...".
struct ZipError {
  enum class Kind { Zip, Io } kind = Kind::Zip;
  std::string message;
};

struct ZipEntryInfo {
  std::string name;        // as decoded (UTF-8 flag honoured, else CP437)
  std::uint64_t size = 0;  // declared uncompressed size
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;
  bool encrypted = false;
};

class ZipEntryStream;

class ZipArchive {
 public:
  // Opens the central directory of `bytes`, which must outlive the archive.
  static Result<ZipArchive, ZipError> open(std::span<const std::byte> bytes);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::size_t entry_count() const;
  // Decoded name of entry `index` from the directory, without opening the
  // entry; nullptr when out of range or undecodable. Valid while the archive lives.
  const std::string* name(std::size_t index) const;
  // Metadata of entry `index`; fails when the entry cannot be opened.
  Result<ZipEntryInfo, ZipError> entry(std::size_t index) const;
  // Index of the entry named exactly `name`: nullopt when there is none; an
  // error when it exists but cannot be opened (encrypted, unknown method).
  Result<std::optional<std::size_t>, ZipError> locate(std::string_view name) const;
  // Whole data of entry `index`, at most its declared size (+1 to detect lies).
  Result<std::string, ZipError> read(std::size_t index) const;
  // Starts reading entry `index` as read() does, on a thread of its own, so
  // that the caller can work on the first bytes while the rest is inflated.
  // Nothing else may use the archive until the stream has finished. Entries
  // declared larger than 64 MiB are refused.
  Result<std::unique_ptr<ZipEntryStream>, ZipError> read_in_background(std::size_t index) const;

 private:
  struct Impl;
  explicit ZipArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// An entry being read into a buffer of its declared size. The bytes that
// have arrived never move and stay valid in the string finish() returns.
class ZipEntryStream {
 public:
  ~ZipEntryStream();  // waits for the read to end
  ZipEntryStream(const ZipEntryStream&) = delete;
  ZipEntryStream& operator=(const ZipEntryStream&) = delete;

  struct Progress {
    std::string_view available;  // the bytes that have arrived, from the start
    bool ended = false;          // no more will arrive
    bool failed = false;         // ended with an error: finish() tells it
  };
  std::uint64_t declared_size() const;
  // Waits until at least `want` bytes have arrived or the read has ended.
  Progress wait_for(std::size_t want);
  // Waits for the end of the read: all the bytes, or the error read() gives.
  Result<std::string, ZipError> finish();

 private:
  friend class ZipArchive;
  struct Shared;
  ZipEntryStream();
  std::unique_ptr<Shared> shared_;
  const char* data_ = nullptr;
  std::thread thread_;
};

}  // namespace tarnwick::opc
