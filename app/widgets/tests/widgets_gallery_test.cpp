#include <gtest/gtest.h>

#include <QImage>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/badges.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/product_button.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/text_by_icon_tile.h"
#include "app/widgets/texts.h"
#include "app/widgets/trustpilot_review_card.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

// A page made of the shared widgets, drawn to a PNG under the build folder, so their look
// can be checked by eye; the test asserts that the page lays out and paints.
WidgetPtr galleryPage() {
  auto gap = [] { return SizedBox::create({.height = 10}); };
  return PrimaryBackground::create({
      .type = BgType::simple,
      .child = Column::create({.children = {
          KorvelAppBar::create({.leading = PrimaryIconButton::create({.icon = Icons::arrowBack, .onPressed = [] {}}),
                                .title = AppBarTitleText::create({.text = "Shared widgets"})}),
          Expanded::create({.child = SingleChildScrollView::create({.child = Padding::create({
              .padding = EdgeInsets::symmetric({.horizontal = 20}),
              .child = Column::create({.children = {
                  BodyTitleText::create({.text = "Korvel VPN"}),
                  gap(),
                  PrimaryTextButton::create({.label = "Continue", .onPressed = [] {}}),
                  gap(),
                  Row::create({.mainAxisAlignment = MainAxisAlignment::center, .children = {
                      SecondaryTextButton::create({.label = "Cancel", .onPressed = [] {}}),
                      TriplyTextButton::create({.label = "Retry", .onPressed = [] {}}),
                      UnderTextButton::create({.label = "Terms", .onPressed = [] {}})}}),
                  gap(),
                  TextByIconButton::create({.label = "Share the app", .onPressed = [] {}, .width = 320, .height = 52,
                                            .leadingAsset = "assets/images/buttons/share.png"}),
                  gap(),
                  ServerListReloadButton::create({.onPressed = [] {}}),
                  gap(),
                  TextByIconTile::create({.title = "Battery saver", .subtitle = "Fewer wake-ups on battery",
                                          .onPressed = [] {},
                                          .leadingBadge = ServicePlaceFlag::create({.countryCode = "de", .placeName = "Berlin"}),
                                          .trailingArrow = true, .draxoBadge = DraxoBadge::create({})}),
                  gap(),
                  ProductButton::create({.title = "12 months", .price = "39.99", .saleBadge = "-40%",
                                         .description = "Best value", .priceNote = "3.33 / month",
                                         .onPressed = [] {}, .selected = true}),
                  gap(),
                  Row::create({.mainAxisAlignment = MainAxisAlignment::center, .children = {
                      ServicePlaceFlag::create({.placeName = "amsterdam", .size = 28}),
                      SizedBox::create({.width = 8}),
                      NoIpv6Badge::create({}),
                      SizedBox::create({.width = 8}),
                      CardCloseButton::create({.onPressed = [] {}})}}),
                  gap(),
                  BodySimpleText::create({.text = "Could not reach the server", .color = Colors::redAccent}),
                  ServiceIpv6Text::create({.prefix = "IPv6:", .address = " 2001:db8::7 "}),
                  KillSwitchBlockedBanner::create({}),
                  gap(),
                  PrimaryTextField::create({.label = "Email", .hint = "you@example.org",
                                            .controller = std::make_shared<TextEditingController>()}),
                  gap(),
                  TrustpilotReviewCard::create({.title = "Enjoying Korvel VPN?", .description = "A short review helps.",
                                                .buttonLabel = "Review us", .failureText = "Could not open"}),
              }}),
          })})}),
      }}),
  });
}

TEST(WidgetsGalleryTest, SharedWidgetsPage) {
  text_testing::ensureGuiApplication();
  TvDeviceTesting::reset();
  WidgetTester tester({.size = {400, 1100}, .fonts = text_testing::testFontRegistry()});
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
  tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({{"reload", "Reload"},
                                                                                  {"protocol_ipv6_unsupported_badge", "No IPv6"},
                                                                                  {"kill_switch_blocked_indicator", "Kill switch is blocking"},
                                                                                  {"close", "Close"}}),
                                           .child = galleryPage()}));
  tester.pumpAndSettle();
  const auto path = tester.screenshot("shared_widgets");
  QImage shot(QString::fromStdString(path.string()));
  ASSERT_EQ(shot.width(), 400);
  EXPECT_NE(shot.pixel(5, 5), shot.pixel(200, 130));
}

TEST(WidgetsGalleryTest, TvFrame) {
  text_testing::ensureGuiApplication();
  TvDeviceTesting::reset();
  WidgetTester tester({.size = {1280, 720}, .fonts = text_testing::testFontRegistry()});
  toolkit::async::Executor::Scope scope{tester.executor()};
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
  tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({}),
                                           .child = TvShell::create({.child = galleryPage()})}));
  tester.pumpAndSettle();
  tester.screenshot("tv_frame");
  // The backdrop shows at the sides of the centred column.
  const Color side(tester.view().frame().pixel(10, 360));
  EXPECT_TRUE(side == Color(0xFF0A1220) || side == Color(0xFF0A1221));
  TvDeviceTesting::reset();
}

}  // namespace
}  // namespace korvel::app
