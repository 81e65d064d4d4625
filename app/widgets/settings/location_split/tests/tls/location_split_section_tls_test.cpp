// The location split section against the local backend over real TLS: switching the split on
// and off through the editor (the switch follows only what the editor saved), the editor
// opened unchanged or with this service as the entry, the editor's nested settings results
// reaching the section's callback, a failed edit's error and the account change that clears
// it, and the home screen's direct opener. The backend answers in real time; the section's
// frames run on the tester's virtual clock. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/settings/location_split/location_split_page.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "app/widgets/settings/location_split/shared_split_notice.h"
#include "app/widgets/texts.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using korvel::testing::backend::RouteFault;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using toolkit::l10n::Args;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The service whose card is shown; kOther is a second service of the account that can be an entry
// or an exit.
const std::string kService = "1001";
const std::string kOther = "1002";

// Holds one screen at a time with the section on it, and the steps the tests share: open a
// service's card, wait, tap, save or leave the editor, and read what the backend received.
class LocationSplitSectionTlsTest : public testing::SignedInTlsTest {
 protected:
  void TearDown() override {
    if (screen) {
      // Replacing the tree unmounts the section before the screen goes, so its state is disposed
      // while the loop still runs.
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      // Requests still out answer to the screen's loop: they end before it goes.
      if (active) MyAPI::_http().close(true);
      screen->tester().idle();
    }
    if (active) server->clearFaults();
    // The watch is one instance for the whole process; a configuration adopted by a save here
    // would otherwise reach the next test.
    SplitMissingExitsWatch::instance().adoptConfig(std::nullopt);
    screen.reset();
    // Comes last because the steps above still use the server and the connection of the base
    // class.
    SignedInTlsTest::TearDown();
  }

  // The account's split as the backend keeps it, saved through the app's own request.
  void backendSplit(json::Json config) {
    // The currency check always answers true, so a change of account in a test cannot make this
    // setup step drop its request.
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    (void)wait(locationSplitRequest("", scope, [] { return true; }, {.body = std::move(config), .method = std::string("PUT")}));
  }
  // What the last save sent to the backend (the app's own calls wait for no screen).
  json::Json lastSaved() {
    // Walks all requests and keeps the last match; the value stays an empty json when nothing was
    // saved.
    json::Json body;
    for (const auto& request : server->requests()) {
      if (request.method == "PUT" && request.route == "/split-tunneling") body = json::parse(request.body).value();
    }
    return body;
  }
  // The split flag of a service in the backend's list (a list the backend has not refreshed).
  void listedWithSplitFlag(const std::string& id, bool on) {
    // Writes the flag straight into the backend's state, past the split itself, so the two can
    // disagree. The lock is held across the write, and the next read of the list sees the flag.
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    (*state.service(lock, id))["split_tunneling"] = on;
  }
  // Reads the list over the network on each call, so flags changed before it count. A failed read
  // is taken as an empty list and ends in the same failure as an unknown id.
  ActiveServicePtr listed(const std::string& id) {
    const DataOrFailure<ActiveServiceList> list = wait(getActiveServices({.includeFree = false}));
    for (const ActiveServicePtr& s : list.data().value_or(ActiveServiceList{})) {
      if (s->id() == id) return s;
    }
    ADD_FAILURE() << "no " << id;
    return nullptr;
  }

