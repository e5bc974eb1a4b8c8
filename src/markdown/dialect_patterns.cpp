#include "markdown/dialect_patterns.hpp"

#include <limits>

#include "markdown/line_text.hpp"

namespace tarnwick::markdown {

namespace {

constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

// Length of the run of non-white-space characters at the start of `s`.
std::size_t non_space_run(std::string_view s) {
  return run_while(s, [](char32_t c) { return !is_space(c); });
}

bool all_non_space(std::string_view s) { return non_space_run(s) == s.size(); }

// Offset where the trailing run of white space of `s` begins.
std::size_t trailing_space_start(std::string_view s) {
  std::size_t keep = trim(s).size();
  std::size_t lead = space_run(s);
  return keep == 0 ? 0 : lead + keep;
}

// The tail  `(=[^`]+)`$  shared by both formula forms: on success `formula`
// gets the group and `open` the offset of the opening backtick.
bool match_formula_tail(std::string_view line, std::string_view& formula, std::size_t& open) {
  if (line.size() < 4 || line.back() != '`') return false;
  std::size_t close = line.size() - 1;
  // [^`]+ holds no backtick, so the opening one is the last before the close.
  std::size_t o = line.rfind('`', close - 1);
  if (o == std::string_view::npos) return false;
  std::string_view group = line.substr(o + 1, close - o - 1);
  if (group.size() < 2 || group[0] != '=') return false;
  formula = group;
  open = o;
  return true;
}

}  // namespace

std::optional<std::string_view> match_frontmatter(std::string_view line) {
  if (!starts_with(line, "<!--")) return std::nullopt;
  std::size_t i = 4 + space_run(line.substr(4));
  if (!starts_with(line.substr(i), "tarnwick:")) return std::nullopt;
  std::size_t after = i + 9;
  // The group takes at least one character; greedy white space before it is
  // given back only when nothing else could start the group.
  std::size_t starts[2] = {after + space_run(line.substr(after)), after};
  for (std::size_t start : starts) {
    if (start >= line.size()) continue;
    std::size_t first_char_len = 0;
    decode_utf8(line, start, first_char_len);
    // The lazy group ends before the first "-->" it can reach, less any white space before it.
    std::size_t close = line.find("-->", start + first_char_len);
    if (close == std::string_view::npos) continue;
    std::size_t end = start + trailing_space_start(line.substr(start, close - start));
    if (end < start + first_char_len) end = start + first_char_len;
    return line.substr(start, end - start);
  }
  return std::nullopt;
}

std::optional<SlideHeader> match_slide_header(std::string_view line) {
  constexpr std::string_view kPrefix = "## Slide ";
  if (!starts_with(line, kPrefix)) return std::nullopt;
  std::string_view rest = line.substr(kPrefix.size());
  std::size_t digits = digit_run(rest);
  if (digits == 0) return std::nullopt;
  SlideHeader h;
  h.number = rest.substr(0, digits);
  rest = rest.substr(digits);
  if (rest.empty()) return h;
  rest = rest.substr(space_run(rest));
  if (rest.empty() || rest[0] != '-') return std::nullopt;
  rest = rest.substr(1);
  // (.+) needs one character; white space after the dash is given back to it
  // when nothing else follows, so trimming the rest gives the same title.
  if (rest.empty()) return std::nullopt;
  h.title = rest;
  return h;
}

bool match_page_header(std::string_view line) {
  constexpr std::string_view kPrefix = "## Page: ";
  if (!starts_with(line, kPrefix)) return false;
  std::string_view rest = line.substr(kPrefix.size());
  std::size_t digits = digit_run(rest);
  return digits > 0 && digits == rest.size();
}

std::optional<FormulaMatch> match_formula_human(std::string_view line) {
  if (!starts_with(line, "[^f")) return std::nullopt;
  std::size_t digits = digit_run(line.substr(3));
  if (digits == 0 || !starts_with(line.substr(3 + digits), "]:")) return std::nullopt;
  std::string_view formula;
  std::size_t open = 0;
  if (!match_formula_tail(line, formula, open)) return std::nullopt;
  std::size_t head = 3 + digits + 2;
  if (open < head) return std::nullopt;
  // Between "]:" and the backtick:  \s*(\S+)\s*=\s*
  std::string_view mid = line.substr(head, open - head);
  std::size_t start = space_run(mid);
  std::string_view body = mid.substr(start);
  std::string_view core = trim(body);
  // The "=" is the last non-space character; the reference is the greedy
  // non-space run before it, followed by nothing but white space.
  if (core.size() < 2 || core.back() != '=') return std::nullopt;
  std::string_view before = core.substr(0, core.size() - 1);
  std::size_t ref_len = non_space_run(before);
  if (ref_len == 0 || space_run(before.substr(ref_len)) != before.size() - ref_len) {
    return std::nullopt;
  }
  return FormulaMatch{before.substr(0, ref_len), formula};
}

std::optional<FormulaMatch> match_formula_compact(std::string_view line) {
  std::string_view formula;
  std::size_t open = 0;
  if (!match_formula_tail(line, formula, open)) return std::nullopt;
  if (open < 2 || line[open - 1] != '=') return std::nullopt;
  std::string_view ref = line.substr(0, open - 1);
  if (!all_non_space(ref)) return std::nullopt;
  return FormulaMatch{ref, formula};
}

std::optional<CommentMatch> match_comment(std::string_view line) {
  if (!starts_with(line, "[^")) return std::nullopt;
  std::size_t close = line.find(']', 2);
  if (close == std::string_view::npos || close == 2) return std::nullopt;
  if (close + 1 >= line.size() || line[close + 1] != ':') return std::nullopt;
  std::string_view inside = line.substr(2, close - 2);
  std::string_view rest = line.substr(close + 2);
  rest = rest.substr(space_run(rest));
  CommentMatch m;
  m.text = rest;
  std::size_t bar = inside.find('|');
  if (bar != std::string_view::npos && bar > 0) {
    m.id = inside.substr(0, bar);
    m.author = inside.substr(bar + 1);
  } else {
    // A leading "|" leaves the with-author form without an id; the plain form
    // takes the whole bracket as the id.
    m.id = inside;
  }
  return m;
}

std::size_t InlineLinkScanner::find_from(char c, std::size_t from, std::size_t& cursor) {
  if (cursor != kUnset && cursor >= from) return cursor;
  std::size_t p = text_.find(c, from);
  cursor = p == std::string_view::npos ? text_.size() : p;
  return cursor;
}

std::optional<InlineLinkScanner::Match> InlineLinkScanner::next(std::size_t from) {
  const std::size_t n = text_.size();
  bool links_possible = true;
  bool autolinks_possible = true;
  for (std::size_t i = from; i < n && (links_possible || autolinks_possible); ++i) {
    char c = text_[i];
    if (c == '[' && links_possible) {
      std::size_t j = find_from(']', i + 1, close_bracket_);
      if (j >= n) {
        links_possible = false;
        continue;
      }
      if (j + 1 >= n || text_[j + 1] != '(') continue;
      std::size_t k = find_from(')', j + 2, close_paren_);
      if (k >= n) {
        // Every later "[" closes at or after j, so none can find a ")" either.
        links_possible = false;
        continue;
      }
      Match m;
      m.begin = i;
      m.end = k + 1;
      m.display = text_.substr(i + 1, j - i - 1);
      m.target = text_.substr(j + 2, k - j - 2);
      return m;
    }
    if (c == '<' && autolinks_possible) {
      std::string_view rest = text_.substr(i + 1);
      std::size_t scheme = starts_with(rest, "https://") ? 8 : starts_with(rest, "http://") ? 7 : 0;
      if (scheme == 0) continue;
      std::size_t b = i + 1 + scheme;
      std::size_t g = find_from('>', b, close_angle_);
      if (g >= n) {
        autolinks_possible = false;
        continue;
      }
      if (g == b) continue;
      Match m;
      m.begin = i;
      m.end = g + 1;
      m.autolink = true;
      m.target = text_.substr(i + 1, g - i - 1);
      return m;
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick::markdown
