// The patch engine on arbitrary bytes: as a request for each request type, as
// a package patched with fixed requests, and as the text of a part for the
// preserving, raw and sheet-reference edits, so the scanners are reached
// without a valid archive too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "patch/drivers.hpp"
#include "patch/edits.hpp"
#include "patch/request.hpp"
#include "patch/xlsx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::patch;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  (void)parse_docx_patch(text);
  (void)parse_pptx_patch(text);
  (void)parse_xlsx_patch(text);
  (void)parse_ooxml_patch_request(text);

  static const DocxPatch docx = *parse_docx_patch(
      R"({"set_core_title":"T","scoped_replacements":[["all_text",["a","b<&",)"
      R"("all","whole_word_case_insensitive",true]],["body",["e","$0"]]]})");
  static const PptxPatch pptx =
      *parse_pptx_patch(R"({"scoped_replacements":[["all_text",["a","b","first","case_insensitive",true]]]})");
  static const XlsxPatch xlsx = *parse_xlsx_patch(
      R"({"rename_sheets":[["Sheet1","My Data"]],"scoped_replacements":[["all_text",["a","b",)"
      R"("all","exact",true]]]})");
  if (size >= 22) {
    (void)patch_docx(bytes, docx);
    (void)patch_pptx(bytes, pptx);
    (void)patch_xlsx(bytes, xlsx);
  }

  PartMap parts{{"word/document.xml", std::string(text)}, {"xl/workbook.xml", std::string(text)},
                {"xl/worksheets/sheet1.xml", std::string(text)}};
  PatchReport report;
  TextReplace r;
  r.from = "a";
  r.to = "x<y";
  r.match_policy = MatchPolicy::WholeWordCaseInsensitive;
  (void)replace_in_paragraphs(parts, {"word/document.xml"}, kDocxParagraph, kDocxText, r, report);
  (void)replace_in_part(parts, "word/document.xml", r, report);
  (void)rename_sheet(parts, {"a", "b c", true}, report);
  (void)rewrite_sheet_refs(text, "a", "b'c");
  return 0;
}
