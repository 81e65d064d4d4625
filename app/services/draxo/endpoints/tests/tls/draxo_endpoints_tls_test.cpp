// Over real TLS against the local test backend: the signed-in device fetches its Draxo
// feature grant (verified here with the backend's trust roots over the grant context), the
// profile and node revisions, and builds the start options of a start from the grant.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/preferences/preferences.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/reader.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/draxo_feature_routes.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using toolkit::async::Future;
using namespace std::chrono_literals;

const std::string kService = "1001";
const std::string kDevice = "0123456789abcdef0123456789abcdef";

// Runs each test against process-wide services (MyAPI, DraxoPortPlans, DraxoStartOptions,
// ApiEndpoint), so whatever SetUp installs has to be taken down again or it would leak into the
// next test.
class DraxoEndpointsTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    // The base SetUp may skip or fail the test. Nothing below has run then, and active stays
    // false.
    if (IsSkipped() || HasFatalFailure()) return;
    MyAPI::reset();
    DraxoPortPlans::reset();
    Preferences::setStorage(nullptr);
    // The endpoints take their server and executor from this static context. TearDown puts an
    // empty one back, since the server belongs to this one test.
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s", std::string("rt-fixture-0001"));
    // Set last, so TearDown undoes a setup only when it ran to its end.
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    // The client is closed while MyAPI still holds it, before the reset further down.
    MyAPI::_http().close(true);
    DraxoStartOptions::reset();
    DraxoPortPlans::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // Drives the executor until the future ends and then reads it. The expectation is not fatal, so
  // value() is reached even when the pump gave up.
  template <class T>
  T wait(const Future<T>& f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // The grant's payload when its signature verifies with the backend's trust roots.
  std::optional<json::Json> verifiedGrant(const std::string& text) {
    const json::Json grant = json::parseStrict(text).value();
    const json::Json roots = json::parseStrict(server->draxoFeatures().trustRoots()).value();
    const std::string keyId = grant.at("key_id").get<std::string>();
    // A key id outside the trust roots counts as unverified, just like a bad signature.
    if (!roots.contains(keyId)) return std::nullopt;
    const auto key = crypto::base64Decode(roots.at(keyId).get<std::string>());
    const auto payload = crypto::base64Decode(grant.at("payload").get<std::string>());
    const auto signature = crypto::base64Decode(grant.at("signature").get<std::string>());
    if (!key || !payload || !signature) return std::nullopt;
    // The signature covers the context text followed by the decoded payload bytes, not the base64
    // text, so the message has to be rebuilt in this order.
    std::string message(crypto::kDraxoGrantContext);
    message.append(payload->begin(), payload->end());
    if (!crypto::ed25519Verify(*key, crypto::asBytes(message), *signature)) return std::nullopt;
    return json::parseStrict(std::string(payload->begin(), payload->end())).value();
  }

  toolkit::async::Executor::Scope scope{executor};
  bool active = false;
};

