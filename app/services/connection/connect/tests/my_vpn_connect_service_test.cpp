// The service connect on virtual time, through the real drivers against the fake runner and a
// scripted backend: what each way out leaves, the free allocation before and after a start,
// the company policy and its notice, the followers an earlier tunnel gets back, the download
// of a summary service's configuration, and the interleavings of connects, stops and account
// switches.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/business/corporate_activity_consent.h"
#include "app/services/active_services/get_service_configuration.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/free/tests/free_backend_script.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/utils/memory_file_system.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using korvel::testing::fakes::FakeServiceState;
using T = VPNProtocolType;

const std::string kBase = "https://api.korvelvpn.test/api";
// What the Draxo driver answers when the backend has no enrolment for the service.
const ConnectResult kEnrolmentRefused{ConnectResultReason::platformRejected,
                                      "DRAXO enrollment failed: server refused it (HTTP 404)"};

// The saved free service: a user's connect allocates a pair and starts its signed lease.
const std::string kFreeService =
    R"({"id":"free:s1","service_tier":"free","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})";

// A summary service that offers WireGuard and has its configuration downloaded.
std::string summaryJson(const std::string& id) {
  return R"({"id":")" + id +
         R"(","configuration_summary":true,"configuration_version":"v1","protocol_id":"wireguard","dns_servers":["10.203.0.1"," 192.0.2.53 ","2001:db8::1"],"protocols":[{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})";
}
// Its full form with the profile as the artefact.
json::Json fullJson(const std::string& id, const std::string& profile = testing::kWireGuardProfile) {
  json::Json full = json::parse(summaryJson(id)).value();
  full["configuration_summary"] = false;
  full["protocols"] = json::Json::array(
      {json::Json{{"id", "wireguard"}, {"artefacts", json::Json{{"peer1_conf", testing::base64Of(profile)}}}}});
  return full;
}

