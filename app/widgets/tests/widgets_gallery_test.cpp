#include <gtest/gtest.h>

#include <QImage>

#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/app_screenshots.h"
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

// A page made of the shared widgets with the app's own texts, drawn in every look to PNGs
// under the build folder, so their look can be checked by eye.
WidgetPtr galleryPage(const toolkit::l10n::Localizations& t) {
  auto gap = [] { return SizedBox::create({.height = 10}); };
  return PrimaryBackground::create({
      .type = BgType::simple,
      .child = Column::create({.children = {
          KorvelAppBar::create({.leading = PrimaryIconButton::create({.icon = Icons::arrowBack, .onPressed = [] {}}),
                                .title = AppBarTitleText::create({.text = t.tr("tray_settings")})}),
          Expanded::create({.child = SingleChildScrollView::create({.child = Padding::create({
              .padding = EdgeInsets::symmetric({.horizontal = 20}),
              .child = Column::create({.children = {
                  BodyTitleText::create({.text = t.tr("tv_qr_title")}),
                  gap(),
                  PrimaryTextButton::create({.label = t.tr("continue"), .onPressed = [] {}}),
                  gap(),
                  Row::create({.mainAxisAlignment = MainAxisAlignment::center, .children = {
                      SecondaryTextButton::create({.label = t.tr("cancel"), .onPressed = [] {}}),
                      TriplyTextButton::create({.label = t.tr("retry"), .onPressed = [] {}}),
                      UnderTextButton::create({.label = t.tr("tray_help"), .onPressed = [] {}})}}),
                  gap(),
                  TextByIconButton::create({.key = ValueKey<std::string>::make("share-button"),
                                            .label = t.tr("copy"), .onPressed = [] {}, .width = 320, .height = 52,
                                            .leadingAsset = "assets/images/buttons/share.png"}),
                  gap(),
                  ServerListReloadButton::create({.onPressed = [] {}}),
                  gap(),
                  TextByIconTile::create({.title = t.tr("kill_switch_nav_title"), .subtitle = t.tr("kill_switch_toggle_label"),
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
                  BodySimpleText::create({.text = t.tr("connection_error_check_internet"), .color = Colors::redAccent}),
                  ServiceIpv6Text::create({.prefix = "IPv6:", .address = " 2001:db8::7 "}),
                  KillSwitchBlockedBanner::create({}),
                  gap(),
                  PrimaryTextField::create({.label = t.tr("smartdns_bound_ip_label"), .hint = "203.0.113.7",
                                            .controller = std::make_shared<TextEditingController>()}),
                  gap(),
                  TrustpilotReviewCard::create({.title = t.tr("about_trustpilot_title"),
                                                .description = t.tr("about_trustpilot_description"),
                                                .buttonLabel = t.tr("about_trustpilot_action"),
                                                .failureText = t.tr("about_trustpilot_unavailable")}),
              }}),
          })})}),
      }}),
  });
}

TEST(WidgetsGalleryTest, SharedWidgetsPage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    TvDeviceTesting::reset();
    screen_testing::AppScreen screen(look, {400, 1100});
    widget_testing::Reports reports;
    screen.show(galleryPage(*screen.texts()));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    const auto path = screen.screenshot("shared_widgets");
    QImage shot(QString::fromStdString(path.string()));
    ASSERT_EQ(shot.width(), static_cast<int>(400 * look.devicePixelRatio));
    screen.expectCleanAssets();
  }
}

TEST(WidgetsGalleryTest, TvFrame) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    TvDeviceTesting::reset();
    screen_testing::AppScreen screen(look, {1280, 720});
    ASSERT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
    screen.show(TvShell::create({.child = galleryPage(*screen.texts())}));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("tv_frame");
    // The backdrop shows at the sides of the centred column.
    const Color side(screen.tester().view().pixel({10, 360}));
    EXPECT_TRUE(side == Color(0xFF0A1220) || side == Color(0xFF0A1221)) << ::testing::PrintToString(side);
    screen.expectCleanAssets();
    TvDeviceTesting::reset();
  }
}

}  // namespace
}  // namespace korvel::app
