// The location split page's state as it opens and the rows and defaults its controls use: the
// opening's unchosen "others" and the JSON it compares saves with, the application presets
// of this device from the store (seeded by the configuration), the per-device copy, the
// destination rows of each picker, the default destination of other traffic, the protected
// targets of block rules, the preset names and the recorded picks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/pages/settings/location_split/view/tests/location_split_page_fixture.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "app/services/split_exits/local_split_storage.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

using location_split_testing::configOf;
using location_split_testing::LocationSplitPageFixture;
using location_split_testing::PageSetup;
using location_split_testing::presetOf;
using location_split_testing::serviceOf;

// Runs the page's loop until the future is ready and answers its value.
template <class T>
T ready(LocationSplitPageFixture& page, toolkit::async::Future<T> f) {
  // The page's tasks run on the tester's executor, so a future makes progress while that executor
  // is advanced. The limit of 30 seconds lets a future that does not complete show up as the
  // failed expectation below.
  page.tester().executor().advanceUntil([&] { return f.isReady(); }, std::chrono::seconds(30));
  EXPECT_TRUE(f.isReady());
  // A future of void has no value to hand back. The constexpr branch drops the return for it, so
  // the same helper can wait for a preference write and for a load.
  if constexpr (!std::is_void_v<T>) return f.value();
}

// Keeps the order and any repeated value, so comparing the result with a plain vector checks the
// rows, their sequence and their number at once.
std::vector<std::string> valuesOf(const SplitDestinationList& rows) {
  std::vector<std::string> values;
  for (const SplitDestination& row : rows) values.push_back(row.value);
  return values;
}

// The reference points into the list passed in, so the list has to be a named variable that
// outlives it. An absent value throws with its name, which fails the test at the lookup.
const SplitDestination& rowOf(const SplitDestinationList& rows, const std::string& value) {
  for (const SplitDestination& row : rows) {
    if (row.value == value) return row;
  }
  throw std::logic_error("no row " + value);
}

// What the opening does with "direct" depends on two inputs: the entry in the configuration and
// the entry saved before. With entry 101 and nothing saved, others is cleared; with 101 already
// saved, the same "direct" is taken as a choice and kept.
TEST(LocationSplitStateOpening, OthersStartsUnchosenOnlyForASplitSwitchedOnForTheFirstTime) {
  struct Case {
    const char* name;
    std::string config;
    std::string savedEntry;
    std::string others;
    // Counts empty destinations while the split has an entry. In the last case two rules are
    // empty, the third says "direct" and others was cleared, which gives 2 + 1 = 3. Without an
    // entry the cleared others adds nothing, so the count is 0.
    int missing;
  } cases[] = {
      {"first switch-on with direct: unchosen", R"({"entry_service_id":"101","others":"direct"})", "", "", 1},
      {"already on with direct: kept", R"({"entry_service_id":"101","others":"direct"})", "101", "direct", 0},
      {"first switch-on through a service: kept", R"({"entry_service_id":"101","others":"103"})", "", "103", 0},
      {"off and direct: unchosen but not counted", R"({"entry_service_id":null,"others":"direct"})", "", "", 0},
      {"two unchosen rules and others", R"({"entry_service_id":"101","others":"direct","rules":[
          {"preset_id":"a","destination":""},{"preset_id":"b","destination":""},{"preset_id":"c","destination":"direct"}]})",
       "", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own page, because others is cleared and the JSON is taken while the page
    // opens.
    LocationSplitPageFixture page({.config = c.config, .savedEntryServiceId = c.savedEntry});
    LocationSplitPageState& s = page.state();
    EXPECT_EQ(s.c.others, c.others);
    EXPECT_EQ(s.missingChoices(), c.missing);
    ASSERT_TRUE(s.initialJson);
    // The state holds an empty others here while the JSON says "direct", so the clearing done at
    // opening does not show up as a difference from the received configuration.
    EXPECT_EQ(json::parse(*s.initialJson).value()["others"], c.others.empty() ? "direct" : c.others)
        << "an unchosen others is compared as direct";
    // Clearing others must touch the working copy and leave this one alone, since switching the
    // per-device mode off goes back to it. Both sides pass through the parser and toJson, so
    // spacing in the case's text does not matter.
    EXPECT_EQ(s.syncedConfig.toJson(), configOf(c.config).toJson()) << "the copy as received";
  }
}

