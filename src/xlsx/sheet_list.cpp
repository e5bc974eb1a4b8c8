/*
 * Reads the workbook part in two ways and property parts into a map. For names alone,
 * read_sheet_names opens the package and passes the XML to parse_sheet_names, and
 * xlsx_outline_document wraps the result in a document. For rendering, list_sheets works on a
 * package that is already open: it first collects name and relationship id pairs, then looks up
 * each id among the workbook's relationship targets.
 */
#include "xlsx/sheet_list.hpp"

#include <optional>
#include <utility>

#include "opc/relationships.hpp"
#include "opc/xml_events.hpp"

namespace tarnwick::xlsx {
namespace {

using core::ExtractError;
using opc::XmlEvent;
using opc::XmlReader;

constexpr std::string_view kWorkbookPart = "xl/workbook.xml";

// Unescaped value, else the raw value made valid UTF-8.
std::string lenient_value(std::string_view raw) {
  auto v = opc::unescape(raw);
  if (v) return std::move(*v);
  return opc::utf8_lossy(raw);
}

}  // namespace

std::vector<std::string> parse_sheet_names(std::string_view workbook_xml) {
  std::vector<std::string> names;
  XmlReader reader(workbook_xml, opc::XmlOptions{});
  while (true) {
    auto ev = reader.next();
    if (!ev || *ev == XmlEvent::Eof) return names;
    // Start and Empty cover both the open and the self-closing form; End is ignored, so an element
    // counts once.
    if ((*ev == XmlEvent::Start || *ev == XmlEvent::Empty) && reader.local_name() == "sheet") {
      auto attrs = reader.attributes();
      while (auto a = attrs.next()) {
        // A sheet without a name adds no entry. list_sheets also needs an id, so the two lists can
        // differ in length.
        if (a->name == "name") names.push_back(lenient_value(a->raw_value));
      }
    }
  }
}

Result<std::vector<std::string>, ExtractError> read_sheet_names(
    std::span<const std::byte> content) {
  TW_TRY_ASSIGN(auto pkg, opc::open_package(content));
  TW_TRY_ASSIGN(auto text, opc::read_part_text(pkg, kWorkbookPart));
  if (!text) return std::vector<std::string>{};
  return parse_sheet_names(*text);
}

Result<core::DocumentIr, ExtractError> xlsx_outline_document(std::span<const std::byte> content) {
  TW_TRY_ASSIGN(auto names, read_sheet_names(content));
  core::DocumentIr doc;
  doc.kind = core::IrKind::Xlsx;
  for (auto& name : names) {
    core::IrSheet sheet;
    sheet.name = std::move(name);
    doc.sheets.push_back(std::move(sheet));
  }
  return doc;
}

Result<std::vector<SheetRef>, ExtractError> list_sheets(opc::OpcPackage& pkg) {
  TW_TRY_ASSIGN(auto text, opc::read_part_text(pkg, kWorkbookPart));
  if (!text) return unexpected(ExtractError::missing_part(std::string(kWorkbookPart)));
  std::vector<std::pair<std::string, std::string>> pairs;  // name, relationship id
  XmlReader reader(*text, opc::XmlOptions{.trim_text = true});
  while (true) {
    auto ev = reader.next();
    if (!ev) return unexpected(ExtractError::xml(ev.error()));
    if (*ev == XmlEvent::Eof) break;
    if ((*ev != XmlEvent::Start && *ev != XmlEvent::Empty) || reader.local_name() != "sheet") {
      continue;
    }
    std::optional<std::string> name, id;
    auto attrs = reader.attributes();
    while (auto a = attrs.next()) {
      // Stays null for attributes that are not wanted. The length test demands a prefix: r:id
      // qualifies, a bare id does not, and sheetId has another local name.
      std::optional<std::string>* slot = nullptr;
      if (a->name == "name") {
        slot = &name;
      } else if (a->local() == "id" && a->name.size() > 2) {
        // The relationships namespace may carry any prefix.
        slot = &id;
      }
      // The first value wins; a later one is skipped before it is unescaped, so it cannot cause an
      // error.
      if (slot == nullptr || slot->has_value()) continue;
      auto value = opc::unescape(a->raw_value);
      if (!value) return unexpected(ExtractError::xml(value.error()));
      *slot = std::move(*value);
    }
    // An element lacking either value is left out without an error.
    if (name && id) pairs.emplace_back(std::move(*name), std::move(*id));
  }
  // The pairs own their strings, so the workbook text can go before the relationships are read;
  // the reader must not be used after this.
  text.reset();
  TW_TRY_ASSIGN(auto rels, opc::read_relationships(pkg, kWorkbookPart));
  auto targets = opc::relationship_targets(rels, kWorkbookPart);
  std::vector<SheetRef> sheets;
  sheets.reserve(pairs.size());
  // Walking the pairs keeps the workbook's sheet order, whatever the order of the relationships.
  // The target is copied, not moved, since another sheet may use the same id.
  for (auto& [name, id] : pairs) {
    auto it = targets.find(id);
    if (it == targets.end()) return unexpected(ExtractError::xml("Missing target for " + id));
    sheets.push_back(SheetRef{std::move(name), it->second});
  }
  return sheets;
}

Result<std::map<std::string, std::string>, ExtractError> read_xlsx_properties_map(
    opc::OpcPackage& pkg, std::string_view part_name) {
  std::map<std::string, std::string> map;
  TW_TRY_ASSIGN(auto text, opc::read_part_text(pkg, part_name));
  if (!text) return map;
  XmlReader reader(*text, opc::XmlOptions{.trim_text = true});
  // The element opened last, until any element closes. For a dc:title holding Report, Start sets
  // the key, Text stores Report under it and End clears it; text that follows a closed child
  // therefore has no key and is dropped.
  std::optional<std::string> key;
  while (true) {
    auto ev = reader.next();
    // A syntax error discards the entries read so far.
    if (!ev) return unexpected(ExtractError::xml(ev.error()));
    switch (*ev) {
      case XmlEvent::Start:
        key = std::string(reader.name());
        break;
      case XmlEvent::End:
        key.reset();
        break;
      case XmlEvent::Text:
        if (key) {
          auto value = reader.text();
          if (!value) return unexpected(ExtractError::xml(value.error()));
          // A repeated element name keeps its last text.
          map[*key] = std::move(*value);
        }
        break;
      case XmlEvent::Eof:
        return map;
      // Self-closing elements end up here, so they add no entry, not even an empty one.
      default:
        break;
    }
  }
}

}  // namespace tarnwick::xlsx
