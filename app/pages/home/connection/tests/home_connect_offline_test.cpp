// The offline abort of a connect: the attempt is stopped through a disconnect with the
// connect's own tests, and the screen says there is no internet; a connect that moved on is
// left alone.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/home/connection/tests/home_connect_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;

class HomeConnectOfflineTest : public HomeConnectWorld {};

TEST_F(HomeConnectOfflineTest, AnAbortOfACurrentConnectEndsOffWithNoInternet) {
  struct Case {
    std::string name;
    bool current;
    ConnectState shown;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"the connect still owns the screen", true, ConnectState::disconnect, "connect_no_internet"},
      {"the connect moved on", false, ConnectState::connecting, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    show(wireGuard("wg-1"), T::wireguard);
    state().connectState(ConnectState::connecting);
    int restores = 0;
    const bool current = c.current;
    auto aborted = state()
                       ._abortConnectOffline([](DisconnectSource, AdoptHook) { return toolkit::async::makeReadyFuture(false); },
                                             [current] { return current; }, nullptr, nullptr,
                                             [&restores] { ++restores; })
                       .future();
    tester.pump(5s);
    ASSERT_TRUE(aborted.isReady());
    EXPECT_EQ(traced("connect: no internet at all, stopping the attempt"), c.current);
    EXPECT_EQ(loggedLine("autofix", "device offline"), c.current);
    EXPECT_EQ(state().connectState(), c.shown);
    EXPECT_EQ(state()._homeError, c.error);
    EXPECT_EQ(restores, 0) << "a moved-on connect is not restored by an abort that never began";
  }
}

}  // namespace
}  // namespace korvel::app::testing