  // Lets running requests finish first, then unmounts the section, runs what that left in the loop
  // and drops the screen. Does nothing without a screen.
  void close() {
    if (!screen) return;
    settleQuiet();
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen->tester().idle();
    screen.reset();
  }
  // Replaces the current screen and reads the service anew, which is how a changed split flag
  // reaches the section. The counters are not reset: changes and results add up over several calls
  // in one test.
  void open(const std::string& id, const ScreenLook& look = {"en", 1}, bool withNotices = false) {
    close();
    ui::WidgetList children{LocationSplitSection::create({
        .service = listed(id),
        .onChanged = [this] { ++changes; },
        .onResult = [this](ServiceSettingsResult r) { results.push_back(r); },
    })};
    // One notice without an owner under its default key and one with an owner under a key of its
    // own, so the two do not clash in the column.
    if (withNotices) {
      children.push_back(ui::SizedBox::create({.height = 16}));
      children.push_back(SharedSplitNotice::create({}));
      children.push_back(ui::SizedBox::create({.height = 16}));
      children.push_back(SharedSplitNotice::create({.key = key("owned-notice"), .owner = "anna@example.org"}));
    }
    screen = std::make_unique<AppScreen>(look, ui::Size{400, withNotices ? 620.0 : 420.0});
    // The "home" key gives the direct opener's test an element to start from.
    screen->show(ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                      .child = ui::Column::create({.key = key("home"), .children = std::move(children)})}));
    settleQuiet();
  }

  // Waits for something the network has to bring: the limit is real time, while each round moves
  // the screen's virtual clock by 16 ms. Answers false when the limit passes first, so callers
  // assert on it.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return pumpUntil(done, limit, [this] {
      screen->tester().pump(16ms);
      screen->tester().idle();
    });
  }
  // The network answers what is in flight; page transitions finish.
  void settleQuiet() {
    // The condition never holds, so this always spends its full 400 ms; use settle where there is
    // something definite to wait for.
    pumpUntil([] { return false; }, 400ms, [this] {
      screen->tester().pump(16ms);
      screen->tester().idle();
    });
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).exists(); }
  // What the backend received and the editor showed, for a failure's message.
  std::string seen() {
    // Streamed into an assertion, so it is put together only when that assertion fails.
    std::string text;
    for (const auto& r : server->requests()) {
      // Health requests are left out to keep the message readable.
      if (r.route != "/health") text += r.method + " " + r.route + "\n";
    }
    if (editorShown()) {
      text += "key: " + screen->tester().state<LocationSplitPageState>(find::byType<LocationSplitPage>()).errorKey + "\n";
    }
    for (const auto& r : server->requests()) {
      if (r.method == "PUT") text += "sent: " + r.body + "\n";
    }
    if (shows(LocationSplitPage::kErrorKey)) {
      text += "error: " + screen->tester().widget<BodySimpleText>(find::byKey(key(LocationSplitPage::kErrorKey))).props.text;
    }
    return text;
  }
  bool editorShown() { return find::byType<LocationSplitPage>().exists(); }
  // Refers to the props of the mounted page: wait for editorShown first, and do not keep the
  // reference past the editor's closing.
  const LocationSplitPageProps& editor() {
    return screen->tester().widget<LocationSplitPage>(find::byType<LocationSplitPage>()).props;
  }
  // Reads the value the switch was last built with, so a change shows here only after a pump.
  bool switchOn() {
    return screen->tester().widget<ui::Switch>(find::byKey(key(LocationSplitSection::kToggleKey))).props.value;
  }
  // Pumps one frame to draw the direct effect of the tap; what comes over the network needs settle
  // afterwards.
  void tap(const std::string& k) {
    screen->tester().tap(find::byKey(key(k)));
    screen->tester().pump();
  }
  void flipSwitch() { tap(LocationSplitSection::kToggleKey); }
  // The editor's route has finished coming in before its buttons take taps.
  void saveInEditor() {
    settleQuiet();
    // A split switched on for the first time wants the destination of other traffic chosen.
    LocationSplitPageState& page = screen->tester().state<LocationSplitPageState>(find::byType<LocationSplitPage>());
    // Set inside rebuild so that the page is drawn again with the choice before the save button is
    // tapped. A destination chosen earlier is kept.
    if (page.c.others.empty()) page.rebuild([&] { page.c.others = "direct"; });
    screen->tester().pump();
    tap(LocationSplitPage::kSaveKey);
    // A failed ASSERT leaves this helper but not the test that called it, so the test's later
    // checks still run.
    ASSERT_TRUE(settle([&] { return !editorShown(); })) << seen();
    settleQuiet();
  }
  void leaveEditor() {
    settleQuiet();
    // Pops the route without a result, which the section has to take as nothing saved.
    ui::Navigator::of(screen->tester().element(find::byType<LocationSplitPage>())).pop();
    screen->tester().pump();
    ASSERT_TRUE(settle([&] { return !editorShown(); }));
    settleQuiet();
  }
  // Looks for the bar inside the card alone, so a progress bar elsewhere on the screen does not
  // count.
  bool busy() { return find::descendant(find::byKey(key(LocationSplitSection::kCardKey)),
                                         find::byType<ui::LinearProgressIndicator>()).exists(); }
  std::string tr(const std::string& k, const Args& args = {}) { return screen->texts()->tr(k, args); }
  std::string errorShown() {
    // The key ends in the number of the edit that set the error, which a test does not know, so
    // the numbers 0 to 19 are tried in turn. No match gives an empty string.
    for (int generation = 0; generation < 20; ++generation) {
      const std::string k = LocationSplitSection::kErrorKeyPrefix + std::to_string(generation);
      if (shows(k)) return screen->tester().widget<BodySimpleText>(find::byKey(key(k))).props.text;
    }
    return "";
  }

  // The editor saves inside the tunnel controller's apply attempt: a controller of its own.
  testing::ScopedConnectionState controller;
  // Declared after the controller, so it would be destroyed before it even if TearDown had not
  // dropped it.
  std::unique_ptr<AppScreen> screen;
  // Counts the calls of onChanged; the tests use it to tell a save from a mere visit to the
  // editor.
  int changes = 0;
  std::vector<ServiceSettingsResult> results;
};

