/*
 * Turns patch requests into text replacements on the parts of a package and writes the outcomes as
 * JSON. A scope is first resolved to part names by the covers functions; the entry functions then
 * choose between replacing paragraph by paragraph and replacing in whole parts. patch_docx and
 * patch_pptx pass these steps to patch_package as a callback, while apply_ooxml_patch loads, edits
 * and saves by itself. Entries run in request order on one PartMap and add to one report.
 */
#include "patch/drivers.hpp"

#include <charconv>

#include "patch/edits.hpp"

namespace tarnwick::patch {

namespace {

constexpr std::string_view kCore = "docProps/core.xml";
constexpr std::string_view kApp = "docProps/app.xml";
constexpr std::string_view kCustom = "docProps/custom.xml";

bool is_metadata(std::string_view n) { return n == kCore || n == kApp || n == kCustom; }

// Accepts "word/header1.xml" for the prefix "word/header" but not "word/header1.xml.rels", whose
// extension is rels. substr clamps, so a name shorter than the prefix simply does not match.
bool starts_with_xml(std::string_view n, std::string_view prefix) {
  return n.substr(0, prefix.size()) == prefix && has_xml_extension(n);
}

// Keeps the order of `names` and copies each match once; the result is empty when nothing is
// covered.
template <class Pred>
std::vector<std::string> select(const std::vector<std::string>& names, Pred&& covers) {
  std::vector<std::string> out;
  for (const auto& n : names) {
    if (covers(std::string_view(n))) out.push_back(n);
  }
  return out;
}

bool docx_covers(std::string_view n, DocxScope s) {
  switch (s) {
    case DocxScope::Body: return n == "word/document.xml";
    case DocxScope::Headers: return starts_with_xml(n, "word/header");
    case DocxScope::Footers: return starts_with_xml(n, "word/footer");
    case DocxScope::Comments: return n == "word/comments.xml";
    case DocxScope::Footnotes: return n == "word/footnotes.xml";
    case DocxScope::Endnotes: return n == "word/endnotes.xml";
    // The title scope resolves to the whole core part here; narrowing it is left to the caller.
    case DocxScope::MetadataCoreTitle:
    case DocxScope::MetadataCore: return n == kCore;
    case DocxScope::MetadataApp: return n == kApp;
    case DocxScope::MetadataCustom: return n == kCustom;
    case DocxScope::MetadataAll: return is_metadata(n);
    case DocxScope::AllText:
      // Asks the single scopes in turn, so the recursion goes one level deep. AllText must stay
      // out of this list, or it would never end.
      for (DocxScope t : {DocxScope::Body, DocxScope::Headers, DocxScope::Footers,
                          DocxScope::Comments, DocxScope::Footnotes, DocxScope::Endnotes,
                          DocxScope::MetadataAll}) {
        if (docx_covers(n, t)) return true;
      }
      return false;
  }
  return false;
}

bool pptx_covers(std::string_view n, PptxScope s) {
  switch (s) {
    case PptxScope::SlideTitles:
    // Titles and body live in the same slide parts, so both scopes give the same list.
    case PptxScope::SlideBody: return starts_with_xml(n, "ppt/slides/slide");
    case PptxScope::Notes: return starts_with_xml(n, "ppt/notesSlides/notesSlide");
    case PptxScope::Comments: return starts_with_xml(n, "ppt/comments/comment");
    case PptxScope::CommentAuthors: return n == "ppt/commentAuthors.xml";
    case PptxScope::MetadataCoreTitle:
    case PptxScope::MetadataCore: return n == kCore;
    case PptxScope::MetadataApp: return n == kApp;
    case PptxScope::MetadataCustom: return n == kCustom;
    case PptxScope::MetadataAll: return is_metadata(n);
    case PptxScope::AllText:
      for (PptxScope t : {PptxScope::SlideBody, PptxScope::Notes, PptxScope::Comments,
                          PptxScope::CommentAuthors, PptxScope::MetadataAll}) {
        if (pptx_covers(n, t)) return true;
      }
      return false;
  }
  return false;
}

// Tries the paragraph pass first when formatting is to be preserved, and falls back to replacing
// in the whole parts if that changed nothing. Title and metadata scopes skip the paragraph pass.
Status run_docx_entry(PartMap& parts, const std::vector<std::string>& names,
                      const ScopedDocxReplace& entry, PatchReport& report) {
  const DocxScope s = entry.scope;
  const TextReplace& r = entry.replace;
  if (s == DocxScope::MetadataCoreTitle) return replace_in_part(parts, kCore, r, report);
  std::vector<std::string> list = docx_scope_parts(names, s);
  bool metadata = s == DocxScope::MetadataCore || s == DocxScope::MetadataApp ||
                  s == DocxScope::MetadataCustom || s == DocxScope::MetadataAll;
  if (!r.preserve_formatting || metadata) return replace_in_parts(parts, list, r, report);
  bool changed = replace_in_paragraphs(parts, list, kDocxParagraph, kDocxText, r, report);
  // AllText also covers metadata, which gets the plain replacement just as it does under its own
  // scopes. A failure here is not returned; it only leaves `changed` as it was.
  if (s == DocxScope::AllText) {
    auto meta = docx_scope_parts(names, DocxScope::MetadataAll);
    if (!meta.empty() && replace_in_parts(parts, meta, r, report)) changed = true;
  }
  if (changed) return {};
  // Nothing changed so far, so this last attempt decides the entry's result, including any error.
  return replace_in_parts(parts, list, r, report);
}

// Works like run_docx_entry, but each group of parts has its own paragraph and text elements.
// Metadata and CommentAuthors scopes match none of the groups, so they leave `changed` false and
// reach the plain replacement at the end.
Status run_pptx_entry(PartMap& parts, const std::vector<std::string>& names,
                      const ScopedPptxReplace& entry, PatchReport& report) {
  const PptxScope s = entry.scope;
  const TextReplace& r = entry.replace;
  if (s == PptxScope::MetadataCoreTitle) return replace_in_part(parts, kCore, r, report);
  std::vector<std::string> list = pptx_scope_parts(names, s);
  if (!r.preserve_formatting) return replace_in_parts(parts, list, r, report);
  const bool all = s == PptxScope::AllText;
  bool changed = false;
  if (all || s == PptxScope::SlideTitles || s == PptxScope::SlideBody) {
    // |= always evaluates its right side, so under AllText each group is processed even after an
    // earlier one changed something. A short-circuiting || would skip the later groups.
    changed |= replace_in_paragraphs(parts, pptx_scope_parts(names, PptxScope::SlideBody),
                                     kDrawingParagraph, kDrawingText, r, report);
  }
  if (all || s == PptxScope::Notes) {
    changed |= replace_in_paragraphs(parts, pptx_scope_parts(names, PptxScope::Notes),
                                     kDrawingParagraph, kDrawingText, r, report);
  }
  if (all || s == PptxScope::Comments) {
    changed |= replace_in_paragraphs(parts, pptx_scope_parts(names, PptxScope::Comments),
                                     kPptxComment, kPptxCommentText, r, report);
  }
  if (all) {
    for (PptxScope extra : {PptxScope::CommentAuthors, PptxScope::MetadataAll}) {
      auto more = pptx_scope_parts(names, extra);
      if (!more.empty() && replace_in_parts(parts, more, r, report)) changed = true;
    }
  }
  if (changed) return {};
  return replace_in_parts(parts, list, r, report);
}

void append_u64(std::string& out, std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error code
  // needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

// Looks at the last path segment only, after dropping trailing slashes: "a/b.XML/" passes, while
// "b.xml.rels" fails. A name that is all extension, such as ".xml", counts as having none.
bool has_xml_extension(std::string_view name) {
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  std::string_view segment = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (segment == "..") return false;
  std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = segment.substr(dot + 1);
  // Setting bit 0x20 folds ASCII capitals to lower case: 'X' is 0x58 and becomes 0x78, 'x'.
  return ext.size() == 3 && (ext[0] | 0x20) == 'x' && (ext[1] | 0x20) == 'm' &&
         (ext[2] | 0x20) == 'l';
}

std::vector<std::string> docx_scope_parts(const std::vector<std::string>& names, DocxScope scope) {
  return select(names, [&](std::string_view n) { return docx_covers(n, scope); });
}

std::vector<std::string> pptx_scope_parts(const std::vector<std::string>& names, PptxScope scope) {
  return select(names, [&](std::string_view n) { return pptx_covers(n, scope); });
}

Result<PatchOutcome, PatchError> patch_docx(std::span<const std::byte> content,
                                            const DocxPatch& patch, LoadBudget* budget) {
  return patch_package(content, budget, patch.set_core_title,
                       [&](PartMap& parts, const std::vector<std::string>& names,
                           PatchReport& report) -> Status {
                         // Runs before the scoped entries, which therefore work on parts that
                         // already went through this replacement.
                         if (patch.replace_body_title) {
                           TW_TRY(replace_in_part(parts, "word/document.xml",
                                                  *patch.replace_body_title, report));
                         }
                         for (const auto& entry : patch.scoped_replacements) {
                           TW_TRY(run_docx_entry(parts, names, entry, report));
                         }
                         return {};
                       });
}

Result<PatchOutcome, PatchError> patch_pptx(std::span<const std::byte> content,
                                            const PptxPatch& patch, LoadBudget* budget) {
  return patch_package(content, budget, patch.set_core_title,
                       [&](PartMap& parts, const std::vector<std::string>& names,
                           PatchReport& report) -> Status {
                         for (const auto& entry : patch.scoped_replacements) {
                           TW_TRY(run_pptx_entry(parts, names, entry, report));
                         }
                         return {};
                       });
}

// Applies the edits one after another, each replacing the first exact match, so a second edit of
// the same part searches the text left by the first. The core title comes after them, and the
// package is saved only once every step has succeeded. The report is needed by the calls but not
// handed back.
Result<std::string, PatchError> apply_ooxml_patch(std::span<const std::byte> content,
                                                  const OoxmlPatchRequest& request) {
  TW_TRY_ASSIGN(PartMap parts, load_parts(content));
  PatchReport report;
  for (const auto& edit : request.edits) {
    TextReplace r;
    r.from = edit.from;
    r.to = edit.to;
    r.mode = ReplaceMode::First;
    r.match_policy = MatchPolicy::Exact;
    TW_TRY(replace_in_part(parts, edit.part, r, report));
  }
  TW_TRY(apply_core_title(parts, request.core_title, report));
  return save_parts(parts);
}

void write_patch_report_json(const PatchOutcome& outcome, std::string& out) {
  out += "{\"content\":[";
  bool first = true;
  // The unsigned type matters: bytes of 0x80 and above must come out as 128 to 255, not as
  // negative numbers.
  for (unsigned char b : outcome.content) {
    if (!first) out.push_back(',');
    first = false;
    if (b >= 100) out.push_back(static_cast<char>('0' + b / 100));
    // Tests the whole value and not the digit, so that the middle zero of 205 is kept. A 7 is
    // written as a single character.
    if (b >= 10) out.push_back(static_cast<char>('0' + (b / 10) % 10));
    out.push_back(static_cast<char>('0' + b % 10));
  }
  out += "],\"report\":{\"parts_scanned\":";
  append_u64(out, outcome.report.parts_scanned);
  out += ",\"parts_modified\":";
  append_u64(out, outcome.report.parts_modified);
  out += ",\"replacements_applied\":";
  append_u64(out, outcome.report.replacements_applied);
  out += "}}";
}

std::string write_patch_report_json(const PatchOutcome& outcome) {
  std::string out;
  // Up to four characters per byte: reserve once instead of growing.
  out.reserve(outcome.content.size() * 4 + 128);
  // The fixed text takes 84 characters, so the 128 reserved leaves 44 for the three counts; longer
  // ones would only make the string grow.
  write_patch_report_json(outcome, out);
  return out;
}

std::string write_patch_reports_json(const std::vector<PatchOutcome>& outcomes) {
  // Starts at 2 for the brackets; no outcomes give "[]". Every outcome is then written straight
  // into the one string, which avoids a temporary copy of each.
  std::size_t total = 2;
  for (const auto& o : outcomes) total += o.content.size() * 4 + 128;
  std::string out;
  out.reserve(total);
  out.push_back('[');
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (i) out.push_back(',');
    write_patch_report_json(outcomes[i], out);
  }
  out.push_back(']');
  return out;
}

}  // namespace tarnwick::patch
