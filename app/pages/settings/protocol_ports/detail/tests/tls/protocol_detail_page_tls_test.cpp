// The protocol detail page of the Draxo and Korvel kinds against the local backend over TLS,
// with the controller on the fake runner channels: the Draxo fallback pool choices stored at
// once in DraxoPortPlans (and the preferences), a running tunnel of the service reconnected
// after a pool change, the extra port's override set and cleared; the masking card filled
// from the backend's obfuscation parameters, marking nothing after a failed read, and
// reloaded after the parameters page saved a custom set. Screenshots of the Draxo page in
// English and Arabic.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/protocol_ports/detail/sections/two_segments.h"
#include "app/pages/settings/protocol_ports/detail/tests/detail_test_screen.h"
#include "app/pages/settings/protocol_ports/views/port_chip.h"
#include "app/pages/settings/testing/settings_page_tls_test.h"
#include "app/services/api_base/tests/tls/api_requests_in_flight.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/service_api/server_settings_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using namespace detail_testing;
using enum ProtocolKind;

const std::string kService = "1003";
const std::string kAwgRoute = "/services/" + kService + "/korvel-awg-params";
const std::vector<int> kSeven = {2083, 2087, 2096, 8443, 8880, 24443, 44443};

class ProtocolDetailPageTlsTest : public settings_testing::SettingsPageTlsTest<DetailScreen> {
 protected:
  void SetUp() override {
    SettingsPageTlsTest::SetUp();
    if (!active) return;
    KORVEL_REQUIRE_PROGRAM_FONTS();
    Preferences::setStorage(preferences);
    DraxoPortPlans::reset();
  }
  void TearDown() override {
    closeScreen();
    DraxoPortPlans::reset();
    SettingsPageTlsTest::TearDown();
  }

  void open(ProtocolDetailPageProps props, const screen_testing::ScreenLook& look = {"en", 1}) {
    newScreen(look, ui::Size{400, 1400}).openPage(std::move(props));
  }

  // Taps without running frames on: what the tap starts meets the network in real time.
  void tapOnly(const std::string& k) {
    ASSERT_TRUE(screen->shows(k)) << k;
    screen->tester().tap(keyed(k));
    screen->tester().pump();
  }
  // Taps and lets what the tap started (a stored choice, its reconnect) finish.
  void tapAndSettle(const std::string& k) {
    screen->tap(k);
    pumpUntil([] { return false; }, 50ms, [&] { screen->tester().idle(); });
    screen->tester().pumpAndSettle();
  }

  // Until done, a second of virtual time at a time, each only once the app's requests have
  // answered: a reply slow in real time must not meet its time-out on the virtual clock.
  bool pollUntil(const std::function<bool()>& done, int seconds = 200) {
    for (int i = 0; i < seconds; ++i) {
      if (!settle([] { return testing::apiRequestsInFlight() == 0; })) return false;
      if (done()) return true;
      screen->tester().pump(std::chrono::seconds(1));
    }
    return done();
  }

  std::optional<int> maskSelected() { return screen->tester().widget<TwoSegments>(keyed("mask-state")).props.selected; }
  std::vector<int> selectedChips() {
    std::vector<int> on;
    for (int port : kSeven) {
      if (screen->tester().widget<PortChip>(keyed("draxo-pool-port-" + std::to_string(port))).props.selected) {
        on.push_back(port);
      }
    }
    return on;
  }
  std::size_t awgReads() { return server->requestCount("GET", kAwgRoute); }

  std::shared_ptr<MemoryPreferencesStorage> preferences = std::make_shared<MemoryPreferencesStorage>();
};

TEST_F(ProtocolDetailPageTlsTest, PoolChoicesTakeEffectInDraxoPortPlansAtOnce) {
  open({.kind = draxo, .plan = servicePlan(), .serviceId = kService, .draxoExtraSupported = true});
  EXPECT_EQ(selectedChips(), kSeven);
  EXPECT_FALSE(screen->shows("draxo-pool-all")) << "the default pool";

  struct Step {
    const char* tap;
    bool only22;
    std::vector<int> pool;  // what DraxoPortPlans answers as active
    std::vector<int> chips;
  };
  const std::vector<Step> steps = {
      {"draxo-pool-port-8443", false, {2083, 2087, 2096, 8880, 24443, 44443}, {2083, 2087, 2096, 8880, 24443, 44443}},
      {"draxo-pool-all", false, kSeven, kSeven},
      {"draxo-mode-only22", true, {}, {}},
      {"draxo-mode-only22", true, {}, {}},  // the mode in force: nothing changes
      {"draxo-pool-port-2087", false, {2087}, {2087}},
      {"draxo-pool-port-2087", true, {}, {}},  // the last port off: port 22 alone
      {"draxo-mode-multi", false, kSeven, kSeven},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tap);
    tapAndSettle(s.tap);
    EXPECT_EQ(DraxoPortPlans::isDraxoOnlyPort22(kService), s.only22);
    EXPECT_EQ(DraxoPortPlans::getDraxoActiveFallbackPorts(kService), s.pool);
    EXPECT_EQ(selectedChips(), s.chips);
    EXPECT_EQ(screen->shows("draxo-pool-all"), DraxoPortPlans::isDraxoCustomPortDistribution(kService));
  }

  // Stored for the next start of the app, too.
  const std::string poolKey = DraxoPortPlans::preferenceKey(DraxoPortPlans::kPoolKey, kService);
  bool stored = false;
  for (const auto& [k, v] : preferences->entries().items()) stored = stored || k.ends_with(poolKey);
  EXPECT_TRUE(stored) << preferences->entries().dump();
}

