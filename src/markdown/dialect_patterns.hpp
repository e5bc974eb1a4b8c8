// The line patterns of the Markdown dialect, matched by hand-written scanners
// instead of a regular-expression engine: each runs in time linear in the
// line, whatever the input, and needs no compiled state. Each function
// documents the pattern it decides, written as a regular expression in which
// "\s" is Unicode white space, "\d" a Unicode decimal digit, "." any
// character but "\n", and "^"/"$" the ends of the examined line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwick::markdown {

// ^<!--\s*tarnwick:\s*(.+?)\s*-->  (the line may go on after the match).
// Gives group 1, the key=value text.
std::optional<std::string_view> match_frontmatter(std::string_view line);

struct SlideHeader {
  std::string_view number;               // group 1: the digits
  std::optional<std::string_view> title;  // group 2, untrimmed, when it took part
};
// ^## Slide (\d+)(?:\s*-\s*(.+))?$
std::optional<SlideHeader> match_slide_header(std::string_view line);

// ^## Page: \d+$
bool match_page_header(std::string_view line);

struct FormulaMatch {
  std::string_view cell_ref;  // group 1
  std::string_view formula;   // group 2, starting with "="
};
// ^\[\^f\d+\]:\s*(\S+)\s*=\s*`(=[^`]+)`$
std::optional<FormulaMatch> match_formula_human(std::string_view line);
// ^(\S+)=`(=[^`]+)`$
std::optional<FormulaMatch> match_formula_compact(std::string_view line);

struct CommentMatch {
  std::string_view id;
  std::optional<std::string_view> author;  // present only for the with-author form
  std::string_view text;
};
// ^\[\^([^|\]]+)\|([^\]]*)\]:\s*(.*)$  (id, author, text), and failing that
// ^\[\^([^\]]+)\]:\s*(.*)$  (id, text).
std::optional<CommentMatch> match_comment(std::string_view line);

// Finds, left to right over one text, the matches of the link pattern
// \[([^\]]*)\]\(([^)]*)\) and of the autolink pattern <(https?://[^>]+)>,
// the one starting first at each step. The scanner keeps forward-only
// cursors, so consuming every match of a text costs time linear in it.
class InlineLinkScanner {
 public:
  struct Match {
    std::size_t begin = 0;  // offset of "[" or "<"
    std::size_t end = 0;    // offset just past the match
    bool autolink = false;
    std::string_view display;  // link: group 1; autolink: empty
    std::string_view target;   // link: group 2; autolink: the URL
  };

  explicit InlineLinkScanner(std::string_view text) : text_(text) {}

  // The leftmost match starting at or after `from`; `from` must not decrease
  // from one call to the next.
  std::optional<Match> next(std::size_t from);

 private:
  std::size_t find_from(char c, std::size_t from, std::size_t& cursor);

  std::string_view text_;
  // Cached positions of the next "]", ")" and ">": each only moves forward.
  std::size_t close_bracket_ = 0;
  std::size_t close_paren_ = 0;
  std::size_t close_angle_ = 0;
};

}  // namespace tarnwick::markdown
