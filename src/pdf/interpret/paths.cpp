/*
 * Turns path operators into rectangles and line segments for a page. path_operator feeds each
 * operator to a PathBuilder, which gathers sides in open_ and moves them to finished_ when a
 * subpath is closed. Sides stay in operand coordinates until a painting or clipping operator
 * applies its matrix, while "re" is recorded at once and never enters those lists. Painting ends
 * by clearing the path; clipping leaves it for the operator that follows. Once the page's streams
 * have run, choose_rects decides which recorded rectangles count, moving the lists out, so it is
 * meant to run last and once.
 */
#include "pdf/interpret/paths.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/interpret/interpreter_util.hpp"
#include "pdf/interpret/params.hpp"

namespace tarnwick::pdf::text {

bool PathBuilder::differs(Point a, Point b) {
  return std::fabs(a.x - b.x) > 0.01f || std::fabs(a.y - b.y) > 0.01f;
}

// With a matrix of a=0, b=1, c=-1, d=0, e=100, f=0, the rectangle 10 20 30 5 has corners (80, 10)
// and (75, 40), so the box is x 75, y 10, width 5, height 30.
PdfRect PathBuilder::transform_rect(float x, float y, float w, float h, const Matrix& ctm) const {
  auto transform = [&](float px, float py) {
    return Point{ctm.a * px + ctm.c * py + ctm.e, ctm.b * px + ctm.d * py + ctm.f};
  };
  Point p = transform(x, y);
  // Under a quarter turn (a landscape page drawn turned) the extents come
  // from the turned sides: the box spans its two transformed corners.
  if (std::fabs(ctm.a) < kInterpret.quarter_turn_slack * std::fabs(ctm.b) &&
      std::fabs(ctm.d) < kInterpret.quarter_turn_slack * std::fabs(ctm.c)) {
    Point q = transform(x + w, y + h);
    return PdfRect{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x),
                   std::fabs(q.y - p.y), page_};
  }
  // Width and height keep the sign of the scale here: a matrix with d = -1 gives a height of 20 as
  // -20, measured from the transformed corner.
  return PdfRect{p.x, p.y, w * ctm.a, h * ctm.d, page_};
}

void PathBuilder::rect(float x, float y, float w, float h, const Matrix& ctm) {
  paths_.rect_ops.push_back(transform_rect(x, y, w, h, ctm));
}

void PathBuilder::move_to(float x, float y) {
  start_ = current_ = {x, y};
  has_current_ = true;
  subpath_open_ = true;
}

void PathBuilder::line_to(float x, float y) {
  // end_path clears has_current_, so a line with no "m" since the last painted path has no
  // starting point and is dropped.
  if (!has_current_) return;
  open_.push_back({current_.x, current_.y, x, y});
  current_ = {x, y};
}

void PathBuilder::close_subpath() {
  if (has_current_ && subpath_open_) {
    // A path that already returned to its start gets no extra side, since a fifth side would make
    // rectangle_of reject it.
    if (differs(current_, start_)) open_.push_back({current_.x, current_.y, start_.x, start_.y});
    current_ = start_;
  }
  if (!open_.empty()) {
    finished_.push_back(std::move(open_));
    open_.clear();
  }
}

// The closing side stays in open_, which stroke reads directly. The current point need not move,
// because stroke ends the path.
void PathBuilder::close_for_stroke() {
  if (has_current_ && subpath_open_ && differs(current_, start_)) {
    open_.push_back({current_.x, current_.y, start_.x, start_.y});
  }
}

void PathBuilder::end_path() {
  open_.clear();
  finished_.clear();
  subpath_open_ = false;
  start_ = current_;
  has_current_ = false;
}

