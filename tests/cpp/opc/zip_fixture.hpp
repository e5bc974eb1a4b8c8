// Test archives built in memory, and byte surgery on them to make damaged or
// lying entries. The surgery walks the central directory of a writer-made
// archive (no comment, no ZIP64).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "opc/zip_writer.hpp"

namespace tarnwick::opc::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::string make_zip(const Parts& parts) {
  ZipWriter w;
  for (const auto& [name, data] : parts) {
    if (!w.add(name, data)) throw std::runtime_error("fixture: add failed");
  }
  return *w.finish();
}

inline std::span<const std::byte> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

inline std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
inline std::uint16_t get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline void set32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void set16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Offsets of the central and local headers of the entry `name`.
inline std::pair<std::size_t, std::size_t> headers_of(const std::string& zip, const std::string& name) {
  std::size_t end = zip.size() - 22;
  std::size_t p = get32(zip, end + 16);
  std::size_t count = get16(zip, end + 10);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t name_len = get16(zip, p + 28);
    std::size_t extra = get16(zip, p + 30);
    std::size_t comment = get16(zip, p + 32);
    if (zip.compare(p + 46, name_len, name) == 0) return {p, get32(zip, p + 42)};
    p += 46 + name_len + extra + comment;
  }
  throw std::runtime_error("fixture: no entry " + name);
}

// Sets the declared uncompressed size in both headers.
inline void set_declared_size(std::string& zip, const std::string& name, std::uint32_t size) {
  auto [c, l] = headers_of(zip, name);
  set32(zip, c + 24, size);
  set32(zip, l + 22, size);
}

// Sets general-purpose flag bits in both headers (bit 0: encrypted).
inline void set_flags(std::string& zip, const std::string& name, std::uint16_t bits) {
  auto [c, l] = headers_of(zip, name);
  set16(zip, c + 8, static_cast<std::uint16_t>(get16(zip, c + 8) | bits));
  set16(zip, l + 6, static_cast<std::uint16_t>(get16(zip, l + 6) | bits));
}

inline void set_method(std::string& zip, const std::string& name, std::uint16_t method) {
  auto [c, l] = headers_of(zip, name);
  set16(zip, c + 10, method);
  set16(zip, l + 8, method);
}

// Byte range of the entry's compressed data.
inline std::pair<std::size_t, std::size_t> data_of(const std::string& zip, const std::string& name) {
  auto [c, l] = headers_of(zip, name);
  std::size_t start = l + 30 + get16(zip, l + 26) + get16(zip, l + 28);
  return {start, get32(zip, c + 20)};
}

// A one-entry archive whose deflate data is `total` zero bytes, streamed so
// the test never holds the uncompressed data; it declares `declared` bytes.
inline std::string zero_bomb(const std::string& name, std::uint64_t total, std::uint32_t declared) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string zeros(1 << 20, '\0');
  std::string comp;
  std::uint64_t left = total;
  uLong crc = crc32(0L, Z_NULL, 0);
  char buf[1 << 16];
  while (true) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(n));
    left -= n;
    zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
    zs.avail_in = static_cast<uInt>(n);
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      rc = deflate(&zs, flush);
      comp.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0);
    if (rc == Z_STREAM_END) break;
  }
  deflateEnd(&zs);
  // Start from a writer-made archive of the right shape, then swap in the data.
  std::string zip;
  auto put16 = [&](std::uint16_t v) { zip.append({static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}); };
  auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) zip.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  put32(0x04034b50); put16(20); put16(0); put16(8); put16(0); put16(0x21);
  put32(static_cast<std::uint32_t>(crc)); put32(static_cast<std::uint32_t>(comp.size())); put32(declared);
  put16(static_cast<std::uint16_t>(name.size())); put16(0);
  zip += name;
  zip += comp;
  std::size_t cd = zip.size();
  put32(0x02014b50); put16((3 << 8) | 20); put16(20); put16(0); put16(8); put16(0); put16(0x21);
  put32(static_cast<std::uint32_t>(crc)); put32(static_cast<std::uint32_t>(comp.size())); put32(declared);
  put16(static_cast<std::uint16_t>(name.size())); put16(0); put16(0); put16(0); put16(0);
  put32(0100644u << 16); put32(0);
  zip += name;
  std::size_t cd_size = zip.size() - cd;
  put32(0x06054b50); put16(0); put16(0); put16(1); put16(1);
  put32(static_cast<std::uint32_t>(cd_size)); put32(static_cast<std::uint32_t>(cd)); put16(0);
  return zip;
}

}  // namespace tarnwick::opc::testing
