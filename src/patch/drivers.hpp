// The patch calls: one request applied to one package, giving the rewritten
// package and its counters, or the first error. Each call loads the package
// once, runs the request's entries in order and saves a new package once.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "patch/part_map.hpp"
#include "patch/request.hpp"

namespace tarnwick::patch {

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
