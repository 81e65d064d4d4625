#include "native/draxo/engine/engine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "lib/log/capture.h"
#include "lib/time/rfc3339.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/engine/engine_start.h"
#include "native/draxo/engine/policy_folder.h"
#include "native/draxo/engine/profile_checks.h"
#include "native/draxo/journal/process_journal.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/pools/policy/policy_file.h"
#include "platform/wintun/memory_adapter_library.h"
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

  runtime::Result<std::shared_ptr<Engine>> start(std::string env, std::string seed, std::string adapter = "") {
    return StartWithFeatures(host, *op, std::move(env), std::move(seed), roots, std::move(adapter), "", false);
  }

  EngineStart runningParts() {
    const std::string env = envelope(sampleProfile(kNow));
    EngineStart start;
    start.settings = *profileSettings(env, roots, kNow);
    start.envelope = env;
    start.roots = roots;
    start.facts = *profileFacts(env, roots, kNow);
    start.seed = crypto::SecretBytes(crypto::Bytes(32, 7));
    start.features = "{}";
    return start;
  }

  std::shared_ptr<Engine> running() { return std::make_shared<Engine>(runningParts(), clock); }

  time::VirtualClock clock{kNow};
  runtime::Runtime rt{clock};
  platform::wintun::MemoryAdapterLibrary adapters;
  EngineHost host{.rt = &rt, .clock = &clock, .adapters = &adapters};
  std::shared_ptr<start::StartOperation> op = std::make_shared<start::StartOperation>(rt, clock);
  TestTrustRoot root = TestTrustRoot::generate("draxo-test-1");
  std::string roots = root.trustRootsText();
};

TEST_F(EngineTest, StartChecksTheSeedFirstThenTheProfileBeforeAnyAdapter) {
  auto bad = start("not json", "not base64!");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "draxo: device seed is not base64: illegal base64 data");

  auto rejected = start("not json", kSeed);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message().rfind("draxo: profile rejected: ", 0), 0u) << rejected.error().message();

  draxo::Profile nowhere = sampleProfile(kNow);
  nowhere.Endpoint.Host.clear();
  nowhere.Endpoint.IPv6.clear();
  auto noNode = start(envelope(nowhere), kSeed);
  ASSERT_FALSE(noNode);
  EXPECT_EQ(adapters.adapterCount(), 0u);
}

TEST_F(EngineTest, AdapterCreationFailureCarriesTheAdapterLog) {
  adapters.failNext(platform::wintun::MemoryAdapterLibrary::Operation::create,
                    runtime::Error::make(runtime::ErrorKind::other, "access denied"), {"driver not loaded"});
  auto failed = start(envelope(sampleProfile(kNow)), kSeed);
  ASSERT_FALSE(failed);
  const std::string& text = failed.error().message();
  EXPECT_EQ(text.rfind("draxo: create wintun adapter: access denied (wintun: ", 0), 0u) << text;
  EXPECT_NE(text.find("driver not loaded"), std::string::npos) << text;
  EXPECT_NE(journal::ProcessJournal().Text().find("wintun: "), std::string::npos);

  adapters.failNext(platform::wintun::MemoryAdapterLibrary::Operation::create,
                    runtime::Error::make(runtime::ErrorKind::other, "access denied"));
  auto quiet = start(envelope(sampleProfile(kNow)), kSeed);
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error().message(), "draxo: create wintun adapter: access denied");
  EXPECT_EQ(adapters.adapterCount(), 0u);
}

TEST_F(EngineTest, SessionFailureClosesTheAdapter) {
  adapters.failNext(platform::wintun::MemoryAdapterLibrary::Operation::startSession,
                    runtime::Error::make(runtime::ErrorKind::other, "ring refused"));
  auto failed = start(envelope(sampleProfile(kNow)), kSeed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "draxo: start wintun session: ring refused");
  EXPECT_FALSE(adapters.exists(kDefaultAdapterName));
}

