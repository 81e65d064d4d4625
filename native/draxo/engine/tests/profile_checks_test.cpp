#include "native/draxo/engine/profile_checks.h"

#include <gtest/gtest.h>

#include "lib/crypto/base64.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/start/profile_verify.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::core::engine {
namespace {

using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

const time::WallTime kNow = *time::parseRfc3339("2026-12-19T12:00:00Z");

class ProfileChecksTest : public ::testing::Test {
 protected:
  std::string envelope(const draxo::Profile& profile) const { return signProfile(root, profile).marshalJSON(); }
  TestTrustRoot root = TestTrustRoot::generate("draxo-test-1");
  std::string roots = root.trustRootsText();
};

TEST_F(ProfileChecksTest, SettingsOfAVerifiedProfile) {
  draxo::Profile profile = sampleProfile(kNow);
  profile.TunnelIPv6 = "2001:db8:1::2";
  profile.Endpoint.IPv6 = "2001:0db8:0000::7";
  auto settings = profileSettings(envelope(profile), roots, kNow);
  ASSERT_TRUE(settings) << settings.error().message();
  EXPECT_EQ(settings->Carriers, (std::vector<std::string>{"192.0.2.10", "2001:db8::7"}));
  EXPECT_EQ(settings->TunnelIPv6, "2001:db8:1::2");
  EXPECT_EQ(settings->MTU, 1280);
  EXPECT_EQ(settings->DNS, (std::vector<std::string>{"10.203.0.1"}));
  EXPECT_EQ(settings->LUID, 0u);
  EXPECT_EQ(settings->Describe(), "carriers=192.0.2.10,2001:db8::7 tunnel6=2001:db8:1::2 mtu=1280 dns=10.203.0.1");
}

TEST_F(ProfileChecksTest, FactsOfAVerifiedProfile) {
  draxo::Profile profile = sampleProfile(kNow);
  auto facts = profileFacts(envelope(profile), roots, kNow);
  ASSERT_TRUE(facts) << facts.error().message();
  EXPECT_EQ(facts->DeviceID, profile.DeviceID);
  EXPECT_EQ(facts->PublicKey, profile.Credential.PublicKey);
  EXPECT_EQ(facts->Carriers, (std::vector<std::string>{"192.0.2.10"}));
  EXPECT_EQ(facts->ExpiresAt, profile.ExpiresAt);
}

TEST_F(ProfileChecksTest, RootsAreCheckedBeforeTheEnvelope) {
  const std::string good = envelope(sampleProfile(kNow));
  struct Case {
    std::string roots;
    const char* cause;
  } cases[] = {
      {std::string(start::kMaxRootsBytes + 1, ' '), "DRAXO profile too large"},
      {"[]", "DRAXO invalid roots"},
      {"not json", "DRAXO invalid roots"},
      {R"({"k":1})", "DRAXO invalid roots"},
      {R"({"k":"AAAA"})", "DRAXO invalid signing key"},
      {R"({"k":"not base64!"})", "DRAXO invalid signing key"},
  };
  for (const Case& c : cases) {
    auto result = start::verify(good, c.roots, kNow);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.cause);
    auto settings = profileSettings(good, c.roots, kNow);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().message().rfind(std::string("draxo: profile rejected: ") + c.cause, 0), 0u)
        << settings.error().message();
  }
}

TEST_F(ProfileChecksTest, RejectionOfNonJSONNamesItsStart) {
  auto settings = profileSettings("this is not a profile envelope at all", roots, kNow);
  ASSERT_FALSE(settings);
  const std::string& text = settings.error().message();
  EXPECT_NE(text.find("(envelope 37 bytes (not JSON: "), std::string::npos) << text;
  EXPECT_NE(text.find(", starts \"this is not a profile en\")"), std::string::npos) << text;
  EXPECT_NE(text.find(", roots " + std::to_string(roots.size()) + " bytes keys=[draxo-test-1])"), std::string::npos)
      << text;
}

