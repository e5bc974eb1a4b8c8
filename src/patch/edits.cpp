/*
 * Rewrites package parts as text in three ways: literal replacement in the stored XML, splicing a
 * title element into the core properties, and replacement in the joined text of a unit's nodes.
 * Each way decodes a part with part_text, builds a new string beside it and stores that string in
 * the map only once it is complete. The PatchReport is shared by the calls, and a part is counted
 * as scanned before it is looked up, so absent ones count too. The raw and title edits return
 * errors, while the paragraph edit skips what it cannot read.
 */
#include "patch/edits.hpp"

#include <algorithm>

#include "patch/text_replace.hpp"

namespace tarnwick::patch {

namespace {

constexpr std::string_view kCorePart = "docProps/core.xml";

std::string join_names(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) joined.push_back(',');
    joined += names[i];
  }
  return joined;
}

}  // namespace

// The error returns come before the assignment, so a part that fails to decode or has no match
// keeps its exact bytes. A part that does match is stored as part_text decoded it, with U+FFFD for
// invalid bytes outside the match too.
Status replace_in_part(PartMap& parts, std::string_view name, const TextReplace& replace,
                       PatchReport& report) {
  ++report.parts_scanned;
  auto it = parts.find(name);
  if (it == parts.end()) {
    return unexpected(PatchError(PatchError::Kind::MissingPart, std::string(name)));
  }
  TW_TRY_ASSIGN(std::string text, part_text(name, it->second));
  TW_TRY_ASSIGN(auto replaced, apply_raw_replace(text, replace));
  if (replaced.second == 0) {
    return unexpected(PatchError::text_not_found(std::string(name), replace.from));
  }
  it->second = std::move(replaced.first);
  ++report.parts_modified;
  report.replacements_applied += replaced.second;
  return {};
}

Status replace_in_parts(PartMap& parts, const std::vector<std::string>& names,
                        const TextReplace& replace, PatchReport& report) {
  if (names.empty()) return unexpected(PatchError::text_not_found("", replace.from));
  bool changed = false;
  for (const std::string& name : names) {
    ++report.parts_scanned;
    auto it = parts.find(name);
    if (it == parts.end()) continue;
    // An error here ends the loop at once; parts changed earlier in the list stay changed in the
    // map.
    TW_TRY_ASSIGN(std::string text, part_text(name, it->second));
    TW_TRY_ASSIGN(auto replaced, apply_raw_replace(text, replace));
    if (replaced.second == 0) continue;
    it->second = std::move(replaced.first);
    ++report.parts_modified;
    report.replacements_applied += replaced.second;
    changed = true;
  }
  if (changed) return {};
  return unexpected(PatchError::text_not_found(join_names(names), replace.from));
}

