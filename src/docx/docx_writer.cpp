/*
 * Builds the parts of the package as strings and then packs them. The document markup is assembled
 * front to back, and each link met on the way pushes a relationship onto one list, numbered by one
 * counter that paragraphs and table cells share. The comments part takes the next number after the
 * links, so ids stay unique within the main part's relationships. That list can be written only
 * once the body and the comments are done, which is why the packing comes last.
 */
#include "docx/docx_writer.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "opc/package_writer.hpp"
#include "opc/xml_chars.hpp"
#include "opc/xml_escape.hpp"

namespace tarnwick::docx {

namespace {

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kRelHyperlink =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
constexpr std::string_view kRelComments =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
constexpr std::string_view kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kSeparator =
    R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="auto"/></w:pBdr></w:pPr></w:p>)";
// Opens w:tbl without closing it; write_table adds the grid, the rows and the end tag. The
// automatic width leaves the sizing to the word processor, as the grid columns carry no widths.
constexpr std::string_view kTableOpen =
    R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>)";

using opc::xml_chars;

// Characters that XML cannot carry are dropped before escaping, in text and attributes alike,
// because not even a character reference would make them legal.
void append_text(std::string& out, std::string_view s) { opc::append_xml_text(out, xml_chars(s)); }
void append_attr(std::string& out, std::string_view s) { opc::append_xml_attr(out, xml_chars(s)); }

// Gives the current number and moves on: a counter of 1 yields "rId1" and is left at 2.
std::string rel_id(std::uint64_t& counter) { return "rId" + std::to_string(counter++); }

// Comment ids go into w:id, a decimal number, but ids from Markdown may be
// any text. Decimal ids are kept; ids of the form "c{number}", which the DOCX
// reader gives, keep their number, so that a document read and written again
// keeps its ids; anything else (or a number used twice) is renumbered from 0.
std::vector<std::string> comment_ids(const std::vector<core::IrComment>& comments) {
  // Accepts all ids or none, since mixing kept and new numbers could make two comments collide.
  // One id without the prefix, without digits, with more than nine digits or with a repeated
  // number rejects the whole list. By then `out` may be partly filled, so the caller clears it
  // before the next attempt. Nine digits also keep each value within a signed 32-bit integer.
  auto numbers_with_prefix = [&](std::string_view prefix, std::vector<std::string>& out) {
    std::unordered_set<std::string> seen;
    for (const core::IrComment& c : comments) {
      std::string_view id = c.id;
      if (id.substr(0, prefix.size()) != prefix) return false;
      id.remove_prefix(prefix.size());
      if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
      }
      // "07" and "7" are the same number.
      std::size_t zeros = std::min(id.find_first_not_of('0'), id.size() - 1);
      // For an all-zero id the search finds nothing, and the minimum keeps its last digit: "00" is
      // compared as "0". Only the comparison strips zeros; the id is written as it came.
      if (!seen.insert(std::string(id.substr(zeros))).second) return false;
      out.emplace_back(id);
    }
    return true;
  };
  std::vector<std::string> ids;
  if (numbers_with_prefix("", ids)) return ids;
  ids.clear();
  if (numbers_with_prefix("c", ids)) return ids;
  ids.clear();
  // Ids "c1" and "note" end here: the empty prefix fails on "c1", the prefix "c" fails on "note",
  // and both are numbered anew as "0" and "1".
  for (std::size_t i = 0; i < comments.size(); ++i) ids.push_back(std::to_string(i));
  return ids;
}

void write_table(std::string& body, const core::IrTable& table,
                 std::vector<opc::Relationship>& rels, std::uint64_t& counter) {
  if (table.caption) {
    body += R"(<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr><w:r><w:t xml:space="preserve">)";
    append_text(body, *table.caption);
    body += "</w:t></w:r></w:p>";
  }
  // The header count sets the width even when the headers are synthetic and stay unwritten. The
  // rows are measured only when there are no headers at all.
  std::size_t width = table.headers.size();
  if (width == 0) {
    for (const auto& row : table.rows) width = std::max(width, row.size());
  }
  // A table without a row (or without a cell) is damage to a word processor,
  // so then only the caption stands.
  bool header_row = !table.synthetic_headers && !table.headers.empty();
  if (width == 0 || (!header_row && table.rows.empty())) return;
  body += kTableOpen;
  body += "<w:tblGrid>";
  for (std::size_t i = 0; i < width; ++i) body += "<w:gridCol/>";
  body += "</w:tblGrid>";
  if (header_row) {
    body += "<w:tr>";
    for (const std::string& h : table.headers) {
      body += R"(<w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">)";
      append_text(body, h);
      body += "</w:t></w:r></w:p></w:tc>";
    }
    body += "</w:tr>";
  }
  for (const auto& row : table.rows) {
    body += "<w:tr>";
    for (const core::IrCell& cell : row) {
      body += "<w:tc>";
      // A table cell must hold at least one paragraph, so a cell without content gets an empty
      // one.
      if (cell.content.empty()) body += "<w:p/>";
      for (const core::IrParagraph& p : cell.content) write_docx_runs(body, p, rels, counter);
      body += "</w:tc>";
    }
    // Fills a short row up to the grid: with a width of 3, a row of one cell gets two empty cells.
    for (std::size_t i = row.size(); i < width; ++i) body += "<w:tc><w:p/></w:tc>";
    body += "</w:tr>";
  }
  body += "</w:tbl>";
}

}  // namespace

