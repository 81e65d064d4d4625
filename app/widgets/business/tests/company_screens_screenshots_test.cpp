// Screenshots of the company screens as users see them, in English and Arabic (whose users
// read the built-in English wording), through the program's fonts, theme and shipped texts:
// test_output/screens/company_invitation_card_<look>.png, company_consent_dialog_<look>.png,
// corporate_policy_notice_<look>.png (its routes open) and company_account_changed_<look>.png.
// Nothing may fall back or show as its key.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/business/account_changed/company_account_changed.h"
#include "app/services/business/business_state.h"
#include "app/features/business/corporate_policy_notice.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/features/business/tests/company_screenshot_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/business/company_invitation_card.h"
#include "app/widgets/korvel_palette.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace http = toolkit::http;
using namespace screen_testing;
using namespace std::chrono_literals;
using json::Json;

const Json kPolicy = Json::parse(R"({
  "name": "Acme Industries routing",
  "config": {
    "rules": [
      {"preset_id": "country:DE", "destination": "block"},
      {"preset_id": "custom:corporate_1", "destination": "svc-2"},
      {"preset_id": "streaming", "destination": "direct"}
    ],
    "presets": [
      {"id": "custom:corporate_1", "domains": ["intranet.acme.example"], "networks": ["10.20.0.0/16"]},
      {"id": "streaming", "names": {"ru": "Видео"}, "name": "Streaming"}
    ]
  },
  "activity_audit": {"enabled": true, "retention_days": 14}
})");

// As a page lays it out: 20 from each side, on the page's dark ground.
ui::WidgetPtr onPage(ui::WidgetPtr child) {
  return ui::Container::create(
      {.color = KorvelPalette::base,
       .child = ui::SingleChildScrollView::create(
           {.child =
                ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 60, 20, 24),
                                     .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                  .children = {std::move(child)}})})})});
}

class CompanyScreensScreenshotsTest : public ::testing::Test, protected testing::CompanyScreenshotWorld {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  void TearDown() override { forgetAnswers(); }

  // The screen of one look, signed in, with the company API answered in process.
  void enter(AppScreen& screen) {
    answerIn(screen);
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), "rt-1001");
    BusinessState::instance().setGrants(
        {Json{{"id", 1}, {"vpn", {{"data", {{"service_id", "svc-2"}, {"name", "Acme Office"}}}}}}});
  }
  static void settle(AppScreen& screen) {
    for (int i = 0; i < 20; ++i) screen.tester().pump(100ms);
  }
  static ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

};

TEST_F(CompanyScreensScreenshotsTest, InvitationCardPolicyNoticeAndAccountChangedPage) {
  overrides["GET /business/v1/me/services/svc-1/policy"] = answering(kPolicy);
  for (const ScreenLook& look : screenLooks()) {
    {
      AppScreen screen(look);
      enter(screen);
      screen.show(onPage(CompanyInvitationCard::create(
          {.invitation = Json{{"id", "inv-1"}, {"data", {{"company_name", "Acme Industries"}}}}})));
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::text("Invitation to Acme Industries").exists()) << look.name();
      screen.waitForImages();
      screen.screenshot("company_invitation_card");
      screen.tester().tap(ui::find::byKey(key(CompanyInvitationCard::kAcceptKey)));
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::text("Work access").exists()) << look.name();
      screen.screenshot("company_consent_dialog");
      screen.expectCleanAssets();
      leave(screen);
    }
    {
      AppScreen screen(look);
      enter(screen);
      const ActiveServicePtr service =
          ActiveService::fromJson(Json{{"id", "svc-1"}, {"access", "corporate"}}, time::MicroTime{});
      screen.show(onPage(CorporatePolicyNotice::create({.service = service})));
      settle(screen);
      screen.tester().tap(ui::find::byKey(key(CorporatePolicyNotice::kRoutesKey)));
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::text("Country · DE").exists()) << look.name();
      screen.waitForImages();
      screen.screenshot("corporate_policy_notice");
      screen.expectCleanAssets();
      leave(screen);
    }
    {
      AppScreen screen(look);
      enter(screen);
      // Pushed over a page, as the business page opens it: its back button shows.
      ui::BuildContext* home = nullptr;
      screen.show(ui::Builder::create({.builder = [&home](ui::BuildContext& c) -> ui::WidgetPtr {
        home = &c;
        return ui::SizedBox::create({});
      }}));
      screen.tester().pump();
      ui::Navigator::of(*home)
          .push(ui::PageRoute::make({.builder = [](ui::BuildContext&) { return CompanyAccountChanged::create({}); }}))
          .ignore();
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::byKey(key(CompanyAccountChanged::kTextKey)).exists()) << look.name();
      screen.waitForImages();
      screen.screenshot("company_account_changed");
      screen.expectCleanAssets();
      leave(screen);
    }
  }
}

}  // namespace
}  // namespace korvel::app
