#pragma once

// The backend behind a screenshot of the home page: the account's services list answers with
// the shot's services, every other call stays unanswered while the shot is taken, and the
// backend's messages read in the screen's language, as the program installs them.
//
//   screen_testing::AppScreen screen(look);
//   HomeScreenBackend backend(screen, {listedDraxoService("paris", "Paris, FR")});
//   screen.show(HomePage::create({}));
//
// HomeProcessState puts back the process-wide values a mounted home page touches.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/assistant/zel_home_hooks.h"
#include "app/models/active_service.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/services/notifications/vpn_open_hooks.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

// A service as the backend lists it, with a configuration summary holding a Draxo entry so
// the ring can connect it; `extra` adds or replaces keys of the record.
inline ActiveServicePtr listedDraxoService(const std::string& id, const std::string& location,
                                           const json::Json& extra = json::Json::object()) {
  json::Json record{{"id", id},
                    {"location", location},
                    {"configuration_summary", true},
                    {"protocol_id", "korvel-draxo"},
                    {"protocols", json::Json::array({{{"id", "korvel-draxo"},
                                                      {"name", "korvel-draxo"},
                                                      {"protocol", "korvel-draxo"},
                                                      {"artefact_kinds", {"config_json"}}}})}};
  for (const auto& [key, value] : extra.items()) record[key] = value;
  return ActiveService::fromJson(record);
}

class HomeScreenBackend {
 public:
  HomeScreenBackend(screen_testing::AppScreen& screen, const ActiveServiceList& services)
      : _fake(toolkit::http::FakeHttpAdapter::create(screen.tester().executor())) {
    json::Json listed = json::Json::array();
    for (const ActiveServicePtr& service : services) listed.push_back(service->toJson());
    _fake->setHandler([listed](const toolkit::http::FakeRequest& request) {
      if (request.method == "GET" && request.url.find("/services/active") != std::string::npos) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", listed}});
      }
      return toolkit::http::FakeReply::json(200, {{"status", "success"}}).after(std::chrono::hours(1));
    });
    ApiEndpoint::setContext(fakeEndpointContext(screen.tester().executor(), _fake));
    MyAPI::hooks().translate = [texts = screen.texts()](std::string_view key) { return texts->tr(key); };
  }
  ~HomeScreenBackend() {
    MyAPI::hooks().translate = nullptr;
    ApiEndpoint::setContext({});
  }
  HomeScreenBackend(const HomeScreenBackend&) = delete;
  HomeScreenBackend& operator=(const HomeScreenBackend&) = delete;

 private:
  std::shared_ptr<toolkit::http::FakeHttpAdapter> _fake;
};

// Leaves the process-wide values the page touches as it found them: the client and its token,
// the endpoint, the tunnel's service id, the status design, the tray's handler and the hooks
// the page publishes.
class HomeProcessState {
 public:
  HomeProcessState()
      : _token(MyAPI::accessToken),
        _active(MyVPN::activeServiceId),
        _design(VpnStatusDesignFlag::design().value()) {}
  ~HomeProcessState() {
    MyAPI::reset();
    MyAPI::accessToken = _token;
    ApiEndpoint::setContext({});
    MyVPN::activeServiceId = _active;
    VpnStatusDesignFlag::design().setValue(_design);
    HomeTrayActions::clearHandler();
    zelSwitchProtocolHook = nullptr;
    zelSelectedServiceIdHook = nullptr;
    MyVPN::selectedServiceIdReader = nullptr;
    pushSelectVpnHook = nullptr;
    pushSelectOwnedVpnHook = nullptr;
  }
  HomeProcessState(const HomeProcessState&) = delete;
  HomeProcessState& operator=(const HomeProcessState&) = delete;

 private:
  std::optional<std::string> _token;
  std::optional<std::string> _active;
  VpnStatusDesign _design;
};

}  // namespace korvel::app::testing
