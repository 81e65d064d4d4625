// A queued change of IP shown by the app against the local HTTPS backend over real TLS: the
// root navigator (the application's own key) comes up, the service's server settings open in
// their change-of-IP mode, the question is confirmed and the backend gives the server its
// new address; a service the account no longer has gives the snack bar and no screen, and a
// failed services read gives neither. The queue's timer runs on the tester's virtual clock,
// the backend in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/features/assistant/zel_workspace.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/change_ip_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::ChangeIpRoutes;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::lockState;

const std::string kService = "4242";

class ChangeIpActionTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    tester = std::make_unique<ui::WidgetTester>();
    loopScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    ChangeIpAction::reset();
    // As the program's wiring does: the application's root navigator and its settings screen.
    ChangeIpAction::setScreen({.rootNavigator = [] { return zelNavigatorKey()->currentState<ui::NavigatorState>(); },
                               .openServerSettings = &ServerSettingsPage::openInChangeIpMode});
    {
      auto& state = server->serviceApi().state();
      auto lock = lockState(state);
      state.services(lock).push_back(
          json::Json{{"id", kService}, {"location", "Oslo, NO"}, {"ipv4", "203.0.113.42"}, {"vpn_tier", "personal"}});
    }
  }
  void TearDown() override {
    if (active) {
      server->clearFaults();
      ChangeIpAction::reset();
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      loopScope.reset();
      tester.reset();
    }
    SignedInTlsTest::TearDown();
  }

  void mountRootNavigator() {
    // The app's frame around the root navigator: texts (keys only) and the snack bar messenger.
    const toolkit::l10n::Translations none = toolkit::l10n::Translations::parse("{}");
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), none,
                                                                               toolkit::l10n::Locale("en"), none),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create(
                  {.key = zelNavigatorKey(), .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
  }

  // Runs the app's loop and the network together until done. Virtual time moves a frame at a
  // time for the first seconds of a wait (the queue's poll, the prompt's first frame); after
  // that only frames are drawn, so however long the backend takes to answer in real time,
  // the calls' own bounds on the virtual clock (90 s for the services read) stay far off. The
  // limit is a safety bound, not a timing.
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    constexpr std::chrono::milliseconds kFrame(16);
    std::chrono::milliseconds virtualLeft(3000);
    return pumpUntil(done, limit, [&] {
      const std::chrono::milliseconds step = virtualLeft.count() > 0 ? kFrame : std::chrono::milliseconds(0);
      virtualLeft -= step;
      tester->pump(step);
    });
  }

  std::string addressOf(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    const json::Json* service = state.service(lock, id);
    return service ? service->value("ipv4", std::string()) : std::string();
  }

  // What the backend received and the app logged, for a failure's message.
  std::string seen() const {
    std::string text = "showing: " + ChangeIpAction::showing().value_or("none") + "\n";
    for (const auto& r : server->requests()) text += r.method + " " + r.route + "\n";
    for (const std::string& line : logs.formatted()) text += line + "\n";
    return text;
  }

  log::ScopedLogCapture logs;
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> loopScope;
};

TEST_F(ChangeIpActionTlsTest, TheRequestWaitsForTheRootNavigatorThenTheConfirmedChangeReachesTheBackend) {
  tester->pumpWidget(ui::SizedBox::create({}));
  ChangeIpAction::enqueue(kService).ignore();
  tester->pump(std::chrono::seconds(3));
  EXPECT_EQ(ChangeIpAction::pending(), kService) << "no root navigator yet";
  EXPECT_EQ(server->requestCount("GET", "/services/active"), 0u);

  mountRootNavigator();
  ASSERT_TRUE(driveUntil([] { return find::byType<ServerSettingsPage>().exists(); })) << seen();
  EXPECT_EQ(ChangeIpAction::showing(), kService);
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
  EXPECT_TRUE(tester->widget<ServerSettingsPage>(find::byType<ServerSettingsPage>()).props.changeIpBlocked);

  const ui::KeyRef confirm = ui::ValueKey<std::string>::make("change-ip-confirm");
  ASSERT_TRUE(driveUntil([&] { return find::byKey(confirm).exists(); })) << "asked after the first frame";
  tester->tap(find::byKey(confirm));
  ASSERT_TRUE(driveUntil([&] { return server->serviceApi().module<ChangeIpRoutes>().changes() == 1; }));
  EXPECT_NE(addressOf(kService), "203.0.113.42") << "the server has its new address";
  // The service was replaced: the screen closes by itself.
  ASSERT_TRUE(driveUntil([] { return !find::byType<ServerSettingsPage>().exists(); })) << seen();
  ASSERT_TRUE(driveUntil([] { return !ChangeIpAction::showing().has_value(); })) << "idle once the screen is closed";
}

TEST_F(ChangeIpActionTlsTest, AServiceTheAccountNoLongerHasGivesTheNoticeAndNoScreen) {
  mountRootNavigator();
  ChangeIpAction::enqueue("999").ignore();
  ASSERT_TRUE(driveUntil([] { return find::text(MyAPI::tr("change_ip_vpn_gone")).exists(); }));
  EXPECT_FALSE(find::byType<ServerSettingsPage>().exists());
  EXPECT_EQ(ChangeIpAction::showing(), std::nullopt);
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt) << "dropped, not retried";
}

TEST_F(ChangeIpActionTlsTest, AFailedServicesReadShowsNothing) {
  mountRootNavigator();
  server->setFault("GET", "/services/active", RouteFault{.status = 500});
  ChangeIpAction::enqueue(kService).ignore();
  ASSERT_TRUE(driveUntil([&] { return server->requestCount("GET", "/services/active") >= 1 && !ChangeIpAction::showing(); }));
  tester->pump(std::chrono::seconds(1));
  EXPECT_FALSE(find::text(MyAPI::tr("change_ip_vpn_gone")).exists());
  EXPECT_FALSE(find::byType<ServerSettingsPage>().exists());
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
