// The face in the widget tester on virtual time: when it is still or live, the frame
// throttle, muting in the background and under a disabled ticker mode, state switches on a
// live face, and pictures of its states (test_output/screens/zel_avatar_*.png).

#include "app/widgets/logos/zel_avatar/zel_avatar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/logos/zel_avatar/zel_orbit_painter.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

class ZelAvatarTest : public ::testing::Test {
 protected:
  ZelAvatarTest() { ui::text_testing::ensureGuiApplication(); }
  ~ZelAvatarTest() override { ZelAvatar::setAnimationsEnabled(true); }

  void show(ZelAvatarProps props, bool reduceMotion = false, bool tickerMode = true) {
    ui::MediaQueryData media;
    media.size = {200, 200};
    media.disableAnimations = reduceMotion;
    tester.pumpWidget(ui::MediaQuery::create(
        {.data = media,
         .child = ui::TickerMode::create({.enabled = tickerMode, .child = ui::Center::create({.child = ZelAvatar::create(props)})})}));
  }

  ui::Finder face() { return find::byKey(ui::ValueKey<std::string>::make(ZelAvatar::kKey)); }
  bool live() { return find::descendant(face(), find::byType<ui::CustomPaint>()).exists(); }
  // The still image (an empty box of the same size in a test world without artwork).
  bool still() { return face().exists() && !live(); }
  const ZelOrbitPainter& painter() {
    const auto& paint = tester.widget<ui::CustomPaint>(find::descendant(face(), find::byType<ui::CustomPaint>()));
    return static_cast<const ZelOrbitPainter&>(*paint.props.painter);
  }
  // How often the face moved (its elapsed time changed) over the span.
  int ticksOver(time::Duration span) {
    int ticks = 0;
    const auto id = painter().repaint()->addListener([&] { ++ticks; });
    const ui::RepaintSourceRef source = painter().repaint();
    tester.pump(span);
    source->removeListener(id);
    return ticks;
  }
  std::uint64_t framesOver(time::Duration span) {
    const std::uint64_t before = tester.binding().scheduler().frameCount();
    tester.pump(span);
    return tester.binding().scheduler().frameCount() - before;
  }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {200, 200}}};
};

TEST_F(ZelAvatarTest, StillWithoutAnimationAndLiveWithIt) {
  struct Case {
    const char* name;
    bool animate;
    bool enabled;
    bool reduceMotion;
    bool live;
  };
  const std::vector<Case> cases = {
      {"animated", true, true, false, true},
      {"not asked to animate", false, true, false, false},
      {"animations off for the process", true, false, false, false},
      {"the system asks for less motion", true, true, true, false},
  };
  for (const Case& c : cases) {
    ZelAvatar::setAnimationsEnabled(c.enabled);
    show({.size = 32, .animate = c.animate}, c.reduceMotion);
    EXPECT_EQ(live(), c.live) << c.name;
    EXPECT_EQ(still(), !c.live) << c.name;
    EXPECT_EQ(tester.getSize(face()), (ui::Size{32, 32})) << c.name;
    if (c.live) {
      EXPECT_GT(ticksOver(500ms), 0) << c.name;
    } else {
      EXPECT_EQ(framesOver(500ms), 0u) << c.name << ": no frame callbacks run";
      EXPECT_FALSE(tester.hasScheduledFrame()) << c.name;
    }
    tester.pumpWidget(ui::SizedBox::create({}));
  }
}

TEST_F(ZelAvatarTest, ALiveFaceDrawsAtMostOneFramePer25Ms) {
  show({.size = 32, .animate = true});
  const int ticks = ticksOver(1s);
  // At 60 frames a second a frame comes every 16.7 ms; the 25 ms pause after each drawn frame
  // lets every second one through.
  EXPECT_LE(ticks, 40);
  EXPECT_GE(ticks, 25) << "it keeps moving";
  // The elapsed time follows the clock, not the frames drawn.
  EXPECT_NEAR(std::chrono::duration<double>(painter().elapsed()).count(), 1.0, 0.06);
  // The pause asks for no frame of its own: every frame drawn moves the face.
  const std::uint64_t frames = framesOver(1s);
  EXPECT_LE(frames, 41u) << "frames drawn while the face waited out its pause";
  EXPECT_GE(frames, 25u);
}

