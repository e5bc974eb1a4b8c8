// The three document-property parts of an OOXML package (docProps/core.xml,
// app.xml and custom.xml) as IR properties, shared by the DOCX and PPTX readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ir.hpp"
#include "core/result.hpp"
#include "opc/package.hpp"

namespace tarnwick::core {

// A custom-properties part as property name -> the trimmed text of its typed
// value element. A property without a name is skipped; a later one of the same
// name wins. Errors are the XML parser's message.
Result<IrPropertyMap, std::string> parse_custom_properties(std::string_view text);

// core and app as flat maps, custom by property name; nullopt when all three
// are empty or absent. Package and parse errors come back as OpcError.
Result<std::optional<IrProperties>, opc::OpcError> read_document_properties(opc::OpcPackage& pkg);

}  // namespace tarnwick::core
