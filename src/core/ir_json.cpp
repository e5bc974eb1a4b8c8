/*
 * Writes the document IR as compact JSON with the keys in a fixed order. The writers are templates
 * over the output, a std::string or a ByteCount, so that write_ir_json can run the same code once
 * to measure and once to fill. The write_ir_json_* pieces let a caller write a spreadsheet step by
 * step, and the whole-document path shares several of them, which keeps both layouts alike. Pieces
 * must be called from the outside in: spreadsheet start, sheet start, table start, cells, then the
 * matching ends. The caller writes the row brackets and the commas between sheets, tables, rows
 * and cells.
 */
#include "core/ir_json.hpp"

#include <charconv>

namespace tarnwick::core {

namespace {

// The diagnostics member; counted by writing it (it is a few dozen bytes).
void write_diagnostics(std::string& out, const PdfDiagnostics& d) {
  // The enclosing "pdf" object is already open and holds "pages" at this point; write_document
  // closes it.
  JsonObjectWriter w{out, true};
  write_pdf_diagnostics_json(w, d);
}

void write_diagnostics(ByteCount& out, const PdfDiagnostics& d) {
  // JsonObjectWriter writes to a std::string, so the counting pass needs a scratch string and adds
  // its length.
  std::string text;
  write_diagnostics(text, d);
  out.n += text.size();
}

// Appends the elements of `items` as a JSON array, each written by `write`.
template <class Out, class List, class Fn>
void write_array(Out& out, const List& items, Fn&& write) {
  out.push_back('[');
  // The comma goes before each element but the first, so an empty list gives "[]" with no special
  // case.
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.push_back(',');
    first = false;
    write(out, item);
  }
  out.push_back(']');
}

// Keeps absent and empty apart: an absent string is written as null, an empty one as "".
template <class Out>
void write_optional_string(Out& out, const std::optional<std::string>& s) {
  if (s) {
    append_json_string(out, *s);
  } else {
    out += "null";
  }
}

template <class Out>
void write_map(Out& out, const IrPropertyMap& map) {
  out.push_back('{');
  bool first = true;
  // The map is ordered, so keys come out sorted and the same properties give the same text on each
  // run.
  for (const auto& [key, value] : map) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, key);
    out.push_back(':');
    append_json_string(out, value);
  }
  out.push_back('}');
}

template <class Out>
void write_hyperlink(Out& out, const IrHyperlink& link) {
  out += "{\"display\":";
  append_json_string(out, link.display);
  out += ",\"target\":";
  append_json_string(out, link.target);
  out += ",\"rel_id\":";
  write_optional_string(out, link.rel_id);
  out.push_back('}');
}

template <class Out>
void write_inline(Out& out, const IrInline& inl) {
  // An inline is an object whose single key names the variant, such as {"Text":"a"}.
  if (const auto* text = std::get_if<std::string>(&inl)) {
    out += "{\"Text\":";
    append_json_string(out, *text);
  } else {
    out += "{\"Link\":";
    // The box must hold a link; one that has been moved from is empty and must not get here.
    write_hyperlink(out, *std::get<IrHyperlinkBox>(inl));
  }
  out.push_back('}');
}

template <class Out>
void write_paragraph(Out& out, const IrParagraph& p) {
  out += "{\"inlines\":";
  write_array(out, p.inlines, write_inline<Out>);
  out.push_back('}');
}

// Both paths must give the same bytes. A cell with the single text "a" is
// {"content":[{"inlines":[{"Text":"a"}]}]} either way; a link, several inlines or several
// paragraphs take the general path, as does an empty cell, which gives {"content":[]}.
template <class Out>
void write_cell(Out& out, const IrCell& cell) {
  // The common spreadsheet cell, one paragraph of one text, in three appends.
  if (cell.content.size() == 1 && cell.content[0].inlines.size() == 1) {
    if (const auto* text = std::get_if<std::string>(&cell.content[0].inlines[0])) {
      write_ir_json_text_cell(out, *text);
      return;
    }
  }
  out += "{\"content\":";
  write_array(out, cell.content, write_paragraph<Out>);
  out.push_back('}');
}

template <class Out>
void write_row(Out& out, const std::vector<IrCell>& row) {
  write_array(out, row, write_cell<Out>);
}

template <class Out>
void write_string_item(Out& out, const std::string& s) { append_json_string(out, s); }

// Stops right after the "headers" key, so that write_table can follow with the stored headers and
// write_ir_json_table_start with generated ones.
template <class Out>
void write_table_head(Out& out, const std::optional<std::string>& caption) {
  out += "{\"caption\":";
  write_optional_string(out, caption);
  out += ",\"headers\":";
}

template <class Out>
void write_table(Out& out, const IrTable& t) {
  write_table_head(out, t.caption);
  write_array(out, t.headers, write_string_item<Out>);
  // The rows array is opened by hand rather than through write_array because
  // write_ir_json_table_end writes its closing bracket.
  out += ",\"rows\":[";
  bool first = true;
  for (const auto& row : t.rows) {
    if (!first) out.push_back(',');
    first = false;
    write_row(out, row);
  }
  write_ir_json_table_end(out, t.synthetic_headers);
}

