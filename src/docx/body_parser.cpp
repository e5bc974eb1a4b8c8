#include "docx/body_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "core/text.hpp"
#include "opc/xml_events.hpp"

namespace tarnwick::docx {

namespace {

using core::IrHyperlink;
using core::IrInline;
using core::IrParagraph;
using opc::XmlEvent;
using opc::XmlReader;

enum class LinkSource : std::uint8_t { Hyperlink = 0, SimpleField = 1, ComplexField = 2 };

struct OpenLink {
  std::string target;
  std::string display;
  std::optional<std::string> rel_id;
  LinkSource source = LinkSource::Hyperlink;
};

struct ParagraphFrame {
  IrParagraph paragraph;
  std::optional<OpenLink> link;
  // Content met inside this paragraph (text boxes); emitted after it.
  std::vector<DocxBlock> anchored;
};

struct TableFrame {
  DocxTable table;  // finished rows
  std::optional<std::vector<DocxCell>> row;
  std::optional<DocxCell> cell;
  // Grid columns the open cell spans, and the empty grid columns that end
  // the open row: a merged cell must not shift the cells after it to the left.
  std::uint32_t cell_span = 1;
  std::uint32_t grid_after = 0;
};

// Widest grid a cell span or a run of skipped columns is read as; bounds the
// padding one attribute can ask for (real tables have at most a few dozen
// columns, and the cell budget bounds the table as a whole).
constexpr std::uint32_t kMaxGridRun = 1024;

// The decimal `w:val` of a grid element, clamped to [0, kMaxGridRun];
// `fallback` when it is absent or not a number.
std::uint32_t grid_value(const XmlReader& r, std::uint32_t fallback) {
  std::optional<std::string> val = r.attr("val");
  if (!val || val->empty()) return fallback;
  std::uint64_t n = 0;
  for (char c : *val) {
    if (c < '0' || c > '9') return fallback;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > kMaxGridRun) return kMaxGridRun;
  }
  return static_cast<std::uint32_t>(n);
}

struct Frame {
  std::variant<ParagraphFrame, TableFrame> v;
  std::size_t depth = 0;  // reader depth just inside the element
};

// Decodes one UTF-8 sequence at `i` (the input is valid UTF-8); returns the
// code point and advances `i`.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : 4;
  if (i + len > s.size()) len = 1;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  i += len;
  return c;
}

// Elements whose empty-element form opens and closes at once; the others act
// as their start tag only.
bool closes_when_empty(std::string_view name) {
  return name == "p" || name == "tbl" || name == "tr" || name == "tc" || name == "hyperlink" ||
         name == "fldSimple";
}

class BodyParser {
 public:
  BodyParser(const HyperlinkTargets& targets, const DocxCommentMap& comments,
             DocxReadBudget& budget)
      : targets_(targets), comment_map_(comments), budget_(budget) {}

  Result<DocxStory, core::DocxError> run(std::string_view text) {
    XmlReader reader(text);
    while (true) {
      auto ev = reader.next();
      if (!ev) return unexpected(core::DocxError::xml(std::move(ev).error()));
      if (*ev == XmlEvent::Eof) break;
      if (skip_to_depth_) {
        if (*ev == XmlEvent::End && reader.depth() == *skip_to_depth_) skip_to_depth_.reset();
        continue;
      }
      switch (*ev) {
        case XmlEvent::Start: start(reader, false); break;
        case XmlEvent::Empty:
          start(reader, true);
          if (closes_when_empty(reader.local_name())) end(reader.local_name(), reader.depth() + 1);
          break;
        case XmlEvent::End: end(reader.local_name(), reader.depth() + 1); break;
        case XmlEvent::Text: TW_TRY(text_event(reader)); break;
        default: break;
      }
      if (limit_error_) return unexpected(core::DocxError::xml(std::move(*limit_error_)));
    }
    // Elements left open at the end of input are closed innermost first.
    while (!frames_.empty()) pop_frame();
    return std::move(story_);
  }

