// The location split page's save against the local backend over real TLS: the configuration
// is stored on the backend (the body carries the chosen destinations and "others_explicit"),
// the page closes with the stored configuration and its revision; in the per-device-only
// mode the device keeps the saved configuration with that revision too; a refusal of the
// backend keeps the page open with its text. The backend answers in real time; the page's
// frames run on the tester's virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings/location_split/location_split_page.h"
#include "app/pages/settings/location_split/save/location_split_save.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/split_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using korvel::testing::backend::SplitRoutes;

// Each test runs the same path: open() pushes the page with a configuration given as JSON, the
// test edits page().c directly, save() runs the real save task, and the outcome is read from
// `closed`, the page's error fields and the configuration the backend module stored.
class LocationSplitSaveTlsTest : public testing::SignedInTlsTest {
 protected:
  // The order matters: replacing the tree with an empty box unmounts the page while the tester
  // still exists, then the HTTP client is closed and idle() lets queued callbacks run. Only after
  // that do the screen and the base fixture go. A test that opened no page goes straight to the
  // base.
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      if (active) MyAPI::_http().close(true);
      screen->tester().idle();
    }
    screen.reset();
    SignedInTlsTest::TearDown();
  }

  SplitRoutes& splits() { return server->serviceApi().module<SplitRoutes>(); }
  ActiveServiceList services() {
    const DataOrFailure<ActiveServiceList> list = wait(getActiveServices({.includeFree = false}));
    return list.data().value_or(ActiveServiceList{});
  }

  void open(const std::string& config, const std::string& savedEntry) {
    const ActiveServiceList listed = services();
    screen = std::make_unique<screen_testing::AppScreen>(screen_testing::ScreenLook{"en", 1}, ui::Size{420, 800});
    screen->show(ui::SizedBox::create({}));
    ui::NavigatorState& navigator = screen->tester().state<ui::NavigatorState>(find::byType<ui::Navigator>());
    closed = navigator.pushFor<LocationSplitConfig>(MyNavigator::rightRoute(
        LocationSplitPage::kRouteName,
        LocationSplitPage::create({.accountScope = captureAccountRequestScope(MyApiAccountClient::instance()),
                                   .config = LocationSplitConfig::fromJson(json::parse(config).value()),
                                   .savedEntryServiceId = savedEntry,
                                   .services = listed})));
    // The condition is never true, so this pumps until the 400 ms limit and its result is ignored.
    // It gives the pushed route and the loads started by opening() time to progress.
    settle([] { return false; }, 400ms);
  }
  LocationSplitPageState& page() {
    return screen->tester().state<LocationSplitPageState>(find::byType<LocationSplitPage>());
  }
  // Every round advances the virtual clock by 16 ms and then runs queued work, so a real network
  // reply and the frames that depend on it both get their turn.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return pumpUntil(done, limit, [this] {
      screen->tester().pump(16ms);
      screen->tester().idle();
    });
  }
  // True means only that the save task finished within the limit, not that the backend accepted
  // it: the refusal test gets true here as well.
  bool save() {
    toolkit::async::Future<void> saving = saveLocationSplit(page()).future();
    return settle([&] { return saving.isReady(); });
  }
  std::shared_ptr<Preferences> prefs() {
    toolkit::async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
    EXPECT_TRUE(pump(opening));
    return opening.value();
  }

  // The save runs inside the tunnel controller's apply attempt: a controller of its own.
  testing::ScopedConnectionState controller;
  // Null until open() runs; TearDown relies on that.
  std::unique_ptr<screen_testing::AppScreen> screen;
  toolkit::async::Future<std::optional<LocationSplitConfig>> closed;
};

