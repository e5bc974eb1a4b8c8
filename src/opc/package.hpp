// An opened OOXML (Open Packaging Conventions) package over borrowed bytes:
// read parts as text under the per-part and per-package size limits, test and
// list parts, read flat property parts. Absent parts are absent results,
// never errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "opc/zip.hpp"

namespace tarnwick::opc {

inline constexpr std::uint64_t kMaxPartUncompressedSize = 67108864;      // 64 MiB
inline constexpr std::uint64_t kMaxPackageUncompressedSize = 268435456;  // 256 MiB

// The package layer's error. display() gives "ZIP error: {}", "IO error: {}"
// or "XML parse error: {}".
struct OpcError {
  enum class Kind { Zip, Io, Xml } kind = Kind::Zip;
  std::string message;
  std::string display() const;
  static OpcError from_zip(ZipError e);
};

struct ContentTypes {
  std::map<std::string, std::string> defaults;   // lower-cased extension -> type
  std::map<std::string, std::string> overrides;  // part name as written -> type
};

struct OpcPackage {
  ZipArchive archive;
  ContentTypes content_types;
  // Part bytes cached by the worksheet reader; nothing else touches it.
  std::map<std::string, std::shared_ptr<const std::string>> part_cache;
  std::uint64_t bytes_read = 0;
};

// Opens the archive and parses [Content_Types].xml. `bytes` must outlive the package.
Result<OpcPackage, OpcError> open_package(std::span<const std::byte> bytes);

// The whole part as text (invalid UTF-8 becomes U+FFFD); nullopt when absent.
// One leading "/" is removed from the name. Enforces the size limits.
Result<std::optional<std::string>, OpcError> read_part_text(OpcPackage& pkg,
                                                            std::string_view name);

bool has_part(OpcPackage& pkg, std::string_view name);

// Names of entries starting with `prefix` and ending in ".xml", byte-sorted.
std::vector<std::string> part_names_with_prefix(OpcPackage& pkg, std::string_view prefix);

// A flat property part as a map of element local name to trimmed, unescaped text.
Result<std::map<std::string, std::string>, OpcError> read_properties_map(OpcPackage& pkg,
                                                                         std::string_view name);

class XmlReader;

// Unescaped value of the first attribute of the reader's current start tag
// whose local name is `name`; when unescaping fails, the raw value with invalid
// UTF-8 replaced. nullopt when no attribute matches.
std::optional<std::string> attribute_by_local_name(const XmlReader& reader, std::string_view name);

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace tarnwick::opc
