// Text that does not come from content streams: the targets of link
// annotations and the values of interactive form fields, as items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/load/qpdf_document.hpp"
#include "pdf/interpret/budget.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// Page object id to page number.
using PageMap = std::unordered_map<ObjectKey, std::uint32_t, ObjectKeyHash>;

// Field trees deeper than this are not followed further.
inline constexpr std::size_t kMaxFieldDepth = 256;
// Fields visited per document at most (kids shared between parents count
// once per path).
inline constexpr std::size_t kMaxFieldVisits = 1'000'000;
// Annots entries read at most, over all pages, to find the page of a widget
// that does not name its own.
inline constexpr std::size_t kMaxAnnotationEntries = 1'000'000;
// Text of all form-field items of a document; once reached, the walk stops.
// Kids shared between parents repeat every value below them once per path.
inline constexpr std::size_t kMaxFieldTextBytes = 16 * 1024 * 1024;
// A field's full name is cut to this many bytes: a deep tree of long names
// would otherwise copy its whole path at every field it visits.
inline constexpr std::size_t kMaxFieldNameBytes = 1024;

// The page's Link annotations with a URI action and a usable Rect, in Annots
// order, while `budget` lasts. Never fails.
std::vector<TextItem> collect_link_items(const PdfDocument& doc, ObjectKey page,
                                         std::uint32_t page_number, ExtractionBudget& budget);

// The values of the document's form fields, depth first through the field
// tree. A field met again on its own path (a Kids loop) is not entered again.
// A value's page is the one its widget's P entry names, else the one whose
// Annots array lists the widget, else page 1.
std::vector<TextItem> collect_form_field_items(const PdfDocument& doc, const PageMap& pages);

// The texts of an array's string elements, in order.
std::vector<std::string> collect_string_array(const Object& array);

std::optional<std::uint32_t> lookup_page_number(const PageMap& pages, ObjectKey id);

}  // namespace tarnwick::pdf::text
