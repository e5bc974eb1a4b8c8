// The vector graphics a page keeps for table detection: the rectangles of
// "re", rectangles filled or clipped as four-sided paths, and stroked
// segments. The page's content and the Form XObjects it draws (a table drawn
// inside a form: its rules are the form's paths) record into one set of
// lists; each content stream builds its paths on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pdf/interpret/content_ops.hpp"
#include "pdf/interpret/item_text.hpp"
#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// What the paths of one page left.
struct PagePaths {
  std::vector<PdfRect> rect_ops;  // every "re"
  std::vector<PdfRect> filled;    // filled four-sided paths
  std::vector<PdfRect> clips;     // four-sided clipping paths
  std::vector<PdfSegment> segments;

  // The page's rectangles, chosen at its end; empties the three lists.
  std::vector<PdfRect> choose_rects();
};

// The path under construction in one content stream, in operand
// coordinates; painted, clipped and "re" shapes go to `paths`, transformed
// by the matrix given with the operator.
class PathBuilder {
 public:
  PathBuilder(PagePaths& paths, std::uint32_t page) : paths_(paths), page_(page) {}

  void rect(float x, float y, float w, float h, const Matrix& ctm);
  void move_to(float x, float y);
  void line_to(float x, float y);
  void close_subpath();                 // "h"
  void close_for_stroke();              // the closing of "s", "b", "b*"
  void stroke(const Matrix& ctm);       // "S", "B", "B*" (after the closing above: "s", "b")
  void fill(const Matrix& ctm);         // "f", "F", "f*"
  void clip(const Matrix& ctm);         // "W", "W*"
  void end_path();                      // "n"

 private:
  struct Segment {
    float x1, y1, x2, y2;
  };
  struct Point {
    float x = 0.0f, y = 0.0f;
  };
  static bool differs(Point a, Point b);
  PdfRect transform_rect(float x, float y, float w, float h, const Matrix& ctm) const;
  bool rectangle_of(const std::vector<Segment>& segs, const Matrix& ctm, PdfRect& out) const;

  PagePaths& paths_;
  std::uint32_t page_;
  std::vector<Segment> open_;
  std::vector<std::vector<Segment>> finished_;
  Point start_, current_;
  bool has_current_ = false;
  bool subpath_open_ = false;
};

// Runs `code` on `path` when it is a path operator ("re", "m", "l", "h",
// painting, clipping) with enough operands, under `ctm`; `ops` reads the
// operands. False for any other operator.
bool path_operator(PathBuilder& path, std::uint32_t code, std::span<const Operand> args,
                   const ContentOps& ops, const Matrix& ctm);

}  // namespace tarnwick::pdf::text