// The local stores read their account from one shared context. This fixture puts a fixed account
// in place for each test and restores the former context afterwards, so tests that follow are not
// affected.
class LocationSplitStateStoreTest : public ::testing::Test {
 protected:
  // The present context is copied in the initializer, before the body replaces it. Taken later,
  // the copy would hold the test's own account and the destructor would restore the wrong one.
  LocationSplitStateStoreTest() : saved(LocalStoreContext::get()) {
    LocalStoreContext::set({.accountKey = [] { return std::optional<std::string>("owner-1"); }});
  }
  ~LocationSplitStateStoreTest() override { LocalStoreContext::set(saved); }

  LocalStoreContext saved;
};

// One configured preset mixes keys of two platforms and is cut in two: the Windows path goes to
// the page's presets and to the store, the Android package to the list kept aside. Both parts keep
// the id "app:1", by which they can be matched again.
TEST_F(LocationSplitStateStoreTest, AppPresetsComeFromTheDeviceStoreCutToThisDeviceAndSeededByTheConfiguration) {
  // The configuration's preset holds a Windows and an Android key; the store is empty.
  const std::string config = R"({"entry_service_id":"101","others":"101","app_destinations":[],
      "app_presets":[{"id":"app:1","name":"Work","packages":["c:\\tools\\web.exe","com.example.web"],
                      "destination":"direct"}]})";
  {
    LocationSplitPageFixture page({.config = config});
    LocationSplitPageState& s = page.state();
    // The loop is not advanced here, so the load must already have finished by the time the
    // fixture hands the page over.
    ASSERT_TRUE(s.appPresetsLoaded().isReady());
    ASSERT_EQ(s.appPresets.size(), 1u) << "seeded from the configuration";
    EXPECT_EQ(s.appPresets[0].packages(), std::vector<std::string>{"c:\\tools\\web.exe"});
    ASSERT_EQ(s.otherPlatformPresets.size(), 1u);
    EXPECT_EQ(s.otherPlatformPresets[0].id(), "app:1") << "the Android part kept aside under the same id";
    EXPECT_EQ(s.otherPlatformPresets[0].packages(), std::vector<std::string>{"com.example.web"});
    // Reads through the store and not the page's state, so it proves the write. The stored preset
    // has the Windows key alone; the Android key remains in the state's other list.
    const std::vector<AppRoutePreset> stored = ready(page, AppRoutePresetStore::instance().load());
    ASSERT_EQ(stored.size(), 1u) << "the seed is written to the store";
    EXPECT_EQ(stored[0].packages(), std::vector<std::string>{"c:\\tools\\web.exe"});
  }
}

// Unlike the seed from the configuration, a stored preset whose keys all belong to another
// platform is removed for good: of "app:android" and "app:win" one remains, on the page and in the
// store.
TEST_F(LocationSplitStateStoreTest, AStoredPresetOfAnotherPlatformIsDroppedFromThePageAndTheStore) {
  LocationSplitPageFixture page;
  // The page is already open when the two presets are stored, so its state knows nothing of them
  // until the load is run again below.
  ASSERT_TRUE(ready(page, AppRoutePresetStore::instance().save(
                              {AppRoutePreset("app:android", "Phone", {"com.example.maps"}, "direct", {}),
                               AppRoutePreset("app:win", "Desk", {"c:\\apps\\tool.exe"}, "vpn", {})})));
  LocationSplitPageState& s = page.state();
  ready(page, s.loadAppPresets().future());
  ASSERT_EQ(s.appPresets.size(), 1u);
  EXPECT_EQ(s.appPresets[0].id(), "app:win");
  // A second read of the store shows that the load wrote its shortened list back and did not
  // merely filter what the page displays.
  const std::vector<AppRoutePreset> stored = ready(page, AppRoutePresetStore::instance().load());
  ASSERT_EQ(stored.size(), 1u) << "the cut list is saved back";
  EXPECT_EQ(stored[0].id(), "app:win");
}

