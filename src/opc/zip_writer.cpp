/*
 * Builds the archive in one growing string. add() appends a local header, a ZIP64 field for very
 * large data and the deflated bytes, then goes back to fill in the sizes that were not known when
 * the header was written. What the directory needs later is kept as one Entry per file, with
 * offsets that are positions in that string, so the string may only be appended to or cut back to
 * the start of a failed entry. finish() walks the entries in the order they were added, writes the
 * directory and end records, and resets the writer.
 */
#include "opc/zip_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tarnwick::opc {
namespace {

// The put functions write the lowest byte first, so this signature lands in the archive as 50 4B
// 03 04.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint16_t kDosTime = 0x0000;  // 00:00:00
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 20;
// The Unix mode sits in the upper 16 bits of the external attributes: octal 100644 is 0x81A4,
// giving 0x81A40000.
constexpr std::uint32_t kUnixMode = 0100644u << 16;
constexpr std::uint16_t kUtf8Flag = 1u << 11;
// In a 32-bit field this value means "look in the ZIP64 record", so a real value equal to it needs
// ZIP64 too. That is why the tests below use >= and not >.
constexpr std::uint64_t k32Max = 0xFFFFFFFFu;

void put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes that must already exist; the string does not grow.
void patch32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The cast matters where char is signed: byte 0xC3 would otherwise be negative and compare below
// 0x80.
bool has_high_byte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::uint32_t crc_of(std::string_view data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = reinterpret_cast<const Bytef*>(data.data());
  std::size_t left = data.size();
  while (left > 0) {
    // zlib takes lengths as uInt, so larger data goes in pieces of at most 1 GiB. Empty data skips
    // the loop and keeps the starting CRC of 0.
    uInt n = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<std::uint32_t>(crc);
}

// Raw deflate of `data` at level 6, appended to `out`.
bool deflate_into(std::string& out, std::string_view data) {
  z_stream zs{};
  // Negative window bits ask zlib for a bare deflate stream; ZIP entries carry no zlib header or
  // trailer.
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const auto* in = reinterpret_cast<const Bytef*>(data.data());
  std::size_t in_left = data.size();
  constexpr std::size_t kChunk = 1 << 16;
  int rc = Z_OK;
  do {
    uInt feed = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = feed;
    // Only the last piece is sent with Z_FINISH. Empty input has feed 0 equal to in_left 0, so it
    // finishes at once and still yields a valid stream.
    int flush = in_left == feed ? Z_FINISH : Z_NO_FLUSH;
    do {
      std::size_t old = out.size();
      out.resize(old + kChunk);
      // Take the pointer after the resize, which may have moved the buffer.
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + old);
      zs.avail_out = static_cast<uInt>(kChunk);
      rc = deflate(&zs, flush);
      // Trims to what deflate wrote: from old = 100 with 60000 bytes left unused, the size becomes
      // 5636. A completely filled chunk may mean more output is waiting, so the inner loop goes
      // round again.
      out.resize(old + kChunk - zs.avail_out);
      // Partial output stays in `out` here; add() cuts it off.
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&zs);
        return false;
      }
    } while (zs.avail_out == 0);
    in += feed - zs.avail_in;
    in_left -= feed - zs.avail_in;
  } while (rc != Z_STREAM_END);
  deflateEnd(&zs);
  return true;
}

// The ZIP64 extended-information extra field with the given values.
std::string zip64_extra(const std::vector<std::uint64_t>& values) {
  std::string e;
  put16(e, 0x0001);
  // The length leaves out the four bytes of id and length: two values give 16, for a field of 20
  // bytes in all.
  put16(e, static_cast<std::uint16_t>(8 * values.size()));
  for (auto v : values) put64(e, v);
  return e;
}

}  // namespace

bool ZipWriter::contains(std::string_view name) const { return names_.count(std::string(name)) > 0; }

