// A pending renewal shown by the app's own wiring against the local HTTPS backend over real
// TLS: the screen the app installs (the application's root navigator and the renewal page),
// a renewal enqueued before the root navigator exists opening once it does, the sheet for a
// notification and the full page for an automatic renewal, both loading the service's offer
// from the backend, and the queue idle again once the page is closed. The queue's timer runs
// on the tester's virtual clock, the backend in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/features/assistant/zel_workspace.h"
#include "app/main/service_renewal_screen.h"
#include "app/pages/service_renewal/service_renewal_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::lockState;

const std::string kService = "4343";

class ServiceRenewalActionTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    tester = std::make_unique<ui::WidgetTester>();
    loopScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
    ServiceRenewalAction::reset();
    // The program's own wiring.
    ServiceRenewalAction::setScreen(serviceRenewalScreen());
    auto& state = server->serviceApi().state();
    auto lock = lockState(state);
    state.services(lock).push_back(json::Json{{"id", kService},
                                              {"location", "Oslo, NO"},
                                              {"ipv4", "203.0.113.43"},
                                              {"vpn_tier", "personal"},
                                              {"status", "active"},
                                              {"paid_until", "2030-01-05"}});
  }
  void TearDown() override {
    if (active) {
      ServiceRenewalAction::reset();
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      loopScope.reset();
      tester.reset();
    }
    SignedInTlsTest::TearDown();
  }

  void mountRootNavigator() {
    const toolkit::l10n::Translations none = toolkit::l10n::Translations::parse("{}");
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), none,
                                                                               toolkit::l10n::Locale("en"), none),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create(
                  {.key = zelNavigatorKey(), .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
  }
  ui::NavigatorState& navigator() { return *zelNavigatorKey()->currentState<ui::NavigatorState>(); }

  // Runs the app's loop and the network together until done: virtual time moves a frame at a
  // time for the first seconds (the queue's wait), then only frames are drawn. The limit is a
  // safety bound, not a timing.
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    constexpr std::chrono::milliseconds kFrame(16);
    std::chrono::milliseconds virtualLeft(3000);
    return pumpUntil(done, limit, [&] {
      const std::chrono::milliseconds step = virtualLeft.count() > 0 ? kFrame : std::chrono::milliseconds(0);
      virtualLeft -= step;
      tester->pump(step);
    });
  }

  std::string seen() const {
    std::string text = "opening: " + ServiceRenewalAction::opening().value_or("none") + "\n";
    for (const auto& r : server->requests()) text += r.method + " " + r.route + "\n";
    for (const std::string& line : logs.formatted()) text += line + "\n";
    return text;
  }

  static ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

  log::ScopedLogCapture logs;
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> loopScope;
};

TEST_F(ServiceRenewalActionTlsTest, ANotificationsRenewalWaitsForTheRootNavigatorThenOpensTheSheetWithTheOffer) {
  tester->pumpWidget(ui::SizedBox::create({}));
  ServiceRenewalAction::enqueue(kService, false).ignore();
  tester->pump(std::chrono::seconds(3));
  ASSERT_TRUE(ServiceRenewalAction::pending()) << "no root navigator yet";
  EXPECT_FALSE(find::byType<ServiceRenewalPage>().exists());

  mountRootNavigator();
  ASSERT_TRUE(driveUntil([] { return find::byType<ServiceRenewalPage>().exists(); })) << seen();
  const ServiceRenewalPage& page = tester->widget<ServiceRenewalPage>(find::byType<ServiceRenewalPage>());
  EXPECT_EQ(page.props.serviceId, kService);
  EXPECT_FALSE(page.props.fullPage) << "a notification's renewal is the sheet";
  EXPECT_EQ(ServiceRenewalAction::opening(), kService);
  ASSERT_TRUE(driveUntil([] { return find::byKey(key("renewal-sheet-card")).exists(); })) << seen();
  EXPECT_GE(server->requestCount("GET", "/services/" + kService + "/renewal-info"), 1u);

  navigator().pop();
  ASSERT_TRUE(driveUntil([] { return !find::byType<ServiceRenewalPage>().exists(); }));
  ASSERT_TRUE(driveUntil([] { return !ServiceRenewalAction::opening().has_value(); })) << "idle once closed";
}

TEST_F(ServiceRenewalActionTlsTest, AnAutomaticRenewalOpensTheFullPageInSubscribeMode) {
  mountRootNavigator();
  ServiceRenewalAction::enqueue(kService, true).ignore();
  ASSERT_TRUE(driveUntil([] { return find::byKey(key("renewal-page")).exists(); })) << seen();
  EXPECT_EQ(navigator().currentRoute()->settings().name, "Service Renewal Page");
  const ServiceRenewalPage& page = tester->widget<ServiceRenewalPage>(find::byType<ServiceRenewalPage>());
  EXPECT_TRUE(page.props.fullPage);
  EXPECT_TRUE(page.props.initialSubscribe);
  ASSERT_TRUE(driveUntil([] { return find::byKey(key("renewal-vpn-card")).exists(); })) << seen();
}

}  // namespace
}  // namespace korvel::app