// The synced configuration and the device's copy differ in entry, others, rules and revision, so
// each expectation at the end tells which of the two a member came from.
TEST(LocationSplitStateOpening, APerDeviceCopyReplacesEntryOthersPresetsAndRulesButNotTheRest) {
  LocationSplitPageFixture page({.config = R"({"revision":3,"entry_service_id":"101","others":"101",
      "app_destinations":["103"],"rules":[{"preset_id":"streaming","destination":"101"}]})"});
  LocationSplitPageState& s = page.state();
  EXPECT_FALSE(s.perDeviceOnly);
  std::shared_ptr<Preferences> prefs = ready(page, Preferences::getInstance());
  // The flag and the copy must both be in the preferences before the page loads them, and both are
  // written for the same owner, here the empty one.
  ready(page, setSplitTunnelPerDeviceOnly(prefs, true, ""));
  ready(page, writeLocalLocationSplitConfig(
                  prefs,
                  configOf(R"({"revision":9,"entry_service_id":"103","others":"direct",
                      "presets":[{"id":"custom:1","name":"Mine","names":{"de":"Meins"},"domains":["a.example"],"network_count":4}],
                      "rules":[{"preset_id":"custom:1","destination":"block"}]})"),
                  ""));
  // Set by hand so that the load can be seen to reset it; it would otherwise be false before and
  // after.
  s.showMissing = true;
  ready(page, s.loadPerDeviceConfig().future());
  EXPECT_TRUE(s.perDeviceOnly);
  EXPECT_FALSE(s.showMissing);
  EXPECT_EQ(s.c.entryServiceId, "103");
  EXPECT_EQ(s.c.others, "direct");
  ASSERT_EQ(s.c.rules.size(), 1u);
  EXPECT_EQ(s.c.rules[0].presetId, "custom:1");
  EXPECT_EQ(s.c.rules[0].destination, "block");
  ASSERT_EQ(s.c.presets.size(), 1u);
  // The copy was written with a German name and a network count of 4. Neither comes back: names is
  // empty and the count is 0, while the domains survive.
  EXPECT_TRUE(s.c.presets[0].names.empty()) << "localized names are not carried over";
  EXPECT_EQ(s.c.presets[0].networkCount, 0);
  EXPECT_EQ(s.c.presets[0].domains, std::vector<std::string>{"a.example"});
  // Revision 3 is the synced one, not the 9 in the copy. The app destinations also remain,
  // although the copy does not mention them.
  EXPECT_EQ(s.c.revision, 3) << "revision and app members stay";
  EXPECT_EQ(s.c.appDestinations, std::vector<std::string>{"103"});
}

class LocationSplitRowsTest : public ::testing::Test {
 protected:
  // One service for each kind the pickers treat differently: 101 plain, 102 shared, 104 a guest
  // seat, 105 a corporate seat, and 106 a split exit that is down, entered through 101 and leaving
  // through 102.
  static ActiveServiceList services() {
    return {serviceOf(R"({"id":"101","location":"Amsterdam, NL","flag":"nl"})"),
            serviceOf(R"({"id":"102","location":"Berlin, DE","flag":"de","vpn_tier":"shared"})"),
            serviceOf(R"({"id":"104","location":"Paris, FR","flag":"fr","access":"guest"})"),
            serviceOf(R"({"id":"105","location":"Rome, IT","flag":"it","access":"corporate"})"),
            serviceOf(R"({"id":"106","location":"Oslo, NO","flag":"no",
                          "split_exit":{"state":"down","entry":"101","via":"102"}})")};
  }
};

