// The free tier's sessions over real TLS, judged by the tunnel core's own profile check: the
// profile of a new or refreshed session is one the core starts with (device id, node user,
// resolver, features, the free policy's split plan), the node's authorizer takes the
// session's key for that node user before the session exists, and a refusal there leaves no
// session behind.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/profile/profile.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace draxo = core::draxo;

const std::string kApiHost = "api.korvelvpn.test";
const std::string kKeyId = "free-key-1";
// A well-formed Ed25519 key with a comment, as a client's key store writes it.
const std::string kPublicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk device";
const std::string kCanonicalKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk";

// What the node was asked to take, and whether it takes it.
struct NodeBook {
  std::mutex mutex;
  std::vector<DraxoEnrolledDevice> asked;
  bool takes = true;
};

class FreeVpnProfileTest : public RealTlsTest {
 protected:
  void configure(BackendSettings& settings) override {
    settings.clock = &clock;
    settings.draxoNodeAuthorizer = [book = book](const DraxoEnrolledDevice& device) {
      std::lock_guard lock(book->mutex);
      book->asked.push_back(device);
      return book->takes;
    };
  }

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    http::CurlAdapterSettings s;
    s.security = security;
    s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
    client.setAdapter(std::make_shared<http::CurlHttpAdapter>(executor, std::move(s)));
  }

  http::Response send(const std::string& method, const std::string& path, const json::Json& body = nullptr) {
    http::Options options;
    options.method = method;
    options.validateStatus = [](int) { return true; };
    http::RequestBody payload;
    if (!body.is_null()) payload = body;
    auto f = client.request("https://" + kApiHost + ":" + std::to_string(server->port()) + "/api" + path,
                            std::move(payload), std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      ADD_FAILURE() << (f.isReady() ? toolkit::async::describe(f.error()) : "no answer");
      return {};
    }
    return f.value();
  }
  json::Json dataOf(const http::Response& r) {
    EXPECT_EQ(r.statusCode, 200) << r.body;
    return r.data.value("data", json::Json());
  }
  static json::Json sessionRequest(json::Json cityIds, const std::string& country,
                                   const std::string& publicKey = kPublicKey) {
    return {{"city_ids", std::move(cityIds)},
            {"domestic_country_code", country},
            {"key_id", kKeyId},
            {"public_key", publicKey},
            {"split_rules", json::Json::array()}};
  }

  // The profile as the tunnel core verifies it before a start, with the backend's roots.
  runtime::Result<std::shared_ptr<const draxo::Profile>> verified(const json::Json& envelope) {
    draxo::TrustRoots roots;
    const json::Json given = json::parse(server->draxoTrustRoots()).value();
    for (auto it = given.begin(); it != given.end(); ++it) {
      roots.emplace(it.key(), crypto::base64Decode(it->get<std::string>()).value());
    }
    const std::string text = json::writeCompact(envelope, json::Utf8Policy::RefuseInvalid).value();
    return draxo::VerifyProfile(crypto::asBytes(text), roots, clock.wallNow());
  }

  std::vector<DraxoEnrolledDevice> asked() {
    std::lock_guard lock(book->mutex);
    return book->asked;
  }

  std::shared_ptr<NodeBook> book = std::make_shared<NodeBook>();
  time::VirtualClock clock;
  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  http::HttpClient client{http::BaseOptions{.connectTimeout = 10s, .sendTimeout = 30s, .receiveTimeout = 30s}};
};

struct RouteCase {
  const char* name;
  json::Json cityIds;
  const char* country;
  std::vector<std::string> directDomains;
};

TEST_F(FreeVpnProfileTest, EverySessionsProfilePassesTheCoresCheckWithThePolicysPlan) {
  const std::vector<RouteCase> cases = {
      {"an exit alone", json::Json::array({21}), "DE", {"bund.de", "sparkasse.de", "elster.de"}},
      {"an entry and an exit", json::Json::array({11, 21}), "DE", {"bund.de", "sparkasse.de", "elster.de"}},
      {"another home country", json::Json::array({41, 21}), "RU", {"gosuslugi.ru", "sberbank.ru"}},
  };
  const std::string deviceId = FreeVpnBackend::deviceIdFor(kKeyId);
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Json allocated = dataOf(send("POST", "/free-vpn/session", sessionRequest(c.cityIds, c.country)));
    const std::string sessionId = allocated["session"].value("session_id", "");
    auto profile = verified(allocated["profile"]);
    ASSERT_TRUE(profile) << profile.error().message() << "\n" << allocated["profile"].dump();
    const draxo::Profile& p = **profile;
    EXPECT_EQ(p.FreeSessionID, sessionId);
    EXPECT_EQ(p.DeviceID, deviceId) << "one device id for every session of the key";
    EXPECT_EQ(p.Endpoint.Username, "kd_" + deviceId.substr(0, 24));
    ASSERT_EQ(p.Endpoints.size(), c.cityIds.size()) << "one node per city";
    for (const draxo::ProfileEndpoint& endpoint : p.Endpoints) EXPECT_EQ(endpoint.Username, p.Endpoint.Username);
    ASSERT_TRUE(p.FreePolicy);
    EXPECT_EQ(p.FreePolicy->SelectedCityIDs, c.cityIds.get<std::vector<std::int64_t>>());
    EXPECT_EQ(p.FreePolicy->Domains, c.directDomains);
    ASSERT_TRUE(p.Routing);
    EXPECT_EQ(p.Routing->Rules.front().Domains, c.directDomains);
    EXPECT_EQ(p.Routing->Rules.front().Destination, "direct");
    EXPECT_NE(p.Routing->Others, "direct") << "everything else goes through the tunnel";
  }
}

