/*
 * Checks the power ring on two levels: the plain functions that compute its side, idle halo and
 * look, and the drawn widget under a WidgetTester. The functions are fed numbers or phases and
 * their results compared field by field. The widget tests share PowerRingTest, whose show() puts a
 * ring in a fixed slot and swaps its callbacks for counters; a test then sends gestures or lets
 * time pass, pumps, and reads the counters or the widget tree. The look table serves both levels:
 * a row is compared with powerRingLook() first and then with what the ring draws.
 */
#include "app/widgets/home/power_ring.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/main/app_images.h"
#include "app/widgets/home/connect_idle_halo.h"
#include "app/widgets/home/rotating_image.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/test_gesture.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// One row of the side table. The name ends the gtest name, so it must be unique in the table and
// made of letters, digits and underscores. natural is the side before fit and slot are applied,
// side the one left after both.
struct SideCase {
  const char* name;
  double width, height, screen;
  // Empty means no fit is asked for, and then the slot alone limits the natural side.
  std::optional<double> fit;
  // These pick the lower bound of a fitted ring: 120 normally, 80 when compact, 64 when compact
  // and tight. tight without compact changes nothing.
  bool compact, tight;
  double natural, side;
};

class PowerRingSideTest : public ::testing::TestWithParam<SideCase> {};

// The slot has the last word, after the fit and its lower bound. In fit_bound_held_to_slot the
// natural side is 260, the fit of 50 is raised to the bound of 120, and the slot height of 100
// then cuts it to 100. In short_screen the natural side is 0.48 x 400 = 192, which the 352 x 300
// slot has room for.
TEST_P(PowerRingSideTest, TakesItsNaturalSideHeldToTheFitAndTheSlot) {
  const SideCase& c = GetParam();
  const PowerRingSide sides = powerRingSide(c.width, c.height, c.screen, c.fit, c.compact, c.tight);
  EXPECT_DOUBLE_EQ(sides.natural, c.natural);
  EXPECT_DOUBLE_EQ(sides.side, c.side);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PowerRingSideTest,
    ::testing::Values(
        // The default window's slot: the 260 cap.
        SideCase{"window", 352, 552, 720, std::nullopt, false, false, 260, 260},
        // A short screen: 48 % of its height.
        SideCase{"short_screen", 352, 300, 400, std::nullopt, false, false, 192, 192},
        // Narrow: still 160, unless the slot itself is smaller.
        SideCase{"narrow", 200, 500, 720, std::nullopt, false, false, 160, 160},
        SideCase{"narrower_slot", 150, 500, 720, std::nullopt, false, false, 160, 150},
        SideCase{"low_slot", 352, 100, 720, std::nullopt, false, false, 260, 100},
        // Fitted above the sheet, never below the lower bound of the layout.
        SideCase{"fit_between", 352, 552, 720, 200.0, false, false, 260, 200},
        SideCase{"fit_above_natural", 352, 552, 720, 300.0, false, false, 260, 260},
        SideCase{"fit_below_bound", 352, 552, 720, 50.0, false, false, 260, 120},
        SideCase{"fit_below_bound_compact", 352, 552, 720, 50.0, true, false, 260, 80},
        SideCase{"fit_below_bound_tight", 352, 552, 720, 50.0, true, true, 260, 64},
        SideCase{"tight_alone_is_not_compact", 352, 552, 720, 50.0, false, true, 260, 120},
        SideCase{"fit_bound_held_to_slot", 352, 100, 720, 50.0, false, false, 260, 100}),
    [](const ::testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

TEST(IdleHaloRing, SpreadsFromTheRingImageToAQuarterBeyondIt) {
  // A 260 box holds a 196 ring image: rings from 199.92 to 243.04 wide, lines of 1.176.
  const IdleHaloRing young = idleHaloRing(260, 0);
  // The ring image is the box less 64, here 260 - 64 = 196. The halo starts at 196 x 1.02 = 199.92
  // and ends at 196 x 1.24 = 243.04; the young ring's line is 196 x 0.006 = 1.176.
  EXPECT_NEAR(young.diameter, 199.92, 1e-9);
  EXPECT_NEAR(young.lineWidth, 1.176, 1e-9);
  EXPECT_DOUBLE_EQ(young.opacity, 0);
  // The age stops just short of 1 because ages wrap: 1 itself would count as the start of the next
  // ring, at its smallest. The wider tolerance leaves room for the missing millionth of the way.
  EXPECT_NEAR(idleHaloRing(260, 0.999999).diameter, 243.04, 1e-3);
  // Brightest at a sixth of its life.
  EXPECT_NEAR(idleHaloRing(260, 1.0 / 6).opacity, 0.34, 1e-9);
  // Past the peak the ring fades again, so a later age must come out dimmer than 0.34.
  EXPECT_LT(idleHaloRing(260, 0.6).opacity, 0.34);
  // Ages wrap: a ring a third along is the next ring.
  EXPECT_NEAR(idleHaloRing(260, 1.25).diameter, idleHaloRing(260, 0.25).diameter, 1e-9);
  // A box of 64 or less has no ring image and shows nothing.
  EXPECT_DOUBLE_EQ(idleHaloRing(64, 0.5).diameter, 0);
  // For a box of 0 the subtraction would give a ring image of -64. The function has to stop at
  // nothing instead of passing on negative sizes.
  EXPECT_DOUBLE_EQ(idleHaloRing(0, 0.5).opacity, 0);
}

// A ring in a 352 x 552 slot, recording what it reports.
class PowerRingTest : public ::testing::Test {
 protected:
  // The app's own pictures, from the source tree.
  PowerRingTest() { installAppImages(tester.binding(), korvel::testing::sourceRoot() / "app" / "assets"); }

  // Overwrites the four callbacks, so whatever a test sets for them in props is lost. It may be
  // called again within one test to give the ring new props; the counters carry on from where they
  // were. The text table stays empty because these tests look at pictures, sizes and callbacks,
  // not at words.
  void show(PowerRingProps props) {
    props.onPressDown = [this] { ++downs; };
    props.onPressed = [this] { ++presses; };
    props.onPressCancel = [this] { ++cancels; };
    props.onNaturalSide = [this](double side) { natural = side; };
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = ui::Center::create({.child = ui::SizedBox::create(
                                          {.width = 352, .height = 552, .child = PowerRing::create(std::move(props))})})}));
    tester.pump();
  }

  // The border's angle now (radians).
  double borderAngle() {
    // Only images below a RotatingImage are searched, which keeps any other picture in the ring
    // from being taken for the border.
    const std::vector<ui::Element*> images =
        tester.elements(find::descendant(find::byType<RotatingImage>(), find::byType<ui::Image>()));
    // Zero is also the answer when no image has been built under the RotatingImage.
    if (images.empty()) return 0;
    return dynamic_cast<const ui::Image*>(images.front()->widget().get())->props.rotation;
  }

  // Declared before scope, which is built from this tester's executor. Members are destroyed in
  // reverse, so the scope ends while the executor still exists. Both are ready before the
  // constructor body installs the pictures.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  int downs = 0, presses = 0, cancels = 0;
  // The last side reported through onNaturalSide; 0 until the ring reports one.
  double natural = 0;
};

