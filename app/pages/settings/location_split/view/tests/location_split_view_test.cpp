// The location split page's screen through the widget tester: which sections show for which
// configuration, and what each control changes in the working configuration (rule cards,
// pickers, the entry and other traffic, custom presets through their page, missing exits, the
// per-device switch, the footer's error and button).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/pages/settings/custom_preset/custom_preset_page.h"
#include "app/pages/settings/location_split/app_routing/application_routing_section.h"
#include "app/pages/settings/location_split/one_click/one_click_presets.h"
#include "app/pages/settings/location_split/view/location_split_keys.h"
#include "app/pages/settings/location_split/view/location_split_view.h"
#include "app/pages/settings/location_split/view/tests/location_split_page_fixture.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/split_exit/split_missing_exit_banner.h"
#include "app/widgets/split_pickers/split_destination_field.h"
#include "app/widgets/split_pickers/split_preset_picker.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/toggles.h"

namespace korvel::app {
namespace {

namespace keys = location_split_keys;
using location_split_testing::configOf;
using location_split_testing::keyed;
using location_split_testing::LocationSplitPageFixture;
using location_split_testing::PageSetup;
using location_split_testing::presetOf;
using location_split_testing::serviceOf;
namespace find = toolkit::ui::find;

std::vector<std::string> ruleIds(const LocationSplitConfig& config) {
  std::vector<std::string> ids;
  for (const TrafficRule& rule : config.rules) ids.push_back(rule.presetId);
  return ids;
}

std::vector<std::string> ruleDestinations(const LocationSplitConfig& config) {
  std::vector<std::string> destinations;
  for (const TrafficRule& rule : config.rules) destinations.push_back(rule.destination);
  return destinations;
}

// Three custom presets with a rule each.
constexpr const char* kThreeRules = R"({"entry_service_id":"101","others":"101",
  "presets":[{"id":"custom:1","name":"One","domains":["one.example"]},
             {"id":"custom:2","name":"Two","domains":["two.example"]},
             {"id":"custom:3","name":"Three","networks":["10.0.0.0/8"]}],
  "rules":[{"preset_id":"custom:1","destination":"direct"},{"preset_id":"custom:2","destination":"103"},
           {"preset_id":"custom:3","destination":"block"}]})";

TEST(LocationSplitViewTest, AStaleOriginShowsOnlyTheTitle) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page;
  ASSERT_TRUE(page.exists(keys::kEntryCard));
  // Another sign-in begins while the page is open.
  (void)MyAPI::beginAuthenticationAttempt();
  page.state().rebuild();
  page.settle();
  EXPECT_FALSE(page.exists(keys::kEntryCard));
  EXPECT_FALSE(page.exists(LocationSplitPage::kSaveKey));
  EXPECT_FALSE(page.exists(keys::kScroll));
  EXPECT_FALSE(page.tester().elements(find::text("Split tunneling")).empty());
}

