/*
 * Interprets the content of a Form XObject at the place where it is drawn and returns its text as
 * items. interpret_form_xobject prepares a Form on its first draw, keeps the result in the page's
 * FormContext and runs a new FormInterpreter over the stored operations. The interpreter follows
 * matrices, text state and a white-fill flag, turns shown strings into items, and calls
 * interpret_form_xobject again for nested Forms. The FormContext joins the draws of one page:
 * prepared Forms, decoding memory, item budget, paths, and the counts of calls and operations that
 * bound the work.
 */
#include <cmath>

#include "pdf/load/text_strings.hpp"
#include "pdf/interpret/content_ops.hpp"
#include "pdf/interpret/interpreter.hpp"
#include "pdf/interpret/interpreter_util.hpp"
#include "pdf/interpret/paths.hpp"

namespace tarnwick::pdf::text {


// Maps resource names to Forms and images. An entry must be a stream given by reference, because a
// Form is later fetched, and its prepared content kept, by that object key. Names that become
// equal after lossy_utf8 overwrite each other, the last one winning.
void xobject_kinds(const PdfDocument& doc, const Object& resources, XObjectKinds& out) {
  (void)doc;
  Object xobjects = resources.get("XObject");
  if (!xobjects.is_dictionary()) return;
  for (auto& [name, value] : xobjects.entries()) {
    auto ref = value.reference();
    if (!ref || !value.is_stream()) continue;
    auto subtype = value.stream_dict().get("Subtype").name();
    if (!subtype) continue;
    XObjectKind kind;
    if (*subtype == "Form") {
      kind.type = XObjectKind::Type::Form;
      kind.form = *ref;
    } else if (*subtype == "Image") {
      kind.type = XObjectKind::Type::Image;
    } else {
      continue;
    }
    out.insert_or_assign(lossy_utf8(name), kind);
  }
}

// A Form's decoded operations, font tables, XObjects and matrix: the same
// for every draw on one page, so they are built once per page.
struct FormContext::Prepared {
  ContentOps ops;
  FontTables tables;
  XObjectKinds xobjects;
  Matrix matrix;
};

FormContext::~FormContext() = default;

namespace {

// A Form's decoded content is kept for the page: room reserved for growth
// that did not come is given back where it is more than a little.
template <class List>
void drop_spare_room(List& list) {
  // With 10000 entries the allowed spare room is 5000 + 4096 = 9096: a capacity of 16384 stays as
  // it is, while 20000 leaves 10000 spare and is shrunk.
  if (list.capacity() - list.size() > list.size() / 2 + 4096) list.shrink_to_fit();
}

// Builds what a Form needs for drawing, apart from the caller's CTM, which differs from draw to
// draw. Returns null when the object is no stream or its content cannot be read or decoded; the
// caller stores that null too, so a failing Form is not tried again on the same page.
std::shared_ptr<const FormContext::Prepared> prepare_form(const PdfDocument& doc, ObjectKey key,
                                                          const FontCache& font_cache) {
  Object stream = doc.fetch(key);
  if (!stream.is_stream()) return nullptr;
  auto data = doc.content_or_raw(stream);
  if (!data) return nullptr;
  // The limit passed is the largest size_t, so the amount of work is bounded while the operations
  // run, by the count shared in FormContext.
  auto decoded = decode_content(*data, static_cast<std::size_t>(-1));
  if (!decoded) return nullptr;
  auto form = std::make_shared<FormContext::Prepared>();
  form->ops = std::move(*decoded);
  if (form->ops.over_limit) return nullptr;
  drop_spare_room(form->ops.ops);
  drop_spare_room(form->ops.pool);
  drop_spare_room(form->ops.elements);
  drop_spare_room(form->ops.bytes);
  Object dict = stream.stream_dict();
  Object resources = dict.get("Resources");
  fonts::FontDicts fonts;
  if (resources.is_dictionary()) {
    Object font_dict = resources.get("Font");
    if (font_dict.is_dictionary()) {
      // Only fonts given by reference belong to the form.
      for (auto& [name, value] : font_dict.entries()) {
        if (value.reference() && !value.is_null()) fonts.emplace(name, value);
      }
    }
    xobject_kinds(doc, resources, form->xobjects);
  }
  form->tables = build_font_tables(doc, fonts, &font_cache);
  Object m = dict.get("Matrix");
  if (m.is_array() && m.size() >= 6) {
    const Matrix id;
    const float fill[6] = {id.a, id.b, id.c, id.d, id.e, id.f};
    float v[6];
    // An entry that is not a number takes the default matrix's value at that position, so one bad
    // entry does not discard the other five.
    for (std::size_t i = 0; i < 6; ++i) v[i] = number_of(m.at(i)).value_or(fill[i]);
    form->matrix = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  return form;
}

// Runs one draw of one Form. The prepared Form is shared and read through a const reference, while
// the graphics and text state belong to this object and start fresh, so nothing a Form sets leaks
// into its caller or into its next draw.
class FormInterpreter {
 public:
  FormInterpreter(const PdfDocument& doc, const FormContext::Prepared& form,
                  std::uint32_t page_number, const FontCache& font_cache, const Matrix& ctm,
                  FormContext& context, std::uint8_t depth)
      : doc_(doc),
        form_(form),
        ops_(form.ops),
        page_(page_number),
        font_cache_(font_cache),
        context_(context),
        depth_(depth),
        ctm_(multiply_matrices(form.matrix, ctm)) {}

  // Moves the items out at the end, so it is meant to be called once per interpreter. Operations
  // of nested Forms raise the same counter, so a spent count stops the outer Forms as well.
  std::vector<TextItem> run() {
    for (const Operation& op : ops_.ops) {
      // The page's shared budget, or the document's: once spent, Forms add
      // nothing more.
      if (context_.operations >= kMaxFormOperationsPerPage || context_.budget.spent()) break;
      ++context_.operations;
      dispatch(op.code, ops_.operands(op));
    }
    return std::move(items_);
  }

 private:
  using Args = std::span<const Operand>;

  std::optional<float> num(const Operand& o) const { return ops_.number(o); }

  void dispatch(std::uint32_t code, Args args) {
    const std::size_t n = args.size();
    switch (code) {
      case op_code("cm"):
        if (n >= 6) {
          Matrix zero{0, 0, 0, 0, 0, 0};
          // The new matrix goes on the left: points pass through it first and through the old CTM
          // afterwards.
          ctm_ = multiply_matrices(detail::matrix_operands(ops_, args, zero), ctm_);
        }
        break;
      case op_code("q"):
        // The text and line matrices are not saved, so "Q" restores font, spacing and CTM but
        // leaves the text position where it is.
        saved_.push_back({ctm_, white_fill_, char_spacing_, word_spacing_, h_scale_, font_,
                          font_size_, leading_});
        break;
      case op_code("Q"):
        // A "Q" without a matching "q" changes nothing.
        if (!saved_.empty()) {
          ctm_ = saved_.back().ctm;
          white_fill_ = saved_.back().white_fill;
          char_spacing_ = saved_.back().char_spacing;
          word_spacing_ = saved_.back().word_spacing;
          h_scale_ = saved_.back().h_scale;
          font_ = saved_.back().font;
          font_size_ = saved_.back().font_size;
          leading_ = saved_.back().leading;
          saved_.pop_back();
        }
        break;
      case op_code("BT"):
        tm_ = lm_ = Matrix{};
        line_shown_ = false;
        in_text_ = true;
        break;
      case op_code("ET"):
        in_text_ = false;
        break;
      case op_code("Tf"):
        if (n >= 2) {
          if (args[0].kind == Operand::Kind::Name) {
            font_ = detail::font_resource_name(ops_.text(args[0]));
          }
          // Name and size are taken independently: a bad name keeps the old font, while a size
          // that is no number becomes 12.
          font_size_ = num(args[1]).value_or(12.0f);
        }
        break;
      case op_code("Td"):
      case op_code("TD"):
        if (n >= 2) {
          float ty = num(args[1]).value_or(0.0f);
          detail::move_line(lm_, tm_, num(args[0]).value_or(0.0f), ty);
          line_shown_ = false;
          // "0 -14 TD" moves down by 14 and sets the leading to 14, so a following "T*" goes down
          // by the same step.
          if (code == op_code("TD")) leading_ = -ty;
        }
        break;
      case op_code("TL"):
        if (n >= 1) leading_ = num(args[0]).value_or(leading_);
        break;
      case op_code("T*"):
        next_line();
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
      case op_code("'"):
        next_line();
        if (n >= 1) show_tj(args[0]);
        break;
      case op_code("\""):
        // aw ac string: the spacings, then as "'".
        if (n >= 3) {
          // Both spacings must be set before show_tj, which measures the string with them.
          word_spacing_ = num(args[0]).value_or(word_spacing_);
          char_spacing_ = num(args[1]).value_or(char_spacing_);
          next_line();
          show_tj(args[2]);
        }
        break;
      case op_code("Tm"):
        if (n >= 6) {
          tm_ = lm_ = detail::matrix_operands(ops_, args, Matrix{});
          line_shown_ = false;
        }
        break;
      case op_code("Tj"):
        if (n >= 1 && in_text_) show_tj(args[0]);
        break;
      case op_code("TJ"):
        if (n >= 1 && in_text_) show_tj_array(args[0]);
        break;
      case op_code("Do"):
        if (n >= 1) draw(args[0]);
        break;
      case op_code("g"):
        if (n >= 1) {
          // A grey of 0.96 counts as white and 0.95 does not; an operand that is no number leaves
          // the flag unchanged.
          if (auto v = num(args[0])) white_fill_ = *v > 0.95f;
        }
        break;
      case op_code("rg"):
        if (n >= 3) white_fill_ = all_numbers(args.first(3), [](float v) { return v > 0.95f; });
        break;
      case op_code("k"):
        // CMYK components are amounts of ink, so white is near 0 here where grey and RGB have it
        // near 1.
        if (n >= 4) white_fill_ = all_numbers(args.first(4), [](float v) { return v < 0.05f; });
        break;
      case op_code("sc"):
      case op_code("scn"): {
        std::vector<float> v;
        for (const Operand& a : args) {
          if (auto x = num(a)) v.push_back(*x);
        }
        // The count of numeric operands decides how they are read: three as RGB, four as CMYK,
        // whatever colour space is set. "1 1 1 sc" is white; "1 sc" or a lone pattern name is not.
        if (v.size() == 3) {
          white_fill_ = v[0] > 0.95f && v[1] > 0.95f && v[2] > 0.95f;
        } else if (v.size() == 4) {
          white_fill_ = v[0] < 0.05f && v[1] < 0.05f && v[2] < 0.05f && v[3] < 0.05f;
        } else {
          white_fill_ = false;
        }
        break;
      }
      default:
        path_operator(path_, code, args, ops_, ctm_);
        break;
    }
  }

  // False as soon as one operand is no number, so a malformed colour counts as not white and its
  // text is kept.
  template <class Pred>
  bool all_numbers(Args args, Pred pred) const {
    for (const Operand& a : args) {
      auto v = num(a);
      if (!v || !pred(*v)) return false;
    }
    return true;
  }

  std::optional<std::string> decode(const Operand& o) {
    return decode_shown(form_.tables, font_, detail::string_operand(ops_, o), font_cache_,
                        context_.decode_cache);
  }

  // Shows one string: measures it, makes an item or several, then moves the text matrix. Without a
  // width table the width is unknown, so the item gets width 0 and the matrix stays put.
  void show_tj(const Operand& operand) {
    const fonts::FontWidths* fw = form_.tables.find_widths(font_);
    std::optional<float> w;
    auto bytes = detail::string_operand(ops_, operand);
    if (fw && bytes) w = string_width(*bytes, *fw, font_size_, char_spacing_, word_spacing_);
    // White text yields no item, yet the matrix still moves by its width; otherwise text shown
    // after it on the line would land too far left.
    if (white_fill_) {
      if (w) detail::advance(tm_, *w * h_scale_);
      return;
    }
    auto text = decode(operand);
    if (!text) return;
    if (w) {
      std::vector<TjRun> runs =
          detail::part_shown_string(form_.tables, font_, *bytes, *fw, font_size_,
                                    char_spacing_, word_spacing_, *text, glyph_scratch_);
      // No runs means that the spacing does not part the string, and it goes on below as a single
      // item.
      if (!runs.empty()) {
        detail::place_runs(
            runs, tm_, ctm_, font_size_, true, font_, form_.tables.style_name(font_), page_,
            std::nullopt, [&](TextItem item) { emit(std::move(item)); }, h_scale_,
            tracking_of(char_spacing_, font_size_, form_.tables.tj_threshold(font_)));
        // The matrix moves after the runs are placed, because place_runs starts from tm_ and emit
        // reads it for the tilt.
        detail::advance(tm_, *w * h_scale_);
        return;
      }
    }
    Matrix m = multiply_matrices(tm_, ctm_);
    // k is the page's x movement for one unit of text advance. With tm_.a 2, ctm_.a 0.5, tm_.b 0
    // and h_scale_ 0.8 it is 0.8, so an ink advance of 50 gives a width of 40.
    float k = (tm_.a * ctm_.a + tm_.b * ctm_.c) * h_scale_;
    float width = w ? std::fabs(ink_advance(*w, char_spacing_) * k) : 0.0f;
    if (!detail::is_blank(*text)) {
      float size = detail::matrix_scale(m) * font_size_;
      TextItem item = detail::make_item(shown_text(*text), font_, form_.tables.style_name(font_),
                                        m.e, m.f, width, size, page_, std::nullopt);
      item.tracking =
          std::fabs(tracking_of(char_spacing_, font_size_, form_.tables.tj_threshold(font_)) * k);
      emit(std::move(item));
    }
    if (w) detail::advance(tm_, *w * h_scale_);
  }

  // Feeds the array's numbers and strings in order to a splitter, which decides where the text
  // breaks into runs; elements of other kinds are passed over. The text matrix stays at the
  // array's start throughout and moves once at the end.
  void show_tj_array(const Operand& operand) {
    if (operand.kind != Operand::Kind::Array) return;
    const fonts::FontWidths* fw = form_.tables.find_widths(font_);
    const bool hidden = white_fill_;
    const float largest = detail::largest_adjustment(ops_, operand);
    TjRunSplitter split(form_.tables.tj_threshold(font_), font_size_, char_spacing_, largest,
                        hidden, false);
    for (const Operand& e : ops_.items(operand)) {
      if (auto n = num(e)) {
        split.adjust(*n);
      } else if (auto bytes = detail::string_operand(ops_, e)) {
        std::optional<std::string> text;
        // White text is not decoded, but its bytes still reach the splitter so that the array's
        // full advance is known.
        if (!hidden) text = decode(e);
        detail::show_in_runs(split, *bytes, fw, font_size_, char_spacing_, word_spacing_,
                             text ? &*text : nullptr, glyph_scratch_);
      }
    }
    std::vector<TjRun> runs = split.finish();
    if (!runs.empty()) {
      detail::place_runs(
          runs, tm_, ctm_, font_size_, fw != nullptr, font_, form_.tables.style_name(font_), page_,
          std::nullopt, [&](TextItem item) { emit(std::move(item)); }, h_scale_, split.tracking());
    }
    if (fw) detail::advance(tm_, split.end() * h_scale_);
  }

  // The helper must see line_shown_ as the old line left it, so the flag is cleared after the
  // call.
  void next_line() {
    detail::next_line(lm_, tm_, leading_, font_size_, line_shown_);
    line_shown_ = false;
  }

  // Marks the line as shown even when the budget refuses the item, so later line moves do not
  // depend on the budget. The budget looks at the item before it is moved into the list.
  void emit(TextItem item) {
    item.tilted = detail::tilts(multiply_matrices(tm_, ctm_));
    line_shown_ = line_shown_ || !detail::is_blank(item.text);
    if (context_.budget.take(item)) items_.push_back(std::move(item));
  }

  // Draws a nested Form under the current CTM. The depth check ends a Form that draws itself.
  // Nested items were charged to the budget when they were made, so they are appended without
  // going through emit.
  void draw(const Operand& operand) {
    if (operand.kind != Operand::Kind::Name) return;
    auto it = form_.xobjects.find(lossy_utf8(ops_.text(operand)));
    if (it == form_.xobjects.end() || it->second.type != XObjectKind::Type::Form) return;
    if (depth_ >= kMaxFormDepth) return;
    auto nested = interpret_form_xobject(doc_, it->second.form, page_, font_cache_, ctm_, context_,
                                         static_cast<std::uint8_t>(depth_ + 1));
    for (TextItem& item : nested) items_.push_back(std::move(item));
  }

  const PdfDocument& doc_;
  const FormContext::Prepared& form_;
  const ContentOps& ops_;
  std::uint32_t page_;
  const FontCache& font_cache_;
  FormContext& context_;
  std::uint8_t depth_;

  // The fill colour belongs to the graphics state: a white box painted
  // inside "q ... Q" does not hide the text drawn after it.
  struct Saved {
    Matrix ctm;
    bool white_fill;
    float char_spacing;
    float word_spacing;
    float h_scale;
    std::string font;
    float font_size;
    float leading;
  };
  Matrix ctm_;
  std::vector<Saved> saved_;
  Matrix tm_, lm_;
  bool in_text_ = false;
  std::string font_;
  float font_size_ = 12.0f;
  float leading_ = 0.0f;
  // The spacings the form sets itself; it starts from none.
  float char_spacing_ = 0.0f;
  float word_spacing_ = 0.0f;
  float h_scale_ = 1.0f;  // "Tz" as a factor
  bool white_fill_ = false;
  std::vector<GlyphStep> glyph_scratch_;  // the steps of the string being shown
  std::vector<TextItem> items_;
  // Whether visible text has been shown since the line matrix was last set.
  bool line_shown_ = false;
  // The form's paths go to the page's lists (to lists of their own when
  // the caller keeps none); each form builds its paths afresh.
  PagePaths own_paths_;
  // Members are initialised in declaration order, so this must stay below context_, page_ and
  // own_paths_, which its initialiser uses.
  PathBuilder path_{context_.paths ? *context_.paths : own_paths_, page_};
};

}  // namespace

// Each call that gets past the limit is counted, even when the Form turns out to be unreadable or
// empty, so repeated draws of a useless Form are bounded too.
std::vector<TextItem> interpret_form_xobject(const PdfDocument& doc, ObjectKey form,
                                             std::uint32_t page_number,
                                             const FontCache& font_cache, const Matrix& ctm,
                                             FormContext& context, std::uint8_t depth) {
  if (context.calls >= kMaxFormCallsPerPage) return {};
  ++context.calls;
  // A shared pointer of its own keeps the Form alive for the whole run, while nested draws may add
  // entries to context.prepared.
  std::shared_ptr<const FormContext::Prepared> prepared;
  if (auto it = context.prepared.find(form); it != context.prepared.end()) {
    prepared = it->second;
  } else {
    prepared = prepare_form(doc, form, font_cache);
    context.prepared.emplace(form, prepared);
  }
  if (!prepared || prepared->ops.ops.empty()) return {};
  FormInterpreter interp(doc, *prepared, page_number, font_cache, ctm, context, depth);
  return interp.run();
}

}  // namespace tarnwick::pdf::text
