// The paired entry city picker against the local HTTPS backend over real TLS, the backend's
// cooldowns and the picker's countdown on one virtual clock: the state loads into one chip
// per mode, a change reaches the backend and the running tunnels of the pair reconnect, a
// cooldown counts down on 1 s ticks and locks the chips until it reads 0, a refusal during a
// cooldown starts the countdown with the seconds the backend gave, and other refusals show
// their text.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/services/caches/active_services_cache.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/entry_cities/entry_city_calls.h"
#include "app/widgets/settings/entry_city/tests/tls/entry_city_picker_world.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace entry_city_testing;
using T = VPNProtocolType;
using korvel::testing::backend::RouteFault;

class PairedEntryCityPickerTlsTest : public EntryCityPickerTlsTest {
 protected:
  void SetUp() override {
    EntryCityPickerTlsTest::SetUp();
    if (!active) return;
    // Read while the test's own loop runs the calls, before a picker is shown.
    svc1001 = serviceOf("1001");
    svc1002 = serviceOf("1002");
    svc1003 = serviceOf("1003");
  }

  // The picker for the service, its state loaded: the fixture's services carry no entry
  // city of their own, so the chips show once the backend has said the service is paired.
  void openLoaded(const ActiveServicePtr& service) {
    ASSERT_TRUE(service);
    const std::string reads = "/services/" + service->id() + "/entry-cities";
    const std::size_t before = server->requestCount("GET", reads);
    open(service);
    ASSERT_TRUE(settle([&] { return server->requestCount("GET", reads) > before && shows(chip("auto")); }));
  }

  // A change made elsewhere (another device): the backend's cooldown starts now.
  void changedElsewhere(const std::string& id, const std::string& city) {
    DataOrFailure<ChangeEntryCityResult> changed = wait(changeServiceEntryCity({.serviceId = id, .city = city}).future());
    ASSERT_TRUE(changed.isSuccess()) << changed.message().value_or("");
  }

  std::size_t changes(const std::string& id) { return server->requestCount("POST", "/services/" + id + "/entry-city"); }
  bool busy() { return find::byType<ui::CircularProgressIndicator>().count() > 0; }

  ActiveServicePtr svc1001;
  ActiveServicePtr svc1002;
  ActiveServicePtr svc1003;
};

TEST_F(PairedEntryCityPickerTlsTest, TheStateLoadsIntoOneChipPerModeAndTheSelectedChipDoesNothing) {
  changedElsewhere("1003", "led");
  openLoaded(svc1003);
  ASSERT_TRUE(shows(key(PairedEntryCityPicker::kKey)));
  std::pair<double, double> last{-1, -1};
  for (const char* mode : {"auto", "mow", "led", "ovb"}) {
    ASSERT_TRUE(shows(chip(mode))) << mode;
    const ui::Rect rect = tester->getRect(find::byKey(chip(mode)));
    const std::pair<double, double> place{rect.top, rect.left};
    EXPECT_GT(place, last) << mode << " follows in the fixed order";
    last = place;
  }
  EXPECT_TRUE(selected("led")) << "the backend's selection";
  EXPECT_FALSE(selected("auto"));
  EXPECT_FALSE(shows(key(PairedEntryCityPicker::kCooldownKey))) << "no cooldown without a wait set";

  tester->tap(find::byKey(chip("led")));
  tester->pump();
  EXPECT_FALSE(busy()) << "nothing is sent for the selected mode";
  EXPECT_EQ(changes("1003"), 1u) << "only the change made elsewhere";
}

// With a tunnel running: the backend in real time, as the tunnel's own peers are.
class PairedEntryCityReconnectTlsTest : public PairedEntryCityPickerTlsTest {
 protected:
  PairedEntryCityReconnectTlsTest() { backendOnVirtualTime = false; }
};