void PathBuilder::stroke(const Matrix& ctm) {
  auto add = [&](const Segment& s) {
    paths_.segments.push_back(PdfSegment{ctm.a * s.x1 + ctm.c * s.y1 + ctm.e,
                                         ctm.b * s.x1 + ctm.d * s.y1 + ctm.f,
                                         ctm.a * s.x2 + ctm.c * s.y2 + ctm.e,
                                         ctm.b * s.x2 + ctm.d * s.y2 + ctm.f, page_});
  };
  // The straight sides of an outline that also runs aslant for a rule's
  // length (a figure's shape, a chart's area) rule nothing: only its
  // slanted sides are kept.
  auto slanted = [](const Segment& s) {
    const float dx = std::fabs(s.x2 - s.x1);
    const float dy = std::fabs(s.y2 - s.y1);
    // A horizontal or vertical side has a smaller extent of 0 and is never slanted; neither is a
    // side of no length.
    return std::min(dx, dy) > kInterpret.slant_share * std::max(dx, dy);
  };
  auto long_slant = [&](const Segment& s) {
    const float dx = s.x2 - s.x1;
    const float dy = s.y2 - s.y1;
    return slanted(s) && std::sqrt(dx * dx + dy * dy) >= kInterpret.hairline_rule_length;
  };
  auto add_subpath = [&](const std::vector<Segment>& sub) {
    // Judged for each subpath alone, so a slanted figure does not remove the straight rules of
    // another subpath painted with it.
    const bool shape = std::any_of(sub.begin(), sub.end(), long_slant);
    for (const Segment& s : sub) {
      if (!shape || slanted(s)) add(s);
    }
  };
  for (const auto& sub : finished_) add_subpath(sub);
  add_subpath(open_);
  end_path();
}

// Takes the bounds of the four sides and asks that each end lie within 0.5 of a bound on both
// axes. A diamond through (50, 0), (100, 10), (50, 20) and (0, 10) fails, as x = 50 is near
// neither 0 nor 100. Sizes are tested before the matrix applies, and `out` is set only on success.
bool PathBuilder::rectangle_of(const std::vector<Segment>& segs, const Matrix& ctm,
                               PdfRect& out) const {
  if (segs.size() != 4) return false;
  float minx = segs[0].x1, maxx = minx, miny = segs[0].y1, maxy = miny;
  for (const Segment& s : segs) {
    minx = std::min({minx, s.x1, s.x2});
    maxx = std::max({maxx, s.x1, s.x2});
    miny = std::min({miny, s.y1, s.y2});
    maxy = std::max({maxy, s.y1, s.y2});
  }
  auto near_x = [&](float x) { return std::fabs(x - minx) < 0.5f || std::fabs(x - maxx) < 0.5f; };
  auto near_y = [&](float y) { return std::fabs(y - miny) < 0.5f || std::fabs(y - maxy) < 0.5f; };
  for (const Segment& s : segs) {
    if (!near_x(s.x1) || !near_x(s.x2) || !near_y(s.y1) || !near_y(s.y2)) return false;
  }
  const float w = maxx - minx;
  const float h = maxy - miny;
  // A hairline filled as a path is a drawn rule, as the same bar drawn
  // with "re" is; a speck of a unit or less either way is nothing.
  const bool hairline = std::min(w, h) > 0.0f && std::max(w, h) >= kInterpret.hairline_rule_length;
  if (!(w > 1.0f && h > 1.0f) && !hairline) return false;
  out = transform_rect(minx, miny, w, h, ctm);
  return true;
}

void PathBuilder::fill(const Matrix& ctm) {
  // Filling closes an open subpath implicitly, so it is treated like those ended by "h".
  if (!open_.empty()) {
    finished_.push_back(std::move(open_));
    open_.clear();
  }
  for (auto& sub : finished_) {
    // Three sides such as (0,0) to (10,0) to (10,5) to (0,5) lack only the side back to (0,0),
    // which is added here. Three sides that already meet are a triangle and are skipped.
    if (sub.size() == 3) {
      Point end{sub[2].x2, sub[2].y2};
      Point begin{sub[0].x1, sub[0].y1};
      if (differs(end, begin)) sub.push_back({end.x, end.y, begin.x, begin.y});
      else continue;
    }
    PdfRect r;
    if (rectangle_of(sub, ctm, r)) paths_.filled.push_back(r);
  }
  end_path();
}

