// The walk of the block rules over a document's lines: page changes and
// markers, the tables and images placed among the lines, and for each line
// the rules of the families (headings.cpp, lists.cpp, paragraphs.cpp,
// code_blocks.cpp) asked in turn; the Markdown then post-processed.
#include "pdf/markdown/convert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/free_memory.hpp"
#include "pdf/markdown/block_rules.hpp"
#include "pdf/markdown/postprocess.hpp"

namespace tarnwick::pdf::markdown {

using text::TextItem;
using text::TextLine;

std::string page_marker(std::uint32_t page) {
  return "<!-- Page " + std::to_string(page) + " -->";
}

namespace blocks {

namespace {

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

}  // namespace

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

void BlockRules::write_marker(std::uint32_t page) {
  if (!options.page_markers) return;
  if (tag_page_markers) out.push_back(kMarkerTag);
  out += page_marker(page);
  out += "\n\n";
}

// The line after line k when it stands below it on the same page.
const TextLine* BlockRules::next_on_page(std::size_t k) const {
  if (k + 1 >= lines.size()) return nullptr;
  const TextLine& below = lines[k + 1];
  if (below.page != lines[k].page || below.items.empty() || !(below.y < lines[k].y)) {
    return nullptr;
  }
  return &below;
}

// Takes line k as the line being written.
void BlockRules::take_line(std::size_t k) {
  i = k;
  cur = &lines[k];
  x = cur->items.empty() ? 0.0f : cur->items[0].x;
  size = line_size(*cur, body);
}

// Page change: the last page's open blocks are closed and its tables and
// images written, pages that hold only blocks get their markers, and the
// new page is measured.
void BlockRules::start_page() {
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
  prose_lines.assign(page_end - i, -1);
  e.place_page_blocks(current_page,
                      lines.run(i, page_end - i), body);
  // The size most lines of the page are set in, and the face most of its
  // text is set in.
  const PageTextSize* measured = lines.page_size_of(i, page_end - i);
  const PageTextSize sizes = measured ? *measured : page_text_size(lines.run(i, page_end - i), body);
  page_body = sizes.size;
  page_body_lines = sizes.lines_at_size;
  page_lines = sizes.lines;
  text_body = reads_small(a, sizes) ? page_body : body;
  page_face = main_face(lines.run(i, page_end - i));
  page_marker_glyphs = repeated_marker_glyphs(lines.run(i, page_end - i));
  page_numbered_run = numbered_run_items(lines.run(i, page_end - i));
  numbered_item_above = false;
  page_text_bold = bold_text(lines.run(i, page_end - i), page_body);
  if (auto it = bar_lines.find(current_page); it != bar_lines.end()) {
    page_bars = it->second;
  } else {
    page_bars = {};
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
void BlockRules::read_line() {
  const TextLine& line = *cur;
  all_bold = line_all_bold(line);
  read_words(plain_text(line));
  marker_glyph = opens_with_marker_glyph(line) || bullet_above ||
                 (i >= page_first && i - page_first < page_marker_glyphs.size() &&
                  page_marker_glyphs[i - page_first]);
  bullet_above = false;
  dash_marker = opens_with_dash_marker(line);
  dash_lead = leading_dash(plain);
  formatted = std::string(trim(line_text(line, options.bold, options.italic)));
  // A numeral dropped beside an item's first two lines numbers the item
  // and is no text of its second line.
  dropped_number = false;
  if (i + 1 < lines.size()) {
    const std::string_view number = drop_numeral(line, lines[i + 1]);
    dropped_number = !number.empty();
    if (dropped_number) {
      plain = std::string(number) + ". " + plain;
      formatted = std::string(number) + ". " + formatted;
    }
  }
  if (i > page_first && !drop_numeral(lines[i - 1], line).empty()) {
    TextLine rest = line;
    rest.items.erase(rest.items.begin());
    plain = plain_text(rest);
    formatted = std::string(trim(line_text(rest, options.bold, options.italic)));
    x = rest.items[0].x;
  }
}

// Takes `text` as the plain text of the line being written, and reads its
// words and whether its bold (`all_bold`) sets it apart.
void BlockRules::read_words(std::string text) {
  plain = std::move(text);
  // The rules compare the count with a few words at most.
  words = count_reading_words(plain, std::max<std::size_t>(16, kLayout.heading_max_words + 1));
  bold_marks = all_bold && (!page_text_bold || size_key(size) > size_key(page_body));
}

// The end: the open blocks are closed and the pages that hold only
// tables or images after the last line are written.
void BlockRules::finish() {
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

}  // namespace blocks

std::string convert_pages(LinePages pages, const SizeTally& tally, const PagePrepare& prepare,
                          const MarkdownOptions& options, BlocksByPage tables_by_page,
                          BlocksByPage images_by_page, const std::set<std::uint32_t>& split_pages,
                          const StructRoleMap* roles, bool tag_page_markers,
                          BarLinesByPage bar_lines) {
  bool any_line = false;
  for (std::size_t s = 0; s < pages.size(); ++s) any_line = any_line || pages.line_count(s) > 0;
  if (!any_line && tables_by_page.empty() && images_by_page.empty()) return std::string();
  const BlocksByPage* placed[] = {&tables_by_page, &images_by_page};
  LineAnalysis a = analyse_pages(pages, tally, options, roles, prepare, placed);
  // What the measurements released goes back before the Markdown grows.
  const bool large = a.line_count >= kLargeDocumentLines;
  if (large) core::return_free_memory();
  blocks::LineWindow lines(pages, a);
  blocks::BlockRules r(lines, a, options, tables_by_page, images_by_page, split_pages, roles,
               tag_page_markers, bar_lines);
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
    if (r.skip_lone_bullet() || r.write_caption() || r.write_numbered_run_item() ||
        r.write_heading() || r.write_tagged_list_item() ||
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
