/*
 * Turns a PPTX package into a DocumentIr by walking relationships from the presentation part. The
 * slide list gives the order and numbers of the slides; each entry's relationship id is looked up
 * to find the slide part, whose own relationships lead to notes and comments. Comment authors are
 * read once, before the slides, because the comments only carry author ids. The table cell budget
 * and the copied byte count live outside the slide loop, so they apply to the document and not to
 * one slide. Package errors end the extraction, while ill-formed author or comment XML only
 * shortens what is read.
 */
#include "pptx/extract.hpp"

#include <utility>

#include "core/document_properties.hpp"
#include "core/ir_json.hpp"
#include "core/text.hpp"
#include "opc/package.hpp"
#include "opc/relationships.hpp"
#include "opc/xml_events.hpp"
#include "pptx/slide_parser.hpp"

namespace tarnwick::pptx {
namespace {

using core::ExtractError;
using opc::OpcPackage;
using opc::XmlEvent;
using opc::XmlReader;

constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPresentation = "ppt/presentation.xml";

// `last_segment` must bring its own slash, as in "/comments", because kRelNs ends without one. The
// length test makes prefix and suffix meet exactly: without it, a type with extra segments between
// the two would match as well.
bool has_rel_type(const opc::Relationship& rel, std::string_view last_segment) {
  return rel.rel_type.size() == kRelNs.size() + last_segment.size() &&
         rel.rel_type.starts_with(kRelNs) && rel.rel_type.ends_with(last_segment);
}

// The result points into `rels`, so the vector must outlive it. When several relationships have
// the type, the first in list order wins and the others are ignored; null means there is none.
const opc::Relationship* first_of_type(const std::vector<opc::Relationship>& rels,
                                       std::string_view last_segment) {
  for (const auto& rel : rels) {
    if (has_rel_type(rel, last_segment)) return &rel;
  }
  return nullptr;
}

// Two failures are kept apart: an error while reading is converted as it is, and a part that is
// simply absent becomes MissingPart with its name. Optional parts call opc::read_part_text
// directly instead.
Result<std::string, ExtractError> read_required_part(OpcPackage& pkg, const std::string& name) {
  auto text = opc::read_part_text(pkg, name);
  if (!text) return unexpected(ExtractError(text.error()));
  if (!text->has_value()) return unexpected(ExtractError::missing_part(name));
  return std::move(**text);
}

// Serves parts where only the id to target map matters. The presentation and the slides read their
// relationships themselves, since they also search them by type.
Result<RelTargets, ExtractError> targets_of(OpcPackage& pkg, const std::string& part) {
  auto rels = opc::read_relationships(pkg, part);
  if (!rels) return unexpected(ExtractError(rels.error()));
  return opc::relationship_targets(*rels, part);
}

// `number` is the 1-based position among all sldId elements, so the numbers in a list may have
// gaps. With three entries of which the second has no relationship id, the list holds 1 and 3.
struct SlideRef {
  std::uint64_t number;
  std::string rel_id;
};

// Every sldId counts toward the numbering, also one without a relationship id.
Result<std::vector<SlideRef>, ExtractError> read_slide_list(std::string_view xml) {
  std::vector<SlideRef> refs;
  std::uint64_t counter = 0;
  XmlReader reader(xml);
  for (;;) {
    auto ev = reader.next();
    // Unlike the comment readers, a broken slide list fails as a whole: a partial list would
    // silently drop slides.
    if (!ev) return unexpected(ExtractError::xml(std::move(ev).error()));
    if (*ev == XmlEvent::Eof) return refs;
    if ((*ev == XmlEvent::Start || *ev == XmlEvent::Empty) && reader.local_name() == "sldId") {
      ++counter;
      if (auto id = relationship_id_attribute(reader)) refs.push_back({counter, std::move(*id)});
    }
  }
}

// The id comes from the list size before the push, so the first comment is "c1" and ids stay
// consecutive within one slide. An author id without an entry in `authors` is itself used as the
// author; without an author id the field is left alone.
void push_slide_comment(std::vector<core::IrComment>& list, const AuthorMap& authors,
                        std::string_view text, const std::optional<std::string>& author_id,
                        std::uint64_t& copied_bytes) {
  core::IrComment c;
  c.id = "c" + std::to_string(list.size() + 1);
  if (author_id) {
    auto it = authors.find(*author_id);
    if (it == authors.end()) {
      c.author = *author_id;
    } else {
      // Counted before the copy, and also when the copy is refused, so that the total passes the
      // limit and the caller can tell that names were left out.
      copied_bytes += it->second.size();
      if (copied_bytes <= kMaxCopiedBytes) c.author = it->second;
    }
  }
  c.text = std::string(core::trim_unicode_white_space(text));
  list.push_back(std::move(c));
}

}  // namespace

AuthorMap read_comment_authors(std::string_view xml) {
  AuthorMap authors;
  opc::XmlOptions options;
  options.trim_text = true;
  XmlReader reader(xml, options);
  for (;;) {
    auto ev = reader.next();
    if (!ev || *ev == XmlEvent::Eof) return authors;
    if ((*ev == XmlEvent::Start || *ev == XmlEvent::Empty) && reader.local_name() == "cmAuthor") {
      auto id = reader.attr("id");
      if (!id) continue;
      // A repeated id takes the name of its last entry. An author without a name is stored as an
      // empty string, which still counts as known, so the comment does not fall back to the id.
      authors[std::move(*id)] = reader.attr("name").value_or(std::string());
    }
  }
}

std::vector<core::IrComment> read_slide_comments(std::string_view xml, const AuthorMap& authors) {
  // The count starts at zero and is dropped on return. A caller that reads several slides, or must
  // notice the limit, passes its own counter to the other overload.
  std::uint64_t copied = 0;
  return read_slide_comments(xml, authors, copied);
}

std::vector<core::IrComment> read_slide_comments(std::string_view xml, const AuthorMap& authors,
                                                 std::uint64_t& copied_bytes) {
  // A small state machine: `in_comment` is set between the tags of a cm element, `in_text` between
  // those of a text or t element inside it, and character data is kept only when both are set. A
  // comment enters the list at its end tag, so one cut off by ill-formed XML is not reported.
  std::vector<core::IrComment> list;
  bool in_comment = false;
  bool in_text = false;
  std::optional<std::string> author_id;
  std::string buffer;
  XmlReader reader(xml);
  for (;;) {
    auto ev = reader.next();
    if (!ev || *ev == XmlEvent::Eof) return list;
    const bool is_text_el = [&] {
      auto n = reader.local_name();
      return n == "text" || n == "t";
    }();
    switch (*ev) {
      case XmlEvent::Start:
        if (reader.local_name() == "cm") {
          // Cleared per comment and not per text element: the pieces "ab" and "cd" from two t
          // elements of one comment give "abcd".
          buffer.clear();
          author_id = reader.attr("authorId");
          in_comment = true;
        } else if (is_text_el && in_comment) {
          in_text = true;
        }
        break;
      // An element written as a single empty tag has no End event here, so a cm of this form is
      // pushed at once, with empty text, and leaves no state open.
      case XmlEvent::Empty:
        if (reader.local_name() == "cm") {
          buffer.clear();
          push_slide_comment(list, authors, "", reader.attr("authorId"), copied_bytes);
          author_id.reset();
        } else if (is_text_el && in_comment) {
          in_text = false;
        }
        break;
      case XmlEvent::End:
        if (reader.local_name() == "cm") {
          push_slide_comment(list, authors, buffer, author_id, copied_bytes);
          in_comment = false;
          author_id.reset();
        } else if (is_text_el) {
          in_text = false;
        }
        break;
      case XmlEvent::Text:
        if (in_comment && in_text) {
          // A piece that cannot be unescaped is left out.
          if (auto t = reader.text()) buffer += *t;
        }
        break;
      case XmlEvent::CData:
        // CDATA holds literal characters, so the raw bytes are taken without unescaping; they are
        // checked to be UTF-8 first.
        if (in_comment && in_text && opc::is_valid_utf8(reader.raw())) buffer += reader.raw();
        break;
      default:
        break;
    }
  }
}

Result<core::DocumentIr, ExtractError> extract_pptx(std::span<const std::byte> content) {
  auto opened = opc::open_package(content);
  if (!opened) return unexpected(ExtractError(opened.error()));
  OpcPackage& pkg = *opened;

  TW_TRY_ASSIGN(std::string presentation, read_required_part(pkg, std::string(kPresentation)));
  TW_TRY_ASSIGN(std::vector<SlideRef> slide_refs, read_slide_list(presentation));
  // Frees the XML before the slides are loaded; the slide references own their strings and do not
  // point into it.
  presentation = std::string();

  auto pres_rels = opc::read_relationships(pkg, kPresentation);
  if (!pres_rels) return unexpected(ExtractError(pres_rels.error()));
  const RelTargets pres_targets = opc::relationship_targets(*pres_rels, kPresentation);

  AuthorMap authors;
  if (const auto* rel = first_of_type(*pres_rels, "/commentAuthors")) {
    auto text = opc::read_part_text(pkg, opc::resolve_target(kPresentation, *rel));
    if (!text) return unexpected(ExtractError(text.error()));
    // An absent author part is tolerated: the map stays empty and comments show author ids instead
    // of names.
    if (text->has_value()) authors = read_comment_authors(**text);
  }

  core::DocumentIr doc;
  doc.kind = core::IrKind::Pptx;
  TW_TRY_ASSIGN(doc.properties, core::read_document_properties(pkg));

  // Declared outside the loop and handed to each slide and notes parse, so the limits hold for the
  // whole document. Moving them inside would give every slide a fresh allowance.
  std::size_t cell_budget = kMaxDocumentTableCells;
  std::uint64_t copied_bytes = 0;
  for (const SlideRef& ref : slide_refs) {
    auto target = pres_targets.find(ref.rel_id);
    // A listed slide whose id has no relationship fails the extraction instead of being skipped.
    if (target == pres_targets.end()) {
      return unexpected(ExtractError::missing_part("presentation rel for " + ref.rel_id));
    }
    const std::string& slide_part = target->second;
    TW_TRY_ASSIGN(std::string slide_text, read_required_part(pkg, slide_part));
    auto slide_rels = opc::read_relationships(pkg, slide_part);
    if (!slide_rels) return unexpected(ExtractError(slide_rels.error()));
    const RelTargets slide_targets = opc::relationship_targets(*slide_rels, slide_part);

    core::IrSlide slide;
    slide.number = ref.number;
    TW_TRY_ASSIGN(SlideContent parsed,
                  parse_slide_xml(slide_text, slide_targets, true, true, cell_budget,
                                  copied_bytes));
    slide_text = std::string();
    slide.title = std::move(parsed.title);
    slide.blocks = std::move(parsed.blocks);

    if (const auto* rel = first_of_type(*slide_rels, "/notesSlide")) {
      const std::string notes_part = opc::resolve_target(slide_part, *rel);
      TW_TRY_ASSIGN(std::string notes_text, read_required_part(pkg, notes_part));
      TW_TRY_ASSIGN(RelTargets notes_targets, targets_of(pkg, notes_part));
      TW_TRY_ASSIGN(SlideContent notes,
                    parse_slide_xml(notes_text, notes_targets, false, false, cell_budget,
                                    copied_bytes));
      std::vector<core::IrParagraph> paragraphs;
      for (auto& block : notes.blocks) {
        // Notes keep paragraphs only; blocks of other kinds are dropped.
        if (auto* p = std::get_if<core::IrParagraph>(&block)) paragraphs.push_back(std::move(*p));
      }
      // Set even when no paragraph was found, so an empty list means a notes slide without
      // paragraphs and an unset value means no notes slide.
      slide.notes = std::move(paragraphs);
    }

    if (const auto* rel = first_of_type(*slide_rels, "/comments")) {
      const std::string comments_part = opc::resolve_target(slide_part, *rel);
      TW_TRY_ASSIGN(std::string comments_text, read_required_part(pkg, comments_part));
      slide.comments = read_slide_comments(comments_text, authors, copied_bytes);
      // Past the limit the comments just read lack some author names; failing here keeps such a
      // list out of the result.
      if (copied_bytes > kMaxCopiedBytes) {
        return unexpected(ExtractError::xml(copied_limit_message()));
      }
    }
    doc.slides.push_back(std::move(slide));
  }
  return doc;
}

Result<std::string, ExtractError> extract_pptx_ir_json(std::span<const std::byte> content) {
  TW_TRY_ASSIGN(core::DocumentIr doc, extract_pptx(content));
  return core::write_ir_json(doc);
}

}  // namespace tarnwick::pptx
