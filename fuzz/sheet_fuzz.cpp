// Fuzz target: worksheet XML straight into the sheet reader, and the first
// line as a number format code, without a package around them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xlsx/number_format.hpp"
#include "xlsx/sheet_reader.hpp"
#include "xlsx/workbook_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::xlsx;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view code = text.substr(0, text.find('\n'));
  WorkbookContext ctx;
  ctx.shared_strings.push_back("s0");
  ctx.styles.custom_formats[164] = std::string(code);
  ctx.styles.num_fmt_ids = {0, 14, 164, 46, 11};
  ctx.styles.classify_all();
  for (double v : {0.0, -1.5, 45000.25, 1e300, 60.0}) {
    (void)format_value(v, ctx.styles.classes.back(), false);
    for (const auto& c : ctx.styles.classes) (void)format_value(v, c, true);
  }
  (void)parse_sheet_cells(text, ctx, true);
  (void)parse_sheet_cells(text, ctx, false);
  return 0;
}
