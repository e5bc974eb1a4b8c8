// Writes the lines of a whole document as Markdown: page markers, headings,
// list items, code fences, captions, block quotes, centred lines and
// paragraphs, with each placed table and image written before the first
// line of its page that lies below it; the result is post-processed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "pdf/load/structure_tree.hpp"
#include "pdf/markdown/analysis.hpp"
#include "pdf/markdown/bars.hpp"
#include "pdf/markdown/line_pages.hpp"
#include "pdf/markdown/options.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

// `split_pages`: pages whose lines were laid out per column range and merged
// by height. `roles` may be null (untagged or untrusted tags).
std::string convert_lines(std::vector<text::TextLine> lines, const MarkdownOptions& options,
                          BlocksByPage tables_by_page, BlocksByPage images_by_page,
                          const std::set<std::uint32_t>& split_pages, const StructRoleMap* roles,
                          bool tag_page_markers = false);

// The same over a document's lines held page by page (see LinePages):
// `tally` counts them as they stand once `prepare` (may be empty) has run on
// each page (see analyse_pages). Only a page or three are held as lines at
// a time. `bar_lines`: each page's lines set alone on a bar (see bars.hpp).
std::string convert_pages(LinePages pages, const SizeTally& tally, const PagePrepare& prepare,
                          const MarkdownOptions& options, BlocksByPage tables_by_page,
                          BlocksByPage images_by_page, const std::set<std::uint32_t>& split_pages,
                          const StructRoleMap* roles, bool tag_page_markers,
                          BarLinesByPage bar_lines = {});

// From this many lines on, a document is large: between its stages the
// memory they released is handed back to the system (a walk over the
// allocator's free lists, not worth it on a short document).
inline constexpr std::size_t kLargeDocumentLines = 1024;

// With `tag_page_markers`, each marker line is written behind this byte, which
// no item text holds, so that the markers can be told from text that merely
// looks like one.
inline constexpr char kMarkerTag = '\x1e';

// The page-marker line written before each page's text.
std::string page_marker(std::uint32_t page);

}  // namespace tarnwick::pdf::markdown
