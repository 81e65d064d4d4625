#pragma once

// The world of the assistant's navigation and checkout tests: the local HTTPS backend over
// real TLS with the app signed in, the outbound links going to the fake browser (which loads
// the backend's payment pages, so paying settles an order), and the app's frame in a widget
// tester: texts, a snack bar messenger and the root navigator under the assistant's key
// (zelNavigatorKey) with a plain first route. One conversation controller of the test's own.
//
//   class MyTest : public ZelNavigationTlsTest {};
//   navigateZelAction(openScreen("a1", {{"screen", "support"}}), controller, {});
//   ASSERT_TRUE(world->settle([&] { return topRoute() == "support"; }));

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/features/assistant/models/zel_action.h"
#include "app/features/assistant/zel_controller.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/main/root/app_route_table.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::zel_navigation_testing {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

class AppFrame {
 public:
  AppFrame() : tester(ui::WidgetTesterOptions{.size = {1280, 820}}), _scope(tester.executor()) {
    // The assistant opens the app's pages by name, as in the app.
    defineAppRoutes();
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create(
                  {.key = zelNavigatorKey(),
                   .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
    tester.pump();
  }
  ~AppFrame() {
    tester.pumpWidget(ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    settle([] { return false; }, 300ms);
    tester.idle();
  }

  // Runs the frames and the network together until done (a bound, not a timing): virtual
  // time moves with real time, at most a frame per turn.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto moved = std::chrono::steady_clock::now();
    while (true) {
      const auto step = std::min<std::chrono::milliseconds>(
          16ms, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved));
      moved += step;
      tester.pump(step);
      tester.idle();
      if (done()) {
        for (int i = 0; i < 6; ++i) tester.pump(50ms);
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }

  ui::NavigatorState& navigator() { return *zelNavigatorKey()->currentState<ui::NavigatorState>(); }
  std::string topRoute() { return navigator().currentRoute()->settings().name; }
  // Pushes a plain screen above the first route.
  void pushScreen(const std::string& name) {
    navigator()
        .push(ui::PageRoute::make(
            {.settings = {.name = name}, .builder = [](ui::BuildContext&) { return ui::SizedBox::expand(); }}))
        .ignore();
    settle([&] { return topRoute() == name; });
  }

  ui::WidgetTester tester;

 private:
  toolkit::async::Executor::Scope _scope;
};

class ZelNavigationTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &browser});
    frame = std::make_unique<AppFrame>();
    controller = std::make_unique<ZelController>();
  }
  void TearDown() override {
    if (active) {
      // The pages opened keep the flow's test, which reads the controller: they go first.
      frame.reset();
      controller.reset();
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }

  static ZelActionPtr openScreen(const std::string& id, json::Json parameters) {
    ZelAction action;
    action.id = id;
    action.kind = std::string(zel_kind::appOpenScreen);
    action.status = std::string(zel_status::pending);
    action.parameters = std::move(parameters);
    action.expiresAt = time::toMicroTime(zelNow() + std::chrono::hours(1));
    return std::make_shared<const ZelAction>(std::move(action));
  }
  // The action as the conversation shows it now.
  std::string shownStatus(const ZelActionPtr& action) { return controller->shownAction(action)->status; }

  korvel::testing::backend::ServiceApi& api() { return server->serviceApi(); }

  testing::FakeBrowser browser;
  std::unique_ptr<AppFrame> frame;
  std::unique_ptr<ZelController> controller;
};

}  // namespace korvel::app::zel_navigation_testing
