// Supervision of an engine without a running tunnel: every pass at or after the back-off's
// end tries a real restart, which fails before dialling because the engine's seed is not
// the profile's device key. Pass times are chosen by the test; the engine's own clock is
// virtual so that the profile's expiry can be passed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "lib/time/rfc3339.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/engine/engine.h"
#include "native/draxo/engine/profile_checks.h"
#include "native/draxo/engine/restart_delay.h"
#include "platform/wintun/memory_adapter_library.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::core::engine {
namespace {

using namespace std::chrono_literals;
using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

constexpr const char* kKeyMismatch = "local device key does not match signed profile";

TEST(RestartDelayTest, DoublesFromOneSecondToTheCap) {
  const std::vector<std::pair<int, int>> table{{1, 1}, {2, 2}, {3, 4},   {4, 8},   {5, 16},
                                               {6, 32}, {7, 60}, {8, 60}, {30, 60}};
  for (auto [attempt, seconds] : table) {
    EXPECT_EQ(restartDelay(attempt), std::chrono::seconds(seconds)) << attempt;
  }
}

class SupervisionTest : public ::testing::Test {
 protected:
  std::string envelope(const draxo::Profile& profile) const { return signProfile(root, profile).marshalJSON(); }

  std::shared_ptr<Engine> engine(const std::string& env) {
    EngineStart start;
    start.settings = *profileSettings(env, roots, wallStart);
    start.envelope = env;
    start.roots = roots;
    start.facts = *profileFacts(env, roots, wallStart);
    start.seed = crypto::SecretBytes(crypto::Bytes(32, 7));
    start.features = "{}";
    start.host = &host;
    return std::make_shared<Engine>(std::move(start), clock);
  }

