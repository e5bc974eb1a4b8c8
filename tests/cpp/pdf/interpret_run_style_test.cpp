// The style a merged run keeps: that of most of its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item_fixtures.hpp"
#include "pdf/interpret/run_merge.hpp"

namespace tarnwick::pdf::text {
namespace {

TextItem run(std::string text, float x, float width, const char* face, bool bold = false) {
  TextItem it = pdf::testing::placed_item(std::move(text), x, 700, width, 10);
  it.base_font = face;
  it.bold = bold;
  return it;
}

TextItem merged(std::vector<TextItem> items) {
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segs;
  run_page_passes(items, rects, segs, 0, 1);
  EXPECT_EQ(items.size(), 1u);
  return items.empty() ? TextItem{} : items[0];
}

TEST(RunStyle, MergedRunTakesTheStyleOfMostOfItsText) {
  // A bold name at the start of a plain sentence does not make it bold.
  TextItem lead = merged({run("Jim", 100, 18, "Helvetica-Bold", true),
                          run(" is a senior consultant", 118, 110, "Helvetica")});
  EXPECT_EQ(lead.text, "Jim is a senior consultant");
  EXPECT_FALSE(lead.bold);
  EXPECT_EQ(lead.base_font, "Helvetica");
  // A code word before prose leaves the run in the prose face...
  TextItem code = merged({run("if", 100, 10, "CMTT9"), run(" statement on line 2", 110, 90, "Times")});
  EXPECT_EQ(code.base_font, "Times");
  // ...and a run that is mostly bold stays bold.
  TextItem title = merged({run("Chapter", 100, 40, "Helvetica-Bold", true),
                           run("1", 143, 5, "Helvetica")});
  EXPECT_TRUE(title.bold);
  EXPECT_EQ(title.base_font, "Helvetica-Bold");
}

TEST(RunStyle, RunOfWordsInTwoWeightsIsMarkedMixed) {
  // A bold lead-in and the sentence it opens: bold by most of its text, but
  // not wholly bold.
  TextItem lead = merged({run("Representation specialization:", 100, 120, "Times-Bold", true),
                          run(" In JavaScript", 220, 60, "Times")});
  EXPECT_TRUE(lead.bold);
  EXPECT_TRUE(lead.mixed_bold);
  EXPECT_FALSE(lead.mixed_italic);
  // Figures and leader dots in another weight leave a bold entry whole.
  TextItem entry = merged({run("Earned Income Credit", 100, 90, "Times-Bold", true),
                           run(" ... 24", 190, 30, "Times")});
  EXPECT_TRUE(entry.bold);
  EXPECT_FALSE(entry.mixed_bold);
  TextItem plain = merged({run("one face", 100, 40, "Times"), run(" only", 140, 25, "Times")});
  EXPECT_FALSE(plain.mixed_bold);
}

}  // namespace
}  // namespace tarnwick::pdf::text
