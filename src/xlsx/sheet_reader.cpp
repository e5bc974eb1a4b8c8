#include "xlsx/sheet_reader.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "opc/huge_pages.hpp"

namespace tarnwick::xlsx {
namespace {

using core::ExtractError;
using opc::XmlEvent;
using opc::XmlReader;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// The local name of an element or attribute name: after the last ':', else
// after the last '}'. Inlined here: it runs for every event of a sheet.
std::string_view fast_local_name(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (name[i - 1] == ':') return name.substr(i);
  }
  for (std::size_t i = name.size(); i > 0; --i) {
    if (name[i - 1] == '}') return name.substr(i);
  }
  return name;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kU64Max - b ? kU64Max : a + b;
}

ExtractError grid_too_large(std::uint64_t rows, std::uint64_t cols, std::uint64_t limit) {
  return ExtractError::xml("Sheet grid exceeds maximum size (" + std::to_string(rows) +
                           " rows x " + std::to_string(cols) + " columns > " +
                           std::to_string(limit) + " cells)");
}

// rows x cols when it fits in 64 bits.
std::optional<std::uint64_t> checked_product(std::uint64_t rows, std::uint64_t cols) {
  if (cols != 0 && rows > kU64Max / cols) return std::nullopt;
  return rows * cols;
}

Result<SheetGrid, ExtractError> build_grid(SheetCells& cells,
                                           std::vector<core::IrFormula>& formulas) {
  SheetGrid grid;
  grid.formulas = std::move(formulas);
  auto& entries = cells.entries;
  if (entries.empty()) return grid;
  auto by_row = [](const CellEntry& a, const CellEntry& b) { return a.row < b.row; };
  if (!std::is_sorted(entries.begin(), entries.end(), by_row)) {
    std::stable_sort(entries.begin(), entries.end(), by_row);
  }
  const std::uint64_t min_row = entries.front().row;
  const std::uint64_t max_row = entries.back().row;
  std::uint64_t min_col = kU64Max, max_col = 0;
  for (const auto& e : entries) {
    min_col = std::min(min_col, e.col);
    max_col = std::max(max_col, e.col);
  }
  const std::uint64_t row_span = max_row - min_row;
  const std::uint64_t col_span = max_col - min_col;
  if (row_span < kU64Max && col_span < kU64Max) {
    auto area = checked_product(row_span + 1, col_span + 1);
    if (area && *area <= kMaxDenseSheetCells) {
      const std::uint64_t width = col_span + 1;
      grid.width = width;
      grid.cells.reserve(static_cast<std::size_t>(*area));
      opc::advise_huge_pages(grid.cells.data(),
                             grid.cells.capacity() * sizeof(TextSpan));
      grid.cells.resize(static_cast<std::size_t>(*area));
      for (const auto& e : entries) {
        grid.cells[static_cast<std::size_t>((e.row - min_row) * width + (e.col - min_col))] = e.text;
      }
      grid.text = std::move(cells.text);
      return grid;
    }
  }
  // Sparse: only the used rows and columns.
  std::vector<std::uint64_t> cols;
  cols.reserve(entries.size());
  for (const auto& e : entries) cols.push_back(e.col);
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  std::uint64_t used_rows = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i].row != entries[i - 1].row) ++used_rows;
  }
  // The cap follows the number of cell elements, so a sparse grid stays in
  // proportion to the sheet's content.
  const std::uint64_t limit = std::min(
      kMaxGridCells,
      std::max<std::uint64_t>(kMaxDenseSheetCells, kMaxSparseCellsPerElement * entries.size()));
  auto cells_needed = checked_product(used_rows, cols.size());
  if (!cells_needed || *cells_needed > limit) {
    return unexpected(grid_too_large(used_rows, cols.size(), limit));
  }
  grid.width = cols.size();
  grid.cells.resize(static_cast<std::size_t>(*cells_needed));
  // The grid column of a sheet column: looked up in a table when the used
  // columns are not spread far apart (a row as wide as the sheet allows is
  // 16,384 columns), else searched for.
  std::vector<std::uint32_t> column_at;
  if (col_span < std::max<std::uint64_t>(4 * cols.size(), 65536)) {
    column_at.resize(static_cast<std::size_t>(col_span) + 1);
    for (std::size_t k = 0; k < cols.size(); ++k) {
      column_at[static_cast<std::size_t>(cols[k] - min_col)] = static_cast<std::uint32_t>(k);
    }
  }
  std::size_t row_start = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].row != entries[i - 1].row) row_start += cols.size();
    const std::size_t pos =
        !column_at.empty()
            ? column_at[static_cast<std::size_t>(entries[i].col - min_col)]
            : static_cast<std::size_t>(std::lower_bound(cols.begin(), cols.end(), entries[i].col) -
                                       cols.begin());
    grid.cells[row_start + pos] = entries[i].text;
  }
  grid.text = std::move(cells.text);
  return grid;
}

