// Removal of running page headers and footers: text near the top or bottom
// of its page that recurs, page numbers aside, on many pages at nearly the
// same height. The first occurrence stays; later ones go. A header split
// into parts at one height is judged as one row as well. A line whose words
// recur but whose figures change from page to page ("1ST PASS PAGES", "4TH
// PASS PAGES"; "Appendix 5 Page 8 of 11") goes when it stands so on most
// pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

// The share of pages, in percent, on which a line's words (its figures
// aside) must recur at one height to be a running line: more than the
// exact text needs, since words alone also match lines of a form or table.
inline constexpr std::uint32_t kFigureFreeRunningPercent = 50;

// The finder page by page: each page is scanned once, in ascending page
// order, and only what the decision needs of it is kept (the keys of the few
// lines near its top and bottom edges); the document's decision is taken once
// every page is scanned, and then says which lines of each page go.
class RunningLines {
 public:
  // `page_count` is the largest page + 1; below 3, no line goes.
  explicit RunningLines(std::uint32_t page_count) : page_count_(page_count) {}

  // The lines of the next page (all of one page), as they will be handed to
  // `removed`.
  void scan(const std::vector<text::TextLine>& page_lines);
  // After the last page.
  void decide();
  // The lines of the `slot`th page scanned that may go: a superset of what
  // `removed` gives, known before the decision. Ascending indices.
  std::vector<std::size_t> candidates(std::size_t slot) const;
  // The lines of the `slot`th page scanned that go, ascending indices.
  std::vector<std::size_t> removed(std::size_t slot) const;
  // Removes them from the page's lines.
  void remove(std::size_t slot, std::vector<text::TextLine>& page_lines) const;

 private:
  // One occurrence of a key: the page and height it stands at.
  struct KeyUse {
    std::uint32_t key = 0;
    std::uint32_t page = 0;
    float height = 0.0f;
  };
  // A row of a page near an edge: its lines, and its key when it makes a
  // candidate (two lines or more whose joined text is a usable key).
  struct EdgeRow {
    std::uint32_t begin = 0;  // into the page's row members
    std::uint32_t end = 0;
    std::uint32_t key = 0;
    bool keyed = false;
  };
  struct PageScan {
    std::uint32_t page = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed_lines;  // line, key
    std::vector<std::pair<std::uint32_t, std::uint32_t>> worded_lines;  // line, figure-free key
    std::vector<std::uint32_t> row_members;
    std::vector<EdgeRow> rows;
  };
  std::uint32_t intern(std::string key);
  std::vector<char> repeated(std::vector<KeyUse> uses, std::uint32_t t, float mean_span) const;

  std::uint32_t page_count_;
  float span_sum_ = 0.0f;
  std::size_t pages_with_lines_ = 0;
  std::vector<const std::string*> keys_;  // by id, into key_ids_
  std::unordered_map<std::string, std::uint32_t> key_ids_;
  std::vector<KeyUse> line_uses_;
  std::vector<KeyUse> row_uses_;
  std::vector<KeyUse> word_uses_;
  std::vector<PageScan> pages_;
  // Decided: which keys recur, and the first page of each.
  bool any_ = false;
  std::vector<char> line_repeated_;
  std::vector<char> row_repeated_;
  std::vector<char> word_repeated_;
  std::vector<std::uint32_t> line_first_;
  std::vector<std::uint32_t> row_first_;
  std::vector<std::uint32_t> word_first_;
};

// `lines` in ascending page order; `page_count` is the largest page + 1.
std::vector<text::TextLine> preprocess_lines(std::vector<text::TextLine> lines,
                                             std::uint32_t page_count);

// White space collapsed, leading and trailing page numbers removed.
std::string normalize_line_key(std::string_view text);
// The words of a text joined by one space, each word that holds a figure
// put as one kFigureMark: the text of a running line whose numbers change
// from page to page ("4TH PASS PAGES" and "1ST PASS PAGES" give one key,
// "Publication 15 (2013)" and "Publication 15-A." two).
inline constexpr char kFigureMark = '\x01';
std::string figure_free_key(std::string_view text);

// Every character equals the first (rows of dashes, underscores ...).
bool is_repeated_char_line(std::string_view text);

bool starts_with_list_or_heading_marker(std::string_view text);

}  // namespace tarnwick::pdf::markdown
