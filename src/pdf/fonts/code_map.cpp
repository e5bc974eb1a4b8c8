/*
 * Looks up and merges code maps, checks and decodes UTF-8, and paints queued CID entries into a
 * table. A lookup tries the single entries first and then a binary search over the ranges, which
 * must therefore be sorted by start; merge_code_maps sorts again after joining two maps. utf8_step
 * is the strict check behind lossy_utf8 and find_utf8_fault. utf8_at does no checking, so it
 * belongs on text that is already valid, such as the output of lossy_utf8.
 */
#include "pdf/fonts/code_map.hpp"

#include <algorithm>

#include "pdf/fonts/cid_painter.hpp"

namespace tarnwick::pdf::fonts {

std::string utf8_of(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

namespace {

// The character a range gives `code`, if it covers it with a scalar value.
std::optional<char32_t> range_char(const CodeRange& r, std::uint16_t code) {
  // Besides testing coverage, this keeps the subtraction below from going negative. With start
  // 0x20 and base 0x41, code 0x22 gives 0x43, "C".
  if (code < r.start || code > r.end) return std::nullopt;
  // 64-bit sum: a base near 2^32 must not wrap into the valid range.
  std::uint64_t v = std::uint64_t{r.base} + (code - r.start);
  if (!is_scalar_value(v)) return std::nullopt;
  return static_cast<char32_t>(v);
}

}  // namespace

// The view points into the map for a single entry and into `buf` for a range, so it lasts only
// until the map changes or `buf` is used again.
std::optional<std::string_view> lookup_code_view(const CodeMap& map, std::uint16_t code,
                                                 std::string& buf) {
  if (!map.singles.empty()) {
    if (auto it = map.singles.find(code); it != map.singles.end()) return it->second;
  }
  const auto& rs = map.ranges;
  if (rs.empty()) return std::nullopt;
  // Finds the first range starting at or after the code; only that one and its predecessor are
  // tried. With ranges 10-20 and 30-40, code 15 lands on the second, which does not cover it, and
  // the first then does.
  auto it = std::lower_bound(rs.begin(), rs.end(), code,
                             [](const CodeRange& r, std::uint16_t c) { return r.start < c; });
  std::size_t i = static_cast<std::size_t>(it - rs.begin());
  std::optional<char32_t> c;
  if (i < rs.size()) c = range_char(rs[i], code);
  if (!c && i > 0) c = range_char(rs[i - 1], code);
  if (!c) return std::nullopt;
  buf.clear();
  append_utf8(buf, *c);
  return buf;
}

std::optional<std::string> lookup_code(const CodeMap& map, std::uint16_t code) {
  std::string buf;
  auto t = lookup_code_view(map, code, buf);
  if (!t) return std::nullopt;
  // Copied because the view may point into the local buf.
  return std::string(*t);
}

// Gives a table of code length by lead byte, or an empty one when the ranges all have the same
// length or there are none; callers take empty to mean a fixed width.
LeadWidths lead_widths_of(const std::vector<CodeSpaceRange>& ranges) {
  bool mixed = false;
  for (const auto& r : ranges) mixed = mixed || r.bytes != ranges.front().bytes;
  if (!mixed) return {};
  LeadWidths widths(256, 0);
  for (const auto& r : ranges) {
    // The counter is wider than a byte: with first_high at 255 an 8-bit one would wrap to 0 and
    // never leave the loop.
    for (unsigned b = r.first_low; b <= r.first_high; ++b) {
      // Where ranges share a lead byte, the one listed first keeps it.
      if (widths[b] == 0) widths[b] = r.bytes;
    }
  }
  for (auto& w : widths) {
    // Bytes outside the ranges count as one-byte codes, so no entry in the table is zero.
    if (w == 0) w = 1;
  }
  return widths;
}

std::size_t entry_count(const CodeMap& map) { return map.ranges.size() + map.singles.size(); }

// Establishes the order lookup_code_view searches by; ranges with equal starts keep their relative
// order.
void sort_ranges(CodeMap& map) {
  std::stable_sort(map.ranges.begin(), map.ranges.end(),
                   [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; });
}

CodeMap merge_code_maps(CodeMap base, CodeMap other) {
  // The text from `other` wins for a shared code. A single from either map also hides ranges from
  // both, since lookups try singles first.
  for (auto& [code, text] : other.singles) base.singles.insert_or_assign(code, std::move(text));
  base.ranges.insert(base.ranges.end(), other.ranges.begin(), other.ranges.end());
  sort_ranges(base);
  base.code_width = std::max(base.code_width, other.code_width);
  base.from_tounicode = base.from_tounicode || other.from_tounicode;
  // The tables are not combined: one already in base stays as it is.
  if (base.lead_widths.empty()) base.lead_widths = std::move(other.lead_widths);
  return base;
}

void insert_cid_mapping(CidTable& cids, std::uint16_t code, std::uint16_t cid) {
  cids.insert_or_assign(code, cid);
}

void merge_cid_maps(CidTable& target, CidTable source) {
  // The source wins for codes present in both tables.
  for (const auto& [code, cid] : source) target.insert_or_assign(code, cid);
}

}  // namespace tarnwick::pdf::fonts

namespace tarnwick::pdf::fonts {

namespace {

// Length of the valid sequence at i, or the length of its maximal invalid
// prefix as a negative number (-1 at least).
int utf8_step(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t need;
  // These bounds apply to the second byte only. They refuse overlong forms after E0 and F0,
  // surrogates after ED, and values above U+10FFFF after F4.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // k counts the bytes that fitted, lead included: E2 82 at the end gives -2, while E2 41 gives
    // -1 and leaves 41 to be read as a character of its own.
    if (i + k >= s.size()) return -static_cast<int>(k);
    unsigned char d = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) return -static_cast<int>(k);
  }
  return static_cast<int>(need + 1);
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  // Names and most strings are ASCII: those are copied whole.
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  if (i == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  out.append(bytes.substr(0, i));
  while (i < bytes.size()) {
    int n = utf8_step(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      // U+FFFD, once per invalid prefix rather than per byte: E2 82 41 becomes one replacement
      // followed by "A".
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    int n = utf8_step(bytes, i);
    if (n > 0) {
      i += static_cast<std::size_t>(n);
      continue;
    }
    std::size_t len = static_cast<std::size_t>(-n);
    if (i + len >= bytes.size() && len > 0) {
      // A lead byte whose continuation ran into the end is a cut-off sequence.
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      bool lead = c >= 0xC2 && c <= 0xF4;
      bool all_cont = true;
      for (std::size_t k = i + 1; k < bytes.size(); ++k) {
        unsigned char d = static_cast<unsigned char>(bytes[k]);
        if (d < 0x80 || d > 0xBF) all_cont = false;
      }
      // Length 0 marks input that ends in mid-sequence. E2 82 at the end gives {i, 0}; a lone FF
      // there gives {i, 1}, as it can start no sequence.
      if (lead && all_cont && i + len == bytes.size()) return Utf8Fault{i, 0};
    }
    return Utf8Fault{i, len};
  }
  return std::nullopt;
}

std::pair<char32_t, std::size_t> utf8_at(std::string_view s, std::size_t pos) {
  auto b = [&](std::size_t k) -> std::uint32_t {
    // Bytes past the end read as 0, so a cut-off sequence still decodes to something, but the
    // returned length may then reach beyond the text.
    return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u;
  };
  std::uint32_t c = b(pos);
  if (c < 0x80) return {static_cast<char32_t>(c), 1};
  if (c < 0xE0) return {static_cast<char32_t>(((c & 0x1F) << 6) | (b(pos + 1) & 0x3F)), 2};
  if (c < 0xF0) {
    return {static_cast<char32_t>(((c & 0x0F) << 12) | ((b(pos + 1) & 0x3F) << 6) |
                                  (b(pos + 2) & 0x3F)),
            3};
  }
  return {static_cast<char32_t>(((c & 0x07) << 18) | ((b(pos + 1) & 0x3F) << 12) |
                                ((b(pos + 2) & 0x3F) << 6) | (b(pos + 3) & 0x3F)),
          4};
}

// Both ways below give the same table, with the last queued entry winning; they differ only in
// cost when entries overlap heavily.
void CidPainter::paint_into(CidTable& cids) const {
  if (ops_.empty()) return;
  // Few codes in all: apply the entries in order, later ones overwriting.
  std::uint64_t span = 0;
  for (const Op& op : ops_) span += std::uint64_t{op.hi} - op.lo + 1;
  if (span <= 65536) {
    for (const Op& op : ops_) {
      // A 32-bit counter is needed to get past hi when hi is 65,535.
      for (std::uint32_t c = op.lo; c <= op.hi; ++c) {
        // A counting range from code 0 with CID 65,530 reaches 65,535 at code 5 and stays there
        // for later codes.
        std::uint32_t v = std::uint32_t{op.cid} + (op.counting ? c - op.lo : 0);
        cids.insert_or_assign(static_cast<std::uint16_t>(c),
                              static_cast<std::uint16_t>(v > 0xFFFF ? 0xFFFF : v));
      }
    }
    return;
  }
  UnpaintedCodes unpainted;
  // -1 means not painted; 0 cannot serve, being a valid value.
  std::vector<std::int32_t> painted(65536, -1);
  // Going backwards, the last entry claims its codes first. If 0-65,535 is queued and then code 5
  // alone, 5 is painted first and the wide range steps from 4 to 6.
  for (auto it = ops_.rbegin(); it != ops_.rend(); ++it) {
    for (std::uint32_t c = unpainted.first_from(it->lo); c <= it->hi; c = unpainted.first_from(c)) {
      std::uint32_t cid = std::uint32_t{it->cid} + (it->counting ? c - it->lo : 0);
      painted[c] = static_cast<std::int32_t>(cid > 0xFFFF ? 0xFFFF : cid);
      // Needed for progress: first_from returns the same code until it is marked. Once none are
      // left it returns 65,536, above any hi, and the loop ends.
      unpainted.paint(c);
    }
  }
  for (std::uint32_t c = 0; c < 65536; ++c) {
    // Codes no entry touched keep whatever the table held before.
    if (painted[c] >= 0) {
      cids.insert_or_assign(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(painted[c]));
    }
  }
}

}  // namespace tarnwick::pdf::fonts