// Goes through three visits to the editor: switched on and saved, switched off and left, switched
// off and saved. The switch and the change count must move with the first and the third and stay
// put after the second.
TEST_F(LocationSplitSectionTlsTest, OnAndOffAreSavedThroughTheEditorAndTheSwitchFollowsOnlyWhatWasSaved) {
  open(kService);
  EXPECT_FALSE(switchOn());
  EXPECT_TRUE(find::text(tr("location_split_summary")).exists()) << "no scheme yet";
  EXPECT_FALSE(shows(SplitSchemeLines::kLinesKey));

  flipSwitch();
  ASSERT_TRUE(settle([&] { return editorShown(); }));
  EXPECT_FALSE(switchOn()) << "flipping alone changes nothing";
  EXPECT_EQ(editor().config.entryServiceId, kService) << "opened with this service as the entry";
  // The edited entry and the saved one are handed over separately: here the new entry is 1001
  // while the saved one is still empty.
  EXPECT_EQ(editor().savedEntryServiceId, "");
  EXPECT_EQ(editor().settingsServiceId, kService);
  EXPECT_EQ(editor().presetLibrary.size(), 2u);
  EXPECT_EQ(editor().services.size(), 4u);
  // The limit is written out as 65 seconds, so a change of kApplyLimit has to be made here as
  // well.
  EXPECT_EQ(editor().applyLimit, std::chrono::seconds(65));
  saveInEditor();
  ASSERT_TRUE(settle([&] { return shows(SplitSchemeLines::kLinesKey); }));
  EXPECT_EQ(lastSaved()["entry_service_id"], kService);
  EXPECT_TRUE(switchOn());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(find::text(tr("split_exit_rest_full", Args::positional({tr("split_exit_direct")}))).exists());
  EXPECT_FALSE(find::text(tr("location_split_summary")).exists()) << "the scheme replaces the summary";
  // The save also hands the new configuration to the watch, which looks for exits that are gone.
  ASSERT_TRUE(SplitMissingExitsWatch::instance().adoptedConfig());
  EXPECT_EQ(SplitMissingExitsWatch::instance().adoptedConfig()->entryServiceId, kService);

  // Off, then left without saving: nothing changes and nobody is told.
  flipSwitch();
  ASSERT_TRUE(settle([&] { return editorShown(); }));
  EXPECT_EQ(editor().config.entryServiceId, "");
  // Switching off clears the edited entry but keeps the saved one, the reverse of switching on.
  EXPECT_EQ(editor().savedEntryServiceId, kService);
  leaveEditor();
  EXPECT_TRUE(switchOn());
  EXPECT_EQ(changes, 1);

  flipSwitch();
  ASSERT_TRUE(settle([&] { return editorShown(); }));
  saveInEditor();
  // The switch follows the save with a delay, so it is waited for and not read at once.
  ASSERT_TRUE(settle([&] { return !switchOn(); }));
  EXPECT_EQ(lastSaved()["entry_service_id"], "") << "a split without entry is sent with an empty entry";
  EXPECT_EQ(changes, 2);
  ASSERT_TRUE(settle([&] { return !shows(SplitSchemeLines::kLinesKey); }));
  EXPECT_TRUE(results.empty());
}

