// Relationship parts: how the parts of a package name each other. For a part
// "dir/name.xml" the part "dir/_rels/name.xml.rels" lists its outgoing links
// (id, type URI, target, optional target mode). This names that part, reads
// it into records in document order, and resolves targets to part names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "opc/package.hpp"

namespace tarnwick::opc {

struct Relationship {
  std::string id;                          // Id; empty when missing
  std::string rel_type;                    // Type; empty when missing
  std::string target;                      // Target as written; empty when missing
  std::optional<std::string> target_mode;  // TargetMode; only "External" means anything
};

// Whether the target mode is "External", in any letter case: the target is
// then a URI or a path outside the package, not a part.
bool is_external(const Relationship& rel);

// Name of the relationship part of `part`: "word/document.xml" gives
// "word/_rels/document.xml.rels"; "" and "/" give "_rels/.rels".
std::string rels_path_for(std::string_view part);

// The relationships of `source`, in document order; an absent relationship
// part is an empty list. The part is read through read_part_text, so it counts
// toward the package limits; errors are those of read_part_text, and Xml for
// an ill-formed part.
Result<std::vector<Relationship>, OpcError> read_relationships(OpcPackage& pkg,
                                                               std::string_view source);

// The target of `rel` as a package part name relative to `source`, or as
// written for external targets, URIs and fragments ("#name").
std::string resolve_target(std::string_view source, const Relationship& rel);

// Map of id to resolved target; a later repeated id replaces the earlier one.
std::unordered_map<std::string, std::string> relationship_targets(
    const std::vector<Relationship>& rels, std::string_view source);

}  // namespace tarnwick::opc
