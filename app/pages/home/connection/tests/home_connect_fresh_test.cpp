// The service a connect uses: the Draxo fast path that connects at once while the services
// are re-read behind it, and the bounded waits for the fresh list of every other service.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;

class HomeConnectFreshTest : public HomeConnectionWorld {
 protected:
  // The refresh as a connect runs it, with a connect test that holds while `current` is set.
  toolkit::async::Future<ActiveServicePtr> refresh() {
    return state()._freshServiceForConnect([this] { return current; }).future();
  }
  bool current = true;
};

const std::string kProvisioning = R"(,"provisioning":{"state":"creating","progress":40})";

TEST_F(HomeConnectFreshTest, ADraxoCapableServiceWithAnIdConnectsAtOnceAndOthersWaitWithinTheirBound) {
  struct Case {
    std::string name;
    ActiveServicePtr service;
    VPNProtocolType protocol;
    bool fastPath;
    // The longest a slow backend may hold the connect back; zero on the fast path.
    time::Duration bound;
  };
  const std::vector<Case> cases = {
      {"Draxo, nothing being provisioned", draxo("d-1"), T::korvelDraxo, true, 0s},
      {"a split service connects with Draxo whatever protocol is picked",
       service(R"({"id":"sp-1","split_tunneling":true,"protocol_id":"wireguard"})"), T::wireguard, true, 0s},
      {"Draxo still being provisioned", draxo("d-2", kProvisioning), T::korvelDraxo, false, 2500ms},
      {"another protocol", wireGuard("wg-1"), T::wireguard, false, 8s},
      {"a shared seat with another protocol is not Draxo-capable by protocol",
       service(R"({"id":"sh-1","vpn_tier":"shared","protocol_id":"wireguard"})"), T::wireguard, false, 8s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    backendDelay = 60s;  // far slower than any bound
    show(c.service, c.protocol);
    const time::MonoTime start = tester.now();
    auto fresh = refresh();
    if (c.fastPath) {
      ASSERT_TRUE(fresh.isReady()) << "no wait at all";
    } else {
      // Exactly the bound of virtual time (a pump would run on to the next frame).
      tester.executor().advance(c.bound);
      tester.executor().runUntilIdle();
      ASSERT_TRUE(fresh.isReady()) << "the cached service after the bound at the latest";
    }
    EXPECT_LE(tester.now() - start, c.bound);
    ASSERT_FALSE(fresh.hasError());
    EXPECT_EQ(fresh.value()->id(), c.service->id()) << "the selected service, fresh or cached";
    EXPECT_EQ(traced("fresh services: draxo fast-path immediate connect (" + c.service->id() + ")"), c.fastPath);
    tester.pump(61s);
    EXPECT_EQ(state()._servicesList._services.size(), 1u) << "a late or empty answer leaves the list";
  }
}

TEST_F(HomeConnectFreshTest, AFreeServiceIsUsedAsItIs) {
  const ActiveServicePtr free = service(R"({"id":"free:saved","service_tier":"free"})");
  show(free, T::korvelDraxo);
  auto fresh = refresh();
  ASSERT_TRUE(fresh.isReady());
  EXPECT_EQ(fresh.value(), free);
  EXPECT_FALSE(traced("fresh services:"));
}

TEST_F(HomeConnectFreshTest, ARefreshForAConnectThatMovedOnFailsWithTheOwnershipError) {
  show(wireGuard("wg-1"), T::wireguard);
  current = false;
  auto fresh = refresh();
  ASSERT_TRUE(fresh.isReady());
  ASSERT_TRUE(fresh.hasError());
  try {
    std::rethrow_exception(fresh.error());
  } catch (const toolkit::async::StateError& e) {
    EXPECT_NE(std::string(e.what()).find(HomePageState::kConnectOwnershipChanged), std::string::npos) << e.what();
  }
}

// Through the ring: the fast path reaches the runner at once even with a slow backend.
TEST_F(HomeConnectFreshTest, TheFastPathStartsTheTunnelWithoutWaitingForTheBackend) {
  backendDelay = 60s;
  show(draxo("d-1"), T::korvelDraxo);
  runner.draxo.setDefault("capabilities", Reply::hold());
  auto connecting = connect();
  tester.pump();
  EXPECT_GE(runner.draxo.callCount("capabilities"), 1u) << "the Draxo start began at once";
  EXPECT_EQ(state().connectState(), ConnectState::connecting);
  tester.pump(181s);
  ASSERT_TRUE(connecting.isReady());
}

}  // namespace
}  // namespace korvel::app::testing
