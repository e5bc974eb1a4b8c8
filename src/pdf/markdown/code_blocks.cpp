// Code: which lines are code (by a tag, or by being set mostly in a code
// face) and how they are fenced.
#include "pdf/markdown/block_rules.hpp"

namespace tarnwick::pdf::markdown::blocks {

namespace {

// A line of a code font. The resource name is often a bare "F1", so the
// BaseFont decides as well.
bool is_code_line(const TextLine& line, CodeFaces& code_face) {
  return mostly_in(line, [&](const text::TextItem& item) {
    return code_face(item.font_name) || code_face(item.base_font);
  });
}

}  // namespace

// Code: whether the line is code, by its tag or its face; any other line
// closes an open code fence.
void BlockRules::read_code_line() {
  const TextLine& line = *cur;
  role.reset();
  if (roles) role = line_struct_role(line, roles);
  code_line = false;
  if (role && role->is(StructRole::Kind::Code)) {
    code_line = true;
  } else {
    if (options.detect_code) {
      code_line = is_code_line(line, code_faces);
    }
    if (!code_line && e.code_open) {
      out += "```\n";
      e.code_open = false;
    }
  }
}

// Code: a line of code goes into the open fence, or opens one.
bool BlockRules::write_code_line() {
  if (!code_line) return false;
  e.end_quote_and_paragraph();
  if (!e.code_open) out += "```\n";
  out += plain;
  out += "\n";
  e.code_open = true;
  e.quote_open = false;
  e.list_open = false;
  return true;
}

}  // namespace tarnwick::pdf::markdown::blocks
