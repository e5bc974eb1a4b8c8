/*
 * Turns a document IR into Docling-style JSON in two steps: a flat in-memory document is built
 * first, then written out as one string. Groups, texts and tables live in separate vectors and
 * point at each other by kind and index, so an item's position in its vector is its identity in
 * the output. Each add helper appends an item and also registers it in its parent's child list,
 * which makes the order of calls the reading order. Tables are borrowed from the IR instead of
 * copied, so the IR must stay alive and unchanged until the writing is done.
 */
#include "core/docling.hpp"

#include <map>
#include <string_view>
#include <vector>

#include "core/json_writer.hpp"

namespace tarnwick::core {

namespace {

// An index is held instead of a pointer because the vectors reallocate while the document grows.
// Kind Group with index 2 is written as "#/groups/2"; for Body and Furniture the index is ignored.
struct DoclingRef {
  enum class Kind : std::uint8_t { Body, Furniture, Group, Text, Table };
  Kind kind = Kind::Body;
  std::size_t index = 0;
};

enum class Layer : std::uint8_t { body, furniture };

struct DoclingGroup {
  std::optional<DoclingRef> parent;  // absent for the two roots
  std::vector<DoclingRef> children;
  Layer layer = Layer::body;
  std::string name;
  // Labels are written between quotes without escaping, here and in the text items, so they must
  // be string literals that need no JSON escaping.
  const char* label = "section";
};

struct DoclingTextItem {
  DoclingRef parent;
  Layer layer = Layer::body;
  const char* label = "text";
  std::string text;
};

// The cells are produced from the IR table while serialising, so that cell
// texts are not held twice.
struct DoclingTableItem {
  DoclingRef parent;
  Layer layer = Layer::body;
  // Not owned: points into the IR given to build() and is dereferenced only during serialisation.
  const IrTable* table = nullptr;
  std::optional<DoclingRef> caption;
};

// The three vectors may only be appended to. Removing or reordering an entry would shift the
// indices that existing references already hold.
struct DoclingDocument {
  const char* name = "document";
  DoclingGroup furniture;
  DoclingGroup body;
  std::vector<DoclingGroup> groups;
  std::vector<DoclingTextItem> texts;
  std::vector<DoclingTableItem> tables;
  // Keyed by the page number in decimal, ordered as strings ("10" before "2").
  std::map<std::string, std::uint64_t> pages;
};

constexpr DoclingRef kBody{DoclingRef::Kind::Body, 0};
constexpr DoclingRef kFurniture{DoclingRef::Kind::Furniture, 0};

// Both roots get their fixed name, label and layer here and keep an empty parent, which is why no
// "parent" key is written for them. The name is later written unescaped, so it must be a plain
// literal.
DoclingDocument new_docling_document(const char* name) {
  DoclingDocument d;
  d.name = name;
  d.furniture.layer = Layer::furniture;
  d.furniture.name = "_root_";
  d.furniture.label = "unspecified";
  d.body.layer = Layer::body;
  d.body.name = "_root_";
  d.body.label = "unspecified";
  return d;
}

// Only the roots and groups have child lists. A text or table as parent, or a group index out of
// range, is ignored here, so the child would then be listed by no one although its own parent
// field is set.
void attach_docling_child(DoclingDocument& d, DoclingRef parent, DoclingRef child) {
  switch (parent.kind) {
    case DoclingRef::Kind::Body: d.body.children.push_back(child); break;
    case DoclingRef::Kind::Furniture: d.furniture.children.push_back(child); break;
    case DoclingRef::Kind::Group:
      if (parent.index < d.groups.size()) d.groups[parent.index].children.push_back(child);
      break;
    default: break;
  }
}

DoclingRef add_docling_group(DoclingDocument& d, DoclingRef parent, std::string name) {
  DoclingGroup g;
  g.parent = parent;
  g.layer = Layer::body;
  g.name = std::move(name);
  g.label = "section";
  // The index must be taken before the push: with two groups present the new one gets index 2, the
  // slot it is about to fill.
  DoclingRef ref{DoclingRef::Kind::Group, d.groups.size()};
  d.groups.push_back(std::move(g));
  attach_docling_child(d, parent, ref);
  return ref;
}

DoclingRef add_text(DoclingDocument& d, DoclingRef parent, Layer layer, const char* label,
                    std::string text) {
  DoclingRef ref{DoclingRef::Kind::Text, d.texts.size()};
  d.texts.push_back(DoclingTextItem{parent, layer, label, std::move(text)});
  attach_docling_child(d, parent, ref);
  return ref;
}

// Adding the same number twice leaves a single entry, since the decimal text is the key.
void add_docling_page(DoclingDocument& d, std::uint64_t number) {
  std::string key;
  append_json_uint(key, number);
  d.pages[std::move(key)] = number;
}

// Appends without clearing, so a caller can gather several paragraphs in one buffer. A link
// contributes its display text, or its target when the display is empty; the target is otherwise
// dropped.
void append_paragraph_text(std::string& out, const IrParagraph& p) {
  for (const IrInline& inl : p.inlines) {
    if (const auto* text = std::get_if<std::string>(&inl)) {
      out += *text;
    } else {
      const IrHyperlink& link = *std::get<IrHyperlinkBox>(inl);
      out += link.display.empty() ? link.target : link.display;
    }
  }
}

std::string docling_paragraph_text(const IrParagraph& p) {
  std::string out;
  append_paragraph_text(out, p);
  return out;
}

void add_docling_table(DoclingDocument& d, const IrTable& table, DoclingRef parent, Layer layer) {
  std::optional<DoclingRef> caption;
  // The caption is a text item of its own under the table's parent, not under the table. Adding it
  // first places it just before the table in the reading order, and its reference is kept for the
  // table's "captions" array.
  if (table.caption) caption = add_text(d, parent, layer, "caption", *table.caption);
  DoclingRef ref{DoclingRef::Kind::Table, d.tables.size()};
  d.tables.push_back(DoclingTableItem{parent, layer, &table, caption});
  attach_docling_child(d, parent, ref);
}

void add_docling_blocks(DoclingDocument& d, const std::vector<IrBlock>& blocks, DoclingRef parent) {
  for (const IrBlock& block : blocks) {
    if (const auto* p = std::get_if<IrParagraph>(&block)) {
      add_text(d, parent, Layer::body, "paragraph", docling_paragraph_text(*p));
    } else if (const auto* t = std::get_if<IrTable>(&block)) {
      add_docling_table(d, *t, parent, Layer::body);
    }
  }
}

void add_docling_comments(DoclingDocument& d, const std::vector<IrComment>& comments,
                          DoclingRef parent) {
  // Returning early keeps an empty "comments" group out of the output.
  if (comments.empty()) return;
  DoclingRef group = add_docling_group(d, parent, "comments");
  for (const IrComment& c : comments) {
    std::string text;
    // Author "Ann" with text "Check this" gives "Ann: Check this"; without an author the text
    // stands alone, with no leading colon.
    if (!c.author.empty()) {
      text = c.author;
      text += ": ";
    }
    text += c.text;
    add_text(d, group, Layer::body, "footnote", std::move(text));
  }
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Header and footer sections go to the furniture, without their comments.
void add_furniture_section(DoclingDocument& d, const IrSection& section, const char* label) {
  for (const IrBlock& block : section.blocks) {
    if (const auto* p = std::get_if<IrParagraph>(&block)) {
      add_text(d, kFurniture, Layer::furniture, label, docling_paragraph_text(*p));
    } else if (const auto* t = std::get_if<IrTable>(&block)) {
      add_docling_table(d, *t, kFurniture, Layer::furniture);
    }
  }
}

// One branch per document kind decides the grouping: sheets and slides each get a group under the
// body, DOCX sections are sorted by name, and PDF pages put their text directly under the body.
// The result borrows tables from `doc`.
DoclingDocument build(const DocumentIr& doc) {
  switch (doc.kind) {
    case IrKind::Xlsx: {
      DoclingDocument d = new_docling_document("spreadsheet");
      for (const IrSheet& sheet : doc.sheets) {
        DoclingRef group = add_docling_group(d, kBody, sheet.name);
        for (const IrTable& table : sheet.tables) add_docling_table(d, table, group, Layer::body);
        for (const IrFormula& f : sheet.formulas) {
          std::string text = f.cell_ref;
          text += " = ";
          text += f.formula;
          add_text(d, group, Layer::body, "text", std::move(text));
        }
        for (const IrHyperlink& link : sheet.hyperlinks) {
          // A link with neither display nor target would only yield an empty text item.
          if (link.display.empty() && link.target.empty()) continue;
          std::string text;
          if (link.display.empty()) {
            text = link.target;
          } else {
            text = link.display;
            text += " (";
            text += link.target;
            text += ")";
          }
          add_text(d, group, Layer::body, "text", std::move(text));
        }
      }
      return d;
    }
    case IrKind::Pptx: {
      DoclingDocument d = new_docling_document("presentation");
      for (const IrSlide& slide : doc.slides) {
        std::string name = "Slide ";
        // Slide 3 titled "Results" gives the group name "Slide 3 - Results", and the title is
        // added again below as a text item of its own.
        append_json_uint(name, slide.number);
        if (slide.title) {
          name += " - ";
          name += *slide.title;
        }
        DoclingRef group = add_docling_group(d, kBody, std::move(name));
        add_docling_page(d, slide.number);
        if (slide.title) add_text(d, group, Layer::body, "title", *slide.title);
        add_docling_blocks(d, slide.blocks, group);
        if (slide.notes) {
          for (const IrParagraph& p : *slide.notes) {
            add_text(d, group, Layer::body, "text", docling_paragraph_text(p));
          }
        }
        add_docling_comments(d, slide.comments, group);
      }
      return d;
    }
    case IrKind::Docx: {
      DoclingDocument d = new_docling_document("document");
      for (const IrSection& section : doc.sections) {
        // The names are case-sensitive. "header1" matches by prefix and goes to the furniture,
        // while "footnotes" does not start with "footer" and so gets a group of its own.
        if (section.name == "body") {
          add_docling_blocks(d, section.blocks, kBody);
          add_docling_comments(d, section.comments, kBody);
        } else if (starts_with(section.name, "header")) {
          add_furniture_section(d, section, "page_header");
        } else if (starts_with(section.name, "footer")) {
          add_furniture_section(d, section, "page_footer");
        } else {
          DoclingRef group = add_docling_group(d, kBody, section.name);
          add_docling_blocks(d, section.blocks, group);
          add_docling_comments(d, section.comments, group);
        }
      }
      return d;
    }
    case IrKind::Pdf: {
      DoclingDocument d = new_docling_document("document");
      if (!doc.pdf) return d;
      for (const IrPdfPage& page : doc.pdf->pages) {
        // The page is registered before the emptiness test, so a page without text still appears
        // under "pages".
        add_docling_page(d, page.number);
        if (!page.markdown.empty()) add_text(d, kBody, Layer::body, "text", page.markdown);
      }
      return d;
    }
  }
  return new_docling_document("document");
}

// ---- serialisation ----

void write_ref(std::string& out, DoclingRef ref) {
  out += "{\"$ref\":\"#/";
  switch (ref.kind) {
    case DoclingRef::Kind::Body: out += "body"; break;
    case DoclingRef::Kind::Furniture: out += "furniture"; break;
    case DoclingRef::Kind::Group:
      out += "groups/";
      append_json_uint(out, ref.index);
      break;
    case DoclingRef::Kind::Text:
      out += "texts/";
      append_json_uint(out, ref.index);
      break;
    case DoclingRef::Kind::Table:
      out += "tables/";
      append_json_uint(out, ref.index);
      break;
  }
  out += "\"}";
}

void write_refs(std::string& out, const std::vector<DoclingRef>& refs) {
  out.push_back('[');
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (i) out.push_back(',');
    write_ref(out, refs[i]);
  }
  out.push_back(']');
}

const char* layer_name(Layer layer) { return layer == Layer::body ? "body" : "furniture"; }

// A group does not know its own position, so the caller supplies the reference text, such as
// "#/groups/4" or "#/body".
void write_docling_group_json(std::string& out, const DoclingGroup& g, std::string_view self_ref) {
  out += "{\"self_ref\":";
  append_json_string(out, self_ref);
  if (g.parent) {
    out += ",\"parent\":";
    write_ref(out, *g.parent);
  }
  out += ",\"children\":";
  write_refs(out, g.children);
  out += ",\"content_layer\":\"";
  out += layer_name(g.layer);
  out += "\",\"name\":";
  append_json_string(out, g.name);
  out += ",\"label\":\"";
  out += g.label;
  out += "\"}";
}

// "{"self_ref":"#/<kind>/<i>","parent":<ref>,"children":[],"content_layer":"<layer>","
void write_item_head(std::string& out, const char* kind, std::size_t index, DoclingRef parent,
                     Layer layer) {
  // Leaves the object open after a trailing comma: the caller must write at least one more member
  // and the closing brace.
  out += "{\"self_ref\":\"#/";
  out += kind;
  out.push_back('/');
  append_json_uint(out, index);
  out += "\",\"parent\":";
  write_ref(out, parent);
  out += ",\"children\":[],\"content_layer\":\"";
  out += layer_name(layer);
  out += "\",";
}

void write_text_item(std::string& out, const DoclingTextItem& t, std::size_t index) {
  write_item_head(out, "texts", index, t.parent, t.layer);
  out += "\"label\":\"";
  out += t.label;
  out += "\",\"prov\":[],\"orig\":";
  append_json_string(out, t.text);
  out += ",\"text\":";
  append_json_string(out, t.text);
  out.push_back('}');
}

void write_table_item(std::string& out, const DoclingTableItem& item, std::size_t index,
                      std::string& scratch) {
  const IrTable& table = *item.table;
  write_item_head(out, "tables", index, item.parent, item.layer);
  out += "\"label\":\"table\",\"prov\":[],\"data\":{\"table_cells\":[";
  // The cells of all rows form one flat array, so the comma depends on whether any cell came
  // before, not on the column index.
  bool first = true;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& row = table.rows[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!first) out.push_back(',');
      first = false;
      // End offsets are exclusive: the cell at row 1, column 2 spans rows 1 to 2 and columns 2 to
      // 3.
      out += "{\"row_span\":1,\"col_span\":1,\"start_row_offset_idx\":";
      append_json_uint(out, r);
      out += ",\"end_row_offset_idx\":";
      append_json_uint(out, r + 1);
      out += ",\"start_col_offset_idx\":";
      append_json_uint(out, c);
      out += ",\"end_col_offset_idx\":";
      append_json_uint(out, c + 1);
      out += ",\"text\":";
      // The buffer is shared by all cells of all tables to save allocations; without clearing, a
      // cell would repeat the text of those before it.
      scratch.clear();
      const auto& paragraphs = row[c].content;
      for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (p) scratch.push_back('\n');
        append_paragraph_text(scratch, paragraphs[p]);
      }
      append_json_string(out, scratch);
      out += ",\"column_header\":";
      out += r == 0 ? "true" : "false";
      out += ",\"row_header\":false,\"row_section\":false}";
    }
  }
  out += "],\"num_rows\":";
  append_json_uint(out, table.rows.size());
  out += ",\"num_cols\":";
  // The first row sets the column count; the header list is consulted only when there are no rows.
  append_json_uint(out, table.rows.empty() ? table.headers.size() : table.rows[0].size());
  // Closes "data", so that "captions" becomes a member of the table item itself.
  out.push_back('}');
  if (item.caption) {
    out += ",\"captions\":[";
    write_ref(out, *item.caption);
    out.push_back(']');
  }
  out.push_back('}');
}

