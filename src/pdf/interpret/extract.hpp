// Text extraction of a whole document: the font cache is built once, then
// every selected page is interpreted, letter spacing repaired and the page's
// word gap measured; link items follow each page and form-field items come
// last.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "core/result.hpp"
#include "pdf/load/pdf_error.hpp"
#include "pdf/load/qpdf_document.hpp"
#include "pdf/interpret/budget.hpp"
#include "pdf/interpret/font_tables.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// The Unicode maps of every font that the pages and their Form XObjects use.
// Never fails: what cannot be read is left out.
FontCache load_all_fonts(const PdfDocument& doc);

// Extracts the pages in `page_filter` (all pages when absent). The font cache
// is only read, so one cache serves several runs. With `include_invisible`,
// text in the invisible render mode becomes items too. The pages' items,
// rectangles and segments share `limits`: the page on which they run out
// keeps what fitted, becomes `cut_page`, and no later page is extracted
// (form-field items, bounded on their own, still follow). Errors: PdfError
// Parse from the first page whose content cannot be decoded; nothing partial
// is returned then.
Result<PageText, PdfError> extract_items(const PdfDocument& doc, const FontCache& font_cache,
                                         const std::optional<std::set<std::uint32_t>>& page_filter,
                                         bool include_invisible, ExtractionLimits limits = {});

// The same extraction with the items kept page by page in `item_pages` (each
// page's text items then its links, a page without any left out; the
// form-field items last, as a list of their own) and `items` left empty: a
// long document's items are never moved into one growing list. `cells`, the
// tagged table cells by page, keeps the text of two cells apart.
Result<PageText, PdfError> extract_item_pages(
    const PdfDocument& doc, const FontCache& font_cache,
    const std::optional<std::set<std::uint32_t>>& page_filter, bool include_invisible,
    ExtractionLimits limits = {}, const CellMcidsByPage* cells = nullptr);

}  // namespace tarnwick::pdf::text
