#include "pdf/load/pipeline.hpp"

#include <algorithm>
#include <map>
#include <span>

#include "core/free_memory.hpp"
#include "core/json_writer.hpp"
#include "pdf/load/classify.hpp"
#include "pdf/load/page_scan.hpp"
#include "pdf/load/plain_object.hpp"
#include "pdf/load/sniff.hpp"
#include "pdf/load/structure_tree.hpp"
#include "pdf/load/text_strings.hpp"
#include "pdf/markdown/chars.hpp"
#include "pdf/markdown/convert.hpp"
#include "pdf/markdown/to_markdown.hpp"
#include "pdf/interpret/extract.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf {

std::optional<std::string> read_title(const PdfDocument& doc) {
  Object info_ref = doc.trailer().get("Info");
  auto id = info_ref.reference();
  if (!id) return std::nullopt;
  // Read as a plain value: the library would parse the whole object stream
  // that holds the dictionary.
  PlainHandle info = doc.plain_reader().object(*id);
  if (!info.is_dictionary()) return std::nullopt;
  PlainHandle title = info.get("Title");
  if (title.reference()) return std::nullopt;
  auto bytes = title.string_bytes();
  if (!bytes) return std::nullopt;
  return decode_text_string(*bytes);
}

namespace {

bool is_garble_skipped(char32_t c) {
  return markdown::is_space_char(c) || c == '#' || c == '*' || c == '-' || c == '|';
}

// The text of the first 200 items, run together.
std::string sample_text(const text::PageText& page_text) {
  std::string out;
  std::size_t n = 0;
  for (const auto& page : page_text.item_pages) {
    for (const auto& item : page.unpack()) {
      if (n++ == 200) return out;
      out += item.text;
    }
  }
  return out;
}

bool sample_empty(const text::PageText& page_text) {
  return markdown::trim(sample_text(page_text)).empty();
}

template <class T>
void drop_on_pages(std::vector<T>& records, const std::set<std::uint32_t>& pages) {
  records.erase(std::remove_if(records.begin(), records.end(),
                               [&](const T& r) { return pages.count(r.page) > 0; }),
                records.end());
}

// The tagged table cells of `tables` by page: each cell numbered from 1
// across the document, each of its marked-content ids mapped to it.
text::CellMcidsByPage cells_by_page(std::span<const TaggedTable> tables) {
  text::CellMcidsByPage out;
  std::uint32_t cell = 0;
  for (const auto& table : tables) {
    for (const auto& row : table.rows) {
      for (const auto& c : row) {
        ++cell;
        for (const auto& [mcid, page] : c.mcids) out[page][mcid] = cell;
      }
    }
  }
  return out;
}

// Stage A: the text items, with the retries the classification allows; none
// when the run continues without text.
Result<std::optional<text::PageText>, PdfError> extract_with_retries(
    const LoadedPdf& pdf, const PdfOptions& options, core::PdfClassification c,
    const ExtractionObserver& observer, const text::CellMcidsByPage* cells) {
  using core::PdfClassification;
  text::FontCache fonts = text::load_all_fonts(pdf.document);
  auto first = text::extract_item_pages(pdf.document, fonts, options.page_filter, false, {}, cells);
  if (observer) observer(first ? &*first : nullptr);
  switch (c) {
    case PdfClassification::TextBased: {
      if (!first) return unexpected(first.error());
      if (!sample_empty(*first)) return std::optional<text::PageText>(std::move(*first));
      *first = text::PageText{};  // released before the second run fills its own budget
      auto second = text::extract_item_pages(pdf.document, fonts, options.page_filter, true, {}, cells);
      if (!second) return unexpected(second.error());
      return std::optional<text::PageText>(std::move(*second));
    }
    case PdfClassification::Mixed: {
      if (!first || sample_empty(*first) || looks_garbled(sample_text(*first))) {
        if (first) *first = text::PageText{};
        auto second = text::extract_item_pages(pdf.document, fonts, options.page_filter, true, {}, cells);
        if (!second) return std::optional<text::PageText>();
        return std::optional<text::PageText>(std::move(*second));
      }
      return std::optional<text::PageText>(std::move(*first));
    }
    default:
      if (!first) return std::optional<text::PageText>();
      return std::optional<text::PageText>(std::move(*first));
  }
}

}  // namespace

