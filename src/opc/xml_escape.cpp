/*
 * Replaces XML markup characters with entity references. Both escape functions reserve the input's
 * length, which is exact when nothing needs escaping, and then go through the append functions to
 * one template whose flag decides whether quotes count as special.
 */
#include "opc/xml_escape.hpp"

#include <cstring>

namespace tarnwick::opc {
namespace {

// Copies runs without special characters in one piece.
template <bool kAttr>
void append_escaped(std::string& out, std::string_view s) {
  const char* specials = kAttr ? "&<>\"'" : "&<>";
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t hit = s.find_first_of(specials, pos);
    if (hit == std::string_view::npos) {
      out.append(s.substr(pos));
      return;
    }
    out.append(s.substr(pos, hit - pos));
    switch (s[hit]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Only the apostrophe reaches this branch, and only for attributes. A character added to
      // specials needs its own case, or it would come out as an apostrophe.
      default:
        out += "&apos;";
        break;
    }
    pos = hit + 1;
  }
}

}  // namespace

void append_xml_attr(std::string& out, std::string_view s) { append_escaped<true>(out, s); }
void append_xml_text(std::string& out, std::string_view s) { append_escaped<false>(out, s); }

std::string escape_xml_attr(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_xml_attr(out, s);
  return out;
}

std::string escape_xml_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_xml_text(out, s);
  return out;
}

}  // namespace tarnwick::opc
