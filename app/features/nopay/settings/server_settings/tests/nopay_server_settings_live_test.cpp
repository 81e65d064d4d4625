// The server settings page over the real live engine on a running trial (the engine's own
// running world, its API answers scripted): each setting and the location go to the backend
// as the engine's route switches, the page follows the engine's view through the change, and
// a refused switch shows the wait the engine noted.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/features/nopay/settings/engine_source/tests/engine_source_world.h"
#include "app/features/nopay/settings/nopay_server_settings_page.h"
#include "app/features/nopay/settings/server_settings/nopay_ipv6_card.h"
#include "app/features/nopay/settings/server_settings/nopay_local_direct_card.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/main/root/app_route_table.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

using namespace engine_source_testing;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class NopayServerSettingsLiveTest : public EngineSourceTest {
 protected:
  NopayServerSettingsLiveTest() {
    // The settings open the location picker by name, as in the app.
    defineAppRoutes();
    LocationRttCache::reset();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>()); }});
  }
  ~NopayServerSettingsLiveTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    RttVantage::setSources({});
    LocationRttCache::reset();
  }

  // The running trial of runTrialOn whose status offers IPv6, off.
  void runTrialWithIpv6() {
    NopayStart answer = startAnswer();
    answer.trialSecret = engine_testing::kIssuedSecret;
    answer.singles = singles;
    NopayPickResult picked = won();
    picked.confirm->status.exit = std::make_shared<const NopayRouteNode>(NopayRouteNode{.cid = "c-ber"});
    picked.confirm->status.ipv6 = NopayIpv6State{.available = true, .enabled = false};
    TrialStatus later = picked.confirm->status;

    native->state.connected = true;
    feed->onStart(answer);
    feed->onConnect(engine_testing::connectWith("conn-1"));
    api->starts.value(answer);
    picker->results.value(picked);
    const NopayStartResult started = await(engine->start("att-1", false));
    ASSERT_EQ(started.kind, NopayStartResultKind::connected) << nameOf(started.kind);
    api->statuses.always(later);
    ASSERT_EQ(engine->view().stage, NopayHomeStage::running) << nameOf(engine->view().stage);
  }

  void openPage() {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = texts,
         .child = ui::SnackBarMessenger::create({.child = ui::Navigator::create(
                                                     {.key = navigatorKey,
                                                      .routes = {{"/", [](ui::BuildContext&) {
                                                                    return ui::SizedBox::expand();
                                                                  }}}})})}),
        ui::Size{400, 1000});
    closed = showNopayServerSettingsPage(*navigatorKey->currentContext(), engine).future();
    settleUi();
  }
  void settleUi() {
    tester.idle();
    for (int i = 0; i < 5; ++i) tester.pump(100ms);
  }
  // Runs virtual time, frames on the way, until the engine's switch has ended.
  void untilSwitched() {
    tester.executor().advanceUntil([this] { return !engine->view().switchingTo && !applying(); }, 30s);
    settleUi();
  }
  // One of the page's own changes still waits for the engine.
  bool applying() {
    auto& page = tester.state<detail::NopayServerSettingsPageState>(ui::find::byType<NopayServerSettingsPage>());
    return page.localDirectBusy || page.ipv6Busy || page.pairPending.has_value();
  }
  ui::Finder ipv6Switch() {
    return ui::find::descendant(ui::find::byKey(key(NopayIpv6Card::kTileKey)), ui::find::byType<ui::Switch>());
  }
  bool localDirectShownOn() {
    return tester.widget<ui::Switch>(ui::find::byKey(key(NopayLocalDirectCard::kSwitchKey))).props.value;
  }
  bool snackSays(const std::string& text) {
    return !tester
                .elements(ui::find::descendant(
                    ui::find::byKey(key(std::string(NopaySnackbars::kKeyPrefix) + NopayServerSettingsPage::kFailedSnack)),
                    ui::find::text(text)))
                .empty();
  }

  std::shared_ptr<const toolkit::l10n::Localizations> texts = screen_testing::shippedTexts("en");
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  async::Future<void> closed;
};

