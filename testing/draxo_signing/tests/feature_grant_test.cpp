/*
 * Tests how feature grants are written, signed and placed among the start options. A grant from
 * canaryGrant is signed under a freshly generated root, then the payload and signature are decoded
 * from the options and checked against the root's public key. Exact texts pin the JSON form, while
 * signatures are verified or compared rather than pinned, since the key differs on each run.
 */
#include "testing/draxo_signing/feature_grant.h"

#include <gtest/gtest.h>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/rfc3339.h"

namespace korvel::testing::draxo_signing {
namespace {

// A fixed time keeps the dates in the golden text below constant.
const time::WallTime kNow = *time::parseRfc3339("2026-12-19T12:00:00Z");

FeatureGrant canaryGrant() {
  return {.ServiceID = 7,
          .DeviceID = "0123456789abcdef0123456789abcdef",
          .Canary = true,
          .Features = {"v2", "d2_hybrid"},
          .IssuedAt = kNow,
          .ExpiresAt = kNow + std::chrono::hours(24)};
}

TEST(FeatureGrantTest, PayloadGoldenJSON) {
  // The order of the members and the absence of spaces are part of the expectation, because the
  // signature is made over these bytes. The 24 hours of validity show as December 19 to December
  // 20.
  EXPECT_EQ(canaryGrant().marshalJSON(),
            R"({"kind":"korvel-draxo-features","schema_version":1,"service_id":7,)"
            R"("device_id":"0123456789abcdef0123456789abcdef","canary":true,"features":["v2","d2_hybrid"],)"
            R"("issued_at":"2026-12-19T12:00:00Z","expires_at":"2026-12-20T12:00:00Z"})");
}

TEST(FeatureGrantTest, StartOptionsCarryTheGrantBesideThePlainOptions) {
  const TestTrustRoot root = TestTrustRoot::generate("grants-1");
  // The plain options already hold a "key_id", to show that the grant's own value wins over it
  // while the unrelated "diagnostic_mode" is kept.
  const json::Json options =
      signFeatureGrant(root, canaryGrant(), json::Json{{"diagnostic_mode", "d2"}, {"key_id", "replaced"}});
  EXPECT_EQ(options["diagnostic_mode"], "d2");
  EXPECT_EQ(options["schema_version"], 1);
  EXPECT_EQ(options["key_id"], "grants-1");
  const auto payload = crypto::base64Decode(options["payload"].get<std::string>());
  const auto signature = crypto::base64Decode(options["signature"].get<std::string>());
  // Both must have decoded before they are dereferenced below.
  ASSERT_TRUE(payload && signature);
  EXPECT_EQ(crypto::toString(*payload), canaryGrant().marshalJSON());

  // The signature covers the grant context and the payload bytes, and no other context.
  const auto signedBy = [&](std::string_view context) {
    return crypto::ed25519Verify(root.publicKey(), crypto::concat({crypto::asBytes(context), *payload}), *signature);
  };
  EXPECT_TRUE(signedBy(crypto::kDraxoGrantContext));
  EXPECT_FALSE(signedBy(crypto::kDraxoProfileContext));
  EXPECT_FALSE(signedBy(""));
}

TEST(FeatureGrantTest, RawPayloadsAreSignedAsGiven) {
  const TestTrustRoot root = TestTrustRoot::generate("grants-1");
  // The payload "{}" lacks every grant member and is signed all the same. The plain options are an
  // array here, yet the result has to be an object.
  const json::Json options = signGrantPayload(root, crypto::asBytes("{}"), json::Json::array());
  ASSERT_TRUE(options.is_object());
  // Base64 of the two bytes "{}", with one padding character.
  EXPECT_EQ(options["payload"], "e30=");
  const auto signature = crypto::base64Decode(options["signature"].get<std::string>());
  ASSERT_TRUE(signature);
  const crypto::Bytes message = crypto::concat({crypto::asBytes(crypto::kDraxoGrantContext), crypto::asBytes("{}")});
  EXPECT_TRUE(crypto::ed25519Verify(root.publicKey(), message, *signature));
}

TEST(FeatureGrantTest, StartOptionsTextIsTheCompactObject) {
  const TestTrustRoot root = TestTrustRoot::generate("grants-1");
  const std::string text = signedStartOptionsText(root, canaryGrant(), json::Json{{"battery_saver", true}});
  const auto read = json::parseStrict(text);
  ASSERT_TRUE(read);
  // Signing a second time gives an equal object because Ed25519 signatures are deterministic for
  // the same key and message.
  EXPECT_EQ(*read, signFeatureGrant(root, canaryGrant(), json::Json{{"battery_saver", true}}));
  // Holds as a test of compactness only while no string in the grant or the options contains a
  // space.
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_EQ(startOptionsText(json::Json{{"diagnostic_mode", "d1"}}), R"({"diagnostic_mode":"d1"})");
}

}  // namespace
}  // namespace korvel::testing::draxo_signing