void write_docx_runs(std::string& out, const core::IrParagraph& paragraph,
                     std::vector<opc::Relationship>& rels, std::uint64_t& counter) {
  out += "<w:p>";
  for (const core::IrInline& in : paragraph.inlines) {
    if (const auto* text = std::get_if<std::string>(&in)) {
      out += R"(<w:r><w:t xml:space="preserve">)";
      append_text(out, *text);
      out += "</w:t></w:r>";
      continue;
    }
    // Whatever is not plain text is taken as a link; std::get throws if the inline holds anything
    // else.
    const auto& link = *std::get<core::IrHyperlinkBox>(in);
    std::string id = rel_id(counter);
    // The target goes into the relationships part, and the markup below refers to it by id alone,
    // so both must use the same id. The target is filtered here but not escaped.
    rels.push_back({id, std::string(kRelHyperlink), xml_chars(link.target), "External"});
    out += R"(<w:hyperlink r:id=")";
    out += id;
    out += R"("><w:r><w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr><w:t xml:space="preserve">)";
    append_text(out, link.display);
    out += "</w:t></w:r></w:hyperlink>";
  }
  out += "</w:p>";
}

Result<std::string, core::DocxError> write_docx_document(const core::DocumentIr& ir) {
  // Declared at function level because `section` may point to it until the end, when the document
  // has no sections.
  const core::IrSection empty;
  const core::IrSection* section = ir.sections.empty() ? &empty : &ir.sections.front();
  for (const core::IrSection& s : ir.sections) {
    if (s.name == "body") {
      section = &s;
      break;
    }
  }
  const std::vector<core::IrComment>& comments = section->comments;
  std::vector<std::string> ids = comment_ids(comments);

  std::vector<opc::Relationship> rels;
  std::uint64_t counter = 1;
  std::string doc;
  doc += kDecl;
  doc += R"(<w:document xmlns:w=")";
  doc += kNsW;
  doc += R"(" xmlns:r=")";
  doc += kNsR;
  doc += R"("><w:body>)";
  // Each comment is anchored to the whole body: all ranges open before the first block and close
  // after the last one.
  for (const std::string& id : ids) {
    doc += R"(<w:commentRangeStart w:id=")";
    append_attr(doc, id);
    doc += R"("/>)";
  }
  // Comments without blocks need no filler, since the paragraph with their references, written
  // below, already gives the body one.
  if (comments.empty() && section->blocks.empty()) doc += "<w:p/>";
  for (const core::IrBlock& block : section->blocks) {
    if (const auto* p = std::get_if<core::IrParagraph>(&block)) {
      write_docx_runs(doc, *p, rels, counter);
    } else if (const auto* t = std::get_if<core::IrTable>(&block)) {
      write_table(doc, *t, rels, counter);
    } else {
      doc += kSeparator;
    }
  }
  if (!comments.empty()) {
    for (const std::string& id : ids) {
      doc += R"(<w:commentRangeEnd w:id=")";
      append_attr(doc, id);
      doc += R"("/>)";
    }
    // A comment reference has to sit in a run, so all of them share one extra paragraph after the
    // ranges have closed.
    doc += "<w:p>";
    for (const std::string& id : ids) {
      doc += R"(<w:r><w:commentReference w:id=")";
      append_attr(doc, id);
      doc += R"("/></w:r>)";
    }
    doc += "</w:p>";
  }
  doc += "<w:sectPr/></w:body></w:document>";

  std::string comments_part;
  if (!comments.empty()) {
    // With two links in the body, which took rId1 and rId2, the comments part gets rId3. The
    // target is relative to the folder of word/document.xml, and unlike a link it has no
    // "External" mode.
    rels.push_back({rel_id(counter), std::string(kRelComments), "comments.xml", std::nullopt});
    comments_part += kDecl;
    comments_part += R"(<w:comments xmlns:w=")";
    comments_part += kNsW;
    comments_part += R"(">)";
    // `ids` runs parallel to `comments`, so ids[i] is the number that the ranges and the reference
    // in the body already use.
    for (std::size_t i = 0; i < comments.size(); ++i) {
      comments_part += R"(<w:comment w:id=")";
      append_attr(comments_part, ids[i]);
      comments_part += R"(" w:author=")";
      append_attr(comments_part, comments[i].author);
      comments_part += R"("><w:p><w:r><w:t xml:space="preserve">)";
      append_text(comments_part, comments[i].text);
      comments_part += "</w:t></w:r></w:p></w:comment>";
    }
    comments_part += "</w:comments>";
  }

  opc::PackageWriter w = opc::new_package_writer();
  opc::add_default_content_type(w, "rels", "application/vnd.openxmlformats-package.relationships+xml");
  opc::add_default_content_type(w, "xml", "application/xml");
  opc::add_override_content_type(
      w, "/word/document.xml",
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  // Any failing step returns its error at once and the writer is dropped with the function, so no
  // partial package gets out.
  TW_TRY(opc::write_zip_entry(w, "word/document.xml", doc));
  if (!comments.empty()) {
    opc::add_override_content_type(
        w, "/word/comments.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml");
    TW_TRY(opc::write_zip_entry(w, "word/comments.xml", comments_part));
  }
  TW_TRY(opc::write_part_rels(w, "word/document.xml", rels));
  // This rId1 cannot clash with a link's rId1, because ids are scoped to one relationships part
  // and the package has its own.
  opc::add_package_relationship(
      w, {"rId1", std::string(kRelOfficeDocument), "word/document.xml", std::nullopt});
  TW_TRY_ASSIGN(std::string bytes, opc::finish_package(std::move(w)));
  return bytes;
}

}  // namespace tarnwick::docx
