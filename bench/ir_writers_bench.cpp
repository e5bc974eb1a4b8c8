// Throughput of the IR JSON writer and peak heap of the DoclingDocument
// writer on a generated IR of 1,000,000 table cells (50,000 rows x 20).
//
// Build against a configured build dir, from the repository root:
//   g++ -std=c++20 -O2 -Isrc bench/ir_writers_bench.cpp build/src/core/libtw_core.a -o /tmp/irb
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
std::atomic<std::size_t> g_allocs{0};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  ++g_allocs;
  std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p) g_live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace tarnwick::core;

int main() {
  DocumentIr doc;
  doc.kind = IrKind::Docx;
  IrTable table;
  table.headers = default_column_names(20);
  table.synthetic_headers = true;
  for (int r = 0; r < 50000; ++r) {
    std::vector<IrCell> row;
    for (int c = 0; c < 20; ++c) {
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
  json.shrink_to_fit();
  md.clear();
  md.shrink_to_fit();
  std::size_t base = g_live;
  g_peak = base;
  std::string docling;
  double t = time([&] { docling = write_docling_json(doc); });
  std::size_t peak = g_peak - base;
  std::printf("write_docling_json: %zu bytes, %.3f s, peak heap above the IR %zu bytes (%.2fx output)\n",
              docling.size(), t, peak, static_cast<double>(peak) / docling.size());
  return 0;
}
