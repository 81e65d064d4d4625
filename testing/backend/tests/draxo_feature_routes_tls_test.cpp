// The test backend's Draxo feature grant and revision routes over real TLS: the grant it
// signs passes the tunnel core's own grant check for the device it names (and only for that
// device), with the app's plain start options beside it; the revisions and the refusals.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/startopts/feature_grant_check.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/backend/draxo_feature_routes.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace startopts = core::startopts;

const std::string kApiHost = "api.korvelvpn.test";
const std::string kDevice = "00112233445566778899aabbccddeeff";
const std::string kBearer = "Bearer h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s";

class DraxoFeatureRoutesTest : public RealTlsTest {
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

  http::Response get(const std::string& path, bool withToken = true) {
    http::Options options;
    options.method = "GET";
    options.validateStatus = [](int) { return true; };
    if (withToken) options.headers.set("Authorization", kBearer);
    auto f = client.request("https://" + kApiHost + ":" + std::to_string(server->port()) + "/api" + path, {},
                            std::move(options));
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
  // The start-options text a start hands to the core: the grant with the app's options.
  static std::string withOptions(json::Json grant) {
    grant["diagnostic_mode"] = "d2";
    grant["carrier_ports"] = json::Json{"443", "22"};
    return json::writeCompact(grant, json::Utf8Policy::RefuseInvalid).value();
  }

  time::VirtualClock clock;
  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  http::HttpClient client{http::BaseOptions{.connectTimeout = 10s, .sendTimeout = 30s, .receiveTimeout = 30s}};
};

TEST_F(DraxoFeatureRoutesTest, TheGrantPassesTheCoresCheckForItsDeviceOnly) {
  server->draxoFeatures().setGrant("42", {.features = {"v2", "d2_hybrid"}, .lifetime = 2h});
  const json::Json grant = dataOf(get("/services/42/draxo/features?device_id=" + kDevice));
  const std::string text = withOptions(grant);
  const std::string roots = server->draxoFeatures().trustRoots();

  startopts::FeatureCheck accepted = startopts::checkFeatures(text, roots, kDevice, clock.wallNow());
  EXPECT_FALSE(accepted.error) << accepted.error.message();
  EXPECT_TRUE(accepted.features.has("v2"));
  EXPECT_TRUE(accepted.features.has("d2_hybrid"));
  EXPECT_FALSE(accepted.expiredAt);

  startopts::FeatureCheck other = startopts::checkFeatures(text, roots, std::string(32, 'f'), clock.wallNow());
  EXPECT_EQ(other.error.message(), startopts::kGrantOtherDevice);
  // Past its expiry and the grace after it, the same grant is refused.
  startopts::FeatureCheck late =
      startopts::checkFeatures(text, roots, kDevice, clock.wallNow() + 2h + startopts::kGrantExpiredGrace);
  EXPECT_EQ(late.error.message(), startopts::kGrantExpired);
}

// A world's fixtures name their Draxo service 1001, as the app reads ids: asked by that id,
// it gets its grant; the form the fixtures once used names no service.
TEST_F(DraxoFeatureRoutesTest, TheFixturesDraxoServiceGetsItsGrantByItsOwnId) {
  server->draxoFeatures().setGrant("1001", {.features = {"v2", "d2_hybrid"}, .lifetime = 2h});
  const json::Json grant = dataOf(get("/services/1001/draxo/features?device_id=" + kDevice));
  startopts::FeatureCheck accepted =
      startopts::checkFeatures(withOptions(grant), server->draxoFeatures().trustRoots(), kDevice, clock.wallNow());
  EXPECT_FALSE(accepted.error) << accepted.error.message();
  EXPECT_TRUE(accepted.features.has("d2_hybrid"));
  EXPECT_EQ(get("/services/svc-1001/draxo/features?device_id=" + kDevice).statusCode, 404);
}

TEST_F(DraxoFeatureRoutesTest, Refusals) {
  struct Case {
    const char* what;
    std::string path;
    bool token;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"no bearer token", "/services/42/draxo/features?device_id=" + kDevice, false, 401, "unauthorized"},
      {"an upper-case device id", "/services/42/draxo/features?device_id=" + std::string(32, 'A'), true, 400,
       "invalid_device_id"},
      {"a revision without device", "/services/42/draxo/revision", true, 400, "invalid_device_id"},
      {"not a Draxo service id", "/services/svc-1001/draxo/revision?scope=node", true, 404, "not_found"},
      {"a leading zero", "/services/042/draxo/features?device_id=" + kDevice, true, 404, "not_found"},
  };
  for (const Case& c : cases) {
    http::Response r = get(c.path, c.token);
    EXPECT_EQ(r.statusCode, c.status) << c.what;
    EXPECT_EQ(r.data.value("status", ""), "error") << c.what;
    EXPECT_EQ(r.data.value("error_code", ""), c.code) << c.what;
  }
}

TEST_F(DraxoFeatureRoutesTest, ProfileAndNodeRevisions) {
  json::Json revision = dataOf(get("/services/42/draxo/revision?device_id=" + kDevice));
  EXPECT_EQ(revision.value("profile_cache", false), true);
  EXPECT_EQ(revision.value("device_id", ""), kDevice);
  EXPECT_EQ(revision.value("lease_active", false), true);
  EXPECT_TRUE(revision.at("endpoint").is_object());
  EXPECT_FALSE(revision.contains("routing_sha256"));

  // The revision describes the profiles the backend issues: their node and split plan.
  server->draxoEnrollment().setNode({.host = "10.201.0.1", .ipv6 = "fd00::1", .hostKey = "ssh-ed25519 AAAAnode"});
  server->draxoEnrollment().setRouting("42", json::Json{{"revision", 3}, {"rules", json::Json::array()}});
  revision = dataOf(get("/services/42/draxo/revision?device_id=" + kDevice));
  EXPECT_EQ(revision.at("endpoint"),
            (json::Json{{"host", "10.201.0.1"}, {"ipv6", "fd00::1"}, {"host_key", "ssh-ed25519 AAAAnode"}}));
  EXPECT_EQ(revision.value("routing_sha256", ""), server->draxoEnrollment().routingSha256("42"));
  EXPECT_FALSE(server->draxoEnrollment().routingSha256("42").empty());
  EXPECT_EQ(dataOf(get("/services/42/draxo/revision?scope=node")),
            (json::Json{{"scope", "node"}, {"node", "node-1"}, {"host", "10.201.0.1"}}));

  server->draxoFeatures().setProfileRevision("42", {{"routing_sha256", "cd34"}, {"split_unavailable", {"7"}}});
  revision = dataOf(get("/services/42/draxo/revision?device_id=" + kDevice));
  EXPECT_EQ(revision.value("routing_sha256", ""), "cd34");
  EXPECT_EQ(revision.at("split_unavailable"), (json::Json{"7"}));

  server->draxoFeatures().setNode("42", "ams-1", "127.0.0.7");
  const json::Json node = dataOf(get("/services/42/draxo/revision?scope=node&fresh=1"));
  EXPECT_EQ(node, (json::Json{{"scope", "node"}, {"node", "ams-1"}, {"host", "127.0.0.7"}}));
}

}  // namespace
}  // namespace korvel::testing::backend
