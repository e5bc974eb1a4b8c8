#include "pdf/markdown/convert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/free_memory.hpp"
#include "pdf/float_order.hpp"
#include "pdf/interpret/code_faces.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/markdown/analysis.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/classify.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/markdown/line_pages.hpp"
#include "pdf/markdown/line_text.hpp"
#include "pdf/markdown/postprocess.hpp"

namespace tarnwick::pdf::markdown {

using text::TextItem;
using text::TextLine;

std::string page_marker(std::uint32_t page) {
  return "<!-- Page " + std::to_string(page) + " -->";
}

namespace {

constexpr float kTop = std::numeric_limits<float>::max();

// Most of the line's visible text is set in faces that `code_face` accepts:
// a code word inside a prose line leaves the line prose.
template <typename Face>
bool mostly_in(const TextLine& line, Face code_face) {
  std::size_t code = 0;
  std::size_t all = 0;
  for (const auto& item : line.items) {
    std::size_t n = visible_char_count(item.text);
    all += n;
    if (code_face(item)) code += n;
  }
  return 2 * code > all;
}

// Whether a font name is a code face, decided once per name: a document
// sets thousands of lines in a handful of fonts.
class CodeFaces {
 public:
  bool operator()(std::string_view name) {
    auto it = known_.find(name);
    if (it == known_.end()) it = known_.emplace(std::string(name), text::is_code_font(name)).first;
    return it->second;
  }

 private:
  std::map<std::string, bool, std::less<>> known_;
};

// A line of a code font. The resource name is often a bare "F1", so the
// BaseFont decides as well.
bool is_code_line(const TextLine& line, CodeFaces& code_face) {
  return mostly_in(line, [&](const text::TextItem& item) {
    return code_face(item.font_name) || code_face(item.base_font);
  });
}

bool ends_with_any(std::string_view text, std::string_view marks) {
  return !text.empty() && marks.find(text.back()) != std::string_view::npos;
}

bool starts_with_bullet(std::string_view text) {
  return starts_with(text, "- ") || starts_with(text, "* ") || !leading_bullet(text).empty();
}

// A line led by a ballot box (after any white space, control or private-use
// code points a symbol font leaves before it) is a form's option: it
// heads nothing.
bool opens_with_ballot_box(std::string_view text) {
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    const char32_t c = text::utf8_at(text, i, len);
    if (c == 0x2610 || c == 0x2611 || c == 0x2612 || c == 0x25A1 || c == 0x25A0 ||
        c == 0x25FB || c == 0x25FC || c == 0x2751 || c == 0x274F) {
      return true;
    }
    const bool skipped = c == ' ' || c == '\t' || c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
                         (c >= 0xE000 && c <= 0xF8FF);
    if (!skipped) return false;
  }
  return false;
}

bool has_rtl(std::string_view text) {
  for (std::size_t i = 0, len = 0; i < text.size(); i += len == 0 ? 1 : len) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {  // no ASCII character reads right to left
      len = 1;
      continue;
    }
    if (text::is_rtl(text::utf8_at(text, i, len))) return true;
  }
  return false;
}

// Text with more digits than letters, or more other marks than letters, is
// a number, a date, a code (an issue or telephone number, a reference) or a
// row of symbols, which heads nothing.
bool numbers_or_symbols(std::string_view plain) {
  std::size_t letters = 0;
  std::size_t digits = 0;
  std::size_t marks = 0;
  for (std::size_t i = 0, len = 0; i < plain.size(); i += len == 0 ? 1 : len) {
    const char32_t c = text::utf8_at(plain, i, len);
    if (is_letter(c)) {
      ++letters;
    } else if (is_number_category(c)) {
      ++digits;
    } else if (!is_space_char(c)) {
      ++marks;
    }
  }
  return letters == 0 || digits > letters || marks > letters;
}

// An item labelled "(a) ", "(1) ", "a) " or "a. " before a capitalised
// text: its label is no Markdown list marker, so the item needs one. (A
// capital and a full stop are as often a name's initial.)
bool lettered_label(std::string_view plain) {
  std::size_t label = 0;
  const auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (plain.size() > 4 && plain[0] == '(' && plain[2] == ')' &&
      (ascii_letter(plain[1]) || (plain[1] >= '0' && plain[1] <= '9'))) {
    label = 3;
  } else if (plain.size() > 3 && ascii_letter(plain[0]) && plain[1] == ')') {
    label = 2;
  } else if (plain.size() > 3 && plain[0] >= 'a' && plain[0] <= 'z' && plain[1] == '.') {
    label = 2;
  }
  if (label == 0 || plain[label] != ' ') return false;
  const char32_t next = first_char(trim_start(plain.substr(label)));
  return is_upper(next) || is_ascii_digit(next);
}

// Runs of three or more consecutive full stops.
std::size_t ellipsis_runs(std::string_view text) {
  std::size_t runs = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '.') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] == '.') ++j;
    if (j - i >= 3) ++runs;
    i = j;
  }
  return runs;
}

// Text made only of sentence-ending marks (".", "!", "?", "…").
bool is_sentence_end_only(std::string_view s) {
  s = trim(s);
  if (s.empty()) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    const char32_t c = text::utf8_at(s, i, len);
    if (c != '.' && c != '!' && c != '?' && c != 0x2026 && !is_space_char(c)) return false;
    i += len == 0 ? 1 : len;
  }
  return true;
}

// A table-of-contents entry: a dot leader, solid or spaced (five dots at
// least: a sentence's full stop and a spaced ellipsis make four), or two
// runs of three full stops.
bool is_toc_line(std::string_view plain) {
  return plain.find("....") != std::string_view::npos ||
         plain.find(". . . . .") != std::string_view::npos || ellipsis_runs(plain) >= 2;
}

// The extent of a line across; a line has items.
float left_edge(const TextLine& line) {
  float left = line.items[0].x;
  for (const auto& it : line.items) left = std::min(left, it.x);
  return left;
}

float right_edge(const TextLine& line) {
  float right = line.items[0].x;
  for (const auto& it : line.items) right = std::max(right, it.x + std::max(it.width, 0.0f));
  return right;
}

bool overlaps(const TextLine& line, const PlacedBlock& b) {
  return !line.items.empty() && left_edge(line) < b.right && right_edge(line) > b.left;
}

// The index of the first line in (from, to] that lies more than `step`
// above the line before it (the reading moved up into another column), or
// `to` + 1 when there is none.
std::size_t first_rise(std::span<const TextLine> lines, std::size_t from, std::size_t to,
                       float step) {
  for (std::size_t j = from + 1; j <= to; ++j) {
    if (lines[j].y - lines[j - 1].y > step) return j;
  }
  return to + 1;
}

// Where a block goes among the lines of its page, in reading order: before
// the first line below its top, unless that line belongs to another column
// (it does not overlap the block across). Then the block follows the text
// of its own column: after that column's last line above it when the
// column is read later; at the move into the next column when its column
// was read before and ended above it; before its column's first line below
// it when nothing of the column lies above it. A move between columns is a
// rise of more than `column_step`. Returns the line count when the block
// waits for the page's end.
std::size_t block_slot(std::span<const TextLine> lines, const PlacedBlock& b, float column_step) {
  const std::size_t n = lines.size();
  std::size_t first_below = n;
  for (std::size_t k = 0; k < n; ++k) {
    if (b.y > lines[k].y) {
      first_below = k;
      break;
    }
  }
  if (n == 0 || !(b.right > b.left) || (first_below < n && overlaps(lines[first_below], b))) {
    return first_below;
  }
  std::size_t last_above = n;
  for (std::size_t k = 0; k < n; ++k) {
    if (lines[k].y > b.y && overlaps(lines[k], b)) last_above = k;
  }
  if (last_above != n && first_below < n && last_above > first_below) {
    for (std::size_t k = last_above + 1; k < n; ++k) {
      if (b.y > lines[k].y) return k;
    }
    return n;
  }
  if (last_above != n) {
    return std::min(first_rise(lines, last_above, std::min(first_below, n - 1), column_step),
                    first_below);
  }
  for (std::size_t k = first_below + 1; k < n; ++k) {
    if (!(b.y > lines[k].y) || !overlaps(lines[k], b)) continue;
    return first_rise(lines, first_below, k, column_step) <= k ? k : first_below;
  }
  return first_below;
}

// The gap that tells paragraphs apart between a line and the next, `dy`
// below it: from the foot of the upper line's subscripts (`upper_drop`
// below its baseline) to the head of the lower line's superscripts. A line
// that carries such marks is set apart from its neighbours by the room they
// take, which parts no paragraph. A line above the other (the next column)
// keeps its `dy`.
float text_gap(float dy, float upper_drop, const TextLine& lower) {
  return dy > 0.0f ? std::max(dy - upper_drop - lower.rise, 0.0f) : dy;
}

