/*
 * Interprets the content of one page and returns its text items, rectangles and line segments.
 * interpret builds the font and XObject tables, joins the content streams, decodes them into
 * operations and hands these to a PageInterpreter. run then follows the operators through graphics
 * state, text state and marked content, sending text to the item list and other operators to the
 * path builder. Forms add to the same items and paths and draw on the same budget. finish must
 * come last: it moves the results out and, on request, applies the page-wide passes.
 */
#include "pdf/interpret/interpreter.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <cmath>

#include "pdf/load/page_tree.hpp"
#include "pdf/load/structure_tree.hpp"
#include "pdf/load/text_strings.hpp"
#include "pdf/interpret/content_ops.hpp"
#include "pdf/interpret/interpreter_util.hpp"
#include "pdf/interpret/params.hpp"
#include "pdf/interpret/paths.hpp"
#include "pdf/interpret/run_merge.hpp"

namespace tarnwick::pdf::text {


namespace {

// The text state travels with the graphics state: text shown after "Q" is
// decoded and measured with the font it was set in before "q".
struct GraphicsStateEntry {
  Matrix ctm;
  std::int32_t render_mode = 0;
  float char_spacing = 0.0f;
  float word_spacing = 0.0f;
  float h_scale = 1.0f;
  std::string font;
  float font_size = 0.0f;
  float leading = 0.0f;
};

// One entry for each open BMC or BDC, pushed even when it carries nothing, so that an EMC closes
// the sequence it belongs to.
struct MarkedContentEntry {
  std::optional<std::int64_t> mcid;
  std::optional<std::string> actual_text;
};

// The page's Resources; a page without its own takes the nearest ancestor's
// (Resources is inherited through the page tree), so Forms drawn on such a
// page are not lost.
Object page_resources_dict(const Object& page) {
  std::unordered_set<ObjectKey, ObjectKeyHash> seen;
  Object node = page;
  for (std::size_t depth = 0; depth < kMaxPageTreeDepth && node.is_dictionary(); ++depth) {
    // The nearest node with the key ends the walk, whatever its value is. Ancestors are not merged
    // here, whereas page_fonts does merge their fonts.
    if (node.has_key("Resources")) return node.get("Resources");
    Object parent = node.get("Parent");
    auto ref = parent.reference();
    // A parent seen before means a loop in the page tree. A parent that is not a reference cannot
    // be checked that way, so it ends the walk too.
    if (!ref || !seen.insert(*ref).second) break;
    node = parent;
  }
  return Object();
}

// Holds the state for one page and is used once: construct, run, finish. It owns its tables and
// path lists, and borrows the document, the font cache, the budget and the cells, which must
// outlive it.
class PageInterpreter {
 public:
  PageInterpreter(const PdfDocument& doc, std::uint32_t page_number, const FontCache& font_cache,
                  bool include_invisible, FontTables tables, XObjectKinds xobjects,
                  ExtractionBudget& budget, const CellOfMcid* cells)
      : doc_(doc),
        page_(page_number),
        font_cache_(font_cache),
        include_invisible_(include_invisible),
        tables_(std::move(tables)),
        xobjects_(std::move(xobjects)),
        budget_(budget),
        cells_(cells),
        forms_(decode_cache_, budget) {}

  // ops_ points at the caller's operations while they run. Forms are given the page's path lists,
  // so their lines and boxes join the page's own before finish chooses the rectangles.
  void run(const ContentOps& ops) {
    ops_ = &ops;
    forms_.paths = &paths_;
    for (const Operation& op : ops.ops) {
      if (budget_.spent()) break;  // nothing more could be kept
      dispatch(op.code, ops.operands(op));
    }
  }

  // Rectangles are chosen before the segments are moved out of the same paths_. Without the passes
  // the items stay as the operators made them, and rotated keeps its default.
  PageContent finish(bool passes) {
    PageContent out;
    out.rects = paths_.choose_rects();
    out.items = std::move(items_);
    out.segments = std::move(paths_.segments);
    out.gid_glyph_names = tables_.gid_glyph_names;
    if (passes) {
      out.rotated =
          run_page_passes(out.items, out.rects, out.segments, vertical_shows_, horizontal_shows_,
                          downward_shows_, cells_);
    }
    return out;
  }

 private:
  using Args = std::span<const Operand>;

