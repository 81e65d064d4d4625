// The delete-account page against the local backend over TLS, in the program's look (its
// fonts, theme and shipped texts) in English and Arabic: the backend answers in real time while
// the page's own timers run on the tester's virtual clock. Screenshots go to
// test_output/screens.

#include "app/pages/delete_account/delete_account_page.h"

#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/deletion_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
namespace find = ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using json::Json;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

const ScreenLook kLooks[] = {{"en", 1}, {"ar", 1}};

class DeleteAccountPageTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    backend::ServiceApiState& state = server->serviceApi().state();
    {
      auto lock = backend::lockState(state);
      backend::AccountDirectory accounts(state, lock, server->settings());
      issued = accounts.issueSession(server->settings().testAccountClientId, "password", "Windows PC");
    }
    MyAPI::_adoptTokens(issued.accessToken, issued.refreshToken);
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      screen.reset();
    }
    // Newest first: each screen holds an executor scope over the one before it.
    while (!retired.empty()) retired.pop_back();
    KorvelOutboundLinks::setContext({});
    SignedInTlsTest::TearDown();
  }

  // The page pushed onto a navigator, as the settings screen opens it.
  void open(const ScreenLook& look) {
    if (screen) {
      // The old screen stays until the test ends: work it started (a website probe of the
      // outbound links, say) may still answer to its loop while the network is pumped.
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      retired.push_back(std::move(screen));
    }
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 1100});
    screen->showBare(ui::SnackBarMessenger::create(
        {.child = ui::Navigator::create({.key = navigatorKey,
                                         .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})}));
    result = navigatorKey->currentState<ui::NavigatorState>()->pushFor<bool>(
        MyNavigator::rightRoute(DeleteAccountPage::kRouteName, DeleteAccountPage::create({})));
    // Loaded: the capability's controls are shown and nothing is running.
    EXPECT_TRUE(settle([&] {
      return !shows("delete-busy") && (shows("delete") || shows("p05_open_provider") || shows("p05_retry") ||
                                       shows("p05_sign_in_again"));
    }));
  }

  // Runs the page's loop and the network together until done (a safety bound, not a timing).
  // Virtual time never runs ahead of real time while the network answers, so neither the
  // page's 3 s status poll nor its billing time limit fires before the backend could answer;
  // once done, 300 ms of frames let a route or dialog settle.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return screen_testing::settleWithNetwork(
        screen->tester(), done, {.limit = limit, .settledFrames = 6, .settledStep = std::chrono::milliseconds(50)});
  }
  std::string tr(const std::string& k) { return screen->texts()->tr(k); }
  void tapKey(const std::string& k) {
    ASSERT_EQ(find::byKey(key(k)).count(), 1u) << k;
    screen->tester().tap(find::byKey(key(k)));
    screen->tester().pump();
  }
  void typeInto(const std::string& field, const std::string& text) {
    screen->tester().enterText(find::descendant(find::byKey(key(field)), find::byType<ui::TextField>()), text);
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  void shot(const std::string& name) {
    screen->waitForImages();
    screen->screenshot(name);
  }
  bool accountExists() {
    backend::ServiceApiState& state = server->serviceApi().state();
    auto lock = backend::lockState(state);
    backend::AccountDirectory accounts(state, lock, server->settings());
    return accounts.byEmail(server->settings().testAccountEmail) != nullptr;
  }
  void capability(std::string provider, std::string mode) {
    backend::DeletionRoutes::setCapability(server->serviceApi().state(), server->settings(),
                                           server->settings().testAccountClientId,
                                           {.provider = std::move(provider), .mode = std::move(mode)});
  }

  // What the deletion calls logged (a failed call says why), for a failure's message.
  std::string deletionLog() const {
    std::string text;
    for (const std::string& line : logs.formatted()) {
      if (line.find("deletion") != std::string::npos) text += "\n  " + line;
    }
    return text.empty() ? std::string("\n  (no deletion call logged)") : text;
  }

  log::ScopedLogCapture logs;
  backend::IssuedSession issued;
  testing::FakeBrowser browser;
  std::unique_ptr<AppScreen> screen;
  std::vector<std::unique_ptr<AppScreen>> retired;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::optional<bool>> result;
};