// Covers a flag and a split that disagree: clearing or setting the entry must depend on whose
// entry is saved, not on the switch alone.
TEST_F(LocationSplitSectionTlsTest, TheEditorOpensUnchangedUnlessSwitchingOnAndHandsOnItsNestedResults) {
  // The split enters through the other service, while the (stale) list still flags this one.
  backendSplit({{"entry_service_id", kOther}, {"others", "direct"}, {"rules", json::Json::array()}});
  listedWithSplitFlag(kService, true);
  open(kService);
  EXPECT_TRUE(switchOn()) << "taken from the service's flag";
  EXPECT_FALSE(shows(SplitSchemeLines::kLinesKey)) << "the split is the other service's";

  // The cases can share one screen because each leaves the editor without saving, so the next
  // starts from the same split.
  struct Case {
    std::string name;
    std::function<void()> start;
    std::string entry;
  } cases[] = {
      {"switching off leaves another service's entry", [this] { flipSwitch(); }, kOther},
      {"a tap on an enabled row opens it unchanged", [this] { tap(LocationSplitSection::kRowKey); }, kOther},
      {"the routes button acts like the row", [this] { tap(LocationSplitSection::kOpenRoutesKey); }, kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    ASSERT_TRUE(settle([&] { return editorShown(); }));
    EXPECT_EQ(editor().config.entryServiceId, c.entry);
    EXPECT_EQ(editor().savedEntryServiceId, kOther);
    leaveEditor();
  }

  // A settings page the editor opened for an exit answers through the section's callback.
  listedWithSplitFlag(kService, false);
  // The section keeps the service it was given, so it is opened again to show the cleared flag.
  open(kService);
  EXPECT_FALSE(switchOn());
  tap(LocationSplitSection::kRowKey);
  ASSERT_TRUE(settle([&] { return editorShown(); }));
  EXPECT_EQ(editor().config.entryServiceId, kService) << "a tap on a disabled row switches on";
  ASSERT_TRUE(editor().onServiceSettingsClosed);
  // Calls the callback as the editor would after a nested settings page; the result must reach the
  // section's own callback before the editor closes.
  editor().onServiceSettingsClosed(ServiceSettingsChange::locationChanged);
  leaveEditor();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], ServiceSettingsChange::locationChanged);
  // None of the four visits saved anything, and a nested result does not count as a change of the
  // split.
  EXPECT_EQ(changes, 0);
}

TEST_F(LocationSplitSectionTlsTest, TheRowIsTitledInTheAppsLanguage) {
  open(kService, {"ar", 1});
  EXPECT_TRUE(find::text(tr("split_tunneling")).exists()) << "the Arabic name of the feature";
  // The check above compares the section with the same texts it reads and would hold for an
  // untranslated title too; this one rules out English.
  EXPECT_FALSE(find::text("Split tunneling").exists());
}

TEST_F(LocationSplitSectionTlsTest, AFailedEditShowsItsTextUntilAnotherAccountSignsIn) {
  open(kService);
  // Refuses one read of the split with a message of its own, so the text found in the card can be
  // traced back to this answer.
  server->setFault("GET", "/split-tunneling",
                   RouteFault{.status = 503, .refusalCode = "split_down", .refusalMessage = "Routing is down", .times = 1});
  flipSwitch();
  // Waits for the end of busy too, so the checks below see the finished edit.
  ASSERT_TRUE(settle([&] { return !errorShown().empty() && !busy(); }));
  EXPECT_EQ(errorShown(), "Routing is down");
  EXPECT_FALSE(editorShown());
  EXPECT_FALSE(switchOn());

  // The new token belongs to account 2002. One pump has to be enough: the error goes with the
  // account and waits for no answer.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  screen->tester().pump();
  EXPECT_EQ(errorShown(), "") << "the error belonged to the other account";
}

