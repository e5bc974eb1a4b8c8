// One pass over a slide or notes-slide part: its title and its content blocks
// (paragraphs of text and links, and tables).
//
// A flat state machine over element events, matching ten element names by
// local name; everything else passes through and only text inside `t`
// elements reaches the output. No formatting is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "opc/xml_events.hpp"

namespace tarnwick::pptx {

// Table cells of one table and of one document, counted after padding to the
// widest row (the same bounds as the DOCX reader). Beyond them a conversion
// fails instead of exhausting memory: a row of 100,000 cells beside 100,000
// one-cell rows would pad to 10^10.
inline constexpr std::size_t kMaxTableCells = 1'000'000;
inline constexpr std::size_t kMaxDocumentTableCells = 4'000'000;

// Bytes that the parts of one document may copy from other parts: link
// targets into runs and author names into comments. Many runs naming one long
// target must not multiply it.
inline constexpr std::uint64_t kMaxCopiedBytes = 268435456;

// The message of a document past kMaxCopiedBytes.
std::string copied_limit_message();

struct SlideContent {
  std::optional<std::string> title;
  std::vector<core::IrBlock> blocks;  // Paragraph and Table only
};

using RelTargets = std::unordered_map<std::string, std::string>;

// Parses one slide (title_mode and tables_mode on) or notes slide (both off).
// `targets` maps the part's relationship ids to resolved targets. Errors are
// always the Xml variant.
Result<SlideContent, core::ExtractError> parse_slide_xml(std::string_view xml,
                                                         const RelTargets& targets,
                                                         bool title_mode, bool tables_mode);
// The same, drawing the padded cells of its tables from `cell_budget` and
// counting the link targets it copies in `copied_bytes`, both shared by all
// parts of one document; fails past kMaxCopiedBytes.
Result<SlideContent, core::ExtractError> parse_slide_xml(std::string_view xml,
                                                         const RelTargets& targets,
                                                         bool title_mode, bool tables_mode,
                                                         std::size_t& cell_budget);
Result<SlideContent, core::ExtractError> parse_slide_xml(std::string_view xml,
                                                         const RelTargets& targets,
                                                         bool title_mode, bool tables_mode,
                                                         std::size_t& cell_budget,
                                                         std::uint64_t& copied_bytes);

// The value of the first prefixed attribute whose local name is "id" (r:id in
// practice); unescaped, or raw when it cannot be unescaped.
std::optional<std::string> relationship_id_attribute(const opc::XmlReader& reader);

// The concatenated text of a paragraph (a link's target stands in for an empty
// display), trimmed of Unicode white space.
std::string paragraph_plain_text(const std::vector<core::IrInline>& inlines);

}  // namespace tarnwick::pptx
