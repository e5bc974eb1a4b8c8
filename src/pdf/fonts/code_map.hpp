// The records every code-to-Unicode source ends in: `CodeMap` (a font's codes
// to text) and `CidCMap` (codes to CIDs of a composite font's CMap), with the
// lookup, the entry count and the merges used when one CMap builds on another.
// Codes are 16-bit everywhere; builders drop codes that do not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.hpp"

namespace tarnwick::pdf::fonts {

// Contiguous codes mapped to contiguous code points. `end` may be below
// `start` (covers nothing); `base` is not validated when stored.
struct CodeRange {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  std::uint32_t base = 0;
};

// Bytes per code by the code's first byte, for CMaps whose code space mixes
// lengths (one-byte ASCII beside two-byte codes, as the EUC and Shift-JIS
// CMaps have): 256 entries, or empty when every code has the same length.
using LeadWidths = std::vector<std::uint8_t>;

// A code-space range as far as its first byte goes.
struct CodeSpaceRange {
  std::uint8_t first_low = 0;
  std::uint8_t first_high = 0;
  std::uint8_t bytes = 1;
};

// Empty unless the ranges have different lengths; a first byte no range
// covers makes a one-byte code.
LeadWidths lead_widths_of(const std::vector<CodeSpaceRange>& ranges);

struct CodeMap {
  std::vector<CodeRange> ranges;                         // sorted by start once built
  std::unordered_map<std::uint16_t, std::string> singles;  // UTF-8, may be empty
  // Two-byte codes the map does not cover decode as their own code point.
  bool unmapped_codes_are_unicode = false;
  // Bytes per code: 1 is one-byte codes, every other value two-byte codes.
  std::uint8_t code_width = 0;
  // The font's own ToUnicode map: its letters are taken as stated, also where
  // a subset font shows a lower-case letter with a capital letter's code.
  bool from_tounicode = false;
  // Set for mixed code lengths: then it, not `code_width`, splits strings.
  LeadWidths lead_widths;
};

struct CidCMap {
  std::unordered_map<std::uint16_t, std::uint16_t> cids;
  std::uint8_t code_width = 1;
  bool identity = false;  // Identity-H/V: empty `cids`, every code its own CID
  LeadWidths lead_widths;  // mixed code lengths only
};

using CidTable = std::unordered_map<std::uint16_t, std::uint16_t>;

// True for a Unicode scalar value (at most U+10FFFF, no surrogate).
constexpr bool is_scalar_value(std::uint64_t v) {
  return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

using core::append_utf8;
std::string utf8_of(char32_t c);
// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// The code point at `pos` of valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> utf8_at(std::string_view text, std::size_t pos);
// Where the first invalid sequence starts and how long it is (0: cut off at
// the end); none for valid UTF-8.
struct Utf8Fault {
  std::size_t index = 0;
  std::size_t length = 0;
};
std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes);

// The text of `code`: a single wins (an empty string is a result); else the
// range found by bisection on start, or the one before it.
std::optional<std::string> lookup_code(const CodeMap& map, std::uint16_t code);
// The same without a copy: a view of the map's own text, or of `buf` for a
// range's character; valid while both are left alone.
std::optional<std::string_view> lookup_code_view(const CodeMap& map, std::uint16_t code,
                                                 std::string& buf);

// Ranges plus singles; a range counts once.
std::size_t entry_count(const CodeMap& map);

// `other` (the naming CMap) over `base` (the one it uses): other's singles
// win, ranges of both remain (sorted), code_width the larger, the flag base's.
CodeMap merge_code_maps(CodeMap base, CodeMap other);

void insert_cid_mapping(CidTable& cids, std::uint16_t code, std::uint16_t cid);
// Every entry of `source` into `target`; the source wins.
void merge_cid_maps(CidTable& target, CidTable source);

// Sorts ranges by start (stable order of equal starts is not promised).
void sort_ranges(CodeMap& map);

}  // namespace tarnwick::pdf::fonts
