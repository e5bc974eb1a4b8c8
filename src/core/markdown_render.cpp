/*
 * Renders a document to Markdown by appending to one string, from front matter and properties down
 * to the body that the document's kind selects. Blocks lead to tables, tables to cells and cells
 * to inlines, and text that must stay on one line ends up in append_replaced, which rewrites line
 * breaks and, on request, pipes. The pieces templated on the output type also run over a byte
 * counter, so a caller can measure a table before writing it. Little state outlives a call: the
 * helpers share the output string, and slides also share a scratch buffer.
 */
#include "core/markdown_render.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/json_writer.hpp"
#include "core/text.hpp"

namespace tarnwick::core {

namespace {

// The next "|" (when `pipes`), LF or CR at or after `i`.
std::size_t next_replaced(std::string_view text, std::size_t i, bool pipes) {
  // Without pipes the first wanted byte is just LF again, so a "|" is passed over and stays in the
  // copied run.
  return find_byte_of(text, i, pipes ? '|' : '\n', '\n', '\r');
}

// Copies `text`, replacing "|" by "\|" when `pipes` and each line break (CRLF,
// CR or LF) by `line_break`. Unchanged stretches are copied as whole runs.
template <class Out>
void append_replaced(Out& out, std::string_view text, bool pipes, std::string_view line_break) {
  // Start of the stretch not copied yet. It moves past each replaced character, and the append
  // after the loop writes what is left, which is the whole text when nothing matched.
  std::size_t run = 0;
  for (std::size_t i = next_replaced(text, 0, pipes); i < text.size();
       i = next_replaced(text, i + 1, pipes)) {
    char c = text[i];
    out.append(text.data() + run, i - run);
    if (c == '|') {
      out += "\\|";
    } else {
      out += line_break;
      // Steps over the LF of a CRLF pair so that it counts as one break: "a", CR, LF, "b" gives
      // "a<br>b", not two breaks.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

void append_line_text(std::string& out, std::string_view text, bool pipes) {
  append_replaced(out, text, pipes, "<br>");
}

void append_uint(std::string& out, std::uint64_t v) { append_json_uint(out, v); }

const char* bool_text(bool b) { return b ? "true" : "false"; }

const char* kind_text(IrKind kind) {
  switch (kind) {
    case IrKind::Xlsx: return "xlsx";
    case IrKind::Docx: return "docx";
    case IrKind::Pptx: return "pptx";
    case IrKind::Pdf: return "pdf";
  }
  // Reached only by a value that matches none of the cases above.
  return "docx";
}

// Inline text for a paragraph outside tables: copied unchanged.
void append_plain_inlines(const std::vector<IrInline>& inlines, std::string& out) {
  render_inlines_markdown(inlines, false, out);
}

// A table already ends its last row with a newline, so the one added here makes the blank line
// that closes it. A paragraph gets a single newline, and a block that is neither of the two
// becomes a horizontal rule.
void render_block(const IrBlock& block, const RenderSettings& settings, std::string& out) {
  if (const auto* p = std::get_if<IrParagraph>(&block)) {
    append_plain_inlines(p->inlines, out);
    out.push_back('\n');
  } else if (const auto* t = std::get_if<IrTable>(&block)) {
    render_table_markdown(*t, settings, out);
    out.push_back('\n');
  } else {
    out += "---\n\n";
  }
}

// Paragraphs of a cell are joined with "<br>" because a real line break would end the table row. A
// cell without paragraphs writes nothing.
void render_cell(const IrCell& cell, std::string& out) {
  for (std::size_t i = 0; i < cell.content.size(); ++i) {
    if (i) out += "<br>";
    render_inlines_markdown(cell.content[i].inlines, true, out);
  }
}

// Goes by the position of the alternative in the inline variant, so reordering the variant changes
// the answer. A paragraph with no inlines counts as all text.
bool all_text(const IrParagraph& p) {
  return std::all_of(p.inlines.begin(), p.inlines.end(),
                     [](const IrInline& inl) { return inl.index() == 0; });
}

void render_slide(const IrSlide& slide, const RenderSettings& settings, std::string& out,
                  std::string& scratch) {
  out += "## Slide ";
  append_uint(out, slide.number);
  std::string_view title;
  if (slide.title) {
    out += " - ";
    append_replaced(out, *slide.title, true, " ");
    title = trim_unicode_white_space(*slide.title);
  }
  out += "\n\n";
  // The title is already in the heading, so the first all-text paragraph that equals it after
  // trimming is left out of the body. Later paragraphs with the same text are kept, and a
  // paragraph holding a link is never taken for the title. With a blank title, the first blank
  // all-text paragraph is the one dropped.
  bool looking_for_title = slide.title.has_value();
  for (const IrBlock& block : slide.blocks) {
    if (looking_for_title) {
      if (const auto* p = std::get_if<IrParagraph>(&block); p && all_text(*p)) {
        // The buffer belongs to the caller and is only cleared here, so its capacity is reused
        // from paragraph to paragraph and slide to slide.
        scratch.clear();
        append_plain_inlines(p->inlines, scratch);
        if (trim_unicode_white_space(scratch) == title) {
          looking_for_title = false;
          continue;
        }
      }
    }
    render_block(block, settings, out);
  }
  if (slide.notes && !slide.notes->empty()) {
    out += "### Notes\n";
    for (const IrParagraph& p : *slide.notes) {
      append_plain_inlines(p.inlines, out);
      out.push_back('\n');
    }
    out.push_back('\n');
  }
  if (!slide.comments.empty()) {
    out += "### Comments\n";
    for (const IrComment& c : slide.comments) render_comment_markdown(c, out, true);
    out.push_back('\n');
  }
}

// A case-sensitive prefix test: "header1" and "footers" match, "Header" does not.
bool is_header_or_footer(std::string_view name) {
  return name.size() >= 6 && (name.substr(0, 6) == "header" || name.substr(0, 6) == "footer");
}

}  // namespace

// Unlike append_cell_text this leaves line breaks alone, so the result can still span several
// lines.
std::string escape_table_pipes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '|') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

template <class Out>
void append_cell_text(Out& out, std::string_view text) {
  append_replaced(out, text, true, "<br>");
}
// The template body is in this source file, so other files can link only against the output types
// instantiated here. A further output type needs its own line, here and for the two row functions
// below.
template void append_cell_text(std::string&, std::string_view);
template void append_cell_text(ByteCount&, std::string_view);

template <class Out>
void append_synthetic_header_row(Out& out, std::uint64_t width) {
  out.push_back('|');
  // The prefix takes 4 bytes, a 64-bit number at most 20 digits and the closing " |" 2, so 28 is
  // enough. The prefix stays in place and only the number and the ending are rewritten: column 12
  // gives " Col12 |".
  char name[28] = " Col";
  for (std::uint64_t i = 1; i <= width; ++i) {
    auto end = std::to_chars(name + 4, name + sizeof name - 2, i).ptr;
    *end++ = ' ';
    *end++ = '|';
    out.append(name, static_cast<std::size_t>(end - name));
  }
  out.push_back('\n');
}
template void append_synthetic_header_row(std::string&, std::uint64_t);
template void append_synthetic_header_row(ByteCount&, std::uint64_t);

// Each column adds its own closing pipe, so width 2 gives "| --- | --- |" and width 0 a lone "|".
template <class Out>
void append_separator_row(Out& out, std::uint64_t width) {
  out.push_back('|');
  for (std::uint64_t i = 0; i < width; ++i) out += " --- |";
  out.push_back('\n');
}
template void append_separator_row(std::string&, std::uint64_t);
template void append_separator_row(ByteCount&, std::uint64_t);

void append_heading_text(std::string& out, std::string_view text) {
  append_replaced(out, text, false, " ");
}

void append_front_matter(std::string& out, std::string_view kind, const RenderSettings& settings) {
  out += "<!-- tarnwick: kind=";
  out += kind;
  out += " profile=";
  out += markdown_style_name(settings.markdown_style);
  out += " first_row_as_header=";
  out += bool_text(settings.use_first_row_as_header);
  out += " formulas=";
  out += bool_text(settings.include_formulas);
  out += " headers_footers=";
  out += bool_text(settings.include_headers_footers);
  out += " properties=";
  out += bool_text(settings.include_document_properties);
  out += " -->\n\n";
}

// Inlines follow one another with nothing between them. A link without a target is reduced to its
// display text, one without display text becomes "<target>", and a full one "[display](target)".
// Both parts go through the same escaping as text, so in a cell the target "a|b" is written
// "a\|b".
void render_inlines_markdown(const std::vector<IrInline>& inlines, bool escape_pipes,
                             std::string& out) {
  // Outside table cells text is copied as is, line breaks included.
  auto put = [&](std::string_view s) {
    if (escape_pipes) {
      append_line_text(out, s, true);
    } else {
      out += s;
    }
  };
  for (const IrInline& inl : inlines) {
    if (const auto* text = std::get_if<std::string>(&inl)) {
      put(*text);
      continue;
    }
    // An inline that is not text must be a boxed link, as std::get throws on another alternative;
    // a new kind of inline needs its own branch before this line.
    const IrHyperlink& link = *std::get<IrHyperlinkBox>(inl);
    if (link.target.empty()) {
      put(link.display);
    } else if (link.display.empty()) {
      out.push_back('<');
      put(link.target);
      out.push_back('>');
    } else {
      out.push_back('[');
      put(link.display);
      out += "](";
      put(link.target);
      out.push_back(')');
    }
  }
}

void render_comment_markdown(const IrComment& comment, std::string& out, bool escape_pipes) {
  out += "[^";
  // The id has its line breaks replaced but keeps its pipes whatever escape_pipes says; the flag
  // covers the author and the text.
  append_line_text(out, comment.id, false);
  if (!comment.author.empty()) {
    out.push_back('|');
    append_line_text(out, comment.author, escape_pipes);
  }
  out += "]: ";
  append_line_text(out, comment.text, escape_pipes);
  out.push_back('\n');
}

void render_table_markdown(const IrTable& table, const RenderSettings& settings, std::string& out) {
  if (table.caption) {
    out += "### ";
    append_heading_text(out, *table.caption);
    out.push_back('\n');
  }
  // Index of the first row still to be written; it becomes 1 when row 0 has served as the header,
  // so that row does not appear twice.
  std::size_t body_start = 0;
  std::size_t header_cells = 0;
  out.push_back('|');
  // A table without rows falls back to its own headers even when the first row is wanted as
  // header. When row 0 is used, the stored headers are not written at all.
  if (settings.use_first_row_as_header && !table.rows.empty()) {
    for (const IrCell& cell : table.rows[0]) {
      out.push_back(' ');
      render_cell(cell, out);
      out += " |";
    }
    header_cells = table.rows[0].size();
    body_start = 1;
  } else {
    for (const std::string& h : table.headers) {
      out.push_back(' ');
      append_cell_text(out, h);
      out += " |";
    }
    header_cells = table.headers.size();
  }
  out.push_back('\n');
  // As wide as the header row just written, not as the widest body row: a header of 2 cells over a
  // row of 3 still gets 2 separator columns.
  append_separator_row(out, header_cells);
  for (std::size_t r = body_start; r < table.rows.size(); ++r) {
    out.push_back('|');
    for (const IrCell& cell : table.rows[r]) {
      out.push_back(' ');
      render_cell(cell, out);
      out += " |";
    }
    out.push_back('\n');
  }
}

void render_properties_markdown(const IrProperties& properties, MarkdownStyle style,
                                std::string& out) {
  // Holds views into the three maps, so nothing is copied for the sort and the maps must stay
  // unchanged until the pairs are written. A key found in two maps appears twice, ordered by
  // value.
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  pairs.reserve(properties.core.size() + properties.app.size() + properties.custom.size());
  for (const IrPropertyMap* map : {&properties.core, &properties.app, &properties.custom}) {
    for (const auto& [k, v] : *map) pairs.emplace_back(k, v);
  }
  // Leaves before the heading or the "properties: " label is written, so empty maps add no bytes.
  if (pairs.empty()) return;
  // Each pair stays on its one line: values get the table-cell escaping.
  // string_view compares bytes as unsigned chars: UTF-8 byte order, prefix first.
  std::stable_sort(pairs.begin(), pairs.end());
  if (style == MarkdownStyle::human) {
    out += "### Document Properties\n";
    for (const auto& [k, v] : pairs) {
      out += "- ";
      out += k;
      out += ": ";
      append_cell_text(out, v);
      out.push_back('\n');
    }
    out += "\n---\n\n";
  } else {
    out += "properties: ";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (i) out += "; ";
      out += pairs[i].first;
      out.push_back('=');
      append_cell_text(out, pairs[i].second);
    }
    out += "\n\n";
  }
}

void render_properties_markdown(const DocumentIr& doc, std::string& out,
                                const RenderSettings& settings) {
  if (doc.properties) render_properties_markdown(*doc.properties, settings.markdown_style, out);
}

void render_formulas_markdown(const std::vector<IrFormula>& formulas, MarkdownStyle style,
                              std::string& out) {
  if (formulas.empty()) return;
  if (style == MarkdownStyle::human) out += "### Formulas\n";
  // Numbers the notes from 1 in each call, so the count starts again with every sheet. Only the
  // human style uses it.
  std::uint64_t n = 0;
  for (const IrFormula& f : formulas) {
    std::string_view text = f.formula;
    // The "=" is written by the code below, so one stored in the formula has to go: "=A1+B1" and
    // "A1+B1" both end up as `=A1+B1`. Only the view shrinks; the formula itself is untouched.
    if (!text.empty() && text.front() == '=') text.remove_prefix(1);
    if (style == MarkdownStyle::human) {
      out += "[^f";
      append_uint(out, ++n);
      out += "]: ";
      out += f.cell_ref;
      out += " = `=";
    } else {
      out += f.cell_ref;
      out += "=`=";
    }
    out += text;
    out += "`\n";
  }
  out.push_back('\n');
}

std::string render_document_markdown(const DocumentIr& doc, const RenderSettings& settings) {
  std::string out;
  if (settings.include_frontmatter) append_front_matter(out, kind_text(doc.kind), settings);
  if (settings.include_document_properties) render_properties_markdown(doc, out, settings);
  switch (doc.kind) {
    case IrKind::Xlsx:
      for (const IrSheet& sheet : doc.sheets) {
        out += "## Sheet: ";
        append_heading_text(out, sheet.name);
        out += "\n\n";
        for (const IrTable& table : sheet.tables) {
          render_table_markdown(table, settings, out);
          out.push_back('\n');
        }
        if (settings.include_formulas) {
          render_formulas_markdown(sheet.formulas, settings.markdown_style, out);
        }
      }
      break;
    case IrKind::Docx: {
      // Tracks whether a section has been written, not its index: a header or footer section that
      // is skipped leaves it set, so the output does not gain a blank line before the first
      // visible section.
      bool first = true;
      for (const IrSection& section : doc.sections) {
        if (!settings.include_headers_footers && is_header_or_footer(section.name)) continue;
        if (!first) out.push_back('\n');
        first = false;
        out += "## Section: ";
        append_heading_text(out, section.name);
        out += "\n\n";
        for (const IrBlock& block : section.blocks) render_block(block, settings, out);
        if (!section.comments.empty()) {
          out += "### Comments\n";
          // Pipes stay as they are in section comments, while render_slide asks for them to be
          // escaped.
          for (const IrComment& c : section.comments) render_comment_markdown(c, out, false);
          out.push_back('\n');
        }
      }
      break;
    }
    case IrKind::Pptx: {
      std::string scratch;
      for (const IrSlide& slide : doc.slides) render_slide(slide, settings, out, scratch);
      break;
    }
    case IrKind::Pdf:
      // Without a PDF part the result is just the front matter and properties that the settings
      // asked for.
      if (!doc.pdf) break;
      for (const IrPdfPage& page : doc.pdf->pages) {
        out += "## Page: ";
        append_uint(out, page.number);
        out += "\n\n";
        // An empty page keeps its heading, so page numbers stay visible in the output; going on
        // here also keeps back() below from being called on an empty string.
        if (page.markdown.empty()) continue;
        out += page.markdown;
        // Brings both endings to the same form: page text "x" with or without a final newline is
        // followed by exactly one blank line.
        if (page.markdown.back() != '\n') out.push_back('\n');
        out.push_back('\n');
      }
      break;
  }
  return out;
}

}  // namespace tarnwick::core