class ConnectServiceTest : public testing::ControllerTest {
 protected:
  ConnectServiceTest() {
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
    (void)await(ServiceConfigurationCache::instance().clear());
    // The free allocation as the app wires it: the device identity in secure storage, the
    // kept allocation sealed in the support folder.
    FreeVpnConnection::reset();
    OfflineFirstPolicy::restoreDefaults();
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure(
        {.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    CorporateActivityConsent::reset();
    freeBackend.clock = &clock;
    signIn("owner-1");
    fake->setHandler([this](const http::FakeRequest& request) {
      if (request.url.ends_with("/health")) return http::FakeReply::json(200, {{"status", "success"}});
      if (request.url.find("/business/") != std::string::npos) {
        if (request.url.starts_with(kBase)) ++policyRequests;
        return policyReply ? policyReply() : http::FakeReply::json(503, json::Json::object());
      }
      if (request.url.find("/free-vpn/") != std::string::npos) return freeBackend.answer(request);
      // The backend has no Draxo enrolment for these services: a Draxo connect that must enrol
      // reaches its driver and fails there.
      if (request.url.find("/draxo/") != std::string::npos) return http::FakeReply::json(404, json::Json::object());
      ++downloads;
      const std::size_t at = request.url.find("/services/");
      const std::size_t end = request.url.find("/configuration");
      const std::string id = at == std::string::npos || end == std::string::npos
                                 ? std::string()
                                 : request.url.substr(at + 10, end - at - 10);
      http::FakeReply reply = answer ? answer(id) : http::FakeReply::json(200, {{"status", "success"}, {"data", fullJson(id)}});
      return std::move(reply).after(replyDelay);
    });
  }
  ~ConnectServiceTest() override {
    MyVPN::_corporatePolicyWatch().cancel();
    executor.runUntilIdle();
    (void)await(ServiceConfigurationCache::instance().clear());
    ServiceConfigurationCache::instance().configure({});
    CorporateActivityConsent::reset();
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
    ApiEndpoint::setContext({});
    EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
  }

  std::size_t freeRequests(const std::string& method, const std::string& action) const {
    return fake->requestCount(method, kBase + "/free-vpn/" + action);
  }

  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  testing::FreeBackendScript freeBackend;
  std::function<http::FakeReply()> policyReply;
  int policyRequests = 0;
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  std::function<http::FakeReply(const std::string& id)> answer;
  time::Duration replyDelay{};
  int downloads = 0;
};

TEST_F(ConnectServiceTest, ASummaryServiceIsDownloadedForItsKindAndConnects) {
  ASSERT_TRUE(await(MyVPN::connectService(service(summaryJson("s1")), std::nullopt, std::nullopt, true)));
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(fake->requests().back().url, kBase + "/services/s1/configuration?protocol=wireguard");
  // The catalogue's checked form of the downloaded profile.
  EXPECT_EQ(runner.vpn.lastCall("wireguardConnect")->text("config"),
            VPNProtocolFactory::getConfigForService(*ActiveService::fromJson(fullJson("s1")), T::wireguard));
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
  EXPECT_EQ(MyVPN::state()._freshConnectServiceId, "s1");
  EXPECT_EQ(MyVPN::state()._selectedProtocol, T::wireguard);
  EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::success);
  // The service's IPv4 DNS servers, without the tunnel adapters' own.
  EXPECT_EQ(VPNProtocolFactory::serviceDnsServers, std::vector<std::string>{"192.0.2.53"});
  EXPECT_TRUE(traced("connectService: wireguard result=started "));

  // The cached configuration answers the next connect without a request.
  ASSERT_TRUE(await(MyVPN::disconnect()));
  ASSERT_TRUE(await(MyVPN::connectService(service(summaryJson("s1")), T::wireguard)));
  EXPECT_EQ(downloads, 1);
}

struct FailureCase {
  std::string name;
  std::string service;
  std::optional<VPNProtocolType> kind;
  std::function<http::FakeReply(const std::string&)> answer;
  // none: lastConnectResult stays as it was.
  std::optional<ConnectResultReason> left;
  std::optional<std::string> detail;
  bool reachesDriver = false;
};

TEST_F(ConnectServiceTest, WhatEachFailureLeaves) {
  const auto status = [](int code) {
    return [code](const std::string&) { return http::FakeReply::json(code, {{"status", "error"}}); };
  };
  const std::vector<FailureCase> cases = {
      {"no_kind_offered", R"({"id":"s2","protocol_id":"ikev2-ipsec","protocols":[{"id":"ikev2-ipsec"}]})", std::nullopt,
       nullptr, std::nullopt, std::nullopt},
      {"kind_not_offered", summaryJson("s2"), T::openvpn, nullptr, std::nullopt, std::nullopt},
      {"download_refused", summaryJson("s2"), T::wireguard, status(404), ConnectResultReason::unknown, std::nullopt},
      {"download_unreachable", summaryJson("s2"), T::wireguard, status(503), ConnectResultReason::unknown, std::nullopt},
      {"download_for_another_service", summaryJson("s2"), T::wireguard,
       [](const std::string&) { return http::FakeReply::json(200, {{"status", "success"}, {"data", fullJson("s9")}}); },
       ConnectResultReason::unknown, std::nullopt},
      {"downloaded_configuration_fails_its_check", summaryJson("s2"), T::wireguard,
       [](const std::string& id) {
         return http::FakeReply::json(200, {{"status", "success"}, {"data", fullJson(id, "[Interface]\n")}});
       },
       ConnectResultReason::invalidConfig, "Selected protocol configuration is unavailable"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    answer = c.answer;
    MyVPN::state().activeServiceId = "before";
    const ConnectResult before{ConnectResultReason::timeout, "earlier"};
    MyVPN::state().lastConnectResult = before;
    MyVPN::state().lastAttempt._lastAttemptId.reset();
    const int revision = MyVPN::connectionRevision().value();
    EXPECT_FALSE(await(MyVPN::connectService(service(c.service), c.kind, std::nullopt, true)));
    if (c.left) {
      EXPECT_EQ(MyVPN::state().lastConnectResult->reason, *c.left);
      if (c.detail) {
        EXPECT_EQ(MyVPN::state().lastConnectResult->detail, c.detail);
      }
      EXPECT_TRUE(MyVPN::state().lastConnectResult->detail && !MyVPN::state().lastConnectResult->detail->empty());
    } else {
      EXPECT_EQ(MyVPN::state().lastConnectResult, before) << "left unchanged";
    }
    EXPECT_EQ(MyVPN::state().activeServiceId, "before");
    EXPECT_EQ(MyVPN::connectionRevision().value(), revision) << "no start settled";
    EXPECT_FALSE(MyVPN::state().lastAttempt._lastAttemptId) << "nothing reported";
  }
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

TEST_F(ConnectServiceTest, ARefusedNativeStartIsReportedWithPortZero) {
  // An earlier shutdown that never confirmed while an engine still answers connected.
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard)));
  MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
  MyVPN::state().activeProtocol.reset();
  EXPECT_FALSE(await(MyVPN::connectService(wireGuardService("s2"), T::wireguard)));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::unknown, MyVPN::kShutdownNotConfirmed}));
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, "s2");
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptResult, MyVPN::state().lastConnectResult);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
}

