/*
 * Finds and parses the relationship part that belongs to a source part, then turns targets into
 * names that read_part_text can look up. Reading keeps each target as written; resolving is a
 * separate step that needs the same source name, because relative targets start from the source's
 * folder. relationship_targets joins both results into a lookup table by id.
 */
#include "opc/relationships.hpp"

#include <utility>

#include "opc/xml_events.hpp"

namespace tarnwick::opc {
namespace {

std::string_view strip_slashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  return s;
}

// Folds only A to Z, so the comparison does not depend on the locale.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Collapses "." and ".." segments; a ".." above the root is dropped.
std::string normalise(std::string_view path) {
  // Holds views into `path`, so they are joined before returning. "word/./../media//a.png" keeps
  // "word", pops it at "..", skips the "." and the empty segment, and gives "media/a.png".
  std::vector<std::string_view> kept;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view seg = path.substr(pos, slash - pos);
    if (seg == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!seg.empty() && seg != ".") {
      kept.push_back(seg);
    }
    pos = slash + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(kept[i]);
  }
  return out;
}

}  // namespace

std::string rels_path_for(std::string_view part) {
  part = strip_slashes(part);
  std::size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
  return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) +
         ".rels";
}

Result<std::vector<Relationship>, OpcError> read_relationships(OpcPackage& pkg,
                                                               std::string_view source) {
  // The size limits and the UTF-8 repair of read_part_text apply here too.
  TW_TRY_ASSIGN(auto text, read_part_text(pkg, rels_path_for(source)));
  std::vector<Relationship> rels;
  if (!text) return rels;
  XmlReader r(*text);
  while (true) {
    auto ev = r.next();
    if (!ev) return unexpected(OpcError{OpcError::Kind::Xml, std::move(ev).error()});
    if (*ev == XmlEvent::Eof) return rels;
    if (*ev != XmlEvent::Start && *ev != XmlEvent::Empty) continue;
    // Names are compared as written: "Relationship" or a prefixed form, not the root.
    std::string_view name = r.name();
    if (name.size() <= 11 || !name.ends_with("Relationship")) continue;
    Relationship rel;
    // Attribute names are compared whole, so a prefixed "x:Id" is ignored. The record is kept even
    // when attributes are missing, with those fields empty or unset.
    for (auto it = r.attributes(); auto a = it.next();) {
      if (a->name == "Id") {
        rel.id = a->value();
      } else if (a->name == "Type") {
        rel.rel_type = a->value();
      } else if (a->name == "Target") {
        rel.target = a->value();
      } else if (a->name == "TargetMode") {
        rel.target_mode = a->value();
      }
    }
    rels.push_back(std::move(rel));
  }
}

bool is_external(const Relationship& rel) {
  return rel.target_mode && iequals_ascii(*rel.target_mode, "External");
}

std::string resolve_target(std::string_view source, const Relationship& rel) {
  const std::string& target = rel.target;
  // Tested before any path handling, so an external target such as "../notes.txt" comes back
  // untouched.
  if (is_external(rel)) return target;
  if (target.starts_with("http://") || target.starts_with("https://") ||
      target.starts_with("mailto:")) {
    return target;
  }
  // A fragment names a place in the source itself, not a part.
  if (target.starts_with('#')) return target;
  source = strip_slashes(source);
  std::size_t slash = source.rfind('/');
  std::string_view dir = slash == std::string_view::npos ? std::string_view() : source.substr(0, slash);
  // A target from the root ignores the source's folder: "/xl/styles.xml" gives "xl/styles.xml".
  if (target.starts_with('/')) return std::string(strip_slashes(target));
  while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  std::string joined;
  // A target that already starts with the source's folder is taken as a full part name. For source
  // "xl/workbook.xml", "xl/worksheets/sheet1.xml" stays as it is and does not become
  // "xl/xl/worksheets/sheet1.xml".
  if (dir.empty() || (target.size() > dir.size() && target.starts_with(dir) && target[dir.size()] == '/')) {
    joined = target;
  } else {
    joined = std::string(dir) + "/" + target;
  }
  // Most paths need no clean-up and skip it. Source "ppt/slides/slide1.xml" with target
  // "../media/a.png" joins to "ppt/slides/../media/a.png" and gives "ppt/media/a.png". The test is
  // loose, but a name like "a..b" passes through normalise unchanged.
  if (joined.find("..") != std::string::npos || joined.find("./") != std::string::npos ||
      joined.starts_with('.')) {
    return normalise(joined);
  }
  return joined;
}

std::unordered_map<std::string, std::string> relationship_targets(
    const std::vector<Relationship>& rels, std::string_view source) {
  std::unordered_map<std::string, std::string> map;
  map.reserve(rels.size());
  // External links are in the map too, with their target as written; relationships without an id
  // share the empty key.
  for (const auto& rel : rels) map.insert_or_assign(rel.id, resolve_target(source, rel));
  return map;
}

}  // namespace tarnwick::opc
