// Paths, marked content and the page limits of the page interpreter: the
// parts that need no string decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/interpret/interpreter.hpp"
#include "interpret_fixtures.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::open_pdf;
using testing::text_pdf;

Result<PageContent, PdfError> run_page(const std::string& content, bool invisible = false) {
  auto pdf = open_pdf(text_pdf({{content}}));
  FontCache cache;
  return interpret_page_content(*pdf.doc, ObjectKey{testing::page_object(0, 0), 0}, 1, cache,
                                invisible);
}

PageContent page(const std::string& content) {
  auto r = run_page(content);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : PageContent{};
}

std::string rects(const PageContent& p) {
  std::string out;
  for (const PdfRect& r : p.rects) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g %g %g %g)", r.x, r.y, r.width, r.height);
    out += buf;
  }
  return out;
}

std::string segments(const PageContent& p) {
  std::string out;
  for (const PdfSegment& s : p.segments) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g %g %g %g)", s.x1, s.y1, s.x2, s.y2);
    out += buf;
  }
  return out;
}

TEST(PagePaths, RectanglesFromFillsClipsAndRe) {
  struct Case {
    std::string content, expected;
  };
  const std::string square = "0 0 m 10 0 l 10 10 l 0 10 l ";
  for (const Case& c : std::vector<Case>{
           // "re" rectangles first, then the paths filled as rectangles beside them.
           {"5 5 20 30 re W n " + square + "f", "(5 5 20 30)(0 0 10 10)"},
           {square + "f", "(0 0 10 10)"},
           {square + "h f", "(0 0 10 10)"},
           {"0 0 m 1 0 l 1 1 l 0 1 l f", ""},
           {"0 0 m 1.01 0 l 1.01 1.01 l 0 1.01 l f", "(0 0 1.01 1.01)"},
           // A hairline filled as a path is a rule (a table's ruling), as
           // with "re"; a short one is a speck.
           {"0 0 m 200 0 l 200 0.5 l 0 0.5 l f*", "(0 0 200 0.5)"},
           {"0 0 m 0.5 0 l 0.5 12 l 0 12 l f", "(0 0 0.5 12)"},
           {"0 0 m 9 0 l 9 0.5 l 0 0.5 l f", ""},
           {"0 0 m 200 0 l 200 0 l 0 0 l f", ""},
           {"0 0 m 10 0.4 l 10 10 l 0 10 l f", "(0 0 10 10)"},
           {"0 0 m 10 0.5 l 10 10 l 0 10 l f", ""},
           {square + "20 20 m 30 20 l 30 30 l 20 30 l f", ""},
           {"1 0 0 -1 0 100 cm " + square + "f", "(0 100 10 -10)"},
           {"2 0 0 3 0 0 cm 1 1 2 2 re", "(2 3 4 6)"},
           // A quarter turn keeps the turned sides: the box spans its corners.
           {"0 1 -1 0 612 0 cm 10 20 30 40 re", "(552 10 40 30)"},
           {"0 -1 1 0 0 792 cm 10 20 30 40 re", "(20 752 40 30)"},
           // Four clips within 0.5 of each other collapse; the fill then wins.
           {"0 0 m 10 0 l 10 10 l 0 10 l W n 0.1 0 m 10.1 0 l 10.1 10 l 0.1 10 l W n "
            "0.2 0 m 10.2 0 l 10.2 10 l 0.2 10 l W n 0.3 0 m 10.3 0 l 10.3 10 l 0.3 10 l W n "
            "50 50 m 60 50 l 60 60 l 50 60 l f",
            "(50 50 10 10)"},
       }) {
    EXPECT_EQ(rects(page(c.content)), c.expected) << c.content;
  }
  std::string five;
  for (int i = 0; i < 5; ++i) {
    int x = i * 20;
    five += std::to_string(x) + " 0 m " + std::to_string(x + 10) + " 0 l " + std::to_string(x + 10) +
            " 10 l " + std::to_string(x) + " 10 l W n ";
  }
  // Four clips or more are the page's boxes, and what it fills beside them
  // (a table's rules drawn as filled paths) stays.
  EXPECT_EQ(rects(page(five + "100 100 m 110 100 l 110 110 l 100 110 l f")),
            "(0 0 10 10)(20 0 10 10)(40 0 10 10)(60 0 10 10)(80 0 10 10)(100 100 10 10)");
  EXPECT_EQ(rects(page(five)), "(0 0 10 10)(20 0 10 10)(40 0 10 10)(60 0 10 10)(80 0 10 10)");
}