std::string serialise(const DoclingDocument& d) {
  std::string out;
  out.reserve(128);
  out += "{\"schema_name\":\"DoclingDocument\",\"version\":\"1.9.0\",\"name\":\"";
  out += d.name;
  out += "\",\"furniture\":";
  write_docling_group_json(out, d.furniture, "#/furniture");
  out += ",\"body\":";
  write_docling_group_json(out, d.body, "#/body");
  out += ",\"groups\":[";
  std::string self_ref;
  for (std::size_t i = 0; i < d.groups.size(); ++i) {
    if (i) out.push_back(',');
    self_ref = "#/groups/";
    append_json_uint(self_ref, i);
    write_docling_group_json(out, d.groups[i], self_ref);
  }
  out += "],\"texts\":[";
  for (std::size_t i = 0; i < d.texts.size(); ++i) {
    if (i) out.push_back(',');
    write_text_item(out, d.texts[i], i);
  }
  out += "],\"pictures\":[],\"tables\":[";
  std::string scratch;
  for (std::size_t i = 0; i < d.tables.size(); ++i) {
    if (i) out.push_back(',');
    write_table_item(out, d.tables[i], i, scratch);
  }
  out += "],\"key_value_items\":[],\"pages\":{";
  bool first = true;
  for (const auto& [key, number] : d.pages) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, key);
    // The size is a fixed zero because only page numbers are kept.
    out += ":{\"size\":{\"width\":0.0,\"height\":0.0},\"page_no\":";
    append_json_uint(out, number);
    out.push_back('}');
  }
  out += "}}";
  return out;
}

}  // namespace

// The built document is a temporary that lives until serialise() returns, and `doc` outlives it,
// so the borrowed table pointers stay valid throughout.
std::string write_docling_json(const DocumentIr& doc) { return serialise(build(doc)); }

}  // namespace tarnwick::core