// Entry 101 stays the same for the whole table, so one page serves all cases and the rows vary
// with the current value and the options alone.
TEST_F(LocationSplitRowsTest, EachPickerOffersItsRowsInOrder) {
  LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"101"})", .services = services()});
  LocationSplitPageState& s = page.state();
  struct Case {
    const char* name;
    // The value the picker shows now. One that has no regular row still gets a row of its own,
    // placed before the services: "999" comes after "block", and "block" itself is added where the
    // options do not offer it.
    std::optional<std::string> current;
    LocationSplitDestinationOptions options;
    std::vector<std::string> values;
  } cases[] = {
      {"entry: off, then the owned services", "101", {.entry = true}, {"", "101", "102", "106"}},
      {"rule: direct, block, the reachable services", "101", {.allowBlock = true}, {"direct", "block", "101", "102", "104", "106"}},
      {"rule naming a gone service: a missing row after block",
       "999", {.allowBlock = true}, {"direct", "block", "999", "101", "102", "104", "106"}},
      {"others with block: shown as missing", "block", {}, {"direct", "block", "101", "102", "104", "106"}},
      {"rule with block: no missing row", "block", {.allowBlock = true}, {"direct", "block", "101", "102", "104", "106"}},
      {"a corporate seat is never a destination", "105", {}, {"direct", "105", "101", "102", "104", "106"}},
      {"apps", std::nullopt, {.apps = true}, {"direct", "101", "102", "104", "106"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valuesOf(s.destinations(c.current, c.options)), c.values);
  }

  // The gone service 999 is the current value, so this one list holds a missing row next to the
  // regular ones.
  const SplitDestinationList rule = s.destinations(std::string("999"), {.allowBlock = true});
  const SplitDestination& missing = rowOf(rule, "999");
  EXPECT_FALSE(missing.enabled);
  EXPECT_EQ(missing.label, s.text("location_split_missing_vpn"));
  EXPECT_EQ(missing.warning, s.text("location_split_missing_vpn_row"));
  EXPECT_TRUE(rowOf(rule, "block").danger);
  EXPECT_FALSE(rowOf(rule, "direct").danger);
  EXPECT_EQ(rowOf(rule, "direct").hint, s.text("location_split_direct_hint"));
  EXPECT_EQ(rowOf(rule, "101").hint, s.text("location_split_vpn_entry_hint"));
  EXPECT_EQ(rowOf(rule, "102").hint, s.text("location_split_vpn_hint"));
  EXPECT_TRUE(rowOf(rule, "102").label.ends_with(" · SHARED")) << rowOf(rule, "102").label;
  // The first and the last occurrence are at the same position, so the tag appears once. The check
  // before it is needed too, because two failed searches would also be equal.
  EXPECT_EQ(rowOf(rule, "102").label.find("SHARED"), rowOf(rule, "102").label.rfind("SHARED")) << "once";
  EXPECT_FALSE(rowOf(rule, "104").enabled) << "a guest seat is listed but cannot carry rules";
  EXPECT_EQ(rowOf(rule, "104").hint, s.text("location_split_guest_vpn_rules_hint"));
  // Must be an ASSERT, since the next line reads through the optional.
  ASSERT_TRUE(rowOf(rule, "106").warning) << "a down exit warns";
  // The warning names Berlin, the location of service 102 that the exit goes through, and not only
  // the row's own Oslo.
  EXPECT_NE(rowOf(rule, "106").warning->find("Berlin"), std::string::npos) << *rowOf(rule, "106").warning;
  EXPECT_EQ(rowOf(rule, "101").service->id(), "101");

  // The indexes below rest on the order checked in the table: row 0 is the empty value that means
  // off, row 1 is service 101.
  const SplitDestinationList entry = s.destinations(std::string("101"), {.entry = true});
  EXPECT_EQ(entry[0].label, s.text("location_split_off"));
  EXPECT_FALSE(entry[1].hint) << "the entry picker has no hints";

  const SplitDestinationList apps = s.destinations(std::nullopt, {.apps = true});
  EXPECT_EQ(rowOf(apps, "direct").hint, s.text("app_routes_direct_hint"));
  EXPECT_TRUE(rowOf(apps, "101").enabled);
  EXPECT_EQ(rowOf(apps, "101").hint, s.text("app_routes_vpn_hint"));
  // The configuration has no app_destinations member at all, which limits applications to the
  // entry 101; 102 is listed but disabled.
  EXPECT_FALSE(rowOf(apps, "102").enabled) << "without app destinations only the entry";
  EXPECT_EQ(rowOf(apps, "102").hint, s.text("app_routes_other_vpn_unavailable"));

  // An empty list is not the same as an absent one. Its mere presence enables service 102, though
  // the list names no service.
  s.c.appDestinations = std::vector<std::string>{};
  const SplitDestinationList open = s.destinations(std::nullopt, {.apps = true});
  EXPECT_TRUE(rowOf(open, "102").enabled) << "app destinations present, even empty";
  EXPECT_EQ(rowOf(open, "102").hint, s.text("app_routes_other_vpn_hint_windows"));
}

