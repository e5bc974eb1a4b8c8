// The content-stream interpreters: a page's content, and the Form XObjects
// it draws, become positioned text items, painted rectangles and stroked
// segments. Hostile content is bounded: more than kMaxPageOperations
// operations leave the page uninterpreted, and the Forms of one page share a
// budget of calls and operations, so repeated nesting cannot multiply work.
// Items also draw on the document's extraction budget: once it is spent, the
// page adds no more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "pdf/load/pdf_error.hpp"
#include "pdf/load/qpdf_document.hpp"
#include "pdf/interpret/budget.hpp"
#include "pdf/interpret/font_tables.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/page_text.hpp"
#include "pdf/interpret/paths.hpp"

namespace tarnwick::pdf::text {

// Operations of one page's content; one more and the page gives nothing.
inline constexpr std::size_t kMaxPageOperations = 1'000'000;
// Bytes of one page's joined content streams; more and the page gives
// nothing, like a page past the operation limit. A Contents array may name
// one stream thousands of times.
inline constexpr std::size_t kMaxPageContentBytes = std::size_t{256} << 20;
// Forms are entered at most this deep below the page (depths 0..5).
inline constexpr std::uint8_t kMaxFormDepth = 5;
// Per page: Form XObject interpretations, and operations run inside them.
inline constexpr std::size_t kMaxFormCallsPerPage = 100'000;
inline constexpr std::size_t kMaxFormOperationsPerPage = 2'000'000;

struct PageContent {
  std::vector<TextItem> items;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segments;
  bool gid_glyph_names = false;  // a font of the page names glyphs "gid" + digits
  bool rotated = false;          // the page's content was turned by 90 degrees
};

// Interprets one page. Borrows everything for the call. Its items are taken
// from `budget`; those that do not fit are left out. `cells` (the page's
// tagged table cells, if any) keeps the text of two cells in runs of their
// own. Errors: PdfError Parse when the page's content cannot be decoded into
// operations.
Result<PageContent, PdfError> interpret_page_content(const PdfDocument& doc, ObjectKey page_id,
                                                     std::uint32_t page_number,
                                                     const FontCache& font_cache,
                                                     bool include_invisible,
                                                     ExtractionBudget& budget,
                                                     const CellOfMcid* cells = nullptr);
// The same with a budget of its own.
Result<PageContent, PdfError> interpret_page_content(const PdfDocument& doc, ObjectKey page_id,
                                                     std::uint32_t page_number,
                                                     const FontCache& font_cache,
                                                     bool include_invisible);

namespace detail {
// The page as its operators left it, before the closing item passes: the
// items in the order shown and every rectangle list's choice already made.
// For tests of the operators.
Result<PageContent, PdfError> interpret_page_operators(const PdfDocument& doc, ObjectKey page_id,
                                                       std::uint32_t page_number,
                                                       const FontCache& font_cache,
                                                       bool include_invisible);
}  // namespace detail

struct XObjectKind {
  enum class Type : std::uint8_t { Image, Form };
  Type type = Type::Image;
  ObjectKey form;  // for a Form
};
using XObjectKinds = std::unordered_map<std::string, XObjectKind>;

// Adds the Forms and Images that a resources dictionary names (by reference).
void xobject_kinds(const PdfDocument& doc, const Object& resources, XObjectKinds& out);

// What the Forms of one page share: the decoder's cache, the work budget, the
// document's extraction budget and each Form's decoded content and font
// tables, kept for repeated draws.
struct FormContext {
  DecodeCache& decode_cache;
  ExtractionBudget& budget;
  std::size_t calls = 0;
  std::size_t operations = 0;
  struct Prepared;
  std::unordered_map<ObjectKey, std::shared_ptr<const Prepared>, ObjectKeyHash> prepared;
  // Where the Forms' paths go: the page's lists; none keeps them nowhere.
  PagePaths* paths = nullptr;

  FormContext(DecodeCache& cache, ExtractionBudget& document_budget)
      : decode_cache(cache), budget(document_budget) {}
  ~FormContext();
};

// The text items of one Form XObject drawn under `ctm`, nested Forms' items
// in the place of their "Do"; its paths go to `context.paths`. Never fails: what cannot be read gives nothing.
std::vector<TextItem> interpret_form_xobject(const PdfDocument& doc, ObjectKey form,
                                             std::uint32_t page_number,
                                             const FontCache& font_cache, const Matrix& ctm,
                                             FormContext& context, std::uint8_t depth);

}  // namespace tarnwick::pdf::text