// Sets `cell` to a fresh cell of element `c`, reusing its string buffers.
void fill_cell_attributes(const XmlReader& element, std::uint64_t current_row,
                          std::uint64_t column_counter, RawCell& cell) {
  cell.row = current_row;
  cell.col = column_counter;
  cell.style.reset();
  cell.cell_type.reset();
  cell.value.clear();
  cell.inline_text.clear();
  cell.formula.clear();
  cell.value_in_sheet = {};
  cell.inline_in_sheet = {};
  bool seen_r = false, seen_s = false, seen_t = false;
  std::string owned;
  auto attrs = element.attributes();
  while (auto a = attrs.next()) {
    std::string_view local = a->name.size() == 1 ? a->name : fast_local_name(a->name);
    if (local.size() != 1) continue;
    // Values are unescaped only when they hold a reference.
    std::string_view value = a->raw_value;
    if (value.find('&') != std::string_view::npos) {
      owned = a->value();
      value = owned;
    }
    if (local == "r" && !seen_r) {
      seen_r = true;
      std::uint64_t letters = 0, number = 0;
      bool any_letter = false, any_digit = false, overflow = false;
      for (char ch : value) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (ch >= 'A' && ch <= 'Z') {
          any_letter = true;
          letters = letters * 26 + static_cast<std::uint64_t>(ch - 'A' + 1);  // wraps
        } else if (ch >= '0' && ch <= '9') {
          any_digit = true;
          auto d = static_cast<std::uint64_t>(ch - '0');
          if (number > (kU64Max - d) / 10) {
            overflow = true;
          } else {
            number = number * 10 + d;
          }
        }
      }
      if (any_letter && any_digit && !overflow && number != 0 && letters != 0) {
        cell.row = number - 1;
        cell.col = letters - 1;
      }
    } else if (local == "s" && !seen_s) {
      seen_s = true;
      cell.style = parse_unsigned(value);
    } else if (local == "t" && !seen_t) {
      seen_t = true;
      cell.cell_type.emplace(value);
    }
  }
}

}  // namespace

std::optional<std::uint64_t> attribute_as_integer(const XmlReader& element,
                                                  std::string_view name) {
  auto value = element.attr(name);
  if (!value) return std::nullopt;
  return parse_unsigned(*value);
}

RawCell read_cell_attributes(const XmlReader& element, std::uint64_t current_row,
                             std::uint64_t column_counter) {
  RawCell cell;
  fill_cell_attributes(element, current_row, column_counter, cell);
  return cell;
}

