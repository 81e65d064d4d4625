// Cancelling a connect from outside it: the cancel of the admission, the cancel of the
// controller's pending call and what the screen shows once the cancelled call completed.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;

// Hands each phase of a connect to the test, so that it can be cancelled at a chosen moment from
// outside. A connect reports its admission first and its native call second, so phases[0] and
// phases[1] stand for these two.
class HomeConnectCancelTest : public HomeConnectionWorld {
 protected:
  struct Phase {
    PendingCancel cancel;
    // Tells whether the phase can still be cancelled; it turns false once the phase is over or was
    // cancelled.
    CurrencyTest pending;
  };
  // A connect whose phases are handed to `phases`; `cancelAtAdmission` cancels the admission
  // the moment it is handed over (the assistant's cancel arriving while the service is read).
  toolkit::async::Future<void> connectKeepingPhases(bool cancelAtAdmission = false) {
    return connect({.userInitiated = true,
                    .onPendingAttempt =
                        [this, cancelAtAdmission](PendingCancel cancel, CurrencyTest pending) {
                          phases.push_back({cancel, pending});
                          // Runs inside the callback and only for the first phase. The future is
                          // kept so that the test can check that the cancel itself completed.
                          if (cancelAtAdmission && phases.size() == 1) cancelled.push_back(cancel());
                        }});
  }
  std::vector<Phase> phases;
  std::vector<toolkit::async::Future<void>> cancelled;
};

TEST_F(HomeConnectCancelTest, ACancelDuringTheAdmissionShowsTheTimeOutAndThenTheTunnelsState) {
  show(wireGuard("wg-1"), T::wireguard);
  auto connecting = connectKeepingPhases(true);
  // Checked before any pump: the cancel took effect within connect(), and the second phase was not
  // handed over.
  ASSERT_EQ(phases.size(), 1u) << "the call phase never began";
  EXPECT_EQ(state().connectState(), ConnectState::disconnecting);
  EXPECT_EQ(state()._homeError, "connection_timeout_please_try_again");
  EXPECT_FALSE(state()._connectFlow._connectCallRunning);
  EXPECT_FALSE(phases[0].pending());
  tester.pump(5s);
  ASSERT_TRUE(connecting.isReady());
  ASSERT_TRUE(cancelled[0].isReady());
  EXPECT_EQ(state().connectState(), ConnectState::disconnect) << "the status read down";
  // The cancel came before the native call, so there was no tunnel start to undo.
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_FALSE(state()._connectFlow._connectAttemptOpen);
}

TEST_F(HomeConnectCancelTest, ACancelOfThePendingCallSupersedesTheStartAndShowsWhatIsLeft) {
  struct Case {
    std::string name;
    // The tunnel's status once the cancelled call completed; none: as the runner has it.
    std::optional<std::string> status;
    ConnectState shown;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the tunnel is down", std::nullopt, ConnectState::disconnect, "connection_timeout_please_try_again"},
      {"a tunnel is still up: its stop was not seen", "connected", ConnectState::connect,
       "protocol_switch_stop_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    logs.clear();
    phases.clear();
    runner.vpn.clearScripts();
    show(wireGuard("wg-1"), T::wireguard);
    runner.vpn.script("wireguardConnect", {Reply::hold()});
    auto connecting = connectKeepingPhases();
    tester.pump(1s);
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_TRUE(phases[1].pending());
    // Read just before the cancel, because the connect itself has already moved the revision.
    const int revision = MyVPN::state().intentRevision;
    auto cancel = phases[1].cancel();
    // The native call is still held here, so the expectations that follow show what the cancel
    // does by itself, without waiting for an answer.
    tester.pump();
    EXPECT_EQ(MyVPN::state().intentRevision, revision + 1) << "the cancel took the next revision";
    EXPECT_EQ(state().connectState(), ConnectState::disconnecting);
    EXPECT_EQ(state()._homeError, "connection_timeout_please_try_again");
    EXPECT_FALSE(state()._connectFlow._connectCallRunning);
    // Set before the held call is released, so that the status read after its completion finds
    // this value. With "connected" the screen returns to connect, and the time-out error gives way
    // to the failed stop.
    if (c.status) runner.vpn.setDefault("wireguardStatus", Reply::value(*c.status));
    // The screen stays at disconnecting until the cancelled call has completed; only then is the
    // tunnel's status used to settle the state.
    runner.vpn.nextHeld("wireguardConnect")->release();
    tester.pump(10s);
    ASSERT_TRUE(connecting.isReady());
    EXPECT_FALSE(phases[1].pending());
    EXPECT_EQ(state().connectState(), c.shown);
    EXPECT_EQ(state()._homeError, c.error);
    EXPECT_FALSE(traced("connect: wireguard started")) << "the cancelled connect fell silent";
  }
}

TEST_F(HomeConnectCancelTest, ACancelOfAPhaseThatEndedChangesNothing) {
  show(wireGuard("wg-1"), T::wireguard);
  auto connecting = connectKeepingPhases();
  tester.pump(5s);
  ASSERT_TRUE(connecting.isReady());
  ASSERT_EQ(state().connectState(), ConnectState::connect);
  ASSERT_EQ(phases.size(), 2u);
  // Both phases are over once the connect has succeeded. Their cancel functions can still be
  // called and must complete without stopping the tunnel or leaving an error.
  for (Phase& phase : phases) {
    EXPECT_FALSE(phase.pending());
    auto late = phase.cancel();
    tester.pump(1s);
    EXPECT_TRUE(late.isReady());
  }
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_FALSE(state()._homeError);
}

}  // namespace
}  // namespace korvel::app::testing