  time::Clock& real = time::SystemClock::instance();
  const time::WallTime wallStart = std::chrono::floor<std::chrono::seconds>(real.wallNow());
  time::VirtualClock clock{wallStart};
  runtime::Runtime rt{real, runtime::Runtime::Options{.threads = 2}};
  platform::wintun::MemoryAdapterLibrary adapters;
  EngineHost host{.rt = &rt, .clock = &real, .adapters = &adapters};
  TestTrustRoot root = TestTrustRoot::generate("draxo-supervise-1");
  std::string roots = root.trustRootsText();
};

TEST_F(SupervisionTest, FailedRestartsWaitOneTwoFourSecondsAndThenUpToTheCap) {
  auto e = engine(envelope(sampleProfile(wallStart)));
  const time::MonoTime t0 = clock.now();
  // Pass time (seconds after the first) and the failed restarts counted after it.
  const std::vector<std::pair<double, int>> passes{
      {0, 1},    {0.5, 1},  {1, 2},    {2.9, 2},  {3, 3},   {6.9, 3},  {7, 4},   {14, 4},
      {15, 5},   {31, 6},   {63, 7},   {122, 7},  {123, 8}, {182, 8},  {183, 9},
  };
  for (auto [at, attempts] : passes) {
    e->superviseOnce(t0 + std::chrono::duration_cast<time::Duration>(std::chrono::duration<double>(at)));
    EXPECT_EQ(e->restartAttempts(), attempts) << "pass at " << at << " s";
  }
  EXPECT_EQ(*e->retryAt(), t0 + 183s + 60s);
  EXPECT_EQ(e->LastError().message(), kKeyMismatch);
  EXPECT_EQ(e->State(), 1);
  EXPECT_EQ(e->tunnel(), nullptr);
  EXPECT_FALSE(e->restartsHalted());
  EXPECT_EQ(e->SetAppRoutes(R"({"c:\\a.exe":"direct"})").value(), "stored (no tunnel yet)");
  EXPECT_EQ(e->QualityMetrics(), R"({"live":false})");

  e->Stop();
  EXPECT_EQ(e->State(), 0);
  e->superviseOnce(t0 + 1000s);
  EXPECT_EQ(e->restartAttempts(), 9);
  EXPECT_TRUE(e->seedWiped());
}

TEST_F(SupervisionTest, AnAcceptedRenewalResetsTheBackOffAndAMismatchChangesNothing) {
  auto e = engine(envelope(sampleProfile(wallStart)));
  const time::MonoTime t0 = clock.now();
  e->superviseOnce(t0);
  e->superviseOnce(t0 + 1s);
  ASSERT_EQ(e->restartAttempts(), 2);

  draxo::Profile other = sampleProfile(wallStart + 10min);
  other.Endpoint.Host = "192.0.2.11";
  EXPECT_EQ(e->Renew(envelope(other), roots).message(), "draxo: renewed profile does not match the running tunnel");
  EXPECT_EQ(e->restartAttempts(), 2);
  EXPECT_FALSE(e->Renew("not json", roots).message().empty());

  const std::string later = envelope(sampleProfile(wallStart + 10min));
  EXPECT_FALSE(e->Renew(later, roots));
  EXPECT_EQ(e->restartAttempts(), 0);
  EXPECT_FALSE(e->retryAt());
  EXPECT_EQ(e->facts().ExpiresAt, sampleProfile(wallStart + 10min).ExpiresAt);
  // The restart is due at once.
  e->superviseOnce(t0 + 1500ms);
  EXPECT_EQ(e->restartAttempts(), 1);
}

TEST_F(SupervisionTest, AnExpiredProfileStopsRestartsUntilARenewalRestartsAtOnce) {
  const draxo::Profile profile = sampleProfile(wallStart);
  auto e = engine(envelope(profile));
  const time::MonoTime t0 = clock.now();
  clock.setWallTime(profile.ExpiresAt + 5s);
  e->superviseOnce(t0);
  EXPECT_TRUE(e->restartsHalted());
  EXPECT_EQ(e->restartAttempts(), 0) << "no start is tried with an expired profile";
  EXPECT_EQ(e->LastError().message(), "draxo: restarts stopped -- the profile expired at " +
                                          time::formatRfc3339(profile.ExpiresAt) +
                                          " and this machine's clock reads " +
                                          time::formatRfc3339(profile.ExpiresAt + 5s) + "; check the system clock");
  e->superviseOnce(t0 + 120s);
  EXPECT_EQ(e->restartAttempts(), 0);
  EXPECT_EQ(e->State(), 1);

  const time::WallTime renewedAt = profile.ExpiresAt + 5s;
  ASSERT_FALSE(e->Renew(envelope(sampleProfile(renewedAt)), roots));
  EXPECT_FALSE(e->restartsHalted());
  e->superviseOnce(t0 + 121s);
  EXPECT_EQ(e->restartAttempts(), 1);
}

}  // namespace
}  // namespace korvel::core::engine

namespace korvel::core::engine {
namespace {

// The supervision thread on virtual time: one pass a second of the runtime's clock.
TEST(SuperviseTickTest, PassesComeEverySecondOfTheClockAndEndWithTheStop) {
  const time::WallTime wall = std::chrono::floor<std::chrono::seconds>(time::SystemClock::instance().wallNow());
  time::VirtualClock clock{wall};
  runtime::Runtime rt{clock};
  platform::wintun::MemoryAdapterLibrary adapters;
  EngineHost host{.rt = &rt, .clock = &clock, .adapters = &adapters};
  TestTrustRoot root = TestTrustRoot::generate("draxo-supervise-2");
  const std::string roots = root.trustRootsText();
  const std::string env = signProfile(root, sampleProfile(wall)).marshalJSON();
  EngineStart start;
  start.settings = *profileSettings(env, roots, wall);
  start.envelope = env;
  start.roots = roots;
  start.facts = *profileFacts(env, roots, wall);
  start.seed = crypto::SecretBytes(crypto::Bytes(32, 7));
  start.host = &host;
  auto e = std::make_shared<Engine>(std::move(start), clock);

  auto attemptsReach = [&](int n) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (e->restartAttempts() < n && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // Time for the thread to arm its next tick before the clock moves on.
    std::this_thread::sleep_for(100ms);
    return e->restartAttempts();
  };
  e->supervise();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(e->restartAttempts(), 0) << "no pass before the first second";
  // Seconds advanced and the failed restarts after them: restarts at 1 s, 2 s, then 4 s.
  const std::vector<std::pair<int, int>> ticks{{1, 1}, {1, 2}, {1, 2}, {1, 3}};
  int second = 0;
  for (auto [advance, attempts] : ticks) {
    clock.advance(std::chrono::seconds(advance));
    second += advance;
    EXPECT_EQ(attemptsReach(attempts), attempts) << "after " << second << " s";
  }
  e->Stop();
  clock.advance(10s);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(e->restartAttempts(), 3);
  EXPECT_EQ(e->State(), 0);
  // The thread lets go of the engine once its pass is over.
  const std::weak_ptr<Engine> weak = e;
  e.reset();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!weak.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(weak.expired());
}

// A restart binder whose preparation holds the restart until the test lets it go.
class HeldRestart final : public RestartBinder {
 public:
  void PrepareRestart(const std::shared_ptr<start::StartOperation>& op, std::string_view) override {
    std::unique_lock lock(_mu);
    _op = op;
    _cv.notify_all();
    _cv.wait(lock, [this] { return _released; });
  }
  void RestartStarted(const std::shared_ptr<start::StartOperation>&) override { ++_started; }