TEST_F(DeleteAccountPageTlsTest, APasswordDeletionShowsTheBillingChecksThePasswordAsksAndClosesWithTrue) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  backend::DeletionRoutes::setBilling(server->serviceApi().state(), server->settings().testAccountClientId,
                                      Json::parse(R"({"complete": false, "subscriptions": [
                                        {"provider": "site", "renewal": "on"}, {"provider": "site", "renewal": "off"},
                                        {"provider": "googleplay", "renewal": "on"},
                                        {"provider": "googleplay", "renewal": "unknown"},
                                        {"provider": "apple", "renewal": "unknown"}, {"provider": "paypal", "renewal": "on"}]})"));
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    open(look);
    ASSERT_TRUE(shows("delete")) << "the password mode's control";
    EXPECT_EQ(find::byKey(key("delete-billing-site")).count(), 1u)
        << "a subscription renewing off shows nothing" << deletionLog();
    EXPECT_EQ(find::byKey(key("delete-billing-googleplay")).count(), 2u);
    EXPECT_EQ(find::byKey(key("delete_account_manage_google")).count(), 1u) << "only the renewal unknown links";
    EXPECT_EQ(find::byKey(key("delete_account_manage_apple")).count(), 1u);
    EXPECT_TRUE(shows("delete-billing-unavailable"));
    shot("delete_account_password");

    typeInto("password_for_delete", "12345");
    tapKey("delete");
    EXPECT_EQ(find::text(tr("password_must_be_at_least_6_characters_long")).count(), 1u);
    EXPECT_EQ(find::byKey(key("delete-dialog-confirm")).count(), 0u) << "no dialog";

    typeInto("password_for_delete", server->settings().testAccountPassword);
    tapKey("delete");
    ASSERT_TRUE(settle([&] { return shows("delete-dialog-confirm"); }));
    shot("delete_account_confirm_dialog");
    screen->tester().tap(find::text(tr("cancel")));
    ASSERT_TRUE(settle([&] { return !shows("delete-dialog-confirm") && shows("delete"); }));
    EXPECT_TRUE(accountExists()) << "declined: nothing sent";
    EXPECT_FALSE(result.isReady());
    // The next look starts over on the same account.
  }

  tapKey("delete");
  ASSERT_TRUE(settle([&] { return shows("delete-dialog-confirm"); }));
  tapKey("delete-dialog-confirm");
  ASSERT_TRUE(settle([&] { return result.isReady(); }));
  EXPECT_EQ(result.value(), std::optional<bool>(true));
  EXPECT_FALSE(accountExists());
  EXPECT_FALSE(MyAPI::accessToken) << "signed out";
  EXPECT_EQ(browser.opened.size(), 0u);
}

TEST_F(DeleteAccountPageTlsTest, AProviderDeletionConfirmsInTheBrowserThenDeletes) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  capability("google", "provider_confirmation");
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    browser.opened.clear();
    open(look);
    ASSERT_TRUE(shows("p05_open_provider"));
    EXPECT_FALSE(shows("password_for_delete"));
    EXPECT_TRUE(shows("p05_provider_explanation"));
    shot("delete_account_provider");

    tapKey("p05_open_provider");
    ASSERT_TRUE(settle([&] { return shows("p05_check_status"); }));
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_NE(browser.opened[0].find("/api/account/oauth-action/browser?challenge_id=p05_"), std::string::npos);
    shot("delete_account_browser_pending");

    tapKey("p05_check_status");
    ASSERT_TRUE(settle([&] { return shows("confirm_delete"); }));
    shot("delete_account_provider_verified");
    if (look.language == "ar") break;
    // Leaving mid-way drops the open challenge; the next look begins again.
  }
  tapKey("confirm_delete");
  ASSERT_TRUE(settle([&] { return shows("delete-dialog-confirm"); }));
  tapKey("delete-dialog-confirm");
  ASSERT_TRUE(settle([&] { return result.isReady(); }));
  EXPECT_EQ(result.value(), std::optional<bool>(true));
  EXPECT_FALSE(accountExists());
}

TEST_F(DeleteAccountPageTlsTest, AnEnrolmentAsksForTheMailedCodeAndALegacyAccountIsNotDeletedWithoutProof) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  capability("apple", "identity_enrollment_required");
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    open(look);
    ASSERT_TRUE(shows("p05_enrollment_explanation"));
    tapKey("p05_open_provider");
    ASSERT_TRUE(settle([&] { return shows("p05_check_status"); }));
    tapKey("p05_check_status");
    ASSERT_TRUE(settle([&] { return shows("p05-email-code"); }));
    typeInto("p05-email-code", "12a34");
    tapKey("p05_complete_enrollment");
    ASSERT_TRUE(settle([&] { return shows("p05_invalid_account_code"); }));
    EXPECT_TRUE(shows("p05-email-code")) << "the stage stays: another code may be typed";
    shot("delete_account_email_code");
  }

  capability("google", "");
  open(kLooks[0]);
  EXPECT_FALSE(shows("delete")) << "a mode without proof offers no deletion";
  EXPECT_TRUE(shows("p05_confirmation_required"));
  EXPECT_TRUE(shows("p05_retry"));
  shot("delete_account_no_proof");
  EXPECT_TRUE(accountExists());
}

}  // namespace
}  // namespace korvel::app