// Leader dots and rules (a contents line, an indicator sheet's rows, a
// form's blanks) are layout, not text: a run of three or more of one of
// these, close or spaced out, counts neither way. A point or comma between digits ("76.9",
// "1,200") belongs to its number.
namespace {
bool is_leader_char(char32_t c) {
  return c == '.' || c == '_' || c == 0x2026 || c == 0x00B7 || c == 0x2024 || c == 0x2027;
}
}  // namespace

bool looks_garbled(std::string_view text) {
  std::size_t good = 0;
  std::size_t bad = 0;
  char32_t before = 0;  // the character before the current run
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    const char32_t c = text::utf8_at(text, i, len);
    if (is_garble_skipped(c)) {
      before = c;
      continue;
    }
    if (markdown::is_letter(c) || markdown::is_number_category(c)) {
      ++good;
      before = c;
      continue;
    }
    std::size_t run = 1;
    std::size_t next_len = 0;
    char32_t next = 0;
    for (std::size_t j = i + len; j < text.size(); j += next_len) {
      next = text::utf8_at(text, j, next_len);
      // Leaders spaced out (". . . ."), as TeX sets them.
      if (next == ' ' && is_leader_char(c) && j + 1 < text.size()) {
        std::size_t after_len = 0;
        if (text::utf8_at(text, j + 1, after_len) == c) {
          ++run;
          next_len = 1 + after_len;
          len += next_len;
          next = 0;
          continue;
        }
      }
      if (next != c) break;
      ++run;
      len += next_len;
      next = 0;
    }
    const bool leaders = run >= 3 && is_leader_char(c);
    const bool separator = run == 1 && (c == '.' || c == ',') && markdown::is_ascii_digit(before) &&
                           markdown::is_ascii_digit(next);
    if (!leaders && !separator) bad += run;
    before = c;
  }
  return good + bad >= 50 && 2 * good < good + bad;
}

bool page_text_garbled(std::string_view text) {
  if (looks_garbled(text)) return true;
  std::size_t total = 0, c1 = 0, latin1 = 0, letters = 0;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    char32_t c = text::utf8_at(text, i, len);
    if (markdown::is_space_char(c)) continue;
    ++total;
    if (c >= 0x80 && c <= 0x9F) ++c1;
    if (c >= 0xA0 && c <= 0xFF) ++latin1;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++letters;
  }
  if (total < 5) return false;
  return 20 * c1 >= total || (5 * latin1 >= 2 * total && 3 * letters < total);
}

bool markdown_has_encoding_issues(std::string_view md) {
  if (md.find("\xEF\xBF\xBD") != std::string_view::npos) return true;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t dollars = 0;
  std::size_t enclosed = 0;
  for (std::size_t i = 0; i < md.size(); ++i) {
    if (md[i] != '$') continue;
    ++dollars;
    if (i > 0 && i + 1 < md.size() && letter(md[i - 1]) && letter(md[i + 1])) ++enclosed;
  }
  return dollars >= 11 && (enclosed >= 21 || 2 * enclosed > dollars);
}

void drop_items_on_pages(std::vector<text::TextItem>& items, const std::set<std::uint32_t>& pages) {
  drop_on_pages(items, pages);
}
void drop_rects_on_pages(std::vector<text::PdfRect>& rects, const std::set<std::uint32_t>& pages) {
  drop_on_pages(rects, pages);
}
void drop_rects_on_pages(std::vector<text::PdfSegment>& segments,
                         const std::set<std::uint32_t>& pages) {
  drop_on_pages(segments, pages);
}