// Line `lower` goes on right under `upper` in the same block of text: same
// page, one line pitch down, and the two overlap across.
bool same_block(const TextLine& upper, const TextLine& lower, float para_gap) {
  if (upper.page != lower.page || upper.items.empty() || lower.items.empty()) return false;
  const float dy = upper.y - lower.y;
  return dy > 0.0f && text_gap(dy, upper.drop, lower) <= para_gap &&
         left_edge(lower) < right_edge(upper) && left_edge(upper) < right_edge(lower);
}

// Line `lower` carries on the sentence of `upper`, the line right above it
// in the same block: `upper` stops without closing its sentence, or
// `lower` opens in lower case. A line opening with an item's number or
// letter starts afresh.
bool carries_on_sentence(const TextLine& upper, std::string_view upper_plain,
                         const TextLine& lower, std::string_view lower_plain, float para_gap) {
  if (!same_block(upper, lower, para_gap) || upper_plain.empty() || lower_plain.empty() ||
      is_list_item(lower_plain)) {
    return false;
  }
  if (is_lower(first_char(lower_plain))) return true;
  // Closing quotes and brackets after the stop do not count.
  std::string_view end = upper_plain;
  while (!end.empty()) {
    const char32_t c = last_char(end);
    if (c != ')' && c != ']' && c != '"' && c != '\'' && c != 0x2019 && c != 0x201D) break;
    const std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    end = trim_end(end.substr(0, end.size() - bytes));
  }
  if (end.empty()) return false;
  // Full stops and colons of Latin, CJK, Arabic and Devanagari text.
  const char32_t stop = last_char(end);
  for (char32_t c : {U'.', U'!', U'?', U':', U';', U'\u2026', U'\u3002', U'\uFF01', U'\uFF1F',
                     U'\uFF1A', U'\uFF1B', U'\u061F', U'\u0964'}) {
    if (stop == c) return false;
  }
  return true;
}

// Width of the first word of the line, from its first item's width shared
// out over the item's characters.
float first_word_width(const TextLine& line) {
  const text::TextItem& first = line.items[0];
  const std::size_t all = visible_char_count(first.text);
  const std::string_view word = first_word(first.text);
  if (all == 0 || word.empty() || !(first.width > 0.0f)) return 0.0f;
  return first.width * static_cast<float>(visible_char_count(word)) / static_cast<float>(all);
}

// Room beyond the next line's first word, in ems, that marks a line as
// ended on purpose: a space and some slack for measured widths.
constexpr float kEntryRoom = 0.6f;

// The first word of `next` would have fitted at the end of `line`, before
// the block's right edge.
bool next_word_fits(const TextLine& line, const TextLine& next, float right, float body) {
  const float word = first_word_width(next);
  return word > 0.0f && right - right_edge(line) > word + kEntryRoom * line_size(next, body);
}

// The text of `line` reached the block's right edge and wrapped into
// `next`: the first word of `next` would not have fitted after it.
bool wraps_into(const TextLine& line, const TextLine& next, float right, float body) {
  const float word = first_word_width(next);
  return word > 0.0f && !(right - right_edge(line) > word + kEntryRoom * line_size(next, body));
}

// The marker of a list's first item: "1.", "1)", "a.", "a)", "A.", "A)",
// "(1)", "(a)" or "(A)", followed by white space.
bool first_item_marker(std::string_view plain) {
  plain = trim(plain);
  auto first = [](char c) { return c == '1' || c == 'a' || c == 'A'; };
  std::size_t end = 0;
  if (plain.size() >= 3 && plain[0] == '(' && first(plain[1]) && plain[2] == ')') {
    end = 3;
  } else if (plain.size() >= 2 && first(plain[0]) && (plain[1] == '.' || plain[1] == ')')) {
    end = 2;
  } else {
    return false;
  }
  return plain.size() > end && (plain[end] == ' ' || plain[end] == '\t');
}

// What a block of lines shows about its line ends, the same for each of its
// lines.
struct BlockEdge {
  // Where its wrapped lines end: the farthest right that its lines reach,
  // or the second farthest when the block has three lines or more, so that
  // one line poking out (a hanging mark, a note in the margin) does not
  // move it.
  float right = 0.0f;
  // Half of its lines end far short of that edge, or a third leave room
  // for the next line's first word: a list of entries (an index, names, a
  // form), not wrapped prose.
  bool entries = false;
  // Where most of its lines start (the left edge shared, within 2 units,
  // by the most lines; the leftmost such edge on a tie): the margin its
  // wrapped lines run on, left of an indented first line and right of a
  // number hung out before a note. NaN when no two lines share one.
  float margin = std::numeric_limits<float>::quiet_NaN();
};

// The left edge that most of `lefts` share within 2 units (sorted in place).
float common_margin(std::vector<float>& lefts) {
  std::sort(lefts.begin(), lefts.end(), total_less);
  float margin = std::numeric_limits<float>::quiet_NaN();
  std::size_t best = 1;
  for (std::size_t k = 0, e = 0; k < lefts.size(); ++k) {
    e = std::max(e, k);
    while (e < lefts.size() && lefts[e] - lefts[k] <= 2.0f) ++e;
    if (e - k > best) {
      best = e - k;
      margin = lefts[k];
    }
  }
  return margin;
}

std::vector<BlockEdge> block_edges(std::span<const TextLine> lines, float para_gap, float body) {
  struct Block {
    std::size_t start = 0;
    std::size_t end = 0;
    float left = std::numeric_limits<float>::max();
    BlockEdge edge;
  };
  // Whether the lines of `b` read as entries against the right edge `right`.
  auto entries = [&](const Block& b, float right) {
    const std::size_t n = b.end - b.start;
    if (n < 4 || !(right > b.left)) return false;
    const float far = std::max(0.25f * (right - b.left), 3.0f * body);
    std::size_t short_lines = 0;
    std::size_t ended = 0;
    for (std::size_t k = b.start; k < b.end; ++k) {
      short_lines += right - right_edge(lines[k]) > far;
      ended += k + 1 < b.end && next_word_fits(lines[k], lines[k + 1], right, body);
    }
    return 2 * short_lines >= n || 3 * ended >= n - 1;
  };
  std::vector<Block> blocks;
  std::vector<float> lefts;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i < lines.size() && same_block(lines[i - 1], lines[i], para_gap)) continue;
    Block b{start, i, std::numeric_limits<float>::max(), {}};
    float first = 0.0f;
    float second = 0.0f;
    lefts.clear();
    for (std::size_t k = start; k < i; ++k) {
      if (lines[k].items.empty()) continue;
      const float r = right_edge(lines[k]);
      b.left = std::min(b.left, left_edge(lines[k]));
      if (!std::isnan(left_edge(lines[k]))) lefts.push_back(left_edge(lines[k]));
      if (r > first) {
        second = first;
        first = r;
      } else if (r > second) {
        second = r;
      }
    }
    b.edge.right = i - start >= 3 ? second : first;
    b.edge.margin = common_margin(lefts);
    b.edge.entries = entries(b, b.edge.right);
    blocks.push_back(b);
    start = i;
  }
  // A block of a few lines set off by a gap (the entries under one letter
  // of an index) may not show its column's width: next to a list of entries
  // in the same column it takes that list's edge when it is farther, and
  // reads as entries when its lines do against that edge, or when it is too
  // short to tell.
  std::vector<BlockEdge> own(blocks.size());
  for (std::size_t j = 0; j < blocks.size(); ++j) own[j] = blocks[j].edge;
  auto same_column = [&](std::size_t j, std::size_t n) {
    const Block& a = blocks[j];
    const Block& b = blocks[n];
    return own[n].entries && b.end - b.start >= 4 &&
           lines[a.start].page == lines[b.start].page && a.left < own[n].right &&
           b.left < own[j].right;
  };
  for (std::size_t j = 0; j < blocks.size(); ++j) {
    Block& b = blocks[j];
    if (b.end - b.start < 2 || b.edge.entries || lines[b.start].items.empty()) continue;
    for (std::size_t n : {j - 1, j + 1}) {
      if (n >= blocks.size() || !same_column(j, n) || !(own[n].right > b.edge.right)) continue;
      b.edge.right = own[n].right;
      b.edge.entries = b.end - b.start < 4 || entries(b, b.edge.right);
    }
  }
  std::vector<BlockEdge> edges(lines.size());
  for (const Block& b : blocks) {
    std::fill(edges.begin() + static_cast<std::ptrdiff_t>(b.start),
              edges.begin() + static_cast<std::ptrdiff_t>(b.end), b.edge);
  }
  return edges;
}

