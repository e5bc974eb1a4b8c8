#include "pptx/pptx_writer.hpp"

#include <string_view>
#include <utility>

#include "core/text.hpp"
#include "opc/package_writer.hpp"
#include "opc/xml_chars.hpp"
#include "opc/xml_escape.hpp"

namespace tarnwick::pptx {

namespace {

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kNamespaces =
    R"( xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
constexpr std::string_view kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kGroup =
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)";
constexpr std::string_view kMasterBody =
    R"(><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:effectLst/></p:bgPr></p:bg><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>)";
constexpr std::string_view kLayoutBody =
    R"( type="blank"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld></p:sldLayout>)";
constexpr std::string_view kMasterEntry = "ppt/slideMasters/slideMaster1.xml";
constexpr std::string_view kLayoutEntry = "ppt/slideLayouts/slideLayout1.xml";
constexpr std::string_view kCtPrefix = "application/vnd.openxmlformats-officedocument.presentationml.";

using opc::xml_chars;

void append_text(std::string& out, std::string_view s) { opc::append_xml_text(out, xml_chars(s)); }

std::string rel_id(std::uint64_t& counter) { return "rId" + std::to_string(counter++); }

// Inline texts concatenated, a link giving its display text.
std::string paragraph_text(const core::IrParagraph& p) {
  std::string out;
  for (const core::IrInline& in : p.inlines) {
    if (const auto* t = std::get_if<std::string>(&in)) {
      out += *t;
    } else {
      out += std::get<core::IrHyperlinkBox>(in)->display;
    }
  }
  return out;
}

void plain_paragraph(std::string& out, std::string_view text, bool bold) {
  out += bold ? R"(<a:p><a:r><a:rPr lang="en-US" b="1"/><a:t>)" : R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>)";
  append_text(out, text);
  out += "</a:t></a:r></a:p>";
}

void write_table(std::string& out, const core::IrTable& table) {
  if (table.caption) plain_paragraph(out, *table.caption, true);
  if (!table.headers.empty() && !table.synthetic_headers) {
    std::string joined;
    for (std::size_t i = 0; i < table.headers.size(); ++i) {
      if (i > 0) joined += " | ";
      joined += table.headers[i];
    }
    plain_paragraph(out, joined, true);
  }
  for (const auto& row : table.rows) {
    std::string joined;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) joined += " | ";
      const auto& content = row[i].content;
      for (std::size_t k = 0; k < content.size(); ++k) {
        if (k > 0) joined += ' ';
        joined += paragraph_text(content[k]);
      }
    }
    plain_paragraph(out, joined, false);
  }
}

}  // namespace

core::ExtractError slide_index_error() {
  return core::ExtractError::xml("slide index does not fit in u32");
}

void write_pptx_paragraph(std::string& out, const core::IrParagraph& paragraph,
                          std::vector<opc::Relationship>& rels, std::uint64_t& counter) {
  out += "<a:p>";
  for (const core::IrInline& in : paragraph.inlines) {
    if (const auto* text = std::get_if<std::string>(&in)) {
      out += R"(<a:r><a:rPr lang="en-US" dirty="0"/><a:t>)";
      append_text(out, *text);
      out += "</a:t></a:r>";
      continue;
    }
    const auto& link = *std::get<core::IrHyperlinkBox>(in);
    std::string id = rel_id(counter);
    rels.push_back({id, std::string(kRelBase) + "hyperlink", xml_chars(link.target), "External"});
    out += R"(<a:r><a:rPr lang="en-US" dirty="0" u="sng"><a:hlinkClick r:id=")";
    opc::append_xml_attr(out, id);
    out += R"("/></a:rPr><a:t>)";
    append_text(out, link.display);
    out += "</a:t></a:r>";
  }
  out += "</a:p>";
}

const core::IrBlock* next_content_block(ContentBlockCursor& cursor, const core::IrSlide& slide) {
  if (cursor.next == 0 && !slide.blocks.empty() && slide.title) {
    const auto* p = std::get_if<core::IrParagraph>(&slide.blocks.front());
    if (p && core::trim_unicode_white_space(paragraph_text(*p)) ==
                 core::trim_unicode_white_space(*slide.title)) {
      cursor.next = 1;
    }
  }
  if (cursor.next >= slide.blocks.size()) return nullptr;
  return &slide.blocks[cursor.next++];
}

