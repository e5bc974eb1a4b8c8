// Text extraction on generated documents: a book of pages with 50 lines of
// kerned text each (TJ arrays, one string per syllable), and one page of
// 1,000,000 operations showing single glyphs (the interpreter's limit).
//
// Usage: pdf_text_bench [pages=500] [rounds=3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_fixtures.hpp"
#include "pdf/load/qpdf_document.hpp"
#include "pdf/interpret/extract.hpp"

using namespace tarnwick::pdf;

namespace {

using Clock = std::chrono::steady_clock;

// Generates PDF files in memory, loads each one once and times font loading together with text
// item extraction. Content streams are built first, text_pages_pdf wraps them in pages that share
// a single font, and `run` reports the fastest round.
double since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string text_pages_pdf(const std::vector<std::string>& contents) {
  std::vector<std::string> objs;
  std::string kids;
  // Objects are numbered from 1 in push order: catalog, page tree, font, then a page and its
  // stream in turn. Page i is therefore object 4 + 2i and its content 5 + 2i; for i = 2 these are
  // 8 and 9. Adding an object before the pages shifts all these references.
  for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  // One width for each code from 32 to 126: 250 for the space, then 94 entries of 500, which makes
  // the 95 that /FirstChar and /LastChar call for.
  std::string widths = "[250";
  for (int c = 33; c <= 126; ++c) widths += " 500";
  objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) +
                 " >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
                 "/Widths " + widths + "] >>");
  for (std::size_t i = 0; i < contents.size(); ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                   std::to_string(5 + 2 * i) + " 0 R >>");
    objs.push_back(testing::stream(contents[i]));
  }
  return testing::make_pdf(objs);
}

std::string book_page(unsigned seed) {
  std::string c = "BT /F1 10 Tf 72 760 Td 12 TL\n";
  for (int line = 0; line < 50; ++line) {
    c += "[";
    for (int w = 0; w < 10; ++w) {
      seed = seed * 1103515245u + 12345u;
      // TJ subtracts its numbers in thousandths of the font size, so negative ones widen the gap.
      // At size 10, -20 adds 0.2 units inside a word, while -200 to -215 adds 2 to 2.15 between
      // words. The shift by 28 leaves 0 to 15.
      c += "(syl) -20 (la) " + std::to_string(-200 - static_cast<int>(seed >> 28)) + " ";
    }
    c += "] TJ T*\n";
  }
  return c + "ET\n";
}

void run(const char* name, const std::string& pdf, int rounds, std::size_t pages) {
  auto bytes = std::make_shared<std::string>(pdf);
  auto doc = PdfDocument::load(*bytes, bytes, nullptr);
  if (!doc) {
    std::printf("%s: load failed\n", name);
    return;
  }
  double best = 1e300;
  std::size_t items = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    // The font cache is rebuilt in every round, so its cost is part of the reported time.
    auto cache = text::load_all_fonts(*doc);
    auto result = text::extract_items(*doc, cache, std::nullopt, false);
    best = std::min(best, since(t0));
    items = result ? result->items.size() : 0;
  }
  // `best` is in milliseconds: 50,000 items in 100 ms are 500 per millisecond, printed as 0.50 M
  // items/s.
  std::printf("%s: %zu pages, %zu items, best of %d: %.1f ms (%.3f ms/page, %.2f M items/s)\n",
              name, pages, items, rounds, best, best / static_cast<double>(pages),
              static_cast<double>(items) / best / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t pages = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<std::string> book;
  for (std::size_t i = 0; i < pages; ++i) book.push_back(book_page(static_cast<unsigned>(i)));
  run("book", text_pages_pdf(book), rounds, pages);
  std::string glyphs = "BT /F1 10 Tf 72 760 Td\n";
  for (int i = 0; i < 333'332; ++i) glyphs += (i % 80 == 79) ? "T* (a) Tj\n" : "(a) Tj 1 0 Td\n";
  run("glyph page", text_pages_pdf({glyphs + "ET"}), rounds, 1);
  return 0;
}
