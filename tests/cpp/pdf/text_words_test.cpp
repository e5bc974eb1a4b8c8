// Words as a page shows them: where items join, where spaces fall, and the
// reading order of turned and right-to-left text, through the whole page
// interpretation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/text/interpreter.hpp"
#include "text_fixtures.hpp"

namespace tarnwick::pdf::text {
namespace {

using testing::open_pdf;
using testing::text_pdf;

// F1 (object 3) has width 500 for printable codes and 250 for the space.
std::vector<std::string> page_texts(const std::string& content,
                                    const std::vector<std::string>& objects = {},
                                    const std::string& resources = "<< /Font << /F1 3 0 R >> >>") {
  auto pdf = open_pdf(text_pdf({{content, resources}}, objects));
  FontCache cache;
  auto r = interpret_page_content(*pdf.doc, ObjectKey{testing::page_object(objects.size(), 0), 0},
                                  1, cache, false);
  EXPECT_TRUE(r) << r.error().display();
  std::vector<std::string> out;
  if (r) {
    for (const TextItem& it : r->items) out.push_back(it.text);
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(Words, JustifiedSpaceThenNextWordJoinsTheRun) {
  // "abcd " is widened to 177.5 by the word spacing, but its ink ends at 92.
  EXPECT_EQ(page_texts("BT /F1 10 Tf 155 Tw 72 700 Td (abcd ) Tj ET "
                       "BT /F1 10 Tf 0 Tw 97 700 Td (efghijk) Tj ET"),
            Texts{"abcd efghijk"});
}

}  // namespace
}  // namespace tarnwick::pdf::text