TEST_F(PowerRingTest, ATapIsAPressDownAndItsRelease) {
  show({.phase = ConnectLabelPhase::off});
  // The slot of 352 x 552 has room for the 260 cap, so the reported side and the drawn size agree.
  EXPECT_DOUBLE_EQ(natural, 260);
  EXPECT_EQ(tester.getSize(find::byType<RotatingImage>()), (ui::Size{260, 260}));
  ui::TestGesture finger = tester.startGesture(tester.getCenter(find::byType<RotatingImage>()));
  tester.pump();
  // The press down is reported while the finger is still on the ring; the press itself waits for
  // the release.
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(presses, 0);
  finger.up();
  tester.pump();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(cancels, 0);
}

TEST_F(PowerRingTest, APressDraggedAwayIsCancelledAndNotAPress) {
  show({.phase = ConnectLabelPhase::on});
  ui::TestGesture finger = tester.startGesture(tester.getCenter(find::byType<RotatingImage>()));
  tester.pump();
  // The ring reaches 130 from its centre, so 300 down ends well outside it. The release there must
  // count as a cancel, while the press down already reported stays at 1.
  finger.moveBy({0, 300});
  finger.up();
  tester.pump();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(presses, 0);
}

// The held state comes in as a prop: no finger touches the ring here, and the scale follows from
// pressed alone.
TEST_F(PowerRingTest, HeldItShrinksAndDisabledItDims) {
  show({.pressed = true, .enabled = true});
  EXPECT_DOUBLE_EQ(tester.widget<ui::Opacity>(find::byType<ui::Opacity>()).props.opacity, 1.0);
  const ui::Transform held = tester.widget<ui::TransformBox>(find::byType<ui::TransformBox>()).props.transform;
  EXPECT_EQ(held, ui::Transform::scaling(PowerRing::kPressedScale));
  show({.pressed = false, .enabled = false});
  EXPECT_DOUBLE_EQ(tester.widget<ui::Opacity>(find::byType<ui::Opacity>()).props.opacity, 0.42);
}