  std::optional<float> num(const Operand& o) const { return ops_->number(o); }

  void dispatch(std::uint32_t code, Args args) {
    const std::size_t n = args.size();
    switch (code) {
      case op_code("cm"):
        if (n >= 6) ctm_ = multiply_matrices(detail::matrix_operands(*ops_, args, Matrix{}), ctm_);
        break;
      case op_code("q"):
        // The position of text is not part of the saved state: tm_ and lm_ run on across "q" and
        // "Q".
        gstack_.push_back({ctm_, render_mode_, char_spacing_, word_spacing_, h_scale_, font_,
                           font_size_, leading_});
        break;
      case op_code("Q"):
        if (!gstack_.empty()) {
          const GraphicsStateEntry& g = gstack_.back();
          ctm_ = g.ctm;
          render_mode_ = g.render_mode;
          char_spacing_ = g.char_spacing;
          word_spacing_ = g.word_spacing;
          h_scale_ = g.h_scale;
          font_ = g.font;
          font_size_ = g.font_size;
          leading_ = g.leading;
          gstack_.pop_back();
        }
        break;
      case op_code("BT"):
        tm_ = lm_ = Matrix{};
        line_shown_ = false;
        in_text_ = true;
        render_mode_ = 0;
        break;
      case op_code("ET"):
        in_text_ = false;
        break;
      case op_code("Tf"):
        if (n >= 2) {
          if (args[0].kind == Operand::Kind::Name) {
            font_ = detail::font_resource_name(ops_->text(args[0]));
          }
          // A size that is no number keeps the previous one.
          if (auto s = num(args[1])) font_size_ = *s;
        }
        break;
      case op_code("TL"):
        if (n >= 1) leading_ = num(args[0]).value_or(leading_);
        break;
      case op_code("Tc"):
        if (n >= 1) char_spacing_ = num(args[0]).value_or(char_spacing_);
        break;
      case op_code("Tw"):
        if (n >= 1) word_spacing_ = num(args[0]).value_or(word_spacing_);
        break;
      case op_code("Tz"):
        if (n >= 1) h_scale_ = detail::horizontal_scaling(num(args[0]), h_scale_);
        break;
      case op_code("Tr"):
        if (n >= 1) {
          // A float beyond the int32 range has no defined conversion in C++, so the value goes
          // through saturate_i32.
          if (auto v = num(args[0])) render_mode_ = detail::saturate_i32(*v);
        }
        break;
      case op_code("Td"):
      case op_code("TD"):
        if (n >= 2) {
          float tx = num(args[0]).value_or(0.0f);
          float ty = num(args[1]).value_or(0.0f);
          move_line(tx, ty);
          // "0 -12 TD" leaves a leading of 12, which "T*" and the quote operators then use.
          if (code == op_code("TD")) leading_ = -ty;
        }
        break;
      case op_code("Tm"):
        if (n >= 6) {
          tm_ = lm_ = detail::matrix_operands(*ops_, args, Matrix{});
          line_shown_ = false;
        }
        break;
      case op_code("T*"):
        next_line();
        break;
      case op_code("Tj"):
        if (n >= 1) show_tj(args[0]);
        break;
      case op_code("TJ"):
        if (n >= 1) show_tj_array(args[0]);
        break;
      case op_code("'"):
        next_line();
        show_quote(args);
        break;
      case op_code("\""):
        // aw ac string: the spacings, then as "'".
        if (n >= 3) {
          // The spacings come first because the string is measured with them. With fewer than
          // three operands the whole operator is ignored, including its line move.
          word_spacing_ = num(args[0]).value_or(word_spacing_);
          char_spacing_ = num(args[1]).value_or(char_spacing_);
          next_line();
          show_quote(args.subspan(2));
        }
        break;
      case op_code("BMC"):
        // The empty entry makes the matching EMC pop this one and not an enclosing ActualText
        // sequence.
        marked_.push_back({});
        break;
      case op_code("BDC"):
        begin_marked(args);
        break;
      case op_code("EMC"):
        end_marked();
        break;
      case op_code("Do"):
        if (n >= 1) draw_xobject(args[0]);
        break;
      default:
        path_operator(path_, code, args, *ops_, ctm_);
        break;
    }
  }

  // --- text state ---

  void move_line(float tx, float ty) {
    detail::move_line(lm_, tm_, tx, ty);
    line_shown_ = false;
  }

