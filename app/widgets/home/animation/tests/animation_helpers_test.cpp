// The home screen's animation helpers on the tester's clock: loops that follow or keep their
// period and stand still without animations, the once-a-second and 15-second redraws, and the
// turning image.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/main/app_images.h"
#include "app/widgets/home/animation/art_loop.h"
#include "app/widgets/home/animation/every_second.h"
#include "app/widgets/home/animation/ticking.h"
#include "app/widgets/home/rotating_image.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using std::chrono::milliseconds;

class AnimationHelpersTest : public ::testing::Test {
 protected:
  // An ArtLoop under a media query that may ask for still pictures; it records the value it
  // was built with last.
  void showLoop(milliseconds period, bool running, bool followPeriod, bool still = false) {
    // Repeated calls put the same widget types at the same place, so the ArtLoop state and its
    // controller are updated rather than made anew. The tests that change the period or the
    // setting midway depend on that.
    tester.pumpWidget(ui::MediaQuery::create(
        {.data = ui::MediaQueryData{.size = {400, 720}, .disableAnimations = still},
         .child = ArtLoop::create({.period = period,
                                   .running = running,
                                   .followPeriod = followPeriod,
                                   .builder = [this](ui::BuildContext&, double t) {
                                     seen = t;
                                     return ui::SizedBox::square(10);
                                   }})}));
  }

  ui::WidgetTester tester;
  // Declared after the tester, so it is destroyed first, while the executor it refers to still
  // exists.
  toolkit::async::Executor::Scope scope{tester.executor()};
  // Outside the loop's range of 0 to 1, so a builder that never ran cannot meet an expectation by
  // chance.
  double seen = -1;
};

TEST_F(AnimationHelpersTest, AFollowingLoopTakesANewPeriodWithoutAJump) {
  showLoop(milliseconds(1700), true, true);
  // 850 of 1700 ms is half a loop, hence 0.5.
  tester.pump(milliseconds(850));
  EXPECT_NEAR(seen, 0.5, 0.02);
  // From busy to on: on from the present value at 4.6 s per loop.
  showLoop(milliseconds(4600), true, true);
  // A frame without time passing: a loop that started over would show about 0 here.
  tester.pump();
  EXPECT_NEAR(seen, 0.5, 0.02);
  // 460 of 4600 ms adds 0.1 to the 0.5 reached before. At the old period it would add about 0.27
  // and end near 0.77.
  tester.pump(milliseconds(460));
  EXPECT_NEAR(seen, 0.6, 0.02);
}

TEST_F(AnimationHelpersTest, AKeepingLoopStaysAtThePeriodOfItsFirstBuild) {
  showLoop(milliseconds(2600), true, false);
  tester.pump(milliseconds(260));
  EXPECT_NEAR(seen, 0.1, 0.02);
  showLoop(milliseconds(4200), true, false);
  // Another 260 ms at the kept 2600 adds 0.1 again. At 4200 it would add only about 0.06 and give
  // 0.16, outside the tolerance.
  tester.pump(milliseconds(260));
  EXPECT_NEAR(seen, 0.2, 0.02);
}

TEST_F(AnimationHelpersTest, StillWithoutAnimationsAndOnFromWhereItStopped) {
  showLoop(milliseconds(1000), true, true);
  tester.pump(milliseconds(300));
  EXPECT_NEAR(seen, 0.3, 0.02);
  showLoop(milliseconds(1000), true, true, /*still=*/true);
  tester.pump(milliseconds(100));
  // The still frame is a constant and not a point of the running loop, so the comparison can be
  // exact.
  EXPECT_DOUBLE_EQ(seen, ArtLoop::kStillFrame);
  // Shows that the controller has really stopped, and is not still running behind a fixed picture.
  EXPECT_FALSE(tester.hasScheduledFrame());
  showLoop(milliseconds(1000), true, true);
  // Gives the resumed loop a first frame to count from; the 100 ms after it then add 0.1 to the
  // 0.3 kept from before.
  tester.pump();
  tester.pump(milliseconds(100));
  EXPECT_NEAR(seen, 0.4, 0.05);
  // Stopped, it keeps its value.
  showLoop(milliseconds(1000), false, true);
  // A loop still running would have moved on by 0.3 in this time, to about 0.7.
  tester.pump(milliseconds(300));
  EXPECT_NEAR(seen, 0.4, 0.05);
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST_F(AnimationHelpersTest, EverySecondCountsOnlyWhileOn) {
  int builds = 0;
  const auto show = [&](ConnectLabelPhase phase) {
    tester.pumpWidget(EverySecond::create({.phase = phase, .builder = [&builds](ui::BuildContext&) {
                                             ++builds;
                                             return ui::SizedBox::square(10);
                                           }}));
  };
  show(ConnectLabelPhase::on);
  // Showing the widget builds it as well, so the count is cleared after each show() and holds only
  // the builds made by ticks.
  builds = 0;
  // Ticks fall at 1, 2 and 3 s, and each has to bring its own build.
  tester.pump(milliseconds(3000));
  EXPECT_EQ(builds, 3);
  show(ConnectLabelPhase::connecting);
  builds = 0;
  tester.pump(milliseconds(3000));
  EXPECT_EQ(builds, 0);
  // Back to on, sync() finds no timer running and starts a new one, so the first tick comes a full
  // second later.
  show(ConnectLabelPhase::on);
  builds = 0;
  tester.pump(milliseconds(1000));
  EXPECT_EQ(builds, 1);
  // Gone: a tick that would have come does nothing.
  tester.pumpWidget(ui::SizedBox::square(1));
  tester.pump(milliseconds(3000));
}

// A view whose state redraws every 15 s through Ticking.
struct TickedProps {
  ui::KeyRef key;
  // Shared with the test, which still reads the count after the view has gone.
  std::shared_ptr<int> builds;
};
class Ticked final : public ui::PropsWidget<Ticked, ui::StatefulWidget, TickedProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};
class TickedState final : public ui::State<Ticked> {
 public:
  // No period is given, so the 15 s default of Ticking applies.
  void initState() override { _ticking.start(weak_from_this()); }
  ui::WidgetPtr build(ui::BuildContext&) override {
    ++*widget().props.builds;
    return ui::SizedBox::square(10);
  }

