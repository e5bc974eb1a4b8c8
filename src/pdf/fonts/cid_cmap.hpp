// Composite fonts: the CMap named or embedded as a Type0 font's Encoding,
// composed with the CID-to-Unicode map of its character collection into one
// code-to-Unicode map. Missing or unreadable pieces give no map.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "pdf/fonts/code_map.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

std::optional<CodeMap> build_predefined_cmap_map(const Object& font, const PdfDocument& doc);
// The same map, without a copy when it is the collection's own (an Identity
// CMap), which is kept for the whole process.
std::shared_ptr<const CodeMap> predefined_cmap_map(const Object& font, const PdfDocument& doc);

// The code-to-CID CMap a Type0 font's Encoding names (Identity-H/V, a
// predefined CMap file) or embeds; none when it cannot be had.
std::optional<CidCMap> composite_cid_cmap(const Object& font, const PdfDocument& doc);

// A text CMap stream (decoded) as codes to CIDs. Range entries are applied
// with each code written once, however many ranges overlap.
std::optional<CidCMap> parse_cid_cmap(std::string_view bytes);

// The first DescendantFonts element as a dictionary.
std::optional<Object> descendant_font(const Object& font, const PdfDocument& doc);

}  // namespace tarnwick::pdf::fonts
