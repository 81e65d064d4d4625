// The login approval wait page and the device link page against the local HTTPS backend
// over real TLS: the new device's page shows the number the backend chose and signs in once
// the other device picked it; the signed-in device's page offers the numbers of a request
// and approves it with the right one. The pages' timers run on the tester's virtual clock;
// the backend answers in real time.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "app/pages/device_link/device_link_page.h"
#include "app/pages/login_approval_wait/login_approval_wait_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;
using json::Json;
using namespace std::chrono_literals;
using toolkit::async::Future;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Works with two loops: the base fixture's executor and the tester's own, on which the pages run
// with virtual time. A test moves the pages' timers with pump(duration) and uses driveUntil() to
// wait for the backend.
class ApprovalScreensTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // A return or skip inside the base SetUp ends just that function, so the flag has to be
    // checked here too. TearDown checks it again because the tester was not created in that case.
    if (!active) return;
    // Starts this device without tokens, so that the token found at the end of the wait test comes
    // from the approval.
    MyAPI::_clearTokensForAccountChange();
    MyAPI::hooks().session = &store;
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    tester = std::make_unique<ui::WidgetTester>(ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()});
    pageScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    // With empty translations a text is looked up and shown as its key, which is why a test can
    // compare a title with "device_link_approved_title".
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(
             toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"))),
         .child = ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) {
                                                      return ui::ColoredBox::create(
                                                          {.key = key("first"), .child = ui::SizedBox::expand()});
                                                    }}}})}));
  }
  void TearDown() override {
    if (active) {
      // The page leaves the tree before the connections are closed, and the loop then runs what
      // both have set off. The scope goes before the tester whose executor it was opened on, and
      // the session hook is cleared because the store is a member that dies with this fixture.
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      pageScope.reset();
      tester.reset();
      MyAPI::hooks().session = nullptr;
    }
    SignedInTlsTest::TearDown();
  }

  Future<std::any> open(const char* route, ui::WidgetPtr page) {
    // The frames after the push carry the page transition to its end but do not wait for the
    // network, so callers follow with driveUntil().
    Future<std::any> closed = MyNavigator::pushToRight(tester->element(find::byKey(key("first"))), route, std::move(page));
    tester->pump();
    tester->pump(500ms);
    return closed;
  }
  // Runs the page's loop and the network together until done (a safety bound, not a timing).
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    // Each turn runs the tester's loop and draws a frame, so that an answer from the backend
    // reaches the page and its new view can be found. Callers assert the result, because false
    // means the limit ran out first.
    return pumpUntil(done, limit, [&] {
      tester->idle();
      tester->pump();
    });
  }
  bool has(const std::string& k) { return find::byKey(key(k)).exists(); }
  // The key must sit on the text widget itself; a text further down is not looked for.
  std::string textOf(const std::string& k) { return tester->widget<ui::Text>(find::byKey(key(k))).props.data; }

  std::string issue(const std::string& device) {
    // The session is created directly in the backend's state, without a sign-in request. The lock
    // must be held for as long as the directory is used, and it is released on return, before a
    // test sends its next request.
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    return accounts.issueSession(server->settings().testAccountClientId, "password", device).accessToken;
  }
  // A request made outside this device's session.
  http::Response elsewhere(const std::string& method, const std::string& route, Json body,
                           const std::optional<std::string>& bearer) {
    http::Options options;
    // Without a bearer the request goes out as from a signed-out device; the token of this device
    // is not filled in here.
    if (bearer) options.headers.set("Authorization", "Bearer " + *bearer);
    options.headers.set("X-Device-ID", "elsewhere");
    // Accepts every status, so a refusal comes back as a response whose code and body the test can
    // check.
    options.validateStatus = [](int) { return true; };
    const std::string url = ApiEndpoint::current() + route;
    // The body is used for POST alone; callers of GET pass an empty one.
    Future<http::Response> f = method == "GET" ? MyAPI::_http().get(url, options) : MyAPI::_http().post(url, std::move(body), options);
    EXPECT_TRUE(driveUntil([&] { return f.isReady(); }));
    return f.value();
  }

  // Declared in order of use: the store needs the storage and the files, and the page scope needs
  // the tester.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> pageScope;
};

TEST_F(ApprovalScreensTlsTest, TheWaitPageSignsInOnceTheOtherDevicePicksItsNumber) {
  // A session of the same account on another device, which will do the approving.
  const std::string phone = issue("Phone");
  Future<std::any> closed = open(LoginApprovalWaitPage::kRouteName,
                                 LoginApprovalWaitPage::create({.email = server->settings().testAccountEmail}));
  ASSERT_TRUE(driveUntil([&] { return has("login-approval-match-code"); }));
  const std::string number = textOf("login-approval-match-code");

  // The phone finds the request by itself, as a real second device would: the code comes from the
  // backend's list and just the number is read from the page.
  const http::Response pending = elsewhere("GET", "/login-approval/pending", Json(), phone);
  ASSERT_EQ(pending.data["data"]["requests"].size(), 1u);
  const std::string code = pending.data["data"]["requests"][0]["code"];
  const http::Response approved =
      elsewhere("POST", "/device-link/approve", {{"code", code}, {"deny", false}, {"match_code", number}}, phone);
  ASSERT_EQ(approved.statusCode, 200) << approved.data.dump();

  tester->pump(2s);  // the next poll is due
  // The approved view stands only until the page closes (its look is the page test's); here
  // the poll's answer signs in and closes the page either way.
  ASSERT_TRUE(driveUntil([&] { return has("login-approval-approved") || closed.isReady(); }));
  ASSERT_TRUE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), server->settings().testAccountClientId);
  // Moves the virtual clock over the delay between the approved view and the closing of the page.
  tester->pump(900ms);
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  // The page was pushed directly and not through openLoginApprovalWait(), so its result arrives as
  // std::any and has to be converted.
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), true);
}

TEST_F(ApprovalScreensTlsTest, TheDeviceLinkPageApprovesARequestWithTheRightNumber) {
  // Here the roles are swapped: this device is signed in and approves, while the request below
  // comes from a signed-out one.
  MyAPI::_adoptTokens(issue("PC"), std::nullopt);
  const http::Response started = elsewhere("POST", "/login-approval/start",
                                           {{"email", server->settings().testAccountEmail},
                                            {"device_secret", std::string(43, 's')},
                                            {"device_name", "Laptop"},
                                            {"number_match", true}},
                                           std::nullopt);
  const std::string code = started.data["data"]["user_code"];
  const std::string number = started.data["data"]["match_code"];

  Future<std::any> closed = open(DeviceLinkPage::kRouteName, DeviceLinkPage::create({.code = code}));
  ASSERT_TRUE(driveUntil([&] { return has("device-link-match"); }));
  EXPECT_FALSE(has("device-link-code")) << "a number replaces the code";
  // Every number on offer has its own key ending in that number, so this taps the one the backend
  // gave to the requesting device.
  tester->tap(find::byKey(key("device-link-match-" + number)));
  ASSERT_TRUE(driveUntil([&] { return has("device-link-outcome-title"); }));
  EXPECT_EQ(textOf("device-link-outcome-title"), "device_link_approved_title");

  // Asks the backend as well, so the test does not rest on what the page says about the outcome.
  const http::Response info = elsewhere("GET", "/device-link/info?code=" + code, Json(), *MyAPI::accessToken);
  EXPECT_EQ(info.data["data"]["status"], "approved");
  tester->tap(find::byKey(key("device-link-done")));
  ASSERT_TRUE(driveUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(ui::routeResultAs<bool>(closed.value()), true);
}

}  // namespace
}  // namespace korvel::app
