// The test backend's Draxo enrollment steps over real TLS: a device that signs its challenge
// gets a profile signed for the test node and bound to its key; every other request is
// refused the way the client reads refusals.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

const std::string kApiHost = "api.korvelvpn.test";
const std::string kService = "1001";  // a Draxo service of the fixtures

// A device key as the client holds it: key id, OpenSSH public key text, signing key.
struct Device {
  std::string keyId;
  crypto::Ed25519KeyPair key;
  std::string publicKey;

  explicit Device(std::string id) : keyId(std::move(id)), key(crypto::Ed25519KeyPair::generate()) {
    crypto::Bytes blob;
    const auto put = [&blob](std::string_view bytes) {
      const auto n = static_cast<std::uint32_t>(bytes.size());
      for (int shift = 24; shift >= 0; shift -= 8) blob.push_back(static_cast<std::uint8_t>(n >> shift));
      blob.insert(blob.end(), bytes.begin(), bytes.end());
    };
    put("ssh-ed25519");
    put(std::string_view(reinterpret_cast<const char*>(key.publicKey().data()), key.publicKey().size()));
    publicKey = "ssh-ed25519 " + crypto::base64Encode(blob);
  }
  std::string sign(const std::string& text) const {
    const auto s = key.sign(crypto::asBytes(text));
    return crypto::base64Encode(crypto::ByteView(s.data(), s.size()));
  }
};

class DraxoEnrollmentBackendTest : public RealTlsTest {
 protected:
  void configure(BackendSettings& settings) override { settings.clock = &clock; }

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clock.setWallTime(std::chrono::system_clock::now());
    security->addTrustedCertificatesPem(server->caCertificatePem());
    http::CurlAdapterSettings s;
    s.security = security;
    s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
    client.setAdapter(std::make_shared<http::CurlHttpAdapter>(executor, std::move(s)));
  }

  http::Response post(const std::string& service, const std::string& action, const json::Json& body,
                      bool bearer = true) {
    http::Options options;
    options.method = "POST";
    options.validateStatus = [](int) { return true; };
    if (bearer) options.headers.set("Authorization", "Bearer t-1");
    auto f = client.request("https://" + kApiHost + ":" + std::to_string(server->port()) + "/api/services/" + service +
                                "/draxo/" + action,
                            body, std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      ADD_FAILURE() << (f.isReady() ? toolkit::async::describe(f.error()) : "no answer");
      return {};
    }
    return f.value();
  }
  json::Json challengeFor(const Device& d, const std::string& service = kService) {
    const http::Response r = post(service, "challenge", {{"key_id", d.keyId}, {"public_key", d.publicKey}});
    EXPECT_EQ(r.statusCode, 200) << r.body;
    return r.data.value("data", json::Json::object());
  }
  static std::string refusalOf(const http::Response& r) {
    return std::to_string(r.statusCode) + " " + r.data.value("message", "");
  }

  time::VirtualClock clock;
  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  http::HttpClient client{http::BaseOptions{.connectTimeout = 10s, .sendTimeout = 30s, .receiveTimeout = 30s}};
};

TEST_F(DraxoEnrollmentBackendTest, ASignedChallengeIsAnsweredWithAProfileForTheTestNodeBoundToTheKey) {
  server->draxoEnrollment().setNode({.host = "127.0.0.1", .port = 2222, .hostKey = "ssh-ed25519 AAAAnode"});
  const Device device("0123456789abcdef0123456789abcdef");
  const json::Json challenge = challengeFor(device);
  ASSERT_TRUE(challenge.contains("challenge_id"));
  EXPECT_TRUE(time::parseIso8601(challenge.value("expires_at", "")).has_value());
  EXPECT_EQ(challenge.value("device_id", "").size(), 32u);

  const http::Response r = post(kService, "enroll",
                                {{"challenge_id", challenge["challenge_id"]},
                                 {"signature", device.sign(challenge["challenge"].get<std::string>())}});

  ASSERT_EQ(r.statusCode, 200) << r.body;
  const json::Json envelope = r.data["data"];
  const json::Json roots = json::parse(server->draxoTrustRoots()).value();
  const auto rootKey = crypto::base64Decode(roots[envelope["key_id"].get<std::string>()].get<std::string>());
  const auto payloadBytes = crypto::base64Decode(envelope["payload"].get<std::string>());
  const auto signature = crypto::base64Decode(envelope["signature"].get<std::string>());
  ASSERT_TRUE(rootKey && payloadBytes && signature);
  crypto::Bytes signedBytes(crypto::kDraxoProfileContext.begin(), crypto::kDraxoProfileContext.end());
  signedBytes.insert(signedBytes.end(), payloadBytes->begin(), payloadBytes->end());
  EXPECT_TRUE(crypto::ed25519Verify(*rootKey, signedBytes, *signature));
  const json::Json payload = json::parse(crypto::toString(*payloadBytes)).value();
  EXPECT_EQ(payload["credential"], (json::Json{{"key_id", device.keyId}, {"public_key", device.publicKey}}));
  EXPECT_EQ(payload["device_id"], challenge["device_id"]);
  EXPECT_EQ(payload["endpoint"]["port"], 2222);
  EXPECT_EQ(payload["endpoint"]["host_key"], "ssh-ed25519 AAAAnode");
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kService), std::vector<std::string>{device.keyId});
}