TEST(LocationSplitViewTest, SectionsFollowTheConfiguration) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::string config;
    ActiveServiceList services;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const ActiveServiceList one = {serviceOf(R"({"id":"101","location":"Amsterdam, NL","flag":"nl"})")};
  const std::vector<Case> cases = {
      {"no rules, no programs",
       R"({"entry_service_id":"101","others":"101"})",
       location_split_testing::standardServices(),
       {keys::kEmptyBox, keys::kQuickPresets, kSplitAppHeroCardKey, keys::kRuDirectCard, keys::kPerDeviceToggle},
       {keys::kOneVpnBox, keys::kCustomLibrary, keys::kBlockedSites, keys::kOthersDirectWarning}},
      {"three rules",
       kThreeRules,
       location_split_testing::standardServices(),
       {keys::kCustomLibrary, keys::kBlockedSites, "rule-custom:1", "rule-custom:3", "library-custom:2"},
       {keys::kEmptyBox, keys::kQuickPresets, kSplitAppHeroCardKey}},
      {"one reachable service", R"({"entry_service_id":"101","others":"101"})", one, {keys::kOneVpnBox}, {}},
      {"other traffic direct behind an entry",
       R"({"entry_service_id":"101","others":"direct"})",
       location_split_testing::standardServices(),
       {keys::kOthersDirectWarning},
       {keys::kDisabledChip}},
      {"no entry", R"({"others":"direct"})", location_split_testing::standardServices(), {keys::kDisabledChip},
       {keys::kOthersDirectWarning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitPageFixture page({.config = c.config, .services = c.services, .size = {420, 6000}});
    for (const char* key : c.shown) EXPECT_TRUE(page.exists(key)) << key;
    for (const char* key : c.hidden) EXPECT_FALSE(page.exists(key)) << key;
  }
}

TEST(LocationSplitViewTest, RuleCardsMoveAndDeleteRules) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = kThreeRules, .size = {420, 6000}});
  auto enabled = [&page](const std::string& key) {
    return static_cast<bool>(page.tester().widget<toolkit::ui::IconButton>(find::byKey(keyed(key))).props.onPressed);
  };
  EXPECT_FALSE(enabled(keys::ruleUp("custom:1")));
  EXPECT_TRUE(enabled(keys::ruleDown("custom:1")));
  EXPECT_TRUE(enabled(keys::ruleUp("custom:3")));
  EXPECT_FALSE(enabled(keys::ruleDown("custom:3")));
  EXPECT_FALSE(page.tester().elements(find::text("01")).empty());

  page.tap(keys::ruleDown("custom:1"));
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"custom:2", "custom:1", "custom:3"}));
  page.tap(keys::ruleUp("custom:3"));
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"custom:2", "custom:3", "custom:1"}));
  page.tap(keys::ruleDelete("custom:3"));
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"custom:2", "custom:1"}));
  // The preset stays in the library.
  EXPECT_EQ(page.state().c.presets.size(), 3u);
  EXPECT_TRUE(page.exists(keys::libraryRow("custom:3")));
  // A single rule has both moves disabled.
  page.tap(keys::ruleDelete("custom:2"));
  EXPECT_FALSE(enabled(keys::ruleUp("custom:1")));
  EXPECT_FALSE(enabled(keys::ruleDown("custom:1")));
}

TEST(LocationSplitViewTest, PickersSetTheRuleTheEntryAndOtherTraffic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = kThreeRules, .size = {420, 6000}});
  page.pick(keys::ruleDestination("custom:1"), "block");
  EXPECT_EQ(ruleDestinations(page.state().c), (std::vector<std::string>{"block", "103", "block"}));
  EXPECT_TRUE(page.screen().logs().containsFragment(
      "split_rule_changed action=destination_picked editor=split service_id=101 target_type=rule destination=block "
      "preset_id=custom"));

  page.pick(keys::kOthersDestination, "direct");
  EXPECT_EQ(page.state().c.others, "direct");
  EXPECT_TRUE(page.state().othersExplicit);
  EXPECT_TRUE(page.exists(keys::kOthersDirectWarning));

  // After the user chose other traffic, a new entry no longer moves it.
  page.pick(LocationSplitPage::kEntryKey, "103");
  EXPECT_EQ(page.state().c.entryServiceId, "103");
  EXPECT_EQ(page.state().c.others, "direct");
}

TEST(LocationSplitViewTest, OtherTrafficFollowsTheEntryUntilChosen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::string entry;
    std::string others;
    bool explicitlyChosen;
    std::string newEntry;
    std::string othersAfter;
  };
  const std::vector<Case> cases = {
      {"from none, direct follows", "", "direct", false, "101", "101"},
      {"from none, unchosen stays", "", "", false, "101", ""},
      {"from A, A follows to B", "101", "101", false, "103", "103"},
      {"from A, another service stays", "101", "102", false, "103", "102"},
      {"from A, direct stays", "101", "direct", false, "103", "direct"},
      {"chosen by the user stays", "", "direct", true, "101", "direct"},
      {"switched off, nothing moves", "101", "101", false, "", "101"},
  };
  LocationSplitPageFixture page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitPageState& state = page.state();
    state.c.entryServiceId = c.entry;
    state.c.others = c.others;
    state.othersExplicit = c.explicitlyChosen;
    state.c.entryServiceId = c.newEntry;
    followEntry(state, c.entry);
    EXPECT_EQ(state.c.others, c.othersAfter);
  }
}