TEST_F(ProtocolDetailPageTlsTest, APoolChangeReconnectsTheServicesRunningTunnel) {
  running(kService);
  open({.kind = draxo, .plan = servicePlan(), .serviceId = kService});
  tapOnly("draxo-mode-only22");
  EXPECT_TRUE(DraxoPortPlans::isDraxoOnlyPort22(kService)) << "stored before anything else";
  // Virtual time stands while the reconnect reads the services and the configuration in
  // real time (their deadlines are on the page's clock); then it moves for the runner's steps.
  ASSERT_TRUE(settle([&] { return runner.vpn.callCount("wireguardDisconnect") >= 1; }))
      << ::testing::PrintToString(screen->screen.logs().formatted());
  ASSERT_TRUE(settle([&] { return runner.hold.callCount("release") >= 1 && MyVPN::state().activeApplyLeases == 0; }, 50ms))
      << ::testing::PrintToString(screen->screen.logs().formatted());
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u) << "the running tunnel was replaced";
  EXPECT_EQ(MyVPN::state().activeServiceId, kService);
}

TEST_F(ProtocolDetailPageTlsTest, TheExtraPortSetsTheOverrideAndItsRemovalResetsTheDraxoSlots) {
  const PortPlan plan = servicePlan();
  open({.kind = draxo, .plan = plan, .serviceId = kService, .draxoExtraSupported = true});
  EXPECT_FALSE(screen->shows("remove-slot-1"));
  screen->tap("edit-slot-1");
  EXPECT_EQ(screen->field("port-field"), "") << "a new slot starts empty";
  screen->type("port-field", "2083");
  ASSERT_TRUE(screen->doneEnabled());
  screen->tap(PortEditSheet::kDoneKey);
  EXPECT_EQ(DraxoPortPlans::getDraxoPortOverride(kService), "2083");
  ASSERT_TRUE(screen->shows("remove-slot-1"));

  // Removed before any review: the override goes and the Draxo slots are the defaults.
  screen->tap("remove-slot-1");
  EXPECT_EQ(DraxoPortPlans::getDraxoPortOverride(kService), std::nullopt);
  EXPECT_FALSE(screen->shows("remove-slot-1"));
  screen->tap(ProtocolDetailPage::kBackKey);
  ASSERT_TRUE(screen->pageResult->isReady());
  ASSERT_TRUE(screen->pageResult->value());
  EXPECT_EQ(*screen->pageResult->value(), plan);
}

TEST_F(ProtocolDetailPageTlsTest, WithoutExtraPortSupportTheCardSaysSo) {
  open({.kind = draxo, .plan = servicePlan(), .serviceId = kService, .draxoExtraSupported = false});
  EXPECT_TRUE(screen->shows("draxo-extra-soon"));
  EXPECT_FALSE(screen->shows("edit-slot-1"));
}

TEST_F(ProtocolDetailPageTlsTest, TheMaskingCardFollowsTheServersParameters) {
  open({.kind = korvel, .plan = servicePlan(), .serviceId = kService});
  ASSERT_TRUE(settle([&] { return maskSelected().has_value(); }));
  EXPECT_EQ(maskSelected(), 0) << "the backend's standard set";
  EXPECT_EQ(awgReads(), 1u);

  // The parameters page saves a custom set; coming back reloads the card.
  routes().setAwgApply(server->serviceApi().state(), kService, 0);
  tapOnly("mask-advanced");
  ASSERT_TRUE(settle([&] { return screen->shows("korvel-awg-field-jc"); }, 16ms));
  // The page's own read answers before the user picks a preset and saves.
  ASSERT_TRUE(settle([&] { return testing::apiRequestsInFlight() == 0 && awgReads() == 2u; }));
  screen->tester().pump();
  tapOnly("korvel-awg-preset-hard");
  tapOnly("korvel-awg-save-button");
  ASSERT_TRUE(pollUntil([&] { return screen->shows("korvel-awg-applied"); }))
      << "reads " << awgReads() << ", saves " << server->requestCount("PUT", kAwgRoute);
  ui::Navigator::of(screen->tester().element(keyed("korvel-awg-params-section"))).maybePop();
  ASSERT_TRUE(settle([&] { return maskSelected() == 1 && !screen->shows("korvel-awg-params-section"); }, 16ms));
  EXPECT_EQ(awgReads(), 1u + 1u + 1u + 1u) << "the card's load, the page's load, one poll, the card's reload";
}

TEST_F(ProtocolDetailPageTlsTest, AFailedParametersReadMarksNeitherChoice) {
  server->setFault("GET", kAwgRoute, {.status = 503});
  open({.kind = korvel, .plan = servicePlan(), .serviceId = kService});
  ASSERT_TRUE(settle([&] { return awgReads() >= 1u; }));
  pumpUntil([] { return false; }, 200ms, [&] { screen->tester().idle(); });
  screen->tester().pumpAndSettle();
  EXPECT_EQ(maskSelected(), std::nullopt);
  EXPECT_TRUE(screen->shows("mask-advanced"));
}

TEST_F(ProtocolDetailPageTlsTest, Screens) {
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    DraxoPortPlans::reset();
    const PortPlan plan = servicePlan().apply(draxo, 1, 2083);
    open({.kind = draxo, .plan = plan, .serviceId = kService, .draxoExtraSupported = true}, look);
    tapAndSettle("draxo-pool-port-24443");
    screen->shot("protocol_detail_page_draxo");
    screen->screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
