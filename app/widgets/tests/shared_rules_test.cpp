#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/badges.h"
#include "app/widgets/indicators.h"
#include "app/widgets/product_button.h"
#include "app/widgets/service_connection_caption.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/material/icon.h"
#include "app/widgets/text_by_icon_tile.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using widget_testing::Reports;

// ---- pure rules ----

struct BadgeCase {
  double row;
  double badge;
  std::optional<double> titleLimit;
};

class SaleBadgePlacementTest : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(SaleBadgePlacementTest, ALongBadgeOnANarrowRowIsLeftOut) {
  const std::optional<double> limit = saleBadgeTitleLimit(GetParam().row, GetParam().badge);
  ASSERT_EQ(limit.has_value(), GetParam().titleLimit.has_value());
  if (limit) {
    EXPECT_NEAR(*limit, *GetParam().titleLimit, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SaleBadgePlacementTest,
                         ::testing::Values(BadgeCase{200, 150, 87}, BadgeCase{200, 160, 80},
                                           BadgeCase{200, 170, std::nullopt}, BadgeCase{10, 10, std::nullopt},
                                           BadgeCase{0, 0, std::nullopt}));

struct ReloadWidthCase {
  bool label;
  double scale;
  double screen;
  double width;
};

class ReloadWidthTest : public ::testing::TestWithParam<ReloadWidthCase> {};

TEST_P(ReloadWidthTest, ScaledAndClampedToTheScreen) {
  EXPECT_DOUBLE_EQ(serverListReloadButtonWidth(GetParam().label, GetParam().scale, GetParam().screen), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Screens, ReloadWidthTest,
                         ::testing::Values(ReloadWidthCase{false, 1, 230, 210}, ReloadWidthCase{false, 3, 230, 210},
                                           ReloadWidthCase{true, 2, 800, 520}, ReloadWidthCase{true, 4, 800, 768},
                                           ReloadWidthCase{true, 0.5, 800, 210}));

TEST(SplashLogoTest, TheSmallerOf256AndTheShorterSide) {
  EXPECT_EQ(splashLogoSide(200, 720), 200);
  EXPECT_EQ(splashLogoSide(400, 200), 200);
  EXPECT_EQ(splashLogoSide(400, 720), 256);
  EXPECT_EQ(splashLogoSide(1920, 1080), 256);
}

struct Ipv6Case {
  std::optional<std::string> prefix;
  std::optional<std::string> address;
  std::optional<std::string> shown;
};

class Ipv6TextTest : public ::testing::TestWithParam<Ipv6Case> {};

TEST_P(Ipv6TextTest, TrimmedAddressAfterThePrefix) {
  const ServiceIpv6Text text({.prefix = GetParam().prefix, .address = GetParam().address});
  EXPECT_EQ(text.shownText(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Addresses, Ipv6TextTest,
                         ::testing::Values(Ipv6Case{std::nullopt, std::nullopt, std::nullopt},
                                           Ipv6Case{"IPv6:", "   ", std::nullopt},
                                           Ipv6Case{std::nullopt, " 2001:db8::1 ", "2001:db8::1"},
                                           Ipv6Case{"IPv6:", "  2001:db8::1\t", "IPv6: 2001:db8::1"}));

struct FlagCase {
  std::optional<std::string> code;
  std::string place;
  bool flag;
  std::string letter;
};

class PlaceFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(PlaceFlagTest, AFlagOnlyForTheTwoLetterCodeOfACountry) {
  const ServicePlaceFlag flag({.countryCode = GetParam().code, .placeName = GetParam().place});
  EXPECT_EQ(flag.showsFlag(), GetParam().flag);
  if (!GetParam().flag) {
    EXPECT_EQ(flag.discLetter(), GetParam().letter);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, PlaceFlagTest,
                         ::testing::Values(FlagCase{"de", "Berlin", true, ""}, FlagCase{"DE", "Berlin", true, ""},
                                           FlagCase{"deu", "berlin", false, "B"}, FlagCase{"zz", "zurich", false, "Z"},
                                           FlagCase{std::nullopt, "  amsterdam", false, "A"},
                                           FlagCase{"", "   ", false, "?"}, FlagCase{"x", "", false, "?"},
                                           FlagCase{std::nullopt, "\u00e9vora", false, "\u00c9"}));

// ---- captions ----

ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::Json::parse(json)); }

FreeVpnCapabilities caps(const std::string& json) { return FreeVpnCapabilities::fromJson(json::Json::parse(json)); }

struct CaptionCase {
  std::string name;
  std::string service;
  std::optional<std::string> capabilities;
  std::string text;
  Color color;
  std::optional<std::string> key;
};

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, FirstMatchWins) {
  const auto l10n = widget_testing::texts({{"free_home_ended_short", "Free period ended"},
                                           {"free_error_free_unavailable", "Free plan unavailable"},
                                           {"free_error_free_paused", "Free plan paused"},
                                           {"free_home_caption_plain", "Free plan"},
                                           {"free_home_caption.one", "Free {rate} Mbit/s, {clients} device"},
                                           {"free_home_caption.other", "Free {rate} Mbit/s, {clients} devices"},
                                           {"free_period_days_left", "{left}/{total} days"},
                                           {"no_service_data", "No data"}});
  std::optional<FreeVpnCapabilities> c;
  if (GetParam().capabilities) c = caps(*GetParam().capabilities);
  const ServiceCaption caption = serviceCaption(*service(GetParam().service), c, *l10n);
  EXPECT_EQ(caption.text, GetParam().text);
  EXPECT_EQ(caption.color, GetParam().color);
  EXPECT_EQ(caption.key, GetParam().key);
}

constexpr const char* kFree = R"({"id": "free:1", "tier": "free"})";
constexpr const char* kReadyLimits =
    R"({"available": true, "domestic_profiles": [{"rules_version": "1", "country_code": "RU", "domains": ["example.ru"]}], "limits": {"max_clients": 2, "rate_mbps": 15, "period_days": 0, "free_days_left": 4}})";

INSTANTIATE_TEST_SUITE_P(
    Services, CaptionTest,
    ::testing::Values(
        CaptionCase{"ended", kFree, R"({"available": false, "blocked_reason": "free_period_expired"})",
                    "Free period ended", KorvelPalette::warning, "free-caption-ended"},
        CaptionCase{"paused_known", kFree, R"({"available": false, "blocked_reason": "free_paused"})",
                    "Free plan paused", KorvelPalette::warning, "free-caption-paused"},
        CaptionCase{"paused_backend_text", kFree,
                    R"({"available": true, "blocked_reason": "maintenance", "messages": {"maintenance": {"en": "Back at noon"}}})",
                    "Back at noon", KorvelPalette::warning, "free-caption-paused"},
        CaptionCase{"paused_no_reason", kFree, R"({"available": true})", "Free plan unavailable", KorvelPalette::warning,
                    "free-caption-paused"},
        CaptionCase{"plain_without_capabilities", kFree, std::nullopt, "Free plan", KorvelPalette::caption, std::nullopt},
        CaptionCase{"limits_and_days", kFree, kReadyLimits, "Free 15 Mbit/s, 2 devices \u00B7 4/30 days",
                    KorvelPalette::caption, std::nullopt},
        CaptionCase{"unlocked_by_paid", kFree,
                    R"({"available": true, "default_domestic_profile": {"rules_version": "1", "domains": []}, "limits": {"max_clients": 3, "rate_mbps": 10, "free_days_left": 4, "free_unlocked_by_paid": true}})",
                    "Free 10 Mbit/s, 3 devices", KorvelPalette::caption, std::nullopt},
        CaptionCase{"one_device", kFree,
                    R"({"available": true, "default_domestic_profile": {"rules_version": "1", "domains": []}, "limits": {"max_clients": 1, "rate_mbps": 10, "free_unlocked_by_paid": true}})",
                    "Free 10 Mbit/s, 1 device", KorvelPalette::caption, std::nullopt},
        CaptionCase{"paid_with_address", R"({"id": "s1", "ipv4": "203.0.113.7"})", kReadyLimits, "203.0.113.7",
                    KorvelPalette::dimCaption, std::nullopt},
        CaptionCase{"paid_without_address", R"({"id": "s1"})", std::nullopt, "No data", KorvelPalette::dimCaption,
                    std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---- shown notices, the reload button, the layout of a few widgets ----

class SharedWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { text_testing::ensureGuiApplication(); }
  void TearDown() override { MyAPI::accessToken.reset(); }
  void show(WidgetPtr w) {
    tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({}), .child = Center::create({.child = w})}));
    tester.pumpAndSettle();
  }
  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  Reports reports;
};

TEST_F(SharedWidgetsTest, ARedTextWithoutOriginIsNeverReported) {
  show(BodySimpleText::create({.text = "Failed", .color = Colors::red}));
  EXPECT_TRUE(reports.notices.empty());
}

TEST_F(SharedWidgetsTest, ARedTextWithACurrentOriginIsReportedOnce) {
  const NoticeOrigin origin = NoticeOrigin::capture();
  show(BodySimpleText::create({.text = "Failed", .color = Colors::redAccent, .noticeOrigin = origin}));
  show(BodySimpleText::create({.text = "Failed", .color = Colors::redAccent, .noticeOrigin = origin}));
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "visible_error_text");
  EXPECT_EQ(reports.notices[0].severity, "error");
  EXPECT_EQ(reports.notices[0].presentation, "inline");
  // A new text is a new notice.
  show(BodySimpleText::create({.text = "Failed again", .color = Colors::redAccent, .noticeOrigin = origin}));
  EXPECT_EQ(reports.notices.size(), 2u);
}

TEST_F(SharedWidgetsTest, AnOriginThatIsNoLongerCurrentIsNotReported) {
  MyAPI::accessToken = testing::accessTokenOf("acc-1");
  const NoticeOrigin origin = NoticeOrigin::capture();
  MyAPI::accessToken = testing::accessTokenOf("acc-2");  // another account's token
  show(BodySimpleText::create({.text = "Failed", .color = Colors::red, .noticeOrigin = origin}));
  EXPECT_TRUE(reports.notices.empty());
  // Its account is back: the page built again reports it.
  MyAPI::accessToken = testing::accessTokenOf("acc-1");
  show(BodySimpleText::create({.text = "Failed", .color = Colors::red, .noticeOrigin = origin}));
  EXPECT_EQ(reports.notices.size(), 1u);
}

TEST_F(SharedWidgetsTest, AGivenReasonReportsAnyColourAndAFailingRelevanceTestHoldsItBack) {
  const NoticeOrigin origin = NoticeOrigin::capture();
  show(BodySimpleText::create({.text = "Paused", .color = Color(0xFFFF8A8A), .noticeReason = "free_paused",
                               .noticeOrigin = origin, .relevanceTest = [] { return std::optional(false); }}));
  EXPECT_TRUE(reports.notices.empty());
  show(BodySimpleText::create({.text = "Paused", .color = Color(0xFFFF8A8A), .noticeReason = "free_paused",
                               .noticeOrigin = origin, .relevanceTest = [] { return std::optional<bool>(); }}));
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "free_paused");
  // A plain colour without a reason is not an error text.
  show(BodySimpleText::create({.text = "Info", .color = Color(0xFFFFFFFF), .noticeOrigin = origin}));
  EXPECT_EQ(reports.notices.size(), 1u);
}