TEST(LocationSplitViewTest, ChoosingAgainClearsEveryMissingExit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"999",
      "presets":[{"id":"custom:1","name":"One","domains":["one.example"]}],
      "rules":[{"preset_id":"custom:1","destination":"999"},{"preset_id":"country:DE","destination":"999"},
               {"preset_id":"country:FR","destination":"103"}]})",
                                 .size = {420, 6000}});
  EXPECT_EQ(missingDestinations(page.state()), (std::set<std::string>{"999"}));
  page.tap(SplitMissingExitBanner::chooseKey());
  EXPECT_EQ(ruleDestinations(page.state().c), (std::vector<std::string>{"", "", "103"}));
  EXPECT_EQ(page.state().c.others, "");
  EXPECT_TRUE(missingDestinations(page.state()).empty());
  EXPECT_FALSE(page.tester().elements(find::byKey(SplitMissingExitBanner::boxKey())).size() > 0);
  EXPECT_TRUE(page.screen().logs().containsFragment(
      "split_rule_changed action=missing_exit_choose editor=split service_id=101 count=1"));
}

TEST(LocationSplitViewTest, AddingARuleOffersOnlyUnusedPresets) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page(
      {.config = R"({"entry_service_id":"101","others":"101",
          "presets":[{"id":"custom:1","name":"One","domains":["one.example"]}],
          "rules":[{"preset_id":"custom:1","destination":"direct"}]})",
       .presetLibrary = {presetOf(R"({"id":"country:DE","name":"Germany","network_count":12})")},
       .size = {420, 6000}});
  page.tap(keys::kAddRule);
  EXPECT_FALSE(page.exists(std::string(SplitPresetPicker::kRowKeyPrefix) + "custom:1"));
  page.tap(std::string(SplitPresetPicker::kRowKeyPrefix) + "country:DE");
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"custom:1", "country:DE"}));
  EXPECT_EQ(page.state().c.rules.back().destination, "");
}

TEST(LocationSplitViewTest, CustomPresetsAreCreatedEditedAndDeletedThroughTheirPage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = kThreeRules, .size = {420, 6000}});
  // Create: the preset and a rule without destination.
  page.tap(keys::kAddCustom);
  page.tester().enterText(find::byKey(keyed(CustomPresetPage::kNameFieldKey)), "Four");
  page.tester().enterText(find::byKey(keyed(CustomPresetPage::kTargetsFieldKey)), "four.example");
  page.tap(CustomPresetPage::kSaveKey);
  ASSERT_EQ(page.state().c.presets.size(), 4u);
  const std::string id = page.state().c.presets.back().id;
  EXPECT_EQ(id.rfind("custom:", 0), 0u);
  EXPECT_EQ(page.state().c.rules.back().presetId, id);
  EXPECT_EQ(page.state().c.rules.back().destination, "");

  // Edit from the rule card: replaced under its id.
  page.tap(keys::editCustom("custom:2"));
  page.tester().enterText(find::byKey(keyed(CustomPresetPage::kNameFieldKey)), "Two renamed");
  page.tap(CustomPresetPage::kSaveKey);
  EXPECT_EQ(page.state().c.presets[1].id, "custom:2");
  EXPECT_EQ(page.state().c.presets[1].name, "Two renamed");

  // Back from the page changes nothing.
  page.tap(keys::libraryRow("custom:1"));
  MyNavigator::pop(page.tester().element(find::byKey(keyed(CustomPresetPage::kSaveKey))));
  page.settle();
  EXPECT_EQ(page.state().c.presets.size(), 4u);

  // Delete from the custom preset page: the preset and its rule go.
  page.tap(keys::libraryRow("custom:1"));
  page.tap(CustomPresetPage::kDeleteKey);
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"custom:2", "custom:3", id}));
  EXPECT_EQ(page.state().c.presets.size(), 3u);
}