TEST_F(ConnectServiceTest, AnApplyAttemptThatIsNoLongerCurrentConnectsNothing) {
  auto attempt = MyVPN::beginOwnedConfigurationApply([]() -> std::optional<bool> { return false; });
  const int intent = MyVPN::state().intentRevision;
  EXPECT_FALSE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard, std::nullopt, true, attempt)));
  EXPECT_EQ(MyVPN::state().intentRevision, intent) << "takes no revision";
  EXPECT_FALSE(MyVPN::state().lastConnectResult);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);

  // A current one adopts the connect's revision and is no longer in flight once it answered.
  auto owned = MyVPN::beginOwnedConfigurationApply();
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard, std::nullopt, true, owned)));
  EXPECT_EQ(owned->intentRevision, MyVPN::state().intentRevision);
  EXPECT_TRUE(owned->ownsIntent);
  EXPECT_FALSE(owned->inFlight);
  EXPECT_TRUE(owned->capturedStop) << "the owner can stop the tunnel its connect started";
}

TEST_F(ConnectServiceTest, AFreeServiceAllocatesAFreshPairUnlessTheCallerDid) {
  // Prepared by the caller: straight to the Draxo driver's enrolment-first start, which the
  // backend refuses.
  EXPECT_FALSE(await(MyVPN::connectService(service(kFreeService), std::nullopt, std::nullopt, true, nullptr, true)));
  EXPECT_EQ(MyVPN::state().lastConnectResult, kEnrolmentRefused);
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, "free:s1");
  EXPECT_EQ(freeRequests("POST", "session"), 0u);
  const std::size_t draxoChecks = runner.draxo.callCount("capabilities");
  EXPECT_GE(draxoChecks, 1u);

  // A user's connect allocates first and starts the signed lease it got.
  EXPECT_TRUE(await(MyVPN::connectService(service(kFreeService), std::nullopt, std::nullopt, true)));
  EXPECT_EQ(freeRequests("POST", "session"), 1u);
  EXPECT_EQ(MyVPN::state().lastConnectResult, (ConnectResult{ConnectResultReason::success, std::nullopt}));
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u);
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, std::string("free:") + testing::kSessionA)
      << "the allocated service";
  const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(MyVPN::state().activeProtocol);
  ASSERT_TRUE(draxo);
  EXPECT_EQ(draxo->serviceId, std::string("free:") + testing::kSessionA);
  EXPECT_TRUE(draxo->userInitiatedEnrollment && draxo->userInitiatedCanary);
  EXPECT_GT(runner.draxo.callCount("capabilities"), draxoChecks);

  // Without a pair nothing starts, and the early-failure record names the service asked for.
  const std::size_t checksBefore = runner.draxo.callCount("capabilities");
  freeBackend.scripted["GET config"] = {testing::FreeBackendScript::refusal(409, "free_unavailable")};
  EXPECT_FALSE(await(MyVPN::connectService(service(kFreeService), std::nullopt, std::nullopt, true)));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::invalidConfig, "free_error:free_unavailable"}));
  EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, "free:s1");
  EXPECT_EQ(runner.draxo.callCount("capabilities"), checksBefore);
}

// A free lease of an earlier allocation, not run out yet by its own clock.
ActiveServicePtr freeLeaseOf(const testing::FreeBackendScript& backend, const std::string& sessionId,
                             time::WallTime now) {
  const json::Json payload{{"profile_type", "free"},
                           {"free_session_id", sessionId},
                           {"issued_at", time::formatIso8601(now)},
                           {"expires_at", time::formatIso8601(now + std::chrono::hours(1))}};
  return FreeVpnConnection::freeService(
      sessionId, json::writeCompact(backend.envelope(payload), json::Utf8Policy::RefuseInvalid).value(),
      FreeDomesticPolicy{});
}

