// Text showing on pages and in Form XObjects, seen before the page passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/interpret/interpreter.hpp"
#include "interpret_fixtures.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::open_pdf;
using testing::text_pdf;

// 4: a font without widths, and none known by its name; 5: an image. F1 (object 3) has width 500 for
// printable codes and 250 for the space.
const std::vector<std::string> kObjects = {
    "<< /Type /Font /Subtype /Type1 /BaseFont /Optima-Italic >>",
    testing::image(1, 1)};
const std::string kResources =
    "<< /Font << /F1 3 0 R /F2 4 0 R >> /XObject << /Im0 5 0 R >> >>";

std::string dump(const std::vector<TextItem>& items) {
  std::string out;
  for (const TextItem& it : items) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s%s@%g,%g w%g s%g", out.empty() ? "" : " | ", it.text.c_str(),
                  it.x, it.y, it.width, it.font_size);
    out += buf;
  }
  return out;
}

PageContent raw(const std::string& content, bool invisible = false,
                std::vector<std::string> objects = kObjects,
                const std::string& resources = kResources) {
  auto pdf = open_pdf(text_pdf({{content, resources}}, objects));
  FontCache cache;
  auto r = detail::interpret_page_operators(
      *pdf.doc, ObjectKey{testing::page_object(objects.size(), 0), 0}, 1, cache, invisible);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : PageContent{};
}

TEST(TextShowing, Operators) {
  struct Case {
    std::string content, expected;
  };
  const std::string bt = "BT /F1 10 Tf 72 700 Td ";
  for (const Case& c : std::vector<Case>{
           {bt + "[(a) -150 (b)] TJ ET", "a b@72,700 w11.5 s10"},
           {bt + "[(a) -90 (b)] TJ ET", "ab@72,700 w10.9 s10"},
           {bt + "[(a) -400 (b)] TJ ET", "a b@72,700 w14 s10"},
           {bt + "[(a) -401 (b)] TJ ET", "a@72,700 w5 s10 | b@81.01,700 w5 s10"},
           {bt + "[(AB) -130 (C)] TJ ET", "ABC@72,700 w16.3 s10"},
           {bt + "[(AB) -170 (C)] TJ ET", "AB C@72,700 w16.7 s10"},
           {bt + "[(a ) -150 (b)] TJ [-500 (c)] TJ ET", "a b@72,700 w14 s10 | c@91,700 w5 s10"},
           {"BT /F2 10 Tf 72 700 Td [(a) -110 (b)] TJ [(c) -130 (d)] TJ ET",
            "ab@72,700 w0 s10 | c d@72,700 w0 s10"},
           {bt + "[-1000 -500] TJ (x) Tj ET", "x@87,700 w5 s10"},
           {bt + "[-250 (a)] TJ ET", "a@74.5,700 w5 s10"},
           {bt + "3 Tr (a) Tj 0 Tr (b) Tj ET", "b@77,700 w5 s10"},
           {"3 Tr " + bt + "(a) Tj ET", "a@72,700 w5 s10"},
           {bt + "( ) Tj (b) Tj ET", "b@74.5,700 w5 s10"},
           {bt + "(a) Tj (b) Tj ET", "a@72,700 w5 s10 | b@77,700 w5 s10"},
           // The font, its size and the leading set inside q ... Q end with it.
           {"BT /F1 10 Tf 14 TL 72 700 Td q /F2 20 Tf 30 TL Q (a) Tj T* (b) Tj ET",
            "a@72,700 w5 s10 | b@72,686 w5 s10"},
           // A quote moves to the next line and shows its string as Tj does: measured, and
           // the text after it starts where it ends.
           {"BT /F1 10 Tf 14 TL 72 700 Td (a) ' (b) Tj ET", "a@72,686 w5 s10 | b@77,686 w5 s10"},
           // aw ac string: the spacings are set, then the string shows as with "'".
           {"BT /F1 10 Tf 14 TL 72 700 Td 2 1 (a b) \" (c d) Tj ET",
            "a b@72,686 w16.5 s10 | c d@89.5,686 w16.5 s10"},
           {"BT /F1 10 Tf 14 TL 72 700 Td 1 (a) \" (b) Tj ET", "b@72,700 w5 s10"},
           {bt + "T* (a) Tj ET", "a@72,700 w5 s10"},
           {bt + "(a) Tj T* (b) Tj ET", "a@72,700 w5 s10 | b@72,688 w5 s10"},
           {bt + "( ) Tj T* (b) Tj T* (c) Tj ET", "b@72,700 w5 s10 | c@72,688 w5 s10"},
           {bt + "0 -14 TD T* (a) Tj ET", "a@72,672 w5 s10"},
           // The horizontal scaling stretches widths, spacings and array adjustments
           // along the line, not the type size; it is text state, kept through BT
           // and restored by Q; a value that is no number changes nothing.
           {bt + "50 Tz (a) Tj (b) Tj ET", "a@72,700 w2.5 s10 | b@74.5,700 w2.5 s10"},
           {bt + "200 Tz [(a) -1000 (b)] TJ ET", "a@72,700 w10 s10 | b@102,700 w10 s10"},
           {bt + "200 Tz 10 Tc (ab) Tj ET", "a@72,700 w10 s10 | b@102,700 w10 s10"},
           {"150 Tz " + bt + "(a) Tj ET BT /F1 10 Tf (b) Tj ET", "a@72,700 w7.5 s10 | b@0,0 w7.5 s10"},
           {"q 50 Tz Q " + bt + "(a) Tj (b) Tj ET", "a@72,700 w5 s10 | b@77,700 w5 s10"},
           {bt + "50 Tz /x Tz (a) Tj (b) Tj ET", "a@72,700 w2.5 s10 | b@74.5,700 w2.5 s10"},
           {bt + "5 20 Tf (a) Tj ET", "a@72,700 w10 s20"},
           {"BT /F1 10 Tf 0 1 -1 0 100 100 Tm (ab) Tj ET", "ab@100,100 w0 s10"},
           {"2 0 0 2 0 0 cm " + bt + "(a) Tj ET", "a@144,1400 w10 s20"},
           {"(a) Tj /F1 10 Tf (b) '", "b@0,0 w5 s10"},
           {"2 0 0 2 0 0 cm /x 0 0 1 0 0 cm " + bt + "(a) Tj ET", "a@144,1400 w10 s20"},
           {"/Im0 Do /Nope Do", ""},
       }) {
    EXPECT_EQ(dump(raw(c.content).items), c.expected) << c.content;
  }
}

