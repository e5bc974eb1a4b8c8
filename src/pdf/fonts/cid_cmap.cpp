/*
 * Builds a code-to-CID table from CMap text and joins it with a collection's CID-to-Unicode map.
 * parse_cid_cmap queues the single entries and then the range entries in one CidPainter, paints
 * them into the table and works out the code width from the code space or, failing that, from
 * token lengths. composite_cid_cmap chooses between that parser, a bare identity map and a CMap
 * file. predefined_cmap_map then looks up each CID in the map named by the descendant's Ordering.
 * A step that yields nothing ends the chain with an empty result.
 */
#include "pdf/fonts/cid_cmap.hpp"

#include <algorithm>
#include <string>

#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/cid_painter.hpp"
#include "pdf/fonts/cmap_text.hpp"
#include "pdf/fonts/tounicode.hpp"

namespace tarnwick::pdf::fonts {

using namespace cmap_text;

namespace {

// The limit is tested before the cast, so 65535 passes and 65536 gives none instead of wrapping to
// CID 0.
std::optional<std::uint16_t> parse_cid(std::string_view token) {
  auto v = parse_number(token, 10, 0xFFFF);
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

// The run of non-space characters at pos (empty at the end).
std::string_view read_word(std::string_view s, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < s.size() && !is_space_at(s, pos)) pos += utf8_at(s, pos).second;
  return s.substr(start, pos - start);
}

// Reads "<code> cid" pairs until something other than '<' stands where a pair should begin.
// `longest` grows even for pairs that are dropped, and it counts characters between the brackets,
// not bytes of the code.
void read_cidchar(std::string_view s, CidPainter& painter, std::size_t& longest) {
  std::size_t pos = 0;
  while (true) {
    pos = skip_space(s, pos);
    if (pos >= s.size() || s[pos] != '<') return;
    ++pos;
    std::string_view src = trim(read_token(s, pos));
    longest = std::max(longest, src.size());
    pos = skip_space(s, pos);
    std::string_view cid_token = read_word(s, pos);
    auto code = parse_hex_code(src);
    auto cid = parse_cid(cid_token);
    // Both tokens are already behind pos, so a bad code or CID loses this pair only and the scan
    // goes on.
    if (code && cid) painter.add_single(*code, *cid);
  }
}

void read_cidrange(std::string_view s, CidPainter& painter, std::size_t& longest) {
  std::size_t pos = 0;
  while (true) {
    pos = skip_space(s, pos);
    if (pos >= s.size() || s[pos] != '<') return;
    ++pos;
    std::string_view low = trim(read_token(s, pos));
    longest = std::max(longest, low.size());
    pos = skip_space(s, pos);
    if (pos >= s.size()) return;
    if (s[pos] != '<') {
      // One character is stepped over and the loop then needs '<' again: "<01> x <02> <03> 5"
      // resumes at <02>, while "<01> xy" ends the section.
      pos += utf8_at(s, pos).second;  // the entry is dropped
      continue;
    }
    ++pos;
    std::string_view high = read_token(s, pos);
    pos = skip_space(s, pos);
    std::string_view cid_token = read_word(s, pos);
    // A reversed pair still parses here; add_range discards it.
    auto lo = parse_hex_code(low);
    auto hi = parse_hex_code(high);
    auto cid = parse_cid(cid_token);
    // Ranges are recorded, not expanded: each code is written once at the end.
    if (lo && hi && cid) painter.add_range(*lo, *hi, *cid);
  }
}

}  // namespace

std::optional<CidCMap> parse_cid_cmap(std::string_view bytes) {
  const std::string text = lossy_utf8(bytes);
  std::string_view t = text;
  auto width = codespace_width(t);
  CidPainter painter;
  std::size_t longest = 0;
  for_each_section(t, "begincidchar", "endcidchar",
                   [&](std::string_view s) { read_cidchar(s, painter, longest); });
  // Queued after all single entries, so a range beats a single for the same code wherever the two
  // stand in the text.
  for_each_section(t, "begincidrange", "endcidrange",
                   [&](std::string_view s) { read_cidrange(s, painter, longest); });
  CidCMap out;
  painter.paint_into(out.cids);
  if (out.cids.empty()) return std::nullopt;
  if (width) {
    out.code_width = static_cast<std::uint8_t>(*width);
  } else {
    // Without a code space the token length decides: two hex digits, as in <41>, mean one byte,
    // four, as in <0041>, mean two.
    out.code_width = longest == 0 ? 2 : (longest < 3 ? 1 : 2);
  }
  out.identity = false;
  auto ranges = codespace_ranges(t);
  out.lead_widths = lead_widths_of(ranges);
  if (!out.lead_widths.empty()) {
    // Mixed lengths: the longest decides the decoding path, the lead bytes the rest.
    std::uint8_t longest_range = 1;
    for (const auto& r : ranges) longest_range = std::max(longest_range, r.bytes);
    // codespace_width reports the last token only, so <8140> <FEFE> listed before <00> <80> gives
    // 1; the maximum over the ranges makes it 2.
    out.code_width = longest_range;
  }
  return out;
}

std::optional<Object> descendant_font(const Object& font, const PdfDocument&) {
  Object arr = font.get("DescendantFonts");
  if (!arr.is_array() || arr.size() == 0) return std::nullopt;
  Object d = arr.at(0);
  if (!d.is_dictionary()) return std::nullopt;
  return d;
}

std::optional<CidCMap> composite_cid_cmap(const Object& font, const PdfDocument& doc) {
  Object enc = font.get("Encoding");
  if (enc.is_null()) return std::nullopt;
  std::optional<CidCMap> cmap;
  // An Encoding held by reference is used only as a stream; a name reached that way leaves cmap
  // empty.
  if (enc.reference()) {
    if (enc.is_stream()) {
      if (auto bytes = doc.decoded(enc)) cmap = parse_cid_cmap(*bytes);
    }
  } else if (auto name = enc.name()) {
    if (*name == "Identity-H" || *name == "Identity-V") {
      // The table stays empty and only the flag is set, so users must test `identity` before
      // reading cids.
      cmap = CidCMap{{}, 2, true};
    } else {
      cmap = load_cid_bcmap(lossy_utf8(*name));
    }
  } else if (enc.is_stream()) {
    if (auto bytes = doc.decoded(enc)) cmap = parse_cid_cmap(*bytes);
  }
  return cmap;
}

std::shared_ptr<const CodeMap> predefined_cmap_map(const Object& font, const PdfDocument& doc) {
  std::optional<CidCMap> cmap = composite_cid_cmap(font, doc);
  if (!cmap) return nullptr;
  auto desc = descendant_font(font, doc);
  if (!desc) return nullptr;
  Object info = desc->get("CIDSystemInfo");
  if (!info.is_dictionary()) return nullptr;
  Object ordering = info.get("Ordering");
  if (ordering.reference()) return nullptr;
  auto ord = ordering.string_bytes();
  if (!ord) return nullptr;
  auto ucs = shared_ucs2_bcmap(lossy_utf8(*ord));
  if (!ucs) return nullptr;
  // Under an identity CMap the code is the CID, so the collection's map already answers for codes.
  if (cmap->identity) return ucs;
  auto out = std::make_shared<CodeMap>();
  for (const auto& [code, cid] : cmap->cids) {
    // If code 0x21 has CID 34 and the collection maps 34 to "A", the result maps 0x21 to "A".
    // Codes whose CID has no text are left out.
    if (auto t = lookup_code(*ucs, cid)) out->singles.insert_or_assign(code, std::move(*t));
  }
  if (out->singles.empty()) return nullptr;
  out->code_width = cmap->code_width;
  out->lead_widths = std::move(cmap->lead_widths);
  return out;
}

std::optional<CodeMap> build_predefined_cmap_map(const Object& font, const PdfDocument& doc) {
  auto m = predefined_cmap_map(font, doc);
  if (!m) return std::nullopt;
  // Copied so that the caller may change its map without touching the one kept for the process.
  return *m;
}

}  // namespace tarnwick::pdf::fonts