  void next_line() {
    detail::next_line(lm_, tm_, leading_, font_size_, line_shown_);
    line_shown_ = false;
  }

  // Render mode 3 is invisible text. Other modes, such as the clipping ones, count as visible.
  bool visible() const { return render_mode_ != 3 || include_invisible_; }

  // Sorts a show by the direction of its baseline, for the page passes. A matrix with a = 0 and b
  // = -1 counts as vertical and downward; at exactly 45 degrees, where a and b are equal in size,
  // it counts as horizontal.
  void count_show(const Matrix& m) {
    if (std::fabs(m.a) >= std::fabs(m.b)) {
      ++horizontal_shows_;
    } else {
      ++vertical_shows_;
      if (m.b < 0.0f) ++downward_shows_;
    }
  }

  // Searches from the innermost sequence outwards, so text in a nested sequence without an MCID
  // belongs to the nearest enclosing one that has it.
  std::optional<std::int64_t> current_mcid() const {
    for (auto it = marked_.rbegin(); it != marked_.rend(); ++it) {
      if (it->mcid) return it->mcid;
    }
    return std::nullopt;
  }

  std::optional<std::string> decode(const Operand& o) {
    return decode_shown(tables_, font_, detail::string_operand(*ops_, o), font_cache_,
                        decode_cache_);
  }

  // Records where the first show of an open ActualText span begins. It must run before the matrix
  // advances; later shows in the span leave the recorded start alone.
  void mark_first_show() {
    if (span_open_ && !first_show_seen_) {
      run_start_ = tm_;
      first_show_seen_ = true;
    }
  }

  void show_tj(const Operand& operand) {
    if (in_text_) show_string(operand, true);
  }

  // A quote moves to the next line and then shows its string as "Tj" does,
  // except that it does not mark the first show of an open ActualText span.
  void show_quote(Args args) {
    if (!args.empty()) show_string(args[0], false);
  }

  // Shows one string in one of three ways. Inside an ActualText span or when invisible it only
  // moves the text matrix; otherwise it is decoded and becomes one item, or several where the
  // spacing parts it. marks_span says whether this show may set the start of an open span.
  void show_string(const Operand& operand, bool marks_span) {
    const fonts::FontWidths* fw = tables_.find_widths(font_);
    std::optional<float> w;
    auto bytes = detail::string_operand(*ops_, operand);
    if (fw && bytes) w = string_width(*bytes, *fw, font_size_, char_spacing_, word_spacing_);
    if (span_open_) {
      if (marks_span) mark_first_show();
      // The glyphs' own text is dropped in favour of the ActualText, but the matrix must still
      // move: end_marked takes the replacement's width from that movement.
      if (w) detail::advance(tm_, *w * h_scale_);
      return;
    }
    if (!visible()) {
      if (w) detail::advance(tm_, *w * h_scale_);
      return;
    }
    auto text = decode(operand);
    if (!text) return;
    Matrix m = multiply_matrices(tm_, ctm_);
    count_show(m);
    // w is set only when both the width table and the bytes exist, so it also guards the two
    // dereferences here.
    if (w && split_shown_string(*bytes, *fw, *text)) {
      detail::advance(tm_, *w * h_scale_);
      return;
    }
    // k is the page's x movement for one unit of advance. Quarter-turned text with tm_.a 0, tm_.b
    // 1 and ctm_.c 0 gives k = 0 and thus width 0, while tm_ still moves by the full advance.
    float k = (tm_.a * ctm_.a + tm_.b * ctm_.c) * h_scale_;
    float width = w ? std::fabs(ink_advance(*w, char_spacing_) * k) : 0.0f;
    // A blank string makes no item, but it was counted as a show and still moves the matrix below.
    if (!detail::is_blank(*text)) {
      float size = detail::matrix_scale(m) * font_size_;
      TextItem item = detail::make_item(shown_text(*text), font_, tables_.style_name(font_), m.e,
                                        m.f, width, size, page_, current_mcid());
      item.tracking =
          std::fabs(tracking_of(char_spacing_, font_size_, tables_.tj_threshold(font_)) * k);
      emit(std::move(item));
    }
    if (w) detail::advance(tm_, *w * h_scale_);
  }