 private:
  ParagraphFrame* top_paragraph() {
    if (frames_.empty()) return nullptr;
    return std::get_if<ParagraphFrame>(&frames_.back().v);
  }
  TableFrame* top_table() {
    if (frames_.empty()) return nullptr;
    return std::get_if<TableFrame>(&frames_.back().v);
  }

  void start(const XmlReader& r, bool empty) {
    const std::string_view name = r.local_name();
    // Depth just inside this element, whether or not the reader counted it.
    const std::size_t inner = empty ? r.depth() + 1 : r.depth();
    if (name == "p") {
      push<ParagraphFrame>(inner);
    } else if (name == "t") {
      if (!empty) in_text_ = true;
    } else if (name == "br" || name == "cr") {
      append_text("\n");
    } else if (name == "tab") {
      // A tab inside w:tabs defines a tab stop; it is no character.
      if (tabs_depth_ == 0) append_text("\t");
    } else if (name == "tabs") {
      if (!empty) ++tabs_depth_;
    } else if (name == "tbl") {
      push<TableFrame>(inner);
    } else if (name == "tr") {
      if (TableFrame* t = top_table()) {
        end_cell(*t);
        if (t->row) push_row(*t);
        t->row.emplace();
      }
    } else if (name == "gridBefore") {
      // Row properties come before the row's cells: the skipped columns lead.
      if (TableFrame* t = top_table(); t != nullptr && t->row && !t->cell) {
        push_empty_cells(*t, grid_value(r, 0));
      }
    } else if (name == "gridAfter") {
      if (TableFrame* t = top_table()) t->grid_after = grid_value(r, 0);
    } else if (name == "gridSpan") {
      if (TableFrame* t = top_table(); t != nullptr && t->cell) {
        t->cell_span = std::max<std::uint32_t>(grid_value(r, 1), 1);
      }
    } else if (name == "tc") {
      if (TableFrame* t = top_table()) {
        if (!t->row) t->row.emplace();
        end_cell(*t);
        t->cell.emplace();
      }
    } else if (name == "hyperlink") {
      if (ParagraphFrame* p = top_paragraph()) {
        std::optional<std::string> rel_id = r.attr("id");
        std::string target;
        if (rel_id) {
          auto it = targets_.find(*rel_id);
          if (it != targets_.end()) target = it->second;
        }
        count_copied(target.size());
        // A bookmark in this document, or a place inside the linked one.
        if (std::optional<std::string> anchor = r.attr("anchor"); anchor && !anchor->empty()) {
          target += '#';
          target += *anchor;
        }
        start_link(*p, std::move(target), std::move(rel_id), LinkSource::Hyperlink);
      }
    } else if (name == "fldSimple") {
      if (ParagraphFrame* p = top_paragraph()) {
        if (auto instr = r.attr("instr")) {
          if (auto target = parse_hyperlink_instruction(*instr)) {
            start_link(*p, std::move(*target), std::nullopt, LinkSource::SimpleField);
          }
        }
      }
    } else if (name == "fldChar") {
      field_char(r.attr("fldCharType"));
    } else if (name == "instrText") {
      if (!empty) {
        in_instruction_ = true;
        instruction_text_.clear();
      }
    } else if (name == "commentRangeStart") {
      comment_anchor(r, false);
    } else if (name == "commentReference") {
      comment_anchor(r, true);
    } else if (name == "AlternateContent") {
      if (!empty) alternate_seen_choice_.push_back(false);
    } else if (name == "Choice") {
      // Every Choice carries the same content in another form: only the
      // first is read.
      if (!alternate_seen_choice_.empty()) {
        if (!empty && alternate_seen_choice_.back()) skip_to_depth_ = inner - 1;
        alternate_seen_choice_.back() = true;
      }
    } else if (name == "Fallback") {
      // The fallback repeats the chosen form; read it only when there was none.
      if (!empty && !alternate_seen_choice_.empty() && alternate_seen_choice_.back()) {
        skip_to_depth_ = inner - 1;
      }
    }
  }

