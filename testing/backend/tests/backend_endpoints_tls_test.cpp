// The computed routes of the test backend over real TLS: service configurations, the free
// tier with its signed leases, and the company policy, as the client's calls expect them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/real_tls_test.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/services_routes.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

const std::string kApiHost = "api.korvelvpn.test";
const std::string kDeviceKeyId = "dev-key-1";
const std::string kDevicePublicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk";

std::string decoded(const std::string& base64) {
  auto bytes = crypto::base64Decode(base64);
  return bytes ? crypto::toString(*bytes) : std::string("<not base64>");
}

class BackendEndpointsTest : public RealTlsTest {
 protected:
  void configure(BackendSettings& settings) override { settings.clock = &clock; }

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    http::CurlAdapterSettings s;
    s.security = security;
    s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
    client.setAdapter(std::make_shared<http::CurlHttpAdapter>(executor, std::move(s)));
  }

  http::Response send(const std::string& method, const std::string& path, http::RequestBody body = {},
                      http::Options options = {}) {
    options.method = method;
    options.validateStatus = [](int) { return true; };
    auto f = client.request("https://" + kApiHost + ":" + std::to_string(server->port()) + "/api" + path,
                            std::move(body), std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      ADD_FAILURE() << (f.isReady() ? toolkit::async::describe(f.error()) : "no answer");
      return {};
    }
    return f.value();
  }
  json::Json dataOf(const http::Response& r) {
    EXPECT_EQ(r.statusCode, 200) << r.body;
    EXPECT_EQ(r.data.value("status", ""), "success") << r.body;
    return r.data.value("data", json::Json());
  }
  static json::Json sessionRequest(json::Json cityIds, const std::string& country = "DE") {
    return {{"city_ids", std::move(cityIds)},
            {"domestic_country_code", country},
            {"key_id", kDeviceKeyId},
            {"public_key", kDevicePublicKey},
            {"split_rules", json::Json::array()}};
  }
  // The payload of a signed profile envelope, verified as a client with the backend's
  // trust roots verifies it; none when the signature does not hold.
  std::optional<json::Json> verifiedPayload(const json::Json& envelope) {
    const json::Json roots = json::parse(server->draxoTrustRoots()).value();
    const std::string keyId = envelope.value("key_id", "");
    if (envelope.value("schema_version", 0) != 1 || !roots.contains(keyId)) return std::nullopt;
    auto key = crypto::base64Decode(roots[keyId].get<std::string>());
    auto payload = crypto::base64Decode(envelope.value("payload", ""));
    auto signature = crypto::base64Decode(envelope.value("signature", ""));
    if (!key || !payload || !signature) return std::nullopt;
    const std::string message = server->settings().draxoProfileContext + crypto::toString(*payload);
    if (!crypto::ed25519Verify(*key, crypto::asBytes(message), *signature)) return std::nullopt;
    auto parsed = json::parseStrict(crypto::toString(*payload));
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed).value();
  }

  // The backend issues its times on the test's clock, which stands still here.
  time::VirtualClock clock;
  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  http::HttpClient client{http::BaseOptions{.connectTimeout = 10s, .sendTimeout = 30s, .receiveTimeout = 30s}};
};

// What every kind's artefact must look like, by the protocol entry and artefact kind.
struct ArtefactShape {
  const char* entry;
  const char* kind;
  const char* contains;
};