TEST_F(PairedEntryCityReconnectTlsTest, AChangeDropsWhatIsKeptOfThePairAndTheRunningTunnelReconnects) {
  running(svc1003, T::wireguard);
  const DraxoProfileCache::Revision ownBefore = DraxoProfileCache::revisionFor("1003");
  const DraxoProfileCache::Revision entryBefore = DraxoProfileCache::revisionFor("entry-1003");
  const std::int64_t refreshesBefore = ActiveServicesCacheService::instance().refreshRequests().value();
  openLoaded(svc1003);
  ASSERT_TRUE(selected("auto"));

  tester->tap(find::byKey(chip("ovb")));
  tester->pump();
  EXPECT_TRUE(selected("auto")) << "the old chip stays selected while the change is sent";
  EXPECT_TRUE(noChipTappable()) << "every chip is locked while busy";
  EXPECT_TRUE(busy());

  ASSERT_TRUE(settle([&] { return shows(key(PairedEntryCityPicker::kUpdatedSnackBarKey)); }));
  EXPECT_TRUE(selected("ovb"));
  EXPECT_EQ(record("1003")["selected_mode"], "ovb");
  EXPECT_EQ(record("1003")["current_city"], "ovb");
  ASSERT_TRUE(reconnected("1003"));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "1003");
  EXPECT_NE(DraxoProfileCache::revisionFor("1003"), ownBefore);
  EXPECT_NE(DraxoProfileCache::revisionFor("entry-1003"), entryBefore) << "the entry server's profile too";
  EXPECT_GT(ActiveServicesCacheService::instance().refreshRequests().value(), refreshesBefore);
  EXPECT_FALSE(noChipTappable()) << "the chips work again";
}

TEST_F(PairedEntryCityReconnectTlsTest, AChangeOfAnEntryReconnectsTheTunnelOfItsExit) {
  routes().setPair("1002", {.entryServiceId = "1002", .exitServiceId = "1003"});
  running(svc1003, T::wireguard);
  const DraxoProfileCache::Revision exitBefore = DraxoProfileCache::revisionFor("1003");
  openLoaded(svc1002);
  tester->tap(find::byKey(chip("mow")));
  ASSERT_TRUE(reconnected("1003"));
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "1003") << "the exit's tunnel came back";
  EXPECT_NE(DraxoProfileCache::revisionFor("1003"), exitBefore);
}

TEST_F(PairedEntryCityPickerTlsTest, ALoadedCooldownCountsDownEachSecondAndUnlocksTheChipsAtZero) {
  routes().setCooldown(std::chrono::seconds(90));
  changedElsewhere("1003", "mow");
  openLoaded(svc1003);
  ASSERT_TRUE(shows(key(PairedEntryCityPicker::kCooldownKey)));
  EXPECT_TRUE(showsText("Again in 1:30"));
  EXPECT_TRUE(noChipTappable());

  passSeconds(1);
  EXPECT_TRUE(showsText("Again in 1:29"));
  passSeconds(88);
  EXPECT_TRUE(showsText("Again in 0:01"));
  EXPECT_TRUE(noChipTappable()) << "locked until it reads 0";
  passSeconds(1);
  EXPECT_FALSE(shows(key(PairedEntryCityPicker::kCooldownKey)));
  EXPECT_TRUE(tappable("led"));

  // The backend's wait is over too: the next change goes through.
  tester->tap(find::byKey(chip("led")));
  ASSERT_TRUE(settle([&] { return selected("led"); }));
  EXPECT_EQ(record("1003")["selected_mode"], "led");
}

TEST_F(PairedEntryCityPickerTlsTest, ARefusedChangeDuringTheCooldownStartsTheCountdownWithTheBackendsSeconds) {
  routes().setCooldown(std::chrono::seconds(300));
  openLoaded(svc1003);
  tester->tap(find::byKey(chip("led")));
  ASSERT_TRUE(settle([&] { return selected("led") && !noChipTappable(); }));
  passSeconds(20);

  tester->tap(find::byKey(chip("ovb")));
  ASSERT_TRUE(settle([&] { return shows(key(PairedEntryCityPicker::kCooldownKey)); }));
  EXPECT_EQ(changes("1003"), 2u);
  // The countdown the backend's answer gave: 300 s from the first change, some 20 s ago.
  const std::string shown = tester->widget<ui::Text>(find::byKey(key(PairedEntryCityPicker::kCooldownKey))).props.data;
  const std::size_t colon = shown.rfind(':');
  ASSERT_NE(colon, std::string::npos) << shown;
  const int wait = std::stoi(shown.substr(colon - 1, 1)) * 60 + std::stoi(shown.substr(colon + 1));
  EXPECT_GE(wait, 270) << shown;
  EXPECT_LE(wait, 280) << shown;
  EXPECT_TRUE(selected("led")) << "the selection stays after a refusal";
  EXPECT_FALSE(showsText("Something went wrong"));
  EXPECT_FALSE(showsText("Wait " + std::to_string(wait) + " seconds")) << "a cooldown refusal shows only the countdown";
  EXPECT_EQ(record("1003")["selected_mode"], "led");

  // The countdown ends with the backend's wait: the change then goes through.
  passSeconds(wait);
  EXPECT_FALSE(shows(key(PairedEntryCityPicker::kCooldownKey)));
  tester->tap(find::byKey(chip("ovb")));
  ASSERT_TRUE(settle([&] { return selected("ovb"); }));
  EXPECT_EQ(record("1003")["selected_mode"], "ovb");
}