  // `inner` is the depth just inside the element that ends.
  void end(std::string_view name, std::size_t inner) {
    if (name == "p") {
      if (!frames_.empty() && frames_.back().depth == inner && top_paragraph()) pop_frame();
    } else if (name == "t") {
      in_text_ = false;
    } else if (name == "tabs") {
      if (tabs_depth_ > 0) --tabs_depth_;
    } else if (name == "tbl") {
      if (!frames_.empty() && frames_.back().depth == inner && top_table()) pop_frame();
    } else if (name == "tr") {
      if (TableFrame* t = top_table()) {
        end_cell(*t);
        if (t->row) {
          push_row(*t);
        }
      }
    } else if (name == "tc") {
      if (TableFrame* t = top_table()) end_cell(*t);
    } else if (name == "hyperlink") {
      end_link_from(LinkSource::Hyperlink);
    } else if (name == "fldSimple") {
      end_link_from(LinkSource::SimpleField);
    } else if (name == "instrText") {
      if (in_instruction_) {
        in_instruction_ = false;
        if (auto target = parse_hyperlink_instruction(instruction_text_)) {
          pending_field_target_ = std::move(target);
        }
        instruction_text_.clear();
      }
    } else if (name == "AlternateContent") {
      if (!alternate_seen_choice_.empty()) alternate_seen_choice_.pop_back();
    }
  }

  Result<void, core::DocxError> text_event(const XmlReader& r) {
    if (!in_instruction_ && !in_text_) return {};
    if (in_instruction_) {
      auto ok = r.append_text(instruction_text_);
      if (!ok) return unexpected(core::DocxError::xml(std::move(ok).error()));
      return {};
    }
    ParagraphFrame* p = top_paragraph();
    if (p == nullptr || r.raw().empty()) {
      // Unescaped only to report an undefined entity; the text has no place.
      scratch_.clear();
      auto ok = r.append_text(scratch_);
      if (!ok) return unexpected(core::DocxError::xml(std::move(ok).error()));
      return {};
    }
    // Unescape straight into the string the text joins.
    auto ok = r.append_text(text_target(*p));
    if (!ok) return unexpected(core::DocxError::xml(std::move(ok).error()));
    return {};
  }

  template <class Kind>
  void push(std::size_t depth) {
    // Past the nesting bound the element is transparent: its content flows
    // into the innermost open block. A paragraph still opens inside a table
    // there, since only a paragraph takes text.
    if (frames_.size() >= kMaxBlockNesting &&
        !(std::is_same_v<Kind, ParagraphFrame> && top_table() != nullptr)) {
      return;
    }
    Frame& f = frames_.emplace_back();
    f.v.emplace<Kind>();
    f.depth = depth;
  }

