/*
 * Parses the workbook-wide parts into the context that sheets are read against. Each parser is a
 * single forward pass over XML events, with flags for the open elements where needed, and an XML
 * error ends it at once. Two of the tables are positional: a cell names its shared string or style
 * by index, so each si, and each xf inside cellXfs, must add exactly one entry even when it is
 * empty or has no usable id.
 */
#include "xlsx/workbook_context.hpp"

#include <limits>

namespace tarnwick::xlsx {
namespace {

using core::ExtractError;
using opc::XmlEvent;
using opc::XmlReader;

bool ieq_true(std::string_view v) {
  if (v.size() != 4) return false;
  const char* t = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = v[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != t[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow wraps silently. At n = 1844674407370955161
    // a digit 5 still fits and gives the 64-bit maximum, while a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<std::uint32_t> read_num_fmt_id(const XmlReader& element) {
  auto value = element.attr("numFmtId");
  if (!value) return std::nullopt;
  auto n = parse_unsigned(*value);
  if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

Result<SharedStrings, ExtractError> parse_shared_strings(std::string_view xml) {
  SharedStrings table;
  XmlReader reader(xml, opc::XmlOptions{});
  std::string buffer;
  bool in_si = false;
  bool in_t = false;
  std::size_t phonetic_depth = 0;  // open rPh elements
  while (true) {
    auto ev = reader.next();
    if (!ev) return unexpected(ExtractError::xml(ev.error()));
    switch (*ev) {
      case XmlEvent::Start: {
        std::string_view name = reader.local_name();
        if (name == "si") {
          buffer.clear();
          in_si = true;
        } else if (name == "t" && in_si) {
          in_t = true;
        } else if (name == "rPh") {
          // A reading has t elements of its own, which set in_t like the others; only this depth
          // keeps their text out of the buffer.
          ++phonetic_depth;
        }
        break;
      }
      case XmlEvent::End: {
        std::string_view name = reader.local_name();
        if (name == "t") {
          in_t = false;
        } else if (name == "si") {
          // Rich text spreads over several t elements of one si; their pieces have gathered in the
          // buffer and become one string here.
          table.push_back(buffer);
          buffer.clear();
          in_si = false;
        } else if (name == "rPh" && phonetic_depth > 0) {
          --phonetic_depth;
        }
        break;
      }
      case XmlEvent::Empty:
        // A self-closed si brings no End event, so its empty string is added here; otherwise later
        // indexes would shift by one.
        if (reader.local_name() == "si") table.push_back({});
        break;
      case XmlEvent::Text:
        if (in_si && in_t && phonetic_depth == 0) {
          auto ok = reader.append_text(buffer);
          if (!ok) return unexpected(ExtractError::xml(ok.error()));
        }
        break;
      case XmlEvent::CData:
        // CDATA holds no entities, so its bytes are taken as they stand.
        if (in_si && in_t && phonetic_depth == 0) buffer.append(reader.raw());
        break;
      case XmlEvent::Eof:
        return table;
      default:
        break;
    }
  }
}

Result<XlsxStyles, ExtractError> parse_styles(std::string_view xml) {
  XlsxStyles styles;
  XmlReader reader(xml, opc::XmlOptions{.trim_text = true});
  bool in_cell_xfs = false;
  while (true) {
    auto ev = reader.next();
    if (!ev) return unexpected(ExtractError::xml(ev.error()));
    if (*ev == XmlEvent::Eof) break;
    if (*ev == XmlEvent::Start || *ev == XmlEvent::Empty) {
      std::string_view name = reader.local_name();
      if (name == "numFmt") {
        auto id = read_num_fmt_id(reader);
        auto code = reader.attr("formatCode");
        if (id && code) styles.custom_formats[*id] = std::move(*code);
      } else if (name == "cellXfs" && *ev == XmlEvent::Start) {
        // Set for a start tag only: a self-closed cellXfs has no End event to clear the flag, and
        // xf elements after it would be counted as cell styles.
        in_cell_xfs = true;
      } else if (name == "xf" && in_cell_xfs) {
        // An xf without a usable id gets 0, so the styles after it keep their positions.
        styles.num_fmt_ids.push_back(read_num_fmt_id(reader).value_or(0));
      }
    } else if (*ev == XmlEvent::End && reader.local_name() == "cellXfs") {
      in_cell_xfs = false;
    }
  }
  // Left until the loop is done, when the custom formats and the style ids are both complete.
  styles.classify_all();
  return styles;
}

Result<bool, ExtractError> parse_date1904(std::string_view xml) {
  XmlReader reader(xml, opc::XmlOptions{.trim_text = true});
  while (true) {
    auto ev = reader.next();
    if (!ev) return unexpected(ExtractError::xml(ev.error()));
    if (*ev == XmlEvent::Eof) return false;
    if ((*ev == XmlEvent::Start || *ev == XmlEvent::Empty) &&
        reader.local_name() == "workbookPr") {
      // The first workbookPr decides, and the rest of the part is not parsed.
      auto v = reader.attr("date1904");
      return v && (*v == "1" || ieq_true(*v));
    }
  }
}

Result<WorkbookContext, ExtractError> read_workbook_context(opc::OpcPackage& pkg) {
  WorkbookContext ctx;
  TW_TRY_ASSIGN(auto strings, opc::read_part_text(pkg, "xl/sharedStrings.xml"));
  if (strings) {
    TW_TRY_ASSIGN(ctx.shared_strings, parse_shared_strings(*strings));
  }
  // The string table has its own copy of the texts, so the XML is let go before the next part is
  // read.
  strings.reset();
  TW_TRY_ASSIGN(auto styles, opc::read_part_text(pkg, "xl/styles.xml"));
  if (styles) {
    TW_TRY_ASSIGN(ctx.styles, parse_styles(*styles));
  }
  TW_TRY_ASSIGN(auto workbook, opc::read_part_text(pkg, "xl/workbook.xml"));
  if (workbook) {
    TW_TRY_ASSIGN(ctx.date1904, parse_date1904(*workbook));
  }
  return ctx;
}

}  // namespace tarnwick::xlsx
