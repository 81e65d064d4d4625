// A headless view that paints nothing: its frames still build and lay out, and painting
// turned back on paints the whole frame as it stands then.

#include <gtest/gtest.h>

#include <chrono>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;

TEST(HeadlessViewPainting, OffItBuildsAndLaysOutFramesButPaintsNoneAndOnAgainPaintsTheWhole) {
  backend_testing::ensureGui();
  time::VirtualClock clock;
  async::VirtualExecutor executor(clock);
  HeadlessView view(executor, {.size = {40, 30}});
  view.setPaintsFrames(false);
  int layouts = 0;
  PaintTally tally;
  view.binding().attachRootWidget(LayoutBuilder::create({.builder = [&](BuildContext&, const BoxConstraints&) {
    ++layouts;
    return ColoredBox::create({.color = Color(0xFFFF0000)});
  }}));
  executor.advance(50ms);
  EXPECT_GE(view.binding().scheduler().frameCount(), 1u);
  EXPECT_EQ(layouts, 1) << "the tree was built and laid out";
  EXPECT_EQ(tally.totalPaints(), 0u);
  EXPECT_EQ(view.framesPainted(), 0u);
  EXPECT_TRUE(view.frame().isNull());

  view.setPaintsFrames(true);
  executor.advance(20ms);
  EXPECT_EQ(view.framesPainted(), 1u) << "a frame was asked for when painting came back";
  EXPECT_TRUE(view.lastDamage().full);
  EXPECT_EQ(view.pixel({20, 15}), Color(0xFFFF0000));
}

}  // namespace
}  // namespace korvel::toolkit::ui