  void pop_frame() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (auto* p = std::get_if<ParagraphFrame>(&frame.v)) {
      end_link(*p);
      emit_paragraph(std::move(p->paragraph));
      for (DocxBlock& b : p->anchored) emit_block(std::move(b));
    } else {
      TableFrame& t = std::get<TableFrame>(frame.v);
      end_cell(t);
      if (t.row) push_row(t);
      emit_block(DocxBlock(std::move(t.table)));
    }
  }

  // A finished paragraph goes into the innermost open block: an enclosing
  // paragraph (as anchored content), a table cell, or the story. Empty
  // paragraphs are kept only in cells.
  void emit_paragraph(IrParagraph para) {
    if (TableFrame* t = top_table()) {
      cell_for(*t).paragraphs.push_back(std::move(para));
      return;
    }
    if (para.inlines.empty()) return;
    if (ParagraphFrame* p = top_paragraph()) {
      p->anchored.emplace_back(std::move(para));
    } else {
      story_.blocks.emplace_back(std::move(para));
    }
  }

  void emit_block(DocxBlock block) {
    if (auto* para = std::get_if<IrParagraph>(&block)) {
      emit_paragraph(std::move(*para));
      return;
    }
    DocxTable& table = std::get<DocxTable>(block);
    if (TableFrame* t = top_table()) {
      // A cell holds paragraphs only: a nested table gives its paragraphs to it.
      DocxCell& cell = cell_for(*t);
      for (auto& row : table.rows) {
        for (auto& c : row) {
          for (auto& para : c.paragraphs) cell.paragraphs.push_back(std::move(para));
        }
      }
    } else if (ParagraphFrame* p = top_paragraph()) {
      p->anchored.push_back(std::move(block));
    } else {
      story_.blocks.push_back(std::move(block));
    }
  }

  DocxCell& cell_for(TableFrame& t) {
    if (!t.cell) {
      if (!t.row) t.row.emplace();
      t.cell.emplace();
    }
    return *t.cell;
  }

  // Every cell, and every row without cells (it pads to at least one),
  // counts toward the limit before the shape is built.
  void count_cell() {
    if (++budget_.table_cells > kMaxDocumentTableCells && !limit_error_) {
      limit_error_ = table_limit_message(budget_.table_cells, kMaxDocumentTableCells);
    }
  }

  // Text taken from outside the part: one long value named many times must
  // not multiply into the output.
  void count_copied(std::uint64_t bytes) {
    budget_.copied_bytes += bytes;
    if (budget_.copied_bytes > kMaxCopiedBytes && !limit_error_) {
      limit_error_ = "link targets and comments copied into the document exceed " +
                     std::to_string(kMaxCopiedBytes) + " bytes";
    }
  }

  void push_empty_cells(TableFrame& t, std::uint32_t n) {
    if (!t.row) t.row.emplace();
    for (std::uint32_t i = 0; i < n && !limit_error_; ++i) {
      count_cell();
      t.row->emplace_back();
    }
  }

  void push_row(TableFrame& t) {
    push_empty_cells(t, t.grid_after);
    t.grid_after = 0;
    if (t.row->empty()) count_cell();
    t.table.rows.push_back(std::move(*t.row));
    t.row.reset();
  }

  void end_cell(TableFrame& t) {
    if (!t.cell) return;
    count_cell();
    if (!t.row) t.row.emplace();
    t.row->push_back(std::move(*t.cell));
    t.cell.reset();
    // A merged cell's text stands in its first grid column; the columns it
    // covers follow as empty cells.
    push_empty_cells(t, t.cell_span - 1);
    t.cell_span = 1;
  }

  void append_text(std::string_view text) {
    if (text.empty()) return;
    ParagraphFrame* p = top_paragraph();
    if (p == nullptr) return;
    append_to(*p, text);
  }

  // The string that text appended to `p` joins: the open link's display,
  // the paragraph's last Text inline, or a new Text inline.
  static std::string& text_target(ParagraphFrame& p) {
    if (p.link) return p.link->display;
    auto& inlines = p.paragraph.inlines;
    if (!inlines.empty()) {
      if (auto* s = std::get_if<std::string>(&inlines.back())) return *s;
    }
    return std::get<std::string>(inlines.emplace_back(std::string()));
  }

  static void append_to(ParagraphFrame& p, std::string_view text) {
    if (p.link) {
      p.link->display.append(text);
      return;
    }
    auto& inlines = p.paragraph.inlines;
    if (!inlines.empty()) {
      if (auto* s = std::get_if<std::string>(&inlines.back())) {
        s->append(text);
        return;
      }
    }
    inlines.emplace_back(std::string(text));
  }

  static void start_link(ParagraphFrame& p, std::string target, std::optional<std::string> rel_id,
                         LinkSource source) {
    end_link(p);
    p.link = OpenLink{std::move(target), {}, std::move(rel_id), source};
  }

  static void end_link(ParagraphFrame& p) {
    if (!p.link) return;
    OpenLink link = std::move(*p.link);
    p.link.reset();
    if (!link.target.empty()) {
      p.paragraph.inlines.emplace_back(
          IrHyperlink{std::move(link.display), std::move(link.target), std::move(link.rel_id)});
    } else if (!link.display.empty()) {
      // Not merged with the text before it; later text joins this one.
      p.paragraph.inlines.emplace_back(std::move(link.display));
    }
  }

  void end_link_from(LinkSource source) {
    ParagraphFrame* p = top_paragraph();
    if (p != nullptr && p->link && p->link->source == source) end_link(*p);
  }

  void field_char(const std::optional<std::string>& type) {
    if (!type) return;
    if (*type == "begin") {
      // A target left by an earlier field never belongs to this one.
      pending_field_target_.reset();
    } else if (*type == "separate") {
      if (!pending_field_target_) return;
      std::string target = std::move(*pending_field_target_);
      pending_field_target_.reset();
      if (ParagraphFrame* p = top_paragraph()) {
        start_link(*p, std::move(target), std::nullopt, LinkSource::ComplexField);
      }
    } else if (*type == "end") {
      pending_field_target_.reset();
      end_link_from(LinkSource::ComplexField);
    }
  }

  void comment_anchor(const XmlReader& r, bool reference) {
    std::optional<std::string> id = r.attr("id");
    if (!id) return;
    auto it = comment_map_.find(*id);
    if (it == comment_map_.end()) return;
    const core::IrComment& comment = it->second;
    if (seen_comment_ids_.insert(comment.id).second) {
      count_copied(comment.id.size() + comment.author.size() + comment.text.size());
      story_.comments.push_back(comment);
    }
    if (!reference) return;
    ParagraphFrame* p = top_paragraph();
    if (p == nullptr) return;
    end_link(*p);
    std::string marker = "[^";
    marker += comment.id;
    marker += ']';
    append_to(*p, marker);
  }

  const HyperlinkTargets& targets_;
  const DocxCommentMap& comment_map_;
  DocxStory story_;
  std::unordered_set<std::string> seen_comment_ids_;
  std::vector<Frame> frames_;
  std::vector<bool> alternate_seen_choice_;  // one entry per open AlternateContent
  std::optional<std::size_t> skip_to_depth_;  // inside a skipped Fallback
  std::optional<std::string> pending_field_target_;
  std::string instruction_text_;
  std::string scratch_;
  std::optional<std::string> limit_error_;
  DocxReadBudget& budget_;
  std::size_t tabs_depth_ = 0;
  bool in_text_ = false;
  bool in_instruction_ = false;
};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