template <class Out>
void write_block(Out& out, const IrBlock& block) {
  // The cases follow the order of alternatives in IrBlock; reordering that variant means changing
  // them too. A separator has no data and is written as a bare string instead of an object.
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

template <class Out>
void write_comment(Out& out, const IrComment& c) {
  out += "{\"id\":";
  append_json_string(out, c.id);
  out += ",\"author\":";
  append_json_string(out, c.author);
  out += ",\"text\":";
  append_json_string(out, c.text);
  out.push_back('}');
}

template <class Out>
void write_formula(Out& out, const IrFormula& f) {
  out += "{\"cell_ref\":";
  append_json_string(out, f.cell_ref);
  out += ",\"formula\":";
  append_json_string(out, f.formula);
  out.push_back('}');
}

template <class Out>
void write_sheet(Out& out, const IrSheet& sheet) {
  // Leaves the "tables" array open; write_ir_json_sheet_end closes it after the loop.
  write_ir_json_sheet_start(out, sheet.name);
  bool first = true;
  for (const IrTable& t : sheet.tables) {
    if (!first) out.push_back(',');
    first = false;
    write_table(out, t);
  }
  write_ir_json_sheet_end(out, sheet.formulas, sheet.hyperlinks);
}

template <class Out>
void write_slide(Out& out, const IrSlide& slide) {
  out += "{\"number\":";
  append_json_uint(out, slide.number);
  out += ",\"title\":";
  write_optional_string(out, slide.title);
  out += ",\"blocks\":";
  write_array(out, slide.blocks, write_block<Out>);
  out += ",\"notes\":";
  // Absent notes become null, while a present but empty list becomes "[]".
  if (slide.notes) {
    write_array(out, *slide.notes, write_paragraph<Out>);
  } else {
    out += "null";
  }
  out += ",\"comments\":";
  write_array(out, slide.comments, write_comment<Out>);
  out.push_back('}');
}

template <class Out>
void write_section(Out& out, const IrSection& section) {
  out += "{\"name\":";
  append_json_string(out, section.name);
  out += ",\"blocks\":";
  write_array(out, section.blocks, write_block<Out>);
  out += ",\"comments\":";
  write_array(out, section.comments, write_comment<Out>);
  out.push_back('}');
}

template <class Out>
void write_page(Out& out, const IrPdfPage& page) {
  out += "{\"number\":";
  append_json_uint(out, page.number);
  out += ",\"markdown\":";
  append_json_string(out, page.markdown);
  out.push_back('}');
}

template <class Out>
void write_uint_item(Out& out, std::uint64_t v) { append_json_uint(out, v); }

// Ends inside the open "sheets" array, which is there for every kind. The caller adds the sheets,
// if any, and then the closing bracket.
template <class Out>
void write_document_start(Out& out, IrKind kind, const std::optional<IrProperties>& properties) {
  out += "{\"kind\":\"";
  out += ir_kind_name(kind);
  out += "\",\"properties\":";
  // Once properties are present, all three maps are written, the empty ones as "{}".
  if (properties) {
    out += "{\"core\":";
    write_map(out, properties->core);
    out += ",\"app\":";
    write_map(out, properties->app);
    out += ",\"custom\":";
    write_map(out, properties->custom);
    out.push_back('}');
  } else {
    out += "null";
  }
  out += ",\"sheets\":[";
}

}  // namespace

// Must be paired with write_ir_json_spreadsheet_end, which closes the "sheets" array and the
// document object opened here.
template <class Out>
void write_ir_json_spreadsheet_start(Out& out, const std::optional<IrProperties>& properties) {
  write_document_start(out, IrKind::Xlsx, properties);
}

template <class Out>
void write_ir_json_sheet_start(Out& out, std::string_view name) {
  out += "{\"name\":";
  append_json_string(out, name);
  out += ",\"tables\":[";
}

// Writes the headers without building a list of strings, using the same names as
// default_column_names: width 2 gives ["Col1","Col2"] and width 0 gives []. Ends inside the open
// "rows" array.
template <class Out>
void write_ir_json_table_start(Out& out, const std::optional<std::string>& caption,
                               std::uint64_t width) {
  write_table_head(out, caption);
  out.push_back('[');
  // The opening quote and "Col" stay in the buffer's first four bytes, and each number overwrites
  // the one before it. For 12 the buffer holds "Col12" with both quotes, seven bytes, appended in
  // one go.
  char name[24] = "\"Col";
  for (std::uint64_t i = 1; i <= width; ++i) {
    if (i > 1) out.push_back(',');
    // The limit stops one byte short of the buffer's end to leave room for the closing quote.
    auto end = std::to_chars(name + 4, name + sizeof name - 1, i).ptr;
    *end++ = '"';
    out.append(name, static_cast<std::size_t>(end - name));
  }
  out += "],\"rows\":[";
}

