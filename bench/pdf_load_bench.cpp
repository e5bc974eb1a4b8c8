// Loading, page walk, classification alone and the whole run on generated
// documents: a 10,000-page text file (per-page cost, decoded bytes, decodes
// per stream), the same pages sharing one content stream, and the structure
// repair on a 100 MB tagged file.
//
// Usage: pdf_load_bench [pages=10000] [rounds=3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/pdf_fixtures.hpp"
#include "pdf/load/classify.hpp"
#include "pdf/load/loader.hpp"
#include "pdf/load/page_scan.hpp"
#include "pdf/load/pipeline.hpp"

using namespace tarnwick::pdf;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

using testing::make_pdf;
using testing::stream;

// n text pages of 40 lines of pseudo-random words; `shared` makes every page
// draw the same content stream.
std::string text_document(unsigned n, bool shared) {
  unsigned seed = 12345;
  auto word = [&] {
    std::string w;
    seed = seed * 1103515245u + 12345u;
    unsigned len = 2 + (seed >> 16) % 8;
    for (unsigned i = 0; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      w.push_back(static_cast<char>('a' + (seed >> 16) % 26));
    }
    return w;
  };
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  auto content = [&] {
    std::string c = "BT /F1 11 Tf 72 760 Td";
    for (int l = 0; l < 40; ++l) {
      c += " 0 -14 Td (";
      for (int w = 0; w < 10; ++w) c += (w ? " " : "") + word();
      c += ") Tj";
    }
    return c + " ET";
  };
  std::string kids;
  if (shared) objs.push_back(stream(content()));
  std::size_t first = objs.size() + 1;
  for (unsigned i = 0; i < n; ++i) {
    std::size_t page = objs.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    std::string contents_ref = shared ? "4 0 R" : std::to_string(page + 1) + " 0 R";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                   contents_ref + " >>");
    if (!shared) objs.push_back(stream(content()));
  }
  (void)first;
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
  return make_pdf(objs);
}

void run(const char* name, const std::string& pdf, int rounds) {
  double load_ms = 1e300, detect_ms = 1e300, all_ms = 1e300;
  std::size_t detect_decoded = 0, detect_decodes = 0, decoded = 0, decodes = 0;
  std::uint32_t pages = 0;
  for (int r = 0; r < rounds; ++r) {
    // Classification only: the sampled pages, then every other page once for
    // the font flags of the OCR list.
    auto t0 = Clock::now();
    auto loaded = load_document(pdf);
    load_ms = std::min(load_ms, since(t0));
    if (!loaded) {
      std::printf("%s: %s\n", name, loaded.error().display().c_str());
      return;
    }
    pages = loaded->page_count;
    PdfOptions detect;
    detect.level = ProcessLevel::DetectOnly;
    auto t1 = Clock::now();
    (void)process_document(*loaded, detect);
    detect_ms = std::min(detect_ms, since(t1));
    detect_decoded = loaded->document.decoded_bytes();
    detect_decodes = loaded->document.decode_count();
    // The whole run, as inspect_pdf_json does it, on a fresh load.
    auto t2 = Clock::now();
    auto again = load_document(pdf);
    (void)process_document(*again, PdfOptions{});
    all_ms = std::min(all_ms, since(t2));
    decoded = again->document.decoded_bytes();
    decodes = again->document.decode_count();
  }
  auto per_page = [&](double ms) { return ms * 1e3 / std::max(1u, pages); };
  std::printf("%-34s %6.1f MB %6u pages\n", name, static_cast<double>(pdf.size()) / 1e6, pages);
  std::printf("  load+walk   %9.2f ms (%7.2f us/page)\n", load_ms, per_page(load_ms));
  std::printf("  classify    %9.2f ms (%7.2f us/page)  decoded %7.1f MB in %zu decodes\n", detect_ms,
              per_page(detect_ms), static_cast<double>(detect_decoded) / 1e6, detect_decodes);
  std::printf("  full run    %9.2f ms (%7.2f us/page)  decoded %7.1f MB in %zu decodes\n", all_ms,
              per_page(all_ms), static_cast<double>(decoded) / 1e6, decodes);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned n = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 10000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  run("text pages, own content streams", text_document(n, false), rounds);
  run("text pages, one shared stream", text_document(n, true), rounds);
  run("text pages, 500", text_document(500, false), rounds);

  // The structure-name repair: one pass, one copy when something is repaired.
  std::string tagged = "%PDF-1.7\n";
  while (tagged.size() < 100u << 20) tagged += "<< /Type /StructElem /S P /P 7 0 R /K [1 2 3] >>\n";
  double best = 1e300;
  std::size_t out_size = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    auto repaired = repair_struct_type_names(tagged);
    best = std::min(best, since(t0));
    out_size = repaired ? repaired->size() : 0;
  }
  std::printf("repair_struct_type_names on %.0f MB: %.1f ms (%.0f MB/s), output %.1f MB\n",
              static_cast<double>(tagged.size()) / 1e6, best,
              static_cast<double>(tagged.size()) / 1e6 / (best / 1e3), static_cast<double>(out_size) / 1e6);
  return 0;
}