// One word without letters.
bool is_lone_mark(std::string_view plain) {
  bool more = false;
  const std::string_view word = final_word(plain, more);
  if (word.empty() || more) return false;
  for (std::size_t i = 0, len = 0; i < word.size(); i += len == 0 ? 1 : len) {
    if (is_letter(text::utf8_at(word, i, len))) return false;
  }
  return true;
}

// A line of a block that ends short of the block's right edge although the
// next line's first word would have fitted there was ended on purpose: an
// entry of an index or a list of names, the last line of a paragraph. In a
// block of entries a line that ends on a number or a closing mark ends its
// entry as well, however far it reaches. A line stands apart from the next
// unless it plainly goes on into it: it ends with a comma, semicolon,
// hyphen or dash, on a word such as "the", inside parentheses, or on a word the
// next line carries on in lower case.
bool ends_entry(const TextLine& line, const std::string& plain, const TextLine& next,
                const std::string& next_plain, const BlockEdge& block, float body, bool alone) {
  if (line.items.empty() || next.items.empty() || plain.empty() || next_plain.empty()) {
    return false;
  }
  // A reference mark such as "[14]" after the last word does not end it.
  std::string_view end = plain;
  while (ends_with(end, "]")) {
    const std::size_t open = end.rfind('[');
    if (open == std::string_view::npos || end.size() - open > 8) break;
    end = trim_end(end.substr(0, open));
  }
  const char32_t last = last_char(end);
  if (last == ',' || last == ';' || last == '-' || last == 0x2010 || last == 0x2013 ||
      last == 0x2014 || ends_mid_phrase(end)) {
    return false;
  }
  // A lone mark or number (a footnote mark, a line number in the margin)
  // is no entry, and alone it would read as a page number.
  if ((alone && is_lone_mark(plain)) || is_lone_mark(next_plain)) return false;
  // A line raised or lowered less than a line pitch (a superscript) sits
  // on the same row.
  if (line.y - next.y < 0.6f * line_size(next, body)) return false;
  if (std::count(plain.begin(), plain.end(), '(') > std::count(plain.begin(), plain.end(), ')')) {
    return false;
  }
  bool more = false;
  const std::string_view last_piece = final_word(plain, more);
  const bool last_has_digit = std::any_of(last_piece.begin(), last_piece.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
  const bool fits = next_word_fits(line, next, block.right, body);
  // A word of letters carried on in lower case is a sentence running on.
  if (is_lower(first_char(next_plain)) && is_letter(last_char(plain)) && !last_has_digit) {
    return false;
  }
  return fits || (block.entries && (last_has_digit || ends_with_any(plain, ".:)!?")));
}

// The face that sets most of the line's visible characters (the earlier on
// a tie); a line has items.
std::string_view line_face(const TextLine& line) {
  // In order of first use; `at` finds a face's entry however many a line uses.
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  std::unordered_map<std::string_view, std::size_t> at;
  for (const auto& item : line.items) {
    const std::size_t n = visible_char_count(item.text);
    auto [it, fresh] = at.emplace(item.base_font, counts.size());
    if (fresh) {
      counts.emplace_back(item.base_font, n);
    } else {
      counts[it->second].second += n;
    }
  }
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best->first;
}

// Text that ends a sentence or a clause: a full stop, "!", "?", ":", ";"
// or an ellipsis, before any closing quotes or brackets.
bool ends_closed(std::string_view plain) {
  std::string_view s = trim_end(plain);
  while (!s.empty()) {
    std::size_t len = 0;
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const char32_t c = text::utf8_at(s, start, len);
    if (c == ')' || c == ']' || c == '}' || c == '"' || c == '\'' || c == 0x2019 ||
        c == 0x201D || c == 0x00BB) {
      s = s.substr(0, start);
      continue;
    }
    return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == 0x2026;
  }
  return false;
}

// Whether `line`, read right after `prev` although it stands higher on the
// page and to its right, is the head of the next column carrying on the
// sentence that `prev` left open at the foot of its column: `prev` is a
// wrapped line of running text (three words or more, and the first word of
// `line` would not have fitted before the right edge of its block), both
// are in one face and size, `prev` is not closed by its punctuation, and
// `line` goes on in lower case (no list item) or `prev` stops on a comma
// inside parentheses. Text without letter case never carries on this way.
bool runs_on_into_next_column(const TextLine& prev, std::string_view prev_plain,
                              const BlockEdge& prev_block, const TextLine& line,
                              std::string_view plain, float para_gap, float body) {
  if (prev.page != line.page || prev.items.empty() || line.items.empty() || prev_plain.empty() ||
      plain.empty() || count_words(prev_plain) < 3 ||
      next_word_fits(prev, line, prev_block.right, body)) {
    return false;
  }
  if (!(line.y - prev.y > para_gap) || left_edge(line) < right_edge(prev) - 0.5f * body) {
    return false;
  }
  const float size = line_size(line, body);
  const float prev_size = line_size(prev, body);
  if (!(std::fabs(size - prev_size) <= 0.05f * std::max(size, prev_size)) ||
      line_face(prev) != line_face(line)) {
    return false;
  }
  if (ends_closed(prev_plain) || is_list_item(plain)) return false;
  const bool open_paren = std::count(prev_plain.begin(), prev_plain.end(), '(') >
                          std::count(prev_plain.begin(), prev_plain.end(), ')');
  return is_lower(first_char(plain)) || (open_paren && ends_with(prev_plain, ","));
}

// A row of a block of labels and values: a label of a few words (ending in a
// colon, or in bold before a value that is not) and then, across a gap of
// `key_value_gap` type sizes or more, its value.
bool is_key_value_row(const TextLine& line) {
  for (std::size_t k = 0; k + 1 < line.items.size(); ++k) {
    const TextItem& a = line.items[k];
    const TextItem& b = line.items[k + 1];
    if (!(b.x - (a.x + a.width) >= kLayout.key_value_gap * std::max(a.font_size, 1.0f))) continue;
    std::string label;
    bool bold = true;
    for (std::size_t j = 0; j <= k; ++j) {
      if (!label.empty()) label += ' ';
      label += line.items[j].text;
      bold = bold && line.items[j].bold;
    }
    const std::string_view t = trim(label);
    if (t.empty() || count_words(t) > kLayout.key_value_label_words) return false;
    bool value_bold = true;
    for (std::size_t j = k + 1; j < line.items.size(); ++j) value_bold = value_bold && line.items[j].bold;
    return t.back() == ':' || (bold && !value_bold);
  }
  return false;
}

// Appends `next`, the text of the next line of a paragraph or list item, to
// `out`, which ends with the text of the line above, as wrapped lines join
// (a space, or a line-end hyphen that goes when it broke a word). Emphasis
// marks around the join are passed over; the same marks closing the line
// and opening the next then close nothing and go too.
void join_running_line(std::string& out, std::string_view next) {
  std::string_view head = out;
  std::size_t marks = 0;
  while (marks < head.size() && head[head.size() - 1 - marks] == '*') ++marks;
  head.remove_suffix(marks);
  std::size_t next_marks = 0;
  while (next_marks < next.size() && next[next_marks] == '*') ++next_marks;
  const text::LineJoin join = text::line_join(head, next.substr(next_marks));
  if (join.hyphen == 0) {
    out += ' ';
    out += next;
    return;
  }
  const std::string closing(out, out.size() - marks);
  out.resize(head.size() - (join.breaks_word ? join.hyphen : 0));
  if (marks > 0 && next_marks == marks) {
    next.remove_prefix(next_marks);
  } else {
    out += closing;
  }
  out += next;
}

struct Emitter {
  BlocksByPage& tables;
  BlocksByPage& images;
  std::set<std::pair<std::uint32_t, std::size_t>> emitted_tables;
  std::set<std::pair<std::uint32_t, std::size_t>> emitted_images;
  std::string out;
  bool paragraph_open = false;
  bool quote_open = false;
  bool code_open = false;
  bool list_open = false;

  void close_paragraph() {
    if (paragraph_open) {
      out += "\n\n";
      paragraph_open = false;
    }
  }

  // Every block of `page` not yet written: tables, then images.
  void flush_page_blocks(std::uint32_t page) {
    auto flush = [&](BlocksByPage& map, auto& emitted) {
      auto it = map.find(page);
      if (it == map.end()) return;
      for (std::size_t j = 0; j < it->second.size(); ++j) {
        if (emitted.count({page, j})) continue;
        close_paragraph();
        out += "\n";
        out += it->second[j].markdown;
        out += "\n";
        emitted.insert({page, j});
      }
    };
    flush(tables, emitted_tables);
    flush(images, emitted_images);
  }

  // Line index before which each block of the current page is written (the
  // page's line count: with the page's flush), tables and images apart.
  std::vector<std::size_t> table_slots;
  std::vector<std::size_t> image_slots;

  void place_page_blocks(std::uint32_t page, std::span<const TextLine> page_lines,
                         float column_step) {
    auto place = [&](BlocksByPage& map, std::vector<std::size_t>& slots) {
      slots.clear();
      auto it = map.find(page);
      if (it == map.end()) return;
      for (const PlacedBlock& b : it->second) slots.push_back(block_slot(page_lines, b, column_step));
    };
    place(tables, table_slots);
    place(images, image_slots);
  }

  // The blocks of `page` that go before its line `slot`.
  void blocks_before(std::uint32_t page, std::size_t slot) {
    auto write = [&](BlocksByPage& map, const std::vector<std::size_t>& slots, auto& emitted) {
      auto it = map.find(page);
      if (it == map.end()) return;
      for (std::size_t j = 0; j < it->second.size() && j < slots.size(); ++j) {
        if (slots[j] != slot || emitted.count({page, j})) continue;
        if (quote_open) {
          out += "\n";
          quote_open = false;
        }
        close_paragraph();
        out += "\n";
        out += it->second[j].markdown;
        out += "\n";
        emitted.insert({page, j});
      }
    };
    write(tables, table_slots, emitted_tables);
    write(images, image_slots, emitted_images);
  }

  void end_quote_and_paragraph() {
    if (quote_open) out += "\n";
    close_paragraph();
  }

  // A paragraph or caption after a list item, a quote line or a code fence
  // gets a blank line: without it Markdown reads the text as part of them.
  void start_block() {
    while (!out.empty() && !ends_with(out, "\n\n")) out += "\n";
  }
};

// The lines of the document as the rules read them, by their index in the
// document: the page being written, the page before it and the page after
// it are held (the rules look no further), each with its block edges and
// measured once on arrival; the pages before go as the writing moves on. A
// line of a page not held reads as an empty line of its page.
class LineWindow {
 public:
  LineWindow(LinePages& pages, LineAnalysis& a) : pages_(pages), a_(a) {
    starts_.reserve(pages.size() + 1);
    starts_.push_back(0);
    for (std::size_t s = 0; s < pages.size(); ++s) starts_.push_back(starts_.back() + pages.line_count(s));
  }

  std::size_t size() const { return starts_.back(); }

  const TextLine& operator[](std::size_t k) const {
    if (const Held* h = held_of(k)) return h->lines[k - h->begin];
    // Not held: the empty line of its page.
    const std::size_t slot = slot_of(k);
    empty_.page = pages_.page(slot);
    empty_.y = std::numeric_limits<float>::quiet_NaN();
    return empty_;
  }

  const BlockEdge& edge(std::size_t k) const {
    if (const Held* h = held_of(k)) return h->edges[k - h->begin];
    return no_edge_;
  }

  // The lines [k, k + n) of one held page.
  std::span<const TextLine> run(std::size_t k, std::size_t n) const {
    const Held* h = held_of(k);
    return std::span<const TextLine>(h->lines).subspan(k - h->begin, n);
  }

  // Holds the page of line k with its neighbours; returns how many pages
  // were let go.
  std::size_t focus(std::size_t k) {
    if (current_ != kNone && k >= starts_[current_] && k < starts_[current_ + 1]) return 0;
    current_ = slot_of(k);
    std::size_t want[3] = {neighbour(current_, -1), current_, neighbour(current_, +1)};
    std::size_t dropped = 0;
    for (Held& h : held_) {
      if (h.slot == kNone || std::find(std::begin(want), std::end(want), h.slot) != std::end(want)) continue;
      h = Held{};
      ++dropped;
    }
    for (std::size_t slot : want) {
      if (slot == kNone || std::any_of(std::begin(held_), std::end(held_),
                                       [&](const Held& h) { return h.slot == slot; })) {
        continue;
      }
      Held& h = *std::find_if(std::begin(held_), std::end(held_), [](const Held& x) { return x.slot == kNone; });
      h.slot = slot;
      h.begin = starts_[slot];
      h.lines = pages_.take(slot);
      measure_page(h.lines, h.begin, a_);
      h.edges = block_edges(h.lines, a_.para_gap, a_.body_size);
    }
    for (std::size_t n = 0; n < 3; ++n) {
      if (held_[n].slot != current_) continue;
      current_held_ = n;
      current_begin_ = held_[n].begin;
      current_size_ = held_[n].lines.size();
    }
    return dropped;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  struct Held {
    std::size_t slot = kNone;
    std::size_t begin = 0;
    std::vector<TextLine> lines;
    std::vector<BlockEdge> edges;
  };

  const Held* held_of(std::size_t k) const {
    // Most lines read are of the page being written.
    if (k - current_begin_ < current_size_) return &held_[current_held_];
    for (const Held& h : held_) {
      if (h.slot != kNone && k >= h.begin && k - h.begin < h.lines.size()) return &h;
    }
    return nullptr;
  }
  // The page that holds line k (k < size()).
  std::size_t slot_of(std::size_t k) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), k) - starts_.begin()) - 1;
  }
  // The nearest page before (-1) or after (+1) `slot` that has lines.
  std::size_t neighbour(std::size_t slot, int step) const {
    for (std::size_t s = slot + static_cast<std::size_t>(step); s < pages_.size(); s += static_cast<std::size_t>(step)) {
      if (pages_.line_count(s) > 0) return s;
    }
    return kNone;
  }

  LinePages& pages_;
  LineAnalysis& a_;
  std::vector<std::size_t> starts_;  // each page's first line, and the end
  std::size_t current_ = kNone;
  Held held_[3];
  std::size_t current_held_ = 0;  // the entry of held_ that holds the current page
  std::size_t current_begin_ = 0;
  std::size_t current_size_ = 0;
  mutable TextLine empty_;
  BlockEdge no_edge_;
};

