#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/bars.hpp"
#include "pdf/markdown/to_markdown.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using text::TextItemKind;

text::TextItem of_kind(text::TextItem it, TextItemKind kind) {
  it.kind = kind;
  return it;
}

std::string run(std::vector<text::TextItem> items, const MarkdownOptions& options = {},
                const StructRoleMap* roles = nullptr, std::vector<text::PdfRect> rects = {}) {
  return to_markdown(std::move(items), options, rects, {}, {}, roles, {});
}

TEST(ToMarkdown, NothingToWrite) {
  text::PdfRect r{0, 0, 100, 100, 1};
  EXPECT_EQ(run({}, {}, nullptr, {r}), "");
  EXPECT_EQ(run({of_kind(item("https://example.com", 0, 0, 50), TextItemKind::Link)}), "");
}

TEST(ToMarkdown, ImagePlaceholders) {
  std::vector<text::TextItem> images{
      of_kind(item("[Image: chart]", 0, 500, 0, 10, 1), TextItemKind::Image),
      of_kind(item("[Image: ", 0, 500, 0, 10, 2), TextItemKind::Image),
      of_kind(item("photo", 0, 400, 0, 10, 2), TextItemKind::Image),
  };
  EXPECT_EQ(run(images),
            "<!-- Page 1 -->\n\n![Image: chart](image)\n\n<!-- Page 2 -->\n\n![Image: [Image: "
            "](image)\n\n![Image: photo](image)\n");
  MarkdownOptions off;
  off.image_placeholders = false;
  EXPECT_EQ(run(images, off), "");
}

TEST(ToMarkdown, FormFieldsAreText) {
  auto field = of_kind(item("Jane Doe", 72, 700, 48), TextItemKind::FormField);
  EXPECT_EQ(run({field}), "<!-- Page 1 -->\n\nJane Doe\n");
}

TEST(ToMarkdown, TagsTrustedFromHalfTheItems) {
  StructRoleMap roles;
  roles[1][0] = StructRole::standard(StructRole::Kind::H1);
  roles[1][1] = StructRole::standard(StructRole::Kind::P);
  auto heading = item("Tagged heading text", 72, 700, 114);
  heading.mcid = 0;
  auto body = item("plain body words", 72, 650, 96);
  body.mcid = 1;
  EXPECT_EQ(run({heading, body}, {}, &roles),
            "<!-- Page 1 -->\n\n# Tagged heading text\n\nplain body words\n");
  // Two of five items matched: the tags are not used.
  auto untagged = item("more body words", 72, 600, 90);
  auto untagged2 = item("still more words", 72, 550, 96);
  auto untagged3 = item("the last words", 72, 500, 84);
  std::string md = run({heading, body, untagged, untagged2, untagged3}, {}, &roles);
  EXPECT_EQ(md.find("# Tagged"), std::string::npos) << md;
}

TEST(ToMarkdown, FontSizeStats) {
  std::vector<text::TextItem> items;
  for (float s : {10.0f, 10.0f, 10.0f, 12.0f, 12.0f, 12.0f, 8.0f, 8.0f, 8.0f, 8.0f}) {
    items.push_back(item("x", 0, 0, 5, s));
  }
  FontSizeStats stats = compute_font_size_stats(items);
  EXPECT_FLOAT_EQ(stats.body_size, 10.0f);
  EXPECT_EQ(stats.histogram.size(), 2u);
  EXPECT_FLOAT_EQ(compute_font_size_stats({}).body_size, 12.0f);
  std::vector<text::TextItem> small{item("x", 0, 0, 5, 8.5f)};
  EXPECT_FLOAT_EQ(compute_font_size_stats(small).body_size, 12.0f);
  // Many short entries of an index in 9 pt against fewer lines of prose in
  // 12 pt: the body is the prose's size, the size of most text.
  std::vector<text::TextItem> index_and_prose;
  for (int k = 0; k < 40; ++k) index_and_prose.push_back(item("term, 12", 0, 0, 30, 9.0f));
  for (int k = 0; k < 10; ++k) {
    index_and_prose.push_back(item("A line of running prose that fills the page", 0, 0, 300, 12.0f));
  }
  EXPECT_FLOAT_EQ(compute_font_size_stats(index_and_prose).body_size, 12.0f);
}