TEST(LocationSplitViewTest, DeletingAPresetRemovesEveryRuleOfIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page(
      {.config = R"({"entry_service_id":"101","others":"101",
          "presets":[{"id":"custom:1","name":"One","domains":["one.example"]}],
          "rules":[{"preset_id":"custom:1","destination":"direct"},{"preset_id":"country:DE","destination":"103"},
                   {"preset_id":"custom:1","destination":"103"}]})",
       .size = {420, 6000}});
  page.tap(keys::deletePreset("custom:1"));
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"country:DE"}));
  EXPECT_TRUE(page.state().c.presets.empty());
  EXPECT_FALSE(page.exists(keys::kCustomLibrary));
}

TEST(LocationSplitViewTest, ThePerDeviceSwitchKeepsALocalCopyAndRestoresWhenOff) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = kThreeRules, .size = {420, 6000}});
  page.tap(keys::kPerDeviceToggle);
  EXPECT_TRUE(page.state().perDeviceOnly);
  std::shared_ptr<Preferences> prefs = page.prefs();
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*prefs, ""));
  ASSERT_TRUE(readLocalLocationSplitConfig(*prefs, ""));
  EXPECT_EQ(readLocalLocationSplitConfig(*prefs, "")->rules.size(), 3u);
  // In this mode deleting a preset rewrites the local copy at once.
  page.tap(keys::deletePreset("custom:3"));
  ASSERT_TRUE(readLocalLocationSplitConfig(*page.prefs(), ""));
  EXPECT_EQ(readLocalLocationSplitConfig(*page.prefs(), "")->presets.size(), 2u);
  EXPECT_EQ(readLocalLocationSplitConfig(*page.prefs(), "")->rules.size(), 2u);

  // Local edits, then off: the configuration as the page received it comes back.
  page.tap(keys::ruleDelete("custom:1"));
  page.pick(keys::kOthersDestination, "direct");
  page.tap(keys::kPerDeviceToggle);
  EXPECT_FALSE(page.state().perDeviceOnly);
  EXPECT_EQ(ruleIds(page.state().c), (std::vector<std::string>{"custom:1", "custom:2", "custom:3"}));
  EXPECT_EQ(page.state().c.presets.size(), 3u);
  EXPECT_EQ(page.state().c.others, "101");
  EXPECT_FALSE(isSplitTunnelPerDeviceOnly(*page.prefs(), ""));
}

TEST(LocationSplitViewTest, AChooseRequiredErrorGoesOnceEverythingIsChosen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"101",
      "rules":[{"preset_id":"country:DE","destination":""}]})",
                                 .size = {420, 6000}});
  // The save refuses unchosen destinations.
  page.tap(LocationSplitPage::kSaveKey);
  EXPECT_EQ(page.state().errorKey, LocationSplitPageState::kChooseRequiredKey);
  EXPECT_TRUE(page.state().showMissing);
  EXPECT_TRUE(page.exists(LocationSplitPage::kErrorKey));
  page.pick(keys::ruleDestination("country:DE"), "direct");
  EXPECT_FALSE(page.exists(LocationSplitPage::kErrorKey));
}