 private:
  Ticking _ticking;
};
std::shared_ptr<ui::StateBase> Ticked::createState() const { return std::make_shared<TickedState>(); }

TEST_F(AnimationHelpersTest, TickingRedrawsEveryFifteenSecondsWhileTheViewExists) {
  auto builds = std::make_shared<int>(0);
  tester.pumpWidget(Ticked::create({.builds = builds}));
  *builds = 0;
  // One second short of the first tick. The next second brings it, and 30 s more bring those at 30
  // and 45 s, which makes three.
  tester.pump(std::chrono::seconds(14));
  EXPECT_EQ(*builds, 0);
  tester.pump(std::chrono::seconds(1));
  EXPECT_EQ(*builds, 1);
  tester.pump(std::chrono::seconds(30));
  EXPECT_EQ(*builds, 3);
  // Another widget type takes the place, so the state goes together with its timer and the count
  // stays at three.
  tester.pumpWidget(ui::SizedBox::square(1));
  tester.pump(std::chrono::seconds(30));
  EXPECT_EQ(*builds, 3);
}

TEST_F(AnimationHelpersTest, TheTurningImageSnapsUprightWhenItStops) {
  installAppImages(tester.binding(), korvel::testing::sourceRoot() / "app" / "assets");
  const auto show = [&](bool spinning) {
    tester.pumpWidget(ui::Center::create(
        {.child = ui::SizedBox::square(260, RotatingImage::create({.asset = "assets/images/connect/do_connect_border.png",
                                                                   .spinning = spinning}))}));
  };
  // Reads the rotation, in radians, from the image inside the RotatingImage; -1 stands for no
  // image found and matches none of the angles expected below.
  const auto angle = [&] {
    const auto images = tester.elements(find::descendant(find::byType<RotatingImage>(), find::byType<ui::Image>()));
    return images.empty() ? -1.0 : dynamic_cast<const ui::Image*>(images.front()->widget().get())->props.rotation;
  };
  show(true);
  // A quarter turn in 1250 ms means a full turn in 5 s.
  tester.pump(milliseconds(1250));
  EXPECT_NEAR(angle(), std::numbers::pi / 2, 0.05);
  // The image sits inside a margin of 32.
  EXPECT_DOUBLE_EQ(tester.getRect(find::byType<ui::Image>()).width(), 196);
  show(false);
  tester.pump();
  EXPECT_DOUBLE_EQ(angle(), 0);
  show(true);
  // 625 ms is an eighth of a turn. Only a turn that begins upright again gives this angle; one
  // going on from before would add to the quarter already made.
  tester.pump(milliseconds(625));
  EXPECT_NEAR(angle(), std::numbers::pi / 4, 0.05);
}

// The turning image does not look at the disable-animations setting.
TEST(RotatingImageStill, TurnsAlsoWithoutAnimations) {
  // The setting comes from the tester's platform data here, not from a MediaQuery placed in the
  // tree.
  ui::WidgetTester tester(ui::WidgetTesterOptions{.platform = ui::MediaQueryData{.disableAnimations = true}});
  toolkit::async::Executor::Scope scope{tester.executor()};
  tester.pumpWidget(ui::Center::create(
      {.child = ui::SizedBox::square(260, RotatingImage::create({.asset = "x.png", .spinning = true}))}));
  tester.pump(milliseconds(100));
  // A frame still being asked for after 100 ms shows that the turning goes on.
  EXPECT_TRUE(tester.hasScheduledFrame());
}

}  // namespace
}  // namespace korvel::app