// A start of a free lease that fails as a lease the engine no longer takes (here the native
// start's refusal, reason unknown) allocates once more and connects the new pair, which
// itself never allocates again; a connect whose caller allocated takes its failure as it is.
TEST_F(ConnectServiceTest, AFreeStartThatFailsAsAnExpiredLeaseConnectsAFreshPair) {
  struct Case {
    std::string name;
    bool prepared;
    std::size_t allocations;
    std::string reportedFor;
  };
  const std::vector<Case> cases = {
      {"allocated_again", false, 1, std::string("free:") + testing::kSessionA},
      {"prepared_by_the_caller", true, 0, std::string("free:") + testing::kSessionB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    fake->clearRequests();
    ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard)));
    // The earlier shutdown never confirmed while the engine still answers connected: every
    // start is refused before its driver runs.
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
    MyVPN::state().activeProtocol.reset();
    const ActiveServicePtr lease = freeLeaseOf(freeBackend, testing::kSessionB, clock.wallNow());
    ASSERT_FALSE(MyVPN::isFreeServiceLeaseExpired(*lease));
    ASSERT_TRUE(MyVPN::_isFreeLeaseEnrollmentExpired(MyVPN::kShutdownNotConfirmed, ConnectResultReason::unknown));

    EXPECT_FALSE(await(MyVPN::connectService(lease, std::nullopt, std::nullopt, false, nullptr, c.prepared)));
    EXPECT_EQ(freeRequests("POST", "session"), c.allocations);
    EXPECT_EQ(MyVPN::state().lastConnectResult,
              (ConnectResult{ConnectResultReason::unknown, MyVPN::kShutdownNotConfirmed}));
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptServiceId, c.reportedFor) << "the connect that settled";
    EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
    ASSERT_TRUE(await(MyVPN::disconnect()));
  }
}

// The company policy of a company Draxo connect and its activity notice: what each reply
// lets through.
TEST_F(ConnectServiceTest, ACompanyConnectGoesOnlyAsFarAsItsPolicyAndNoticeAllow) {
  const ActiveServicePtr company = service(
      R"({"id":"svc-7","access":"corporate","corporate_organization_id":"org-1","configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})");
  ASSERT_TRUE(MyVPN::corporateConnectUsesDraxo(*company, T::wireguard, std::nullopt));
  const auto policy = [](const char* organization, const char* entry, json::Json audit) {
    return [=] {
      return http::FakeReply::json(200, {{"organization_id", organization},
                                         {"version", 2},
                                         {"config", {{"entry_service_id", entry}}},
                                         {"activity_audit", audit}});
    };
  };
  const json::Json acknowledged{{"enabled", true}, {"notice_version", 2}, {"notice_acknowledged", true}};
  const json::Json due{{"enabled", true}, {"notice_version", 2}};
  const std::string unavailable = "Company access or routing policy is unavailable: ";
  struct Case {
    std::string name;
    std::function<http::FakeReply()> reply;
    ConnectResult left;
    // Only the start of the detail is fixed.
    bool detailPrefix = false;
  };
  const std::vector<Case> cases = {
      {"notice_accepted", policy("org-1", "svc-7", acknowledged),
       kEnrolmentRefused},
      {"notice_not_accepted", policy("org-1", "svc-7", due),
       {ConnectResultReason::invalidConfig, "Company activity notice was not accepted"}},
      {"another_organisation", policy("org-2", "svc-7", acknowledged),
       {ConnectResultReason::invalidConfig, unavailable + "Corporate policy scope mismatch"}},
      {"another_entry_service", policy("org-1", "svc-8", acknowledged),
       {ConnectResultReason::invalidConfig, unavailable + "Corporate policy scope mismatch"}},
      {"unreadable", [] { return http::FakeReply::json(503, json::Json::object()); },
       {ConnectResultReason::invalidConfig, unavailable}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    MyVPN::state()._selectedProtocol = T::wireguard;
    runner.draxo.clearCalls();
    fake->clearRequests();
    policyReply = c.reply;
    const int before = policyRequests;
    EXPECT_FALSE(await(MyVPN::connectService(company, std::nullopt, std::nullopt, true)));
    EXPECT_EQ(policyRequests, before + 1);
    EXPECT_EQ(fake->requestCount("GET", kBase + "/business/v1/me/services/svc-7/policy"), 1u);
    ASSERT_TRUE(MyVPN::state().lastConnectResult);
    EXPECT_EQ(MyVPN::state().lastConnectResult->reason, c.left.reason);
    if (c.detailPrefix) {
      EXPECT_TRUE(MyVPN::state().lastConnectResult->detail->starts_with(*c.left.detail))
          << *MyVPN::state().lastConnectResult->detail;
    } else {
      EXPECT_EQ(MyVPN::state().lastConnectResult->detail, c.left.detail);
    }
    const bool started = c.left.reason == ConnectResultReason::platformRejected;
    EXPECT_EQ(runner.draxo.callCount("capabilities") > 0, started);
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptId.has_value(), started) << "only a start is reported";
    if (!started) {
      EXPECT_FALSE(MyVPN::state().activeProtocol);
      continue;
    }
    // Forced to Draxo, whatever kind was selected (a failed start leaves the selection as it
    // was); the driver binds the company's reports and carries the controller's stop and
    // restart, without per-program routes.
    EXPECT_EQ(MyVPN::state().lastAttempt._lastAttemptProtocol, T::korvelDraxo);
    EXPECT_EQ(MyVPN::state()._selectedProtocol, T::wireguard);
    const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(MyVPN::state().activeProtocol);
    ASSERT_TRUE(draxo);
    EXPECT_EQ(draxo->corporateOrganizationId, "org-1");
    EXPECT_EQ(draxo->accountRevision, MyAPI::accountRevision().value());
    EXPECT_TRUE(draxo->ownedStop && draxo->ownedRestart);
    EXPECT_TRUE(draxo->appRouteExits.empty());
  }
}