TEST(ToMarkdown, TwoRowsOfLabelsAndValuesAreALineEach) {
  // An invoice's two label-value rows under a paragraph: a line each, the
  // labels no headings, bold or ending in a colon alike.
  for (bool bold : {true, false}) {
    std::vector<text::TextItem> items{
        item("Thank you for your order. The items below were shipped today.", 72, 730, 300),
        testing::styled(item("Invoice number:", 72, 700, 70), bold, false),
        item("INV-2024-001", 200, 700, 60),
        testing::styled(item("Due date:", 72, 686, 45), bold, false),
        item("12 March 2024", 200, 686, 60),
        item("Please pay by bank transfer to the account shown on the back.", 72, 656, 300)};
    const std::string md = run(items);
    const std::string label = bold ? "**Invoice number:**" : "Invoice number:";
    const std::string due = bold ? "**Due date:**" : "Due date:";
    EXPECT_NE(md.find(label + " INV-2024-001\n\n" + due + " 12 March 2024\n"), std::string::npos)
        << md;
    EXPECT_EQ(md.find("#"), std::string::npos) << md;
  }
}

TEST(ToMarkdown, TitleOverATableThatHoldsAllTheTextIsAHeading) {
  // A price list whose table takes all the page's text but its title: the
  // table's lines are the page's body size, and the larger title stands out.
  std::vector<text::TextItem> items{item("Wine by the glass", 100, 740, 160, 16)};
  float y = 700;
  for (const char* section : {"Whites", "Reds", "Roses"}) {
    items.push_back(item(section, 100, y, 60));
    items.push_back(item("12.5 cl", 400, y, 30));
    y -= 16;
    for (const char* area : {"Coast of the river", "Valley of the lake"}) {
      items.push_back(item(area, 100, y, 90));
      y -= 16;
      items.push_back(item("Estate of the hill 2016", 100, y, 110));
      items.push_back(item("9 EUR", 400, y, 30));
      y -= 16;
    }
  }
  const std::string md = run(items);
  EXPECT_NE(md.find("# Wine by the glass\n"), std::string::npos) << md;
  EXPECT_NE(md.find("|Estate of the hill 2016|9 EUR|"), std::string::npos) << md;
}

TEST(ToMarkdown, ItemsHeldPageByPageReadAsOneList) {
  // The runs extraction keeps: a run a page (one page split over two), then
  // a run of form-field values of several pages, with and without a box to
  // place them by. The Markdown is that of the one list.
  for (float box : {0.0f, 12.0f}) {
    auto field = [&](std::string text, float x, float y, std::uint32_t page) {
      text::TextItem f = of_kind(item(std::move(text), x, y, 60, 0, page), TextItemKind::FormField);
      f.height = box;
      return f;
    };
    std::vector<std::vector<text::TextItem>> runs{
        {item("A title on page one", 72, 720, 150, 16, 1), item("Name:", 72, 690, 40, 10, 1),
         item("the body of the first page", 72, 670, 180, 10, 1)},
        {item("second page, first part", 72, 700, 160, 10, 2)},
        {item("second page, second part", 72, 688, 170, 10, 2)},
        {item("a line on page three", 72, 700, 140, 10, 3)},
        {field("Ada", 120, 688, 1), field("Signed", 300, 600, 3), field("Yes", 300, 690, 2)}};
    std::vector<text::TextItem> all;
    for (const auto& r : runs) all.insert(all.end(), r.begin(), r.end());
    EXPECT_EQ(to_markdown_document(std::move(runs), {}, {}, {}, {}, nullptr, {}).markdown,
              to_markdown_document(std::move(all), {}, {}, {}, {}, nullptr, {}).markdown)
        << "box " << box;
  }
}

TEST(ToMarkdown, PackedPagesOfALongDocumentReadAsHeld) {
  // Forty pages under one running head, enough lines for the pages to wait
  // packed: the runs as the extraction packs them give the Markdown of the
  // runs held, and the running head is written once.
  std::vector<std::vector<text::TextItem>> runs;
  for (std::uint32_t page = 1; page <= 40; ++page) {
    std::vector<text::TextItem> run{item("Annual report of the society", 72, 760, 200, 9, page)};
    for (int k = 0; k < 30; ++k) {
      const float y = 720.0f - 14.0f * static_cast<float>(k);
      run.push_back(item("line " + std::to_string(k) + " of page " + std::to_string(page) + " of the text", 72,
                         y, 220, 10, page));
    }
    runs.push_back(std::move(run));
  }
  std::vector<text::PackedItems> packed;
  for (const auto& run : runs) packed.emplace_back(run);
  const std::string held = to_markdown_document(runs, {}, {}, {}, {}, nullptr, {}).markdown;
  EXPECT_EQ(to_markdown_document(std::move(packed), {}, {}, {}, {}, nullptr, {}).markdown, held);
  std::size_t heads = 0;
  for (std::size_t at = held.find("Annual report"); at != std::string::npos;
       at = held.find("Annual report", at + 1)) {
    ++heads;
  }
  EXPECT_EQ(heads, 1u);
  EXPECT_NE(held.find("line 29 of page 40 of the text"), std::string::npos);
}

