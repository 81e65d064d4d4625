// The tunnel starter's outcomes on virtual time: the phases it times, the time it counts as
// a permission prompt, and every way a start ends.

#include "app/features/nopay/native/native_nopay_tunnel_starter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/features/nopay/native/windows_nopay_native.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/stream_controller.h"
#include "platform/toolkit/async/task.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::async::Task;

// A native side whose start takes `startTakes` and then succeeds or fails with `failure`;
// events are added by the test.
class ScriptedNative final : public NopayNative {
 public:
  explicit ScriptedNative(toolkit::async::Executor& executor)
      : out(executor, toolkit::async::StreamOptions{.broadcast = true}) {}

  Future<void> startTrial(std::string, NopayMode) override { return run(this); }
  // Counts the attempt before deciding its result, so failed stops are counted too.
  Future<void> stopTrial() override {
    ++stops;
    return stopFails ? toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(NopayNativeException("X")))
                     : toolkit::async::makeReadyFuture();
  }
  Future<NopayTunnelState> trialState() override {
    // Always active; the connected half follows the same switch as the event in run(), so the two
    // never contradict each other once the start is done.
    return toolkit::async::makeReadyFuture(NopayTunnelState{.active = true, .connected = connectedAfterStart});
  }
  Future<std::optional<bool>> hasVpnTransport() override { return toolkit::async::makeReadyFuture(std::optional<bool>()); }
  toolkit::async::Stream<NopayTunnelEvent> tunnelEvents() override { return out.stream(); }

  // Plays one start: the delay, then the hook, then either the failure or the connected event. The
  // event is added before the future completes, so only a subscription made before the start ended
  // can hear it.
  static Task<void> run(ScriptedNative* self) {
    co_await toolkit::async::delay(self->startTakes);
    if (self->during) self->during();
    if (self->failure) throw *self->failure;
    if (self->connectedAfterStart) self->out.add(NopayTunnelStateChanged{true});
  }

  toolkit::async::StreamController<NopayTunnelEvent> out;
  time::Duration startTakes = 100ms;
  // Stays set until the test changes it, so every start from then on fails with it.
  std::optional<NopayNativeException> failure;
  // Called when the delay is over but the start has not completed, which lets a test schedule
  // something relative to the end of the start phase.
  std::function<void()> during;
  // When false, the start succeeds but neither an event nor trialState() says connected, which
  // leaves the handshake wait to run out.
  bool connectedAfterStart = true;
  bool stopFails = false;
  int stops = 0;
};

class NativeNopayTunnelStarterTest : public testing::AppLoopTest {
 protected:
  // Runs one start to its end. The envelope only has to parse, since ScriptedNative ignores it.
  NopayTunnelOutcome start(time::Duration handshake = 12s) {
    const NopayEnvelope envelope = NopayEnvelope::fromJson({{"payload", "p"}, {"signature", "s"}});
    NopayTunnelOutcome o = await(starter.start(envelope, NopayMode::single, handshake));
    EXPECT_FALSE(native.out.hasListener()) << "the start's subscription ends with it";
    return o;
  }

  toolkit::async::Executor::Scope scope{executor};
  ScriptedNative native{executor};
  NopayClock nopayClock{NopayClock::sourcesOf(clock)};
  // Works on the native side and the clock above, so it is declared after them and destroyed
  // before them.
  NativeNopayTunnelStarter starter{native, nopayClock};
};

// With no prompt event to go by, a start of more than 2500 ms is taken to have waited on a prompt.
// All but 1000 ms of it then becomes permission time: 2600 ms splits into 1000 and 1600. Exactly
// 2500 ms still counts as a slow start without a prompt.
TEST_F(NativeNopayTunnelStarterTest, ALongStartCountsAllButTheSlackAsAPrompt) {
  struct Case {
    time::Duration takes;
    std::int64_t ms;
    std::optional<bool> granted;
    time::Duration permission;
  };
  const Case cases[] = {
      {2600ms, 1000, true, 1600ms},
      {2500ms, 2500, std::nullopt, 0ms},
      {300ms, 300, std::nullopt, 0ms},
  };
  for (const Case& c : cases) {
    native.startTakes = c.takes;
    const NopayTunnelOutcome o = start();
    EXPECT_TRUE(o.ok) << o;
    EXPECT_EQ(o.ms, c.ms) << o;
    EXPECT_EQ(o.granted, c.granted) << o;
    EXPECT_EQ(o.permissionTime, c.permission) << o;
  }
}