// ---- interleavings

TEST_F(ConnectServiceTest, OfTwoConnectsInQuickSuccessionTheSecondProceeds) {
  struct Case {
    std::string name;
    time::Duration firstDelay;
    time::Duration secondDelay;
  };
  for (const Case& c : std::vector<Case>{{"first_answer_first", 1s, 3s}, {"second_answer_first", 3s, 1s}}) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    (void)await(ServiceConfigurationCache::instance().clear());
    replyDelay = c.firstDelay;
    auto first = MyVPN::connectService(service(summaryJson("s1")), T::wireguard, std::nullopt, true);
    executor.runUntilIdle();
    replyDelay = c.secondDelay;
    auto second = MyVPN::connectService(service(summaryJson("s2")), T::wireguard, std::nullopt, true);
    std::optional<ConnectResult> leftByFirst;
    first.onComplete([&](const auto&) { leftByFirst = MyVPN::state().lastConnectResult; });
    EXPECT_FALSE(await(first));
    if (c.firstDelay < c.secondDelay) {
      EXPECT_EQ(leftByFirst, (ConnectResult{ConnectResultReason::superseded, std::nullopt})) << "after its download";
    }
    EXPECT_TRUE(await(second));
    EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
    EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::success);
    ASSERT_TRUE(await(MyVPN::disconnect()));
  }
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 2u) << "only the newer connects reached the engine";
}

// While a connect moves a running tunnel to another service, the app's own requests wait
// until the new start has answered: going out at once they would ride the tunnel that is being
// stopped. A connect that moves nothing holds nothing.
TEST_F(ConnectServiceTest, WhileATunnelMovesTheAppsOwnRequestsWaitForTheNewStart) {
  const std::string request = kBase + "/services/active?view=summary";
  const ActiveServicePtr openVpn =
      service(R"({"id":"s2","protocol_id":"openvpn","protocols":[{"id":"openvpn","artefacts":{"client_ovpn":")" +
              testing::base64Of("client\ndev tun\nremote 203.0.113.9 1194 udp\n") + "\"}}]}");
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  auto first = MyVPN::connectService(wireGuardService("s1"), T::wireguard);
  executor.runUntilIdle();
  ASSERT_EQ(runner.vpn.held("wireguardConnect").size(), 1u);
  EXPECT_FALSE(ReconnectHold::mustWait(request)) << "nothing runs that could go away";
  runner.vpn.nextHeld("wireguardConnect")->release();
  ASSERT_TRUE(await(first));

  runner.vpn.script("openvpnConnect", {Reply::hold()});
  auto moved = MyVPN::connectService(openVpn, T::openvpn, std::nullopt, true);
  executor.runUntilIdle();
  bool heldWhileStopping = true;
  for (int step = 0; step < 200 && runner.vpn.held("openvpnConnect").empty(); ++step) {
    if (runner.vpn.callCount("wireguardDisconnect") > 0) heldWhileStopping = heldWhileStopping && ReconnectHold::mustWait(request);
    executor.advance(50ms);
  }
  ASSERT_EQ(runner.vpn.held("openvpnConnect").size(), 1u);
  EXPECT_GE(runner.vpn.callCount("wireguardDisconnect"), 1u) << "the first tunnel was stopped for the move";
  EXPECT_TRUE(heldWhileStopping) << "a request while the first tunnel stops";
  EXPECT_TRUE(ReconnectHold::mustWait(request)) << "a request while the second tunnel starts";
  runner.vpn.nextHeld("openvpnConnect")->release();
  EXPECT_TRUE(await(moved));
  EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
  EXPECT_FALSE(ReconnectHold::mustWait(request)) << "the new tunnel is up";
}

