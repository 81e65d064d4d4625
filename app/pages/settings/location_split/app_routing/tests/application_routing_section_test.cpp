// The application routing section of the location split page: where the listed programs go in
// the allowlist mode, the two mode cards with and without presets, the hand-over to the
// preset editor and what its result changes, a preset's destination field and its deletion,
// with the events they record.

#include "app/pages/settings/location_split/app_routing/application_routing_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/settings/app_route_preset_editor/app_route_preset_card.h"
#include "app/pages/settings/app_route_preset_editor/app_route_preset_editor_page.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/pages/settings/location_split/view/tests/location_split_page_fixture.h"
#include "app/services/installed_apps/installed_apps.h"
#include "lib/log/capture.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;
using location_split_testing::keyed;
using location_split_testing::LocationSplitPageFixture;
using location_split_testing::serviceOf;
using korvel::testing::fakes::Reply;
using korvel::testing::fakes::ScriptedChannel;

// The path as the runner reports it, in mixed case; the constant below is its lower-case form,
// which the editor's item keys and a preset's stored programs use. A test that looks up or
// compares programs needs the lower-case one.
const char* kProgram = "C:\\Program Files\\Browser\\browser.exe";
const char* kProgramKey = "c:\\program files\\browser\\browser.exe";

// Builds a preset named "Preset " plus its id, a name the editor's "also in Preset app:2" note is
// later matched against. Without `keys` it holds one program that is not the browser.
AppRoutePreset presetTo(const std::string& id, const std::string& destination, std::vector<std::string> keys = {"c:\\a.exe"}) {
  return AppRoutePreset(id, "Preset " + id, std::move(keys), destination);
}

// Keeps the order of the page's preset list, so comparing the result checks positions as well as
// values.
std::vector<std::string> destinationsOf(const LocationSplitPageState& page) {
  std::vector<std::string> out;
  for (const AppRoutePreset& preset : page.appPresets) out.push_back(preset.destination());
  return out;
}

// Only lines that start with the event name count, so other log output during a test cannot
// disturb the expected number of events.
std::vector<std::string> splitEvents(const log::ScopedLogCapture& logs) {
  std::vector<std::string> out;
  for (const log::Line& line : logs.lines()) {
    if (line.text.starts_with("split_rule_changed")) out.push_back(line.text);
  }
  return out;
}

// Table test of the order in which appAllowlistDestination tries its candidates. Each row isolates
// one step by making the earlier ones fail.
TEST(AppAllowlistDestinationTest, FollowsTheEntryAndTheOffersOfOtherExits) {
  // Each entry serves a step: 101 names 103 as its pair, 102 has a flag with spaces around it and
  // must still count as Russian, 104 is a guest seat and so never a valid result, and 105 has no
  // flag but is marked as a Russian entry.
  const ActiveServiceList services = {
      serviceOf(R"({"id":"101","location":"Amsterdam, NL","flag":"nl","paired_exit_service_id":103})"),
      serviceOf(R"({"id":"102","location":"Moscow, RU","flag":" ru "})"),
      serviceOf(R"({"id":"103","location":"Berlin, DE","flag":"de"})"),
      serviceOf(R"({"id":"104","location":"Paris, FR","flag":"fr","access":"guest"})"),
      serviceOf(R"({"id":"105","location":"Kazan, RU","is_ru_auto_pair_entry":true})")};
  struct Case {
    const char* name;
    std::string config;
    ActiveServiceList services;
    std::string expected;
  };
  // Holds two foreign services, 103 and the guest seat 104. Only 103 is owned, so the rule for a
  // single owned service abroad still applies and gives 103.
  const ActiveServiceList ruAndOne = {services[1], services[2], services[3]};
  // Two owned services abroad, 103 and 106, leave no single choice, so the result falls back to
  // the entry, 102.
  const ActiveServiceList ruAndTwo = {services[1], services[2], serviceOf(R"({"id":"106","flag":"fi"})")};
  // An "app_destinations" list in the configuration, even an empty one, is what offers other
  // exits; the third row leaves it out and gets the entry 101 although `others` names 103. In the
  // rule row, "direct" is passed over, then the guest seat 104, and the third rule's 101 is taken.
  const std::vector<Case> cases = {
      {"no entry", R"({"entry_service_id":null,"others":"direct"})", services, ""},
      {"a guest seat is no owned entry", R"({"entry_service_id":"104","others":"direct"})", services, ""},
      {"no other exits offered: the entry", R"({"entry_service_id":"101","others":"103"})", services, "101"},
      {"the entry's paired exit", R"({"entry_service_id":"101","others":"102","app_destinations":[]})", services, "103"},
      {"others naming another owned service",
       R"({"entry_service_id":"103","others":"102","app_destinations":[]})", services, "102"},
      {"the first rule exit", R"({"entry_service_id":"103","others":"direct","app_destinations":[],
          "rules":[{"preset_id":"a","destination":"direct"},{"preset_id":"b","destination":"104"},
                   {"preset_id":"c","destination":"101"}]})",
       services, "101"},
      {"a Russian entry with one owned service abroad", R"({"entry_service_id":"102","others":"direct","app_destinations":[]})",
       ruAndOne, "103"},
      {"a Russian entry with two abroad", R"({"entry_service_id":"102","others":"direct","app_destinations":[]})", ruAndTwo,
       "102"},
  };
  // A fresh page per row keeps state from leaking between cases, and the trace puts the row's name
  // into a failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitPageFixture page({.config = c.config, .services = c.services});
    EXPECT_EQ(appAllowlistDestination(page.state()), c.expected);
  }
}