TEST_F(BackendEndpointsTest, EveryServiceOfTheListHasItsFullConfigurationForEachOfItsProtocols) {
  const json::Json services = dataOf(send("GET", "/services/active"));
  ASSERT_TRUE(services.is_array());
  for (const json::Json& summary : services) {
    const std::string id = summary.value("id", "");
    SCOPED_TRACE(id);
    ASSERT_TRUE(summary.value("configuration_summary", false));
    for (const json::Json& entry : summary["protocols"]) {
      const std::string protocol = entry.value("id", "");
      SCOPED_TRACE(protocol);
      const json::Json full = dataOf(send("GET", "/services/" + id + "/configuration?protocol=" + protocol));
      EXPECT_EQ(full.value("id", ""), id);
      EXPECT_FALSE(full.value("configuration_summary", true));
      EXPECT_FALSE(full.value("configuration_version", "").empty());
      auto same = std::find_if(full["protocols"].begin(), full["protocols"].end(),
                               [&](const json::Json& e) { return e.value("id", "") == protocol; });
      ASSERT_NE(same, full["protocols"].end());
      // The full entry carries exactly the kinds the summary announced, each decodable.
      std::vector<std::string> kinds;
      for (auto it = (*same)["artefacts"].begin(); it != (*same)["artefacts"].end(); ++it) {
        kinds.push_back(it.key());
        EXPECT_TRUE(crypto::base64Decode(it.value().get<std::string>()).has_value()) << it.key();
      }
      EXPECT_EQ(kinds, entry["artefact_kinds"].get<std::vector<std::string>>());
      if (same->contains("client_artifact_bundle")) {
        for (const json::Json& file : (*same)["client_artifact_bundle"]["artifacts"]) {
          auto bytes = crypto::base64Decode(file.value("content_base64", ""));
          ASSERT_TRUE(bytes);
          EXPECT_EQ(file.value("sha256", ""), crypto::sha256Hex(*bytes));
          EXPECT_EQ(file.value("schema_version", ""), "1");
          EXPECT_EQ(file.value("encoding", ""), "base64");
        }
      }
    }
  }
}

TEST_F(BackendEndpointsTest, TheArtefactsOfEachKindHaveTheirShape) {
  const ArtefactShape shapes[] = {
      {"wireguard", "peer1_conf", "[Peer]\nPublicKey = "},
      {"korvel", "peer1_conf", "HeaderProtectionKey = "},
      {"openvpn", "client_ovpn", "\nremote 203.0.113.30 1194 udp\n"},
      {"softether", "client_ovpn", "\nremote 203.0.113.31 443 tcp\n"},
      {"vless", "client_url_txt", "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.30:443?"},
      {"vless", "xhttp_client_url_txt", "type=xhttp"},
      {"xray", "config_json", "\"protocol\":\"trojan\""},
      {"v2ray", "client_url_txt", "vmess://"},
      {"shadowsocks", "client_key_txt", "ss://"},
      {"outline-vpn", "client_key_txt", "?outline=1"},
      {"socks5", "client_url_txt", "socks://"},
      {"hysteria", "client_yaml", "server: 203.0.113.30:4443\n"},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::string(shape.entry) + " " + shape.kind);
    const json::Json full =
        dataOf(send("GET", std::string("/services/1003/configuration?protocol=") + shape.entry));
    for (const json::Json& entry : full["protocols"]) {
      if (entry.value("id", "") != shape.entry) continue;
      const std::string text = decoded(entry["artefacts"].value(shape.kind, ""));
      EXPECT_NE(text.find(shape.contains), std::string::npos) << text;
    }
  }
}

