#pragma once

// What the service history page's tests over real TLS share: the page pushed onto a
// navigator in the program's look (fonts, theme, shipped texts) as its openers push it, and a
// loop that runs the page's frames and the network together. The backend's history holds the
// account's present services (active) and its past ones: its suspended services (1101 the
// first), 901 cancelled long ago, 9031 pending with an unpaid order of its own, 9032
// cancelled and restorable, with events.
//
//   class MyTest : public history_testing::ServiceHistoryTlsTest {};
//   TEST_F(MyTest, ...) {
//     world().open({});
//     ASSERT_TRUE(world().settle([&] { return world().shows("service-history-9031"); }));
//     world().tap("service-history-restore-9032");
//     world().screenshot("service_history");   // test_output/screens/..._narrow_en_1x.png
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/service_history/service_history_page.h"
#include "app/pages/service_history/state/service_history_state.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/local_stores/service_history_cache.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/page_world_driver.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/billing/service_cancel_routes.h"
#include "testing/backend/service_api/history_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::history_testing {

using namespace screen_testing::page_world_names;

// The app's root gives its pages a snack bar messenger above the navigator; a control counts
// as in view below the page's pinned header.
inline screen_testing::PageWorldOptions serviceHistoryOptions() {
  return {.visibleBelowTop = 90,
          .scrollToBelowTop = 120,
          .aroundNavigator = [](ui::WidgetPtr navigator) {
            return ui::SnackBarMessenger::create({.child = std::move(navigator)});
          }};
}

class ServiceHistoryWorld : public screen_testing::PageWorldDriver<ServiceHistoryPage, ServiceHistoryState> {
 public:
  explicit ServiceHistoryWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : PageWorldDriver(look, size, serviceHistoryOptions()) {}
  // The reports stand until the pages are gone.
  ~ServiceHistoryWorld() { takeDown(); }

  // The app switches its language: the same navigator (and pages) under the texts of `language`.
  void switchLanguage(const std::string& language) {
    tester().pumpWidget(ui::Localizations::create(
        {.localizations = screen_testing::shippedTexts(language), .child = withAppTheme(root())}));
  }

  // Pushes the page as its openers do and draws its first frame.
  void open(ServiceHistoryPageProps props) { openWidget(ServiceHistoryPage::create(std::move(props))); }
  void close() { closeTop(); }

  // Every "ui_action" and every shown notice while the world lives.
  widget_testing::Reports reports;
};

// The signed-in backend, a fresh tunnel controller and a world (English, phone-sized) made
// in SetUp, with no cached history; the world goes before the controller and the backend.
class ServiceHistoryTlsTest : public app::testing::SignedInTlsTest,
                              protected screen_testing::ConnectedPageWorldSlot<ServiceHistoryWorld> {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    ServiceHistoryCache::instance().clear();
    makeWorld();
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      ServiceHistoryCache::instance().clear();
    }
    SignedInTlsTest::TearDown();
  }

  korvel::testing::backend::HistoryRoutes& history() {
    return server->serviceApi().module<korvel::testing::backend::HistoryRoutes>();
  }
  korvel::testing::backend::ServiceCancelRoutes& serviceRoutes() {
    return server->serviceApi().module<korvel::testing::backend::ServiceCancelRoutes>();
  }
  std::size_t historyRequests() { return server->requestCount("GET", "/services/history"); }
};

}  // namespace korvel::app::history_testing