  std::shared_ptr<start::StartOperation> held() {
    std::lock_guard lock(_mu);
    return _op;
  }
  void release() {
    std::lock_guard lock(_mu);
    _released = true;
    _cv.notify_all();
  }
  int started() const { return _started; }

 private:
  std::mutex _mu;
  std::condition_variable _cv;
  std::shared_ptr<start::StartOperation> _op;
  bool _released = false;
  std::atomic<int> _started{0};
};

TEST(SuperviseTickTest, AStopDuringARestartInFlightDoesNotWaitForIt) {
  const time::WallTime wall = std::chrono::floor<std::chrono::seconds>(time::SystemClock::instance().wallNow());
  time::VirtualClock clock{wall};
  runtime::Runtime rt{clock};
  platform::wintun::MemoryAdapterLibrary adapters;
  EngineHost host{.rt = &rt, .clock = &clock, .adapters = &adapters};
  TestTrustRoot root = TestTrustRoot::generate("draxo-supervise-3");
  const std::string roots = root.trustRootsText();
  const std::string env = signProfile(root, sampleProfile(wall)).marshalJSON();
  EngineStart start;
  start.settings = *profileSettings(env, roots, wall);
  start.envelope = env;
  start.roots = roots;
  start.facts = *profileFacts(env, roots, wall);
  start.seed = crypto::SecretBytes(crypto::Bytes(32, 7));
  start.host = &host;
  auto e = std::make_shared<Engine>(std::move(start), clock);
  auto binder = std::make_shared<HeldRestart>();
  e->SetRestartBinder(binder);

  // Seconds go by until the first pass's restart is held in its preparation.
  e->supervise();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!binder->held() && std::chrono::steady_clock::now() < deadline) {
    clock.advance(1s);
    std::this_thread::sleep_for(10ms);
  }
  const std::shared_ptr<start::StartOperation> op = binder->held();
  ASSERT_NE(op, nullptr) << "no restart began";

  auto stopping = std::async(std::launch::async, [engine = e.get()] { engine->Stop(); });
  const bool returned = stopping.wait_for(5s) == std::future_status::ready;
  binder->release();
  stopping.wait();
  EXPECT_TRUE(returned) << "the stop waited for the restart in flight";
  EXPECT_EQ(e->State(), 0);
  EXPECT_TRUE(e->seedWiped());

  // The restart let go sees the stop: its operation is cancelled and starts nothing.
  const std::weak_ptr<Engine> weak = e;
  e.reset();
  while (!weak.expired() && std::chrono::steady_clock::now() < deadline + 5s) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(weak.expired()) << "the supervision pass did not end";
  EXPECT_TRUE(op->context().isDone());
  EXPECT_EQ(op->tunnel(), nullptr);
  EXPECT_EQ(binder->started(), 0);
}

}  // namespace
}  // namespace korvel::core::engine