// The block rules. Each line of the document, in reading order, is asked in
// turn whether it ends the paragraph above it, and then whether it is a
// caption, a heading, a list item or a list item's next line, a quote, a
// centred line or a line of code; a line that is none of these is
// paragraph text. Each rule is one member, named for what it decides; the
// state the rules share (what is open, the page's measures, the line
// before) lives here.
struct BlockRules {
  BlockRules(const LineWindow& lines_in, const LineAnalysis& analysis,
             const MarkdownOptions& opts, BlocksByPage& tables_by_page,
             BlocksByPage& images_by_page, const std::set<std::uint32_t>& split,
             const StructRoleMap* role_map, bool tag_markers)
      : lines(lines_in),
        a(analysis),
        options(opts),
        split_pages(split),
        roles(role_map),
        tag_page_markers(tag_markers),
        body(analysis.body_size),
        monospaced(analysis.monospaced),
        e{tables_by_page, images_by_page, {}, {}, {}, false, false, false, false, {}, {}} {
    for (const auto& [page, blocks] : tables_by_page) block_pages.insert(page);
    for (const auto& [page, blocks] : images_by_page) block_pages.insert(page);
  }

  const LineWindow& lines;
  const LineAnalysis& a;
  const MarkdownOptions& options;
  const std::set<std::uint32_t>& split_pages;
  const StructRoleMap* roles;
  const bool tag_page_markers;
  const float body;
  const std::set<std::string>& monospaced;
  CodeFaces code_faces;
  std::set<std::uint32_t> block_pages;
  Emitter e;
  std::string& out = e.out;

  std::uint32_t current_page = 0;
  std::size_t page_first = 0;  // index of the current page's first line
  float page_body = 0.0f;      // the size most of the current page's lines are set in
  std::size_t page_body_lines = 0;  // how many lines of the page are set in it
  std::size_t page_lines = 0;       // the page's lines with text items
  float page_left = 0.0f;      // the extent across of the current page's text
  float page_right = 0.0f;
  float list_x = 0.0f;
  float list_pitch = 0.0f;  // line pitch within the open list item, once it has two lines
  std::string list_plain;   // the plain text of the open list item's last line
  std::size_t list_last = 0;  // the index of that line
  float list_left = 0.0f;   // x of the item's lines run on left of its marker
  bool list_bulleted = false;  // the open item opened with a bullet or a dash
  float prev_y = kTop;
  float prev_drop = 0.0f;  // how far the subscripts of the line at prev_y reach below it
  float prev_x = 0.0f;
  bool prev_toc = false;
  std::size_t prev_text = 0;  // the line that last wrote paragraph text (set in convert_lines)
  std::string prev_plain;
  bool prev_alone = false;  // that line opened its paragraph
  bool prev_bold = false;  // the open paragraph's last line is all bold