TEST_F(NopayServerSettingsLiveTest, EachSettingGoesToTheBackendAsTheEnginesSwitch) {
  runTrialWithIpv6();
  confirmAnswers.always(NopayConfirm{});
  openPage();
  ASSERT_FALSE(engine->view().homeCountryName.empty());
  ASSERT_TRUE(tester.elements(ui::find::byKey(key(NopayLocalDirectCard::kKey))).size() == 1u);

  // Local direct: the wanted value goes out as a local-direct switch; the card shows the
  // engine's value once the route is back up.
  const bool before = engine->view().localDirect;
  EXPECT_EQ(localDirectShownOn(), before);
  switches.value(switched("conn-2"));
  tester.tap(ui::find::byKey(key(NopayLocalDirectCard::kSwitchKey)));
  tester.pump();
  ASSERT_EQ(switchRequests.size(), 1u);
  EXPECT_EQ(switchRequests[0].kind, NopaySwitchKind::localDirect);
  EXPECT_EQ(switchRequests[0].localDirect, !before);
  untilSwitched();
  EXPECT_EQ(localDirectShownOn(), engine->view().localDirect);
  EXPECT_TRUE(tester.elements(ui::find::byKey(key(std::string(NopaySnackbars::kKeyPrefix) +
                                                  NopayServerSettingsPage::kFailedSnack)))
                  .empty())
      << "the change took effect";

  // IPv6, offered by the trial's status.
  ASSERT_TRUE(engine->view().ipv6);
  ASSERT_TRUE(tester.widget<ui::Switch>(ipv6Switch()).props.onChanged);
  switches.value(switched("conn-3"));
  tester.tap(ipv6Switch());
  tester.pump();
  ASSERT_EQ(switchRequests.size(), 2u);
  EXPECT_EQ(switchRequests[1].kind, NopaySwitchKind::ipv6);
  EXPECT_EQ(switchRequests[1].ipv6, true);
  untilSwitched();
  EXPECT_EQ(tester.elements(ui::find::byKey(key(NopayIpv6Card::kAppliedKey))).size(), 1u) << "applied on";

  // The location: the change-location page over the engine's source switches the exit.
  const std::size_t sent = switchRequests.size();
  tester.tap(ui::find::byKey(key("nopay-change-location")));
  settleUi();
  const ChangeLocationPage& page = tester.widget<ChangeLocationPage>(ui::find::byType<ChangeLocationPage>());
  ASSERT_TRUE(page.props.nopaySource);
  EXPECT_FALSE(page.props.nopaySource->countries().empty()) << "the running trial's options";
  switches.value(switched("conn-4", "c-waw"));
  async::Future<bool> applied =
      page.props.nopaySource->apply("c-waw", tester.element(ui::find::byType<ChangeLocationPage>())).future();
  tester.executor().advanceUntil([&] { return applied.isReady(); }, 30s);
  ASSERT_TRUE(applied.isReady());
  EXPECT_TRUE(applied.value());
  ASSERT_EQ(switchRequests.size(), sent + 1);
  EXPECT_EQ(switchRequests.back().cid, "c-waw");
}

TEST_F(NopayServerSettingsLiveTest, ARefusedSwitchShowsTheEnginesWait) {
  runTrialOn();
  openPage();
  switches.error(NopayError(NopayErrorCode::unknown, {.httpStatus = 429}));
  tester.tap(ui::find::byKey(key(NopayLocalDirectCard::kSwitchKey)));
  untilSwitched();
  ASSERT_EQ(switchRequests.size(), 1u);
  // The backend's "later" refusal starts the engine's wait, which the snack bar tells.
  ASSERT_EQ(engine->view().switchWaitSeconds, 10);
  const std::string expected = "You can change the location again in 10 s.";
  EXPECT_TRUE(snackSays(expected)) << expected;
  EXPECT_TRUE(tester.elements(ui::find::byKey(key(NopayLocalDirectCard::kApplyingKey))).empty());
}

}  // namespace
}  // namespace korvel::app
