/*
 * Pins the JSON text that write_docling_json gives for small IR documents. Some tests compare the
 * whole output, others search it for fragments, so member order and spacing count in both.
 * References such as "#/texts/3" are positions in the texts, groups and tables arrays, so the
 * expected numbers follow the order in which the writer adds items, and one more item shifts those
 * after it. kFurniture, kTail and text_item supply repeated pieces of the expected text.
 */
#include "core/docling.hpp"

#include <gtest/gtest.h>

#include "ir_builders.hpp"

namespace tarnwick::core {
namespace {

using namespace testing;

// The furniture member without children, with no comma on either side. It fits only documents
// without page headers or footers, since these add references here.
const std::string kFurniture =
    R"("furniture":{"self_ref":"#/furniture","children":[],"content_layer":"furniture","name":"_root_","label":"unspecified"})";
// The last brace closes the whole document, so this goes at the very end of an expected text. It
// fits only documents without tables and pages.
const std::string kTail = R"("pictures":[],"tables":[],"key_value_items":[],"pages":{}})";

// Pastes its arguments in unescaped and uses `text` for both "orig" and "text", so a caller must
// pass text that needs no escaping or is already escaped. `i` must be the item's position in the
// texts array.
std::string text_item(int i, const std::string& parent, const std::string& label,
                      const std::string& text, const std::string& layer = "body") {
  return R"({"self_ref":"#/texts/)" + std::to_string(i) + R"(","parent":{"$ref":")" + parent +
         R"("},"children":[],"content_layer":")" + layer + R"(","label":")" + label +
         R"(","prov":[],"orig":")" + text + R"(","text":")" + text + R"("})";
}