TEST(LocationSplitStateDefaults, TheDefaultOthersDestinationPrefersWhatIsAlreadyChosenThenThePairThenTheRules) {
  const std::string nl = R"("location":"Amsterdam, NL","flag":"nl")";
  // The spaces around the flag are deliberate: the country must still be recognised for the cases
  // with a Russian entry to give their results.
  const std::string ru = R"("location":"Moscow, RU","flag":" ru ")";
  // The rule case shows how candidates are passed over: "1" is the entry itself, "5" is not among
  // the services, so the third rule's "4" is the answer although it stands last.
  struct Case {
    const char* name;
    std::string config;
    // Equal to the configured entry wherever there is one, so the opening leaves others as written
    // and the default is computed from the case's own value.
    std::string savedEntry;
    ActiveServiceList services;
    std::string expected;
  } cases[] = {
      {"others names an owned service", R"({"entry_service_id":"1","others":"3"})", "1",
       {serviceOf(R"({"id":"1",)" + nl + "}"), serviceOf(R"({"id":"3",)" + nl + "}")}, "3"},
      {"others names a guest seat: the entry", R"({"entry_service_id":"1","others":"3"})", "1",
       {serviceOf(R"({"id":"1",)" + nl + "}"), serviceOf(R"({"id":"3","access":"guest",)" + nl + "}")}, "1"},
      {"the paired exit", R"({"entry_service_id":"1","others":"direct"})", "1",
       {serviceOf(R"({"id":"1","paired_exit_service_id":3,)" + nl + "}"), serviceOf(R"({"id":"3",)" + nl + "}")}, "3"},
      {"the first rule through another owned service", R"({"entry_service_id":"1","others":"direct","rules":[
          {"preset_id":"a","destination":"1"},{"preset_id":"b","destination":"5"},{"preset_id":"c","destination":"4"}]})",
       "1", {serviceOf(R"({"id":"1",)" + nl + "}"), serviceOf(R"({"id":"4",)" + nl + "}")}, "4"},
      {"a Russian entry and one foreign service", R"({"entry_service_id":"1","others":"direct"})", "1",
       {serviceOf(R"({"id":"1",)" + ru + "}"), serviceOf(R"({"id":"2",)" + ru + "}"), serviceOf(R"({"id":"3",)" + nl + "}")},
       "3"},
      {"a Russian entry and two foreign services: the entry", R"({"entry_service_id":"1","others":"direct"})", "1",
       {serviceOf(R"({"id":"1",)" + ru + "}"), serviceOf(R"({"id":"3",)" + nl + "}"), serviceOf(R"({"id":"4",)" + nl + "}")},
       "1"},
      {"an entry that is not owned: itself", R"({"entry_service_id":"9","others":"direct"})", "9",
       {serviceOf(R"({"id":"1",)" + nl + "}")}, "9"},
      {"no entry", R"({"entry_service_id":null,"others":"direct"})", "", {serviceOf(R"({"id":"1",)" + nl + "}")}, ""},
  };
  // With a Russian entry the number of foreign services decides. Services 1 and 2 are Russian and
  // 3 is Dutch, so 3 is the single candidate and wins; with both 3 and 4 Dutch there is no single
  // one and the entry 1 is kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitPageFixture page({.config = c.config, .savedEntryServiceId = c.savedEntry, .services = c.services});
    EXPECT_EQ(page.state().defaultVpnOthersDestination(), c.expected);
  }
}

