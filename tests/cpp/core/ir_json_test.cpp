/*
 * Compares the exact output of the IR's JSON writer, from single floats and strings up to whole
 * documents of each kind. Member order, the lack of spaces, and null as against empty values are
 * all fixed by the expected texts. The sheets, slides and sections arrays appear for each kind,
 * while a pdf member follows them only in the Pdf documents.
 */
#include "core/ir_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ir_builders.hpp"

namespace tarnwick::core {
namespace {

using namespace testing;

std::string float_form(float v) {
  std::string out;
  append_json_float(out, v);
  return out;
}

TEST(IrJson, FloatForm) {
  struct Case {
    float value;
    const char* want;
  };
  // Whole values get ".0", and minus zero keeps its sign. 1e-6 and 1e12 are still written plainly,
  // 1e-7 and 1.5e13 with exponents. 123456789012 keeps only the digits a float needs, 12345679,
  // padded with zeros. NaN and the infinities become null, as JSON has no such numbers.
  const Case cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {0.95f, "0.95"},
      {12.5f, "12.5"},
      {1200.0f, "1200.0"},
      {1e-6f, "0.000001"},
      {1.25e-6f, "0.00000125"},
      {1e-7f, "1e-7"},
      {1.5e13f, "1.5e+13"},
      {1e12f, "1000000000000.0"},
      {123456789012.0f, "123456790000.0"},
      {-2.5f, "-2.5"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-45f, "1e-45"},
      {0.1f, "0.1"},  // shortest for the float, not the double 0.10000000149011612
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_form(c.value), c.want) << c.want;
}

TEST(IrJson, StringEscaping) {
  std::string out;
  // Control characters get the short escapes where JSON has them and four-digit hex escapes
  // otherwise; 0x7f, the slash and UTF-8 bytes pass unchanged. The space after \x1f stops that
  // escape from taking the "de" of "del" as digits.
  append_json_string(out, "q\"b\\t\tu\x01 n\n r\r b\b f\f z\x1f del\x7f /\xc3\xa9");
  EXPECT_EQ(out, "\"q\\\"b\\\\t\\tu\\u0001 n\\n r\\r b\\b f\\f z\\u001f del\x7f /\xc3\xa9\"");
  out.clear();
  // The length is given because the leading NUL would otherwise end the literal at zero
  // characters.
  append_json_string(out, std::string("\0x", 2));
  EXPECT_EQ(out, "\"\\u0000x\"");
}

TEST(IrJson, DocxDocument) {
  IrTable table{std::nullopt, {"Col1", "Col2"}, {{cell("a"), IrCell{}}}, true};
  DocumentIr doc = body(
      {para({IrInline{"a"}, link("b", "https://x.test/", "rId5"), link("", "t")}), table,
       IrSeparator{}},
      {IrComment{"c7", "Ann", "Fix"}});
  // A paragraph or table is an object with one key naming its type, a separator a bare string. A
  // cell without paragraphs gives an empty content array, and a link without a rel_id gives null.
  EXPECT_EQ(write_ir_json(doc),
            R"({"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[{"name":"body","blocks":[)"
            R"({"Paragraph":{"inlines":[{"Text":"a"},{"Link":{"display":"b","target":"https://x.test/","rel_id":"rId5"}},)"
            R"({"Link":{"display":"","target":"t","rel_id":null}}]}},)"
            R"({"Table":{"caption":null,"headers":["Col1","Col2"],"rows":[[{"content":[{"inlines":[{"Text":"a"}]}]},{"content":[]}]],"synthetic_headers":true}},)"
            R"("Separator"],"comments":[{"id":"c7","author":"Ann","text":"Fix"}]}]})");
  EXPECT_EQ(write_ir_json(docx({})),
            R"({"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":[]})");
}

TEST(IrJson, PropertiesAreWrittenInKeyOrder) {
  DocumentIr doc = docx({});
  // Properties that are present but empty give three empty objects, whereas absent ones give null.
  doc.properties = IrProperties{};
  EXPECT_EQ(write_ir_json(doc), R"({"kind":"Docx","properties":{"core":{},"app":{},"custom":{}},)"
                                R"("sheets":[],"slides":[],"sections":[]})");
  // "title" goes in before "creator", but the output is sorted by key.
  doc.properties->core["title"] = "T";
  doc.properties->core["creator"] = "Me";
  doc.properties->core["title"] = "T2";  // a later insertion replaces the value
  doc.properties->custom["Client"] = "A\"CME";
  EXPECT_EQ(write_ir_json(doc),
            R"({"kind":"Docx","properties":{"core":{"creator":"Me","title":"T2"},"app":{},)"
            R"("custom":{"Client":"A\"CME"}},"sheets":[],"slides":[],"sections":[]})");
}