TEST(TextShowing, FontsTakeTurnsWithTheirOwnEncodings) {
  const std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type1 /Encoding << /Differences [97 /X] >> >>",
      "<< /Type /Font /Subtype /Type1 >>"};
  PageContent page = raw("BT 10 TL /F1 10 Tf 72 700 Td (a) Tj T* /F2 10 Tf (a) Tj T* /F1 10 Tf "
                         "(a) Tj T* /F2 10 Tf (a) Tj ET",
                         false, objects, "<< /Font << /F1 4 0 R /F2 5 0 R >> >>");
  std::string texts;
  for (const TextItem& it : page.items) texts += it.text;
  EXPECT_EQ(texts, "XaXa");
}

TEST(TextShowing, InvisibleTextOnRequest) {
  const std::string content = "BT /F1 10 Tf 72 700 Td 3 Tr (a) Tj ET";
  EXPECT_EQ(dump(raw(content).items), "");
  EXPECT_EQ(dump(raw(content, true).items), "a@72,700 w5 s10");
}

TEST(TextShowing, StyleAndMarkedContentIds) {
  auto p = raw(
      "/P <</MCID 1>> BDC /Q <</MCID 3>> BDC BT /F1 10 Tf 72 700 Td (a) Tj ET EMC "
      "BT /F2 10 Tf (b) Tj ET /X BMC BT (c) Tj ET EMC EMC BT /F1 10 Tf (d) Tj ET");
  ASSERT_EQ(p.items.size(), 4u);
  EXPECT_EQ(p.items[0].mcid, 3);
  EXPECT_EQ(p.items[1].mcid, 1);
  EXPECT_EQ(p.items[2].mcid, 1);
  EXPECT_FALSE(p.items[3].mcid);
  EXPECT_EQ(p.items[0].font_name, "F1");
  EXPECT_TRUE(p.items[0].bold);
  EXPECT_FALSE(p.items[0].italic);
  EXPECT_TRUE(p.items[1].italic);
  EXPECT_EQ(p.items[0].height, p.items[0].font_size);
}

