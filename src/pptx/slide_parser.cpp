/*
 * Turns slide XML into a title and a list of blocks by feeding reader events to a start handler
 * and an end handler that share one SlideParseState. Text gathers in the open run, a closing run
 * becomes an inline of the open paragraph, and a closing paragraph moves to the open cell or to
 * the blocks. Tables gather as rows of cells and are padded to a rectangle when they close. Cell
 * and link-copy totals live with the caller, so that several parts can draw on the same limits.
 */
#include "pptx/slide_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/text.hpp"

namespace tarnwick::pptx {
namespace {

using core::ExtractError;
using core::IrBlock;
using core::IrCell;
using core::IrHyperlink;
using core::IrHyperlinkBox;
using core::IrInline;
using core::IrParagraph;
using opc::XmlEvent;
using opc::XmlReader;

bool blank(std::string_view s) { return core::trim_unicode_white_space(s).empty(); }

// Holds one paragraph with one empty string rather than no paragraph, so padding cells have the
// same form as the blank cells built at the end of `tc`.
IrCell empty_cell() {
  IrParagraph p;
  p.inlines.emplace_back(std::string());
  IrCell c;
  c.content.push_back(std::move(p));
  return c;
}

// White space alone, line breaks included, is not content, but a link with a blank display counts
// when its target is not blank. end_paragraph drops paragraphs that fail this test.
bool has_content(const std::vector<IrInline>& inlines) {
  for (const IrInline& in : inlines) {
    if (const auto* text = std::get_if<std::string>(&in)) {
      if (!blank(*text)) return true;
    } else {
      const auto& link = *std::get<IrHyperlinkBox>(in);
      if (!blank(link.display) || !blank(link.target)) return true;
    }
  }
  return false;
}

// What is carried from one event to the next. The two pointers must be set before the first event,
// because end_table and end_paragraph dereference them.
struct SlideParseState {
  std::vector<IrBlock> blocks;
  std::optional<std::string> title;
  // Empty outside a `p`, which tells an open paragraph without inlines from no paragraph at all.
  std::optional<std::vector<IrInline>> paragraph;
  bool in_table = false;
  bool in_row = false;
  bool in_cell = false;
  std::vector<std::vector<IrCell>> table_rows;
  std::vector<IrCell> row;
  std::vector<IrParagraph> cell;
  bool in_run = false;
  bool in_text = false;
  std::string run_text;
  // The link id is met before the run's text is complete, so it waits here until the run closes.
  std::optional<std::string> pending_link;
  std::uint64_t shape_depth = 0;
  bool in_title_shape = false;
  std::size_t table_cells = 0;  // cells held by the open table, for the size cap
  std::size_t* cell_budget = nullptr;  // cells the rest of the document may still hold
  std::uint64_t* copied_bytes = nullptr;  // link targets the document has copied so far
};

// With `tables` off, table elements are ignored and the paragraphs inside them become ordinary
// blocks.
struct Modes {
  bool title;
  bool tables;
};

// Flushes the open run into the paragraph: one inline per run.
// A target past the document's copy budget is not copied: the parse fails.
void close_slide_link(std::vector<IrInline>& inlines, const RelTargets& targets,
                      std::string& run_text, std::optional<std::string>& pending_link,
                      std::uint64_t& copied_bytes) {
  // A run with neither text nor link adds no inline; a link without text is still stored, with an
  // empty display.
  if (run_text.empty() && !pending_link) return;
  std::string text = std::exchange(run_text, std::string());
  std::optional<std::string> id = std::exchange(pending_link, std::nullopt);
  if (id) {
    if (auto it = targets.find(*id); it != targets.end()) {
      // The size stays added when the cap is passed: the event loop in parse_slide_xml reads the
      // total and fails the parse.
      copied_bytes += it->second.size();
      if (copied_bytes > kMaxCopiedBytes) return;
      inlines.emplace_back(IrHyperlink{std::move(text), it->second, std::move(*id)});
      return;
    }
  }
  // A link id missing from `targets` ends here too: the run keeps its text and loses the link.
  inlines.emplace_back(std::move(text));
}

void end_paragraph(SlideParseState& s, Modes modes, const RelTargets& targets) {
  if (!s.paragraph) return;
  std::vector<IrInline> inlines = std::move(*s.paragraph);
  s.paragraph.reset();
  if (s.in_run) {
    close_slide_link(inlines, targets, s.run_text, s.pending_link, *s.copied_bytes);
    s.in_run = false;
  }
  if (!has_content(inlines)) return;
  // The first title-shape paragraph with visible text wins, and it still goes on to the blocks.
  // The text can be empty despite has_content, as for a link whose display is spaces; then a later
  // paragraph may give the title.
  if (modes.title && s.in_title_shape && !s.title) {
    std::string text = paragraph_plain_text(inlines);
    if (!text.empty()) s.title = std::move(text);
  }
  if (modes.tables && s.in_table && s.in_cell) {
    s.cell.push_back(IrParagraph{std::move(inlines)});
  } else {
    s.blocks.emplace_back(IrParagraph{std::move(inlines)});
  }
}

ExtractError table_limit_error(std::uint64_t cells, std::size_t limit) {
  return ExtractError::xml("tables too large: " + std::to_string(cells) +
                           " cells exceed the limit of " + std::to_string(limit));
}

// Pads the collected rows to the widest one and appends the table to the blocks. Rows of 3, 1 and
// 2 cells give width 3 and height 3, so 9 cells are charged to the budget although 6 were read. A
// table without rows becomes one row with one empty cell.
Result<void, ExtractError> end_table(SlideParseState& s) {
  std::size_t width = 1;
  for (const auto& r : s.table_rows) width = std::max(width, r.size());
  auto rows = std::move(s.table_rows);
  s.table_rows.clear();
  s.table_cells = 0;
  const std::size_t height = rows.empty() ? 1 : rows.size();
  // Checked before padding allocates anything; rows and width are each below
  // the input size, so the product cannot overflow 64 bits.
  const std::uint64_t cells = static_cast<std::uint64_t>(height) * width;
  if (cells > kMaxTableCells) return unexpected(table_limit_error(cells, kMaxTableCells));
  // The message counts the whole document with this table: with 100,000 cells left of 4,000,000, a
  // table of 300,000 reports 4,200,000.
  if (cells > *s.cell_budget) {
    return unexpected(table_limit_error(kMaxDocumentTableCells - *s.cell_budget + cells,
                                        kMaxDocumentTableCells));
  }
  *s.cell_budget -= cells;
  if (rows.empty()) rows.emplace_back();
  for (auto& r : rows) {
    while (r.size() < width) r.push_back(empty_cell());
  }
  core::IrTable table;
  // The first row stays in the data; the headers are generated names, and the flag marks them as
  // such.
  table.headers = core::default_column_names(width);
  table.rows = std::move(rows);
  table.synthetic_headers = true;
  s.blocks.emplace_back(std::move(table));
  return {};
}

void handle_slide_start_element(SlideParseState& s, Modes modes, const XmlReader& r,
                                bool empty) {
  const std::string_view name = r.local_name();
  if (name == "t") {
    s.in_text = !empty;
  } else if (name == "r") {
    s.in_run = true;
    s.run_text.clear();
    s.pending_link.reset();
  } else if (name == "p") {
    s.paragraph.emplace();
  } else if (name == "br") {
    // Inside a run the break joins the run's text, and so a link's display; between runs it is an
    // inline of its own.
    if (s.paragraph) {
      if (s.in_run) {
        s.run_text += '\n';
      } else {
        s.paragraph->emplace_back(std::string("\n"));
      }
    }
  } else if (name == "ph") {
    if (s.shape_depth > 0) {
      auto type = r.attr("type");
      if (type && (*type == "title" || *type == "ctrTitle")) s.in_title_shape = true;
    }
  } else if (name == "sp") {
    if (s.shape_depth == 0) s.in_title_shape = false;
    s.shape_depth += 1;
  } else if (name == "tbl") {
    if (modes.tables) {
      s.in_table = true;
      s.table_rows.clear();
      s.table_cells = 0;
    }
  } else if (name == "tr") {
    if (modes.tables && s.in_table) {
      s.in_row = true;
      s.row.clear();
    }
  } else if (name == "tc") {
    if (modes.tables && s.in_table) {
      s.in_cell = true;
      s.cell.clear();
    }
  } else if (name == "hlinkClick") {
    // A link met outside a run, such as one on a whole shape, is passed over.
    if (s.in_run) {
      if (auto id = relationship_id_attribute(r)) s.pending_link = std::move(id);
    }
  }
}

Result<void, ExtractError> handle_slide_end_element(SlideParseState& s, Modes modes,
                                                    const RelTargets& targets,
                                                    std::string_view name) {
  if (name == "t") {
    s.in_text = false;
  } else if (name == "r") {
    if (s.paragraph) {
      close_slide_link(*s.paragraph, targets, s.run_text, s.pending_link, *s.copied_bytes);
    }
    s.in_run = false;
  } else if (name == "p") {
    end_paragraph(s, modes, targets);
  } else if (name == "sp") {
    if (s.shape_depth > 0) {
      // The title flag falls with the outermost shape, so the end of a nested shape does not cut
      // the title shape short.
      s.shape_depth -= 1;
      if (s.shape_depth == 0) s.in_title_shape = false;
    }
  } else if (name == "tc") {
    if (modes.tables && s.in_table && s.in_cell) {
      // end_paragraph drops blank paragraphs, so a cell with nothing else arrives empty and gets
      // one blank paragraph here.
      if (s.cell.empty()) s.cell.push_back(std::move(empty_cell().content.front()));
      s.row.push_back(IrCell{std::move(s.cell)});
      s.cell.clear();
      s.in_cell = false;
      // Counting while reading makes an oversized table fail at cell 1,000,001 instead of at its
      // end. Padding is counted later, in end_table.
      if (++s.table_cells > kMaxTableCells) {
        return unexpected(table_limit_error(s.table_cells, kMaxTableCells));
      }
    }
  } else if (name == "tr") {
    if (modes.tables && s.in_table && s.in_row) {
      s.table_rows.push_back(std::move(s.row));
      s.row.clear();
      s.in_row = false;
    }
  } else if (name == "tbl") {
    if (modes.tables && s.in_table) {
      TW_TRY(end_table(s));
      s.in_table = false;
    }
  }
  return {};
}

// Text of a `t` element: into the open run, else straight into the paragraph.
void add_text(SlideParseState& s, std::string text) {
  // Appends, since one `t` may arrive as several text and CDATA events. With neither a run nor a
  // paragraph open, the text is dropped.
  if (s.in_run) {
    s.run_text += text;
  } else if (s.paragraph) {
    s.paragraph->emplace_back(std::move(text));
  }
}

}  // namespace

std::optional<std::string> relationship_id_attribute(const XmlReader& reader) {
  auto attrs = reader.attributes();
  while (auto a = attrs.next()) {
    const bool prefixed = a->name.find_first_of(":}") != std::string_view::npos;
    if (prefixed && a->local() == "id") return a->value();
  }
  return std::nullopt;
}

std::string paragraph_plain_text(const std::vector<IrInline>& inlines) {
  std::string out;
  for (const IrInline& in : inlines) {
    if (const auto* text = std::get_if<std::string>(&in)) {
      out += *text;
    } else {
      const auto& link = *std::get<IrHyperlinkBox>(in);
      out += link.display.empty() ? link.target : link.display;
    }
  }
  return std::string(core::trim_unicode_white_space(out));
}

std::string copied_limit_message() {
  return "link targets and comment authors copied into the document exceed " +
         std::to_string(kMaxCopiedBytes) + " bytes";
}

Result<SlideContent, ExtractError> parse_slide_xml(std::string_view xml, const RelTargets& targets,
                                                   bool title_mode, bool tables_mode) {
  // A fresh budget for each call, so the document limit applies to this part alone.
  std::size_t budget = kMaxDocumentTableCells;
  return parse_slide_xml(xml, targets, title_mode, tables_mode, budget);
}

Result<SlideContent, ExtractError> parse_slide_xml(std::string_view xml, const RelTargets& targets,
                                                   bool title_mode, bool tables_mode,
                                                   std::size_t& cell_budget) {
  std::uint64_t copied = 0;
  return parse_slide_xml(xml, targets, title_mode, tables_mode, cell_budget, copied);
}

Result<SlideContent, ExtractError> parse_slide_xml(std::string_view xml, const RelTargets& targets,
                                                   bool title_mode, bool tables_mode,
                                                   std::size_t& cell_budget,
                                                   std::uint64_t& copied_bytes) {
  const Modes modes{title_mode, tables_mode};
  SlideParseState s;
  s.cell_budget = &cell_budget;
  s.copied_bytes = &copied_bytes;
  XmlReader reader(xml);
  for (;;) {
    auto ev = reader.next();
    if (!ev) return unexpected(ExtractError::xml(std::move(ev).error()));
    // close_slide_link cannot report that it passed the cap. Its event is followed by another
    // next(), at the latest the one giving Eof, so this check runs before a result is returned.
    if (copied_bytes > kMaxCopiedBytes) return unexpected(ExtractError::xml(copied_limit_message()));
    switch (*ev) {
      case XmlEvent::Start:
        handle_slide_start_element(s, modes, reader, false);
        break;
      case XmlEvent::Empty:
        // A self-closing element runs both handlers, so an empty `tc` gives a blank cell just as
        // an opened and closed one does.
        handle_slide_start_element(s, modes, reader, true);
        TW_TRY(handle_slide_end_element(s, modes, targets, reader.local_name()));
        break;
      case XmlEvent::End:
        TW_TRY(handle_slide_end_element(s, modes, targets, reader.local_name()));
        break;
      case XmlEvent::Text:
        if (s.in_text) {
          auto text = reader.text();
          if (!text) return unexpected(ExtractError::xml(std::move(text).error()));
          add_text(s, std::move(text).value());
        }
        break;
      case XmlEvent::CData:
        // CDATA holds no entity references, so its bytes are taken without unescaping.
        if (s.in_text) add_text(s, std::string(reader.raw()));
        break;
      case XmlEvent::Eof: {
        if (title_mode && !s.title) {
          // Without a title from a title shape, the first paragraph block with visible text
          // supplies it and stays in the blocks. Tables are not searched.
          for (const IrBlock& b : s.blocks) {
            const auto* p = std::get_if<IrParagraph>(&b);
            if (!p) continue;
            std::string text = paragraph_plain_text(p->inlines);
            if (!text.empty()) {
              s.title = std::move(text);
              break;
            }
          }
        }
        return SlideContent{std::move(s.title), std::move(s.blocks)};
      }
      default:
        break;
    }
  }
}

}  // namespace tarnwick::pptx
