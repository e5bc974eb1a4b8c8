/*
 * Opens a ZIP-based package and reads its parts as text under two size limits. open_package parses
 * the content types and returns an OpcPackage, which the later calls share. A part read strips one
 * slash, locates the entry, checks its size against both limits, unpacks it, adds to bytes_read
 * and repairs bad UTF-8; property maps are built on top of that path. ZIP failures pass through
 * OpcError::from_zip, while XML and size-limit failures both come out as Kind::Xml.
 */
#include "opc/package.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "opc/xml_events.hpp"

namespace tarnwick::opc {
namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

// Clamps at the maximum instead of wrapping, because a wrapped sum would be small and would pass
// the package limit check.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

std::string_view strip_one_slash(std::string_view name) {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

OpcError xml_error(std::string message) { return OpcError{OpcError::Kind::Xml, std::move(message)}; }

std::string part_too_large(std::string_view name, std::uint64_t size) {
  return "Part '" + std::string(name) + "' exceeds maximum uncompressed size (" +
         std::to_string(size) + " bytes > " + std::to_string(kMaxPartUncompressedSize) + " bytes)";
}

// Changes only the bytes A to Z, whatever the locale, so bytes of multi-byte UTF-8 characters stay
// as they are.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Result<ContentTypes, OpcError> parse_content_types(std::string_view text) {
  ContentTypes ct;
  XmlOptions opt;
  opt.trim_text = true;
  XmlReader r(text, opt);
  while (true) {
    auto ev = r.next();
    if (!ev) return unexpected(xml_error(std::move(ev).error()));
    if (*ev == XmlEvent::Eof) return ct;
    // An element may be written as a start tag or self-closed, so both events count. Elements
    // match by local name under any prefix; one that lacks either attribute is skipped, and a
    // repeated key replaces the earlier type.
    if (*ev != XmlEvent::Start && *ev != XmlEvent::Empty) continue;
    std::string_view local = r.local_name();
    if (local == "Default") {
      auto ext = r.attr("Extension");
      auto type = r.attr("ContentType");
      if (ext && type) ct.defaults.insert_or_assign(lower_ascii(*ext), std::move(*type));
    } else if (local == "Override") {
      auto part = r.attr("PartName");
      auto type = r.attr("ContentType");
      if (part && type) ct.overrides.insert_or_assign(std::move(*part), std::move(*type));
    }
  }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are
// not one; `bad` is then the length of the maximal invalid subpart.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  std::size_t need;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // `need` is the number of continuation bytes. C0 and C1 could only start overlong forms and F5
  // to FF would pass U+10FFFF, so they fall to the last branch with the stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // Only the second byte has a narrower range: E0 and F0 raise the lower bound to shut out
    // overlong forms, ED lowers the upper one to shut out surrogates, and F4 stops at U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    unsigned char b = byte(i + k);
    unsigned char l = k == 1 ? lo : 0x80;
    unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (k > need) return need + 1;
  // k counts the lead byte and the continuation bytes that fitted. For E2 82 41 the loop stops at
  // k = 2, so the caller skips two bytes and reads 41 afresh. k is at least 1, so a caller that
  // adds `bad` moves forward.
  bad = k;
  return 0;
}

// Offset of the first byte that is not plain ASCII, scanning eight bytes at a time.
std::size_t ascii_prefix(std::string_view s, std::size_t i) {
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    // memcpy allows an unaligned address. The mask tests the top bit of each of the eight bytes,
    // so byte order does not matter; the byte loop below then finds the exact position.
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string OpcError::display() const {
  switch (kind) {
    case Kind::Zip:
      return "ZIP error: " + message;
    case Kind::Io:
      return "IO error: " + message;
    case Kind::Xml:
      break;
  }
  // Kind::Xml breaks out of the switch to here, which also gives the function a return on every
  // path.
  return "XML parse error: " + message;
}

OpcError OpcError::from_zip(ZipError e) {
  return OpcError{e.kind == ZipError::Kind::Io ? Kind::Io : Kind::Zip, std::move(e.message)};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (true) {
    i = ascii_prefix(bytes, i);
    if (i >= bytes.size()) return true;
    std::size_t bad = 0;
    std::size_t n = utf8_sequence(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (true) {
    std::size_t j = ascii_prefix(bytes, i);
    // Plain ASCII runs are copied in one go; only the byte at which a run stops needs the full
    // sequence check.
    out.append(bytes.substr(i, j - i));
    i = j;
    if (i >= bytes.size()) return out;
    std::size_t bad = 0;
    std::size_t n = utf8_sequence(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
}

// Fails when the archive cannot be opened or its content-type part is too large, not valid UTF-8
// or ill-formed. A package without that part still opens, with both maps empty.
Result<OpcPackage, OpcError> open_package(std::span<const std::byte> bytes) {
  auto archive = ZipArchive::open(bytes);
  if (!archive) return unexpected(OpcError::from_zip(std::move(archive).error()));
  OpcPackage pkg{std::move(archive).value(), {}, {}, 0};
  auto index = pkg.archive.locate(kContentTypesPart);
  if (!index) return unexpected(OpcError::from_zip(std::move(index).error()));
  // Two layers: the Result tells whether the lookup worked, the optional inside it whether the
  // part exists.
  if (!*index) return pkg;
  auto info = pkg.archive.entry(**index);
  if (!info) return unexpected(OpcError::from_zip(std::move(info).error()));
  // Checked before read(), so an oversized part is refused without being unpacked.
  if (info->size > kMaxPartUncompressedSize) {
    return unexpected(xml_error(part_too_large(kContentTypesPart, info->size)));
  }
  auto data = pkg.archive.read(**index);
  if (!data) return unexpected(OpcError::from_zip(std::move(data).error()));
  // Stricter than read_part_text: bad UTF-8 is an error here, not something to replace.
  if (!is_valid_utf8(*data)) {
    return unexpected(OpcError{OpcError::Kind::Io, "stream did not contain valid UTF-8"});
  }
  TW_TRY_ASSIGN(pkg.content_types, parse_content_types(*data));
  return pkg;
}

Result<std::optional<std::string>, OpcError> read_part_text(OpcPackage& pkg,
                                                            std::string_view name) {
  name = strip_one_slash(name);
  auto index = pkg.archive.locate(name);
  if (!index) return unexpected(OpcError::from_zip(std::move(index).error()));
  if (!*index) return std::optional<std::string>();
  auto info = pkg.archive.entry(**index);
  if (!info) return unexpected(OpcError::from_zip(std::move(info).error()));
  const std::uint64_t n = info->size;
  if (n > kMaxPartUncompressedSize) return unexpected(xml_error(part_too_large(name, n)));
  // The entry's stated size is tested against the package budget before unpacking. With 200 MiB
  // already read, a 60 MiB part makes 260 MiB, over the 256 MiB limit, and is refused with
  // bytes_read unchanged.
  const std::uint64_t total = saturating_add(pkg.bytes_read, n);
  if (total > kMaxPackageUncompressedSize) {
    return unexpected(xml_error("Package exceeds maximum uncompressed size (" +
                                std::to_string(total) + " bytes > " +
                                std::to_string(kMaxPackageUncompressedSize) + " bytes)"));
  }
  auto data = pkg.archive.read(**index);
  if (!data) return unexpected(OpcError::from_zip(std::move(data).error()));
  // Counts the bytes really unpacked. Reading the same part twice counts it twice, since nothing
  // is cached here.
  pkg.bytes_read = saturating_add(pkg.bytes_read, data->size());
  // Valid text is moved out without a copy; only text with bad sequences is rebuilt.
  if (is_valid_utf8(*data)) return std::optional<std::string>(std::move(data).value());
  return std::optional<std::string>(utf8_lossy(*data));
}

bool has_part(OpcPackage& pkg, std::string_view name) {
  name = strip_one_slash(name);
  if (name.empty()) return false;
  auto index = pkg.archive.locate(name);
  // A failed lookup also answers false, so callers cannot tell an error from an absent part.
  return index && index->has_value();
}

std::vector<std::string> part_names_with_prefix(OpcPackage& pkg, std::string_view prefix) {
  prefix = strip_one_slash(prefix);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < pkg.archive.entry_count(); ++i) {
    const std::string* name = pkg.archive.name(i);
    if (name == nullptr || !name->starts_with(prefix) || !name->ends_with(".xml")) continue;
    // Entries whose record cannot be read are left out of the list instead of failing the whole
    // call.
    if (!pkg.archive.entry(i)) continue;
    names.push_back(*name);
  }
  // Byte order is not number order: "sheet10.xml" comes before "sheet2.xml".
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::map<std::string, std::string>, OpcError> read_properties_map(OpcPackage& pkg,
                                                                         std::string_view name) {
  TW_TRY_ASSIGN(auto text, read_part_text(pkg, name));
  std::map<std::string, std::string> props;
  if (!text) return props;
  XmlOptions opt;
  opt.trim_text = true;
  XmlReader r(*text, opt);
  // Name of the element opened last, until any end tag clears it. In <a>x<b>y</b>z</a> this stores
  // a = x and b = y, and drops z. Self-closed elements reach the default case and add no entry.
  std::optional<std::string> key;
  while (true) {
    auto ev = r.next();
    if (!ev) return unexpected(xml_error(std::move(ev).error()));
    switch (*ev) {
      case XmlEvent::Eof:
        return props;
      case XmlEvent::Start:
        key = utf8_lossy(r.local_name());
        break;
      case XmlEvent::End:
        key.reset();
        break;
      case XmlEvent::Text:
        if (key) {
          auto value = r.text();
          if (!value) return unexpected(xml_error(std::move(value).error()));
          // A later element of the same local name replaces the earlier value.
          props.insert_or_assign(*key, std::move(value).value());
        }
        break;
      default:
        break;
    }
  }
}

std::optional<std::string> attribute_by_local_name(const XmlReader& reader, std::string_view name) {
  return reader.attr(name);
}

}  // namespace tarnwick::opc