TEST_F(ProfileChecksTest, RejectionOfAnotherSignerKeepsTheCauseReachable) {
  TestTrustRoot other = TestTrustRoot::generate("draxo-test-1");
  const std::string foreign = signProfile(other, sampleProfile(kNow)).marshalJSON();
  auto settings = profileSettings(foreign, roots, kNow);
  ASSERT_FALSE(settings);
  EXPECT_NE(settings.error().message().find("bytes keys=[key_id payload schema_version signature], roots"),
            std::string::npos)
      << settings.error().message();
  auto direct = start::verify(foreign, roots, kNow);
  ASSERT_FALSE(direct);
  EXPECT_EQ(settings.error().causes().size(), 1u);
  EXPECT_EQ(settings.error().causes().front().message(), direct.error().message());
}

TEST_F(ProfileChecksTest, ExpiredProfileCarriesTheClockHint) {
  const std::string stale = envelope(sampleProfile(kNow - std::chrono::hours(2)));  // expired an hour ago
  auto settings = profileSettings(stale, roots, kNow);
  ASSERT_FALSE(settings);
  EXPECT_NE(settings.error().message().find(") -- the profile expired at 2026-12-19T11:00:00Z and this machine's "
                                            "clock reads 2026-12-19T12:00:00Z; check the system clock"),
            std::string::npos)
      << settings.error().message();
}

TEST_F(ProfileChecksTest, ClockHintForAProfileFarAhead) {
  const std::string ahead = envelope(sampleProfile(kNow + std::chrono::hours(47)));
  EXPECT_EQ(clockHint(ahead, kNow),
            " -- the profile expires at 2026-12-21T12:00:00Z, more than a day after this machine's clock reads "
            "2026-12-19T12:00:00Z; check the system clock");
  EXPECT_EQ(clockHint(envelope(sampleProfile(kNow)), kNow), "");
  EXPECT_EQ(clockHint("{}", kNow), "");
  EXPECT_EQ(clockHint(R"({"payload":"e30="})", kNow), "");
}

// An envelope that is one unterminated string of a megabyte: the refusal quotes a short
// excerpt of it, never the whole token, however the text is read.
TEST_F(ProfileChecksTest, RefusalOfAHugeUnterminatedStringQuotesAnExcerpt) {
  const std::string huge = "\"" + std::string((1u << 20) - 1, 'a');
  auto settings = profileSettings(huge, roots, kNow);
  ASSERT_FALSE(settings);
  const std::string& text = settings.error().message();
  EXPECT_LT(text.size(), 1024u) << text.substr(0, 2048);
  EXPECT_NE(text.find("(envelope 1048576 bytes (not JSON: end-of-input at byte 1048576: "), std::string::npos)
      << text.substr(0, 2048);
  EXPECT_NE(text.find("last read: '\"aaaa"), std::string::npos) << text.substr(0, 2048);
  EXPECT_NE(text.find("\u2026 (1048576 bytes)'"), std::string::npos) << text.substr(0, 2048);
}

TEST(ShapeTest, NamesSortedKeysOrTheDecoderFailure) {
  EXPECT_EQ(shape(R"({"b":1,"a":2,"c":{}})"), "keys=[a b c]");
  EXPECT_EQ(shape("{}"), "keys=[]");
  const std::string notJson = shape("\x01garbage that goes on and on and on");
  EXPECT_EQ(notJson.rfind("(not JSON: ", 0), 0u);
  EXPECT_NE(notJson.find(", starts \"\\u0001garbage that goes on an\")"), std::string::npos) << notJson;
  EXPECT_EQ(shape("[1]").rfind("(not JSON: value is not an object, starts \"[1]\")", 0), 0u);
  // Outside input of any size: a few names, each an excerpt, and how many there are.
  std::string many = "{";
  for (int i = 0; i < 1000; ++i) many += (i ? ",\"" : "\"") + std::string(200, 'k') + std::to_string(1000 + i) + "\":0";
  many += "}";
  const std::string shaped = shape(many);
  EXPECT_LT(shaped.size(), 1200u) << shaped.substr(0, 2048);
  EXPECT_NE(shaped.find(" \u2026 1000 keys]"), std::string::npos) << shaped.substr(0, 2048);
  EXPECT_EQ(shape(""), shape(""));
}

}  // namespace
}  // namespace korvel::core::engine
