/*
 * Finds elements in XML text by plain byte search, with no parser and no count of nesting. next()
 * walks from `<` to `<`, tests the name and what follows it against the pattern's rule, then takes
 * the first closer after the start tag. The cursor and the done flag live in the scanner, so a
 * call resumes where the last one ended.
 */
#include "patch/element_scan.hpp"

#include <string>

namespace tarnwick::patch {

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as word bytes, so a name that goes on in a non-ASCII letter is no
// boundary.
bool is_word_byte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         u == '_' || u >= 0x80;
}

}  // namespace

std::optional<ElementMatch> ElementScanner::next() {
  const std::size_t n = text_.size();
  const std::size_t name_len = pattern_.name.size();
  while (!done_) {
    std::size_t lt = text_.find('<', pos_);
    if (lt == std::string_view::npos || lt + 1 + name_len > n) break;
    // Moved before the tests so that each `continue` makes progress.
    pos_ = lt + 1;
    if (text_.compare(lt + 1, name_len, pattern_.name) != 0) continue;
    std::size_t after = lt + 1 + name_len;
    // Where the start tag's ">" is, if this start tag belongs to the pattern.
    std::size_t gt = std::string_view::npos;
    char c = after < n ? text_[after] : '\0';
    if (after >= n) {
      break;
    } else if (c == '>') {
      gt = after;
    } else {
      switch (pattern_.rule) {
        case TagRule::Attributes:
          // For `w:p`, the tag `<w:pPr>` stops here: `P` is no space, so gt stays unset.
          if (is_xml_space(c)) gt = text_.find('>', after);
          break;
        case TagRule::WordBoundary:
          if (!is_word_byte(c)) gt = text_.find('>', after);
          break;
        case TagRule::XmlSpaceOnly: {
          std::size_t i = after;
          while (i < n && is_xml_space(text_[i])) ++i;
          static constexpr std::string_view kPreserve = "xml:space=\"preserve\">";
          if (i > after && text_.compare(i, kPreserve.size(), kPreserve) == 0) {
            gt = i + kPreserve.size() - 1;
          }
          break;
        }
        case TagRule::Bare:
          break;
      }
      if (gt == std::string_view::npos) {
        // No ">" left at all: no later start tag can be complete either.
        if (pattern_.rule != TagRule::Bare && pattern_.rule != TagRule::XmlSpaceOnly &&
            (is_xml_space(c) || (pattern_.rule == TagRule::WordBoundary && !is_word_byte(c))) &&
            text_.find('>', after) == std::string_view::npos) {
          break;
        }
        continue;
      }
      if (text_[gt - 1] == '/') {
        pos_ = gt + 1;  // self-closing: no content, resume after it
        continue;
      }
    }
    const std::string& closer = closer_;
    std::size_t close = text_.find(closer, gt + 1);
    if (close == std::string_view::npos) break;  // no closer left for any later opener
    // In `<w:t>Hi</w:t>` this gives start 0, inner 5 to 7 and end 13.
    ElementMatch m{lt, close + closer.size(), gt + 1, close};
    pos_ = m.end;
    return m;
  }
  done_ = true;
  return std::nullopt;
}

}  // namespace tarnwick::patch
