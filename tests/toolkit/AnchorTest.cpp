// Anchors: keywords set one component each, and offsetRect moves a rectangle so that its anchored point lands
// on its old top-left corner.
#include <game/Anchor.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>

#include "ToolkitTestSupport.h"

using game::Anchor;

// Each case starts from BOTTOM, RIGHT, so a keyword shows its effect as the one component that
// moved; a vertical word keeps RIGHT, a horizontal word keeps BOTTOM, and "" or nullptr leave both
// as they were.
TEST(Anchor, KeywordsSetOneComponentEach) {
  struct {
    const char* word;
    Anchor expected;
  } cases[] = {
      {"TOP", {Anchor::TOP, Anchor::RIGHT}},          {"VCENTER", {Anchor::VCENTER, Anchor::RIGHT}},
      {"BOTTOM", {Anchor::BOTTOM, Anchor::RIGHT}},    {"BASELINE", {Anchor::BASELINE, Anchor::RIGHT}},
      {"VPIVOT", {Anchor::VPIVOT, Anchor::RIGHT}},    {"LEFT", {Anchor::BOTTOM, Anchor::LEFT}},
      {"HCENTER", {Anchor::BOTTOM, Anchor::HCENTER}}, {"RIGHT", {Anchor::BOTTOM, Anchor::RIGHT}},
      {"HPIVOT", {Anchor::BOTTOM, Anchor::HPIVOT}},   {"", {Anchor::BOTTOM, Anchor::RIGHT}},
      {nullptr, {Anchor::BOTTOM, Anchor::RIGHT}},
  };
  for (const auto& c : cases) {
    Anchor anchor(Anchor::BOTTOM, Anchor::RIGHT);
    anchor.fromString(c.word);
    // A null word is shown as "(null)", since streaming a null char pointer is not allowed.
    EXPECT_EQ(anchor, c.expected) << (c.word ? c.word : "(null)");
  }
  Anchor fresh;
  EXPECT_EQ(fresh, Anchor(Anchor::TOP, Anchor::LEFT));
}

TEST(Anchor, OtherWordsAreRefusedAndChangeNothing) {
  // Matching is exact: lowercase, mixed case, a trailing space and the bare CENTER or PIVOT are
  // all refused.
  for (const char* word : {"top", "Top", "CENTER", "TOP ", "PIVOT", "x"}) {
    Anchor anchor(Anchor::VCENTER, Anchor::HPIVOT);
    try {
      anchor.fromString(word);
      ADD_FAILURE() << word << " was accepted";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(toolkittest::message(e), std::string("Invalid anchor: ") + word);
    }
    // A refused word must leave both components as they were, not half set.
    EXPECT_EQ(anchor, Anchor(Anchor::VCENTER, Anchor::HPIVOT));
  }
}

TEST(Anchor, OffsetRectPlacesTheAnchoredPointOnTheCorner) {
  const gr::Rect rect(0, 0, 10, 7);
  struct {
    Anchor anchor;
    gr::Rect expected;
  } cases[] = {
      {{Anchor::TOP, Anchor::LEFT}, {0, 0, 10, 7}},        {{Anchor::VCENTER, Anchor::RIGHT}, {-10, -3, 0, 4}},
      {{Anchor::BOTTOM, Anchor::HCENTER}, {-5, -7, 5, 0}}, {{Anchor::BASELINE, Anchor::HPIVOT}, {-2, -6, 8, 1}},
      {{Anchor::VPIVOT, Anchor::HPIVOT}, {-2, -6, 8, 1}},
  };
  for (const auto& c : cases) {
    // The pivot is (2, 6) for the 10 by 7 rectangle. VCENTER halves the height, 7 / 2 = 3, so y
    // moves by -3, and RIGHT moves x by the whole width, -10. BASELINE and VPIVOT both move y by
    // the pivot's 6, and HPIVOT moves x by its 2.
    EXPECT_EQ(c.anchor.offsetRect(rect, 2, 6), c.expected)
        << "anchor " << c.anchor.vertical << "," << c.anchor.horizontal;
  }
  // Halving a negative extent rounds down: a height of -5 moves the rectangle down by 3.
  EXPECT_EQ(Anchor(Anchor::VCENTER, Anchor::LEFT).offsetRect(gr::Rect(0, 5, 4, 0), 0, 0), gr::Rect(0, 8, 4, 3));
}