TEST(ToMarkdown, RightToLeftParagraphsAreNoTable) {
  // Three justified Hebrew paragraphs whose words are items of their own,
  // spread by wide word spaces: running text, never the cells of a table.
  std::vector<text::TextItem> items;
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 27; };
  float y = 750;
  for (int p = 0; p < 3; ++p, y -= 10) {
    for (int l = 0; l < 10; ++l, y -= 13) {
      std::vector<std::string> words;
      float letters = 0;
      while (true) {
        const std::size_t n = 2 + next() % 5;
        if (5.0f * (letters + n) + 3.0f * words.size() > 300) break;
        std::string w;
        for (std::size_t k = 0; k < n; ++k) {
          w += '\xD7';
          w += static_cast<char>(0x90 + next());
        }
        words.push_back(w);
        letters += n;
      }
      const float gap = l == 9 ? 3.0f : (300 - 5.0f * letters) / (words.size() - 1);
      float x = 400;
      for (const auto& w : words) {
        const float width = 5.0f * static_cast<float>(w.size() / 2);
        x -= width;
        items.push_back(item(w, x, y, width));
        x -= gap;
      }
    }
  }
  const std::string md = run(items);
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
}

TEST(ToMarkdown, MarkerOffsetsOnlyForRealMarkers) {
  std::vector<text::TextItem> items{item("<!-- Page 9 -->", 72, 700, 90),
                                    item("second page text", 72, 700, 96, 10, 2)};
  MarkdownDocument doc = to_markdown_document(items, {}, {}, {}, {}, nullptr, {});
  EXPECT_EQ(doc.markdown,
            "<!-- Page 1 -->\n\n<!-- Page 9 -->\n\n<!-- Page 2 -->\n\nsecond page text\n");
  EXPECT_EQ(doc.page_marker_offsets, (std::vector<std::size_t>{0, 34}));
}

TEST(ToMarkdown, BoxGridSplitPageMergedTopToBottom) {
  // Six clusters of 30 touching boxes, three on each side of the page, side
  // by side in pairs: the page is read as two column ranges whose lines are
  // merged by height, each column jump starting a paragraph.
  std::vector<text::PdfRect> rects;
  for (float left : {50.0f, 350.0f}) {
    for (float bottom : {600.0f, 400.0f, 200.0f}) {
      for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 6; ++r) {
          rects.push_back({left + 10.0f * static_cast<float>(c),
                           bottom + 10.0f * static_cast<float>(r), 10, 10, 1});
        }
      }
    }
  }
  std::vector<text::TextItem> items{
      item("Left one words", 60, 700, 84),   item("Right one words", 360, 702, 90),
      item("Left two words", 60, 500, 84),   item("Right two words", 360, 505, 90),
      item("Left three words", 60, 300, 96), item("Right three words", 360, 290, 102)};
  EXPECT_EQ(run(items, {}, nullptr, rects),
            "<!-- Page 1 -->\n\nRight one words\n\nLeft one words\n\nRight two words\n\nLeft two "
            "words\n\nLeft three words\n\nRight three words\n");
  rects.resize(59);  // too few boxes for the split
  EXPECT_NE(run(items, {}, nullptr, rects).substr(0, 34), "<!-- Page 1 -->\n\nRight one words\n\n");
}


TEST(ToMarkdown, SmallSquaresDrawnBeforeLinesAreTheirBullets) {
  // Three lines each opened by a filled square 4 units on a side, 3 units
  // above the baseline and 6 left of the words: a list. A square as large as
  // the type (a check box), or one amid a line's words, is none.
  std::vector<text::TextItem> items{
      item("Apples are red", 90, 700, 70), item("Pears are green", 90, 686, 75),
      item("Plums are blue", 90, 672, 70), item("Tick the box", 90, 640, 60),
      item("words and more words", 90, 620, 100)};
  std::vector<text::PdfRect> rects{{80, 701, 4, 4, 1}, {80, 687, 4, 4, 1}, {80, 673, 4, 4, 1},
                                   {78, 639, 10, 10, 1}, {120, 621, 4, 4, 1}};
  EXPECT_EQ(run(items, {}, nullptr, rects),
            "<!-- Page 1 -->\n\n- Apples are red\n- Pears are green\n- Plums are blue\n\n"
            "Tick the box\n\nwords and more words\n");
}