  // The line being written and what is read off it.
  std::size_t i = 0;
  const TextLine* cur = nullptr;
  float x = 0.0f;
  float size = 0.0f;
  std::string plain;
  std::size_t words = 0;
  bool all_bold = false;
  bool marker_glyph = false;
  bool dash_marker = false;
  std::string_view dash_lead;  // the en or em dash that leads `plain`, if any
  float dy = 0.0f;
  std::string formatted;
  std::optional<StructRole> role;
  bool code_line = false;
  bool note = false;

  void write_marker(std::uint32_t page) {
    if (!options.page_markers) return;
    if (tag_page_markers) out.push_back(kMarkerTag);
    out += page_marker(page);
    out += "\n\n";
  }

  // The line after line k when it stands below it on the same page.
  const TextLine* next_on_page(std::size_t k) const {
    if (k + 1 >= lines.size()) return nullptr;
    const TextLine& below = lines[k + 1];
    if (below.page != lines[k].page || below.items.empty() || !(below.y < lines[k].y)) {
      return nullptr;
    }
    return &below;
  }

  // Takes line k as the line being written.
  void take_line(std::size_t k) {
    i = k;
    cur = &lines[k];
    x = cur->items.empty() ? 0.0f : cur->items[0].x;
    size = line_size(*cur, body);
  }

  // Page change: the last page's open blocks are closed and its tables and
  // images written, pages that hold only blocks get their markers, and the
  // new page is measured.
  void start_page() {
    const TextLine& line = *cur;
    if (current_page != 0) {
      if (e.code_open) out += "```\n";
      e.flush_page_blocks(current_page);
      if (e.quote_open) out += "\n";
      e.close_paragraph();
      out += "\n\n";
      e.code_open = false;
      e.quote_open = false;
    }
    // A page that holds only tables or images keeps its own marker, so
    // its blocks stay on it and do not join the page before.
    for (auto it = block_pages.upper_bound(current_page);
         it != block_pages.end() && *it < line.page; ++it) {
      write_marker(*it);
      e.flush_page_blocks(*it);
      e.close_paragraph();
      out += "\n\n";
    }
    current_page = line.page;
    page_first = i;
    std::size_t page_end = i;
    while (page_end < lines.size() && lines[page_end].page == current_page) ++page_end;
    e.place_page_blocks(current_page,
                        lines.run(i, page_end - i), body);
    // The size most lines of the page are set in.
    std::map<std::int32_t, std::size_t> page_sizes;
    for (std::size_t k = i; k < page_end; ++k) {
      if (!lines[k].items.empty()) ++page_sizes[size_key(line_size(lines[k], body))];
    }
    page_body = body;
    page_body_lines = 0;
    page_lines = 0;
    for (const auto& [key, count] : page_sizes) {
      page_lines += count;
      if (count > page_body_lines) {
        page_body_lines = count;
        page_body = static_cast<float>(key) / 10.0f;
      }
    }
    page_left = std::numeric_limits<float>::max();
    page_right = std::numeric_limits<float>::lowest();
    for (std::size_t k = i; k < page_end; ++k) {
      if (lines[k].items.empty()) continue;
      page_left = std::min(page_left, left_edge(lines[k]));
      page_right = std::max(page_right, right_edge(lines[k]));
    }
    prev_x = 0.0f;
    write_marker(current_page);
    prev_y = kTop;
    prev_drop = 0.0f;
  }

  // What the rules read off the line: its plain and formatted text, its
  // words, its emphasis and its list marks.
  void read_line() {
    const TextLine& line = *cur;
    plain = plain_text(line);
    // The rules compare the count with a few words at most.
    words = count_words(plain, std::max<std::size_t>(16, kLayout.heading_max_words + 1));
    all_bold = line_all_bold(line);
    marker_glyph = opens_with_marker_glyph(line);
    dash_marker = opens_with_dash_marker(line);
    dash_lead = leading_dash(plain);
    formatted = std::string(trim(line_text(line, options.bold, options.italic)));
  }

  // Paragraph ends: whether the open paragraph ends above this line. An
  // all-bold short line starts a new block, unless it goes on with a bold
  // paragraph or carries on the sentence of the line right above it (a bold
  // phrase that fills a line of running text). A vertical break ends it.
  void end_paragraph_above() {
    const TextLine& line = *cur;
    if (options.bold && e.paragraph_open && all_bold && words <= 15 && !prev_bold &&
        !(prev_text + 1 == i && !prev_toc &&
          carries_on_sentence(lines[prev_text], prev_plain, line, plain, a.para_gap))) {
      e.close_paragraph();
    }
    // Rows of labels and values (an invoice's or a form's block) are a line
    // each, never one paragraph.
    if (e.paragraph_open && prev_text + 1 == i && is_key_value_row(line) &&
        is_key_value_row(lines[prev_text]) &&
        std::fabs(left_edge(line) - left_edge(lines[prev_text])) <= kLayout.list_indent_slack) {
      e.close_paragraph();
    }

    dy = prev_y - line.y;
    const float gap = text_gap(dy, prev_drop, line);
    // Text set larger than the body runs at a larger pitch: between two
    // lines of one such size the paragraph gap grows with their size.
    float para_gap = a.para_gap;
    if (i > 0 && lines[i - 1].page == line.page && !lines[i - 1].items.empty() && size > body &&
        size_key(line_size(lines[i - 1], body)) == size_key(size)) {
      para_gap *= size / body;
    }
    if (split_pages.count(current_page) && std::fabs(gap) <= para_gap &&
        std::fabs(prev_x - x) > kLayout.split_page_jump) {
      if (prev_y < kTop && e.paragraph_open) e.close_paragraph();
    } else if (std::fabs(gap) > para_gap) {
      // A paragraph left open at the foot of a column, by a line that
      // carries on the one above it in a block of prose (not of entries),
      // goes on at the head of the next column.
      const bool runs_on = e.paragraph_open && !e.quote_open && prev_text + 1 == i &&
                           !prev_alone && !lines.edge(prev_text).entries &&
                           runs_on_into_next_column(lines[prev_text], prev_plain, lines.edge(prev_text),
                                                    line, plain, a.para_gap, body);
      if (!runs_on) e.close_paragraph();
      if (e.quote_open) {
        out += "\n";
        e.quote_open = false;
      }
    }
    prev_y = line.y;
    prev_drop = line.drop;
    prev_x = x;
  }

  // Code: whether the line is code, by its tag or its face; any other line
  // closes an open code fence.
  void read_code_line() {
    const TextLine& line = *cur;
    role.reset();
    if (roles) role = line_struct_role(line, roles);
    code_line = false;
    if (role && role->is(StructRole::Kind::Code)) {
      code_line = true;
    } else {
      if (options.detect_code) {
        code_line = is_code_line(line, code_faces);
      }
      if (!code_line && e.code_open) {
        out += "```\n";
        e.code_open = false;
      }
    }
  }

  // Captions: a tagged caption or a line that reads as one stands alone.
  bool write_caption() {
    if (!((role && role->is(StructRole::Kind::Caption)) || is_caption(plain))) return false;
    e.end_quote_and_paragraph();
    e.start_block();
    e.list_open = false;
    out += formatted;
    out += "\n\n";
    e.quote_open = false;
    return true;
  }

