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
#include "pdf/text/extract.hpp"
#include "pdf/text/font_tables.hpp"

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

// Adds the text items of a fresh extraction; nothing when any step fails.
void count_text_items(std::string_view bytes,
                      const std::map<std::uint32_t, std::map<std::string, std::string>>& page_fonts,
                      std::map<std::string, EntryBuilder>& entries) {
  if (!sniff_pdf_input(bytes)) return;
  auto loaded = load_document(bytes);
  if (!loaded) return;
  text::FontCache cache = text::load_all_fonts(loaded->document);
  auto extracted = text::extract_items(loaded->document, cache, std::nullopt, false);
  if (!extracted) return;
  for (const auto& item : extracted->items) {
    std::string name;
    bool found = false;
    auto page = page_fonts.find(item.page);
    if (page != page_fonts.end()) {
      auto it = page->second.find(item.font_name);
      if (it != page->second.end()) {
        name = it->second;
        found = true;
      }
    }
    if (!found) name = normalize_font_name(item.font_name);
    EntryBuilder& e = entries[name];
    e.resource_names.insert(item.font_name);
    e.pages.insert(item.page);
    if (!core::trim_unicode_white_space(item.text).empty()) ++e.count;
  }
}

}  // namespace

Result<FontsReport, PdfError> build_fonts_report(std::string_view bytes) {
  FontsReport report;
  TW_TRY_ASSIGN(PdfProcessResult run, inspect_pdf(bytes, PdfOptions{}));
  report.diagnostics = diagnostics_of(run);

  // A plain load of its own, without the loader's repairs.
  auto doc = PdfDocument::load(bytes, nullptr, nullptr);
  if (!doc) doc = PdfDocument::load(bytes, nullptr, "");
  if (!doc) return unexpected(PdfError(PdfError::Kind::Pdf, doc.error().message));

  std::map<std::uint32_t, std::map<std::string, std::string>> page_fonts;
  std::map<std::string, EntryBuilder> entries;
  PageTree tree = walk_page_tree(*doc);
  for (std::size_t i = 0; i < tree.pages.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(i + 1);
    Object page = doc->fetch(tree.pages[i].key);
    auto& names = page_fonts[number];
    if (!page.is_dictionary()) continue;
    for (const auto& [resource, dict] : text::page_fonts(*doc, page)) {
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
  count_text_items(bytes, page_fonts, entries);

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
