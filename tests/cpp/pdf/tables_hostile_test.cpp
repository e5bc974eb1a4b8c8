// Every detector on degenerate and hostile values: no crash, no hang.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "pdf/tables/detect_heuristic.hpp"
#include "pdf/tables/detect_lines.hpp"
#include "pdf/tables/detect_rects.hpp"
#include "pdf/tables/detect_struct.hpp"
#include "pdf/tables/format.hpp"
#include "tables_fixtures.hpp"

namespace tarnwick::pdf::tables {
namespace {

using testing::item;

// With nothing to read, each detector has to come back empty rather than fail; the rectangle
// detector returns tables and regions separately, so both are checked.
TEST(TablesHostile, EmptyInputs) {
  EXPECT_TRUE(detect_line_tables({}, {}, 1).empty());
  auto r = detect_rect_tables({}, {}, 1);
  EXPECT_TRUE(r.tables.empty());
  EXPECT_TRUE(r.regions.empty());
  EXPECT_TRUE(detect_heuristic_tables({}, false, 10).empty());
  EXPECT_TRUE(detect_struct_tables({}, std::span<const TaggedTable>(), 1).empty());
  EXPECT_EQ(format_table(DetectedTable{}), "");
}

// Nothing is asserted about the results: the test passes by running to its end. Writing out each
// table found takes the odd values through format_table too.
TEST(TablesHostile, OddNumbersEverywhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN compares false with everything, itself included, which upsets sorts and range checks; the
  // two zeros compare equal but differ in sign.
  const float odd[] = {nan, inf, -inf, 0.0f, -0.0f, 1e30f, -1e30f, 3.0f, 100.0f, 700.0f};
  // The fixed seed repeats the same draws on each run, so a failing round can be reproduced.
  std::mt19937 rng(11);
  auto pick = [&] { return odd[rng() % std::size(odd)]; };
  for (int round = 0; round < 30; ++round) {
    std::vector<TextItem> items;
    std::vector<PdfRect> rects;
    std::vector<PdfSegment> segs;
    for (int i = 0; i < 40; ++i) {
      // Every third item carries the byte FF, which never occurs in valid UTF-8.
      TextItem it = item(i % 3 ? "12.5" : "Tea \xD7\x90\xFF", pick(), pick(), pick(), pick());
      it.mcid = i % 4;
      items.push_back(it);
      rects.push_back({pick(), pick(), pick(), pick(), 1});
      segs.push_back({pick(), pick(), pick(), pick(), 1});
    }
    // A well-formed grid among the noise keeps the later stages busy.
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 3; ++c) {
        // Baselines fall from 700 to 630, each 10 above the bottom of its 14 high rectangle, so
        // the text sits inside its cell.
        items.push_back(item("9.5", 100 + 100.0f * c, 700 - 14.0f * r, 20, 8));
        rects.push_back({100 + 100.0f * c, 690 - 14.0f * r, 100, 14, 1});
      }
      segs.push_back({100, 700 - 14.0f * r, 400, 700 - 14.0f * r, 1});
    }
    std::vector<TaggedTable> tagged(1);
    for (int r = 0; r < 4; ++r) {
      auto& row = tagged[0].rows.emplace_back();
      // Ids run from 0 to 11 while the noise items carry only 0 to 3, so later cells name ids that
      // no noise item has.
      for (int c = 0; c < 3; ++c) row.push_back(TaggedCell{{{r * 3 + c, 1}, {-1, 1}}, r == 0});
    }
    for (const auto& t : detect_line_tables(items, segs, 1, rects)) (void)format_table(t);
    for (const auto& t : detect_rect_tables(items, rects, 1).tables) (void)format_table(t);
    // The last argument is drawn from the odd values as well, so it can be NaN, infinite or
    // negative.
    for (const auto& t : detect_heuristic_tables(items, round % 2, pick())) (void)format_table(t);
    for (const auto& t : detect_struct_tables(items, tagged, 1)) (void)format_table(t);
  }
}

TEST(TablesHostile, DenseLatticeOfRules) {
  // Millions of crossings: the grouping stops counting and the page's rules
  // stay one group; pieces of rules by the thousand join in one sort.
  std::vector<PdfSegment> segs;
  for (int i = 0; i < 2000; ++i) {
    const float p = 100.0f + 2.0f * static_cast<float>(i);
    // 2000 rules each way cross at 4 million points.
    segs.push_back({100, p, 4100, p, 1});
    segs.push_back({p, 100, p, 4100, 1});
    // Each piece is 1.9 long and the next starts 2 further up, leaving gaps of 0.1; at x 5000 they
    // stay clear of the lattice, which ends at 4100.
    segs.push_back({5000, p, 5000, p + 1.9f, 1});
  }
  std::vector<TextItem> items = {item("a", 150, 150), item("b", 300, 300)};
  for (const auto& t : detect_line_tables(items, segs, 1)) (void)format_table(t);
  for (const auto& t : detect_rule_group_tables(items, segs, 1)) (void)format_table(t);
}

TEST(TablesHostile, CrowdedBaselineAndManyRuleLengths) {
  // Tens of thousands of items on one baseline inside a ruled box, and rules
  // each of its own length: the pairwise scans stop at their budgets.
  std::vector<PdfSegment> segs;
  for (int i = 0; i < 4; ++i) {
    const float p = 100.0f + 100.0f * static_cast<float>(i);
    // Four rules each way make a box of three by three cells, x 100 to 400 and y 500 to 800.
    segs.push_back({100, 400 + p, 400, 400 + p, 1});
    segs.push_back({p, 500, p, 800, 1});
  }
  for (int i = 0; i < 20000; ++i) {
    const float y = 100.0f + 0.01f * static_cast<float>(i);
    // Lengths grow from 200 by 0.5 a rule, so no two match; all lie below y 300, clear of the box.
    segs.push_back({100, y, 300 + 0.5f * static_cast<float>(i), y, 1});
  }
  std::vector<TextItem> items;
  for (int i = 0; i < 50000; ++i) {
    // Items 3 wide start 0.006 apart, so each overlaps hundreds of its neighbours.
    items.push_back(item("x y", 100 + 0.006f * static_cast<float>(i), 650, 3, 8));
  }
  for (const auto& t : detect_line_tables(items, segs, 1)) (void)format_table(t);
  for (const auto& t : detect_rule_group_tables(items, segs, 1)) (void)format_table(t);
}

}  // namespace
}  // namespace tarnwick::pdf::tables