  // Headings: the level of a heading line, 0 for any other. A tag gives its
  // level; otherwise a line heads what follows by its size against the
  // body's, or by standing out (rare size, emphasis, set apart).
  int heading_level() {
    const TextLine& line = *cur;
    int level = 0;
    if (role) {
      int role_level = role_heading_level(*role);
      if (role_level > 0 && !a.suppressed_levels.count(role_level)) level = role_level;
    }
    if (level == 0 && options.detect_headings && plain.size() > 3) {
      bool tests = true;
      if (e.list_open && !line.items.empty() && dy >= 0.0f && dy <= a.para_gap &&
          list_x - kLayout.list_indent_slack <= x && x <= list_x + kLayout.list_reach) {
        tests = is_list_item(plain);
      }
      // Page furniture ("Page 3", "3 of 10"), numbers and codes, contents
      // entries and listing lines are never headings by their size or rarity.
      // A line in a face found monospaced by its widths is a listing line
      // too, or an address set like one: it stays text, and no heading. A
      // line set as large as a heading is none: a few headings of one
      // proportional face can advance alike by chance, and a listing is
      // set at the body's size.
      const bool monospaced_line =
          !monospaced.empty() && size_ratio(size, body) < kLayout.heading_size_ratio &&
          mostly_in(line, [&](const text::TextItem& item) {
            return monospaced.count(item.base_font) > 0;
          });
      if (words > kLayout.heading_max_words || starts_with_bullet(plain) || opens_with_ballot_box(plain) ||
          is_page_number_line(plain) || numbers_or_symbols(plain) || code_line ||
          monospaced_line ||
          marker_glyph || dash_marker || !dash_lead.empty() || is_toc_line(plain) || ends_mid_phrase(plain) ||
          a.phrase_runs.count(i) > 0 || runs_on_below()) {
        tests = false;
      }
      if (tests) {
        const float ratio = size_ratio(size, body);
        bool score_rule = true;
        // Most lines of a page set in one size larger than the document's
        // body are that page's running text, not a run of headings.
        const bool page_text = page_body_lines >= 4 && 2 * page_body_lines >= page_lines &&
                               size_key(size) == size_key(page_body);
        if (ratio >= kLayout.heading_size_ratio && !page_text) {
          if (a.level_count > 0) {
            for (std::size_t k = 0; k < a.level_count; ++k) {
              if (std::fabs(size - a.heading_sizes[k]) < 0.5f) {
                level = static_cast<int>(k) + 1;
                break;
              }
            }
            if (level == 0 && ratio >= kLayout.heading_level2_ratio) {
              level = static_cast<int>(std::min<std::size_t>(a.level_count + 1, 4));
            }
            score_rule = level == 0;
          } else {
            level = ratio >= kLayout.heading_level1_ratio   ? 1
                    : ratio >= kLayout.heading_level2_ratio ? 2
                    : ratio >= kLayout.heading_level3_ratio ? 3
                                                       : 4;
            score_rule = false;
          }
        }
        // On a page set in smaller type than the document (a brochure, a
        // sidebar page), a bold line set larger than the page's own text
        // stands out from it as well.
        const bool above_small_page = all_bold && page_body < body &&
                                      size_key(size) > size_key(page_body);
        if (score_rule && (size >= kLayout.heading_min_size_ratio * body || above_small_page) &&
            scored_heading()) {
          level = static_cast<int>(std::max<std::size_t>(a.level_count, 1)) + 1;
        }
      }
    }
    return level;
  }

  // Running text, whatever its size or weight: the line below it, in the
  // same size and block, carries on its sentence in lower case. (A heading
  // set over two lines was made one line by the analysis.)
  // Its pitch is measured in its own size: the document's paragraph gap
  // may come from text of another size.
  bool runs_on_below() const {
    const TextLine* next = next_on_page(i);
    if (!next || cur->items.empty() || size_key(line_size(*next, body)) != size_key(size) ||
        ends_closed(plain)) {
      return false;
    }
    const float dy_below = cur->y - next->y;
    if (!(dy_below <= std::max(a.para_gap, kLayout.running_pitch_sizes * size)) ||
        !(left_edge(*next) < right_edge(*cur)) || !(left_edge(*cur) < right_edge(*next))) {
      return false;
    }
    const std::string next_plain = plain_text(*next);
    return is_lower(first_char(next_plain)) && !is_list_item(next_plain);
  }

  // Headings by score: a line near or above the body size heads what follows
  // when it is rare in size, emphasised, opens no paragraph and is no
  // sentence, label, field or byline.
  bool scored_heading() const {
    const TextLine& line = *cur;
    float rarity = 0.0f;
    if (a.total > 0) {
      auto it = a.size_histogram.find(size_key(size));
      std::uint64_t count = it == a.size_histogram.end() ? 0 : it->second;
      rarity = 1.0f - static_cast<float>(count) / static_cast<float>(a.total);
    }
    // A short line set apart counts as a heading only where it stands
    // out from the running text (bold, italic, larger, in capitals or
    // numbered as a section): a plain line alone (a label in a figure,
    // a name) heads nothing.
    const bool stands_out = all_bold || line_all_italic(line) ||
                            size_key(size) > size_key(body) || in_capitals(plain) ||
                            opens_with_section_number(plain);
    const bool short_heading = a.short_headings.count(i) > 0 && stands_out;
    const TextLine* next = next_on_page(i);
    // An italic line that opens a paragraph in the upright face below
    // it is a run-in heading set on a line of its own; an italic
    // paragraph goes on in italics, and an italic phrase that fills
    // its line wraps into the next.
    auto extent = [](const TextLine& l) {
      return l.items.back().x + l.items.back().width - l.items[0].x;
    };
    const bool italic_lead =
        !all_bold && next && words >= 2 && words <= 8 && line_all_italic(line) &&
        !line_all_italic(*next) && !ends_with_any(plain, ".,;:") &&
        line.y - next->y <= a.para_gap && std::fabs(next->items[0].x - x) <= 5.0f &&
        extent(line) <= 0.7f * extent(*next);
    // A "Label: value" line inside a run of lines at one pitch and
    // indent is a field of a form or a record, however it is set.
    const bool field_in_run = [&] {
      const std::size_t colon = plain.find(": ");
      if (colon == std::string::npos || colon == 0 || i == 0 || !next) return false;
      const TextLine& above = lines[i - 1];
      auto in_run = [&](const TextLine& upper, const TextLine& lower) {
        const float gap = upper.y - lower.y;
        return gap > 0.0f && gap <= a.para_gap &&
               std::fabs(upper.items[0].x - lower.items[0].x) <= 5.0f;
      };
      return above.page == line.page && !above.items.empty() && in_run(above, line) &&
             in_run(line, *next);
    }();
    const bool emphasised = all_bold || italic_lead;
    // A short line set flush right, clear of the page's left half and
    // not at the left edge of the line above or below it (a byline, a
    // date), heads nothing: a heading starts where its text starts.
    // Right-to-left text starts at the right.
    auto shares_left = [&](std::size_t k) {
      return k < lines.size() && lines[k].page == line.page && !lines[k].items.empty() &&
             std::fabs(left_edge(lines[k]) - left_edge(line)) <= 2.0f;
    };
    const bool flush_right = !line.items.empty() && !has_rtl(plain) &&
                             page_right > page_left &&
                             right_edge(line) >= page_right - body &&
                             left_edge(line) > page_left + 0.6f * (page_right - page_left) &&
                             !shares_left(i - 1) && !shares_left(i + 1);
    // A line set above the body size with text below the body size
    // right under it is the label of a figure or a banner over small
    // print, not a heading. (A lone mark such as a footnote number
    // does not count as text.)
    const bool over_small_print = next && size > body &&
                                  line_size(*next, body) < 0.95f * body &&
                                  count_words(plain_text(*next)) >= 2;
    float score = 0.5f * rarity + (emphasised ? 0.3f : 0.0f) +
                  (e.paragraph_open ? 0.0f : 0.2f) + (short_heading ? 0.3f : 0.0f);
    // A bold line that wraps (long, or broken inside a word) into the
    // next line at the same size and indent is a sentence: a bold
    // paragraph or a run-in lead, not a heading.
    const bool flows_on = next && line.y - next->y <= a.para_gap &&
                          line_size(*next, body) == size &&
                          std::fabs(next->items[0].x - x) <= 5.0f;
    // So is a bold lead that ends on a full stop: a run-in head its
    // paragraph goes on after.
    const bool bold_flow =
        all_bold && (words > 8 || ends_with(plain, "-") || ends_with(plain, ".")) && flows_on;
    // A line near the body size that stops on a preposition is the
    // lead of a sentence that goes on in the next line.
    const bool lead_goes_on = ends_on_preposition(plain);
    bool heading = false;
    // A line near the body size that opens in lower case goes on with a
    // sentence begun above it.
    const bool opens_lower = is_lower(first_char(plain));
    if (!e.paragraph_open && score >= 0.5f && !bold_flow && !over_small_print &&
        !field_in_run && !flush_right && !lead_goes_on && !opens_lower) {
      if (short_heading || emphasised) {
        heading = words >= 2 || (all_bold && lone_word_heads_paragraph(next));
      } else {
        // A line in a rare size that runs on into the next line of
        // that size and indent is the first line of a paragraph.
        heading = rarity >= 0.97f && words >= 2 && words <= 8 && !flows_on;
      }
    }
    return heading;
  }

