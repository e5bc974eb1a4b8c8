/*
 * Applies a workbook patch to the parts of an xlsx package: sheet renames, with the formulas that
 * refer to them, and then find-and-replace entries by scope. patch_xlsx gives patch_package a
 * callback that edits the shared PartMap and adds its counts to one PatchReport. When formatting
 * is to be kept, run_xlsx_entry first tries replacement across paragraphs and falls back to
 * run_raw_entry if nothing changed. Both routes that alter sheet names check the resulting set of
 * names before they store the workbook part.
 */
#include "patch/xlsx.hpp"

#include <map>
#include <optional>

#include "patch/drivers.hpp"
#include "patch/element_scan.hpp"
#include "patch/text_replace.hpp"
#include "patch/unicode_props.hpp"

namespace tarnwick::patch {

namespace {

constexpr std::string_view kWorkbook = "xl/workbook.xml";
constexpr std::string_view kSharedStrings = "xl/sharedStrings.xml";
constexpr std::string_view kCore = "docProps/core.xml";
constexpr std::string_view kCellTextPlace = "xl/sharedStrings.xml,xl/worksheets/*.xml";
constexpr std::string_view kAllTextPlace =
    "xl/sharedStrings.xml,xl/worksheets/*.xml,xl/comments*.xml,xl/threadedComments/*.xml,"
    "xl/persons/*.xml,docProps/*.xml";

Unexpected<PatchError> not_found(std::string_view place, const TextReplace& r) {
  return unexpected(PatchError::text_not_found(std::string(place), r.from));
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool ascii_word(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// One self-closing sheet element with a name attribute:
// "<sheet" {before} name="{name}" {after} "/>".
struct SheetElement {
  // Half-open offsets into the text that next_sheet was given. For <sheet name="Data"
  // sheetId="1"/> at offset 0 the element is 0 to 32, before is 6 to 7 (the space), name is 13 to
  // 17 and after is 18 to 30.
  std::size_t start, end;
  std::size_t before_start, before_end;
  std::size_t name_start, name_end;
  std::size_t after_start, after_end;
};

// Returns the next usable sheet element and moves pos past it, so repeated calls with the same pos
// walk the text. After a rejected "<sheet" the search resumes one byte further on.
std::optional<SheetElement> next_sheet(std::string_view text, std::size_t& pos) {
  for (;;) {
    std::size_t lt = text.find("<sheet", pos);
    if (lt == std::string_view::npos) return std::nullopt;
    pos = lt + 1;
    std::size_t after = lt + 6;
    if (after >= text.size()) return std::nullopt;
    char c = text[after];
    if (ascii_word(c) || static_cast<unsigned char>(c) >= 0x80) continue;
    std::size_t gt = text.find('>', after);
    if (gt == std::string_view::npos) return std::nullopt;
    if (text[gt - 1] != '/' || gt - 1 < after) continue;
    // The last name=" in the tag that starts at a word boundary and whose
    // value closes inside the tag.
    std::string_view tag = text.substr(after, gt - 1 - after);
    // Hits are tried from right to left, and the character before each decides: in codename="X"
    // the hit follows an e and is passed over, while name="Data" after a space is taken.
    for (std::size_t k = tag.rfind("name=\""); k != std::string_view::npos;
         k = k == 0 ? std::string_view::npos : tag.rfind("name=\"", k - 1)) {
      if (k == 0 || ascii_word(tag[k - 1]) || static_cast<unsigned char>(tag[k - 1]) >= 0x80) {
        continue;
      }
      std::size_t value = k + 6;
      std::size_t quote = tag.find('"', value);
      if (quote == std::string_view::npos) continue;
      pos = gt + 1;
      return SheetElement{lt,         gt + 1,         after,          after + k,
                          after + value, after + quote, after + quote + 1, gt - 1};
    }
  }
}

// Puts the bytes around the name back as they stood, so the other attributes keep their order and
// spacing. name comes in unescaped and is escaped here.
std::string rebuild_sheet(std::string_view text, const SheetElement& e, std::string_view name) {
  std::string out = "<sheet";
  out.append(text.substr(e.before_start, e.before_end - e.before_start));
  out += "name=\"";
  out += escape_xml(name);
  out += '"';
  out.append(text.substr(e.after_start, e.after_end - e.after_start));
  out += "/>";
  return out;
}

// Runs `edit` on the unescaped inner text of every match of `pattern`; an
// edit that returns a count writes the node back escaped. Returns the new
// text and the total count.
template <class Edit>
std::pair<std::string, std::uint64_t> rewrite_nodes(std::string_view text,
                                                    const ElementPattern& pattern, Edit&& edit) {
  std::string out;
  std::uint64_t total = 0;
  std::size_t copied = 0;
  ElementScanner scan(text, pattern);
  while (auto m = scan.next()) {
    std::string inner = unescape_xml(text.substr(m->inner_start, m->inner_end - m->inner_start));
    auto [replaced, count] = edit(inner);
    if (out.empty()) out.reserve(text.size());
    out.append(text.substr(copied, m->inner_start - copied));
    // Nodes without a match are escaped anew as well, so the output can differ from the input even
    // when the total is 0. Callers therefore store it only for a nonzero total.
    out += escape_xml(count ? replaced : inner);
    copied = m->inner_end;
    total += count;
  }
  out.append(text.substr(copied));
  return {std::move(out), total};
}

// Per-text-node replacement in one stored part; true when it changed.
Result<bool, PatchError> replace_text_nodes(PartMap& parts, PartMap::iterator it,
                                            const TextReplace& r, PatchReport& report) {
  TW_TRY_ASSIGN(std::string text, part_text(it->first, it->second));
  auto [out, total] = rewrite_nodes(text, kXlsxText, [&](const std::string& inner) {
    auto res = apply_text_replace(inner, r);
    if (!res) return std::pair<std::string, std::uint64_t>(std::string(), 0);
    return std::move(*res);
  });
  (void)parts;
  if (total == 0) return false;
  it->second = std::move(out);
  ++report.parts_modified;
  report.replacements_applied += total;
  return true;
}

Status replace_in_shared_strings(PartMap& parts, const TextReplace& r, PatchReport& report) {
  ++report.parts_scanned;
  auto it = parts.find(kSharedStrings);
  if (it == parts.end()) {
    return unexpected(PatchError(PatchError::Kind::MissingPart, std::string(kSharedStrings)));
  }
  TW_TRY_ASSIGN(bool changed, replace_text_nodes(parts, it, r, report));
  if (!changed) return not_found(kSharedStrings, r);
  return {};
}

Status replace_in_inline_strings(PartMap& parts, const std::vector<std::string>& names,
                                 const TextReplace& r, PatchReport& report) {
  bool changed = false;
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty() || &name != &names.front()) joined.push_back(',');
    joined += name;
    ++report.parts_scanned;
    auto it = parts.find(name);
    if (it == parts.end()) continue;
    TW_TRY_ASSIGN(bool c, replace_text_nodes(parts, it, r, report));
    changed |= c;
  }
  if (!changed) return not_found(joined, r);
  return {};
}

Status replace_in_cell_text(PartMap& parts, const std::vector<std::string>& names,
                            const TextReplace& r, PatchReport& report) {
  // Cell text can sit in the shared table, in the sheets or in both, so this outcome is only
  // remembered and the sheets are still searched. Success in either place is enough; if both fail,
  // their errors give way to one that names both places.
  bool shared_ok = static_cast<bool>(replace_in_shared_strings(parts, r, report));
  auto sheets = worksheet_part_names(names);
  if (!sheets.empty() && replace_in_inline_strings(parts, sheets, r, report)) return {};
  if (shared_ok) return {};
  return not_found(kCellTextPlace, r);
}

// Builds a key for caseless comparison, not a readable name: each folded code point goes in as its
// four raw bytes, so "Data" and "DATA" give the same 16 bytes.
std::string fold_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = simple_fold(next_code_point(name, i));
    out.append(reinterpret_cast<const char*>(&c), sizeof c);
  }
  return out;
}

