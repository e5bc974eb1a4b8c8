// Document-wide measurements taken before the lines are written, and two
// repairs of the line list: a drop cap folded into the line it begins, and a
// heading broken over consecutive lines joined into one.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <map>
#include <span>
#include <set>
#include <utility>
#include <vector>

#include "pdf/float_order.hpp"
#include "pdf/load/structure_tree.hpp"
#include "pdf/markdown/options.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

struct PageMargins {
  float left = 0.0f;    // most common left edge of lines, on a 5-unit grid
  float centre = 0.0f;  // left + width / 2
  float width = 1.0f;   // from left to the 90th percentile of right edges, at least 1
  float left_share = 0.0f;  // share of lines starting within two grid steps of left
  bool two_left_margins = false;  // two frequent left edges at least 120 apart
};

struct LineAnalysis {
  std::map<std::int32_t, std::uint64_t> size_histogram;  // size x 10 -> lines
  std::uint64_t total = 0;
  // Every line's size, small print included: in a document in small print
  // throughout, how rare a size is among its lines is read from these.
  std::map<std::int32_t, std::uint64_t> all_sizes;  // size x 10 -> lines
  std::uint64_t all_total = 0;
  float body_size = 12.0f;
  // Most of the text is set below the sizes that count for the body (a
  // document in small print throughout): its pages are read against their
  // own text.
  bool small_print = false;
  std::vector<float> heading_sizes;  // descending, none within 0.5 of another
  std::size_t level_count = 0;       // min(heading sizes, 4)
  float para_gap = 0.0f;             // vertical distance that separates paragraphs
  // The part of it the line gaps set (their median's share), before the
  // least gap the body size sets; 0 with too few gaps.
  float pitch_gap = 0.0f;
  std::set<std::size_t> short_headings;  // indices into the repaired lines
  // Lines of a run of bold short lines of one size, one after another, that
  // make three phrases or more (the key points of a sidebar): each heads no
  // text, so none is a heading. Indices into the repaired lines.
  std::set<std::size_t> phrase_runs;
  std::set<int> suppressed_levels;       // heading levels the tags use too often
  std::map<std::uint32_t, PageMargins> page_margins;
  // Faces whose runs advance one width per character (with code detection).
  std::set<std::string> monospaced;
  std::size_t line_count = 0;  // the repaired lines
  std::size_t text_bytes = 0;  // their items' text, a byte more per item and two per line
};

class LinePages;

// The tally of line sizes that the body size is taken from, line by line:
// a line found to go after it was counted (a running head) is taken out.
class SizeTally {
 public:
  struct Entry {
    bool counted = false;  // a line with items
    float size = 0.0f;
    std::uint64_t chars = 0;
    bool drop_cap_shape = false;  // one or two characters, a capital first
  };
  static Entry of(const text::TextLine& line);
  void add(const Entry& e) { change(e, true); }
  void remove(const Entry& e) { change(e, false); }
  // The body size, the size histogram and its total, into `a`.
  void measure(LineAnalysis& a, const MarkdownOptions& options) const;
  // Whether a line counted may be a drop cap beside text of size `body`.
  bool may_hold_drop_cap(float body) const { return drop_cap_size_ >= 2.5f * body; }
  // Lines by their size, in the order of the sizes' bits.
  struct BitOrder {
    bool operator()(float a, float b) const { return total_less(a, b); }
  };
  using SizeCounts = std::map<float, std::size_t, BitOrder>;
  const SizeCounts& line_sizes() const { return line_sizes_; }

 private:
  void change(const Entry& e, bool add);
  std::map<std::int32_t, std::uint64_t> lines_;  // size key -> lines, from 8.95 up
  std::map<std::int32_t, std::uint64_t> chars_;  // size key -> visible characters
  std::uint64_t total_ = 0;
  std::uint64_t counted_chars_ = 0;  // visible characters from 8.95 up
  std::uint64_t small_chars_ = 0;    // and below
  SizeCounts line_sizes_;
  float drop_cap_size_ = -std::numeric_limits<float>::infinity();  // the largest such line
};

// Run on a page's lines the first time a pass takes them (slot, lines).
using PagePrepare = std::function<void(std::size_t, std::vector<text::TextLine>&)>;

// The measurements over a document's pages, taken pass by pass with one page
// held at a time; the pages' lines are repaired in place. `tally` counts
// every line of the pages as they stand once `prepare` (may be empty) has
// run on them. Short headings and page margins are measured page by page
// with `measure_page` once the rest is known. `placed` (may be empty): the
// tables and images written among the pages' lines.
LineAnalysis analyse_pages(LinePages& pages, const SizeTally& tally, const MarkdownOptions& options,
                           const StructRoleMap* roles, const PagePrepare& prepare,
                           std::span<const BlocksByPage* const> placed = {});

// The size most lines of a page are set in (the smaller on a tie; `body`
// for a page without text), with how many lines it sets and how many lines
// have text.
// Also how much of its visible text is set at the body's size or larger.
struct PageTextSize {
  float size = 0.0f;
  std::size_t lines_at_size = 0;
  std::size_t lines = 0;
  std::uint64_t chars = 0;
  std::uint64_t chars_at_body = 0;
};

// The short headings (numbered from `offset`, the index of the page's first
// repaired line in the document) and the margins of one page's repaired
// lines (at least one), into `a`. Returns the page's text size, as
// page_text_size gives it.
PageTextSize measure_page(const std::vector<text::TextLine>& page_lines, std::size_t offset,
                          LineAnalysis& a);

// Takes the lines, returns the repaired list and the measurements.
std::pair<std::vector<text::TextLine>, LineAnalysis> analyse_lines(
    std::vector<text::TextLine> lines, const MarkdownOptions& options, const StructRoleMap* roles,
    std::span<const BlocksByPage* const> placed = {});

// The text size of a page's lines, as PageTextSize tells it.
PageTextSize page_text_size(std::span<const text::TextLine> page_lines, float body);
// Most lines of a page are set in `size`: that size is the page's running
// text (where it is larger than the body's, not a run of headings).
bool page_runs_at(const PageTextSize& page, float size);

// In a document in small print throughout whose body size a few larger
// lines set, a page in smaller type than that, with little of its text at
// the body's size, is read against its own text: its size stands for the
// body's in the tests of a heading.
bool reads_small(const LineAnalysis& a, const PageTextSize& page);

// The paragraph gap on a page whose text is set in `page_size`: in a
// document in small print throughout, a page in smaller type than its body
// parts paragraphs by gaps smaller in step, and never closer than its lines
// follow each other.
float page_para_gap(const LineAnalysis& a, float page_size);

// The trimmed line text without emphasis marks.
std::string plain_text(const text::TextLine& line);

// trunc(size x 10) as a saturating 32-bit integer.
std::int32_t size_key(float size);

// The key with the highest count (smaller key on ties) / 10; 12 when empty.
float body_size_from(const std::map<std::int32_t, std::uint64_t>& histogram);


}  // namespace tarnwick::pdf::markdown