Result<std::string, core::ExtractError> write_pptx_presentation(const core::DocumentIr& ir) {
  opc::PackageWriter w = opc::new_package_writer();
  opc::add_default_content_type(w, "rels", "application/vnd.openxmlformats-package.relationships+xml");
  opc::add_default_content_type(w, "xml", "application/xml");
  opc::add_override_content_type(w, "/ppt/presentation.xml",
                                 std::string(kCtPrefix) + "presentation.main+xml");

  // The fixed master and layout: declaration, root start tag with the three
  // namespaces, then the fixed rest of the part.
  auto add_fixed_part = [&](std::string_view entry, std::string_view root, std::string_view rest,
                            std::string_view type) -> Result<void, opc::OpcError> {
    std::string text;
    text += kDecl;
    text += root;
    text += kNamespaces;
    text += rest;
    TW_TRY(opc::write_zip_entry(w, entry, text));
    opc::add_override_content_type(w, "/" + std::string(entry),
                                   std::string(kCtPrefix) + std::string(type));
    return {};
  };
  TW_TRY(add_fixed_part(kMasterEntry, "<p:sldMaster", kMasterBody, "slideMaster+xml"));
  TW_TRY(add_fixed_part(kLayoutEntry, "<p:sldLayout", kLayoutBody, "slideLayout+xml"));
  std::string part;
  TW_TRY(opc::write_part_rels(w, kMasterEntry,
                              {{"rId1", std::string(kRelBase) + "slideLayout",
                                "../slideLayouts/slideLayout1.xml", std::nullopt}}));
  TW_TRY(opc::write_part_rels(w, kLayoutEntry,
                              {{"rId1", std::string(kRelBase) + "slideMaster",
                                "../slideMasters/slideMaster1.xml", std::nullopt}}));

  std::vector<opc::Relationship> pres_rels{
      {"rId1", std::string(kRelBase) + "slideMaster", "slideMasters/slideMaster1.xml", std::nullopt}};
  std::uint64_t pres_counter = 2;
  std::string slide_ids;

  for (std::size_t index = 0; index < ir.slides.size(); ++index) {
    const core::IrSlide& slide = ir.slides[index];
    const std::uint64_t n = index + 1;
    if (n > 0xFFFFFFFFu) return unexpected(slide_index_error());
    const std::string num = std::to_string(n);
    const std::string entry = "ppt/slides/slide" + num + ".xml";

    std::string shapes;
    std::uint32_t shape_id = 2;
    std::vector<opc::Relationship> links;
    std::uint64_t counter = 2;
    if (slide.title) {
      std::string id = std::to_string(shape_id);
      shapes += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Title )" + id +
                R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="457200" y="274638"/><a:ext cx="8229600" cy="1143000"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>)";
      append_text(shapes, *slide.title);
      shapes += "</a:t></a:r></a:p></p:txBody></p:sp>";
      ++shape_id;
    }
    std::string body;
    bool any_block = false;
    ContentBlockCursor cursor;
    while (const core::IrBlock* block = next_content_block(cursor, slide)) {
      any_block = true;
      if (const auto* p = std::get_if<core::IrParagraph>(block)) {
        write_pptx_paragraph(body, *p, links, counter);
      } else if (const auto* t = std::get_if<core::IrTable>(block)) {
        write_table(body, *t);
      } else {
        body += R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>---</a:t></a:r></a:p>)";
      }
    }
    if (any_block) {
      std::string id = std::to_string(shape_id);
      shapes += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Content )" + id +
                R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph idx="1"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="457200" y="1600200"/><a:ext cx="8229600" cy="4525963"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>)";
      shapes += body;
      shapes += "</p:txBody></p:sp>";
    }
    part.clear();
    part += kDecl;
    part += "<p:sld";
    part += kNamespaces;
    part += "><p:cSld><p:spTree>";
    part += kGroup;
    part += shapes;
    part += "</p:spTree></p:cSld></p:sld>";
    opc::add_override_content_type(w, "/" + entry, std::string(kCtPrefix) + "slide+xml");
    TW_TRY(opc::write_zip_entry(w, entry, part));

    std::vector<opc::Relationship> slide_rels{{"rId1", std::string(kRelBase) + "slideLayout",
                                               "../slideLayouts/slideLayout1.xml", std::nullopt}};
    if (slide.notes && !slide.notes->empty()) {
      const std::string notes_entry = "ppt/notesSlides/notesSlide" + num + ".xml";
      std::vector<opc::Relationship> notes_links;
      std::uint64_t notes_counter = 1;
      std::string paragraphs;
      for (const core::IrParagraph& p : *slide.notes) {
        write_pptx_paragraph(paragraphs, p, notes_links, notes_counter);
      }
      part.clear();
      part += kDecl;
      part += "<p:notes";
      part += kNamespaces;
      part += "><p:cSld><p:spTree>";
      part += kGroup;
      part += R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Notes Placeholder"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>)";
      part += paragraphs;
      part += "</p:txBody></p:sp></p:spTree></p:cSld></p:notes>";
      opc::add_override_content_type(w, "/" + notes_entry, std::string(kCtPrefix) + "notesSlide+xml");
      TW_TRY(opc::write_zip_entry(w, notes_entry, part));
      TW_TRY(opc::write_part_rels(w, notes_entry, notes_links));
      slide_rels.push_back({rel_id(counter), std::string(kRelBase) + "notesSlide",
                            "../notesSlides/notesSlide" + num + ".xml", std::nullopt});
    }
    for (opc::Relationship& link : links) slide_rels.push_back(std::move(link));
    TW_TRY(opc::write_part_rels(w, entry, slide_rels));

    std::string pres_id = rel_id(pres_counter);
    pres_rels.push_back({pres_id, std::string(kRelBase) + "slide", "slides/slide" + num + ".xml",
                         std::nullopt});
    slide_ids += R"(<p:sldId id=")" + std::to_string(255 + n) + R"(" r:id=")" + pres_id + R"("/>)";
  }

  part.clear();
  part += kDecl;
  part += "<p:presentation";
  part += kNamespaces;
  part += R"(><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst>)";
  part += slide_ids;
  part += R"(</p:sldIdLst><p:sldSz cx="9144000" cy="5143500" type="custom"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>)";
  TW_TRY(opc::write_zip_entry(w, "ppt/presentation.xml", part));
  TW_TRY(opc::write_part_rels(w, "ppt/presentation.xml", pres_rels));
  opc::add_package_relationship(
      w, {"rId1", std::string(kRelBase) + "officeDocument", "ppt/presentation.xml", std::nullopt});
  TW_TRY_ASSIGN(std::string bytes, opc::finish_package(std::move(w)));
  return bytes;
}

}  // namespace tarnwick::pptx
