// The trouble-shooter controller the home page makes for its selected service, run with the
// page's real operations over the real connection controller on the fake runner: a check
// stops the VPN inside the check window and shows the backend's solution, the applied
// solution reconnects the service and verifies its traffic; a check that ends without a
// solution brings the VPN back; the window running out fails a check still under way.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/pages/home/connection/tests/home_health_world.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

class HomeAutofixControllerTest : public HomeHealthWorld {
 protected:
  // The backend's side of one check of svc-1: started, `runningPolls` polls running, then
  // `last`; an apply answers "reconnect".
  void scriptCheck(json::Json last, int runningPolls = 1) {
    backend->setHandler([this, last, runningPolls](const toolkit::http::FakeRequest& r) {
      const std::string check = "/services/svc-1/autofix";
      if (r.url.ends_with(check) && r.method == "POST") {
        ++starts;
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", {{"fix_id", "fix-1"}, {"status", "running"}}}});
      }
      if (r.url.ends_with(check + "/fix-1") && r.method == "GET") {
        json::Json state = ++polls <= runningPolls ? json::Json{{"status", "running"}} : last;
        state["fix_id"] = "fix-1";
        return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", state}});
      }
      if (r.url.ends_with(check + "/fix-1/apply")) {
        applied.push_back(json::readBounded(r.body, 1 << 16).value_or(json::Json()));
        return toolkit::http::FakeReply::json(
            200, {{"status", "success"}, {"data", {{"status", "applied"}, {"kind", "change_ip"}, {"next", "reconnect"}}}});
      }
      if (r.url.ends_with(check + "/fix-1/feedback")) {
        feedback.push_back(json::readBounded(r.body, 1 << 16).value_or(json::Json()));
        return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      }
      json::Json data = json::Json::array();
      if (r.url.find("/services/active") != std::string::npos) {
        for (const ActiveServicePtr& shown : served) data.push_back(shown->toJson());
      }
      return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", data}});
    });
  }
  static json::Json changeIpReady() {
    return {{"status", "ready"}, {"solution", {{"kind", "change_ip"}, {"reason", "address_blocked"}}}};
  }
  AutofixControllerPtr owned() {
    AutofixControllerPtr controller = state()._createOwnedAutofixController(state()._selectedService);
    EXPECT_TRUE(controller);
    return controller;
  }

  int starts = 0;
  int polls = 0;
  std::vector<json::Json> applied;
  std::vector<json::Json> feedback;
};

TEST_F(HomeAutofixControllerTest, ACheckOfTheSelectedServiceIsShownAndItsSolutionApplied) {
  connectedTunnel();
  scriptCheck(changeIpReady());
  AutofixControllerPtr c = owned();
  EXPECT_EQ(c->serviceId(), "svc-1");
  // An ordinary service of the account's own, with no paired entry pointing at it.
  EXPECT_TRUE(c->paidRussianEntryEligible());

  settle(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::ready);
  ASSERT_TRUE(c->facts().has_value());
  EXPECT_TRUE(c->facts()->wasConnected);
  EXPECT_EQ(c->facts()->tunnel, true);
  EXPECT_TRUE(c->facts()->api);
  EXPECT_EQ(starts, 1);
  // The measurement stopped the VPN inside the check window, which stays open while the
  // solutions are shown.
  EXPECT_TRUE(traced("autofix: VPN stopped for the check"));
  EXPECT_TRUE(state()._health._autofixOffWindow);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  ASSERT_TRUE(c->report().has_value());
  EXPECT_EQ(c->report()->currentProtocol, "wireguard");

  settle(c->apply(0));
  EXPECT_EQ(c->phase(), AutofixPhase::done);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0]["choice"], 0);
  EXPECT_EQ(applied[0]["attempt_id"], *c->attemptId());
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  EXPECT_GE(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_FALSE(state()._health._autofixOffWindow) << "the reconnect closed the window";
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(feedback[0]["outcome"], "alive");
  c->dispose();
}

TEST_F(HomeAutofixControllerTest, ACheckThatEndsWithoutASolutionBringsTheVpnBack) {
  connectedTunnel();
  scriptCheck({{"status", "no_solution"}});
  AutofixControllerPtr c = owned();
  settle(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::noSolution);
  advance(40s);
  EXPECT_TRUE(traced("autofix: the check ended (noSolution), closing the window"));
  EXPECT_FALSE(state()._health._autofixOffWindow);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  c->dispose();
}