// With `plain` set the text is copied between the quotes as it is. The caller must then be sure
// that it holds nothing JSON has to escape, such as a quote, a backslash or a control character;
// otherwise the output is not valid JSON.
template <class Out>
void write_ir_json_text_cell(Out& out, std::string_view text, bool plain) {
  // Padded tables are mostly empty cells: one append each.
  if (text.empty()) {
    out += "{\"content\":[{\"inlines\":[{\"Text\":\"\"}]}]}";
    return;
  }
  out += "{\"content\":[{\"inlines\":[{\"Text\":";
  if (plain) {
    out.push_back('"');
    out.append(text.data(), text.size());
    out.push_back('"');
  } else {
    append_json_string(out, text);
  }
  out += "}]}]}";
}

// Closes the "rows" array and then the table object, so the last row must be complete by now.
template <class Out>
void write_ir_json_table_end(Out& out, bool synthetic_headers) {
  out += "],\"synthetic_headers\":";
  out += synthetic_headers ? "true}" : "false}";
}

// Closes the "tables" array first, then adds the two lists that follow it and closes the sheet
// object.
template <class Out>
void write_ir_json_sheet_end(Out& out, const std::vector<IrFormula>& formulas,
                             const std::vector<IrHyperlink>& hyperlinks) {
  out += "],\"formulas\":";
  write_array(out, formulas, write_formula<Out>);
  out += ",\"hyperlinks\":";
  write_array(out, hyperlinks, write_hyperlink<Out>);
  out.push_back('}');
}

template <class Out>
void write_ir_json_spreadsheet_end(Out& out) {
  // Slides and sections are written as empty arrays so that the result has the same members as
  // write_document gives for a spreadsheet without a "pdf" part.
  out += "],\"slides\":[],\"sections\":[]}";
}

// The templates are defined in a source file, so callers elsewhere can link only to the versions
// instantiated here. A further output type needs its own line below, and a changed signature must
// be changed here as well.
#define TW_IR_JSON_PIECES(Out)                                                                \
  template void write_ir_json_spreadsheet_start(Out&, const std::optional<IrProperties>&);   \
  template void write_ir_json_sheet_start(Out&, std::string_view);                           \
  template void write_ir_json_table_start(Out&, const std::optional<std::string>&,           \
                                          std::uint64_t);                                    \
  template void write_ir_json_text_cell(Out&, std::string_view, bool);                      \
  template void write_ir_json_table_end(Out&, bool);                                         \
  template void write_ir_json_sheet_end(Out&, const std::vector<IrFormula>&,                 \
                                        const std::vector<IrHyperlink>&);                    \
  template void write_ir_json_spreadsheet_end(Out&);
TW_IR_JSON_PIECES(std::string)
TW_IR_JSON_PIECES(ByteCount)
#undef TW_IR_JSON_PIECES

void write_pdf_diagnostics_json(JsonObjectWriter& w, const PdfDiagnostics& d) {
  // The key goes through `w`, but the value is appended straight to the string behind it, so the
  // nested object's braces and commas are all written by hand here.
  std::string& out = w.out;
  w.key("diagnostics");
  out += "{\"classification\":\"";
  out += pdf_classification_name(d.classification);
  out += "\",\"confidence\":";
  append_json_float(out, d.confidence);
  out += ",\"page_count\":";
  append_json_uint(out, d.page_count);
  out += ",\"pages_needing_ocr\":";
  write_array(out, d.pages_needing_ocr, write_uint_item<std::string>);
  out += ",\"has_encoding_issues\":";
  out += d.has_encoding_issues ? "true" : "false";
  out.push_back('}');
}

namespace {

// The "sheets", "slides" and "sections" arrays are written for every kind, empty where unused.
// "pdf" is left out altogether when absent, unlike "properties", which becomes null.
template <class Out>
void write_document(Out& out, const DocumentIr& doc) {
  write_document_start(out, doc.kind, doc.properties);
  bool first = true;
  for (const IrSheet& sheet : doc.sheets) {
    if (!first) out.push_back(',');
    first = false;
    write_sheet(out, sheet);
  }
  out += "],\"slides\":";
  write_array(out, doc.slides, write_slide<Out>);
  out += ",\"sections\":";
  write_array(out, doc.sections, write_section<Out>);
  if (doc.pdf) {
    out += ",\"pdf\":{\"pages\":";
    write_array(out, doc.pdf->pages, write_page<Out>);
    // No comma is pushed here after the pages array; the writer's key call inside has to supply
    // it.
    write_diagnostics(out, doc.pdf->diagnostics);
    out.push_back('}');
  }
  out.push_back('}');
}

}  // namespace

std::string write_ir_json(const DocumentIr& doc) {
  // The first pass measures and the second writes, so a large document is built without the string
  // growing and being copied on the way. The size is used only for the reservation: a wrong count
  // would cost time or memory, not change the text.
  ByteCount size;
  write_document(size, doc);
  std::string out;
  out.reserve(size.n);
  write_document(out, doc);
  return out;
}

}  // namespace tarnwick::core
