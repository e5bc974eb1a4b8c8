// The one entry of the PDF-to-Markdown conversion: the extracted items of a
// document become one Markdown text with a page marker before each page.
// Tables are placed page by page first and their items leave the running
// text; tables continued alone over consecutive pages are joined; the rest
// is laid out into lines, running headers and footers are removed, and the
// lines are written.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/load/structure_tree.hpp"
#include "pdf/markdown/options.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::markdown {

struct FontSizeStats {
  // font size x 10 -> visible characters (sizes >= 9): the body is the size
  // of most text, not of most items (an index of short entries in small
  // print has many items and little text).
  std::map<std::int32_t, std::uint64_t> histogram;
  float body_size = 12.0f;
};

FontSizeStats compute_font_size_stats(std::span<const text::TextItem> items);

// Never fails; an empty item list gives "". `struct_roles` may be null.
std::string to_markdown(std::vector<text::TextItem> items, const MarkdownOptions& options,
                        std::span<const text::PdfRect> rects,
                        std::span<const text::PdfSegment> segments,
                        const std::map<std::uint32_t, float>& word_gaps,
                        const StructRoleMap* struct_roles,
                        std::span<const TaggedTable> tagged_tables);

// The Markdown and where its page-marker lines start: only these lines split
// the text into pages, never document text shaped like a marker.
struct MarkdownDocument {
  std::string markdown;
  std::vector<std::size_t> page_marker_offsets;  // ascending byte offsets
};

MarkdownDocument to_markdown_document(std::vector<text::TextItem> items, const MarkdownOptions& options,
                        std::span<const text::PdfRect> rects,
                        std::span<const text::PdfSegment> segments,
                        const std::map<std::uint32_t, float>& word_gaps,
                        const StructRoleMap* struct_roles,
                        std::span<const TaggedTable> tagged_tables);

// The same with the items held as consecutive runs of the document's list,
// one per page as the extraction keeps them: no page's items are copied
// into one list.
MarkdownDocument to_markdown_document(std::vector<std::vector<text::TextItem>> item_pages,
                                      const MarkdownOptions& options,
                                      std::span<const text::PdfRect> rects,
                                      std::span<const text::PdfSegment> segments,
                                      const std::map<std::uint32_t, float>& word_gaps,
                                      const StructRoleMap* struct_roles,
                                      std::span<const TaggedTable> tagged_tables);

// The same with each page's items packed as the extraction keeps them:
// each page is unpacked when it is laid out and its packing freed.
MarkdownDocument to_markdown_document(std::vector<text::PackedItems> item_pages,
                                      const MarkdownOptions& options,
                                      std::span<const text::PdfRect> rects,
                                      std::span<const text::PdfSegment> segments,
                                      const std::map<std::uint32_t, float>& word_gaps,
                                      const StructRoleMap* struct_roles,
                                      std::span<const TaggedTable> tagged_tables);

}  // namespace tarnwick::pdf::markdown