// The embedded world serves its own servers' configurations for two entries: the next
// answers carry them, in the artifact contract (new digest, same file name) where the entry
// has one, and nothing changes when the entry or one of its kinds is not there.
TEST_F(BackendEndpointsTest, ArtefactsSetForAnEntryReplaceTheFixturesText) {
  auto& services = server->serviceApi().module<ServicesRoutes>();
  const std::string conf = "[Interface]\nPrivateKey = world\n\n[Peer]\nEndpoint = 203.0.113.10:51820\n";
  ASSERT_TRUE(services.setArtefacts("1001", "wireguard", json::Json{{"peer1_conf", conf}}));
  ASSERT_TRUE(services.setArtefacts("1003", "OpenVPN",
                                    json::Json{{"client_ovpn", {"client", "remote 203.0.113.30 1194 udp"}}}));
  EXPECT_FALSE(services.setArtefacts("1002", "wireguard", json::Json{{"peer1_conf", conf}})) << "no such entry";
  EXPECT_FALSE(services.setArtefacts("svc-9999", "wireguard", json::Json{{"peer1_conf", conf}})) << "no such service";
  EXPECT_FALSE(services.setArtefacts("1001", "wireguard", json::Json{{"other_kind", "x"}}))
      << "a bundle keeps its kinds";

  auto entryOf = [](const json::Json& full, const std::string& id) {
    for (const json::Json& entry : full["protocols"]) {
      if (entry.value("id", "") == id) return entry;
    }
    return json::Json();
  };
  const json::Json wireguard =
      entryOf(dataOf(send("GET", "/services/1001/configuration?protocol=wireguard")), "wireguard");
  EXPECT_EQ(decoded(wireguard["artefacts"].value("peer1_conf", "")), conf);
  const json::Json file = wireguard["client_artifact_bundle"]["artifacts"][0];
  EXPECT_EQ(decoded(file.value("content_base64", "")), conf);
  EXPECT_EQ(file.value("sha256", ""), crypto::sha256Hex(crypto::asBytes(conf)));
  EXPECT_EQ(file.value("file_name", ""), "korvel-amsterdam.conf");
  EXPECT_EQ(file.value("media_type", ""), "text/plain");

  const json::Json full = dataOf(send("GET", "/services/1003/configuration?protocol=openvpn"));
  EXPECT_EQ(decoded(entryOf(full, "openvpn")["artefacts"].value("client_ovpn", "")),
            "client\nremote 203.0.113.30 1194 udp\n");
  EXPECT_NE(decoded(entryOf(full, "wireguard")["artefacts"].value("peer1_conf", "")).find("PresharedKey"),
            std::string::npos)
      << "the service's other entries keep the fixture's text";
}

TEST_F(BackendEndpointsTest, ConfigurationRefusals) {
  const struct {
    const char* path;
    int status;
    const char* code;
  } cases[] = {
      {"/services/svc-9999/configuration?protocol=wireguard", 404, "not_found"},
      {"/services/1002/configuration", 400, "protocol_required"},
      {"/services/1002/configuration?protocol=wireguard", 404, "protocol_not_found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    http::Response r = send("GET", c.path);
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.data.value("error_code", ""), c.code);
  }
}

