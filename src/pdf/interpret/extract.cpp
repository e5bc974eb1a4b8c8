/*
 * Turns a document's pages into text items, rectangles and line segments, and fills the font cache
 * that this work reads. Both public extractors run one shared page loop and differ in whether
 * items end up in one flat list or in a list per page, and in whether table cell ids are passed
 * on. A single budget spans the pages of a call, so what an early page uses up is gone for later
 * ones. The font cache is passed in, so it has to be filled first.
 */
#include "pdf/interpret/extract.hpp"

#include "pdf/fonts/font_maps.hpp"
#include "pdf/load/page_tree.hpp"
#include "pdf/interpret/annotations.hpp"
#include "pdf/interpret/interpreter.hpp"
#include "pdf/interpret/word_gap.hpp"

namespace tarnwick::pdf::text {

FontCache load_all_fonts(const PdfDocument& doc) {
  FontCache cache;
  PageTree tree = walk_page_tree(doc);
  for (std::size_t i = 0; i < tree.pages.size(); ++i) {
    Object page = doc.fetch(tree.pages[i].key);
    fonts::FontDicts fonts = page.is_dictionary() ? page_fonts(doc, page) : fonts::FontDicts{};
    fonts::load_font_maps(fonts, doc, cache);
    PageResources res = page_resources(doc, tree, i);
    // Shared by the page's own resources and the inherited ones, but started afresh for the next
    // page.
    fonts::VisitedObjects visited;
    if (res.own) fonts::collect_resource_fonts(*res.own, doc, cache, visited);
    for (const ObjectKey& id : res.inherited) {
      Object dict = doc.fetch(id);
      if (dict.is_dictionary()) fonts::collect_resource_fonts(dict, doc, cache, visited);
    }
  }
  return cache;
}

namespace {

// Appends the records of `page` that the budget still has room for.
template <class T>
void append_within(std::vector<T>& out, const std::vector<T>& page, ExtractionBudget& budget) {
  // Records are taken from the front: if 10 come in and 4 are granted, the first 4 are kept and
  // the rest dropped.
  auto n = static_cast<std::ptrdiff_t>(budget.take_records(page.size()));
  out.insert(out.end(), page.begin(), page.begin() + n);
}

// Appends one page's items: to the flat list, or as a list of their own.
void append_items(PageText& out, std::vector<TextItem> items, bool by_page) {
  // A page without items adds no list, so a position in `item_pages` is not a page number: with
  // pages 2 and 5 wanted and page 2 empty, page 5 comes first.
  if (items.empty()) return;
  if (by_page) {
    out.item_pages.emplace_back(items);
  } else {
    out.items.insert(out.items.end(), std::make_move_iterator(items.begin()),
                     std::make_move_iterator(items.end()));
  }
}

Result<PageText, PdfError> extract(const PdfDocument& doc, const FontCache& font_cache,
                                   const std::optional<std::set<std::uint32_t>>& page_filter,
                                   bool include_invisible, ExtractionLimits limits, bool by_page,
                                   const CellMcidsByPage* cells) {
  PageTree tree = walk_page_tree(doc);
  PageText out;
  ExtractionBudget budget(limits);
  PageMap pages;
  // Numbers every page from 1, filtered out or not, since the form fields are looked up against
  // the whole document.
  for (std::size_t i = 0; i < tree.pages.size(); ++i) {
    pages.emplace(tree.pages[i].key, static_cast<std::uint32_t>(i + 1));
  }
  for (std::size_t i = 0; i < tree.pages.size(); ++i) {
    auto number = static_cast<std::uint32_t>(i + 1);
    // No filter means every page; an empty set means none.
    if (page_filter && !page_filter->count(number)) continue;
    ObjectKey key = tree.pages[i].key;
    const CellOfMcid* page_cells = nullptr;
    if (cells != nullptr) {
      auto found = cells->find(number);
      if (found != cells->end()) page_cells = &found->second;
    }
    TW_TRY_ASSIGN(PageContent content, interpret_page_content(doc, key, number, font_cache,
                                                              include_invisible, budget, page_cells));
    if (content.gid_glyph_names) out.flagged_pages.insert(number);
    // Runs before the link items are joined on, so it works on the page's own text alone.
    if (!content.items.empty()) repair_letter_spacing(content.items, number, out.word_gaps);
    append_within(out.rects, content.rects, budget);
    append_within(out.segments, content.segments, budget);
    std::vector<TextItem> items = std::move(content.items);
    auto links = collect_link_items(doc, key, number, budget);
    items.insert(items.end(), std::make_move_iterator(links.begin()),
                 std::make_move_iterator(links.end()));
    append_items(out, std::move(items), by_page);
    // Tested after the page's items are stored, so the page that uses up the budget keeps what it
    // got and is the one named in `cut_page`.
    if (budget.spent()) {
      out.cut_page = number;
      break;
    }
  }
  // Reached after a cut too, and given neither the filter nor the budget. By page, these items
  // form one last list that belongs to no single page.
  append_items(out, collect_form_field_items(doc, pages), by_page);
  return out;
}

}  // namespace

Result<PageText, PdfError> extract_items(const PdfDocument& doc, const FontCache& font_cache,
                                         const std::optional<std::set<std::uint32_t>>& page_filter,
                                         bool include_invisible, ExtractionLimits limits) {
  return extract(doc, font_cache, page_filter, include_invisible, limits, false, nullptr);
}

Result<PageText, PdfError> extract_item_pages(
    const PdfDocument& doc, const FontCache& font_cache,
    const std::optional<std::set<std::uint32_t>>& page_filter, bool include_invisible,
    ExtractionLimits limits, const CellMcidsByPage* cells) {
  return extract(doc, font_cache, page_filter, include_invisible, limits, true, cells);
}

}  // namespace tarnwick::pdf::text