namespace {

// The pipeline over `pdf`. With `closing` (the same document, owned by a
// caller that has no further use for it), the document is closed once the
// Markdown stage has read all it needs of it, so that the library's objects
// are not held beside the document's lines and text.
Result<PdfProcessResult, PdfError> run_pipeline(const LoadedPdf& pdf, const PdfOptions& options,
                                                const ExtractionObserver& observer,
                                                LoadedPdf* closing) {
  using core::PdfClassification;
  PdfProcessResult result;
  result.page_count = pdf.page_count;
  std::uint32_t n = static_cast<std::uint32_t>(pdf.pages.size());

  PageSelection selection = select_pages(options.page_strategy, n);
  ClassifyResult verdict = [&] {
    PageScanner scanner(pdf);  // its scans are of no use past the verdict
    return classify_document(scanner, n, selection, options.min_text_ops,
                             options.text_page_ratio);
  }();
  result.classification = verdict.verdict.classification;
  result.confidence = verdict.verdict.confidence;
  result.pages_needing_ocr = std::move(verdict.pages_needing_ocr);
  result.title = read_title(pdf.document);
  result.has_encoding_issues = false;

  // Extraction gate.
  if (options.level == ProcessLevel::DetectOnly) return result;
  if ((result.classification == PdfClassification::Scanned ||
       result.classification == PdfClassification::ImageBased) &&
      !options.force_extraction) {
    return result;
  }

  // The structure tree, read before the text so that the text of two tagged
  // table cells is never merged into one run. Only an item that carries a
  // marked-content id can take a role or fall in a tagged table's cell.
  StructureTree tree;
  text::CellMcidsByPage cells;
  if (options.level == ProcessLevel::Markdown) {
    tree = read_structure_tree(pdf);
    if (tree.roles && tree.roles->empty()) tree.roles.reset();
    cells = cells_by_page(tree.tables);
  }

  // A. Text items.
  TW_TRY_ASSIGN(std::optional<text::PageText> extracted,
                extract_with_retries(pdf, options, result.classification, observer,
                                     cells.empty() ? nullptr : &cells));
  if (!extracted) return result;
  text::PageText page_text = std::move(*extracted);
  // The content streams were decoded for classification and extraction;
  // nothing after this reads them.
  pdf.document.release_decoded_streams();

  // B. Pages that decoded to garbage lose their text.
  if (result.classification == PdfClassification::TextBased && !result.pages_needing_ocr.empty()) {
    // One pass over the items collects the text of every listed page.
    std::map<std::uint32_t, std::string> texts;
    for (std::uint32_t p : result.pages_needing_ocr) texts[p];
    for (const auto& page : page_text.item_pages) {
      for (const auto& item : page.unpack()) {
        auto it = texts.find(item.page);
        if (it != texts.end()) it->second += item.text;
      }
    }
    std::set<std::uint32_t> garbled;
    for (const auto& [p, text] : texts) {
      if (page_text_garbled(text)) garbled.insert(p);
    }
    if (!garbled.empty()) {
      for (auto& page : page_text.item_pages) {
        std::vector<text::TextItem> items = page.unpack();
        drop_items_on_pages(items, garbled);
        page = text::PackedItems(items);
      }
      drop_rects_on_pages(page_text.rects, garbled);
      drop_rects_on_pages(page_text.segments, garbled);
    }
  }

  // C. Markdown.
  std::optional<std::string> md;
  std::vector<std::size_t> marker_offsets;
  if (options.level == ProcessLevel::Markdown) {
    // A document whose items carry no marked-content id has no use for its tree.
    if (std::none_of(page_text.item_pages.begin(), page_text.item_pages.end(),
                     [](const text::PackedItems& page) { return page.has_mcid(); })) {
      tree = StructureTree{};
    }
    if (closing != nullptr) {
      { PdfDocument closed = std::move(closing->document); }  // nothing below reads it
      if (options.input_done) options.input_done();
      // The document's objects went with it.
      std::size_t items = 0;
      for (const auto& page : page_text.item_pages) items += page.size();
      if (items >= markdown::kLargeDocumentLines) core::return_free_memory();
    }
    // Each page's items stay packed until their page is laid out.
    markdown::MarkdownDocument doc = markdown::to_markdown_document(
        std::move(page_text.item_pages), options.markdown_options, page_text.rects,
        page_text.segments, page_text.word_gaps, tree.roles ? &*tree.roles : nullptr, tree.tables);
    md = std::move(doc.markdown);
    marker_offsets = std::move(doc.page_marker_offsets);
  }
  page_text.item_pages.clear();

  // D. Encoding test.
  if (md) result.has_encoding_issues = markdown_has_encoding_issues(*md);

  // E. Reclassification.
  if (md && looks_garbled(*md)) {
    if (result.classification == PdfClassification::Mixed) {
      result.classification = PdfClassification::Scanned;
      result.confidence = 0.95f;
      md.reset();
    } else if (result.classification == PdfClassification::TextBased) {
      result.has_encoding_issues = true;
      result.pages_needing_ocr.clear();
      for (std::uint32_t p = 1; p <= result.page_count; ++p) result.pages_needing_ocr.push_back(p);
      md.reset();
    }
  }

  std::vector<std::uint32_t> filtered;
  for (std::uint32_t p = 1; p <= result.page_count; ++p) {
    if (!options.page_filter || options.page_filter->count(p)) filtered.push_back(p);
  }

  // F. Pages whose fonts use numbered glyph names, and pages whose text the
  // extraction budget cut off: their text is missing or partial.
  std::set<std::uint32_t> lacking(page_text.flagged_pages.begin(), page_text.flagged_pages.end());
  if (page_text.cut_page) {
    lacking.insert(std::lower_bound(filtered.begin(), filtered.end(), *page_text.cut_page),
                   filtered.end());
  }
  if (!lacking.empty()) {
    std::set<std::uint32_t> pages(result.pages_needing_ocr.begin(), result.pages_needing_ocr.end());
    pages.insert(lacking.begin(), lacking.end());
    result.pages_needing_ocr.assign(pages.begin(), pages.end());
    if (result.page_count <= page_text.flagged_pages.size()) md.reset();
  }

  // G. Too little Markdown for the pages it covers.
  const std::size_t c = filtered.size();
  if (result.classification == PdfClassification::TextBased && c > 0 && md &&
      result.pages_needing_ocr.empty() && md->size() <= 499 &&
      static_cast<float>(md->size()) / static_cast<float>(c) < 50.0f) {
    result.pages_needing_ocr = filtered;
  }

  // H. Result.
  if (md) {
    result.markdown = std::move(md);
    result.page_marker_offsets = std::move(marker_offsets);
  }
  return result;
}

}  // namespace

