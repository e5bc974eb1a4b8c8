/*
 * Writes a DocumentIr as a PPTX package with one fixed slide master and one blank layout. Each
 * slide becomes a part with at most two text boxes, a title and a body, into which paragraphs,
 * flattened tables and separators are written as text. While the body text is built, a TextFit
 * records every paragraph, and its estimate sets the font scale of the box. Links are collected
 * beside the text, because their relationship ids stand in the slide XML and must reappear in the
 * relationships written for that same part. The presentation part comes after the slides, once
 * their ids are known, and finishing the package is the last step.
 */
#include "pptx/pptx_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "opc/package_writer.hpp"
#include "opc/xml_chars.hpp"
#include "opc/xml_escape.hpp"

namespace tarnwick::pptx {

namespace {

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Starts with a space because it is appended straight after an unclosed root tag such as "<p:sld";
// whatever follows must close that tag.
constexpr std::string_view kNamespaces =
    R"( xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
constexpr std::string_view kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The root group of a shape tree takes shape id 1, which is why the shapes on slides and notes are
// numbered from 2.
constexpr std::string_view kGroup =
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)";
// Begins with the ">" that closes the root tag. Its layout reference uses rId1, so the
// relationships written for the master must give the layout that id.
constexpr std::string_view kMasterBody =
    R"(><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:effectLst/></p:bgPr></p:bg><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>)";
constexpr std::string_view kLayoutBody =
    R"( type="blank"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld></p:sldLayout>)";
// Entry names have no leading slash; one is added where the same part is named in the content
// types.
constexpr std::string_view kMasterEntry = "ppt/slideMasters/slideMaster1.xml";
constexpr std::string_view kLayoutEntry = "ppt/slideLayouts/slideLayout1.xml";
constexpr std::string_view kCtPrefix = "application/vnd.openxmlformats-officedocument.presentationml.";

using opc::xml_chars;

void append_text(std::string& out, std::string_view s) { opc::append_xml_text(out, xml_chars(s)); }

// Returns the current number and then advances, so a counter holds the next free id. Ids need to
// be unique only within one part, hence a separate counter for the presentation, each slide and
// each notes slide.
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

// Slide geometry in EMU. The boxes stay inside the 16:9 slide: the body
// runs from below the title to a bottom margin as wide as the title's top one.
constexpr std::int64_t kSlideWidth = 9144000;
constexpr std::int64_t kSlideHeight = 5143500;
constexpr std::int64_t kBoxX = 457200;
constexpr std::int64_t kBoxWidth = kSlideWidth - 2 * kBoxX;
constexpr std::int64_t kTitleY = 274638;
constexpr std::int64_t kTitleHeight = 1143000;
constexpr std::int64_t kBodyY = 1600200;
// 5143500 - 1600200 - 274638 = 3268662 EMU.
constexpr std::int64_t kBodyHeight = kSlideHeight - kBodyY - kTitleY;

// Rough text fitting: how much a box's text must shrink so that it stays in
// the box. The text is 18 pt (no text styles are written), an average glyph
// half an em wide, a line 1.2 em high, inside the default insets of 0.1 in
// left and right and 0.05 in top and bottom. Office programs refit the text
// themselves when it is edited; the scale written here is what they show first.
class TextFit {
 public:
  // One paragraph of `text` (wide East Asian characters count twice).
  void add(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      // Skips UTF-8 continuation bytes, so each character is counted once, at its lead byte.
      if ((b & 0xC0) == 0x80) continue;
      // The lead byte alone decides: "a" and "é" count 1, a Hangul syllable counts 2. Characters
      // of four bytes start at 0xF0 and count 1.
      units += b >= 0xE3 && b <= 0xED ? 2 : 1;  // U+3000 to U+DFFF: CJK and Hangul
    }
    paragraphs_.push_back(units);
  }

  // The font scale in thousandths of a percent (100000 = no shrinking).
  std::int64_t font_scale(std::int64_t box_height) const {
    constexpr double kEmuPerPt = 12700.0;
    constexpr double kFontPt = 18.0;
    const double width_pt = (kBoxWidth - 2 * 91440) / kEmuPerPt;
    const double height_pt = (box_height - 2 * 45720) / kEmuPerPt;
    // Tries scales from large to small and takes the first that fits. For the title box, 633.6 pt
    // wide and 82.8 pt high inside the insets, a line holds 70.4 units at full size. A title of
    // 212 units needs 4 lines, 86.4 pt, and does not fit; at 97.5 % a line holds 72.2 units, 3
    // lines are enough, and the result is 97500.
    for (int step = 0; step <= 30; ++step) {
      const double scale = 1.0 - 0.025 * step;  // 100 % down to 25 %
      const double spacing = step == 0 ? 1.0 : 0.9;  // with 10 % less line spacing
      const double per_line = width_pt / (kFontPt * scale * 0.5);
      double lines = 0;
      for (std::size_t units : paragraphs_) {
        // An empty paragraph still takes up one line. Rounding up per paragraph matters, since
        // each starts on a new line however short the one before it was.
        lines += std::max(1.0, std::ceil(static_cast<double>(units) / per_line));
      }
      if (lines * kFontPt * scale * 1.2 * spacing <= height_pt) {
        // Adding 0.5 rounds to the nearest integer, so a product that lands just below 97500 is
        // not cut to 97499.
        return static_cast<std::int64_t>(scale * 100000.0 + 0.5);
      }
    }
    // The floor of 25 % is returned even when the text still overflows at that size.
    return 25000;
  }