TEST(LocationSplitViewTest, TheMainButtonConnectsOnlyAfterAFailedReconnect) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::string errorKey;
    std::optional<std::string> reconnect;
    bool reconnecting;
    const char* label;
  };
  const std::vector<Case> cases = {
      {"plain", LocationSplitPageState::kSaveFailedKey, std::nullopt, false, "Save"},
      {"failed save with a service waiting", LocationSplitPageState::kSaveFailedKey, "101", false, "Save"},
      {"failed reconnect without service", LocationSplitPageState::kReconnectFailedKey, std::nullopt, false, "Save"},
      {"failed reconnect", LocationSplitPageState::kReconnectFailedKey, "101", false, "Connect"},
      {"reconnecting", LocationSplitPageState::kReconnectFailedKey, "101", true, "Reconnecting…"},
  };
  LocationSplitPageFixture page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.state().rebuild([&] {
      page.state().error = "Something failed";
      page.state().errorKey = c.errorKey;
      page.state().reconnectServiceId = c.reconnect;
      page.state().reconnecting = c.reconnecting;
    });
    page.tester().pump();
    const toolkit::ui::Finder button = find::byKey(keyed(LocationSplitPage::kSaveKey));
    EXPECT_FALSE(page.tester().elements(find::descendant(button, find::text(c.label))).empty());
    EXPECT_EQ(static_cast<bool>(page.tester().widget<toolkit::ui::FilledButton>(button).props.onPressed), !c.reconnecting);
  }
}

TEST(LocationSplitViewTest, TheBlockedSitesButtonLeadsThereAndBack) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = kThreeRules, .size = {420, 6000}});
  // The blocked sites page keeps a progress sign turning while it waits for the tunnel's
  // history, so frames are pumped for a fixed time rather than until all is still.
  auto pumpFor = [&page](int ms) {
    for (int i = 0; i < ms / 100; ++i) page.tester().pump(std::chrono::milliseconds(100));
  };
  page.tester().tap(find::byKey(keyed(keys::kBlockedSites)));
  pumpFor(1000);
  ASSERT_TRUE(page.exists(BlockedSitesPage::kEditRulesKey));
  page.tester().tap(find::byKey(keyed(BlockedSitesPage::kEditRulesKey)));
  pumpFor(1000);
  EXPECT_FALSE(page.exists(BlockedSitesPage::kEditRulesKey));
  EXPECT_TRUE(page.exists(keys::kBlockedSites));
}

TEST(LocationSplitViewTest, WhileSavingTheControlsAreDisabled) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.config = kThreeRules, .size = {420, 6000}});
  page.state().rebuild([&] { page.state().saving = true; });
  page.tester().pump();
  EXPECT_FALSE(page.tester().widget<toolkit::ui::FilledButton>(find::byKey(keyed(LocationSplitPage::kSaveKey))).props.onPressed);
  EXPECT_FALSE(page.tester().widget<SplitDestinationField>(find::byKey(keyed(LocationSplitPage::kEntryKey))).props.enabled);
  EXPECT_FALSE(page.tester().widget<toolkit::ui::Switch>(find::byKey(keyed(keys::kPerDeviceToggle))).props.onChanged);
  EXPECT_FALSE(page.tester().widget<toolkit::ui::IconButton>(find::byKey(keyed(keys::deletePreset("custom:1")))).props.onPressed);
  deleteCustomPreset(page.state(), "custom:1");
  EXPECT_EQ(page.state().c.presets.size(), 3u);
  toggleRuDirectPreset(page.state());
  EXPECT_EQ(page.state().c.rules.size(), 3u);
}

TEST(LocationSplitViewTest, WideRuleCardsPutNameAndDestinationSideBySide) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    double width;
    bool sideBySide;
  };
  for (const Case& c : std::vector<Case>{{"narrow", 420, false}, {"wide", 900, true}}) {
    SCOPED_TRACE(c.name);
    LocationSplitPageFixture page({.config = kThreeRules, .size = {c.width, 6000}});
    const toolkit::ui::Rect card = page.tester().getRect(find::byKey(keyed(keys::ruleCard("custom:2"))));
    const toolkit::ui::Rect field = page.tester().getRect(find::byKey(keyed(keys::ruleDestination("custom:2"))));
    EXPECT_EQ(card.right - card.left > 550, c.sideBySide);
    // Side by side the field takes the card's far half; below the name it spans the card.
    EXPECT_EQ(field.left - card.left > (card.right - card.left) / 3, c.sideBySide);
  }
}

}  // namespace
}  // namespace korvel::app
