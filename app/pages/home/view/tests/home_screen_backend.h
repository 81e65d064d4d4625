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
#include <vector>

#include "app/features/assistant/zel_home_hooks.h"
#include "app/models/active_service.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/services/notifications/opening/vpn_open_hooks.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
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

struct HomeScreenBackendOptions {
  // False: the services list is not answered either while the shot is taken (the first load
  // still runs).
  bool listServices = true;
  // True: the base addresses' health checks answer, so the page's own calls (its loads of the
  // services, the stopped services and the free tier) are answered too; false: they wait.
  bool answerHealth = false;
  // The suspended services list's entries; none: not answered.
  std::optional<json::Json> suspended;
  // The free tier's "config" and "locations" data, which make the saved free service (its
  // capabilities are then answered empty); none: not answered.
  std::optional<json::Json> freeConfig;
  std::optional<json::Json> freeLocations;
};

class HomeScreenBackend {
 public:
  HomeScreenBackend(screen_testing::AppScreen& screen, const ActiveServiceList& services,
                    HomeScreenBackendOptions options = {})
      : _fake(toolkit::http::FakeHttpAdapter::create(screen.tester().executor())) {
    json::Json listed = json::Json::array();
    for (const ActiveServicePtr& service : services) listed.push_back(service->toJson());
    _fake->setHandler([listed, options](const toolkit::http::FakeRequest& request) {
      if (options.listServices && request.method == "GET" &&
          request.url.find("/services/active") != std::string::npos) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", listed}});
      }
      // The base addresses' health, so that the page's own calls find a base and go out.
      if (options.answerHealth && request.url.ends_with("/health")) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      }
      if (options.suspended && request.method == "GET" &&
          request.url.find("/services/suspended") != std::string::npos) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", *options.suspended}});
      }
      if (options.freeConfig && request.url.find("/free-vpn/capabilities") != std::string::npos) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", json::Json::object()}});
      }
      if (options.freeConfig && request.url.find("/free-vpn/config") != std::string::npos) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", *options.freeConfig}});
      }
      if (options.freeLocations && request.url.find("/free-vpn/locations") != std::string::npos) {
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", *options.freeLocations}});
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
  // The requests the page made.
  std::vector<toolkit::http::FakeRequest> requests() const { return _fake->requests(); }
  HomeScreenBackend(const HomeScreenBackend&) = delete;
  HomeScreenBackend& operator=(const HomeScreenBackend&) = delete;

 private:
  std::shared_ptr<toolkit::http::FakeHttpAdapter> _fake;
};

// Leaves the process-wide values the page touches as it found them: the client and its token,
// the endpoint, the status design, the tray's handler and the hooks the page publishes; the
// page's controller is a fresh one of its own while this lasts.
class HomeProcessState {
 public:
  HomeProcessState() : _token(MyAPI::accessToken), _design(VpnStatusDesignFlag::design().value()) {}
  ~HomeProcessState() {
    MyAPI::reset();
    MyAPI::accessToken = _token;
    ApiEndpoint::setContext({});
    VpnStatusDesignFlag::design().setValue(_design);
    HomeTrayActions::clearHandler();
    zelSwitchProtocolHook = nullptr;
    zelSelectedServiceIdHook = nullptr;
    pushSelectVpnHook = nullptr;
    pushSelectOwnedVpnHook = nullptr;
  }
  HomeProcessState(const HomeProcessState&) = delete;
  HomeProcessState& operator=(const HomeProcessState&) = delete;

 private:
  ScopedConnectionState _controller{ScopedConnectionState::Companions::keep};
  std::optional<std::string> _token;
  VpnStatusDesign _design;
};

}  // namespace korvel::app::testing
