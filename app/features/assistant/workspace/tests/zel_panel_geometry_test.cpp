// The panel's heights and place from the room it gets, and the height handle's choice at the
// end of a drag.

#include <gtest/gtest.h>

#include "app/features/assistant/workspace/zel_panel_geometry.h"

namespace korvel::app {
namespace {

TEST(ZelPanelGeometry, HeightsFollowTheRoom) {
  struct Case {
    ZelPanelRoom room;
    double topGap, compact, shown, marginTop;
    bool resizable;
  };
  const Case cases[] = {
      {{.available = 800, .windowHeight = 800}, 56, 416, 416, 56, true},
      {{.available = 800, .windowHeight = 800, .expanded = true}, 56, 416, 800, 0, true},
      {{.available = 300, .windowHeight = 800}, 45, 255, 255, 45, true},
      // Halfway through a drag the margin shrinks by half.
      {{.available = 800, .windowHeight = 800, .dragHeight = 608}, 56, 416, 608, 28, true},
      // A drag past either end stays within [compact, H].
      {{.available = 800, .windowHeight = 800, .dragHeight = 2000}, 56, 416, 800, 0, true},
      {{.available = 800, .windowHeight = 800, .dragHeight = 10}, 56, 416, 416, 56, true},
      // The compact height reaches the whole room: no resizing, the full gap stays.
      {{.available = 6, .windowHeight = 800, .expanded = true}, 0.9, 5.1, 5.1, 0.9, false},
      {{.available = 1200, .windowHeight = 1200}, 56, 468, 468, 56, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "H " << c.room.available << " drag " << c.room.dragHeight.value_or(-1));
    const ZelPanelHeights h = zelPanelHeights(c.room);
    EXPECT_NEAR(h.topGap, c.topGap, 1e-9);
    EXPECT_NEAR(h.compact, c.compact, 1e-9);
    EXPECT_NEAR(h.shown, c.shown, 1e-9);
    EXPECT_NEAR(h.marginTop, c.marginTop, 1e-9);
    EXPECT_EQ(h.resizable, c.resizable);
  }
}

TEST(ZelPanelGeometry, DragEndsChooseByFlingOrHalfway) {
  const ZelPanelHeights h = zelPanelHeights({.available = 800, .windowHeight = 800});  // compact 416, halfway 608
  struct Case {
    double height, velocity;
    bool expanded;
  };
  const Case cases[] = {
      {417, 350, true},    // a downward fling expands from just above compact
      {417, 349, false},   // slower: the halfway rule
      {790, -350, false},  // an upward fling
      {790, -349, true},
      {608, 0, true},      // a cancelled drag at halfway
      {607, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelExpandedAfterDrag(h, c.height, c.velocity), c.expanded) << c.height << " at " << c.velocity;
  }
  EXPECT_FALSE(zelPanelBeside(999));
  EXPECT_TRUE(zelPanelBeside(1000));
}

}  // namespace
}  // namespace korvel::app