namespace {

// Bytes of a part larger than this are inflated on a thread of their own
// while the cells of the first ones are read.
constexpr std::uint64_t kStreamedPartSize = std::uint64_t{4} << 20;

// Reads the cells of `xml`, the whole part or, with `stream`, the buffer it
// arrives in (its declared size). With `may_point` the grid may point into
// the XML instead of copying texts; `points` tells whether it does.
Result<SheetGrid, ExtractError> parse_cells(std::string_view xml, opc::ZipEntryStream* stream,
                                            bool may_point, bool& points,
                                            const WorkbookContext& ctx, bool style_aware,
                                            SheetReadBudget& budget) {
  std::string_view arrived = xml;
  bool complete = true;
  if (stream != nullptr) {
    auto progress = stream->wait_for(64 << 10);
    if (progress.failed) return unexpected(ExtractError::xml("read failed"));  // finish() tells
    arrived = progress.available;
    complete = progress.ended;
  }
  XmlReader reader(arrived, opc::XmlOptions{});
  if (!complete) reader.extend(arrived, false);
  SheetCells cells;
  if (may_point && xml.size() < TextSpan::kInSheet) cells.sheet = xml;
  // A cell element takes at least a few dozen bytes in practice; reserving up
  // front avoids moving every entry as the list grows (untouched pages cost
  // no memory).
  cells.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(xml.size() / 24, kMaxGridCells)));
  // Text held in the sheet itself is never longer than the sheet.
  cells.text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(xml.size(), kMaxCellTextBytes)));
  opc::advise_huge_pages(cells.entries.data(), cells.entries.capacity() * sizeof(CellEntry));
  opc::advise_huge_pages(cells.text.data(), cells.text.capacity());
  std::vector<core::IrFormula> formulas;
  std::uint64_t current_row = 0, next_default_row = 0, column_counter = 0;
  // The open cell and a scratch cell for empty-element cells; their buffers are reused.
  RawCell open_cell, empty_cell;
  bool has_open = false;
  bool in_v = false, in_f = false, in_t = false;
  std::size_t phonetic_depth = 0;
  std::string scratch;
  auto finish = [&](RawCell& cell) -> Result<void, ExtractError> {
    if (cells.entries.size() >= kMaxGridCells) {
      return unexpected(ExtractError::xml("Sheet exceeds maximum size (more than " +
                                          std::to_string(kMaxGridCells) + " cells)"));
    }
    cell_display_text(cells, formulas, cell, ctx, style_aware);
    budget.text_bytes += cells.entries.back().text.length();
    if (budget.text_bytes > kMaxCellTextBytes) {
      return unexpected(ExtractError::xml("Workbook cell text exceeds maximum size (more than " +
                                          std::to_string(kMaxCellTextBytes) + " bytes)"));
    }
    return {};
  };
  while (true) {
    auto ev = reader.next();
    if (!ev) return unexpected(ExtractError::xml(ev.error()));
    switch (*ev) {
      case XmlEvent::Start: {
        std::string_view name = fast_local_name(reader.name());
        if (name == "c") {
          fill_cell_attributes(reader, current_row, column_counter, open_cell);
          has_open = true;
          column_counter = open_cell.col + 1;
        } else if (name == "v") {
          in_v = true;
        } else if (name == "f") {
          in_f = true;
        } else if (name == "t") {
          if (has_open && open_cell.cell_type && *open_cell.cell_type == "inlineStr") in_t = true;
        } else if (name == "row") {
          auto n = attribute_as_integer(reader, "r");
          current_row = n ? (*n == 0 ? 0 : *n - 1) : next_default_row;
          next_default_row = current_row + 1;
          column_counter = 0;
        } else if (name == "rPh") {
          ++phonetic_depth;
        }
        break;
      }
      case XmlEvent::Empty: {
        std::string_view name = fast_local_name(reader.name());
        if (name == "c") {
          fill_cell_attributes(reader, current_row, column_counter, empty_cell);
          column_counter = empty_cell.col + 1;
          TW_TRY(finish(empty_cell));
        } else if (name == "row") {
          auto n = attribute_as_integer(reader, "r");
          if (n) {
            next_default_row = *n == 0 ? 1 : *n;
          } else {
            ++next_default_row;
          }
        }
        break;
      }
      case XmlEvent::End: {
        std::string_view name = fast_local_name(reader.name());
        if (name == "c") {
          if (has_open) {
            has_open = false;
            TW_TRY(finish(open_cell));
          }
        } else if (name == "v") {
          in_v = false;
        } else if (name == "f") {
          in_f = false;
        } else if (name == "t") {
          in_t = false;
        } else if (name == "rPh" && phonetic_depth > 0) {
          --phonetic_depth;
        }
        break;
      }
      case XmlEvent::Text:
      case XmlEvent::CData: {
        const bool cdata = *ev == XmlEvent::CData;
        std::string* target = &scratch;
        if (has_open) {
          if (in_v) {
            target = &open_cell.value;
          } else if (in_f) {
            target = &open_cell.formula;
          } else if (in_t && phonetic_depth == 0) {
            target = &open_cell.inline_text;
          }
        }
        if (target == &scratch) scratch.clear();
        // A text made of one run that needs no unescaping is that run of the
        // XML and is not copied; a further run makes it a text of its own.
        std::string_view* in_sheet = target == &open_cell.value         ? &open_cell.value_in_sheet
                                     : target == &open_cell.inline_text ? &open_cell.inline_in_sheet
                                                                        : nullptr;
        const std::string_view raw = reader.raw();
        auto invalid_utf8 = [&] {
          return unexpected(ExtractError::xml("invalid UTF-8 in text at byte " +
                                              std::to_string(reader.offset())));
        };
        if (cdata && !opc::is_valid_utf8(raw)) break;
        if (target == &scratch && !cdata && raw.find('&') == std::string_view::npos) {
          // Text nobody keeps (the white space between tags, mostly) is only
          // checked, not copied.
          if (!opc::is_valid_utf8(raw)) return invalid_utf8();
          break;
        }
        if (in_sheet != nullptr) {
          if (in_sheet->data() == nullptr && target->empty() &&
              (cdata || raw.find('&') == std::string_view::npos)) {
            if (!cdata && !opc::is_valid_utf8(raw)) return invalid_utf8();
            *in_sheet = raw;
            break;
          }
          if (in_sheet->data() != nullptr) {
            target->assign(*in_sheet);
            *in_sheet = {};
          }
        }
        const std::size_t before = target->size();
        if (cdata) {
          target->append(raw);
        } else {
          auto ok = reader.append_text(*target);
          if (!ok) return unexpected(ExtractError::xml(ok.error()));
          if (!opc::is_valid_utf8(std::string_view(*target).substr(before))) return invalid_utf8();
        }
        break;
      }
      case XmlEvent::Eof: {
        if (reader.needs_more()) {
          // Wait for as much again as the cut event has so far (at least a
          // chunk), so that a long event is not read over and over.
          const std::size_t cut = arrived.size() - reader.offset();
          auto progress = stream->wait_for(arrived.size() + std::max<std::size_t>(cut, 1 << 20));
          if (progress.failed) return unexpected(ExtractError::xml("read failed"));
          arrived = progress.available;
          reader.extend(arrived, progress.ended);
          break;
        }
        TW_TRY_ASSIGN(SheetGrid grid, build_grid(cells, formulas));
        points = !cells.sheet.empty();
        return grid;
      }
      default:
        break;
    }
  }
}

}  // namespace

