// Where the time of a workbook conversion goes, stage by stage, on one
// workbook (default: the corpus's largest sheet, sheetjs__large_strings.xlsx):
// reading the worksheet parts out of the archive, reading them into grids
// (parts already in memory), and the whole Markdown and tables IR
// conversions; each as MB/s of worksheet XML. The Python calls add the
// building of the result str on top of the last two.
//
// Usage: sheet_bench [workbook] [rounds=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "opc/package.hpp"
#include "xlsx/render.hpp"
#include "xlsx/sheet_list.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx/workbook_context.hpp"

using namespace tarnwick;

namespace {

template <class Fn>
double best_ms(int rounds, Fn&& fn) {
  double best = 1e18;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path =
      argc > 1 ? argv[1] : "../shared/corpus/xlsx/sheetjs__large_strings.xlsx";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::span<const std::byte> content(reinterpret_cast<const std::byte*>(bytes.data()),
                                           bytes.size());

  auto pkg = opc::open_package(content);
  if (!pkg) fail(pkg.error().display());
  auto ctx = xlsx::read_workbook_context(*pkg);
  auto sheets = xlsx::list_sheets(*pkg);
  if (!ctx || !sheets) fail("workbook unreadable");
  std::vector<std::string> parts;
  for (const auto& s : *sheets) {
    auto index = pkg->archive.locate(s.path);
    if (!index || !*index) continue;
    auto data = pkg->archive.read(**index);
    if (!data) fail("part unreadable");
    parts.push_back(std::move(*data));
  }
  double xml = 0;
  for (const auto& p : parts) xml += static_cast<double>(p.size());
  std::printf("workbook: %s, %zu sheets, %.1f MB of worksheet XML (best of %d)\n", path.c_str(),
              parts.size(), xml / 1e6, rounds);
  auto report = [&](const char* stage, double ms) {
    std::printf("  %-34s %8.1f ms  %7.1f MB/s\n", stage, ms, xml / 1e3 / ms);
  };

  report("archive: inflate the sheets", best_ms(rounds, [&] {
           for (const auto& s : *sheets) {
             auto index = pkg->archive.locate(s.path);
             if (index && *index) (void)pkg->archive.read(**index);
           }
         }));
  report("sheet reader: XML in memory to grids", best_ms(rounds, [&] {
           for (const auto& p : parts) {
             if (!xlsx::parse_sheet_cells(p, *ctx, false)) fail("sheet unreadable");
           }
         }));
  report("markdown conversion", best_ms(rounds, [&] {
           if (!xlsx::render_xlsx_markdown(content, {})) fail("markdown failed");
         }));
  report("tables IR conversion", best_ms(rounds, [&] {
           if (!xlsx::xlsx_tables_ir_json(content, false, false)) fail("tables IR failed");
         }));
  return 0;
}
