// Screenshots of the company details page as users see it, in English and Arabic, through the
// program's fonts, theme and shipped texts:
// test_output/screens/company_details_<look>.png (grants with a limit, requests, a sent
// report), company_details_replies_<look>.png (a request's comments) and
// company_details_no_vpn_<look>.png. Nothing may fall back or show as its key.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/pages/business/details/company_details_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/features/business/tests/company_screenshot_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "testing/backend/service_api/business_request_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace http = toolkit::http;
using namespace screen_testing;
using namespace std::chrono_literals;
using json::Json;
using korvel::testing::backend::BusinessRequestRoutes;

class CompanyDetailsScreenshotsTest : public ::testing::Test, protected testing::CompanyScreenshotWorld {
 protected:
  // The pictures depend on the program's own fonts, so this is checked before the test's body
  // draws anything.
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  // An ASSERT that fails returns from the test before leave() is reached. TearDown still runs
  // then, so the cleanup of the answers belongs here.
  void TearDown() override { forgetAnswers(); }

  // The page of one look, signed in, pushed over a page as the business page opens it.
  void enter(AppScreen& screen, bool withGrants) {
    // The answers are in place before the sign-in and the push, so the page's first load already
    // meets the backend.
    answerIn(screen);
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), "rt-1001");
    BusinessState::instance().setOrganizations({Json{{"id", "org-7"}, {"name", "Acme Industries"}, {"role", "member"}}});
    // Without grants the business state is not touched here, so the no-VPN picture relies on none
    // being left from the picture before it.
    if (withGrants) {
      // One grant with a limit and a service id and one with neither, so both looks of a card are
      // in the same picture.
      BusinessState::instance().setGrants(
          {Json{{"id", 11},
                {"organization_id", "org-7"},
                {"speed_limit", {{"download_kbps", 8000}, {"upload_kbps", 2000}}},
                {"vpn", {{"data", {{"service_id", "svc-2"}, {"name", "Acme Office"}}}}}},
           Json{{"id", 12}, {"organization_id", "org-7"}, {"vpn", {{"data", {{"name", "Acme Lab"}}}}}}});
    }
    ui::BuildContext* home = nullptr;
    screen.show(ui::Builder::create({.builder = [&home](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    // home is null until the builder has run, so this comes before it is dereferenced.
    screen.tester().pump();
    ui::Navigator::of(*home)
        .push(ui::PageRoute::make(
            {.builder = [](ui::BuildContext&) { return CompanyDetailsPage::create({.organizationId = "org-7"}); }}))
        .ignore();
    settle(screen);
  }
  // Twenty steps of 100 ms give the answers two seconds of virtual time; pumpAndSettle() then lets
  // what is still moving come to rest, so that a picture is not taken halfway.
  static void settle(AppScreen& screen) {
    for (int i = 0; i < 20; ++i) screen.tester().pump(100ms);
    screen.tester().pumpAndSettle();
  }
  static ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

  testing::ScopedConnectionState controller;
};

TEST_F(CompanyDetailsScreenshotsTest, GrantsRequestsRepliesAndTheNoVpnCard) {
  // Added once for all looks: the comment hangs on the id "req-1", and each look creates its
  // request under that same id.
  BusinessRequestRoutes::addComment(backend.state(), "req-1", "Yes, the lab VPN is granted to you.");
  for (const ScreenLook& look : screenLooks()) {
    // Set anew for each look, because the report sent below is stored by the backend and would
    // otherwise pile up from picture to picture.
    BusinessRequestRoutes::setRequests(
        backend.state(), Json::array({Json{{"id", "req-1"},
                                           {"organization_id", "org-7"},
                                           {"data", {{"subject", "general"}, {"status", "resolved"}, {"body", "May I use the lab VPN at home?"}}}}}));
    {
      // The inner block ends this screen before the next one is created.
      AppScreen screen(look);
      enter(screen, true);
      screen.tester().enterText(ui::find::byKey(key(CompanyDetailsPage::kFieldKey)), "Slow in the evening.");
      screen.tester().tap(ui::find::byKey(key(CompanyDetailsPage::kSendKey)));
      settle(screen);
      // The expected text is looked up by key in the screen's own translations, so the check holds
      // in each language; the look's name tells which one failed.
      ASSERT_TRUE(ui::find::text(screen.texts()->tr("business_report_sent")).exists()) << look.name();
      ASSERT_TRUE(ui::find::text(screen.texts()->tr("business_request_subject_slow_speed")).exists()) << look.name();
      // Images load on their own time, so the picture waits for them.
      screen.waitForImages();
      screen.screenshot("company_details");
      screen.tester().tap(ui::find::byKey(key("business-request-req-1")));
      settle(screen);
      // A reply is backend data and is not translated, so the same words are expected in every
      // look.
      ASSERT_TRUE(ui::find::text("Yes, the lab VPN is granted to you.").exists()) << look.name();
      screen.screenshot("company_details_replies");
      screen.expectCleanAssets();
      leave(screen);
    }
    // Also drops the report just sent, which leaves the no-VPN picture without a request list.
    BusinessRequestRoutes::setRequests(backend.state(), Json::array());
    {
      AppScreen screen(look);
      enter(screen, false);
      ASSERT_TRUE(ui::find::byKey(key(CompanyDetailsPage::kNoVpnKey)).exists()) << look.name();
      screen.waitForImages();
      screen.screenshot("company_details_no_vpn");
      screen.expectCleanAssets();
      leave(screen);
    }
  }
}

}  // namespace
}  // namespace korvel::app