// Why `to` cannot name a sheet, or nothing when it can.
std::optional<std::string> name_problem(std::string_view to) {
  std::size_t units = 0;
  // The limit counts UTF-16 units, so a code point from U+10000 up costs two: sixteen of them make
  // 32 units and are refused.
  for (std::size_t i = 0; i < to.size();) units += next_code_point(to, i) >= 0x10000 ? 2 : 1;
  if (to.empty()) return "the new name is empty";
  if (units > 31) return "the new name '" + std::string(to) + "' is longer than 31 characters";
  if (to.find_first_of("[]:*?/\\") != std::string_view::npos) {
    return "the new name '" + std::string(to) + "' contains one of [ ] : * ? / \\";
  }
  if (to.front() == '\'' || to.back() == '\'') {
    return "the new name '" + std::string(to) + "' begins or ends with an apostrophe";
  }
  return std::nullopt;
}

Unexpected<PatchError> refused(std::string_view old_name, const std::string& problem) {
  return unexpected(PatchError(PatchError::Kind::InvalidRename,
                               "cannot rename '" + std::string(old_name) + "': " + problem));
}

// Checks the names a workbook would end with: every changed name valid, and
// no two sheets named alike without regard to case. `names` pairs each
// sheet's old name with its new one.
Status check_sheet_names(const std::vector<std::pair<std::string, std::string>>& names) {
  std::map<std::string, const std::string*> seen;
  for (const auto& [old_name, new_name] : names) {
    // Names the patch leaves alone are not validated, so a workbook that already holds an odd name
    // can still have its other sheets renamed.
    if (old_name != new_name) {
      if (auto problem = name_problem(new_name)) return refused(old_name, *problem);
    }
  }
  for (const auto& [old_name, new_name] : names) {
    auto [it, fresh] = seen.emplace(fold_name(new_name), &new_name);
    if (fresh) continue;
    // Report it on the sheet that was renamed.
    const std::string& other = *it->second;
    // Addresses pick out the two clashing entries, and o != n finds the one that was renamed. With
    // A renamed to B ahead of an existing B, the clash shows at the second entry and the loop
    // settles on the first: cannot rename 'A', a sheet named 'B' already exists. If neither was
    // renamed, the clash was there before and is let through.
    for (const auto& [o, n] : names) {
      if (o != n && (&n == &new_name || &n == it->second)) {
        return refused(o, "a sheet named '" + (&n == &new_name ? other : new_name) +
                              "' already exists");
      }
    }
  }
  return {};
}

