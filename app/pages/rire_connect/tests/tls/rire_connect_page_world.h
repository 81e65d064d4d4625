#pragma once

// What the outside-client link page's tests over real TLS share: the page pushed as its
// openers push it, signed in as the test account against the local backend (which keeps the
// services, the links and their devices), the fake system browser (it records what the page
// opens and answers false for an address it cannot load, such as Rire's deep link), and the
// backend's link routes.
//
//   class MyTest : public rire_testing::RireConnectPageTlsTest {};
//   TEST_F(MyTest, ...) {
//     addDevice(11, {{"device_os", "iOS"}});
//     openLinked({.serviceId = "1002"});
//     world().tap("rire-unlink-device-11");
//   }

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/pages/rire_connect/state/rire_connect_page_state.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/page_world_driver.h"
#include "lib/json/json.h"
#include "testing/backend/service_api/client_link_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::rire_testing {

using namespace screen_testing::page_world_names;

class RireConnectPageWorld : public screen_testing::PageWorldDriver<RireConnectPage, RireConnectPageState> {
 public:
  explicit RireConnectPageWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : PageWorldDriver(look, size) {}
  void open(RireConnectPageProps props) { openWidget(RireConnectPage::create(std::move(props))); }
};

class RireConnectPageTlsTest : public app::testing::SignedInTlsTest,
                               protected screen_testing::PageWorldSlot<RireConnectPageWorld> {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    RireConnectPolicy::instance().reset();
    KorvelOutboundLinks::setContext({.launcher = &browser});
    makeWorld();
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      KorvelOutboundLinks::setContext({});
      RireConnectPolicy::instance().reset();
    }
    SignedInTlsTest::TearDown();
  }

  korvel::testing::backend::ClientLinkRoutes& routes() {
    return server->serviceApi().module<korvel::testing::backend::ClientLinkRoutes>();
  }
  void addDevice(long long id, json::Json device = json::Json::object(), const std::string& service = "1002") {
    routes().addDevice(server->serviceApi().state(), service, id, std::move(device));
  }
  // The link of `service` as the backend keeps it.
  json::Json backendLink(const std::string& service = "1002") {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    const json::Json& mine = state.module(lock, korvel::testing::backend::ClientLinkRoutes::kModule);
    return mine.contains("links") && mine["links"].contains(service) ? mine["links"][service] : json::Json();
  }
  // Replaces the account's services with `services`.
  void setServices(json::Json services) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    state.services(lock) = std::move(services);
  }

  // Opens the page and waits until its load has ended (a link, the paywall or the error card).
  void openLoaded(RireConnectPageProps props = {}) {
    world().open(std::move(props));
    ASSERT_TRUE(world().settle([&] { return !world().isOpen() || !world().page()._loading; }));
  }
  bool bannerSays(const std::string& text) {
    return world().shows("rire-feedback-banner") && world().textOf("rire-feedback-text") == text;
  }

  app::testing::FakeBrowser browser;
};

}  // namespace korvel::app::rire_testing