// A connect back to the service that runs, made while a connect to another service is still
// on its way, is the newer intent: it wins instead of answering that its service runs and
// leaving the older connect to move the tunnel away.
TEST_F(ConnectServiceTest, AConnectBackToTheRunningServiceOvertakesAMoveStillOnItsWay) {
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard)));
  replyDelay = 2s;
  auto away = MyVPN::connectService(service(summaryJson("s2")), T::wireguard, std::nullopt, true);
  executor.runUntilIdle();
  auto back = MyVPN::connectService(wireGuardService("s1"), T::wireguard, std::nullopt, true);
  EXPECT_TRUE(await(back));
  EXPECT_FALSE(await(away));
  executor.runUntilIdle();
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
}

// A connect made while an older connect is stopping the running Draxo tunnel for its move
// takes over: that stop, already sent, ends the tunnel's operation only after the newer
// connect began, and the newer connect still starts its own tunnel instead of giving up with
// the older one's move, whether it connects another service or goes back to the one that ran.
TEST_F(ConnectServiceTest, AConnectMadeWhileAnOlderOneStopsTheDraxoTunnelStartsItsOwn) {
  const std::string freeId = std::string("free:") + testing::kSessionA;
  struct Case {
    std::string name;
    ActiveServicePtr newest;
    std::optional<VPNProtocolType> kind;
    std::string connected;
  };
  for (const Case& c : std::vector<Case>{{"another_service", wireGuardService("s3"), T::wireguard, "s3"},
                                         {"back_to_the_running_one", service(kFreeService), std::nullopt, freeId}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(await(MyVPN::connectService(service(kFreeService), std::nullopt, std::nullopt, true)));
    ASSERT_EQ(MyVPN::state().activeServiceId, freeId);
    const std::size_t started = runner.vpn.callCount("wireguardConnect") + runner.draxo.callCount("connect");

    runner.draxo.script("disconnect", {Reply::hold()});
    auto older = MyVPN::connectService(wireGuardService("s2"), T::wireguard, std::nullopt, true);
    executor.advanceUntil([&] { return runner.draxo.nextHeld("disconnect").has_value(); }, 30s);
    ASSERT_TRUE(runner.draxo.nextHeld("disconnect")) << "the older connect stops the Draxo tunnel";
    auto newest = MyVPN::connectService(c.newest, c.kind, std::nullopt, true);
    executor.runUntilIdle();
    runner.draxo.nextHeld("disconnect")->release();
    EXPECT_FALSE(await(older));
    EXPECT_TRUE(await(newest));
    EXPECT_EQ(MyVPN::state().activeServiceId, c.connected);
    EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect") + runner.draxo.callCount("connect"), started + 1)
        << "only the newest connect started";
    ASSERT_TRUE(await(MyVPN::disconnect()));
  }
}

TEST_F(ConnectServiceTest, AnAccountSwitchDuringTheDownloadSupersedesItAndNothingIsCached) {
  replyDelay = 2s;
  auto connect = MyVPN::connectService(service(summaryJson("s1")), T::wireguard, std::nullopt, true);
  executor.advance(1s);
  signIn("owner-2");
  EXPECT_FALSE(await(connect));
  EXPECT_EQ(MyVPN::state().lastConnectResult, (ConnectResult{ConnectResultReason::superseded, std::nullopt}));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  const ActiveServicePtr cached = await(ServiceConfigurationCache::instance().get(
      std::string("owner-1"), service(summaryJson("s1")), "wireguard", false, [] { return true; }, true));
  EXPECT_FALSE(cached);
}

TEST_F(ConnectServiceTest, HeldEngineRepliesRacingStopsAndAccountSwitches) {
  struct Case {
    std::string name;
    std::function<void()> meanwhile;
  };
  const std::vector<Case> cases = {
      {"stop", [] { MyVPN::disconnect({.source = DisconnectSource::cli}).ignore(); }},
      {"account_switch", [this] { signIn("owner-2"); }},
      {"sign_out", [this] { signOut(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    signIn("owner-1");
    runner.vpn.script("wireguardConnect", {Reply::hold()});
    auto connect = MyVPN::connectService(wireGuardService("s1"), T::wireguard, std::nullopt, true);
    executor.runUntilIdle();
    ASSERT_EQ(runner.vpn.held("wireguardConnect").size(), 1u);
    c.meanwhile();
    executor.runUntilIdle();
    runner.vpn.nextHeld("wireguardConnect")->release();
    EXPECT_FALSE(await(connect));
    EXPECT_FALSE(MyVPN::state().activeServiceId);
    EXPECT_NE(MyVPN::state().lastConnectResult.value_or(ConnectResult{}).reason, ConnectResultReason::success);
    executor.runUntilIdle();
    EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::absent) << "the tunnel nobody owns was stopped";
  }
}

TEST_F(ConnectServiceTest, AFailedDownloadLeavesTheEarlierTunnelRunning) {
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard)));
  const VpnDriver running = MyVPN::state().activeProtocol;
  answer = [](const std::string&) { return http::FakeReply::json(503, {{"status", "error"}}); };
  EXPECT_FALSE(await(MyVPN::connectService(service(summaryJson("s2")), T::wireguard, std::nullopt, true)));
  EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::unknown);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
  EXPECT_EQ(MyVPN::state().activeProtocol, running);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(runner.vpn.wireguardService(), FakeServiceState::running);
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
}