TEST_F(LocationSplitSectionTlsTest, AnAccountChangeDuringAnEditEndsItAtOnceAndDropsItsLateAnswer) {
  open(kService);
  // The 600 ms keep the read of the split unanswered long enough for the account to change in the
  // middle of the edit.
  server->setFault("GET", "/split-tunneling", RouteFault{.delay = 600ms, .times = 1});
  flipSwitch();
  ASSERT_TRUE(settle([&] { return busy(); }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  screen->tester().pump();
  EXPECT_FALSE(busy()) << "busy ends with the account";
  // Makes sure that the request did reach the backend; without it the checks for silence would
  // prove nothing.
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", "/split-tunneling") == 1; }));
  // Pumps for 900 ms, longer than the 600 ms delay, so the late answer has arrived by the time of
  // the checks.
  pumpUntil([] { return false; }, 900ms, [this] {
    screen->tester().pump(16ms);
    screen->tester().idle();
  });
  EXPECT_FALSE(editorShown()) << "the late answer opens nothing";
  EXPECT_EQ(errorShown(), "");
}

// Follows the opener from its call to the saved configuration, then repeats it with a failing
// read.
TEST_F(LocationSplitSectionTlsTest, TheDirectOpenerLoadsEverythingAndAnswersWhatTheEditorSaved) {
  open(kService);
  // Looks the element up on each call, so the second opener starts from the tree as it is then.
  const auto context = [this]() -> ui::BuildContext& { return screen->tester().element(find::byKey(key("home"))); };
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  std::vector<ServiceSettingsResult> nested;
  // Not waited for here: it becomes ready only when the editor closes, and the test itself has to
  // pump the screen and save for that.
  toolkit::async::Future<std::optional<LocationSplitConfig>> opened =
      openLocationSplitRoutes(context(), scope.currencyTest(), [&](ServiceSettingsResult r) { nested.push_back(r); },
                              scope)
          .future();
  ASSERT_TRUE(settle([&] { return editorShown(); }));
  // The opener sets no entry and names no settings service, unlike the section, which passes 1001
  // for both when switching on.
  EXPECT_EQ(editor().config.entryServiceId, "");
  EXPECT_FALSE(editor().settingsServiceId);
  EXPECT_EQ(editor().presetLibrary.size(), 2u);
  editor().onServiceSettingsClosed(ServiceSettingsChange::rebuild);
  saveInEditor();
  ASSERT_TRUE(settle([&] { return opened.isReady(); }));
  ASSERT_TRUE(opened.value());
  EXPECT_EQ(opened.value()->others, "direct");
  ASSERT_EQ(nested.size(), 1u);

  // A failed services read reaches the caller as its error.
  server->setFault("GET", "/services/active", RouteFault{.status = 503, .times = -1});
  // No editor opens on this path, so an empty callback will do.
  toolkit::async::Future<std::optional<LocationSplitConfig>> failing =
      openLocationSplitRoutes(context(), scope.currencyTest(), {}, scope).future();
  ASSERT_TRUE(settle([&] { return failing.isReady(); }));
  EXPECT_TRUE(failing.hasError());
  EXPECT_FALSE(editorShown());
}

// Takes both states of the card in every look, the second together with the two notices.
TEST_F(LocationSplitSectionTlsTest, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    close();
    // One rule leaves through the other service and one directly, so the picture holds both kinds
    // of exit above the line for the rest.
    backendSplit({{"entry_service_id", kService},
                  {"others", "direct"},
                  {"rules", json::Json::array({json::Json{{"preset_id", "streaming"}, {"destination", kOther}},
                                               json::Json{{"preset_id", "gone"}, {"destination", "direct"}}})}});
    open(kService, look);
    ASSERT_TRUE(settle([&] { return shows(SplitSchemeLines::kLinesKey); }));
    // Pictures that load late would otherwise be absent from the screenshot.
    screen->waitForImages();
    screen->screenshot("location_split_section_on");
    screen->expectCleanAssets();
    close();

    // A null entry takes the split away from the service again; without this the second picture
    // would show the scheme set above.
    backendSplit({{"entry_service_id", nullptr}, {"others", "direct"}, {"rules", json::Json::array()}});
    open(kService, look, true);
    screen->waitForImages();
    screen->screenshot("location_split_section_off");
    screen->expectCleanAssets();
    close();
  }
}

}  // namespace
}  // namespace korvel::app