TEST_F(DraxoEndpointsTlsTest, TheFeatureGrantIsSignedForTheServiceAndDevice) {
  server->draxoFeatures().setGrant(kService, {.features = {"v2", "d2_hybrid"}, .lifetime = 30min});
  // Set before the call, because the port travels as a header of the features request and is
  // checked there at the end.
  DraxoPortPlans::setDraxoPortOverride(kService, "8443");
  std::optional<std::string> grant = wait(DraxoEndpoints::draxoFeatures(kService, kDevice));
  ASSERT_TRUE(grant);
  std::optional<json::Json> payload = verifiedGrant(*grant);
  ASSERT_TRUE(payload) << "the signature does not verify: " << *grant;
  EXPECT_EQ(payload->at("kind"), "korvel-draxo-features");
  EXPECT_EQ(payload->at("service_id"), 1001);
  EXPECT_EQ(payload->at("device_id"), kDevice);
  EXPECT_EQ(payload->at("features"), (json::Json{"v2", "d2_hybrid"}));
  EXPECT_EQ(DraxoStartOptions::grantFeatures(grant), (std::vector<std::string>{"v2", "d2_hybrid"}));

  const std::vector<backend::ReceivedRequest> sent = server->requests();
  ASSERT_FALSE(sent.empty());
  // The wait above has finished the features call, so the newest recorded request is that one.
  const backend::ReceivedRequest& last = sent.back();
  EXPECT_EQ(last.route, "/services/1001/draxo/features");
  EXPECT_EQ(last.queryValue("device_id"), kDevice);
  EXPECT_EQ(last.header("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_EQ(last.header("X-Korvel-Draxo-Port"), "8443");
}

TEST_F(DraxoEndpointsTlsTest, RefusalsGiveNoGrant) {
  // Asked while still signed in, so the empty answer comes from the malformed id. After the tokens
  // are cleared, the valid id shows the signed-out case by itself.
  EXPECT_EQ(wait(DraxoEndpoints::draxoFeatures("svc-1001", kDevice)), std::nullopt) << "not a Draxo service id";
  MyAPI::_clearTokensForAccountChange();
  EXPECT_EQ(wait(DraxoEndpoints::draxoFeatures(kService, kDevice)), std::nullopt) << "signed out";
}

TEST_F(DraxoEndpointsTlsTest, ProfileAndNodeRevisions) {
  // Sets two members; the reply is expected to carry the device id of the request beside them.
  server->draxoFeatures().setProfileRevision(kService, {{"lease_active", false}, {"routing_sha256", "ab12"}});
  server->draxoFeatures().setNode(kService, "fra-2", "127.0.0.9");
  DraxoRevisionReply revision = wait(DraxoEndpoints::draxoRevision(kService, kDevice));
  EXPECT_EQ(revision.status, 200);
  ASSERT_TRUE(revision.data);
  EXPECT_EQ(revision.data->at("device_id"), kDevice);
  EXPECT_EQ(revision.data->at("lease_active"), false);
  EXPECT_EQ(revision.data->at("routing_sha256"), "ab12");

  // The fresh option has to arrive at the backend as the query value 1, which is checked on the
  // recorded request.
  DraxoNodeRevision node = wait(DraxoEndpoints::draxoNodeRevision(kService, {.fresh = true}));
  EXPECT_EQ(node.status, 200);
  EXPECT_EQ(node.node, "fra-2");
  EXPECT_EQ(node.host, "127.0.0.9");
  EXPECT_EQ(server->requests().back().queryValue("fresh"), "1");

  // The backend's own 404 reaches the caller as 404.
  EXPECT_EQ(wait(DraxoEndpoints::draxoRevision("jh_" + kDevice, kDevice)).status, 404);
}

// Sets no grant of its own, so it relies on the one the backend gives by default.
TEST_F(DraxoEndpointsTlsTest, AStartTakesItsOptionsFromTheBackendsGrant) {
  auto storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  DraxoStartOptions::configure({.storage = storage});  // grants from the backend's features call
  // Seeded before prepare, whose result must show it as diagnostic_mode.
  storage->seed("draxo_diagnostic_mode", "d1");
  json::Json options = wait(DraxoStartOptions::prepare(kService, kDevice));
  ASSERT_TRUE(options.contains("features")) << options.dump();
  // The features option is JSON text inside the JSON options, so it needs a parse of its own.
  const json::Json features = json::parseStrict(options.at("features").get<std::string>()).value();
  EXPECT_EQ(features.at("diagnostic_mode"), "d1");
  EXPECT_EQ(features.at("carrier_ports"),
            (json::Json{"2083", "2087", "2096", "8443", "8880", "24443", "44443", "22"}));
  EXPECT_EQ(options.at("force_draxo1"), true);
  // The grant members went on unchanged, so the core can check the signature.
  json::Json grantOnly = features;
  // The two members that are not part of the grant come off first. Dumping the rest again cannot
  // spoil the check, because the signature is over the decoded payload and not over the JSON
  // around it.
  grantOnly.erase("diagnostic_mode");
  grantOnly.erase("carrier_ports");
  EXPECT_TRUE(verifiedGrant(grantOnly.dump()));
  EXPECT_TRUE(storage->stored(DraxoStartOptions::grantKey(kService, kDevice))) << "the grant is kept";
}

}  // namespace
}  // namespace korvel::app
