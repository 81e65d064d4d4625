// The one-click shortcuts of the location split page: where the blocked-media rule goes for
// which services, what each chip and the domestic-direct card add, move or remove (as tables
// over the working configuration), and when the Iranian chip shows.

#include "app/pages/settings/location_split/one_click/one_click_presets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/location_split/view/location_split_keys.h"
#include "app/pages/settings/location_split/view/tests/location_split_page_fixture.h"
#include "app/services/split_exits/split_tunnel_presets.h"

namespace korvel::app {
namespace {

namespace keys = location_split_keys;
using location_split_testing::configOf;
using location_split_testing::LocationSplitPageFixture;
using location_split_testing::PageSetup;
using location_split_testing::presetOf;
using location_split_testing::serviceOf;

// "id=destination" per rule, in order.
std::vector<std::string> rules(const LocationSplitConfig& config) {
  std::vector<std::string> lines;
  for (const TrafficRule& rule : config.rules) lines.push_back(rule.presetId + "=" + rule.destination);
  return lines;
}

std::vector<std::string> presetIds(const LocationSplitConfig& config) {
  std::vector<std::string> ids;
  for (const TrafficPreset& preset : config.presets) ids.push_back(preset.id);
  return ids;
}

const SplitTunnelPreset& builtIn(const char* id) {
  const SplitTunnelPreset* preset = findSplitTunnelPreset(id);
  EXPECT_NE(preset, nullptr) << id;
  return *preset;
}

// The flag is written " RU ", with blanks and capitals, so every service made here also relies on
// the trimming and lower-casing of isDomesticService.
ActiveServicePtr ru(const char* id) { return serviceOf(std::string(R"({"id":")") + id + R"(","flag":" RU "})"); }
ActiveServicePtr abroad(const char* id) { return serviceOf(std::string(R"({"id":")") + id + R"(","flag":"nl"})"); }

// Each row runs applyViaVpnOneClickRule over its own small configuration, without a page. The rows
// walk down the chain of destinations: others, then entry, then the pick from the services, then
// the bare entry id, then "direct".
TEST(OneClickPresetsTest, TheBlockedMediaRuleGoesThroughAForeignService) {
  struct Case {
    const char* name;
    std::string entry;
    std::string others;
    ActiveServiceList services;
    std::string destination;
  };
  // In the third row entry "1" and others "2" are both domestic, so the pick finds "3", the first
  // service abroad. In the fourth nothing is abroad and the pick falls back to the first of the
  // list, "1", although the entry is "2". In the last row "7" is not in the empty list, so there
  // is no pick and the entry id is used as it stands.
  const std::vector<Case> cases = {
      {"others abroad", "1", "2", {ru("1"), abroad("2")}, "2"},
      {"others in Russia, entry abroad", "2", "1", {ru("1"), abroad("2")}, "2"},
      {"both in Russia, a third abroad", "1", "2", {ru("1"), ru("2"), abroad("3")}, "3"},
      {"all in Russia", "2", "1", {ru("1"), ru("2")}, "1"},
      {"no services, no entry", "", "direct", {}, "direct"},
      {"no services, an entry", "7", "direct", {}, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitConfig config;
    config.entryServiceId = c.entry;
    config.others = c.others;
    // The preset already has a rule, sent to "direct", so the expected two lines prove that the
    // old rule is replaced and not doubled. The rule "x" shows that other rules keep their
    // destination.
    config.rules = {{.destination = "direct", .presetId = "custom:blocked_media_ai_vpn"}, {.destination = "direct", .presetId = "x"}};
    applyViaVpnOneClickRule(config, "custom:blocked_media_ai_vpn", c.services);
    EXPECT_EQ(rules(config), (std::vector<std::string>{"custom:blocked_media_ai_vpn=" + c.destination, "x=direct"}));
  }
  EXPECT_EQ(pickViaVpnPresetDestination({}), std::nullopt);
  EXPECT_EQ(pickViaVpnPresetDestination({ru("1"), abroad("2")}), "2");
  EXPECT_TRUE(isDomesticService(*ru("1")));
  // Only the exact code counts: "russia" contains the letters but is not equal to "ru".
  EXPECT_FALSE(isDomesticService(*serviceOf(R"({"id":"5","flag":"russia"})")));
}

// Each row loads a configuration, taps chips or the card in turn and compares the rules and custom
// presets that remain. The rows also fix where a new rule lands: the direct chip appends its rule
// at the end, while the blocked-media chip and the card put theirs on top.
TEST(OneClickPresetsTest, ChipsAndTheCardAsATable) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::string config;
    std::vector<TrafficPreset> library;
    // Chip ids, or "card" for the domestic-direct card, in order.
    std::vector<std::string> taps;
    // Expected rules in the "id=destination" form of rules(), compared with their order, since a
    // rule's place in the list is part of the result.
    std::vector<std::string> rules;
    // Expected ids of the configuration's own presets. Presets of the library are not listed here,
    // which is why the country:RU rows expect none.
    std::vector<std::string> presets;
  };
  // In the Iranian row the old country:IR=103 rule disappears and country:IR=direct stands on top,
  // yet the chip's custom preset is still placed in the configuration, unused by the rules. In the
  // last row the card counts as on because two rules send Russian presets directly; the tap
  // removes both and leaves country:RU=103, which goes to a service.
  const std::vector<Case> cases = {
      {"a direct chip twice: one preset, one rule",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"country:DE","destination":"103"}]})",
       {},
       {"lan_corporate_direct", "lan_corporate_direct"},
       {"country:DE=103", "custom:lan_corporate_direct=direct"},
       {"custom:lan_corporate_direct"}},
      {"a direct chip sets its moved rule back to direct where it stands",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"custom:lan_corporate_direct","destination":"103"},
          {"preset_id":"country:DE","destination":"103"}]})",
       {},
       {"lan_corporate_direct"},
       {"custom:lan_corporate_direct=direct", "country:DE=103"},
       {"custom:lan_corporate_direct"}},
      {"the blocked-media chip twice: one rule on top",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"country:DE","destination":"direct"}]})",
       {},
       {"blocked_media_ai_vpn", "blocked_media_ai_vpn"},
       {"custom:blocked_media_ai_vpn=101", "country:DE=direct"},
       {"custom:blocked_media_ai_vpn"}},
      {"the Iranian chip with the country preset routes it directly on top",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"country:DE","destination":"103"},
          {"preset_id":"country:IR","destination":"103"}]})",
       {presetOf(R"({"id":"country:IR","name":"Iran","network_count":40})")},
       {"ir_banks_services_direct"},
       {"country:IR=direct", "country:DE=103"},
       {"custom:ir_banks_services_direct"}},
      {"the card then the Russian chip share one preset and the card's place",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"country:DE","destination":"103"}]})",
       {},
       {"card", "ru_banks_marketplaces_direct"},
       {"custom:ru_banks_marketplaces_direct=direct", "country:DE=103"},
       {"custom:ru_banks_marketplaces_direct"}},
      {"the card with the country preset makes no custom preset",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"country:DE","destination":"103"}]})",
       {presetOf(R"({"id":"country:RU","name":"Russia","network_count":400})")},
       {"card"},
       {"country:RU=direct", "country:DE=103"},
       {}},
      {"the card off removes only the direct Russian rules",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"country:RU","destination":"103"},
          {"preset_id":"custom:ru_banks_marketplaces_direct","destination":"direct"},{"preset_id":"country:RU","destination":"direct"}]})",
       {},
       {"card"},
       {"country:RU=103"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets a page of its own, so no rule or preset carries over from the row before.
    LocationSplitPageFixture page({.config = c.config, .presetLibrary = c.library});
    // The taps of a row act on the same page state, so the second tap meets the rule and preset
    // left by the first. This is what the "twice" rows and the card-then-chip row depend on.
    for (const std::string& tap : c.taps) {
      if (tap == "card") {
        toggleRuDirectPreset(page.state());
      } else {
        // Taps name the built-in id without a prefix; the expected rules and presets carry it as
        // "custom:" + id.
        applyOneClickRoutingPreset(page.state(), builtIn(tap.c_str()));
      }
    }
    EXPECT_EQ(rules(page.state().c), c.rules);
    EXPECT_EQ(presetIds(page.state().c), c.presets);
  }
}

