// The accounts screen on virtual time over the real controller and drivers on the fake
// runner, with the saved accounts in a session store and the company API answered by the test
// backend's own routes: a switch with a live tunnel stops it first and then takes the saved
// account; a stop that hangs fails the switch with its text and offers retry; an abandoned
// sign-in of an added account brings the previous one back; the companies and their roles
// follow the business state.

#include "app/pages/business/business_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/features/business/account_changed/company_account_changed.h"
#include "app/services/business/business_state.h"
#include "app/pages/business/company_page_opener.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/account/business_invitation_strip.h"
#include "app/services/api/my_api.h"
#include "app/widgets/business/business_invitation_strip_view.h"
#include "app/widgets/business/company_invitation_card.h"
#include "testing/backend/service_api/business_notice_routes.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace http = toolkit::http;
namespace find = ui::find;
using json::Json;
using korvel::testing::fakes::Reply;
using namespace std::chrono_literals;

// Builds a token of three dot-separated parts in which just the middle one carries data: the JSON
// body in the URL base64 alphabet without padding. The tests tell accounts apart by client_id, so
// token("u1", ...) makes owner() return "u1".
std::string token(const std::string& owner, const std::string& email) {
  const std::string body = Json{{"client_id", owner}, {"email", email}}.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

// Runs the page on one virtual clock and executor, those of the screen member, so waits of many
// seconds cost no real time. The constructor points process-wide hooks at members of this fixture
// and the destructor body takes such pointers back before the members die. A test acts through
// open(), tap() and tapAndWait(), then reads the outcome from the widgets, the token owner, the
// runner's calls and the log.
class BusinessPageSwitchTest : public ::testing::Test, protected testing::InboxBackendRoutes {
 protected:
  BusinessPageSwitchTest() {
    Preferences::setStorage(preferences);
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor()});
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor(), fake));
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
    BusinessState::instance().reset();
    // The API gets a raw pointer to this store below, so the fixture must keep it alive until the
    // destructor has cleared the hook.
    store = std::make_unique<SessionStore>(SessionStore::Options{
        .storage = storage, .files = files, .folder = [] { return std::string("/support"); }});
    MyAPI::hooks().session = store.get();
    MyAPI::hooks().clock = &screen.tester().clock();
    // Completes at once, so this step of a switch takes no time unless a test puts a slower one in
    // its place.
    MyAPI::hooks().forgetDraxoIdentity = [] { return toolkit::async::makeReadyFuture(); };
    MyAPI::afterAccountSwitchHook = [] { return toolkit::async::makeReadyFuture(); };
    // The current account goes both into memory and into the storage, so the two agree on u1 and
    // its refresh token r1.
    MyAPI::_adoptTokens(token("u1", "one@mail.test"), "r1");
    storage->seed("access_token", token("u1", "one@mail.test"));
    storage->seed("refresh_token", "r1");
    // Saved accounts are keyed by owner id. Just u2 is saved at the start; u1 becomes a saved
    // account when a switch puts it aside.
    const Json saved{{"u2", {{"email", "two@mail.test"}, {"access", token("u2", "two@mail.test")}, {"refresh", "r2"}}}};
    storage->seed(std::string(SessionStore::kSavedAccountSessions), saved.dump());
  }
  // The order matters: the page is replaced first, while the store and hooks it may use still
  // exist, then queued work runs out and the HTTP client closes. After that the global pointers
  // are dropped, because the members they lead to are destroyed right after this body.
  ~BusinessPageSwitchTest() override {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    executor().runUntilIdle();
    MyAPI::_http().close(true);
    screen.tester().idle();
    MyAPI::hooks().session = nullptr;
    MyAPI::afterAccountSwitchHook = nullptr;
    BusinessState::instance().reset();
    ReconnectHold::configure({});
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  toolkit::async::VirtualExecutor& executor() { return screen.tester().executor(); }
  static ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

  // Brings a WireGuard service up through the real controller, so that a later switch finds a live
  // tunnel to stop.
  void connectWireGuard() {
    const ActiveServicePtr service = ActiveService::fromJson(
        Json{{"id", "s1"}, {"protocol_id", "wireguard"}, {"config_base64", testing::base64Of(testing::kWireGuardProfile)}});
    toolkit::async::Future<bool> up = MyVPN::connectService(service, VPNProtocolType::wireguard);
    // Virtual time advances until the future is ready or 60 s have passed, so readiness has to be
    // checked before value() is read.
    executor().advanceUntil([&] { return up.isReady(); }, 60s);
    ASSERT_TRUE(up.isReady() && up.value());
    // Forgets the calls made while connecting; the counts a test reads afterwards belong to its
    // own actions.
    runner.vpn.clearCalls();
  }
  // The page above a home route, as the settings open it.
  void open() {
    // The home route below gives a pop of the business page somewhere to return to.
    screen.show(ui::SizedBox::create({.key = key("home")}));
    ui::NavigatorState& navigator = screen.tester().state<ui::NavigatorState>(find::byType<ui::Navigator>());
    navigator
        .push(ui::PageRoute::make({.builder = [this](ui::BuildContext&) {
          // Records the token owner at the moment of the callback, not just that it came. An entry
          // "u1" during a switch to u2 therefore proves that the callback ran before the tokens
          // changed.
          return BusinessPage::create({.onAccountChanging = [this] { changing.push_back(owner()); }});
        }}))
        .ignore();
    settle();
  }
  // Pumps a fixed number of 100 ms frames whether or not anything is still moving: the default 30
  // is 3 s, and settle(300) is 30 s.
  void settle(int tenths = 30) {
    for (int i = 0; i < tenths; ++i) screen.tester().pump(100ms);
  }
  void tap(const std::string& k) {
    screen.tester().tap(find::byKey(key(k)));
    settle();
  }
  // Taps and runs virtual time until the page is idle again (at most a minute).
  void tapAndWait(const std::string& k) {
    // One frame is enough for the progress mark to appear; the expectation below would miss it if
    // the tap were followed by a full settle().
    screen.tester().tap(find::byKey(key(k)));
    screen.tester().pump(100ms);
    EXPECT_TRUE(switching()) << "the switch shows its progress";
    // At most 600 frames of 100 ms, which is 60 s. Reaching that limit is no failure in itself, so
    // the checks of the calling test have to notice an unfinished switch.
    for (int i = 0; i < 600 && !idle(); ++i) screen.tester().pump(100ms);
    settle(5);
  }
  // The add button must be there as well: the absence of a progress mark alone would also hold for
  // a page that is not on screen.
  bool idle() { return find::byKey(key(BusinessPage::kAddKey)).exists() && !switching(); }
  // The progress mark is keyed by account id, and just u1 and u2 are looked for. A test that
  // switches to another account has to extend this.
  bool switching() {
    return find::byKey(key(std::string(BusinessPage::kSwitchingKeyPrefix) + "u1")).exists() ||
           find::byKey(key(std::string(BusinessPage::kSwitchingKeyPrefix) + "u2")).exists();
  }
  static std::string owner() { return MyAPI::_accessTokenOwner(MyAPI::accessToken); }
  bool shows(const std::string& text) { return find::text(text).exists(); }
  std::string tr(const std::string& k) { return screen.texts()->tr(k); }
  // True when the account has its switch button, which the current account lacks.
  bool switchOffered(const std::string& id) {
    return find::byKey(key(std::string(BusinessPage::kSwitchKeyPrefix) + id)).exists();
  }
  bool logged(const std::string& fragment) {
    for (const log::Line& line : screen.logs().lines()) {
      if (line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  // Returns the first such line of the whole log. A test that switches twice must read it before
  // the second switch, or it gets the first result again. With no such line the result is empty
  // and the searches in it find nothing.
  std::string switchedLine() {
    for (const log::Line& line : screen.logs().lines()) {
      if (line.text.find("business_account_switched") != std::string::npos) return line.text;
    }
    return "";
  }

  // Members are destroyed in reverse order, so the ones declared first outlive those that lean on
  // them.
  testing::ScopedConnectionState loopController{testing::ScopedConnectionState::Companions::keep};
  // Declared before the recorder, whose handler appends to it.
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  std::shared_ptr<MemoryPreferencesStorage> preferences = std::make_shared<MemoryPreferencesStorage>();
  // Owns the tester whose executor and clock the members below are built with, so it has to stay
  // above them.
  screen_testing::AppScreen screen{{"en", 1}, {420, 800}};
  toolkit::async::Executor::Scope scope{screen.tester().executor()};
  korvel::testing::fakes::FakeRunner runner{screen.tester().executor()};
  testing::RealDrivers drivers{runner, screen.tester().clock()};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
  std::shared_ptr<plugins::FakeSecureStorage> storage =
      std::make_shared<plugins::FakeSecureStorage>(screen.tester().executor());
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(screen.tester().clock());
  std::unique_ptr<SessionStore> store;
  // The token owner at each account-changing callback, in the order the callbacks came.
  std::vector<std::string> changing;
};

// The happy path: u2 is taken from the saved sessions after one disconnect, and u1 ends up among
// the accounts that can be switched to.
TEST_F(BusinessPageSwitchTest, ASwitchStopsTheLiveTunnelFirstThenTakesTheSavedAccount) {
  connectWireGuard();
  open();
  // The two addresses come from different places: the first from the current access token, the
  // second from the saved sessions.
  ASSERT_TRUE(shows("one@mail.test"));
  ASSERT_TRUE(shows("two@mail.test"));
  ASSERT_TRUE(switchOffered("u2"));
  EXPECT_FALSE(switchOffered("u1")) << "the current account has its check mark instead";

  tapAndWait(std::string(BusinessPage::kSwitchKeyPrefix) + "u2");
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(owner(), "u2");
  EXPECT_EQ(changing, (std::vector<std::string>{"u1"})) << "the home screen hears of it before the account changes";
  EXPECT_TRUE(switchOffered("u1"));
  EXPECT_FALSE(switchOffered("u2"));
  const std::string line = switchedLine();
  EXPECT_NE(line.find("ok=true"), std::string::npos) << line;
  // Step labels in the order the switch has to run them. The tunnel goes down before the current
  // account is remembered, and the new tokens come after the old identity is dropped.
  const std::vector<std::string> order = {"vpn_status:", "vpn_stop:", "telemetry:", "remember:",
                                          "read_sessions:", "draxo_identity:", "tokens:", "checkmark:"};
  std::size_t at = 0;
  for (const std::string& label : order) {
    // The search starts where the previous label was found, so a label that stands only earlier in
    // the line counts as absent. Other steps may stand in between.
    const std::size_t found = line.find(label, at);
    ASSERT_NE(found, std::string::npos) << label << " in " << line;
    at = found;
  }
  EXPECT_TRUE(logged("ACCOUNT_SWITCH total="));
}

// The stop does not fail by itself, it merely answers too late, so this covers the switch's own
// handling of a slow tunnel.
TEST_F(BusinessPageSwitchTest, AStopThatHangsFailsTheSwitchWithItsTextAndRetryThenWorks) {
  connectWireGuard();
  // The reply takes 40 s, twice the 20 s the stop is given.
  runner.vpn.setDefault("wireguardDisconnect", Reply::after(40s, Reply::value(true)));
  open();
  tapAndWait(std::string(BusinessPage::kSwitchKeyPrefix) + "u2");
  EXPECT_EQ(owner(), "u1") << "no account step after a failed stop";
  EXPECT_TRUE(changing.empty());
  EXPECT_TRUE(shows(tr("accounts_switch_timeout"))) << "the stop's 20 s bound ran out";
  ASSERT_TRUE(find::byKey(key(BusinessPage::kRetryKey)).exists());
  const std::string line = switchedLine();
  EXPECT_NE(line.find("ok=false"), std::string::npos) << line;
  EXPECT_NE(line.find("AccountSwitchVpnStopException"), std::string::npos) << line;
  const std::size_t steps = line.find("steps=");
  ASSERT_NE(steps, std::string::npos) << line;
  // "steps=" has six characters, so offset 6 means that vpn_status is the very first step listed.
  EXPECT_EQ(line.substr(steps).find("vpn_status:"), 6u) << line;
  // The leading comma shows that the failure entry follows another step instead of opening the
  // list.
  EXPECT_NE(line.find(",failed:"), std::string::npos) << line;
  EXPECT_EQ(line.find("vpn_stop:"), std::string::npos) << "a failed stop leaves no label";
  EXPECT_TRUE(logged("business_error_shown"));

  // About 20 s went by until the failure, and 30 s more bring the clock past the 40 s reply, so
  // the late answer arrives before the retry starts.
  settle(300);  // the hung stop ends meanwhile
  // Takes away the 40 s reply, so a disconnect during the retry is not held up again.
  runner.vpn.clearScripts();
  // Retry needs no second choice of account: it repeats the switch to u2, as the owner check below
  // shows.
  tapAndWait(BusinessPage::kRetryKey);
  EXPECT_EQ(owner(), "u2");
  EXPECT_FALSE(find::byKey(key(BusinessPage::kRetryKey)).exists());
  EXPECT_FALSE(shows(tr("accounts_switch_timeout")));
}

// Adding an account first puts the current one aside, so leaving the sign-in without finishing it
// has to restore u1 from what was saved.
TEST_F(BusinessPageSwitchTest, AnAbandonedSignInOfAnAddedAccountSignsThePreviousOneBackIn) {
  open();
  // tapAndWait() would not fit here, as it waits for the accounts page to be idle while this tap
  // leads on to the sign-in page.
  screen.tester().tap(find::byKey(key(BusinessPage::kAddKey)));
  settle();
  ASSERT_TRUE(find::byType<LoginPage>().exists());
  EXPECT_FALSE(MyAPI::hasAccessToken()) << "the current account was put aside for the new sign-in";
  // The count covers the current account and the saved one.
  EXPECT_TRUE(logged("business_account_add_started accounts=2"));
  EXPECT_EQ(changing.size(), 1u);

  // Pops the sign-in route without any sign-in, as going back would.
  ui::Navigator::of(screen.tester().element(find::byType<LoginPage>())).pop();
  settle();
  EXPECT_FALSE(find::byType<LoginPage>().exists());
  EXPECT_EQ(owner(), "u1");
  EXPECT_TRUE(shows("one@mail.test"));
  EXPECT_TRUE(shows("two@mail.test"));
  EXPECT_TRUE(switchOffered("u2"));
}

// The state is changed directly while the page is open, so the page has to rebuild from its
// notifications and not from being opened again.
TEST_F(BusinessPageSwitchTest, TheCompaniesOfTheCurrentAccountFollowTheBusinessStateWithTheirRoles) {
  open();
  BusinessState::instance().setOrganizations({Json{{"id", "org-1"}, {"name", "Acme"}, {"role", "owner"}},
                                              Json{{"id", "org-2"}, {"name", "Globex"}, {"role", "auditor"}}});
  settle(2);
  EXPECT_TRUE(shows("Acme"));
  EXPECT_TRUE(shows(tr("business_role_owner")));
  EXPECT_TRUE(shows("auditor")) << "an unknown role is shown as it stands";
  // The new list replaces the old one instead of being merged: org-1 is left out and must vanish,
  // and org-2 changes its role from auditor to billing.
  BusinessState::instance().setOrganizations({Json{{"id", "org-2"}, {"name", "Globex"}, {"role", "billing"}}});
  settle(2);
  EXPECT_FALSE(shows("Acme"));
  EXPECT_TRUE(shows(tr("business_role_billing")));
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// Goes through the strip and the page's own open function instead of the open() helper, so the way
// from the strip to the page is covered too.
TEST_F(BusinessPageSwitchTest, TheInvitationStripOpensThePageWithItsInvitations) {
  BusinessInvitationStrip::serverEnabled().setValue(true);
  const Json invitation{{"id", "inv-1"}, {"data", {{"company_name", "Acme"}}}};
  // The same invitation goes to the backend and into the local state, so a fetch by the page
  // agrees with what the strip already shows.
  korvel::testing::backend::BusinessNoticeRoutes::setList(backend.state(), "invitations", Json::array({invitation}));
  BusinessState::instance().setPendingInvitations({invitation});
  screen.show(BusinessInvitationStripView::create({.onOpen = BusinessPage::open}));
  settle(2);
  screen.tester().tap(find::byType<BusinessInvitationStripView>());
  settle();
  ASSERT_TRUE(find::byType<BusinessPage>().exists());
  EXPECT_TRUE(find::byType<CompanyInvitationCard>().exists());
  EXPECT_TRUE(shows("Invitation to Acme"));
  EXPECT_TRUE(shows("one@mail.test"));
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// The step outlasts the bound of the whole switch. The user is told of the timeout, yet the work
// continues, and the account can still change after the error is shown.
TEST_F(BusinessPageSwitchTest, AnAccountStepStillRunningAtTheBoundShowsTheTimeOutAndGoesOnBehind) {
  // Forgetting the old account's Draxo identity takes 30 s.
  MyAPI::hooks().forgetDraxoIdentity = [this] {
    // The posted task holds its own copy of the completer, so the future can still be completed
    // after this lambda has returned.
    toolkit::async::Completer<void> done(executor());
    executor().postAfter(30s, [done] { done.complete(); });
    return done.future();
  };
  open();
  const time::MonoTime started = screen.tester().clock().now();
  tapAndWait(std::string(BusinessPage::kSwitchKeyPrefix) + "u2");
  // The two bounds together show what ended the wait: at least the switch timeout passed, but less
  // than the 30 s of the step, so it was not the step finishing.
  EXPECT_GE(screen.tester().clock().now() - started, BusinessPage::kSwitchTimeout);
  EXPECT_LT(screen.tester().clock().now() - started, 30s);
  EXPECT_TRUE(shows(tr("accounts_switch_timeout")));
  EXPECT_TRUE(find::byKey(key(BusinessPage::kRetryKey)).exists());
  // The tokens are replaced after the identity step, which is still waiting, so the old account is
  // in force at this point.
  EXPECT_EQ(owner(), "u1");
  const std::string line = switchedLine();
  EXPECT_NE(line.find("ok=false error=TimeoutException"), std::string::npos) << line;
  EXPECT_NE(line.find("vpn_auto_restore_drop:"), std::string::npos) << "the tunnel was down: only its restore went";
  EXPECT_NE(line.find("read_sessions:"), std::string::npos) << line;

  // Another 8 s take the clock past the 30 s of the identity step, and the remaining steps then
  // put u2 in place.
  settle(80);
  EXPECT_EQ(owner(), "u2") << "the account step was not cancelled";
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// The add waits for the tunnel to stop, and the page is gone by the time that ends. The rest of
// the add, putting the account aside and opening the sign-in, must then not happen.
TEST_F(BusinessPageSwitchTest, LeavingThePageWhileAnAddStopsTheTunnelSignsNobodyOut) {
  connectWireGuard();
  runner.vpn.setDefault("wireguardDisconnect", Reply::after(5s, Reply::value(true)));
  open();
  screen.tester().tap(find::byKey(key(BusinessPage::kAddKey)));
  // Just 1 s of the 5 s stop has passed when the page is popped, so the add is surely still
  // waiting.
  settle(10);
  ui::Navigator::of(screen.tester().element(find::byType<BusinessPage>())).pop();
  // With these 8 s the clock stands 9 s after the tap, well past the end of the stop, so a wrongly
  // continued add would show by now.
  settle(80);
  EXPECT_FALSE(find::byType<LoginPage>().exists());
  EXPECT_EQ(owner(), "u1") << "the signed-in account stays";
  EXPECT_TRUE(changing.empty());
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// A company page carries the account revision it was built for, and a mismatch with the present
// one yields the replacement page.
TEST_F(BusinessPageSwitchTest, ACompanyPageBuiltAfterTheAccountChangedGivesWayToTheAccountChangedPage) {
  const Json organization{{"id", "org-1"}, {"name", "Acme"}, {"role", "member"}};
  const int revision = MyAPI::accountRevision().value();
  // Checks the type of the returned widget; nothing has to be put on the screen for that.
  const auto accountChanged = [](const ui::WidgetPtr& page) {
    return std::dynamic_pointer_cast<const CompanyAccountChanged>(page) != nullptr;
  };
  // The account is the same here; the older revision number alone is enough to refuse the page.
  EXPECT_TRUE(accountChanged(companyPageFor(organization, revision - 1))) << "built for an older account";
  // Adopting another account's tokens moves the revision on, so the number read above is now out
  // of date.
  MyAPI::_adoptTokens(token("u3", "three@mail.test"), "r3");
  EXPECT_TRUE(accountChanged(companyPageFor(organization, revision))) << "another account signed in";
}

}  // namespace
}  // namespace korvel::app
