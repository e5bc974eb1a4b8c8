// Paragraphs, captions, quotes and centred lines: where a paragraph ends
// (a gap, a new entry, a run of label rows, a bold lead), how its wrapped
// lines join, and which lines stand apart as a caption, a block quote or a
// centred line.
#include "pdf/markdown/block_rules.hpp"

#include <algorithm>
#include <unordered_map>

#include "pdf/float_order.hpp"

namespace tarnwick::pdf::markdown::blocks {

namespace {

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
  // A lone mark or number (a footnote mark, a figure wrapped onto a line of
  // its own, a line number in the margin) is no entry: the text goes on
  // around it, unless it wraps an entry of a list of entries.
  if (((alone || !block.entries) && is_lone_mark(plain)) || is_lone_mark(next_plain)) return false;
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
  // A word of letters carried on in lower case is a sentence running on. In
  // running text (no block of entries, whose lines may end on a page number)
  // so is a line that stops on a figure or a mark without closing its
  // sentence: "in the year 2012", "E = mc2", "Total: 42".
  if (is_lower(first_char(next_plain)) &&
      ((is_letter(last_char(plain)) && !last_has_digit) ||
       (!block.entries && !ends_closed(plain)))) {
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

}  // namespace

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

// A table-of-contents entry: a dot leader, solid or spaced (five dots at
// least: a sentence's full stop and a spaced ellipsis make four), or two
// runs of three full stops.
bool is_toc_line(std::string_view plain) {
  return plain.find("....") != std::string_view::npos ||
         plain.find(". . . . .") != std::string_view::npos || ellipsis_runs(plain) >= 2;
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

// The text of `line` reached the block's right edge and wrapped into
// `next`: the first word of `next` would not have fitted after it.
bool wraps_into(const TextLine& line, const TextLine& next, float right, float body) {
  const float word = first_word_width(next);
  return word > 0.0f && !(right - right_edge(line) > word + kEntryRoom * line_size(next, body));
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

// Paragraph ends: whether the open paragraph ends above this line. An
// all-bold short line starts a new block, unless it goes on with a bold
// paragraph or carries on the sentence of the line right above it (a bold
// phrase that fills a line of running text). A vertical break ends it.
void BlockRules::end_paragraph_above() {
  const TextLine& line = *cur;
  // (A bold line that opens in lower case under a sentence that ended opens
  // with a name set so, "crashtest", and goes on with nothing.)
  if (options.bold && e.paragraph_open && all_bold && words <= 15 && !prev_bold &&
      !(prev_text + 1 == i && !prev_toc &&
        carries_on_sentence(lines[prev_text], prev_plain, line, plain, a.para_gap) &&
        !(is_lower(first_char(plain)) && ends_closed(prev_plain)))) {
    e.close_paragraph();
  }
  // A line alone on a bar stands apart from the text above it.
  if (e.paragraph_open && alone_on_bar(page_bars, line)) e.close_paragraph();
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
  float para_gap = line_gap();
  if (i > 0 && lines[i - 1].page == line.page && !lines[i - 1].items.empty() && size > body &&
      size_key(line_size(lines[i - 1], body)) == size_key(size)) {
    para_gap *= size / body;
  }
  if (e.paragraph_open && i > page_first && apart_by_size_step(lines[i - 1], line, gap, body)) {
    e.close_paragraph();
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

// Captions: a tagged caption or a line that reads as one stands alone.
bool BlockRules::write_caption() {
  if (!((role && role->is(StructRole::Kind::Caption)) || is_caption(plain))) return false;
  e.end_quote_and_paragraph();
  e.start_block();
  e.list_open = false;
  out += formatted;
  out += "\n\n";
  e.quote_open = false;
  return true;
}

// The paragraph gap of the page's own text.
float BlockRules::page_gap() const { return page_para_gap(a, page_body); }

// The gap that parts paragraphs of the current line: the page's for text
// set no larger than the page's own, the document's for larger text.
float BlockRules::line_gap() const {
  return size_key(size) <= size_key(page_body) ? page_gap() : a.para_gap;
}

// Quotes: a tagged block quote.
bool BlockRules::write_tagged_quote() {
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
bool BlockRules::aligned_with(std::size_t k, float right) const {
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
bool BlockRules::indented_pair(std::size_t k) const {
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
bool BlockRules::write_centred_line() {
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
bool BlockRules::write_indented_quote() {
  const TextLine& line = *cur;
  auto margins = a.page_margins.find(current_page);
  if (options.detect_block_quotes && margins != a.page_margins.end()) {
    const PageMargins& m = margins->second;
    // A line that runs past the right edge of the page's text, or starts
    // far into it (the head of a second column), stands in a column of its
    // own, not indented within the text.
    const auto& last = line.items.back();
    const bool own_column = last.x + last.width > m.left + m.width + 3.0f * body ||
                            x - m.left > kLayout.quote_max_indent_share * m.width;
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

// Paragraph ends and paragraph text: the line joins the open paragraph
// or opens one.
void BlockRules::write_paragraph_text() {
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

}  // namespace tarnwick::pdf::markdown::blocks