TEST_F(ZelAvatarTest, NoFramesInTheBackgroundOrUnderADisabledTickerModeAndItResumesAtTheCurrentTime) {
  show({.size = 32, .animate = true});
  tester.pump(2s);
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::inactive);
  EXPECT_EQ(ticksOver(3s), 0) << "not in the foreground";
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::resumed);
  EXPECT_GT(ticksOver(100ms), 0);
  EXPECT_NEAR(std::chrono::duration<double>(painter().elapsed()).count(), 5.1, 0.06)
      << "the motion went on while hidden";

  show({.size = 32, .animate = true}, false, /*tickerMode=*/false);
  EXPECT_TRUE(live()) << "a covered page keeps its painted face";
  EXPECT_EQ(ticksOver(2s), 0) << "but it does not move";
  show({.size = 32, .animate = true});
  EXPECT_GT(ticksOver(100ms), 0);
  EXPECT_NEAR(std::chrono::duration<double>(painter().elapsed()).count(), 7.2, 0.06);
}

TEST_F(ZelAvatarTest, StateChangesBlendInAndGoingLiveAgainStartsAtZero) {
  show({.size = 32, .animate = true});
  tester.pump(9s);
  const double turnBefore = painter().frame().turn;
  show({.size = 32, .animate = true, .state = ZelOrbitState::listen});
  ZelOrbitFrame f = painter().frame();
  EXPECT_EQ(f.spin, 0) << "listening does not spin";
  EXPECT_NEAR(f.turn, turnBefore, 360 / 13.0 * 0.06) << "the turn runs on";
  EXPECT_NEAR(f.armLengths[0], 55, 1) << "the equaliser starts at the switch";

  show({.size = 32, .animate = true, .state = ZelOrbitState::think});
  tester.pump(900ms);
  f = painter().frame();
  EXPECT_EQ(f.dashGap, 70);
  EXPECT_NEAR(f.dashOffset, -50, 4) << "the dashes run from the roots since the switch";

  show({.size = 32, .animate = false, .state = ZelOrbitState::think});
  EXPECT_TRUE(still());
  EXPECT_EQ(framesOver(1s), 0u);
  show({.size = 32, .animate = true, .state = ZelOrbitState::speak});
  EXPECT_TRUE(live());
  EXPECT_LT(painter().elapsed(), 50ms) << "from the beginning of the motion";
  EXPECT_NEAR(painter().frame().coreScale.first, 1, 0.05) << "speaking from phase zero";
}

TEST_F(ZelAvatarTest, PicturesOfTheStates) {
  const std::filesystem::path folder = screen_testing::screenshotFolder();
  struct Shot {
    ZelOrbitState state;
    time::Duration after;
    const char* name;
  };
  for (const Shot& s : {Shot{ZelOrbitState::idle, 1200ms, "zel_avatar_idle"}, Shot{ZelOrbitState::listen, 700ms, "zel_avatar_listen"},
                        Shot{ZelOrbitState::think, 1600ms, "zel_avatar_think"}, Shot{ZelOrbitState::speak, 500ms, "zel_avatar_speak"}}) {
    ui::WidgetTester shots{ui::WidgetTesterOptions{.size = {180, 180}, .devicePixelRatio = 2, .background = ui::Color(0xFF0E1030)}};
    ui::MediaQueryData media;
    media.size = {180, 180};
    shots.pumpWidget(ui::MediaQuery::create(
        {.data = media, .child = ui::Center::create({.child = ZelAvatar::create({.size = 160, .animate = true, .state = s.state})})}));
    shots.pump(s.after);
    EXPECT_TRUE(shots.view().savePng(folder / (std::string(s.name) + ".png")));
  }
  // The still image the app ships, drawn by the painter at its first moment on a clear ground.
  ui::WidgetTester still{ui::WidgetTesterOptions{.size = {256, 256}, .background = std::nullopt}};
  ui::MediaQueryData media;
  media.size = {256, 256};
  still.pumpWidget(ui::MediaQuery::create({.data = media, .child = ZelAvatar::create({.size = 256, .animate = true})}));
  EXPECT_TRUE(still.view().savePng(folder / "zel_avatar_still_source.png"));
}

TEST(ZelAvatarStill, TheShippedImageIsShownInThePanelsSize) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 2}, {120, 120});
  screen.show(ui::ColoredBox::create(
      {.color = ui::Color(0xFF0E1030), .child = ui::Center::create({.child = ZelAvatar::create({.size = 36})})}));
  screen.waitForImages();
  EXPECT_TRUE(find::descendant(find::byKey(ui::ValueKey<std::string>::make(ZelAvatar::kKey)), find::byType<ui::Image>()).exists());
  screen.screenshot("zel_avatar_still");
  screen.expectCleanAssets();
}

}  // namespace
}  // namespace korvel::app
