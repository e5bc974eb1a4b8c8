// Small PDFs for the text-extraction tests: pages with given content,
// resources and extra page entries, plus objects of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/load/qpdf_document.hpp"
#include "pdf_fixtures.hpp"

namespace tarnwick::pdf::testing {

struct PageSpec {
  PageSpec(std::string c, std::string r = "<< >>", std::string e = "")
      : content(std::move(c)), resources(std::move(r)), extra(std::move(e)) {}
  std::string content;
  std::string resources;
  std::string extra;  // more page dictionary entries
};

// Objects: 1 catalog (with `catalog_extra`), 2 page tree, 3 a Helvetica
// font with widths 500 for codes 32..126 (space 250), then `objects` from 4,
// then for each page its page object and content stream.
inline std::string text_pdf(const std::vector<PageSpec>& pages,
                            const std::vector<std::string>& objects = {},
                            const std::string& catalog_extra = "") {
  std::size_t first = 4 + objects.size();
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(first + 2 * i) + " 0 R ";
  std::string widths = "[250";
  for (int c = 33; c <= 126; ++c) widths += " 500";
  widths += "]";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /FirstChar 32 /LastChar 126 "
      "/Widths " + widths + " >>"};
  objs.insert(objs.end(), objects.begin(), objects.end());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " +
                   pages[i].resources + " /Contents " + std::to_string(first + 2 * i + 1) + " 0 R " +
                   pages[i].extra + " >>");
    objs.push_back(stream(pages[i].content));
  }
  return make_pdf(objs);
}

// The object number of page i (0-based) in a text_pdf with `objects` extras.
inline std::uint32_t page_object(std::size_t objects, std::size_t i) {
  return static_cast<std::uint32_t>(4 + objects + 2 * i);
}

struct OpenPdf {
  std::shared_ptr<std::string> bytes;
  std::unique_ptr<PdfDocument> doc;
};

inline OpenPdf open_pdf(std::string pdf) {
  OpenPdf out;
  out.bytes = std::make_shared<std::string>(std::move(pdf));
  auto r = PdfDocument::load(*out.bytes, out.bytes, nullptr);
  if (!r) ADD_FAILURE() << "fixture does not load: " << r.error().message;
  if (r) out.doc = std::make_unique<PdfDocument>(std::move(*r));
  return out;
}

}  // namespace tarnwick::pdf::testing