TEST_F(SharedWidgetsTest, TheKillSwitchBannerIsReportedAsABannerOfTheHomePage) {
  show(KillSwitchBlockedBanner::create({}));
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "kill_switch_blocked");
  EXPECT_EQ(reports.notices[0].presentation, "banner");
  EXPECT_EQ(reports.notices[0].screen, std::optional<std::string>("HomePage"));
}

// ---- the reload button ----

TEST_F(SharedWidgetsTest, TheReloadButtonWithholdsItsActionAndTurnsWhileLoading) {
  int presses = 0;
  auto button = [&](bool loading) {
    return Localizations::create({.localizations = widget_testing::texts({{"reload", "Reload"}, {"loading", "Loading"}}),
                                  .child = Center::create({.child = ServerListReloadButton::create(
                                                               {.loading = loading, .onPressed = [&] { ++presses; }})})});
  };
  auto angle = [&] {
    const auto& box = tester.widget<TransformBox>(find::byType<TransformBox>());
    return box.props.transform;
  };
  tester.pumpWidget(button(true));
  tester.pump(std::chrono::milliseconds(225));
  EXPECT_FALSE(angle() == Transform::identity());
  SemanticsTester semantics(tester);
  EXPECT_TRUE(semantics.contains({.label = "Loading", .liveRegion = true})) << semantics.dump();
  tester.tap(find::text("Reload"));
  EXPECT_EQ(presses, 0);

  tester.pumpWidget(button(false));
  tester.pumpAndSettle();
  EXPECT_TRUE(angle() == Transform::identity());
  EXPECT_FALSE(semantics.contains({.label = "Loading", .liveRegion = true}));
  tester.tap(find::text("Reload"));
  EXPECT_EQ(presses, 1);
}

