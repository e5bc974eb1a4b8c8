/*
 * Runs the PDF pipeline and turns its result into the document IR. The Markdown is walked line by
 * line and cut at the converter's page markers, and the pieces become the IR's pages. The
 * diagnostics are written twice, as string properties and as the PDF part, so a change to one has
 * to be matched in the other. A run without Markdown still yields a document, with diagnostics but
 * no pages.
 */
#include "pdf/load/pdf_ir.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/free_memory.hpp"
#include "core/text.hpp"

namespace tarnwick::pdf {

const char* format_classification(core::PdfClassification c) {
  return core::pdf_classification_name(c);
}

std::optional<std::uint64_t> parse_page_marker(std::string_view line) {
  std::string_view t = core::trim_unicode_white_space(line);
  // Seven is the length of the opening and closing marks together. Without this test "<!-->" would
  // match both through shared characters, and the size - 7 below would wrap around.
  if (t.size() < 7 || t.substr(0, 4) != "<!--" || t.substr(t.size() - 3) != "-->") {
    return std::nullopt;
  }
  std::string_view inner = core::trim_unicode_white_space(t.substr(4, t.size() - 7));
  if (inner.substr(0, 5) != "Page ") return std::nullopt;
  std::string_view num = inner.substr(5);
  if (!num.empty() && num[0] == '+') num.remove_prefix(1);
  if (num.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : num) {
    if (ch < '0' || ch > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
    // Tests before multiplying, so a number beyond 64 bits is rejected instead of wrapping to a
    // wrong page.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string format_confidence(float confidence) {
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(confidence));
  if (len < 0) return {};
  // snprintf returns the length the full text would have, which can exceed the buffer, so the copy
  // is capped at what was written.
  return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(len), sizeof buf - 1));
}

namespace {

// Stores the trimmed buffer as the page's text and empties the buffer for the next page. A blank
// text is stored only with `force`, which keeps a marked page that has no text.
void push_page_text(std::vector<PagePair>& pairs, std::uint64_t page, std::string& buffer,
                    bool force) {
  std::string_view trimmed = core::trim_unicode_white_space(buffer);
  if (force || !trimmed.empty()) pairs.emplace_back(page, std::string(trimmed));
  buffer.clear();
}

}  // namespace

// Text gathers in `buffer` under the current page number until a marker or the end of the input
// flushes it. Text ahead of the first marker counts as page 1.
std::vector<PagePair> split_pages(std::string_view markdown,
                                  const std::vector<std::size_t>& marker_offsets,
                                  std::uint64_t page_count) {
  std::vector<PagePair> pairs;
  std::uint64_t current = 1;
  bool seen_marker = false;
  std::string buffer;
  std::size_t next_marker = 0;
  std::size_t pos = 0;
  while (pos < markdown.size()) {
    std::size_t lf = markdown.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? markdown.size() : lf;
    std::string_view line = markdown.substr(pos, end - pos);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (next_marker < marker_offsets.size() && marker_offsets[next_marker] < pos) ++next_marker;
    // A line that merely looks like a marker stays page text, because its start must also be a
    // recorded offset. The offsets are byte positions in `markdown`, so it must be passed
    // unaltered.
    bool at_marker = next_marker < marker_offsets.size() && marker_offsets[next_marker] == pos;
    std::optional<std::uint64_t> marker = at_marker ? parse_page_marker(line) : std::nullopt;
    if (marker) {
      // Blank text before the first marker is dropped, so a document that opens with a marker gets
      // no empty extra page.
      if (seen_marker || !core::trim_unicode_white_space(buffer).empty()) {
        push_page_text(pairs, current, buffer, true);
      }
      buffer.clear();
      current = *marker;
      seen_marker = true;
    } else {
      if (!buffer.empty()) buffer.push_back('\n');
      buffer.append(line);
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  push_page_text(pairs, current, buffer, seen_marker);

  // Page numbers of 0 and 1 alone do not trigger renumbering; the pairs are then returned as cut,
  // without empty pages filled in.
  bool renumber = page_count > 0 && std::any_of(pairs.begin(), pairs.end(),
                                                [](const PagePair& p) { return p.first >= 2; });
  if (!renumber) return pairs;
  std::map<std::uint64_t, std::string> by_page;
  // emplace leaves an existing entry alone, which is what makes the first text of a number win.
  for (auto& [page, text] : pairs) by_page.emplace(page, std::move(text));
  std::vector<PagePair> out;
  // The cap of 1048576 limits only the memory reserved up front for a huge page count; the loop
  // below still emits each page.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(page_count, 1u << 20)) +
              by_page.size());
  // Pages without a text are filled in as empty: with page_count 3 and texts for 1 and 3, page 2
  // comes out as an empty string.
  for (std::uint64_t p = 1; p <= page_count; ++p) {
    auto it = by_page.find(p);
    out.emplace_back(p, it == by_page.end() ? std::string() : std::move(it->second));
  }
  // Texts within 1..page_count were moved out above, so only the numbers outside that range are
  // taken here, page 0 first.
  for (auto& [page, text] : by_page) {
    if (page == 0 || page > page_count) out.emplace_back(page, std::move(text));
  }
  return out;
}

core::DocumentIr document_from_result(PdfProcessResult result) {
  core::DocumentIr doc;
  doc.kind = core::IrKind::Pdf;
  core::IrProperties props;
  if (result.title) props.core["title"] = *result.title;
  props.core["classification"] = format_classification(result.classification);
  props.core["confidence"] = format_confidence(result.confidence);
  props.core["page_count"] = std::to_string(result.page_count);
  std::string ocr;
  // Joins the page numbers with commas and no spaces, as in "2,5,9"; an empty list gives an empty
  // string.
  for (std::size_t i = 0; i < result.pages_needing_ocr.size(); ++i) {
    if (i) ocr.push_back(',');
    ocr += std::to_string(result.pages_needing_ocr[i]);
  }
  props.core["pages_needing_ocr"] = std::move(ocr);
  props.core["has_encoding_issues"] = result.has_encoding_issues ? "true" : "false";
  doc.properties = std::move(props);

  core::IrPdf pdf;
  pdf.diagnostics = diagnostics_of(result);
  if (result.markdown) {
    for (auto& [page, text] :
         split_pages(*result.markdown, result.page_marker_offsets, result.page_count)) {
      pdf.pages.push_back(core::IrPdfPage{page, std::move(text)});
    }
  }
  doc.pdf = std::move(pdf);
  return doc;
}

Result<core::DocumentIr, PdfError> pdf_to_document(std::string_view bytes, bool force_extract,
                                                   std::function<void()> input_done) {
  PdfOptions options;
  options.force_extraction = force_extract;
  options.input_done = std::move(input_done);
  TW_TRY_ASSIGN(PdfProcessResult result, inspect_pdf(bytes, std::move(options)));
  // Measured now because the next line moves the result away.
  const bool large = result.markdown && result.markdown->size() >= core::kReturnMemoryFromBytes;
  core::DocumentIr doc = document_from_result(std::move(result));
  // The Markdown was cut into pages and let go: what the conversion's
  // stages released goes back before the rendering builds its text.
  if (large) core::return_free_memory();
  return doc;
}

}  // namespace tarnwick::pdf