// enabled and tappable are separate. enabled decides the dimming, tappable whether presses get
// through, so a dimmed ring can still report a tap to its owner.
TEST_F(PowerRingTest, ADisabledRingWithAReasonStillPresses) {
  show({.enabled = false, .tappable = true});
  tester.tap(find::byType<RotatingImage>());
  tester.pump();
  EXPECT_EQ(presses, 1);
}

TEST_F(PowerRingTest, ARingThatIsNotTappableIgnoresPressesAndTheRemote) {
  show({.enabled = false, .tappable = false});
  tester.tap(find::byType<RotatingImage>());
  tester.pump();
  // The counters only go up, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(downs + presses + cancels, 0);
  // Enter on the remote reaches nothing either: the ring takes no focus.
  tester.sendKeyEvent(ui::LogicalKey::enter);
  tester.pump();
  EXPECT_EQ(presses, 0);
}

// One row of the look table: a phase and a design, then the pictures, tints and extras they must
// lead to. An empty tint means the picture is drawn in its own colours.
struct LookCase {
  const char* name;
  ConnectLabelPhase phase;
  VpnStatusDesign design;
  const char* border;
  std::optional<ui::Color> borderTint;
  bool turning;
  bool idleHalo;
  bool shield;
  const char* mark;  // nullptr: no power mark
  // Compared only when there is a mark; in rows without one it is left empty.
  std::optional<ui::Color> markTint;
};

// PowerRingTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class PowerRingLookTest : public PowerRingTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(PowerRingLookTest, StacksThePicturesOfItsPhaseAndDesign) {
  const LookCase& c = GetParam();
  const PowerRingLook look = powerRingLook(c.phase, c.design);
  EXPECT_STREQ(look.border, c.border);
  EXPECT_EQ(look.borderTint, c.borderTint);
  EXPECT_EQ(look.borderTurns, c.turning);
  EXPECT_EQ(look.idleHalo, c.idleHalo);
  EXPECT_EQ(look.shield, c.shield);
  if (c.mark == nullptr) {
    EXPECT_EQ(look.mark, nullptr);
  } else {
    EXPECT_STREQ(look.mark, c.mark);
    EXPECT_EQ(look.markTint, c.markTint);
  }
  // The ring draws what the look says.
  show({.phase = c.phase, .design = c.design});
  const RotatingImage& border = tester.widget<RotatingImage>(find::byType<RotatingImage>());
  EXPECT_EQ(border.props.asset, c.border);
  EXPECT_EQ(border.props.tint, c.borderTint);
  EXPECT_EQ(border.props.spinning, c.turning);
  EXPECT_EQ(tester.elements(find::byType<ConnectIdleHalo>()).size(), c.idleHalo ? 1u : 0u);
  // The shield is counted as a ui::Icon, whereas the power mark is a picture asset. A row with a
  // mark and no shield must therefore find no icon.
  EXPECT_EQ(tester.elements(find::byType<ui::Icon>()).size(), c.shield ? 1u : 0u);
}

// The expected tints are written out here, so a changed tint in the ring's look fails the rows
// that use it.
constexpr ui::Color kWhite{0xFFFFFFFF};
constexpr ui::Color kIdle{0xFFC6D5F5};
constexpr ui::Color kGreen{0xFF3DDC84};

