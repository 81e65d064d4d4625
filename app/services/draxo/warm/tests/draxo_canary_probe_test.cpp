// The canary probe after a start from a freshly enrolled profile, through the driver's member
// and the real revision call against a scripted transport on virtual time: the canary mark it
// leaves, whether the started profile becomes the warm copy, and that the probe runs on its
// own while the backend takes its time.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace signing = korvel::testing::draxo_signing;

constexpr std::string_view kBuiltInRootSeed = "korvel-draxo-profile-test-seed01";
// Must equal the key id inside the sample profile, since signedEnvelope does not set one.
constexpr const char* kKey = "device-key-1";

// Lays the token out as a JWT: the client_id claim sits between the two dots as unpadded
// base64url, where the probe finds the owner of the record it builds.
std::string tokenOf(const std::string& owner) {
  const std::string claims = json::Json{{"client_id", owner}}.dump();
  return "h." +
         crypto::base64Encode(crypto::asBytes(claims), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

// The backend's revision of the sample profile; `host` other than the sample's is a newer one.
json::Json revisionOf(const std::string& host, bool profileCache = true) {
  // The device id and the host key repeat the sample profile's, so a case varies just the host and
  // the profile_cache flag.
  return {{"profile_cache", profileCache},
          {"device_id", std::string(signing::kSampleDeviceID)},
          {"lease_active", true},
          {"endpoint", {{"host", host}, {"host_key", signing::sampleKeyLine(0x11)}}},
          {"routing_sha256", ""}};
}

// Joins the driver, the endpoints and the profile cache to one scripted transport and one virtual
// clock, with user-1 signed in. The state set here is process-wide, so TearDown puts it back for
// the next test.
class DraxoCanaryProbeTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    MyAPI::reset();
    DraxoPortPlans::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    MyAPI::_adoptTokens(tokenOf("user-1"), std::string("rt"));
    DraxoVPNProtocol::configure({nullptr, &clock});
    DraxoProfileCache::configure({.files = nullptr, .cacheFolder = {}, .supportFolder = {}, .memoryOnly = true,
                                  .clock = &clock});
    DraxoEnrollment::reset();
    OfflineFirstPolicy::restoreDefaults();
    // With offline-first on, a 404 would keep the profile of any service warm, and the "corp-svc"
    // case below could not expect an empty cache.
    OfflineFirstPolicy::applyServerValue(json::Json(false));
  }
  void TearDown() override {
    OfflineFirstPolicy::restoreDefaults();
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
    DraxoPortPlans::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  std::string signedEnvelope() {
    json::Json payload = json::parseStrict(signing::sampleProfile(clock.wallNow()).marshalJSON()).value();
    // The expiry is counted from the virtual clock, two days ahead. It has to be changed before
    // signing, as the signature covers the serialized bytes.
    payload["expires_at"] = time::formatIso8601(clock.wallNow() + 48h);
    const std::string text = json::writeCompact(payload, json::Utf8Policy::RefuseInvalid).value();
    return signing::signPayload(root, crypto::asBytes(text)).marshalJSON();
  }
  // Replaces the handler for all later requests. Health checks get their own success reply, so a
  // scripted 404 or timeout does not reach them. The reply is captured by value because the
  // handler outlives this call.
  void answer(http::FakeReply reply) {
    fake->setHandler([reply](const http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
      return reply;
    });
  }
  // Counts by URL because the adapter's request list can also hold health checks; the count covers
  // the whole test so far.
  int revisionQuestions() const {
    int n = 0;
    for (const http::FakeRequest& r : fake->requests()) n += r.url.find("/draxo/revision") != std::string::npos;
    return n;
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  signing::TestTrustRoot root = signing::TestTrustRoot::fromSeed("draxo-test-1", crypto::asBytes(kBuiltInRootSeed)).value();
};

TEST_F(DraxoCanaryProbeTest, TheAnswerSetsTheCanaryMarkAndKeepsAMatchingProfileWarm) {
  struct Case {
    const char* what;
    std::string serviceId;
    http::FakeReply reply;
    bool canary;       // the mark afterwards
    bool probeAgain;   // whether the next start may probe
    bool storedWarm;
  };
  const std::vector<Case> cases = {
      {"no revisions for a personal service: off, kept warm", "12345",
       http::FakeReply::json(404, json::Json{{"status", "error"}}), false, false, true},
      {"no revisions for another service: off, nothing kept", "corp-svc",
       http::FakeReply::json(404, json::Json{{"status", "error"}}), false, false, false},
      {"the backend's revision matches: on, kept warm", "corp-svc2",
       http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", revisionOf("192.0.2.10")}}), true, true,
       true},
      {"a newer revision: on, nothing kept", "corp-svc3",
       http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", revisionOf("192.0.2.99")}}), true, true,
       false},
      {"an answer without profile caching: no mark", "corp-svc4",
       http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", revisionOf("192.0.2.10", false)}}), false,
       true, false},
  };
  // The probe's future is settled before the cache is read, since the mark and the copy are
  // written after the reply arrives.
  for (const Case& c : cases) {
    answer(c.reply);
    auto probing = DraxoVPNProtocol::_probeCanary(c.serviceId, signedEnvelope(), kKey);
    settle(probing);
    EXPECT_FALSE(probing.hasError()) << c.what;
    EXPECT_EQ(await(DraxoProfileCache::isCanary(c.serviceId)), c.canary) << c.what;
    EXPECT_EQ(await(DraxoProfileCache::shouldProbe(c.serviceId)), c.probeAgain) << c.what;
    EXPECT_EQ(await(DraxoProfileCache::load(c.serviceId)).has_value(), c.storedWarm) << c.what;
  }
  // Five cases must give five questions: a probe asks once, and neither a 404 nor an unusable
  // answer makes it ask again.
  EXPECT_EQ(revisionQuestions(), static_cast<int>(cases.size()));
}

TEST_F(DraxoCanaryProbeTest, TheProbeRunsOnItsOwnAndNeverFails) {
  // The backend takes 5 s: the probe is still out while the caller goes on, and stores
  // the profile only once the answer came.
  answer(http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", revisionOf("192.0.2.10")}}).after(5s));
  auto probing = DraxoVPNProtocol::_probeCanary("corp-svc", signedEnvelope(), kKey);
  // One second into a five-second reply the probe is still waiting, so its future is not ready and
  // the store that follows the answer has not happened.
  executor.advance(1s);
  EXPECT_FALSE(probing.isReady());
  EXPECT_FALSE(await(DraxoProfileCache::load("corp-svc")));
  // Lets the remaining time pass. The host matches the signed profile, so even this service, which
  // is not personal, ends with a warm copy.
  settle(probing);
  EXPECT_TRUE(await(DraxoProfileCache::load("corp-svc")));

  // A transport failure and an envelope of another key end quietly.
  answer(http::FakeReply::failure(http::FailureKind::connectTimeout));
  // The transport error is caught inside the probe, which turns it into a debug line; the future
  // therefore completes without an error.
  auto failing = DraxoVPNProtocol::_probeCanary("corp-svc5", signedEnvelope(), kKey);
  settle(failing);
  EXPECT_FALSE(failing.hasError());
  // The envelope names device-key-1 while the probe is told device-key-2; it must end without an
  // error and leave no warm copy.
  auto foreign = DraxoVPNProtocol::_probeCanary("corp-svc6", signedEnvelope(), "device-key-2");
  settle(foreign);
  EXPECT_FALSE(foreign.hasError());
  EXPECT_FALSE(await(DraxoProfileCache::load("corp-svc6")));
}

}  // namespace
}  // namespace korvel::app