TEST(Docling, DocxParagraph) {
  EXPECT_EQ(
      write_docling_json(body({para("Hello")})),
      R"({"schema_name":"DoclingDocument","version":"1.9.0","name":"document","furniture":{"self_ref":"#/furniture","children":[],"content_layer":"furniture","name":"_root_","label":"unspecified"},"body":{"self_ref":"#/body","children":[{"$ref":"#/texts/0"}],"content_layer":"body","name":"_root_","label":"unspecified"},"groups":[],"texts":[{"self_ref":"#/texts/0","parent":{"$ref":"#/body"},"children":[],"content_layer":"body","label":"paragraph","prov":[],"orig":"Hello","text":"Hello"}],"pictures":[],"tables":[],"key_value_items":[],"pages":{}})");
}

TEST(Docling, CsvPlaceholder) {
  EXPECT_EQ(
      write_docling_json(csv_placeholder_document()),
      R"({"schema_name":"DoclingDocument","version":"1.9.0","name":"spreadsheet","furniture":{"self_ref":"#/furniture","children":[],"content_layer":"furniture","name":"_root_","label":"unspecified"},"body":{"self_ref":"#/body","children":[{"$ref":"#/groups/0"}],"content_layer":"body","name":"_root_","label":"unspecified"},"groups":[{"self_ref":"#/groups/0","parent":{"$ref":"#/body"},"children":[],"content_layer":"body","name":"Sheet1","label":"section"}],"texts":[],"pictures":[],"tables":[],"key_value_items":[],"pages":{}})");
}

TEST(Docling, PdfPagesKeyedAsStrings) {
  std::vector<IrPdfPage> pages;
  for (std::uint64_t n = 1; n <= 12; ++n) pages.push_back(IrPdfPage{n, n == 2 ? "" : "p"});
  std::string json = write_docling_json(pdf(pages));
  std::string want_pages = R"("pages":{)";
  // The keys are in string order, not numeric: "10" to "12" come before "2".
  for (int n : {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}) {
    if (n != 1) want_pages += ",";
    want_pages += "\"" + std::to_string(n) + R"(":{"size":{"width":0.0,"height":0.0},"page_no":)" +
                  std::to_string(n) + "}";
  }
  // want_pages stops after the last page's own brace; the two added here close the pages object
  // and the document, so pages must be the last member.
  EXPECT_NE(json.find(want_pages + "}}"), std::string::npos) << json;
  // The empty page 2 has its page entry but no text item: 11 texts.
  EXPECT_NE(json.find(R"("self_ref":"#/texts/10")"), std::string::npos);
  EXPECT_EQ(json.find(R"("self_ref":"#/texts/11")"), std::string::npos);
  // No PDF part: an empty document.
  DocumentIr none;
  none.kind = IrKind::Pdf;
  EXPECT_EQ(write_docling_json(none),
            R"({"schema_name":"DoclingDocument","version":"1.9.0","name":"document",)" + kFurniture +
                R"(,"body":{"self_ref":"#/body","children":[],"content_layer":"body","name":"_root_","label":"unspecified"},"groups":[],"texts":[],)" +
                kTail);
}

TEST(Docling, Tables) {
  // Headers alone make no cells: table_cells is empty and num_rows 0, while num_cols still counts
  // the three headers.
  IrTable headers_only{std::nullopt, {"A", "B", "C"}, {}, false};
  // The second row has three cells under two headers. num_cols stays 2, yet the extra empty cell
  // is still written, at column offsets 2 to 3. The synthetic headers give no cells; data row 0 is
  // flagged as the column header instead.
  IrTable ragged{"Cap", {"Col1", "Col2"}, {{cell("a"), cell({para("b1"), para({link("", "t")})})},
                                           {cell("c"), cell("d"), IrCell{}}}, true};
  std::string json = write_docling_json(body({headers_only, ragged}));
  EXPECT_NE(json.find(R"("body":{"self_ref":"#/body","children":[{"$ref":"#/tables/0"},{"$ref":"#/texts/0"},{"$ref":"#/tables/1"}])"),
            std::string::npos) << json;
  EXPECT_NE(json.find(R"("data":{"table_cells":[],"num_rows":0,"num_cols":3}})"), std::string::npos);
  // End offsets are exclusive: the cell at row 1, column 2 runs from 1 to 2 and from 2 to 3.
  // `text` goes in unescaped.
  auto cell_json = [](int r, int c, const std::string& text) {
    return R"({"row_span":1,"col_span":1,"start_row_offset_idx":)" + std::to_string(r) +
           R"(,"end_row_offset_idx":)" + std::to_string(r + 1) + R"(,"start_col_offset_idx":)" +
           std::to_string(c) + R"(,"end_col_offset_idx":)" + std::to_string(c + 1) +
           R"(,"text":")" + text + R"(","column_header":)" + (r == 0 ? "true" : "false") +
           R"(,"row_header":false,"row_section":false})";
  };
  // The two paragraphs of the second cell are joined by a line break, and the link without display
  // text falls back to its target "t".
  std::string want_table =
      R"({"self_ref":"#/tables/1","parent":{"$ref":"#/body"},"children":[],"content_layer":"body","label":"table","prov":[],"data":{"table_cells":[)" +
      cell_json(0, 0, "a") + "," + cell_json(0, 1, "b1\\nt") + "," + cell_json(1, 0, "c") + "," +
      cell_json(1, 1, "d") + "," + cell_json(1, 2, "") +
      R"(],"num_rows":2,"num_cols":2},"captions":[{"$ref":"#/texts/0"}]})";
  EXPECT_NE(json.find(want_table), std::string::npos) << json;
  EXPECT_NE(json.find(text_item(0, "#/body", "caption", "Cap")), std::string::npos);
}

TEST(Docling, DocxSectionsAndComments) {
  // Texts are numbered in section order: header 0, body 1 and 2, body comments 3 and 4, footnote
  // 5, footer 6. Header and footer hang under furniture, comments and footnotes under groups of
  // their own. The header's separator gives no item, and its comment is dropped.
  DocumentIr doc = docx({
      IrSection{"header1", {para("H"), IrSeparator{}}, {IrComment{"c1", "X", "dropped"}}},
      IrSection{"body", {para(""), para({IrInline{"a"}, link("b", "u"), link("", "v")})},
                {IrComment{"c7", "Ann", "Fix this"}, IrComment{"c8", "", "alone"}}},
      IrSection{"footnotes", {para("n")}, {}},
      IrSection{"footer2", {para("F")}, {}},
  });
  std::string json = write_docling_json(doc);
  // The empty paragraph still gets an item, and the inlines "a", "b" and the target "v" run
  // together as "abv". A comment with an empty author is written without the "Ann: " kind of
  // prefix.
  std::string want =
      R"({"schema_name":"DoclingDocument","version":"1.9.0","name":"document",)"
      R"("furniture":{"self_ref":"#/furniture","children":[{"$ref":"#/texts/0"},{"$ref":"#/texts/6"}],"content_layer":"furniture","name":"_root_","label":"unspecified"},)"
      R"("body":{"self_ref":"#/body","children":[{"$ref":"#/texts/1"},{"$ref":"#/texts/2"},{"$ref":"#/groups/0"},{"$ref":"#/groups/1"}],"content_layer":"body","name":"_root_","label":"unspecified"},)"
      R"("groups":[{"self_ref":"#/groups/0","parent":{"$ref":"#/body"},"children":[{"$ref":"#/texts/3"},{"$ref":"#/texts/4"}],"content_layer":"body","name":"comments","label":"section"},)"
      R"({"self_ref":"#/groups/1","parent":{"$ref":"#/body"},"children":[{"$ref":"#/texts/5"}],"content_layer":"body","name":"footnotes","label":"section"}],)"
      R"("texts":[)" +
      text_item(0, "#/furniture", "page_header", "H", "furniture") + "," +
      text_item(1, "#/body", "paragraph", "") + "," + text_item(2, "#/body", "paragraph", "abv") +
      "," + text_item(3, "#/groups/0", "footnote", "Ann: Fix this") + "," +
      text_item(4, "#/groups/0", "footnote", "alone") + "," +
      text_item(5, "#/groups/1", "paragraph", "n") + "," +
      text_item(6, "#/furniture", "page_footer", "F", "furniture") + "]," + kTail;
  EXPECT_EQ(json, want);
}

TEST(Docling, SlidesAndSheets) {
  // The title becomes an item of its own even though the first paragraph repeats it, so "Intro"
  // appears twice. Notes follow as text items, and the comments go to a nested group listed last
  // among the slide's children.
  IrSlide slide{3, "Intro", {para("Intro")}, std::vector<IrParagraph>{para("note")},
                {IrComment{"1", "Bo", "c"}}};
  // Without a title the group is named by the number alone. The slide still gets a page entry,
  // keyed by its number 4 and not by its position.
  IrSlide untitled{4, std::nullopt, {}, std::nullopt, {}};
  std::string json = write_docling_json(pptx({slide, untitled}));
  EXPECT_NE(json.find(R"("name":"presentation")"), std::string::npos);
  EXPECT_NE(json.find(R"({"self_ref":"#/groups/0","parent":{"$ref":"#/body"},"children":[{"$ref":"#/texts/0"},{"$ref":"#/texts/1"},{"$ref":"#/texts/2"},{"$ref":"#/groups/1"}],"content_layer":"body","name":"Slide 3 - Intro","label":"section"})"),
            std::string::npos) << json;
  EXPECT_NE(json.find(R"("name":"Slide 4","label":"section")"), std::string::npos);
  EXPECT_NE(json.find(text_item(0, "#/groups/0", "title", "Intro") + "," +
                      text_item(1, "#/groups/0", "paragraph", "Intro") + "," +
                      text_item(2, "#/groups/0", "text", "note") + "," +
                      text_item(3, "#/groups/1", "footnote", "Bo: c")),
            std::string::npos) << json;
  EXPECT_NE(json.find(R"("pages":{"3":{"size":{"width":0.0,"height":0.0},"page_no":3},"4":{)"),
            std::string::npos);

  // The formula keeps its own equals sign, hence "A1 = =B1". A link without display text shows
  // only its target, and one with both empty gives no item: the "]" right after text 2 proves
  // that.
  IrSheet sheet{"S", {}, {IrFormula{"A1", "=B1"}},
                {link("Home", "https://h/"), link("", "https://t/"), link("", "")}};
  json = write_docling_json(xlsx({sheet}));
  EXPECT_NE(json.find(R"("texts":[)" + text_item(0, "#/groups/0", "text", "A1 = =B1") + "," +
                      text_item(1, "#/groups/0", "text", "Home (https://h/)") + "," +
                      text_item(2, "#/groups/0", "text", "https://t/") + "]"),
            std::string::npos) << json;
}

}  // namespace
}  // namespace tarnwick::core
