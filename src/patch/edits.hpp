// The edit operations of a patch call. All of them change the caller's
// PartMap in place and add to its PatchReport.
//
// Raw edits search the stored XML of a part, markup and entities included;
// what they insert is kept well-formed (see markup_safe_replacement). The
// formatting-preserving edit searches the unescaped text of a unit's text
// nodes, so a match may span runs, and writes back only node texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "patch/element_scan.hpp"
#include "patch/part_map.hpp"
#include "patch/request.hpp"
#include "patch/text_replace.hpp"

namespace tarnwick::patch {

using Status = Result<void, PatchError>;

// One replacement in the named part. MissingPart when absent, TextNotFound
// (part, from) when nothing was replaced.
Status replace_in_part(PartMap& parts, std::string_view name, const TextReplace& replace,
                       PatchReport& report);

// One replacement in each listed part (absent names skipped). TextNotFound
// with the names joined by "," when no part changed; Regex at once.
Status replace_in_parts(PartMap& parts, const std::vector<std::string>& names,
                        const TextReplace& replace, PatchReport& report);

// Writes the document title into docProps/core.xml; nothing without a title.
Status apply_core_title(PartMap& parts, const std::optional<std::string>& title,
                        PatchReport& report);

// Formatting-preserving replacement over units of the listed parts. True when
// a part changed; never fails (a matcher that cannot be built changes nothing).
bool replace_in_paragraphs(PartMap& parts, const std::vector<std::string>& names,
                           const ElementPattern& unit, const ElementPattern& node,
                           const TextReplace& replace, PatchReport& report);

// Replaces within one unit's text: at most `limit` matches of `matcher` in the
// joined node texts, `to` inserted literally. Returns the number replaced and,
// when it is not 0, the rebuilt unit in `out`.
std::size_t replace_in_unit(std::string_view unit, const ElementPattern& node,
                            const LiteralMatcher& matcher, std::string_view to, std::size_t limit,
                            std::string& out);

}  // namespace tarnwick::patch
