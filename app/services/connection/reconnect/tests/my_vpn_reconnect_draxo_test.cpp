// The reconnect of a running Draxo tunnel on virtual time, against the fake runner: the
// server change is first offered to the live tunnel; when the driver does not apply it the
// tunnel is kept (preserveLiveDraxo, or a reading that allows no fallback) or replaced, and
// forceReconnect skips the offer. While the call runs its policy capture sits in the
// controller's continuations, and is gone after it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/identity/draxo_identity.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;
using List = DataOrFailure<ActiveServiceList>;
using korvel::testing::fakes::Reply;

const std::string kService = "svc-d";

class ReconnectDraxoTest : public testing::ControllerTest {
 protected:
  ReconnectDraxoTest() {
    // The tunnel's calls to the backend (its health, the polls of a tunnel that stays up) go
    // to a scripted one on virtual time that has nothing for them.
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, api));
    api->setHandler([](const toolkit::http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      return toolkit::http::FakeReply::json(503, json::Json::object());
    });
    signIn("owner-1");
  }
  ~ReconnectDraxoTest() override {
    DraxoVPNProtocol::_releaseRunningSession();
    executor.runUntilIdle();
    ApiEndpoint::setContext({});
  }

  // A Draxo tunnel of the service started as one owned operation, held as the running
  // session and adopted by the controller, as a Draxo connect leaves it.
  void runningDraxo() {
    driver = std::make_shared<DraxoVPNProtocol>();
    driver->serviceId = kService;
    DraxoVPNProtocol::NativeStart start{.scope = testing::captureScopeForTest()};
    start.envelope = R"({"schema_version":1,"key_id":"draxo-test-1","payload":"e30=","signature":"c2ln"})";
    start.generation = DraxoVPNProtocol::operationEpoch();
    start.payload = {{"device_id", "dev-1"}};
    start.identity = DraxoIdentity::fromSeed("key-1", crypto::Bytes(32, 7));
    ASSERT_EQ(await(driver->_startNative(std::move(start))), std::nullopt);
    OwnedDraxoStop stop = [](std::function<bool()>) {
      return OwnedTunnelStop([] { return toolkit::async::makeReadyFuture(true); });
    };
    DraxoVPNProtocol::_holdRunningSession(
        kService, [] { return true; }, nullptr,
        DraxoVPNProtocol::OwnedSession{MyAPI::accountRevision().value(), stop, DraxoVPNProtocol::operationEpoch(),
                                       "owner-1", kService});
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = kService;
    MyVPN::state()._selectedProtocol = T::korvelDraxo;
    runner.draxo.clearCalls();
  }

  // The service offers WireGuard as well; the reconnect is asked to use it, so that a full
  // replacement needs no enrolment.
  ReconnectOptions options(ReconnectOptions o = {}) {
    o.getActiveServices = [this] {
      ++reads;
      entriesSeen = MyVPN::state().companyPolicy._policyIntentContinuations.size();
      return toolkit::async::makeReadyFuture(List::data({wireGuardService(kService)}));
    };
    o.resolveProtocol = [](const ActiveService&) -> std::optional<VPNProtocolType> { return T::wireguard; };
    return o;
  }

  std::shared_ptr<DraxoVPNProtocol> driver;
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(executor);
  int reads = 0;
  std::size_t entriesSeen = 0;
};

TEST_F(ReconnectDraxoTest, AChangeTheLiveTunnelDidNotTakeKeepsItWithPreserveLiveDraxo) {
  runningDraxo();
  EXPECT_FALSE(await(MyVPN::reconnectIfActive(kService, options({.preserveLiveDraxo = true}))));
  EXPECT_EQ(reads, 0) << "no replacement was searched";
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_EQ(MyVPN::state().activeProtocol, driver);
  EXPECT_TRUE(MyVPN::state().companyPolicy._policyIntentContinuations.empty());
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

// What follows a change the live tunnel did not take: without a canary mark the driver
// leaves the change to a full reconnect; with one its renewal is tried, fails here and
// leaves a reading that allows no fallback, unless forceReconnect skipped the offer.
struct DraxoCase {
  const char* name;
  bool canary;
  bool force;
  bool answer;
  bool offered;
};

TEST_F(ReconnectDraxoTest, AChangeNotAppliedInPlaceIsReplacedOnlyWhenTheDriverAllowsItOrWhenForced) {
  const DraxoCase cases[] = {
      {"no canary: fallback to a full reconnect", false, false, true, true},
      {"renewal failed: no fallback, tunnel kept", true, false, false, true},
      {"forced: no offer, replaced", true, true, true, false},
  };
  for (const DraxoCase& c : cases) {
    SCOPED_TRACE(c.name);
    runningDraxo();
    await(DraxoProfileCache::setCanary(kService, c.canary));
    logs.clear();
    reads = 0;
    runner.hold.clearCalls();
    const bool answer = await(MyVPN::reconnectIfActive(kService, options({.forceReconnect = c.force})));
    EXPECT_EQ(answer, c.answer) << ::testing::PrintToString(traces());
    EXPECT_EQ(logs.containsFragment("DRAXO hot apply failed"), c.canary && c.offered);
    if (c.answer) {
      EXPECT_EQ(reads, 1);
      EXPECT_EQ(entriesSeen, 1u) << "the policy capture's entry sits in the continuations while the call runs";
      EXPECT_EQ(runner.hold.callCount("arm"), 1u);
      ASSERT_TRUE(MyVPN::state().activeProtocol);
      EXPECT_EQ(MyVPN::state().activeProtocol->type(), T::wireguard);
      EXPECT_EQ(runner.draxo.callCount("disconnect"), 1u) << "the Draxo operation was stopped";
      EXPECT_FALSE(traced("stop refused")) << "by the reconnect's own stop, which retired exactly that operation";
      ASSERT_TRUE(await(MyVPN::disconnect()));
    } else {
      EXPECT_EQ(reads, 0);
      EXPECT_EQ(MyVPN::state().activeProtocol, driver);
      EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
      ASSERT_TRUE(await(MyVPN::disconnect())) << "the kept tunnel is still the controller's to stop";
    }
    EXPECT_TRUE(MyVPN::state().companyPolicy._policyIntentContinuations.empty());
    EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
    DraxoVPNProtocol::_releaseRunningSession();
  }
}

}  // namespace
}  // namespace korvel::app