TEST_F(FreeVpnProfileTest, TheNodeTakesTheKeyForTheProfilesUserAtEachSessionAndRefresh) {
  const DraxoNodeEndpoint node{.host = "203.0.113.10", .port = 2222, .hostKey = kCanonicalKey};
  server->freeVpn().setNode(node);
  const json::Json allocated = dataOf(send("POST", "/free-vpn/session", sessionRequest({11, 21}, "DE")));
  const std::string sessionId = allocated["session"].value("session_id", "");
  auto profile = verified(allocated["profile"]);
  ASSERT_TRUE(profile) << profile.error().message();
  EXPECT_EQ((*profile)->Endpoint.Host, node.host) << "every city is the one node";
  EXPECT_EQ((*profile)->Endpoint.Port, node.port);
  EXPECT_EQ((*profile)->Endpoints.size(), 1u);

  std::vector<DraxoEnrolledDevice> devices = asked();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].nodeUser, (*profile)->Endpoint.Username);
  EXPECT_EQ(devices[0].deviceId, (*profile)->DeviceID);
  EXPECT_EQ(devices[0].authorizedKey, kCanonicalKey) << "the key without its comment";

  clock.setWallTime(clock.wallNow() + 10min);
  const json::Json refreshed = dataOf(send(
      "POST", "/free-vpn/refresh", {{"session_id", sessionId}, {"key_id", kKeyId}, {"public_key", kPublicKey}}));
  auto again = verified(refreshed["profile"]);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ((*again)->Endpoint.Username, (*profile)->Endpoint.Username);
  EXPECT_EQ(asked().size(), 2u) << "the refresh asks the node again";
}

TEST_F(FreeVpnProfileTest, ANodeThatRefusesTheDeviceLeavesTheRunningSessionAsItWas) {
  const json::Json first = dataOf(send("POST", "/free-vpn/session", sessionRequest({21}, "DE")));
  const std::string running = first["session"].value("session_id", "");
  {
    std::lock_guard lock(book->mutex);
    book->takes = false;
  }

  const http::Response refused = send("POST", "/free-vpn/session", sessionRequest({11, 21}, "DE"));
  EXPECT_EQ(refused.statusCode, 503);
  EXPECT_EQ(refused.data["error"].value("code", ""), "free_unavailable");
  const json::Json status = dataOf(send("GET", "/free-vpn/status"))["session"];
  EXPECT_EQ(status.value("session_id", ""), running);
  EXPECT_EQ(status.value("state", ""), "active");
  EXPECT_EQ(server->freeVpn().sessions().size(), 1u);

  const http::Response notRefreshed = send(
      "POST", "/free-vpn/refresh", {{"session_id", running}, {"key_id", kKeyId}, {"public_key", kPublicKey}});
  EXPECT_EQ(notRefreshed.statusCode, 503);
}

TEST_F(FreeVpnProfileTest, AKeyTheCoreCouldNotTakeIsRefusedBeforeASession) {
  const std::vector<std::string> keys = {
      "ssh-ed25519 AAAA",                                                      // no key in the blob
      "ssh-ed25519 AAAAB3NzaC1yc2EAAAADAQABAAABAQ",                            // not an Ed25519 blob
      kCanonicalKey + "\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk",  // two
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const http::Response r = send("POST", "/free-vpn/session", sessionRequest({21}, "DE", key));
    EXPECT_EQ(r.statusCode, 422);
    EXPECT_EQ(r.data["error"].value("code", ""), "free_validation");
  }
  EXPECT_TRUE(server->freeVpn().sessions().empty());
  EXPECT_TRUE(asked().empty()) << "nothing reached the node";
}

TEST_F(FreeVpnProfileTest, TheCapabilitiesSayWhetherAConfigurationIsSaved) {
  EXPECT_TRUE(dataOf(send("GET", "/free-vpn/capabilities")).value("has_free_config", false));
  EXPECT_EQ(send("DELETE", "/free-vpn/config").statusCode, 200);
  EXPECT_FALSE(dataOf(send("GET", "/free-vpn/capabilities")).value("has_free_config", true));
  const json::Json saved = dataOf(send("PUT", "/free-vpn/config",
                                       {{"city_ids", {21}}, {"domestic_country_code", "DE"}, {"split_rules", json::Json::array()}}));
  EXPECT_FALSE(saved.value("config_revision", "").empty());
  EXPECT_TRUE(dataOf(send("GET", "/free-vpn/capabilities")).value("has_free_config", false));
}

}  // namespace
}  // namespace korvel::testing::backend