Result<void, ZipError> ZipWriter::add(std::string_view name, std::string_view data) {
  // Both checks come before anything is written, so a refusal needs no undoing.
  if (contains(name)) {
    return unexpected(ZipError{ZipError::Kind::Zip, "invalid Zip archive: Duplicate filename"});
  }
  if (name.size() > 0xFFFF) {
    return unexpected(ZipError{ZipError::Kind::Zip, "invalid Zip archive: entry name too long"});
  }
  Entry e;
  e.name = std::string(name);
  e.offset = out_.size();
  e.size = data.size();
  e.crc = crc_of(data);
  // Sizes are unknown until compressed; a local header that may need ZIP64
  // reserves its extra field up front, and both are patched afterwards.
  const bool local64 = data.size() >= 0xFF000000u;  // deflate may grow data slightly
  // Marks the place for patching the header and for cutting the archive back if the entry fails.
  const std::size_t header_at = out_.size();
  put32(out_, kLocalSig);
  put16(out_, local64 ? 45 : 20);
  put16(out_, has_high_byte(name) ? kUtf8Flag : 0);
  put16(out_, 8);
  put16(out_, kDosTime);
  put16(out_, kDosDate);
  put32(out_, e.crc);
  put32(out_, 0);  // compressed size, patched below
  put32(out_, local64 ? static_cast<std::uint32_t>(k32Max) : static_cast<std::uint32_t>(e.size));
  put16(out_, static_cast<std::uint16_t>(name.size()));
  put16(out_, local64 ? 20 : 0);
  out_.append(name);
  const std::size_t extra_at = out_.size();
  // Zeros hold the place so that the compressed data need not move once the sizes are known.
  if (local64) out_.append(zip64_extra({0, 0}));
  const std::size_t data_at = out_.size();
  if (!deflate_into(out_, data)) {
    out_.resize(header_at);
    return unexpected(ZipError{ZipError::Kind::Io, "compression failed for entry '" + e.name + "'"});
  }
  e.compressed_size = out_.size() - data_at;
  if (local64) {
    // The compressed size is 18 bytes into the header: signature 4, five 16-bit fields 10, CRC 4.
    // With ZIP64 it holds the marker, and the real sizes go into the extra field, uncompressed
    // first.
    patch32(out_, header_at + 18, static_cast<std::uint32_t>(k32Max));
    std::string extra = zip64_extra({e.size, e.compressed_size});
    std::copy(extra.begin(), extra.end(), out_.begin() + static_cast<std::ptrdiff_t>(extra_at));
  } else if (e.compressed_size >= k32Max) {
    out_.resize(header_at);
    return unexpected(ZipError{ZipError::Kind::Io, "entry '" + e.name + "' too large"});
  } else {
    patch32(out_, header_at + 18, static_cast<std::uint32_t>(e.compressed_size));
  }
  // The name is recorded only on success, so a failed name can be tried again, and before the move
  // below empties it.
  names_.insert(e.name);
  entries_.push_back(std::move(e));
  return {};
}

Result<std::string, ZipError> ZipWriter::finish() {
  const std::uint64_t cd_start = out_.size();
  for (const Entry& e : entries_) {
    // Holds just the values too big for their 32-bit fields, in the fixed order size, compressed
    // size, offset. A 5 GiB entry that packs to 1 GiB at offset 0 lists only its size. These tests
    // must agree with the std::min calls below, since a reader expects one value here for each
    // field holding the marker.
    std::vector<std::uint64_t> big;
    if (e.size >= k32Max) big.push_back(e.size);
    if (e.compressed_size >= k32Max) big.push_back(e.compressed_size);
    if (e.offset >= k32Max) big.push_back(e.offset);
    put32(out_, kCentralSig);
    put16(out_, kMadeByUnix);
    put16(out_, big.empty() ? 20 : 45);
    put16(out_, has_high_byte(e.name) ? kUtf8Flag : 0);
    put16(out_, 8);
    put16(out_, kDosTime);
    put16(out_, kDosDate);
    put32(out_, e.crc);
    put32(out_, static_cast<std::uint32_t>(std::min(e.compressed_size, k32Max)));
    put32(out_, static_cast<std::uint32_t>(std::min(e.size, k32Max)));
    put16(out_, static_cast<std::uint16_t>(e.name.size()));
    put16(out_, static_cast<std::uint16_t>(big.empty() ? 0 : 4 + 8 * big.size()));
    put16(out_, 0);  // comment length
    put16(out_, 0);  // disk number
    put16(out_, 0);  // internal attributes
    put32(out_, kUnixMode);
    put32(out_, static_cast<std::uint32_t>(std::min(e.offset, k32Max)));
    out_.append(e.name);
    if (!big.empty()) out_.append(zip64_extra(big));
  }
  const std::uint64_t cd_size = out_.size() - cd_start;
  const std::uint64_t count = entries_.size();
  if (count >= 0xFFFF || cd_start >= k32Max || cd_size >= k32Max) {
    const std::uint64_t end64_at = out_.size();
    put32(out_, kZip64EndSig);
    // Counts the bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(out_, 44);
    put16(out_, kMadeByUnix);
    put16(out_, 45);
    put32(out_, 0);
    put32(out_, 0);
    put64(out_, count);
    put64(out_, count);
    put64(out_, cd_size);
    put64(out_, cd_start);
    put32(out_, kZip64LocatorSig);
    put32(out_, 0);
    // The locator leads readers from the end of the archive back to the ZIP64 end record, hence
    // the position saved before writing it.
    put64(out_, end64_at);
    put32(out_, 1);
  }
  put32(out_, kEndSig);
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)));
  put16(out_, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)));
  put32(out_, static_cast<std::uint32_t>(std::min(cd_size, k32Max)));
  put32(out_, static_cast<std::uint32_t>(std::min(cd_start, k32Max)));
  put16(out_, 0);  // comment length
  std::string result = std::move(out_);
  // A moved-from string has unspecified contents; clearing it makes the next archive's offsets
  // start at 0.
  out_.clear();
  entries_.clear();
  names_.clear();
  return result;
}

}  // namespace tarnwick::opc