// Object 6 is a Form with `content`, fonts F1 (and `more_resources`), and
// the page draws it with "/Fm Do".
PageContent with_form(const std::string& content, const std::string& page_content = "/Fm Do",
                      const std::string& form_extra = "",
                      const std::string& form_resources = "/Font << /F1 3 0 R >>") {
  std::vector<std::string> objects = kObjects;
  objects.push_back(testing::stream(content, " /Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                             "/Resources << " +
                                                 form_resources + " /XObject << /Fm 6 0 R >> >> " +
                                                 form_extra));
  return raw(page_content, false, objects,
             "<< /Font << /F1 3 0 R >> /XObject << /Fm 6 0 R /Im0 5 0 R >> >>");
}

TEST(FormXObjects, TextTakesFormMatrixAndPageCtm) {
  auto p = with_form("BT /F1 12 Tf 72 700 Td (Hi) Tj ET",
                     "/P <</MCID 5>> BDC BT /F1 10 Tf 10 10 Td (p) Tj ET 1 0 0 1 0 -100 cm /Fm Do "
                     "EMC",
                     "/Matrix [1 0 0 1 100 0]");
  EXPECT_EQ(dump(p.items), "p@10,10 w5 s10 | Hi@172,600 w12 s12");
  EXPECT_EQ(p.items[0].mcid, 5);
  EXPECT_FALSE(p.items[1].mcid);
  EXPECT_EQ(dump(with_form("BT /F1 12 Tf (a) Tj ET", "/Fm Do", "/Matrix [1 0 0 1 100]").items),
            "a@0,0 w6 s12");
}

TEST(FormXObjects, Operators) {
  struct Case {
    std::string content, expected;
  };
  const std::string bt = "BT /F1 10 Tf ";
  for (const Case& c : std::vector<Case>{
           {bt + "1 g (a) Tj 0 g (b) Tj ET", "b@5,0 w5 s10"},
           {bt + "1 1 1 rg (a) Tj 0 g (b) Tj ET", "b@5,0 w5 s10"},
           {bt + "0 0 0 0 k (a) Tj 0 g (b) Tj ET", "b@5,0 w5 s10"},
           {bt + "/CS0 cs 1 1 1 sc (a) Tj 0 g (b) Tj ET", "b@5,0 w5 s10"},
           {bt + "0.95 g (a) Tj ET", "a@0,0 w5 s10"},
           {bt + "0.05 0.05 0.05 0.05 k (a) Tj ET", "a@0,0 w5 s10"},
           // The fill colour is saved and restored with the graphics state.
           {"q 1 g Q " + bt + "(a) Tj 0 g (b) Tj ET", "a@0,0 w5 s10 | b@5,0 w5 s10"},
           {"1 g q 0 g " + bt + "(a) Tj ET Q " + bt + "(b) Tj ET", "a@0,0 w5 s10"},
           {bt + "1 g [(a) -2000 (b)] TJ 0 g (c) Tj ET", "c@30,0 w5 s10"},
           {bt + "3 Tr (a) Tj ET", "a@0,0 w5 s10"},
           {"BT /F1 /x Tf (a) Tj ET", "a@0,0 w6 s12"},
           {bt + "10 20 Td (a) Tj 0 -14 Td (b) Tj ET", "a@10,20 w5 s10 | b@10,6 w5 s10"},
           // Leading and the next-line operators, as on a page.
           // With no leading set, T* stays on a line that shows nothing yet; after text
           // on it, the next line is 1.2 x the font size down.
           {bt + "10 20 Td (a) Tj T* (b) Tj ET", "a@10,20 w5 s10 | b@10,8 w5 s10"},
           {bt + "10 20 Td T* (b) Tj ET", "b@10,20 w5 s10"},
           {bt + "14 TL 10 20 Td T* (b) Tj ET", "b@10,6 w5 s10"},
           {bt + "10 20 Td 0 -14 TD T* (b) Tj ET", "b@10,-8 w5 s10"},
           {bt + "14 TL 10 20 Td (a) ' (b) Tj ET", "a@10,6 w5 s10 | b@15,6 w5 s10"},
           {bt + "14 TL 10 20 Td 2 1 (a) \" ET", "a@10,6 w5 s10"},
           // A hidden quoted string still moves the text position.
           {bt + "1 g 14 TL (a) ' 0 g (b) Tj ET", "b@5,-14 w5 s10"},
           // Right-to-left text shown by a quote operator turns to reading order as with Tj.
           {bt + "<FEFF05D005D105D2> Tj 14 TL <FEFF05D005D105D2> ' ET",
            "גבא@0,0 w0 s10 | גבא@0,-14 w0 s10"},
           {bt + "[(AB) -130 (C)] TJ ET", "AB C@0,0 w16.3 s10"},
           // Spacings move the glyphs as on a page, and part those they set far apart.
           {bt + "30 Tc (ab) Tj ET", "a@0,0 w5 s10 | b@35,0 w5 s10"},
           {bt + "50 Tz (a) Tj (b) Tj ET", "a@0,0 w2.5 s10 | b@2.5,0 w2.5 s10"},
           {"q 50 Tz Q " + bt + "(a) Tj (b) Tj ET", "a@0,0 w5 s10 | b@5,0 w5 s10"},
           {bt + "30 Tc [(ab) 3000 (c)] TJ ET", "a@0,0 w5 s10 | bc@35,0 w10 s10"},
           {"q 30 Tc 30 Tw Q " + bt + "(a b) Tj ET", "a b@0,0 w12.5 s10"},
           {bt + "14 TL q /F2 20 Tf 30 TL Q (a) Tj T* (b) Tj ET", "a@0,0 w5 s10 | b@0,-14 w5 s10"},
           {"2 0 0 2 0 0 cm /x 0 0 1 0 0 cm " + bt + "(a) Tj ET", "a@0,0 w0 s20"},
           {bt + "(a) Tj ET /Im0 Do", "a@0,0 w5 s10"},
       }) {
    EXPECT_EQ(dump(with_form(c.content).items), c.expected) << c.content;
  }
}