// Whole outcomes are compared, so a field that a case leaves out must stay at its default. The 700
// ms lie below the prompt threshold and count as start time, except for "permission_denied", where
// all of them become permission time and `ms` is 0.
TEST_F(NativeNopayTunnelStarterTest, FailuresBecomeOutcomes) {
  struct Case {
    const char* name;
    NopayNativeException failure;
    NopayTunnelOutcome expected;
  };
  // Two cases test the number parser. "5 apples" is no number, but the details are asked first and
  // their text "-2" counts. "4294967296" has only ten digits and passes the length check, then
  // fails the 32-bit range check.
  const Case cases[] = {
      {"a runner code", NopayNativeException("HANDSHAKE_FAILED", "core said no"),
       {.ms = 700, .errStage = "tunnel_start", .errCode = "HANDSHAKE_FAILED"}},
      {"an OS number as the message", NopayNativeException("ROUTES_NOT_APPLIED", "5"),
       {.ms = 700, .errStage = "tunnel_start", .errCode = "ROUTES_NOT_APPLIED", .osCode = 5}},
      {"a number from the details", NopayNativeException("X", "5 apples", toolkit::channels::EncodableMap{{"os_code", "-2"}}),
       {.ms = 700, .errStage = "tunnel_start", .errCode = "X", .osCode = -2}},
      {"a number past 32 bits", NopayNativeException("X", "4294967296"),
       {.ms = 700, .errStage = "tunnel_start", .errCode = "X"}},
      {"permission denied", NopayNativeException("permission_denied", "1223"),
       {.ms = 0, .errStage = "permission", .errCode = "os_denied", .osCode = 1223, .granted = false,
        .permissionTime = 700ms}},
      {"system extension", NopayNativeException("SYSTEM_EXTENSION_APPROVAL_REQUIRED"),
       {.ms = 700, .errStage = "tunnel_start", .errCode = "sysext_approval"}},
      {"superseded", NopayNativeException("CONNECT_CANCELLED"),
       {.ms = 700, .errStage = "tunnel_start", .errCode = "CONNECT_CANCELLED"}},
  };
  native.startTakes = 700ms;
  for (const Case& c : cases) {
    native.failure = c.failure;
    EXPECT_EQ(start(), c.expected) << c.name;
  }
}

TEST_F(NativeNopayTunnelStarterTest, TheBoundsOfTheStartAndOfTheHandshake) {
  // Longer than the 120 s a start may take, so the outcome carries 120000 ms and not 200000.
  native.startTakes = 200s;
  const NopayTunnelOutcome late = start();
  EXPECT_EQ(late, (NopayTunnelOutcome{.ms = 120000, .errStage = "tunnel_start", .errCode = "timeout"}));
  // 200 s less the 120 s already waited leaves 80 s, so this carries the abandoned run past its
  // end. Its late completion is thereby covered by the check of `unhandled` below.
  executor.advance(100s);  // the start that went on ends without anybody waiting

  native.startTakes = 1s;
  native.connectedAfterStart = false;
  // 1 s of start plus the full 8 s of handshake wait gives 9000 ms, and the stage tells that the
  // start itself had succeeded.
  const NopayTunnelOutcome silent = start(8s);
  EXPECT_EQ(silent, (NopayTunnelOutcome{.ms = 9000, .errStage = "handshake", .errCode = "timeout"}));

  // Connected reported during the handshake wait.
  toolkit::async::Timer later;
  // The hook runs at 1 s and its timer fires 3 s later, hence 4000 ms in all, well within the 8 s
  // of wait. The timer lives outside the hook so that it survives the hook's return.
  native.during = [this, &later] {
    later = toolkit::async::Timer(executor, 3s, [this] { native.out.add(NopayTunnelStateChanged{true}); });
  };
  const NopayTunnelOutcome slow = start(8s);
  EXPECT_TRUE(slow.ok) << slow;
  EXPECT_EQ(slow.ms, 4000);
  EXPECT_TRUE(unhandled.empty()) << unhandled.front();
}

// The prompt is open from 1 s to 4 s, so 3 s are permission time and 2000 ms of the 5 s remain.
// The estimate for long starts would have given 4 s and 1000 ms, so the events take precedence
// over it.
TEST_F(NativeNopayTunnelStarterTest, APromptSeenOnTheEventsIsTimedByThem) {
  native.startTakes = 5s;
  toolkit::async::Timer shown(executor, 1s, [this] { native.out.add(NopayTunnelPermission{true}); });
  toolkit::async::Timer closed(executor, 4s, [this] { native.out.add(NopayTunnelPermission{false}); });
  const NopayTunnelOutcome o = start();
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.permissionTime, 3s);
  EXPECT_EQ(o.ms, 2000);
  EXPECT_EQ(o.granted, true);
}

// The native stop fails with a NopayNativeException, yet the starter's future completes normally.
// The count of one shows that the stop was passed on and not repeated.
TEST_F(NativeNopayTunnelStarterTest, StopIgnoresFailures) {
  native.stopFails = true;
  EXPECT_FALSE(settle(starter.stop()).hasError());
  EXPECT_EQ(native.stops, 1);
}

// The starter over the production native side and the fake runner.
TEST_F(NativeNopayTunnelStarterTest, OverTheRunnersChannel) {
  korvel::testing::fakes::FakeRunner runner(executor);
  WindowsNopayNative::Parts parts;
  // A fixed identity takes the place of the identity store, so the test needs no secure storage.
  parts.identity = [] {
    return toolkit::async::makeReadyFuture(
        DraxoIdentity::fromSeed("00112233445566778899aabbccddeeff", crypto::Bytes(32, 1)));
  };
  WindowsNopayNative windows(executor, runner.appMessenger(), parts);
  NativeNopayTunnelStarter overRunner(windows, nopayClock);
  const NopayEnvelope envelope = NopayEnvelope::fromJson({{"payload", "p"}, {"signature", "s"}});
  const NopayTunnelOutcome up = await(overRunner.start(envelope, NopayMode::pair, 6s));
  EXPECT_TRUE(up.ok) << up;
  settle(overRunner.stop());
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 1u);

  // The tunnel has been stopped by now, so this is a fresh start. The runner's own code has to
  // come through as errCode, under the stage "tunnel_start".
  runner.draxo.coreMissing = "draxo_core.dll";
  const NopayTunnelOutcome missing = await(overRunner.start(envelope, NopayMode::pair, 6s));
  EXPECT_EQ(missing.errStage, "tunnel_start");
  EXPECT_EQ(missing.errCode, "MISSING_BINARY");
}

}  // namespace
}  // namespace korvel::app
