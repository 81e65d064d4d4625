#pragma once

// The world of the free tier's page tests: the home page mounted over the real controller on
// the fake runner (home_page_harness.h), signed in, with the API endpoint on a scripted HTTP
// fake that answers the free tier's capabilities, configuration and locations, the gateway
// trial offer and the account info as the case sets them, and the account's services list.
//
//   class MyTest : public HomeFreeWorld {};
//   TEST_F(MyTest, ...) {
//     config = R"({"city_ids": [7], "domestic_country_code": "RU"})";
//     open();                            // mounted, the launch loads settled
//   }

#include <gtest/gtest.h>

#include <string>

#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app::testing {

class HomeFreeWorld : public HomePageHarness {
 protected:
  HomeFreeWorld() {
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), backend));
    VpnDesiredState::reset();
    SplitExitNotice::reset();
    SplitExitDismissals::instance().reset();
    backend->setHandler([this](const toolkit::http::FakeRequest& request) {
      auto answer = [](const std::string& data) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", json::Json::parse(data)}});
      };
      if (request.url.find("/free-vpn/capabilities") != std::string::npos) return answer(capabilities);
      if (request.url.find("/free-vpn/config") != std::string::npos) {
        if (config.empty()) return toolkit::http::FakeReply::json(500, {{"status", "error"}});
        return answer(config);
      }
      if (request.url.find("/free-vpn/locations") != std::string::npos) return answer(locations);
      if (!trial.empty() && request.url.find("/subscriptions/recurring/trial") != std::string::npos) {
        return answer(trial);
      }
      if (!accountInfo.empty() && request.url.find("/account/info") != std::string::npos) return answer(accountInfo);
      json::Json data = json::Json::array();
      if (request.url.find("/services/active") != std::string::npos) {
        ++servicesReads;
        for (const ActiveServicePtr& listed : served) data.push_back(listed->toJson());
      }
      return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", data}});
    });
  }
  void TearDown() override {
    tester.executor().runUntilIdle();
    for (const std::string& error : unhandled) ADD_FAILURE() << "unhandled: " << error;
  }
  ~HomeFreeWorld() override {
    ApiEndpoint::setContext({});
    VpnDesiredState::reset();
    SplitExitNotice::reset();
    SplitExitDismissals::instance().reset();
  }

  // Signed in and mounted; runs until the launch's loads are done.
  void open() {
    signIn("owner-1");
    mountWithMessenger();
    settle();
  }
  // The page as the app's first route under a snack bar messenger, its animations muted.
  void mountWithMessenger() {
    tester.pumpWidget(toolkit::ui::SnackBarMessenger::create({.child = toolkit::ui::Navigator::create(
        {.key = navKey, .routes = {{"/", [this](toolkit::ui::BuildContext&) {
                                      return toolkit::ui::TickerMode::create(
                                          {.enabled = false, .child = HomePage::create({.key = pageKey})});
                                    }}}})}));
  }
  void settle() {
    for (int i = 0; i < 40; ++i) tester.pump(std::chrono::milliseconds(100));
  }
  // Leaves the location picker that adding a server opened over the home, as the user's
  // back button does; false when none was open.
  bool leaveLocationPicker() {
    const toolkit::ui::Finder picker = toolkit::ui::find::byType<ChangeLocationPage>();
    if (picker.count() == 0) return false;
    MyNavigator::pop(tester.element(picker));
    settle();
    return true;
  }

  std::shared_ptr<Preferences> prefs() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    for (int i = 0; i < 40 && !loading.isReady(); ++i) tester.pump(std::chrono::milliseconds(50));
    return loading.isReady() ? loading.value() : nullptr;
  }

  // A free-tier service as the list shows it.
  static ActiveServicePtr freeService(const std::string& id = "free:saved") {
    return service(R"({"id":")" + id + R"(","service_tier":"free","vpn_tier":"free","billing_mode":"free"})");
  }
  static ActiveServicePtr paidService(const std::string& id = "svc-1") {
    return service(R"({"id":")" + id + R"(","vpn_tier":"personal"})");
  }

  std::string capabilities = R"({"available": true, "limits": {"max_clients": 1, "rate_mbps": 10}})";
  std::string config;
  std::string locations = R"({"locations": []})";
  // The data of the gateway trial offer and of the account info; empty: neither is answered
  // with data (no offer, the account info unknown).
  std::string trial;
  std::string accountInfo;
  ActiveServiceList served;
  int servicesReads = 0;
  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
};

}  // namespace korvel::app::testing
