#include "pdf/load/fonts_report.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/json_writer.hpp"
#include "core/text.hpp"
#include "pdf/load/loader.hpp"
#include "pdf/load/page_tree.hpp"
#include "pdf/load/pipeline.hpp"
#include "pdf/load/sniff.hpp"
#include "pdf/load/text_strings.hpp"
#include "pdf/interpret/extract.hpp"
#include "pdf/interpret/font_tables.hpp"

namespace tarnwick::pdf {

std::string normalize_font_name(std::string_view name) {
  std::string_view s = core::trim_unicode_white_space(name);
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  if (s.size() >= 7 && s[6] == '+' &&
      std::all_of(s.begin(), s.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return std::string(s.substr(7));
  }
  return std::string(s);
}

namespace {

struct EntryBuilder {
  std::set<std::string> raw_names;
  std::set<std::string> resource_names;
  std::set<std::uint64_t> pages;
  std::uint64_t count = 0;
};

using PageFonts = std::map<std::uint32_t, std::map<std::string, std::string>>;

// One text item as the counts need it.
struct ItemUse {
  std::uint32_t page = 0;
  std::string font_name;
  bool has_text = false;
};

ItemUse item_use(const text::TextItem& item) {
  return {item.page, item.font_name, !core::trim_unicode_white_space(item.text).empty()};
}

// Adds one text item to its font's entry: the name recorded for its page and
// resource name, else its own name normalised.
void count_item(const ItemUse& item, const PageFonts& page_fonts,
                std::map<std::string, EntryBuilder>& entries) {
  const std::string* recorded = nullptr;
  auto page = page_fonts.find(item.page);
  if (page != page_fonts.end()) {
    auto it = page->second.find(item.font_name);
    if (it != page->second.end()) recorded = &it->second;
  }
  EntryBuilder& e = entries[recorded ? *recorded : normalize_font_name(item.font_name)];
  e.resource_names.insert(item.font_name);
  e.pages.insert(item.page);
  if (item.has_text) ++e.count;
}

// The fonts listed in the page dictionaries, by page and resource name.
void list_page_fonts(const PdfDocument& doc, const PageTree& tree, PageFonts& page_fonts,
                     std::map<std::string, EntryBuilder>& entries) {
  for (std::size_t i = 0; i < tree.pages.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(i + 1);
    Object page = doc.fetch(tree.pages[i].key);
    auto& names = page_fonts[number];
    if (!page.is_dictionary()) continue;
    for (const auto& [resource, dict] : text::page_fonts(doc, page)) {
      std::string resource_name = lossy_utf8(resource);
      std::string raw = resource_name;
      if (auto base = dict.get("BaseFont").name()) raw = lossy_utf8(*base);
      std::string normalized = normalize_font_name(raw);
      names[resource_name] = normalized;
      EntryBuilder& e = entries[normalized];
      e.raw_names.insert(raw);
      e.resource_names.insert(resource_name);
      e.pages.insert(number);
    }
  }
}

}  // namespace

Result<FontsReport, PdfError> build_fonts_report(std::string_view bytes) {
  // One load and one extraction serve the diagnostics, the page fonts and
  // the item counts: the run's first extraction (no page filter, invisible
  // text left out) is the one the counts need.
  FontsReport report;
  TW_TRY(sniff_pdf_input(bytes));
  TW_TRY_ASSIGN(LoadedPdf loaded, load_document_borrowed(bytes));

  PageFonts page_fonts;
  std::map<std::string, EntryBuilder> entries;
  // Items are counted as the run extracts them when the page fonts are
  // already known; otherwise they wait for the page fonts.
  std::vector<ItemUse> waiting;
  if (loaded.plain) list_page_fonts(loaded.document, loaded.pages, page_fonts, entries);
  bool extracted = false;
  auto take_items = [&](const text::PageText* first) {
    extracted = true;
    if (!first) return;
    for (const auto& page : first->item_pages) {
      for (const auto& item : page.unpack()) {
        if (loaded.plain) {
          count_item(item_use(item), page_fonts, entries);
        } else {
          waiting.push_back(item_use(item));
        }
      }
    }
  };
  TW_TRY_ASSIGN(PdfProcessResult run, process_document(loaded, PdfOptions{}, take_items));
  report.diagnostics = diagnostics_of(run);

  if (!loaded.plain) {
    // The document came from repaired bytes: the page fonts come from a
    // plain load of the input, which must succeed on its own.
    auto doc = PdfDocument::load(bytes, nullptr, nullptr);
    if (!doc) doc = PdfDocument::load(bytes, nullptr, "");
    if (!doc) return unexpected(PdfError(PdfError::Kind::Pdf, doc.error().message));
    list_page_fonts(*doc, walk_page_tree(*doc), page_fonts, entries);
  }
  if (!extracted) {
    // The run stopped before extracting (a scanned or image document).
    text::FontCache cache = text::load_all_fonts(loaded.document);
    if (auto items = text::extract_items(loaded.document, cache, std::nullopt, false)) {
      for (const auto& item : items->items) waiting.push_back(item_use(item));
    }
  }
  for (const auto& item : waiting) count_item(item, page_fonts, entries);

  for (auto& [name, e] : entries) {
    FontReportEntry entry;
    entry.font_name = name;
    entry.raw_font_names.assign(e.raw_names.begin(), e.raw_names.end());
    entry.resource_names.assign(e.resource_names.begin(), e.resource_names.end());
    entry.pages.assign(e.pages.begin(), e.pages.end());
    entry.text_item_count = e.count;
    report.fonts.push_back(std::move(entry));
  }
  std::stable_sort(report.fonts.begin(), report.fonts.end(),
                   [](const FontReportEntry& a, const FontReportEntry& b) {
                     return a.text_item_count > b.text_item_count;
                   });
  return report;
}

void append_fonts_report_json(std::string& out, const FontsReport& report) {
  auto strings = [&](const std::vector<std::string>& list) {
    out.push_back('[');
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out.push_back(',');
      core::append_json_string(out, list[i]);
    }
    out.push_back(']');
  };
  out += "{\"diagnostics\":";
  append_diagnostics_json(out, report.diagnostics);
  out += ",\"fonts\":[";
  for (std::size_t i = 0; i < report.fonts.size(); ++i) {
    const FontReportEntry& e = report.fonts[i];
    if (i) out.push_back(',');
    out += "{\"font_name\":";
    core::append_json_string(out, e.font_name);
    out += ",\"raw_font_names\":";
    strings(e.raw_font_names);
    out += ",\"resource_names\":";
    strings(e.resource_names);
    out += ",\"pages\":[";
    for (std::size_t k = 0; k < e.pages.size(); ++k) {
      if (k) out.push_back(',');
      core::append_json_uint(out, e.pages[k]);
    }
    out += "],\"text_item_count\":";
    core::append_json_uint(out, e.text_item_count);
    out.push_back('}');
  }
  out += "]}";
}

}  // namespace tarnwick::pdf