// A connect that fails before its start while a company Draxo tunnel of another service
// runs gives that tunnel back its policy watch, checked at once and bound to the new intent,
// and then its Draxo renewal; a policy that changed meanwhile stops the tunnel instead.
TEST_F(ConnectServiceTest, AConnectThatFailsBeforeItsStartGivesTheCompanyTunnelItsFollowersBack) {
  const ActiveServicePtr company = service(R"({"id":"c1","access":"corporate","corporate_organization_id":"org-1"})");
  const auto policyOfVersion = [](int version) {
    return [version] { return http::FakeReply::json(200, {{"organization_id", "org-1"}, {"version", version}}); };
  };
  struct Case {
    std::string name;
    int versionAtTheCheck;
    bool kept;
  };
  const std::vector<Case> cases = {{"policy_changed", 4, false}, {"policy_unchanged", 3, true}};
  int tunnels = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    runner.draxo.clearCalls();
    const std::string operation = std::string("0123456789abcdef0123456789abcde") + std::to_string(tunnels++);
    stageDraxoOperation(operation);
    const auto driver = std::make_shared<DraxoVPNProtocol>();
    MyVPN::state().intentRevision = 4;
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = "c1";
    MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
        driver, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, stopOf(operation)});
    ASSERT_TRUE(await(MyVPN::_watchCorporatePolicy(company, MyAPI::accountRevision().value(), 3, 4, driver)));
    ASSERT_TRUE(MyVPN::state().companyPolicy._corporatePolicyTarget);

    policyReply = policyOfVersion(c.versionAtTheCheck);
    // A downloaded configuration that fails its check: no configuration text.
    answer = [](const std::string& id) {
      return http::FakeReply::json(200, {{"status", "success"}, {"data", fullJson(id, "[Interface]\n")}});
    };
    const int before = policyRequests;
    EXPECT_FALSE(await(MyVPN::connectService(service(summaryJson("s2")), T::wireguard, std::nullopt, true)));
    EXPECT_EQ(MyVPN::state().lastConnectResult,
              (ConnectResult{ConnectResultReason::invalidConfig, "Selected protocol configuration is unavailable"}));
    EXPECT_EQ(policyRequests, before + 1) << "checked at once";
    const auto stop = runner.draxo.lastCall("disconnect");
    EXPECT_EQ(stop && stop->text("operation_id") == operation, !c.kept);
    EXPECT_EQ(DraxoVPNProtocol::renewalOf("c1") != nullptr, c.kept);
    if (!c.kept) {
      EXPECT_FALSE(MyVPN::state().activeServiceId);
      continue;
    }
    EXPECT_EQ(MyVPN::state().activeServiceId, "c1");
    EXPECT_EQ(MyVPN::state().activeProtocol, driver);
    executor.advance(60s);
    EXPECT_EQ(policyRequests, before + 2) << "the watch follows the connect's intent";
  }
}

// A personal connect that succeeds ends the watch of an earlier company tunnel.
TEST_F(ConnectServiceTest, ASuccessfulPersonalConnectEndsTheCompanyPolicyWatch) {
  const ActiveServicePtr company = service(R"({"id":"c1","access":"corporate","corporate_organization_id":"org-1"})");
  policyReply = [] { return http::FakeReply::json(200, {{"organization_id", "org-1"}, {"version", 3}}); };
  ASSERT_TRUE(await(MyVPN::_watchCorporatePolicy(company, MyAPI::accountRevision().value(), 3,
                                                 MyVPN::state().intentRevision, std::make_shared<DraxoVPNProtocol>())));
  ASSERT_TRUE(MyVPN::_corporatePolicyWatch().watching());
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), T::wireguard, std::nullopt, true)));
  EXPECT_FALSE(MyVPN::_corporatePolicyWatch().watching());
  EXPECT_FALSE(MyVPN::state().companyPolicy._corporatePolicyTarget);
  const int before = policyRequests;
  executor.advance(3min);
  EXPECT_EQ(policyRequests, before);
}

