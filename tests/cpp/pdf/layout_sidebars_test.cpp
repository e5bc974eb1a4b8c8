// Sidebars: the one decision, for framed notes and for columns, of whether
// a block beside the page's text is a note read after it.
#include <gtest/gtest.h>

#include <vector>

#include "pdf/layout/sidebars.hpp"

namespace tarnwick::pdf::text {
namespace {

TEST(Sidebars, SetApartByFrameOrSmallerTypeAndNarrower) {
  const SideBlock text{300.0f, 10.0f, false};
  struct Case {
    const char* name;
    SideBlock block;
    std::vector<SideBlock> beside;
    bool sidebar;
  };
  const Case cases[] = {
      {"framed, narrow", {150.0f, 10.0f, true}, {text}, true},
      {"framed, type unknown", {150.0f, 0.0f, true}, {text}, true},
      {"framed, nearly as wide", {290.0f, 9.0f, true}, {text}, false},
      {"smaller type, narrow", {150.0f, 9.0f, false}, {text}, true},
      {"same type, narrow: a column of the page", {150.0f, 10.0f, false}, {text}, false},
      {"smaller type, as wide", {300.0f, 9.0f, false}, {text}, false},
      {"narrower than one text, not the other", {150.0f, 9.0f, false}, {text, {160.0f, 10.0f, false}}, false},
      {"beside an empty column", {150.0f, 9.0f, false}, {text, {300.0f, 0.0f, false}}, false},
      {"beside nothing", {150.0f, 9.0f, true}, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_sidebar(c.block, c.beside), c.sidebar) << c.name;
}

}  // namespace
}  // namespace tarnwick::pdf::text
