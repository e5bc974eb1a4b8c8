// Escaping for the XML every writer of this system produces. Only the markup
// characters change; control characters and line breaks pass through as they are.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::opc {

// For a double-quoted attribute value: & < > " ' become entity references.
std::string escape_xml_attr(std::string_view s);
// For element text: & < > become entity references; quotes stay.
std::string escape_xml_text(std::string_view s);

// Appending forms, for writers that build one growing buffer.
void append_xml_attr(std::string& out, std::string_view s);
void append_xml_text(std::string& out, std::string_view s);

}  // namespace tarnwick::opc
