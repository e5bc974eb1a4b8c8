// The block rules of the Markdown writer, held in files by rule family:
// headings.cpp, lists.cpp, paragraphs.cpp (paragraphs, captions, quotes and
// centred lines) and code_blocks.cpp; convert.cpp walks the lines and asks
// them in turn. This header is what the families share: the rules' state,
// the lines they read and the writer of the Markdown.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/interpret/code_faces.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/unicode.hpp"
#include "pdf/layout/params.hpp"
#include "pdf/markdown/analysis.hpp"
#include "pdf/markdown/bars.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/classify.hpp"
#include "pdf/markdown/line_pages.hpp"
#include "pdf/markdown/line_text.hpp"
#include "pdf/markdown/options.hpp"
#include "pdf/markdown/postprocess.hpp"

namespace tarnwick::pdf::markdown::blocks {

using text::TextItem;
using text::TextLine;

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

inline bool ends_with_any(std::string_view text, std::string_view marks) {
  return !text.empty() && marks.find(text.back()) != std::string_view::npos;
}

// The extent of a line across; a line has items.
inline float left_edge(const TextLine& line) {
  float left = line.items[0].x;
  for (const auto& it : line.items) left = std::min(left, it.x);
  return left;
}

inline float right_edge(const TextLine& line) {
  float right = line.items[0].x;
  for (const auto& it : line.items) right = std::max(right, it.x + std::max(it.width, 0.0f));
  return right;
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

// Shared by the families (each defined beside the rule it serves).
bool starts_with_bullet(std::string_view text);
std::size_t ellipsis_runs(std::string_view text);
bool is_toc_line(std::string_view plain);
float text_gap(float dy, float upper_drop, const TextLine& lower);
bool same_block(const TextLine& upper, const TextLine& lower, float para_gap);
bool wraps_into(const TextLine& line, const TextLine& next, float right, float body);
std::vector<BlockEdge> block_edges(std::span<const TextLine> lines, float para_gap, float body);
bool ends_closed(std::string_view plain);
// `line`, read right after `prev` though set higher and to its right, heads
// the next column and carries on the sentence `prev` left open.
bool runs_on_into_next_column(const TextLine& prev, std::string_view prev_plain,
                              const BlockEdge& prev_block, const TextLine& line,
                              std::string_view plain, float para_gap, float body);
void join_running_line(std::string& out, std::string_view next);
std::size_t block_slot(std::span<const TextLine> lines, const PlacedBlock& b, float column_step);
std::string main_face(std::span<const TextLine> page_lines);
bool bold_text(std::span<const TextLine> page_lines, float text_size);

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

  // page_text_size of the lines [k, k + n) against the body size, as
  // measured when their page was taken, where they are all its lines.
  const PageTextSize* page_size_of(std::size_t k, std::size_t n) const {
    const Held* h = held_of(k);
    return h && k == h->begin && n == h->lines.size() ? &h->text_size : nullptr;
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
      h.text_size = measure_page(h.lines, h.begin, a_);
      h.edges = block_edges(h.lines, page_para_gap(a_, h.text_size.size), a_.body_size);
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
    PageTextSize text_size;  // of all its lines, against the body size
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
             const StructRoleMap* role_map, bool tag_markers, const BarLinesByPage& bars)
      : lines(lines_in),
        a(analysis),
        options(opts),
        split_pages(split),
        roles(role_map),
        tag_page_markers(tag_markers),
        body(analysis.body_size),
        monospaced(analysis.monospaced),
        bar_lines(bars),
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
  const BarLinesByPage& bar_lines;
  CodeFaces code_faces;
  std::set<std::uint32_t> block_pages;
  Emitter e;
  std::string& out = e.out;

  std::uint32_t current_page = 0;
  std::size_t page_first = 0;  // index of the current page's first line
  float page_body = 0.0f;      // the size most of the current page's lines are set in
  // The size the heading tests read the page against: the body's, or on a
  // page in small print of a document in small print throughout, the page's.
  float text_body = 0.0f;
  std::string page_face;       // the face most of the page's text is set in
  std::size_t page_body_lines = 0;  // how many lines of the page are set in it
  std::size_t page_lines = 0;       // the page's lines with text items
  bool page_text_bold = false;      // most of the page's text at its size is bold
  std::span<const BarLine> page_bars;  // the page's lines set alone on a bar
  float page_left = 0.0f;      // the extent across of the current page's text
  float page_right = 0.0f;
  float list_x = 0.0f;
  float list_pitch = 0.0f;  // line pitch within the open list item, once it has two lines
  std::string list_plain;   // the plain text of the open list item's last line
  std::size_t list_last = 0;  // the index of that line
  std::size_t list_first = 0;  // the index of the open item's first line
  float list_left = 0.0f;   // x of the item's lines run on left of its marker
  bool list_bulleted = false;  // the open item opened with a bullet or a dash
  std::vector<bool> page_marker_glyphs;  // the page's lines opened by a repeated marker glyph
  std::vector<bool> page_numbered_run;   // the page's items of a numbered run
  bool numbered_item_above = false;  // the page's last list item was numbered
  bool bullet_above = false;  // the line before was a bullet alone, set beside this one
  bool dropped_number = false;  // a large numeral dropped beside this line and the next numbers it
  // Whether each line of the page is a line of prose: -1 until read.
  mutable std::vector<std::int8_t> prose_lines;
  // The heights of the page's lines with text, in order, once asked for;
  // `page_heights_first` is the first line of the page they were read on.
  mutable std::vector<float> page_heights;
  mutable std::size_t page_heights_first = std::numeric_limits<std::size_t>::max();
  float prev_y = kTop;
  float prev_drop = 0.0f;  // how far the subscripts of the line at prev_y reach below it
  float prev_x = 0.0f;
  bool prev_toc = false;
  std::size_t prev_text = 0;  // the line that last wrote paragraph text (set in convert_lines)
  std::string prev_plain;
  bool prev_alone = false;  // that line opened its paragraph
  bool prev_bold = false;  // the open paragraph's last line is all bold
  std::size_t last_heading = std::numeric_limits<std::size_t>::max();  // the last line written as a heading
  int last_heading_level = 0;  // and its level

  // The line being written and what is read off it.
  std::size_t i = 0;
  const TextLine* cur = nullptr;
  float x = 0.0f;
  float size = 0.0f;
  std::string plain;
  std::size_t words = 0;
  bool all_bold = false;
  // The line is all bold and bold sets it apart: the page's text is not
  // bold, or the line is set larger than that text.
  bool bold_marks = false;
  bool marker_glyph = false;
  bool dash_marker = false;
  std::string_view dash_lead;  // the en or em dash that leads `plain`, if any
  float dy = 0.0f;
  std::string formatted;
  std::optional<StructRole> role;
  bool code_line = false;
  bool note = false;

  // The walk (convert.cpp).
  void write_marker(std::uint32_t page);
  const TextLine* next_on_page(std::size_t k) const;
  void take_line(std::size_t k);
  void start_page();
  void read_line();
  void read_words(std::string text);
  void finish();

  // Paragraphs, captions, quotes and centred lines (paragraphs.cpp).
  float page_gap() const;
  float line_gap() const;
  void end_paragraph_above();
  bool write_caption();
  bool write_tagged_quote();
  bool aligned_with(std::size_t k, float right) const;
  bool indented_pair(std::size_t k) const;
  bool write_centred_line();
  bool write_indented_quote();
  void write_paragraph_text();

  // Code (code_blocks.cpp).
  void read_code_line();
  bool write_code_line();

  // Headings (headings.cpp).
  int heading_level();
  bool side_label(int level) const;
  bool runs_at_page_size(float line_size) const;
  bool deck_between_heads(int level) const;
  bool beside_page_foot() const;
  const TextLine* next_text_on_page(std::size_t k) const;
  bool marked_beyond_size() const;
  bool label_over_lone_value() const;
  bool field_of_record() const;
  bool colon_lead_in() const;
  float table_right_below() const;
  bool runs_on_below() const;
  bool carries_on_above() const;
  bool in_prose_block() const;
  bool prose_line(std::size_t k) const;
  bool by_page_number() const;
  bool in_stack_of_short_lines() const;
  bool flush_right() const;
  bool at_page_edge() const;
  bool carries_page_number() const;
  bool ends_on_number_apart() const;
  bool contents_entry() const;
  bool labels_figure_below() const;
  bool running_head_over_title() const;
  bool numbered_section_head() const;
  bool heavier_face() const;
  bool face_of_its_own(const TextLine* next) const;
  bool centred_section_mark() const;
  bool heads_a_block(const TextLine* next) const;
  bool scored_heading() const;
  bool lone_word_heads_paragraph(const TextLine* next) const;
  std::vector<std::string> heading_parts() const;
  int band_lead_level(std::size_t& lead_end);
  bool write_heading();

  // Lists (lists.cpp).
  void open_list_item();
  bool write_tagged_list_item();
  bool write_list_item();
  bool write_numbered_run_item();
  bool marker_runs_on_item() const;
  bool skip_lone_bullet();
  bool continue_list_item();
};

}  // namespace tarnwick::pdf::markdown::blocks