TEST_F(EngineTest, AFailedTunnelStartLeavesNoAdapterAndNoRing) {
  adapters.addLeftOver(kDefaultAdapterName);
  // The test seed is not the sample profile's device key: the tunnel start refuses it
  // before it dials.
  auto failed = start(envelope(sampleProfile(kNow)), kSeed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "draxo: start tunnel: local device key does not match signed profile");
  EXPECT_FALSE(adapters.exists(kDefaultAdapterName));
  EXPECT_EQ(adapters.adapterCount(), 0u);

  // A second start on the same operation is refused by the operation itself.
  auto again = start(envelope(sampleProfile(kNow)), kSeed);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "draxo: start tunnel: DRAXO start operation already used");
}

TEST_F(EngineTest, ACancelledOperationFailsTheStartWithTheCancellation) {
  op->Cancel();
  auto failed = start(envelope(sampleProfile(kNow)), kSeed, "named");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(runtime::is(failed.error(), runtime::ErrorKind::cancelled)) << failed.error().message();
  EXPECT_EQ(failed.error().message().rfind("draxo: start tunnel: ", 0), 0u);
  EXPECT_FALSE(adapters.exists("named"));
}

TEST(PolicyFolderTest, EachSystemHasItsOwnPlace) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    FolderConvention convention;
    Env environment;
    std::string path;
    std::string missing;
  };
  const std::vector<Case> cases = {
      {"windows", FolderConvention::windows, {{"LOCALAPPDATA", "/users/u/local"}, {"HOME", "/home/u"}},
       "/users/u/local/KorvelVPN/draxo-policy", ""},
      {"windows without it", FolderConvention::windows, {{"LOCALAPPDATA", ""}, {"HOME", "/home/u"}}, "",
       "LOCALAPPDATA is not set"},
      {"the state home", FolderConvention::xdg, {{"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}},
       "/s/korvelvpn/draxo-policy", ""},
      {"a relative state home is ignored", FolderConvention::xdg, {{"XDG_STATE_HOME", "s"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/korvelvpn/draxo-policy", ""},
      {"the home's default, LOCALAPPDATA aside", FolderConvention::xdg,
       {{"HOME", "/home/u"}, {"LOCALAPPDATA", "/users/u/local"}}, "/home/u/.local/state/korvelvpn/draxo-policy", ""},
      {"nowhere", FolderConvention::xdg, {{"HOME", ""}}, "", "neither XDG_STATE_HOME nor HOME is set"},
  };
  for (const Case& c : cases) {
    const PolicyFolder folder = policyFolderFor(c.convention, [&c](std::string_view name) -> std::optional<std::string> {
      auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    });
    EXPECT_EQ(folder.path, c.path) << c.what;
    EXPECT_EQ(folder.missing, c.missing) << c.what;
  }
}

TEST_F(EngineTest, AStartMakesThePolicyFolderOfItsSystemWithoutComplaint) {
  const std::string home = ::testing::TempDir() + "engine-policy-" + std::to_string(::getpid());
  host.policyFolder = policyFolderFor(kHostFolderConvention, [&home](std::string_view name) -> std::optional<std::string> {
                        if (name == "HOME") return home;
                        return std::nullopt;
                      }).path;
  ASSERT_EQ(host.policyFolder, home + "/.local/state/korvelvpn/draxo-policy");
  log::ScopedLogCapture logs;
  (void)start("not json", kSeed);
  EXPECT_TRUE(std::filesystem::is_directory(host.policyFolder));
  EXPECT_EQ(std::filesystem::status(host.policyFolder).permissions(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(logs.containsFragment("LOCALAPPDATA")) << ::testing::PrintToString(logs.formatted());
  // The start handed the folder to the hybrid pool's mode policy, which now keeps its files there.
  const std::string key = pools::policyKey("v6:engine", "192.0.2.1");
  pools::hybridLearned().record(key, pools::policySmall, pools::modeHybrid, "", 1);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(host.policyFolder) / pools::policyFileName(key)));
  pools::SetHybridPolicyDir("");
  std::filesystem::remove_all(home);
}

TEST_F(EngineTest, StopTearsDownWriterPumpAndAdapterInOrder) {
  auto made = adapters.createAdapter("torn", kTunnelType, std::nullopt);
  ASSERT_TRUE(made);
  auto session = (*made)->startSession(kRingCapacity);
  ASSERT_TRUE(session);
  EngineStart parts = runningParts();
  parts.adapter = *made;
  parts.session = *session;
  parts.host = &host;
  parts.writer = std::make_shared<pump::AdapterWriter>(*session);
  auto engine = std::make_shared<Engine>(std::move(parts), clock);
  ASSERT_TRUE(engine->StartPump());
  auto device = adapters.device("torn");
  ASSERT_NE(device, nullptr);
  // Without a tunnel the pump (on the host's runtime) drops what the system sends, and
  // records nothing.
  const std::vector<std::byte> packet(40, std::byte{0x45});
  EXPECT_TRUE(device->systemSend(packet));
  clock.runUntilIdle();
  EXPECT_TRUE(engine->LastError().ok()) << engine->LastError().message();

  engine->Stop();
  EXPECT_EQ(engine->State(), 0);
  EXPECT_FALSE(engine->holdsAdapter());
  EXPECT_FALSE(adapters.exists("torn"));
  EXPECT_FALSE(device->sessionRunning());
  EXPECT_EQ(engine->writer().WritePacket(packet).message(), "draxo: adapter is closed");
  EXPECT_TRUE(engine->seedWiped());
  // A pump closed by the stop does not start again.
  EXPECT_FALSE(engine->StartPump());
  engine->Stop();
}

// A tunnel that moves hands its adapter to the next start: the stop ends the pump and the
// session but leaves the adapter, and the next start of that name takes it instead of
// making one (the creation that fails here is never asked for); that start failing closes
// it, so nothing is left behind.
TEST_F(EngineTest, AMovedTunnelsAdapterOutlivesItsStopAndTheNextStartTakesIt) {
  auto made = adapters.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt);
  ASSERT_TRUE(made);
  auto session = (*made)->startSession(kRingCapacity);
  ASSERT_TRUE(session);
  EngineStart parts = runningParts();
  parts.adapter = *made;
  parts.session = *session;
  parts.host = &host;
  parts.writer = std::make_shared<pump::AdapterWriter>(*session);
  auto engine = std::make_shared<Engine>(std::move(parts), clock);
  ASSERT_TRUE(engine->StartPump());
  auto device = adapters.device(kDefaultAdapterName);
  ASSERT_NE(device, nullptr);

  engine->handAdapterOnStop(host.heldAdapter);
  engine->Stop();
  EXPECT_EQ(engine->State(), 0);
  EXPECT_FALSE(engine->holdsAdapter());
  EXPECT_FALSE(device->sessionRunning());
  EXPECT_TRUE(adapters.exists(kDefaultAdapterName)) << "the device stays for the next start";
  EXPECT_TRUE(host.heldAdapter.holding());
  EXPECT_EQ(device->luid(), (*made)->luid());

  adapters.failNext(platform::wintun::MemoryAdapterLibrary::Operation::create,
                    runtime::Error::make(runtime::ErrorKind::other, "access denied"));
  auto next = start(envelope(sampleProfile(kNow)), kSeed);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().message(), "draxo: start tunnel: local device key does not match signed profile");
  EXPECT_FALSE(host.heldAdapter.holding());
  EXPECT_FALSE(adapters.exists(kDefaultAdapterName));
  EXPECT_EQ(adapters.adapterCount(), 0u);
}

// A held adapter that no start takes goes when it is released, or when a start of another
// adapter comes.
TEST_F(EngineTest, AHeldAdapterNoStartTookIsClosed) {
  for (const bool byRelease : {true, false}) {
    auto made = adapters.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt);
    ASSERT_TRUE(made);
    host.heldAdapter.hold(*made);
    ASSERT_TRUE(adapters.exists(kDefaultAdapterName));
    if (byRelease) {
      host.heldAdapter.release();
    } else {
      EXPECT_EQ(host.heldAdapter.take("another adapter").adapter, nullptr);
    }
    EXPECT_FALSE(adapters.exists(kDefaultAdapterName)) << byRelease;
    EXPECT_FALSE(host.heldAdapter.holding());
  }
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