  // A string whose glyphs the spacing sets apart becomes the items of its
  // parts; false (nothing made) when it stays one item.
  bool split_shown_string(std::string_view bytes, const fonts::FontWidths& fw,
                          const std::string& text) {
    std::vector<TjRun> runs =
        detail::part_shown_string(tables_, font_, bytes, fw, font_size_,
                                  char_spacing_, word_spacing_, text, glyph_scratch_);
    if (runs.empty()) return false;
    detail::place_runs(
        runs, tm_, ctm_, font_size_, true, font_, tables_.style_name(font_), page_, current_mcid(),
        [&](TextItem item) { emit(std::move(item)); }, h_scale_,
        tracking_of(char_spacing_, font_size_, tables_.tj_threshold(font_)));
    return true;
  }

  // Splits the array into runs and places them from the unmoved text matrix, which then advances
  // once by the splitter's total.
  void show_tj_array(const Operand& operand) {
    if (!in_text_ || operand.kind != Operand::Kind::Array) return;
    const fonts::FontWidths* fw = tables_.find_widths(font_);
    // This comes before visibility is considered, so an invisible array can also set the start of
    // an ActualText span.
    mark_first_show();
    const bool hidden = !visible() || span_open_;
    const float largest = detail::largest_adjustment(*ops_, operand);
    TjRunSplitter split(tables_.tj_threshold(font_), font_size_, char_spacing_, largest, hidden,
                        true);
    for (const Operand& e : ops_->items(operand)) {
      if (auto n = num(e)) {
        split.adjust(*n);
      } else if (auto bytes = detail::string_operand(*ops_, e)) {
        std::optional<std::string> text;
        // Hidden strings are measured but not decoded, so they cannot influence which map the
        // decoder remembers for the font.
        if (!hidden) text = decode(e);
        detail::show_in_runs(split, *bytes, fw, font_size_, char_spacing_, word_spacing_,
                             text ? &*text : nullptr, glyph_scratch_);
      }
    }
    std::vector<TjRun> runs = split.finish();
    if (!runs.empty()) {
      // An array counts as one show however many runs it yields, and not at all when it yields
      // none.
      count_show(multiply_matrices(tm_, ctm_));
      detail::place_runs(
          runs, tm_, ctm_, font_size_, fw != nullptr, font_, tables_.style_name(font_), page_,
          current_mcid(), [&](TextItem item) { emit(std::move(item)); }, h_scale_,
          split.tracking());
    }
    // Without a width table the splitter's end is not used, and the next show starts from the same
    // matrix.
    if (fw) detail::advance(tm_, split.end() * h_scale_);
  }

  // A shown item, kept while the document's budget lasts.
  void emit(TextItem item) {
    // The tilt is read from the matrices of the moment, so callers must emit before they advance
    // tm_.
    item.tilted = detail::tilts(multiply_matrices(tm_, ctm_));
    line_shown_ = line_shown_ || !detail::is_blank(item.text);
    if (budget_.take(item)) items_.push_back(std::move(item));
  }

  // --- marked content ---

  void begin_marked(Args args) {
    // Reads ActualText and MCID from a property list that is written inline or given by reference.
    // Operands of another kind, such as a name, leave the entry empty, but it is pushed all the
    // same to keep the stack in step with EMC.
    MarkedContentEntry entry;
    if (args.size() >= 2) {
      const Operand& props = args[1];
      if (props.kind == Operand::Kind::Dictionary) {
        if (const Operand* at = ops_->dict_get(props, "ActualText");
            at && at->kind == Operand::Kind::String) {
          entry.actual_text = decode_pdf_text_string(ops_->text(*at));
        }
        if (const Operand* id = ops_->dict_get(props, "MCID");
            id && id->kind == Operand::Kind::Integer) {
          entry.mcid = id->integer;
        }
      } else if (props.kind == Operand::Kind::Reference) {
        if (auto dict = doc_.fetch_dictionary(props.ref)) {
          Object at = dict->get("ActualText");
          // Values in a referenced dictionary count only when written there directly; one that is
          // itself a reference is left out.
          if (!at.reference()) {
            if (auto bytes = at.string_bytes()) entry.actual_text = decode_pdf_text_string(*bytes);
          }
          Object id = dict->get("MCID");
          if (!id.reference()) entry.mcid = id.integer();
        }
      }
    }
    // A blank ActualText opens a span too: the glyphs inside are then suppressed and end_marked
    // emits nothing in their place.
    if (entry.actual_text) {
      span_start_ = tm_;
      span_open_ = true;
      first_show_seen_ = false;
      pending_ = true;
    }
    marked_.push_back(std::move(entry));
  }