TEST_F(HomeAutofixControllerTest, TheCheckWindowRunningOutFailsTheCheck) {
  connectedTunnel();
  scriptCheck(json::Json{{"status", "running"}}, /*runningPolls=*/1000);
  AutofixControllerPtr c = owned();
  auto running = c->start();
  advance(20s);
  EXPECT_EQ(c->phase(), AutofixPhase::checking);
  advance(95s);
  EXPECT_TRUE(traced("autofix: the check ran out of time, bringing the VPN back"));
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "timeout");
  settle(running, 10s);
  advance(40s);
  EXPECT_FALSE(state()._health._autofixOffWindow);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  c->dispose();
}

TEST_F(HomeAutofixControllerTest, ASplitSolutionReconnectsThroughTheSplitEntry) {
  connectedTunnel();
  logs.clear();
  const ActiveServicePtr entry = service(R"({"id":"svc-2","split_tunneling":true,"protocol_id":"wireguard","config_base64":")" +
                                         base64Of(kWireGuardProfile) + "\"}");
  served = {listed, entry};
  state()._servicesList._services = {listed, entry};
  std::string others = "svc-1";
  backend->setHandler([this, &others](const toolkit::http::FakeRequest& r) {
    json::Json data = json::Json::array();
    if (r.url.find("/split-tunneling") != std::string::npos) {
      data = {{"entry_service_id", "svc-2"}, {"others", others}};
    } else if (r.url.find("/services/active") != std::string::npos) {
      for (const ActiveServicePtr& shown : served) data.push_back(shown->toJson());
    }
    return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", data}});
  });
  AutofixSolution split;
  split.kind = AutofixKind::splitBuy;
  split.exit = AutofixPlace{.region = "de", .serviceId = "svc-1"};

  // Other traffic does not go to this service: the split solution has nothing to connect.
  others = "direct";
  std::string reason;
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  std::optional<bool> answer = settle(state()._autofixReconnect(
      owner, {.onUnknown = [&](const std::string& r) { reason = r; }, .solution = split}));
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(reason, "no target VPN");
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");

  // It does: the reconnect moves to the entry and connects it (this fake runner has no
  // split configuration for it, so the connect itself fails).
  others = "svc-1";
  owner = state()._newAutofixOwner();
  answer = settle(state()._autofixReconnect(owner, {.onUnknown = [&](const std::string& r) { reason = r; }, .solution = split}));
  EXPECT_EQ(state()._selectedService->id(), "svc-2");
  EXPECT_TRUE(traced("connect: wireguard for svc-2"));
  EXPECT_FALSE(traced("connect: wireguard for svc-1"));
}

TEST_F(HomeAutofixControllerTest, TheCheckoutOpensTheLocationPickerSetToThePackage) {
  namespace find = toolkit::ui::find;
  connectedTunnel();
  HomeAutofixOwnerPtr owner = state()._newAutofixOwner();
  auto buying = state()._autofixCheckout(owner, AutofixPurchase{.packageId = "pkg-fra"}).future();
  tester.pump(std::chrono::seconds(1));
  ASSERT_EQ(find::byType<ChangeLocationPage>().count(), 1u);
  EXPECT_EQ(tester.widget<ChangeLocationPage>(find::byType<ChangeLocationPage>()).props.preselectPackageId, "pkg-fra");
  EXPECT_FALSE(buying.isReady()) << "the checkout lasts until the page closes";
  MyNavigator::pop(tester.element(find::byType<ChangeLocationPage>()));
  tester.pump(std::chrono::seconds(1));
  EXPECT_TRUE(buying.isReady());

  // A flow the user has moved away from opens nothing.
  HomeAutofixOwnerPtr older = state()._newAutofixOwner();
  state()._newAutofixOwner();
  auto stale = state()._autofixCheckout(older, AutofixPurchase{.packageId = "pkg-fra"}).future();
  tester.pump(std::chrono::seconds(1));
  EXPECT_TRUE(stale.isReady());
  EXPECT_EQ(find::byType<ChangeLocationPage>().count(), 0u);
}

}  // namespace
}  // namespace korvel::app::testing