Result<SheetGrid, ExtractError> parse_sheet_cells(std::string_view xml,
                                                  const WorkbookContext& ctx, bool style_aware,
                                                  SheetReadBudget& budget) {
  bool points = false;
  return parse_cells(xml, nullptr, false, points, ctx, style_aware, budget);
}

Result<SheetGrid, ExtractError> parse_sheet_cells(std::string_view xml,
                                                  const WorkbookContext& ctx, bool style_aware) {
  SheetReadBudget budget;
  return parse_sheet_cells(xml, ctx, style_aware, budget);
}

Result<SheetGrid, ExtractError> read_sheet_cells(opc::OpcPackage& pkg, std::string_view part_name,
                                                 const WorkbookContext& ctx, bool style_aware) {
  SheetReadBudget budget;
  return read_sheet_cells(pkg, part_name, ctx, style_aware, budget);
}

namespace {

// A large part: its cells are read while it is inflated. The outcome is the
// one of reading the part whole first: a read error wins over any error of
// the cells.
Result<SheetGrid, ExtractError> read_streamed(opc::OpcPackage& pkg, const std::string& name,
                                              std::size_t index, const WorkbookContext& ctx,
                                              bool style_aware, SheetReadBudget& budget) {
  auto stream = pkg.archive.read_in_background(index);
  if (!stream) return unexpected(ExtractError(opc::OpcError::from_zip(stream.error())));
  const std::size_t declared = static_cast<std::size_t>((*stream)->declared_size());
  auto first = (*stream)->wait_for(0);
  const std::string_view buffer(first.available.data(), declared);
  // Inflating is the slower half: this thread maps the buffer's pages in
  // while the first bytes arrive, so that the reading thread only inflates.
  opc::prefault_pages(const_cast<char*>(buffer.data()), buffer.size());
  bool points = false;
  auto grid = parse_cells(buffer, stream->get(), true, points, ctx, style_aware, budget);
  auto data = (*stream)->finish();
  if (!data) return unexpected(ExtractError(opc::OpcError::from_zip(data.error())));
  pkg.bytes_read = saturating_add(pkg.bytes_read, data->size());
  auto bytes = std::make_shared<const std::string>(std::move(*data));
  pkg.part_cache.emplace(name, bytes);
  if (!grid) return grid;
  // Cells point into the part by offset, so the bytes may have moved.
  if (points) grid->sheet = std::move(bytes);
  return grid;
}

}  // namespace