// The page with the process's installed-programs list answered by a fake runner channel.
class ApplicationRoutingSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  // The installed list was given a bare pointer to `ends.second`. A destructor's body runs before
  // the members are destroyed, so the pointer is withdrawn while the messenger still exists.
  ~ApplicationRoutingSectionTest() override { AndroidInstalledApps::install(nullptr); }

  // Must be the first call of a test, since state() and the helpers dereference `page`. The page
  // comes before the channel because the messenger pair runs on the page tester's executor.
  void open(location_split_testing::PageSetup setup) {
    page = std::make_unique<LocationSplitPageFixture>(std::move(setup));
    // The first end carries the scripted answers, the second is handed to the installed-programs
    // service, so its calls reach the script.
    ends = channels::BinaryMessenger::linkedPair(page->tester().executor());
    runner = std::make_unique<ScriptedChannel>(AndroidInstalledApps::kChannel, *ends.first);
    // The list holds a single program, the browser, under its mixed-case path; this is the item
    // pickAndFinish later taps.
    runner->setDefault("getLaunchableApps",
                       Reply::value(channels::EncodableList{channels::EncodableMap{
                           {channels::EncodableValue("packageName"), channels::EncodableValue(kProgram)},
                           {channels::EncodableValue("label"), channels::EncodableValue("Browser")}}}));
    // An empty value stands for a program without an icon, so the cards do not depend on image
    // data.
    runner->setDefault("getAppIcon", Reply::value(channels::EncodableValue()));
    AndroidInstalledApps::install(ends.second.get());
  }
  LocationSplitPageState& state() { return page->state(); }
  // Puts presets straight into the page state instead of the configuration. Settling afterwards
  // makes sure that their cards are laid out before a test taps them.
  void withPresets(std::vector<AppRoutePreset> presets) {
    state().rebuild([&] { state().appPresets = std::move(presets); });
    page->settle();
  }
  // Picks the browser in the editor and presses done.
  void pickAndFinish() {
    ASSERT_TRUE(page->exists(AppRoutePresetEditorPage::kDoneKey)) << "the editor is open";
    // An item's key is the prefix followed by the lower-case path; the mixed-case path from the
    // runner would find nothing.
    page->tap(std::string(AppRoutePresetEditorPage::kItemKeyPrefix) + kProgramKey);
    page->tap(AppRoutePresetEditorPage::kDoneKey);
  }

  // Declaration order matters here. Members are destroyed in reverse, so the scripted channel goes
  // before the messenger it was built on, and both go before the page whose executor they use.
  std::unique_ptr<LocationSplitPageFixture> page;
  std::pair<std::unique_ptr<channels::BinaryMessenger>, std::unique_ptr<channels::BinaryMessenger>> ends;
  std::unique_ptr<ScriptedChannel> runner;
};

TEST_F(ApplicationRoutingSectionTest, TheBypassCardSendsEveryPresetDirectAndOthersThroughTheVpn) {
  open({.config = R"({"entry_service_id":"101","others":"direct","app_destinations":[]})"});
  // One named exit, one unchosen and one "vpn": none is "direct", so the page starts outside
  // bypass mode and each kind of value has to be overwritten.
  withPresets({presetTo("app:1", "103"), presetTo("app:2", ""), presetTo("app:3", "vpn")});
  EXPECT_FALSE(appPresetsInBypassMode(state()));
  page->tap(kSplitAppModeBypassKey);
  EXPECT_EQ(destinationsOf(state()), (std::vector<std::string>{"direct", "direct", "direct"}));
  EXPECT_EQ(state().c.others, "101") << "the default VPN destination";
  EXPECT_TRUE(state().othersExplicit);
  EXPECT_TRUE(appPresetsInBypassMode(state()));
}