Status replace_in_sheet_names(PartMap& parts, const TextReplace& r, PatchReport& report) {
  ++report.parts_scanned;
  auto it = parts.find(kWorkbook);
  if (it == parts.end()) {
    return unexpected(PatchError(PatchError::Kind::MissingPart, std::string(kWorkbook)));
  }
  TW_TRY_ASSIGN(std::string text, part_text(kWorkbook, it->second));
  std::string out;
  std::uint64_t total = 0;
  std::size_t copied = 0;
  std::size_t pos = 0;
  std::vector<std::pair<std::string, std::string>> names;
  while (auto e = next_sheet(text, pos)) {
    std::string name = unescape_xml(std::string_view(text).substr(e->name_start, e->name_end - e->name_start));
    auto res = apply_text_replace(name, r);
    if (!res || res->second == 0) {
      // Unchanged sheets are recorded too, since a new name has to be checked against them. copied
      // stays put, so their markup goes out with the next stretch.
      names.emplace_back(name, name);
      continue;
    }
    names.emplace_back(name, res->first);
    out.append(text, copied, e->start - copied);
    out += rebuild_sheet(text, *e, res->first);
    copied = e->end;
    total += res->second;
  }
  if (total == 0) return not_found(kWorkbook, r);
  // The check needs the complete list, so it follows the loop, and it comes before the assignment
  // so that a refused name leaves the workbook part as it was.
  TW_TRY(check_sheet_names(names));
  out.append(text, copied);
  it->second = std::move(out);
  ++report.parts_modified;
  report.replacements_applied += total;
  return {};
}

// ---- renames ----------------------------------------------------------------

// Formula-text rewrite of every match of `pattern` in one part.
void rewrite_formula_part(PartMap::iterator it, std::string_view text,
                          const ElementPattern& pattern, const XlsxSheetRename& rename,
                          PatchReport& report) {
  // The lambda gets each formula unescaped, so a sheet name with an ampersand can be compared with
  // rename.from directly.
  auto [out, total] = rewrite_nodes(text, pattern, [&](const std::string& inner) {
    return rewrite_sheet_refs(inner, rename.from, rename.to);
  });
  if (total == 0) return;
  it->second = std::move(out);
  ++report.parts_modified;
  report.replacements_applied += total;
}

}  // namespace

std::vector<std::string> worksheet_part_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) {
    // The prefix keeps out neighbours such as xl/worksheets/_rels/sheet1.xml.rels.
    if (starts_with(n, "xl/worksheets/sheet") && has_xml_extension(n)) out.push_back(n);
  }
  return out;
}

