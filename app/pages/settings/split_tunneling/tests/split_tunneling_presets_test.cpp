// The preset actions of the relay routing rules page against the local HTTPS backend over
// real TLS: the chips, the preset dialog, the domestic-direct card and the Android Auto chip,
// on the backend (no duplicate rules, the question before a relay rule is overwritten, what
// the snack bar and the event report) and in per-device-only mode.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/settings/split_tunneling/presets/relay_rule_presets.h"
#include "app/pages/settings/split_tunneling/tests/split_tunneling_page_fixture.h"
#include "app/widgets/relay_rules/preset_dialog.h"
#include "app/widgets/relay_rules/relay_rule_confirm_dialogs.h"

namespace korvel::app {
namespace {

using namespace split_tunneling_testing;

const std::string kLanChip = std::string(P::kRecommendedChipPrefix) + "lan_corporate_direct";
constexpr const char* kUpdateRoutePrefix = "/services/1001/relay-addon/routing-rules/";

class SplitTunnelingPresetsTest : public SplitTunnelingPageTest {
 protected:
  std::size_t changes() {
    std::size_t puts = 0;
    for (const auto& r : server->requests()) {
      if (r.method == "PUT" && r.route.rfind(kUpdateRoutePrefix, 0) == 0) ++puts;
    }
    return server->requestCount("POST", kAddRoute) + puts;
  }
  // The stored rules with the target.
  std::size_t storedWithTarget(const std::string& target) {
    std::size_t n = 0;
    for (const json::Json& rule : backendRules()) n += rule.value("target", "") == target ? 1 : 0;
    return n;
  }
};

TEST_F(SplitTunnelingPresetsTest, OnTheBackendAPresetAddsNoDuplicateAndAsksBeforeItOverwritesARelayRule) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "10.1.2.3/8", "direct"),
                               storedRule("r-2", "1001", "192.168.0.0/16", "relay"),
                               storedRule("r-3", "1001", "CORP.internal", "relay")}));
  openPage();

  // The network written with host bits is the preset's 10.0.0.0/8 already; the relay rule of
  // 192.168.0.0/16 asks (cancelled: a skip); the relay rule that differs in case is no match.
  world->tap(kLanChip);
  ASSERT_TRUE(world->settleLoaded([&] { return world->shows(kRelayRuleOverwriteCancelKey); }));
  EXPECT_TRUE(world->showsText("192.168.0.0/16"));
  world->tap(kRelayRuleOverwriteCancelKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->showsText("Preset applied, 1 skipped"); }));
  EXPECT_EQ(server->requestCount("POST", kAddRoute), 3u);
  EXPECT_EQ(storedWithTarget("10.0.0.0/8"), 0u);
  EXPECT_EQ(storedWithTarget("corp.internal"), 1u);
  EXPECT_EQ(storedWithTarget("CORP.internal"), 1u);
  EXPECT_EQ(backendRule("r-2")["destination_type"], "relay");
  EXPECT_TRUE(logs.containsFragment(
      "split_rule_changed action=preset_applied editor=split service_id=1001 destination=direct "
      "preset_id=lan_corporate_direct count=3"));

  // Again, letting it overwrite: the relay rule goes direct.
  world->tap(kLanChip);
  ASSERT_TRUE(world->settleLoaded([&] { return world->shows(kRelayRuleOverwriteConfirmKey); }));
  world->tap(kRelayRuleOverwriteConfirmKey);
  ASSERT_TRUE(world->settleLoaded([&] { return backendRule("r-2")["destination_type"] == "direct" &&
                                               world->page().siteRules().size() == 5; }));
  EXPECT_TRUE(logs.containsFragment("preset_id=lan_corporate_direct count=1"));

  // A third time changes nothing and still says it was applied.
  const std::size_t before = changes();
  world->tap(kLanChip);
  ASSERT_TRUE(world->settleLoaded([&] {
    return logs.containsFragment("preset_id=lan_corporate_direct count=0") && world->showsText("Preset applied");
  }));
  EXPECT_FALSE(world->shows(kRelayRuleOverwriteConfirmKey));
  EXPECT_EQ(changes(), before);
}

