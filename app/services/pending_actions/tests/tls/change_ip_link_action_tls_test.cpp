// A followed change-IP link against the local HTTPS backend over real TLS: an "auto" link
// reads the account's services and queues the one service, or asks over the root navigator
// which one through the app's service choice (the dialog the app's wiring sets); a service id
// is queued as it is; a signed-out app, a missing navigator or a missing choice opens
// nothing. Requests are queued through the real change-IP queue, which holds them here (no
// screen is wired), so the test reads what waits in it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/pending_actions/change_ip_link_action.h"
#include "app/widgets/dialogs/change_ip_service_choice.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::lockState;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class ChangeIpLinkTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    tester = std::make_unique<ui::WidgetTester>();
    loopScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    ChangeIpAction::reset();
    changeIpPickService = &askChangeIpService;
    tester->pumpWidget(ui::SizedBox::create({}));
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    state.services(lock).clear();  // each test lists the account's services itself
  }
  void TearDown() override {
    if (active) {
      ChangeIpAction::reset();
      changeIpPickService = nullptr;
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      loopScope.reset();
      tester.reset();
    }
    SignedInTlsTest::TearDown();
  }

  void addService(const std::string& id, const std::string& ipv4) {
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    state.services(lock).push_back(
        json::Json{{"id", id}, {"location", "Oslo, NO"}, {"ipv4", ipv4}, {"vpn_tier", "personal"}});
  }

  void mountRootNavigator() {
    const toolkit::l10n::Translations texts =
        toolkit::l10n::Translations::parse(R"({"change_ip_pick_service":"Which server?"})");
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), texts,
                                                                               toolkit::l10n::Locale("en"), texts),
         .child = ui::Navigator::create(
             {.key = zelNavigatorKey(), .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})}));
  }

  // Runs the app's loop and the network together until done. Virtual time moves a frame at a
  // time for the first second of a wait (the dialog's entrance); after that only frames are
  // drawn, so the services read's own bound on the virtual clock stays far off however long
  // the backend takes in real time. The limit is a safety bound, not a timing.
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    constexpr std::chrono::milliseconds kFrame(16);
    std::chrono::milliseconds virtualLeft(1000);
    return pumpUntil(done, limit, [&] {
      const std::chrono::milliseconds step = virtualLeft.count() > 0 ? kFrame : std::chrono::milliseconds(0);
      virtualLeft -= step;
      tester->pump(step);
    });
  }

  // The link's answer once it came.
  std::optional<bool> follow(const std::string& target) {
    toolkit::async::Future<bool> opened = openChangeIpFromLink(target);
    if (!driveUntil([&] { return opened.isReady(); })) return std::nullopt;
    return opened.value();
  }

  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> loopScope;
};

TEST_F(ChangeIpLinkTlsTest, AnAutoLinkQueuesTheAccountsOneServiceWithoutAsking) {
  addService("4242", "203.0.113.42");
  mountRootNavigator();
  EXPECT_EQ(follow("auto"), true);
  EXPECT_EQ(ChangeIpAction::pending(), "4242");
  EXPECT_FALSE(find::byKey(key("change-ip-pick-service")).exists());
}

TEST_F(ChangeIpLinkTlsTest, AServiceIdIsQueuedAsItIsWithoutReadingTheServices) {
  EXPECT_EQ(follow("777"), true);
  EXPECT_EQ(ChangeIpAction::pending(), "777");
  EXPECT_EQ(server->requestCount("GET", "/services/active"), 0u);
}

TEST_F(ChangeIpLinkTlsTest, NothingOpensSignedOutWithoutServicesOrWithoutANavigator) {
  EXPECT_EQ(follow("auto"), false) << "an account without services";
  EXPECT_EQ(server->requestCount("GET", "/services/active"), 1u);
  addService("4242", "203.0.113.42");
  addService("4243", "203.0.113.43");
  EXPECT_EQ(follow("auto"), false) << "several services and no root navigator";
  EXPECT_EQ(server->requestCount("GET", "/services/active"), 2u);
  mountRootNavigator();
  changeIpPickService = nullptr;
  EXPECT_EQ(follow("auto"), false) << "several services and no service choice";
  EXPECT_FALSE(find::byKey(key("change-ip-pick-service")).exists());
  EXPECT_EQ(server->requestCount("GET", "/services/active"), 3u);
  MyAPI::_clearTokensForAccountChange();
  const std::size_t reads = server->requestCount("GET", "/services/active");
  EXPECT_EQ(follow("auto"), false) << "signed out";
  EXPECT_EQ(server->requestCount("GET", "/services/active"), reads);
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
}

TEST_F(ChangeIpLinkTlsTest, SeveralServicesAreOfferedAndTheChoiceOrItsDismissalIsAnswered) {
  addService("4242", "203.0.113.42");
  addService("4243", "");
  mountRootNavigator();

  // Dismissed: true, nothing queued.
  toolkit::async::Future<bool> dismissed = openChangeIpFromLink("auto");
  ASSERT_TRUE(driveUntil([] { return find::byKey(key("change-ip-pick-service")).exists(); }));
  EXPECT_TRUE(find::text("Which server?").exists());
  EXPECT_TRUE(find::byKey(key("change-ip-pick-4242")).exists());
  EXPECT_TRUE(find::byKey(key("change-ip-pick-4243")).exists());
  zelNavigatorKey()->currentState<ui::NavigatorState>()->pop();
  ASSERT_TRUE(driveUntil([&] { return dismissed.isReady(); }));
  EXPECT_TRUE(dismissed.value());
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);

  // Chosen: that service is queued.
  toolkit::async::Future<bool> chosen = openChangeIpFromLink("auto");
  ASSERT_TRUE(driveUntil([] { return find::byKey(key("change-ip-pick-4243")).exists(); }));
  tester->tap(find::byKey(key("change-ip-pick-4243")));
  ASSERT_TRUE(driveUntil([&] { return chosen.isReady(); }));
  EXPECT_TRUE(chosen.value());
  EXPECT_EQ(ChangeIpAction::pending(), "4243");
}

}  // namespace
}  // namespace korvel::app
