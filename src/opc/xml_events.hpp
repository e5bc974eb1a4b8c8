// A non-validating XML pull tokenizer: the hot path of every reader.
//
// It walks a borrowed text once, without recursion and without building a
// tree, and reports one event at a time. Names, attribute values and text are
// slices of the input; unescaping (the five predefined entities and numeric
// character references) happens only when a caller asks for it. There is no
// DTD processing and no entity expansion. With `check_end_names` an end tag
// that does not name the open element is an error; with `trim_text` text is
// trimmed of XML white space and white-space-only text is dropped.
//
// The reader borrows `text`; every view it hands out stays valid as long as
// `text` does.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/result.hpp"

namespace tarnwick::opc {

enum class XmlEvent {
  Start,     // <a ...>
  Empty,     // <a .../>  (reported as Start then End when expand_empty is set)
  End,       // </a>
  Text,      // character data between tags (raw, still escaped)
  CData,     // <![CDATA[...]]> (content verbatim)
  Comment,   // <!--...-->
  PI,        // <?target ...?> other than the XML declaration
  Decl,      // <?xml ...?>
  DocType,   // <!DOCTYPE ...>
  Eof,
};

struct XmlOptions {
  bool trim_text = false;
  bool check_end_names = true;
  bool expand_empty = false;
};

// One attribute of the current start tag: qualified name and raw (escaped) value.
struct XmlAttr {
  std::string_view name;
  std::string_view raw_value;
  std::string_view local() const;
  // Unescaped value; on a bad entity or character reference, the raw value
  // with invalid UTF-8 replaced by U+FFFD.
  std::string value() const;
};

// Iterates the attributes of a start tag in document order. A malformed
// attribute (no "=", unquoted value) and a repeated name are skipped.
class XmlAttrIter {
 public:
  explicit XmlAttrIter(std::string_view attrs) : rest_(attrs) {}
  XmlAttrIter(const XmlAttrIter& other);
  XmlAttrIter& operator=(const XmlAttrIter& other);
  XmlAttrIter(XmlAttrIter&&) noexcept = default;
  XmlAttrIter& operator=(XmlAttrIter&&) noexcept = default;
  // Returns the next attribute, or nullopt at the end.
  std::optional<XmlAttr> next();

 private:
  static constexpr std::size_t kLookBack = 16;
  std::string_view rest_;
  // The first names parsed (repeats included), to find repeats among them.
  std::array<std::string_view, kLookBack> names_;
  std::size_t parsed_ = 0;
  // Names seen, kept only once a tag has many attributes.
  std::unique_ptr<std::unordered_set<std::string_view>> seen_;
};

class XmlReader {
 public:
  explicit XmlReader(std::string_view text, XmlOptions options = {});

  // Advances to the next event. An error is the parser's message (it includes
  // the byte offset). After Eof or an error, further calls return the same.
  Result<XmlEvent, std::string> next();

  // Reading a document while it arrives: `text` is the longer prefix that
  // has arrived so far (the same bytes at the same place, more of them), and
  // `complete` says whether it is the whole document. Until it is, an event
  // that the text so far cuts off (or cannot yet tell from an error) is not
  // reported: next() gives Eof and needs_more() turns true, and the event is
  // read again once the text has been extended.
  void extend(std::string_view text, bool complete);
  bool needs_more() const { return needs_more_; }

  // Qualified name of the current Start, Empty or End event (the target for PI).
  std::string_view name() const { return name_; }
  std::string_view local_name() const;
  // Raw content of the current Text, CData, Comment, PI, Decl or DocType event.
  std::string_view raw() const { return raw_; }
  // Unescaped content of the current Text event (CData verbatim).
  Result<std::string, std::string> text() const;
  // Appends the unescaped text to out.
  Result<void, std::string> append_text(std::string& out) const;

  // Attributes of the current Start or Empty event.
  XmlAttrIter attributes() const { return XmlAttrIter(attrs_); }
  // Raw value of the first attribute whose local name equals `local`.
  std::optional<std::string_view> raw_attr(std::string_view local) const;
  // Unescaped value of that attribute; the raw value (invalid UTF-8 replaced)
  // when unescaping fails.
  std::optional<std::string> attr(std::string_view local) const;

  // Byte offset of the current event's start in the text.
  std::size_t offset() const { return event_start_; }
  // Number of open elements (after a Start, it includes that element).
  std::size_t depth() const { return depth_; }

 private:
  Result<XmlEvent, std::string> fail(std::string message);
  Result<XmlEvent, std::string> advance();
  Result<XmlEvent, std::string> start_tag(std::size_t start);
  Result<XmlEvent, std::string> end_tag(std::size_t start);
  Result<XmlEvent, std::string> processing_instruction(std::size_t start);
  Result<XmlEvent, std::string> markup_declaration(std::size_t start);
  std::string_view text_;
  XmlOptions options_;
  std::size_t pos_ = 0;
  std::size_t event_start_ = 0;
  std::size_t depth_ = 0;
  std::string_view name_;
  std::string_view raw_;
  std::string_view attrs_;
  std::vector<std::string_view> open_names_;  // open element names, innermost last
  bool pending_end_ = false;
  bool done_ = false;
  bool partial_ = false;     // the text is a prefix of the document
  bool needs_more_ = false;  // the last next() stopped at the end of that prefix
  XmlEvent current_ = XmlEvent::Eof;
  std::string error_;
};

// The local name of a qualified name: after the last ':', else after the last
// '}', else the whole name.
std::string_view local_name(std::string_view qname);

// Unescapes the five predefined entities and numeric character references.
// Fails with a message on an undefined entity or a bad reference.
Result<std::string, std::string> unescape(std::string_view raw);
Result<void, std::string> append_unescaped(std::string& out, std::string_view raw);

}  // namespace tarnwick::opc
