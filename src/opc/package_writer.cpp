/*
 * Gathers content types and package relationships in lists while part data goes straight into the
 * ZIP writer, then turns the lists into the two closing XML entries. Writing a part registers no
 * content type, so the caller must also add a default or an override that covers it. All of this
 * has to happen before finish_package, which takes the writer over.
 */
#include "opc/package_writer.hpp"

#include <utility>

#include "opc/xml_escape.hpp"

namespace tarnwick::opc {
namespace {

constexpr std::string_view kXmlDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view kTypesOpen =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";

// The name is written as it stands, so callers pass fixed literals; only the value goes through
// append_xml_attr.
void append_attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out.append(name);
  out += "=\"";
  append_xml_attr(out, value);
  out += '"';
}

}  // namespace

PackageWriter new_package_writer() { return PackageWriter{}; }

void add_default_content_type(PackageWriter& w, std::string_view extension,
                              std::string_view content_type) {
  w.defaults.emplace_back(std::string(extension), std::string(content_type));
}

void add_override_content_type(PackageWriter& w, std::string_view part_name,
                               std::string_view content_type) {
  // Overrides name parts from the root, unlike ZIP entries: "word/document.xml" is stored as
  // "/word/document.xml".
  std::string name = part_name.starts_with('/') ? std::string(part_name) : "/" + std::string(part_name);
  w.overrides.emplace_back(std::move(name), std::string(content_type));
}

void add_package_relationship(PackageWriter& w, Relationship rel) {
  w.relationships.push_back(std::move(rel));
}

Result<void, OpcError> write_zip_entry(PackageWriter& w, std::string_view name,
                                       std::string_view data) {
  auto r = w.zip.add(name, data);
  if (!r) return unexpected(OpcError::from_zip(std::move(r).error()));
  return {};
}

Result<void, OpcError> write_part_rels(PackageWriter& w, std::string_view part,
                                       const std::vector<Relationship>& rels) {
  // Call this once per part with the full list, because a second call would repeat the entry name
  // and fail.
  if (rels.empty()) return {};
  return write_zip_entry(w, rels_path_for(part), write_rels_xml(rels));
}

std::string write_rels_xml(const std::vector<Relationship>& rels) {
  std::string out;
  out.append(kXmlDecl);
  out.append(kRelsOpen);
  for (const auto& rel : rels) {
    out += "<Relationship";
    append_attr(out, "Id", rel.id);
    append_attr(out, "Type", rel.rel_type);
    append_attr(out, "Target", rel.target);
    // Left out when unset, which OPC reads as an internal target; a set but empty mode is still
    // written.
    if (rel.target_mode) append_attr(out, "TargetMode", *rel.target_mode);
    out += "/>";
  }
  out += "</Relationships>";
  return out;
}

Result<std::string, OpcError> finish_package(PackageWriter&& w) {
  // Moving into a local frees the lists and the archive state on return, on failure as well.
  PackageWriter writer = std::move(w);
  std::string types;
  types.append(kXmlDecl);
  types.append(kTypesOpen);
  for (const auto& [ext, type] : writer.defaults) {
    types += "<Default";
    append_attr(types, "Extension", ext);
    append_attr(types, "ContentType", type);
    types += "/>";
  }
  for (const auto& [part, type] : writer.overrides) {
    types += "<Override";
    append_attr(types, "PartName", part);
    append_attr(types, "ContentType", type);
    types += "/>";
  }
  types += "</Types>";
  // Fails if the caller already wrote an entry of this name, since the names of both closing
  // entries are reserved for this function.
  TW_TRY(write_zip_entry(writer, "[Content_Types].xml", types));
  TW_TRY(write_zip_entry(writer, "_rels/.rels", write_rels_xml(writer.relationships)));
  auto bytes = writer.zip.finish();
  if (!bytes) {
    ZipError e = std::move(bytes).error();
    // Any failure to finish is reported as Kind::Zip, without the Io distinction that from_zip
    // makes.
    return unexpected(OpcError{OpcError::Kind::Zip, std::move(e.message)});
  }
  return std::move(bytes).value();
}

}  // namespace tarnwick::opc
