/*
 * Drives the reading of a package from its bytes to the document IR. The comments are loaded first
 * because each story parse looks up its anchors in that map. Every story then takes the same path
 * through read_story: part text, link targets, parse, and shaping into a section. Two running
 * totals are passed along from story to story, and the first error ends the whole extraction.
 */
#include "docx/extract.hpp"

#include <algorithm>
#include <utility>

#include "core/document_properties.hpp"
#include "core/ir_json.hpp"
#include "core/text.hpp"
#include "docx/body_parser.hpp"
#include "docx/comments.hpp"
#include "opc/relationships.hpp"
#include "opc/xml_events.hpp"

namespace tarnwick::docx {

namespace {

using core::DocxError;

constexpr std::string_view kHyperlinkRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// Holds one paragraph with one empty text, not an empty list, so an empty cell still has a
// paragraph and an inline to visit.
core::IrCell empty_cell() {
  core::IrCell cell;
  cell.content.emplace_back();
  cell.content.back().inlines.emplace_back(std::string());
  return cell;
}

Result<core::IrTable, DocxError> table_to_ir(DocxTable table, std::uint64_t& document_cells) {
  std::size_t width = 0;
  for (const auto& row : table.rows) width = std::max(width, row.size());
  std::size_t row_count = table.rows.size();
  // No row has a cell, so the table is given one column and an extra row. A table without any rows
  // thus becomes 1 by 1.
  if (width == 0) {
    width = 1;
    ++row_count;
  }
  // Checked before padding allocates anything.
  const std::uint64_t cells = static_cast<std::uint64_t>(row_count) * width;
  // The product is taken in 64 bits. One row of 100,000 cells and 100,000 rows of one cell make
  // 100,001 x 100,000 = 10,000,100,000 cells, which is refused here before any row is built.
  if (cells > kMaxTableCells) {
    return unexpected(DocxError::xml(table_limit_message(cells, kMaxTableCells)));
  }
  // The total carries on across tables and parts through the reference. Four tables of 1,000,000
  // cells reach the limit of 4,000,000 exactly and pass; a fifth fails.
  document_cells += cells;
  if (document_cells > kMaxDocumentTableCells) {
    return unexpected(DocxError::xml(table_limit_message(document_cells, kMaxDocumentTableCells)));
  }
  core::IrTable out;
  out.rows.reserve(row_count);
  for (auto& row : table.rows) {
    std::vector<core::IrCell> cells_out;
    cells_out.reserve(width);
    for (auto& cell : row) {
      if (cell.paragraphs.empty()) {
        cells_out.push_back(empty_cell());
      } else {
        cells_out.push_back(core::IrCell{std::move(cell.paragraphs)});
      }
    }
    while (cells_out.size() < width) cells_out.push_back(empty_cell());
    out.rows.push_back(std::move(cells_out));
  }
  // True only when no row had a cell, the one case in which row_count was raised above the number
  // of parsed rows.
  if (out.rows.size() < row_count) out.rows.push_back({empty_cell()});
  // The names are made up, and the flag says so: the DOCX writer then leaves them out, and the
  // table's own first row stays an ordinary row.
  out.headers = core::default_column_names(width);
  out.synthetic_headers = true;
  return out;
}

// Reads one story part into a section; nullopt when the part is absent.
Result<std::optional<core::IrSection>, DocxError> read_story(opc::OpcPackage& pkg,
                                                             const std::string& part,
                                                             std::string name,
                                                             const DocxCommentMap& comments,
                                                             DocxReadBudget& budget,
                                                             std::uint64_t& document_cells) {
  TW_TRY_ASSIGN(std::optional<std::string> text, opc::read_part_text(pkg, part));
  if (!text) return std::optional<core::IrSection>();
  // Relationship ids are unique only within their part, so the targets are read anew for each one:
  // "rId1" in a header may differ from "rId1" in the body.
  TW_TRY_ASSIGN(HyperlinkTargets targets, read_hyperlink_targets(pkg, part));
  TW_TRY_ASSIGN(DocxStory story, parse_docx_body(*text, targets, comments, budget));
  // The parser borrowed the text for its call only, so the XML can be freed before the tables are
  // padded.
  text.reset();
  TW_TRY_ASSIGN(core::IrSection section,
                story_to_section(std::move(name), std::move(story), document_cells));
  return std::optional<core::IrSection>(std::move(section));
}

}  // namespace

std::string section_name_from_part(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
  static constexpr std::string_view kXml = ".xml";
  // The size is tested first because the subtraction would wrap around for a name shorter than
  // ".xml". "word/a.xml.xml" gives "a", and a file named just ".xml" gives an empty name.
  while (name.size() >= kXml.size() && name.substr(name.size() - kXml.size()) == kXml) {
    name.remove_suffix(kXml.size());
  }
  return std::string(name);
}

Result<core::IrSection, DocxError> story_to_section(std::string name, DocxStory story,
                                                    std::uint64_t& document_cells) {
  core::IrSection section;
  section.name = std::move(name);
  section.blocks.reserve(story.blocks.size());
  for (DocxBlock& block : story.blocks) {
    if (auto* para = std::get_if<core::IrParagraph>(&block)) {
      section.blocks.emplace_back(std::move(*para));
    } else {
      // DocxBlock has two alternatives, so whatever is no paragraph is a table and std::get finds
      // it.
      TW_TRY_ASSIGN(core::IrTable table,
                    table_to_ir(std::move(std::get<DocxTable>(block)), document_cells));
      section.blocks.emplace_back(std::move(table));
    }
  }
  section.comments = std::move(story.comments);
  return section;
}

Result<HyperlinkTargets, DocxError> read_hyperlink_targets(opc::OpcPackage& pkg,
                                                          std::string_view part) {
  TW_TRY_ASSIGN(std::vector<opc::Relationship> rels, opc::read_relationships(pkg, part));
  HyperlinkTargets targets;
  for (const opc::Relationship& rel : rels) {
    if (!opc::is_external(rel)) continue;
    // Other external relationships, such as linked images, pass the first test, so the type must
    // match as well. A repeated id keeps the later target.
    if (rel.rel_type != kHyperlinkRelType) continue;
    targets.insert_or_assign(rel.id, opc::resolve_target(part, rel));
  }
  return targets;
}

Result<DocxCommentMap, DocxError> read_docx_comments(opc::OpcPackage& pkg) {
  TW_TRY_ASSIGN(std::optional<std::string> text, opc::read_part_text(pkg, "word/comments.xml"));
  if (!text) return DocxCommentMap();
  return parse_docx_comments(*text);
}

Result<core::DocumentIr, DocxError> extract_docx(std::span<const std::byte> content) {
  TW_TRY_ASSIGN(opc::OpcPackage pkg, opc::open_package(content));
  TW_TRY_ASSIGN(DocxCommentMap comments, read_docx_comments(pkg));
  core::DocumentIr doc;
  doc.kind = core::IrKind::Docx;
  // Counts cells after padding, while `budget` counts what the parser meets. Both live outside the
  // per-part calls so that their limits cover the whole document.
  std::uint64_t document_cells = 0;
  DocxReadBudget budget;
  // An absent part adds no section and is no error, and this holds for the main document too.
  auto add = [&](const std::string& part, std::string name) -> Result<void, DocxError> {
    TW_TRY_ASSIGN(std::optional<core::IrSection> section,
                  read_story(pkg, part, std::move(name), comments, budget, document_cells));
    if (section) doc.sections.push_back(std::move(*section));
    return {};
  };
  TW_TRY(add("word/document.xml", "body"));
  // All headers come before all footers, as each prefix is listed on its own.
  for (const char* prefix : {"word/header", "word/footer"}) {
    for (const std::string& part : opc::part_names_with_prefix(pkg, prefix)) {
      TW_TRY(add(part, section_name_from_part(part)));
    }
  }
  TW_TRY(add("word/footnotes.xml", "footnotes"));
  TW_TRY(add("word/endnotes.xml", "endnotes"));
  TW_TRY_ASSIGN(doc.properties, core::read_document_properties(pkg));
  return doc;
}

Result<std::string, DocxError> docx_ir_json(std::span<const std::byte> content) {
  TW_TRY_ASSIGN(core::DocumentIr doc, extract_docx(content));
  return core::write_ir_json(doc);
}

}  // namespace tarnwick::docx
