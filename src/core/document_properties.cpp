/*
 * Gathers the property parts through the package layer into one IrProperties. The core and app
 * parts come from opc::read_properties_map as they are, while the custom part is fetched as text
 * and run through the event loop here. That loop reports a bare message, which is wrapped as an
 * Xml package error so that callers handle one error type.
 */
#include "core/document_properties.hpp"

#include <utility>

#include "core/text.hpp"
#include "opc/xml_events.hpp"

namespace tarnwick::core {

Result<IrPropertyMap, std::string> parse_custom_properties(std::string_view text) {
  using opc::XmlEvent;
  opc::XmlOptions options;
  options.trim_text = true;
  opc::XmlReader reader(text, options);
  IrPropertyMap map;
  std::optional<std::string> name;
  std::string buffer;
  while (true) {
    TW_TRY_ASSIGN(XmlEvent ev, reader.next());
    if (ev == XmlEvent::Eof) return map;
    if (ev == XmlEvent::Start && reader.local_name() == "property") {
      name = reader.attr("name");
      // Text at any depth inside the property lands in this buffer, so the name of the typed value
      // element does not matter. Clearing keeps the previous property's text out.
      buffer.clear();
    } else if (ev == XmlEvent::Text && name) {
      TW_TRY(reader.append_text(buffer));
    } else if (ev == XmlEvent::End && reader.local_name() == "property" && name) {
      map.insert_or_assign(std::move(*name), std::string(trim_unicode_white_space(buffer)));
      // A moved-from optional stays engaged; without the reset, text between properties would
      // still be collected.
      name.reset();
    }
  }
}

Result<std::optional<IrProperties>, opc::OpcError> read_document_properties(opc::OpcPackage& pkg) {
  IrProperties props;
  TW_TRY_ASSIGN(props.core, opc::read_properties_map(pkg, "docProps/core.xml"));
  TW_TRY_ASSIGN(props.app, opc::read_properties_map(pkg, "docProps/app.xml"));
  TW_TRY_ASSIGN(std::optional<std::string> custom, opc::read_part_text(pkg, "docProps/custom.xml"));
  if (custom) {
    auto parsed = parse_custom_properties(*custom);
    if (!parsed) return unexpected(opc::OpcError{opc::OpcError::Kind::Xml, std::move(parsed).error()});
    props.custom = std::move(parsed).value();
  }
  if (props.core.empty() && props.app.empty() && props.custom.empty()) {
    return std::optional<IrProperties>();
  }
  return std::optional<IrProperties>(std::move(props));
}

}  // namespace tarnwick::core
