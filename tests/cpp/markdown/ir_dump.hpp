// Compact one-line dumps of IR values, so expected values stay short:
//   p["see " link(docs>page.html)]   table(cap=Sales h=[A,B] rows=[[x],[p,q]])   ---
#pragma once

#include <string>
#include <vector>

#include "core/ir.hpp"

namespace tarnwick::markdown::testing {

// The overloads must stay in this order: they call one another unqualified, and argument-dependent
// lookup searches the namespace of the IR types, not this one, so a callee has to be declared
// first. Text is not escaped, so a quote inside it looks like the end of the string.
inline std::string dump(const core::IrInline& in) {
  if (const auto* t = std::get_if<std::string>(&in)) return "\"" + *t + "\"";
  const auto& l = *std::get<core::IrHyperlinkBox>(in);
  return "link(" + l.display + ">" + l.target + ")";
}

inline std::string dump(const core::IrParagraph& p) {
  std::string s = "p[";
  for (std::size_t i = 0; i < p.inlines.size(); ++i) s += (i ? " " : "") + dump(p.inlines[i]);
  return s + "]";
}

// A cell as its paragraphs joined by "/"; a one-paragraph plain-text cell as its text.
inline std::string dump(const core::IrCell& c) {
  // A lone link still prints as p[link(...)]. A cell without paragraphs prints as nothing, the
  // same as a cell holding one empty text.
  if (c.content.size() == 1 && c.content[0].inlines.size() == 1 &&
      std::holds_alternative<std::string>(c.content[0].inlines[0])) {
    return std::get<std::string>(c.content[0].inlines[0]);
  }
  std::string s;
  for (std::size_t i = 0; i < c.content.size(); ++i) s += (i ? "/" : "") + dump(c.content[i]);
  return s;
}

inline std::string dump(const core::IrTable& t) {
  std::string s = "table(";
  if (t.caption) s += "cap=" + *t.caption + " ";
  s += "h=[";
  for (std::size_t i = 0; i < t.headers.size(); ++i) s += (i ? "," : "") + t.headers[i];
  // The star marks synthetic headers, as in h=[Col1,Col2]*.
  s += t.synthetic_headers ? "]* rows=[" : "] rows=[";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    s += r ? ",[" : "[";
    for (std::size_t i = 0; i < t.rows[r].size(); ++i) s += (i ? "," : "") + dump(t.rows[r][i]);
    s += "]";
  }
  return s + "])";
}

inline std::string dump(const core::IrBlock& b) {
  if (const auto* p = std::get_if<core::IrParagraph>(&b)) return dump(*p);
  if (const auto* t = std::get_if<core::IrTable>(&b)) return dump(*t);
  // Whatever is neither a paragraph nor a table prints as a rule.
  return "---";
}

inline std::string dump(const std::vector<core::IrBlock>& blocks) {
  std::string s;
  for (std::size_t i = 0; i < blocks.size(); ++i) s += (i ? " " : "") + dump(blocks[i]);
  return s;
}

// Wrapping the inlines in a paragraph gives them the same p[...] form.
inline std::string dump(const std::vector<core::IrInline>& inlines) {
  return dump(core::IrParagraph{inlines});
}

}  // namespace tarnwick::markdown::testing
