// The on-demand connect that turning the kill switch on starts.

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/hold/tests/reconnect_hold_fixture.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/fakes/channels/call_arguments.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace fakes = korvel::testing::fakes;
using json::Json;

// Calls connectForOnDemand with the real drivers on a fake runner and a fake HTTP adapter, and
// judges it by its answer and by the calls it caused. The path goes from the kill switch
// preference to the tunnel's state, then the services fetch, the choice of target and one start.
// Each early way out is shown by zero counts for the steps after it. The fixture's constructor
// must set up storage, endpoint context and access token before any test calls in.
const std::string kServicesUrl = "https://api.korvelvpn.test/api/services/active?view=summary";

ActiveServicePtr service(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

// A WireGuard profile whose endpoint names the service it belongs to.
std::string profileOf(const std::string& host) {
  // The sample profile must contain this exact endpoint: if it were missing, find would give npos
  // and replace would throw std::out_of_range. The port is part of the replaced text, so it is
  // added back: "s2.example.test" becomes "s2.example.test:51820".
  std::string profile = testing::kWireGuardProfile;
  const std::string endpoint = "192.0.2.1:51820";
  profile.replace(profile.find(endpoint), endpoint.size(), host + ":51820");
  return profile;
}

// The services list with a full WireGuard service for each id.
http::FakeReply servicesReply(const std::vector<std::string>& ids) {
  Json list = Json::array();
  for (const std::string& id : ids) {
    // The host carries the id, so a test can tell from the profile handed to the runner which
    // service was started.
    list.push_back(Json{{"id", id},
                        {"protocol_id", "wireguard"},
                        {"config_base64", testing::base64Of(profileOf(id + ".example.test"))}});
  }
  return http::FakeReply::json(200, Json{{"status", "success"}, {"data", list}});
}

// The real drivers on the fake runner, the kill switch's preference in memory and the API
// client answering the services list; WireGuard is the selected kind.
class OnDemandTest : public testing::ReconnectHoldTest {
 protected:
  // The storage is new for each test, so a kill switch turned on in one does not show up in the
  // next.
  OnDemandTest() {
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    MyAPI::accessToken = "access-1";
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    fake->on("GET", kServicesUrl, servicesReply({"s1", "s2"}));
  }
  // The endpoint context is static and was made from this fixture's executor and adapter, so it
  // must be cleared before they are destroyed.
  ~OnDemandTest() override { ApiEndpoint::setContext({}); }

  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
  // the failure recorded.
  void killSwitch(bool on) { ASSERT_TRUE(await(KillSwitchSettings::setEnabled(on))); }
  std::size_t servicesFetched() const { return fake->requestCount("GET", kServicesUrl); }
  // A tunnel of the runner's proxy engine in `state`, which the app holds no driver of.
  void proxyTunnel(int state) {
    runner.bridge.engineState = state;
    runner.bridge.activeProtocol = "vless";
  }
  // The tunnel starts and stops the runner was asked for, on every engine.
  std::size_t runnerCalls(std::initializer_list<const char*> vpnMethods, const char* draxoMethod) const {
    // One engine has a channel of its own, and the others share the vpn channel under different
    // method names, so a total has to add up both.
    std::size_t n = runner.draxo.callCount(draxoMethod);
    for (const char* method : vpnMethods) n += runner.vpn.callCount(method);
    return n;
  }
  std::size_t starts() const {
    // A start method left out of this list would go uncounted, and the tests that expect no start
    // would pass wrongly. The same holds for the stops below.
    return runnerCalls({"connect", "wireguardConnect", "korvelConnect", "openvpnConnect", "hysteriaConnect"},
                       "connect");
  }
  std::size_t stops() const {
    return runnerCalls(
        {"disconnect", "wireguardDisconnect", "korvelDisconnect", "openvpnDisconnect", "hysteriaDisconnect"},
        "disconnect");
  }

  toolkit::async::Executor::Scope scope{executor};
  testing::RealDrivers drivers{runner, clock};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

// The preference is never written here, so this also covers its default. It is checked before
// anything else, which is why there is no runner call at all.
TEST_F(OnDemandTest, WithTheKillSwitchOffNothingHappens) {
  EXPECT_FALSE(await(MyVPN::connectForOnDemand()));
  EXPECT_EQ(servicesFetched(), 0u);
  EXPECT_TRUE(runner.vpn.calls().empty()) << "not even the tunnel's state is read";
  EXPECT_TRUE(runner.draxo.calls().empty());
  EXPECT_FALSE(MyVPN::state()._onDemandConnecting);
}

// Turning the kill switch on keeps a live tunnel: it is neither stopped nor raised again, so
// the device is never outside a tunnel for it.
TEST_F(OnDemandTest, ALiveTunnelIsKeptAsItIs) {
  killSwitch(true);
  // The app holds no driver for this tunnel, so the answer has to come from the runner's state and
  // not from the controller's own record.
  proxyTunnel(2);
  // True means that a tunnel is up, not that this call raised it.
  EXPECT_TRUE(await(MyVPN::connectForOnDemand()));
  EXPECT_EQ(stops(), 0u);
  EXPECT_EQ(starts(), 0u);
  EXPECT_EQ(servicesFetched(), 0u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_EQ(runner.bridge.engineState, 2);
  EXPECT_TRUE(logs.contains("[KorvelTrace] on-demand: state=connected in 0ms")) << ::testing::PrintToString(logs.formatted());
}

TEST_F(OnDemandTest, ATunnelOnItsWayIsLeftAlone) {
  killSwitch(true);
  // Connecting and disconnecting. Neither counts as up, so the answer is false, but neither may be
  // disturbed by a second start.
  for (int state : {1, 3}) {
    proxyTunnel(state);
    EXPECT_FALSE(await(MyVPN::connectForOnDemand())) << state;
  }
  EXPECT_EQ(servicesFetched(), 0u);
  EXPECT_EQ(starts() + stops(), 0u);
}

// The target's start, accepted or refused by the runner: the answer is the connect's.
struct StartCase {
  const char* name;
  bool toolMissing;
  bool answer;
};

TEST_F(OnDemandTest, WithTheTunnelDownItConnectsTheTargetOfTheAccountsServices) {
  const StartCase cases[] = {{"accepted", false, true}, {"refused", true, false}};
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the active service and driver that the accepted case left behind. The selected kind is
    // set again right after, since it lives in the same controller state.
    drivers.controller.renew();
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    runner.vpn.dropTunnel();
    runner.vpn.clearCalls();
    fake->clearRequests();
    logs.clear();
    // The tool is never taken out of the set again, so the refused case has to stay last.
    if (c.toolMissing) runner.vpn.missingTools.insert("wireguard.exe");
    killSwitch(true);
    // Selects the second service of the list: starting s1 would show that the selection was
    // ignored.
    MyVPN::state().selectedServiceIdReader = [] { return std::optional<std::string>("s2"); };

    EXPECT_EQ(await(MyVPN::connectForOnDemand()), c.answer);
    EXPECT_EQ(servicesFetched(), 1u);
    // A refused start still counts as one, so the connect does not try again or move on to the
    // other service.
    EXPECT_EQ(starts(), 1u);
    const fakes::RecordedCall* start = runner.vpn.lastCall("wireguardConnect");
    ASSERT_NE(start, nullptr);
    const std::string* config = fakes::textArgument(*start, "config");
    ASSERT_NE(config, nullptr);
    EXPECT_NE(config->find("Endpoint = s2.example.test:51820"), std::string::npos) << "the selected service's";
    // Only an accepted start records the service as active; after a refusal nothing may claim to
    // be connected.
    EXPECT_EQ(MyVPN::state().activeServiceId, c.answer ? std::optional<std::string>("s2") : std::nullopt);
    EXPECT_EQ(runner.bridge.engineState, c.answer ? 2 : 0);
    EXPECT_TRUE(logs.contains("[KorvelTrace] on-demand: start s2 in 0ms")) << ::testing::PrintToString(logs.formatted());
    EXPECT_FALSE(MyVPN::state()._onDemandConnecting);
  }
}

TEST_F(OnDemandTest, OneAtATimeAndASwitchTurnedOffMeanwhileStopsIt) {
  killSwitch(true);
  // Replaces the constructor's reply with one that comes 2 s late, which leaves time to act during
  // the fetch.
  fake->on("GET", kServicesUrl, servicesReply({"s1"}).after(2s));
  auto first = MyVPN::connectForOnDemand();
  // Runs the first connect up to its pending fetch without letting the 2 s pass.
  runLoop();
  EXPECT_TRUE(MyVPN::state()._onDemandConnecting);
  EXPECT_FALSE(await(MyVPN::connectForOnDemand())) << "a second one while the first runs";
  // The first call had already found the switch on. It has to read the preference again after the
  // fetch, or it would start a tunnel that is no longer wanted.
  killSwitch(false);
  EXPECT_FALSE(await(first));
  EXPECT_EQ(starts(), 0u) << "turned off during the fetch";
}

TEST(OnDemandTarget, TheActiveThenTheSelectedThenTheFirstSplitThenTheFirstService) {
  const ActiveServiceList services{service(R"({"id": "a"})"), service(R"({"id": "b", "split_tunneling": true})"),
                                   service(R"({"id": "c"})")};
  struct Case {
    std::optional<std::string> active;
    std::optional<std::string> selected;
    const char* target;
  };
  // An id counts only if it is listed, and an empty one counts as none: {"", "a"} gives a. With
  // {"gone", "gone"} both ids miss, so b wins as the first split service although a comes before
  // it.
  const Case cases[] = {
      {"c", "a", "c"}, {std::nullopt, "c", "c"}, {"", "a", "a"}, {"gone", "gone", "b"}, {std::nullopt, std::nullopt, "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MyVPN::onDemandTarget(services, c.active, c.selected)->id(), c.target)
        << c.active.value_or("none") << "/" << c.selected.value_or("none");
  }
  // A lone service is the target by the last rule, however its split value is read.
  EXPECT_EQ(MyVPN::onDemandTarget({service(R"({"id": "x", "split_tunneling": "yes"})")}, std::nullopt, std::nullopt)->id(), "x");
  // An empty list gives a null pointer, so callers have to test the result before using it.
  EXPECT_EQ(MyVPN::onDemandTarget({}, "a", "b"), nullptr);
}

}  // namespace
}  // namespace korvel::app