TEST(ToMarkdown, ShortLineAloneOnABarHeadsWhatFollows) {
  // A report's section title set on a band far wider than itself, between
  // lines of text at their own pitch: the bar sets it apart as a heading.
  // A band that hugs its line (a highlight), bands touching one another
  // (a striped table's rows), a band holding a second line, or no band at
  // all leave the line in the paragraph.
  std::vector<text::TextItem> items{item("Report covering the week of the tenth", 72, 700, 200),
                                    item("Crime Complaints", 250, 688, 80),
                                    item("Murder rates fell in the city again", 72, 676, 190)};
  const std::string heading =
      "<!-- Page 1 -->\n\nReport covering the week of the tenth\n\n## Crime Complaints\n\n"
      "Murder rates fell in the city again\n";
  const std::string joined =
      "<!-- Page 1 -->\n\nReport covering the week of the tenth Crime Complaints Murder rates "
      "fell in the city again\n";
  const text::PdfRect bar{60, 685, 480, 13.5f, 1};
  struct Case {
    const char* what;
    std::vector<text::PdfRect> rects;
    bool heads;
  };
  const Case cases[] = {
      {"no band", {}, false},
      {"a band across the page", {bar}, true},
      {"a band drawn upside down", {{540, 698.5f, -480, -13.5f, 1}}, true},
      {"a highlight hugging the line", {{249, 685, 83, 13.5f, 1}}, false},
      {"a band touching the band under it", {bar, {60, 671.5f, 480, 13.5f, 1}}, false},
      {"a band taller than three lines of the type", {{60, 660, 480, 40, 1}}, false},
      {"a band of another page", {{60, 685, 480, 13.5f, 2}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(items, {}, nullptr, c.rects), c.heads ? heading : joined) << c.what;
  }
  // A label on a box in a figure, a band narrower than a third of the
  // page's text: no heading (though it stands apart from the text).
  std::vector<text::TextItem> label = items;
  label[0] = item("Report covering the week of the tenth and of the eleventh day", 72, 700, 400);
  label[1] = item("Keyway", 250, 688, 36);
  const std::string md = run(label, {}, nullptr, {{245, 685, 72, 13.5f, 1}});
  EXPECT_EQ(md.find("#"), std::string::npos) << md;
  // A second line on the band: neither is set apart.
  std::vector<text::TextItem> shared = items;
  shared.push_back(item("Week to date", 420, 688, 60));
  EXPECT_EQ(run(shared, {}, nullptr, {bar}).find("#"), std::string::npos);
}

TEST(ToMarkdown, LinesAloneOnManyBarsBesideMuchText) {
  // A row of 400 narrow bars on one baseline, each holding a short line,
  // beside a line of 100000 pieces in the same band: every short line
  // stands alone on its bar, except those sharing theirs with text of
  // another line (a piece of the long line reaching into one bar, a second
  // line in another), and finding so takes no time for each bar over each
  // piece.
  std::vector<text::PdfRect> rects;
  std::vector<text::TextLine> lines;
  std::vector<text::TextItem> long_line;
  for (int k = 0; k < 100000; ++k) {
    long_line.push_back(item("w", -2.0e6f + 10.0f * static_cast<float>(k), 688, 5));
  }
  long_line.push_back(item("w", 47, 688, 8));  // into bar 1
  lines.push_back(testing::line(std::move(long_line)));
  for (int b = 0; b < 400; ++b) {
    const float x = 50.0f * static_cast<float>(b);
    rects.push_back({x, 685, 45, 13.5f, 1});
    lines.push_back(testing::line({item("A", x + 5, 688, 6)}));
  }
  lines.push_back(testing::line({item("B", 50 * 7 + 25, 688.5f, 6)}));  // a second line on bar 7
  const std::vector<BarLine> alone = lines_alone_on_bars(rects, 1, lines, {});
  ASSERT_EQ(alone.size(), 398u);
  EXPECT_EQ(alone[0].left, 5.0f);
  EXPECT_EQ(alone[1].left, 105.0f);  // the long line reaches into bar 1
  EXPECT_TRUE(std::none_of(alone.begin(), alone.end(), [](const BarLine& b) { return b.left == 355.0f; }));
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
