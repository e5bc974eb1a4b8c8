// Linear scanners for the elements the patch engine edits as text: paragraph
// and string units, their text nodes, formulas and defined names.
//
// A scanner finds an element's start tag, then the first closing tag of the
// same name after it. A start tag closed by "/>" has no content: it is never
// a match and the scan goes on after it. Each scan of a text is one pass: the
// cursor only moves forward, and the scan stops as soon as no closing tag is
// left, so unclosed openers cost nothing extra.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::patch {

// What may follow the element name inside the start tag.
enum class TagRule {
  Attributes,    // ">" or white space, then anything up to the first ">"
  WordBoundary,  // any non-word character, then anything up to the first ">"
  XmlSpaceOnly,  // ">" or white space + xml:space="preserve" + ">"
  Bare,          // ">" only
};

struct ElementPattern {
  std::string_view name;  // e.g. "w:p"
  TagRule rule;
};

// Units.
inline constexpr ElementPattern kDocxParagraph{"w:p", TagRule::Attributes};
inline constexpr ElementPattern kDrawingParagraph{"a:p", TagRule::Attributes};
inline constexpr ElementPattern kPptxComment{"p:cm", TagRule::Attributes};
inline constexpr ElementPattern kSharedString{"si", TagRule::Attributes};
inline constexpr ElementPattern kInlineString{"is", TagRule::Attributes};
inline constexpr ElementPattern kXlsxComment{"comment", TagRule::Attributes};
inline constexpr ElementPattern kThreadedComment{"threadedComment", TagRule::Attributes};
// Text nodes.
inline constexpr ElementPattern kDocxText{"w:t", TagRule::Attributes};
inline constexpr ElementPattern kDrawingText{"a:t", TagRule::Attributes};
inline constexpr ElementPattern kPptxCommentText{"p:text", TagRule::Attributes};
inline constexpr ElementPattern kXlsxText{"t", TagRule::XmlSpaceOnly};
// Workbook formulas.
inline constexpr ElementPattern kDefinedName{"definedName", TagRule::WordBoundary};
inline constexpr ElementPattern kCellFormula{"f", TagRule::Attributes};
inline constexpr ElementPattern kChartFormula{"c:f", TagRule::Bare};

struct ElementMatch {
  std::size_t start = 0;        // "<" of the start tag
  std::size_t end = 0;          // just after the closing tag
  std::size_t inner_start = 0;  // content between the tags
  std::size_t inner_end = 0;
};

// Iterates the matches of one pattern over a borrowed text, left to right,
// without overlap.
class ElementScanner {
 public:
  ElementScanner(std::string_view text, const ElementPattern& pattern)
      : text_(text), pattern_(pattern) {
    closer_ = "</";
    closer_.append(pattern.name);
    closer_.push_back('>');
  }
  std::optional<ElementMatch> next();

 private:
  std::string_view text_;
  ElementPattern pattern_;
  std::string closer_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

}  // namespace tarnwick::patch