// Checks the contents of the custom preset a chip makes, and that a repeated tap rebuilds it from
// the built-in list under the same id instead of adding a second one.
TEST(OneClickPresetsTest, AChipsPresetIsTheBuiltInListNamedOnce) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page;
  LocationSplitPageState& state = page.state();
  applyOneClickRoutingPreset(state, builtIn("lan_corporate_direct"));
  // An ASSERT, not an EXPECT, because the next lines index the first preset and must not run on an
  // empty list.
  ASSERT_EQ(state.c.presets.size(), 1u);
  EXPECT_EQ(state.c.presets[0].name, state.text("split_tunnel_preset_lan_corporate_direct_name"));
  // The networks are compared in order, so this also fixes that the built-in order survives the
  // split into networks and domains.
  EXPECT_EQ(state.c.presets[0].networks, (std::vector<std::string>{"10.0.0.0/8", "192.168.0.0/16", "172.16.0.0/12"}));
  EXPECT_EQ(state.c.presets[0].domains.size(), 2u);
  // The user's edit of that preset is overwritten by the next tap.
  state.c.presets[0].name = "Mine";
  state.c.presets[0].domains = {"mine.example"};
  applyOneClickRoutingPreset(state, builtIn("lan_corporate_direct"));
  EXPECT_EQ(state.c.presets[0].name, state.text("split_tunnel_preset_lan_corporate_direct_name"));
  EXPECT_EQ(state.c.presets[0].domains.size(), 2u);
  // The card names the shared Russian preset by its own title.
  toggleRuDirectPreset(state);
  // The card's preset has a new id and is therefore appended, so it is the last one, behind the
  // corporate preset at index 0.
  EXPECT_EQ(state.c.presets.back().name, state.text("split_tunnel_ru_direct_card_title"));
}

