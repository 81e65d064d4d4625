#include "native/draxo/engine/engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "lib/time/rfc3339.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/engine/engine_start.h"
#include "native/draxo/engine/profile_checks.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::core::engine {
namespace {

using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

const time::WallTime kNow = *time::parseRfc3339("2026-12-19T12:00:00Z");
constexpr const char* kSeed = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

class EngineTest : public ::testing::Test {
 protected:
  std::string envelope(const draxo::Profile& profile) const { return signProfile(root, profile).marshalJSON(); }

  std::shared_ptr<Engine> running() {
    const std::string env = envelope(sampleProfile(kNow));
    EngineStart start;
    start.settings = *profileSettings(env, roots, kNow);
    start.envelope = env;
    start.roots = roots;
    start.facts = *profileFacts(env, roots, kNow);
    start.seed = crypto::SecretBytes(crypto::Bytes(32, 7));
    start.features = "{}";
    return std::make_shared<Engine>(std::move(start), clock);
  }

  time::VirtualClock clock{kNow};
  TestTrustRoot root = TestTrustRoot::generate("draxo-test-1");
  std::string roots = root.trustRootsText();
};

TEST_F(EngineTest, StartChecksTheSeedFirstThenTheProfile) {
  runtime::CancelToken op;
  auto bad = StartWithFeatures(op, "not json", "not base64!", roots, "", "", false, clock);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "draxo: device seed is not base64: illegal base64 data");

  auto rejected = StartWithFeatures(op, "not json", kSeed, roots, "", "", false, clock);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message().rfind("draxo: profile rejected: ", 0), 0u);

  auto badRoots = StartWithFeatures(op, envelope(sampleProfile(kNow)), kSeed, "{}x", "", "", false, clock);
  ASSERT_FALSE(badRoots);
  EXPECT_EQ(badRoots.error().message().rfind("draxo: profile rejected: DRAXO invalid roots (envelope ", 0), 0u);
}

TEST_F(EngineTest, StartWithAVerifiedProfileReachesTheMissingTunnelEngine) {
  runtime::CancelToken op;
  auto result = StartWithFeatures(op, envelope(sampleProfile(kNow)), kSeed, roots, "", "{}", true, clock);
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), ErrTunnelEngineUnavailable()));
  EXPECT_EQ(result.error().message(), "draxo: tunnel engine unavailable");
}

TEST_F(EngineTest, StopFiresTheSignalOnceAndWipesTheSeed) {
  auto engine = running();
  EXPECT_EQ(engine->State(), 2);
  EXPECT_FALSE(engine->done().isDone());
  EXPECT_FALSE(engine->seedWiped());
  std::thread other([&] { engine->Stop(); });
  engine->Stop();
  other.join();
  engine->Stop();
  EXPECT_EQ(engine->State(), 0);
  EXPECT_TRUE(engine->done().isDone());
  EXPECT_FALSE(engine->connected());
  EXPECT_TRUE(engine->seedWiped());
}

TEST_F(EngineTest, LastErrorAndFeatures) {
  auto engine = running();
  EXPECT_TRUE(engine->LastError().ok());
  engine->setErr(runtime::Error::make(runtime::ErrorKind::other, "draxo: wake packet pump: x"));
  EXPECT_EQ(engine->LastError().message(), "draxo: wake packet pump: x");
  engine->SetFeatures("{\"mode\":\"d1\"}", true);
  EXPECT_EQ(engine->features(), "{\"mode\":\"d1\"}");
  EXPECT_TRUE(engine->forceV1());
}

TEST_F(EngineTest, AppRoutesWithoutATunnelAreStored) {
  auto engine = running();
  EXPECT_EQ(engine->AppRoutesStatus(), "off");
  auto reply = engine->SetAppRoutes(R"({"app.exe":"direct"})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "stored (no tunnel yet)");
  EXPECT_EQ(engine->appRoutes(), R"({"app.exe":"direct"})");
}

TEST_F(EngineTest, RenewKeepsTheIdentityOrRefuses) {
  auto engine = running();
  draxo::Profile later = sampleProfile(kNow + std::chrono::minutes(30));
  ASSERT_TRUE(engine->Renew(envelope(later), roots).ok());
  EXPECT_EQ(engine->facts().ExpiresAt, later.ExpiresAt);

  draxo::Profile moved = sampleProfile(kNow + std::chrono::minutes(40));
  moved.Endpoint.Host = "192.0.2.99";
  runtime::Error err = engine->Renew(envelope(moved), roots);
  EXPECT_EQ(err.message(), "draxo: renewed profile does not match the running tunnel");
  EXPECT_EQ(engine->facts().ExpiresAt, later.ExpiresAt);

  EXPECT_EQ(engine->Renew("{}", roots).message().rfind("draxo: profile rejected: ", 0), 0u);
  EXPECT_EQ(engine->settings().Carriers, (std::vector<std::string>{"192.0.2.10"}));
}

}  // namespace
}  // namespace korvel::core::engine
