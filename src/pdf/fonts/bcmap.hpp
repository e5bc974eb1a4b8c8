// Predefined CMaps read from binary CMap files ("{}.bcmap",
// "Adobe-{}-UCS2.bcmap") in the data directory: TARNWICK_BCMAPS_DIR when it
// names a directory, else the built-in one. Files are optional: a missing or
// damaged file gives nothing, never an error to the caller. Every count read
// from a file is bounded by the bytes left, ranges of the Unicode reader stay
// ranges, and usecmap chains are cut at a fixed depth and on cycles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

// Longest usecmap chain followed before the link is treated as missing.
inline constexpr int kMaxUsecmapDepth = 8;

// Resolved anew on every call.
std::optional<std::filesystem::path> bcmap_directory();

// Maps from the built-in directory are parsed once per process and kept;
// the loads below hand out copies, the shared_ form the kept map itself.
// "Adobe-{ordering}-UCS2.bcmap": CID to Unicode, code_width 2; never empty.
std::optional<CodeMap> load_ucs2_bcmap(std::string_view ordering);
std::shared_ptr<const CodeMap> shared_ucs2_bcmap(std::string_view ordering);
// "{name}.bcmap" for a name ending in "UCS2"; other names give nothing at once.
std::optional<CodeMap> load_named_bcmap(std::string_view name);
// "{name}.bcmap" as a code-to-CID CMap (may be empty when present).
std::optional<CidCMap> load_cid_bcmap(std::string_view name);

// The Unicode reader over a whole file; usecmap targets are loaded from the
// directory. Errors: "unexpected EOF in bcmap header", "unexpected EOF in
// bcmap", and the UTF-8 texts of a bad string.
Result<CodeMap, std::string> parse_bcmap(std::string_view bytes);
// The CID reader over a whole file (usecmap targets from the directory);
// none for a truncated or malformed file.
std::optional<CidCMap> parse_cid_bcmap(std::string_view bytes);

// A cursor over a file's bytes.
struct BcmapReader {
  std::string_view data;
  std::size_t pos = 0;
};

// One number written modulo 256^n into n big-endian bytes (n 1 to 16).
Result<std::string, std::string> read_bcmap_value(BcmapReader& reader, std::size_t n);
Result<std::string, std::string> read_bcmap_string(BcmapReader& reader);

// Odd length: one character per byte; even: UTF-16BE, surrogate pairs
// joined and lone surrogates skipped; none when nothing remains.
std::optional<std::string> bcmap_dest_to_string(std::string_view bytes);

}  // namespace tarnwick::pdf::fonts
