#pragma once

// The fixture of the node watch's tests: the controller on virtual time with the fake runner,
// the signed-in API client whose requests the test backend's Draxo routes answer in process
// (the same routes the HTTPS backend serves), the Draxo profile cache in memory, and the
// saved node record at hand. Every process-wide hook a test installs is undone at its end.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/watches/server_node_watch.h"
#include "app/services/connection/watches/server_watches.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/json/reader.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/draxo_feature_routes.h"

namespace korvel::app::testing {

class NodeWatchTest : public ControllerTest {
 protected:
  static inline const std::string kOwner = "1001";
  static inline const std::string kService = "42";
  static inline const std::string kBase = "https://api.korvelvpn.test/api";

  struct Lookup {
    std::string serviceId;
    bool fresh = false;
    time::MonoTime at;
  };

  NodeWatchTest() {
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    signIn(kOwner);
    DraxoProfileCache::configure({.memoryOnly = true, .clock = &clock});
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
  }
  ~NodeWatchTest() override {
    executor.runUntilIdle();
    setActiveServicesHook(nullptr);
    DraxoVPNProtocol::serverFamilyWatch() = nullptr;
    ServerNodeWatch::enabled = true;
    DraxoProfileCache::configure({});
    ApiEndpoint::setContext({});
  }

  // The backend's Draxo routes answer the Draxo calls; the health checks succeed; a test's
  // own answers (services lists) go first.
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    korvel::testing::backend::ReceivedRequest& in = *received;
    if (in.queryValue("scope") == "node") {
      const std::size_t start = std::string("/services/").size();
      lookups.push_back({in.route.substr(start, in.route.find('/', start) - start), in.queryValue("fresh") == "1",
                         clock.now()});
    }
    if (auto it = routes.find(in.route); it != routes.end()) return it->second;
    std::optional<korvel::testing::backend::BackendAnswer> a = draxo.answer(in);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    return toolkit::http::FakeReply::json(a->status, a->body);
  }

  // The node watch as the product makes it.
  std::shared_ptr<ServerNodeWatch> makeWatch() { return makeServerNodeWatch(); }

  // The saved record as stored, or none.
  std::optional<json::Json> savedRecord() {
    auto prefs = await(Preferences::getInstance());
    const std::optional<std::string> text = prefs->getString(ServerNodeWatch::kRecordKey);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }
  void saveRecord(const std::string& service, const std::string& node, const std::string& owner = kOwner) {
    auto prefs = await(Preferences::getInstance());
    await(prefs->setString(ServerNodeWatch::kRecordKey,
                           json::Json{{"service", service}, {"node", node}, {"owner", owner}}.dump()));
  }
  static json::Json record(const std::string& service, const std::string& node, const std::string& owner = kOwner) {
    return json::Json{{"service", service}, {"node", node}, {"owner", owner}};
  }

  // A cached Draxo profile of the service on `host` for the owner.
  void cacheProfile(const std::string& serviceId, const std::string& host, const std::string& owner = kOwner) {
    DraxoCachedProfile profile;
    profile.serviceId = serviceId;
    profile.owner = owner;
    profile.keyId = "key-1";
    profile.deviceId = std::string(32, 'a');
    profile.envelope = "{}";
    profile.expiresAt = clock.wallNow() + std::chrono::hours(1);
    profile.storedAt = clock.wallNow();
    profile.host = host;
    await(DraxoProfileCache::store(profile, nullptr));
  }
  bool profileCached(const std::string& serviceId) { return await(DraxoProfileCache::load(serviceId)).has_value(); }

  // The service's tunnel runs on Draxo as the controller sees it: a connected operation on
  // the runner and the controller's driver and service.
  // The runner keeps its operation across a renewed controller.
  void runDraxoTunnel(const std::string& serviceId) {
    if (!staged) stageDraxoOperation("0123456789abcdef0123456789abcdef");
    staged = true;
    MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(VPNProtocolType::korvelDraxo);
    MyVPN::state().activeServiceId = serviceId;
  }

  // Runs the loop for `span` of virtual time.
  void run(time::Duration span) { executor.advance(span); }

  std::size_t lookupsOf(const std::string& serviceId, std::optional<bool> fresh = std::nullopt) const {
    std::size_t n = 0;
    for (const Lookup& l : lookups) {
      if (l.serviceId == serviceId && (!fresh || l.fresh == *fresh)) ++n;
    }
    return n;
  }
  std::size_t tracesWith(const std::string& fragment) const {
    std::size_t n = 0;
    for (const std::string& line : traces()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
  korvel::testing::backend::DraxoFeatureRoutes draxo{korvel::testing::backend::BackendSettings{}};
  // Answers by route that go before the Draxo routes.
  std::map<std::string, toolkit::http::FakeReply> routes;
  std::vector<Lookup> lookups;
  bool staged = false;
};

}  // namespace korvel::app::testing
