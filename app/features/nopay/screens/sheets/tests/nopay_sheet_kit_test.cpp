// The sheet kit: the frame's height limits (plain and tall, short and long bodies), the
// body's answer through the opener, and the primary button that does not react while busy.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_frame.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;

// Used for the window and for the expected limits, so the fractions below stay fractions of the
// real window height.
constexpr double kScreenHeight = 720;

class NopaySheetKitTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, kScreenHeight}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  // Reads the size from the laid-out frame, so a sheet must be open and settled before the call.
  double frameHeight() { return tester.getSize(ui::find::byType<NopaySheetFrame>()).height; }
};

// Equal min and max mean an exact height. With 720 a long plain body gives 662.4, a short tall one
// 432 and a long tall one 619.2. The short plain body may take from 100 to 360, which leaves room
// for what the frame adds around it.
TEST_F(NopaySheetKitTest, TheFrameKeepsItsHeightWithinItsLimits) {
  struct Case {
    bool tall;
    double body;
    double min;
    double max;
  };
  const std::vector<Case> cases = {
      {false, 100, 100, 0.5 * kScreenHeight},  // a short body: as tall as its content
      {false, 2000, 0.92 * kScreenHeight, 0.92 * kScreenHeight},
      {true, 100, 0.60 * kScreenHeight, 0.60 * kScreenHeight},
      {true, 2000, 0.86 * kScreenHeight, 0.86 * kScreenHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tall ? "tall " : "plain ") + std::to_string(c.body));
    f.showHome();
    async::Future<std::optional<int>> answer = showNopaySheet<int>(
        f.home(), [body = c.body](ui::BuildContext&) { return ui::SizedBox::create({.width = 10, .height = body}); },
        {.tall = c.tall});
    f.settle();
    // Half a unit of slack on both sides allows for rounding in the layout.
    EXPECT_GE(frameHeight(), c.min - 0.5);
    EXPECT_LE(frameHeight(), c.max + 0.5);
    // The body asks for a width of 10, yet the frame must span the whole window.
    EXPECT_DOUBLE_EQ(tester.getSize(ui::find::byType<NopaySheetFrame>()).width, 400);
    // Closes the sheet before the next round opens its own, and shows that a dismissed sheet
    // answers none.
    f.tapOutside();
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), std::nullopt);
  }
}

TEST_F(NopaySheetKitTest, TheBodyClosesWithItsValueAndABusyPrimaryDoesNotReact) {
  // The builder and the press handler hold these by reference, so they are declared before the
  // sheet opens and outlive it.
  bool busy = true;
  int pressed = 0;
  f.showHome();
  async::Future<std::optional<std::string>> answer = showNopaySheet<std::string>(
      f.home(), [&busy, &pressed](ui::BuildContext& sheet) -> ui::WidgetPtr {
        ui::BuildContext* at = &sheet;
        return ui::Column::create(
            {.mainAxisSize = ui::MainAxisSize::min,
             .children = {NopayPrimaryButton::create({.key = key("busy"),
                                                      .label = "Wait",
                                                      .onPressed = [&pressed] { ++pressed; },
                                                      .busy = busy}),
                          NopayOutlineButton::create({.key = key("second"),
                                                      .label = "Second",
                                                      .onPressed = [at] { closeNopaySheet(*at, std::string("second")); }})}});
      });
  f.settle();
  EXPECT_FALSE(f.showsText("Wait"));  // the spinner stands in for the label
  f.tapKey("busy");
  // The handler is set, so a count of zero shows that the busy state blocks the tap. The sheet
  // must also still be open.
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(answer.isReady());
  f.tapKey("second");
  ASSERT_TRUE(answer.isReady());
  // The body closes with a std::string, the type the sheet was opened for, and the value arrives
  // unchanged.
  EXPECT_EQ(answer.value(), std::optional<std::string>("second"));
}

}  // namespace
}  // namespace korvel::app