// ---- layout of a few widgets ----

TEST_F(SharedWidgetsTest, TheSplashLogoFitsTheShorterSide) {
  for (auto [size, side] : {std::pair{Size(200, 720), 200.0}, std::pair{Size(400, 720), 256.0}}) {
    tester.pumpWidget(SplashScreen::create({}), size);
    const Finder square = find::descendant(find::byType<Center>(), find::byType<SizedBox>()).first();
    EXPECT_EQ(tester.getSize(square), Size(side, side)) << size;
  }
}

TEST_F(SharedWidgetsTest, TheTileShowsTheChevronOnlyWithoutATrailingView) {
  int presses = 0;
  auto tile = [&](WidgetPtr trailing) {
    return SizedBox::create({.width = 360, .child = TextByIconTile::create({.title = "Battery saver",
                                                                            .subtitle = "Longer battery life",
                                                                            .onPressed = [&] { ++presses; },
                                                                            .trailing = std::move(trailing),
                                                                            .trailingArrow = true})});
  };
  show(tile(nullptr));
  EXPECT_EQ(find::byType<Icon>().count(), 1u);
  EXPECT_GE(tester.getSize(find::byType<TextByIconTile>()).height, 60);
  tester.tap(find::text("Battery saver"));
  EXPECT_EQ(presses, 1);
  show(tile(SizedBox::create({.key = ValueKey<std::string>::make("switch"), .width = 40, .height = 24})));
  EXPECT_FALSE(find::byType<Icon>().exists());
}

TEST_F(SharedWidgetsTest, TheOfferRowPressesAndTheSaleBadgeGivesWayOnANarrowRow) {
  int presses = 0;
  auto offer = [&](double width) {
    return SizedBox::create({.width = width, .child = ProductButton::create({.title = "12 months",
                                                                             .price = "39.99",
                                                                             .saleBadge = "Best value of the year",
                                                                             .onPressed = [&] { ++presses; }})});
  };
  show(offer(400));
  EXPECT_TRUE(find::text("Best value of the year").exists());
  tester.tap(find::text("12 months"));
  EXPECT_EQ(presses, 1);
  show(offer(150));
  EXPECT_FALSE(find::text("Best value of the year").exists());
}

}  // namespace
}  // namespace korvel::app