TEST_F(ApplicationRoutingSectionTest, TheAllowlistCardSendsOthersDirectEvenWhenItWas) {
  open({.config = R"({"entry_service_id":"101","others":"103","app_destinations":[]})"});
  // Mixes a "direct" and an unchosen destination, either of which keeps the page out of allowlist
  // mode before the tap.
  withPresets({presetTo("app:1", "direct"), presetTo("app:2", "")});
  page->tap(kSplitAppModeAllowlistKey);
  // The 103 comes from the old value of `others`, so the destination has to be worked out before
  // `others` becomes "direct". In the opposite order the programs would get the entry, 101, as in
  // the second round below.
  EXPECT_EQ(destinationsOf(state()), (std::vector<std::string>{"103", "103"})) << "others named another exit";
  EXPECT_EQ(state().c.others, "direct");
  EXPECT_TRUE(state().othersExplicit);
  EXPECT_TRUE(appPresetsInAllowlistMode(state()));
  // Again, with others already direct: the programs go through the entry, others stays direct
  // and counts as chosen.
  state().rebuild([&] { state().othersExplicit = false; });
  page->tap(kSplitAppModeAllowlistKey);
  EXPECT_EQ(destinationsOf(state()), (std::vector<std::string>{"101", "101"}));
  EXPECT_EQ(state().c.others, "direct");
  EXPECT_TRUE(state().othersExplicit);
}

TEST_F(ApplicationRoutingSectionTest, AModeCardWithoutPresetsOpensTheEditorInThatMode) {
  // The configuration has no "app_destinations" and the page no presets, so the tap has nothing to
  // switch and goes to the editor instead. The saved entry matters for the last check on
  // `othersExplicit`.
  open({.config = R"({"entry_service_id":"101","others":"direct"})", .savedEntryServiceId = "101"});
  log::ScopedLogCapture logs;
  page->tap(kSplitAppModeAllowlistKey);
  pickAndFinish();
  // Stops the test before the index below would read from an empty list.
  ASSERT_EQ(state().appPresets.size(), 1u);
  const AppRoutePreset& made = state().appPresets[0];
  EXPECT_EQ(made.packages(), std::vector<std::string>{kProgramKey});
  EXPECT_EQ(made.destination(), "101") << "the allowlist destination: the entry, no other exits offered";
  // The rest of the id is made when the preset is created, so only its prefix can be checked.
  EXPECT_TRUE(made.id().starts_with("app:"));
  EXPECT_EQ(state().c.others, "direct");
  EXPECT_FALSE(state().othersExplicit) << "others was direct already with an entry from the backend";
  const std::vector<std::string> events = splitEvents(logs);
  ASSERT_EQ(events.size(), 1u);
  // Matches part of the line, which leaves the event free to carry further fields; the number of
  // programs is checked on its own.
  EXPECT_NE(events[0].find("action=app_preset_created editor=split service_id=101 target_type=apps"), std::string::npos)
      << events[0];
  EXPECT_NE(events[0].find("count=1"), std::string::npos) << events[0];
}

TEST_F(ApplicationRoutingSectionTest, EditingAPresetReplacesItAndMovesOthers) {
  open({.config = R"({"entry_service_id":"101","others":"direct","app_destinations":[]})", .savedEntryServiceId = ""});
  // The edited preset starts with c:\a.exe and goes to 103, while the second already holds the
  // browser. That sets up both the change of mode and the overlap note.
  withPresets({presetTo("app:1", "103"), presetTo("app:2", "direct", {kProgramKey})});
  // Capturing starts after the presets are in place, so the events counted below come from the
  // edit alone.
  log::ScopedLogCapture logs;
  page->tap(std::string(AppRoutePresetCard::kEditKeyPrefix) + "app:1");
  page->tap(AppRoutePresetEditorPage::kBypassKey);
  // The browser is held by the other preset: picked all the same, with a note.
  EXPECT_FALSE(page->tester().elements(location_split_testing::find::text("also in Preset app:2", true)).empty());
  pickAndFinish();
  ASSERT_EQ(state().appPresets.size(), 2u);
  // The edited preset keeps its id and its first place in the list; an edit must not append a
  // copy.
  EXPECT_EQ(state().appPresets[0].id(), "app:1");
  EXPECT_EQ(state().appPresets[0].destination(), "direct");
  // The browser is added after the program the preset had, which also gives the event its count of
  // 2.
  EXPECT_EQ(state().appPresets[0].packages(), (std::vector<std::string>{"c:\\a.exe", kProgramKey}));
  EXPECT_EQ(state().c.others, "101") << "bypass: others to the default VPN destination";
  EXPECT_TRUE(state().othersExplicit);
  const std::vector<std::string> events = splitEvents(logs);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("action=app_preset_updated"), std::string::npos) << events[0];
  EXPECT_NE(events[0].find("count=2"), std::string::npos) << events[0];
}

