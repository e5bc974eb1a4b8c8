/*
 * Pins down how the Markdown converter classifies single lines: section numbers, list markers,
 * trailing prepositions, captions and heading levels. The first four tests are tables of plain
 * strings, each row naming its text when it fails. The heading tests build lines from the `item`
 * and `line` fixtures instead, since that decision draws on font size and on the structure role
 * found through an item's page and marked-content id. No state passes between tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "markdown_fixtures.hpp"
#include "pdf/markdown/classify.hpp"

namespace tarnwick::pdf::markdown {
namespace {

using testing::item;
using testing::line;

TEST(SectionNumberAt, LevelsOfFiguresJoinedByFullStops) {
  struct Case {
    const char* text;
    // Counts a closing full stop as part of the number: "2.1.7." gives 6, "1.2" gives 3.
    std::size_t length;
    std::size_t levels;
    // Digits in the longest figure, so 3 for "123.4".
    std::size_t widest;
    bool section;  // opens_with_section_number
  };
  // Scanning stops where no figure follows a full stop: "1.2.a Foo" keeps "1.2." (length 4, two
  // levels) and "1..2 Foo" keeps only "1.". To open a section the number needs two levels or more
  // and a capitalised word after it, so "4. Results", "2.2 results" and a bare "1.2" all fail.
  const Case cases[] = {
      {"5.1 Hyper Parameters", 3, 2, 1, true}, {"2.1.7. Verifying", 6, 3, 1, true},
      {"4. Results", 2, 1, 1, false},          {"2.2 results", 3, 2, 1, false},
      {"123.4 Notes", 5, 2, 3, true},          {"1.a Foo", 2, 1, 1, false},
      {"1.2.a Foo", 4, 2, 1, false},           {"1..2 Foo", 2, 1, 1, false},
      {"1.2", 3, 2, 1, false},                 {"Notes", 0, 0, 0, false},
      {"", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SectionNumber n = section_number_at(c.text);
    EXPECT_EQ(n.length, c.length);
    EXPECT_EQ(n.levels, c.levels);
    EXPECT_EQ(n.widest, c.widest);
    EXPECT_EQ(opens_with_section_number(c.text), c.section);
  }
}

TEST(IsListItem, Table) {
  // A bullet glyph may touch its text ("•item") but a hyphen needs a space, and a marker with no
  // text after it is no item. Decimals such as "3.5 kg" pass too, so a true result alone does not
  // prove a list.
  const std::pair<const char*, bool> cases[] = {
      {"1. Introduction", true}, {"12) Step", true},  {"a) first", true},   {"B. second", true},
      {"(iv)", false},           {"(i) one", true},   {"2024 report", false}, {"3.5 kg", true},
      {".5 mg", true},           {"-item", false},    {"a", false},         {"- item", true},
      {"* item", true},          {"• item", true},    {"  ◦ nested", true}, {"•item", true},
      {"●Tax law", true},        {"•••", false},      {"•", false},         {"-item", false},
      {"Plain text", false},     {"", false},
      // Pointers, squares and check marks mark items as well.
      {"\u25BA Security fundamentals", true}, {"\u25AAitem", true},
      {"\u2713 \u00C9valuation", true},       {"\u25BA", false},
      {"\u25BA\u25BA", false},
      // Numbers in brackets label references and numbered items.
      {"[1] Hu W., Barkana", true}, {"[12] Dodelson S.", true}, {"(12) Step", true},
      {"[a] note", false},          {"[1234] x", false},        {"[1]", false},
      // Roman numerals and letters in parentheses, before any case.
      {"(ii) beliefs about", true}, {"(iv) the role", true},     {"(XII) Costs", true},
      {"(ab) x", false},            {"(Iv) x", false},           {"(iiiii) x", false},
      // Squares and blocks; a symbol font's private bullet code.
      // An item's number has at most three figures: a year opens a date.
      {"100. Last item", true}, {"2020.01 - 2020.05", false}, {"1999) x", false},
      {"■ EQUAL access", true}, {"█ Access to content", true},
      {" Item text", true},    {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_list_item(text), expected) << text;
}

TEST(EndsOnPreposition, Table) {
  // The closing word needs another before it, so "in" alone fails. Articles count as well ("This
  // is a"), but a capital "A" does not, as it may be a label.
  const std::pair<const char*, bool> cases[] = {
      {"Transfers of Rights in", true}, {"The information in", true}, {"This is a", true},
      {"Annexe A", false},              {"Motion Pictures", false},   {"in", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ends_on_preposition(text), expected) << text;
}

TEST(IsCaption, Table) {
  // The keyword matches in either case and after leading spaces, but a label has to follow: a
  // number, "(a)", "#2" or a colon. "Fig.4" fails for want of the space, "[표] 비교" for want of a
  // number.
  const std::pair<const char*, bool> cases[] = {
      {"Figure 3: Results", true}, {"FIGURE (a)", true},       {"Table #2", true},
      {"Fig. 4", true},            {"Fonte: IBGE", true},      {"source: survey data", true},
      {"  Gráfico 2", true},       {"Figure shows", false},    {"Tables of contents", false},
      {"Fig.4", false},            {"figure", false},          {"Notes", false},
      {"[표 1] 개정전·후 비교", true}, {"<그림 2> 추이", true},   {"[표] 비교", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_caption(text), expected) << text;
}

TEST(HeadingLevel, FromSizes) {
  // Sizes run from largest to smallest, and a size's position gives its level: 24 is level 1, 14
  // is level 3.
  const std::vector<float> three{24, 18, 14};
  const std::vector<float> four{24, 18, 14, 12};
  auto at = [](float size) { return line({item("Heading", 0, 0, 40, size)}); };
  using R = std::pair<bool, int>;
  EXPECT_EQ(heading_level(at(14), three, 3, nullptr, 10), R(true, 3));
  // 16 matches no listed size but is larger than the smallest, so it takes the level after the
  // three listed; 13 lies below them all and is no heading.
  EXPECT_EQ(heading_level(at(16), three, 3, nullptr, 10), R(true, 4));
  EXPECT_EQ(heading_level(at(13), three, 3, nullptr, 10).first, false);
  // With four sizes listed, an unmatched 20 still gets 4, not 5.
  EXPECT_EQ(heading_level(at(20), four, 4, nullptr, 10), R(true, 4));
  // A small difference from a listed size still matches it: 24.3 counts as 24.
  EXPECT_EQ(heading_level(at(24.3f), four, 4, nullptr, 10), R(true, 1));
  // Without heading sizes the ratio alone decides.
  EXPECT_EQ(heading_level(at(20), {}, 0, nullptr, 10), R(true, 1));
  // Ratios to the 10-point body: 1.5 gives level 2, 1.25 level 3, 1.2 level 4, and 1.19 none.
  EXPECT_EQ(heading_level(at(15), {}, 0, nullptr, 10), R(true, 2));
  EXPECT_EQ(heading_level(at(12.5f), {}, 0, nullptr, 10), R(true, 3));
  EXPECT_EQ(heading_level(at(12), {}, 0, nullptr, 10), R(true, 4));
  EXPECT_EQ(heading_level(at(11.9f), {}, 0, nullptr, 10).first, false);
  // 1.2 times a 10.5-point body, as the page's matrices give it back
  // (12.59985): a hair below in floats, still 1.2.
  EXPECT_EQ(heading_level(at(12.59985f), {}, 0, nullptr, 10.5f), R(true, 4));
  // 12.5 / 10.5 is about 1.19, too far below 1.2 for the rounding allowance.
  EXPECT_EQ(heading_level(at(12.5f), {}, 0, nullptr, 10.5f).first, false);
}

TEST(HeadingLevel, RolesOverrideSize) {
  // Keyed by page, then by marked-content id.
  StructRoleMap roles;
  roles[1][7] = StructRole::standard(StructRole::Kind::Span);
  roles[1][8] = StructRole::standard(StructRole::Kind::H2);
  roles[1][9] = StructRole::custom_name("Fancy");
  auto a = item("Small", 0, 0, 30, 8);
  a.mcid = 7;
  auto b = item("text", 40, 0, 24, 8);
  b.mcid = 8;
  auto l = line({a, b});
  // The Span on the first item is passed over and the H2 on the second decides. At 8 points over a
  // 10-point body, size alone would give no heading.
  EXPECT_EQ(heading_level(l, {}, 0, &roles, 10), (std::pair<bool, int>(true, 2)));
  auto role = line_struct_role(l, &roles);
  ASSERT_TRUE(role);
  EXPECT_TRUE(role->is(StructRole::Kind::H2));

  auto c = item("custom", 0, 0, 30);
  c.mcid = 9;
  auto custom = line_struct_role(line({c}), &roles);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->custom, "Fancy");
  // Structural roles only, unknown ids, another page: no role.
  auto d = item("x", 0, 0, 6);
  d.mcid = 42;
  EXPECT_FALSE(line_struct_role(line({a, d}), &roles));
  // The last argument puts the item on page 2, where id 8 has no role although it is H2 on page 1.
  auto e = item("x", 0, 0, 6, 10, 2);
  e.mcid = 8;
  EXPECT_FALSE(line_struct_role(line({e}), &roles));
  EXPECT_FALSE(line_struct_role(l, nullptr));
}

}  // namespace
}  // namespace tarnwick::pdf::markdown
