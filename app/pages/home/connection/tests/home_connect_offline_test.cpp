// The offline abort of a connect: the attempt is stopped through a disconnect with the
// connect's own tests, and the screen says there is no internet; a connect that moved on is
// left alone.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/home/connection/tests/home_connection_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;

class HomeConnectOfflineTest : public HomeConnectionWorld {};

TEST_F(HomeConnectOfflineTest, AnAbortOfACurrentConnectEndsOffWithNoInternet) {
  struct Case {
    std::string name;
    bool current;
    // What the connect's own stop answers: its engine confirmed the stop or not.
    bool stopConfirmed;
    ConnectState shown;
    std::optional<std::string> error;
    int restores;
  };
  const std::vector<Case> cases = {
      {"the connect still owns the screen", true, true, ConnectState::disconnect, "connect_no_internet", 0},
      {"the connect moved on", false, true, ConnectState::connecting, std::nullopt, 0},
      // The page goes back to connecting and says so; the connect's restore follows.
      {"the stop is not confirmed", true, false, ConnectState::connecting, "disconnect_stop_unconfirmed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    show(wireGuard("wg-1"), T::wireguard);
    state().connectState(ConnectState::connecting);
    int restores = 0;
    int stops = 0;
    const bool current = c.current;
    const bool confirmed = c.stopConfirmed;
    auto aborted = state()
                       ._abortConnectOffline(
                           [&stops, confirmed](DisconnectSource source, AdoptHook) {
                             EXPECT_EQ(source, DisconnectSource::app);
                             ++stops;
                             return toolkit::async::makeReadyFuture(confirmed);
                           },
                           [current] { return current; }, nullptr, nullptr, [&restores] { ++restores; })
                       .future();
    tester.pump(5s);
    ASSERT_TRUE(aborted.isReady());
    EXPECT_EQ(traced("connect: no internet at all, stopping the attempt"), c.current);
    EXPECT_EQ(loggedLine("autofix", "device offline"), c.current);
    EXPECT_EQ(stops, c.current ? 1 : 0) << "the connect's own stop, through the disconnect";
    EXPECT_EQ(state().connectState(), c.shown);
    EXPECT_EQ(state()._homeError, c.error);
    EXPECT_EQ(restores, c.restores);
  }
}

}  // namespace
}  // namespace korvel::app::testing