TEST_F(ApplicationRoutingSectionTest, AnEditorLeftWithBackChangesNothing) {
  open({.config = R"({"entry_service_id":"101","others":"103"})"});
  log::ScopedLogCapture logs;
  page->tap(kSplitAppHeroChooseKey);
  ASSERT_TRUE(page->exists(AppRoutePresetEditorPage::kDoneKey));
  // Leaves the editor without a result, using the done button's element because it lies inside the
  // editor's route. Pressing the button itself would finish the edit.
  MyNavigator::pop(page->tester().element(location_split_testing::find::byKey(keyed(AppRoutePresetEditorPage::kDoneKey))));
  page->settle();
  EXPECT_TRUE(state().appPresets.empty());
  EXPECT_EQ(state().c.others, "103");
  EXPECT_TRUE(splitEvents(logs).empty());
}

TEST_F(ApplicationRoutingSectionTest, APresetsDestinationAndDeletion) {
  open({.config = R"({"entry_service_id":"101","others":"101","app_destinations":[]})"});
  withPresets({presetTo("app:1", ""), presetTo("app:2", "direct", {"c:\\x.exe", "c:\\y.exe"})});
  log::ScopedLogCapture logs;
  // The event records the kind of destination, "service", and the entry 101 as its service id; the
  // picked 103 shows only in the page state.
  page->pick(std::string(kAppPresetDestinationKeyPrefix) + "app:1", "103");
  EXPECT_EQ(destinationsOf(state()), (std::vector<std::string>{"103", "direct"}));
  // This preset holds two programs, and the deletion event's count=2 refers to them, not to the
  // presets, of which one remains.
  page->tap(std::string(AppRoutePresetCard::kDeleteKeyPrefix) + "app:2");
  ASSERT_EQ(state().appPresets.size(), 1u);
  const std::vector<std::string> events = splitEvents(logs);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].find("action=destination_picked editor=split service_id=101 target_type=apps destination=service"),
            std::string::npos)
      << events[0];
  EXPECT_NE(events[1].find("action=app_preset_deleted editor=split target_type=apps count=2"), std::string::npos)
      << events[1];
}

TEST_F(ApplicationRoutingSectionTest, NothingWorksWhileThePageSaves) {
  open({.config = R"({"entry_service_id":"101","others":"101"})"});
  withPresets({presetTo("app:1", "103")});
  // Set through rebuild so that the controls are built again in their disabled form; a bare
  // assignment would leave the old, active ones on screen.
  state().rebuild([&] { state().saving = true; });
  // The save's progress turns: frames go on, so no settling here.
  auto tapNow = [&](const std::string& key) {
    page->ensureVisible(key);
    page->tester().tap(location_split_testing::find::byKey(keyed(key)));
    page->tester().pump(std::chrono::milliseconds(500));
  };
  // Gives the page a frame with saving switched on before the first tap.
  page->tester().pump(std::chrono::milliseconds(100));
  tapNow(kSplitAppModeBypassKey);
  tapNow(std::string(AppRoutePresetCard::kDeleteKeyPrefix) + "app:1");
  tapNow(kSplitAppHeroChooseKey);
  EXPECT_FALSE(page->exists(AppRoutePresetEditorPage::kDoneKey));
  // One comparison covers two taps: 103 shows that the bypass card did nothing, and the entry
  // still being there shows that the deletion did nothing.
  EXPECT_EQ(destinationsOf(state()), std::vector<std::string>{"103"});
}

// Uses no fixture class, so no scripted channel is installed for these pages.
TEST(ApplicationRoutingSectionScreens, TheSectionInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"103","app_destinations":[]})",
                                   .language = look.language,
                                   .devicePixelRatio = look.devicePixelRatio,
                                   .size = {420, 1000}});
    LocationSplitPageState& state = page.state();
    state.rebuild([&] {
      // Together the two presets cover different card contents: one has two programs, only the
      // first with a label, and goes "direct"; the other has six programs without labels and no
      // destination chosen.
      state.appPresets = {AppRoutePreset("app:1", "Browsers", {"c:\\web\\browser.exe", "c:\\web\\other.exe"}, "direct",
                                         {{"c:\\web\\browser.exe", "Browser"}}),
                          AppRoutePreset("app:2", "Work tools",
                                         {"c:\\1.exe", "c:\\2.exe", "c:\\3.exe", "c:\\4.exe", "c:\\5.exe", "c:\\6.exe"}, "")};
    });
    page.settle();
    // Brings the section into the 1000 high view; the second settle lets the scroll come to rest
    // before the picture.
    page.scrollTo(560);
    page.settle();
    // Images load apart from the frames, so a screenshot taken earlier could lack them.
    page.screen().waitForImages();
    page.screen().screenshot("location_split_app_routing");
    page.screen().expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