  // A bold word on a line of its own, set apart from the line above (not
  // the last word of a title wrapped over two lines), heads the paragraph
  // under it when that paragraph starts at its left edge, not in bold, with
  // a capital or a figure (a new sentence): a section's one-word title
  // ("Results").
  bool lone_word_heads_paragraph(const TextLine* next) const {
    if (!(std::fabs(dy) > a.para_gap)) return false;
    if (!next || next->items.empty() || line_all_bold(*next)) return false;
    const std::vector<char32_t> letters = text::utf8_chars(plain);
    if (!text::is_uppercase(letters.front()) ||
        !std::all_of(letters.begin(), letters.end(), [](char32_t c) { return text::is_alphabetic(c); })) {
      return false;
    }
    const char32_t n = first_char(plain_text(*next));
    return (text::is_uppercase(n) || (n >= '0' && n <= '9')) &&
           std::fabs(left_edge(*next) - left_edge(*cur)) <= kLayout.lone_heading_indent_slack;
  }

  bool write_heading() {
    const int level = heading_level();
    if (level <= 0) return false;
    e.end_quote_and_paragraph();
    e.start_block();
    out.append(static_cast<std::size_t>(level), '#');
    out += " ";
    out += plain;
    out += "\n\n";
    e.quote_open = false;
    e.list_open = false;
    return true;
  }

  // The line just written opens a list item: the item's next lines are
  // measured against it.
  void open_list_item() {
    e.list_open = true;
    list_x = x;
    list_pitch = 0.0f;
    list_plain = plain;
    list_last = i;
    list_left = x;
    list_bulleted = !leading_bullet(plain).empty() || !dash_lead.empty() || dash_marker ||
                    marker_glyph;
  }

  // Lists: a tagged list item without its own marker.
  bool write_tagged_list_item() {
    if (!(role && role->is(StructRole::Kind::LI) && !is_list_item(plain) && !e.list_open)) {
      return false;
    }
    e.close_paragraph();
    out += "- ";
    out += formatted;
    out += "\n";
    open_list_item();
    return true;
  }

  // Lists: a list item. A number or letter that opens a line of a paragraph
  // whose line above wrapped into it (after no colon), set on the margin
  // the paragraph's lines run on, is its text running on: a date, a
  // figure, an initial, not a list marker. A marker hung out left of that
  // margin, or set in from it, opens an item, and so does the marker of a
  // list's first item.
  bool write_list_item() {
    const TextLine& line = *cur;
    auto runs_on_paragraph = [&] {
      return e.paragraph_open && prev_text + 1 == i && !marker_glyph && !dash_marker &&
             !starts_with_bullet(plain) && !first_item_marker(plain) &&
             same_block(lines[prev_text], line, a.para_gap) &&
             std::fabs(left_edge(line) - lines.edge(i).margin) <= 2.0f &&
             !ends_with(prev_plain, ":") &&
             wraps_into(lines[prev_text], line, lines.edge(i).right, body);
    };
    if (!(options.detect_lists &&
          (is_list_item(plain) || marker_glyph || dash_marker || !dash_lead.empty()) &&
          !runs_on_paragraph())) {
      return false;
    }
    e.end_quote_and_paragraph();
    std::string item = formatted;
    // The bullet (or the dash hung before the item) gives way to the
    // Markdown marker; a check mark stays, as it may show a state.
    std::string_view bullet = leading_bullet(plain);
    if (dash_marker) {
      bullet = trim(line.items[0].text);
    } else if (!dash_lead.empty()) {
      bullet = dash_lead;
    }
    if (!bullet.empty() && !is_check_mark(bullet)) {
      std::string_view s = formatted;
      std::string_view prefix;
      if (starts_with(s, "**") && starts_with(s.substr(2), bullet)) {
        prefix = "**";
      } else if (starts_with(s, "*") && starts_with(s.substr(1), bullet)) {
        prefix = "*";
      }
      if (starts_with(s.substr(prefix.size()), bullet)) {
        std::string_view rest = trim_start(s.substr(prefix.size() + bullet.size()));
        item = "- " + std::string(prefix) + std::string(rest);
      }
    }
    // The glyph stays: it may be a checkbox whose state it shows. A letter
    // or a bracketed label keeps its place too, under a Markdown marker.
    if (item == formatted && (!is_list_item(plain) || is_check_mark(leading_bullet(plain)) ||
                              lettered_label(plain))) {
      item = "- " + formatted;
    }
    out += item;
    out += "\n";
    e.quote_open = false;
    open_list_item();
    return true;
  }

  // Lists: the next line of an open list item; below a paragraph gap the
  // text is a paragraph of its own, not the item's next line. So is a line
  // set clearly lower than the item's own lines follow each other. An item
  // set as a paragraph, its first line indented, runs on at the margin
  // left of its marker: a line there by up to twice the body size that
  // carries on a phrase the item's line left open (ending with a comma or
  // a joining word), or that the item's line, ending no sentence, wrapped
  // into at the block's edge, continues it too, and so do the lines after
  // it at that margin; a line indented again opens the next paragraph.
  bool continue_list_item() {
    const TextLine& line = *cur;
    const bool ran_left = list_left < list_x - 5.0f;
    auto runs_on_left = [&] {
      return ran_left ? std::fabs(x - list_left) < 5.0f
                      : x < list_x - 5.0f && list_x - 2.0f * body <= x &&
                            (ends_mid_phrase(list_plain) ||
                             (list_last + 1 == i && !ends_with_any(list_plain, ".:;!?") &&
                              same_block(lines[list_last], line, a.para_gap) &&
                              wraps_into(lines[list_last], line, lines.edge(i).right, body)));
    };
    note = opens_with_note_mark(line);
    // A bulleted item's text hangs right of its bullet, and so do its
    // wrapped lines: a line back at the bullet, after the item's line ended
    // its sentence or stopped short of the block's edge (an item of a few
    // words), opens a paragraph of its own.
    const bool back_at_bullet =
        list_bulleted && !ran_left && std::fabs(x - list_x) < 2.0f && !is_lower(first_char(plain)) &&
        (ends_closed(list_plain) ||
         !(list_last + 1 == i && wraps_into(lines[list_last], line, lines.edge(i).right, body)));
    if (!(e.list_open && !line.items.empty() && !note && !back_at_bullet &&
          ((!ran_left && list_x - kLayout.list_indent_slack <= x) || runs_on_left()) &&
          x <= list_x + kLayout.list_reach && dy < kLayout.list_gap_sizes * body && dy <= a.para_gap &&
          !(list_pitch > 0.0f && dy > kLayout.list_pitch_ratio * list_pitch) &&
          !is_list_item(plain) && plain.find("....") == std::string::npos &&
          ellipsis_runs(plain) <= 1)) {
      return false;
    }
    list_pitch = dy;
    list_plain = plain;
    list_last = i;
    if (x < list_x - 5.0f) list_left = x;
    if (!out.empty() && out.back() == '\n') {
      out.pop_back();
      join_running_line(out, formatted);
    } else {
      out += formatted;
    }
    out += "\n";
    return true;
  }

  // Quotes: a tagged block quote.
  bool write_tagged_quote() {
    if (!(role && role->is(StructRole::Kind::BlockQuote))) return false;
    e.end_quote_and_paragraph();
    out += "> ";
    out += formatted;
    out += "\n";
    e.quote_open = false;
    e.list_open = false;
    return true;
  }

  // Whether line `k`, on this page at about a line's pitch from the line
  // being written (which ends at `right`), starts or ends where it does.
  bool aligned_with(std::size_t k, float right) const {
    if (k >= lines.size() || k == i) return false;
    const TextLine& other = lines[k];
    if (other.page != cur->page || other.items.empty()) return false;
    if (!(std::fabs(other.y - cur->y) <= kLayout.centred_pitch_sizes * std::max(size, 1.0f))) {
      return false;
    }
    const TextItem& end = other.items.back();
    return std::fabs(other.items[0].x - x) <= kLayout.centred_aligned_reach ||
           std::fabs(end.x + end.width - right) <= kLayout.centred_aligned_reach;
  }

  // Whether lines `k` and `k + 1` of one page, at about a line's pitch, are
  // the indented first line of a paragraph and the line under it: the lower
  // starts a little left of the upper, and not by as much as it ends right of
  // it (as a wider centred line would).
  bool indented_pair(std::size_t k) const {
    if (k + 1 >= lines.size()) return false;
    const TextLine& upper = lines[k];
    const TextLine& lower = lines[k + 1];
    if (upper.page != lower.page || upper.items.empty() || lower.items.empty()) return false;
    if (!(std::fabs(upper.y - lower.y) <= kLayout.centred_pitch_sizes * std::max(size, 1.0f))) {
      return false;
    }
    const float indent = upper.items[0].x - lower.items[0].x;
    const TextItem& upper_end = upper.items.back();
    const TextItem& lower_end = lower.items.back();
    const float reach = (lower_end.x + lower_end.width) - (upper_end.x + upper_end.width);
    return indent > kLayout.centred_aligned_reach &&
           indent <= kLayout.centred_indent_sizes * std::max(size, 1.0f) &&
           std::fabs(reach - indent) > 2.0f * kLayout.centred_aligned_reach;
  }

