// The CSV conversions that write straight from the records give the bytes
// of the IR they stand in for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
#include "csv/csv_document.hpp"

namespace tarnwick::csv {
namespace {

// The span only borrows the text, so the string behind it must outlive the call that uses it.
std::span<const std::byte> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

const std::vector<std::string> kInputs = {
    "",
    "\n\r\n",
    "a,b\n1,2\n",
    "a,b\n1,2,3\nx\n",                                // ragged: padded to the widest
    "x,=SUM(A1:A2), =1\n=,= \t,\"=1+1\"\n",           // formulas and non-formulas
    "\"q|\"\"uote\",\"line\r\nbreak\",a|b\rlast",     // pipes, quotes, CR and CRLF
    "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9,\x01\x1F\\\n",     // BOM, non-ASCII, control bytes
};

TEST(CsvStreaming, IrJsonIsThatOfTheDocument) {
  for (bool props : {false, true}) {
    for (const auto& input : kInputs) {
      CsvOptions options;
      options.include_document_properties = props;
      auto doc = csv_to_document(bytes_of(input), options);
      auto json = csv_tables_ir_json(bytes_of(input), options);
      // Both results must hold a value before they are dereferenced below.
      ASSERT_TRUE(doc && json) << input;
      EXPECT_EQ(*json, core::write_ir_json(*doc)) << input;
    }
  }
}

TEST(CsvStreaming, MarkdownIsThatOfTheDocument) {
  for (const auto& input : kInputs) {
    // The four low bits of variant drive the settings. Bit 3 sets both the properties and the
    // human style, so these two change together. Variant 10, for example, is 8 + 2: formulas,
    // properties and human style, without front matter or first-row header.
    for (int variant = 0; variant < 16; ++variant) {
      core::RenderSettings settings;
      settings.use_first_row_as_header = variant & 1;
      settings.include_formulas = variant & 2;
      settings.include_frontmatter = variant & 4;
      settings.include_document_properties = variant & 8;
      settings.markdown_style = variant & 8 ? core::MarkdownStyle::human : core::MarkdownStyle::compact;
      CsvOptions options;
      // Both sides need the flag: the conversion fills in the properties and the renderer prints
      // them.
      options.include_document_properties = settings.include_document_properties;
      auto doc = csv_to_document(bytes_of(input), options);
      auto md = csv_markdown(bytes_of(input), options, settings);
      ASSERT_TRUE(doc && md) << input;
      EXPECT_EQ(*md, core::render_document_markdown(*doc, settings)) << input << variant;
    }
  }
}

TEST(CsvStreaming, ErrorsAreThoseOfTheDocument) {
  CsvOptions strict;
  strict.flexible = false;
  // The first two inputs fail on invalid UTF-8, the second because a line end splits a two-byte
  // character. The third is valid text and fails only because strict mode wants equal field
  // counts.
  for (const auto& [input, options] : std::vector<std::pair<std::string, CsvOptions>>{
           {"a,b\nc,\xff\n", {}}, {"a,\xC3\n\xA9\n", {}}, {"a,b\nc\n", strict}}) {
    auto doc = csv_to_document(bytes_of(input), options);
    auto json = csv_tables_ir_json(bytes_of(input), options);
    auto md = csv_markdown(bytes_of(input), options, {});
    ASSERT_FALSE(doc || json || md) << input;
    // Comparing the displayed text also fixes the record, line and byte positions, so the direct
    // conversions must count them just as the document path does.
    EXPECT_EQ(json.error().display(), doc.error().display());
    EXPECT_EQ(md.error().display(), doc.error().display());
  }
}

TEST(CsvReader, FieldsSplittingAUtf8SequenceAreInvalid) {
  // Each field alone is invalid although the record's bytes together are not.
  auto doc = csv_to_document(bytes_of("\xC3,\xA9\n"), {});
  ASSERT_FALSE(doc);
  EXPECT_NE(doc.error().display().find("invalid UTF-8 in field 0"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::csv