TEST(FormXObjects, PageWithInheritedResourcesDrawsItsForms) {
  // The page has no Resources of its own: fonts and XObjects come from its parent.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 /Resources << /Font << /F1 3 0 R >> "
      "/XObject << /Fm 6 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Optima >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
      testing::stream("BT /F1 10 Tf (p) Tj ET /Fm Do"),
      testing::stream("BT /F1 10 Tf 0 50 Td (f) Tj ET",
                      " /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 3 "
                      "0 R >> >>")};
  auto pdf = open_pdf(testing::make_pdf(objs));
  FontCache cache;
  auto r = detail::interpret_page_operators(*pdf.doc, ObjectKey{4, 0}, 1, cache, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(dump(r->items), "p@0,0 w0 s10 | f@0,50 w0 s10");
}

// A table drawn inside a Form: its rules and boxes are the page's, under
// the Form's matrix and the page's matrix at the "Do"; each Form builds its
// own paths.
TEST(FormXObjects, PathsJoinThePagesLists) {
  struct Case {
    std::string form, page, rects, segments;
  };
  for (const Case& c : std::vector<Case>{
           {"10 20 30 40 re f 0 0 m 100 0 l S", "1 0 0 1 5 5 cm /Fm Do", "(115 25 30 40)",
            "(105 5 205 5)"},
           // A fill made of a path, and the page's own rule beside the Form's.
           {"0 0 m 50 0 l 50 20 l 0 20 l f", "0 0 m 0 30 l S /Fm Do", "(100 0 50 20)",
            "(0 0 0 30)"},
           // A path left open at the "Do" does not run on into the Form.
           {"20 0 l S", "0 0 m /Fm Do 10 0 l S", "", "(0 0 10 0)"},
       }) {
    auto p = with_form(c.form, c.page, "/Matrix [1 0 0 1 100 0]");
    auto four = [](float a, float b, float w, float h) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "(%g %g %g %g)", a, b, w, h);
      return std::string(buf);
    };
    std::string rects;
    for (const PdfRect& r : p.rects) rects += four(r.x, r.y, r.width, r.height);
    std::string segments;
    for (const PdfSegment& s : p.segments) segments += four(s.x1, s.y1, s.x2, s.y2);
    EXPECT_EQ(rects, c.rects) << c.form;
    EXPECT_EQ(segments, c.segments) << c.form;
  }
}

TEST(FormXObjects, SelfDrawingFormRunsSixLevels) {
  auto p = with_form("BT /F1 10 Tf (s) Tj ET /Fm Do");
  EXPECT_EQ(p.items.size(), 6u);
}

TEST(FormXObjects, FontWrittenInPlaceHasNoWidths) {
  auto p = with_form("BT /F1 10 Tf (a) Tj ET", "/Fm Do", "",
                     "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
  EXPECT_EQ(dump(p.items), "a@0,0 w0 s10");
}

TEST(FormXObjects, UndecodableFormAddsNothing) {
  auto p = with_form("BT (open", "BT /F1 10 Tf (p) Tj ET /Fm Do");
  EXPECT_EQ(dump(p.items), "p@0,0 w5 s10");
}

}  // namespace
}  // namespace tarnwick::pdf::text
