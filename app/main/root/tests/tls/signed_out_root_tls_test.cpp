// The application root as the program builds it (MyApp with the production services) on a
// signed-out device, against the local HTTPS backend over real TLS: the first screen is the
// home screen with the guest's buttons; "login" opens the sign-in screen, the test account's
// e-mail and password typed there and "sign in" pressed close it on the signed-in home
// screen; a sign-out leaves the home screen with the guest's buttons again.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/main/root/my_app.h"
#include "app/main/root/my_app_services.h"
#include "app/pages/home/home_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

class SignedOutRootTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    MyAPI::_clearTokensForAccountChange();
    MyAPI::hooks().session = &store;
    tester = std::make_unique<ui::WidgetTester>(ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()});
    pageScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
  }
  void TearDown() override {
    if (active) {
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      pageScope.reset();
      tester.reset();
      MyAPI::hooks().session = nullptr;
    }
    SignedInTlsTest::TearDown();
  }

  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return pumpUntil(done, limit, [&] {
      tester->idle();
      tester->pump(16ms);
    });
  }
  ui::Finder field(const ui::KeyRef& k) { return find::descendant(find::byKey(k), find::byType<ui::EditableText>()); }
  static ui::Finder guestButton(const std::string& name) {
    return find::byKey(ui::ValueKey<std::string>::make("guest-" + name));
  }

  // Declared first: it outlives the tester's loop and what that loop drops at its end.
  app::testing::ScopedConnectionState controller;
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> pageScope;
};

TEST_F(SignedOutRootTlsTest, AGuestSignsInFromTheHomeScreenAndASignOutLeavesItsGuestSheet) {
  tester->pumpWidget(MyApp::create({.services = defaultMyAppServices()}));
  tester->pump();
  ASSERT_EQ(find::byType<HomePage>().count(), 1u) << "a guest's first screen is the home screen";
  ASSERT_TRUE(driveUntil([&] { return guestButton("login").exists(); }));

  tester->tap(guestButton("login"));
  // The sign-in screen slides in from the right; it takes input once it stands in place.
  ASSERT_TRUE(driveUntil([&] {
    return find::byType<LoginPage>().exists() && tester->getRect(find::byType<LoginPage>()).left == 0;
  }));
  tester->enterText(field(LoginPage::emailFieldKey()), server->settings().testAccountEmail);
  tester->enterText(field(LoginPage::passwordFieldKey()), server->settings().testAccountPassword);
  tester->tap(find::byKey(LoginPage::signInButtonKey()));
  ASSERT_TRUE(driveUntil([] { return !find::byType<LoginPage>().exists(); }));
  EXPECT_TRUE(MyAPI::hasAccessToken());
  EXPECT_EQ(server->requestCount("POST", "/sign-in"), 1u);
  // Back on the home screen, the account's services load with the new session.
  EXPECT_TRUE(driveUntil([&] { return server->requestCount("GET", "/services/active") >= 1; }));
  EXPECT_EQ(guestButton("login").count(), 0u);

  // A sign-out leaves the home screen with the guest's buttons again.
  auto signedOut = MyAPI::logout();
  ASSERT_TRUE(driveUntil([&] { return signedOut.isReady(); }));
  ASSERT_TRUE(signedOut.value().isSuccess()) << signedOut.value().message().value_or("");
  ASSERT_TRUE(driveUntil([&] { return guestButton("login").exists(); }));
  EXPECT_EQ(find::byType<HomePage>().count(), 1u);
}

}  // namespace
}  // namespace korvel::app