// The empty saved entry marks a split that was off before, so opening() clears the "direct" given
// here.
TEST_F(LocationSplitSaveTlsTest, TheConfigurationIsStoredOnTheBackendAndThePageClosesWithItsRevision) {
  open(R"({"entry_service_id":"1001","others":"direct","presets":[
             {"id":"custom:1","name":"Mine","domains":["shop.example"]}],
           "rules":[{"preset_id":"custom:1","destination":"1002"},{"preset_id":"streaming","destination":"direct"}]})",
       "");
  // The split is switched on for the first time: other traffic starts unchosen.
  ASSERT_EQ(page().c.others, "");
  // With entry 1001 set and `others` empty, missingChoices() would count one, so the choice is
  // made again, together with the flag the stored "others_explicit" is checked against.
  page().c.others = "direct";
  page().othersExplicit = true;
  ASSERT_TRUE(save());
  // The route's result is awaited separately from the save task. In the failure message, errorKey
  // starts out as the default key, so the key alone does not prove that an error was set.
  ASSERT_TRUE(settle([&] { return closed.isReady(); })) << page().errorKey << ": " << page().error.value_or("");
  ASSERT_TRUE(closed.value());
  json::Json stored = splits().storedConfig(server->serviceApi().state());
  EXPECT_EQ(stored["entry_service_id"], "1001");
  EXPECT_EQ(stored["others"], "direct");
  EXPECT_EQ(stored["others_explicit"], true) << "other traffic was chosen explicitly";
  ASSERT_EQ(stored["rules"].size(), 2u);
  EXPECT_EQ(stored["rules"][0]["destination"], "1002");
  EXPECT_EQ(stored["presets"][0]["id"], "custom:1");
  EXPECT_EQ(closed.value()->revision, stored["revision"].get<std::int64_t>());
  EXPECT_EQ(closed.value()->entryServiceId, "1001");
  EXPECT_FALSE(readLocalLocationSplitConfig(*prefs(), kOwner)) << "not per device: nothing kept locally";
}

TEST_F(LocationSplitSaveTlsTest, PerDeviceOnlyKeepsTheSavedConfigurationOnTheDeviceWithTheBackendsRevision) {
  // The owner is derived from the access token just as loadPerDeviceConfig() does it, so the flag
  // lands where the page looks. It has to be stored before open(), since the page reads it while
  // opening.
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  toolkit::async::Future<void> flagged = setSplitTunnelPerDeviceOnly(prefs(), true, owner);
  ASSERT_TRUE(pump(flagged));
  open(R"({"entry_service_id":"1001","others":"1003","rules":[{"preset_id":"streaming","destination":"block"}]})",
       "1001");
  // The flag arrives through an unawaited load. Editing waits for it because that load can also
  // replace the rules in `c` with a local copy.
  ASSERT_TRUE(settle([&] { return page().perDeviceOnly; }));
  page().c.rules.push_back({.destination = "1002", .presetId = "banking"});
  ASSERT_TRUE(save());
  ASSERT_TRUE(settle([&] { return closed.isReady(); })) << page().errorKey << ": " << page().error.value_or("");
  ASSERT_TRUE(closed.value());
  json::Json stored = splits().storedConfig(server->serviceApi().state());
  const std::optional<LocationSplitConfig> local = readLocalLocationSplitConfig(*prefs(), owner);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->entryServiceId, "1001");
  EXPECT_EQ(local->others, "1003");
  ASSERT_EQ(local->rules.size(), 2u);
  EXPECT_EQ(local->rules[0].destination, "block");
  EXPECT_EQ(local->rules[1].destination, "1002");
  EXPECT_EQ(stored["rules"].size(), 2u) << "stored on the backend as well";
  EXPECT_EQ(local->revision, stored["revision"].get<std::int64_t>()) << "written again with the new revision";
}

TEST_F(LocationSplitSaveTlsTest, ARefusalKeepsThePageOpenWithItsText) {
  // The reason "split_exits_limit" comes back as the suffix of errorKey below, while the footer
  // shows the page's own translation and not the backend's "Too many exits".
  splits().refuseNextSave(409, std::string("split_exits_limit"), "Too many exits");
  open(R"({"entry_service_id":"1001","others":"1002","rules":[]})", "1001");
  // Moving `others` from 1002 to 1003 makes the body differ from initialJson; an unchanged
  // configuration would call nothing and the refusal would not be met.
  page().c.others = "1003";
  ASSERT_TRUE(save());
  EXPECT_EQ(page().errorKey, "location_split_rejected_split_exits_limit");
  EXPECT_EQ(page().error, page().text("location_split_err_exits_limit"));
  EXPECT_FALSE(page().saving);
  EXPECT_FALSE(closed.isReady());
  screen->tester().pumpAndSettle();
  screen->screenshot("location_split_save_refused");
}

}  // namespace
}  // namespace korvel::app
