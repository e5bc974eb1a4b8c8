/*
 * Turns the XML of a comments part into a map of comments in one forward pass over the reader's
 * events. Text gathers in a buffer while a comment with an id is open, and its end tag passes the
 * buffer through new_docx_comment into the map. The optional id doubles as the "inside a comment"
 * flag, so text elsewhere is skipped.
 */
#include "docx/comments.hpp"

#include <optional>
#include <utility>

#include "core/text.hpp"
#include "opc/xml_events.hpp"

namespace tarnwick::docx {

core::IrComment new_docx_comment(std::string_view id, std::string_view author,
                                 std::string_view text) {
  std::string ir_id = "c";
  ir_id += id;
  return core::IrComment{std::move(ir_id), std::string(core::trim_unicode_white_space(author)),
                         std::string(core::trim_unicode_white_space(text))};
}

Result<DocxCommentMap, core::DocxError> parse_docx_comments(std::string_view text) {
  using opc::XmlEvent;
  DocxCommentMap map;
  opc::XmlReader reader(text);
  std::optional<std::string> id;
  std::string author;
  std::string buffer;
  std::size_t tabs_depth = 0;
  // Resetting the id closes the comment, so text between two comments is not collected. Raw id "3"
  // becomes key "3" with IR id "c3".
  auto insert = [&] {
    core::IrComment c = new_docx_comment(*id, author, buffer);
    map.insert_or_assign(*id, std::move(c));
    id.reset();
  };
  while (true) {
    auto ev = reader.next();
    if (!ev) return unexpected(core::DocxError::xml(std::move(ev).error()));
    if (*ev == XmlEvent::Eof) break;
    switch (*ev) {
      case XmlEvent::Start:
      case XmlEvent::Empty: {
        const std::string_view name = reader.local_name();
        if (name == "comment") {
          id = reader.attr("id");
          author = reader.attr("author").value_or(std::string());
          buffer.clear();
          if (*ev == XmlEvent::Empty && id) insert();
        } else if (id && (name == "br" || name == "cr")) {
          buffer += '\n';
        } else if (name == "tabs") {
          // A self-closed element is not counted, since no End event would lower the depth again
          // and later tabs would be lost.
          if (*ev == XmlEvent::Start) ++tabs_depth;
        } else if (id && name == "tab" && tabs_depth == 0) {
          // A tab inside w:tabs defines a tab stop; it is no character.
          buffer += '\t';
        }
        break;
      }
      case XmlEvent::End: {
        const std::string_view name = reader.local_name();
        if (name == "tabs" && tabs_depth > 0) --tabs_depth;
        if (!id) break;
        if (name == "p") {
          // Adds a break only if the text does not end in one. Paragraphs "A" and "B" gather as
          // "A\nB\n", and new_docx_comment trims the last break.
          if (buffer.empty() || buffer.back() != '\n') buffer += '\n';
        } else if (name == "comment") {
          insert();
        }
        break;
      }
      case XmlEvent::Text:
        if (id) {
          auto ok = reader.append_text(buffer);
          if (!ok) return unexpected(core::DocxError::xml(std::move(ok).error()));
        }
        break;
      default: break;
    }
  }
  return map;
}

}  // namespace tarnwick::docx