TEST(PagePaths, StrokedSegments) {
  struct Case {
    std::string content, expected;
  };
  for (const Case& c : std::vector<Case>{
           {"0 0 m 30 40 l S", "(0 0 30 40)"},
           {"0 0 m 10 0 l 10 10 l 0 10 l s", "(0 0 10 0)(10 0 10 10)(10 10 0 10)(0 10 0 0)"},
           {"0 0 m 10 0 l 10 10 l 0 10 l h S", "(0 0 10 0)(10 0 10 10)(10 10 0 10)(0 10 0 0)"},
           {"0 0 m 1 0 l 1 1 l h 5 5 m 6 5 l 6 6 l h S",
            "(0 0 1 0)(1 0 1 1)(1 1 0 0)(5 5 6 5)(6 5 6 6)(6 6 5 5)"},
           {"10 0 l S 0 0 m 5 0 l n S", ""},
           {"q 1 0 0 1 100 0 cm 0 0 m 1 1 l Q S", "(0 0 1 1)"},
           {"1 0 0 1 10 20 cm 1 0 0 1 10 20 cm 0 0 m 1 1 l S", "(20 40 21 41)"},
           {"0 0 m 1 1 l 2 2 3 3 4 4 c S", "(0 0 1 1)"},
           // An outline that runs aslant for a rule's length is a figure's
           // shape: its straight sides rule nothing, its slanted ones stay.
           // A closed rectangle stroked with it keeps its four sides.
           {"0 0 m 100 0 l 100 50 l h S", "(100 50 0 0)"},
           {"0 0 m 100 0 l 100 50 l h 200 0 m 210 0 l 210 10 l 200 10 l h S",
            "(100 50 0 0)(200 0 210 0)(210 0 210 10)(210 10 200 10)(200 10 200 0)"},
           {"0 0 m 100 0 l 100 3 l S", "(0 0 100 0)(100 0 100 3)"},
           {"0 0 m 100 0 l 100 100 l 103 103 l S", "(0 0 100 0)(100 0 100 100)(100 100 103 103)"},
       }) {
    EXPECT_EQ(segments(page(c.content)), c.expected) << c.content;
  }
}

TEST(PageContentLimits, UndecodableContentIsAParseError) {
  auto r = run_page("BT (never closed");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PdfError::Kind::Parse);
  EXPECT_EQ(r.error().display(), "PDF parsing error: content ends inside a string");
}

TEST(PageContentLimits, MillionOperationsAreInterpretedOneMoreAreNot) {
  std::string ops = "0 0 m 10 10 l S\n";
  std::string fill;
  for (std::size_t i = 3; i < kMaxPageOperations; ++i) fill += "n\n";
  EXPECT_EQ(page(ops + fill).segments.size(), 1u);
  EXPECT_TRUE(page(ops + fill + "n\n").segments.empty());
}

TEST(PageContentLimits, CommentOpensNoString) {
  // A "(" in a comment opens no string.
  EXPECT_EQ(segments(page("% (comment\n0 0 m 1 1 l S")), "(0 0 1 1)");
}

TEST(PageMarkedContent, ActualTextReplacesItsSpan) {
  auto p = page(
      "/P << /MCID 7 >> BDC /Span << /ActualText (fi) >> BDC BT 1 0 0 1 72 700 Tm (x) Tj (y) Tj "
      "ET EMC EMC");
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(p.items[0].text, "fi");
  EXPECT_EQ(p.items[0].mcid, 7);
  EXPECT_FLOAT_EQ(p.items[0].x, 72.0f);
  EXPECT_FLOAT_EQ(p.items[0].y, 700.0f);
  EXPECT_FLOAT_EQ(p.items[0].font_size, 12.0f);
}

TEST(PageMarkedContent, ActualTextWithoutShowStandsAtItsStart) {
  auto p = page("BT 2 0 0 2 50 60 Tm /Span << /ActualText <FEFF00410042> /MCID 3 >> BDC EMC ET "
                "/Span << /ActualText (   ) >> BDC EMC EMC EMC");
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(p.items[0].text, "AB");
  EXPECT_EQ(p.items[0].mcid, 3);
  EXPECT_FLOAT_EQ(p.items[0].x, 50.0f);
  EXPECT_FLOAT_EQ(p.items[0].font_size, 24.0f);
  EXPECT_FLOAT_EQ(p.items[0].width, 0.0f);
}

TEST(PageMarkedContent, UnresolvedPropertiesStillPop) {
  // A property-list name gives no MCID; the EMC pops its entry, not the outer one.
  auto p = page("/P << /MCID 1 >> BDC /Span /Props BDC EMC /Span << /ActualText (z) >> BDC EMC EMC");
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(p.items[0].mcid, 1);
}

}  // namespace
}  // namespace tarnwick::pdf::text