Result<PdfProcessResult, PdfError> process_document(const LoadedPdf& pdf,
                                                    const PdfOptions& options) {
  return run_pipeline(pdf, options, ExtractionObserver{}, nullptr);
}

Result<PdfProcessResult, PdfError> process_document(const LoadedPdf& pdf, const PdfOptions& options,
                                                    const ExtractionObserver& observer) {
  return run_pipeline(pdf, options, observer, nullptr);
}

Result<PdfProcessResult, PdfError> inspect_pdf(std::string_view bytes, PdfOptions options) {
  TW_TRY(sniff_pdf_input(bytes));
  TW_TRY_ASSIGN(LoadedPdf loaded, load_document_borrowed(bytes));
  return run_pipeline(loaded, options, ExtractionObserver{}, &loaded);
}

core::PdfDiagnostics diagnostics_of(const PdfProcessResult& r) {
  core::PdfDiagnostics d;
  d.classification = r.classification;
  d.confidence = r.confidence;
  d.page_count = r.page_count;
  d.pages_needing_ocr.assign(r.pages_needing_ocr.begin(), r.pages_needing_ocr.end());
  d.has_encoding_issues = r.has_encoding_issues;
  return d;
}

void append_diagnostics_json(std::string& out, const core::PdfDiagnostics& d) {
  out += "{\"classification\":";
  core::append_json_string(out, core::pdf_classification_name(d.classification));
  out += ",\"confidence\":";
  core::append_json_float(out, d.confidence);
  out += ",\"page_count\":";
  core::append_json_uint(out, d.page_count);
  out += ",\"pages_needing_ocr\":[";
  for (std::size_t i = 0; i < d.pages_needing_ocr.size(); ++i) {
    if (i) out.push_back(',');
    core::append_json_uint(out, d.pages_needing_ocr[i]);
  }
  out += "],\"has_encoding_issues\":";
  out += d.has_encoding_issues ? "true" : "false";
  out.push_back('}');
}

}  // namespace tarnwick::pdf