 private:
  std::vector<std::size_t> paragraphs_;
};

// The body properties of a box: text shrinks on overflow, by the estimated
// scale from the start.
std::string body_properties(const TextFit& fit, std::int64_t box_height) {
  const std::int64_t scale = fit.font_scale(box_height);
  // Full size is written without attributes. Any smaller scale goes with lnSpcReduction 10000, the
  // same 10 % that font_scale assumes from its second step on; the two must change together.
  if (scale >= 100000) return "<a:bodyPr><a:normAutofit/></a:bodyPr>";
  return R"(<a:bodyPr><a:normAutofit fontScale=")" + std::to_string(scale) +
         R"(" lnSpcReduction="10000"/></a:bodyPr>)";
}

// Left edge and width are the same for each box, which lets font_scale work with kBoxWidth and
// take only the height.
std::string box_xfrm(std::int64_t y, std::int64_t height) {
  return R"(<a:xfrm><a:off x=")" + std::to_string(kBoxX) + R"(" y=")" + std::to_string(y) +
         R"("/><a:ext cx=")" + std::to_string(kBoxWidth) + R"(" cy=")" + std::to_string(height) +
         R"("/></a:xfrm>)";
}

void plain_paragraph(std::string& out, std::string_view text, bool bold) {
  out += bold ? R"(<a:p><a:r><a:rPr lang="en-US" b="1"/><a:t>)" : R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>)";
  append_text(out, text);
  out += "</a:t></a:r></a:p>";
}

// Flattens a table into text: a bold caption, a bold header line, then one paragraph per row with
// cells joined by " | " and the paragraphs of a cell by a space. A row with cells "a" and "b"
// reads "a | b". Links keep only their display text. Each paragraph written is also added to
// `fit`, or the box would be scaled for less text than it holds.
void write_table(std::string& out, const core::IrTable& table, TextFit& fit) {
  if (table.caption) {
    plain_paragraph(out, *table.caption, true);
    fit.add(*table.caption);
  }
  // Headers marked synthetic are left out of the slide.
  if (!table.headers.empty() && !table.synthetic_headers) {
    std::string joined;
    for (std::size_t i = 0; i < table.headers.size(); ++i) {
      if (i > 0) joined += " | ";
      joined += table.headers[i];
    }
    plain_paragraph(out, joined, true);
    fit.add(joined);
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
    fit.add(joined);
  }
}

}  // namespace

core::ExtractError slide_index_error() {
  return core::ExtractError::xml("slide index does not fit in u32");
}

// Appends one paragraph and, for each link, one external relationship to `rels`. The caller must
// write `rels` for the part that receives `out`, and start `counter` above the ids that part
// already uses. Repeated targets are not merged: two links to one address get two ids.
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