  // Closes the innermost sequence and, if it carried ActualText, emits that text as one item
  // spanning the distance the text matrix moved. From e = 100 to e = 148 with ctm_.a 0.5 and no
  // vertical movement, the width is 24. An unmatched EMC is ignored.
  void end_marked() {
    if (marked_.empty()) return;
    MarkedContentEntry entry = std::move(marked_.back());
    marked_.pop_back();
    if (!entry.actual_text) return;
    Matrix s = span_start_;
    // The first show is the better start, since a "Td" or "Tm" may have moved the matrix after the
    // BDC. With no marked show, the position at the BDC is used.
    if (first_show_seen_) {
      s = run_start_;
      pending_ = true;
    }
    if (pending_) {
      Matrix p = multiply_matrices(s, ctm_);
      count_show(p);
      if (!detail::is_blank(*entry.actual_text)) {
        // The entry has already been popped, so current_mcid looks at the enclosing sequences only
        // when this one has no MCID itself.
        auto mcid = entry.mcid ? entry.mcid : current_mcid();
        // The text matrix moved in its own units, already scaled: only the CTM is left to apply.
        float width = std::fabs((tm_.e - s.e) * ctm_.a + (tm_.f - s.f) * ctm_.c);
        float size = detail::matrix_scale(p) * font_size_;
        emit(detail::make_item(clean_text(*entry.actual_text), font_, tables_.style_name(font_),
                               p.e, p.f, width, size, page_, mcid));
      }
    }
    // An enclosing ActualText sequence may still be open, and its glyphs must remain suppressed.
    span_open_ = std::any_of(marked_.begin(), marked_.end(),
                             [](const MarkedContentEntry& e) { return e.actual_text.has_value(); });
    // After a nested span closes, both flags are clear, so an enclosing span emits its text only
    // if a further "Tj" or "TJ" shows inside it.
    pending_ = false;
    first_show_seen_ = false;
  }

  // --- XObjects ---

  void draw_xobject(const Operand& operand) {
    // Draws a Form under the current CTM at depth 0; images and unknown names are ignored. The
    // Form gets no font or spacing from the page. Its items skip emit, which would overwrite their
    // tilt with one taken from the page's matrices.
    if (operand.kind != Operand::Kind::Name) return;
    auto it = xobjects_.find(lossy_utf8(ops_->text(operand)));
    if (it == xobjects_.end() || it->second.type != XObjectKind::Type::Form) return;
    auto form_items =
        interpret_form_xobject(doc_, it->second.form, page_, font_cache_, ctm_, forms_, 0);
    // The Form took its items from the budget as it made them.
    for (TextItem& item : form_items) items_.push_back(std::move(item));
  }

  const PdfDocument& doc_;
  std::uint32_t page_;
  const FontCache& font_cache_;
  bool include_invisible_;
  FontTables tables_;
  XObjectKinds xobjects_;
  ExtractionBudget& budget_;
  const CellOfMcid* cells_ = nullptr;  // the page's tagged table cells, if any
  DecodeCache decode_cache_;
  FormContext forms_;
  const ContentOps* ops_ = nullptr;

  Matrix ctm_;
  std::vector<GraphicsStateEntry> gstack_;
  Matrix tm_, lm_;
  bool in_text_ = false;
  std::string font_;
  float font_size_ = 12.0f;
  float leading_ = 0.0f;
  float char_spacing_ = 0.0f;
  float word_spacing_ = 0.0f;
  float h_scale_ = 1.0f;  // "Tz" as a factor
  std::vector<GlyphStep> glyph_scratch_;  // the steps of the string being shown
  std::int32_t render_mode_ = 0;

  std::vector<MarkedContentEntry> marked_;
  bool span_open_ = false;
  Matrix span_start_;
  bool first_show_seen_ = false;
  Matrix run_start_;
  // Set while the ActualText of the span may still be emitted; closing a span clears it.
  bool pending_ = false;

  PagePaths paths_;
  // Must stay declared after page_ and paths_, which its initialiser reads.
  PathBuilder path_{paths_, page_};

