// Throughput of the IR JSON writer and peak heap of the DoclingDocument
// writer on a generated IR of 1,000,000 table cells (50,000 rows x 20), and
// the DoclingDocument peak on 1,000,000 body paragraphs, whose texts its item
// tree holds until it is serialised.
//
// Run with bench/ir_writers_bench.sh.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/docling.hpp"
#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"

namespace {
// Replaces the global allocation functions with counting ones, then runs the IR writers on
// generated documents. Each allocation and release updates shared atomic counters, from which
// `main` takes allocations per call and the peak heap of the DoclingDocument writer. The table
// document is dropped before the paragraph document is built, so the two never occupy memory
// together.
std::atomic<std::size_t> g_allocs{0};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
}  // namespace

void* operator new(std::size_t n) {
  // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
  // request asks for one byte.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  ++g_allocs;
  // Counts the block's usable size, not `n`, because the release below can only ask for the usable
  // size; mixing the two would make the live total drift.
  std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  // Raises the peak without a lock. A failed exchange reloads `peak`, so the loop retries until
  // this total is stored or a value at least as high is already there.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  // The size has to be read before the block is freed.
  if (p) g_live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace tarnwick::core;

namespace {

// Heap in use above what was live before `fn` ran, at its highest.
template <class Fn>
std::size_t peak_above_live(Fn&& fn) {
  std::size_t base = g_live;
  // Restarting the peak at the current live total makes the result zero, not negative, when `fn`
  // allocates nothing.
  g_peak = base;
  fn();
  return g_peak - base;
}

}  // namespace

int main() {
  DocumentIr doc;
  doc.kind = IrKind::Docx;
  IrTable table;
  table.headers = default_column_names(20);
  table.synthetic_headers = true;
  for (int r = 0; r < 50000; ++r) {
    std::vector<IrCell> row;
    for (int c = 0; c < 20; ++c) {
      // Numbers the cells row by row, so row 2, column 3 holds "cell text 43" and the last cell
      // ends in 999999.
      row.push_back(IrCell{{IrParagraph{{IrInline{"cell text " + std::to_string(r * 20 + c)}}}}});
    }
    table.rows.push_back(std::move(row));
  }
  doc.sections.push_back(IrSection{"body", {std::move(table)}, {}});

  auto time = [](auto&& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };

  std::string json;
  double best = 1e9;
  std::size_t allocs = 0;
  for (int i = 0; i < 5; ++i) {
    std::size_t a0 = g_allocs;
    double t = time([&] { json = write_ir_json(doc); });
    // Overwritten each round, so the printed figure is that of the last round, not of the fastest.
    allocs = g_allocs - a0;
    if (t < best) best = t;
  }
  std::printf("write_ir_json: %zu bytes, best %.3f s, %.0f MB/s, %zu allocations per call\n",
              json.size(), best, json.size() / best / 1e6, allocs);

  std::string md;
  best = 1e9;
  for (int i = 0; i < 5; ++i) {
    double t = time([&] { md = render_document_markdown(doc, RenderSettings{}); });
    if (t < best) best = t;
  }
  std::printf("render_document_markdown: %zu bytes, best %.3f s, %.0f MB/s\n", md.size(), best,
              md.size() / best / 1e6);

  json.clear();
  // clear() alone normally keeps the capacity, so the shrink is what asks for the memory back.
  json.shrink_to_fit();
  md.clear();
  md.shrink_to_fit();
  std::string docling;
  double t = 0;
  // The returned string is still live inside the measurement, so the peak includes the output
  // itself.
  std::size_t peak = peak_above_live([&] { t = time([&] { docling = write_docling_json(doc); }); });
  std::printf("write_docling_json (table): %zu bytes, %.3f s, peak heap above the IR %zu bytes (%.2fx output)\n",
              docling.size(), t, peak, static_cast<double>(peak) / docling.size());
  docling.clear();
  docling.shrink_to_fit();
  doc = DocumentIr{};

  DocumentIr text_doc;
  text_doc.kind = IrKind::Docx;
  IrSection body{"body", {}, {}};
  body.blocks.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    body.blocks.push_back(IrParagraph{{IrInline{"paragraph text number " + std::to_string(i)}}});
  }
  text_doc.sections.push_back(std::move(body));
  peak = peak_above_live([&] { t = time([&] { docling = write_docling_json(text_doc); }); });
  std::printf("write_docling_json (paragraphs): %zu bytes, %.3f s, peak heap above the IR %zu bytes (%.2fx output)\n",
              docling.size(), t, peak, static_cast<double>(peak) / docling.size());
  return 0;
}