Result<SheetGrid, ExtractError> read_sheet_cells(opc::OpcPackage& pkg, std::string_view part_name,
                                                 const WorkbookContext& ctx, bool style_aware,
                                                 SheetReadBudget& budget) {
  if (!part_name.empty() && part_name[0] == '/') part_name.remove_prefix(1);
  std::string name(part_name);
  std::shared_ptr<const std::string> bytes;
  auto cached = pkg.part_cache.find(name);
  if (cached != pkg.part_cache.end()) {
    bytes = cached->second;
    // A cached part still counts toward the budget: a workbook may list one
    // small sheet thousands of times.
    std::uint64_t total = saturating_add(pkg.bytes_read, bytes->size());
    if (total > opc::kMaxPackageUncompressedSize) {
      return unexpected(ExtractError::xml(
          "Package exceeds maximum uncompressed size (" + std::to_string(total) + " bytes > " +
          std::to_string(opc::kMaxPackageUncompressedSize) + " bytes)"));
    }
    pkg.bytes_read = total;
  } else {
    auto located = pkg.archive.locate(name);
    if (!located) return unexpected(ExtractError(opc::OpcError::from_zip(located.error())));
    if (!*located) return SheetGrid{};
    auto info = pkg.archive.entry(**located);
    if (!info) return unexpected(ExtractError(opc::OpcError::from_zip(info.error())));
    if (info->size > opc::kMaxPartUncompressedSize) {
      return unexpected(ExtractError::xml("Part '" + name + "' exceeds maximum uncompressed size (" +
                                          std::to_string(info->size) + " bytes > " +
                                          std::to_string(opc::kMaxPartUncompressedSize) +
                                          " bytes)"));
    }
    std::uint64_t total = saturating_add(pkg.bytes_read, info->size);
    if (total > opc::kMaxPackageUncompressedSize) {
      return unexpected(ExtractError::xml(
          "Package exceeds maximum uncompressed size (" + std::to_string(total) + " bytes > " +
          std::to_string(opc::kMaxPackageUncompressedSize) + " bytes)"));
    }
    if (info->size >= kStreamedPartSize) {
      return read_streamed(pkg, name, **located, ctx, style_aware, budget);
    }
    auto data = pkg.archive.read(**located);
    // Archive faults (an unsupported method) stay ZIP errors, read faults IO errors.
    if (!data) return unexpected(ExtractError(opc::OpcError::from_zip(data.error())));
    pkg.bytes_read = saturating_add(pkg.bytes_read, data->size());
    bytes = std::make_shared<const std::string>(std::move(*data));
    pkg.part_cache.emplace(name, bytes);
  }
  bool points = false;
  TW_TRY_ASSIGN(SheetGrid grid,
                parse_cells(*bytes, nullptr, true, points, ctx, style_aware, budget));
  if (points) grid.sheet = std::move(bytes);
  return grid;
}

}  // namespace tarnwick::xlsx
