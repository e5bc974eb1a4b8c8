// The patch calls: one request applied to one package, giving the rewritten
// package and its counters, or the first error. Each call loads the package
// once, runs the request's entries in order and saves a new package once.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "patch/edits.hpp"
#include "patch/part_map.hpp"
#include "patch/request.hpp"

namespace tarnwick::patch {

// The frame every format's patch call shares: load the package (taking its
// share of `budget`), run `edits(parts, names, report)`, set the title, save.
template <class Edits>
Result<PatchOutcome, PatchError> patch_package(std::span<const std::byte> content,
                                               LoadBudget* budget,
                                               const std::optional<std::string>& title,
                                               Edits&& edits) {
  BudgetLease lease(budget);
  TW_TRY_ASSIGN(PartMap parts, load_parts(content, &lease));
  const std::vector<std::string> names = list_part_names(parts);
  PatchOutcome outcome;
  TW_TRY(edits(parts, names, outcome.report));
  TW_TRY(apply_core_title(parts, title, outcome.report));
  TW_TRY_ASSIGN(outcome.content, save_parts(parts));
  return outcome;
}

// With a budget, the load waits for its share (see LoadBudget).
Result<PatchOutcome, PatchError> patch_docx(std::span<const std::byte> content,
                                            const DocxPatch& patch, LoadBudget* budget = nullptr);
// With a budget, the load waits for its share (see LoadBudget).
Result<PatchOutcome, PatchError> patch_pptx(std::span<const std::byte> content,
                                            const PptxPatch& patch, LoadBudget* budget = nullptr);

// Raw edits of named parts (first occurrence, exact, literal) and the title.
Result<std::string, PatchError> apply_ooxml_patch(std::span<const std::byte> content,
                                                  const OoxmlPatchRequest& request);

// The existing parts a scope covers, in byte order of names.
std::vector<std::string> docx_scope_parts(const std::vector<std::string>& names, DocxScope scope);
std::vector<std::string> pptx_scope_parts(const std::vector<std::string>& names, PptxScope scope);

// Whether the last segment of `name` has the extension "xml" in any ASCII case.
bool has_xml_extension(std::string_view name);

// {"content":[...],"report":{...}} for one outcome, appended to `out`.
void write_patch_report_json(const PatchOutcome& outcome, std::string& out);
std::string write_patch_report_json(const PatchOutcome& outcome);
// "[" + the outcomes' objects joined by "," + "]".
std::string write_patch_reports_json(const std::vector<PatchOutcome>& outcomes);

}  // namespace tarnwick::patch