// A service given a split plan: the envelope carries it as its routing text beside the
// payload, bound to it by the signed payload's digest; other services' profiles carry none.
TEST_F(DraxoEnrollmentBackendTest, AServiceWithASplitPlanGetsItsRoutingBoundToTheSignedPayload) {
  const json::Json plan{{"revision", 1},
                        {"entry_service_id", kService},
                        {"rules", json::Json::array({json::Json{{"domains", {"blocked.example"}}, {"destination", "block"}}})},
                        {"others", kService}};
  server->draxoEnrollment().setRouting(kService, plan);
  for (const bool routed : {true, false}) {
    if (!routed) server->draxoEnrollment().setRouting(kService, json::Json());
    const Device device(routed ? "0123456789abcdef0123456789abcdef" : "fedcba9876543210fedcba9876543210");
    const json::Json challenge = challengeFor(device);
    const http::Response r = post(kService, "enroll",
                                  {{"challenge_id", challenge["challenge_id"]},
                                   {"signature", device.sign(challenge["challenge"].get<std::string>())}});
    ASSERT_EQ(r.statusCode, 200) << r.body;
    const json::Json envelope = r.data["data"];
    const auto payloadBytes = crypto::base64Decode(envelope["payload"].get<std::string>());
    ASSERT_TRUE(payloadBytes);
    const json::Json payload = json::parse(crypto::toString(*payloadBytes)).value();
    if (!routed) {
      EXPECT_FALSE(envelope.contains("routing")) << envelope.dump();
      EXPECT_FALSE(payload.contains("routing_sha256"));
      EXPECT_EQ(server->draxoEnrollment().routingSha256(kService), "");
      continue;
    }
    ASSERT_TRUE(envelope.contains("routing") && envelope["routing"].is_string()) << envelope.dump();
    const std::string routing = envelope["routing"].get<std::string>();
    EXPECT_EQ(json::parse(routing).value(), plan);
    EXPECT_EQ(payload.value("routing_sha256", ""), crypto::sha256Hex(crypto::asBytes(routing)));
    EXPECT_EQ(server->draxoEnrollment().routingSha256(kService), payload.value("routing_sha256", ""));
  }
}

