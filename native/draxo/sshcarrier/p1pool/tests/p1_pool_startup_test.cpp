/*
 * Checks how opening a pool fails when no slot dial succeeds: at the time limit, on a terminal
 * code, or when the caller's token ends. A scripted dial counts itself in a shared world, waits
 * 100 ms and returns the error picked by the test's failure function. Each test sets that function
 * first, starts the pool on a virtual clock, advances to a chosen moment and reads the outcome
 * there.
 */
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;
using SessionsResult = runtime::Result<ports::CarrierSessions>;
using PoolResult = runtime::Result<std::shared_ptr<p1Pool>>;

struct SlotWorld {
  // Must be set before the first dial, which dereferences it.
  runtime::Runtime* rt = nullptr;
  std::atomic<int> dials{0};
  std::atomic<bool> sawSink{false};
  // dial counts from 0 across the slots together, not per slot. Calling this while it is empty
  // would throw.
  std::function<Error(int slot, int dial)> failure;
};

// world is taken by value, so the coroutine frame keeps it alive while a dial is suspended.
asio::awaitable<SessionsResult> failingSlot(std::shared_ptr<SlotWorld> world, runtime::CancelToken ctx, int slot) {
  const int dial = world->dials++;
  if (lateSink(ctx)) world->sawSink = true;
  // When ctx ends, the sleep's own error is returned and failure is not asked.
  if (auto err = co_await runtime::sleepFor(*world->rt, 100ms, ctx)) co_return err;
  co_return ports::carrierError(world->failure(slot, dial));
}

class PoolStartupTest : public ::testing::Test {
 protected:
  // The result is empty if the start has not ended after run, so got && !*got checks both that it
  // ended and that it failed.
  std::optional<PoolResult> startPool(int slots, time::Duration limit, runtime::CancelToken ctx, time::Duration run) {
    world->rt = &rt;
    SlotDialFunc dial = [w = world](runtime::CancelToken token, int slot) { return failingSlot(w, token, slot); };
    auto outcome = runtime::testing::start(rt, newPoolWithStartupTimeout(rt, ctx, slots, dial, limit));
    clock.advance(run);
    return outcome.value();
  }

  // Declared before rt, which is built on it and so must be destroyed first.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<SlotWorld> world = std::make_shared<SlotWorld>();
};

TEST_F(PoolStartupTest, TheLimitPassingNamesTheLastCarrierFailure) {
  world->failure = [](int, int) {
    return Error::join({draxo::ErrSSHPortSilent(), Error::make(runtime::ErrorKind::refused, "connection refused")});
  };
  auto got = startPool(2, 3s, runtime::CancelToken::background(), 4s);
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(got->error().message(), "context deadline exceeded (carrier failure: socket; ssh_cut: silent)");
  EXPECT_TRUE(runtime::is(got->error(), runtime::ErrorKind::deadlineExceeded));
  // Each slot redialled with growing pauses (100 ms dials, pauses 0.5, 1, 2 s) until the limit.
  EXPECT_GE(world->dials.load(), 6);
  // Taken exactly, slot 0 dials at 0, 0.6 and 1.7 s; its next dial, at 3.8 s, falls past the 3 s
  // limit. Two such slots make six.
  EXPECT_LE(world->dials.load(), 8);
  EXPECT_TRUE(world->sawSink.load());
  const int dials = world->dials.load();
  clock.advance(30s);
  EXPECT_EQ(world->dials.load(), dials);  // closed with the failure: no more dials
}

struct terminalCase {
  std::string name;
  draxo::Code code;
};

class PoolTerminalStartTest : public PoolStartupTest, public ::testing::WithParamInterface<terminalCase> {};

// A terminal code from the first slot's dial ends the start before the next slot dials.
TEST_P(PoolTerminalStartTest, ATerminalDialEndsTheStartAtOnce) {
  const draxo::Code code = GetParam().code;
  world->failure = [code](int, int) { return code.err(); };
  // 120 ms falls between the first failure at 100 ms and slot 1's start at 150 ms.
  auto got = startPool(3, 30s, runtime::CancelToken::background(), 120ms);
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(draxo::codeOf(got->error()), code);
  EXPECT_EQ(world->dials.load(), 1);
  clock.advance(30s);
  EXPECT_EQ(world->dials.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, PoolTerminalStartTest,
                         ::testing::Values(terminalCase{"policy_denied", draxo::PolicyDenied},
                                           terminalCase{"authorization_expired", draxo::AuthorizationExpired},
                                           terminalCase{"access_revoked", draxo::AccessRevoked}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PoolStartupTest, ATerminalSlotEndsTheStartWhileAnotherKeepsTrying) {
  world->failure = [](int slot, int) {
    return slot == 1 ? draxo::PolicyDenied.err() : Error::make(runtime::ErrorKind::ioTimeout);
  };
  // Slot 1 starts 150 ms after slot 0 and fails 100 ms later.
  auto got = startPool(2, 20s, runtime::CancelToken::background(), 260ms);
  // Slot 0 failed at 100 ms and is still in its 0.5 s pause, so the start ended without waiting
  // for it.
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(draxo::codeOf(got->error()), draxo::PolicyDenied);
}

TEST_F(PoolStartupTest, TheContextEndingEndsTheStart) {
  world->failure = [](int, int) { return Error::make(runtime::ErrorKind::refused); };
  auto ctx = runtime::CancelToken::background().withCancel();
  world->rt = &rt;
  SlotDialFunc dial = [w = world](runtime::CancelToken token, int slot) { return failingSlot(w, token, slot); };
  auto outcome = runtime::testing::start(rt, newPoolWithStartupTimeout(rt, ctx.token, 1, dial, 30s));
  clock.advance(1s);
  // By the pauses above, the second dial failed at 0.7 s and the next is due at 1.7 s, so the
  // cancel lands in a pause, far from the 30 s limit.
  ctx.cancel();
  clock.advance(1s);
  auto got = outcome.value();
  ASSERT_TRUE(got && !*got);
  EXPECT_TRUE(runtime::is(got->error(), runtime::ErrorKind::cancelled));
}

}  // namespace
}  // namespace korvel::core::pools