// A personal Draxo connect hands its driver the controller's stop and restart and the
// program routes of the service.
TEST_F(ConnectServiceTest, APersonalDraxoDriverGetsItsStopRestartAndRouteExits) {
  const ActiveServicePtr personal =
      service(R"({"id":"p1","split_tunneling":true,"configuration_summary":true,)"
              R"("protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}],)"
              R"("shared_app_presets":[{"id":"s","packages":["C:\\Shared\\tool.exe"],"destination":"direct"}]})");
  EXPECT_FALSE(await(MyVPN::connectService(personal, T::wireguard, std::nullopt, true)));
  EXPECT_EQ(MyVPN::state().lastConnectResult, kEnrolmentRefused);
  const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(MyVPN::state().activeProtocol);
  ASSERT_TRUE(draxo) << "a split-tunnelling service connects with Draxo";
  EXPECT_EQ(draxo->serviceId, "p1");
  EXPECT_TRUE(draxo->ownedStop && draxo->ownedRestart);
  EXPECT_FALSE(draxo->corporateOrganizationId);
  EXPECT_EQ(draxo->appRouteExits, (std::map<std::string, std::string>{{R"(C:\Shared\tool.exe)", "direct"}}));
}

// ---- the configuration download on its own

TEST_F(ConnectServiceTest, IdenticalDownloadsWithoutScopeOrTestShareOneRequest) {
  replyDelay = 1s;
  const ActiveServicePtr summary = service(summaryJson("s1"));
  auto a = getServiceConfiguration(summary, "wireguard").future();
  auto b = getServiceConfiguration(summary, "wireguard").future();
  auto own = getServiceConfiguration(summary, "wireguard", {.isCurrent = [] { return true; }}).future();
  const DataOrFailure<ActiveServicePtr> first = await(a);
  ASSERT_TRUE(first.isSuccess()) << first.message().value_or("");
  EXPECT_EQ(await(b).data(), first.data()) << "the same answer";
  EXPECT_TRUE(await(own).isSuccess());
  EXPECT_EQ(downloads, 2) << "a call with its own test loads for itself";
  // A full service needs no request.
  EXPECT_EQ(await(getServiceConfiguration(*first.data(), "wireguard").future()).data(), first.data());
  EXPECT_EQ(downloads, 2);
}

TEST_F(ConnectServiceTest, AnUnreachableBackendFallsBackToACachedCopyOfAnyAge) {
  const ActiveServicePtr summary = service(summaryJson("s1"));
  ASSERT_TRUE(await(getServiceConfiguration(summary, "wireguard").future()).isSuccess());
  clock.advance(48h);  // no longer fresh
  answer = [](const std::string&) { return http::FakeReply::json(503, {{"status", "error"}}); };
  const DataOrFailure<ActiveServicePtr> stale = await(getServiceConfiguration(summary, "wireguard").future());
  ASSERT_TRUE(stale.isSuccess()) << stale.message().value_or("");
  EXPECT_GT(downloads, 1) << "the backend was asked first";
  // A refusal falls back only while the offline-first policy is on.
  answer = [](const std::string&) { return http::FakeReply::json(404, {{"status", "error"}}); };
  EXPECT_TRUE(await(getServiceConfiguration(summary, "wireguard").future()).isSuccess()) << "offline first";
  OfflineFirstPolicy::applyServerValue(json::Json(false));
  const DataOrFailure<ActiveServicePtr> refused = await(getServiceConfiguration(summary, "wireguard").future());
  EXPECT_EQ(refused.code(), "configuration_404");
  OfflineFirstPolicy::restoreDefaults();
  // The server's decision that the service is gone drops the cached copies.
  answer = [](const std::string&) {
    return http::FakeReply::json(404, {{"status", "error"}, {"error_code", "not_found"}});
  };
  EXPECT_EQ(await(getServiceConfiguration(summary, "wireguard").future()).code(), "configuration_404");
  answer = [](const std::string&) { return http::FakeReply::json(503, {{"status", "error"}}); };
  EXPECT_EQ(await(getServiceConfiguration(summary, "wireguard").future()).code(), "configuration_503")
      << "nothing cached is left to fall back to";
  // Nor does a stale caller get anything but the superseded failure.
  const DataOrFailure<ActiveServicePtr> late =
      await(MyVPN::loadServiceConfiguration(summary, T::wireguard, std::nullopt, [] { return false; }));
  EXPECT_EQ(late.code(), kConfigurationSuperseded);
  EXPECT_EQ(late.message(), "Configuration superseded");
}

}  // namespace
}  // namespace korvel::app