TEST_F(BackendEndpointsTest, AFreeSessionComesWithALeaseSignedForTheCallersKey) {
  EXPECT_EQ(dataOf(send("GET", "/free-vpn/config"))["city_ids"], json::Json::array({21}));
  EXPECT_TRUE(dataOf(send("GET", "/free-vpn/capabilities")).value("available", false));
  EXPECT_EQ(dataOf(send("GET", "/free-vpn/locations"))["locations"].size(), 4u);
  EXPECT_TRUE(dataOf(send("GET", "/free-vpn/status"))["session"].is_null());

  const json::Json allocated = dataOf(send("POST", "/free-vpn/session", sessionRequest({11, 21})));
  const std::string sessionId = allocated["session"].value("session_id", "");
  EXPECT_TRUE(crypto::isUuidText(sessionId));
  EXPECT_EQ(allocated["session"]["config"].value("config_revision", ""), "rev-1");
  // The default key is the test trust root a client's build trusts.
  EXPECT_EQ(server->draxoTrustRoots(), R"({"draxo-test-1":"mhEzMRGcvsiFn0Dofj2+VlM1NE5ZkiTHNF5a7tcYkAY="})");
  std::optional<json::Json> payload = verifiedPayload(allocated["profile"]);
  ASSERT_TRUE(payload) << allocated["profile"].dump();
  EXPECT_EQ(payload->value("protocol", ""), "korvel-draxo");
  EXPECT_EQ(payload->value("profile_type", ""), "free");
  EXPECT_EQ(payload->value("free_session_id", ""), sessionId);
  EXPECT_EQ((*payload)["credential"], (json::Json{{"key_id", kDeviceKeyId}, {"public_key", kDevicePublicKey}}));
  EXPECT_EQ((*payload)["endpoint"].value("host", ""), "198.51.100.11") << "the entry city's node";
  // The lease runs on the backend's clock: issued now, valid for the configured lifetime.
  EXPECT_EQ(payload->value("issued_at", ""), time::formatIso8601(clock.wallNow()));
  EXPECT_EQ(payload->value("expires_at", ""), time::formatIso8601(clock.wallNow() + 1h));
  const json::Json& policy = (*payload)["free_policy"];
  EXPECT_EQ(policy.value("mandatory", false), true);
  EXPECT_EQ(policy.value("rate_kbps", 0), 10000) << "the capabilities' 10 Mbit/s";
  EXPECT_EQ(policy["selected_city_ids"], json::Json::array({11, 21}));
  EXPECT_EQ(policy.value("default_exit_city_id", 0), 21);
  EXPECT_EQ(policy.value("rules_version", ""), "de-2026.3");
  EXPECT_EQ(policy["domains"], json::Json::array({"bund.de", "sparkasse.de", "elster.de"}));

  const json::Json status = dataOf(send("GET", "/free-vpn/status"))["session"];
  EXPECT_EQ(status.value("state", ""), "active");
  EXPECT_EQ(status.value("session_id", ""), sessionId);
  EXPECT_EQ(status["config"]["city_ids"], json::Json::array({11, 21}));

  clock.setWallTime(clock.wallNow() + 10min);
  const json::Json refreshed =
      dataOf(send("POST", "/free-vpn/refresh",
                  json::Json{{"session_id", sessionId}, {"key_id", kDeviceKeyId}, {"public_key", kDevicePublicKey}}));
  EXPECT_EQ(refreshed["session"].value("session_id", ""), sessionId);
  EXPECT_EQ(verifiedPayload(refreshed["profile"])->value("expires_at", ""), time::formatIso8601(clock.wallNow() + 1h));

  EXPECT_EQ(send("DELETE", "/free-vpn/session", json::Json{{"session_id", sessionId}}).statusCode, 200);
  EXPECT_EQ(dataOf(send("GET", "/free-vpn/status"))["session"].value("state", ""), "ended");
  http::Response again =
      send("POST", "/free-vpn/refresh",
           json::Json{{"session_id", sessionId}, {"key_id", kDeviceKeyId}, {"public_key", kDevicePublicKey}});
  EXPECT_EQ(again.statusCode, 409);
  EXPECT_EQ(again.data["error"].value("code", ""), "free_unavailable") << "the client then asks for a new session";
}

TEST_F(BackendEndpointsTest, ALeaseCanBeIssuedExpiredOrRunOut) {
  server->freeVpn().setLeaseLifetime(-1s);
  const json::Json allocated = dataOf(send("POST", "/free-vpn/session", sessionRequest({21})));
  std::optional<json::Json> payload = verifiedPayload(allocated["profile"]);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->value("expires_at", ""), time::formatIso8601(clock.wallNow() - 1s));

  server->freeVpn().setLeaseLifetime(1h);
  dataOf(send("POST", "/free-vpn/session", sessionRequest({21})));
  server->freeVpn().expireSessions();
  const json::Json status = dataOf(send("GET", "/free-vpn/status"))["session"];
  EXPECT_EQ(status.value("state", ""), "active");
  EXPECT_EQ(status.value("expires_at", ""), time::formatIso8601(clock.wallNow())) << "ran out now";
}

TEST_F(BackendEndpointsTest, SessionRefusals) {
  const struct {
    const char* name;
    json::Json body;
    int status;
    const char* code;
  } cases[] = {
      {"repeated city", sessionRequest({21, 21}), 422, "free_validation"},
      {"three cities", sessionRequest({11, 21, 41}), 422, "free_validation"},
      {"no domestic policy", sessionRequest({21}, "de"), 422, "free_domestic_policy_missing"},
      {"unavailable city", sessionRequest({31}), 409, "free_unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::Response r = send("POST", "/free-vpn/session", c.body);
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.data["error"].value("code", ""), c.code);
  }

  // A session in use on another device is taken over only when asked.
  server->freeVpn().startSessionOnAnotherDevice({21}, "DE");
  http::Response busy = send("POST", "/free-vpn/session", sessionRequest({21}));
  EXPECT_EQ(busy.statusCode, 409);
  EXPECT_EQ(busy.data["error"].value("code", ""), "free_session_active");
  json::Json takeover = sessionRequest({21});
  takeover["takeover"] = true;
  EXPECT_EQ(send("POST", "/free-vpn/session", takeover).statusCode, 200);
  EXPECT_EQ(server->freeVpn().sessions().front().state, "ended");
}