Result<DocxStory, core::DocxError> parse_docx_body(std::string_view text,
                                                   const HyperlinkTargets& targets,
                                                   const DocxCommentMap& comments) {
  DocxReadBudget budget;
  return parse_docx_body(text, targets, comments, budget);
}

Result<DocxStory, core::DocxError> parse_docx_body(std::string_view text,
                                                   const HyperlinkTargets& targets,
                                                   const DocxCommentMap& comments,
                                                   DocxReadBudget& budget) {
  BodyParser parser(targets, comments, budget);
  return parser.run(text);
}

std::string table_limit_message(std::uint64_t cells, std::uint64_t limit) {
  return "tables too large: " + std::to_string(cells) + " cells exceed the limit of " +
         std::to_string(limit);
}

std::optional<std::string> parse_hyperlink_instruction(std::string_view instruction) {
  static constexpr std::string_view kWord = "HYPERLINK";
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i + kWord.size() <= instruction.size(); ++i) {
    std::size_t k = 0;
    while (k < kWord.size()) {
      char c = instruction[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != kWord[k]) break;
      ++k;
    }
    if (k == kWord.size()) {
      found = i;
      break;
    }
  }
  if (found == std::string_view::npos) return std::nullopt;
  std::string_view rest = core::trim_unicode_white_space(instruction.substr(found + kWord.size()));
  const std::size_t q1 = rest.find('"');
  if (q1 != std::string_view::npos) {
    const std::size_t q2 = rest.find('"', q1 + 1);
    if (q2 != std::string_view::npos) return std::string(rest.substr(q1 + 1, q2 - q1 - 1));
  }
  // The first word: up to the first white-space character.
  std::size_t i = 0;
  std::size_t word_end = rest.size();
  while (i < rest.size()) {
    const std::size_t at = i;
    if (core::is_unicode_white_space(next_code_point(rest, i))) {
      word_end = at;
      break;
    }
  }
  std::string_view word = rest.substr(0, word_end);
  if (word.empty()) return std::nullopt;
  if (starts_with(word, "http") || starts_with(word, "mailto:")) return std::string(word);
  return std::nullopt;
}

}  // namespace tarnwick::docx