  std::uint32_t vertical_shows_ = 0;
  std::uint32_t horizontal_shows_ = 0;
  std::uint32_t downward_shows_ = 0;  // vertical shows whose text runs down the page
  std::vector<TextItem> items_;
  // Whether visible text has been shown since the line matrix was last set.
  bool line_shown_ = false;
};

// Does the whole work for one page. Content that cannot be decoded is an error, whereas a page
// over the byte or operation limit gives an empty result and lets the caller go on with other
// pages.
Result<PageContent, PdfError> interpret(const PdfDocument& doc, ObjectKey page_id,
                                        std::uint32_t page_number, const FontCache& font_cache,
                                        bool include_invisible, bool passes,
                                        ExtractionBudget& budget, const CellOfMcid* cells = nullptr) {
  Object page = doc.fetch(page_id);
  FontTables tables = build_font_tables(
      doc, page.is_dictionary() ? page_fonts(doc, page) : fonts::FontDicts{}, &font_cache);
  XObjectKinds xobjects;
  if (page.is_dictionary()) {
    Object resources = page_resources_dict(page);
    if (resources.is_dictionary()) xobject_kinds(doc, resources, xobjects);
  }

  std::string buffer;
  if (page.is_dictionary()) {
    // The streams of a page form one program, so they are joined in order before decoding. One
    // that is no stream or cannot be read is skipped and the rest is kept.
    for (const ObjectKey& id : page_content_ids(page)) {
      Object stream = doc.fetch(id);
      if (!stream.is_stream()) continue;
      if (auto data = doc.content_or_raw(stream)) {
        // A line feed between streams: one may end mid-token ("...ET") and
        // the next begin with one ("BT...").
        const std::size_t sep = buffer.empty() ? 0 : 1;
        // Each append is checked, so buffer.size() does not exceed the limit and the subtraction
        // cannot wrap. The separator counts as well: with 10 bytes of room left after earlier
        // content, a stream of 10 bytes no longer fits.
        if (data->size() + sep > kMaxPageContentBytes - buffer.size()) return PageContent{};
        if (sep != 0) buffer.push_back('\n');
        buffer += *data;
      }
      // Read whole into the page's buffer: nothing else needs it kept.
      doc.release_decoded(stream);
    }
  }

  auto decoded = decode_content(buffer, kMaxPageOperations);
  if (!decoded) return unexpected(PdfError(PdfError::Kind::Parse, decoded.error()));
  ContentOps ops = std::move(*decoded);
  // The joined text is freed before interpretation to lower peak memory, so the decoded operations
  // must not point into it.
  buffer.clear();
  buffer.shrink_to_fit();
  if (ops.over_limit) return PageContent{};

  PageInterpreter interp(doc, page_number, font_cache, include_invisible, std::move(tables),
                         std::move(xobjects), budget, cells);
  interp.run(ops);
  return interp.finish(passes);
}

}  // namespace

// For runs over several pages: the caller's budget is charged and carries over from page to page.
Result<PageContent, PdfError> interpret_page_content(const PdfDocument& doc, ObjectKey page_id,
                                                     std::uint32_t page_number,
                                                     const FontCache& font_cache,
                                                     bool include_invisible,
                                                     ExtractionBudget& budget,
                                                     const CellOfMcid* cells) {
  return interpret(doc, page_id, page_number, font_cache, include_invisible, true, budget, cells);
}

Result<PageContent, PdfError> interpret_page_content(const PdfDocument& doc, ObjectKey page_id,
                                                     std::uint32_t page_number,
                                                     const FontCache& font_cache,
                                                     bool include_invisible) {
  // A budget made for this call alone, so pages read this way do not limit one another.
  ExtractionBudget budget;
  return interpret(doc, page_id, page_number, font_cache, include_invisible, true, budget);
}

// Returns the items as the operators produced them, with the page passes switched off and a budget
// of its own.
Result<PageContent, PdfError> detail::interpret_page_operators(const PdfDocument& doc,
                                                               ObjectKey page_id,
                                                               std::uint32_t page_number,
                                                               const FontCache& font_cache,
                                                               bool include_invisible) {
  ExtractionBudget budget;
  return interpret(doc, page_id, page_number, font_cache, include_invisible, false, budget);
}

}  // namespace tarnwick::pdf::text