std::vector<std::string> xlsx_scope_parts(const std::vector<std::string>& names, XlsxScope scope) {
  std::vector<std::string> out;
  for (const auto& n : names) {
    bool take = false;
    switch (scope) {
      case XlsxScope::Comments:
        take = (starts_with(n, "xl/comments") || starts_with(n, "xl/threadedComments/")) &&
               has_xml_extension(n);
        break;
      case XlsxScope::CommentAuthors:
        take = starts_with(n, "xl/persons/") && has_xml_extension(n);
        break;
      case XlsxScope::MetadataCoreTitle:
      case XlsxScope::MetadataCore: take = n == kCore; break;
      case XlsxScope::MetadataApp: take = n == "docProps/app.xml"; break;
      case XlsxScope::MetadataCustom: take = n == "docProps/custom.xml"; break;
      case XlsxScope::MetadataAll:
        take = n == kCore || n == "docProps/app.xml" || n == "docProps/custom.xml";
        break;
      default: break;
    }
    if (take) out.push_back(n);
  }
  return out;
}

// Decides how a sheet name is written before a "!". A name of ASCII letters, digits, underscores
// and dots that starts with a letter or underscore stays bare; any other is wrapped in
// apostrophes, with inner ones doubled. Sales_Q1 stays as it is, 2024 becomes '2024' and Bob's
// becomes 'Bob''s'.
std::string quote_sheet_name(std::string_view name) {
  bool bare = !name.empty();
  for (std::size_t i = 0; bare && i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool more = (c >= '0' && c <= '9') || c == '.';
    bare = letter || (i > 0 && more);
  }
  if (bare) return std::string(name);
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// Works in two passes, the quoted one over text and the unquoted one over its result; count sums
// both. Names must equal old_name byte for byte, case included. An old name with a space can match
// only in the quoted pass, because an unquoted run holds name characters alone.
std::pair<std::string, std::uint64_t> rewrite_sheet_refs(std::string_view text,
                                                         std::string_view old_name,
                                                         std::string_view new_name) {
  const std::string replacement = quote_sheet_name(new_name) + "!";
  std::uint64_t count = 0;
  // Quoted pass: "'" body "'!" where the body holds no lone apostrophe. The
  // end of a body scan depends only on where it stands, so one right-to-left
  // table answers every start in constant time.
  std::string quoted;
  {
    const std::size_t n = text.size();
    constexpr std::size_t kFail = SIZE_MAX;
    // ends[p] is the index just past the closing '! for a body scan standing at p, or kFail when
    // the scan meets a lone apostrophe or the end of the text. The extra slots keep the look-ahead
    // reads in range.
    std::vector<std::size_t> ends(n + 2, kFail);
    // Goes right to left because entries copy from ones further on. In 'My Data'!A1 the apostrophe
    // at 8 is followed by "!", so ends[8] is 10, and entries 7 down to 1 take over that value.
    for (std::size_t p = n; p-- > 0;) {
      if (text[p] != '\'') {
        ends[p] = ends[p + 1];
      } else if (p + 1 < n && text[p + 1] == '!') {
        ends[p] = p + 2;
      } else if (p + 1 < n && text[p + 1] == '\'') {
        ends[p] = ends[p + 2];
      }
    }
    std::size_t copied = 0;
    for (std::size_t i = text.find('\''); i != std::string_view::npos && i + 1 < n;
         i = text.find('\'', i)) {
      std::size_t end = kFail;
      // A body needs at least one character, so the first is stepped over before the table is
      // asked: one byte for a plain character, two for a doubled apostrophe.
      if (text[i + 1] != '\'') {
        end = ends[i + 2];
      } else if (i + 2 < n && text[i + 2] == '\'') {
        end = ends[i + 3];
      }
      if (end == kFail) {
        ++i;
        continue;
      }
      std::string body;
      // end - 2 is the closing apostrophe. In 'My Data'!A1 the body starts at 1 and has 10 - 2 - 1
      // = 7 bytes.
      std::string_view raw = text.substr(i + 1, end - 2 - (i + 1));
      for (std::size_t k = 0; k < raw.size(); ++k) {
        body.push_back(raw[k]);
        if (raw[k] == '\'') ++k;
      }
      if (body == old_name) {
        quoted.append(text.substr(copied, i - copied));
        quoted += replacement;
        copied = end;
        ++count;
      }
      // Done for a name that differs as well, so that its closing apostrophe is not read as the
      // opening of another name.
      i = end;
    }
    quoted.append(text.substr(copied));
  }
  // Unquoted pass: a name of [A-Za-z_][A-Za-z0-9_.]* at a word boundary,
  // followed by "!". A run of name characters ends at one place for every
  // start inside it, so each start costs constant time.
  std::string out;
  // This pass reads what the first one wrote, yet a fresh 'New Data'! is left alone when Data is
  // the old name, since the run Data stops at the apostrophe and not at "!".
  const std::string_view q = quoted;
  const std::size_t n = q.size();
  auto name_char = [](char c) { return ascii_word(c) || c == '.'; };
  std::vector<std::size_t> run_end(n + 1, n);
  // run_end[p] is the first index from p on that holds no name character. In SUM(Data!A1) it is 3
  // for 0 to 2, and 8, where the "!" stands, for 4 to 7.
  for (std::size_t p = n; p-- > 0;) run_end[p] = name_char(q[p]) ? run_end[p + 1] : p;
  std::size_t copied = 0;
  for (std::size_t s = 0; s < n;) {
    char c = q[s];
    bool starts = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // The whole code point before s is examined, so Data inside éData is no start although é is
    // not a name character here. s > 0 is tested first because previous_code_point needs something
    // to step back over.
    if (!starts || (s > 0 && is_word_char(previous_code_point(q, s)))) {
      ++s;
      continue;
    }
    std::size_t e = run_end[s];
    if (e >= n || q[e] != '!') {
      ++s;
      continue;
    }
    if (q.substr(s, e - s) == old_name) {
      out.append(q.substr(copied, s - copied));
      out += replacement;
      copied = e + 1;
      ++count;
    }
    // Jumps past the "!" whether or not the name matched, so the tail of a longer name is not
    // tried: Old.Data! is compared as a whole and not again as Data.
    s = e + 1;
  }
  out.append(q.substr(copied));
  return {std::move(out), count};
}

Status rename_sheet(PartMap& parts, const XlsxSheetRename& rename, PatchReport& report) {
  ++report.parts_scanned;
  auto wb = parts.find(kWorkbook);
  if (wb == parts.end()) {
    return unexpected(PatchError(PatchError::Kind::MissingPart, std::string(kWorkbook)));
  }
  TW_TRY_ASSIGN(std::string text, part_text(kWorkbook, wb->second));
  std::string out;
  std::uint64_t count = 0;
  std::size_t copied = 0;
  std::size_t pos = 0;
  std::vector<std::pair<std::string, std::string>> names;
  while (auto e = next_sheet(text, pos)) {
    std::string name = unescape_xml(std::string_view(text).substr(e->name_start, e->name_end - e->name_start));
    names.emplace_back(name, name == rename.from ? rename.to : name);
    if (name != rename.from) continue;
    out.append(text, copied, e->start - copied);
    out += rebuild_sheet(text, *e, rename.to);
    copied = e->end;
    ++count;
  }
  if (count == 0) return not_found(kWorkbook, TextReplace{rename.from, {}, {}, {}, {}});
  // Changing only the case, Data to DATA, passes: the list holds the new name in place of the old
  // one, so the sheet cannot clash with itself.
  TW_TRY(check_sheet_names(names));
  out.append(text, copied);
  wb->second = std::move(out);
  ++report.parts_modified;
  report.replacements_applied += count;
  if (!rename.update_references) return {};

  ++report.parts_scanned;
  // Reads the part back from the map and not from text, which still holds the old sheet element;
  // storing a rewrite of that would undo the rename.
  rewrite_formula_part(wb, std::string(wb->second), kDefinedName, rename, report);
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    const std::string& name = it->first;
    bool chart = starts_with(name, "xl/charts/chart");
    if (!chart && !starts_with(name, "xl/worksheets/sheet")) continue;
    if (!has_xml_extension(name)) continue;
    ++report.parts_scanned;
    auto part = part_text(name, it->second);
    if (!part) return unexpected(std::move(part).error());
    rewrite_formula_part(it, *part, chart ? kChartFormula : kCellFormula, rename, report);
  }
  return {};
}

