/*
 * Turns part bytes into valid UTF-8 text for the edits and lists the map's names. Two passes step
 * through the bytes with next_code_point, which advances the index by what it consumed: the first
 * only looks for damage, the second rebuilds.
 */
#include "patch/part_map.hpp"
#include "patch/unicode_props.hpp"

namespace tarnwick::patch {

namespace {

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t at = i;
    char32_t c = next_code_point(s, i);
    // U+FFFD itself is three bytes; anything shorter was a replacement.
    if (c == U'\uFFFD' && i - at != 3) return false;
    if (c == U'\uFFFD' && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

}  // namespace

Result<std::string, PatchError> part_text(std::string_view name, const std::string& bytes) {
  if (bytes.size() > kMaxPatchPartTextBytes) {
    return unexpected(PatchError(
        PatchError::Kind::Io, "part '" + std::string(name) + "' is too large to edit (" +
                                  std::to_string(bytes.size()) + " bytes > " +
                                  std::to_string(kMaxPatchPartTextBytes) + " bytes)"));
  }
  // Valid text is returned as it is, without the rebuilding pass.
  if (valid_utf8(bytes)) return bytes;
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t at = i;
    char32_t c = next_code_point(bytes, i);
    if (c == U'\uFFFD') {
      // A genuine U+FFFD is written as the same three bytes, so it survives; `a`, 0xFF, `b`
      // becomes `a`, EF BF BD, `b`.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes, at, i - at);
    }
  }
  return out;
}

std::vector<std::string> list_part_names(const PartMap& parts) {
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const auto& [name, bytes] : parts) names.push_back(name);
  return names;
}

}  // namespace tarnwick::patch