INSTANTIATE_TEST_SUITE_P(
    Looks, PowerRingLookTest,
    ::testing::Values(
        LookCase{"idle", ConnectLabelPhase::off, VpnStatusDesign::gearC, PowerRing::kIdleBorderAsset, kIdle, false, true, false,
                 PowerRing::kMarkOffAsset, kWhite},
        // Busy: the turning border, untinted, whatever the design.
        LookCase{"connecting", ConnectLabelPhase::connecting, VpnStatusDesign::gearC, PowerRing::kBusyBorderAsset,
                 std::nullopt, true, false, false, PowerRing::kMarkOffAsset, std::nullopt},
        LookCase{"disconnecting_green_design", ConnectLabelPhase::disconnecting, VpnStatusDesign::ring,
                 PowerRing::kBusyBorderAsset, std::nullopt, true, false, false, PowerRing::kMarkOffAsset, std::nullopt},
        LookCase{"on", ConnectLabelPhase::on, VpnStatusDesign::gearC, PowerRing::kOnBorderAsset, std::nullopt, false,
                 false, false, PowerRing::kMarkOnAsset, std::nullopt},
        // Designs that turn the ring green show the shield instead of the power mark.
        LookCase{"on_ring", ConnectLabelPhase::on, VpnStatusDesign::ring, PowerRing::kOnBorderAsset, kGreen, false,
                 false, true, nullptr, std::nullopt},
        LookCase{"on_halo", ConnectLabelPhase::on, VpnStatusDesign::halo, PowerRing::kOnBorderAsset, kGreen, false,
                 false, true, nullptr, std::nullopt},
        // Liquid keeps a white power mark even while on.
        LookCase{"on_liquid", ConnectLabelPhase::on, VpnStatusDesign::liquid, PowerRing::kOnBorderAsset, kGreen, false,
                 false, false, PowerRing::kMarkOnAsset, kWhite},
        // Halo never shows the idle halo; jelly and globe no centre mark.
        LookCase{"idle_halo", ConnectLabelPhase::off, VpnStatusDesign::halo, PowerRing::kIdleBorderAsset, kIdle, false,
                 false, false, PowerRing::kMarkOffAsset, kWhite},
        LookCase{"idle_jelly", ConnectLabelPhase::off, VpnStatusDesign::jelly, PowerRing::kIdleBorderAsset, kIdle,
                 false, true, false, nullptr, std::nullopt},
        LookCase{"on_globe", ConnectLabelPhase::on, VpnStatusDesign::globe, PowerRing::kOnBorderAsset, kGreen, false,
                 false, false, nullptr, std::nullopt}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST_F(PowerRingTest, TheBorderTurnsOnlyWhileBusy) {
  show({.phase = ConnectLabelPhase::connecting});
  tester.pump(std::chrono::milliseconds(400));
  const double turned = borderAngle();
  EXPECT_GT(turned, 0);
  tester.pump(std::chrono::milliseconds(400));
  // Only a different angle is asked for, not a larger one, so an angle that starts over after a
  // full turn passes too.
  EXPECT_NE(borderAngle(), turned);
  // Up: upright and still, and the ring asks for no frames of its own once the halo is gone.
  show({.phase = ConnectLabelPhase::on});
  tester.pump(std::chrono::milliseconds(400));
  EXPECT_DOUBLE_EQ(borderAngle(), 0);
  // The on border decodes on the image workers, in real time, and asks for the frame that
  // shows it when it is done: that frame is drawn before the ring is asked for none.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The work happens in the condition, hence the empty body. The loop ends once pumpIo returns
  // false or ten seconds have passed, whichever comes first, so a steady stream of work cannot
  // hold the test for ever. The steady clock keeps that limit independent of changes to the system
  // time.
  while (tester.executor().pumpIo(std::chrono::milliseconds(300)) && std::chrono::steady_clock::now() < until) {
  }
  tester.pump(std::chrono::milliseconds(400));
  // An animation still running would have asked for its next frame during the last pump, so no
  // scheduled frame shows that the border and the halo have both come to rest.
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST(ConnectIdleHaloStill, WithAnimationsDisabledTheHaloIsAStillPicture) {
  ui::WidgetTester tester(ui::WidgetTesterOptions{.platform = ui::MediaQueryData{.disableAnimations = true}});
  toolkit::async::Executor::Scope scope{tester.executor()};
  tester.pumpWidget(ui::Center::create({.child = ConnectIdleHalo::create({.size = 260})}));
  tester.pump(std::chrono::milliseconds(100));
  EXPECT_FALSE(tester.hasScheduledFrame());

  // The counterpart with default options: the same halo after the same 100 ms does ask for another
  // frame. Without it, the first half would also pass for a halo that never moves at all.
  ui::WidgetTester moving;
  toolkit::async::Executor::Scope movingScope{moving.executor()};
  moving.pumpWidget(ui::Center::create({.child = ConnectIdleHalo::create({.size = 260})}));
  moving.pump(std::chrono::milliseconds(100));
  EXPECT_TRUE(moving.hasScheduledFrame());
}

}  // namespace
}  // namespace korvel::app
