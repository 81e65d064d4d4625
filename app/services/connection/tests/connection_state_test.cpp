// The controller's state as one object: a holder installs a fresh one for its lifetime and
// puts the previous one back, renew() starts afresh in the middle of a test, and reaching the
// state with none installed ends the process with a message.

#include "app/services/connection/connection_state.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/utils/testing/scoped_connection_state.h"

namespace korvel::app {
namespace {

using testing::ScopedConnectionState;

// Writes something into every group of the installed state.
void dirty() {
  ConnectionState& s = MyVPN::state();
  s.intentRevision = 7;
  s._lastStopRevision = 6;
  s.activeServiceId = "svc-1";
  s.splitTunnelActive = true;
  s.lastAttempt._lastAttemptId = "attempt-1";
  s.nativeStartStop._nativeStopUnconfirmed = true;
  s.companyPolicy._corporatePolicyTarget = CorporatePolicyTarget{.accountRevision = 3};
  s._onDemandConnecting = true;
  (void)MyVPN::_beginPendingConnect("svc-1", VPNProtocolType::wireguard, 7);
  MyVPN::connectionRevision().raise();
}

// Whether the installed state is as a fresh process has it.
void expectFresh() {
  const ConnectionState& s = MyVPN::state();
  EXPECT_EQ(s.intentRevision, 0);
  EXPECT_EQ(s._lastStopRevision, -1);
  EXPECT_FALSE(s.activeServiceId);
  EXPECT_FALSE(s.splitTunnelActive);
  EXPECT_FALSE(s.lastAttempt._lastAttemptId);
  EXPECT_FALSE(s.nativeStartStop._nativeStopUnconfirmed);
  EXPECT_FALSE(s.companyPolicy._corporatePolicyTarget);
  EXPECT_FALSE(s._onDemandConnecting);
  EXPECT_FALSE(MyVPN::pendingConnect());
  EXPECT_EQ(MyVPN::connectionRevision().value(), 0);
  EXPECT_EQ(MyVPN::connectActivity().value(), 0);
}

TEST(ConnectionStateTest, AHolderInstallsAFreshStateAndPutsThePreviousBack) {
  ScopedConnectionState outer;
  EXPECT_EQ(&MyVPN::state(), &outer.state());
  dirty();
  int outerHeard = 0;
  toolkit::async::ListenerHandle outerListener = MyVPN::connectionRevision().addScopedListener([&] { ++outerHeard; });
  {
    ScopedConnectionState inner;
    EXPECT_EQ(&MyVPN::state(), &inner.state());
    expectFresh();
    dirty();
    EXPECT_EQ(outerHeard, 0) << "the inner controller's revision is its own";
  }
  // The outer state is back, with what was written into it and not what the inner one got.
  EXPECT_EQ(&MyVPN::state(), &outer.state());
  EXPECT_EQ(MyVPN::state().intentRevision, 7);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  EXPECT_EQ(MyVPN::connectionRevision().value(), 1);
  ASSERT_TRUE(MyVPN::pendingConnect());
  EXPECT_EQ(MyVPN::pendingConnect()->token, 1u) << "pending tokens are counted per state";
  MyVPN::connectionRevision().raise();
  EXPECT_EQ(outerHeard, 1);
}

TEST(ConnectionStateTest, RenewStartsAfreshAndResetsTheCompanions) {
  ScopedConnectionState controller;
  dirty();
  VpnDesiredState::_wishServiceId = "svc-1";
  VpnDesiredState::markSessionResumeEligible();
  ASSERT_TRUE(VpnDesiredState::sessionResumeEligible());
  int heard = 0;
  toolkit::async::ListenerHandle listener = MyVPN::connectActivity().addScopedListener([&] { ++heard; });
  controller.renew();
  EXPECT_EQ(&MyVPN::state(), &controller.state());
  expectFresh();
  EXPECT_FALSE(VpnDesiredState::sessionResumeEligible()) << "the desired tunnel starts afresh with the controller";
  EXPECT_FALSE(VpnDesiredState::_wishServiceId);
  // A listener of the state that went is safe to drop and hears nothing of the new one.
  (void)MyVPN::_beginPendingConnect(std::nullopt, std::nullopt, 0);
  EXPECT_EQ(heard, 0);
}

TEST(ConnectionStateDeathTest, ReachingTheStateWithNoneInstalledIsAProgrammingError) {
  EXPECT_DEATH(
      {
        installConnectionState(nullptr);
        (void)MyVPN::state();
      },
      "no connection state is installed");
}

}  // namespace
}  // namespace korvel::app
