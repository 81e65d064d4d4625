// The top bar stands below the screen's top safe-area inset, which in TV mode holds the TV
// frame's overscan margin, while its backdrop reaches up behind that inset.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/main/theme/app_theme.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_bar_slice.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focus.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

struct BarCase {
  std::string name;
  bool tv = false;
  double devicePixelRatio = 1;
  // The top inset the bar must leave on a 1920 by 1080 screen: 5 % of its height in TV mode.
  double inset = 0;
};

void PrintTo(const BarCase& c, std::ostream* out) { *out << c.name; }

class KorvelAppBarTest : public ::testing::TestWithParam<BarCase> {
 protected:
  KorvelAppBarTest() { TvDeviceTesting::reset(); }
  ~KorvelAppBarTest() override { TvDeviceTesting::reset(); }

  // A page as the app's pages are built: the bar at the top of a column on the page
  // background, with a back button and a title; the whole under the TV frame.
  void show() {
    if (GetParam().tv) {
      ASSERT_TRUE(TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"}));
    }
    tester.pumpWidget(Theme::create({
        .data = appThemeData(),
        .child = Localizations::create({
            .localizations = widget_testing::texts({}),
            .child = TvShell::create({.child = PrimaryBackground::create({
                                          .type = BgType::simple,
                                          .child = Column::create({
                                              .crossAxisAlignment = CrossAxisAlignment::stretch,
                                              .children = {
                                                  KorvelAppBar::create({
                                                      .leading = PrimaryIconButton::create(
                                                          {.key = named("back"), .icon = Icons::arrowBack,
                                                           .onPressed = [] {}}),
                                                      .title = AppBarTitleText::create({.text = "Settings"}),
                                                  }),
                                                  Expanded::create({.child = Builder::create(
                                                                        {.builder = [this](BuildContext& context) {
                                                                          reserved = appBarInset(context, 0);
                                                                          return SizedBox::expand();
                                                                        }})}),
                                              },
                                          }),
                                      })}),
        }),
    }));
    tester.pumpAndSettle();
  }

  WidgetTester tester{WidgetTesterOptions{
      .size = {1920, 1080}, .devicePixelRatio = GetParam().devicePixelRatio, .fonts = text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
  double reserved = -1;
};

TEST_P(KorvelAppBarTest, TheBarStandsBelowTheTopInsetAndItsBackdropReachesBehindIt) {
  KORVEL_REQUIRE_RALEWAY();
  show();
  const double inset = GetParam().inset;
  const Rect bar = tester.getRect(find::byType<KorvelAppBar>());
  EXPECT_EQ(bar.top, 0);
  EXPECT_DOUBLE_EQ(bar.height(), inset + KorvelAppBar::kHeight);
  EXPECT_DOUBLE_EQ(reserved, bar.height()) << "appBarInset(context, 0) is the bar's height";

  const Rect slice = tester.getRect(find::byType<KorvelBarSlice>());
  EXPECT_EQ(slice.top, 0);
  EXPECT_DOUBLE_EQ(slice.height(), bar.height());

  // The controls sit in the 56 below the inset, centred on its middle.
  const Rect back = tester.getRect(find::byKey(named("back")));
  const Rect title = tester.getRect(find::text("Settings"));
  EXPECT_GE(back.top, inset);
  EXPECT_LE(back.bottom, inset + KorvelAppBar::kHeight);
  EXPECT_NEAR(back.center().dy, inset + KorvelAppBar::kHeight / 2, 0.5);
  EXPECT_NEAR(title.center().dy, inset + KorvelAppBar::kHeight / 2, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Modes, KorvelAppBarTest,
                         ::testing::Values(BarCase{.name = "desktop_1x", .tv = false, .devicePixelRatio = 1, .inset = 0},
                                           BarCase{.name = "tv_1x", .tv = true, .devicePixelRatio = 1, .inset = 54},
                                           BarCase{.name = "tv_2x", .tv = true, .devicePixelRatio = 2, .inset = 54}),
                         [](const ::testing::TestParamInfo<BarCase>& info) { return info.param.name; });

class KorvelAppBarRemoteTest : public KorvelAppBarTest {};

// The back button in the bar, reached by the remote: the ring shows around it inside the
// frame, below the overscan margin.
TEST_P(KorvelAppBarRemoteTest, TheBackButtonShowsTheRingWhenTheRemoteReachesIt) {
  KORVEL_REQUIRE_RALEWAY();
  show();
  tester.sendKeyEvent(LogicalKey::arrowDown);
  tester.pump();
  const Rect ring = tester.getRect(find::byType<TvFocusRing>());
  const double ratio = GetParam().devicePixelRatio;
  const Color edge(tester.view().frame().pixel(int((ring.left + 1) * ratio), int(ring.center().dy * ratio)));
  EXPECT_EQ(edge, TvFocus::kColor);
  EXPECT_GE(ring.top, GetParam().inset);
  tester.screenshot("korvel_app_bar_" + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Tv, KorvelAppBarRemoteTest,
                         ::testing::Values(BarCase{.name = "tv_focused_1x", .tv = true, .devicePixelRatio = 1, .inset = 54},
                                           BarCase{.name = "tv_focused_2x", .tv = true, .devicePixelRatio = 2, .inset = 54}),
                         [](const ::testing::TestParamInfo<BarCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::app