TEST(LocationSplitStateChecks, ProtectedTargetsAreOwnDomainsTheirSubdomainsAndParentsInTheConfigurationsOwnPresets) {
  // Taken from the real list so the test follows it. The list needs at least two names, and the
  // parent case needs an own domain that lies under "test".
  const std::string api = locationSplitOwnDomains()[1];
  LocationSplitPageFixture page(
      {.config = R"({"entry_service_id":"101","others":"101","presets":[
          {"id":"custom:own","name":"Own","domains":["news.example","Status.)" + api + R"("]},
          {"id":"custom:parent","name":"Parent","domains":["test"]},
          {"id":"custom:exact","name":"Exact","domains":[")" + api + R"("]},
          {"id":"custom:nets","name":"Nets","networks":["10.0.0.0/8"],"domains":["fine.example"]}]})",
       .presetLibrary = {presetOf(R"({"id":"catalogue","name":"Cat","domains":[")" + api + R"("]})")}});
  LocationSplitPageState& s = page.state();
  struct Case {
    const char* preset;
    // The offending domain as the preset spells it, capital letter included, or nothing. In
    // "custom:own" the first domain is harmless and the second is the one reported.
    std::optional<std::string> expected;
  } cases[] = {
      {"custom:own", "Status." + api},
      {"custom:parent", "test"},
      {"custom:exact", api},
      {"custom:nets", std::nullopt},
      {"catalogue", std::nullopt},
      {"absent", std::nullopt},
  };
  // "catalogue" holds the very domain that "custom:exact" is reported for and still gives nothing,
  // because presets outside the configuration are not examined. An unknown id gives nothing as
  // well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    EXPECT_EQ(s.protectedTarget(c.preset), c.expected);
  }
}

TEST(LocationSplitStateChecks, NamesComeFromTheConfigurationThenTheCatalogueElseTheId) {
  // The id "custom:1" exists in both sources under different names, which shows that the
  // configuration wins. "streaming" has a German name that the page's language selects over its
  // plain one.
  LocationSplitPageFixture page(
      {.config = R"({"entry_service_id":"101","others":"101","presets":[{"id":"custom:1","name":"Mine"}]})",
       .presetLibrary = {presetOf(R"({"id":"streaming","name":"Streaming","names":{"de":"Filme"}})"),
                         presetOf(R"({"id":"custom:1","name":"Shadowed"})")},
       .language = "de"});
  LocationSplitPageState& s = page.state();
  EXPECT_EQ(s.name("custom:1"), "Mine");
  EXPECT_EQ(s.name("streaming"), "Filme");
  EXPECT_EQ(s.name("gone"), "gone");
  // One configured preset plus two from the catalogue. The shared id is not merged, so it appears
  // twice in the list.
  EXPECT_EQ(s.presets().size(), 3u) << "the configuration's presets, then the catalogue";
}

TEST(LocationSplitStateEvents, APickIsRecordedWithItsDestinationClassAndPresetKind) {
  LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"101"})"});
  // Created after the page, so lines logged while the page opened are not among those examined.
  log::ScopedLogCapture logs;
  struct Case {
    std::string target;
    std::string value;
    std::optional<std::string> preset;
    // A part of the logged line. Service 101 is the configured entry and is logged as "entry", 103
    // as "service", and the id "custom:1736" is cut to "custom".
    std::string expected;
  } cases[] = {
      {"rule", "101", "custom:1736", "destination=entry preset_id=custom"},
      {"rule", "103", "streaming", "destination=service preset_id=streaming"},
      {"others", "direct", std::nullopt, "target_type=others destination=direct"},
      {"apps", "vpn", std::nullopt, "destination=vpn"},
  };
  for (const Case& c : cases) page.state().trackPick(c.target, c.value, c.preset);
  std::vector<std::string> picks;
  for (const log::Line& line : logs.lines()) {
    if (line.text.starts_with("split_rule_changed")) picks.push_back(line.text);
  }
  // Stops the test on another count, because the loop below uses one index for both the picks and
  // the four cases.
  ASSERT_EQ(picks.size(), 4u);
  for (std::size_t i = 0; i < picks.size(); ++i) {
    // The service id is that of the entry, 101, even for the pick of 103; the picked value shows
    // up as a destination class.
    EXPECT_NE(picks[i].find("action=destination_picked editor=split service_id=101"), std::string::npos) << picks[i];
    EXPECT_NE(picks[i].find(cases[i].expected), std::string::npos) << picks[i];
  }
}

}  // namespace
}  // namespace korvel::app