TEST_F(PairedEntryCityPickerTlsTest, OtherRefusalsShowTheBackendsMessageOrTheGeneralText) {
  struct Case {
    ActiveServicePtr service;
    RouteFault fault;
    std::string shown;
  } cases[] = {
      {svc1001, {.status = 422, .refusalCode = "city_unavailable", .refusalMessage = "This city cannot be chosen now"},
       "This city cannot be chosen now"},
      // A cooldown refusal that gives no seconds is shown like any other.
      {svc1002, {.status = 409, .refusalCode = "entry_city_cooldown", .refusalMessage = "Try again later"}, "Try again later"},
      {svc1003, {.status = 409, .refusalCode = "entry_city_locked", .refusalMessage = " "}, "Something went wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ASSERT_TRUE(c.service);
    server->setFault("POST", "/services/" + c.service->id() + "/entry-city", c.fault);
    openLoaded(c.service);
    tester->tap(find::byKey(chip("mow")));
    ASSERT_TRUE(settle([&] { return showsText(c.shown); }));
    EXPECT_TRUE(selected("auto"));
    EXPECT_FALSE(shows(key(PairedEntryCityPicker::kCooldownKey)));
    EXPECT_FALSE(noChipTappable());
    // The bar goes after its 3 s (the next one waits behind it).
    passSeconds(4);
    EXPECT_FALSE(showsText(c.shown));
  }
}

TEST_F(PairedEntryCityPickerTlsTest, ACityTheBackendListsAsFullStaysChoosableWhileItIsTheServicesOwn) {
  changedElsewhere("1003", "led");
  routes().setCityAvailable("led", false);
  routes().setCityAvailable("ovb", false);
  openLoaded(svc1003);
  tester->tap(find::byKey(chip("auto")));
  ASSERT_TRUE(settle([&] { return selected("auto") && !noChipTappable(); }));
  EXPECT_TRUE(tappable("led")) << "the city this service had";
  EXPECT_FALSE(tappable("ovb")) << "full, and never this service's";
  tester->tap(find::byKey(chip("led")));
  ASSERT_TRUE(settle([&] { return selected("led"); }));
  EXPECT_EQ(record("1003")["selected_mode"], "led");
}

TEST_F(PairedEntryCityPickerTlsTest, APickerWhoseStateSaysNotPairedIsHidden) {
  routes().setPair("1003", {.paired = false});
  open(svc1003, /*isRuAutoPairEntry=*/true);
  EXPECT_TRUE(showsText("Entry server city")) << "shown on the page's word until the state is known";
  ASSERT_TRUE(settle([&] { return !showsText("Entry server city"); }));
  EXPECT_FALSE(shows(chip("auto")));
}

TEST_F(PairedEntryCityPickerTlsTest, AnotherServiceIsReadAfreshAndARunningCooldownGoesOn) {
  routes().setCooldown(std::chrono::seconds(120));
  changedElsewhere("1003", "mow");
  openLoaded(svc1003);
  ASSERT_TRUE(showsText("Again in 2:00"));
  passSeconds(5);

  openLoaded(svc1002);
  EXPECT_EQ(server->requestCount("GET", "/services/1002/entry-cities"), 1u);
  EXPECT_TRUE(selected("auto")) << "the other service's selection";
  EXPECT_TRUE(showsText("Again in 1:55")) << "the running countdown is not reset";
}

}  // namespace
}  // namespace korvel::app