Status apply_core_title(PartMap& parts, const std::optional<std::string>& title,
                        PatchReport& report) {
  // An absent title is not an empty one: an empty string gets past here and writes an element with
  // no text.
  if (!title) return {};
  ++report.parts_scanned;
  auto it = parts.find(kCorePart);
  if (it == parts.end()) {
    return unexpected(PatchError(PatchError::Kind::MissingPart, std::string(kCorePart)));
  }
  TW_TRY_ASSIGN(std::string text, part_text(kCorePart, it->second));
  std::string element = "<dc:title>" + escape_xml(*title) + "</dc:title>";
  std::string out;
  // Sets `out` to the text with `len` bytes at `at` exchanged for `with`; a length of 0 inserts.
  auto splice = [&](std::size_t at, std::size_t len, std::string_view with) {
    out.reserve(text.size() + with.size());
    out.assign(text, 0, at);
    out.append(with);
    out.append(text, at + len);
  };
  // The first title element, whatever its form. A start tag with attributes
  // counts too, so the part never ends up with two titles.
  std::size_t start = std::string::npos;
  std::size_t tag_end = std::string::npos;
  for (std::size_t p = text.find("<dc:title"); p != std::string::npos;
       p = text.find("<dc:title", p + 1)) {
    // `<dc:title` is nine bytes, so p + 9 is the byte after the name. A longer name such as
    // `<dc:titles>` fails the test and the search goes on.
    char c = p + 9 < text.size() ? text[p + 9] : '\0';
    if (c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\n' && c != '\r') continue;
    std::size_t gt = text.find('>', p);
    if (gt == std::string::npos) break;
    start = p;
    tag_end = gt + 1;
    break;
  }
  // For `<dc:title/>` at 0, tag_end is 11 and byte 9 is the slash, so there is no closing tag to
  // look for.
  if (start != std::string::npos && text[tag_end - 2] == '/') {
    splice(start, tag_end - start, element);
  } else if (start != std::string::npos) {
    std::size_t close = text.find("</dc:title>", tag_end);
    if (close == std::string::npos) {
      return unexpected(PatchError::text_not_found(std::string(kCorePart), "</dc:title>"));
    }
    // The closing tag is 11 bytes long, so the cut covers the old element with both its tags.
    splice(start, close + 11 - start, element);
  } else {
    std::size_t root_close = text.find("</cp:coreProperties>");
    if (root_close == std::string::npos) {
      return unexpected(
          PatchError::text_not_found(std::string(kCorePart), "</cp:coreProperties>"));
    }
    // An inserted title declares its prefix when the root does not.
    std::size_t root = text.find("<cp:coreProperties");
    std::size_t root_gt = root == std::string::npos ? std::string::npos : text.find('>', root);
    bool declared = root_gt != std::string::npos &&
                    std::string_view(text).substr(root, root_gt - root).find("xmlns:dc=") !=
                        std::string_view::npos;
    if (!declared) {
      element = "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + escape_xml(*title) +
                "</dc:title>";
    }
    splice(root_close, 0, element);
  }
  it->second = std::move(out);
  ++report.parts_modified;
  ++report.replacements_applied;
  return {};
}

// Joins the unescaped node texts, matches in the joined string and maps each match back to nodes
// through span_start. With nodes `Hello wor` and `ld!` and a match on `world` (6 to 11), k is 0, l
// is 1, a is 6 and b is 11 - 9 = 2, so the nodes become `Hello ` plus `to`, and `!`. The new text
// lands in the first node touched and so takes its formatting.
std::size_t replace_in_unit(std::string_view unit, const ElementPattern& node,
                            const LiteralMatcher& matcher, std::string_view to, std::size_t limit,
                            std::string& out) {
  struct Node {
    std::size_t start, end;  // inner text within the unit
    std::string text;        // unescaped
    std::size_t span_start;
  };
  std::vector<Node> nodes;
  std::string joined;
  ElementScanner scan(unit, node);
  while (auto m = scan.next()) {
    Node n{m->inner_start, m->inner_end,
           unescape_xml(unit.substr(m->inner_start, m->inner_end - m->inner_start)),
           joined.size()};
    joined += n.text;
    nodes.push_back(std::move(n));
  }
  if (nodes.empty()) return 0;
  std::vector<Match> matches = matcher.find(joined, limit);
  if (matches.empty()) return 0;
  std::vector<std::string> work;
  work.reserve(nodes.size());
  for (const Node& n : nodes) work.push_back(n.text);
  auto span_end = [&](std::size_t i) { return nodes[i].span_start + nodes[i].text.size(); };
  // Last match first: each edit only changes text at or after its own start.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    // Passes nodes that end at or before the match's start, empty ones included, so k is the node
    // holding its first byte. The match must not be empty, or this loop could run past the last
    // node.
    std::size_t k = 0;
    while (span_end(k) <= it->start) ++k;
    std::size_t l = k;
    while (l + 1 < nodes.size() && nodes[l + 1].span_start < it->end) ++l;
    // Both offsets count in the original node texts. They still fit `work` because the matches
    // handled before this one lie further right.
    std::size_t a = it->start - nodes[k].span_start;
    std::size_t b = it->end - nodes[l].span_start;
    if (k == l) {
      work[k] = work[k].substr(0, a) + std::string(to) + work[k].substr(b);
    } else {
      work[k] = work[k].substr(0, a) + std::string(to);
      work[l] = work[l].substr(b);
      for (std::size_t j = k + 1; j < l; ++j) work[j].clear();
    }
  }
  out.clear();
  out.reserve(unit.size() + to.size() * matches.size());
  std::size_t pos = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out.append(unit.substr(pos, nodes[i].start - pos));
    out += escape_xml(work[i]);
    pos = nodes[i].end;
  }
  out.append(unit.substr(pos));
  return matches.size();
}

bool replace_in_paragraphs(PartMap& parts, const std::vector<std::string>& names,
                           const ElementPattern& unit, const ElementPattern& node,
                           const TextReplace& replace, PatchReport& report) {
  if (names.empty()) return false;
  // One matcher for the call; one that cannot be built replaces nothing.
  std::optional<LiteralMatcher> matcher;
  if (!replace.from.empty()) {
    auto built = LiteralMatcher::build(replace.from, replace.match_policy);
    if (built) matcher = std::move(*built);
  }
  const bool first = replace.mode == ReplaceMode::First;
  bool changed = false;
  for (const std::string& name : names) {
    ++report.parts_scanned;
    auto it = parts.find(name);
    if (it == parts.end() || !matcher) continue;
    auto text_or = part_text(name, it->second);
    if (!text_or) continue;
    const std::string& text = *text_or;
    std::string output;
    std::string rebuilt;
    std::size_t copied = 0;
    std::size_t count = 0;
    ElementScanner units(text, unit);
    while (auto u = units.next()) {
      // `count` restarts for each part, so First means one replacement per part, not per call.
      if (first && count > 0) break;
      std::string_view unit_text = std::string_view(text).substr(u->start, u->end - u->start);
      std::size_t n = replace_in_unit(unit_text, node, *matcher, replace.to,
                                      first ? 1 : SIZE_MAX, rebuilt);
      if (n == 0) continue;
      if (output.empty()) output.reserve(text.size() + rebuilt.size());
      // Copies the stretch since the last rewritten unit; units without a match sit in that
      // stretch and pass through byte for byte.
      output.append(text, copied, u->start - copied);
      output += rebuilt;
      copied = u->end;
      count += n;
    }
    if (count == 0) continue;
    output.append(text, copied);
    it->second = std::move(output);
    ++report.parts_modified;
    report.replacements_applied += count;
    changed = true;
  }
  return changed;
}

}  // namespace tarnwick::patch
