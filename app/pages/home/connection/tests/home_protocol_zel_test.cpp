// The assistant's protocol switch through the hook the mounted page publishes, on virtual
// time over the real controller and the fake runner: refusals, selecting the named service
// first, connecting when the tunnel was off, and losing the call to the user or a sign-out.

#include <gtest/gtest.h>

#include "app/features/assistant/zel_home_hooks.h"
#include "app/pages/home/connection/tests/home_connection_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;

// Cases reach the page only through the hook it publishes, as the assistant does. The page answers
// with a future and hands back two functions through the request, which the fixture keeps: a check
// of whether the call still owns the switch, and a way to cancel it.
class HomeProtocolZelTest : public HomeConnectionWorld {
 protected:
  toolkit::async::Future<bool> ask(ActiveServicePtr service, T protocol, std::function<bool()> origin = nullptr) {
    // A function that returns a value cannot hold a fatal assertion, so this one records the
    // failure and goes on.
    EXPECT_TRUE(static_cast<bool>(zelSwitchProtocolHook)) << "the mounted page published its hook";
    ZelProtocolSwitch request{
        .service = std::move(service),
        .protocol = protocol,
        .originIsCurrent = std::move(origin),
        .onOwnershipCaptured = [this](std::function<bool()> check) { ownership = check; },
        .onPendingCancellationCaptured = [this](std::function<void()> cancel) { cancelPending = cancel; }};
    return zelSwitchProtocolHook(std::move(request));
  }
  // Empty until the page hands a check over, so cases also read it as a sign of whether the
  // request was taken on.
  std::function<bool()> ownership;
  std::function<void()> cancelPending;
};

// extra makes the kind of service, in the same form as in the record below: whole members with a
// leading comma.
struct RefusalCase {
  std::string name;
  std::string extra;
  T protocol;
};

TEST_F(HomeProtocolZelTest, ProtocolsAServiceCannotTakeAreRefusedAndChangeNothing) {
  const std::vector<RefusalCase> cases = {
      {"WireGuard on a shared service", R"(,"vpn_tier":"shared")", T::wireguard},
      {"WireGuard on a split service that offers Draxo", R"(,"split_tunneling":true)", T::wireguard},
      {"WireGuard on a company service", R"(,"access":"corporate")", T::wireguard},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetWorld();
    // The record lists WireGuard in every row, so the refusal comes from the kind of service and
    // not from a protocol it lacks.
    const ActiveServicePtr target = service(
        R"({"id":"z-1","configuration_summary":true)" + c.extra +
        R"(,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}]})");
    openPage();
    const int switchSeq = state()._switch._switchSeq;
    EXPECT_FALSE(settle(ask(target, c.protocol)));
    // A refusal comes before any effect: no switch is counted, svc-1 stays selected although z-1
    // was named, and no ownership check is handed out.
    EXPECT_EQ(state()._switch._switchSeq, switchSeq);
    EXPECT_EQ(state()._selectedServiceIdForZel(), "svc-1") << "nothing selected";
    EXPECT_FALSE(static_cast<bool>(ownership));
  }
}

TEST_F(HomeProtocolZelTest, WithTheTunnelOffTheSwitchSelectsTheServiceAndConnectsIt) {
  const ActiveServicePtr other = wireGuard("svc-2");
  listed = wireGuard("svc-1");
  MyVPN::state()._selectedProtocol = T::wireguard;
  // The page starts on svc-1 with svc-2 beside it in the list, so reaching svc-2 takes a change of
  // selection before the switch.
  show(listed, T::wireguard, {other});
  EXPECT_TRUE(settle(ask(wireGuard("svc-2"), T::wireguard)));
  EXPECT_EQ(state()._selectedServiceIdForZel(), "svc-2") << "the named service selected first";
  EXPECT_TRUE(state()._selection._customerChoseService);
  // Either state will do, since the tunnel may still be coming up when the answer arrives.
  EXPECT_TRUE(state().connectState() == ConnectState::connect || state().connectState() == ConnectState::connecting);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-2");
  EXPECT_EQ(MyVPN::state().preferredProtocol, T::wireguard) << "the choice counts as the user's";
  ASSERT_TRUE(static_cast<bool>(ownership));
  EXPECT_TRUE(static_cast<bool>(cancelPending));
}

TEST_F(HomeProtocolZelTest, WithTheTunnelUpTheSwitchReplacesItAndAnswersTrue) {
  openPage();
  raiseTunnel();
  // Drops the calls that raised the tunnel, so the one disconnect counted below is the switch's
  // own.
  runner.vpn.clearCalls();
  EXPECT_TRUE(settle(ask(wireGuard("svc-1"), T::wireguard)));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeProtocolZelTest, TheUserPressingTheButtonDuringTheSwitchMakesTheCallAnswerFalse) {
  openPage();
  raiseTunnel();
  // Holds the switch inside its connect, which leaves time for the user to step in.
  runner.vpn.script("wireguardConnect", {Reply::hold()});
  toolkit::async::Future<bool> answer = ask(wireGuard("svc-1"), T::wireguard);
  ASSERT_TRUE(awaitHeld("wireguardConnect"));
  settle(press());
  std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect");
  // The press may already have dealt with the held call, so it is failed only if it is still
  // there.
  if (held) held->fail("CANCELLED", "stopped");
  EXPECT_FALSE(settle(answer));
  // Losing the call must also release the flag, or every later switch would be refused.
  EXPECT_FALSE(state()._switch._switching);
}

TEST_F(HomeProtocolZelTest, ASignOutOrTheAssistantMovingOnMakesTheCallAnswerFalse) {
  for (const bool signOutDuring : {true, false}) {
    SCOPED_TRACE(signOutDuring ? "sign-out" : "assistant moved on");
    resetWorld();
    openPage();
    raiseTunnel();
    // Captured by reference in the origin check, so it has to outlive the answer; the answer is
    // settled within the same pass.
    bool assistantCurrent = true;
    runner.vpn.script("wireguardConnect", {Reply::hold()});
    toolkit::async::Future<bool> answer =
        ask(wireGuard("svc-1"), T::wireguard, [&assistantCurrent] { return assistantCurrent; });
    ASSERT_TRUE(awaitHeld("wireguardConnect"));
    if (signOutDuring) {
      signOut();
    } else {
      assistantCurrent = false;
    }
    std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardConnect");
    // The connect is allowed to succeed, so the false answer comes from the lost ownership and not
    // from a failed connect.
    if (held) held->release();
    EXPECT_FALSE(settle(answer));
    // The check handed out at the start now says no in both passes, whether the session ended or
    // the assistant moved on.
    EXPECT_FALSE(ownership());
  }
}

TEST_F(HomeProtocolZelTest, ACallWhileASwitchRunsOrSignedOutIsRefused) {
  openPage();
  // Set by hand: the refusal must follow from the flag alone, with no tunnel or switch at work.
  state()._switch._switching = true;
  EXPECT_FALSE(settle(ask(wireGuard("svc-1"), T::wireguard)));
  state()._switch._switching = false;
  signOut();
  // ask() also checks that the hook is still published after the sign-out, so it is the page that
  // refuses here.
  EXPECT_FALSE(settle(ask(wireGuard("svc-1"), T::wireguard)));
}

}  // namespace
}  // namespace korvel::app::testing