  // A centred line: narrower than the page's text, clear of its left edge,
  // its middle on the page's, and not one of a block of lines that share an
  // edge or open a paragraph by an indent (the lines of a column that stands
  // on the page's middle).
  bool write_centred_line() {
    const TextLine& line = *cur;
    auto margins = a.page_margins.find(current_page);
    if (!(options.detect_centered && margins != a.page_margins.end() && !line.items.empty())) {
      return false;
    }
    const PageMargins& m = margins->second;
    const auto& last = line.items.back();
    float right = last.x + last.width;
    float width = right - x;
    std::size_t bytes = 0;
    for (const auto& item : line.items) bytes += item.text.size();
    if (m.width >= 50.0f && width <= 0.8f * m.width && x >= m.left + 0.1f * m.width &&
        std::fabs((x + right) / 2.0f - m.centre) <= 0.08f * m.width && bytes <= 120 &&
        !(i > 0 && aligned_with(i - 1, right)) && !aligned_with(i + 1, right) &&
        !indented_pair(i) && !(i > 0 && indented_pair(i - 1))) {
      e.end_quote_and_paragraph();
      out += "<center>";
      out += formatted;
      out += "</center>\n\n";
      e.quote_open = false;
      e.list_open = false;
      return true;
    }
    return false;
  }

  // Quotes: an indented block quote; any other line ends an open quote.
  bool write_indented_quote() {
    const TextLine& line = *cur;
    auto margins = a.page_margins.find(current_page);
    if (options.detect_block_quotes && margins != a.page_margins.end()) {
      const PageMargins& m = margins->second;
      // A line that runs past the right edge of the page's text stands in a
      // column of its own, not indented within the text.
      const auto& last = line.items.back();
      const bool own_column = last.x + last.width > m.left + m.width + 3.0f * body;
      if (m.left_share > kLayout.quote_left_share && !m.two_left_margins &&
          x > m.left + kLayout.quote_indent_sizes * body &&
          !own_column) {
        if (!e.quote_open) e.close_paragraph();
        out += "> ";
        out += formatted;
        out += "\n";
        e.quote_open = true;
        e.list_open = false;
        return true;
      }
    }
    if (e.quote_open) {
      out += "\n";
      e.quote_open = false;
    }
    return false;
  }

  // Code: a line of code goes into the open fence, or opens one.
  bool write_code_line() {
    if (!code_line) return false;
    e.end_quote_and_paragraph();
    if (!e.code_open) out += "```\n";
    out += plain;
    out += "\n";
    e.code_open = true;
    e.quote_open = false;
    e.list_open = false;
    return true;
  }

  // Paragraph ends and paragraph text: the line joins the open paragraph
  // or opens one.
  void write_paragraph_text() {
    const TextLine& line = *cur;
    bool toc = is_toc_line(plain);
    const bool joins_finished_sentence =
        e.paragraph_open && !out.empty() &&
        (out.back() == '.' || out.back() == '!' || out.back() == '?');
    // A note opened by its raised mark stands apart from the text above.
    if (note) e.close_paragraph();
    // Entries set one under another stand apart, each its own paragraph.
    if (e.paragraph_open && !toc && !prev_toc && prev_text + 1 == i &&
        same_block(lines[prev_text], line, a.para_gap) &&
        ends_entry(lines[prev_text], prev_plain, line, plain, lines.edge(i), body, prev_alone)) {
      e.close_paragraph();
    }
    prev_alone = !e.paragraph_open;
    if (e.paragraph_open && !toc && !prev_toc) {
      join_running_line(out, formatted);
    } else {
      if (e.paragraph_open) {
        out += "\n";
      } else {
        e.start_block();
      }
      // Text that opens a line with "#" would read as a heading.
      if (formatted[0] == '#' && (out.empty() || out.back() == '\n')) out += "\\";
      out += formatted;
    }
    prev_bold = all_bold;
    e.paragraph_open = true;
    prev_toc = toc;
    e.list_open = false;
    prev_text = i;
    prev_plain = plain;
    // A stray full stop on a line of its own after a finished sentence
    // carries nothing on: the next line starts afresh, so a heading set
    // right under it is still found.
    if (joins_finished_sentence && is_sentence_end_only(plain)) e.close_paragraph();
  }

  // The end: the open blocks are closed and the pages that hold only
  // tables or images after the last line are written.
  void finish() {
    if (e.code_open) out += "```\n";
    e.flush_page_blocks(current_page);
    for (auto it = block_pages.upper_bound(current_page); it != block_pages.end(); ++it) {
      if (e.quote_open) out += "\n";
      e.quote_open = false;
      e.close_paragraph();
      out += "\n\n";
      write_marker(*it);
      e.flush_page_blocks(*it);
    }
    if (e.quote_open) out += "\n";
    if (e.paragraph_open) out += "\n";
  }
};

}  // namespace

std::string convert_pages(LinePages pages, const SizeTally& tally, const PagePrepare& prepare,
                          const MarkdownOptions& options, BlocksByPage tables_by_page,
                          BlocksByPage images_by_page, const std::set<std::uint32_t>& split_pages,
                          const StructRoleMap* roles, bool tag_page_markers) {
  bool any_line = false;
  for (std::size_t s = 0; s < pages.size(); ++s) any_line = any_line || pages.line_count(s) > 0;
  if (!any_line && tables_by_page.empty() && images_by_page.empty()) return std::string();
  LineAnalysis a = analyse_pages(pages, tally, options, roles, prepare);
  // What the measurements released goes back before the Markdown grows.
  const bool large = a.line_count >= kLargeDocumentLines;
  if (large) core::return_free_memory();
  LineWindow lines(pages, a);
  BlockRules r(lines, a, options, tables_by_page, images_by_page, split_pages, roles,
               tag_page_markers);
  r.prev_text = lines.size();
  // Room for the Markdown at once, from the text it is written from with
  // some to spare: grown by doubling, a long document's text would be held
  // twice over while it moves. Room never written costs no memory.
  {
    std::size_t bytes = 4096 + a.text_bytes;
    for (const auto* blocks : {&tables_by_page, &images_by_page}) {
      for (const auto& [page, list] : *blocks) {
        for (const auto& block : list) bytes += block.markdown.size() + 2;
      }
    }
    r.out.reserve(bytes + bytes / 2);
  }
  // The rules look back no further than the page before the one being
  // written, and only at lines of their own page: older pages are let go as
  // the writing goes on, so the Markdown grows in the room they leave.
  std::size_t released = 0;
  std::size_t trimmed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines.focus(i) > 0) {
      released = i;
      // Every sixteenth of a large document, what they held goes back.
      if (large && released >= trimmed + lines.size() / 16) {
        core::return_free_memory();
        trimmed = released;
      }
    }
    r.take_line(i);
    if (lines[i].page != r.current_page) r.start_page();
    // Tables and images that stand above the line.
    r.e.blocks_before(r.current_page, i - r.page_first);
    r.read_line();
    r.end_paragraph_above();
    if (r.formatted.empty()) continue;
    r.read_code_line();
    if (r.write_caption() || r.write_heading() || r.write_tagged_list_item() ||
        r.write_list_item() || r.continue_list_item() || r.write_tagged_quote() ||
        r.write_centred_line() || r.write_indented_quote() || r.write_code_line()) {
      continue;
    }
    r.write_paragraph_text();
  }
  r.finish();
  std::string out = std::move(r.out);
  // The lines are done with: released before the text passes copy the
  // Markdown.
  { LinePages done = std::move(pages); }
  if (large) core::return_free_memory();
  return postprocess_markdown(std::move(out), options);
}

std::string convert_lines(std::vector<TextLine> lines, const MarkdownOptions& options,
                          BlocksByPage tables_by_page, BlocksByPage images_by_page,
                          const std::set<std::uint32_t>& split_pages, const StructRoleMap* roles,
                          bool tag_page_markers) {
  SizeTally tally;
  for (const auto& line : lines) tally.add(SizeTally::of(line));
  return convert_pages(LinePages::of(std::move(lines), false), tally, {}, options,
                       std::move(tables_by_page), std::move(images_by_page), split_pages, roles,
                       tag_page_markers);
}

}  // namespace tarnwick::pdf::markdown
