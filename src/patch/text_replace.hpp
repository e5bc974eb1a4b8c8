// Find-and-replace on one string, the XML escaping of the patch engine, and
// the guard that keeps raw replacements from breaking a part's markup.
//
// The search text is never compiled into a regular expression: exact matching
// is a byte search, and the other policies run a literal matcher over code
// points (Unicode simple case folding, Unicode word boundaries) in one linear
// pass over the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/result.hpp"
#include "patch/request.hpp"

namespace tarnwick::patch {

using core::PatchError;

// Matchers whose tables would exceed this many bytes are refused, like an
// over-large compiled pattern.
inline constexpr std::size_t kMatcherSizeLimit = 10485760;

struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Literal matcher for one `from` under one policy. Built once, then only read.
class LiteralMatcher {
 public:
  // Fails with Regex "Compiled regex exceeds size limit of 10485760 bytes."
  // when the matcher's tables would exceed kMatcherSizeLimit (never for exact).
  // `needle` must not be empty.
  static Result<LiteralMatcher, PatchError> build(std::string_view needle, MatchPolicy policy);

  // Leftmost-first, non-overlapping matches in `text`, left to right, each
  // handed to `on_match` until it returns false. Linear in the text length.
  void for_each(std::string_view text, const std::function<bool(const Match&)>& on_match) const;

  // The first `limit` matches of for_each.
  std::vector<Match> find(std::string_view text, std::size_t limit) const;

 private:
  std::string needle_;           // exact policy: the bytes
  std::vector<char32_t> folded_;  // other policies: needle code points (folded when caseless)
  std::vector<std::uint32_t> failure_;
  bool exact_ = true;
  bool caseless_ = false;
  bool whole_word_ = false;
};

// Applies one replacement to `text`: the new text and the number of
// replacements. Exact inserts `to` literally; the other policies expand "$"
// templates in `to` ("$$", "$0", "${0}"; any other group is empty).
Result<std::pair<std::string, std::uint64_t>, PatchError> apply_text_replace(
    std::string_view text, const TextReplace& replace);

// Expands the "$" template `to` for one match whose whole text is `matched`.
std::string expand_template(std::string_view to, std::string_view matched);

// Escapes the five predefined entities for element text or attribute values.
// Characters that XML 1.0 forbids are dropped and a carriage return is written
// as "&#13;" so that a parser keeps it.
std::string escape_xml(std::string_view text);

// Decodes the five predefined entities and decimal/hexadecimal character
// references (to allowed XML characters; others stay as written), in one
// left-to-right pass: "&amp;lt;" becomes "&lt;". A CDATA section gives its
// content as it stands. Raw line ends read as "\n", as a parser reads them.
std::string unescape_xml(std::string_view text);

// The raw path: one replacement in the stored XML of a part. Each match is
// replaced with regard to where it stands, so the part stays well-formed:
// in element text `to` goes through markup_safe_replacement; in an attribute
// value it is escaped for that value; inside a tag (a name) it is inserted
// only when it is made of name characters, and otherwise that occurrence is
// left alone and not counted; a match that spans markup is a markup edit and
// takes markup_safe_replacement. Policies and templates as apply_text_replace.
Result<std::pair<std::string, std::uint64_t>, PatchError> apply_raw_replace(
    std::string_view xml, const TextReplace& replace);

// The replacement text that the raw path inserts into stored XML. `to` is kept
// as written when it is a well-formed fragment: every "&" starts a reference
// and every "<" a complete tag, comment, CDATA section or processing
// instruction, with tags balanced unless `from` itself edits markup. Otherwise
// stray "&", "<" and ">" are escaped. Characters XML forbids are dropped.
std::string markup_safe_replacement(std::string_view to, std::string_view from);

}  // namespace tarnwick::patch
