// Builds a new OOXML package in memory: the caller writes its parts as ZIP
// entries, registers content types and package relationships as it goes, and
// finish_package appends "[Content_Types].xml" and "_rels/.rels" (always the
// last two entries, in that order) and returns the archive bytes. Output is
// deterministic: the same calls give the same bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "opc/package.hpp"
#include "opc/relationships.hpp"
#include "opc/zip_writer.hpp"

namespace tarnwick::opc {

struct PackageWriter {
  ZipWriter zip;
  std::vector<std::pair<std::string, std::string>> defaults;   // extension, content type
  std::vector<std::pair<std::string, std::string>> overrides;  // "/part", content type
  std::vector<Relationship> relationships;                     // package level
};

PackageWriter new_package_writer();

// Appends (extension, content type) unchanged: no case change, no dot handling.
void add_default_content_type(PackageWriter& w, std::string_view extension,
                              std::string_view content_type);
// Appends (part name, content type); the name gets a leading "/" unless it has one.
void add_override_content_type(PackageWriter& w, std::string_view part_name,
                               std::string_view content_type);
void add_package_relationship(PackageWriter& w, Relationship rel);

// Writes one complete entry (name without a leading "/"). A repeated name
// fails with Zip "invalid Zip archive: Duplicate filename"; a write failure is Io.
Result<void, OpcError> write_zip_entry(PackageWriter& w, std::string_view name,
                                       std::string_view data);

// Writes write_rels_xml(rels) under rels_path_for(part); writes nothing for an empty list.
Result<void, OpcError> write_part_rels(PackageWriter& w, std::string_view part,
                                       const std::vector<Relationship>& rels);

// Consumes the writer: appends the two closing entries and returns the package.
Result<std::string, OpcError> finish_package(PackageWriter&& w);

// The relationship part's XML text for `rels`.
std::string write_rels_xml(const std::vector<Relationship>& rels);

}  // namespace tarnwick::opc