// With no saved entry the card has to fill in the entry and the others destination itself, or its
// rule would belong to a split without a service. The rows vary only the service whose settings
// led to the page.
TEST(OneClickPresetsTest, TheCardOnAPageWithoutEntryChoosesOne) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::optional<std::string> settingsService;
    std::string entry;
  };
  // Service "103" is taken as the entry because it opened the page. The guest seat "104" is passed
  // over, and the choice is then "101", the same as when no service opened the page.
  const std::vector<Case> cases = {
      {"the service whose settings opened the page", "103", "103"},
      {"a guest seat that opened the page is not owned", "104", "101"},
      {"opened from elsewhere", std::nullopt, "101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitPageFixture page(
        {.config = R"({"others":"direct"})", .savedEntryServiceId = "", .settingsServiceId = c.settingsService});
    LocationSplitPageState& state = page.state();
    // The configuration says "direct", but the page must start with an empty choice; otherwise the
    // checks after the tap could pass without the card having chosen anything.
    ASSERT_EQ(state.c.others, "") << "a split switched on for the first time starts unchosen";
    toggleRuDirectPreset(state);
    EXPECT_EQ(state.c.entryServiceId, c.entry);
    EXPECT_EQ(state.c.others, state.defaultVpnOthersDestination());
    EXPECT_FALSE(state.c.others.empty());
    // The choice has to count as explicit too: saveBody adds "others_explicit" for a "direct"
    // choice only when this flag is set.
    EXPECT_TRUE(state.othersExplicit);
    EXPECT_TRUE(isRuDirectPresetActive(state));
    EXPECT_EQ(rules(state.c), (std::vector<std::string>{"custom:ru_banks_marketplaces_direct=direct"}));
  }
}

// Checks one condition at a time: each of the three rows that expect the chip meets exactly one
// reason for showing it, and the first row meets none.
TEST(OneClickPresetsTest, TheIranianChipShowsOnlyWhereItFits) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::string language;
    std::string config;
    std::vector<TrafficPreset> library;
    bool shown;
  };
  // The rule in the last row names "custom:ir_banks_old", which is not the id of the current
  // chip's preset, so an exact comparison with that id would not be enough to pass.
  const std::vector<Case> cases = {
      {"English, nothing Iranian", "en", R"({"entry_service_id":"101","others":"101"})", {}, false},
      {"Persian interface", "fa", R"({"entry_service_id":"101","others":"101"})", {}, true},
      {"Iranian catalogue preset", "en", R"({"entry_service_id":"101","others":"101"})",
       {presetOf(R"({"id":"country:IR","name":"Iran"})")}, true},
      {"a rule of an Iranian list", "en",
       R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"custom:ir_banks_old","destination":"direct"}]})",
       {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationSplitPageFixture page({.config = c.config, .presetLibrary = c.library});
    std::vector<std::string> ids;
    for (const SplitTunnelPreset* preset : visibleOneClickPresets(page.state(), c.language)) ids.push_back(preset->id);
    // The three chips expected in every row, in display order. When the Iranian one shows, it
    // takes the second place, between the Russian and the blocked-media chip.
    std::vector<std::string> expected = {"ru_banks_marketplaces_direct", "blocked_media_ai_vpn", "lan_corporate_direct"};
    if (c.shown) expected.insert(expected.begin() + 1, "ir_banks_services_direct");
    EXPECT_EQ(ids, expected);
  }
}

// Goes through the widgets by their keys, where the tests above call the functions directly, so it
// also covers the wiring of the chip and the card.
TEST(OneClickPresetsTest, TheChipsAndTheCardOnThePage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  LocationSplitPageFixture page({.size = {420, 6000}});
  page.tap(keys::presetChip("lan_corporate_direct"));
  EXPECT_EQ(rules(page.state().c), (std::vector<std::string>{"custom:lan_corporate_direct=direct"}));
  // The card's rule lands above the chip's rule although it was tapped later.
  page.tap(keys::kRuDirectCard);
  EXPECT_EQ(rules(page.state().c),
            (std::vector<std::string>{"custom:ru_banks_marketplaces_direct=direct", "custom:lan_corporate_direct=direct"}));
  EXPECT_FALSE(page.tester().elements(location_split_testing::find::text("Active")).empty());
  // The second tap on the card switches it off again and must leave the chip's direct rule alone,
  // since that preset is not a Russian one.
  page.tap(keys::kRuDirectCard);
  EXPECT_EQ(rules(page.state().c), (std::vector<std::string>{"custom:lan_corporate_direct=direct"}));
}

}  // namespace
}  // namespace korvel::app
