#include "native/draxo/pools/family/family_prober.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

const std::string kPrimary = "198.51.100.4:22";
const std::string kAlternate = "[2001:db8::4]:22";

struct probeLog {
  time::VirtualClock* clock;
  std::shared_ptr<familyHealth> health;
  std::vector<time::Duration> at;  // since the prober started
  time::MonoTime started;
  int succeedFrom = 1000;          // the probe number from which the address answers
};

// A probe that reports its address to the record as the SSH dial would.
asio::awaitable<runtime::Error> scriptedProbe(std::shared_ptr<probeLog> log, std::string address) {
  log->at.push_back(log->clock->now() - log->started);
  const bool ok = static_cast<int>(log->at.size()) >= log->succeedFrom;
  const runtime::Error outcome = ok ? runtime::Error{} : runtime::Error::make(runtime::ErrorKind::unreachable);
  log->health->record(address, outcome);
  co_return outcome;
}

TEST(FamilyProber, ProbesTheOutFamilyOnItsBackOffUntilItAnswers) {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  familyCacheMap cache;
  auto health = std::make_shared<familyHealth>(kPrimary, kAlternate, "key", clock, cache);
  health->record(kPrimary, {});
  health->record(kAlternate, runtime::Error::make(runtime::ErrorKind::unreachable));
  ASSERT_EQ(health->usable(), (familyUsable{true, false}));

  auto log = std::make_shared<probeLog>();
  log->clock = &clock;
  log->health = health;
  log->started = clock.now();
  log->succeedFrom = 4;
  familyProbeFunc probe = [log](runtime::CancelToken, std::string address) {
    return scriptedProbe(log, std::move(address));
  };
  runtime::WithCancel life = runtime::CancelToken().withCancel();
  auto running = runtime::testing::start(rt, [](runtime::Runtime& rt, runtime::CancelToken ctx,
                                                std::shared_ptr<familyHealth> health,
                                                familyProbeFunc probe) -> asio::awaitable<bool> {
    auto probing = runProbes(rt, std::move(ctx), std::move(health), std::move(probe));
    co_await std::move(probing);
    co_return true;
  }(rt, life.token, health, probe));

  clock.advance(30min);
  // Due after 60 s, then 120 s and 240 s after each failure; the fourth answers.
  EXPECT_EQ(log->at, (std::vector<time::Duration>{60s, 180s, 420s, 900s}));
  EXPECT_EQ(health->usable(), (familyUsable{true, true}));
  EXPECT_FALSE(running.value());

  life.cancel();
  clock.runUntilIdle();
  EXPECT_TRUE(running.value()) << "the prober ends with its token";
}

}  // namespace
}  // namespace korvel::core::pools