// ---- driver -------------------------------------------------------------------

namespace {

Status run_raw_entry(PartMap& parts, const std::vector<std::string>& names,
                     const ScopedXlsxReplace& entry, PatchReport& report) {
  const TextReplace& r = entry.replace;
  switch (entry.scope) {
    case XlsxScope::SheetNames: return replace_in_sheet_names(parts, r, report);
    case XlsxScope::Headers:
    case XlsxScope::CellText: return replace_in_cell_text(parts, names, r, report);
    case XlsxScope::SharedStrings: return replace_in_shared_strings(parts, r, report);
    case XlsxScope::InlineStrings:
      return replace_in_inline_strings(parts, worksheet_part_names(names), r, report);
    case XlsxScope::MetadataCoreTitle: return replace_in_part(parts, kCore, r, report);
    case XlsxScope::AllText: {
      // AllText succeeds when at least one group changed, so a missing shared strings part or a
      // group without the text is no error as long as another one matches.
      bool ok = static_cast<bool>(replace_in_cell_text(parts, names, r, report));
      for (XlsxScope s : {XlsxScope::Comments, XlsxScope::CommentAuthors, XlsxScope::MetadataAll}) {
        auto list = xlsx_scope_parts(names, s);
        if (!list.empty() && replace_in_parts(parts, list, r, report)) ok = true;
      }
      if (ok) return {};
      return not_found(kAllTextPlace, r);
    }
    default: return replace_in_parts(parts, xlsx_scope_parts(names, entry.scope), r, report);
  }
}

Status run_xlsx_entry(PartMap& parts, const std::vector<std::string>& names,
                      const ScopedXlsxReplace& entry, PatchReport& report) {
  const XlsxScope s = entry.scope;
  const TextReplace& r = entry.replace;
  bool cells = s == XlsxScope::Headers || s == XlsxScope::CellText;
  bool all = s == XlsxScope::AllText;
  // Sheet names, comment authors and metadata scopes are not in this list, so for them
  // preserve_formatting makes no difference.
  bool preserving = r.preserve_formatting &&
                    (cells || all || s == XlsxScope::SharedStrings ||
                     s == XlsxScope::InlineStrings || s == XlsxScope::Comments);
  if (!preserving) return run_raw_entry(parts, names, entry, report);
  bool changed = false;
  if (cells || all || s == XlsxScope::SharedStrings) {
    changed |= replace_in_paragraphs(parts, {std::string(kSharedStrings)}, kSharedString,
                                     kXlsxText, r, report);
  }
  if (cells || all || s == XlsxScope::InlineStrings) {
    changed |= replace_in_paragraphs(parts, worksheet_part_names(names), kInlineString, kXlsxText,
                                     r, report);
  }
  if (all || s == XlsxScope::Comments) {
    std::vector<std::string> plain, threaded;
    // Plain and threaded comments need different paragraph patterns, so the one scope is split by
    // folder.
    for (auto& n : xlsx_scope_parts(names, XlsxScope::Comments)) {
      (starts_with(n, "xl/threadedComments/") ? threaded : plain).push_back(n);
    }
    changed |= replace_in_paragraphs(parts, plain, kXlsxComment, kXlsxText, r, report);
    changed |= replace_in_paragraphs(parts, threaded, kThreadedComment, kXlsxText, r, report);
  }
  if (all) {
    for (XlsxScope extra : {XlsxScope::CommentAuthors, XlsxScope::MetadataAll}) {
      auto list = xlsx_scope_parts(names, extra);
      if (!list.empty() && replace_in_parts(parts, list, r, report)) changed = true;
    }
  }
  if (changed) return {};
  // Nothing matched across paragraphs, so the raw route gets its try; it also supplies the error
  // when the text is nowhere.
  return run_raw_entry(parts, names, entry, report);
}

}  // namespace

Result<PatchOutcome, PatchError> patch_xlsx(std::span<const std::byte> content,
                                            const XlsxPatch& patch, LoadBudget* budget) {
  return patch_package(content, budget, patch.set_core_title,
                       [&](PartMap& parts, const std::vector<std::string>& names,
                           PatchReport& report) -> Status {
                         // Renames first, whatever their place in the request.
                         for (const auto& rename : patch.rename_sheets) {
                           // Each rename is checked against the workbook as the earlier ones left
                           // it. A to B and then B to C works as a chain, while swapping two names
                           // needs a third in between.
                           TW_TRY(rename_sheet(parts, rename, report));
                         }
                         // Entries run in request order, each on the parts the earlier ones left,
                         // and SheetNames entries see the new names. The first error ends the run.
                         for (const auto& entry : patch.scoped_replacements) {
                           TW_TRY(run_xlsx_entry(parts, names, entry, report));
                         }
                         return {};
                       });
}

}  // namespace tarnwick::patch