void PathBuilder::clip(const Matrix& ctm) {
  std::vector<Segment> cand;
  if (!open_.empty()) {
    // A copy, because the path must survive for the painting operator or "n" that comes after the
    // clip. Only one subpath is considered: the open one, else the last closed.
    cand = open_;
  } else if (!finished_.empty()) {
    cand = finished_.back();
  } else {
    return;
  }
  if (cand.size() == 3 && subpath_open_) {
    Point end{cand[2].x2, cand[2].y2};
    if (differs(end, start_)) cand.push_back({end.x, end.y, start_.x, start_.y});
  }
  PdfRect r;
  if (rectangle_of(cand, ctm, r)) paths_.clips.push_back(r);
}

bool path_operator(PathBuilder& path, std::uint32_t code, std::span<const Operand> args,
                   const ContentOps& ops, const Matrix& ctm) {
  const std::size_t n = args.size();
  // An operand that does not read as a number counts as 0. The cases check the operand count
  // before calling this.
  auto num = [&](std::size_t i) { return ops.number(args[i]).value_or(0.0f); };
  switch (code) {
    case op_code("re"):
      // With too few operands nothing is recorded, yet the result is still true: the operator was
      // recognised and the caller need not look further.
      if (n >= 4) path.rect(num(0), num(1), num(2), num(3), ctm);
      return true;
    case op_code("m"):
      if (n >= 2) path.move_to(num(0), num(1));
      return true;
    case op_code("l"):
      if (n >= 2) path.line_to(num(0), num(1));
      return true;
    case op_code("h"):
      path.close_subpath();
      return true;
    // The operators that both fill and stroke record their sides as segments only; nothing goes to
    // `filled`.
    case op_code("S"):
    case op_code("B"):
    case op_code("B*"):
      path.stroke(ctm);
      return true;
    case op_code("s"):
    case op_code("b"):
    case op_code("b*"):
      path.close_for_stroke();
      path.stroke(ctm);
      return true;
    case op_code("f"):
    case op_code("F"):
    case op_code("f*"):
      path.fill(ctm);
      return true;
    case op_code("n"):
      path.end_path();
      return true;
    case op_code("W"):
    case op_code("W*"):
      path.clip(ctm);
      return true;
    default:
      return false;
  }
}

std::vector<PdfRect> PagePaths::choose_rects() {
  // Rectangles drawn as paths and filled beside those of "re" (a page
  // that clips with "re" and fills its cells and rules as paths) count
  // as well.
  if (!rect_ops.empty()) {
    rect_ops.insert(rect_ops.end(), filled.begin(), filled.end());
    return std::move(rect_ops);
  }
  if (clips.size() >= 2) {
    // Sorting by page, then by position and size in half units, brings repeated clips next to each
    // other for the pass below.
    std::stable_sort(clips.begin(), clips.end(), [](const PdfRect& a, const PdfRect& b) {
      if (a.page != b.page) return a.page < b.page;
      auto key = [](const PdfRect& r) {
        return std::array<std::int32_t, 4>{
            detail::saturate_i32(r.x * 2.0f), detail::saturate_i32(r.y * 2.0f),
            detail::saturate_i32(r.width * 2.0f), detail::saturate_i32(r.height * 2.0f)};
      };
      return key(a) < key(b);
    });
    std::vector<PdfRect> kept;
    for (const PdfRect& r : clips) {
      if (!kept.empty()) {
        // Compared with the last clip kept, not the last one seen, so small steps do not add up:
        // of equal boxes at x 10, 10.4 and 10.8, the second is dropped and the third, 0.8 from the
        // first, stays.
        const PdfRect& last = kept.back();
        if (last.page == r.page && std::fabs(last.x - r.x) < 0.5f &&
            std::fabs(last.y - r.y) < 0.5f && std::fabs(last.width - r.width) < 0.5f &&
            std::fabs(last.height - r.height) < 0.5f) {
          continue;
        }
      }
      kept.push_back(r);
    }
    clips = std::move(kept);
  }
  // Without "re", four clips or more are the page's boxes (cells clipped
  // one by one), and the rectangles it fills are its rules and shading
  // beside them.
  if (clips.size() > 3) {
    clips.insert(clips.end(), filled.begin(), filled.end());
    return std::move(clips);
  }
  if (!filled.empty()) return std::move(filled);
  return std::move(clips);
}

}  // namespace tarnwick::pdf::text