// Steps through the blocks of a slide and returns null at the end. The first block is passed over
// when it is a paragraph whose trimmed text equals the trimmed title, since the title has a box of
// its own: with title "Plan", a first paragraph " Plan " is not shown twice. Use a fresh cursor
// per slide; the returned pointer refers into `slide`.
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
  // One buffer reused for the slides, notes and presentation; it is cleared before each part is
  // built.
  std::string part;
  // Master and layout refer to each other, each under rId1 in its own relationships.
  TW_TRY(opc::write_part_rels(w, kMasterEntry,
                              {{"rId1", std::string(kRelBase) + "slideLayout",
                                "../slideLayouts/slideLayout1.xml", std::nullopt}}));
  TW_TRY(opc::write_part_rels(w, kLayoutEntry,
                              {{"rId1", std::string(kRelBase) + "slideMaster",
                                "../slideMasters/slideMaster1.xml", std::nullopt}}));

  std::vector<opc::Relationship> pres_rels{
      {"rId1", std::string(kRelBase) + "slideMaster", "slideMasters/slideMaster1.xml", std::nullopt}};
  // rId1 is taken by the master, so slide n gets rId(n+1).
  std::uint64_t pres_counter = 2;
  std::string slide_ids;

  for (std::size_t index = 0; index < ir.slides.size(); ++index) {
    const core::IrSlide& slide = ir.slides[index];
    // Parts are numbered by position in the list, not by slide.number, so gaps in the source
    // numbering do not show up in the file names.
    const std::uint64_t n = index + 1;
    if (n > 0xFFFFFFFFu) return unexpected(slide_index_error());
    const std::string num = std::to_string(n);
    const std::string entry = "ppt/slides/slide" + num + ".xml";

    std::string shapes;
    std::uint32_t shape_id = 2;
    std::vector<opc::Relationship> links;
    // rId1 of each slide is its layout, so links start at rId2.
    std::uint64_t counter = 2;
    if (slide.title) {
      std::string id = std::to_string(shape_id);
      shapes += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Title )" + id +
                R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr>)";
      shapes += box_xfrm(kTitleY, kTitleHeight);
      TextFit title_fit;
      title_fit.add(*slide.title);
      shapes += "</p:spPr><p:txBody>";
      shapes += body_properties(title_fit, kTitleHeight);
      shapes += R"(<a:lstStyle/><a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>)";
      append_text(shapes, *slide.title);
      shapes += "</a:t></a:r></a:p></p:txBody></p:sp>";
      ++shape_id;
    }
    // Built apart from `shapes` because the body properties, which need the finished fit, stand
    // before the paragraphs in the XML.
    std::string body;
    bool any_block = false;
    TextFit body_fit;
    ContentBlockCursor cursor;
    while (const core::IrBlock* block = next_content_block(cursor, slide)) {
      any_block = true;
      if (const auto* p = std::get_if<core::IrParagraph>(block)) {
        write_pptx_paragraph(body, *p, links, counter);
        body_fit.add(paragraph_text(*p));
      } else if (const auto* t = std::get_if<core::IrTable>(block)) {
        write_table(body, *t, body_fit);
      } else {
        // A block that is neither paragraph nor table is shown as a line of three hyphens.
        body += R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>---</a:t></a:r></a:p>)";
        body_fit.add("---");
      }
    }
    if (any_block) {
      // The body box has shape id 3 after a title and 2 without one.
      std::string id = std::to_string(shape_id);
      shapes += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Content )" + id +
                R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph idx="1"/></p:nvPr></p:nvSpPr><p:spPr>)";
      shapes += box_xfrm(kBodyY, kBodyHeight);
      shapes += "</p:spPr><p:txBody>";
      shapes += body_properties(body_fit, kBodyHeight);
      shapes += "<a:lstStyle/>";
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
    // An empty notes list is treated like none: no notes part is written.
    if (slide.notes && !slide.notes->empty()) {
      const std::string notes_entry = "ppt/notesSlides/notesSlide" + num + ".xml";
      std::vector<opc::Relationship> notes_links;
      // Notes have no fixed relationship, so their links start at rId1.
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
      // The id is drawn after the links of the body have taken theirs: with two links, rId2 and
      // rId3, the notes slide gets rId4. Drawing it earlier would be harmless only if it came from
      // the same counter.
      slide_rels.push_back({rel_id(counter), std::string(kRelBase) + "notesSlide",
                            "../notesSlides/notesSlide" + num + ".xml", std::nullopt});
    }
    // The links keep the ids already written into the slide XML; they must not be renumbered here.
    for (opc::Relationship& link : links) slide_rels.push_back(std::move(link));
    TW_TRY(opc::write_part_rels(w, entry, slide_rels));

    std::string pres_id = rel_id(pres_counter);
    pres_rels.push_back({pres_id, std::string(kRelBase) + "slide", "slides/slide" + num + ".xml",
                         std::nullopt});
    // Slide ids start at 256, the lowest value the format allows: the first slide is written with
    // id 256 and rId2.
    slide_ids += R"(<p:sldId id=")" + std::to_string(255 + n) + R"(" r:id=")" + pres_id + R"("/>)";
  }

  part.clear();
  part += kDecl;
  part += "<p:presentation";
  part += kNamespaces;
  // The master id is one below the layout id in kMasterBody; the two share one number range and
  // must differ.
  part += R"(><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst>)";
  part += slide_ids;
  part += R"(</p:sldIdLst><p:sldSz cx=")" + std::to_string(kSlideWidth) + R"(" cy=")" +
          std::to_string(kSlideHeight) + R"(" type="custom"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>)";
  TW_TRY(opc::write_zip_entry(w, "ppt/presentation.xml", part));
  TW_TRY(opc::write_part_rels(w, "ppt/presentation.xml", pres_rels));
  // The package-level relationship by which readers find the presentation part.
  opc::add_package_relationship(
      w, {"rId1", std::string(kRelBase) + "officeDocument", "ppt/presentation.xml", std::nullopt});
  // Consumes the writer, so parts, relationships and content types must all have been added before
  // this.
  TW_TRY_ASSIGN(std::string bytes, opc::finish_package(std::move(w)));
  return bytes;
}

}  // namespace tarnwick::pptx
