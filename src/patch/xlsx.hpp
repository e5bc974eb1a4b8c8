// The XLSX side of the patch engine: scoped text replacement in shared and
// inline strings, comments and metadata, the sheet-name scope, and sheet
// renames that also rewrite the formulas, defined names and chart series
// that refer to the renamed sheet.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "patch/edits.hpp"
#include "patch/part_map.hpp"
#include "patch/request.hpp"

namespace tarnwick::patch {

// With a budget, the load waits for its share (see LoadBudget).
Result<PatchOutcome, PatchError> patch_xlsx(std::span<const std::byte> content,
                                            const XlsxPatch& patch, LoadBudget* budget = nullptr);

// Renames one sheet. The new name must be a valid sheet name that no other
// sheet has (compared without regard to case); otherwise nothing changes and
// the rename is refused.
Status rename_sheet(PartMap& parts, const XlsxSheetRename& rename, PatchReport& report);

// Rewrites references to sheet `old_name` in an unescaped formula text.
std::pair<std::string, std::uint64_t> rewrite_sheet_refs(std::string_view text,
                                                         std::string_view old_name,
                                                         std::string_view new_name);

// The sheet name as a formula writes it: bare, or quoted with "'" doubled.
std::string quote_sheet_name(std::string_view name);

std::vector<std::string> worksheet_part_names(const std::vector<std::string>& names);
std::vector<std::string> xlsx_scope_parts(const std::vector<std::string>& names, XlsxScope scope);

}  // namespace tarnwick::patch
