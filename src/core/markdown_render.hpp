// The IR-to-Markdown renderer: the system's Markdown dialect (front-matter
// comment, "## " headings, pipe tables, comment and formula lines), which the
// Markdown reader of document creation reads back.
//
// Text is copied unchanged except that "|" is escaped as "\|" where a table,
// a property value or a comment line of a slide needs it, and that a line
// break (LF, CR or CRLF) never splits a one-line construct: it is written
// "<br>" inside table cells, property values and comment lines and as a space
// in headings.
//
// Everything here is total and pure: no function fails or changes its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ir.hpp"
#include "core/json_writer.hpp"
#include "core/render_settings.hpp"

namespace tarnwick::core {

// The whole document under `settings`.
std::string render_document_markdown(const DocumentIr& doc, const RenderSettings& settings);

// Appends one table (caption line, header row, separator row, body rows).
// Only `use_first_row_as_header` matters. Rows are written with the cells
// they have: nothing is padded, so the output is linear in the input.
void render_table_markdown(const IrTable& table, const RenderSettings& settings, std::string& out);

// Appends the properties block of `doc` (nothing when it has none or all
// three maps are empty), pairs sorted by key then value. Values are escaped
// as cell text so that each pair keeps to its line. Only `markdown_style` matters.
void render_properties_markdown(const DocumentIr& doc, std::string& out,
                                const RenderSettings& settings);
// The same for bare property maps, for renderers that build no IR.
void render_properties_markdown(const IrProperties& properties, MarkdownStyle style,
                                std::string& out);

// Appends a paragraph's text; with `escape_pipes` it is table-cell text
// ("|" as "\|", line breaks as "<br>").
void render_inlines_markdown(const std::vector<IrInline>& inlines, bool escape_pipes,
                             std::string& out);

// Appends one comment line "[^id|author]: text" (or "[^id]: text" when the
// author is empty); line breaks become "<br>", and with `escape_pipes` the
// author and the text have "|" escaped.
void render_comment_markdown(const IrComment& comment, std::string& out, bool escape_pipes);

// A copy of `text` with every "|" replaced by "\|".
std::string escape_table_pipes(std::string_view text);

// Shared with the XLSX renderer.

// "<!-- tarnwick: kind={} profile={} ... -->\n\n"; `kind` in lower case.
void append_front_matter(std::string& out, std::string_view kind, const RenderSettings& settings);
// Appends `text` as one table-cell text: "|" as "\|", line breaks as "<br>".
// `Out` is std::string or ByteCount.
template <class Out>
void append_cell_text(Out& out, std::string_view text);
// Appends the header row of synthetic column names, "| Col1 | ... |", and
// the separator row of `width` columns. `Out` is std::string or ByteCount.
template <class Out>
void append_synthetic_header_row(Out& out, std::uint64_t width);
template <class Out>
void append_separator_row(Out& out, std::uint64_t width);
// A cell's text for append_table_row, with whether the caller knows it
// holds nothing that a table cell escapes ("|", CR, LF).
struct TableCellText {
  std::string_view text;
  bool plain = false;
};
// Appends one pipe-table row of `width` cells; cell(i) gives cell i's text
// (a string view or a TableCellText).
template <class Out, class CellFn>
void append_table_row(Out& out, std::uint64_t width, CellFn&& cell) {
  out.push_back('|');
  for (std::uint64_t i = 0; i < width; ++i) {
    out.push_back(' ');
    if constexpr (std::is_same_v<std::decay_t<decltype(cell(i))>, TableCellText>) {
      const TableCellText c = cell(i);
      if (c.plain) {
        out.append(c.text.data(), c.text.size());
      } else {
        append_cell_text(out, c.text);
      }
    } else {
      append_cell_text(out, cell(i));
    }
    out += " |";
  }
  out.push_back('\n');
}

// Appends `text` for a one-line heading: line breaks become spaces.
void append_heading_text(std::string& out, std::string_view text);
// Appends the formulas block of one sheet (nothing when `formulas` is empty):
// human style "### Formulas" and "[^fN]: ref = `=f`" lines, compact style
// "ref=`=f`" lines; then "\n". One leading "=" of each formula is dropped.
void render_formulas_markdown(const std::vector<IrFormula>& formulas, MarkdownStyle style,
                              std::string& out);

}  // namespace tarnwick::core