TEST_F(SplitTunnelingPresetsTest, ThePresetDialogsChoiceGoesThroughTheChosenExitAndBackDirect) {
  openPage();
  world->tap(P::kApplyPresetKey);
  world->tap(std::string(PresetDialog::kPresetPrefix) + "social_media");
  world->tap(std::string(PresetDialog::kDestinationPrefix) + "1002");
  world->tap(PresetDialog::kApplyKey);
  ASSERT_TRUE(world->settleLoaded([&] { return backendRules().size() == 5 && world->page().rules.size() == 5; }));
  for (const json::Json& rule : backendRules()) {
    EXPECT_EQ(rule["destination_type"], "service") << rule.dump();
    EXPECT_EQ(rule["destination_service_id"], "1002") << rule.dump();
  }
  // The same preset without a destination makes the same rules direct, without an exit.
  world->tap(P::kApplyPresetKey);
  world->tap(std::string(PresetDialog::kPresetPrefix) + "social_media");
  world->tap(PresetDialog::kApplyKey);
  ASSERT_TRUE(world->settleLoaded([&] { return backendRules()[4]["destination_type"] == "direct"; }));
  EXPECT_EQ(backendRules().size(), 5u);
  for (const json::Json& rule : backendRules()) {
    EXPECT_EQ(rule["destination_type"], "direct") << rule.dump();
    EXPECT_FALSE(rule.contains("destination_service_id")) << rule.dump();
  }
}

TEST_F(SplitTunnelingPresetsTest, TheViaVpnChipSendsItsTargetsThroughAForeignExit) {
  openPage();
  EXPECT_EQ(presetChipDestination(world->page(), "blocked_media_ai_vpn"), "1002");
  EXPECT_EQ(presetChipDestination(world->page(), "youtube"), "1002");
  EXPECT_EQ(presetChipDestination(world->page(), "ozon"), std::nullopt);
  world->tap(std::string(P::kQuickChipPrefix) + "youtube");
  ASSERT_TRUE(world->settleLoaded([&] { return !backendRules().empty() && world->showsText("Preset applied"); }));
  for (const json::Json& rule : backendRules()) EXPECT_EQ(rule["destination_service_id"], "1002") << rule.dump();
}

TEST_F(SplitTunnelingPresetsTest, TheAndroidAutoChipAddsOneDirectAppRuleOnce) {
  openPage();
  world->tap(P::kAndroidAutoChipKey);
  ASSERT_TRUE(world->settleLoaded([&] { return backendRules().size() == 1 && world->showsText("Rule saved"); }));
  const json::Json rule = backendRules()[0];
  EXPECT_EQ(rule["target"], kRelayAndroidAutoPackage);
  EXPECT_EQ(rule["target_type"], "app");
  EXPECT_EQ(rule["destination_type"], "direct");
  EXPECT_EQ(rule["service_id"], "1001");
  // An app rule is listed but cannot be edited.
  const std::string row = rowKey(rule["id"].get<std::string>());
  ASSERT_TRUE(world->shows(row));
  world->tap(row);
  EXPECT_FALSE(world->shows(RuleFormDialog::kTargetFieldKey));

  ASSERT_TRUE(world->settleLoaded([&] { return !world->showsText("Rule saved"); }, std::chrono::seconds(30)));
  const std::size_t before = changes();
  world->tap(P::kAndroidAutoChipKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->showsText("Rule saved"); }));
  EXPECT_EQ(changes(), before);
  EXPECT_EQ(backendRules().size(), 1u);
}

TEST_F(SplitTunnelingPresetsTest, InPerDeviceOnlyModePresetsAndTheDomesticCardChangeTheLocalCopy) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "10.1.2.3/8", "direct")}));
  openPage();
  world->tap(P::kPerDeviceToggleKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().perDeviceOnly; }));

  world->tap(kLanChip);
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().rules.size() == 5; }));
  const std::vector<RelayRoutingRule>& rules = world->page().rules;
  EXPECT_EQ(rules[0].id, "r-1");
  const long long first = std::stoll(rules[1].id.substr(6));
  for (std::size_t i = 1; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i].id, "local_" + std::to_string(first + static_cast<long long>(i) - 1));
    EXPECT_EQ(rules[i].serviceId, "1001");
  }
  EXPECT_EQ(server->requestCount("POST", kAddRoute), 0u);
  EXPECT_EQ(localCopy()->size(), 5u);

  // The domestic card switches its direct rules on and off.
  EXPECT_FALSE(isRuDirectPresetActive(world->page()));
  world->tap(P::kRuDirectCardKey);
  ASSERT_TRUE(world->settleLoaded([&] { return isRuDirectPresetActive(world->page()); }));
  EXPECT_GT(world->page().rules.size(), 5u);
  world->tap(P::kRuDirectCardKey);
  ASSERT_TRUE(world->settleLoaded([&] { return !isRuDirectPresetActive(world->page()); }));
  EXPECT_EQ(world->page().rules.size(), 5u);
  EXPECT_EQ(localCopy()->size(), 5u);
  EXPECT_EQ(server->requestCount("POST", kAddRoute), 0u);
}

}  // namespace
}  // namespace korvel::app