TEST(IrJson, SlidesKeepAbsentAndEmptyNotesApart) {
  // Absent notes are written as null, notes that exist without paragraphs as an empty array.
  IrSlide absent{1, std::nullopt, {}, std::nullopt, {}};
  IrSlide empty{2, "T", {para("T")}, std::vector<IrParagraph>{}, {}};
  // The slide number is 2^64 - 1, the largest unsigned 64-bit value. It must come out digit for
  // digit, which a signed type or a double couldn't hold.
  IrSlide some{18446744073709551615ull, std::nullopt, {}, std::vector<IrParagraph>{para("n")},
               {IrComment{"1", "", "x"}}};
  EXPECT_EQ(write_ir_json(pptx({absent, empty, some})),
            R"({"kind":"Pptx","properties":null,"sheets":[],"slides":[)"
            R"({"number":1,"title":null,"blocks":[],"notes":null,"comments":[]},)"
            R"({"number":2,"title":"T","blocks":[{"Paragraph":{"inlines":[{"Text":"T"}]}}],"notes":[],"comments":[]},)"
            R"({"number":18446744073709551615,"title":null,"blocks":[],"notes":[{"inlines":[{"Text":"n"}]}],)"
            R"("comments":[{"id":"1","author":"","text":"x"}]}],"sections":[]})");
}

TEST(IrJson, PdfDocumentHasPdfMember) {
  // The page count and 4294967296, which is 2^32, don't fit in 32 bits, so a narrower type on the
  // way would show here.
  PdfDiagnostics diag{PdfClassification::Mixed, 0.95f, 5000000000ull, {2, 4294967296ull}, true};
  std::string json = write_ir_json(pdf({IrPdfPage{1, "# T\n"}}, diag));
  EXPECT_EQ(json,
            R"({"kind":"Pdf","properties":null,"sheets":[],"slides":[],"sections":[],"pdf":{"pages":[)"
            R"({"number":1,"markdown":"# T\n"}],"diagnostics":{"classification":"Mixed","confidence":0.95,)"
            R"("page_count":5000000000,"pages_needing_ocr":[2,4294967296],"has_encoding_issues":true}}})");
  PdfDiagnostics nan{PdfClassification::Scanned, std::nanf(""), 0, {}, false};
  EXPECT_EQ(write_ir_json(pdf({}, nan)),
            R"({"kind":"Pdf","properties":null,"sheets":[],"slides":[],"sections":[],"pdf":{"pages":[],)"
            R"("diagnostics":{"classification":"Scanned","confidence":null,"page_count":0,)"
            R"("pages_needing_ocr":[],"has_encoding_issues":false}}})");
}

TEST(IrJson, DiagnosticsMemberJoinsAnObjectBeingWritten) {
  std::string out = "{";
  // The caller writes the outer braces and the writer only adds members. has_member records that
  // one exists, and the comma before "fonts" comes from key(), not from the caller.
  JsonObjectWriter w{out};
  write_pdf_diagnostics_json(w, PdfDiagnostics{});
  EXPECT_TRUE(w.has_member);
  w.key("fonts");
  out += "[]}";
  EXPECT_EQ(out,
            R"({"diagnostics":{"classification":"TextBased","confidence":0.0,"page_count":0,)"
            R"("pages_needing_ocr":[],"has_encoding_issues":false},"fonts":[]})");
}

TEST(IrJson, SheetsAndCsvPlaceholder) {
  EXPECT_EQ(write_ir_json(csv_placeholder_document()),
            R"({"kind":"Xlsx","properties":null,"sheets":[{"name":"Sheet1","tables":[],"formulas":[],)"
            R"("hyperlinks":[]}],"slides":[],"sections":[]})");
  IrSheet sheet{"S", {IrTable{"Cap", {}, {}, false}}, {IrFormula{"B2", "=A1"}}, {link("h", "t")}};
  EXPECT_EQ(write_ir_json(xlsx({sheet})),
            R"({"kind":"Xlsx","properties":null,"sheets":[{"name":"S","tables":[{"caption":"Cap",)"
            R"("headers":[],"rows":[],"synthetic_headers":false}],"formulas":[{"cell_ref":"B2","formula":"=A1"}],)"
            R"("hyperlinks":[{"display":"h","target":"t","rel_id":null}]}],"slides":[],"sections":[]})");
}

}  // namespace
}  // namespace tarnwick::core