TEST_F(DraxoEnrollmentBackendTest, RefusesWhatTheClientMustNotBeGiven) {
  const Device device("0123456789abcdef0123456789abcdef");
  const Device other("fedcba9876543210fedcba9876543210");

  // A signature by another key, and then the same challenge once more: it was taken.
  json::Json c = challengeFor(device);
  EXPECT_EQ(refusalOf(post(kService, "enroll",
                           {{"challenge_id", c["challenge_id"]}, {"signature", other.sign(c["challenge"].get<std::string>())}})),
            "403 Device signature is invalid");
  EXPECT_EQ(refusalOf(post(kService, "enroll",
                           {{"challenge_id", c["challenge_id"]}, {"signature", device.sign(c["challenge"].get<std::string>())}})),
            "400 Enrollment challenge is unknown or used");

  // A signature over other bytes than the challenge's.
  c = challengeFor(device);
  EXPECT_EQ(refusalOf(post(kService, "enroll",
                           {{"challenge_id", c["challenge_id"]},
                            {"signature", device.sign(c["challenge"].get<std::string>() + "\n")}})),
            "403 Device signature is invalid");

  // A challenge of one service used for another.
  c = challengeFor(device);
  EXPECT_EQ(refusalOf(post("1004", "enroll",
                           {{"challenge_id", c["challenge_id"]}, {"signature", device.sign(c["challenge"].get<std::string>())}})),
            "400 Enrollment challenge is unknown or used");

  // An expired challenge.
  c = challengeFor(device);
  clock.advance(301s);
  EXPECT_EQ(refusalOf(post(kService, "enroll",
                           {{"challenge_id", c["challenge_id"]}, {"signature", device.sign(c["challenge"].get<std::string>())}})),
            "400 Enrollment challenge expired");

  // A key revoked between the two steps, and its next challenge.
  c = challengeFor(device);
  server->draxoEnrollment().revokeKey(device.keyId);
  EXPECT_EQ(refusalOf(post(kService, "enroll",
                           {{"challenge_id", c["challenge_id"]}, {"signature", device.sign(c["challenge"].get<std::string>())}})),
            "403 Device key is revoked or unavailable");
  EXPECT_EQ(refusalOf(post(kService, "challenge", {{"key_id", device.keyId}, {"public_key", device.publicKey}})),
            "403 Device key is revoked or unavailable");

  // Requests the backend cannot take at all.
  EXPECT_EQ(refusalOf(post("svc-9999", "challenge", {{"key_id", other.keyId}, {"public_key", other.publicKey}})),
            "404 No such service");
  EXPECT_EQ(refusalOf(post("1002", "challenge", {{"key_id", other.keyId}, {"public_key", other.publicKey}})),
            "404 The service has no DRAXO access");
  EXPECT_EQ(refusalOf(post(kService, "challenge", {{"key_id", "KEY"}, {"public_key", other.publicKey}})),
            "400 The device key is malformed");
  EXPECT_EQ(refusalOf(post(kService, "challenge", {{"key_id", other.keyId}, {"public_key", "ssh-rsa AAAA"}})),
            "400 The device key is malformed");
  EXPECT_EQ(refusalOf(post(kService, "challenge", {{"key_id", other.keyId}, {"public_key", other.publicKey}}, false)),
            "401 Sign in first");
  EXPECT_TRUE(server->draxoEnrollment().enrolledKeys(kService).empty());
}


// A backend whose enrolments tell the node about each accepted key, recording what it was
// told; `refuse` makes the node turn every device away.
class DraxoNodeAuthorizerTest : public DraxoEnrollmentBackendTest {
 protected:
  void configure(BackendSettings& settings) override {
    DraxoEnrollmentBackendTest::configure(settings);
    settings.draxoNodeAuthorizer = [this](const DraxoEnrolledDevice& device) {
      std::lock_guard lock(mutex);
      told.push_back(device);
      return !refuse;
    };
  }

  http::Response enrol(const Device& device, const std::string& publicKey) {
    const http::Response c = post(kService, "challenge", {{"key_id", device.keyId}, {"public_key", publicKey}});
    EXPECT_EQ(c.statusCode, 200) << c.body;
    const json::Json challenge = c.data.value("data", json::Json::object());
    return post(kService, "enroll",
                {{"challenge_id", challenge["challenge_id"]},
                 {"signature", device.sign(challenge.value("challenge", ""))}});
  }

  std::mutex mutex;
  std::vector<DraxoEnrolledDevice> told;
  bool refuse = false;
};

TEST_F(DraxoNodeAuthorizerTest, TheNodeLearnsTheKeyAndTheNodeUserTheProfileNames) {
  const Device device("0123456789abcdef0123456789abcdef");
  // A comment after the key, with a line of its own that would be a second, unrestricted
  // authorized_keys entry if it reached the node's file as sent.
  const http::Response r = enrol(device, device.publicKey + " laptop\ncommand=\"/bin/sh\" " + device.publicKey);

  ASSERT_EQ(r.statusCode, 200) << r.body;
  const json::Json envelope = r.data["data"];
  const auto payloadBytes = crypto::base64Decode(envelope["payload"].get<std::string>());
  ASSERT_TRUE(payloadBytes);
  const json::Json payload = json::parse(crypto::toString(*payloadBytes)).value();
  std::lock_guard lock(mutex);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].serviceId, kService);
  EXPECT_EQ(told[0].deviceId, payload["device_id"]);
  EXPECT_EQ(told[0].nodeUser, payload["endpoint"]["username"]);
  EXPECT_EQ(told[0].nodeUser, DraxoEnrollmentBackend::nodeUserFor(told[0].deviceId));
  EXPECT_EQ(told[0].authorizedKey, device.publicKey) << "the checked key alone, rebuilt";
}

TEST_F(DraxoNodeAuthorizerTest, ANodeThatCannotTakeTheDeviceFailsTheEnrolment) {
  refuse = true;
  const Device device("0123456789abcdef0123456789abcdef");
  const http::Response r = enrol(device, device.publicKey);
  EXPECT_EQ(refusalOf(r), "503 The node cannot take the device now");
  EXPECT_TRUE(server->draxoEnrollment().enrolledKeys(kService).empty());
}

}  // namespace
}  // namespace korvel::testing::backend
