#include "core/ir_json.hpp"

namespace tarnwick::core {

namespace {

// Appends the elements of `items` as a JSON array, each written by `write`.
template <class List, class Fn>
void write_array(std::string& out, const List& items, Fn&& write) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.push_back(',');
    first = false;
    write(out, item);
  }
  out.push_back(']');
}

void write_optional_string(std::string& out, const std::optional<std::string>& s) {
  if (s) {
    append_json_string(out, *s);
  } else {
    out += "null";
  }
}

void write_map(std::string& out, const IrPropertyMap& map) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, key);
    out.push_back(':');
    append_json_string(out, value);
  }
  out.push_back('}');
}

void write_hyperlink(std::string& out, const IrHyperlink& link) {
  out += "{\"display\":";
  append_json_string(out, link.display);
  out += ",\"target\":";
  append_json_string(out, link.target);
  out += ",\"rel_id\":";
  write_optional_string(out, link.rel_id);
  out.push_back('}');
}

void write_inline(std::string& out, const IrInline& inl) {
  if (const auto* text = std::get_if<std::string>(&inl)) {
    out += "{\"Text\":";
    append_json_string(out, *text);
  } else {
    out += "{\"Link\":";
    write_hyperlink(out, std::get<IrHyperlink>(inl));
  }
  out.push_back('}');
}

void write_paragraph(std::string& out, const IrParagraph& p) {
  out += "{\"inlines\":";
  write_array(out, p.inlines, write_inline);
  out.push_back('}');
}

void write_cell(std::string& out, const IrCell& cell) {
  out += "{\"content\":";
  write_array(out, cell.content, write_paragraph);
  out.push_back('}');
}

void write_row(std::string& out, const std::vector<IrCell>& row) {
  write_array(out, row, write_cell);
}

void write_string_item(std::string& out, const std::string& s) { append_json_string(out, s); }

void write_table(std::string& out, const IrTable& t) {
  out += "{\"caption\":";
  write_optional_string(out, t.caption);
  out += ",\"headers\":";
  write_array(out, t.headers, write_string_item);
  out += ",\"rows\":";
  write_array(out, t.rows, write_row);
  out += ",\"synthetic_headers\":";
  out += t.synthetic_headers ? "true" : "false";
  out.push_back('}');
}

void write_block(std::string& out, const IrBlock& block) {
  switch (block.index()) {
    case 0:
      out += "{\"Paragraph\":";
      write_paragraph(out, std::get<IrParagraph>(block));
      out.push_back('}');
      break;
    case 1:
      out += "{\"Table\":";
      write_table(out, std::get<IrTable>(block));
      out.push_back('}');
      break;
    default:
      out += "\"Separator\"";
      break;
  }
}

void write_comment(std::string& out, const IrComment& c) {
  out += "{\"id\":";
  append_json_string(out, c.id);
  out += ",\"author\":";
  append_json_string(out, c.author);
  out += ",\"text\":";
  append_json_string(out, c.text);
  out.push_back('}');
}

void write_formula(std::string& out, const IrFormula& f) {
  out += "{\"cell_ref\":";
  append_json_string(out, f.cell_ref);
  out += ",\"formula\":";
  append_json_string(out, f.formula);
  out.push_back('}');
}

void write_sheet(std::string& out, const IrSheet& sheet) {
  out += "{\"name\":";
  append_json_string(out, sheet.name);
  out += ",\"tables\":";
  write_array(out, sheet.tables, write_table);
  out += ",\"formulas\":";
  write_array(out, sheet.formulas, write_formula);
  out += ",\"hyperlinks\":";
  write_array(out, sheet.hyperlinks, write_hyperlink);
  out.push_back('}');
}

void write_slide(std::string& out, const IrSlide& slide) {
  out += "{\"number\":";
  append_json_uint(out, slide.number);
  out += ",\"title\":";
  write_optional_string(out, slide.title);
  out += ",\"blocks\":";
  write_array(out, slide.blocks, write_block);
  out += ",\"notes\":";
  if (slide.notes) {
    write_array(out, *slide.notes, write_paragraph);
  } else {
    out += "null";
  }
  out += ",\"comments\":";
  write_array(out, slide.comments, write_comment);
  out.push_back('}');
}

void write_section(std::string& out, const IrSection& section) {
  out += "{\"name\":";
  append_json_string(out, section.name);
  out += ",\"blocks\":";
  write_array(out, section.blocks, write_block);
  out += ",\"comments\":";
  write_array(out, section.comments, write_comment);
  out.push_back('}');
}

void write_page(std::string& out, const IrPdfPage& page) {
  out += "{\"number\":";
  append_json_uint(out, page.number);
  out += ",\"markdown\":";
  append_json_string(out, page.markdown);
  out.push_back('}');
}

void write_uint_item(std::string& out, std::uint64_t v) { append_json_uint(out, v); }

}  // namespace

void write_pdf_diagnostics_json(JsonObjectWriter& w, const PdfDiagnostics& d) {
  std::string& out = w.out;
  w.key("diagnostics");
  out += "{\"classification\":\"";
  out += pdf_classification_name(d.classification);
  out += "\",\"confidence\":";
  append_json_float(out, d.confidence);
  out += ",\"page_count\":";
  append_json_uint(out, d.page_count);
  out += ",\"pages_needing_ocr\":";
  write_array(out, d.pages_needing_ocr, write_uint_item);
  out += ",\"has_encoding_issues\":";
  out += d.has_encoding_issues ? "true" : "false";
  out.push_back('}');
}

std::string write_ir_json(const DocumentIr& doc) {
  std::string out;
  out.reserve(128);
  out += "{\"kind\":\"";
  out += ir_kind_name(doc.kind);
  out += "\",\"properties\":";
  if (doc.properties) {
    out += "{\"core\":";
    write_map(out, doc.properties->core);
    out += ",\"app\":";
    write_map(out, doc.properties->app);
    out += ",\"custom\":";
    write_map(out, doc.properties->custom);
    out.push_back('}');
  } else {
    out += "null";
  }
  out += ",\"sheets\":";
  write_array(out, doc.sheets, write_sheet);
  out += ",\"slides\":";
  write_array(out, doc.slides, write_slide);
  out += ",\"sections\":";
  write_array(out, doc.sections, write_section);
  if (doc.pdf) {
    out += ",\"pdf\":{\"pages\":";
    write_array(out, doc.pdf->pages, write_page);
    JsonObjectWriter w{out, true};
    write_pdf_diagnostics_json(w, doc.pdf->diagnostics);
    out.push_back('}');
  }
  out.push_back('}');
  return out;
}

}  // namespace tarnwick::core
