// Which sheets a workbook has, and its document properties.
//
// read_sheet_names is lenient (it never fails on the workbook part's content:
// at a syntax error it returns the names so far); list_sheets is strict (every
// listed sheet must resolve through the workbook's relationships). Both match
// the sheet element by local name, so prefixed workbooks (x:sheet) read like
// plain ones, and list_sheets takes the relationship id from any prefixed
// attribute named "id".
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/result.hpp"
#include "opc/package.hpp"

namespace tarnwick::xlsx {

struct SheetRef {
  std::string name;
  std::string path;  // worksheet part name, resolved against xl/workbook.xml
};

// Sheet names of xl/workbook.xml in order; [] when the part is absent. Opens
// the package itself; fails only with package errors.
Result<std::vector<std::string>, core::ExtractError> read_sheet_names(
    std::span<const std::byte> content);
// The names parsed from workbook XML already in memory.
std::vector<std::string> parse_sheet_names(std::string_view workbook_xml);

// Kind Xlsx, one sheet per name, no tables, no properties.
Result<core::DocumentIr, core::ExtractError> xlsx_outline_document(
    std::span<const std::byte> content);

// The worksheets with their part names. Errors: package errors; MissingPart
// "xl/workbook.xml"; Xml for ill-formed XML, a bad entity in a name or id, a
// bad relationship part, and "Missing target for {id}".
Result<std::vector<SheetRef>, core::ExtractError> list_sheets(opc::OpcPackage& pkg);

// A flat property part as qualified element name ("dc:title") to trimmed
// text; an absent part gives an empty map.
Result<std::map<std::string, std::string>, core::ExtractError> read_xlsx_properties_map(
    opc::OpcPackage& pkg, std::string_view part_name);

}  // namespace tarnwick::xlsx
