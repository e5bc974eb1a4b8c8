// Text that tables take stays in the output, on its own page: tables that
// fill whole pages keep their rows under their own page's marker, and a
// ruled grid that is no table gives its text back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/to_markdown.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;

// Each item and segment carries its own page number, so one of these can gather a document of
// several pages.
struct Page {
  std::vector<text::TextItem> items;
  std::vector<text::PdfSegment> segments;
};

// A ruled grid on `page` with one row per entry of `rows`; rows are 20, 25,
// 30, ... high so that the rules are not evenly spaced.
void ruled_table(Page& out, std::uint32_t page, const std::vector<std::vector<std::string>>& rows) {
  // The first row sets the column count. Rows must not be empty, and each row needs at least that
  // many cells, since they are indexed unchecked.
  const std::size_t cols = rows[0].size();
  const float left = 100.0f;
  const float col_width = 150.0f;
  const float right = left + col_width * static_cast<float>(cols);
  float top = 700.0f;
  // Edges run from top to bottom, one more than there are rows: three rows give 700, 680, 655 and
  // 625.
  std::vector<float> edges{top};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float height = 20.0f + 5.0f * static_cast<float>(r);
    for (std::size_t c = 0; c < cols; ++c) {
      // Text starts 5 inside its cell and is 40 wide, so it stays clear of the next rule 150 away.
      // The first row's text stands at 700 - 20 + 6 = 686.
      out.items.push_back(item(rows[r][c], left + 5.0f + col_width * static_cast<float>(c),
                               top - height + 6.0f, 40.0f, 10.0f, page));
    }
    top -= height;
    edges.push_back(top);
  }
  for (float y : edges) out.segments.push_back({left, y, right, y, page});
  // Counting up to and including cols draws the closing rule on the right: two columns give x =
  // 100, 250 and 400.
  for (std::size_t c = 0; c <= cols; ++c) {
    const float x = left + col_width * static_cast<float>(c);
    out.segments.push_back({x, edges.back(), x, edges.front(), page});
  }
}

// The Markdown of each page, cut at the page markers.
std::vector<std::string> pages_of(const std::string& md) {
  // Anything before the first marker is left out, so text that lost its page would be missing from
  // the result.
  std::vector<std::string> pages;
  std::size_t pos = 0;
  while ((pos = md.find("<!-- Page ", pos)) != std::string::npos) {
    std::size_t end = md.find("<!-- Page ", pos + 1);
    pages.push_back(md.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    // Stepping one past the marker's start makes the next search find the following marker instead
    // of this one again.
    pos = pos + 1;
  }
  return pages;
}

// Page 2 has the same two columns as page 1 but starts straight with data, which makes it a likely
// continuation; its rows must still appear under its own marker.
TEST(TableText, EveryPageKeepsItsOwnRows) {
  Page doc;
  ruled_table(doc, 1, {{"Name", "Qty"}, {"Apple", "3"}, {"Pear", "5"}});
  // Goes on without a repeated header.
  ruled_table(doc, 2, {{"Plum", "7"}, {"Fig", "9"}, {"Kiwi", "11"}});
  // Another table alone on its page, of another shape.
  ruled_table(doc, 3, {{"Code", "Region", "Total"}, {"A1", "North", "12"}, {"B2", "South", "14"}});
  doc.items.push_back(item("Closing words of the report", 72, 700, 160, 10, 4));

  const std::string md = to_markdown(doc.items, {}, {}, doc.segments, {}, nullptr, {});
  const auto pages = pages_of(md);
  ASSERT_EQ(pages.size(), 4u) << md;
  const std::vector<std::vector<std::string>> expected{
      {"<!-- Page 1 -->", "|Name|Qty|", "|Apple|3|", "|Pear|5|"},
      {"<!-- Page 2 -->", "|Plum|7|", "|Fig|9|", "|Kiwi|11|"},
      {"<!-- Page 3 -->", "|Code|Region|Total|", "|A1|North|12|", "|B2|South|14|"},
      {"<!-- Page 4 -->", "Closing words of the report"}};
  for (std::size_t p = 0; p < expected.size(); ++p) {
    // Searching the page's own piece, not the whole output, catches a row that survived but moved
    // to another page.
    for (const auto& text : expected[p]) {
      EXPECT_NE(pages[p].find(text), std::string::npos) << "page " << p + 1 << ": " << text << "\n"
                                                        << md;
    }
  }
}

// No prose stands on either page, so the markers must come from the tables themselves. Numbering
// starts at 2, as the items do.
TEST(TableText, BlocksAloneGetTheirMarkers) {
  Page doc;
  ruled_table(doc, 2, {{"Name", "Qty"}, {"Apple", "3"}, {"Pear", "5"}});
  ruled_table(doc, 3, {{"Plum", "7"}, {"Fig", "9"}, {"Kiwi", "11"}});
  const std::string md = to_markdown(doc.items, {}, {}, doc.segments, {}, nullptr, {});
  const auto pages = pages_of(md);
  ASSERT_EQ(pages.size(), 2u) << md;
  // rfind from position 0 can match just at the start, so this is a test for a prefix.
  EXPECT_EQ(pages[0].rfind("<!-- Page 2 -->", 0), 0u) << md;
  EXPECT_NE(pages[0].find("|Pear|5|"), std::string::npos) << md;
  EXPECT_EQ(pages[1].rfind("<!-- Page 3 -->", 0), 0u) << md;
  EXPECT_NE(pages[1].find("|Kiwi|11|"), std::string::npos) << md;
}

// The rules form a full grid, but each row is a numbered note cut in two by a column rule. The
// halves must come back side by side with a space between them.
TEST(TableText, RuledGridOfNotesKeepsItsText) {
  Page doc;
  doc.items.push_back(item("Results of the survey", 72, 740, 120));
  ruled_table(doc, 1,
              {{"(1) First", "note text"}, {"(2) Second", "note text"}, {"(3) Third", "note text"}});
  const std::string md = to_markdown(doc.items, {}, {}, doc.segments, {}, nullptr, {});
  for (const char* note : {"(1) First note text", "(2) Second note text", "(3) Third note text"}) {
    EXPECT_NE(md.find(note), std::string::npos) << note << "\n" << md;
  }
}

// Markers at 108 and texts at 144 line up like two columns, which could pass for a table. The
// entry without a marker is the wrapped second line of item 3.
TEST(TableText, HangingIndentListIsAList) {
  std::vector<text::TextItem> items{
      item("The limitations are based on the following four categories of conduct:", 72, 700,
           400, 12)};
  const char* entries[][2] = {{"1.", "Transitory communications;"},
                              {"2.", "System caching;"},
                              {"3.", "Storage of information on systems or networks at direction"},
                              {"", "of users; and"},
                              {"4.", "Information location tools."}};
  float y = 672;
  for (const auto& [marker, text] : entries) {
    if (*marker) items.push_back(item(marker, 108, y, 9, 12));
    items.push_back(item(text, 144, y, 6.0f * static_cast<float>(std::string(text).size()), 12));
    y -= 14;
  }
  items.push_back(item("New section 512 also includes special rules for schools.", 72, 580, 330, 12));
  const std::string md = to_markdown(items, {}, {}, {}, {}, nullptr, {});
  // A single bar anywhere would mean that table rows were written.
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
  for (const char* line : {"\n1. Transitory communications;", "\n2. System caching;",
                           "\n4. Information location tools."}) {
    // The leading newline in each expected string makes the marker open its line, with its text
    // following on that line.
    EXPECT_NE(md.find(line), std::string::npos) << line << "\n" << md;
  }
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