TEST_F(BackendEndpointsTest, TheSavedConfigurationNamesItsBaseRevision) {
  const json::Json body = {
      {"city_ids", {41, 21}}, {"domestic_country_code", "RU"}, {"split_rules", json::Json::array()}};
  http::Response stale = send("PUT", "/free-vpn/config?base_revision=rev-0", body);
  EXPECT_EQ(stale.statusCode, 409);
  EXPECT_EQ(stale.data["error"].value("code", ""), "free_config_changed");

  const json::Json saved = dataOf(send("PUT", "/free-vpn/config?base_revision=rev-1", body));
  EXPECT_EQ(saved.value("config_revision", ""), "rev-2");
  EXPECT_EQ(saved["domestic_profile"],
            (json::Json{
                {"country_code", "RU"}, {"rules_version", "ru-2026.3"}, {"domains", {"gosuslugi.ru", "sberbank.ru"}}}));
  EXPECT_EQ(dataOf(send("GET", "/free-vpn/config"))["city_ids"], json::Json::array({41, 21}));

  EXPECT_EQ(send("DELETE", "/free-vpn/config").statusCode, 200);
  EXPECT_EQ(dataOf(send("GET", "/free-vpn/config")), json::Json::object());
}

TEST_F(BackendEndpointsTest, TheCompanyPolicyAndItsScriptedFailures) {
  const std::string path = "/business/v1/me/services/1004/policy";
  http::Response r = send("GET", path);
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.data.value("organization_id", ""), "org-7001");
  EXPECT_EQ(r.data.value("version", 0), 3);
  EXPECT_EQ(r.data["config"].value("entry_service_id", ""), "1004");

  server->setFault("GET", path, {.status = 503, .times = 1});
  EXPECT_EQ(send("GET", path).statusCode, 503);
  server->setFault("GET", path, {.delay = 1500ms, .times = 1});
  auto slow = client.get("https://" + kApiHost + ":" + std::to_string(server->port()) + "/api" + path,
                         http::Options{.receiveTimeout = 200ms});
  ASSERT_TRUE(pump(slow));
  ASSERT_TRUE(slow.hasError());
  EXPECT_EQ(http::asHttpException(slow.error())->kind(), http::FailureKind::receiveTimeout);

  // A changed policy is a new body on the same route.
  json::Json changed = r.data;
  changed["version"] = 4;
  server->setRoute("GET", path, changed.dump());
  EXPECT_EQ(send("GET", path).data.value("version", 0), 4);
}

// An order an app store pays (it names the store's product) answers the token the store
// purchase must carry, the same for the same order; a web order has none.
TEST_F(BackendEndpointsTest, AnOrderAStorePaysCarriesItsStoreAccountToken) {
  auto order = [&](const std::string& key, json::Json body) {
    http::Options options;
    options.headers.set("Authorization", "Bearer fixture-access-token");
    options.headers.set("Idempotency-Key", key);
    return dataOf(send("POST", "/orders/create", std::move(body), std::move(options)));
  };
  const json::Json trial{{"pricing_id", "12"},
                         {"payment_method", "googlepay"},
                         {"store_trial", true},
                         {"store_product_id", "app.korvelvpn.subscription.trial.month"}};
  const json::Json first = order("store-1", trial);
  const std::string token = first.value("store_account_token", "");
  EXPECT_TRUE(crypto::isUuidText(token)) << first.dump();
  EXPECT_EQ(order("store-1", trial).value("store_account_token", ""), token) << "the same order again";
  const json::Json web = order("web-1", json::Json{{"pricing_id", "12"}, {"payment_method", "stripe_card"}});
  EXPECT_FALSE(web.contains("store_account_token"));
}

}  // namespace
}  // namespace korvel::testing::backend
